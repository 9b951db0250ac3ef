// Load and fixed shunt records: the bus number moves to the new numbering, every other
// field passes through.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using L = Column<Load>;
// In RAW order; OWNER (column 12) comes after the powers on the line.
constexpr auto kLoadColumns = tableOf(std::to_array<L>({
    busNumber("I", &Load::i, Role::ownBus),
    text("ID", &Load::id, "1", Role::identifier),
    in(upTo(33), integer("STATUS", &Load::status, 1, Role::status)),
    in(from(34), integer("STAT", &Load::status, 1, Role::status)),
    integer("AREA", &Load::area, 1, Role::area, Default::busArea),
    integer("ZONE", &Load::zone, 1, Role::zone, Default::busZone),
    real("PL", &Load::pl, 0.0),
    real("QL", &Load::ql, 0.0),
    real("IP", &Load::ip, 0.0),
    real("IQ", &Load::iq, 0.0),
    real("YP", &Load::yp, 0.0),
    real("YQ", &Load::yq, 0.0),
    integer("OWNER", &Load::owner, 1, Role::owner, Default::busOwner),
    in(from(32), integer("SCALE", &Load::scale, 1, Role::data)),
    in(from(33), integer("INTRPT", &Load::intrpt, 0, Role::data)),
    in(from(34), real("DGENP", &Load::dgenp, 0.0)),
    in(from(34), real("DGENQ", &Load::dgenq, 0.0)),
    in(from(34), integer("DGENF", &Load::dgenf, 0, Role::status)),
    in(from(35), text("LOADTYPE", &Load::loadtype, "", Role::identifyingText)),
}));

using S = Column<FixedShunt>;
// Unlike the load table, no column here is tied to a version, so a fixed shunt has the same five
// columns in every version. An omitted ID reads as 1 and an omitted STATUS as 1.
constexpr auto kFixedShuntColumns = tableOf(std::to_array<S>({
    busNumber("I", &FixedShunt::i, Role::ownBus),
    text("ID", &FixedShunt::id, "1", Role::identifier),
    integer("STATUS", &FixedShunt::status, 1, Role::status),
    real("GL", &FixedShunt::gl, 0.0),
    real("BL", &FixedShunt::bl, 0.0),
}));

}  // namespace

// A load is a single line, so the line index goes unnamed and unused.
std::size_t takeLoad(ReadContext& context, const FieldList& f, std::size_t) {
  // This has to come first: the version 33 correction below edits the back of the list, which must
  // already be the record just read. The table has 14 columns in version 33, so a line of 15
  // fields gets its INTRPT set back to 0, while one of 13 has the column's default of 0 anyway.
  takeOneLine<Family::load>(context, f, kLoadColumns, true);
  // In version 33 INTRPT is read only from a line of exactly 14 fields.
  if (context.version() == 33 && f.size() > kLoadColumns.columns(33).size()) context.list<Family::load>().back().intrpt = 0;
  return 1;
}

// No correction follows the read as it does for loads, so the helper's line count is returned
// directly.
std::size_t takeFixedShunt(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::fixedShunt>(context, f, kFixedShuntColumns);
}

// Field order comes from the table, not the struct: OWNER goes out after YQ although the member is
// declared before the powers.
void writeLoad(LineWriter& w, const Load& r) { writeRecord(w, r, kLoadColumns); }

void writeFixedShunt(LineWriter& w, const FixedShunt& r) { writeRecord(w, r, kFixedShuntColumns); }

// STATUS and STAT are two entries for the one status member; their version ranges meet at 33 and
// 34 without overlap, so a given version has just one of them.
std::vector<LineDescription> describeLoad() { return {describe("record", kLoadColumns)}; }
std::vector<LineDescription> describeFixedShunt() { return {describe("record", kFixedShuntColumns)}; }

// The record is passed as mutable, so a visitor can replace ID or LOADTYPE in place, depending on
// the role asked for.
void textsLoad(Load& r, Role role, const TextVisitor& visit) { visitTexts(r, kLoadColumns, role, visit); }
void textsFixedShunt(FixedShunt& r, Role role, const TextVisitor& visit) { visitTexts(r, kFixedShuntColumns, role, visit); }

// A load has one bus column, I, so it has no second bus to be joined to.
void connectsLoad(const Load& r, const BusJoiner& join) { connectElement(r, kLoadColumns, join); }
void connectsFixedShunt(const FixedShunt& r, const BusJoiner& join) { connectElement(r, kFixedShuntColumns, join); }

void identityLoad(const Load& r, Identity& id) { identityOf(r, kLoadColumns, id); }
void identityFixedShunt(const FixedShunt& r, Identity& id) { identityOf(r, kFixedShuntColumns, id); }

void numbersLoad(Load& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kLoadColumns, role, visit);
}
// Fixed shunts have no area, zone or owner column, so a pass that renumbers those roles finds
// nothing here.
void numbersFixedShunt(FixedShunt& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kFixedShuntColumns, role, visit);
}

}  // namespace vavuriv
