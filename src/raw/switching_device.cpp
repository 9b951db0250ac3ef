// System switching devices: both buses move to the new numbering. A version 33 output
// holds each as a branch of no resistance.
#include <array>
#include <string>
#include <string_view>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

// Only versions 34 and 35 have the section. The rows of version 33 are the columns a
// version 33 branch carries of it (written by hand as a branch line).
using D = Column<SwitchingDevice>;
constexpr Versions kDevice = from(33);
// The order here is the order of the fields on the line. Version 33 keeps nine of the columns: I,
// J, CKT, X, RATE1 to RATE3, STAT and MET.
constexpr auto kDeviceColumns = tableOf(std::to_array<D>({
    in(kDevice, busNumber("I", &SwitchingDevice::i, Role::ownBus)),
    in(kDevice, busNumber("J", &SwitchingDevice::j, Role::terminal)),
    in(kDevice, text("CKT", &SwitchingDevice::ckt, "1", Role::identifier)),
    in(kDevice, real("X", &SwitchingDevice::x, 0.0001)),
    in(kDevice, real("RATE1", &SwitchingDevice::rate1, 0.0)),
    in(kDevice, real("RATE2", &SwitchingDevice::rate2, 0.0)),
    in(kDevice, real("RATE3", &SwitchingDevice::rate3, 0.0)),
    in(from(34), real("RATE4", &SwitchingDevice::rate4, 0.0)),
    in(from(34), real("RATE5", &SwitchingDevice::rate5, 0.0)),
    in(from(34), real("RATE6", &SwitchingDevice::rate6, 0.0)),
    in(from(34), real("RATE7", &SwitchingDevice::rate7, 0.0)),
    in(from(34), real("RATE8", &SwitchingDevice::rate8, 0.0)),
    in(from(34), real("RATE9", &SwitchingDevice::rate9, 0.0)),
    in(from(34), real("RATE10", &SwitchingDevice::rate10, 0.0)),
    in(from(34), real("RATE11", &SwitchingDevice::rate11, 0.0)),
    in(from(34), real("RATE12", &SwitchingDevice::rate12, 0.0)),
    in(kDevice, integer("STAT", &SwitchingDevice::stat, 1, Role::status)),
    in(from(34), integer("NSTAT", &SwitchingDevice::nstat, 1, Role::status)),
    in(kDevice, integer("MET", &SwitchingDevice::met, 1, Role::data)),
    in(from(34), integer("STYPE", &SwitchingDevice::stype, 1, Role::data)),
    in(from(34), text("NAME", &SwitchingDevice::name, "", Role::identifyingText)),
}));

}  // namespace

// branchCkt has no column, so reading a line leaves it empty.
std::size_t takeSwitchingDevice(ReadContext& context, const FieldList& f, std::size_t) {
  return takeOneLine<Family::switchingDevice>(context, f, kDeviceColumns);
}

// The result has its quotes. Circuit '12' of a breaker becomes '@1', and an empty one of another
// switch '*1'. Since '12' and '13' shorten to the same text, the result alone does not keep
// parallel devices apart.
std::string branchCircuitOf(const SwitchingDevice& r) {
  const std::string_view inside = r.ckt.size() >= 2 ? std::string_view(r.ckt).substr(1, r.ckt.size() - 2) : "";
  // An identifier already marked is returned whole, whatever its length and whatever stype says.
  if (!inside.empty() && (inside.front() == '@' || inside.front() == '*')) return r.ckt;
  std::string c = "'";
  c.push_back(r.stype == 2 ? '@' : '*');
  // Keeping one character after the mark holds the identifier to two characters; an empty one gets
  // 1.
  c.push_back(inside.empty() ? '1' : inside.front());
  c.push_back('\'');
  return c;
}

// The version 33 form loses the ratings from the fourth on, NSTAT and the name; the device type
// shows only in the mark of the circuit identifier.
void writeSwitchingDevice(LineWriter& w, const SwitchingDevice& r) {
  if (w.version() != 33) {
    writeRecord(w, r, kDeviceColumns);
    return;
  }
  // A branch of no resistance or charging, its reactance, three ratings and its status.
  Branch b{};
  b.i = r.i;
  b.j = r.j;
  // An identifier set earlier takes precedence over the derived one, which looks at this device
  // alone and may repeat between the same two buses.
  b.ckt = r.branchCkt.empty() ? branchCircuitOf(r) : r.branchCkt;
  b.x = r.x;
  b.ratea = r.rate1;
  b.rateb = r.rate2;
  b.ratec = r.rate3;
  b.st = r.stat;
  b.met = r.met;
  // The device has no columns for these two, so each branch written from one gets the same fixed
  // values.
  b.o1 = 1;
  b.f1 = 1.0;
  // The branch writer lays out the line, so a change to the branch format reaches these devices
  // too.
  writeBranch(w, b);
}

std::vector<LineDescription> describeSwitchingDevice() { return {describe("record", kDeviceColumns)}; }

// This and the functions below work from the roles in the table, so a column's role decides
// whether they touch it.
void textsSwitchingDevice(SwitchingDevice& r, Role role, const TextVisitor& visit) {
  visitTexts(r, kDeviceColumns, role, visit);
}

void connectsSwitchingDevice(const SwitchingDevice& r, const BusJoiner& join) { connectElement(r, kDeviceColumns, join); }

void identitySwitchingDevice(const SwitchingDevice& r, Identity& id) { identityOf(r, kDeviceColumns, id); }

void numbersSwitchingDevice(SwitchingDevice& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kDeviceColumns, role, visit);
}

}  // namespace vavuriv
