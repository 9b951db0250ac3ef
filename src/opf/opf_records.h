// Records of the optimal-power-flow cost data.
#pragma once
#include <array>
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

// The numbered fields by index: the five segments of a template (width k and the heat
// increment over it), and the six points of a heat curve (output and heat at point k).
inline constexpr std::array<double GenCostCurve::*, 5> kSegmentWidths = {
    &GenCostCurve::width1, &GenCostCurve::width2, &GenCostCurve::width3, &GenCostCurve::width4, &GenCostCurve::width5};
inline constexpr std::array<double GenCostCurve::*, 5> kSegmentIncrements = {
    &GenCostCurve::incr1, &GenCostCurve::incr2, &GenCostCurve::incr3, &GenCostCurve::incr4, &GenCostCurve::incr5};
inline constexpr std::array<double PSLFOPFCostCurve::*, 6> kCurveMw = {
    &PSLFOPFCostCurve::mw1, &PSLFOPFCostCurve::mw2, &PSLFOPFCostCurve::mw3,
    &PSLFOPFCostCurve::mw4, &PSLFOPFCostCurve::mw5, &PSLFOPFCostCurve::mw6};
inline constexpr std::array<double PSLFOPFCostCurve::*, 6> kCurveHeat = {
    &PSLFOPFCostCurve::heat1, &PSLFOPFCostCurve::heat2, &PSLFOPFCostCurve::heat3,
    &PSLFOPFCostCurve::heat4, &PSLFOPFCostCurve::heat5, &PSLFOPFCostCurve::heat6};

}  // namespace vavuriv
