// FACTS device and induction machine records: one line each.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct FactsDevice {
  std::string name;  // quoted
  int i;             // sending end bus
  int j;             // terminal end bus; 0: a shunt device
  int mode;
  double pdes, qdes, vset, shmx, trmx, vtmn, vtmx, vsmx, imx, linx, rmpct;
  int owner;
  double set1, set2;
  int vsref;
  int remot = 0;      // the bus whose voltage the shunt element holds; 0: the sending end bus
  std::string mname = "''";  // quoted: the IPFC master device of a slave device
  int nreg = 0;       // versions 34 and 35: the node it holds
  bool operator==(const FactsDevice&) const = default;
};

struct InductionMachine {
  int i;
  std::string id;  // quoted
  int stat, scode, dcode, area, zone, owner, tcode, bcode;
  double mbase, ratekv;
  int pcode;
  double pset, h, a, b, d, e, ra, xa, xm, r1, x1, r2, x2, x3, e1, se1, e2, se2, ia1, ia2, xamult;
  bool operator==(const InductionMachine&) const = default;
};

// The families' readers of one record line and writers of one record (raw/families.h).
std::size_t takeFactsDevice(ReadContext& context, const FieldList& fields, std::size_t line);
void writeFactsDevice(LineWriter& w, const FactsDevice& r);
std::size_t takeInductionMachine(ReadContext& context, const FieldList& fields, std::size_t line);
void writeInductionMachine(LineWriter& w, const InductionMachine& r);
std::vector<LineDescription> describeFactsDevice();
std::vector<LineDescription> describeInductionMachine();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsFactsDevice(FactsDevice& r, Role role, const TextVisitor& visit);
void textsInductionMachine(InductionMachine& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersFactsDevice(FactsDevice& r, Role role, const NumberVisitor& visit);
void numbersInductionMachine(InductionMachine& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsFactsDevice(const FactsDevice& r, const BusJoiner& join);
void connectsInductionMachine(const InductionMachine& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identityFactsDevice(const FactsDevice& r, Identity& id);
void identityInductionMachine(const InductionMachine& r, Identity& id);

}  // namespace vavuriv
