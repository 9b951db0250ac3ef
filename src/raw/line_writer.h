// The line writer: every output line of the system is made here, into one growing
// buffer that holds the whole file. It writes the field separators and the line ends,
// and cannot overflow: a line is as long as its fields need.
#pragma once
#include <string>
#include <string_view>

#include "raw/numbers.h"

namespace vavuriv {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

class LineWriter {
 public:
  // `separator` stands between two fields of a line (RAW records: a comma and a tab).
  explicit LineWriter(std::string_view separator = ",\t") : separator_(separator) {}

  void field(int value) {
    next();
    appendInt(out_, value);
  }
  void field(double value) {
    next();
    appendDouble(out_, value);
  }
  void field(std::string_view text) {
    next();
    out_.append(text);
  }
  // Starts a field whose text follows with append().
  void beginField() { next(); }
  // Appends text to the current field, without a separator.
  void append(std::string_view text) { out_.append(text); }
  void appendNumber(int value) { appendInt(out_, value); }
  void appendNumber(double value) { appendDouble(out_, value); }

  void endLine() {
    out_.append(kLineEnd);
    fieldsInLine_ = 0;
  }
  // A whole line of fixed text (terminators, titles, keywords).
  void line(std::string_view text) {
    out_.append(text);
    endLine();
  }

  const std::string& data() const { return out_; }
  std::string& data() { return out_; }
  void reserve(std::size_t n) { out_.reserve(n); }

 private:
  void next() {
    if (fieldsInLine_++ != 0) out_.append(separator_);
  }
  std::string out_;
  std::string_view separator_;
  int fieldsInLine_ = 0;
};

}  // namespace vavuriv
