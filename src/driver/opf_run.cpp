/*
 * Makes an OPF data file from a case and a file of cost-curve templates. The output path is
 * checked and its folder locked before the templates and then the case are read, so a refusal
 * there costs no reading. The templates and the case's generators then give the OPF data, which is
 * formatted in memory and written last. A run that stops early returns with `failure` set, while
 * one that got as far as the write reports its trouble in `writeFailure`.
 */
#include "driver/opf_run.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "case/velt.h"
#include "driver/pipeline.h"
#include "raw/bus_number_map.h"
#include "util/file_identity.h"
#include "util/folder_lock.h"

namespace vavuriv {

namespace {

std::string couldNotRead(const std::string& path, const std::error_code& why) {
  return "could not read " + path + (why ? ": " + why.message() : std::string());
}

// The templates of the file, or why there are none: a first line that is not the
// template header, a file without rows, rows that are all refused.
std::string readTemplates(const std::string& costs, std::vector<GenCostCurve>& templates, Reporter& reporter) {
  TextBuffer text;
  std::error_code why;
  if (readWholeFile(costs, text, why) != OpenResult::ok) return couldNotRead(costs, why);
  if (!beginsWithCostCurveHeader(text.view()))
    return costs + ":1: not the header of a cost-curve template file (" + std::string(kCostCurveHeader) +
           "); nothing was written";
  // The count covers refused rows too, while `templates` holds what was accepted: 5 rows with 2
  // refused go on with 3 templates, and 5 refused end the run.
  const std::size_t rows = readCostCurveText(text.view(), costs, templates, reporter);
  if (rows == 0) return costs + " holds no cost-curve template, only its header; nothing was written";
  if (templates.empty())
    return costs + ": every one of its " + std::to_string(rows) + " cost-curve rows is refused; nothing was written";
  return {};
}

OpfRun run(const OpfJob& job, Reporter& reporter) {
  OpfRun r;
  r.firstBus = job.firstBus;
  // The stem loses its folder and its last four characters, so "cases/north.raw" gives "north.opf"
  // in the current directory.
  r.output = job.output.empty() ? fragmentStem(job.casePath) + ".opf" : job.output;
  // Decided before anything is read: the output never replaces an input.
  const std::optional<FileIdentity> inputs[] = {fileIdentity(job.casePath), fileIdentity(job.costs)};
  std::string outputIsInput;
  // Positions count from 1 in the order of `inputs`, and 0 means the output is neither of them.
  switch (positionOfFile(r.output, inputs)) {
    case 1: outputIsInput = "it is the case of this run"; break;
    case 2: outputIsInput = "it is the cost-curve file of this run"; break;
    default: break;
  }
  // An output that is an input does not end the run here: the generators still get their data and
  // only the write is left out.
  if (outputIsInput.empty()) {
    if (const std::string refusal = outputRefusal(r.output, PrivateFileKind::none, "this output"); !refusal.empty()) {
      r.failure = refusal + "; nothing was written";
      return r;
    }
  }
  // Held until this function returns, so it covers the reading as well as the write.
  FolderLock lock;
  const std::string folder = nativePath(r.output).parent_path().string();
  bool busy = false;
  std::error_code why;
  if (!lock.take(folder, busy, why) && busy) {  // a folder that cannot be opened: the write says why
    r.failure = "another run is writing into " + (folder.empty() ? std::string("the current directory") : folder) +
                "; nothing was written";
    return r;
  }

  if (r.failure = readTemplates(job.costs, r.templates, reporter); !r.failure.empty()) return r;
  VELT c;
  c.setReporter(&reporter);
  // No given number: every bus keeps its own, and so does every reference.
  const BusNumberMap ownNumbers;
  if (job.firstBus > 0) {
    c.setIBeginBus(job.firstBus);
  } else {
    c.setGivenNumbers(&ownNumbers);
  }
  TextBuffer text;
  if (job.readProgress) c.setReadProgress(job.readProgress);
  if (!c.readPTI33Raw(job.casePath, text, why)) {
    r.failure = couldNotRead(job.casePath, why);
    return r;
  }
  text = TextBuffer();

  // This sets the state of the whole process, so it also changes what other users of std::rand
  // draw next.
  if (job.seed) std::srand(*job.seed);
  std::vector<PSLFOPFGen> generators;
  std::vector<PSLFOPFCostCurve> curves;
  r.generators = c.generators().size();
  r.generation = generateOpfData(c.buses(), c.generators(), r.templates, generators, curves, reporter);
  const TextBuffer file = formatPslfOpfData({.buses = c.buses(),
                                             .generators = generators,
                                             .costCurves = curves,
                                             .loads = c.loads(),
                                             .branches = c.branches(),
                                             .xfmrs = c.xfmrs()},
                                            reporter);
  // `why` may still hold the reason the folder could not be opened, which must not pass for the
  // write's own.
  why.clear();
  r.written = outputIsInput.empty() && writeFileAtomically(r.output, file.view(), job.writing, why);
  if (!r.written) r.writeFailure = outputIsInput.empty() ? why.message() : outputIsInput;
  return r;
}

}  // namespace

OpfRun runOpf(const OpfJob& job, Reporter& reporter) {
  try {
    return run(job, reporter);
  } catch (const std::exception& e) {
    // A fresh result: whatever the run had filled in before the exception is dropped, the output
    // path included.
    OpfRun r;
    r.failure = std::string("the OPF data could not be made: ") + e.what();
    return r;
  } catch (...) {
    OpfRun r;
    r.failure = "the OPF data could not be made";
    return r;
  }
}

}  // namespace vavuriv
