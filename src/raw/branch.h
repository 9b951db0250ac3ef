// Non-transformer branch records: the standard form keeps the first 18 RAW columns,
// the complete form all 24.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct Branch {
  int i;
  int j;
  std::string ckt;  // quoted
  double r;
  double x;
  double b;
  double ratea;
  double rateb;
  double ratec;
  double gi;
  double bi;
  double gj;
  double bj;
  double len;
  double f1;
  int st;
  int o1;
  int met = 1;  // from version 31
  // The complete form's.
  int o2 = 0, o3 = 0, o4 = 0;
  double f2 = 1.0, f3 = 1.0, f4 = 1.0;
  // Versions 34 and 35: the branch's name and ratings 4 to 12 (RATE1 to RATE3 are RATEA to RATEC).
  std::string name = "''";  // quoted
  double rate4 = 0.0, rate5 = 0.0, rate6 = 0.0, rate7 = 0.0, rate8 = 0.0, rate9 = 0.0, rate10 = 0.0,
         rate11 = 0.0, rate12 = 0.0;

  bool operator==(const Branch&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeBranch(ReadContext& context, const FieldList& fields, std::size_t line);
void writeBranch(LineWriter& w, const Branch& r);
std::vector<LineDescription> describeBranch();



// Visits the texts of a record whose columns have a role (raw/description.h).
void textsBranch(Branch& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersBranch(Branch& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsBranch(const Branch& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityBranch(const Branch& r, Identity& id);

}  // namespace vavuriv
