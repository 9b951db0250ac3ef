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

constexpr auto kLine1 = tableOf(std::to_array<X>({
    busNumber("I", &Xfmr::i, Role::ownBus),
    busNumber("J", &Xfmr::j, Role::terminal),
    busNumber("K", &Xfmr::k, Role::terminal, Conv::busUnlessZero),  // 0: two windings
    text("CKT", &Xfmr::ckt, "1", Role::identifier),
    integer("CW", &Xfmr::cw, 1, Role::data),
    integer("CZ", &Xfmr::cz, 1, Role::data),
    integer("CM", &Xfmr::cm, 1, Role::data),
    real("MAG1", &Xfmr::mag1, 0.0),
    real("MAG2", &Xfmr::mag2, 0.0),
    integer("NMETR", &Xfmr::nmetr, 2, Role::data),
    text("NAME", &Xfmr::name, "            ", Role::identifyingText),
    integer("STAT", &Xfmr::stat, 1, Role::status),
    integer("O1", &Xfmr::o1, 1, Role::owner, Default::busOwner),
    real("F1", &Xfmr::f1, 1.0),
    completeOnly(integer("O2", &Xfmr::o2, 0, Role::owner), DroppedData::nonZero),
    completeOnly(real("F2", &Xfmr::f2, 1.0)),
    completeOnly(integer("O3", &Xfmr::o3, 0, Role::owner)),
    completeOnly(real("F3", &Xfmr::f3, 1.0)),
    completeOnly(integer("O4", &Xfmr::o4, 0, Role::owner)),
    completeOnly(real("F4", &Xfmr::f4, 1.0)),
    in(from(33), completeOnly(text("VECGRP", &Xfmr::vecgrp, "            ", Role::data), DroppedData::nonBlank)),
    in(from(34), integer("ZCOD", &Xfmr::zcod, 0, Role::data)),
}));

// Line 2 of a three-winding transformer; a two-winding one has its first three columns.
constexpr auto kLine2 = tableOf(std::to_array<X>({
    real("R1-2", &Xfmr::r1_2, 0.0),
    real("X1-2", &Xfmr::x1_2, 0.0),
    real("SBASE1-2", &Xfmr::sbase1_2, 0.0, Default::caseSbase),
    real("R2-3", &Xfmr::r2_3, 0.0),
    real("X2-3", &Xfmr::x2_3, 0.0),
    real("SBASE2-3", &Xfmr::sbase2_3, 0.0, Default::caseSbase),
    real("R3-1", &Xfmr::r3_1, 0.0),
    real("X3-1", &Xfmr::x3_1, 0.0),
    real("SBASE3-1", &Xfmr::sbase3_1, 0.0, Default::caseSbase),
    real("VMSTAR", &Xfmr::vmstar, 1.0),
    real("ANSTAR", &Xfmr::anstar, 0.0),
}));
constexpr std::size_t kLine2TwoWinding = 3;

// A winding line. Versions 34 and 35 give twelve ratings where earlier ones give three,
// and the node the tap controls: last in version 34, after CONT in version 35.
#define VAVURIV_RATING(n, k) in(from(34), real("RATE" #n "-" #k, &Xfmr::rate##n##_##k, 0.0))
#define VAVURIV_WINDING(n)                                                                               \
  tableOf(std::to_array<X>(                                                                              \
      {windingRatio("WINDV" #n, &Xfmr::windv##n, n), real("NOMV" #n, &Xfmr::nomv##n, 0.0),                 \
       real("ANG" #n, &Xfmr::ang##n, 0.0), in(from(34), real("RATE" #n "-1", &Xfmr::rata##n, 0.0)),        \
       in(from(34), real("RATE" #n "-2", &Xfmr::ratb##n, 0.0)),                                            \
       in(from(34), real("RATE" #n "-3", &Xfmr::ratc##n, 0.0)), VAVURIV_RATING(n, 4), VAVURIV_RATING(n, 5), \
       VAVURIV_RATING(n, 6), VAVURIV_RATING(n, 7), VAVURIV_RATING(n, 8), VAVURIV_RATING(n, 9),              \
       VAVURIV_RATING(n, 10), VAVURIV_RATING(n, 11), VAVURIV_RATING(n, 12),                                \
       in(upTo(33), real("RATA" #n, &Xfmr::rata##n, 0.0)), in(upTo(33), real("RATB" #n, &Xfmr::ratb##n, 0.0)), \
       in(upTo(33), real("RATC" #n, &Xfmr::ratc##n, 0.0)), integer("COD" #n, &Xfmr::cod##n, 0, Role::data),  \
       busNumber("CONT" #n, &Xfmr::cont##n, Role::signedBus, Conv::controlledBus),                         \
       in(only(35), integer("NOD" #n, &Xfmr::nod##n, 0, Role::node)), real("RMA" #n, &Xfmr::rma##n, 1.1),  \
       real("RMI" #n, &Xfmr::rmi##n, 0.9), real("VMA" #n, &Xfmr::vma##n, 1.1),                             \
       real("VMI" #n, &Xfmr::vmi##n, 0.9), integer("NTP" #n, &Xfmr::ntp##n, 33, Role::data),                \
       integer("TAB" #n, &Xfmr::tab##n, 0, Role::tableNumber), real("CR" #n, &Xfmr::cr##n, 0.0),            \
       real("CX" #n, &Xfmr::cx##n, 0.0), in(from(31), real("CNXA" #n, &Xfmr::cnxa##n, 0.0)),                \
       in(only(34), integer("NOD" #n, &Xfmr::nod##n, 0, Role::node))}))
constexpr auto kWinding1 = VAVURIV_WINDING(1);
constexpr auto kWinding2 = VAVURIV_WINDING(2);
constexpr auto kWinding3 = VAVURIV_WINDING(3);
#undef VAVURIV_WINDING
#undef VAVURIV_RATING
// Line 4 of a two-winding transformer: WINDV2 and NOMV2, the first two winding columns.
constexpr std::size_t kLine4TwoWinding = 2;

using WindingColumns = decltype(kWinding1);
constexpr bool sameShape(const WindingColumns& a, const WindingColumns& b) {
  for (std::size_t k = 0; k < a.all.size(); ++k) {
    const X& p = a.all[k];
    const X& q = b.all[k];
    if (p.conv != q.conv || p.dflt != q.dflt || (p.ip == nullptr) != (q.ip == nullptr) ||
        (p.dp == nullptr) != (q.dp == nullptr) || p.versions != q.versions || p.role != q.role)
      return false;
    if (p.dflt != Default::windingBaseKv && p.number != q.number) return false;
  }
  return true;
}
static_assert(sameShape(kWinding1, kWinding2) && sameShape(kWinding1, kWinding3),
              "the three winding lines have the same columns");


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
    if (readLine(*x, kLine1, f, ctx)) context.countDropped(Family::xfmr);
    list.push_back(std::move(x));
    return linesOf(*list.back());
  }
  if (list.empty()) return 1;
  Xfmr& x = *list.back();
  RowContext ctx{context, Family::xfmr, originalBuses[0], x.cw};
  const bool three = x.threeWinding();
  const int v = context.version();
  const bool complete = context.form() == CaseForm::complete;
  switch (line) {
    case 1:
      readColumns<Xfmr>(x, kLine2.read(v, complete).first(three ? kLine2.all.size() : kLine2TwoWinding), f, ctx);
      break;
    case 2: readLine(x, kWinding1, f, ctx); break;
    case 3:
      if (three) {
        readLine(x, kWinding2, f, ctx);
      } else {
        readColumns<Xfmr>(x, kWinding2.read(v, complete).first(kLine4TwoWinding), f, ctx);
      }
      break;
    case 4:
      if (three) readLine(x, kWinding3, f, ctx);
      break;
    default: break;
  }
  return linesOf(x);
}

void writeXfmr(LineWriter& w, const Xfmr& r) {
  writeRecord(w, r, kLine1);
  const bool three = r.threeWinding();
  writeColumns<Xfmr>(w, r, writtenColumns(kLine2, w).first(three ? kLine2.all.size() : kLine2TwoWinding));
  w.endLine();
  writeRecord(w, r, kWinding1);
  if (!three) {
    writeColumns<Xfmr>(w, r, writtenColumns(kWinding2, w).first(kLine4TwoWinding));
    w.endLine();
    return;
  }
  writeRecord(w, r, kWinding2);
  writeRecord(w, r, kWinding3);
}

std::vector<LineDescription> describeXfmr() {
  return {describe("line 1", kLine1), describe("line 2", kLine2), describe("winding 1", kWinding1),
          describe("winding 2", kWinding2), describe("winding 3", kWinding3)};
}

void textsXfmr(Xfmr& r, Role role, const TextVisitor& visit) { visitTexts(r, kLine1, role, visit); }

// STAT 1: every winding in service, joined through the star point; with three windings
// 2, 3, 4: winding 2, 3 or 1 out, the other two joined; 0 (or anything else): none.
void connectsXfmr(const Xfmr& t, const BusJoiner& join) {
  if (!t.threeWinding()) {
    if (t.stat == 1) join(t.i, t.j);
    return;
  }
  switch (t.stat) {
    case 1:
      join(t.i, t.j);
      join(t.i, t.k);
      break;
    case 2: join(t.i, t.k); break;
    case 3: join(t.i, t.j); break;
    case 4: join(t.j, t.k); break;
    default: break;
  }
}

void identityXfmr(const Xfmr& r, Identity& id) { identityOf(r, kLine1, id); }

void numbersXfmr(Xfmr& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kLine1, role, visit);
  visitNumbers(r, kLine2, role, visit);
  visitNumbers(r, kWinding1, role, visit);
  visitNumbers(r, kWinding2, role, visit);
  visitNumbers(r, kWinding3, role, visit);
}

}  // namespace vavuriv
