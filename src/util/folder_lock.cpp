#include "util/folder_lock.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#ifdef _WIN32
#include "util/windows_api.h"

#include "util/file_identity.h"
#include "util/file_io.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vavuriv {

FolderLock::FolderLock(FolderLock&& other) noexcept { *this = std::move(other); }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
#ifdef _WIN32
    handle_ = std::exchange(other.handle_, nullptr);
#else
    fd_ = std::exchange(other.fd_, -1);
#endif
  }
  return *this;
}

#ifdef _WIN32

bool FolderLock::take(const std::string& folder, bool& busy, std::error_code& why) {
  busy = false;
  why.clear();
  release();
  // The folder's identity names the mutex, so that every spelling of the folder (a
  // relative path, another drive mapping) meets the same one.
  const auto identity = fileIdentity(folder.empty() ? "." : folder);
  if (!identity) {
    why = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
  }
  char name[96];
  for (const char* scope : {"Global\\", "Local\\"}) {
    std::snprintf(name, sizeof name, "%svavuriv-folder-%016llx-%016llx", scope,
                  static_cast<unsigned long long>(identity->device), static_cast<unsigned long long>(identity->file));
    SetLastError(0);
    HANDLE h = CreateMutexA(nullptr, FALSE, name);
    if (h == nullptr) {
      if (GetLastError() == ERROR_ACCESS_DENIED) continue;  // no global objects for this user
      why = std::error_code(static_cast<int>(GetLastError()), std::system_category());
      return false;
    }
    // The mutex lives while a handle to it does: one that exists already is another
    // lock's, of this process or another (a mutex would let its own thread in again).
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(h);
      busy = true;
      return false;
    }
    handle_ = h;
    return true;
  }
  why = std::make_error_code(std::errc::permission_denied);
  return false;
}

bool FolderLock::held() const { return handle_ != nullptr; }

void FolderLock::release() noexcept {
  if (handle_ == nullptr) return;
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

#else

bool FolderLock::take(const std::string& folder, bool& busy, std::error_code& why) {
  busy = false;
  why.clear();
  release();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = std::error_code(errno, std::generic_category());
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
      busy = true;
    } else {
      why = std::error_code(e, std::generic_category());
    }
    return false;
  }
  fd_ = fd;
  return true;
}

bool FolderLock::held() const { return fd_ >= 0; }

void FolderLock::release() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);  // the lock goes with the last descriptor of its open file
  fd_ = -1;
}

#endif

}  // namespace vavuriv
