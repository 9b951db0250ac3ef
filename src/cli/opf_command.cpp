#include "cli/opf_command.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "case/velt.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/output_guard.h"
#include "driver/json_summary.h"
#include "driver/pipeline.h"
#include "util/file_identity.h"
#include "util/file_io.h"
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

// "vavuriv: could not read NAME: No such file or directory", for standard error.
std::string couldNotRead(const std::string& path, const std::error_code& why) {
  return "vavuriv: could not read " + path + (why ? ": " + why.message() : std::string()) + "\n";
}

// The templates per size class, the generators' outcome and the file, for the document.
void fillFacts(const VELT& c, const VELT::OpfGenerationSummary& g, OpfSummaryFacts& facts) {
  facts.templates = c.genCostCurves().size();
  for (const GenCostCurve& t : c.genCostCurves()) {
    if (t.sizeClass >= 1 && t.sizeClass <= 7) {
      ++facts.templatesPerSizeClass[static_cast<std::size_t>(t.sizeClass - 1)];
    } else {
      ++facts.templatesOfOtherClasses;
    }
  }
  facts.generators = c.generators().size();
  facts.fromTemplates = static_cast<std::size_t>(g.fromTemplates);
  facts.equivalent = static_cast<std::size_t>(g.equivalent);
  facts.withoutTemplate = static_cast<std::size_t>(g.withoutTemplate);
  facts.busNotInCase = static_cast<std::size_t>(g.busNotInCase);
}

// The run itself; `facts` holds what the JSON document tells.
int opfRun(const OpfRequest& request, JsonOutput& json, OpfSummaryFacts& facts) {
  // Decided before anything is read: the output never replaces an input. (An -o that
  // names one is a usage error; the default name can still meet one.)
  const std::string output = request.output.empty() ? fragmentStem(request.casePath) + ".opf" : request.output;
  facts.output = output;
  const std::optional<FileIdentity> inputs[] = {fileIdentity(request.casePath), fileIdentity(request.costs)};
  std::string outputIsInput;
  switch (positionOfFile(output, inputs)) {
    case 1: outputIsInput = "it is the case of this run"; break;
    case 2: outputIsInput = "it is the cost-curve file of this run (--costs)"; break;
    default: break;
  }

  if (outputIsInput.empty()) {
    if (const std::string refusal = outputRefusal(output); !refusal.empty()) {
      writeError("vavuriv: " + refusal + "; nothing was written\n");
      return kExitFailure;
    }
  }
  FolderLock lock;
  if (!lockFolderOf(output, lock)) return kExitFailure;

  installStopHandler();
  Reporter reporter([&json](std::string_view line) {
    json.reporterLine(line);
    writeError(std::string(line) + "\n");
  });
  json.observe(reporter);
  VELT c;
  c.setReporter(&reporter);
  c.setIBeginBus(request.firstBus);
  TextBuffer text;
  std::error_code why;
  if (!c.readPTI33Raw(request.casePath, text, why)) {
    writeError(couldNotRead(request.casePath, why));
    return kExitFailure;
  }
  facts.caseRead = true;
  facts.costsRead = c.readGenCostCurve(request.costs, why);
  if (!facts.costsRead) writeError(couldNotRead(request.costs, why));

  if (request.seed) std::srand(*request.seed);
  const VELT::OpfGenerationSummary generation = c.GenerateOPFData();

  // Written here rather than by the library, so that Ctrl-C removes its temporary file.
  WriteOptions options;
  options.temporaryFiles = &temporaryFiles();
  why.clear();
  const bool written = outputIsInput.empty() && writeFileAtomically(output, c.formatPSLFGenCost(), options, why);
  if (!written)
    writeError("vavuriv: could not write " + output + ": " + (outputIsInput.empty() ? why.message() : outputIsInput) +
               "\n");
  writeOutput(summaryText(c, request, generation, output, written));
  fillFacts(c, generation, facts);
  facts.written = written;
  if (!written) facts.whyNot = outputIsInput.empty() ? why.message() : outputIsInput;
  return written && generation.withoutTemplate == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace

// Every diagnostic goes to standard error (the library's messages included: files it
// cannot open, lines it reads specially, generators left out); standard output holds
// the summary alone (the JSON document with --json -, the summary then going to
// standard error).
int runOpf(const OpfRequest& request) {
  JsonOutput json(request.json);
  OpfSummaryFacts facts;
  facts.casePath = request.casePath;
  facts.costsPath = request.costs;
  facts.firstBus = request.firstBus;
  const int status = opfRun(request, json, facts);
  return json.write(opfJson(facts, status, &json.log()), status);
}

}  // namespace vavuriv::cli
