// Transformer records: four lines for two windings (K is 0), five for three. I, J, a K
// that is not 0, and every controlled bus CONTn move to the new numbering (a negative
// CONTn names bus |CONTn|: its magnitude moves and its sign stays). Owners 2 to 4 and
// the vector group of line 1 are the complete form's. The lines after the first are taken
// by count, whatever they begin with.
#include <algorithm>
#include <array>
#include <new>

#include "raw/columns.h"
#include "raw/families.h"
#include "util/memory.h"

namespace vavuriv {

namespace {

using X = Column<Xfmr>;

constexpr auto kLine1 = std::to_array<X>({
    busNumber(&Xfmr::i),
    busNumber(&Xfmr::j),
    busNumber(&Xfmr::k, Conv::busUnlessZero),  // 0: two windings
    text(&Xfmr::ckt, "1"),
    integer(&Xfmr::cw, 1),
    integer(&Xfmr::cz, 1),
    integer(&Xfmr::cm, 1),
    real(&Xfmr::mag1, 0.0),
    real(&Xfmr::mag2, 0.0),
    integer(&Xfmr::nmetr, 2),
    text(&Xfmr::name, "            "),
    integer(&Xfmr::stat, 1),
    integer(&Xfmr::o1, 1, Default::busOwner),
    real(&Xfmr::f1, 1.0),
    completeOnly(integer(&Xfmr::o2, 0), DroppedData::nonZero),
    completeOnly(real(&Xfmr::f2, 1.0)),
    completeOnly(integer(&Xfmr::o3, 0)),
    completeOnly(real(&Xfmr::f3, 1.0)),
    completeOnly(integer(&Xfmr::o4, 0)),
    completeOnly(real(&Xfmr::f4, 1.0)),
    completeOnly(text(&Xfmr::vecgrp, "            "), DroppedData::nonBlank),
});

// Line 2 of a three-winding transformer; a two-winding one has its first three columns.
constexpr auto kLine2 = std::to_array<X>({
    real(&Xfmr::r1_2, 0.0),
    real(&Xfmr::x1_2, 0.0),
    real(&Xfmr::sbase1_2, 0.0, Default::caseSbase),
    real(&Xfmr::r2_3, 0.0),
    real(&Xfmr::x2_3, 0.0),
    real(&Xfmr::sbase2_3, 0.0, Default::caseSbase),
    real(&Xfmr::r3_1, 0.0),
    real(&Xfmr::x3_1, 0.0),
    real(&Xfmr::sbase3_1, 0.0, Default::caseSbase),
    real(&Xfmr::vmstar, 1.0),
    real(&Xfmr::anstar, 0.0),
});
constexpr std::size_t kLine2TwoWinding = 3;

#define VAVURIV_WINDING(n)                                                                              \
  std::to_array<X>({windingRatio(&Xfmr::windv##n, n), real(&Xfmr::nomv##n, 0.0), real(&Xfmr::ang##n, 0.0), \
                    real(&Xfmr::rata##n, 0.0), real(&Xfmr::ratb##n, 0.0), real(&Xfmr::ratc##n, 0.0),       \
                    integer(&Xfmr::cod##n, 0), busNumber(&Xfmr::cont##n, Conv::controlledBus),             \
                    real(&Xfmr::rma##n, 1.1), real(&Xfmr::rmi##n, 0.9), real(&Xfmr::vma##n, 1.1),          \
                    real(&Xfmr::vmi##n, 0.9), integer(&Xfmr::ntp##n, 33), integer(&Xfmr::tab##n, 0),       \
                    real(&Xfmr::cr##n, 0.0), real(&Xfmr::cx##n, 0.0), real(&Xfmr::cnxa##n, 0.0)})
constexpr auto kWinding1 = VAVURIV_WINDING(1);
constexpr auto kWinding2 = VAVURIV_WINDING(2);
constexpr auto kWinding3 = VAVURIV_WINDING(3);
#undef VAVURIV_WINDING
// Line 4 of a two-winding transformer: WINDV2 and NOMV2, the first two winding columns.
constexpr std::size_t kLine4TwoWinding = 2;

using WindingColumns = decltype(kWinding1);
constexpr bool sameShape(const WindingColumns& a, const WindingColumns& b) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].conv != b[k].conv || a[k].dflt != b[k].dflt || (a[k].ip == nullptr) != (b[k].ip == nullptr) ||
        (a[k].dp == nullptr) != (b[k].dp == nullptr))
      return false;
    if (a[k].dflt != Default::windingBaseKv && a[k].number != b[k].number) return false;
  }
  return true;
}
static_assert(sameShape(kWinding1, kWinding2) && sameShape(kWinding1, kWinding3),
              "the three winding lines have the same columns");

const WindingColumns& winding(int n) { return n == 1 ? kWinding1 : n == 2 ? kWinding2 : kWinding3; }

// Lines of a record: four for two windings, five for three.
std::size_t linesOf(const Xfmr& x) { return x.threeWinding() ? 5 : 4; }

}  // namespace

// Transformer records are made in blocks, one allocation for many; every record's
// shared_ptr shares the ownership of its block, so a record lives as long as any
// container that lists it.
struct XfmrBlock {
  explicit XfmrBlock(std::size_t n)
      : capacity(n), records(static_cast<Xfmr*>(::operator new(n * sizeof(Xfmr)))) {
    adviseHugePages(records, n * sizeof(Xfmr));
  }
  ~XfmrBlock() {
    for (std::size_t k = 0; k < used; ++k) records[k].~Xfmr();
    ::operator delete(records);
  }
  XfmrBlock(const XfmrBlock&) = delete;
  XfmrBlock& operator=(const XfmrBlock&) = delete;

  const std::size_t capacity;
  std::size_t used = 0;
  Xfmr* const records;
};

std::size_t takeXfmr(ReadContext& context, const FieldList& f, std::size_t line) {
  auto& list = context.list<Family::xfmr>();
  std::array<int, 3>& originalBuses = context.recordBuses();
  if (line == 0) {
    for (std::size_t k = 0; k < 3; ++k) originalBuses[k] = k < f.size() ? toInt(f.cstr(k)) : 0;
    std::shared_ptr<XfmrBlock>& block = context.xfmrBlock();
    if (!block || block->used == block->capacity) {
      // A further block only when the first count fell short, as large as the last.
      const std::size_t last = block ? block->capacity : 0;
      block = std::make_shared<XfmrBlock>(std::max<std::size_t>({context.expected(Family::xfmr), last, 64}));
    }
    std::shared_ptr<Xfmr> x(block, new (block->records + block->used) Xfmr());
    ++block->used;
    RowContext ctx{context, Family::xfmr, originalBuses[0]};
    if (readColumns<Xfmr>(*x, readColumnsOf(kLine1, context.form() == CaseForm::complete), f, ctx)) context.countDropped(Family::xfmr);
    list.push_back(std::move(x));
    return linesOf(*list.back());
  }
  if (list.empty()) return 1;
  Xfmr& x = *list.back();
  RowContext ctx{context, Family::xfmr, originalBuses[0], x.cw};
  const bool three = x.threeWinding();
  std::span<const X> cols;
  switch (line) {
    case 1: cols = three ? std::span<const X>(kLine2) : std::span<const X>(kLine2).first(kLine2TwoWinding); break;
    case 2: cols = kWinding1; break;
    case 3: cols = three ? std::span<const X>(kWinding2) : std::span<const X>(kWinding2).first(kLine4TwoWinding); break;
    case 4:
      if (!three) return linesOf(x);
      cols = kWinding3;
      break;
    default: return linesOf(x);
  }
  readColumns<Xfmr>(x, cols, f, ctx);
  return linesOf(x);
}

void writeXfmr(LineWriter& w, const Xfmr& r) {
  writeColumns<Xfmr>(w, r, writtenColumns(kLine1, w.completeForm()));
  w.endLine();
  const bool three = r.threeWinding();
  writeColumns<Xfmr>(w, r, three ? std::span<const X>(kLine2) : std::span<const X>(kLine2).first(kLine2TwoWinding));
  w.endLine();
  writeColumns<Xfmr>(w, r, winding(1));
  w.endLine();
  if (!three) {
    writeColumns<Xfmr>(w, r, std::span<const X>(kWinding2).first(kLine4TwoWinding));
    w.endLine();
    return;
  }
  for (int n = 2; n <= 3; ++n) {
    writeColumns<Xfmr>(w, r, winding(n));
    w.endLine();
  }
}

}  // namespace vavuriv
