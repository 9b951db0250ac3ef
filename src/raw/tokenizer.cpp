#include "raw/tokenizer.h"

#include <algorithm>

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
}  // namespace

ScanError scanFields(std::string_view line, FieldList& out, bool escapes) {
  out.clear();
  if (line.empty()) return ScanError::none;
  std::string& s = out.storage_;
  s.reserve(line.size() + 64);

  const char* p = line.data();
  const char* const end = p + line.size();
  for (;;) {
    // One field: from p up to an unquoted, unescaped comma or the end of the line.
    const std::size_t begin = s.size();
    bool inQuotes = false;
    std::size_t firstQuote = std::string::npos;  // output offset at the first quote
    std::size_t lastQuote = 0;                    // output offset at the last quote
    bool endedAtComma = false;
    while (p != end) {
      const char c = *p;
      if (c == '\\' && escapes) {
        if (++p == end) return ScanError::endsWithEscape;
        const char e = *p;
        if (e == 'n') {
          s.push_back('\n');
        } else if (e == '\'' || e == ',' || e == '\\') {
          s.push_back(e);
        } else {
          return ScanError::unknownEscape;
        }
        ++p;
      } else if (c == ',') {
        ++p;
        if (!inQuotes) {
          endedAtComma = true;
          break;
        }
        s.push_back(c);
      } else if (c == '\'') {
        ++p;
        inQuotes = !inQuotes;
        const std::size_t at = s.size() - begin;
        if (firstQuote == std::string::npos) firstQuote = at;
        lastQuote = at;
      } else {
        // Copy a run of ordinary characters at once.
        const char* q = p + 1;
        while (q != end && *q != ',' && *q != '\'' && *q != '\\') ++q;
        s.append(p, q);
        p = q;
      }
    }
    const std::size_t length = s.size() - begin;
    // Text bounds: trim blanks and tabs before the first quote and after the last one.
    const std::size_t leadLimit = firstQuote == std::string::npos ? length : firstQuote;
    std::size_t a = 0;
    while (a < leadLimit && isBlankOrTab(s[begin + a])) ++a;
    std::size_t b = length;
    if (!inQuotes) {
      const std::size_t trailLimit = std::max(a, firstQuote == std::string::npos ? a : lastQuote);
      while (b > trailLimit && isBlankOrTab(s[begin + b - 1])) --b;
    }
    s.push_back('\0');
    out.fields_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(length),
                           static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b - a)});
    if (!endedAtComma) break;
    // A comma at the very end of the line leaves one more, empty, field; the loop makes it.
  }
  return ScanError::none;
}

void splitRawLine(std::vector<std::string>& fields, const std::string& line) {
  using Separator = boost::escaped_list_separator<char>;
  boost::tokenizer<Separator> tokens(line, Separator('\\', ',', '\''));
  fields.assign(tokens.begin(), tokens.end());
}

}  // namespace vavuriv
