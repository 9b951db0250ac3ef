#include "util/file_io.h"

#include "util/memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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

// Path of the temporary file being written, readable from a signal handler: a fixed
// buffer and a flag, no allocation. Paths longer than the buffer are still written,
// they are only not offered for removal.
char gTempPath[4096];
std::atomic<bool> gTempActive{false};

void setTempInProgress(const std::string& path) {
  if (path.size() < sizeof gTempPath) {
    std::memcpy(gTempPath, path.c_str(), path.size() + 1);
    gTempActive.store(true);
  }
}
void clearTempInProgress() { gTempActive.store(false); }

}  // namespace

const char* temporaryFileInProgress() { return gTempActive.load() ? gTempPath : ""; }

namespace {
std::atomic<long long> gFailAfter{-1};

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
}  // namespace

void failNextWriteAfter(long long bytes) { gFailAfter.store(bytes); }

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

namespace {
// Room left after a file's text in its buffer: as much again where address space is
// plentiful (it is never touched unless used), an eighth elsewhere.
std::size_t roomFor(std::size_t size) {
  const std::size_t spare = sizeof(void*) >= 8 ? size : size / 8;
  return size + spare + (std::size_t{1} << 16);
}
}  // namespace

OpenResult readWholeFile(const std::string& path, TextBuffer& content) {
  content.clear();
  std::error_code ec;
  const std::filesystem::path native = nativePath(path);
  const auto status = std::filesystem::status(native, ec);
  if (ec) return OpenResult::cannotOpen;
  const auto type = status.type();
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::fifo)
    return OpenResult::notAFile;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return OpenResult::cannotOpen;
  if (type == std::filesystem::file_type::regular) {
    // Read straight into the buffer, sized from the file; a file that grows meanwhile
    // is read on below.
    const auto size = std::filesystem::file_size(native, ec);
    if (!ec && size > 0) content.reserve(roomFor(static_cast<std::size_t>(size)));
  }
  bool failed = false;
  for (;;) {
    if (content.capacity() - content.size() < (std::size_t{1} << 16))
      content.reserve(std::max(roomFor(content.size()), content.capacity() * 2));
    const std::size_t want = content.capacity() - content.size();
    const std::size_t got = std::fread(content.data() + content.size(), 1, want, f);
    content.setSize(content.size() + got);
    if (got < want) break;
  }
  if (std::ferror(f)) failed = true;
  std::fclose(f);
  if (failed) return OpenResult::cannotOpen;
  if (looksLikeUtf16(content.view())) {
    content.clear();
    return OpenResult::utf16;
  }
  return OpenResult::ok;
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
  static std::atomic<unsigned> counter{0};
  const std::string temp = path + ".tmp-" + std::to_string(VAVURIV_GETPID()) + "-" +
                           std::to_string(counter.fetch_add(1));
  setTempInProgress(temp);
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    clearTempInProgress();
    return false;
  }
  bool ok = true;
  long long failAfter = gFailAfter.exchange(-1);
  for (const std::string_view piece : pieces) {
    if (!ok) break;
    std::size_t n = piece.size();
    if (failAfter >= 0 && static_cast<long long>(n) > failAfter) {
      n = static_cast<std::size_t>(failAfter);  // a full disk: part of the piece, then an error
      ok = false;
    }
    if (failAfter >= 0) failAfter -= static_cast<long long>(n);
    ok = std::fwrite(piece.data(), 1, n, f) == n && ok;
  }
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok) {
    std::error_code ec;
    // std::filesystem::rename replaces an existing file on every platform (on Windows
    // MoveFileEx with MOVEFILE_REPLACE_EXISTING; std::rename fails there).
    std::filesystem::rename(nativePath(temp), nativePath(path), ec);
    ok = !ec;
  }
  if (!ok) std::remove(temp.c_str());
  clearTempInProgress();
  return ok;
}

}  // namespace vavuriv
