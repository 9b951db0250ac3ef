// Reads a case, loads cost-curve templates, generates the OPF data and writes the
// PSLF file:  opf_consumer CASE.raw COSTS.csv OUT.opf
#include <cstdio>

#include "case/velt.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: opf_consumer CASE.raw COSTS.csv OUT.opf\n");
    return 2;
  }
  vavuriv::VELT c;
  c.setIBeginBus(10000);
  if (!c.readPTI33Raw(argv[1])) return 1;
  c.readGenCostCurve(argv[2]);
  const auto summary = c.GenerateOPFData();
  std::printf("%d generators from templates, %d equivalent\n", summary.fromTemplates, summary.equivalent);
  return c.printPSLFGenCost(argv[3]) ? 0 : 1;
}
