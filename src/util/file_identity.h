// Which file a name names: two names name the same file when their identities are
// equal, whatever their spelling (`x.raw`, `./x.raw`, a hard link, a symbolic link).
#pragma once
#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vavuriv {

// The device and the file on it: on POSIX st_dev and st_ino of stat, on Windows the
// volume serial number and the file index of GetFileInformationByHandle.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a narrow name names (as fopen opens it; symbolic links are
// followed), or none when there is no such file or it cannot be looked at. Never
// opens a named pipe for reading or writing.
std::optional<FileIdentity> fileIdentity(std::string_view name);

// The position, from 1, of the first of `files` that `name` names (the same file), or
// 0; a name that names no file names none of them.
std::size_t positionOfFile(std::string_view name, std::span<const std::optional<FileIdentity>> files);

}  // namespace vavuriv
