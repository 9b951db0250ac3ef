// Case identification and bus records: reading renumbers every bus from the case's
// counter and names it after its new number.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

#include "raw/columns.h"
#include "raw/families.h"
#include "util/lines.h"
#include "util/text.h"

namespace vavuriv {

namespace {

using C = Column<CaseIdentity>;
constexpr auto kCaseIdentityColumns = tableOf(std::to_array<C>({
    integer("IC", &CaseIdentity::ic, 0, Role::data),
    real("SBASE", &CaseIdentity::sbase, 100.0),
    integer("REV", &CaseIdentity::rev, 33, Role::data),
    integer("XFRRAT", &CaseIdentity::xfrrat, 0, Role::data),
    integer("NXFRAT", &CaseIdentity::nxfrat, 0, Role::data),
    real("BASFRQ", &CaseIdentity::basfrq, 60.0),  // a comment after a slash ends the number
}));

using B = Column<Bus>;
// I and NAME are read like the rest; the reader then replaces both (the name as it was
// read goes to the name map). Version 30 has the bus's shunt after IDE and its owner last.
constexpr auto kBusColumns = tableOf(std::to_array<B>({
    integer("I", &Bus::i, 0, Role::ownBus),
    replacedText("NAME", &Bus::name),
    real("BASKV", &Bus::baskv, 0.0),
    integer("IDE", &Bus::ide, 1, Role::status),
    in(only(30), real("GL", &Bus::gl, 0.0)),
    in(only(30), real("BL", &Bus::bl, 0.0)),
    integer("AREA", &Bus::area, 1, Role::area),
    integer("ZONE", &Bus::zone, 1, Role::zone),
    in(from(31), integer("OWNER", &Bus::owner, 1, Role::owner)),
    real("VM", &Bus::vm, 1.0),
    real("VA", &Bus::va, 0.0),
    in(only(30), integer("OWNER", &Bus::owner, 1, Role::owner)),
    in(from(33), real("NVHI", &Bus::nvhi, 1.1)),
    in(from(33), real("NVLO", &Bus::nvlo, 0.9)),
    in(from(33), real("EVHI", &Bus::evhi, 1.1)),
    in(from(33), real("EVLO", &Bus::evlo, 0.9)),
}));

CaseIdentity readCaseIdentity(const FieldList& f, ReadContext& context) {
  CaseIdentity r{};
  RowContext ctx{context, Family::bus};
  readColumns<CaseIdentity>(r, kCaseIdentityColumns.columns(33), f, ctx);
  return r;
}

}  // namespace

CaseIdentity defaultCaseIdentity() {
  // Every column of the table at its default, as for a first line without fields.
  static const CaseIdentity defaults = [] {
    RawReader reader;
    RawCase scratch;
    ReadContext context(reader, scratch);
    return readCaseIdentity(FieldList(), context);
  }();
  return defaults;
}

void RawReader::readCaseIdentityLine(RawCase& c, std::string_view line) {
  ReadContext context(*this, c);
  c.records.caseIdentity.push_back(readCaseIdentity(scan(line), context));
}

namespace {

// A version 30 bus's shunt (GL, BL) is a fixed shunt of its own in later versions: ID '1',
// in service.
[[gnu::cold, gnu::noinline]] void shuntOf(ReadContext& context, Bus& r) {
  context.list<Family::fixedShunt>().push_back(FixedShunt{r.i, "'1'", 1, r.gl, r.bl});
  ++context.counts().nFixedShunt;
  r.gl = 0.0;
  r.bl = 0.0;
}
inline void busShunt(ReadContext& context, Bus& r) {
  if (r.gl != 0.0 || r.bl != 0.0) [[unlikely]]
    shuntOf(context, r);
}

}  // namespace

std::size_t takeBus(ReadContext& context, const FieldList& f, std::size_t /*line*/) {
  Bus r{};
  RowContext ctx{context, Family::bus};
  // Version 30's GL and BL are carried as a fixed shunt: nothing of a bus is lost.
  readColumns<Bus>(r, kBusColumns.read(context.version(), ctx.complete()), f, ctx);
  if (f.size() > kBusColumns.columns(context.version()).size()) [[unlikely]]
    context.extraFields(Family::bus, f.size(), kBusColumns.columns(context.version()).size());
  const int original = r.i;
  context.busRecordStarts();
  BusNumbering& numbering = context.numbering();
  // With given numbers: the number the table gives it (or its own), its name as read.
  const BusNumberMap* given = context.givenNumbers();
  const int* to = given != nullptr ? given->find(original) : nullptr;
  if (given != nullptr && to == nullptr) context.stats().busesNotGiven.push_back(original);
  // A number that an earlier fragment of a joined reading defines is that bus: it takes
  // its new number and uses up none (a second record of it in this fragment does).
  const int* shared = context.joined() && numbering.map.find(original) == nullptr
                          ? context.numberOfEarlierFragment(original)
                          : nullptr;
  const NewNumberOrder* order = context.newNumberOrder();
  // A number an earlier edition gave it: the first record of that number takes it again.
  const BusNumberMap* keptNumbers = context.keptNumbers();
  const int* kept = keptNumbers != nullptr && shared == nullptr && numbering.map.find(original) == nullptr
                        ? keptNumbers->find(original)
                        : nullptr;
  const int fresh = kept != nullptr ? *kept : order != nullptr ? order->numberOf(numbering.next) : numbering.next;
  const int number = given != nullptr ? (to != nullptr ? *to : original) : shared != nullptr ? *shared : fresh;
  if (numbering.map.tryEmplace(original, number)) {
    numbering.order.emplace_back(original, number);
    // The new number no longer tells where the bus record is.
    if (context.joined() || given != nullptr || order != nullptr || keptNumbers != nullptr)
      numbering.recordOf.tryEmplace(original, static_cast<int>(context.list<Family::bus>().size()));
  } else {
    context.stats().duplicateBuses.push_back(original);
  }
  if (context.keepOriginalNames()) {
    context.stats().originalBusNumbers.push_back(original);
    // The name as the file gives it, without its quotes.
    context.stats().originalBusNames.emplace_back(r.name.substr(1, r.name.size() - 2));
    context.stats().newBusNumbers.push_back(number);
  }
  r.i = number;
  if (given != nullptr) {
    busShunt(context, r);
    context.list<Family::bus>().push_back(std::move(r));
    return 1;
  }
  if (shared != nullptr) {
    ++context.stats().joinedBuses;
  } else if (kept != nullptr) {
    ++context.stats().keptBuses;
  } else {
    ++numbering.next;
  }
  r.name.assign("'BUS");
  appendInt(r.name, r.i);
  // 'BUS' and nine digits at most: a number of ten takes a shorter prefix.
  if (r.name.size() > 1 + kLongestGeneratedName) [[unlikely]]
    r.name.assign(1, '\'').append(generatedName("BUS", std::to_string(r.i)));
  r.name.push_back('\'');
  busShunt(context, r);
  context.list<Family::bus>().push_back(std::move(r));
  return 1;
}

const Bus* RawReader::busByOriginalNumber(const RawCase& c, int original) const {
  const auto& buses = c.records.get<Family::bus>();
  if (c.numbering.recordOf.size() > 0) {
    // Joined: numbers shared with other fragments leave gaps in this one's.
    const int* at = c.numbering.recordOf.find(original);
    return at != nullptr && static_cast<std::size_t>(*at) < buses.size() ? &buses[static_cast<std::size_t>(*at)] : nullptr;
  }
  const int* renumbered = c.numbering.map.find(original);
  if (renumbered == nullptr) return nullptr;
  const std::size_t at = static_cast<std::size_t>(*renumbered - busSectionStart_);
  return at < buses.size() ? &buses[at] : nullptr;
}

void ReadContext::reorderNotOwn(int& number, Family f) {
  if (number != 0) ++reader_.stats_.busReferences;
  if (const int* across = reader_.joined_ != nullptr ? reader_.joined_->numbers.find(number) : nullptr) {
    if (case_.numbering.referenced.tryEmplace(number, *across)) case_.numbering.order.emplace_back(number, *across);
    number = *across;
    ++reader_.stats_.resolvedAcross;
  } else if (const int* given = reader_.given_ != nullptr ? reader_.given_->find(number) : nullptr) {
    number = *given;
  } else if (const int* back = reader_.given_ != nullptr && reader_.givenByMagnitude_ && number < 0 && number != INT_MIN
                                   ? reader_.given_->find(-number)
                                   : nullptr) {
    number = -*back;
  } else if (number != 0) {
    reader_.stats_.unresolved[static_cast<int>(f)].push_back(number);
    // Numbers outside 1 to 999999 (by magnitude) name no bus a table could give back: they stay.
    constexpr int kLargestTieOriginal = 999999;
    const int magnitude = number < 0 && number != INT_MIN ? -number : number;
    if (reader_.tieNext_ != nullptr && magnitude > 0 && magnitude <= kLargestTieOriginal) {
      BusNumbering& n = case_.numbering;
      const int* own = number < 0 ? n.map.find(magnitude) : nullptr;
      if (own == nullptr && number < 0 && reader_.joined_ != nullptr) own = reader_.joined_->numbers.find(magnitude);
      int renumbered = 0;
      if (own != nullptr) {
        renumbered = *own;
      } else {
        if (n.tieMap.tryEmplace(magnitude, *reader_.tieNext_)) {
          n.ties.emplace_back(magnitude, *reader_.tieNext_);
          ++*reader_.tieNext_;
        }
        renumbered = *n.tieMap.find(magnitude);
      }
      number = number < 0 ? -renumbered : renumbered;
    }
  }
}

double ReadContext::caseSbase() const {
  const auto& ids = shared_.records.caseIdentity;
  return ids.empty() ? defaultCaseIdentity().sbase : ids.front().sbase;
}

// The written text is of the writer's version, whatever REV the record holds.
void writeCaseIdentity(LineWriter& w, const CaseIdentity& r) {
  constexpr std::size_t kRev = 2;
  static_assert(kCaseIdentityColumns.all[kRev].ip == &CaseIdentity::rev);
  const std::span<const C> columns = kCaseIdentityColumns.columns(33);
  writeColumns<CaseIdentity>(w, r, columns.first(kRev));
  w.field(w.version());
  writeColumns<CaseIdentity>(w, r, columns.subspan(kRev + 1));
  w.endLine();
}

void writeBus(LineWriter& w, const Bus& r) { writeRecord(w, r, kBusColumns); }

std::vector<LineDescription> describeCaseIdentity() { return {describe("record", kCaseIdentityColumns)}; }
std::vector<LineDescription> describeBus() { return {describe("record", kBusColumns)}; }

void textsBus(Bus& r, Role role, const TextVisitor& visit) { visitTexts(r, kBusColumns, role, visit); }

void connectsBus(const Bus& r, const BusJoiner& join) { connectElement(r, kBusColumns, join); }

void identityBus(const Bus& r, Identity& id) { identityOf(r, kBusColumns, id); }

void numbersBus(Bus& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kBusColumns, role, visit);
}

}  // namespace vavuriv
