// Non-transformer branch records: both end buses move to the new numbering; owners 2
// to 4 are the complete form's.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using R = Column<Branch>;
// Versions 34 and 35 name the branch and give twelve ratings where earlier ones give three.
constexpr auto kBranchColumns = tableOf(std::to_array<R>({
    busNumber("I", &Branch::i, Role::ownBus),
    busNumber("J", &Branch::j, Role::terminal, Conv::controlledBus),
    text("CKT", &Branch::ckt, "1", Role::identifier),
    real("R", &Branch::r, 0.0),
    real("X", &Branch::x, 0.0),
    real("B", &Branch::b, 0.0),
    in(from(34), text("NAME", &Branch::name, "", Role::identifyingText)),
    in(from(34), real("RATE1", &Branch::ratea, 0.0)),
    in(from(34), real("RATE2", &Branch::rateb, 0.0)),
    in(from(34), real("RATE3", &Branch::ratec, 0.0)),
    in(from(34), real("RATE4", &Branch::rate4, 0.0)),
    in(from(34), real("RATE5", &Branch::rate5, 0.0)),
    in(from(34), real("RATE6", &Branch::rate6, 0.0)),
    in(from(34), real("RATE7", &Branch::rate7, 0.0)),
    in(from(34), real("RATE8", &Branch::rate8, 0.0)),
    in(from(34), real("RATE9", &Branch::rate9, 0.0)),
    in(from(34), real("RATE10", &Branch::rate10, 0.0)),
    in(from(34), real("RATE11", &Branch::rate11, 0.0)),
    in(from(34), real("RATE12", &Branch::rate12, 0.0)),
    in(upTo(33), real("RATEA", &Branch::ratea, 0.0)),
    in(upTo(33), real("RATEB", &Branch::rateb, 0.0)),
    in(upTo(33), real("RATEC", &Branch::ratec, 0.0)),
    real("GI", &Branch::gi, 0.0),
    real("BI", &Branch::bi, 0.0),
    real("GJ", &Branch::gj, 0.0),
    real("BJ", &Branch::bj, 0.0),
    in(upTo(33), integer("ST", &Branch::st, 1, Role::status)),
    in(from(34), integer("STAT", &Branch::st, 1, Role::status)),
    in(from(31), integer("MET", &Branch::met, 1, Role::data)),
    real("LEN", &Branch::len, 0.0),
    integer("O1", &Branch::o1, 1, Role::owner, Default::busOwner),
    real("F1", &Branch::f1, 1.0),
    completeOnly(integer("O2", &Branch::o2, 0, Role::owner), DroppedData::nonZero),
    completeOnly(real("F2", &Branch::f2, 1.0)),
    completeOnly(integer("O3", &Branch::o3, 0, Role::owner)),
    completeOnly(real("F3", &Branch::f3, 1.0)),
    completeOnly(integer("O4", &Branch::o4, 0, Role::owner)),
    completeOnly(real("F4", &Branch::f4, 1.0)),
}));

}  // namespace

std::size_t takeBranch(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::branch>(context, f, kBranchColumns, true);
}

void writeBranch(LineWriter& w, const Branch& r) { writeRecord(w, r, kBranchColumns); }

std::vector<LineDescription> describeBranch() { return {describe("record", kBranchColumns)}; }

void textsBranch(Branch& r, Role role, const TextVisitor& visit) { visitTexts(r, kBranchColumns, role, visit); }

void connectsBranch(const Branch& r, const BusJoiner& join) { connectElement(r, kBranchColumns, join); }

void identityBranch(const Branch& r, Identity& id) { identityOf(r, kBranchColumns, id); }

void numbersBranch(Branch& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kBranchColumns, role, visit);
}

}  // namespace vavuriv
