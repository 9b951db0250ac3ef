// Non-transformer branch records: both end buses move to the new numbering; owners 2
// to 4 are the complete form's.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using R = Column<Branch>;
constexpr auto kBranchColumns = std::to_array<R>({
    busNumber(&Branch::i),
    busNumber(&Branch::j),
    text(&Branch::ckt, "1"),
    real(&Branch::r, 0.0),
    real(&Branch::x, 0.0),
    real(&Branch::b, 0.0),
    real(&Branch::ratea, 0.0),
    real(&Branch::rateb, 0.0),
    real(&Branch::ratec, 0.0),
    real(&Branch::gi, 0.0),
    real(&Branch::bi, 0.0),
    real(&Branch::gj, 0.0),
    real(&Branch::bj, 0.0),
    integer(&Branch::st, 1),
    integer(&Branch::met, 1),
    real(&Branch::len, 0.0),
    integer(&Branch::o1, 1, Default::busOwner),
    real(&Branch::f1, 1.0),
    completeOnly(integer(&Branch::o2, 0), DroppedData::nonZero),
    completeOnly(real(&Branch::f2, 1.0)),
    completeOnly(integer(&Branch::o3, 0)),
    completeOnly(real(&Branch::f3, 1.0)),
    completeOnly(integer(&Branch::o4, 0)),
    completeOnly(real(&Branch::f4, 1.0)),
});

}  // namespace

std::size_t takeBranch(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::branch>(context, f, kBranchColumns, true);
}

void writeBranch(LineWriter& w, const Branch& r) { writeRecord(w, r, kBranchColumns); }

}  // namespace vavuriv
