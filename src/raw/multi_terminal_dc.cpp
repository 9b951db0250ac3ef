// Multi-terminal DC line records: the header 'NAME', NCONV, NDCBS, NDCLN, MDC, VCONV,
// VCMOD, VCONVN, then NCONV converter lines, NDCBS DC bus lines and NDCLN DC link
// lines, taken by count whatever they begin with. VCONV and VCONVN (0: none), each
// converter's IB and each DC bus's IB (0: none) move to the new numbering; the DC bus
// numbers IDC, IDC2 and JDC are the line's own and stay as they are. The counts are
// written as the sizes of the lists, so a written record is always whole.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using H = Column<MultiTerminalDc>;
// The header around its three counts (fields 1 to 3, read by hand).
constexpr auto kHeaderName = tableOf(std::to_array<H>({
    text("NAME", &MultiTerminalDc::name, "", Role::identifyingText),
}));
constexpr std::size_t kCountsAt = 1;
constexpr std::size_t kHeaderTailAt = 4;
constexpr auto kHeaderTail = tableOf(std::to_array<H>({
    integer("MDC", &MultiTerminalDc::mdc, 0, Role::status),
    busNumber("VCONV", &MultiTerminalDc::vconv, Role::busReference, Conv::busUnlessZero),
    real("VCMOD", &MultiTerminalDc::vcmod, 0.0),
    busNumber("VCONVN", &MultiTerminalDc::vconvn, Role::busReference, Conv::busUnlessZero),
}));

using C = Column<MtdcConverter>;
constexpr auto kConverter = tableOf(std::to_array<C>({
    busNumber("IB", &MtdcConverter::ib, Role::ownBus),
    integer("N", &MtdcConverter::n, 0, Role::data),
    real("ANGMX", &MtdcConverter::angmx, 0.0),
    real("ANGMN", &MtdcConverter::angmn, 0.0),
    real("RC", &MtdcConverter::rc, 0.0),
    real("XC", &MtdcConverter::xc, 0.0),
    real("EBAS", &MtdcConverter::ebas, 0.0),
    real("TR", &MtdcConverter::tr, 1.0),
    real("TAP", &MtdcConverter::tap, 1.0),
    real("TPMX", &MtdcConverter::tpmx, 1.5),
    real("TPMN", &MtdcConverter::tpmn, 0.51),
    real("TSTP", &MtdcConverter::tstp, 0.00625),
    real("SETVL", &MtdcConverter::setvl, 0.0),
    real("DCPF", &MtdcConverter::dcpf, 1.0),
    real("MARG", &MtdcConverter::marg, 0.0),
    integer("CNVCOD", &MtdcConverter::cnvcod, 1, Role::data),
}));

using B = Column<MtdcDcBus>;
constexpr auto kDcBus = tableOf(std::to_array<B>({
    integer("IDC", &MtdcDcBus::idc, 0, Role::dcBus),
    busNumber("IB", &MtdcDcBus::ib, Role::busReference, Conv::busUnlessZero),
    integer("AREA", &MtdcDcBus::area, 1, Role::area),
    integer("ZONE", &MtdcDcBus::zone, 1, Role::zone),
    text("DCNAME", &MtdcDcBus::dcname, "            ", Role::identifyingText),
    integer("IDC2", &MtdcDcBus::idc2, 0, Role::dcBus),
    real("RGRND", &MtdcDcBus::rgrnd, 0.0),
    integer("OWNER", &MtdcDcBus::owner, 1, Role::owner),
}));

using L = Column<MtdcDcLink>;
constexpr auto kDcLink = tableOf(std::to_array<L>({
    integer("IDC", &MtdcDcLink::idc, 0, Role::dcBus),
    integer("JDC", &MtdcDcLink::jdc, 0, Role::dcBus),
    text("DCCKT", &MtdcDcLink::dcckt, "1", Role::identifier),
    integer("MET", &MtdcDcLink::met, 1, Role::data),
    real("RDC", &MtdcDcLink::rdc, 0.0),
    real("LDC", &MtdcDcLink::ldc, 0.0),
}));

// The most converters, DC buses and DC links one line may have.
constexpr int kMaxConverters = 12;
constexpr int kMaxDcBuses = 20;
constexpr int kMaxDcLinks = 20;

// Count `at` of the header (0 when the line omits it), within 0 .. `most`.
std::size_t countOf(ReadContext& context, const FieldList& f, std::size_t at, int most, std::string_view name) {
  return boundedCount(context, f, at, 0, most, name, "a multi-terminal DC line");
}

// A line of the record's columns as a line without fields gives them: their defaults.
template <class S, std::size_t N>
S defaults(RowContext& ctx, const ColumnTable<S, N>& cols) {
  static const FieldList kNoFields;
  S s{};
  readColumns<S>(s, cols.read(ctx.read.version(), true), kNoFields, ctx);
  return s;
}

std::size_t linesOf(const MultiTerminalDc& r) {
  return 1 + r.converters.size() + r.dcBuses.size() + r.dcLinks.size();
}

}  // namespace

std::size_t takeMultiTerminalDc(ReadContext& context, const FieldList& f, std::size_t line) {
  auto& list = context.list<Family::multiTerminalDc>();
  RowContext ctx{context, Family::multiTerminalDc};
  if (line == 0) {
    MultiTerminalDc r{};
    readLine(r, kHeaderName, f, ctx);
    const std::size_t nconv = countOf(context, f, kCountsAt, kMaxConverters, "NCONV");
    const std::size_t ndcbs = countOf(context, f, kCountsAt + 1, kMaxDcBuses, "NDCBS");
    const std::size_t ndcln = countOf(context, f, kCountsAt + 2, kMaxDcLinks, "NDCLN");
    readLine(r, kHeaderTail, f, ctx, kHeaderTailAt);
    // Lines that never come (a host handing over lines one by one) keep their defaults.
    r.converters.assign(nconv, defaults(ctx, kConverter));
    r.dcBuses.assign(ndcbs, defaults(ctx, kDcBus));
    r.dcLinks.assign(ndcln, defaults(ctx, kDcLink));
    list.push_back(std::move(r));
    return linesOf(list.back());
  }
  if (list.empty()) return 1;
  MultiTerminalDc& r = list.back();
  std::size_t k = line - 1;
  if (k < r.converters.size()) {
    readLine(r.converters[k], kConverter, f, ctx);
  } else if ((k -= r.converters.size()) < r.dcBuses.size()) {
    readLine(r.dcBuses[k], kDcBus, f, ctx);
  } else if ((k -= r.dcBuses.size()) < r.dcLinks.size()) {
    readLine(r.dcLinks[k], kDcLink, f, ctx);
  }
  return linesOf(r);
}

void writeMultiTerminalDc(LineWriter& w, const MultiTerminalDc& r) {
  writeLine(w, r, kHeaderName);
  w.field(static_cast<int>(r.converters.size()));
  w.field(static_cast<int>(r.dcBuses.size()));
  w.field(static_cast<int>(r.dcLinks.size()));
  writeLine(w, r, kHeaderTail);
  w.endLine();
  for (const MtdcConverter& c : r.converters) writeRecord(w, c, kConverter);
  for (const MtdcDcBus& b : r.dcBuses) writeRecord(w, b, kDcBus);
  for (const MtdcDcLink& l : r.dcLinks) writeRecord(w, l, kDcLink);
}

std::vector<LineDescription> describeMultiTerminalDc() {
  LineDescription header = describe("line 1", kHeaderName);
  for (const char* count : {"NCONV", "NDCBS", "NDCLN"}) header.columns.push_back({count, Role::count});
  const LineDescription tail = describe("line 1", kHeaderTail);
  header.columns.insert(header.columns.end(), tail.columns.begin(), tail.columns.end());
  return {header, describe("converter", kConverter), describe("DC bus", kDcBus), describe("DC link", kDcLink)};
}

void textsMultiTerminalDc(MultiTerminalDc& r, Role role, const TextVisitor& visit) {
  visitTexts(r, kHeaderName, role, visit);
  for (MtdcDcBus& b : r.dcBuses) visitTexts(b, kDcBus, role, visit);
  for (MtdcDcLink& l : r.dcLinks) visitTexts(l, kDcLink, role, visit);
}

// A DC line in service (MDC not 0) joins its converters' AC buses, when DC lines connect.
void connectsMultiTerminalDc(const MultiTerminalDc& d, const BusJoiner& join) {
  if (!join.dcLinesConnect || d.mdc == 0 || d.converters.empty()) return;
  for (std::size_t k = 1; k < d.converters.size(); ++k) join(d.converters[0].ib, d.converters[k].ib);
}

void identityMultiTerminalDc(const MultiTerminalDc& r, Identity& id) { identityOf(r, kHeaderName, id); }

void numbersMultiTerminalDc(MultiTerminalDc& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kHeaderName, role, visit);
  visitNumbers(r, kHeaderTail, role, visit);
  for (MtdcConverter& c : r.converters) visitNumbers(c, kConverter, role, visit);
  for (MtdcDcBus& b : r.dcBuses) visitNumbers(b, kDcBus, role, visit);
  for (MtdcDcLink& l : r.dcLinks) visitNumbers(l, kDcLink, role, visit);
}

}  // namespace vavuriv
