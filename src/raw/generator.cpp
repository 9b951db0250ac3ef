// Generator records: the machine's bus and its regulated bus move to the new numbering;
// columns 21 to 28 (second to fourth owners, WMOD, WPF) are the complete form's.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

// Version 34 has NREG last; version 35 after IREG, and BASLOD after PB.
constexpr auto kGeneratorColumns = tableOf(std::to_array<Column<Generator>>({
    busNumber("I", &Generator::i, Role::ownBus),
    text("ID", &Generator::id, "1", Role::identifier),
    real("PG", &Generator::pg, 0.0),
    real("QG", &Generator::qg, 0.0),
    real("QT", &Generator::qt, 9999.0),
    real("QB", &Generator::qb, -9999.0),
    real("VS", &Generator::vs, 1.0),
    busNumber("IREG", &Generator::ireg, Role::busReference, Conv::busUnlessZero),
    in(only(35), integer("NREG", &Generator::nreg, 0, Role::node)),
    real("MBASE", &Generator::mbase, 0.0, Default::caseSbase),
    real("ZR", &Generator::zr, 0.0),
    real("ZX", &Generator::zx, 1.0),
    real("RT", &Generator::rt, 0.0),
    real("XT", &Generator::xt, 0.0),
    real("GTAP", &Generator::gtap, 1.0),
    integer("STAT", &Generator::stat, 1, Role::status),
    real("RMPCT", &Generator::rmpct, 100.0),
    real("PT", &Generator::pt, 9999.0),
    real("PB", &Generator::pb, -9999.0),
    in(only(35), integer("BASLOD", &Generator::baslod, 0, Role::data)),
    integer("O1", &Generator::o1, 1, Role::owner, Default::busOwner),
    real("F1", &Generator::f1, 1.0),
    completeOnly(integer("O2", &Generator::o2, 0, Role::owner), DroppedData::nonZero),
    completeOnly(real("F2", &Generator::f2, 1.0)),
    completeOnly(integer("O3", &Generator::o3, 0, Role::owner)),
    completeOnly(real("F3", &Generator::f3, 1.0)),
    completeOnly(integer("O4", &Generator::o4, 0, Role::owner)),
    completeOnly(real("F4", &Generator::f4, 1.0)),
    in(from(31), completeOnly(integer("WMOD", &Generator::wmod, 0, Role::data), DroppedData::nonZero)),
    in(from(31), completeOnly(real("WPF", &Generator::wpf, 1.0), DroppedData::notOne)),
    in(only(34), integer("NREG", &Generator::nreg, 0, Role::node)),
}));

}  // namespace

std::size_t takeGenerator(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::generator>(context, f, kGeneratorColumns, true);
}

void writeGenerator(LineWriter& w, const Generator& r) { writeRecord(w, r, kGeneratorColumns); }

std::vector<LineDescription> describeGenerator() { return {describe("record", kGeneratorColumns)}; }

void textsGenerator(Generator& r, Role role, const TextVisitor& visit) { visitTexts(r, kGeneratorColumns, role, visit); }

void connectsGenerator(const Generator& r, const BusJoiner& join) { connectElement(r, kGeneratorColumns, join); }

void identityGenerator(const Generator& r, Identity& id) { identityOf(r, kGeneratorColumns, id); }

void numbersGenerator(Generator& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kGeneratorColumns, role, visit);
}

}  // namespace vavuriv
