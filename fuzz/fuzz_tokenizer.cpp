// fuzz_tokenizer: arbitrary bytes as one record line (line feeds included: neither
// tokenizer gives them a meaning).
//
// Checks:
//  - scanFields (with escapes) on the line and splitRawLine (Boost's
//    escaped_list_separator, the reference) on the line cut at its first slash outside
//    quotes (where its comment begins; a backslash takes the next character) give the
//    same fields, or fail with the same error text (scanErrorText against
//    escaped_list_error::what());
//  - keeping only the first fields (a count from the input's length) gives those
//    fields, the same error, and moreFields() when the line has more;
//  - both agree with a plain character-by-character reading of the tokenizer's rules
//    (below), which also gives where each field's quotes stood, so FieldList::text is
//    checked too;
//  - scanFields without escapes never fails, and matches the same plain reading with
//    the backslash an ordinary character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/token_functions.hpp>

#include "fuzz_support.h"
#include "raw/tokenizer.h"

namespace {

// One field of the plain reading: its characters (in one buffer shared by the fields of
// a line), where its first and last quotes stood, and whether the line ended in quotes.
struct RefField {
  std::size_t begin = 0;
  std::size_t length = 0;
  std::size_t firstQuote = std::string::npos;
  std::size_t lastQuote = 0;
  bool endsInQuotes = false;
};

struct RefLine {
  std::string chars;
  std::vector<RefField> fields;
  std::string_view raw(const RefField& f) const { return std::string_view(chars).substr(f.begin, f.length); }
};

// The rules, one character at a time: a backslash takes the next character (\\ \, \'
// and \n; any other is "unknown escape sequence", a last one "cannot end with
// escape"), a comma outside quotes ends a field, a quote flips the in-quotes state and
// is dropped, everything else is kept. An empty line has no fields.
vavuriv::ScanError referenceSplit(std::string_view line, bool escapes, RefLine& out) {
  out.chars.clear();
  out.fields.clear();
  if (line.empty()) return vavuriv::ScanError::none;
  out.fields.emplace_back();
  bool inQuotes = false;
  for (std::size_t r = 0; r < line.size(); ++r) {
    const char c = line[r];
    RefField& f = out.fields.back();
    if (escapes && c == '\\') {
      if (r + 1 == line.size()) return vavuriv::ScanError::endsWithEscape;
      const char e = line[++r];
      if (e == 'n') out.chars.push_back('\n');
      else if (e == '\\' || e == ',' || e == '\'') out.chars.push_back(e);
      else return vavuriv::ScanError::unknownEscape;
      ++f.length;
    } else if (c == ',' && !inQuotes) {
      out.fields.emplace_back();
      out.fields.back().begin = out.chars.size();
    } else if (c == '\'') {
      inQuotes = !inQuotes;
      if (f.firstQuote == std::string::npos) f.firstQuote = f.length;
      f.lastQuote = f.length;
    } else {
      out.chars.push_back(c);
      ++f.length;
    }
  }
  out.fields.back().endsInQuotes = inQuotes;
  return vavuriv::ScanError::none;
}

// The line up to its first slash outside quotes, by the same quote and escape rules.
std::string_view cutAtComment(std::string_view line, bool escapes) {
  bool inQuotes = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (escapes && line[k] == '\\') ++k;
    else if (line[k] == '\'') inQuotes = !inQuotes;
    else if (line[k] == '/' && !inQuotes) return line.substr(0, k);
  }
  return line;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// A field as a text value: blanks and tabs before the first quote, and after the last
// quote unless the field ends inside quotes, are dropped; without quotes, around it.
std::string_view referenceText(const RefLine& line, const RefField& f) {
  const std::string_view s = line.raw(f);
  const bool quoted = f.firstQuote != std::string::npos;
  std::size_t a = 0;
  while (a < (quoted ? f.firstQuote : s.size()) && isBlankOrTab(s[a])) ++a;
  std::size_t e = s.size();
  if (!f.endsInQuotes) {
    const std::size_t limit = quoted ? std::max(a, f.lastQuote) : a;
    while (e > limit && isBlankOrTab(s[e - 1])) --e;
  }
  return s.substr(a, e - a);
}

void compareWithReference(std::string_view line, bool escapes, vavuriv::ScanError err,
                          const vavuriv::FieldList& fields) {
  static RefLine ref;
  const vavuriv::ScanError refErr = referenceSplit(cutAtComment(line, escapes), escapes, ref);
  FUZZ_CHECK(err == refErr, "scanFields error differs from the rules' reading; line " + fuzzing::hex(line));
  if (err != vavuriv::ScanError::none) return;
  FUZZ_CHECK(fields.size() == ref.fields.size(), "field count " + std::to_string(fields.size()) + " vs " +
                                                     std::to_string(ref.fields.size()) + "; line " + fuzzing::hex(line));
  for (std::size_t k = 0; k < ref.fields.size(); ++k) {
    const RefField& f = ref.fields[k];
    FUZZ_CHECK(fields.raw(k) == ref.raw(f), "field " + std::to_string(k) + "; line " + fuzzing::hex(line));
    FUZZ_CHECK(std::string_view(fields.cstr(k), fields.length(k)) == ref.raw(f) && fields.cstr(k)[fields.length(k)] == '\0',
               "cstr of field " + std::to_string(k) + "; line " + fuzzing::hex(line));
    FUZZ_CHECK(fields.text(k) == referenceText(ref, f), "text of field " + std::to_string(k) + "; line " + fuzzing::hex(line));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);

  vavuriv::FieldList fields;
  const vavuriv::ScanError err = vavuriv::scanFields(line, fields, true);

  std::vector<std::string> boostFields;
  bool boostFailed = false;
  std::string boostWhat;
  try {
    vavuriv::splitRawLine(boostFields, std::string(cutAtComment(line, true)));
  } catch (const boost::escaped_list_error& e) {
    boostFailed = true;
    boostWhat = e.what();
  }
  if (err == vavuriv::ScanError::none) {
    FUZZ_CHECK(!boostFailed, "Boost fails (" + boostWhat + ") where scanFields does not; line " + fuzzing::hex(line));
    FUZZ_CHECK(fields.size() == boostFields.size(),
               "field count " + std::to_string(fields.size()) + " vs Boost's " + std::to_string(boostFields.size()) +
                   "; line " + fuzzing::hex(line));
    for (std::size_t k = 0; k < boostFields.size(); ++k)
      FUZZ_CHECK(fields.raw(k) == boostFields[k], "field " + std::to_string(k) + " differs from Boost's; line " +
                                                      fuzzing::hex(line));
  } else {
    FUZZ_CHECK(boostFailed, "scanFields fails (" + std::string(vavuriv::scanErrorText(err)) +
                                ") where Boost does not; line " + fuzzing::hex(line));
    FUZZ_CHECK(vavuriv::scanErrorText(err) == boostWhat,
               "error text '" + std::string(vavuriv::scanErrorText(err)) + "' vs Boost's '" + boostWhat +
                   "'; line " + fuzzing::hex(line));
  }
  compareWithReference(line, true, err, fields);

  // Only the first fields kept: the same error, those fields, and whether there were more.
  vavuriv::FieldList kept;
  const std::size_t keep = size % 7 + 1;
  const vavuriv::ScanError keptErr = vavuriv::scanFields(line, kept, true, keep);
  FUZZ_CHECK(keptErr == err, "keeping " + std::to_string(keep) + " fields gives another error; line " + fuzzing::hex(line));
  if (err == vavuriv::ScanError::none) {
    FUZZ_CHECK(kept.size() == std::min(keep, fields.size()) && kept.moreFields() == (fields.size() > keep),
               "keeping " + std::to_string(keep) + " fields of " + std::to_string(fields.size()) + "; line " +
                   fuzzing::hex(line));
    for (std::size_t k = 0; k < kept.size(); ++k)
      FUZZ_CHECK(kept.raw(k) == fields.raw(k) && kept.text(k) == fields.text(k),
                 "kept field " + std::to_string(k) + "; line " + fuzzing::hex(line));
  }

  // The same FieldList again (the reader reuses one for every line), escapes off.
  const vavuriv::ScanError plain = vavuriv::scanFields(line, fields, false);
  FUZZ_CHECK(plain == vavuriv::ScanError::none, "scanFields without escapes failed; line " + fuzzing::hex(line));
  compareWithReference(line, false, plain, fields);
  return 0;
}
