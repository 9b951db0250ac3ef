#include "cli/convert_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/report_text.h"
#include "driver/pipeline.h"
#include "util/file_identity.h"
#include "util/file_io.h"
#include "util/report.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vavuriv::cli {

namespace {

// Creates the output folder and its parents when missing.
bool makeOutputFolder(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path native = nativePath(folder);
  std::filesystem::create_directories(native, ec);
  if (!ec && std::filesystem::is_directory(native, ec)) return true;
  const std::string reason = ec ? ec.message() : std::string("not a folder");
  writeError("vavuriv: cannot create the output folder " + folder + ": " + reason + "\n");
  return false;
}

// Whether `path` lies in `folder` (empty: the current directory) or a folder within it.
bool liesIn(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Made absolute first: a path that does not exist yet stays relative otherwise.
  const fs::path where = fs::weakly_canonical(fs::absolute(nativePath(path), ec), ec).parent_path();
  if (ec) return false;
  fs::path top = fs::weakly_canonical(fs::absolute(nativePath(folder.empty() ? "." : folder), ec), ec);
  if (ec) return false;
  if (!top.has_filename()) top = top.parent_path();  // "share/"
  const auto [end, _] = std::mismatch(top.begin(), top.end(), where.begin(), where.end());
  return end == top.end();
}

// Whether two paths name one place, whether it exists or not: the same file, or the same
// name in the same folder.
bool samePlace(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  const auto x = fileIdentity(a), y = fileIdentity(b);
  if (x && y) return *x == *y;
  std::error_code ec1, ec2;
  // A trailing separator names the same place ("share/" and "share").
  const auto normal = [](fs::path p, std::error_code& ec) {
    p = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return p.has_filename() ? p : p.parent_path();
  };
  const fs::path p = normal(nativePath(a), ec1), q = normal(nativePath(b), ec2);
  return !ec1 && !ec2 && p == q;
}

void usageError(const std::string& text) {
  writeError("vavuriv: " + text + "\nRun with --help for more information.\n");
}

// The private folder as it is before the run: one that another user owns, or that group
// or others can write, is refused (they could read or replace the files it is to hold);
// one that group or others can read draws a warning (its files are for their owner alone
// all the same). Windows has no such modes: a folder's files take its access rules.
bool privateFolderIsSafe(const std::string& folder) {
#ifndef _WIN32
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return true;  // created for its owner alone
  if (!S_ISDIR(st.st_mode)) return true;             // told when it is made
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  if (st.st_uid != ::geteuid()) {
    writeError("vavuriv: the private folder " + folder + " belongs to another user (uid " + std::to_string(st.st_uid) +
               "), who could read and replace its files; give a folder of your own; nothing was written\n");
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    writeError("vavuriv: the private folder " + folder + " can be written by others (mode " + mode +
               "), who could replace its files; give a folder only you can write (chmod 700 " + folder +
               "); nothing was written\n");
    return false;
  }
  if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0)
    writeError("Warning: the private folder " + folder + " can be listed by others (mode " + mode +
               "); its files are written for you alone (mode 0600)\n");
#else
  (void)folder;
#endif
  return true;
}

// Creates the private folder when missing, for its owner alone where the system has
// permissions. Returns the exit status of a failure, or success.
int makePrivateFolder(const ConvertRequest& request) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path native = nativePath(request.privateDir);
  const bool existed = fs::exists(native, ec);
  if (!existed) {
    fs::create_directories(native, ec);
#ifndef _WIN32
    if (!ec) fs::permissions(native, fs::perms::owner_all, fs::perm_options::replace, ec);
#endif
  }
  if (ec || !fs::is_directory(native, ec)) {
    const std::string reason = ec ? ec.message() : std::string("not a folder");
    writeError("vavuriv: cannot create the private folder " + request.privateDir + ": " + reason + "\n");
    return kExitFailure;
  }
  return kExitSuccess;
}

// The private files of an earlier run in `folder`: its table, and any CSV whose first
// line is a table's or a name map's.
std::vector<std::string> earlierPrivateFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(nativePath(folder.empty() ? "." : folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    const bool csv = name.size() >= 4 && (name.compare(name.size() - 4, 4, ".csv") == 0 ||
                                          name.compare(name.size() - 4, 4, ".CSV") == 0);
    const std::string path = outputPath(folder, name);
    if (name == "Out_global_mapper.csv" || name == kOrderSeedFileName ||
        (csv && privateFileAt(path) != PrivateFileKind::none))
      found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The fragment table is written by a run that keeps its private files apart, anonymises,
// or follows an earlier edition: what the next edition matches its fragments by.
bool writesFragmentTable(const ConvertRequest& request) {
  return request.anonymise || !request.privateDir.empty() || !request.numbersFrom.empty();
}

// What the arguments and the folders say before anything is written: the private folder
// apart from the output folder and safe, the name map neither an output of the run nor
// among the cases to share, no private file of an earlier run among them. Returns the
// exit status of a refusal, or success.
int checkPlaces(const ConvertRequest& request) {
  const std::vector<std::string> outputs = [&] {
    std::vector<std::string> v;
    for (std::size_t k = 0; k < request.fragments.size(); ++k)
      v.push_back(outputPath(request.outputDir, fragmentOutputName(k + 1, request.fragments[k], request.anonymise)));
    v.push_back(outputPath(request.outputDir, "Out_combo.raw"));
    v.push_back(outputPath(request.privateDir.empty() ? request.outputDir : request.privateDir, "Out_global_mapper.csv"));
    if (request.anonymise)
      v.push_back(outputPath(request.privateDir.empty() ? request.outputDir : request.privateDir, kTieTableName));
    if (request.renumberAreas)
      v.push_back(outputPath(request.privateDir.empty() ? request.outputDir : request.privateDir, kAreaTableName));
    if (request.anonymise && !request.keepBusOrder)
      v.push_back(outputPath(request.privateDir.empty() ? request.outputDir : request.privateDir, kOrderSeedFileName));
    if (writesFragmentTable(request))
      v.push_back(outputPath(request.privateDir.empty() ? request.outputDir : request.privateDir, kFragmentTableName));
    return v;
  }();
  if (!request.nameMap.empty())
    for (const std::string& output : outputs)
      if (samePlace(request.nameMap, output)) {
        usageError("--name-map " + request.nameMap + " names " + output +
                   ", another output of this run: the name map would replace it; give the name map a file of its own");
        return kExitUsage;
      }
  if (request.anonymise && !request.json.empty() && request.json != "-" && liesIn(request.json, request.outputDir)) {
    usageError("--json " + request.json + " lies inside the output folder " +
               (request.outputDir.empty() ? std::string(".") : request.outputDir) +
               ": its warnings name the inputs and original numbers; give it a place outside (with --private DIR a "
               "relative name goes into DIR)");
    return kExitUsage;
  }
  if (!request.privateDir.empty()) {
    const std::string output = request.outputDir.empty() ? "." : request.outputDir;
    if (samePlace(request.privateDir, output)) {
      usageError("--private " + request.privateDir +
                 " is the output folder: the table and the name map would lie among the cases to share; give them "
                 "a folder of their own");
      return kExitUsage;
    }
    if (liesIn(outputPath(request.privateDir, "x"), request.outputDir)) {
      usageError("--private " + request.privateDir + " lies inside the output folder " + output +
                 ": the table and the name map would be shared with the cases; give a folder outside it");
      return kExitUsage;
    }
    if (!request.nameMap.empty() && liesIn(request.nameMap, request.outputDir)) {
      usageError("--name-map " + request.nameMap + " lies inside the output folder " + output +
                 ": it would be shared with the cases; give it a place outside (a relative name goes into --private)");
      return kExitUsage;
    }
    if (const std::vector<std::string> earlier = earlierPrivateFiles(request.outputDir); !earlier.empty()) {
      std::string list;
      for (const std::string& f : earlier) list += (list.empty() ? "" : ", ") + f;
      usageError("the output folder " + output + " holds private files of an earlier run (" + list +
                 "), which would be shared with the cases; move them into the private folder or remove them");
      return kExitUsage;
    }
    if (!privateFolderIsSafe(request.privateDir)) return kExitFailure;
  }
  if (!request.nameMap.empty()) {
    // An earlier name map is replaced; anything else private is not.
    if (const std::string why = outputRefusal(request.nameMap, PrivateFileKind::nameMap, "the name map"); !why.empty()) {
      writeError("vavuriv: " + why + "; nothing was written\n");
      return kExitFailure;
    }
  }
  return kExitSuccess;
}

// Progress on standard error: on a terminal one line rewritten per fragment, otherwise
// one line per fragment. On a terminal a large fragment's line shows the share read
// while it is read (from the thread that reads it: the line is written under a lock).
class Progress {
 public:
  Progress(bool enabled, const std::vector<std::string>& fragments)
      : enabled_(enabled), terminal_(standardErrorIsTerminal()), fragments_(fragments),
        fragmentCount_(fragments.size()), start_(std::chrono::steady_clock::now()),
        shownPercent_(fragments.size(), -1) {}

  void reading(int fragment, std::size_t done, std::size_t total) {
    if (!enabled_ || fragment < 1 || static_cast<std::size_t>(fragment) > fragmentCount_) return;
    const std::lock_guard<std::mutex> hold(lock_);
    int& shown = shownPercent_[static_cast<std::size_t>(fragment - 1)];
    const int percent = readingPercent(terminal_, done, total, shown);
    if (percent < 0) return;
    shown = percent;
    show(readingPercentLine("fragment " + std::to_string(fragment) + " of " + std::to_string(fragmentCount_) + ": " +
                                fragments_[static_cast<std::size_t>(fragment - 1)],
                            percent));
  }

  // `stage`: "reading " or "writing " for a joined conversion, which reads every fragment
  // before it writes one.
  void fragmentDone(const FragmentOutcome& fragment, std::size_t busCount, std::string_view stage = {}) {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> hold(lock_);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = std::string(stage) + (stage == "reading " ? readingLine(fragment, fragmentCount_, seconds)
                                                                  : progressLine(fragment, busCount, fragmentCount_, seconds));
    if (!terminal_) {
      writeError(line + "\n");
      return;
    }
    show(std::move(line));
  }

  // Ends the line being rewritten, before other output and at the end.
  void endLine() {
    const std::lock_guard<std::mutex> hold(lock_);
    endLineHeld();
  }

  // A message of the conversion, on a line of its own.
  void message(std::string_view line) {
    const std::lock_guard<std::mutex> hold(lock_);
    endLineHeld();
    writeError(std::string(line) + "\n");
  }

 private:
  void endLineHeld() {
    if (!closeProgressLine()) return;
    shownLength_ = 0;
    writeError("\n");
  }

  // Rewrites the terminal's progress line.
  void show(std::string line) {
    const std::size_t length = line.size();
    if (length < shownLength_) line.append(shownLength_ - length, ' ');  // clears the rest of the last line
    shownLength_ = length;
    setProgressLineOpen();
    writeError("\r" + line);
  }

  bool enabled_;
  bool terminal_;
  const std::vector<std::string>& fragments_;
  std::size_t fragmentCount_;
  std::chrono::steady_clock::time_point start_;
  std::size_t shownLength_ = 0;
  std::vector<int> shownPercent_;  // per fragment, the percentage shown last (-1: none)
  std::mutex lock_;
};

// Runs the library's conversion of the fragments asked for, its messages on standard
// error, each on a line of its own.
// The name map as staged with the run's outputs: whether it was, and why not.
struct NameMapStaging {
  bool staged = false;
  std::error_code why;
};

// The seed of --seed-file. Returns the exit status of a refusal (1: the file cannot be
// read; 2: it holds no seed), or success.
int readSeedFile(const std::string& path, OrderSeed& seed) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    writeError("vavuriv: cannot read the seed file " + path + ": " + std::error_code(errno, std::generic_category()).message() +
               "; nothing was written\n");
    return kExitFailure;
  }
  char buffer[4096];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
  const bool more = n == sizeof buffer && std::fgetc(f) != EOF;
  std::fclose(f);
  std::string why;
  if (more) {
    why = "it is longer than a seed file is";
  } else if (parseOrderSeed(std::string_view(buffer, n), seed, why)) {
    return kExitSuccess;
  }
  usageError("--seed-file " + path + ": " + why);
  return kExitUsage;
}

ConversionResult convert(const ConvertRequest& request, Progress& progress, NameMapStaging& nameMap,
                         const OrderSeed& seed, const EarlierEdition* edition, JsonOutput& json) {
  Reporter reporter([&progress, &json](std::string_view line) {
    json.reporterLine(line);
    progress.message(line);
  });
  json.observe(reporter);
  ConversionOptions options;
  options.cancelRequested = interruptRequested;
  options.keepOriginalNames = true;  // for the name map and to name buses in warnings
  options.form = request.complete ? CaseForm::complete : CaseForm::standard;
  options.inputVersions = request.inputVersions;
  options.outputVersion = request.outputVersion;
  options.join = request.join;
  options.firstBus = request.firstBus;
  options.anonymise = request.anonymise;
  options.renumberAreas = request.renumberAreas;
  options.secretOrder = request.anonymise && !request.keepBusOrder;
  options.orderSeed = seed;
  options.tableDir = request.privateDir;
  options.writeFragmentTable = writesFragmentTable(request);
  options.edition = edition;
  options.reporter = &reporter;
  options.writing.temporaryFiles = &temporaryFiles();
  options.keepRecords = false;  // the summary needs the buses, the counts and the findings only
  options.companions = request.companions;
  options.keepUnknownModels = request.keepUnknownModels;
  options.closingFilesWhenNothingRead = false;  // a run that read nothing replaces nothing
  options.tellWriteFailures = false;            // told with the summary
  options.puttingInPlace = holdStops;            // a signal never leaves half the outputs in place
  // The name map goes in place with the other outputs, for its owner alone. A run that
  // read nothing leaves an earlier name map as it was, as it does the table.
  if (!request.nameMap.empty())
    options.stageHostOutputs = [&request, &nameMap](const ConversionResult& result, OutputBatch& batch) {
      if (result.closingFilesLeftOut) return true;
      nameMap.staged = batch.stage(request.nameMap, nameMapText(result), nameMap.why, FileAccess::ownerOnly);
      return nameMap.staged;
    };
  const std::string_view writing = request.join ? "writing " : "";
  options.fragmentDone = [&progress, writing](const FragmentOutcome& fragment, const VELT&) {
    progress.fragmentDone(fragment, fragment.records[static_cast<int>(Family::bus)], writing);
  };
  options.readProgress = [&progress](int fragment, std::size_t done, std::size_t total) {
    progress.reading(fragment, done, total);
  };
  if (request.join)
    options.fragmentRead = [&progress](const FragmentOutcome& fragment) { progress.fragmentDone(fragment, 0, "reading "); };
  std::vector<const char*> names;
  names.reserve(request.fragments.size());
  for (const std::string& name : request.fragments) names.push_back(name.c_str());
  return runConversion(names, request.outputDir, options);
}

// The fragments' warnings before the conversion: names like outputs, files given twice.
void warnOfInputs(const ConvertRequest& request) {
  std::vector<std::optional<FileIdentity>> identities;
  identities.reserve(request.fragments.size());
  for (const std::string& name : request.fragments) identities.push_back(fileIdentity(name));
  std::string errors;
  for (const std::string& line : inputWarningLines(request.fragments, identities)) errors += line + "\n";
  writeError(errors);
}

// The Out_fragment_* files of the output folder that this run did not write.
OtherRunFiles otherRunFiles(const ConvertRequest& request, const ConversionResult& result) {
  namespace fs = std::filesystem;
  OtherRunFiles others{request.outputDir, 0};
  std::vector<fs::path> written;
  for (const FragmentOutcome& f : result.fragments)
    if (f.written) written.push_back(nativePath(f.outputPath).filename());
  for (const CompanionOutcome& c : result.companions.files)
    if (c.written) written.push_back(nativePath(c.outputPath).filename());
  const fs::path::string_type prefix = fs::path("Out_fragment_").native();
  std::error_code ec;
  for (fs::directory_iterator it(nativePath(request.outputDir.empty() ? "." : request.outputDir), ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (name.native().rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
    if (std::find(written.begin(), written.end(), name) == written.end()) ++others.fragmentFiles;
  }
  return others;
}

int exitStatus(const ConvertRequest& request, const ConversionResult& result, const std::vector<OutputFile>& files) {
  if (result.cancelled || interruptRequested()) return kExitCancelled;
  if (!result.refusal.empty()) return kExitFailure;
  if (request.strict && (strictFailure(result) || result.companions.unknownModels)) return kExitFailure;
  if (result.companions.failed) return kExitFailure;
  bool allRead = result.fragments.size() == request.fragments.size() && !result.failedUnexpectedly;
  for (const FragmentOutcome& fragment : result.fragments) allRead = allRead && fragment.read;
  bool allWritten = true;
  for (const OutputFile& file : files) allWritten = allWritten && file.written;
  return allRead && allWritten ? kExitSuccess : kExitFailure;
}

// The run itself; `result` and `host` hold what the JSON document tells.
int convertRun(const ConvertRequest& request, JsonOutput& json, ConversionResult& result, ConversionHostFacts& host) {
  if (const int status = checkPlaces(request); status != kExitSuccess) return status;
  OrderSeed seed;
  if (!request.seedFile.empty())
    if (const int status = readSeedFile(request.seedFile, seed); status != kExitSuccess) return status;
  std::optional<EarlierEdition> edition;
  if (!request.numbersFrom.empty()) {
    std::string why;
    if (!readEarlierEdition(request.numbersFrom, edition.emplace(), why)) {
      writeError("vavuriv: --numbers-from " + request.numbersFrom + ": " + why + "; nothing was written\n");
      return kExitFailure;
    }
    // Anonymised: the earlier name map, for the names its devices and texts keep.
    const std::string names = !request.anonymise      ? std::string()
                              : request.namesFrom.empty() ? nameMapIn(request.numbersFrom)
                                                          : request.namesFrom;
    if (!names.empty() && !readEarlierNames(names, *edition, why)) {
      writeError("vavuriv: " + (request.namesFrom.empty() ? "--numbers-from " + request.numbersFrom
                                                          : "--names-from " + request.namesFrom) +
                 ": " + why +
                 (request.namesFrom.empty() ? " (--names-from FILE takes another; without a name map in DIR the "
                                              "names are generated afresh)"
                                            : "") +
                 "; nothing was written\n");
      return kExitFailure;
    }
  }
  if (!request.outputDir.empty() && !makeOutputFolder(request.outputDir)) return kExitFailure;
  if (!request.privateDir.empty())
    if (const int status = makePrivateFolder(request); status != kExitSuccess) return status;

  installInterruptHandler();
  warnOfInputs(request);
  Progress progress(!request.quiet, request.fragments);
  NameMapStaging nameMap;
  result = convert(request, progress, nameMap, seed, edition ? &*edition : nullptr, json);
  progress.endLine();

  if (!result.refusal.empty()) {
    writeError("vavuriv: " + result.refusal + "; nothing was written\n");
    return exitStatus(request, result, {});
  }
  std::vector<OutputFile> files = conversionOutputs(result);
  PrivateFiles privateFiles;
  privateFiles.nameMapAsked = !request.nameMap.empty();
  privateFiles.tableInOutput = result.mapWritten && liesIn(result.mapPath, request.outputDir);
  privateFiles.tiesInOutput = result.tieWritten && liesIn(result.tiePath, request.outputDir);
  privateFiles.areaTableInOutput = result.areaTableWritten && liesIn(result.areaTablePath, request.outputDir);
  privateFiles.seedInOutput = result.seedWritten && liesIn(result.seedPath, request.outputDir);
  if (!request.nameMap.empty() && !result.closingFilesLeftOut) {
    files.push_back(nameMapOutput(request.nameMap, nameMap.staged, nameMap.why, result));
    if (files.back().written && liesIn(request.nameMap, request.outputDir)) privateFiles.nameMapInOutput = request.nameMap;
  }

  std::string errors;
  for (const std::string& line : warningLines(result)) errors += line + "\n";
  // An area table of an earlier run beside this run's table: restore would take it.
  if (!request.renumberAreas && result.mapWritten) {
    const std::string beside =
        outputPath(request.privateDir.empty() ? request.outputDir : request.privateDir, kAreaTableName);
    if (privateFileAt(beside) == PrivateFileKind::areaTable)
      errors += "Warning: " + beside + " is an earlier run's area table, beside this run's table, which renumbered "
                "no areas: restore takes the area table beside the table; remove it (or give restore --areas)\n";
  }
  // The warnings of the summary (references, bus numbers, case identities, conflicts).
  for (std::size_t at = 0, end; at < errors.size(); at = end + 1) {
    end = errors.find('\n', at);
    const std::string_view line = std::string_view(errors).substr(at, end - at);
    if (line.rfind("Warning: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0)
      json.log().add("conversion", {}, 0, line.substr(9));
  }
  for (const std::string& line : failureLines(result, files)) errors += line + "\n";
  writeError(errors);
  const OtherRunFiles others = otherRunFiles(request, result);
  writeOutput(summaryText(result, files, others, privateFiles));
  host.files = files;
  host.otherRunFragmentFiles = others.fragmentFiles;
  return exitStatus(request, result, files);
}

}  // namespace

// Every diagnostic goes to standard error (the library's messages, the warnings, the
// files that could not be read or written); standard output holds the summary alone
// (the JSON document with --json -, the summary then going to standard error).
int runConvert(const ConvertRequest& request) {
  JsonOutput json(request.json);
  ConversionResult result;
  ConversionHostFacts host;
  host.nameMapAsked = !request.nameMap.empty();
  host.log = &json.log();
  const int status = convertRun(request, json, result, host);
  // A usage error writes no document.
  if (status == kExitUsage) return status;
  return json.write(conversionJson(result, status, host), status);
}

}  // namespace vavuriv::cli
