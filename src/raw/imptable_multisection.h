// Impedance correction tables and multi-section line groups: the two families with a
// variable number of columns.
#pragma once
#include <string>
#include <vector>

namespace vavuriv {

struct ImpTable {
  int i;
  std::vector<double> t;  // first value of each pair
  std::vector<double> f;  // second value of each pair; same length as t
};

struct Multisection {
  int i;
  int j;
  std::string id;  // quoted
  int met;
  std::vector<int> dum;  // dummy buses
};

}  // namespace vavuriv
