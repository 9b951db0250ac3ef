// The share of a large case read, shown on a terminal while it is read: one line
// rewritten in place, ended before any other message.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "cli/output.h"
#include "cli/report_text.h"

namespace vavuriv::cli {

class ReadingProgress {
 public:
  explicit ReadingProgress(std::string what) : what_(std::move(what)), terminal_(standardErrorIsTerminal()) {}

  // The reader's hook: bytes done of the total.
  std::function<void(std::size_t, std::size_t)> hook() {
    return [this](std::size_t done, std::size_t total) {
      const int percent = readingPercent(terminal_, done, total, shown_);
      if (percent < 0) return;
      shown_ = percent;
      open_ = true;
      writeError(readingPercentLine("\r" + what_, percent));
    };
  }
  // Ends the line being rewritten, before another message and at the end.
  void endLine() {
    if (open_) writeError("\n");
    open_ = false;
  }

 private:
  std::string what_;
  bool terminal_;
  int shown_ = -1;
  bool open_ = false;
};

}  // namespace vavuriv::cli
