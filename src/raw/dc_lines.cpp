// Two-terminal DC and VSC DC line records, three lines each: the line's own data, then
// one line per converter (the rectifier and the inverter, or converters 1 and 2).
// Every AC bus they name moves to the new numbering: a converter bus (IPR, IPI, IBUS),
// and where it is not 0 (0: none, or the converter's own bus) a firing angle measuring
// bus (ICR, ICI), the buses of a controlling transformer (IFR, ITR, IFI, ITI) and the
// bus a VSC converter regulates (REMOT). Columns without a RAW default read 0.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

constexpr std::size_t kLines = 3;

// Version 30 numbers the line where later ones name it: the number is read as its name.
constexpr auto kTwoTerminalLine1 = tableOf(std::to_array<Column<TwoTerminalDc>>({
    text("NAME", &TwoTerminalDc::name, "", Role::identifyingText),
    integer("MDC", &TwoTerminalDc::mdc, 0, Role::status),
    real("RDC", &TwoTerminalDc::rdc, 0.0),
    real("SETVL", &TwoTerminalDc::setvl, 0.0),
    real("VSCHD", &TwoTerminalDc::vschd, 0.0),
    real("VCMOD", &TwoTerminalDc::vcmod, 0.0),
    real("RCOMP", &TwoTerminalDc::rcomp, 0.0),
    real("DELTI", &TwoTerminalDc::delti, 0.0),
    text("METER", &TwoTerminalDc::meter, "I", Role::data),
    real("DCVMIN", &TwoTerminalDc::dcvmin, 0.0),
    integer("CCCITMX", &TwoTerminalDc::cccitmx, 20, Role::data),
    real("CCCACC", &TwoTerminalDc::cccacc, 1.0),
}));
// The rectifier's line and the inverter's have the same columns (named here as the
// rectifier's). The node of the measuring bus stands last in version 34, after it in 35.
using E = Column<TwoTerminalDcEnd>;
#define VAVURIV_DC_END(s)                  \
  tableOf(std::to_array<E>({               \
      busNumber("IP" s, &TwoTerminalDcEnd::ip, Role::ownBus), \
      integer("NB" s, &TwoTerminalDcEnd::nb, 0, Role::data), \
      real("ANMX" s, &TwoTerminalDcEnd::anmx, 0.0), \
      real("ANMN" s, &TwoTerminalDcEnd::anmn, 0.0), \
      real("RC" s, &TwoTerminalDcEnd::rc, 0.0), \
      real("XC" s, &TwoTerminalDcEnd::xc, 0.0), \
      real("EBAS" s, &TwoTerminalDcEnd::ebas, 0.0), \
      real("TR" s, &TwoTerminalDcEnd::tr, 1.0), \
      real("TAP" s, &TwoTerminalDcEnd::tap, 1.0), \
      real("TMX" s, &TwoTerminalDcEnd::tmx, 1.5), \
      real("TMN" s, &TwoTerminalDcEnd::tmn, 0.51), \
      real("STP" s, &TwoTerminalDcEnd::stp, 0.00625), \
      busNumber("IC" s, &TwoTerminalDcEnd::ic, Role::busReference, Conv::busUnlessZero), \
      in(only(35), integer("ND" s, &TwoTerminalDcEnd::nd, 0, Role::node)), \
      busNumber("IF" s, &TwoTerminalDcEnd::ifrom, Role::busReference, Conv::busUnlessZero), \
      busNumber("IT" s, &TwoTerminalDcEnd::ito, Role::busReference, Conv::busUnlessZero), \
      text("ID" s, &TwoTerminalDcEnd::id, "1", Role::identifier), \
      real("XCAP" s, &TwoTerminalDcEnd::xcap, 0.0), \
      in(only(34), integer("ND" s, &TwoTerminalDcEnd::nd, 0, Role::node)), \
  }))
constexpr auto kTwoTerminalEnd = VAVURIV_DC_END("R");
constexpr auto kTwoTerminalInverter = VAVURIV_DC_END("I");
#undef VAVURIV_DC_END

constexpr auto kVscLine1 = tableOf(std::to_array<Column<VscDc>>({
    text("NAME", &VscDc::name, "", Role::identifyingText),
    integer("MDC", &VscDc::mdc, 1, Role::status),
    real("RDC", &VscDc::rdc, 0.0),
    integer("O1", &VscDc::o1, 1, Role::owner),
    real("F1", &VscDc::f1, 1.0),
    integer("O2", &VscDc::o2, 0, Role::owner),
    real("F2", &VscDc::f2, 1.0),
    integer("O3", &VscDc::o3, 0, Role::owner),
    real("F3", &VscDc::f3, 1.0),
    integer("O4", &VscDc::o4, 0, Role::owner),
    real("F4", &VscDc::f4, 1.0),
}));

// The regulated bus is REMOT until version 33, VSREG after; its node NREG stands last in
// version 34, before RMPCT in 35.
using C = Column<VscConverter>;
constexpr auto kVscConverter = tableOf(std::to_array<C>({
    busNumber("IBUS", &VscConverter::ibus, Role::ownBus),
    integer("TYPE", &VscConverter::type, 0, Role::data),
    integer("MODE", &VscConverter::mode, 1, Role::data),
    real("DCSET", &VscConverter::dcset, 0.0),
    real("ACSET", &VscConverter::acset, 1.0),
    real("ALOSS", &VscConverter::aloss, 0.0),
    real("BLOSS", &VscConverter::bloss, 0.0),
    real("MINLOSS", &VscConverter::minloss, 0.0),
    real("SMAX", &VscConverter::smax, 0.0),
    real("IMAX", &VscConverter::imax, 0.0),
    real("PWF", &VscConverter::pwf, 1.0),
    real("MAXQ", &VscConverter::maxq, 9999.0),
    real("MINQ", &VscConverter::minq, -9999.0),
    in(upTo(33), busNumber("REMOT", &VscConverter::remot, Role::busReference, Conv::busUnlessZero)),
    in(from(34), busNumber("VSREG", &VscConverter::remot, Role::busReference, Conv::busUnlessZero)),
    in(only(35), integer("NREG", &VscConverter::nreg, 0, Role::node)),
    real("RMPCT", &VscConverter::rmpct, 100.0),
    in(only(34), integer("NREG", &VscConverter::nreg, 0, Role::node)),
}));

// Line 0 starts a record of family F with the table of its first line; lines 1 and 2
// fill the converter that `converter` picks with the converter table.
template <Family F, class First, class Sub, std::size_t N, std::size_t M>
std::size_t takeThreeLines(ReadContext& context, const FieldList& f, std::size_t line,
                           const ColumnTable<First, N>& firstLine, const ColumnTable<Sub, M>& sub,
                           Sub& (*converter)(First&, std::size_t)) {
  auto& list = context.list<F>();
  RowContext ctx{context, F};
  if (line == 0) {
    First r{};
    readLine(r, firstLine, f, ctx);
    list.push_back(std::move(r));
    return kLines;
  }
  if (list.empty() || line >= kLines) return kLines;
  readLine(converter(list.back(), line), sub, f, ctx);
  return kLines;
}

TwoTerminalDcEnd& twoTerminalEnd(TwoTerminalDc& r, std::size_t line) { return line == 1 ? r.rectifier : r.inverter; }
VscConverter& vscConverter(VscDc& r, std::size_t line) { return line == 1 ? r.converter1 : r.converter2; }

}  // namespace

std::size_t takeTwoTerminalDc(ReadContext& context, const FieldList& f, std::size_t line) {
  return takeThreeLines<Family::twoTerminalDc>(context, f, line, kTwoTerminalLine1, kTwoTerminalEnd, twoTerminalEnd);
}

void writeTwoTerminalDc(LineWriter& w, const TwoTerminalDc& r) {
  writeRecord(w, r, kTwoTerminalLine1);
  writeRecord(w, r.rectifier, kTwoTerminalEnd);
  writeRecord(w, r.inverter, kTwoTerminalInverter);
}

std::size_t takeVscDc(ReadContext& context, const FieldList& f, std::size_t line) {
  return takeThreeLines<Family::vscDc>(context, f, line, kVscLine1, kVscConverter, vscConverter);
}

void writeVscDc(LineWriter& w, const VscDc& r) {
  writeRecord(w, r, kVscLine1);
  for (const VscConverter* c : {&r.converter1, &r.converter2}) writeRecord(w, *c, kVscConverter);
}

std::vector<LineDescription> describeTwoTerminalDc() {
  return {describe("line 1", kTwoTerminalLine1), describe("rectifier", kTwoTerminalEnd),
          describe("inverter", kTwoTerminalInverter)};
}
std::vector<LineDescription> describeVscDc() {
  return {describe("line 1", kVscLine1), describe("converter 1", kVscConverter),
          describe("converter 2", kVscConverter)};
}

void textsTwoTerminalDc(TwoTerminalDc& r, Role role, const TextVisitor& visit) {
  visitTexts(r, kTwoTerminalLine1, role, visit);
  visitTexts(r.rectifier, kTwoTerminalEnd, role, visit);
  visitTexts(r.inverter, kTwoTerminalInverter, role, visit);
}
void textsVscDc(VscDc& r, Role role, const TextVisitor& visit) { visitTexts(r, kVscLine1, role, visit); }

// A DC line in service (MDC not 0) joins its converters' AC buses, when DC lines connect.
void connectsTwoTerminalDc(const TwoTerminalDc& d, const BusJoiner& join) {
  if (join.dcLinesConnect && d.mdc != 0) join(d.rectifier.ip, d.inverter.ip);
}
void connectsVscDc(const VscDc& d, const BusJoiner& join) {
  if (join.dcLinesConnect && d.mdc != 0 && d.converter1.ibus != 0 && d.converter2.ibus != 0)
    join(d.converter1.ibus, d.converter2.ibus);
}

void identityTwoTerminalDc(const TwoTerminalDc& r, Identity& id) { identityOf(r, kTwoTerminalLine1, id); }
void identityVscDc(const VscDc& r, Identity& id) { identityOf(r, kVscLine1, id); }

void numbersTwoTerminalDc(TwoTerminalDc& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kTwoTerminalLine1, role, visit);
  visitNumbers(r.rectifier, kTwoTerminalEnd, role, visit);
  visitNumbers(r.inverter, kTwoTerminalInverter, role, visit);
}
void numbersVscDc(VscDc& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kVscLine1, role, visit);
  visitNumbers(r.converter1, kVscConverter, role, visit);
  visitNumbers(r.converter2, kVscConverter, role, visit);
}

}  // namespace vavuriv
