// Switched shunt records with their variable list of blocks.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "raw/description.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct SwitchedShunt {
  int i;
  int modsw;
  int adjm = 0;        // from version 32
  int stat = 1;        // from version 32
  int swrem;           // 0: the shunt's own bus
  std::vector<int> n;  // steps of each block
  std::vector<double> b;  // increment of each block; same length as n
  double binit;
  double vswhi;
  double vswlo;
  double rmpct;
  std::string rmidnt;  // quoted
  // Version 35: the shunt's ID (several may share a bus), the node it holds and each
  // block's status (empty: every block in service). Version 34 has the node too.
  std::string id = "'1'";  // quoted
  int nreg = 0;
  std::vector<int> s;

  bool operator==(const SwitchedShunt&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeSwitchedShunt(ReadContext& context, const FieldList& fields, std::size_t line);
void writeSwitchedShunt(LineWriter& w, const SwitchedShunt& r);
std::vector<LineDescription> describeSwitchedShunt();

// Visits the texts of a record whose columns have a role (raw/description.h).
void textsSwitchedShunt(SwitchedShunt& r, Role role, const TextVisitor& visit);

// Visits the integer members of a record whose columns have a role (an area, zone or
// owner number), every line of it.
void numbersSwitchedShunt(SwitchedShunt& r, Role role, const NumberVisitor& visit);

// Joins the buses the record connects while in service (raw/description.h).
void connectsSwitchedShunt(const SwitchedShunt& r, const BusJoiner& join);

// What makes the record one element (raw/description.h).
void identitySwitchedShunt(const SwitchedShunt& r, Identity& id);

}  // namespace vavuriv
