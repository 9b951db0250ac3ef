// The command line of the host: `vavuriv convert [-o DIR] [--name-map FILE] [--quiet]
// FRAGMENT...`, `vavuriv --help` and `vavuriv --version`.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vavuriv::cli {

struct ConvertRequest {
  std::string outputDir;  // empty: the current directory
  std::string nameMap;    // empty: no name map
  bool quiet = false;
  std::vector<std::string> fragments;
};

struct ParsedCommandLine {
  // The conversion asked for; empty when the process is to end at once with `exitStatus`
  // (after help, the version, or a usage error, whose message is already printed).
  std::optional<ConvertRequest> convert;
  int exitStatus = 0;
};

ParsedCommandLine parseCommandLine(int argc, char** argv);

}  // namespace vavuriv::cli
