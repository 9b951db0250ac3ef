// The RAW line tokenizer.
//
// A record line is split at commas; a single quote flips an in-quotes state in which a
// comma is an ordinary character; quotes are not part of a field; a backslash escapes
// the next character (\\ \, \' and \n; anything else is an error); nothing is trimmed.
// These are the rules of Boost's escaped_list_separator('\\', ',', '\''), which
// `splitRawLine` implements with Boost itself. `scanFields` is the reader's own scanner.
// It also ends the line's data at its first slash outside quotes, as the RAW format
// has it: what follows is a comment ("1,'A',138.0 / ties, north", "0, 100.0 / PSS/E-33"),
// and an escape there is no error. A slash taken by an escape (\/) is a malformed
// escape. On the line cut at that slash it gives Boost's fields and errors (a
// differential test holds it to that), without allocating per field, and it also knows
// where each field's quotes stood.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vavuriv {

enum class ScanError : std::uint8_t { none, unknownEscape, endsWithEscape };

// The error texts of the tokenizer.
std::string_view scanErrorText(ScanError e);

// The fields of one line. Each field is stored NUL-terminated in one buffer, so the
// number conversions can read it in place. Reusing one FieldList for every line keeps
// the reader free of allocations once the buffer has grown to the longest line.
class FieldList {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The field exactly as the tokenizer gives it (quotes removed, nothing trimmed).
  std::string_view raw(std::size_t k) const {
    return {storage_.data() + fields_[k].begin, fields_[k].length};
  }
  // NUL-terminated view of raw(k), for the number conversions.
  const char* cstr(std::size_t k) const { return storage_.data() + fields_[k].begin; }
  std::size_t length(std::size_t k) const { return fields_[k].length; }
  // Whether field k had quotes.
  bool quoted(std::size_t k) const { return fields_[k].firstQuote != kNoQuote; }
  // The field as a text value: blanks and tabs before its first quote and after its
  // last quote (unless the field ends inside quotes) are dropped; a field without
  // quotes loses its leading and trailing blanks and tabs. Inside text is kept.
  // Worked out when asked: only text columns need it.
  std::string_view text(std::size_t k) const;
  // Whether the line has fields beyond those kept (scanFields' `keep`): with keep = N+1,
  // size() > N tells a line of more than N fields.
  bool moreFields() const { return more_; }
  // Whether a field may hold a quote, a line feed or a backslash: the line had an
  // escape, or was read without escapes. Otherwise only a carriage return can be there.
  bool escaped() const { return escaped_; }
  void clear() {
    storage_.clear();
    size_ = 0;
    more_ = false;
    escaped_ = false;
  }

  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);

 private:
  friend ScanError scanFields(std::string_view line, FieldList& out, bool escapes, std::size_t keep);
  struct Field {
    std::uint32_t begin;
    std::uint32_t length;
    std::uint32_t firstQuote;  // offset in the field at its first quote; kNoQuote without one
    std::uint32_t lastQuote;   // offset in the field at its last quote
    bool endsInQuotes;         // the line ended inside an open quote
  };
  static constexpr std::uint32_t kNoQuote = 0xFFFFFFFFu;
  std::string storage_;
  std::vector<Field> fields_;  // room for fields; the first size_ are the line's
  std::size_t size_ = 0;
  bool more_ = false;
  bool escaped_ = false;
};

// Splits `line` into `out` (replacing its contents); `line` must not lie in `out`'s own
// fields. With `escapes` false a backslash is an ordinary character and no error can
// occur. On an error the contents of `out` are unspecified. Only the first `keep`
// fields (at least one) are kept; the rest of the line is still scanned, so a malformed
// escape anywhere before the comment is the same error, and out.moreFields() tells
// whether there were more. Memory follows the kept fields, not the line.
ScanError scanFields(std::string_view line, FieldList& out, bool escapes = true,
                     std::size_t keep = FieldList::kAll);

// Splits `line` with Boost's escaped_list_separator. Throws boost::escaped_list_error
// with the tokenizer's error text on a malformed escape.
void splitRawLine(std::vector<std::string>& fields, const std::string& line);

}  // namespace vavuriv
