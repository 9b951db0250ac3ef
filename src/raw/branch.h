// Non-transformer branch records: the first 18 RAW columns.
#pragma once
#include <string>

namespace vavuriv {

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
  int met;
};

}  // namespace vavuriv
