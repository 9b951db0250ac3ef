// FACTS device records: the sending end bus, the terminal end bus (unless 0, a shunt
// device) and the remote regulated bus (unless 0) move to the new numbering.
// Induction machine records: the machine's bus moves; AREA, ZONE and OWNER default to
// its bus's, MBASE to the case's SBASE.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using F = FactsDevice;
// Version 30 numbers the device where later ones name it (read as its name) and has no
// REMOT or MNAME; versions 34 and 35 name REMOT FCREG and add its node NREG.
constexpr auto kFactsColumns = tableOf(std::to_array<Column<F>>({
    text("NAME", &F::name, "", Role::identifyingText),
    busNumber("I", &F::i, Role::ownBus),
    busNumber("J", &F::j, Role::terminal, Conv::busUnlessZero),
    integer("MODE", &F::mode, 1, Role::status),
    real("PDES", &F::pdes, 0.0),
    real("QDES", &F::qdes, 0.0),
    real("VSET", &F::vset, 1.0),
    real("SHMX", &F::shmx, 9999.0),
    real("TRMX", &F::trmx, 9999.0),
    real("VTMN", &F::vtmn, 0.9),
    real("VTMX", &F::vtmx, 1.1),
    real("VSMX", &F::vsmx, 1.0),
    real("IMX", &F::imx, 0.0),
    real("LINX", &F::linx, 0.05),
    real("RMPCT", &F::rmpct, 100.0),
    integer("OWNER", &F::owner, 1, Role::owner),
    real("SET1", &F::set1, 0.0),
    real("SET2", &F::set2, 0.0),
    integer("VSREF", &F::vsref, 0, Role::data),
    in(between(31, 33), busNumber("REMOT", &F::remot, Role::busReference, Conv::busUnlessZero)),
    in(from(34), busNumber("FCREG", &F::remot, Role::busReference, Conv::busUnlessZero)),
    in(only(35), integer("NREG", &F::nreg, 0, Role::node)),
    in(from(31), text("MNAME", &F::mname, "", Role::nameReference)),
    in(only(34), integer("NREG", &F::nreg, 0, Role::node)),
}));

using M = InductionMachine;
// Rows stand in the order of the fields on the line, so moving one shifts the meaning of every
// field after it. No row is wrapped in a version range, unlike the tail of the FACTS table, so the
// layout is the same for each version. The rows with a Default:: argument take their default from
// the bus or the case, so the 1 beside AREA or the 0.0 beside MBASE is not the whole rule.
constexpr auto kInductionColumns = tableOf(std::to_array<Column<M>>({
    busNumber("I", &M::i, Role::ownBus),
    text("ID", &M::id, "1", Role::identifier),
    integer("ST", &M::stat, 1, Role::status),
    integer("SC", &M::scode, 1, Role::data),
    integer("DC", &M::dcode, 2, Role::data),
    integer("AREA", &M::area, 1, Role::area, Default::busArea),
    integer("ZONE", &M::zone, 1, Role::zone, Default::busZone),
    integer("OWNER", &M::owner, 1, Role::owner, Default::busOwner),
    integer("TC", &M::tcode, 1, Role::data),
    integer("BC", &M::bcode, 1, Role::data),
    real("MBASE", &M::mbase, 0.0, Default::caseSbase),
    real("RATEKV", &M::ratekv, 0.0),
    integer("PC", &M::pcode, 1, Role::data),
    real("PSET", &M::pset, 0.0),
    real("H", &M::h, 1.0),
    real("A", &M::a, 1.0),
    real("B", &M::b, 1.0),
    real("D", &M::d, 1.0),
    real("E", &M::e, 1.0),
    real("RA", &M::ra, 0.0),
    real("XA", &M::xa, 0.0),
    real("XM", &M::xm, 2.5),
    real("R1", &M::r1, 999.0),
    real("X1", &M::x1, 999.0),
    real("R2", &M::r2, 999.0),
    real("X2", &M::x2, 999.0),
    real("X3", &M::x3, 0.0),
    real("E1", &M::e1, 1.0),
    real("SE1", &M::se1, 0.0),
    real("E2", &M::e2, 1.2),
    real("SE2", &M::se2, 0.0),
    real("IA1", &M::ia1, 0.0),
    real("IA2", &M::ia2, 0.0),
    real("XAMULT", &M::xamult, 1.0),
}));

}  // namespace

// The unnamed last argument is ignored, since a device is a single line whose layout comes from
// the table alone.
std::size_t takeFactsDevice(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::facts>(context, f, kFactsColumns);
}

// Uses the table the reader uses, so both agree on the field order. That order depends on the
// version after VSREF: 30 ends there, 31 to 33 go on with REMOT, MNAME, 34 with FCREG, MNAME,
// NREG, and 35 with FCREG, NREG, MNAME.
void writeFactsDevice(LineWriter& w, const FactsDevice& r) { writeRecord(w, r, kFactsColumns); }

std::size_t takeInductionMachine(ReadContext& context, const FieldList& f, std::size_t) {
  // The last argument is given here, while the FACTS reader leaves it at its default, so the two
  // calls are not interchangeable.
  return takeOneLine<Family::inductionMachine>(context, f, kInductionColumns, true);
}

void writeInductionMachine(LineWriter& w, const InductionMachine& r) { writeRecord(w, r, kInductionColumns); }

// One entry, because a device takes one line; a second line would need its own table and entry.
std::vector<LineDescription> describeFactsDevice() { return {describe("record", kFactsColumns)}; }
std::vector<LineDescription> describeInductionMachine() { return {describe("record", kInductionColumns)}; }

// The record is not const, so a visitor can replace a text in place. The role picks the column:
// Role::identifyingText is NAME, Role::nameReference is MNAME.
void textsFactsDevice(FactsDevice& r, Role role, const TextVisitor& visit) { visitTexts(r, kFactsColumns, role, visit); }
// ID is the only text column and has Role::identifier, so other roles match no text here.
void textsInductionMachine(InductionMachine& r, Role role, const TextVisitor& visit) { visitTexts(r, kInductionColumns, role, visit); }

void connectsFactsDevice(const FactsDevice& r, const BusJoiner& join) { connectElement(r, kFactsColumns, join); }
void connectsInductionMachine(const InductionMachine& r, const BusJoiner& join) { connectElement(r, kInductionColumns, join); }

void identityFactsDevice(const FactsDevice& r, Identity& id) { identityOf(r, kFactsColumns, id); }
void identityInductionMachine(const InductionMachine& r, Identity& id) { identityOf(r, kInductionColumns, id); }

// Role::node selects NREG and Role::owner OWNER. The rows REMOT and FCREG share the member remot,
// and both NREG rows share nreg.
void numbersFactsDevice(FactsDevice& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kFactsColumns, role, visit);
}
// Role::area, Role::zone and Role::owner each match one column, while Role::data matches five: SC,
// DC, TC, BC and PC.
void numbersInductionMachine(InductionMachine& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kInductionColumns, role, visit);
}

}  // namespace vavuriv
