// The host's own output: results on standard output, progress and problems on standard
// error, each written whole and flushed at once.
#pragma once
#include <cstdio>
#include <string_view>

namespace vavuriv::cli {

inline void writeError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

inline void writeOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace vavuriv::cli
