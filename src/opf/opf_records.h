// Records of the optimal-power-flow cost data.
#pragma once
#include <string>

namespace vavuriv {

// One generator cost-curve template, one row of the template file.
struct GenCostCurve {
  int curveLabel;
  double refCapacity;
  double auxValueA;
  int typeNumber;
  int sizeClass;
  int auxCode;
  double scaleFactor;
  double auxValueB;
  double baseHeat;
  double width1, incr1;
  double width2, incr2;
  double width3, incr3;
  double width4, incr4;
  double width5, incr5;
};

struct PSLFOPFGen {
  int bus;
  std::string name;
  double kv;
  std::string id;
  std::string kindCode;
  std::string typeCode;
  int curveFlag;
  double scaleFactor;
  double unitFactor;
  double reservedA;
  double reservedB;
  double reservedC;
  double totalHeat;
  double pmax;
  double pmin;
  int tableFlag;
  std::string blankText;
  int lastFlag;
};

struct PSLFOPFCostCurve {
  int bus;
  std::string name;
  double kv;
  std::string id;
  double mw1, heat1;
  double mw2, heat2;
  double mw3, heat3;
  double mw4, heat4;
  double mw5, heat5;
  double mw6, heat6;
};

}  // namespace vavuriv
