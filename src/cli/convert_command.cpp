#include "cli/convert_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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
#include "cli/report_text.h"
#include "driver/pipeline.h"
#include "util/file_identity.h"
#include "util/file_io.h"
#include "util/report.h"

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

// Creates the private folder when missing, for its owner alone where the system has
// permissions; it may not be the output folder (a usage error). Returns the exit status
// of a failure, or success.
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
  if (fs::equivalent(native, nativePath(request.outputDir.empty() ? "." : request.outputDir), ec)) {
    writeError("vavuriv: --private " + request.privateDir +
               " is the output folder: the table and the name map would lie among the cases to share; give "
               "them a folder of their own\nRun with --help for more information.\n");
    return kExitUsage;
  }
  return kExitSuccess;
}

// Whether `path` lies in `folder` (empty: the current directory) or a folder within it.
bool liesIn(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path where = fs::weakly_canonical(nativePath(path), ec).parent_path();
  if (ec) return false;
  const fs::path top = fs::weakly_canonical(nativePath(folder.empty() ? "." : folder), ec);
  if (ec) return false;
  const auto [end, _] = std::mismatch(top.begin(), top.end(), where.begin(), where.end());
  return end == top.end();
}

// Whether standard error is a terminal (a console on Windows).
bool standardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) == 1;
#endif
}

// Progress on standard error: on a terminal one line rewritten per fragment, otherwise
// one line per fragment.
class Progress {
 public:
  Progress(bool enabled, std::size_t fragmentCount)
      : enabled_(enabled), terminal_(standardErrorIsTerminal()), fragmentCount_(fragmentCount),
        start_(std::chrono::steady_clock::now()) {}

  // `stage`: "reading " or "writing " for a joined conversion, which reads every fragment
  // before it writes one.
  void fragmentDone(const FragmentOutcome& fragment, std::size_t busCount, std::string_view stage = {}) {
    if (!enabled_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = std::string(stage) + (stage == "reading " ? readingLine(fragment, fragmentCount_, seconds)
                                                                  : progressLine(fragment, busCount, fragmentCount_, seconds));
    if (!terminal_) {
      writeError(line + "\n");
      return;
    }
    const std::size_t length = line.size();
    if (length < shownLength_) line.append(shownLength_ - length, ' ');  // clears the rest of the last line
    shownLength_ = length;
    setProgressLineOpen();
    writeError("\r" + line);
  }

  // Ends the line being rewritten, before other output and at the end.
  void endLine() {
    if (!closeProgressLine()) return;
    shownLength_ = 0;
    writeError("\n");
  }

 private:
  bool enabled_;
  bool terminal_;
  std::size_t fragmentCount_;
  std::chrono::steady_clock::time_point start_;
  std::size_t shownLength_ = 0;
};

// Runs the library's conversion of the fragments asked for, its messages on standard
// error, each on a line of its own.
ConversionResult convert(const ConvertRequest& request, Progress& progress) {
  Reporter reporter([&progress](std::string_view line) {
    progress.endLine();
    writeError(std::string(line) + "\n");
  });
  ConversionOptions options;
  options.cancelRequested = interruptRequested;
  options.keepOriginalNames = true;  // for the name map and to name buses in warnings
  options.form = request.complete ? CaseForm::complete : CaseForm::standard;
  options.inputVersions = request.inputVersions;
  options.outputVersion = request.outputVersion;
  options.join = request.join;
  options.firstBus = request.firstBus;
  options.anonymise = request.anonymise;
  options.tableDir = request.privateDir;
  options.reporter = &reporter;
  options.writing.temporaryFiles = &temporaryFiles();
  options.keepRecords = false;  // the summary needs the buses, the counts and the findings only
  options.closingFilesWhenNothingRead = false;  // a run that read nothing replaces nothing
  const std::string_view writing = request.join ? "writing " : "";
  options.fragmentDone = [&progress, writing](const FragmentOutcome& fragment, const VELT&) {
    progress.fragmentDone(fragment, fragment.records[static_cast<int>(Family::bus)], writing);
  };
  if (request.join)
    options.fragmentRead = [&progress](const FragmentOutcome& fragment) { progress.fragmentDone(fragment, 0, "reading "); };
  std::vector<const char*> names;
  names.reserve(request.fragments.size());
  for (const std::string& name : request.fragments) names.push_back(name.c_str());
  return runConversion(names, request.outputDir, options);
}

OutputFile writeNameMap(const std::string& path, const ConversionResult& result) {
  WriteOptions options;
  options.temporaryFiles = &temporaryFiles();
  std::error_code why;
  const bool written = writeFileAtomically(path, nameMapText(result), options, why);
  return {path, written, why ? why.message() : std::string()};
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
  if (request.strict && strictFailure(result)) return kExitFailure;
  bool allRead = result.fragments.size() == request.fragments.size() && !result.failedUnexpectedly;
  for (const FragmentOutcome& fragment : result.fragments) allRead = allRead && fragment.read;
  bool allWritten = true;
  for (const OutputFile& file : files) allWritten = allWritten && file.written;
  return allRead && allWritten ? kExitSuccess : kExitFailure;
}

}  // namespace

// Every diagnostic goes to standard error (the library's messages, the warnings, the
// files that could not be read or written); standard output holds the summary alone.
int runConvert(const ConvertRequest& request) {
  if (!request.outputDir.empty() && !makeOutputFolder(request.outputDir)) return kExitFailure;
  if (!request.privateDir.empty())
    if (const int status = makePrivateFolder(request); status != kExitSuccess) return status;

  installInterruptHandler();
  warnOfInputs(request);
  Progress progress(!request.quiet, request.fragments.size());
  const ConversionResult result = convert(request, progress);
  progress.endLine();

  if (!result.refusal.empty()) {
    writeError("vavuriv: " + result.refusal + "; nothing was written\n");
    return exitStatus(request, result, {});
  }
  std::vector<OutputFile> files = conversionOutputs(result);
  // A run that read nothing leaves an earlier name map as it was, as it does the table.
  PrivateFiles privateFiles;
  privateFiles.nameMapAsked = !request.nameMap.empty();
  privateFiles.tableInOutput = result.mapWritten && liesIn(result.mapPath, request.outputDir);
  if (!request.nameMap.empty() && !result.closingFilesLeftOut) {
    files.push_back(writeNameMap(request.nameMap, result));
    if (files.back().written && liesIn(request.nameMap, request.outputDir)) privateFiles.nameMapInOutput = request.nameMap;
  }

  std::string errors;
  for (const std::string& line : warningLines(result)) errors += line + "\n";
  for (const std::string& line : failureLines(result, files)) errors += line + "\n";
  writeError(errors);
  writeOutput(summaryText(result, files, otherRunFiles(request, result), privateFiles));
  return exitStatus(request, result, files);
}

}  // namespace vavuriv::cli
