// Generator records: the machine's bus and its regulated bus move to the new numbering;
// columns 21 to 28 (second to fourth owners, WMOD, WPF) are the complete form's.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

constexpr auto kGeneratorColumns = std::to_array<Column<Generator>>({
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
    completeOnly(integer(&Generator::o2, 0), DroppedData::nonZero),
    completeOnly(real(&Generator::f2, 1.0)),
    completeOnly(integer(&Generator::o3, 0)),
    completeOnly(real(&Generator::f3, 1.0)),
    completeOnly(integer(&Generator::o4, 0)),
    completeOnly(real(&Generator::f4, 1.0)),
    completeOnly(integer(&Generator::wmod, 0), DroppedData::nonZero),
    completeOnly(real(&Generator::wpf, 1.0), DroppedData::notOne),
});

}  // namespace

std::size_t takeGenerator(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::generator>(context, f, kGeneratorColumns, true);
}

void writeGenerator(LineWriter& w, const Generator& r) { writeRecord(w, r, kGeneratorColumns); }

}  // namespace vavuriv
