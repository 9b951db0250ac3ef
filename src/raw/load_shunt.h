// Load and fixed shunt records.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct Load {
  int i;
  std::string id;  // quoted
  int status;
  int area;
  int zone;
  int owner;  // RAW column 12, declared before the powers
  double pl;
  double ql;
  double ip;
  double iq;
  double yp;
  double yq;
  int scale = 1;   // from version 32
  int intrpt = 0;  // from version 33
  // Versions 34 and 35: distributed generation, and the load's type.
  double dgenp = 0.0;
  double dgenq = 0.0;
  int dgenf = 0;
  std::string loadtype = "''";  // quoted

  bool operator==(const Load&) const = default;
};

struct FixedShunt {
  int i;
  std::string id;  // quoted
  int status;
  double gl;
  double bl;

  bool operator==(const FixedShunt&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeLoad(ReadContext& context, const FieldList& fields, std::size_t line);
void writeLoad(LineWriter& w, const Load& r);
std::size_t takeFixedShunt(ReadContext& context, const FieldList& fields, std::size_t line);
void writeFixedShunt(LineWriter& w, const FixedShunt& r);
std::vector<LineDescription> describeLoad();
std::vector<LineDescription> describeFixedShunt();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsLoad(Load& r, Role role, const TextVisitor& visit);
void textsFixedShunt(FixedShunt& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersLoad(Load& r, Role role, const NumberVisitor& visit);
void numbersFixedShunt(FixedShunt& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsLoad(const Load& r, const BusJoiner& join);
void connectsFixedShunt(const FixedShunt& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityLoad(const Load& r, Identity& id);
void identityFixedShunt(const FixedShunt& r, Identity& id);

}  // namespace vavuriv
