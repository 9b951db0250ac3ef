/*
 * Carries out the restore command: it puts original bus numbers, and names where a name map is
 * given, back into a file, then tells the user what changed. The outer function owns the job and
 * the optional result, and the inner run fills both, so that the JSON document can be built
 * whichever way the run ends. The run goes in a fixed order: check the output path, lock its
 * folder, install the interrupt handler, fill the job, restore, warn, and summarise. Messages and
 * warnings go to standard error and into the JSON output, while the summary is gathered in one
 * string and written once at the end.
 */
#include "cli/restore_command.h"

#include <cctype>

#include <filesystem>
#include <optional>
#include <string>

#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/output_guard.h"
#include "cli/reading_progress.h"
#include "cli/output.h"
#include "cli/report_text.h"
#include "driver/pipeline.h"
#include "driver/restore.h"
#include "util/file_io.h"
#include "util/report.h"

namespace vavuriv::cli {

namespace {

// Numbers beyond this many are counted, not listed.
constexpr std::size_t kListed = 20;

// Joins the numbers with commas up to kListed. With 23 numbers the first 20 are written, followed
// by " and 3 more"; with exactly 20 there is no tail, and an empty list gives an empty string.
std::string listed(const std::vector<int>& numbers) {
  std::string s;
  for (std::size_t k = 0; k < numbers.size() && k < kListed; ++k) s += (k == 0 ? "" : ", ") + std::to_string(numbers[k]);
  if (numbers.size() > kListed) s += " and " + std::to_string(numbers.size() - kListed) + " more";
  return s;
}

// The run itself: `job` and `restored` hold what the JSON document tells (restored
// empty until the restore ran).
int restoreRun(const RestoreRequest& request, JsonOutput& json, vavuriv::RestoreRequest& job,
               std::optional<RestoreResult>& restored) {
  // What is at -o may be replaced (a regular file, not a private one), and no other run
  // writes into its folder meanwhile.
  if (const std::string refusal = outputRefusal(request.output); !refusal.empty()) {
    writeError("vavuriv restore: " + refusal + "; nothing was written\n");
    return kExitFailure;
  }
  // Held by this local until the function returns, so the lock covers the restore and the summary
  // alike.
  FolderLock lock;
  if (!lockFolderOf(request.output, lock)) return kExitFailure;
  installInterruptHandler();  // a Ctrl-C leaves no temporary file behind
  // On a terminal, a large case shows the share read while it is read.
  ReadingProgress progress(request.input);
  // Ends the progress line first, so that a message does not run on from a half-drawn percentage.
  // The lambda refers to `json` and `progress`, which therefore have to outlive the reporter.
  Reporter reporter([&json, &progress](std::string_view line) {
    progress.endLine();
    json.reporterLine(line);
    writeError(std::string(line) + "\n");
  });
  json.observe(reporter);
  // The summary's warnings, for the document too.
  const auto warning = [&json](const std::string& text) {
    // Needs no endLine() of its own, unlike the reporter: each call comes after the restore, when
    // the progress line has been ended.
    json.log().add("restore", {}, 0, text);
    writeError("Warning: " + text + "\n");
  };
  // The caller has already set input, output and table; the fields after these are set only here,
  // so a run refused earlier leaves them at their defaults.
  job.input = request.input;
  job.output = request.output;
  job.table = request.map;
  job.names = request.names;
  job.ties = request.ties;
  // The area table goes with the bus-number table: the one beside it unless another is named.
  job.areas = request.areas.empty() ? areaTableBeside(request.map) : request.areas;
  job.fragment = request.fragment;
  job.columns = request.columns;
  job.nameColumns = request.nameColumns;
  job.addFragmentColumn = request.addFragmentColumn;
  // A dynamics or sequence file: --as, or its extension.
  job.as = vavuriv::RestoreRequest::kindOf(request.input, request.as);
  job.writing.temporaryFiles = &temporaryFiles();
  job.readProgress = progress.hook();
  // Built inside the caller's optional, so the document can tell of a failed restore too; `result`
  // is only a reference to it.
  const RestoreResult& result = restored.emplace(restoreFile(job, reporter));
  progress.endLine();
  if (!result.written) {
    writeError("vavuriv restore: " + result.failure + "; nothing was written\n");
    return kExitFailure;
  }
  // Used only where the fragment is not 0; 0 stands for the combined case, or for the whole table.
  const std::string fragment = "fragment " + std::to_string(request.fragment);
  const std::string table = request.fragment != 0 ? fragment + "'s rows of the table " : "the table ";
  // One unknown number under fragment 2 reads "1 bus number of X is not in fragment 2's rows of
  // the table T and kept as it is: 7"; two or more take the plural in each place.
  if (!result.unknown.empty())
    warning(std::to_string(result.unknown.size()) + " bus number" +
               (result.unknown.size() == 1 ? " of " + request.input + " is" : "s of " + request.input + " are") +
               " not in " + table + request.map + (result.unknown.size() == 1 ? " and kept as it is: " : " and kept as they are: ") +
               listed(result.unknown));
  if (!result.othersNumbers.empty())
    warning(listed(result.othersNumbers) +
               (result.othersNumbers.size() == 1 ? " is a new number" : " are new numbers") +
               " of other fragments, kept as in the file: a conversion without --join keeps a reference to a bus its "
               "fragment lacks in its original form (a joined conversion's table of an earlier release has no rows "
               "of the buses a fragment refers to: restore its combined case instead)");
  for (const std::string& renamed : result.renamed) warning(renamed);
  // Naming either kind of column makes the input a table of results, but a dynamics or sequence
  // file is tested first below and wins over it.
  const bool csv = !request.columns.empty() || !request.nameColumns.empty();
  const bool companion = job.as != vavuriv::RestoreRequest::As::raw;
  const std::string kind = job.as == vavuriv::RestoreRequest::As::dyr ? "dynamics file" : "sequence file";
  const std::string of = companion ? (request.fragment != 0 ? fragment + "'s " + kind : "the combined " + kind)
                         : !csv    ? (request.fragment != 0 ? fragment + "'s file" : std::string("the combined case"))
                                   : (request.fragment != 0 ? "results of " + fragment : std::string("results"));
  std::string s = "Restored " + request.input + " (" + of + ") into " + request.output + "\n";
  const std::string namesOnly = result.busNamesOnly ? " (the name map holds bus names alone: every other name is kept)" : "";
  if (companion) {
    s += "  bus fields back on their original numbers: " + std::to_string(result.numbers) + "\n";
    if (!request.names.empty()) s += "  device names put back: " + std::to_string(result.names) + namesOnly + "\n";
  } else if (!csv) {
    s += "  buses back on their original numbers: " + std::to_string(result.numbers) + "\n";
    if (!request.names.empty()) s += "  names put back: " + std::to_string(result.names) + namesOnly + "\n";
    if (!result.renamed.empty())
      s += "  devices renamed, another device having their name: " + std::to_string(result.renamed.size()) + "\n";
  } else {
    s += "  bus numbers put back: " + std::to_string(result.numbers) + (result.headerRows ? " (the header row kept)" : "") +
         "\n";
    if (!request.nameColumns.empty()) s += "  names put back: " + std::to_string(result.names) + namesOnly + "\n";
    // Told only for a chosen fragment, since without one no rows are set apart as another
    // fragment's.
    if (request.fragment != 0)
      s += "  rows of other fragments' numbers, left as they were: " + std::to_string(result.otherRows) + "\n";
    if (request.addFragmentColumn) s += "  a last column, Input Fragment, added: each row's fragment\n";
  }
  if (!result.tiePath.empty()) s += "  tie table read: " + result.tiePath + "\n";
  // The full count, shown even when it is 0, whereas the warning above lists at most kListed of
  // the numbers.
  s += "  numbers not in the table, kept: " + std::to_string(result.unknown.size()) + "\n";
  if (!job.areas.empty() && !csv) {
    s += "  area, zone and owner numbers put back (" + job.areas + "): " + std::to_string(result.areaNumbers) + "\n";
    for (const AreaKindRow& kind : kAreaKinds) {
      // The enum value of the kind is the index into unknownAreas, so the two have to keep the
      // same order.
      const std::vector<int>& kept = result.unknownAreas[static_cast<std::size_t>(kind.kind)];
      if (kept.empty()) continue;
      warning(std::string(kind.name) + " number" + (kept.size() == 1 ? " " : "s ") + listed(kept) +
                 " of " + request.input + (kept.size() == 1 ? " is" : " are") + " not in " +
                 (request.fragment != 0 ? fragment + "'s rows of " : std::string()) + job.areas + ", kept as in the file");
    }
  }
  // Written after the last warning, so a failed restore, which returned earlier, prints no
  // summary.
  writeOutput(s);
  // An interrupt that came too late to stop the restore still gives the cancelled status, although
  // the output is written and the summary shown.
  return interruptRequested() ? kExitCancelled : kExitSuccess;
}

}  // namespace

// Sets the three paths before the run, so that the document can name them even when the output is
// refused or the folder cannot be locked. In those cases `result` stays empty and restoreJson gets
// a null pointer. The exit status is what json.write returns, not `status` directly.
int runRestore(const RestoreRequest& request) {
  JsonOutput json(request.json);
  vavuriv::RestoreRequest job;
  job.input = request.input;
  job.output = request.output;
  job.table = request.map;
  std::optional<RestoreResult> result;
  const int status = restoreRun(request, json, job, result);
  return json.write(restoreJson(job, result ? &*result : nullptr, status, &json.log()), status);
}

}  // namespace vavuriv::cli
