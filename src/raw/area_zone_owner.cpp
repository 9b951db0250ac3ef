// Area interchange, zone, inter-area transfer and owner records. Only the area slack
// bus is a bus reference; area, zone and owner numbers are renumbered only by an area
// plan (case/area_plan.h), through their roles.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

constexpr auto kAreaColumns = tableOf(std::to_array<Column<Area>>({
    integer("I", &Area::i, 0, Role::area),
    busNumber("ISW", &Area::isw, Role::busReference, Conv::busUnlessZero),
    real("PDES", &Area::pdes, 0.0),
    real("PTOL", &Area::ptol, 10.0),
    text("ARNAME", &Area::arname, "            ", Role::identifyingText),
}));

constexpr auto kZoneColumns = tableOf(std::to_array<Column<Zone>>({
    integer("I", &Zone::i, 0, Role::zone),
    text("ZONAME", &Zone::zoname, "            ", Role::identifyingText),
}));

constexpr auto kInterareaTransferColumns = tableOf(std::to_array<Column<InterareaTransfer>>({
    integer("ARFROM", &InterareaTransfer::arfrom, 0, Role::area),
    integer("ARTO", &InterareaTransfer::arto, 0, Role::area),
    text("TRID", &InterareaTransfer::trid, "1", Role::identifier),
    real("PTRAN", &InterareaTransfer::ptran, 0.0),
}));

constexpr auto kOwnerColumns = tableOf(std::to_array<Column<Owner>>({
    integer("I", &Owner::i, 0, Role::owner),
    text("OWNAME", &Owner::owname, "            ", Role::identifyingText),
}));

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

std::vector<LineDescription> describeArea() { return {describe("record", kAreaColumns)}; }
std::vector<LineDescription> describeZone() { return {describe("record", kZoneColumns)}; }
std::vector<LineDescription> describeInterareaTransfer() { return {describe("record", kInterareaTransferColumns)}; }
std::vector<LineDescription> describeOwner() { return {describe("record", kOwnerColumns)}; }

void textsArea(Area& r, Role role, const TextVisitor& visit) { visitTexts(r, kAreaColumns, role, visit); }
void textsZone(Zone& r, Role role, const TextVisitor& visit) { visitTexts(r, kZoneColumns, role, visit); }
void textsInterareaTransfer(InterareaTransfer& r, Role role, const TextVisitor& visit) { visitTexts(r, kInterareaTransferColumns, role, visit); }
void textsOwner(Owner& r, Role role, const TextVisitor& visit) { visitTexts(r, kOwnerColumns, role, visit); }

void connectsArea(const Area& r, const BusJoiner& join) { connectElement(r, kAreaColumns, join); }
void connectsZone(const Zone& r, const BusJoiner& join) { connectElement(r, kZoneColumns, join); }
void connectsInterareaTransfer(const InterareaTransfer& r, const BusJoiner& join) { connectElement(r, kInterareaTransferColumns, join); }
void connectsOwner(const Owner& r, const BusJoiner& join) { connectElement(r, kOwnerColumns, join); }

void identityArea(const Area& r, Identity& id) { identityOf(r, kAreaColumns, id); }
void identityZone(const Zone& r, Identity& id) { identityOf(r, kZoneColumns, id); }
void identityInterareaTransfer(const InterareaTransfer& r, Identity& id) { identityOf(r, kInterareaTransferColumns, id); }
void identityOwner(const Owner& r, Identity& id) { identityOf(r, kOwnerColumns, id); }

void numbersArea(Area& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kAreaColumns, role, visit);
}
void numbersZone(Zone& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kZoneColumns, role, visit);
}
void numbersInterareaTransfer(InterareaTransfer& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kInterareaTransferColumns, role, visit);
}
void numbersOwner(Owner& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kOwnerColumns, role, visit);
}

}  // namespace vavuriv
