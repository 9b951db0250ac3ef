#include "raw/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <boost/tokenizer.hpp>

namespace vavuriv {

std::string_view scanErrorText(ScanError e) {
  switch (e) {
    case ScanError::unknownEscape: return "unknown escape sequence";
    case ScanError::endsWithEscape: return "cannot end with escape";
    case ScanError::none: break;
  }
  return {};
}

namespace {
constexpr bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The characters that end a run of ordinary ones: comma, quote, backslash.
constexpr std::array<bool, 256> kStopsRun = [] {
  std::array<bool, 256> t{};
  t[static_cast<unsigned char>(',')] = true;
  t[static_cast<unsigned char>('\'')] = true;
  t[static_cast<unsigned char>('\\')] = true;
  return t;
}();
}  // namespace

std::string_view FieldList::text(std::size_t k) const {
  const Field& f = fields_[k];
  const char* const t = storage_.data() + f.begin;
  // Trim blanks and tabs before the first quote and, unless the field ends inside an
  // open quote, after the last one; without quotes, around the whole field.
  const std::size_t leadLimit = f.firstQuote == kNoQuote ? f.length : f.firstQuote;
  std::size_t a = 0;
  while (a < leadLimit && isBlankOrTab(t[a])) ++a;
  std::size_t e = f.length;
  if (!f.endsInQuotes) {
    const std::size_t trailLimit = std::max<std::size_t>(a, f.firstQuote == kNoQuote ? a : f.lastQuote);
    while (e > trailLimit && isBlankOrTab(t[e - 1])) --e;
  }
  return {t + a, e - a};
}

ScanError scanFields(std::string_view line, FieldList& out, bool escapes) {
  out.fields_.clear();
  std::string& s = out.storage_;
  if (line.empty()) {
    s.clear();
    return ScanError::none;
  }
  // The line is copied once and each field is compacted in place: removing quotes and
  // escape backslashes only ever moves characters to the left, so the write position
  // never passes the read position, and a field's terminating NUL can take the place
  // of the comma that ended it. Fields need not be contiguous: each starts where its
  // text starts in the line.
  s.assign(line.data(), line.size());
  s.push_back('\0');
  char* const b = s.data();
  const std::size_t n = line.size();
  std::size_t r = 0;  // read position
  for (;;) {
    const std::size_t begin = r;
    std::size_t w = r;  // write position
    bool inQuotes = false;
    std::size_t firstQuote = std::string::npos;  // offset in the field at the first quote
    std::size_t lastQuote = 0;                    // offset in the field at the last quote
    bool endedAtComma = false;
    while (r < n) {
      const char c = b[r];
      if (c == '\\' && escapes) {
        if (r + 1 == n) return ScanError::endsWithEscape;
        const char e = b[r + 1];
        if (e == 'n') {
          b[w++] = '\n';
        } else if (e == '\'' || e == ',' || e == '\\') {
          b[w++] = e;
        } else {
          return ScanError::unknownEscape;
        }
        r += 2;
      } else if (c == ',') {
        ++r;
        if (!inQuotes) {
          endedAtComma = true;
          break;
        }
        b[w++] = c;
      } else if (c == '\'') {
        ++r;
        inQuotes = !inQuotes;
        const std::size_t at = w - begin;
        if (firstQuote == std::string::npos) firstQuote = at;
        lastQuote = at;
      } else {
        // A run of ordinary characters, moved only when quotes or escapes came before.
        std::size_t q = r + 1;
        while (q < n && !kStopsRun[static_cast<unsigned char>(b[q])]) ++q;
        if (w != r) std::memmove(b + w, b + r, q - r);
        w += q - r;
        r = q;
      }
    }
    const std::size_t length = w - begin;
    b[w] = '\0';
    out.fields_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(length),
                           firstQuote == std::string::npos ? FieldList::kNoQuote
                                                           : static_cast<std::uint32_t>(firstQuote),
                           static_cast<std::uint32_t>(lastQuote), inQuotes});
    if (!endedAtComma) break;
    // A comma at the very end of the line leaves one more, empty, field; the loop makes
    // it, its NUL in the string's own terminating position.
  }
  return ScanError::none;
}

void splitRawLine(std::vector<std::string>& fields, const std::string& line) {
  using Separator = boost::escaped_list_separator<char>;
  boost::tokenizer<Separator> tokens(line, Separator('\\', ',', '\''));
  fields.assign(tokens.begin(), tokens.end());
}

}  // namespace vavuriv
