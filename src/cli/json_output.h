// The JSON document of a run (--json FILE, "-" for standard output): the warnings and
// messages its reporter told, and the document written once the run is over.
#pragma once
#include <string>

#include "driver/json_summary.h"
#include "util/report.h"

namespace vavuriv::cli {

class JsonOutput {
 public:
  // `path` empty: no document is asked for, and nothing is collected. "-": the
  // document goes to standard output and the summary to standard error.
  // The host's own messages on standard error (its lines that begin with "vavuriv") are
  // kept while it lives.
  explicit JsonOutput(std::string path);
  ~JsonOutput();
  JsonOutput(const JsonOutput&) = delete;
  JsonOutput& operator=(const JsonOutput&) = delete;

  bool asked() const { return !path_.empty(); }
  // Makes `reporter` tell its warnings and notes to the log as well.
  void observe(Reporter& reporter);
  // A line the reporter's sink was given: a message unless it is a warning's.
  void reporterLine(std::string_view line);
  WarningLog& log() { return log_; }

  // Writes the document; returns `exitStatus`, or the failure status when it could not
  // be written (told on standard error).
  int write(const std::string& document, int exitStatus);

 private:
  void hostText(std::string_view text);
  std::string path_;
  WarningLog log_;
};

}  // namespace vavuriv::cli
