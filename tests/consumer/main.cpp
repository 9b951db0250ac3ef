// Reads a case, loads cost-curve templates, generates the OPF data and writes the
// PSLF file, its buses numbered from 10000:  opf_consumer CASE.raw COSTS.csv OUT.opf
#include <cstdio>

#include <vavuriv/vavuriv.hpp>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: opf_consumer CASE.raw COSTS.csv OUT.opf\n");
    return 2;
  }
  vavuriv::OpfOptions options;
  options.costs = argv[2];
  options.firstBus = 10000;
  options.output = argv[3];
  const vavuriv::OpfOutcome outcome = vavuriv::opf(argv[1], options);
  for (const std::string& message : outcome.messages) std::fprintf(stderr, "%s\n", message.c_str());
  if (outcome.exitStatus != 0) {
    std::fprintf(stderr, "opf_consumer: %s\n", outcome.error.c_str());
    return outcome.exitStatus;
  }
  std::printf("%d generators from templates, %d equivalent\n", outcome.fromTemplates, outcome.equivalent);
  return 0;
}
