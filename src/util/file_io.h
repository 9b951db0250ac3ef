// Whole-file input and output.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "util/text_buffer.h"

namespace vavuriv {

enum class OpenResult { ok, cannotOpen, notAFile, utf16, utf32 };

// Why a file could not be read, where the system has no error of its own for it.
enum class FileError { notAFile = 1, utf16, utf32 };
const std::error_category& fileErrorCategory();
std::error_code make_error_code(FileError e);

// The file-system path of a narrow (8-bit) file name, naming the file that the C
// library's fopen opens under that name. On Windows the name is text of the ANSI code
// page (of the OEM code page after SetFileApisToOEM), as for every narrow Windows
// function; std::filesystem::path would read its bytes otherwise. Elsewhere the bytes
// are the name.
std::filesystem::path nativePath(std::string_view name);

// Reads the whole of a regular file or a named pipe into `content`: a regular file up to
// the size it had when it was opened (what is appended meanwhile is not read), a named
// pipe to its end. A directory, a device or anything else that is not a readable file
// gives notAFile or cannotOpen; UTF-16 text (a byte-order mark, or a first line of ASCII
// characters each with a zero byte) gives utf16 and UTF-32 text (a byte-order mark, or
// ASCII characters each with three zero bytes) utf32, since read as 8-bit text either
// would be a case full of zeros.
OpenResult readWholeFile(const std::string& path, std::string& content);
// The same into a buffer, which keeps as much room again after the text (untouched), so
// that a formatted text of about the file's size can be written into it afterwards.
OpenResult readWholeFile(const std::string& path, TextBuffer& content);
// The same, telling in `why` why the file could not be read: the system's error
// ("No such file or directory", "Not a directory", "Is a directory", ...) or a
// FileError. Cleared when the file was read.
OpenResult readWholeFile(const std::string& path, TextBuffer& content, std::error_code& why);

// For tests of files that change while they are read, handed to the read under test.
struct ReadHooks {
  // When set, called with the file's name once it is open (and a regular file's size
  // taken), before anything is read.
  std::function<void(const std::string& path)> opened;
};
OpenResult readWholeFile(const std::string& path, TextBuffer& content, std::error_code& why, const ReadHooks& hooks);

// The temporary files that a host's writes are making at a moment, for the host's
// signal handler, which removes the one under way when it ends the process. A host
// owns one (a static object, for its handler) and hands it to the writes it makes.
// One file is offered at a time: a write that starts while another one's file is
// offered is not offered itself.
class TemporaryFiles {
 public:
  constexpr TemporaryFiles() noexcept = default;
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  // The temporary file being written at this moment, or an empty text. Async-signal-
  // safe: no allocation, no lock. Paths longer than the buffer are still written, they
  // are only not offered.
  const char* inProgress() const noexcept;

 private:
  friend class TemporaryFileOffer;
  enum : int { kFree, kFilling, kOffered };
  char path_[4096] = {};
  std::atomic<int> state_{kFree};
  static_assert(std::atomic<int>::is_always_lock_free);
};

// For tests of failing writes, handed to the writes under test: a file written through
// it fails after some bytes, as on a full disk ("No space left on device").
class WriteFaults {
 public:
  // When set, called with each name the write tries for its temporary file, before the
  // file is created there: a file (or a link) that this puts there is left alone, and
  // the write tries another name.
  std::function<void(const std::string& candidate)> beforeCreating;
  // When set, called with the temporary file's name once it is created, before anything
  // is written into it.
  std::function<void(const std::string& temporary)> whileWriting;

  // The file written after `filesBefore` more files have been written through this
  // object fails after `bytes` bytes; a negative count: no failure.
  void failWriteAfter(long long bytes, int filesBefore = 0);
  // For the write starting now: the bytes after which it fails, or a negative count.
  long long nextWrite();

 private:
  std::mutex lock_;
  long long bytes_ = -1;
  int filesBefore_ = 0;
};

// What a write is given beyond its path and text.
struct WriteOptions {
  TemporaryFiles* temporaryFiles = nullptr;  // where its temporary file is offered, or null
  WriteFaults* faults = nullptr;             // tests only
};

// Writes `content` under a temporary name in the same folder and renames it over `path`
// once it is complete, so no reader ever sees half a file and an older file of the same
// name stays as it was when writing fails. Returns whether the file was written. The
// temporary name is short (".vavuriv-" and 16 random hexadecimal digits, then ".tmp", so
// that any output name the file system allows can be written) and cannot be foreseen;
// the file is created new under it, never opened where something (a file, a symbolic
// link) is there already: another name is tried then, a few times before the write
// fails with "File exists".
bool writeFileAtomically(const std::string& path, std::string_view content);
// The same for a file made of pieces, written one after the other.
bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces);
// The same through `options`, telling in `why` why the file was not written (the
// system's error: "Permission denied", "No space left on device", "File name too long",
// ...); cleared when it was.
bool writeFileAtomically(const std::string& path, std::string_view content, const WriteOptions& options,
                         std::error_code& why);
bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces,
                         const WriteOptions& options, std::error_code& why);

}  // namespace vavuriv

namespace std {
template <>
struct is_error_code_enum<vavuriv::FileError> : true_type {};
}  // namespace std
