// System switching devices (versions 34 and 35).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

// A system switching device (versions 34 and 35): a switch or breaker between two buses,
// topology without impedance. A version 33 output holds it as a branch.
struct SwitchingDevice {
  int i;
  int j;
  std::string ckt = "'1'";  // quoted
  double x = 0.0001;
  double rate1 = 0.0, rate2 = 0.0, rate3 = 0.0, rate4 = 0.0, rate5 = 0.0, rate6 = 0.0, rate7 = 0.0, rate8 = 0.0,
         rate9 = 0.0, rate10 = 0.0, rate11 = 0.0, rate12 = 0.0;
  int stat = 1;
  int nstat = 1;
  int met = 1;
  int stype = 1;  // 1 generic connector, 2 circuit breaker, 3 disconnect switch
  std::string name = "''";  // quoted
  // Its circuit identifier as a version 33 branch (set when the case has been read).
  std::string branchCkt;

  bool operator==(const SwitchingDevice&) const = default;
};

std::size_t takeSwitchingDevice(ReadContext& context, const FieldList& fields, std::size_t line);
// In version 33, a branch line with R 0 and the device's circuit identifier.
void writeSwitchingDevice(LineWriter& w, const SwitchingDevice& r);
std::vector<LineDescription> describeSwitchingDevice();
// The circuit identifier a switching device has as a version 33 branch: its own when it
// begins with @ or *, else @ (a breaker) or * (another switch) and its first character.
std::string branchCircuitOf(const SwitchingDevice& r);
void textsSwitchingDevice(SwitchingDevice& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersSwitchingDevice(SwitchingDevice& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsSwitchingDevice(const SwitchingDevice& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identitySwitchingDevice(const SwitchingDevice& r, Identity& id);

}  // namespace vavuriv
