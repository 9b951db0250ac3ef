// Switched shunt records: ten fixed columns, then (N, B) pairs for as many blocks as
// the line holds. The shunt's bus and its regulated bus move to the new numbering.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using S = Column<SwitchedShunt>;
constexpr auto kSwitchedShuntColumns = std::to_array<S>({
    busNumber(&SwitchedShunt::i),
    integer(&SwitchedShunt::modsw, 1),
    integer(&SwitchedShunt::adjm, 0),
    integer(&SwitchedShunt::stat, 1),
    real(&SwitchedShunt::vswhi, 1.0),
    real(&SwitchedShunt::vswlo, 1.0),
    busNumber(&SwitchedShunt::swrem, Conv::busUnlessZero),
    real(&SwitchedShunt::rmpct, 100.0),
    text(&SwitchedShunt::rmidnt, ""),
    real(&SwitchedShunt::binit, 0.0),
});

}  // namespace

std::size_t takeSwitchedShunt(ReadContext& context, const FieldList& f, std::size_t) {
  SwitchedShunt r{};
  RowContext ctx{context, Family::switchedShunt};
  readColumns<SwitchedShunt>(r, kSwitchedShuntColumns, f, ctx);
  // Every complete (N, B) pair after BINIT is a block; a lone last field is dropped.
  const std::size_t fixed = kSwitchedShuntColumns.size();
  if (f.size() > fixed) {
    const std::size_t blocks = (f.size() - fixed) / 2;
    r.n.reserve(blocks);
    r.b.reserve(blocks);
    for (std::size_t k = 0; k < blocks; ++k) {
      r.n.push_back(toInt(f.cstr(fixed + 2 * k)));
      r.b.push_back(toDouble(f.cstr(fixed + 2 * k + 1)));
    }
  }
  context.list<Family::switchedShunt>().push_back(std::move(r));
  return 1;
}

void writeSwitchedShunt(LineWriter& w, const SwitchedShunt& r) {
  writeColumns<SwitchedShunt>(w, r, kSwitchedShuntColumns);
  for (std::size_t k = 0; k < r.n.size(); ++k) {
    w.field(r.n[k]);
    w.field(r.b[k]);
  }
  w.endLine();
}

}  // namespace vavuriv
