// The C++ interface of driver/vavuriv.hpp over the conversion pipeline, restoreFile and
// the OPF operation: the options of the command line, its checks and its exit statuses,
// the messages gathered instead of printed.
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "driver/edition.h"
#include "driver/host_outputs.h"
#include "driver/json_summary.h"
#include "driver/opf_run.h"
#include "driver/pipeline.h"
#include "driver/restore.h"
#include "driver/vavuriv.hpp"
#include "util/file_io.h"
#include "util/folder_lock.h"
#include "util/report.h"

namespace vavuriv {

namespace {

// Every outcome in this file carries one of these. In a conversion kCancelled wins over kFailure,
// and kUsage is for options that are out of range or contradict each other, so a caller can tell a
// wrong call from a run that went wrong.
constexpr int kSuccess = 0, kFailure = 1, kUsage = 2, kCancelled = 130;

// The messages of a run, gathered in order (the pipeline's reading threads report
// through the one reporter, but its messages come in order from the calling thread's
// side; the lock keeps a host's own reporting safe all the same).
struct Gathered {
  std::mutex lock;
  std::vector<std::string> lines;
  // The lambda keeps a pointer to this object, so a Gathered has to stay where it was built while
  // its reporter is in use. Each line arrives as a view and is copied into a string, because the
  // view need not outlive the call.
  Reporter reporter{[this](std::string_view line) {
    const std::lock_guard<std::mutex> hold(lock);
    lines.emplace_back(line);
  }};
};

// Rethrowing is the way to reach the object behind an exception_ptr. What does not derive from
// std::exception carries no message, so it gets a fixed text.
std::string exceptionText(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "an exception of an unknown type";
  }
}

// Whether `inner` is `outer` or lies inside it (both made absolute; an empty path is the
// current directory).
bool sameOrInside(const std::string& inner, const std::string& outer) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are made absolute and resolved as far as they exist, so a folder that is still to
  // be created can be compared as well. A trailing separator leaves an empty last component, which
  // would spoil the comparison; parent_path takes it off.
  const auto normal = [&ec](const std::string& p) {
    fs::path q = fs::weakly_canonical(fs::absolute(nativePath(p.empty() ? "." : p), ec), ec);
    return q.has_filename() ? q : q.parent_path();
  };
  const fs::path in = normal(inner), out = normal(outer);
  if (ec) return false;
  // The comparison goes by path components, not by characters: with outer /a/cases, the inner
  // /a/cases/private runs through all of outer and counts as inside, while /a/cases2 stops at the
  // component cases2 and does not.
  const auto [end, _] = std::mismatch(out.begin(), out.end(), in.begin(), in.end());
  return end == out.end();
}

// Creates a folder and its parents when missing; `ownerOnly`: a new one for its owner alone.
std::string makeFolder(const std::string& folder, bool ownerOnly, std::string_view what) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path native = nativePath(folder);
  // A folder that was there before keeps its permissions; the owner-only setting is for one
  // created here.
  const bool existed = fs::exists(native, ec);
  if (!existed) {
    fs::create_directories(native, ec);
#ifndef _WIN32
    if (!ec && ownerOnly) fs::permissions(native, fs::perms::owner_all, fs::perm_options::replace, ec);
#else
    (void)ownerOnly;
#endif
  }
  // An empty text means the folder is there. A plain file of that name passes the existence test
  // above but fails here, with no error code set, and so gets the words "not a folder".
  if (!ec && fs::is_directory(native, ec)) return {};
  return "cannot create the " + std::string(what) + " " + folder + ": " + (ec ? ec.message() : std::string("not a folder"));
}

// One file the run was to write. runConvert turns each entry with `written` false into an error
// text and a failed exit status, adding `why` when it holds a code.
struct Output {
  std::string path;
  bool written = false;
  std::error_code why;
};

// Every output the run set out to write, as conversionOutputs of the command line lists them.
std::vector<Output> outputsOf(const ConversionResult& r) {
  std::vector<Output> files;
  // A fragment that was not read has no output to miss; runConvert reports it as unread instead,
  // so that one cause does not give two errors.
  for (const FragmentOutcome& f : r.fragments)
    if (f.read) files.push_back({f.outputPath, f.written, f.writeError});
  // With the closing files left out, the paths below are no longer expected, and listing them
  // would turn their absence into write errors.
  if (r.closingFilesLeftOut) return files;
  files.push_back({r.combinedPath, r.combinedWritten, r.combinedError});
  files.push_back({r.mapPath, r.mapWritten, r.mapError});
  // From here on an empty path means that the run did not set out to write that file.
  if (!r.tiePath.empty()) files.push_back({r.tiePath, r.tieWritten, r.tieError});
  if (!r.areaTablePath.empty()) files.push_back({r.areaTablePath, r.areaTableWritten, r.areaTableError});
  if (r.secretOrder && !r.seedPath.empty()) files.push_back({r.seedPath, r.seedWritten, r.seedError});
  if (!r.fragmentTablePath.empty())
    files.push_back({r.fragmentTablePath, r.fragmentTableWritten, r.fragmentTableError});
  // A companion with a failure text is reported by that text, so its missing output is not listed
  // a second time.
  for (const CompanionOutcome& c : r.companions.files)
    if (c.read && c.failure.empty()) files.push_back({c.outputPath, c.written, c.writeError});
  for (std::size_t k = 0; k < 2; ++k)
    if (!r.companions.combinedPath[k].empty())
      files.push_back({r.companions.combinedPath[k], r.companions.combinedWritten[k], r.companions.combinedError[k]});
  return files;
}

// `staged` says that the name map went into the batch, not that it is in place: runConvert counts
// it as written when the conversion also reports the batch as committed.
struct NameMapStaging {
  bool asked = false;
  bool staged = false;
  std::error_code why;
};

// Checks come first, from the plain options to the files they name, and folders are created only
// after those checks pass, so a call refused by them leaves no new folder behind. After the
// conversion, its result is turned into a list of errors, and the exit status follows from the
// same facts.
ConvertOutcome runConvert(const std::vector<std::string>& fragments, const std::string& outputDir,
                          const ConvertOptions& o) {
  ConvertOutcome outcome;
  // Sets status and error on the shared outcome and returns a copy of it, so whatever was filled
  // in before, such as the messages and the busy flag of a conversion that was not started, goes
  // to the caller too.
  const auto refuse = [&outcome](int status, std::string why) {
    outcome.exitStatus = status;
    outcome.error = std::move(why);
    return outcome;
  };
  if (fragments.empty()) return refuse(kUsage, "no fragment given");
  if (o.outputVersion != 33 && o.outputVersion != 35)
    return refuse(kUsage, "output version " + std::to_string(o.outputVersion) + " is not written: 33 or 35");
  // Both ends are accepted: 1 and 999997 pass, 0 and 999998 are refused.
  if (o.firstBus < 1 || o.firstBus > 999997)
    return refuse(kUsage, "first bus " + std::to_string(o.firstBus) + " is not a bus number (1 to 999997)");
  if (!o.privateDir.empty() && sameOrInside(o.privateDir, outputDir))
    return refuse(kUsage, "the private folder " + o.privateDir + " is or lies inside the output folder " +
                              (outputDir.empty() ? "." : outputDir) +
                              ": the table and the name map would be shared with the cases");
  if (!o.nameMap.empty()) {
    // Where the name map lies is compared with the output folder only when a private folder is
    // given; without one, the map may lie beside the cases.
    if (!o.privateDir.empty() && sameOrInside(o.nameMap, outputDir))
      return refuse(kUsage, "the name map " + o.nameMap + " lies inside the output folder: it would be shared with the cases");
    if (const std::string why = outputRefusal(o.nameMap, PrivateFileKind::nameMap, "the name map"); !why.empty())
      return refuse(kFailure, why + "; nothing was written");
  }
  // Dynamics files go in before sequence files, each group in the caller's order. That order
  // decides the part numbers of several files for one fragment and which copy of a repeated record
  // counts as the first. pairCompanions then fills in the fragment numbers left at 0.
  std::vector<CompanionInput> companions;
  for (const CompanionFile& f : o.dyr) companions.push_back({CompanionKind::dyr, f.path, f.fragment});
  for (const CompanionFile& f : o.seq) companions.push_back({CompanionKind::seq, f.path, f.fragment});
  if (const std::string why = pairCompanions(companions, fragments); !why.empty()) return refuse(kUsage, why);
  if ((!o.seedFile.empty() || o.keepBusOrder) && !o.anonymise)
    return refuse(kUsage, "a seed file and file order go with anonymise: without it the buses are numbered in file order");
  if (!o.seedFile.empty() && o.keepBusOrder)
    return refuse(kUsage, "a seed file and file order exclude each other: the seed gives the secret order");
  if (!o.namesFrom.empty() && (o.numbersFrom.empty() || !o.anonymise))
    return refuse(kUsage, "an earlier name map goes with an earlier run's folder and anonymise");
  // Stays as constructed when no seed file is given. A file that cannot be read is a failure; one
  // whose text does not parse is a usage error.
  OrderSeed seed;
  if (!o.seedFile.empty()) {
    std::string text, why;
    if (readWholeFile(o.seedFile, text) != OpenResult::ok) return refuse(kFailure, "cannot read the seed file " + o.seedFile);
    if (!parseOrderSeed(text, seed, why)) return refuse(kUsage, "the seed file " + o.seedFile + ": " + why);
  }
  // Declared at this level because options.edition points into it, so it has to live until
  // runConversion has returned.
  std::optional<EarlierEdition> edition;
  if (!o.numbersFrom.empty()) {
    std::string why;
    if (!readEarlierEdition(o.numbersFrom, edition.emplace(), why))
      return refuse(kFailure, o.numbersFrom + ": " + why + "; nothing was written");
    // Earlier names matter only when anonymising. The map named by the caller comes first, then
    // the one nameMapIn gives for the earlier folder; an empty path here means that no names are
    // read.
    const std::string names = !o.anonymise ? std::string() : o.namesFrom.empty() ? nameMapIn(o.numbersFrom) : o.namesFrom;
    if (!names.empty() && !readEarlierNames(names, *edition, why))
      return refuse(kFailure, names + ": " + why + "; nothing was written");
  }
  // An empty output folder stands for the current directory, which needs no creating.
  if (!outputDir.empty())
    if (std::string why = makeFolder(outputDir, false, "output folder"); !why.empty()) return refuse(kFailure, why);
  if (!o.privateDir.empty())
    if (std::string why = makeFolder(o.privateDir, true, "private folder"); !why.empty()) return refuse(kFailure, why);

  Gathered gathered;
  // The first exception a callback of the host threw: it stops the run.
  struct {
    std::mutex lock;
    std::exception_ptr error;
    // Takes the lock because cancelRequested and the progress callback may be called from
    // different threads.
    bool raised() {
      const std::lock_guard<std::mutex> hold(lock);
      return error != nullptr;
    }
    void keep(std::exception_ptr e) {
      const std::lock_guard<std::mutex> hold(lock);
      // A later exception is dropped, so the error told to the caller is the one that stopped the
      // run.
      if (error == nullptr) error = std::move(e);
    }
  } failure;
  const auto cancelled = [&failure] { return failure.raised(); };
  ConversionOptions options;
  // A callback's exception is caught here and turned into a request to stop, so it does not unwind
  // through the pipeline. It is kept in `failure`, which later makes the run count as failed
  // rather than cancelled.
  options.cancelRequested = [&]() {
    if (cancelled()) return true;
    if (!o.cancelled) return false;
    try {
      return o.cancelled();
    } catch (...) {
      failure.keep(std::current_exception());
      return true;
    }
  };
  options.keepOriginalNames = true;  // for the name map and to name buses in warnings
  options.form = o.complete ? CaseForm::complete : CaseForm::standard;
  options.inputVersions = o.inputVersions;
  options.outputVersion = o.outputVersion;
  options.join = o.join;
  options.firstBus = o.firstBus;
  options.anonymise = o.anonymise;
  // Unless the caller decides, areas follow anonymise: unset with anonymise on gives true, an
  // explicit false stays false.
  options.renumberAreas = o.renumberAreas.value_or(o.anonymise);
  options.secretOrder = o.anonymise && !o.keepBusOrder;
  options.tableDir = o.privateDir;
  options.writeFragmentTable = o.anonymise || !o.privateDir.empty() || edition.has_value();
  options.orderSeed = seed;
  // Null means there is no earlier edition to take numbers from.
  options.edition = edition ? &*edition : nullptr;
  options.reporter = &gathered.reporter;
  options.keepRecords = false;
  options.threads = o.threads;
  options.companions = std::move(companions);
  options.keepUnknownModels = o.keepUnknownModels;
  options.closingFilesWhenNothingRead = false;  // a run that read nothing replaces nothing
  options.tellWriteFailures = false;            // told in `error`
  NameMapStaging nameMap;
  nameMap.asked = !o.nameMap.empty();
  if (nameMap.asked)
    options.stageHostOutputs = [&o, &nameMap](const ConversionResult& result, OutputBatch& batch) {
      // Returning true without staging tells the pipeline that nothing went wrong; the name map
      // belongs to the closing files and is left out with them.
      if (result.closingFilesLeftOut) return true;
      nameMap.staged = batch.stage(o.nameMap, nameMapText(result), nameMap.why, FileAccess::ownerOnly);
      return nameMap.staged;
    };
  const int total = static_cast<int>(fragments.size());
  if (o.progress)
    options.fragmentDone = [&](const FragmentOutcome& fragment, const VELT&) {
      // Once a callback has thrown, the host is not called for progress again, although fragments
      // already under way may still finish.
      if (cancelled()) return;
      try {
        o.progress(fragment.number, total, fragment.fileName);
      } catch (...) {
        failure.keep(std::current_exception());
      }
    };
  // The pointers borrow from the strings in `fragments`, which stay unchanged until this function
  // returns.
  std::vector<const char*> names;
  names.reserve(fragments.size());
  for (const std::string& name : fragments) names.push_back(name.c_str());
  const ConversionResult result = runConversion(names, outputDir, options);
  // Moved before the status is worked out, so messages reach the host for a failed, cancelled or
  // busy run as well.
  outcome.messages = std::move(gathered.lines);
  if (result.refusedWhileRunning) {
    outcome.busy = true;
    return refuse(kFailure, "another conversion is running in this process; this one was not started");
  }

  // The exit status and the error as the command line has them.
  const std::exception_ptr callbackFailure = failure.error;
  // Causes are gathered in a fixed order, the host's own failure first, and joined into one text
  // at the end if the run counts as failed.
  std::vector<std::string> errors;
  if (callbackFailure) errors.push_back("a callback of the host failed: " + exceptionText(callbackFailure));
  if (!result.refusal.empty()) errors.push_back(result.refusal + "; nothing was written");
  if (result.failedUnexpectedly) errors.push_back("the conversion failed unexpectedly");
  for (const FragmentOutcome& f : result.fragments)
    if (!f.read)
      errors.push_back("could not read " + f.fileName + (f.readError ? ": " + f.readError.message() : std::string()));
  for (const CompanionOutcome& c : result.companions.files)
    if (!c.failure.empty()) errors.push_back(c.failure);
  // A refused conversion wrote nothing by design, so its outputs are not listed; otherwise the
  // refusal would be followed by a "could not write" for each file.
  std::vector<Output> files = result.refusal.empty() ? outputsOf(result) : std::vector<Output>();
  if (nameMap.asked && result.refusal.empty() && !result.closingFilesLeftOut)
    files.push_back({o.nameMap, nameMap.staged && result.committed, nameMap.why});
  bool allWritten = true;
  for (const Output& f : files)
    if (!f.written) {
      allWritten = false;
      errors.push_back("could not write " + f.path + (f.why ? ": " + f.why.message() : std::string()));
    }
  const bool strictFails = o.strict && (strictFailure(result) || result.companions.unknownModels);
  if (strictFails)
    errors.push_back("strict: references name buses of no fragment, joined fragments conflict, a fragment is a "
                     "change case, or dynamics models are not known (see the messages)");
  // The number of outcomes is compared first, because a run that stopped early may have no entry
  // for the rest: 2 outcomes for 3 fragments is not all read, even if both were.
  bool allRead = result.fragments.size() == fragments.size();
  for (const FragmentOutcome& f : result.fragments) allRead = allRead && f.read;
  // A stop caused by an exception in a callback reaches the pipeline as a cancellation too; here
  // it is told apart, and the status becomes kFailure.
  outcome.cancelled = result.cancelled && !callbackFailure;
  outcome.exitStatus = outcome.cancelled                                                        ? kCancelled
                       : callbackFailure || !result.refusal.empty() || strictFails ||
                               result.companions.failed || result.failedUnexpectedly || !allRead || !allWritten
                           ? kFailure
                           : kSuccess;
  // Errors are told for a failure only. A cancelled run keeps `error` empty, although unread
  // fragments or unwritten files may have been gathered above.
  if (outcome.exitStatus == kFailure)
    for (const std::string& e : errors) outcome.error += (outcome.error.empty() ? "" : "; ") + e;
  outcome.summaryJson = conversionJson(result, outcome.exitStatus);
  if (result.mapWritten) {
    std::vector<BusTableRow> rows;
    std::string why;
    // The table handed to the host is read from the file just written, so it holds what that file
    // says. If that fails, a run counted as successful becomes a failure; an earlier failure or
    // cancellation keeps its own status and text.
    if (readBusTable(result.mapPath, rows, why)) {
      outcome.table.reserve(rows.size());
      for (const BusTableRow& r : rows) outcome.table.push_back({r.fragment, r.original, r.renumbered});
    } else if (outcome.exitStatus == kSuccess) {
      outcome.exitStatus = kFailure;
      outcome.error = "the table written cannot be read back: " + why;
    }
  }
  return outcome;
}

RestoreOutcome runRestore(const std::string& input, const std::string& output, const RestoreOptions& o) {
  RestoreOutcome outcome;
  // Set at the start, so each early return below is a failure without saying so again; success is
  // set once the restored file is written.
  outcome.exitStatus = kFailure;
  if (const std::string refusal = outputRefusal(output, PrivateFileKind::none, "this output"); !refusal.empty()) {
    outcome.error = refusal + "; nothing was written";
    return outcome;
  }
  // Held until this function returns, so it covers the whole of restoreFile.
  FolderLock lock;
  const std::string folder = nativePath(output).parent_path().string();
  bool busy = false;
  std::error_code ec;
  // A lock held by another run stops the restoring. A lock that cannot be taken for another reason
  // does not, and the work goes on without it.
  if (!lock.take(folder, busy, ec) && busy) {
    outcome.error = "another run is writing into " + (folder.empty() ? std::string("the current directory") : folder) +
                    "; nothing was written";
    return outcome;
  }
  RestoreRequest job;
  job.input = input;
  job.output = output;
  job.table = o.table;
  job.names = o.names;
  job.ties = o.ties;
  // The area table goes with the bus-number table: the one beside it unless another is named.
  job.areas = o.areas.empty() ? areaTableBeside(o.table) : o.areas;
  job.fragment = o.fragment;
  job.columns = o.columns;
  job.nameColumns = o.nameColumns;
  job.addFragmentColumn = o.addFragmentColumn;
  job.as = RestoreRequest::kindOf(input, o.as);
  Gathered gathered;
  const RestoreResult result = restoreFile(job, gathered.reporter);
  outcome.messages = std::move(gathered.lines);
  if (!result.written) {
    outcome.error = result.failure + "; nothing was written";
    return outcome;
  }
  outcome.exitStatus = kSuccess;
  outcome.numbers = result.numbers;
  outcome.names = result.names;
  outcome.areaNumbers = result.areaNumbers;
  outcome.unknown = result.unknown;
  return outcome;
}

// Checks the first bus, runs the job and copies its counts. The exit status is the run's own; the
// error text is chosen here.
OpfOutcome runOpfOf(const std::string& casePath, const OpfOptions& o) {
  OpfOutcome outcome;
  if (o.firstBus && (*o.firstBus < 1 || *o.firstBus > 999997)) {
    outcome.exitStatus = kUsage;
    outcome.error = "first bus " + std::to_string(*o.firstBus) + " is not a bus number (1 to 999997)";
    return outcome;
  }
  OpfJob job;
  job.casePath = casePath;
  job.costs = o.costs;
  // 0 stands for "not given", which is free for that use because a given number is at least 1.
  job.firstBus = o.firstBus.value_or(0);
  job.seed = o.seed;
  job.output = o.output;
  Gathered gathered;
  const OpfRun run = runOpf(job, gathered.reporter);
  outcome.messages = std::move(gathered.lines);
  outcome.exitStatus = run.exitStatus();
  outcome.output = run.output;
  outcome.written = run.written;
  outcome.renumbered = run.firstBus > 0;
  outcome.templates = static_cast<int>(run.templates.size());
  outcome.generators = static_cast<int>(run.generators);
  outcome.fromTemplates = run.generation.fromTemplates;
  outcome.equivalent = run.generation.equivalent;
  outcome.withoutTemplate = run.generation.withoutTemplate;
  outcome.busNotInCase = run.generation.busNotInCase;
  // The first cause that applies is told: a failed run, then an output that could not be written,
  // then generators without a template. In the last case the file was written, so `error` can be
  // filled while `written` is true.
  if (!run.failure.empty()) {
    outcome.error = run.failure;
  } else if (!run.written) {
    outcome.error = "could not write " + run.output + ": " + run.writeFailure;
  } else if (run.generation.withoutTemplate > 0) {
    outcome.error = std::to_string(run.generation.withoutTemplate) +
                    " generators left out: no cost-curve template of their size class in " + o.costs;
  }
  return outcome;
}

// The outcome of a call that threw, with its message.
template <class Outcome>
Outcome failed(const std::exception_ptr& e) {
  Outcome outcome;
  outcome.exitStatus = kFailure;
  outcome.error = exceptionText(e);
  return outcome;
}

}  // namespace

ConvertOutcome convert(const std::vector<std::string>& fragments, const std::string& outputDir,
                       const ConvertOptions& options) {
  // No exception leaves this function, not even one from building a message or running out of
  // memory inside the run; the host finds it in `error` with a failed status. restore and opf do
  // the same.
  try {
    return runConvert(fragments, outputDir, options);
  } catch (...) {
    return failed<ConvertOutcome>(std::current_exception());
  }
}

RestoreOutcome restore(const std::string& input, const std::string& output, const RestoreOptions& options) {
  try {
    return runRestore(input, output, options);
  } catch (...) {
    return failed<RestoreOutcome>(std::current_exception());
  }
}

OpfOutcome opf(const std::string& casePath, const OpfOptions& options) {
  try {
    return runOpfOf(casePath, options);
  } catch (...) {
    return failed<OpfOutcome>(std::current_exception());
  }
}

}  // namespace vavuriv
