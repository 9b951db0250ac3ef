#include "cli/json_output.h"

#include <system_error>

#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "util/file_io.h"

namespace vavuriv::cli {

JsonOutput::JsonOutput(std::string path) : path_(std::move(path)) {
  if (!asked()) return;
  if (path_ == "-") summaryOnStandardError() = true;
  standardErrorObserver() = [this](std::string_view text) { hostText(text); };
}

JsonOutput::~JsonOutput() {
  if (!asked()) return;
  standardErrorObserver() = nullptr;
  summaryOnStandardError() = false;
}

void JsonOutput::observe(Reporter& reporter) {
  if (asked()) reporter.setWarningObserver(log_.observer());
}

void JsonOutput::reporterLine(std::string_view line) {
  // Warnings (and the closing lines that count those not shown) are in the log already.
  // The host's own lines are kept as written to standard error.
  if (asked() && line.rfind("Warning: ", 0) != 0 && line.rfind("vavuriv", 0) != 0) log_.addMessage(line);
}

void JsonOutput::hostText(std::string_view text) {
  // One message a line, without the line end.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.rfind("vavuriv", 0) == 0) log_.addMessage(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

int JsonOutput::write(const std::string& document, int exitStatus) {
  if (!asked()) return exitStatus;
  if (path_ == "-") {
    std::fwrite(document.data(), 1, document.size(), stdout);
    std::fflush(stdout);
    return exitStatus;
  }
  WriteOptions options;
  options.temporaryFiles = &temporaryFiles();
  std::error_code why;
  if (writeFileAtomically(path_, document, options, why)) return exitStatus;
  writeError("vavuriv: could not write the JSON summary " + path_ + ": " + why.message() + "\n");
  return exitStatus == kExitCancelled ? exitStatus : kExitFailure;
}

}  // namespace vavuriv::cli
