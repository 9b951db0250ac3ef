#include "util/file_io.h"

#include "util/memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <process.h>
#define VAVURIV_GETPID _getpid
#else
#include <sys/stat.h>
#include <unistd.h>
#define VAVURIV_GETPID getpid
#endif

namespace vavuriv {

namespace {

class FileErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vavuriv file"; }
  std::string message(int value) const override {
    switch (static_cast<FileError>(value)) {
      case FileError::notAFile: return "Not a regular file or a named pipe";
      case FileError::utf16: return "UTF-16 text; RAW files are 8-bit text";
    }
    return "Unknown file error";
  }
};

// The error of the C library's last call, or an input/output error when it left none.
std::error_code lastError() {
  const int e = errno;
  return e != 0 ? std::error_code(e, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

// UTF-16 text: a byte-order mark, or at least four ASCII characters each next to a zero
// byte at the start (RAW files begin with digits, blanks and commas).
bool looksLikeUtf16(std::string_view t) {
  if (t.size() >= 2 && ((t[0] == '\xFF' && t[1] == '\xFE') || (t[0] == '\xFE' && t[1] == '\xFF'))) return true;
  if (t.size() < 8) return false;
  for (int zeroAt : {0, 1}) {
    bool all = true;
    for (std::size_t k = 0; k < 8 && all; k += 2) {
      const unsigned char zero = static_cast<unsigned char>(t[k + zeroAt]);
      const unsigned char other = static_cast<unsigned char>(t[k + 1 - zeroAt]);
      all = zero == 0 && other >= 0x09 && other < 0x7F;
    }
    if (all) return true;
  }
  return false;
}

// Room left after a file's text in its buffer: as much again where address space is
// plentiful (it is never touched unless used), an eighth elsewhere.
std::size_t roomFor(std::size_t size) {
  const std::size_t spare = sizeof(void*) >= 8 ? size : size / 8;
  return size + spare + (std::size_t{1} << 16);
}

// The temporary name of a file being written: unique per process and thread.
std::string temporaryName(const std::string& path) {
  std::size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  std::string hex;
  do {
    hex.insert(hex.begin(), "0123456789abcdef"[thread % 16]);
    thread /= 16;
  } while (thread != 0);
  return path + ".tmp-" + std::to_string(VAVURIV_GETPID()) + "-" + hex;
}

}  // namespace

const std::error_category& fileErrorCategory() {
  static const FileErrorCategory category;
  return category;
}

std::error_code make_error_code(FileError e) { return {static_cast<int>(e), fileErrorCategory()}; }

const char* TemporaryFiles::inProgress() const noexcept { return state_.load() == kOffered ? path_ : ""; }

// A temporary file offered to a host's TemporaryFiles while it is written.
class TemporaryFileOffer {
 public:
  TemporaryFileOffer(TemporaryFiles* files, const std::string& path) noexcept {
    if (files == nullptr || path.size() >= sizeof files->path_) return;
    int expected = TemporaryFiles::kFree;
    if (!files->state_.compare_exchange_strong(expected, TemporaryFiles::kFilling)) return;
    std::memcpy(files->path_, path.c_str(), path.size() + 1);
    files->state_.store(TemporaryFiles::kOffered);
    files_ = files;
  }
  ~TemporaryFileOffer() {
    if (files_ != nullptr) files_->state_.store(TemporaryFiles::kFree);
  }
  TemporaryFileOffer(const TemporaryFileOffer&) = delete;
  TemporaryFileOffer& operator=(const TemporaryFileOffer&) = delete;

 private:
  TemporaryFiles* files_ = nullptr;
};

void WriteFaults::failWriteAfter(long long bytes, int filesBefore) {
  const std::lock_guard<std::mutex> hold(lock_);
  bytes_ = bytes;
  filesBefore_ = filesBefore;
}

long long WriteFaults::nextWrite() {
  const std::lock_guard<std::mutex> hold(lock_);
  if (bytes_ < 0) return -1;
  if (filesBefore_ > 0) {
    --filesBefore_;
    return -1;
  }
  return std::exchange(bytes_, -1);
}

std::filesystem::path nativePath(std::string_view name) {
#ifdef _WIN32
  const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int size = static_cast<int>(name.size());
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(codePage, 0, name.data(), size, nullptr, 0)), L'\0');
  if (!wide.empty()) MultiByteToWideChar(codePage, 0, name.data(), size, wide.data(), static_cast<int>(wide.size()));
  return std::filesystem::path(std::move(wide));
#else
  return std::filesystem::path(name);
#endif
}

OpenResult readWholeFile(const std::string& path, TextBuffer& content, std::error_code& why) {
  content.clear();
  why.clear();
  const std::filesystem::path native = nativePath(path);
  const auto status = std::filesystem::status(native, why);
  if (why) return OpenResult::cannotOpen;
  const auto type = status.type();
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::fifo) {
    why = type == std::filesystem::file_type::directory ? std::make_error_code(std::errc::is_a_directory)
                                                        : make_error_code(FileError::notAFile);
    return OpenResult::notAFile;
  }
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    why = lastError();
    return OpenResult::cannotOpen;
  }
  if (type == std::filesystem::file_type::regular) {
    // Read straight into the buffer, sized from the file; a file that grows meanwhile
    // is read on below.
    std::error_code ignored;
    const auto size = std::filesystem::file_size(native, ignored);
    if (!ignored && size > 0) content.reserve(roomFor(static_cast<std::size_t>(size)));
  }
  errno = 0;
  for (;;) {
    if (content.capacity() - content.size() < (std::size_t{1} << 16))
      content.reserve(std::max(roomFor(content.size()), content.capacity() * 2));
    const std::size_t want = content.capacity() - content.size();
    const std::size_t got = std::fread(content.data() + content.size(), 1, want, f);
    content.setSize(content.size() + got);
    if (got < want) break;
  }
  if (std::ferror(f)) why = lastError();
  std::fclose(f);
  if (why) return OpenResult::cannotOpen;
  if (looksLikeUtf16(content.view())) {
    content.clear();
    why = make_error_code(FileError::utf16);
    return OpenResult::utf16;
  }
  return OpenResult::ok;
}

OpenResult readWholeFile(const std::string& path, TextBuffer& content) {
  std::error_code ignored;
  return readWholeFile(path, content, ignored);
}

OpenResult readWholeFile(const std::string& path, std::string& content) {
  TextBuffer text;
  const OpenResult r = readWholeFile(path, text);
  content.assign(text.view());
  return r;
}

bool writeFileAtomically(const std::string& path, std::string_view content) {
  return writeFileAtomically(path, std::span<const std::string_view>(&content, 1));
}

bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces) {
  std::error_code ignored;
  return writeFileAtomically(path, pieces, WriteOptions{}, ignored);
}

bool writeFileAtomically(const std::string& path, std::string_view content, const WriteOptions& options,
                         std::error_code& why) {
  return writeFileAtomically(path, std::span<const std::string_view>(&content, 1), options, why);
}

bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces,
                         const WriteOptions& options, std::error_code& why) {
  why.clear();
  const std::string temp = temporaryName(path);
  const TemporaryFileOffer offered(options.temporaryFiles, temp);
  errno = 0;
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    why = lastError();
    return false;
  }
  if (options.faults != nullptr && options.faults->whileWriting) options.faults->whileWriting(temp);
  long long failAfter = options.faults != nullptr ? options.faults->nextWrite() : -1;
  for (const std::string_view piece : pieces) {
    if (why) break;
    std::size_t n = piece.size();
    bool full = false;
    if (failAfter >= 0 && static_cast<long long>(n) > failAfter) {
      n = static_cast<std::size_t>(failAfter);  // a full disk: part of the piece, then an error
      full = true;
    }
    if (failAfter >= 0) failAfter -= static_cast<long long>(n);
    errno = 0;
    if (std::fwrite(piece.data(), 1, n, f) != n) {
      why = lastError();
    } else if (full) {
      why = std::make_error_code(std::errc::no_space_on_device);
    }
  }
  errno = 0;
  if (std::fflush(f) != 0 && !why) why = lastError();
  errno = 0;
  if (std::fclose(f) != 0 && !why) why = lastError();
  if (!why) {
    // std::filesystem::rename replaces an existing file on every platform (on Windows
    // MoveFileEx with MOVEFILE_REPLACE_EXISTING; std::rename fails there).
    std::filesystem::rename(nativePath(temp), nativePath(path), why);
  }
  if (why) std::remove(temp.c_str());
  return !why;
}

}  // namespace vavuriv
