// Impedance correction tables and multi-section line groups: the two families with a
// variable number of columns.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct ImpTable {
  int i;
  std::vector<double> t;  // first value of each pair
  std::vector<double> f;  // second value of each pair; same length as t
  // Versions 34 and 35: the imaginary part of each factor (same length as t), and whether
  // the table was closed by its point 0, 0, 0. Empty for earlier versions.
  std::vector<double> fim;

  bool operator==(const ImpTable&) const = default;
};

struct Multisection {
  int i;
  int j;
  std::string id;  // quoted
  int met = 1;  // from version 31
  std::vector<int> dum;  // dummy buses

  bool operator==(const Multisection&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeImpTable(ReadContext& context, const FieldList& fields, std::size_t line);
void writeImpTable(LineWriter& w, const ImpTable& r);
std::size_t takeMultisection(ReadContext& context, const FieldList& fields, std::size_t line);
void writeMultisection(LineWriter& w, const Multisection& r);
std::vector<LineDescription> describeImpTable();
std::vector<LineDescription> describeMultisection();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsMultisection(Multisection& r, Role role, const TextVisitor& visit);
void textsImpTable(ImpTable& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersMultisection(Multisection& r, Role role, const NumberVisitor& visit);
void numbersImpTable(ImpTable& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsImpTable(const ImpTable& r, const BusJoiner& join);
void connectsMultisection(const Multisection& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityImpTable(const ImpTable& r, Identity& id);
void identityMultisection(const Multisection& r, Identity& id);

}  // namespace vavuriv
