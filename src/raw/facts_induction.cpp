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
constexpr auto kFactsColumns = std::to_array<Column<F>>({
    text(&F::name, ""),
    busNumber(&F::i),
    busNumber(&F::j, Conv::busUnlessZero),
    integer(&F::mode, 1),
    real(&F::pdes, 0.0),
    real(&F::qdes, 0.0),
    real(&F::vset, 1.0),
    real(&F::shmx, 9999.0),
    real(&F::trmx, 9999.0),
    real(&F::vtmn, 0.9),
    real(&F::vtmx, 1.1),
    real(&F::vsmx, 1.0),
    real(&F::imx, 0.0),
    real(&F::linx, 0.05),
    real(&F::rmpct, 100.0),
    integer(&F::owner, 1),
    real(&F::set1, 0.0),
    real(&F::set2, 0.0),
    integer(&F::vsref, 0),
    busNumber(&F::remot, Conv::busUnlessZero),
    text(&F::mname, ""),
});

using M = InductionMachine;
constexpr auto kInductionColumns = std::to_array<Column<M>>({
    busNumber(&M::i),
    text(&M::id, "1"),
    integer(&M::stat, 1),
    integer(&M::scode, 1),
    integer(&M::dcode, 2),
    integer(&M::area, 1, Default::busArea),
    integer(&M::zone, 1, Default::busZone),
    integer(&M::owner, 1, Default::busOwner),
    integer(&M::tcode, 1),
    integer(&M::bcode, 1),
    real(&M::mbase, 0.0, Default::caseSbase),
    real(&M::ratekv, 0.0),
    integer(&M::pcode, 1),
    real(&M::pset, 0.0),
    real(&M::h, 1.0),
    real(&M::a, 1.0),
    real(&M::b, 1.0),
    real(&M::d, 1.0),
    real(&M::e, 1.0),
    real(&M::ra, 0.0),
    real(&M::xa, 0.0),
    real(&M::xm, 2.5),
    real(&M::r1, 999.0),
    real(&M::x1, 999.0),
    real(&M::r2, 999.0),
    real(&M::x2, 999.0),
    real(&M::x3, 0.0),
    real(&M::e1, 1.0),
    real(&M::se1, 0.0),
    real(&M::e2, 1.2),
    real(&M::se2, 0.0),
    real(&M::ia1, 0.0),
    real(&M::ia2, 0.0),
    real(&M::xamult, 1.0),
});

}  // namespace

std::size_t takeFactsDevice(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::facts>(context, f, kFactsColumns);
}

void writeFactsDevice(LineWriter& w, const FactsDevice& r) { writeRecord(w, r, kFactsColumns); }

std::size_t takeInductionMachine(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::inductionMachine>(context, f, kInductionColumns, true);
}

void writeInductionMachine(LineWriter& w, const InductionMachine& r) { writeRecord(w, r, kInductionColumns); }

}  // namespace vavuriv
