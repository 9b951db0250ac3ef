// Load and fixed shunt records: the bus number moves to the new numbering, every other
// field passes through.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using L = Column<Load>;
// In RAW order; OWNER (column 12) comes after the powers on the line.
constexpr auto kLoadColumns = std::to_array<L>({
    busNumber(&Load::i),
    text(&Load::id, "1"),
    integer(&Load::status, 1),
    integer(&Load::area, 1, Default::busArea),
    integer(&Load::zone, 1, Default::busZone),
    real(&Load::pl, 0.0),
    real(&Load::ql, 0.0),
    real(&Load::ip, 0.0),
    real(&Load::iq, 0.0),
    real(&Load::yp, 0.0),
    real(&Load::yq, 0.0),
    integer(&Load::owner, 1, Default::busOwner),
    integer(&Load::scale, 1),
    integer(&Load::intrpt, 0),
});

using S = Column<FixedShunt>;
constexpr auto kFixedShuntColumns = std::to_array<S>({
    busNumber(&FixedShunt::i),
    text(&FixedShunt::id, "1"),
    integer(&FixedShunt::status, 1),
    real(&FixedShunt::gl, 0.0),
    real(&FixedShunt::bl, 0.0),
});

}  // namespace

std::size_t takeLoad(ReadContext& context, const FieldList& f, std::size_t) {
  takeOneLine<Family::load>(context, f, kLoadColumns, true);
  // INTRPT is read only from a line of exactly 14 fields.
  if (f.size() > kLoadColumns.size()) context.list<Family::load>().back().intrpt = 0;
  return 1;
}

std::size_t takeFixedShunt(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::fixedShunt>(context, f, kFixedShuntColumns);
}

void writeLoad(LineWriter& w, const Load& r) { writeRecord(w, r, kLoadColumns); }

void writeFixedShunt(LineWriter& w, const FixedShunt& r) { writeRecord(w, r, kFixedShuntColumns); }

}  // namespace vavuriv
