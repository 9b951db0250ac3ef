// `vavuriv restore`: a case or a CSV of results written with the new bus numbers, back
// to the original numbers (and names), with warnings and a closing summary.
#pragma once
#include "cli/command_line.h"

namespace vavuriv::cli {

// Runs the restoring; returns the exit status (see exit_status.h).
int runRestore(const RestoreRequest& request);

}  // namespace vavuriv::cli
