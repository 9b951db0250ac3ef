// Area interchange, zone, inter-area transfer and owner records. Only the area slack
// bus is a bus reference; area, zone and owner numbers are not renumbered.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

constexpr auto kAreaColumns = std::to_array<Column<Area>>({
    integer(&Area::i, 0),
    busNumber(&Area::isw, Conv::busUnlessZero),
    real(&Area::pdes, 0.0),
    real(&Area::ptol, 10.0),
    text(&Area::arname, "            "),
});

constexpr auto kZoneColumns = std::to_array<Column<Zone>>({
    integer(&Zone::i, 0),
    text(&Zone::zoname, "            "),
});

constexpr auto kInterareaTransferColumns = std::to_array<Column<InterareaTransfer>>({
    integer(&InterareaTransfer::arfrom, 0),
    integer(&InterareaTransfer::arto, 0),
    text(&InterareaTransfer::trid, "1"),
    real(&InterareaTransfer::ptran, 0.0),
});

constexpr auto kOwnerColumns = std::to_array<Column<Owner>>({
    integer(&Owner::i, 0),
    text(&Owner::owname, "            "),
});

}  // namespace

std::size_t takeArea(ReadContext& c, const FieldList& f, std::size_t) {
  return takeOneLine<Family::area>(c, f, kAreaColumns);
}
std::size_t takeZone(ReadContext& c, const FieldList& f, std::size_t) {
  return takeOneLine<Family::zone>(c, f, kZoneColumns);
}
std::size_t takeInterareaTransfer(ReadContext& c, const FieldList& f, std::size_t) {
  return takeOneLine<Family::interareaTransfer>(c, f, kInterareaTransferColumns);
}
std::size_t takeOwner(ReadContext& c, const FieldList& f, std::size_t) {
  return takeOneLine<Family::owner>(c, f, kOwnerColumns);
}

void writeArea(LineWriter& w, const Area& r) { writeRecord(w, r, kAreaColumns); }
void writeZone(LineWriter& w, const Zone& r) { writeRecord(w, r, kZoneColumns); }
void writeInterareaTransfer(LineWriter& w, const InterareaTransfer& r) { writeRecord(w, r, kInterareaTransferColumns); }
void writeOwner(LineWriter& w, const Owner& r) { writeRecord(w, r, kOwnerColumns); }

}  // namespace vavuriv
