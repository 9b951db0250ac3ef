// `vavuriv convert`: the conversion of the library, with an output folder created when
// missing, an optional name map, progress, Ctrl-C, warnings and a closing summary.
#pragma once
#include "cli/command_line.h"

namespace vavuriv::cli {

// Runs the conversion; returns the exit status (see exit_status.h).
int runConvert(const ConvertRequest& request);

}  // namespace vavuriv::cli
