// GNE device records: two lines, then the device's reals, integers and texts, at most
// ten a line.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

// NTERM, NREAL, NINTG and NCHAR are the sizes of the four lists.
struct GneDevice {
  std::string name;   // quoted
  std::string model;  // quoted
  std::vector<int> buses;  // BUS1 .. BUSNTERM
  int status;
  int owner;
  int nmetr;  // a terminal (1 .. NTERM), not a bus
  std::vector<double> reals;
  std::vector<int> integers;  // as read: a model may hold bus numbers here
  std::vector<std::string> texts;  // quoted

  bool operator==(const GneDevice&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeGneDevice(ReadContext& context, const FieldList& fields, std::size_t line);
void writeGneDevice(LineWriter& w, const GneDevice& r);
std::vector<LineDescription> describeGneDevice();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsGneDevice(GneDevice& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersGneDevice(GneDevice& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsGneDevice(const GneDevice& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityGneDevice(const GneDevice& r, Identity& id);

}  // namespace vavuriv
