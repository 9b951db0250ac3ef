// The host's own output: results on standard output, progress and problems on standard
// error, each written whole and flushed at once.
#pragma once
#include <cstdio>
#include <functional>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vavuriv::cli {

// Told of everything written to standard error (the JSON document keeps the host's own
// messages); none by default.
inline std::function<void(std::string_view)>& standardErrorObserver() {
  static std::function<void(std::string_view)> observer;
  return observer;
}

inline void writeError(std::string_view text) {
  if (standardErrorObserver()) standardErrorObserver()(text);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// True while standard output holds the JSON document (--json -): the summary then goes
// to standard error.
inline bool& summaryOnStandardError() {
  static bool onError = false;
  return onError;
}

inline void writeOutput(std::string_view text) {
  std::FILE* to = summaryOnStandardError() ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

// Whether standard error is a terminal (a console on Windows): progress that rewrites
// its line is shown there only.
inline bool standardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace vavuriv::cli
