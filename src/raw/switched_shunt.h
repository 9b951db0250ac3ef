// Switched shunt records with their variable list of blocks.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

struct SwitchedShunt {
  int i;
  int modsw;
  int adjm;
  int stat;
  int swrem;           // 0: the shunt's own bus
  std::vector<int> n;  // steps of each block
  std::vector<double> b;  // increment of each block; same length as n
  double binit;
  double vswhi;
  double vswlo;
  double rmpct;
  std::string rmidnt;  // quoted

  bool operator==(const SwitchedShunt&) const = default;
};

// The family's reader of one record line and its writer of one record (raw/families.h).
std::size_t takeSwitchedShunt(ReadContext& context, const FieldList& fields, std::size_t line);
void writeSwitchedShunt(LineWriter& w, const SwitchedShunt& r);

}  // namespace vavuriv
