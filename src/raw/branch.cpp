// Non-transformer branch records: both end buses move to the new numbering; owners 2
// to 4 are not carried over.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using R = Column<Branch>;
constexpr std::array<R, 18> kBranchColumns{{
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
}};

constexpr std::size_t kO2 = 18;

}  // namespace

void VELT::takeBranch(const FieldList& f) {
  Branch r{};
  RowContext ctx{*this, Family::branch, f.empty() ? 0 : toInt(f.cstr(0))};
  readColumns<Branch>(r, kBranchColumns, f, ctx);
  if (f.size() > kO2 && toInt(f.cstr(kO2)) != 0) ++readStats_.droppedBranches;
  vpBranch.push_back(std::move(r));
}

void VELT::readRawBranchData(std::string line) { takeBranch(scan(line)); }

void writeBranch(LineWriter& w, const Branch& r) { writeRecord(w, r, kBranchColumns); }

}  // namespace vavuriv
