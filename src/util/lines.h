// The one line iterator of the system's text inputs (RAW cases, cost-curve files).
#pragma once
#include <string_view>

namespace vavuriv {

// Lines of a text, each without its line end (a line feed, or a carriage return and a
// line feed). A last line without a line end is still a line; ended() tells whether the
// line last given had a line end.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  // The lines of a text that begins after line `before` of a larger one (numbered on from it).
  Lines(std::string_view text, long before) : rest_(text), number_(before) {}
  bool next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t lf = rest_.find('\n');
    ended_ = lf != std::string_view::npos;
    if (!ended_) {
      line = rest_;
      rest_.remove_prefix(rest_.size());  // keeps its place: position() is the text's end
    } else {
      line = rest_.substr(0, lf);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      rest_.remove_prefix(lf + 1);
    }
    ++number_;
    return true;
  }
  // The number of the line last given, counted from 1.
  long number() const { return number_; }
  bool ended() const { return ended_; }
  // Where the next line begins.
  const char* position() const { return rest_.data(); }

 private:
  std::string_view rest_;
  long number_ = 0;
  bool ended_ = false;
};

}  // namespace vavuriv
