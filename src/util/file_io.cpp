#include "util/file_io.h"

#include "util/file_identity.h"
#include "util/memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include "util/windows_api.h"
#include <io.h>
#include <process.h>
#define VAVURIV_GETPID _getpid
#else
#include <unistd.h>
#define VAVURIV_GETPID getpid
#endif
#ifdef __linux__
#include <sys/syscall.h>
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
      case FileError::utf32: return "UTF-32 text; RAW files are 8-bit text";
      case FileError::notRegularOutput: return "Not a regular file";
      case FileError::notPutInPlace: return "Not put in place: another output of the run was not written";
    }
    return "Unknown file error";
  }
};

// The error of the C library's last call, or an input/output error when it left none.
std::error_code lastError() {
  const int e = errno;
  return e != 0 ? std::error_code(e, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

// UTF-32 text: a byte-order mark, or at least four ASCII characters each with three
// zero bytes at the start. Looked for before UTF-16, whose little-endian mark begins
// the little-endian one of UTF-32.
bool looksLikeUtf32(std::string_view t) {
  using namespace std::string_view_literals;
  if (t.starts_with("\xFF\xFE\0\0"sv) || t.starts_with("\0\0\xFE\xFF"sv)) return true;
  if (t.size() < 16) return false;
  for (std::size_t characterAt : {0, 3}) {
    bool all = true;
    for (std::size_t k = 0; k < 16 && all; ++k) {
      const unsigned char c = static_cast<unsigned char>(t[k]);
      all = k % 4 == characterAt ? c >= 0x09 && c < 0x7F : c == 0;
    }
    if (all) return true;
  }
  return false;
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

// 64 bits that cannot be foreseen: the system's random source (std::random_device),
// mixed with the clock (nanoseconds: no two calls of one thread read the same), the
// process and the thread, which alone keep names apart where the random source is not
// to be had; a name that is taken all the same is tried again with new bits.
std::uint64_t unforeseeableBits() {
  std::uint64_t bits = 0;
  try {
    std::random_device device;
    bits = (std::uint64_t{device()} << 32) ^ std::uint64_t{device()};
  } catch (const std::exception&) {
  }
  std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<std::uint64_t>(VAVURIV_GETPID()) << 40) ^
                      (std::hash<std::thread::id>{}(std::this_thread::get_id()) << 1);
  mix ^= mix >> 30;  // the finalizer of splitmix64
  mix *= 0xBF58476D1CE4E5B9u;
  mix ^= mix >> 27;
  mix *= 0x94D049BB133111EBu;
  mix ^= mix >> 31;
  return bits ^ mix;
}

// The folder part of a path, with its last separator ("" for a bare name).
std::string folderOf(const std::string& path) {
#ifdef _WIN32
  const std::size_t end = path.find_last_of("/\\:");
#else
  const std::size_t end = path.rfind('/');
#endif
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// A new temporary name in the folder of `path`: short whatever the length of the name
// of `path` (29 bytes), and not to be foreseen by anyone who can write into the folder.
std::string temporaryNameBeside(const std::string& path) {
  std::uint64_t bits = unforeseeableBits();
  char hex[16];
  for (char& digit : hex) {
    digit = "0123456789abcdef"[bits & 15];
    bits >>= 4;
  }
  return folderOf(path) + ".vavuriv-" + std::string(hex, sizeof hex) + ".tmp";
}

#ifdef _WIN32
// A Windows error as the C library's error of the same meaning, where there is one.
std::error_code windowsError(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return std::make_error_code(std::errc::permission_denied);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_FILENAME_EXCED_RANGE: return std::make_error_code(std::errc::filename_too_long);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_WRITE_PROTECT: return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_DIRECTORY: return std::make_error_code(std::errc::not_a_directory);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return std::make_error_code(std::errc::invalid_argument);
    default: return {static_cast<int>(e), std::system_category()};
  }
}
#endif

// How many names a write tries for its temporary file before it gives up.
constexpr int kTemporaryNameTries = 8;

// Renames `from` to `to` where nothing is: never over what is there (file_exists then),
// so that no file system has a file to write out or free on the way.
std::error_code renameToFreePath(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Without MOVEFILE_REPLACE_EXISTING, MoveFileEx fails where something is.
  if (MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), 0)) return {};
  return windowsError(GetLastError());
#else
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  errno = 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return lastError();  // EINVAL: a file system without it
#endif
  std::error_code why;
  const auto there = std::filesystem::symlink_status(to, why).type();
  if (there != std::filesystem::file_type::not_found)
    return why ? why : std::make_error_code(std::errc::file_exists);
  std::filesystem::rename(from, to, why);
  return why;
#endif
}

// Creates the temporary file of a write to `path`: a new file under a new name (in
// `temp`), never anything that is there already, be it a file or a symbolic link (which
// is not followed). Returns it open for writing, or null and why not.
std::FILE* createTemporaryFile(const std::string& path, const WriteFaults* faults, FileAccess access,
                               std::string& temp, std::error_code& why) {
  why = std::make_error_code(std::errc::file_exists);
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    temp = temporaryNameBeside(path);
    if (faults != nullptr && faults->beforeCreating) faults->beforeCreating(temp);
#ifdef _WIN32
    (void)access;  // files take the access rules of their folder
    // Shared for deletion too: the console handler removes it while it is open.
    const HANDLE handle = CreateFileW(nativePath(temp).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD e = GetLastError();
      why = windowsError(e);
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      return nullptr;
    }
    errno = 0;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      why = lastError();
      CloseHandle(handle);
      std::error_code ignored;
      std::filesystem::remove(nativePath(temp), ignored);
      return nullptr;
    }
    errno = 0;
    std::FILE* f = _fdopen(fd, "wb");
    if (f == nullptr) {
      why = lastError();
      _close(fd);
    }
#else
    errno = 0;
    // Mode 0666 less the umask, as fopen gives, or 0600 for the owner alone.
    const mode_t mode = access == FileAccess::ownerOnly ? 0600 : 0666;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      const int e = errno;
      why = lastError();
      if (e == EEXIST) continue;
      return nullptr;
    }
    errno = 0;
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
      why = lastError();
      ::close(fd);
    }
#endif
    if (f == nullptr) {
      std::error_code ignored;
      std::filesystem::remove(nativePath(temp), ignored);
      return nullptr;
    }
    why.clear();
    return f;
  }
  return nullptr;
}

// What an open file is, as the system tells of the open file itself: a regular file
// (its size in `size`), a named pipe, or something else.
enum class OpenedKind { regular, pipe, other };

OpenedKind openedKind(std::FILE* f, std::uint64_t& size) {
#ifdef _WIN32
  struct _stat64 st {};
  if (_fstat64(_fileno(f), &st) != 0) return OpenedKind::other;
  const auto type = st.st_mode & _S_IFMT;
  const bool regular = type == _S_IFREG, pipe = type == _S_IFIFO;
#else
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0) return OpenedKind::other;
  const bool regular = S_ISREG(st.st_mode), pipe = S_ISFIFO(st.st_mode);
#endif
  size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return regular ? OpenedKind::regular : pipe ? OpenedKind::pipe : OpenedKind::other;
}

}  // namespace

const std::error_category& fileErrorCategory() {
  static const FileErrorCategory category;
  return category;
}

std::error_code make_error_code(FileError e) { return {static_cast<int>(e), fileErrorCategory()}; }

TemporaryFiles::~TemporaryFiles() {
  for (Slot* s = head_.load(); s != nullptr;) {
    Slot* next = s->next;
    delete[] s->path;
    delete s;
    s = next;
  }
}

TemporaryFiles::Slot* TemporaryFiles::offer(const std::string& path) noexcept {
  if (free_.load() > 0)
    for (Slot* s = head_.load(); s != nullptr; s = s->next) {
      if (s->capacity <= path.size()) continue;
      int expected = kFree;
      if (!s->state.compare_exchange_strong(expected, kFilling)) continue;
      free_.fetch_sub(1);
      std::memcpy(s->path, path.c_str(), path.size() + 1);
      s->state.store(kOffered);
      return s;
    }
  Slot* s = new (std::nothrow) Slot;
  if (s == nullptr) return nullptr;
  s->owner = this;
  s->capacity = std::max<std::size_t>(path.size() + 1, 256);
  s->path = new (std::nothrow) char[s->capacity];
  if (s->path == nullptr) {
    delete s;
    return nullptr;
  }
  std::memcpy(s->path, path.c_str(), path.size() + 1);
  s->next = head_.load();
  while (!head_.compare_exchange_weak(s->next, s)) {
  }
  s->state.store(kOffered);
  return s;
}

void TemporaryFiles::removeAll() const noexcept {
  forEachOffered([](const char* path) {
#ifdef _WIN32
    DeleteFileA(path);
#else
    ::unlink(path);
#endif
  });
}

std::size_t TemporaryFiles::offeredCount() const noexcept {
  std::size_t n = 0;
  forEachOffered([&n](const char*) { ++n; });
  return n;
}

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
  return readWholeFile(path, content, why, ReadHooks{});
}

namespace {

// Reads an opened file into `content`: a regular file straight into the buffer, up to
// the size it had when it was opened (what is appended meanwhile, a case being written
// or a log, is not read); a named pipe to its end.
void readOpened(std::FILE* f, bool regular, std::size_t size, TextBuffer& content) {
  if (regular) {
    if (size > 0) content.reserve(roomFor(size));
    while (content.size() < size) {
      const std::size_t got = std::fread(content.data() + content.size(), 1, size - content.size(), f);
      if (got == 0) break;
      content.setSize(content.size() + got);
    }
    return;
  }
  for (;;) {
    if (content.capacity() - content.size() < (std::size_t{1} << 16))
      content.reserve(std::max(roomFor(content.size()), content.capacity() * 2));
    const std::size_t want = content.capacity() - content.size();
    const std::size_t got = std::fread(content.data() + content.size(), 1, want, f);
    content.setSize(content.size() + got);
    if (got < want) break;
  }
}

// UTF-32 or UTF-16 text, read as 8-bit text, would be a case full of zeros: refused.
OpenResult refuseWideText(TextBuffer& content, std::error_code& why) {
  const bool utf32 = looksLikeUtf32(content.view());
  if (!utf32 && !looksLikeUtf16(content.view())) return OpenResult::ok;
  content.clear();
  why = make_error_code(utf32 ? FileError::utf32 : FileError::utf16);
  return utf32 ? OpenResult::utf32 : OpenResult::utf16;
}

}  // namespace

OpenResult readWholeFile(const std::string& path, TextBuffer& content, std::error_code& why, const ReadHooks& hooks) {
  content.clear();
  why.clear();
  const std::filesystem::path native = nativePath(path);
  // Looked at before it is opened: opening a device may do something of its own.
  const auto status = std::filesystem::status(native, why);
  if (why) return OpenResult::cannotOpen;
  const auto type = status.type();
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::fifo) {
    why = type == std::filesystem::file_type::directory ? std::make_error_code(std::errc::is_a_directory)
                                                        : make_error_code(FileError::notAFile);
    return OpenResult::notAFile;
  }
  errno = 0;
#ifdef _WIN32
  std::FILE* f = std::fopen(path.c_str(), "rb");
#else
  std::FILE* f = std::fopen(path.c_str(), "rbe");  // e: not handed to programs the host starts
#endif
  if (f == nullptr) {
    why = lastError();
    return OpenResult::cannotOpen;
  }
  // What was opened, which is what counts if the name was given to something else
  // since it was looked at.
  std::uint64_t size = 0;
  const OpenedKind kind = openedKind(f, size);
  if (kind == OpenedKind::other) {
    std::fclose(f);
    why = make_error_code(FileError::notAFile);
    return OpenResult::notAFile;
  }
  if (kind == OpenedKind::regular && size > std::numeric_limits<std::size_t>::max() / 4) {
    std::fclose(f);
    why = std::make_error_code(std::errc::file_too_large);
    return OpenResult::cannotOpen;
  }
  if (hooks.opened) hooks.opened(path);
  errno = 0;
  readOpened(f, kind == OpenedKind::regular, static_cast<std::size_t>(size), content);
  if (std::ferror(f)) why = lastError();
  std::fclose(f);
  if (why) return OpenResult::cannotOpen;
  return refuseWideText(content, why);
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

bool mayReplace(const std::string& path, std::error_code& why) {
  why.clear();
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(nativePath(path), ec);
  const auto type = status.type();
  if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular) return true;
  if (ec && type == std::filesystem::file_type::none) {
    why = ec;  // it cannot be looked at: a folder of the path is missing or closed
    return false;
  }
  why = make_error_code(FileError::notRegularOutput);
  return false;
}

void releaseCachedPages(const std::string& path) noexcept {
#ifdef __linux__
  // cachestat (Linux 6.5), by number: older C libraries do not name it.
  constexpr long kCachestat = 451;
  struct Range {
    std::uint64_t offset, length;  // length 0: to the end
  } range{0, 0};
  struct Counts {
    std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
  } counts{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::syscall(kCachestat, fd, &range, &counts, 0) == 0 &&
      counts.cached > 0 && counts.dirty == 0 && counts.writeback == 0)
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);  // dirty pages would be written out first: left alone
  ::close(fd);
#else
  (void)path;
#endif
}

void OutputBatch::release(Staged& s) noexcept {
  if (s.offered != nullptr) TemporaryFiles::withdraw(s.offered);
  s.offered = nullptr;
}

std::unique_ptr<StagedOutput> OutputBatch::open(const std::string& path, std::error_code& why, FileAccess access) {
  why.clear();
  if (!mayReplace(path, why)) return nullptr;
  std::unique_ptr<StagedOutput> out;
  try {
    out.reset(new StagedOutput());
    out->path_ = path;
  } catch (...) {
    why = std::make_error_code(std::errc::not_enough_memory);
    return nullptr;
  }
  std::string temporary;
  out->file_ = createTemporaryFile(path, options_.faults, access, temporary, why);
  if (out->file_ == nullptr) return nullptr;  // what is under the names tried is not ours
  out->temporary_ = std::move(temporary);
  // Offered once it is ours: a handler never removes what someone else put there.
  if (options_.temporaryFiles != nullptr) out->offered_ = options_.temporaryFiles->offer(out->temporary_);
  out->copy_.temporary = out->temporary_;
#ifdef _WIN32
  if (const std::optional<FileIdentity> id = fileIdentity(out->temporary_)) {
    out->copy_.device = id->device;
    out->copy_.file = id->file;
  }
#else
  struct stat st {};
  if (::fstat(::fileno(out->file_), &st) == 0) {
    out->copy_.device = static_cast<std::uint64_t>(st.st_dev);
    out->copy_.file = static_cast<std::uint64_t>(st.st_ino);
  }
#endif
  if (options_.faults != nullptr && options_.faults->whileWriting) options_.faults->whileWriting(out->temporary_);
  out->failAfter_ = options_.faults != nullptr ? options_.faults->nextWrite() : -1;
  return out;
}

bool OutputBatch::close(std::unique_ptr<StagedOutput> out, std::error_code& why, StagedCopy* copy) {
  why = out->why_;
  errno = 0;
  if (std::fflush(out->file_) != 0 && !why) why = lastError();
  errno = 0;
  if (std::fclose(out->file_) != 0 && !why) why = lastError();
  out->file_ = nullptr;
  if (why) return false;  // the file is removed with `out`
  Staged s;
  try {
    s.path = out->path_;
    s.temporary = out->temporary_;
    s.offered = out->offered_;
    if (copy != nullptr) *copy = out->copy_;
    const std::lock_guard<std::mutex> hold(lock_);
    staged_.push_back(std::move(s));
  } catch (...) {
    why = std::make_error_code(std::errc::not_enough_memory);
    return false;
  }
  // The batch owns the file now, and its slot.
  out->offered_ = nullptr;
  out->temporary_.clear();
  return true;
}

bool OutputBatch::stage(const std::string& path, std::span<const std::string_view> pieces, std::error_code& why,
                        FileAccess access) {
  std::unique_ptr<StagedOutput> out = open(path, why, access);
  if (out == nullptr) return false;
  out->append(pieces);
  return close(std::move(out), why);
}

StagedOutput::~StagedOutput() { abandon(); }

void StagedOutput::abandon() noexcept {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(nativePath(temporary_), ignored);
    temporary_.clear();
  }
  if (offered_ != nullptr) TemporaryFiles::withdraw(offered_);
  offered_ = nullptr;
}

bool StagedOutput::fail(std::error_code why) {
  if (!why_) why_ = why;
  return false;
}

bool StagedOutput::append(std::span<const std::string_view> pieces) {
  if (why_ || file_ == nullptr) return false;
  for (const std::string_view piece : pieces) {
    std::size_t n = piece.size();
    if (n == 0) continue;  // an empty text may have no data at all
    bool full = false;
    if (failAfter_ >= 0 && static_cast<long long>(n) > failAfter_) {
      n = static_cast<std::size_t>(failAfter_);  // a full disk: part of the piece, then an error
      full = true;
    }
    if (failAfter_ >= 0) failAfter_ -= static_cast<long long>(n);
    errno = 0;
    if (std::fwrite(piece.data(), 1, n, file_) != n) return fail(lastError());
    size_ += n;
    if (full) return fail(std::make_error_code(std::errc::no_space_on_device));
  }
  return true;
}

bool StagedOutput::appendCopy(const StagedCopy& from, std::uint64_t offset, std::uint64_t length) {
  if (why_ || file_ == nullptr) return false;
  if (length == 0) return true;
#ifdef _WIN32
  std::FILE* source = nullptr;
  // The file itself, never what a link there points to; read only if it is the one written.
  const HANDLE handle = CreateFileW(nativePath(from.temporary).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(windowsError(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0 || info.dwVolumeSerialNumber != from.device ||
      ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) != from.file) {
    CloseHandle(handle);
    return fail(std::make_error_code(std::errc::no_such_file_or_directory));  // not the file written
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
  } else {
    source = _fdopen(fd, "rb");
    if (source == nullptr) _close(fd);
  }
#else
  std::FILE* source = nullptr;
  errno = 0;
  const int fd = ::open(from.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != from.device ||
        static_cast<std::uint64_t>(st.st_ino) != from.file) {
      ::close(fd);
      return fail(std::make_error_code(std::errc::no_such_file_or_directory));  // not the file written
    }
    source = ::fdopen(fd, "rb");
    if (source == nullptr) ::close(fd);
  }
#endif
  if (source == nullptr) return fail(lastError());
  bool ok = true;
  try {
    std::vector<char> buffer(std::min<std::uint64_t>(length, std::uint64_t{1} << 20));
#ifdef _WIN32
    ok = _fseeki64(source, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    ok = ::fseeko(source, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    if (!ok) fail(lastError());
    while (ok && length > 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
      errno = 0;
      const std::size_t got = std::fread(buffer.data(), 1, want, source);
      if (got != want) {
        ok = fail(std::ferror(source) ? lastError() : std::make_error_code(std::errc::io_error));
        break;
      }
      ok = append(std::string_view(buffer.data(), got));
      length -= got;
    }
  } catch (...) {
    ok = fail(std::make_error_code(std::errc::not_enough_memory));
  }
  std::fclose(source);
  return ok;
}

std::error_code OutputBatch::renameStep(WriteFaults::CommitStep step, const std::string& path,
                                        const std::string& from, const std::string& to, bool overWhatIsThere) {
  if (options_.faults != nullptr && options_.faults->failRename)
    if (const std::error_code injected = options_.faults->failRename(step, path)) return injected;
  if (!overWhatIsThere) return renameToFreePath(from, to);
  // std::filesystem::rename replaces an existing file on every platform (on Windows
  // MoveFileEx with MOVEFILE_REPLACE_EXISTING; std::rename fails there).
  std::error_code why;
  std::filesystem::rename(nativePath(from), nativePath(to), why);
  return why;
}

std::error_code OutputBatch::moveAside(Staged& s) {
  std::error_code why = std::make_error_code(std::errc::file_exists);
  std::string aside;
  for (int attempt = 0; attempt < kTemporaryNameTries && why == std::errc::file_exists; ++attempt) {
    aside = temporaryNameBeside(s.path);
    why = renameStep(WriteFaults::CommitStep::movingAside, s.path, s.path, aside, false);
  }
  if (why == std::errc::no_such_file_or_directory) return {};  // nothing there: nothing to move aside
  if (why) return why;
  s.older = aside;
  // Only a regular file is moved aside for good: what was put at the path since it was
  // looked at goes back there.
  std::error_code ignored;
  if (std::filesystem::symlink_status(nativePath(aside), ignored).type() == std::filesystem::file_type::regular)
    return {};
  if (!renameToFreePath(aside, s.path)) s.older.clear();
  return make_error_code(FileError::notRegularOutput);
}

std::error_code OutputBatch::putInPlace(Staged& s) {
  if (options_.faults != nullptr && options_.faults->beforePuttingInPlace) options_.faults->beforePuttingInPlace(s.path);
  const std::error_code why = renameStep(WriteFaults::CommitStep::puttingInPlace, s.path, s.temporary, s.path, false);
  if (why) return why;
  s.inPlace = true;
  release(s);
  return {};
}

std::error_code OutputBatch::swapIntoPlace(Staged& s, bool& swapped) {
  swapped = false;
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  // The steps a swap stands for, as the faults of the tests name them.
  if (options_.faults != nullptr && options_.faults->failRename) {
    if (const std::error_code injected = options_.faults->failRename(WriteFaults::CommitStep::movingAside, s.path))
      return injected;
    if (const std::error_code injected = options_.faults->failRename(WriteFaults::CommitStep::puttingInPlace, s.path))
      return injected;
  }
  if (options_.faults != nullptr && options_.faults->beforePuttingInPlace) options_.faults->beforePuttingInPlace(s.path);
  errno = 0;
  if (::renameat2(AT_FDCWD, s.temporary.c_str(), AT_FDCWD, s.path.c_str(), RENAME_EXCHANGE) != 0) {
    // Nothing there, or a file system without swaps: the steps one after the other.
    if (errno == ENOENT || errno == EINVAL || errno == ENOSYS) return {};
    return lastError();
  }
  // Only a regular file is swapped out for good: what was put at the path since it was
  // looked at goes back there.
  std::error_code ignored;
  if (std::filesystem::symlink_status(nativePath(s.temporary), ignored).type() != std::filesystem::file_type::regular) {
    ::renameat2(AT_FDCWD, s.temporary.c_str(), AT_FDCWD, s.path.c_str(), RENAME_EXCHANGE);
    return make_error_code(FileError::notRegularOutput);
  }
  swapped = true;
  s.older = s.temporary;  // the older file, under the staged file's name
  s.inPlace = true;
  release(s);
#else
  (void)s;
#endif
  return {};
}

// After a failure: the first `count` outputs as they were before the commit, the last
// first. Where an older file cannot be put back, the new one stays (or goes) at its path.
void OutputBatch::putBack(std::size_t count, Commit& result) {
  for (std::size_t k = count; k-- > 0;) {
    Staged& s = staged_[k];
    std::error_code ignored;
    if (s.older.empty()) {
      if (s.inPlace && !std::filesystem::remove(nativePath(s.path), ignored)) result.replaced.push_back(s.path);
      continue;
    }
    // Over the new file where it is in place: its path is never empty on the way.
    if (!renameStep(WriteFaults::CommitStep::puttingBack, s.path, s.older, s.path, s.inPlace)) {
      s.older.clear();
      continue;
    }
    if (!s.inPlace && renameToFreePath(s.temporary, s.path)) continue;  // both stay under their temporary names
    if (!s.inPlace) {
      s.inPlace = true;
      release(s);
    }
    result.replaced.push_back(s.path);
    std::filesystem::remove(nativePath(s.older), ignored);
    s.older.clear();
  }
  std::reverse(result.replaced.begin(), result.replaced.end());
}

OutputBatch::Commit OutputBatch::commit() {
  const std::lock_guard<std::mutex> hold(lock_);
  Commit result;
  // Looked at again: something other than a regular file may have been put at a path
  // since it was staged.
  for (const Staged& s : staged_) {
    std::error_code why;
    if (mayReplace(s.path, why)) continue;
    result.complete = false;
    result.failedPath = s.path;
    result.why = why;
    break;
  }
  for (std::size_t k = 0; result.complete && k < staged_.size(); ++k) {
    Staged& s = staged_[k];
    bool swapped = false;
    std::error_code why = swapIntoPlace(s, swapped);
    if (!why && !swapped) why = moveAside(s);
    if (!why && !swapped) why = putInPlace(s);
    if (!why) continue;
    result.complete = false;
    result.failedPath = s.path;
    result.why = why;
    putBack(k + 1, result);
  }
  for (Staged& s : staged_) {
    if (s.inPlace) continue;
    std::error_code ignored;
    std::filesystem::remove(nativePath(s.temporary), ignored);
    release(s);
  }
  if (result.complete) {
    // Every output is in place: the older files are only in the way now.
    for (Staged& s : staged_) {
      if (s.older.empty()) continue;
      if (options_.temporaryFiles != nullptr) s.offered = options_.temporaryFiles->offer(s.older);
      std::error_code ignored;
      std::filesystem::remove(nativePath(s.older), ignored);
      release(s);
    }
  }
  staged_.clear();
  return result;
}

void OutputBatch::discard() noexcept {
  const std::lock_guard<std::mutex> hold(lock_);
  for (Staged& s : staged_) {
    std::error_code ignored;
    std::filesystem::remove(nativePath(s.temporary), ignored);
    release(s);
  }
  staged_.clear();
}

std::size_t OutputBatch::size() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return staged_.size();
}

bool writeFileAtomically(const std::string& path, std::string_view content) {
  return writeFileAtomically(path, std::span<const std::string_view>(&content, 1));
}

bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces) {
  std::error_code ignored;
  return writeFileAtomically(path, pieces, WriteOptions{}, ignored);
}

bool writeFileAtomically(const std::string& path, std::string_view content, const WriteOptions& options,
                         std::error_code& why, FileAccess access) {
  return writeFileAtomically(path, std::span<const std::string_view>(&content, 1), options, why, access);
}

bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces,
                         const WriteOptions& options, std::error_code& why, FileAccess access) {
  OutputBatch batch(options);
  if (!batch.stage(path, pieces, why, access)) return false;
  const OutputBatch::Commit done = batch.commit();
  why = done.why;
  return done.complete;
}

bool isTemporaryFileName(std::string_view name) {
  constexpr std::string_view kStart = ".vavuriv-", kEnd = ".tmp";
  if (name.size() != kStart.size() + 16 + kEnd.size() || !name.starts_with(kStart) || !name.ends_with(kEnd))
    return false;
  const std::string_view hex = name.substr(kStart.size(), 16);
  return std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string> removeLeftTemporaryFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> removed;
  std::error_code ec;
  for (fs::directory_iterator it(nativePath(folder.empty() ? "." : folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!isTemporaryFileName(name) || !it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) removed.push_back(name);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace vavuriv
