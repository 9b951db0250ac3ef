// Impedance correction tables (a number, then (T, F) pairs) and multi-section line
// groups (two end buses, an id, a metered end, then dummy buses). End and dummy buses
// move to the new numbering; table numbers do not.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

constexpr auto kMultisectionColumns = std::to_array<Column<Multisection>>({
    busNumber(&Multisection::i),
    busNumber(&Multisection::j),
    text(&Multisection::id, "&1"),
    integer(&Multisection::met, 1),
});

}  // namespace

std::size_t takeImpTable(ReadContext& context, const FieldList& f, std::size_t) {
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
  context.list<Family::impTable>().push_back(std::move(r));
  return 1;
}

std::size_t takeMultisection(ReadContext& context, const FieldList& f, std::size_t) {
  Multisection r{};
  RowContext ctx{context, Family::multisection};
  readColumns<Multisection>(r, kMultisectionColumns, f, ctx);
  const std::size_t fixed = kMultisectionColumns.size();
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
  for (std::size_t k = 0; k < r.t.size(); ++k) {
    w.field(r.t[k]);
    w.field(r.f[k]);
  }
  w.endLine();
}

void writeMultisection(LineWriter& w, const Multisection& r) {
  writeColumns<Multisection>(w, r, kMultisectionColumns);
  for (int bus : r.dum) w.field(bus);
  w.endLine();
}

}  // namespace vavuriv
