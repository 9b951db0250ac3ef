// Switched shunt records with their variable list of blocks.
#pragma once
#include <string>
#include <vector>

namespace vavuriv {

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
};

}  // namespace vavuriv
