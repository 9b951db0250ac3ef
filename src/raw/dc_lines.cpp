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

constexpr auto kTwoTerminalLine1 = std::to_array<Column<TwoTerminalDc>>({
    text(&TwoTerminalDc::name, ""),
    integer(&TwoTerminalDc::mdc, 0),
    real(&TwoTerminalDc::rdc, 0.0),
    real(&TwoTerminalDc::setvl, 0.0),
    real(&TwoTerminalDc::vschd, 0.0),
    real(&TwoTerminalDc::vcmod, 0.0),
    real(&TwoTerminalDc::rcomp, 0.0),
    real(&TwoTerminalDc::delti, 0.0),
    text(&TwoTerminalDc::meter, "I"),
    real(&TwoTerminalDc::dcvmin, 0.0),
    integer(&TwoTerminalDc::cccitmx, 20),
    real(&TwoTerminalDc::cccacc, 1.0),
});

// The rectifier's line and the inverter's have the same columns.
using E = Column<TwoTerminalDcEnd>;
constexpr auto kTwoTerminalEnd = std::to_array<E>({
    busNumber(&TwoTerminalDcEnd::ip),
    integer(&TwoTerminalDcEnd::nb, 0),
    real(&TwoTerminalDcEnd::anmx, 0.0),
    real(&TwoTerminalDcEnd::anmn, 0.0),
    real(&TwoTerminalDcEnd::rc, 0.0),
    real(&TwoTerminalDcEnd::xc, 0.0),
    real(&TwoTerminalDcEnd::ebas, 0.0),
    real(&TwoTerminalDcEnd::tr, 1.0),
    real(&TwoTerminalDcEnd::tap, 1.0),
    real(&TwoTerminalDcEnd::tmx, 1.5),
    real(&TwoTerminalDcEnd::tmn, 0.51),
    real(&TwoTerminalDcEnd::stp, 0.00625),
    busNumber(&TwoTerminalDcEnd::ic, Conv::busUnlessZero),
    busNumber(&TwoTerminalDcEnd::ifrom, Conv::busUnlessZero),
    busNumber(&TwoTerminalDcEnd::ito, Conv::busUnlessZero),
    text(&TwoTerminalDcEnd::id, "1"),
    real(&TwoTerminalDcEnd::xcap, 0.0),
});

constexpr auto kVscLine1 = std::to_array<Column<VscDc>>({
    text(&VscDc::name, ""),
    integer(&VscDc::mdc, 1),
    real(&VscDc::rdc, 0.0),
    integer(&VscDc::o1, 1),
    real(&VscDc::f1, 1.0),
    integer(&VscDc::o2, 0),
    real(&VscDc::f2, 1.0),
    integer(&VscDc::o3, 0),
    real(&VscDc::f3, 1.0),
    integer(&VscDc::o4, 0),
    real(&VscDc::f4, 1.0),
});

using C = Column<VscConverter>;
constexpr auto kVscConverter = std::to_array<C>({
    busNumber(&VscConverter::ibus),
    integer(&VscConverter::type, 0),
    integer(&VscConverter::mode, 1),
    real(&VscConverter::dcset, 0.0),
    real(&VscConverter::acset, 1.0),
    real(&VscConverter::aloss, 0.0),
    real(&VscConverter::bloss, 0.0),
    real(&VscConverter::minloss, 0.0),
    real(&VscConverter::smax, 0.0),
    real(&VscConverter::imax, 0.0),
    real(&VscConverter::pwf, 1.0),
    real(&VscConverter::maxq, 9999.0),
    real(&VscConverter::minq, -9999.0),
    busNumber(&VscConverter::remot, Conv::busUnlessZero),
    real(&VscConverter::rmpct, 100.0),
});

// Line 0 starts a record of family F with the table of its first line; lines 1 and 2
// fill the converter that `converter` picks with the converter table.
template <Family F, class First, class Sub, std::size_t N, std::size_t M>
std::size_t takeThreeLines(ReadContext& context, const FieldList& f, std::size_t line,
                           const std::array<Column<First>, N>& firstLine, const std::array<Column<Sub>, M>& sub,
                           Sub& (*converter)(First&, std::size_t)) {
  auto& list = context.list<F>();
  RowContext ctx{context, F};
  if (line == 0) {
    First r{};
    readColumns<First>(r, std::span<const Column<First>>(firstLine), f, ctx);
    list.push_back(std::move(r));
    return kLines;
  }
  if (list.empty() || line >= kLines) return kLines;
  readColumns<Sub>(converter(list.back(), line), std::span<const Column<Sub>>(sub), f, ctx);
  return kLines;
}

TwoTerminalDcEnd& twoTerminalEnd(TwoTerminalDc& r, std::size_t line) { return line == 1 ? r.rectifier : r.inverter; }
VscConverter& vscConverter(VscDc& r, std::size_t line) { return line == 1 ? r.converter1 : r.converter2; }

}  // namespace

std::size_t takeTwoTerminalDc(ReadContext& context, const FieldList& f, std::size_t line) {
  return takeThreeLines<Family::twoTerminalDc>(context, f, line, kTwoTerminalLine1, kTwoTerminalEnd, twoTerminalEnd);
}

void writeTwoTerminalDc(LineWriter& w, const TwoTerminalDc& r) {
  writeColumns<TwoTerminalDc>(w, r, kTwoTerminalLine1);
  w.endLine();
  for (const TwoTerminalDcEnd* end : {&r.rectifier, &r.inverter}) {
    writeColumns<TwoTerminalDcEnd>(w, *end, kTwoTerminalEnd);
    w.endLine();
  }
}

std::size_t takeVscDc(ReadContext& context, const FieldList& f, std::size_t line) {
  return takeThreeLines<Family::vscDc>(context, f, line, kVscLine1, kVscConverter, vscConverter);
}

void writeVscDc(LineWriter& w, const VscDc& r) {
  writeColumns<VscDc>(w, r, kVscLine1);
  w.endLine();
  for (const VscConverter* c : {&r.converter1, &r.converter2}) {
    writeColumns<VscConverter>(w, *c, kVscConverter);
    w.endLine();
  }
}

}  // namespace vavuriv
