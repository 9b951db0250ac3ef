#include "util/file_identity.h"

#include <string>

#ifdef _WIN32
#include "util/windows_api.h"

#include "util/file_io.h"
#else
#include <sys/stat.h>
#endif

namespace vavuriv {

std::optional<FileIdentity> fileIdentity(std::string_view name) {
  if (name.empty()) return std::nullopt;
#ifdef _WIN32
  // Attributes only (no read or write access), so that a file in use, a folder and a
  // named pipe can be looked at too.
  const HANDLE h = CreateFileW(nativePath(name).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
#else
  struct stat s {};
  if (::stat(std::string(name).c_str(), &s) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
#endif
}

std::size_t positionOfFile(std::string_view name, std::span<const std::optional<FileIdentity>> files) {
  const std::optional<FileIdentity> identity = fileIdentity(name);
  if (!identity) return 0;
  for (std::size_t k = 0; k < files.size(); ++k)
    if (files[k] == identity) return k + 1;
  return 0;
}

}  // namespace vavuriv
