#include "cli/opf_command.h"

#include <array>
#include <string>
#include <string_view>

#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/output.h"
#include "cli/reading_progress.h"
#include "driver/json_summary.h"
#include "driver/opf_run.h"
#include "util/report.h"

namespace vavuriv::cli {

namespace {

// "Cost-curve templates: 9 loaded from FILE, per size class 1 to 7: 2, 1, 0, ..." and the
// templates of any other size class, which no generator can be given.
std::string templateLine(const OpfRun& run, const std::string& file) {
  std::array<std::size_t, 7> perClass{};
  std::size_t otherClass = 0;
  for (const GenCostCurve& t : run.templates) {
    if (t.sizeClass >= 1 && t.sizeClass <= 7) {
      ++perClass[static_cast<std::size_t>(t.sizeClass - 1)];
    } else {
      ++otherClass;
    }
  }
  std::string s = "Cost-curve templates: " + std::to_string(run.templates.size()) + " loaded from " + file +
                  ", per size class 1 to 7:";
  for (std::size_t k = 0; k < perClass.size(); ++k) s += (k == 0 ? " " : ", ") + std::to_string(perClass[k]);
  if (otherClass > 0) s += "; " + std::to_string(otherClass) + " of another size class, never chosen";
  return s + "\n";
}

std::string summaryText(const OpfRequest& request, const OpfRun& run) {
  std::string s = templateLine(run, request.costs);
  s += run.firstBus > 0 ? "Bus numbers: new, from " + std::to_string(run.firstBus) + " on (--first-bus)\n"
                        : std::string("Bus numbers: the case's own (--first-bus N numbers them anew from N)\n");
  const OpfGenerationSummary& g = run.generation;
  s += "Generators: " + std::to_string(run.generators) + "\n";
  s += "  given templates: " + std::to_string(g.fromTemplates) + "\n";
  s += "  equivalent generators (flat curve): " + std::to_string(g.equivalent) + "\n";
  s += "  left out, no template of their size class: " + std::to_string(g.withoutTemplate) + "\n";
  s += "  at a bus that is not in the case (kv 0.0): " + std::to_string(g.busNotInCase) + "\n";
  s += std::string(run.written ? "File written: " : "File not written: ") + run.output + "\n";
  return s;
}

// The templates per size class, the generators' outcome and the file, for the document.
void fillFacts(const OpfRun& run, OpfSummaryFacts& facts) {
  facts.caseRead = run.failure.empty();
  facts.costsRead = run.failure.empty();
  facts.templates = run.templates.size();
  for (const GenCostCurve& t : run.templates) {
    if (t.sizeClass >= 1 && t.sizeClass <= 7) {
      ++facts.templatesPerSizeClass[static_cast<std::size_t>(t.sizeClass - 1)];
    } else {
      ++facts.templatesOfOtherClasses;
    }
  }
  facts.generators = run.generators;
  facts.fromTemplates = static_cast<std::size_t>(run.generation.fromTemplates);
  facts.equivalent = static_cast<std::size_t>(run.generation.equivalent);
  facts.withoutTemplate = static_cast<std::size_t>(run.generation.withoutTemplate);
  facts.busNotInCase = static_cast<std::size_t>(run.generation.busNotInCase);
  facts.output = run.output;
  facts.written = run.written;
  if (!run.written) facts.whyNot = run.failure.empty() ? run.writeFailure : run.failure;
}

// The run itself; `facts` holds what the JSON document tells.
int opfRun(const OpfRequest& request, JsonOutput& json, OpfSummaryFacts& facts) {
  installStopHandler();
  // On a terminal, a large case shows the share read while it is read.
  ReadingProgress progress(request.casePath);
  Reporter reporter([&json, &progress](std::string_view line) {
    progress.endLine();
    json.reporterLine(line);
    writeError(std::string(line) + "\n");
  });
  json.observe(reporter);
  OpfJob job;
  job.casePath = request.casePath;
  job.costs = request.costs;
  job.firstBus = request.firstBus;
  job.seed = request.seed;
  job.output = request.output;
  // Its temporary file offered to the stop handler, so that Ctrl-C removes it.
  job.writing.temporaryFiles = &temporaryFiles();
  job.readProgress = progress.hook();
  const OpfRun run = vavuriv::runOpf(job, reporter);
  progress.endLine();
  fillFacts(run, facts);
  if (!run.failure.empty()) {
    writeError("vavuriv: " + run.failure + "\n");
    return kExitFailure;
  }
  if (!run.written) writeError("vavuriv: could not write " + run.output + ": " + run.writeFailure + "\n");
  writeOutput(summaryText(request, run));
  return run.exitStatus() == 0 ? kExitSuccess : kExitFailure;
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
