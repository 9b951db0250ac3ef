// The OPF operations of the container: its records handed to the functions of
// src/opf/, which append the templates and OPF records to its lists.
#include <string>

#include "case/velt.h"
#include "opf/opf.h"

namespace vavuriv {

namespace {

PslfOpfInput pslfInputOf(const VELT& c) {
  return {.buses = c.buses(),
          .generators = c.opfGenerators(),
          .costCurves = c.opfCostCurves(),
          .loads = c.loads(),
          .branches = c.branches(),
          .xfmrs = c.xfmrs()};
}

}  // namespace

void VELT::readGenCostCurve(std::string filename) {
  std::error_code why;
  readGenCostCurve(filename, why);
}

bool VELT::readGenCostCurve(const std::string& filename, std::error_code& why) {
  return readCostCurveFile(filename, vpGenCostCurve, reporter(), why);
}

VELT::OpfGenerationSummary VELT::GenerateOPFData() {
  return generateOpfData(buses(), generators(), genCostCurves(), vpPSLFOPFGen, vpPSLFOPFCostCurve, reporter());
}

std::string VELT::formatPSLFGenCost() const {
  return std::string(formatPslfOpfData(pslfInputOf(*this), reporter()).view());
}

bool VELT::printPSLFGenCost(std::string filename) const {
  return writePslfOpfData(filename, pslfInputOf(*this), reporter());
}

}  // namespace vavuriv
