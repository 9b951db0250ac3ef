// The RAW version 33 file frame: three header lines, then the sections in their fixed
// order, each closed by a terminator line, and a final "Q".
//
// Reading. A line is a terminator when, after leading blanks and tabs, it begins with
// the character 0 followed by the end of the line, a blank, a tab, a slash or a comma;
// that covers every spelling real files use (" 0 /End of Bus data, Begin Load data",
// "0 / END OF FACTS DEVICE DATA BEGIN SWITCHED SHUNT DATA", a bare "0"). Each
// terminator ends the current section and starts the next in the order below. A line
// that is Q (alone, or followed by a blank, a tab or a slash) ends the data. Blank
// lines inside a section that is read are passed over with a warning. Sections that
// are not read are passed over line by line, and so is everything after the last.
//
// Writing. The two fixed title lines, every section with its records and its
// terminator (the texts below, exactly), and "Q".
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

#include "case/velt.h"
#include "util/cores.h"
#include "raw/families.h"
#include "util/file_io.h"
#include "util/line_writer.h"
#include "util/lines.h"
#include "util/memory.h"

namespace vavuriv {

namespace {

using Take = void (VELT::*)(const FieldList&);
using WriteAll = void (*)(LineWriter&, const VELT&);

template <class List, class Fn>
void writeAll(LineWriter& w, const List& list, Fn fn) {
  for (const auto& r : list) fn(w, r);
}

struct Section {
  int SizeGlobals::*count;    // null: a section that is passed over
  Take take;                  // the record reader (the transformer's is driven apart)
  SkippedSection skipped;     // for a section that is passed over
  WriteAll write;             // its records, in list order
  std::string_view terminator;  // written after them
};

// The sections of a version 33 file, in file order.
const std::array<Section, 19> kSections{{
    {&SizeGlobals::nBus, &VELT::takeBus, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.buses(), writeBus); },
     "0 / END OF BUS DATA, BEGIN LOAD DATA"},
    {&SizeGlobals::nLoad, &VELT::takeLoad, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.loads(), writeLoad); },
     "0 / END OF LOAD DATA, BEGIN FIXED SHUNT DATA"},
    {&SizeGlobals::nFixedShunt, &VELT::takeFixedShunt, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.fixedShunts(), writeFixedShunt); },
     "0 / END OF FIXED SHUNT DATA, BEGIN GENERATOR DATA"},
    {&SizeGlobals::nGenerator, &VELT::takeGenerator, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.generators(), writeGenerator); },
     "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA"},
    {&SizeGlobals::nBranch, &VELT::takeBranch, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.branches(), writeBranch); },
     "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA"},
    {&SizeGlobals::nXfmr, nullptr, {},
     [](LineWriter& w, const VELT& v) {
       for (const auto& x : v.xfmrs()) writeXfmr(w, *x);
     },
     "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA"},
    {&SizeGlobals::nArea, &VELT::takeArea, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.areas(), writeArea); },
     "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA"},
    {nullptr, nullptr, SkippedSection::twoTerminalDc, nullptr,
     "0 / END OF TWO-TERMINAL DC DATA, BEGIN VOLTAGE SOURCE DC DATA"},
    {nullptr, nullptr, SkippedSection::vscDc, nullptr,
     "0 / END OF VOLTAGE SOURCE DC DATA, BEGIN IMPEDANCE CORRECTIOIN DATA"},
    {&SizeGlobals::nImpTable, &VELT::takeImpTable, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.impTables(), writeImpTable); },
     "0 / END OF IMPEDANCE CORRECTION DATA, BEGIN MULTI-TERMINAL DC DATA"},
    {nullptr, nullptr, SkippedSection::multiTerminalDc, nullptr,
     "0 / END OF MULTI-TERMINAL DC DATA, BEGIN MULTI-SECTION LINE DATA"},
    {&SizeGlobals::nMultisection, &VELT::takeMultisection, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.multisections(), writeMultisection); },
     "0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA"},
    {&SizeGlobals::nZone, &VELT::takeZone, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.zones(), writeZone); },
     "0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA"},
    {&SizeGlobals::nInterareaTransfer, &VELT::takeInterareaTransfer, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.interareaTransfers(), writeInterareaTransfer); },
     "0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA"},
    {&SizeGlobals::nOwner, &VELT::takeOwner, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.owners(), writeOwner); },
     "0 / END OF OWNER DATA, BEGIN FACTS DEVICE DATA"},
    {nullptr, nullptr, SkippedSection::facts, nullptr,
     "0 / END OF FACTS DEVICE DATA, BEGIN SWITCHED SHUNT DATA"},
    {&SizeGlobals::nSwitchedShunt, &VELT::takeSwitchedShunt, {},
     [](LineWriter& w, const VELT& v) { writeAll(w, v.switchedShunts(), writeSwitchedShunt); },
     "0 / END OF SWITCHED SHUNT DATA, BEGIN GNE DATA"},
    {nullptr, nullptr, SkippedSection::gne, nullptr,
     "0 / END OF GNE DATA, BEGIN INDUCTION MACHINE DATA"},
    {nullptr, nullptr, SkippedSection::inductionMachine, nullptr,
     "0 / END OF INDUCTION MACHINE DATA"},
}};
constexpr std::size_t kTransformerSection = 5;

// Room for the records of one section, so its text grows without copies: generous
// line lengths per family (untouched reserve costs no memory).
std::size_t lineBudget(int section) {
  switch (section) {
    case 0: return 160;   // bus
    case 1: return 200;   // load
    case 3: return 300;   // generator
    case 4: return 260;   // branch
    case 5: return 1100;  // transformer, four or five lines
    case 16: return 240;  // switched shunt
    default: return 120;
  }
}

constexpr std::string_view kTitle1 = "CASE OUTPUT";
constexpr std::string_view kTitle2 = "SOLUTION TIME: 02-Mar-2017 00:00:01";

// What a line is to the frame, from its first character after leading blanks and tabs:
// nothing (a blank line), "0" followed by the end of the line, a blank, a tab, a slash
// or a comma (a terminator), "Q" followed by the end, a blank, a tab or a slash (the
// end of the data), or anything else (a record line).
enum class LineKind { blank, record, terminator, quit };

LineKind classify(std::string_view line) {
  std::size_t k = 0;
  while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
  if (k == line.size()) return LineKind::blank;
  const char c = line[k];
  if (c != '0' && c != 'Q') return LineKind::record;
  const char after = k + 1 == line.size() ? '\0' : line[k + 1];
  const bool wordEnds = after == '\0' || after == ' ' || after == '\t' || after == '/';
  if (c == '0') return wordEnds || after == ',' ? LineKind::terminator : LineKind::record;
  return wordEnds ? LineKind::quit : LineKind::record;
}

}  // namespace

std::size_t VELT::estimatedSize(int section) const {
  static constexpr Family kFamilyOfSection[19] = {
      Family::bus,  Family::load, Family::fixedShunt, Family::generator, Family::branch, Family::xfmr,
      Family::area, Family::count, Family::count, Family::impTable, Family::count, Family::multisection,
      Family::zone, Family::interareaTransfer, Family::owner, Family::count, Family::switchedShunt,
      Family::count, Family::count};
  const Family f = kFamilyOfSection[section];
  return f == Family::count ? 0 : recordCount(f) * lineBudget(section);
}

void VELT::reserveForText(std::string_view text) {
  // Non-blank lines per section, by the same section ends as the reader; a transformer
  // line that looks like a section end only makes the counts estimates.
  std::array<std::size_t, kSections.size() + 1> lines{};
  Lines all(text);
  std::string_view line;
  for (int k = 0; k < 3 && all.next(line); ++k) {
  }
  std::size_t section = 0;
  while (all.next(line)) {
    const LineKind kind = classify(line);
    if (kind == LineKind::quit) break;
    if (kind == LineKind::terminator) {
      if (section < kSections.size()) ++section;
    } else if (kind == LineKind::record) {
      ++lines[section];
    }
  }
  reserveLarge(vpBus, lines[0]);
  mapper.reserve(lines[0]);
  reserveLarge(mapperOrder, lines[0]);
  if (keepOriginalNames_) {
    reserveLarge(readStats_.originalBusNumbers, lines[0]);
    reserveLarge(readStats_.originalBusNames, lines[0]);
  }
  reserveLarge(vpLoad, lines[1]);
  reserveLarge(vpFixedShunt, lines[2]);
  reserveLarge(vpGenerator, lines[3]);
  reserveLarge(vpBranch, lines[4]);
  xfmrExpected_ = lines[kTransformerSection] / 4;  // four lines for two windings, five for three
  reserveLarge(vpXfmr, xfmrExpected_);
  reserveLarge(vpArea, lines[6]);
  reserveLarge(vpImpTable, lines[9]);
  reserveLarge(vpMultisection, lines[11]);
  reserveLarge(vpZone, lines[12]);
  reserveLarge(vpInterareaTransfer, lines[13]);
  reserveLarge(vpOwner, lines[14]);
  reserveLarge(vpSwitchedShunt, lines[16]);
}

bool VELT::readPTI33Raw(std::string filename) {
  TextBuffer text;
  return readPTI33Raw(filename, text);
}

bool VELT::readPTI33Raw(const std::string& filename, TextBuffer& text) {
  const OpenResult opened = readWholeFile(filename, text);
  if (opened != OpenResult::ok) {
    reporter().message("Failed to open PTI33 raw file: " + filename);
    if (opened == OpenResult::utf16)
      reporter().message("Warning: " + filename + ": the file is UTF-16 text; RAW files are 8-bit text (save it as ANSI or UTF-8)");
    return false;
  }
  readPTI33RawText(text.view(), filename);
  return true;
}

void VELT::readPTI33RawText(std::string_view text, std::string_view filename) {
  currentFile_ = filename;
  currentLine_ = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark
  if (text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos) {
    reporter().warn(WarningKind::carriageReturns, filename, 0,
                    "the file has carriage returns without line feeds; it reads as one line");
    ++readStats_.warnings;
  }

  reserveForText(text);
  Lines lines(text);
  std::string_view line;

  // The header: the case identification line and two title lines, which are dropped.
  int headerLines = 0;
  while (headerLines < 3 && lines.next(line)) {
    currentLine_ = lines.number();
    if (headerLines++ == 0) takeCaseIdentity(scan(line));
  }
  if (headerLines < 3) {
    if (headerLines == 0) vpCaseIdentity.push_back(defaultCaseIdentity());
    reporter().warn(WarningKind::shortHeader, filename, 0,
                    "the file ends within its three header lines");
    ++readStats_.warnings;
  }

  static const FieldList kNoFields;
  std::size_t section = 0;
  while (lines.next(line)) {
    currentLine_ = lines.number();
    const LineKind kind = classify(line);
    if (kind == LineKind::quit) break;
    if (kind == LineKind::terminator) {
      if (section < kSections.size()) ++section;
      continue;
    }
    if (section >= kSections.size()) continue;  // after the last section: passed over
    const Section& s = kSections[section];
    if (s.count == nullptr) {
      if (kind != LineKind::blank) ++readStats_.skippedLines[static_cast<int>(s.skipped)];
      continue;
    }
    if (kind == LineKind::blank) {
      reporter().warn(WarningKind::blankLine, filename, currentLine_, "blank line passed over");
      ++readStats_.warnings;
      continue;
    }
    ++(sizeGlobals.*s.count);
    if (section != kTransformerSection) {
      (this->*s.take)(scan(line));
      continue;
    }
    // A transformer: its first line, then three more, and a fifth for three windings.
    // These lines are taken as they stand, whatever they hold.
    const long firstLine = currentLine_;
    takeXfmrLine(scan(line), 0);
    bool truncated = false;
    const auto takeNext = [&](int iter) {
      if (lines.next(line)) {
        currentLine_ = lines.number();
        takeXfmrLine(scan(line), iter);
      } else {
        truncated = true;
        takeXfmrLine(kNoFields, iter);
      }
    };
    for (int iter = 1; iter <= 3; ++iter) takeNext(iter);
    if (vpXfmr.back()->threeWinding()) takeNext(4);
    if (truncated) {
      reporter().warn(WarningKind::truncatedTransformer, filename, firstLine,
                      "the file ends inside this transformer record; its missing lines take their defaults");
      ++readStats_.warnings;
    }
  }
  reporter().finishFile(filename);
  currentFile_ = {};
  currentLine_ = 0;
}

namespace {

// Below this much text, starting threads costs more than it saves.
constexpr std::size_t kParallelFormattingFrom = std::size_t{4} << 20;

}  // namespace

VELT::SectionTexts VELT::formatSections(unsigned threads, TextBuffer reuse) const {
  static_assert(SectionTexts::kCount == kSections.size());
  std::array<std::size_t, kSections.size()> estimate{};
  std::size_t total = 0, nonEmpty = 0;
  for (std::size_t k = 0; k < kSections.size(); ++k) {
    estimate[k] = kSections[k].write == nullptr ? 0 : estimatedSize(static_cast<int>(k));
    total += estimate[k];
    nonEmpty += estimate[k] > 0 ? 1 : 0;
  }
  if (threads == 0) threads = total < kParallelFormattingFrom ? 1 : availableCores();
  threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(nonEmpty, 1))));

  SectionTexts texts;
  if (threads == 1) {
    // One buffer, the sections one after the other. A buffer handed on is used as it
    // is (it grows should the text outgrow it); a new one gets the generous estimate,
    // which costs nothing where it is not written.
    const bool reused = reuse.capacity() > 0;
    LineWriter w(",\t", std::move(reuse));
    if (!reused) w.reserve(total);
    std::array<std::size_t, kSections.size() + 1> start{};
    for (std::size_t k = 0; k < kSections.size(); ++k) {
      start[k] = w.size();
      if (kSections[k].write != nullptr) kSections[k].write(w, *this);
    }
    start[kSections.size()] = w.size();
    texts.buffers_.push_back(w.take());
    const TextBuffer& b = texts.buffers_.front();
    for (std::size_t k = 0; k < kSections.size(); ++k)
      texts.texts_[k] = std::string_view(b.data() + start[k], start[k + 1] - start[k]);
    return texts;
  }

  // The sections are independent: each is formatted into its own buffer, largest first,
  // by as many threads as are worth it. A buffer handed on is given back first: one
  // section would use a part of it and hold the rest.
  reuse = TextBuffer();
  std::array<std::size_t, kSections.size()> order{};
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return estimate[a] > estimate[b]; });
  texts.buffers_.resize(kSections.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    try {
      for (std::size_t i; (i = next.fetch_add(1)) < order.size();) {
        const std::size_t k = order[i];
        if (kSections[k].write == nullptr) continue;
        LineWriter w;
        w.reserve(estimate[k]);
        kSections[k].write(w, *this);
        texts.buffers_[k] = w.take();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (auto& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
  for (std::size_t k = 0; k < kSections.size(); ++k) texts.texts_[k] = texts.buffers_[k].view();
  return texts;
}

namespace {

// The terminator lines with their line ends, and "Q".
const std::array<std::string, 20>& terminatorLines() {
  static const std::array<std::string, 20> lines = [] {
    std::array<std::string, 20> t;
    for (std::size_t k = 0; k < kSections.size(); ++k) {
      t[k].assign(kSections[k].terminator);
      t[k].append(kLineEnd);
    }
    t[19].push_back('Q');
    t[19].append(kLineEnd);
    return t;
  }();
  return lines;
}

// The header lines: the case identification and the two fixed titles.
std::string headerLines(const CaseIdentity* identity) {
  LineWriter w;
  writeCaseIdentity(w, identity != nullptr ? *identity : defaultCaseIdentity());
  w.line(kTitle1);
  w.line(kTitle2);
  return w.str();
}

// The text as pieces: the header, then per section every case's body and the terminator.
std::vector<std::string_view> assembledPieces(const std::string& header,
                                              const std::vector<const VELT::SectionTexts*>& cases) {
  const auto& terminators = terminatorLines();
  std::vector<std::string_view> pieces;
  pieces.reserve(2 + kSections.size() * (cases.size() + 1));
  pieces.push_back(header);
  for (std::size_t k = 0; k < kSections.size(); ++k) {
    for (const VELT::SectionTexts* c : cases)
      if (!(*c)[k].empty()) pieces.push_back((*c)[k]);
    pieces.push_back(terminators[k]);
  }
  pieces.push_back(terminators[19]);
  return pieces;
}

}  // namespace

std::string VELT::assemblePTI33Raw(const CaseIdentity* identity, const std::vector<const SectionTexts*>& cases) {
  const std::string header = headerLines(identity);
  std::string text;
  const auto pieces = assembledPieces(header, cases);
  std::size_t size = 0;
  for (const auto p : pieces) size += p.size();
  text.reserve(size);
  for (const auto p : pieces) text.append(p);
  return text;
}

bool VELT::printAssembledPTI33Raw(const std::string& filename, const CaseIdentity* identity,
                                  const std::vector<const SectionTexts*>& cases) {
  const std::string header = headerLines(identity);
  return writeFileAtomically(filename, assembledPieces(header, cases));
}

std::string VELT::formatPTI33Raw() const {
  const SectionTexts sections = formatSections();
  return assemblePTI33Raw(vpCaseIdentity.empty() ? nullptr : &vpCaseIdentity.front(), {&sections});
}

bool VELT::printPTI33Raw(std::string filename) const {
  const SectionTexts sections = formatSections();
  return printAssembledPTI33Raw(filename, vpCaseIdentity.empty() ? nullptr : &vpCaseIdentity.front(), {&sections});
}

}  // namespace vavuriv
