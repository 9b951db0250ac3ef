// Case identification and bus records: reading renumbers every bus from the
// container's counter and names it after its new number.
#include <algorithm>
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using C = Column<CaseIdentity>;
constexpr std::array<C, 6> kCaseIdentityColumns{{
    integer(&CaseIdentity::ic, 0),
    real(&CaseIdentity::sbase, 100.0),
    integer(&CaseIdentity::rev, 33),
    integer(&CaseIdentity::xfrrat, 0),
    integer(&CaseIdentity::nxfrat, 0),
    real(&CaseIdentity::basfrq, 60.0),  // a comment after a slash ends the number
}};

using B = Column<Bus>;
// I and NAME are read like the rest; the reader then replaces both.
constexpr std::array<B, 13> kBusColumns{{
    integer(&Bus::i, 0),
    text(&Bus::name, ""),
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
}};

}  // namespace

CaseIdentity defaultCaseIdentity() {
  // Every column of the table at its default, as for a first line without fields.
  static const CaseIdentity defaults = [] {
    CaseIdentity r{};
    const FieldList none;
    VELT scratch;
    RowContext ctx{scratch, Family::bus};
    readColumns<CaseIdentity>(r, kCaseIdentityColumns, none, ctx);
    return r;
  }();
  return defaults;
}

void VELT::takeCaseIdentity(const FieldList& f) {
  CaseIdentity r{};
  RowContext ctx{*this, Family::bus};
  readColumns<CaseIdentity>(r, kCaseIdentityColumns, f, ctx);
  vpCaseIdentity.push_back(r);
}

void VELT::takeBus(const FieldList& f) {
  Bus r{};
  RowContext ctx{*this, Family::bus};
  readColumns<Bus>(r, kBusColumns, f, ctx);
  const int original = r.i;
  if (!busSectionStarted_) {
    busSectionStarted_ = true;
    busSectionStart_ = iBeginBus;
  }
  if (mapper.tryEmplace(original, iBeginBus)) {
    mapperOrder.emplace_back(original, iBeginBus);
  } else {
    readStats_.duplicateBuses.push_back(original);
  }
  if (keepOriginalNames_) {
    readStats_.originalBusNumbers.push_back(original);
    // The name as the file gives it, without its quotes.
    readStats_.originalBusNames.emplace_back(r.name.substr(1, r.name.size() - 2));
  }
  r.i = iBeginBus++;
  r.name.assign("'BUS");
  appendInt(r.name, r.i);
  r.name.push_back('\'');
  vpBus.push_back(std::move(r));
}

const Bus* VELT::busByOriginalNumber(int original) const {
  int renumbered = 0;
  if (!lookupNew(original, renumbered)) return nullptr;
  const std::size_t at = static_cast<std::size_t>(renumbered - busSectionStart_);
  return at < vpBus.size() ? &vpBus[at] : nullptr;
}

double VELT::caseSbase() const {
  return vpCaseIdentity.empty() ? defaultCaseIdentity().sbase : vpCaseIdentity.front().sbase;
}

void VELT::readRawCaseIdentityData(std::string line) { takeCaseIdentity(scan(line)); }
void VELT::readRawBusData(std::string line) { takeBus(scan(line)); }

void writeCaseIdentity(LineWriter& w, const CaseIdentity& r) { writeRecord(w, r, kCaseIdentityColumns); }

void writeBus(LineWriter& w, const Bus& r) { writeRecord(w, r, kBusColumns); }

}  // namespace vavuriv
