// The RAW version 33 file frame: three header lines, then the sections in their fixed
// order (raw/families.h), each closed by a terminator line, and a final "Q".
//
// Reading. A line is a terminator when, after leading blanks and tabs, it begins with
// the character 0 followed by the end of the line, a blank, a tab, a slash or a comma;
// that covers every spelling real files use (" 0 /End of Bus data, Begin Load data",
// "0 / END OF FACTS DEVICE DATA BEGIN SWITCHED SHUNT DATA", a bare "0"). Each
// terminator ends the current section and starts the next. A line that is Q (alone,
// or followed by a blank, a tab or a slash) ends the data. Blank lines inside a
// section that is read are passed over with a warning. Sections that are not read are
// passed over line by line, and so is everything after the last. A record of several
// lines takes its further lines by count, whatever they begin with.
//
// Writing. The two fixed title lines, every section with its records and its
// terminator, and "Q".
#include "raw/frame.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "raw/case_stream.h"
#include "raw/reader.h"
#include "util/cores.h"
#include "util/file_io.h"
#include "util/line_writer.h"
#include "util/lines.h"
#include "util/memory.h"
#include "util/numbers.h"

namespace vavuriv {

namespace {

constexpr std::string_view kTitle1 = "CASE OUTPUT";
constexpr std::string_view kTitle2 = "SOLUTION TIME: 02-Mar-2017 00:00:01";

// What a line is to the frame, from its first character after leading blanks and tabs:
// nothing (a blank line), "0" followed by the end of the line, a blank, a tab, a slash
// or a comma (a terminator), "Q" followed by the end, a blank, a tab or a slash (the
// end of the data), or anything else (a record line).
// A line whose first characters after blanks and tabs are "@!" is a comment (the
// column headings that some tools write above a section's records), and so is one that
// begins with the slash of a comment.
enum class LineKind { blank, record, terminator, quit, comment };

// Whether a line is a column heading (@!): cheap, asked of every further line of a record.
bool isHeading(std::string_view line) {
  std::size_t k = 0;
  while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
  return k + 1 < line.size() && line[k] == '@' && line[k + 1] == '!';
}

[[gnu::always_inline]] inline LineKind classify(std::string_view line) {
  std::size_t k = 0;
  while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
  if (k == line.size()) return LineKind::blank;
  const char c = line[k];
  if (static_cast<unsigned char>(c - '1') < 9) [[likely]]
    return LineKind::record;  // nearly every record line: a number
  if (c == '@' && k + 1 < line.size() && line[k + 1] == '!') return LineKind::comment;
  if (c == '/') return LineKind::comment;  // nothing before the comment: no data
  // A quoted zero alone (before a comment) ends a section too, as some writers spell it.
  if (c == '\'' && line.substr(k, 3) == "'0'") {
    const std::size_t rest = line.find_first_not_of(" \t", k + 3);
    if (rest == std::string_view::npos || line[rest] == '/') return LineKind::terminator;
  }
  if (c != '0' && c != 'Q') return LineKind::record;
  const char after = k + 1 == line.size() ? '\0' : line[k + 1];
  const bool wordEnds = after == '\0' || after == ' ' || after == '\t' || after == '/';
  if (c == '0') return wordEnds || after == ',' ? LineKind::terminator : LineKind::record;
  return wordEnds ? LineKind::quit : LineKind::record;
}

}  // namespace

void RawReader::reserveForText(RawCase& c, std::string_view text, std::span<const Section> sections) {
  const std::size_t sectionCount = sections.size();
  // Non-blank lines per section, by the same section ends as the reader; a line of a
  // record of several lines that looks like a section end only makes the counts
  // estimates.
  std::array<std::size_t, kMostSections + 1> lines{};
  Lines all(text);
  std::string_view line;
  for (int k = 0; k < 3 && all.next(line);) {
    if (classify(line) != LineKind::comment) ++k;
  }
  std::size_t lastRead = 0;
  for (std::size_t k = 0; k < sectionCount; ++k)
    if (sections[k].family != nullptr || sections[k].passedOver != nullptr) lastRead = k + 1;
  std::size_t section = 0;
  while (section < lastRead && all.next(line)) {
    const LineKind kind = classify(line);
    if (kind == LineKind::quit) break;
    if (kind == LineKind::terminator) {
      if (section < sectionCount) ++section;
    } else if (kind == LineKind::record && section < kMostSections) {
      ++lines[section];
    }
  }
  expected_ = {};
  for (std::size_t k = 0; k < sectionCount && k < kMostSections; ++k) {
    const FamilyDescriptor* f = sections[k].family;
    if (f == nullptr) continue;
    std::size_t n = lines[k] / f->linesPerRecord;
    // Written while read, a list holds a chunk at a time (the buses stay).
    if (stream_ != nullptr && f->family != Family::bus) n = std::min(n, CaseStream::kChunkRecords);
    expected_[static_cast<std::size_t>(f->family)] = n;
    if (n > 0) f->reserve(c.records, n);
  }
  const std::size_t buses = expected_[static_cast<std::size_t>(Family::bus)];
  c.numbering.map.reserve(buses);
  reserveLarge(c.numbering.order, buses);
  if (keepOriginalNames_) {
    reserveLarge(stats_.originalBusNumbers, buses);
    reserveLarge(stats_.originalBusNames, buses);
    reserveLarge(stats_.newBusNumbers, buses);
  }
}

namespace {

// The part of a line before its comment: a slash outside single quotes begins it.
std::string_view beforeComment(std::string_view line) {
  bool quoted = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '\'') quoted = !quoted;
    if (line[k] == '/' && !quoted) return line.substr(0, k);
  }
  return line;
}

// Whether a whole text is a number (an integer when `integer`), as strtol/strtod read one.
bool isNumber(std::string_view s, bool integer) {
  const std::string text(s);
  if (text.empty()) return false;
  char* end = nullptr;
  if (integer) {
    static_cast<void>(std::strtol(text.c_str(), &end, 10));
  } else {
    static_cast<void>(std::strtod(text.c_str(), &end));
  }
  return end == text.c_str() + text.size();
}

// The first line of a text that is not a column-header comment (@!), without a
// byte-order mark and its line end (a carriage return ends it too: a file with carriage
// returns alone is read as one line, after a warning, and its first line is still the
// case identification).
std::string_view firstLineOf(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (classify(line) != LineKind::comment || line.find_first_not_of(" \t") == std::string_view::npos ||
        line[line.find_first_not_of(" \t")] != '@' || end == std::string_view::npos)
      return line;
    text.remove_prefix(end + 1);
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
}

// Whether the case identification line gives REV, its third field.
bool revGiven(const FieldList& f) { return f.size() >= 3 && !f.text(2).empty(); }

// The PSS/E version a header's comment names ("PSS/E-35.0", "PSS(R)E 34 RAW", "rawd32"), or 0.
int versionInComment(std::string_view line) {
  const std::string_view data = beforeComment(line);
  if (data.size() == line.size()) return 0;
  const std::string_view comment = line.substr(data.size());
  std::size_t k = comment.find("PSS");
  std::size_t most = 6;  // characters between PSS and the number: "/E-", "(R)E ", "(tm)E-"
  if (k != std::string_view::npos) {
    k += 3;
  } else if ((k = comment.find("rawd")) != std::string_view::npos) {
    k += 4;
    most = 0;
  } else {
    return 0;
  }
  for (std::size_t skipped = 0; k < comment.size() && !(comment[k] >= '0' && comment[k] <= '9') && skipped < most;
       ++k, ++skipped) {
  }
  int version = 0;
  for (; k < comment.size() && comment[k] >= '0' && comment[k] <= '9' && version < 1000; ++k)
    version = version * 10 + (comment[k] - '0');
  return version;
}

// A line with its double-quoted texts in single quotes (a text that holds a single quote
// keeps its double quotes), and, when it has no comma outside quotes before its comment,
// its blanks and tabs outside quotes as separators.
std::string normalisedLine(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 8);
  bool commas = false;
  {
    bool single = false, dbl = false;
    for (const char c : line) {
      if (c == '\'' && !dbl) single = !single;
      else if (c == '"' && !single) dbl = !dbl;
      else if (!single && !dbl && c == '/') break;
      else if (!single && !dbl && c == ',') commas = true;
    }
  }
  bool single = false;
  bool separated = true;  // at the start, or just after a separator
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == '\'') single = !single;
    if (!single && c == '"') {
      const std::size_t close = line.find('"', k + 1);
      const std::string_view inside =
          line.substr(k + 1, close == std::string_view::npos ? std::string_view::npos : close - k - 1);
      if (inside.find('\'') == std::string_view::npos) {
        out.push_back('\'');
        out.append(inside);
        out.push_back('\'');
        if (close == std::string_view::npos) break;
        k = close;
        separated = false;
        continue;
      }
    }
    if (!single && c == '/') {
      out.append(line.substr(k));
      break;
    }
    if (!commas && !single && (c == ' ' || c == '\t')) {
      if (!separated) out.push_back(',');
      separated = true;
      continue;
    }
    out.push_back(c);
    separated = false;
  }
  if (!commas && !out.empty() && out.back() == ',') out.pop_back();
  return out;
}

// Whether a line needs normalisedLine: it has double quotes, or no comma and blanks
// between two words.
bool needsNormalising(std::string_view line, const FieldList& scanned) {
  if (line.find('"') != std::string_view::npos) return true;
  if (scanned.size() != 1) return false;
  const std::string_view t = scanned.text(0);
  return t.find_first_of(" \t") != std::string_view::npos;
}

class CaseErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "vavuriv.case"; }
  std::string message(int e) const override {
    switch (static_cast<CaseError>(e)) {
      case CaseError::notARawCase: return "not a RAW case";
      case CaseError::otherVersion: return "a RAW version that is not read";
      case CaseError::emptyText: return "no RAW case: the file is empty";
      case CaseError::blankText: return "no RAW case: the file holds only blank lines";
    }
    return "not read";
  }
};

}  // namespace

const std::error_category& caseErrorCategory() {
  static const CaseErrorCategory category;
  return category;
}

std::error_code make_error_code(CaseError e) { return {static_cast<int>(e), caseErrorCategory()}; }

HeaderVersion versionOf(std::string_view text) {
  HeaderVersion h;
  FieldList f;
  const std::string first(firstLineOf(text));
  const std::string line = needsNormalising(first, f) ? normalisedLine(first) : first;
  scanFields(line, f, false);
  if (f.size() == 1 && needsNormalising(line, f)) scanFields(normalisedLine(line), f, false);
  if (revGiven(f) && isNumber(f.text(2), true)) {
    h.version = toInt(f.cstr(2));
    h.told = HeaderVersion::byRev;
  } else if (const int named = versionInComment(first); named != 0) {
    h.version = named;
    h.told = HeaderVersion::byComment;
  }
  return h;
}

int versionToRead(std::string_view text, int given) {
  if (given != 0) return given;
  const HeaderVersion h = versionOf(text);
  return h.told != HeaderVersion::notTold ? h.version : 33;
}

std::optional<CaseRefusal> refusalOf(std::string_view text, int givenVersion, std::string_view filename) {
  // No header line at all: nothing to read, not an empty case.
  const std::string_view body = text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
  if (body.empty())
    return CaseRefusal{CaseError::emptyText, std::string(filename) + " holds no RAW case: it is empty", true};
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return CaseRefusal{CaseError::blankText, std::string(filename) + " holds no RAW case: it holds only blank lines",
                       true};
  const std::string_view trimmed = text.substr(std::min(text.find_first_not_of(" \t\r\n\xEF\xBB\xBF"), text.size()));
  if (!trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '['))
    return CaseRefusal{CaseError::otherVersion,
                       std::string(filename) + " is a RAWX (JSON) case, which is not read: save it as RAW version 35 or older",
                       true};
  FieldList f;
  std::string first(firstLineOf(text));
  scanFields(first, f, false);  // its fields as the reader will see them
  if (needsNormalising(first, f)) {
    first = normalisedLine(first);
    scanFields(first, f, false);
  }
  const bool identification = f.size() >= 2 && isNumber(f.text(0), true) && isNumber(f.text(1), false) &&
                              (toInt(f.cstr(0)) == 0 || toInt(f.cstr(0)) == 1);
  if (!identification)
    return CaseRefusal{CaseError::notARawCase,
                       "not a RAW case: its first line is not a case identification line (IC 0 or 1, SBASE, REV, ...)"};
  if (revGiven(f) && !isNumber(f.text(2), true))
    return CaseRefusal{CaseError::notARawCase, "not a RAW case: the version (REV) of its first line is not a number"};
  const int version = versionToRead(text, givenVersion);
  if (!isReadVersion(version))
    return CaseRefusal{CaseError::otherVersion, std::string(filename) + " is RAW version " + std::to_string(version) +
                                                    ", which is not read: save it as version 35 or older",
                       true};
  return std::nullopt;
}

void RawReader::warn(WarningKind kind, long line, std::string_view text) {
  ++stats_.warnings;
  if (held_ != nullptr) {
    held_->push_back({kind, line, std::string(text)});
    return;
  }
  reporter_->warn(kind, currentFile_, line, text);
}

void RawReader::extraFields(Family f, std::size_t fields, std::size_t columns) {
  countNotCarried(f, "a line longer than its version's columns", true);
  warn(WarningKind::extraFields, currentLine_,
       "the line has " + std::to_string(fields) + " fields, more than the " + std::to_string(columns) +
           " columns of a version " + std::to_string(version_) + " " + std::string(familyName(f)) +
           " record; the rest is not carried over");
}

void RawReader::countNotCarried(Family f, std::string_view what, bool whateverTheOutput) {
  if (outputVersion_ != 33 && !whateverTheOutput) return;
  for (ReadStats::NotCarried& n : stats_.notCarried)
    if (n.family == f && n.what == what) {
      ++n.records;
      return;
    }
  stats_.notCarried.push_back({f, what, 1});
}

namespace {

// Whether a record's first field reads as a number other than 0 (as toInt reads it): at
// once when it begins with a digit from 1 to 9, after the white space and sign that
// toInt passes over, as nearly every record does.
bool namesSomething(const FieldList& f) {
  if (f.empty()) return false;
  const char* p = f.cstr(0);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '-' || *p == '+') ++p;
  if (*p >= '1' && *p <= '9') return true;
  return toInt(f.cstr(0)) != 0;
}

// The family a section end names as ending ("0 / END OF TRANSFORMER DATA, BEGIN AREA
// DATA": the transformers), or null when its text names none that is known.
const FamilyDescriptor* endedFamily(std::string_view line) {
  std::string upper(line.substr(0, std::min<std::size_t>(line.size(), 120)));
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::size_t at = upper.find("END OF ");
  if (at == std::string::npos) return nullptr;
  std::string_view name = std::string_view(upper).substr(at + 7);
  name = name.substr(0, name.find_first_of(",/"));
  struct Alias {
    std::string_view prefix;
    Family family;
  };
  static constexpr Alias kAliases[] = {
      {"SYSTEM-WIDE", Family::systemWide}, {"SYSTEM SWITCHING", Family::switchingDevice},
      {"BUS", Family::bus}, {"LOAD", Family::load}, {"FIXED SHUNT", Family::fixedShunt},
      {"GENERATOR", Family::generator}, {"NON-TRANSFORMER", Family::branch}, {"BRANCH", Family::branch},
      {"TRANSFORMER", Family::xfmr}, {"AREA", Family::area}, {"TWO-TERMINAL", Family::twoTerminalDc},
      {"VSC", Family::vscDc}, {"VOLTAGE SOURCE", Family::vscDc}, {"IMPEDANCE", Family::impTable},
      {"MULTI-TERMINAL", Family::multiTerminalDc}, {"MULTI-SECTION", Family::multisection},
      {"ZONE", Family::zone}, {"INTER-AREA", Family::interareaTransfer}, {"OWNER", Family::owner},
      {"FACTS", Family::facts}, {"SWITCHED SHUNT", Family::switchedShunt}, {"GNE", Family::gne},
      {"GEN DEVICE", Family::gne}, {"INDUCTION", Family::inductionMachine}, {"SUBSTATION", Family::substation},
  };
  for (const Alias& a : kAliases)
    if (name.substr(0, a.prefix.size()) == a.prefix) return &kFamilies[static_cast<std::size_t>(a.family)];
  return nullptr;
}

// Whether a record's first field is a bus given by its name ('NORTH 138'): a quoted
// field where the family's first column is a bus reference of another record's bus.
bool namedBus(const FamilyDescriptor& family, const FieldList& f) {
  if (f.empty() || !f.quoted(0) || family.family == Family::bus || family.describe == nullptr) return false;
  const std::vector<LineDescription> lines = family.describe();
  return !lines.empty() && !lines.front().columns.empty() && lines.front().columns.front().role == Role::ownBus;
}

const FamilyDescriptor* familyOf(const Section& s) {
  if (s.family != nullptr) return s.family;
  return s.passedOver != nullptr ? &kFamilies[static_cast<std::size_t>(s.passedOver->family)] : nullptr;
}

}  // namespace

void RawReader::readRecord(RawCase& c, const FamilyDescriptor& family, std::string_view first, Lines& lines) {
  static const FieldList kNoFields;
  ReadContext context(*this, c);
  const FieldList& fields = scan(first);
  if (family.numberedFirst && !namesSomething(fields) && !namedBus(family, fields)) {
    // Written again, such a line would begin with 0: a section end.
    ++stats_.skippedRecordLines;
    warn(WarningKind::unnamedRecord, currentLine_,
         "line of " + std::string(family.name) + " data passed over: its first field reads 0 and names nothing");
    return;
  }
  if (stream_ != nullptr && family.size(c.records) >= CaseStream::kChunkRecords && mayHandOver(family.family)) {
    stream_->chunk(c, family.family);
    releaseReadText(first.data());
  }
  if (family.count != nullptr) ++(c.counts.*family.count);
  auto& shunts = c.records.get<Family::switchedShunt>();
  const std::size_t shuntsBefore = shunts.size();
  std::size_t recordLines = family.take(context, fields, 0);
  if (family.family == Family::switchedShunt && shunts.size() > shuntsBefore &&
      !switchedShuntBuses_.insert(shunts.back().i).second)
    ++stats_.sharedShuntBuses;
  const long firstLine = currentLine_;
  bool truncated = false;
  std::string_view line;
  for (std::size_t k = 1; k < recordLines; ++k) {
    const Lines before = lines;
    if (!truncated && lines.next(line)) {
      if (isHeading(line)) {  // column headings between a record's lines
        --k;
        continue;
      }
      currentLine_ = lines.number();
      line_ = line;
      recordLines = family.take(context, scan(line), k);
      if (recordLines == kLineNotTaken) {
        lines = before;  // the line is the section's again
        break;
      }
    } else {
      truncated = true;
      line_ = {};
      recordLines = family.take(context, kNoFields, k);
      if (recordLines == kLineNotTaken) break;
    }
  }
  if (truncated)
    warn(WarningKind::truncatedRecord, firstLine,
         "the file ends inside this " + std::string(family.name) +
             " record; its missing lines take their defaults");
}

void RawReader::readText(RawCase& c, std::string_view text, std::string_view filename,
                         std::span<const Section> sections) {
  currentFile_ = filename;
  currentLine_ = 0;
  failure_.clear();
  firstNumber_ = c.numbering.next;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark
  text_ = text;
  busSection_ = {};
  busNames_.clear();
  busNamesMade_ = false;
  if (text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos)
    warn(WarningKind::carriageReturns, 0, "the file has carriage returns without line feeds; it reads as one line");
  const HeaderVersion told = versionOf(text);
  version_ = versionToRead(text, givenVersion_);
  if (!isReadVersion(version_)) version_ = 33;  // a caller that reads what refusalOf refuses
  if (sections.empty()) sections = sectionsOf(version_, form_);
  normalising_ = text.find('"') != std::string_view::npos;
  devicesNamed_ = branchesPassed_ = devicesInText_ = branchesInText_ = false;
  deviceNotes_.clear();
  switchedShuntBuses_.clear();
  for (const Section& s : sections) {
    if (s.family == &kFamilies[static_cast<std::size_t>(Family::switchingDevice)]) devicesInText_ = true;
    if (s.family == &kFamilies[static_cast<std::size_t>(Family::branch)]) branchesInText_ = true;
  }
  reserveForText(c, text, sections);
  const std::size_t busesBefore = c.records.get<Family::bus>().size();
  Lines lines(text);
  std::string_view line;

  // The header: the case identification line and two title lines, which are dropped;
  // column headings (@!) before them are passed over.
  int headerLines = 0;
  while (headerLines < 3 && lines.next(line)) {
    currentLine_ = lines.number();
    if (classify(line) == LineKind::comment && line.find("@!") != std::string_view::npos) continue;
    if (headerLines++ != 0) continue;
    readCaseIdentityLine(c, line);  // its fields stay in fields_
    if (givenVersion_ == 0 && told.told == HeaderVersion::notTold)
      warn(WarningKind::versionAssumed, currentLine_,
           "the header gives no version (REV) and its comment names none; read as version 33 (--input-version "
           "states the version)");
    else if (givenVersion_ == 0 && told.told == HeaderVersion::byComment && told.version != version_)
      warn(WarningKind::headerVersion, currentLine_,
           "the version (REV) is omitted, but the comment names version " + std::to_string(told.version) +
               "; read as version 33");
    if (!c.records.caseIdentity.empty() && c.records.caseIdentity.back().ic == 1) {
      stats_.changeCase = true;
      warn(WarningKind::changeCase, currentLine_,
           "the case is marked as a change case (IC = 1); read as the records it holds");
    }
  }
  if (headerLines < 3) {
    if (headerLines == 0) c.records.caseIdentity.push_back(defaultCaseIdentity());
    warn(WarningKind::shortHeader, 0, "the file ends within its three header lines");
  }
  nextProgress_ = std::max<std::size_t>(1, text.size() / 100);
  // A reading that fails, or throws, stops its stream before the case is let go of.
  struct StreamGuard {
    CaseStream* stream;
    ~StreamGuard() {
      if (stream != nullptr) stream->stop();
    }
  } guard{stream_};
  if (stream_ != nullptr) stream_->begin(c, sections, text.size());
  parallel_ = readsInParallel(text.size());
  later_.clear();
  releasedTo_ = nullptr;
  rangeBytes_ = std::max<std::size_t>(std::size_t{1} << 20, text.size() / 128);
  readSections(c, lines, sections);
  if (parallel_) takeLaterSteps(c, sections);
  if (progress_) {
    progress_(text.size(), text.size());
    progress_ = nullptr;
  }
  if (failure_.empty()) finishCase(c);
  if (failure_.empty() && stream_ != nullptr) {
    stream_->finish(c);
    guard.stream = nullptr;
  }
  if (c.records.get<Family::bus>().size() == busesBefore && failure_.empty())
    warn(WarningKind::noBuses, 0, "the case has no bus");
  reporter_->finishFile(filename);
  currentFile_ = {};
  currentLine_ = 0;
  line_ = {};
  text_ = {};
  busSection_ = {};
}

void RawReader::readSections(RawCase& c, Lines& lines, std::span<const Section> sections, std::size_t from) {
  // The sections, in file order; a reading of some sections stops after the last of them.
  std::size_t lastRead = 0;
  for (std::size_t k = 0; k < sections.size(); ++k)
    if (sections[k].family != nullptr || sections[k].passedOver != nullptr) lastRead = k + 1;
  std::size_t section = from;
  // Where the bus section lies in the text, for finding a bus by its name.
  const char* busStart = nullptr;
  const auto isBus = [&](std::size_t k) { return k < sections.size() && familyOf(sections[k]) == &kFamilies[0]; };
  const auto isSystemWide = [&](std::size_t k) {
    return familyOf(sections[k]) == &kFamilies[static_cast<std::size_t>(Family::systemWide)];
  };
  // Read on several threads, the sections after the bus section are steps to take
  // afterwards (their ranges of lines, the warnings between them, their ends).
  if (parallel_) {
    firstLater_ = sections.size();
    for (std::size_t k = 0; k < sections.size(); ++k)
      if (isBus(k)) {
        firstLater_ = k + 1;
        break;
      }
  }
  const auto later = [&] { return parallel_ && section >= firstLater_; };
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t open = kNone;  // the range being found, in later_
  const auto say = [&](WarningKind kind, std::string text) {
    if (!later()) return warn(kind, currentLine_, text);
    open = kNone;
    later_.push_back({LaterStep::warning, section, nullptr, nullptr, 0, {kind, currentLine_, std::move(text)}});
  };
  const auto enterSection = [&](std::size_t next, const char* at) {
    if (isBus(section) && busStart != nullptr) {
      busSection_ = std::string_view(busStart, static_cast<std::size_t>(at - busStart));
      if (stream_ != nullptr && stream_->textMayBeDropped) releasedTo_ = const_cast<char*>(at);
    }
    if (section < sections.size() && sections[section].family != nullptr) {
      if (later()) {
        open = kNone;
        later_.push_back({LaterStep::passed, section, nullptr, nullptr, 0, {}, sections[section].family->family});
      } else {
        sectionPassed(c, sections[section].family->family);
      }
    }
    section = next;
    if (isBus(section)) busStart = lines.position();
  };
  if (isBus(from)) busStart = lines.position();
  bool quit = false;
  while (section < lastRead && failure_.empty()) {
    if (!lines.next(line_)) break;
    const std::string_view line = line_;
    currentLine_ = lines.number();
    if (progress_) [[unlikely]]
      tellProgress(lines.position());
    const LineKind kind = classify(line);
    if (kind == LineKind::quit) {
      quit = true;
      break;
    }
    if (kind == LineKind::terminator) {
      if (section < sections.size()) {
        const FamilyDescriptor* ends = endedFamily(line);
        const FamilyDescriptor* current = familyOf(sections[section]);
        const FamilyDescriptor* prior = section > 0 ? familyOf(sections[section - 1]) : nullptr;
        if (ends != nullptr && current != nullptr && ends != current) {
          if (ends == prior) {
            // The section before ended twice: the section it began goes on.
            say(WarningKind::sectionEnd, "the end of the " + std::string(prior->name) + " data is repeated; the " +
                                             std::string(current->name) + " data goes on");
            continue;
          }
          say(WarningKind::sectionEnd, "this section end names the " + std::string(ends->name) + " data, where the " +
                                           std::string(current->name) + " data ends");
        }
        enterSection(section + 1, line.data());
      }
      continue;
    }
    if (section >= sections.size() || kind == LineKind::comment) continue;  // passed over
    if (kind == LineKind::record && isSystemWide(section)) {
      // No system-wide data at all: the buses come at once, this line the first.
      const std::size_t k = line.find_first_not_of(" \t");
      if (k != std::string_view::npos && ((line[k] >= '0' && line[k] <= '9') || line[k] == '-')) {
        enterSection(section + 1, line.data());
        busStart = line.data();
        if (section >= sections.size()) continue;
      }
    }
    const Section& s = sections[section];
    if (s.family == nullptr) {
      // A section that a reading of some sections only leaves out is not counted.
      if (kind != LineKind::blank && s.passedOver != nullptr)
        ++stats_.skippedLines[static_cast<std::size_t>(s.passedOver->which)];
    } else if (later()) {
      // A line of a range: read with the range.
      // A long range is cut, for more threads, before a line that seems to begin a
      // record (a quote: its identifier or name; the further lines of records of several
      // lines hold numbers): the reading tells whether it does.
      if (open == kNone || (static_cast<std::size_t>(later_[open].end - later_[open].begin) >= rangeBytes_ &&
                            line.find('\'') != std::string_view::npos)) {
        later_.push_back({LaterStep::range, section, line.data(), nullptr, currentLine_ - 1});
        open = later_.size() - 1;
      }
      later_[open].end = lines.position();
    } else if (kind == LineKind::blank) {
      warn(WarningKind::blankLine, currentLine_, "blank line passed over");
    } else {
      readRecord(c, *s.family, line, lines);
    }
  }
  if (busStart != nullptr && busSection_.empty() && isBus(section))
    busSection_ = std::string_view(busStart, static_cast<std::size_t>(lines.position() - busStart));
  // A file may end without Q after its last section (earlier versions' writers did);
  // one that ends inside a section keeps the records read.
  if (!quit && failure_.empty() && section + 1 < lastRead && section < sections.size()) {
    const FamilyDescriptor* current = familyOf(sections[section]);
    say(WarningKind::sectionEnd, "the file ends inside the " + std::string(current != nullptr ? current->name : "") +
                                     " data; the records read are kept, the sections after it are empty");
  }
}

void RawReader::tellProgress(const char* readTo) {
  const std::size_t done = static_cast<std::size_t>(readTo - text_.data());
  const std::size_t step = std::max<std::size_t>(1, text_.size() / 100);
  if (done >= nextProgress_ && done < text_.size() && done / step < 100) {  // the end is told once, by readText
    nextProgress_ = (done / step + 1) * step;
    progress_(done, text_.size());
  }
}

void RawReader::releaseReadText(const char* upTo) {
  // Every record holds its own data: no line before `upTo` is looked at again, whether
  // its records are written yet or not.
  if (releasedTo_ != nullptr) releasedTo_ = releasePagesBefore(releasedTo_, const_cast<char*>(upTo));
}

void ReadStats::add(const ReadStats& later) {
  const auto append = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  for (std::size_t k = 0; k < skippedLines.size(); ++k) skippedLines[k] += later.skippedLines[k];
  droppedGenerators += later.droppedGenerators;
  droppedBranches += later.droppedBranches;
  droppedXfmrs += later.droppedXfmrs;
  for (std::size_t f = 0; f < unresolved.size(); ++f) append(unresolved[f], later.unresolved[f]);
  skippedRecordLines += later.skippedRecordLines;
  append(duplicateBuses, later.duplicateBuses);
  joinedBuses += later.joinedBuses;
  busReferences += later.busReferences;
  keptBuses += later.keptBuses;
  resolvedAcross += later.resolvedAcross;
  append(originalBusNumbers, later.originalBusNumbers);
  append(originalBusNames, later.originalBusNames);
  append(newBusNumbers, later.newBusNumbers);
  append(busesNotGiven, later.busesNotGiven);
  for (const NotCarried& n : later.notCarried) {
    const auto same = std::find_if(notCarried.begin(), notCarried.end(),
                                   [&n](const NotCarried& m) { return m.family == n.family && m.what == n.what; });
    if (same != notCarried.end()) same->records += n.records;
    else notCarried.push_back(n);
  }
  blankFields += later.blankFields;
  changeCase = changeCase || later.changeCase;
  sharedShuntBuses += later.sharedShuntBuses;
  renamedDeviceCircuits += later.renamedDeviceCircuits;
  warnings += later.warnings;
}

struct RawReader::RangeRead {
  RawCase records;
  TextBuffer text;        // the records formatted, unless their family stays in the lists
  std::size_t count = 0;  // records read
  ReadStats stats;
  std::vector<HeldLine> held;
  std::unordered_set<int> switchedShuntBuses;
  std::string failure;
  const char* stop = nullptr;  // where the reading stopped: the range's end, unless its last record went on
  long stopLine = 0;           // the number of the line before it
  std::exception_ptr error;
  bool done = false;
};

bool RawReader::readsInParallel(std::size_t textSize) const {
  if (stream_ == nullptr || tieNext_ != nullptr || joined_ != nullptr || given_ != nullptr ||
      order_ != nullptr || held_ != nullptr)
    return false;
  const unsigned threads = stream_->threads();
  if (threads == 1) return false;
  return threads > 1 || (textSize >= kThreadsPayFrom && availableCores() > 1);
}

// One range of lines of a section, read by a reader of its own with the case's buses
// and numbering; the records of a family that does not stay in the lists are formatted
// a chunk at a time.
void RawReader::readRange(const RawCase& c, const LaterStep& range, const Section& section, RangeRead& out) const {
  RawReader r;
  r.keepOriginalNames_ = keepOriginalNames_;
  r.givenVersion_ = givenVersion_;
  r.firstNumber_ = firstNumber_;
  r.version_ = version_;
  r.outputVersion_ = outputVersion_;
  r.text_ = text_;
  r.busSection_ = busSection_;
  r.normalising_ = normalising_;
  r.form_ = form_;
  r.kept_ = kept_;
  r.busSectionStart_ = busSectionStart_;
  r.busSectionStarted_ = busSectionStarted_;
  // A reader of a range holds a small chunk of records at a time (there are several).
  constexpr std::size_t kRangeChunk = 1024;
  for (std::size_t& n : r.expected_) n = std::min(n, kRangeChunk);
  r.currentFile_ = currentFile_;
  r.sharedCase_ = &c;
  r.held_ = &out.held;
  const FamilyDescriptor& family = *section.family;
  const bool stays = stream_->keeps(family.family);
  const bool written = writesFamily(family.family, form_, outputVersion_);
  LineWriter w;
  w.setCompleteForm(form_ == CaseForm::complete);
  w.setVersion(outputVersion_);
  if (!stays && written) w.reserve(static_cast<std::size_t>(range.end - range.begin) * 5 / 4);  // the text is about as long
  const auto flush = [&] {
    const std::size_t n = family.size(out.records.records);
    out.count += n;
    if (written && n > 0) family.writeRange(w, out.records.records, 0, n);
    RecordLists spent;
    family.moveOut(out.records.records, spent, kRangeChunk);
  };
  // The lines from the range's first to the text's end: a record that goes on past the
  // range's end takes its further lines as the reading on one thread would.
  Lines lines(std::string_view(range.begin, static_cast<std::size_t>(text_.data() + text_.size() - range.begin)),
              range.lineBefore);
  out.stop = range.begin;
  out.stopLine = range.lineBefore;
  while (r.failure_.empty() && lines.position() < range.end && lines.next(r.line_)) {
    const std::string_view line = r.line_;
    r.currentLine_ = lines.number();
    const LineKind kind = classify(line);
    if (kind == LineKind::record) {
      r.readRecord(out.records, family, line, lines);
      if (!stays && family.size(out.records.records) >= kRangeChunk) flush();
    } else if (kind == LineKind::blank) {
      r.warn(WarningKind::blankLine, r.currentLine_, "blank line passed over");
    } else if (kind != LineKind::comment) {
      break;  // not the range's
    }
    out.stop = lines.position();
    out.stopLine = lines.number();
  }
  if (!stays) flush();
  out.text = w.take();
  out.stats = std::move(r.stats_);
  out.switchedShuntBuses = std::move(r.switchedShuntBuses_);
  out.failure = r.failure_;
}

void RawReader::takeLaterSteps(RawCase& c, std::span<const Section> sections) {
  parallel_ = false;
  std::vector<std::size_t> ranges;
  bool devices = false;  // their circuits are named against every branch: read on one thread
  for (std::size_t k = 0; k < later_.size(); ++k) {
    if (later_[k].kind != LaterStep::range) continue;
    ranges.push_back(k);
    if (sections[later_[k].section].family->family == Family::switchingDevice) devices = true;
  }
  std::vector<RangeRead> reads(ranges.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> merged{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable readOne;
  std::size_t ahead = 8;  // ranges read beyond the one taken at most: their memory waits
  const auto work = [&] {
    for (std::size_t i; !stop.load() && (i = next.fetch_add(1)) < ranges.size();) {
      {
        std::unique_lock<std::mutex> hold(lock);
        readOne.wait(hold, [&] { return stop.load() || i < merged.load() + ahead; });
      }
      if (stop.load()) break;
      try {
        readRange(c, later_[ranges[i]], sections[later_[ranges[i]].section], reads[i]);
      } catch (...) {
        reads[i].error = std::current_exception();
      }
      {
        const std::lock_guard<std::mutex> hold(lock);
        reads[i].done = true;
      }
      readOne.notify_all();
    }
  };
  std::vector<std::thread> threads;
  // The threads stop and are waited for however this returns.
  struct Stop {
    std::vector<std::thread>& threads;
    std::atomic<bool>& stop;
    std::mutex& lock;
    std::condition_variable& readOne;
    void now() {
      {
        const std::lock_guard<std::mutex> hold(lock);
        stop.store(true);
      }
      readOne.notify_all();
      for (std::thread& t : threads) t.join();
      threads.clear();
    }
    ~Stop() { now(); }
  } stopping{threads, stop, lock, readOne};
  if (!devices) {
    // Unless asked: a thread for every 12 MB of text, up to 8 (each holds a range's
    // records and text: a few megabytes).
    const unsigned asked = stream_->threads();
    const std::size_t byText = std::max<std::size_t>(2, text_.size() / (std::size_t{12} << 20));
    const std::size_t chosen = std::min<std::size_t>({byText, availableCores(), 8});
    const auto count = static_cast<unsigned>(std::min<std::size_t>(asked > 1 ? asked : chosen, ranges.size()));
    ahead = count;
    for (unsigned t = 0; t < count; ++t) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  // Read on one thread from `at` (after line `lineBefore`) of section `section` on.
  const auto fromHere = [&](const char* at, long lineBefore, std::size_t section) {
    stopping.now();
    Lines lines(std::string_view(at, static_cast<std::size_t>(text_.data() + text_.size() - at)), lineBefore);
    later_.clear();
    readSections(c, lines, sections, section);
  };
  std::size_t taken = 0;
  for (std::size_t k = 0; k < later_.size(); ++k) {
    const LaterStep& s = later_[k];
    if (s.kind == LaterStep::warning) {
      warn(s.said.kind, s.said.line, s.said.text);
      continue;
    }
    if (s.kind == LaterStep::passed) {
      sectionPassed(c, s.family);
      continue;
    }
    if (threads.empty()) return fromHere(s.begin, s.lineBefore, s.section);
    RangeRead& r = reads[taken++];
    {
      std::unique_lock<std::mutex> hold(lock);
      readOne.wait(hold, [&r] { return r.done; });
      merged.store(taken);
    }
    readOne.notify_all();
    if (r.error) std::rethrow_exception(r.error);
    for (const HeldLine& h : r.held) reporter_->warn(h.kind, currentFile_, h.line, h.text);
    stats_.add(r.stats);
    c.counts.add(r.records.counts);
    for (const int bus : r.switchedShuntBuses)
      if (!switchedShuntBuses_.insert(bus).second) ++stats_.sharedShuntBuses;
    if (!r.failure.empty()) {
      failure_ = r.failure;
      return;
    }
    const FamilyDescriptor& family = *sections[s.section].family;
    if (stream_->keeps(family.family)) family.appendTo(r.records.records, c.records);
    else stream_->handOverText(c, family.family, std::move(r.text), r.count);
    const char* stop = r.stop;
    const long stopLine = r.stopLine;
    r = RangeRead();
    // A range whose last record went on past its end (or that its cut did not begin
    // with a record): the reading goes on on one thread from where that record ended.
    if (stop != s.end) return fromHere(stop, stopLine, s.section);
    releaseReadText(s.end);
    if (progress_) tellProgress(s.end);  // as the ranges are taken
  }
}

void RawReader::readRecordLine(RawCase& c, Family f, std::string_view line, std::size_t lineOfRecord) {
  ReadContext context(*this, c);
  line_ = line;
  kFamilies[static_cast<std::size_t>(f)].take(context, scan(line), lineOfRecord);
}

namespace {
// Fields of a line that are kept: far more than any record has columns (the longest
// lines, switched shunts with their blocks, have some thirty), so no family loses a
// column, while a line of millions of fields takes no more memory than this many.
constexpr std::size_t kFieldsKept = 4096;
}  // namespace

const FieldList& RawReader::scan(std::string_view line) {
  ScanError e = scanFields(line, fields_, true, kFieldsKept);
  if ((fields_.size() == 1 || normalising_) && e == ScanError::none && needsNormalising(line, fields_)) [[unlikely]] {
    // Texts in double quotes, or blanks between fields: the line as the tokenizer reads it.
    normalised_ = normalisedLine(line);
    e = scanFields(normalised_, fields_, true, kFieldsKept);
    line = normalised_;
  }
  if (e != ScanError::none) {
    // Read the line again with the backslash as an ordinary character: a name such as
    // 'A\B' is data, not an escape. Nothing is dropped.
    std::string text = "line read with backslashes as ordinary characters (";
    text.append(scanErrorText(e));
    text.push_back(')');
    warn(WarningKind::malformedEscape, currentLine_, text);
    scanFields(line, fields_, false, kFieldsKept);
  }
  return fields_;
}


namespace {

using Estimates = std::array<std::size_t, kSectionCount>;

// Whether a version `version` output in `form` writes the records of family `f`: those
// of its sections (a version 33 output also its switching devices, as branches), the
// complete form's families in the complete form only.
bool writes(const FamilyDescriptor& f, CaseForm form, int version) {
  if (form == CaseForm::standard && f.completeOnly) return false;
  return versionHolds(version, f.family) || (version == 33 && f.family == Family::switchingDevice);
}

// The writer of family k's records in a form and version; null for one it does not write.
void (*writerOf(std::size_t k, CaseForm form, int version))(LineWriter&, const RecordLists&) {
  const FamilyDescriptor& f = kFamilies[k];
  return writes(f, form, version) ? f.writeAll : nullptr;
}

}  // namespace

bool writesFamily(Family f, CaseForm form, int version) { return writes(kFamilies[static_cast<std::size_t>(f)], form, version); }

namespace {

LineWriter writerFor(const SectionTexts& texts) {
  LineWriter w;
  w.setCompleteForm(texts.form() == CaseForm::complete);
  w.setVersion(texts.version());
  return w;
}

}  // namespace

// One buffer, the sections one after the other. A buffer handed on is used as it is (it
// grows should the text outgrow it); a new one gets the generous estimate, which costs
// nothing where it is not written.
void formatOnThisThread(SectionTexts& texts, const RecordLists& records, std::size_t total, TextBuffer reuse) {
  const bool reused = reuse.capacity() > 0;
  LineWriter w(",\t", std::move(reuse));
  w.setCompleteForm(texts.form_ == CaseForm::complete);
  w.setVersion(texts.version_);
  if (!reused) w.reserve(total);
  std::array<std::size_t, kSectionCount + 1> start{};
  for (std::size_t k = 0; k < kSectionCount; ++k) {
    start[k] = w.size();
    if (const auto write = writerOf(k, texts.form_, texts.version_)) write(w, records);
  }
  start[kSectionCount] = w.size();
  texts.buffers_.push_back(w.take());
  const TextBuffer& b = texts.buffers_.front();
  for (std::size_t k = 0; k < kSectionCount; ++k)
    texts.texts_[k] = std::string_view(b.data() + start[k], start[k + 1] - start[k]);
}

// The sections are independent: each is formatted into its own buffer, largest first,
// by `threads` threads.
void formatInParallel(SectionTexts& texts, const RecordLists& records, const Estimates& estimate, unsigned threads) {
  std::array<std::size_t, kSectionCount> order{};
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return estimate[a] > estimate[b]; });
  texts.buffers_.resize(kSectionCount);
  onThreads(
      order.size(),
      [&](std::size_t i) {
        const std::size_t k = order[i];
        const auto write = writerOf(k, texts.form_, texts.version_);
        if (write == nullptr) return;
        LineWriter w = writerFor(texts);
        w.reserve(estimate[k]);
        write(w, records);
        texts.buffers_[k] = w.take();
      },
      threads);
  for (std::size_t k = 0; k < kSectionCount; ++k) texts.texts_[k] = texts.buffers_[k].view();
}

SectionTexts formatSections(const RecordLists& records, unsigned threads, TextBuffer reuse, CaseForm form,
                            int version) {
  // A generous estimate of each section's text.
  Estimates estimate{};
  std::size_t total = 0, nonEmpty = 0;
  for (std::size_t k = 0; k < kSectionCount; ++k) {
    const FamilyDescriptor& f = kFamilies[k];
    estimate[k] = writes(f, form, version) ? f.size(records) * f.lineBudget : 0;
    total += estimate[k];
    nonEmpty += estimate[k] > 0 ? 1 : 0;
  }
  if (threads == 0) threads = total < kThreadsPayFrom ? 1 : availableCores();
  threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(nonEmpty, 1))));

  SectionTexts texts;
  texts.form_ = form;
  texts.version_ = version;
  if (threads == 1) {
    formatOnThisThread(texts, records, total, std::move(reuse));
  } else {
    // A buffer handed on is given back first: one section would use a part of it and
    // hold the rest.
    reuse = TextBuffer();
    formatInParallel(texts, records, estimate, threads);
  }
  return texts;
}

std::string headerLines(const CaseIdentity* identity, CaseForm form, int version) {
  LineWriter w;
  w.setCompleteForm(form == CaseForm::complete);
  w.setVersion(version);
  if (version == 35) w.line("@!IC,SBASE,REV,XFRRAT,NXFRAT,BASFRQ");
  writeCaseIdentity(w, identity != nullptr ? *identity : defaultCaseIdentity());
  w.line(kTitle1);
  w.line(kTitle2);
  return w.str();
}

namespace {

std::string headingsOf(const FamilyDescriptor& f, int version) {
  if (f.describe == nullptr || f.family == Family::systemWide) return {};
  std::string text;
  std::vector<std::string> seen;
  for (const LineDescription& d : f.describe()) {
    std::string line = "@!";
    bool first = true;
    for (const ColumnInfo* c : columnsIn(d, version)) {
      if (!first) line += ",";
      first = false;
      if (c->text) {
        line += '\'';
        line += c->name;
        line += '\'';
      } else {
        line += c->name;
      }
    }
    if (first || std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
    seen.push_back(line);
    text += line;
    text += kLineEnd;
  }
  return text;
}

}  // namespace

const std::vector<WrittenSection>& writtenSections(int version) {
  static const std::vector<WrittenSection> v33 = [] {
    std::vector<WrittenSection> t;
    for (const Family f : sectionFamilies(33)) {
      WrittenSection s{{f}, {}, std::string(kFamilies[static_cast<std::size_t>(f)].terminator) + std::string(kLineEnd)};
      if (f == Family::branch) s.families.push_back(Family::switchingDevice);
      t.push_back(std::move(s));
    }
    return t;
  }();
  static const std::vector<WrittenSection> v35 = [] {
    std::vector<WrittenSection> t;
    const auto families = sectionFamilies(35);
    for (std::size_t k = 0; k < families.size(); ++k) {
      const FamilyDescriptor& f = kFamilies[static_cast<std::size_t>(families[k])];
      std::string end = "0 / END OF " + std::string(f.title) + " DATA";
      if (k + 1 < families.size())
        end += ", BEGIN " + std::string(kFamilies[static_cast<std::size_t>(families[k + 1])].title) + " DATA";
      t.push_back({{f.family}, headingsOf(f, 35), end + std::string(kLineEnd)});
    }
    return t;
  }();
  return version == 35 ? v35 : v33;
}

const std::string& quitLine() {
  static const std::string q = "Q" + std::string(kLineEnd);
  return q;
}

namespace {

std::string headerLines(const CaseIdentity* identity, const std::vector<const SectionTexts*>& cases) {
  return headerLines(identity, !cases.empty() ? cases.front()->form() : CaseForm::standard,
                     cases.empty() ? 33 : cases.front()->version());
}

// The text as pieces: the header, then per section every case's body and the terminator.
std::vector<std::string_view> assembledPieces(const std::string& header,
                                              const std::vector<const SectionTexts*>& cases) {
  const int version = cases.empty() ? 33 : cases.front()->version();
  std::vector<std::string_view> pieces;
  pieces.reserve(2 + writtenSections(version).size() * (2 * cases.size() + 2));
  forEachAssembledPart(
      header, version, cases.size(), [&pieces](std::string_view text) { pieces.push_back(text); },
      [&](Family f, std::size_t k) {
        const std::string_view body = (*cases[k])[static_cast<std::size_t>(f)];
        if (!body.empty()) pieces.push_back(body);
      });
  return pieces;
}

}  // namespace

void forEachAssembledPart(std::string_view header, int version, std::size_t cases,
                          const std::function<void(std::string_view)>& text,
                          const std::function<void(Family, std::size_t)>& body) {
  text(header);
  for (const WrittenSection& s : writtenSections(version)) {
    if (!s.headings.empty()) text(s.headings);
    for (const Family f : s.families)
      for (std::size_t k = 0; k < cases; ++k) body(f, k);
    text(s.terminator);
  }
  text(quitLine());
}

std::vector<const ColumnInfo*> columnsIn(const LineDescription& line, int v) {
  std::vector<const ColumnInfo*> out;
  for (const ColumnInfo& c : line.columns)
    if (holds(c.versions, v)) out.push_back(&c);
  return out;
}

std::string assembleRaw(const CaseIdentity* identity, const std::vector<const SectionTexts*>& cases) {
  const std::string header = headerLines(identity, cases);
  std::string text;
  const auto pieces = assembledPieces(header, cases);
  std::size_t size = 0;
  for (const auto p : pieces) size += p.size();
  text.reserve(size);
  for (const auto p : pieces) text.append(p);
  return text;
}

bool writeAssembledRaw(const std::string& filename, const CaseIdentity* identity,
                       const std::vector<const SectionTexts*>& cases) {
  const std::string header = headerLines(identity, cases);
  return writeFileAtomically(filename, assembledPieces(header, cases));
}

bool writeAssembledRaw(const std::string& filename, const CaseIdentity* identity,
                       const std::vector<const SectionTexts*>& cases, const WriteOptions& options,
                       std::error_code& why, FileAccess access) {
  const std::string header = headerLines(identity, cases);
  return writeFileAtomically(filename, assembledPieces(header, cases), options, why, access);
}

bool stageAssembledRaw(OutputBatch& batch, const std::string& filename, const CaseIdentity* identity,
                       const std::vector<const SectionTexts*>& cases, std::error_code& why) {
  const std::string header = headerLines(identity, cases);
  return batch.stage(filename, assembledPieces(header, cases), why);
}

}  // namespace vavuriv
