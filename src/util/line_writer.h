// The line writer: every output line of the system is made here, into one growing
// buffer that holds the whole text. It writes the field separators and the line ends,
// and cannot overflow: before each piece it makes room for the longest text that piece
// can have, and numbers are formatted straight into the buffer.
#pragma once
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "util/numbers.h"
#include "util/text_buffer.h"

namespace vavuriv {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif


class LineWriter {
 public:
  // `separator` stands between two fields of a line (RAW records: a comma and a tab);
  // it has at most two characters.
  explicit LineWriter(std::string_view separator = ",\t") { setSeparator(separator); }
  // Writes into `buffer`, whose text is dropped and whose memory is used again.
  LineWriter(std::string_view separator, TextBuffer buffer) : out_(std::move(buffer)) {
    out_.clear();
    setSeparator(separator);
  }

  void field(int value) {
    char* p = room(kSeparatorRoom + kMaxIntChars);
    p = next(p);
    used_ = static_cast<std::size_t>(formatInt(p, value) - out_.data());
  }
  void field(double value) {
    char* p = room(kSeparatorRoom + kMaxDoubleChars);
    p = next(p);
    used_ = static_cast<std::size_t>(format(p, value) - out_.data());
  }
  void field(std::string_view text) {
    char* p = room(kSeparatorRoom + text.size());
    p = next(p);
    put(p, text);
  }
  // Starts a field whose text follows with append().
  void beginField() { used_ = static_cast<std::size_t>(next(room(kSeparatorRoom)) - out_.data()); }
  // Appends text to the current field, without a separator.
  void append(std::string_view text) { put(room(text.size()), text); }
  void appendNumber(int value) { used_ = static_cast<std::size_t>(formatInt(room(kMaxIntChars), value) - out_.data()); }
  void appendNumber(double value) {
    used_ = static_cast<std::size_t>(format(room(kMaxDoubleChars), value) - out_.data());
  }

  // The complete form of a case: every column a record has (the writers of the records
  // ask), and every real in a text that reads back as the same double: six decimals
  // where they do, else the shortest such text. Otherwise reals have six decimals.
  void setCompleteForm(bool complete) { completeForm_ = complete; }
  bool completeForm() const { return completeForm_; }
  // The RAW version the records are written in (33 unless set).
  void setVersion(int version) { version_ = version; }
  int version() const { return version_; }

  void endLine() {
    put(room(kLineEnd.size()), kLineEnd);
    fieldsInLine_ = 0;
  }
  // A whole line of fixed text (terminators, titles, keywords).
  void line(std::string_view text) {
    append(text);
    endLine();
  }

  // The text written so far.
  std::string_view text() const { return {out_.data(), used_}; }
  std::size_t size() const { return used_; }
  std::string str() const { return std::string(text()); }
  // The buffer with the text, for keeping it without a copy; the writer is left empty.
  TextBuffer take() {
    out_.setSize(used_);
    used_ = 0;
    fieldsInLine_ = 0;
    return std::move(out_);
  }
  // Drops the text, keeping the memory.
  void clear() {
    used_ = 0;
    fieldsInLine_ = 0;
  }
  // Capacity for `n` characters in all (untouched until written).
  void reserve(std::size_t n) {
    out_.setSize(used_);
    out_.reserve(n);
  }

 private:
  // Room for `n` more characters after the text; returns where they go. The capacity
  // grows geometrically, and only what is written is ever touched.
  char* room(std::size_t n) {
    if (out_.capacity() - used_ < n) reserve(std::max(used_ + n + 4096, out_.capacity() * 2));
    return out_.data() + used_;
  }
  char* next(char* p) {
    if (fieldsInLine_++ != 0) {
      std::memcpy(p, separator_, kSeparatorRoom);  // both characters, in one move
      p += separatorSize_;
    }
    return p;
  }
  void put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    used_ = static_cast<std::size_t>(p - out_.data()) + text.size();
  }

  char* format(char* p, double value) const {
    return completeForm_ ? formatExactDouble(p, value) : formatDouble(p, value);
  }

  TextBuffer out_;  // the text is its first used_ characters
  bool completeForm_ = false;
  int version_ = 33;
  std::size_t used_ = 0;
  // The separator, padded to two characters: it is always copied whole (a separator of
  // one character leaves a byte that the next piece overwrites or that lies beyond the
  // text), and the writer moves on by its length.
  static constexpr std::size_t kSeparatorRoom = 2;
  void setSeparator(std::string_view separator) {
    if (separator.size() > kSeparatorRoom) throw std::length_error("LineWriter: a separator of more than two characters");
    std::memcpy(separator_, separator.data(), separator.size());
    separatorSize_ = separator.size();
  }
  char separator_[kSeparatorRoom] = {};
  std::size_t separatorSize_ = 0;
  int fieldsInLine_ = 0;
};

}  // namespace vavuriv
