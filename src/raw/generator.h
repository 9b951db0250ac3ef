// Generator records. The standard form keeps the first 20 RAW columns (up to the first
// owner and its fraction); the complete form all 28.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct Generator {
  int i;
  std::string id;  // quoted
  double pg;
  double qg;
  double qt;
  double qb;
  double pt;
  double pb;
  double mbase;
  double zr;
  double zx;
  double rt;
  double xt;
  double gtap;
  double rmpct;
  double f1;
  double vs;
  int stat;
  int o1;
  int ireg;  // 0: the machine's own bus
  // The complete form's.
  int o2 = 0;
  double f2 = 1.0;
  int o3 = 0;
  double f3 = 1.0;
  int o4 = 0;
  double f4 = 1.0;
  int wmod = 0;
  double wpf = 1.0;
  // Versions 34 and 35: the regulated node, and the base load flag.
  int nreg = 0;
  int baslod = 0;

  bool operator==(const Generator&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeGenerator(ReadContext& context, const FieldList& fields, std::size_t line);
void writeGenerator(LineWriter& w, const Generator& r);
std::vector<LineDescription> describeGenerator();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsGenerator(Generator& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersGenerator(Generator& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsGenerator(const Generator& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityGenerator(const Generator& r, Identity& id);

}  // namespace vavuriv
