// fuzz_companions: arbitrary bytes as a case's companion files. The first byte chooses:
// even, dynamics data (.dyr); odd, sequence data (.seq) to be written in version 33, 34
// or 35 ((byte >> 1) % 3). The rest is the file's text.
//
// Checks, dynamics data:
//  - readDyr's records are in file order, none overlapping another, within the text;
//    each record's first field and bus fields lie inside it (before its '/');
//  - the text rebuilt from the bytes between the records and each record appended
//    through the identity map (no subsystem or device answers) is the input, byte for
//    byte, where no bus field is written with a leading zero ("007" is written "7", the
//    number's own text, as every renumbered field is);
//  - appended through n -> n + 100000 (where that fits an int), the output read again
//    has as many records, each with the same fields but at its bus fields, and the same
//    bus fields at the same places, each the original + 100000 (its sign kept).
// Sequence data:
//  - readSeq's records are in file order, within the text, their bus fields inside
//    them;
//  - writeSeq of the reading alone, in its own version, through the identity map and
//    through n -> n + 100000, reads back (readSeq) with as many records, record by
//    record of the same section with the same fields, and at the bus fields the same
//    numbers (identity; the written text is the number's own, "+7" and "007" give "7")
//    or the original + 100000;
//  - written in the chosen version: every section of that version reads back with the
//    records written (SeqWritten::records), which are all the input's of that section;
//    a section the version lacks has its every record counted as not carried; the
//    records read back have the input's fields (a switched shunt's ID left out, or '1'
//    given, between versions 34 and 35). Where a switched shunt has no bus number (an
//    empty field, a quote never closed, "Q\r": no file holds one), its line with the ID
//    left out or given may read as something else (a blank line, the end "Q", the '1'
//    inside its quote): from its section on only what was written is checked.
// The writing is not checked on a text whose first line begins with a byte-order mark
// (two marks, or one after blank lines: the output's first bytes, which the reader
// passes over). The core's messages go to a reporter that drops them.
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "raw/companion.h"
#include "raw/dyr.h"
#include "raw/seq.h"

namespace {

constexpr int kShift = 100000;

bool shifted(int original, int& renumbered) {
  if (original > INT_MAX - kShift) return false;
  renumbered = original + kShift;
  return true;
}

bool same(int original, int& renumbered) {
  renumbered = original;
  return true;
}

std::size_t offsetIn(std::string_view text, std::string_view part) {
  return static_cast<std::size_t>(part.data() - text.data());
}

std::string where(long line, std::size_t k) { return "line " + std::to_string(line) + ", field " + std::to_string(k); }

// ---- dynamics data ----

// The bus field of `r` that begins at `offset`, or null.
const vavuriv::DyrBusField* dyrBusAt(const vavuriv::DyrRecord& r, std::size_t offset) {
  for (const vavuriv::DyrBusField& b : r.buses)
    if (b.span.offset == offset) return &b;
  return nullptr;
}

bool leadingZero(std::string_view field) {
  std::size_t k = 0;
  if (k < field.size() && (field[k] == '+' || field[k] == '-')) ++k;
  return k + 1 < field.size() && field[k] == '0' && field[k + 1] >= '0' && field[k + 1] <= '9';
}

void checkDyr(std::string_view text) {
  const vavuriv::DyrReading reading = vavuriv::readDyr(text, "f.dyr", fuzzing::silentReporter());
  std::size_t previousEnd = 0;
  bool canonical = true;
  for (const vavuriv::DyrRecord& r : reading.records) {
    FUZZ_CHECK(previousEnd <= r.begin && r.begin < r.end && r.end <= text.size(),
               "record of line " + std::to_string(r.line));
    previousEnd = r.end;
    const std::size_t dataEnd = r.slash != std::string_view::npos ? r.slash : r.end;
    FUZZ_CHECK(r.slash == std::string_view::npos || (r.slash >= r.begin && r.slash < r.end && text[r.slash] == '/'),
               "the '/' of the record of line " + std::to_string(r.line));
    FUZZ_CHECK(r.firstField.offset >= r.begin && r.firstField.offset + r.firstField.length <= dataEnd,
               "the first field of the record of line " + std::to_string(r.line));
    std::size_t lastBus = r.begin;
    for (const vavuriv::DyrBusField& b : r.buses) {
      FUZZ_CHECK(b.span.offset >= lastBus && b.span.offset + b.span.length <= dataEnd && b.span.length > 0,
                 "a bus field of the record of line " + std::to_string(r.line));
      FUZZ_CHECK(b.number != 0, "a bus field reading 0");
      lastBus = b.span.offset + b.span.length;
      if (leadingZero(b.span.of(text))) canonical = false;
    }
  }

  // The identity.
  vavuriv::CompanionMap identity;
  identity.bus = same;
  std::string rebuilt;
  rebuilt.reserve(text.size());
  std::size_t at = 0;
  for (const vavuriv::DyrRecord& r : reading.records) {
    rebuilt.append(text.substr(at, r.begin - at));
    const std::size_t missing = vavuriv::appendRenumberedDyr(rebuilt, text, r, identity);
    FUZZ_CHECK(missing == 0, "the identity left " + std::to_string(missing) + " bus fields");
    at = r.end;
  }
  rebuilt.append(text.substr(at));
  if (canonical) FUZZ_CHECK(rebuilt == text, fuzzing::hex(rebuilt));

  // Every bus n + 100000.
  vavuriv::CompanionMap shift;
  shift.bus = shifted;
  std::string out;
  at = 0;
  for (const vavuriv::DyrRecord& r : reading.records) {
    out.append(text.substr(at, r.begin - at));
    vavuriv::appendRenumberedDyr(out, text, r, shift);
    at = r.end;
  }
  out.append(text.substr(at));
  const vavuriv::DyrReading again = vavuriv::readDyr(out, "f.dyr", fuzzing::silentReporter());
  FUZZ_CHECK(again.records.size() == reading.records.size(),
             std::to_string(reading.records.size()) + " records read as " + std::to_string(again.records.size()));
  for (std::size_t k = 0; k < reading.records.size(); ++k) {
    const vavuriv::DyrRecord& a = reading.records[k];
    const vavuriv::DyrRecord& b = again.records[k];
    FUZZ_CHECK(a.line == b.line && a.buses.size() == b.buses.size(),
               "the record of line " + std::to_string(a.line) + " read again at line " + std::to_string(b.line));
    const std::vector<std::string_view> fa = vavuriv::dyrFields(text, a);
    const std::vector<std::string_view> fb = vavuriv::dyrFields(out, b);
    FUZZ_CHECK(fa.size() == fb.size(), where(a.line, fa.size()));
    for (std::size_t i = 0; i < fa.size(); ++i) {
      const vavuriv::DyrBusField* ba = dyrBusAt(a, offsetIn(text, fa[i]));
      const vavuriv::DyrBusField* bb = dyrBusAt(b, offsetIn(out, fb[i]));
      FUZZ_CHECK((ba == nullptr) == (bb == nullptr), where(a.line, i));
      if (ba == nullptr) {
        FUZZ_CHECK(fa[i] == fb[i], where(a.line, i) + ": " + std::string(fa[i]) + " / " + std::string(fb[i]));
        continue;
      }
      const int magnitude = ba->number < 0 ? -ba->number : ba->number;
      int expected = ba->number;
      if (shifted(magnitude, expected)) expected = ba->number < 0 ? -expected : expected;
      FUZZ_CHECK(bb->number == expected && ba->first == bb->first,
                 where(a.line, i) + ": " + std::to_string(ba->number) + " written " + std::to_string(bb->number));
    }
  }
}

// ---- sequence data ----

const vavuriv::SeqBusField* seqBusAt(const vavuriv::SeqRecord& r, std::size_t offset) {
  for (std::size_t b = 0; b < r.busCount; ++b)
    if (r.buses[b].span.offset == offset && r.buses[b].number != 0) return &r.buses[b];
  return nullptr;
}

bool holds(int version, vavuriv::SeqSection s) {
  using S = vavuriv::SeqSection;
  if (s == S::ncSource) return version < 35;
  if (s == S::ncTable || s == S::ncMachine) return version >= 35;
  return true;
}

// The record `b` of `out` has the fields of `a` of `text`, its bus fields through `map`
// (null: the identity); `shunt` -1: a switched shunt's ID left out, +1: '1' given.
void sameFields(std::string_view text, const vavuriv::SeqRecord& a, std::string_view out,
                const vavuriv::SeqRecord& b, bool shiftedMap, int shunt) {
  FUZZ_CHECK(a.section == b.section, where(a.line, 0) + ": another section");
  std::vector<std::string_view> fa = vavuriv::seqFields(text, a);
  std::vector<std::string_view> fb = vavuriv::seqFields(out, b);
  // Where a field was left out or added, its place is passed over on both sides.
  std::size_t skipA = SIZE_MAX, skipB = SIZE_MAX;
  if (shunt < 0 && fa.size() >= 2) skipA = 1;
  if (shunt > 0) {
    skipB = 1;
    FUZZ_CHECK(fb.size() >= 2 && fb[1] == "1", where(a.line, 1) + ": no ID '1' given");
  }
  std::size_t i = 0, j = 0;
  while (i < fa.size() || j < fb.size()) {
    if (i == skipA) { ++i; continue; }
    if (j == skipB) { ++j; continue; }
    FUZZ_CHECK(i < fa.size() && j < fb.size(),
               where(a.line, i) + ": " + std::to_string(fa.size()) + " fields read back as " + std::to_string(fb.size()));
    const vavuriv::SeqBusField* ba = seqBusAt(a, offsetIn(text, fa[i]));
    const vavuriv::SeqBusField* bb = seqBusAt(b, offsetIn(out, fb[j]));
    FUZZ_CHECK((ba == nullptr) == (bb == nullptr), where(a.line, i) + ": a bus field and another");
    if (ba == nullptr) {
      FUZZ_CHECK(fa[i] == fb[j], where(a.line, i) + ": " + std::string(fa[i]) + " / " + std::string(fb[j]));
    } else {
      const int magnitude = ba->number < 0 ? -ba->number : ba->number;
      int expected = magnitude;
      if (shiftedMap) shifted(magnitude, expected);
      if (ba->number < 0) expected = -expected;
      FUZZ_CHECK(bb->number == expected,
                 where(a.line, i) + ": " + std::to_string(ba->number) + " written " + std::to_string(bb->number));
    }
    ++i;
    ++j;
  }
}

void checkSeq(std::string_view text, int version) {
  using S = vavuriv::SeqSection;
  const vavuriv::SeqReading reading = vavuriv::readSeq(text, "f.seq", fuzzing::silentReporter());
  FUZZ_CHECK(reading.version >= 33 && reading.version <= 35, std::to_string(reading.version));
  std::size_t previousEnd = 0;
  std::size_t previousSection = 0;
  std::array<std::size_t, vavuriv::kSeqSectionCount> counts{};
  for (const vavuriv::SeqRecord& r : reading.records) {
    const std::size_t s = static_cast<std::size_t>(r.section);
    FUZZ_CHECK(previousEnd <= r.begin && r.begin < r.end && r.end <= text.size() && s >= previousSection &&
                   s < vavuriv::kSeqSectionCount && holds(reading.version, r.section),
               "record of line " + std::to_string(r.line));
    previousEnd = r.end;
    previousSection = s;
    ++counts[s];
    for (std::size_t b = 0; b < r.busCount; ++b)
      FUZZ_CHECK(r.buses[b].span.offset >= r.begin && r.buses[b].span.offset + r.buses[b].span.length <= r.end,
                 "a bus field of the record of line " + std::to_string(r.line));
  }

  // A first line that begins with a byte-order mark (one after another, or after blank
  // lines): the output begins with it, and the reader passes it over there (another line
  // becomes the first line). Not a file's text.
  if (reading.firstLine.of(text).substr(0, 3) == "\xEF\xBB\xBF") return;

  vavuriv::CompanionMap identity;
  identity.bus = same;
  vavuriv::CompanionMap shift;
  shift.bus = shifted;

  // In its own version, renumbered in place.
  for (const vavuriv::CompanionMap* map : {&identity, &shift}) {
    const vavuriv::SeqPart part{text, &reading, map, {}, true};
    vavuriv::SeqWritten written;
    const std::string out = vavuriv::writeSeq({&part, 1}, reading.version, written);
    const vavuriv::SeqReading again = vavuriv::readSeq(out, "g.seq", fuzzing::silentReporter());
    FUZZ_CHECK(again.version == reading.version, std::to_string(again.version));
    FUZZ_CHECK(again.records.size() == reading.records.size(),
               std::to_string(reading.records.size()) + " records read back as " + std::to_string(again.records.size()));
    for (std::size_t k = 0; k < reading.records.size(); ++k)
      sameFields(text, reading.records[k], out, again.records[k], map == &shift, 0);
    for (std::size_t s = 0; s < vavuriv::kSeqSectionCount; ++s)
      FUZZ_CHECK(written.records[s] == counts[s] && written.notCarried[s] == 0, std::string(vavuriv::seqSectionName(S(s))));
  }

  // In the chosen version.
  if (version == reading.version) return;
  const vavuriv::SeqPart part{text, &reading, &identity, {}, true};
  vavuriv::SeqWritten written;
  const std::string out = vavuriv::writeSeq({&part, 1}, version, written);
  const vavuriv::SeqReading again = vavuriv::readSeq(out, "g.seq", fuzzing::silentReporter());
  FUZZ_CHECK(again.version == version, std::to_string(again.version));
  // Section by section: the records of the input and those read back.
  std::array<std::vector<const vavuriv::SeqRecord*>, vavuriv::kSeqSectionCount> mine, back;
  for (const vavuriv::SeqRecord& r : reading.records) mine[static_cast<std::size_t>(r.section)].push_back(&r);
  for (const vavuriv::SeqRecord& r : again.records) back[static_cast<std::size_t>(r.section)].push_back(&r);
  const int shunt = (reading.version >= 35) == (version >= 35) ? 0 : version >= 35 ? 1 : -1;
  // A switched shunt whose bus field is no bus number (empty, a quote its line does not
  // close, "Q\r") is no record a file holds, and with its ID left out or given its line
  // may read as something else: nothing left but blanks (passed over), "Q" (the end),
  // the '1' inside an open quote. From its section on, only what was written is checked.
  bool malformed = false;
  if (shunt != 0) {
    for (const vavuriv::SeqRecord* r : mine[static_cast<std::size_t>(S::switchedShunt)])
      if (r->busCount == 0 || r->buses[0].number == 0) malformed = true;
  }
  for (std::size_t s = 0; s < vavuriv::kSeqSectionCount; ++s) {
    const std::string name(vavuriv::seqSectionName(S(s)));
    const bool unsure = malformed && S(s) >= S::switchedShunt;
    if (!holds(version, S(s))) {
      FUZZ_CHECK(written.records[s] == 0 && written.notCarried[s] == counts[s] && (unsure || back[s].empty()), name);
      continue;
    }
    FUZZ_CHECK(written.records[s] == counts[s], name);
    FUZZ_CHECK(written.notCarried[s] == 0 || (S(s) == S::switchedShunt && written.notCarried[s] <= counts[s]), name);
    if (unsure) continue;
    FUZZ_CHECK(back[s].size() == written.records[s], name + ": " + std::to_string(written.records[s]) +
                                                         " written, " + std::to_string(back[s].size()) + " read back");
    for (std::size_t k = 0; k < mine[s].size(); ++k)
      sameFields(text, *mine[s][k], out, *back[s][k], false, S(s) == S::switchedShunt ? shunt : 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((choice & 1) == 0)
    checkDyr(text);
  else
    checkSeq(text, 33 + (choice >> 1) % 3);
  return 0;
}
