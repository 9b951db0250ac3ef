#include "cli/opf_command.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "case/velt.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/interrupt.h"
#include "driver/pipeline.h"
#include "util/report.h"

namespace vavuriv::cli {

namespace {

// "Cost-curve templates: 9 loaded from FILE, per size class 1 to 7: 2, 1, 0, ..." and the
// templates of any other size class, which no generator can be given.
std::string templateLine(const VELT& c, const std::string& file) {
  std::array<std::size_t, 7> perClass{};
  std::size_t otherClass = 0;
  for (const GenCostCurve& t : c.genCostCurves()) {
    if (t.sizeClass >= 1 && t.sizeClass <= 7) {
      ++perClass[static_cast<std::size_t>(t.sizeClass - 1)];
    } else {
      ++otherClass;
    }
  }
  std::string s = "Cost-curve templates: " + std::to_string(c.genCostCurves().size()) + " loaded from " + file +
                  ", per size class 1 to 7:";
  for (std::size_t k = 0; k < perClass.size(); ++k) s += (k == 0 ? " " : ", ") + std::to_string(perClass[k]);
  if (otherClass > 0) s += "; " + std::to_string(otherClass) + " of another size class, never chosen";
  return s + "\n";
}

std::string summaryText(const VELT& c, const OpfRequest& request, const VELT::OpfGenerationSummary& g,
                        const std::string& output, bool written) {
  std::string s = templateLine(c, request.costs);
  s += "Generators: " + std::to_string(c.generators().size()) + "\n";
  s += "  given templates: " + std::to_string(g.fromTemplates) + "\n";
  s += "  equivalent generators (flat curve): " + std::to_string(g.equivalent) + "\n";
  s += "  left out, no template of their size class: " + std::to_string(g.withoutTemplate) + "\n";
  s += "  at a bus that is not in the case (kv 0.0): " + std::to_string(g.busNotInCase) + "\n";
  s += std::string(written ? "File written: " : "File not written: ") + output + "\n";
  return s;
}

}  // namespace

int runOpf(const OpfRequest& request) {
  installStopHandler();
  // The library's messages (files it cannot open, lines it reads specially, generators
  // left out) go to standard output, before the summary.
  Reporter reporter(writeToStandardOutput);
  VELT c;
  c.setReporter(&reporter);
  c.setIBeginBus(request.firstBus);
  if (!c.readPTI33Raw(request.casePath)) return kExitFailure;
  c.readGenCostCurve(request.costs);

  if (request.seed) std::srand(*request.seed);
  const VELT::OpfGenerationSummary generation = c.GenerateOPFData();

  const std::string output = request.output.empty() ? fragmentStem(request.casePath) + ".opf" : request.output;
  const bool written = c.printPSLFGenCost(output);
  if (!written) writeError("vavuriv: could not write " + output + "\n");
  writeOutput(summaryText(c, request, generation, output, written));
  return written && generation.withoutTemplate == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace vavuriv::cli
