// What the fuzz targets share: a Reporter that drops every line, a private scratch
// folder per process, whole-file helpers and the check that ends a run with a message.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "util/report.h"

namespace fuzzing {

// The library's messages would flood the fuzzer's output: they go nowhere.
inline vavuriv::Reporter& silentReporter() {
  static vavuriv::Reporter r([](std::string_view) {});
  return r;
}

// A property of the target does not hold: say which, and abort (libFuzzer saves the input).
[[noreturn]] inline void fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, what);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(cond, detail)                                        \
  do {                                                                  \
    if (!(cond)) ::fuzzing::fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)

// A folder of this process alone (removed at exit), for the targets that need files.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vavuriv-fuzz-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = templ;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

inline bool readFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Bytes as hex, for messages.
inline std::string hex(std::string_view s, std::size_t limit = 200) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (std::size_t k = 0; k < s.size() && k < limit; ++k) {
    h.push_back(digits[static_cast<unsigned char>(s[k]) >> 4]);
    h.push_back(digits[static_cast<unsigned char>(s[k]) & 15]);
  }
  if (s.size() > limit) h += "...";
  return h;
}

}  // namespace fuzzing
