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
constexpr auto kHeaderName = std::to_array<H>({
    text(&MultiTerminalDc::name, ""),
});
constexpr std::size_t kCountsAt = 1;
constexpr std::size_t kHeaderTailAt = 4;
constexpr auto kHeaderTail = std::to_array<H>({
    integer(&MultiTerminalDc::mdc, 0),
    busNumber(&MultiTerminalDc::vconv, Conv::busUnlessZero),
    real(&MultiTerminalDc::vcmod, 0.0),
    busNumber(&MultiTerminalDc::vconvn, Conv::busUnlessZero),
});

using C = Column<MtdcConverter>;
constexpr auto kConverter = std::to_array<C>({
    busNumber(&MtdcConverter::ib),
    integer(&MtdcConverter::n, 0),
    real(&MtdcConverter::angmx, 0.0),
    real(&MtdcConverter::angmn, 0.0),
    real(&MtdcConverter::rc, 0.0),
    real(&MtdcConverter::xc, 0.0),
    real(&MtdcConverter::ebas, 0.0),
    real(&MtdcConverter::tr, 1.0),
    real(&MtdcConverter::tap, 1.0),
    real(&MtdcConverter::tpmx, 1.5),
    real(&MtdcConverter::tpmn, 0.51),
    real(&MtdcConverter::tstp, 0.00625),
    real(&MtdcConverter::setvl, 0.0),
    real(&MtdcConverter::dcpf, 1.0),
    real(&MtdcConverter::marg, 0.0),
    integer(&MtdcConverter::cnvcod, 1),
});

using B = Column<MtdcDcBus>;
constexpr auto kDcBus = std::to_array<B>({
    integer(&MtdcDcBus::idc, 0),
    busNumber(&MtdcDcBus::ib, Conv::busUnlessZero),
    integer(&MtdcDcBus::area, 1),
    integer(&MtdcDcBus::zone, 1),
    text(&MtdcDcBus::dcname, "            "),
    integer(&MtdcDcBus::idc2, 0),
    real(&MtdcDcBus::rgrnd, 0.0),
    integer(&MtdcDcBus::owner, 1),
});

using L = Column<MtdcDcLink>;
constexpr auto kDcLink = std::to_array<L>({
    integer(&MtdcDcLink::idc, 0),
    integer(&MtdcDcLink::jdc, 0),
    text(&MtdcDcLink::dcckt, "1"),
    integer(&MtdcDcLink::met, 1),
    real(&MtdcDcLink::rdc, 0.0),
    real(&MtdcDcLink::ldc, 0.0),
});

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
S defaults(RowContext& ctx, const std::array<Column<S>, N>& cols) {
  static const FieldList kNoFields;
  S s{};
  readColumns<S>(s, std::span<const Column<S>>(cols), kNoFields, ctx);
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
    readColumns<MultiTerminalDc>(r, kHeaderName, f, ctx);
    const std::size_t nconv = countOf(context, f, kCountsAt, kMaxConverters, "NCONV");
    const std::size_t ndcbs = countOf(context, f, kCountsAt + 1, kMaxDcBuses, "NDCBS");
    const std::size_t ndcln = countOf(context, f, kCountsAt + 2, kMaxDcLinks, "NDCLN");
    readColumns<MultiTerminalDc>(r, kHeaderTail, f, ctx, kHeaderTailAt);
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
    readColumns<MtdcConverter>(r.converters[k], kConverter, f, ctx);
  } else if ((k -= r.converters.size()) < r.dcBuses.size()) {
    readColumns<MtdcDcBus>(r.dcBuses[k], kDcBus, f, ctx);
  } else if ((k -= r.dcBuses.size()) < r.dcLinks.size()) {
    readColumns<MtdcDcLink>(r.dcLinks[k], kDcLink, f, ctx);
  }
  return linesOf(r);
}

void writeMultiTerminalDc(LineWriter& w, const MultiTerminalDc& r) {
  writeColumns<MultiTerminalDc>(w, r, kHeaderName);
  w.field(static_cast<int>(r.converters.size()));
  w.field(static_cast<int>(r.dcBuses.size()));
  w.field(static_cast<int>(r.dcLinks.size()));
  writeColumns<MultiTerminalDc>(w, r, kHeaderTail);
  w.endLine();
  for (const MtdcConverter& c : r.converters) writeRecord(w, c, kConverter);
  for (const MtdcDcBus& b : r.dcBuses) writeRecord(w, b, kDcBus);
  for (const MtdcDcLink& l : r.dcLinks) writeRecord(w, l, kDcLink);
}

}  // namespace vavuriv
