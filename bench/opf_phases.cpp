// Times the phases of the OPF operations on one case, in one process, R times, and
// prints the medians: reading the case, reading the cost-curve templates and generating
// the OPF data, and formatting and writing the PSLF OPF data file.
//
//   vavuriv_opf_phases CASE COSTS OUT [R]
//
// The writer is meant to be no slower than the reading of its case; bench/run.sh prints
// these figures beside its table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "case/velt.h"
#include "util/report.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: vavuriv_opf_phases CASE COSTS OUT [R]\n");
    return 2;
  }
  const std::string casePath = argv[1];
  const std::string costs = argv[2];
  const std::string out = argv[3];
  const int runs = argc == 5 ? std::max(1, std::atoi(argv[4])) : 5;

  vavuriv::Reporter quiet([](std::string_view) {});
  std::vector<double> reading, generating, writing;
  std::size_t generators = 0;
  for (int r = 0; r < runs; ++r) {
    vavuriv::VELT c;
    c.setReporter(&quiet);
    c.setIBeginBus(10000);
    auto t = Clock::now();
    if (!c.readPTI33Raw(casePath)) {
      std::fprintf(stderr, "vavuriv_opf_phases: cannot read %s\n", casePath.c_str());
      return 1;
    }
    reading.push_back(secondsSince(t));
    t = Clock::now();
    c.readGenCostCurve(costs);
    c.GenerateOPFData();
    generating.push_back(secondsSince(t));
    t = Clock::now();
    if (!c.printPSLFGenCost(out)) {
      std::fprintf(stderr, "vavuriv_opf_phases: cannot write %s\n", out.c_str());
      return 1;
    }
    writing.push_back(secondsSince(t));
    generators = c.generators().size();
  }
  const double read = median(reading);
  const double write = median(writing);
  std::printf("OPF on %s (%zu generators), median of %d: read case %.3f s, generate %.3f s, "
              "write OPF file %.3f s, write/read %.2f\n",
              casePath.c_str(), generators, runs, read, median(generating), write, read > 0 ? write / read : 0.0);
  return 0;
}
