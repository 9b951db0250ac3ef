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
#include <cstring>
#include <numeric>
#include <system_error>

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

LineKind classify(std::string_view line) {
  std::size_t k = 0;
  while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
  if (k == line.size()) return LineKind::blank;
  const char c = line[k];
  if (c == '@' && k + 1 < line.size() && line[k + 1] == '!') return LineKind::comment;
  if (c == '/') return LineKind::comment;  // nothing before the comment: no data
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
  std::array<std::size_t, kSectionCount + 1> lines{};
  Lines all(text);
  std::string_view line;
  for (int k = 0; k < 3 && all.next(line); ++k) {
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
    } else if (kind == LineKind::record && section < kSectionCount) {
      ++lines[section];
    }
  }
  for (const FamilyDescriptor& f : kFamilies) {
    // Only the lists of the sections that are read.
    const bool read = f.section < sectionCount && sections[f.section].family != nullptr &&
                      sections[f.section].family->family == f.family;
    const std::size_t n = read ? lines[f.section] / f.linesPerRecord : 0;
    expected_[static_cast<std::size_t>(f.family)] = n;
    if (n > 0) f.reserve(c.records, n);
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

// The first line of a text, without a byte-order mark and its line end (a carriage
// return ends it too: a file with carriage returns alone is read as one line, after a
// warning, and its first line is still the case identification).
std::string_view firstLineOf(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text.substr(0, text.find_first_of("\r\n"));
}

// Whether the case identification line gives REV, its third field.
bool revGiven(const FieldList& f) { return f.size() >= 3 && !f.text(2).empty(); }

// The PSS/E version a header's comment names ("PSS/E-35.0", "PSS(R)E 34 RAW"), or 0.
int versionInComment(std::string_view line) {
  const std::string_view data = beforeComment(line);
  if (data.size() == line.size()) return 0;
  const std::string_view comment = line.substr(data.size());
  const std::size_t pss = comment.find("PSS");
  if (pss == std::string_view::npos) return 0;
  std::size_t k = pss + 3;
  for (std::size_t skipped = 0; k < comment.size() && !(comment[k] >= '0' && comment[k] <= '9') && skipped < 6;
       ++k, ++skipped) {
  }
  int version = 0;
  for (; k < comment.size() && comment[k] >= '0' && comment[k] <= '9' && version < 1000; ++k)
    version = version * 10 + (comment[k] - '0');
  return version;
}

class CaseErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "vavuriv.case"; }
  std::string message(int e) const override {
    switch (static_cast<CaseError>(e)) {
      case CaseError::notARawCase: return "not a RAW case";
      case CaseError::otherVersion: return "not a version 33 case";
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

std::optional<CaseRefusal> refusalOf(std::string_view text) {
  if (text.empty()) return std::nullopt;  // read with defaults and a warning
  FieldList f;
  scanFields(firstLineOf(text), f, false);  // its fields as the reader will see them
  const bool identification = f.size() >= 2 && isNumber(f.text(0), true) && isNumber(f.text(1), false) &&
                              (toInt(f.cstr(0)) == 0 || toInt(f.cstr(0)) == 1);
  if (!identification)
    return CaseRefusal{CaseError::notARawCase,
                       "not a RAW case: its first line is not a case identification line (IC 0 or 1, SBASE, REV, ...)"};
  if (!revGiven(f)) return std::nullopt;  // REV omitted: version 33
  if (!isNumber(f.text(2), true))
    return CaseRefusal{CaseError::notARawCase, "not a RAW case: the version (REV) of its first line is not a number"};
  const int rev = toInt(f.cstr(2));
  if (rev != 33)
    return CaseRefusal{CaseError::otherVersion,
                       "version " + std::to_string(rev) + " cases are not read; save it as version 33"};
  return std::nullopt;
}

void RawReader::warn(WarningKind kind, long line, std::string_view text) {
  reporter_->warn(kind, currentFile_, line, text);
  ++stats_.warnings;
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

}  // namespace

void RawReader::readRecord(RawCase& c, const FamilyDescriptor& family, std::string_view first, Lines& lines) {
  static const FieldList kNoFields;
  ReadContext context(*this, c);
  const FieldList& fields = scan(first);
  if (family.numberedFirst && !namesSomething(fields)) {
    // Written again, such a line would begin with 0: a section end.
    ++stats_.skippedRecordLines;
    warn(WarningKind::unnamedRecord, currentLine_,
         "line of " + std::string(family.name) + " data passed over: its first field reads 0 and names nothing");
    return;
  }
  if (family.count != nullptr) ++(c.counts.*family.count);
  std::size_t recordLines = family.take(context, fields, 0);
  const long firstLine = currentLine_;
  bool truncated = false;
  std::string_view line;
  for (std::size_t k = 1; k < recordLines; ++k) {
    if (!truncated && lines.next(line)) {
      currentLine_ = lines.number();
      recordLines = family.take(context, scan(line), k);
    } else {
      truncated = true;
      recordLines = family.take(context, kNoFields, k);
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
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark
  if (text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos)
    warn(WarningKind::carriageReturns, 0, "the file has carriage returns without line feeds; it reads as one line");
  if (sections.empty()) sections = sectionsOf(form_);
  reserveForText(c, text, sections);
  const std::size_t busesBefore = c.records.get<Family::bus>().size();
  Lines lines(text);
  std::string_view line;

  // The header: the case identification line and two title lines, which are dropped.
  int headerLines = 0;
  while (headerLines < 3 && lines.next(line)) {
    currentLine_ = lines.number();
    if (headerLines++ != 0) continue;
    readCaseIdentityLine(c, line);  // its fields stay in fields_
    const int named = versionInComment(line);
    if (!revGiven(fields_) && named != 0 && named != 33)
      warn(WarningKind::headerVersion, currentLine_,
           "the version (REV) is omitted, but the comment names version " + std::to_string(named) +
               "; read as version 33");
  }
  if (headerLines < 3) {
    if (headerLines == 0) c.records.caseIdentity.push_back(defaultCaseIdentity());
    warn(WarningKind::shortHeader, 0, "the file ends within its three header lines");
  }

  // The sections, in file order; a reading of some sections stops after the last of them.
  std::size_t lastRead = 0;
  for (std::size_t k = 0; k < sections.size(); ++k)
    if (sections[k].family != nullptr || sections[k].passedOver != nullptr) lastRead = k + 1;
  std::size_t section = 0;
  while (section < lastRead && lines.next(line)) {
    currentLine_ = lines.number();
    const LineKind kind = classify(line);
    if (kind == LineKind::quit) break;
    if (kind == LineKind::terminator) {
      if (section < sections.size()) ++section;
      continue;
    }
    if (section >= sections.size() || kind == LineKind::comment) continue;  // passed over
    const Section& s = sections[section];
    if (s.family == nullptr) {
      // A section that a reading of some sections only leaves out is not counted.
      if (kind != LineKind::blank && s.passedOver != nullptr)
        ++stats_.skippedLines[static_cast<std::size_t>(s.passedOver->which)];
    } else if (kind == LineKind::blank) {
      warn(WarningKind::blankLine, currentLine_, "blank line passed over");
    } else {
      readRecord(c, *s.family, line, lines);
    }
  }
  if (c.records.get<Family::bus>().size() == busesBefore) warn(WarningKind::noBuses, 0, "the case has no bus");
  reporter_->finishFile(filename);
  currentFile_ = {};
  currentLine_ = 0;
}

void RawReader::readRecordLine(RawCase& c, Family f, std::string_view line, std::size_t lineOfRecord) {
  ReadContext context(*this, c);
  kFamilies[static_cast<std::size_t>(f)].take(context, scan(line), lineOfRecord);
}

namespace {
// Fields of a line that are kept: far more than any record has columns (the longest
// lines, switched shunts with their blocks, have some thirty), so no family loses a
// column, while a line of millions of fields takes no more memory than this many.
constexpr std::size_t kFieldsKept = 4096;
}  // namespace

const FieldList& RawReader::scan(std::string_view line) {
  const ScanError e = scanFields(line, fields_, true, kFieldsKept);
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

// Below this much text, starting threads costs more than it saves.
constexpr std::size_t kParallelFormattingFrom = std::size_t{4} << 20;

}  // namespace

namespace {

using Estimates = std::array<std::size_t, kSectionCount>;

// The writer of a section's records in a form; null for a section that it passes over.
void (*writerOf(std::size_t k, CaseForm form))(LineWriter&, const RecordLists&) {
  const Section& s = sectionsOf(form)[k];
  return s.family != nullptr ? s.family->writeAll : nullptr;
}

}  // namespace

// One buffer, the sections one after the other. A buffer handed on is used as it is (it
// grows should the text outgrow it); a new one gets the generous estimate, which costs
// nothing where it is not written.
void formatOnThisThread(SectionTexts& texts, const RecordLists& records, std::size_t total, TextBuffer reuse) {
  const bool reused = reuse.capacity() > 0;
  LineWriter w(",\t", std::move(reuse));
  w.setCompleteForm(texts.form_ == CaseForm::complete);
  if (!reused) w.reserve(total);
  std::array<std::size_t, kSectionCount + 1> start{};
  for (std::size_t k = 0; k < kSectionCount; ++k) {
    start[k] = w.size();
    if (const auto write = writerOf(k, texts.form_)) write(w, records);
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
        const auto write = writerOf(k, texts.form_);
        if (write == nullptr) return;
        LineWriter w;
        w.setCompleteForm(texts.form_ == CaseForm::complete);
        w.reserve(estimate[k]);
        write(w, records);
        texts.buffers_[k] = w.take();
      },
      threads);
  for (std::size_t k = 0; k < kSectionCount; ++k) texts.texts_[k] = texts.buffers_[k].view();
}

SectionTexts formatSections(const RecordLists& records, unsigned threads, TextBuffer reuse, CaseForm form) {
  // A generous estimate of each section's text.
  Estimates estimate{};
  std::size_t total = 0, nonEmpty = 0;
  for (std::size_t k = 0; k < kSectionCount; ++k) {
    const FamilyDescriptor* f = sectionsOf(form)[k].family;
    estimate[k] = f == nullptr ? 0 : f->size(records) * f->lineBudget;
    total += estimate[k];
    nonEmpty += estimate[k] > 0 ? 1 : 0;
  }
  if (threads == 0) threads = total < kParallelFormattingFrom ? 1 : availableCores();
  threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(nonEmpty, 1))));

  SectionTexts texts;
  texts.form_ = form;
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

namespace {

// The terminator lines with their line ends, and "Q".
const std::array<std::string, kSectionCount + 1>& terminatorLines() {
  static const std::array<std::string, kSectionCount + 1> lines = [] {
    std::array<std::string, kSectionCount + 1> t;
    for (std::size_t k = 0; k < kSections.size(); ++k) {
      t[k].assign(kSections[k].terminator);
      t[k].append(kLineEnd);
    }
    t[kSectionCount].push_back('Q');
    t[kSectionCount].append(kLineEnd);
    return t;
  }();
  return lines;
}

// The header lines: the case identification and the two fixed titles.
std::string headerLines(const CaseIdentity* identity, const std::vector<const SectionTexts*>& cases) {
  LineWriter w;
  w.setCompleteForm(!cases.empty() && cases.front()->form() == CaseForm::complete);
  writeCaseIdentity(w, identity != nullptr ? *identity : defaultCaseIdentity());
  w.line(kTitle1);
  w.line(kTitle2);
  return w.str();
}

// The text as pieces: the header, then per section every case's body and the terminator.
std::vector<std::string_view> assembledPieces(const std::string& header,
                                              const std::vector<const SectionTexts*>& cases) {
  const auto& terminators = terminatorLines();
  std::vector<std::string_view> pieces;
  pieces.reserve(2 + kSections.size() * (cases.size() + 1));
  pieces.push_back(header);
  for (std::size_t k = 0; k < kSections.size(); ++k) {
    for (const SectionTexts* c : cases)
      if (!(*c)[k].empty()) pieces.push_back((*c)[k]);
    pieces.push_back(terminators[k]);
  }
  pieces.push_back(terminators[kSectionCount]);
  return pieces;
}

}  // namespace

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
                       std::error_code& why) {
  const std::string header = headerLines(identity, cases);
  return writeFileAtomically(filename, assembledPieces(header, cases), options, why);
}

}  // namespace vavuriv
