// Case identification (the first line of a case) and bus records.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct CaseIdentity {
  int ic;
  double sbase;
  int rev;
  int xfrrat;
  int nxfrat;
  double basfrq;

  bool operator==(const CaseIdentity&) const = default;
};

struct Bus {
  int i;             // after reading: the new number
  std::string name;  // after reading: 'BUS<i>', quotes included
  double baskv;
  int ide;
  int area;
  int zone;
  int owner;
  double vm;
  double va;
  double nvhi = 1.1;  // from version 33
  double nvlo = 0.9;
  double evhi = 1.1;
  double evlo = 0.9;
  // Version 30: the bus's fixed shunt (read into a fixed shunt record, ID '1').
  double gl = 0.0;
  double bl = 0.0;

  bool operator==(const Bus&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeBus(ReadContext& context, const FieldList& fields, std::size_t line);
void writeBus(LineWriter& w, const Bus& r);
std::vector<LineDescription> describeCaseIdentity();
std::vector<LineDescription> describeBus();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsBus(Bus& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersBus(Bus& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsBus(const Bus& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityBus(const Bus& r, Identity& id);

}  // namespace vavuriv
