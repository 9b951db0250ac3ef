// Case identification (the first line of a case) and bus records.
#pragma once
#include <string>

namespace vavuriv {

struct CaseIdentity {
  int ic;
  double sbase;
  int rev;
  int xfrrat;
  int nxfrat;
  double basfrq;
};

struct Bus {
  int i;             // after reading: the new number
  std::string name;  // after reading: 'BUS<i>', quotes included
  double baskv;
  int ide;
  int area;
  int zone;
  int owner;
  double vm;
  double va;
  double nvhi;
  double nvlo;
  double evhi;
  double evlo;
};

}  // namespace vavuriv
