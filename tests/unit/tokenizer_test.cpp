// The RAW line tokenizer: Boost's escaped_list_separator (splitRawLine) and the
// reader's own scanner (scanFields), which must agree on every line cut at its comment.
#include "raw/tokenizer.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <boost/token_functions.hpp>
#include <boost/tokenizer.hpp>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vavuriv {
namespace {

using Fields = std::vector<std::string>;

// A line or a field with its control characters made visible, for failure messages.
std::string shown(std::string_view s) {
  static const char* const hex = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (u < 0x20 || u >= 0x7f) out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
    else out += c;
  }
  return out + "\"";
}

std::string shown(const Fields& fields) {
  std::string out = "[";
  for (std::size_t k = 0; k < fields.size(); ++k) out += (k ? ", " : "") + shown(fields[k]);
  return out + "]";
}

// What a tokenizer made of one line: its fields, or its error text.
struct Outcome {
  Fields fields;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

std::string shown(const Outcome& o) { return o.error.empty() ? shown(o.fields) : "error " + shown(o.error); }

Outcome boostOutcome(const std::string& line) {
  Outcome o;
  try {
    splitRawLine(o.fields, line);
  } catch (const boost::escaped_list_error& e) {
    o.fields.clear();
    o.error = e.what();
  }
  return o;
}

// Boost's separator without an escape character: the reference for escapes == false.
Outcome boostOutcomeWithoutEscapes(const std::string& line) {
  using Separator = boost::escaped_list_separator<char>;
  boost::tokenizer<Separator> tokens(line, Separator(std::string(), std::string(","), std::string("'")));
  return {Fields(tokens.begin(), tokens.end()), {}};
}

Fields rawFields(const FieldList& list) {
  Fields out;
  for (std::size_t k = 0; k < list.size(); ++k) out.emplace_back(list.raw(k));
  return out;
}

// The line up to its first slash outside quotes (where its comment begins), by the
// tokenizer's quote and escape rules: a backslash takes the next character with escapes.
std::string cutAtComment(std::string_view line, bool escapes) {
  bool inQuotes = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (escapes && line[k] == '\\') ++k;
    else if (line[k] == '\'') inQuotes = !inQuotes;
    else if (line[k] == '/' && !inQuotes) return std::string(line.substr(0, k));
  }
  return std::string(line);
}

Outcome scanOutcome(std::string_view line, FieldList& list, bool escapes = true,
                    std::size_t keep = FieldList::kAll) {
  const ScanError e = scanFields(line, list, escapes, keep);
  if (e != ScanError::none) return {{}, std::string(scanErrorText(e))};
  return {rawFields(list), {}};
}

// cstr(k) holds raw(k) followed by a NUL, for every field.
bool cstrMatchesRaw(const FieldList& list) {
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string_view raw = list.raw(k);
    if (std::memcmp(list.cstr(k), raw.data(), raw.size()) != 0 || list.cstr(k)[raw.size()] != '\0') return false;
  }
  return true;
}

struct SplitCase {
  std::string line;
  Fields fields;
};

TEST(TokenizerTest, SplitsLinesIntoFields) {
  const std::vector<SplitCase> cases = {
      {"10001,'BUS A, B', 138.0", {"10001", "BUS A, B", " 138.0"}},
      {"1,2,", {"1", "2", ""}},
      {"1,,2", {"1", "", "2"}},
      {",", {"", ""}},
      {",,", {"", "", ""}},
      {"", {}},
      {"   ", {"   "}},
      {"\t", {"\t"}},
      {"1,'BUS, A, B", {"1", "BUS, A, B"}},
      {"'", {""}},
      {"'AB'C", {"ABC"}},
      {"'A''B'", {"AB"}},
      {"''", {""}},
      {"'',''", {"", ""}},
      {" 'BUS 1   '", {" BUS 1   "}},
      {"\t1\t,\t2 ", {"\t1\t", "\t2 "}},
      {"\"A,B\"", {"\"A", "B\""}},
      {"A\\nB", {"A\nB"}},
      {"'\\n'", {"\n"}},
      {"A\\\\B", {"A\\B"}},
      {"\\\\\\\\", {"\\\\"}},
      {"A\\,B,C", {"A,B", "C"}},
      {"\\,", {","}},
      {"'A\\'B',C", {"A'B", "C"}},
      {"\\'A,B", {"'A", "B"}},
      {"'\\,'", {","}},
      {"1,2\r", {"1", "2\r"}},
      {std::string("A\0B,C", 5), {std::string("A\0B", 3), "C"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("line " + shown(c.line));
    Fields fromBoost = {"stale"};
    splitRawLine(fromBoost, c.line);
    EXPECT_EQ(fromBoost, c.fields) << shown(fromBoost);
    FieldList list;
    EXPECT_EQ(scanFields(c.line, list), ScanError::none);
    EXPECT_EQ(rawFields(list), c.fields) << shown(rawFields(list));
  }
}

TEST(TokenizerTest, MalformedEscapesGiveTheSameErrorsAsBoost) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'A\\B'", "unknown escape sequence"},
      {"1,'C:\\temp',2", "unknown escape sequence"},
      {"A\\N", "unknown escape sequence"},
      {"1,2,\\ ", "unknown escape sequence"},
      {"\\\"", "unknown escape sequence"},
      {"1,2\\", "cannot end with escape"},
      {"\\", "cannot end with escape"},
      {"'A\\", "cannot end with escape"},
      {"\\\\\\", "cannot end with escape"},
      {"1\\x,2\\", "unknown escape sequence"},  // the first error on the line wins
  };
  for (const auto& [line, error] : cases) {
    SCOPED_TRACE("line " + shown(line));
    Fields fields;
    try {
      splitRawLine(fields, line);
      ADD_FAILURE() << "Boost gave " << shown(fields);
    } catch (const boost::escaped_list_error& e) {
      EXPECT_EQ(std::string(e.what()), error);
    }
    FieldList list;
    EXPECT_EQ(scanErrorText(scanFields(line, list)), error);
  }
  EXPECT_EQ(scanErrorText(ScanError::none), "");
}

// Headers and record lines as real files write them, with comments after a slash.
TEST(TokenizerTest, ASlashOutsideQuotesBeginsTheComment) {
  const std::vector<SplitCase> cases = {
      {"0,  100.000  / PSS/E-33.2    SUN, MAR 10 2013  17:41", {"0", "  100.000  "}},
      {"0,   100.00, 33, 0, 1, 60.00     / PSS(R)E-33.10 RAW created by rawd33  WED, MAR 01 2017  14:22",
       {"0", "   100.00", " 33", " 0", " 1", " 60.00     "}},
      {"0,100.00,33,0,1,60.00 / EAST DIVISION, PEAK LOAD", {"0", "100.00", "33", "0", "1", "60.00 "}},
      {"101,'A',138.0,1 / ties, north", {"101", "A", "138.0", "1 "}},
      {"101,102,'1 ',0.01,0.1/ line 7, double circuit", {"101", "102", "1 ", "0.01", "0.1"}},
      {"101,'A/B', 138.0", {"101", "A/B", " 138.0"}},                 // a slash in a text is text
      {"1,'A'/x,y", {"1", "A"}},
      {"1,'open / quote, never closed", {"1", "open / quote, never closed"}},
      {"'A\\'/B' / c", {"A'/B "}},                                      // an escaped quote opens nothing
      {"1 / comment with 'a quote, and \\x", {"1 "}},                   // an escape in a comment is no error
      {"/ all comment, here", {}},
      {"   / x", {"   "}},
      {"1,/x", {"1", ""}},
      {"1,2/3", {"1", "2"}},
      {std::string(100, 'x') + ",'y/',z / w,v", {std::string(100, 'x'), "y/", "z "}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("line " + shown(c.line));
    FieldList list;
    EXPECT_EQ(scanFields(c.line, list), ScanError::none);
    EXPECT_EQ(rawFields(list), c.fields) << shown(rawFields(list));
    if (c.line.find('\\') != std::string::npos) continue;
    EXPECT_EQ(scanFields(c.line, list, false), ScanError::none);
    EXPECT_EQ(rawFields(list), c.fields) << shown(rawFields(list));
  }
  // splitRawLine stays Boost's: the comment is a field like any other there.
  Fields fromBoost;
  splitRawLine(fromBoost, "1, 2 / a comment, with a comma");
  EXPECT_EQ(fromBoost, (Fields{"1", " 2 / a comment", " with a comma"}));
  // A slash that an escape takes is a malformed escape; the text rule trims before the comment.
  FieldList list;
  EXPECT_EQ(scanFields("1,A\\/B", list), ScanError::unknownEscape);
  ASSERT_EQ(scanFields("'A\\'/B' / c", list, false), ScanError::none);
  EXPECT_EQ(rawFields(list), (Fields{"A\\"}));
  ASSERT_EQ(scanFields("101, 'A' / x", list), ScanError::none);
  EXPECT_EQ(list.text(1), "A");
}

// Only the first `keep` fields are kept; the rest of the line is still scanned for
// malformed escapes before its comment, and moreFields() tells that there was more.
TEST(TokenizerTest, KeepsTheFirstFieldsAndStillChecksTheRest) {
  struct Case {
    std::string line;
    std::size_t keep;
    Fields fields;
    bool more;
    ScanError error = ScanError::none;
  };
  const std::string commas(200, ',');
  const std::vector<Case> cases = {
      {"1,2,3", 2, {"1", "2"}, true},
      {"1,2", 2, {"1", "2"}, false},
      {"1,2,", 2, {"1", "2"}, true},
      {"1,'a,b',3", 2, {"1", "a,b"}, true},
      {"1,2 / 3,4", 2, {"1", "2 "}, false},
      {"1,2,3 / \\x", 2, {"1", "2"}, true},
      {"1", 0, {"1"}, false},
      {"1,2,3\\x", 2, {}, false, ScanError::unknownEscape},
      {"1,2,'/\\x'", 2, {}, false, ScanError::unknownEscape},
      {"1,2,'\\'/x',\\q", 2, {}, false, ScanError::unknownEscape},
      {"1,2,\\", 1, {}, false, ScanError::endsWithEscape},
      {"1,2,'a\\'b'", 1, {"1"}, true},
      {commas + "\\x", 3, {"", "", ""}, false, ScanError::unknownEscape},
      {commas + "'/'\\n/\\x", 3, {"", "", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + shown(c.line.substr(0, 40)) + " keep " + std::to_string(c.keep));
    FieldList list;
    ASSERT_EQ(scanFields(c.line, list, true, c.keep), c.error);
    if (c.error != ScanError::none) continue;
    EXPECT_EQ(rawFields(list), c.fields);
    EXPECT_EQ(list.moreFields(), c.more);
    EXPECT_TRUE(cstrMatchesRaw(list));
  }
}

TEST(TokenizerTest, WithoutEscapesBackslashIsOrdinary) {
  const std::vector<SplitCase> cases = {
      {"'A\\B'", {"A\\B"}},
      {"1,2\\", {"1", "2\\"}},
      {"\\", {"\\"}},
      {"A\\nB", {"A\\nB"}},
      {"A\\,B", {"A\\", "B"}},
      {"'C:\\temp, x',\\'Y", {"C:\\temp, x", "\\Y"}},
      {"'AB'C, 'D", {"ABC", " D"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("line " + shown(c.line));
    FieldList list;
    EXPECT_EQ(scanFields(c.line, list, false), ScanError::none);
    EXPECT_EQ(rawFields(list), c.fields) << shown(rawFields(list));
  }
}

TEST(TokenizerTest, TextDropsBlanksOutsideQuotes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" '1 '", "1 "},
      {"'AB' C", "AB C"},
      {" 1 ", "1"},
      {"\t'X'\t", "X"},
      {" 'BUS 1   '", "BUS 1   "},
      {"A B", "A B"},
      {" \tA B\t ", "A B"},
      {" 'BUS 1   ", "BUS 1   "},    // ends inside quotes: trailing blanks kept
      {" 'A' 'B  ", "A B  "},        // the second quote stays open
      {"  'A'  'B'  ", "A  B"},
      {"  ' '  ", " "},
      {" '' ", ""},
      {"'", ""},
      {"", ""},
      {"   ", ""},
      {" \\'A\\' ", "'A'"},          // escaped quotes are ordinary characters
      {" X 'Y' ", "X Y"},
  };
  for (const auto& [field, text] : cases) {
    SCOPED_TRACE("field " + shown(field));
    FieldList list;
    ASSERT_EQ(scanFields("first," + field, list), ScanError::none);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.text(0), "first");
    EXPECT_EQ(list.text(1), text);
    if (field.empty()) continue;
    ASSERT_EQ(scanFields(field, list), ScanError::none);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.text(0), text);
  }
}

TEST(TokenizerTest, CstrIsRawWithATerminatingNul) {
  FieldList list;
  ASSERT_EQ(scanFields("12,'A, B' ,,\\n,-3.5e2 ", list), ScanError::none);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_TRUE(cstrMatchesRaw(list));
  EXPECT_STREQ(list.cstr(0), "12");
  EXPECT_STREQ(list.cstr(1), "A, B ");
  EXPECT_STREQ(list.cstr(2), "");
  EXPECT_STREQ(list.cstr(3), "\n");
  EXPECT_STREQ(list.cstr(4), "-3.5e2 ");
}

TEST(TokenizerTest, ReusedFieldListHoldsOnlyTheLatestLine) {
  std::string longLine;
  for (int k = 0; k < 5000; ++k) longLine.append(k ? "," : "").append("'NAME ").append(std::to_string(k)).append("  '");
  const std::vector<std::string> lines = {
      longLine, "1,2", "", "   ", "'A\\B',1,2,3", "7", std::string(100000, 'x') + ",y", "a,b,c,d,e,f,g", "1,'A\\",
      ",",      "z",
  };
  FieldList reused;
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& line : lines) {
      SCOPED_TRACE("line " + shown(line.substr(0, 40)));
      FieldList fresh;
      const Outcome expected = boostOutcome(line);
      ASSERT_EQ(scanOutcome(line, fresh), expected);
      ASSERT_EQ(scanOutcome(line, reused), expected);
      if (!expected.error.empty()) continue;
      ASSERT_EQ(reused.size(), fresh.size());
      ASSERT_TRUE(cstrMatchesRaw(reused));
      for (std::size_t k = 0; k < reused.size(); ++k) ASSERT_EQ(reused.text(k), fresh.text(k)) << "field " << k;
    }
  }
  EXPECT_EQ(boostOutcome(longLine).fields.at(4999), "NAME 4999  ");
}

// Random lines over an alphabet heavy in the characters that mean something to the
// tokenizer, or, for some lines, mostly of ordinary characters as real lines are, so
// that long runs without a comma, quote or backslash occur too.
class LineGenerator {
 public:
  explicit LineGenerator(std::uint32_t seed) : rng_(seed) {}

  std::string next() {
    const std::uint32_t shape = rng_() % 20;
    // Mostly short lines, some long ones, and some whose length is a multiple of 16 or
    // one off it (up to 193), where the scanner's blocks of 16 and 64 bytes end.
    const std::size_t length = shape < 2    ? rng_() % 3
                               : shape < 14 ? rng_() % 40
                               : shape < 17 ? rng_() % 200
                                            : 16 * (1 + rng_() % 12) + rng_() % 3 - 1;
    sparse_ = rng_() % 4 == 0;
    // A third of the lines hold no backslash, so that most of them get past the escapes.
    const bool backslashes = rng_() % 3 != 0;
    std::string line;
    while (line.size() < length) {
      const char c = pick();
      if (c != '\\') {
        line += c;
      } else if (backslashes) {
        line += '\\';
        // Mostly a valid escape; otherwise any character, or the end of the line.
        const std::uint32_t r = rng_() % 10;
        if (r < 8) line += ",'\\n"[r % 4];
        else if (r == 8) line += pick();
      }
    }
    return line;
  }

 private:
  char pick() {
    static constexpr std::string_view weighted =
        ",,,,,,''''''\\\\\\\\nnn    \t\t0123456789ABCxy..--/";
    static constexpr std::string_view ordinary = "    0123456789ABCxy..-n";
    static constexpr std::string_view rare("\"/\r\0eN:", 7);
    if (rng_() % 50 == 0) return rare[rng_() % rare.size()];
    if (sparse_ && rng_() % 12 != 0) return ordinary[rng_() % ordinary.size()];
    return weighted[rng_() % weighted.size()];
  }

  std::mt19937 rng_;
  bool sparse_ = false;
};

std::string_view withoutLeadingBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view withoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The text values of a line's fields, read one character at a time: each field's
// characters before its first quote lose their leading blanks and tabs, those after its
// last quote their trailing ones (unless the line ends inside the quotes), those between
// stay; a field without quotes is trimmed at both ends. Empty on a malformed escape.
std::vector<std::string> plainTexts(std::string_view line, bool escapes) {
  std::vector<std::string> texts;
  if (line.empty()) return texts;
  std::string chars;
  std::size_t firstQuote = std::string::npos;
  std::size_t lastQuote = 0;
  bool inQuotes = false;
  const auto endField = [&] {
    const std::string_view all = chars;
    if (firstQuote == std::string::npos) {
      texts.emplace_back(withoutTrailingBlanks(withoutLeadingBlanks(all)));
    } else {
      const std::string_view post = all.substr(lastQuote);
      texts.push_back(std::string(withoutLeadingBlanks(all.substr(0, firstQuote)))
                          .append(all.substr(firstQuote, lastQuote - firstQuote))
                          .append(inQuotes ? post : withoutTrailingBlanks(post)));
    }
    chars.clear();
    firstQuote = std::string::npos;
    lastQuote = 0;
  };
  for (std::size_t r = 0; r < line.size(); ++r) {
    const char c = line[r];
    if (escapes && c == '\\') {
      if (r + 1 == line.size()) return {};
      const char e = line[++r];
      if (e != 'n' && e != '\\' && e != ',' && e != '\'') return {};
      chars += e == 'n' ? '\n' : e;
    } else if (c == ',' && !inQuotes) {
      endField();
    } else if (c == '\'') {
      inQuotes = !inQuotes;
      if (firstQuote == std::string::npos) firstQuote = chars.size();
      lastQuote = chars.size();
    } else {
      chars += c;
    }
  }
  endField();
  return texts;
}

std::vector<std::string> texts(const FieldList& list) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < list.size(); ++k) out.emplace_back(list.text(k));
  return out;
}

TEST(TokenizerTest, ScannerAgreesWithBoostOnRandomAndRealLines) {
  std::vector<std::string> lines;
  LineGenerator generator(20240611);
  for (int k = 0; k < 200000; ++k) lines.push_back(generator.next());
  std::size_t generated = lines.size();
  for (const std::string& file : test::corpusFiles()) {
    for (std::string& line : test::splitLines(test::readFile(file))) {
      if (!line.empty() && line.back() == '\r') lines.push_back(line.substr(0, line.size() - 1));
      lines.push_back(std::move(line));
    }
  }

  FieldList list;
  FieldList kept;
  std::size_t errors = 0;
  std::size_t comments = 0;
  std::size_t keep = 0;
  for (const std::string& line : lines) {
    // Boost on the line cut at its comment; the scanner on the whole line.
    const std::string data = cutAtComment(line, true);
    comments += data.size() != line.size();
    const Outcome expected = boostOutcome(data);
    const Outcome actual = scanOutcome(line, list);
    ASSERT_EQ(actual, expected) << "line " << shown(line) << ": Boost gives " << shown(expected)
                                << ", scanFields gives " << shown(actual);
    if (expected.error.empty()) {
      ASSERT_TRUE(cstrMatchesRaw(list)) << "line " << shown(line);
      ASSERT_EQ(texts(list), plainTexts(data, true)) << "line " << shown(line);
    }
    errors += !expected.error.empty();
    // Keeping only the first fields: the same error, or the same first fields.
    keep = keep % 5 + 1;
    const Outcome first = scanOutcome(line, kept, true, keep);
    ASSERT_EQ(first.error, expected.error) << "line " << shown(line) << " keeping " << keep;
    if (expected.error.empty()) {
      const std::size_t k = std::min(keep, expected.fields.size());
      ASSERT_EQ(first.fields, Fields(expected.fields.begin(), expected.fields.begin() + static_cast<long>(k)))
          << "line " << shown(line) << " keeping " << keep;
      ASSERT_EQ(kept.moreFields(), expected.fields.size() > keep) << "line " << shown(line) << " keeping " << keep;
    }

    const std::string plainData = cutAtComment(line, false);
    const Outcome plain = boostOutcomeWithoutEscapes(plainData);
    const Outcome plainActual = scanOutcome(line, list, false);
    ASSERT_EQ(plainActual, plain) << "line " << shown(line) << " without escapes: Boost gives "
                                  << shown(plain) << ", scanFields gives " << shown(plainActual);
    ASSERT_TRUE(cstrMatchesRaw(list)) << "line " << shown(line) << " without escapes";
    ASSERT_EQ(texts(list), plainTexts(plainData, false)) << "line " << shown(line) << " without escapes";
  }
  EXPECT_GT(comments, generated / 10);
  // The generator must exercise both outcomes in earnest.
  EXPECT_GT(errors, generated / 10);
  EXPECT_LT(errors, generated * 9 / 10);
}

}  // namespace
}  // namespace vavuriv
