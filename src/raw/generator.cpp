// Generator records: the machine's bus and its regulated bus move to the new numbering;
// columns 21 to 28 (second to fourth owners, WMOD, WPF) are not carried over.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using G = Column<Generator>;
constexpr auto kGeneratorColumns = std::to_array<G>({
    busNumber(&Generator::i),
    text(&Generator::id, "1"),
    real(&Generator::pg, 0.0),
    real(&Generator::qg, 0.0),
    real(&Generator::qt, 9999.0),
    real(&Generator::qb, -9999.0),
    real(&Generator::vs, 1.0),
    busNumber(&Generator::ireg, Conv::busUnlessZero),
    real(&Generator::mbase, 0.0, Default::caseSbase),
    real(&Generator::zr, 0.0),
    real(&Generator::zx, 1.0),
    real(&Generator::rt, 0.0),
    real(&Generator::xt, 0.0),
    real(&Generator::gtap, 1.0),
    integer(&Generator::stat, 1),
    real(&Generator::rmpct, 100.0),
    real(&Generator::pt, 9999.0),
    real(&Generator::pb, -9999.0),
    integer(&Generator::o1, 1, Default::busOwner),
    real(&Generator::f1, 1.0),
    G::droppedColumn("O2", DroppedData::nonZero),
    G::droppedColumn("F2"),
    G::droppedColumn("O3"),
    G::droppedColumn("F3"),
    G::droppedColumn("O4"),
    G::droppedColumn("F4"),
    G::droppedColumn("WMOD", DroppedData::nonZero),
    G::droppedColumn("WPF", DroppedData::notOne),
});

}  // namespace

std::size_t takeGenerator(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::generator>(context, f, kGeneratorColumns, true);
}

void writeGenerator(LineWriter& w, const Generator& r) { writeRecord(w, r, kGeneratorColumns); }

}  // namespace vavuriv
