#include "util/file_identity.h"

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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

}  // namespace vavuriv
