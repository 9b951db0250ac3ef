// One run at a time writes into a folder: a lock that the system holds for the process
// and releases when it ends, however it ends, leaving no file behind (on POSIX flock on
// the folder itself, on Windows a named mutex of the folder's identity).
#pragma once
#include <string>
#include <system_error>

namespace vavuriv {

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { release(); }

  // Takes the lock of `folder` (empty: the current directory), which must exist, without
  // waiting. Returns true when taken; false with `busy` when another run (of this
  // process or another) holds it, or with `why` when the folder cannot be locked.
  bool take(const std::string& folder, bool& busy, std::error_code& why);
  bool held() const;
  void release() noexcept;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace vavuriv
