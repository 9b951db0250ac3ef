// Impedance correction tables (a number, then (T, F) pairs; from version 34 (T, Re F,
// Im F) triples, six a line, on continuation lines until the point 0, 0, 0) and
// multi-section line groups (two end buses, an id, a metered end (not in version 30),
// then dummy buses). End and dummy buses move to the new numbering; table numbers do not.
#include <algorithm>
#include <array>
#include <string>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

constexpr auto kMultisectionColumns = tableOf(std::to_array<Column<Multisection>>({
    busNumber("I", &Multisection::i, Role::ownBus),
    busNumber("J", &Multisection::j, Role::signedBus, Conv::controlledBus),
    text("ID", &Multisection::id, "&1", Role::identifier),
    in(from(31), integer("MET", &Multisection::met, 1, Role::data)),
}));

// The points a version 33 table holds.
constexpr std::size_t kPoints33 = 11;
constexpr std::size_t kPointsPerLine = 6;

// Whether a line handed to a table that is not closed yet is no continuation of it: the
// section's end (a lone 0) or, after a warning, the next table (a number without a
// decimal point, then whole triples).
bool notContinuation(const FieldList& f) {
  if (f.empty()) return false;
  if (f.size() == 1 && toInt(f.cstr(0)) == 0) return true;
  const std::string_view first = f.text(0);
  return f.size() % 3 == 1 && first.find_first_of(".eE") == std::string_view::npos;
}

}  // namespace

std::size_t takeImpTable(ReadContext& context, const FieldList& f, std::size_t line) {
  auto& list = context.list<Family::impTable>();
  if (context.version() < 34) {
    ImpTable r{};
    r.i = f.empty() ? 0 : toInt(f.cstr(0));
    // Every complete pair after the number; a lone last field is dropped.
    const std::size_t pairs = f.empty() ? 0 : (f.size() - 1) / 2;
    r.t.reserve(pairs);
    r.f.reserve(pairs);
    for (std::size_t p = 0; p < pairs; ++p) {
      r.t.push_back(toDouble(f.cstr(1 + 2 * p)));
      r.f.push_back(toDouble(f.cstr(2 + 2 * p)));
    }
    list.push_back(std::move(r));
    return 1;
  }
  std::size_t first = 0;
  if (line == 0) {
    ImpTable r{};
    r.i = f.empty() ? 0 : toInt(f.cstr(0));
    list.push_back(std::move(r));
    first = 1;
  } else if (list.empty() || notContinuation(f)) {
    context.warn(WarningKind::recordLineCount, "impedance correction table " +
                                                   std::to_string(list.empty() ? 0 : list.back().i) +
                                                   " ends without its point 0, 0, 0");
    return kLineNotTaken;
  }
  ImpTable& r = list.back();
  for (std::size_t at = first; at + 3 <= f.size(); at += 3) {
    const double t = toDouble(f.cstr(at)), re = toDouble(f.cstr(at + 1)), im = toDouble(f.cstr(at + 2));
    if (t == 0.0 && re == 0.0 && im == 0.0) {
      if (r.t.size() > kPoints33) context.countNotCarried(Family::impTable, "points after the 11th");
      for (std::size_t k = 0; k < r.fim.size() && k < kPoints33; ++k)
        if (r.fim[k] != 0.0) context.countNotCarried(Family::impTable, "Im(F)");
      return line + 1;  // closed
    }
    r.t.push_back(t);
    r.f.push_back(re);
    r.fim.push_back(im);
  }
  if (line > 0 && f.empty()) return line + 1;  // the file ended
  return line + 2;  // a continuation line follows
}

std::size_t takeMultisection(ReadContext& context, const FieldList& f, std::size_t) {
  Multisection r{};
  RowContext ctx{context, Family::multisection};
  readLine(r, kMultisectionColumns, f, ctx);
  const std::size_t fixed = kMultisectionColumns.columns(context.version()).size();
  if (f.size() > fixed) {
    r.dum.reserve(f.size() - fixed);
    for (std::size_t k = fixed; k < f.size(); ++k) {
      int bus = toInt(f.cstr(k));
      context.reorder(bus, Family::multisection);
      r.dum.push_back(bus);
    }
  }
  context.list<Family::multisection>().push_back(std::move(r));
  return 1;
}

void writeImpTable(LineWriter& w, const ImpTable& r) {
  w.field(r.i);
  if (w.version() == 35) {
    // Six points a line, closed by the point 0, 0, 0.
    for (std::size_t k = 0; k < r.t.size(); ++k) {
      if (k > 0 && k % kPointsPerLine == 0) w.endLine();
      w.field(r.t[k]);
      w.field(r.f[k]);
      w.field(k < r.fim.size() ? r.fim[k] : 0.0);
    }
    if (!r.t.empty() && r.t.size() % kPointsPerLine == 0) w.endLine();
    for (int k = 0; k < 3; ++k) w.field(0.0);
    w.endLine();
    return;
  }
  // A table read from version 34 or 35 keeps the points version 33 holds.
  const std::size_t points = r.fim.empty() ? r.t.size() : std::min(r.t.size(), kPoints33);
  for (std::size_t k = 0; k < points; ++k) {
    w.field(r.t[k]);
    w.field(r.f[k]);
  }
  w.endLine();
}

void writeMultisection(LineWriter& w, const Multisection& r) {
  writeLine(w, r, kMultisectionColumns);
  for (int bus : r.dum) w.field(bus);
  w.endLine();
}

std::vector<LineDescription> describeImpTable() {
  LineDescription d{"record", {{"I", Role::tableNumber}}};
  for (int k = 1; k <= 11; ++k) {
    const std::string n = std::to_string(k);
    d.columns.push_back({"T" + n, Role::data, k <= 6 ? kAllVersions : upTo(33)});
    d.columns.push_back({"F" + n, Role::data, upTo(33)});
    if (k <= 6) {
      d.columns.push_back({"Re(F" + n + ")", Role::data, from(34)});
      d.columns.push_back({"Im(F" + n + ")", Role::data, from(34)});
    }
  }
  // T1, F1 .. of a version 33 line: its T columns stand between the F columns.
  return {d};
}

std::vector<LineDescription> describeMultisection() {
  LineDescription d = describe("record", kMultisectionColumns);
  for (int k = 1; k <= 9; ++k) d.columns.push_back({"DUM" + std::to_string(k), Role::busReference});
  return {d};
}

void textsImpTable(ImpTable&, Role, const TextVisitor&) {}
void textsMultisection(Multisection& r, Role role, const TextVisitor& visit) { visitTexts(r, kMultisectionColumns, role, visit); }

void connectsImpTable(const ImpTable&, const BusJoiner&) {}
void connectsMultisection(const Multisection& r, const BusJoiner& join) { connectElement(r, kMultisectionColumns, join); }

// A table is its number.
void identityImpTable(const ImpTable& r, Identity& id) {
  id.numbers[0] = r.i;
  id.numberCount = 1;
}
void identityMultisection(const Multisection& r, Identity& id) { identityOf(r, kMultisectionColumns, id); }

void numbersMultisection(Multisection& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kMultisectionColumns, role, visit);
}
void numbersImpTable(ImpTable&, Role, const NumberVisitor&) {}

}  // namespace vavuriv
