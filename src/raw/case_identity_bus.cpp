// Case identification and bus records: reading renumbers every bus from the case's
// counter and names it after its new number.
#include <algorithm>
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using C = Column<CaseIdentity>;
constexpr auto kCaseIdentityColumns = std::to_array<C>({
    integer(&CaseIdentity::ic, 0),
    real(&CaseIdentity::sbase, 100.0),
    integer(&CaseIdentity::rev, 33),
    integer(&CaseIdentity::xfrrat, 0),
    integer(&CaseIdentity::nxfrat, 0),
    real(&CaseIdentity::basfrq, 60.0),  // a comment after a slash ends the number
});

using B = Column<Bus>;
// I and NAME are read like the rest; the reader then replaces both (the name as it was
// read goes to the name map).
constexpr auto kBusColumns = std::to_array<B>({
    integer(&Bus::i, 0),
    replacedText(&Bus::name),
    real(&Bus::baskv, 0.0),
    integer(&Bus::ide, 1),
    integer(&Bus::area, 1),
    integer(&Bus::zone, 1),
    integer(&Bus::owner, 1),
    real(&Bus::vm, 1.0),
    real(&Bus::va, 0.0),
    real(&Bus::nvhi, 1.1),
    real(&Bus::nvlo, 0.9),
    real(&Bus::evhi, 1.1),
    real(&Bus::evlo, 0.9),
});

CaseIdentity readCaseIdentity(const FieldList& f, ReadContext& context) {
  CaseIdentity r{};
  RowContext ctx{context, Family::bus};
  readColumns<CaseIdentity>(r, kCaseIdentityColumns, f, ctx);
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

std::size_t takeBus(ReadContext& context, const FieldList& f, std::size_t /*line*/) {
  Bus r{};
  RowContext ctx{context, Family::bus};
  readColumns<Bus>(r, kBusColumns, f, ctx);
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
  const int number = given != nullptr ? (to != nullptr ? *to : original) : shared != nullptr ? *shared : numbering.next;
  if (numbering.map.tryEmplace(original, number)) {
    numbering.order.emplace_back(original, number);
    // The new number no longer tells where the bus record is.
    if (context.joined() || given != nullptr)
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
    context.list<Family::bus>().push_back(std::move(r));
    return 1;
  }
  if (shared != nullptr) {
    ++context.stats().joinedBuses;
  } else {
    ++numbering.next;
  }
  r.name.assign("'BUS");
  appendInt(r.name, r.i);
  r.name.push_back('\'');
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
  if (const int* across = reader_.joined_ != nullptr ? reader_.joined_->numbers.find(number) : nullptr) {
    number = *across;
    ++reader_.stats_.resolvedAcross;
  } else if (const int* given = reader_.given_ != nullptr ? reader_.given_->find(number) : nullptr) {
    number = *given;
  } else if (number != 0) {
    reader_.stats_.unresolved[static_cast<int>(f)].push_back(number);
  }
}

double ReadContext::caseSbase() const {
  const auto& ids = case_.records.caseIdentity;
  return ids.empty() ? defaultCaseIdentity().sbase : ids.front().sbase;
}

// The written text is version 33, whatever REV the record holds.
void writeCaseIdentity(LineWriter& w, const CaseIdentity& r) {
  constexpr std::size_t kRev = 2;
  static_assert(kCaseIdentityColumns[kRev].ip == &CaseIdentity::rev);
  const std::span<const C> columns(kCaseIdentityColumns);
  writeColumns<CaseIdentity>(w, r, columns.first(kRev));
  w.field(33);
  writeColumns<CaseIdentity>(w, r, columns.subspan(kRev + 1));
  w.endLine();
}

void writeBus(LineWriter& w, const Bus& r) { writeRecord(w, r, kBusColumns); }

}  // namespace vavuriv
