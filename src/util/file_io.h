// Whole-file input and output.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "util/text_buffer.h"

namespace vavuriv {

enum class OpenResult { ok, cannotOpen, notAFile, utf16, utf32 };

// Why a file could not be read, where the system has no error of its own for it.
enum class FileError {
  notAFile = 1,
  utf16,
  utf32,
  notRegularOutput,  // an output's path names something other than a regular file
  notPutInPlace,     // an output of a batch that was not committed
};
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

// The temporary files that a host's writes are making or holding at a moment, for the
// host's signal handler, which removes them all when it ends the process, whichever
// thread made them. A host owns one (a static object, for its handler) and hands it to
// the writes it makes; a file is offered from the moment it is created until it is put
// in place or removed.
class TemporaryFiles {
 public:
  constexpr TemporaryFiles() noexcept = default;
  ~TemporaryFiles();
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  // Calls `visit(path)` (a C string) for every file offered at this moment.
  // Async-signal-safe when `visit` is: no allocation, no lock.
  template <class Visit>
  void forEachOffered(Visit&& visit) const noexcept {
    for (const Slot* s = head_.load(); s != nullptr; s = s->next)
      if (s->state.load() == kOffered) visit(static_cast<const char*>(s->path));
  }
  // Removes every file offered at this moment (unlink: async-signal-safe).
  void removeAll() const noexcept;
  // How many files are offered at this moment.
  std::size_t offeredCount() const noexcept;

 private:
  friend class OutputBatch;
  friend class StagedOutput;
  enum : int { kFree, kFilling, kOffered };
  struct Slot {
    std::atomic<int> state{kFilling};
    char* path = nullptr;
    std::size_t capacity = 0;
    Slot* next = nullptr;  // set before the slot is linked, never changed afterwards
    TemporaryFiles* owner = nullptr;
  };
  static_assert(std::atomic<int>::is_always_lock_free);
  // A slot holding `path`, offered; null when there is no memory for one.
  Slot* offer(const std::string& path) noexcept;
  static void withdraw(Slot* slot) noexcept {
    slot->state.store(kFree);
    slot->owner->free_.fetch_add(1);
  }
  // Slots are linked at the head and only freed with the registry, so a handler that
  // walks the list never meets freed memory.
  std::atomic<Slot*> head_{nullptr};
  // About how many slots are free (a hint: a run that offers thousands of files before
  // withdrawing any does not walk every slot for each).
  std::atomic<long> free_{0};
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
  // When set, called by a commit with each output's path just before its file is put in
  // place there.
  std::function<void(const std::string& path)> beforePuttingInPlace;
  // The renames of a commit, for `failRename`.
  enum class CommitStep {
    movingAside,     // the older file at an output's path to a temporary name
    puttingInPlace,  // the staged file to the output's path
    puttingBack,     // an older file back to its path, after a failure
  };
  // When set, called by a commit before each rename with the step and the output's path:
  // an error it returns is taken as the rename's own, and the rename is not made.
  std::function<std::error_code(CommitStep step, const std::string& path)> failRename;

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
  TemporaryFiles* temporaryFiles = nullptr;  // where its temporary files are offered, or null
  WriteFaults* faults = nullptr;             // tests only
};

// Who may read a file that is created: anyone the umask lets (as fopen creates files),
// or its owner alone (mode 0600 on POSIX; on Windows files take their folder's access
// rules either way).
enum class FileAccess { shared, ownerOnly };

// Whether an output may be written at `path`: nothing is there, or a regular file (which
// is replaced). A symbolic link, a folder, a device, a named pipe or a socket is never
// replaced: false with FileError::notRegularOutput.
bool mayReplace(const std::string& path, std::error_code& why);

// Lets the system drop the cached pages of the file at `path`, which an output of a run
// is to replace, where every one of them is written out (none dirty or being written): the
// memory they hold is then free, and warm, for the run, whose fresh memory costs far more
// on some machines when it comes from pages the system has not used lately. Changes
// nothing of the file. Does nothing where the system cannot tell that the pages are clean
// (Linux before 6.5, other systems) and for anything but a regular file.
void releaseCachedPages(const std::string& path) noexcept;

// The outputs of one run, put in place together. Each file is written whole under a
// temporary name in the folder of its path (".vavuriv-", 16 random hexadecimal digits,
// ".tmp": short whatever the output's name, not to be foreseen, created new and never
// where something is already, be it a file or a symbolic link) and kept there; commit()
// puts them at their paths once every one is complete. Files staged and not put in
// place are removed when the batch is discarded or destroyed: a run that fails before
// its commit replaces nothing. Staging may be done from several threads at once.
//
// A commit never renames a file over another. On Linux the staged file and the older
// one swap names in one step (RENAME_EXCHANGE), so no path is ever without a file;
// elsewhere, or on a file system that cannot swap, the older file is first renamed to a
// temporary name of its own and the staged file into the empty path. The older files
// are removed once every output is in place. A rename over a large file costs as
// much as writing it again on some file systems (ext4 writes the new file's data out
// first and frees the old one's blocks there and then), and the older files are what a
// failure part-way puts back.
class OutputBatch;

// Where a file that a batch has staged can be read back: its temporary name and the
// identity of the file created there (a file put there since is not read).
struct StagedCopy {
  std::string temporary;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
};

// An output of a batch written in parts (OutputBatch::open): pieces appended one after
// the other, then closed into the batch (OutputBatch::close). One neither closed nor
// put in a batch is removed when it is destroyed.
class StagedOutput {
 public:
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;
  ~StagedOutput();
  // Appends the pieces; false once a write has failed (why() tells why): nothing more
  // is written then.
  bool append(std::span<const std::string_view> pieces);
  bool append(std::string_view text) { return append(std::span<const std::string_view>(&text, 1)); }
  // Appends `length` bytes from `offset` of a file staged before (`from`).
  bool appendCopy(const StagedCopy& from, std::uint64_t offset, std::uint64_t length);
  // The bytes appended so far.
  std::uint64_t size() const { return size_; }
  const std::error_code& why() const { return why_; }

 private:
  friend class OutputBatch;
  StagedOutput() = default;
  bool fail(std::error_code why);
  void abandon() noexcept;
  std::string path_;
  std::string temporary_;
  StagedCopy copy_;
  TemporaryFiles::Slot* offered_ = nullptr;  // in the host's TemporaryFiles, if any
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  long long failAfter_ = -1;  // tests: the bytes after which a write fails
  std::error_code why_;
};

class OutputBatch {
 public:
  explicit OutputBatch(const WriteOptions& options = {}) : options_(options) {}
  ~OutputBatch() { discard(); }
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;

  // Writes `pieces`, one after the other, into a new temporary file for `path`. False
  // with `why` (the system's error: "Permission denied", "No space left on device",
  // "File name too long", ...; FileError::notRegularOutput when `path` is not a regular
  // file), nothing left behind.
  bool stage(const std::string& path, std::span<const std::string_view> pieces, std::error_code& why,
             FileAccess access = FileAccess::shared);
  bool stage(const std::string& path, std::string_view content, std::error_code& why,
             FileAccess access = FileAccess::shared) {
    return stage(path, std::span<const std::string_view>(&content, 1), why, access);
  }

  // Begins an output written in parts, under a new temporary file for `path`; null with
  // `why` as stage() tells it.
  std::unique_ptr<StagedOutput> open(const std::string& path, std::error_code& why,
                                     FileAccess access = FileAccess::shared);
  // Completes an output begun with open() and adds it to the batch; false with `why`
  // (that of a failed append, or of the closing), the file removed. `copy`, when given,
  // tells where the file can be read back until the batch is committed or discarded.
  bool close(std::unique_ptr<StagedOutput> output, std::error_code& why, StagedCopy* copy = nullptr);

  // What a commit did: every file in place; or the file that could not be and why, with
  // every file staged removed and every older file back at its path, byte for byte
  // (`replaced` empty). Only where an older file could not be put back either does its
  // path keep the new file: `replaced` lists those paths.
  struct Commit {
    bool complete = true;
    std::string failedPath;
    std::error_code why;
    std::vector<std::string> replaced;
  };
  // Puts every staged file in place, in the order staged, after looking again that
  // every path may still be replaced (if one may not, none is). The older files moved
  // aside are offered to the host's TemporaryFiles from the moment every output is in
  // place until they are removed, before this returns.
  Commit commit();
  // Removes every staged file; nothing is put in place.
  void discard() noexcept;
  std::size_t size() const;

 private:
  struct Staged {
    std::string path;
    std::string temporary;
    TemporaryFiles::Slot* offered = nullptr;
    std::string older;  // where the older file at `path` was moved by a commit, or empty
    bool inPlace = false;
  };
  void release(Staged& s) noexcept;
  std::error_code moveAside(Staged& s);
  std::error_code putInPlace(Staged& s);
  // Linux: the staged file and the older one swapped in one step (the path is never
  // empty); `swapped` false: the system or the file system cannot, or nothing is there.
  std::error_code swapIntoPlace(Staged& s, bool& swapped);
  void putBack(std::size_t count, Commit& result);
  std::error_code renameStep(WriteFaults::CommitStep step, const std::string& path, const std::string& from,
                             const std::string& to, bool overWhatIsThere);
  WriteOptions options_;
  mutable std::mutex lock_;
  std::vector<Staged> staged_;
};

// Writes `content` as a batch of one file: under a temporary name, renamed over `path`
// once complete, so no reader ever sees half a file and an older file of the same name
// stays as it was when writing fails. Returns whether the file was written.
bool writeFileAtomically(const std::string& path, std::string_view content);
// The same for a file made of pieces, written one after the other.
bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces);
// The same through `options`, telling in `why` why the file was not written; cleared
// when it was.
bool writeFileAtomically(const std::string& path, std::string_view content, const WriteOptions& options,
                         std::error_code& why, FileAccess access = FileAccess::shared);
bool writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces,
                         const WriteOptions& options, std::error_code& why, FileAccess access = FileAccess::shared);

// Whether a file name (without folder) is one of a temporary file of these writes.
bool isTemporaryFileName(std::string_view name);
// Removes the temporary files of these writes that a run ended by force (kill -9, a
// power cut) left in `folder` (empty: the current directory): regular files named as
// isTemporaryFileName says. Returns their names. Only safe while the folder's lock is
// held (util/folder_lock.h): no other run is writing there then.
std::vector<std::string> removeLeftTemporaryFiles(const std::string& folder);

}  // namespace vavuriv

namespace std {
template <>
struct is_error_code_enum<vavuriv::FileError> : true_type {};
}  // namespace std
