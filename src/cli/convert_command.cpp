#include "cli/convert_command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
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

  void fragmentDone(const FragmentOutcome& fragment, std::size_t busCount) {
    if (!enabled_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = progressLine(fragment, busCount, fragmentCount_, seconds);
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

}  // namespace

int runConvert(const ConvertRequest& request) {
  if (!request.outputDir.empty() && !makeOutputFolder(request.outputDir)) return kExitFailure;

  installInterruptHandler();
  Progress progress(!request.quiet, request.fragments.size());
  // The library's messages go to standard output as always, on a line of their own.
  Reporter reporter([&progress](std::string_view line) {
    progress.endLine();
    writeToStandardOutput(line);
  });

  ConversionOptions options;
  options.cancelRequested = interruptRequested;
  options.keepOriginalNames = true;  // for the name map and to name buses in warnings
  options.reporter = &reporter;
  options.keepRecords = false;  // the summary needs the buses, the counts and the findings only
  options.fragmentDone = [&progress](const FragmentOutcome& fragment, const VELT&) {
    progress.fragmentDone(fragment, fragment.records[static_cast<int>(Family::bus)]);
  };

  std::vector<const char*> names;
  names.reserve(request.fragments.size());
  for (const std::string& name : request.fragments) names.push_back(name.c_str());
  const ConversionResult result = runConversion(names, request.outputDir, options);
  progress.endLine();

  std::vector<OutputFile> files = conversionOutputs(result);
  if (!request.nameMap.empty())
    files.push_back({request.nameMap, writeFileAtomically(request.nameMap, nameMapText(result)), {}});

  std::string errors;
  for (const std::string& line : warningLines(result)) errors += line + "\n";
  bool allWritten = true;
  for (const OutputFile& file : files) {
    if (file.written) continue;
    allWritten = false;
    errors += "vavuriv: could not write " + file.path + (file.whyNot.empty() ? "" : ": " + file.whyNot) + "\n";
  }
  writeError(errors);
  writeOutput(summaryText(result, files));

  if (result.cancelled || interruptRequested()) return kExitCancelled;
  bool allRead = result.fragments.size() == request.fragments.size() && !result.failedUnexpectedly;
  for (const FragmentOutcome& fragment : result.fragments) allRead = allRead && fragment.read;
  return allRead && allWritten ? kExitSuccess : kExitFailure;
}

}  // namespace vavuriv::cli
