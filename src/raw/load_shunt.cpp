// Load and fixed shunt records: the bus number moves to the new numbering, every other
// field passes through.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using L = Column<Load>;
// In RAW order; OWNER (column 12) comes after the powers on the line.
constexpr std::array<L, 14> kLoadColumns{{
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
}};

using S = Column<FixedShunt>;
constexpr std::array<S, 5> kFixedShuntColumns{{
    busNumber(&FixedShunt::i),
    text(&FixedShunt::id, "1"),
    integer(&FixedShunt::status, 1),
    real(&FixedShunt::gl, 0.0),
    real(&FixedShunt::bl, 0.0),
}};

}  // namespace

void VELT::takeLoad(const FieldList& f) {
  Load r{};
  RowContext ctx{*this, Family::load, f.empty() ? 0 : toInt(f.cstr(0))};
  readColumns<Load>(r, kLoadColumns, f, ctx);
  // INTRPT is read only from a line of exactly 14 fields.
  if (f.size() > kLoadColumns.size()) r.intrpt = 0;
  vpLoad.push_back(std::move(r));
}

void VELT::takeFixedShunt(const FieldList& f) {
  FixedShunt r{};
  RowContext ctx{*this, Family::fixedShunt};
  readColumns<FixedShunt>(r, kFixedShuntColumns, f, ctx);
  vpFixedShunt.push_back(std::move(r));
}

void VELT::readRawLoadData(std::string line) { takeLoad(scan(line)); }
void VELT::readRawFixedShuntData(std::string line) { takeFixedShunt(scan(line)); }

void writeLoad(LineWriter& w, const Load& r) { writeRecord(w, r, kLoadColumns); }

void writeFixedShunt(LineWriter& w, const FixedShunt& r) { writeRecord(w, r, kFixedShuntColumns); }

}  // namespace vavuriv
