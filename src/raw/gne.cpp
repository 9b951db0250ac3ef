// GNE device records: 'NAME', 'MODEL', NTERM, BUS1 .. BUSNTERM, NREAL, NINTG, NCHAR;
// then STATUS, OWNER, NMETR; then the NREAL reals, the NINTG integers and the NCHAR
// texts, each group at most ten a line, the lines taken by count whatever they begin
// with. Every terminal bus moves to the new numbering; NMETR is a terminal, and the
// integers are kept as read (a model may hold bus numbers there: they are not moved).
// The texts are identifying texts (anonymised); MODEL is data.
// A value a line omits reads 0, 0.0 or ''; the counts are written as the sizes of the
// lists, so a written record is always whole.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using G = Column<GneDevice>;
constexpr auto kNames = tableOf(std::to_array<G>({
    text("NAME", &GneDevice::name, "", Role::identifyingText),
    text("MODEL", &GneDevice::model, "", Role::data),
}));
constexpr std::size_t kNtermAt = 2;
constexpr std::size_t kBusesAt = 3;
// Line 2; NMETR is NTERM when the line omits it.
constexpr auto kLine2 = tableOf(std::to_array<G>({
    integer("ST", &GneDevice::status, 1, Role::status),
    integer("OWNER", &GneDevice::owner, 1, Role::owner),
    integer("NMETR", &GneDevice::nmetr, 0, Role::data),
}));
constexpr std::size_t kNmetrAt = 2;

constexpr std::size_t kValuesPerLine = 10;
// Far more terminals and values than any model has: a count above it is a broken or
// hostile file, whose record would otherwise take lines without end.
constexpr int kMaxCount = 1000;

// NTERM, NREAL, NINTG or NCHAR at `at` (`absent` when the line omits it), bounded.
std::size_t countOf(ReadContext& context, const FieldList& f, std::size_t at, int absent, std::string_view name) {
  return boundedCount(context, f, at, absent, kMaxCount, name, "a GNE device");
}

std::size_t linesFor(std::size_t values) { return (values + kValuesPerLine - 1) / kValuesPerLine; }

std::size_t linesOf(const GneDevice& r) {
  return 2 + linesFor(r.reals.size()) + linesFor(r.integers.size()) + linesFor(r.texts.size());
}

// The values of a group that line `k` of the group holds: from 10k, at most ten.
struct Slice {
  std::size_t first;
  std::size_t count;
};
Slice sliceOf(std::size_t k, std::size_t size) {
  const std::size_t first = k * kValuesPerLine;
  return {first, std::min(kValuesPerLine, size - first)};
}

template <class T, class Write>
void writeGroup(LineWriter& w, const std::vector<T>& values, Write write) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    write(values[k]);
    if (k % kValuesPerLine == kValuesPerLine - 1 || k + 1 == values.size()) w.endLine();
  }
}

}  // namespace

std::size_t takeGneDevice(ReadContext& context, const FieldList& f, std::size_t line) {
  auto& list = context.list<Family::gne>();
  RowContext ctx{context, Family::gne};
  if (line == 0) {
    GneDevice r{};
    readLine(r, kNames, f, ctx);
    const std::size_t nterm = countOf(context, f, kNtermAt, 1, "NTERM");
    r.buses.assign(nterm, 0);
    for (std::size_t k = 0; k < nterm && kBusesAt + k < f.size(); ++k) {
      int bus = toInt(f.cstr(kBusesAt + k));
      ctx.reorder(bus);
      r.buses[k] = bus;
    }
    const std::size_t countsAt = kBusesAt + nterm;
    r.reals.assign(countOf(context, f, countsAt, 0, "NREAL"), 0.0);
    r.integers.assign(countOf(context, f, countsAt + 1, 0, "NINTG"), 0);
    r.texts.assign(countOf(context, f, countsAt + 2, 0, "NCHAR"), quoted(""));
    // A host handing over lines one by one may never give line 2.
    r.status = 1;
    r.owner = 1;
    r.nmetr = static_cast<int>(nterm);
    list.push_back(std::move(r));
    return linesOf(list.back());
  }
  if (list.empty()) return 1;
  GneDevice& r = list.back();
  if (line == 1) {
    readLine(r, kLine2, f, ctx);
    if (f.size() <= kNmetrAt) r.nmetr = static_cast<int>(r.buses.size());
    return linesOf(r);
  }
  std::size_t k = line - 2;
  if (k < linesFor(r.reals.size())) {
    const Slice s = sliceOf(k, r.reals.size());
    for (std::size_t j = 0; j < s.count; ++j)
      r.reals[s.first + j] = j < f.size() ? toDouble(f.cstr(j), f.length(j)) : 0.0;
  } else if ((k -= linesFor(r.reals.size())) < linesFor(r.integers.size())) {
    const Slice s = sliceOf(k, r.integers.size());
    for (std::size_t j = 0; j < s.count; ++j) r.integers[s.first + j] = j < f.size() ? toInt(f.cstr(j)) : 0;
  } else if ((k -= linesFor(r.integers.size())) < linesFor(r.texts.size())) {
    const Slice s = sliceOf(k, r.texts.size());
    for (std::size_t j = 0; j < s.count; ++j) r.texts[s.first + j] = j < f.size() ? ctx.text(f, j) : quoted("");
  }
  return linesOf(r);
}

void writeGneDevice(LineWriter& w, const GneDevice& r) {
  writeLine(w, r, kNames);
  w.field(static_cast<int>(r.buses.size()));
  for (const int bus : r.buses) w.field(bus);
  w.field(static_cast<int>(r.reals.size()));
  w.field(static_cast<int>(r.integers.size()));
  w.field(static_cast<int>(r.texts.size()));
  w.endLine();
  writeRecord(w, r, kLine2);
  writeGroup(w, r.reals, [&w](double v) { w.field(v); });
  writeGroup(w, r.integers, [&w](int v) { w.field(v); });
  writeGroup(w, r.texts, [&w](const std::string& t) { writeText(w, t); });
}

std::vector<LineDescription> describeGneDevice() {
  LineDescription line1 = describe("line 1", kNames);
  for (const char* c : {"NTERM", "BUS1...BUSNTERM", "NREAL", "NINTG", "NCHAR"})
    line1.columns.push_back({c, std::string_view(c) == "BUS1...BUSNTERM" ? Role::busReference : Role::count});
  return {line1, describe("line 2", kLine2), {"reals", {{"REAL1...REAL(MIN(10,NREAL))", Role::data}}},
          {"integers", {{"INTG1...INTG(MIN(10,NINTG))", Role::data}}},
          {"texts", {{"CHAR1...CHAR(MIN(10,NCHAR))", Role::identifyingText}}}};
}

void textsGneDevice(GneDevice& r, Role role, const TextVisitor& visit) {
  visitTexts(r, kNames, role, visit);
  // The character data may name anything of the network (a bus, a device, a place): it is
  // replaced as an identifying text. MODEL names a model of the program, and stays.
  if (role == Role::identifyingText)
    for (std::string& t : r.texts) visit(t);
}

// The terminals of a GNE device are the model's: they join nothing.
void connectsGneDevice(const GneDevice&, const BusJoiner&) {}

void identityGneDevice(const GneDevice& r, Identity& id) { identityOf(r, kNames, id); }

void numbersGneDevice(GneDevice& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kNames, role, visit);
  visitNumbers(r, kLine2, role, visit);
}

}  // namespace vavuriv
