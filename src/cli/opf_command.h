// `vavuriv opf`: reads a case and the cost-curve templates, gives every generator its OPF
// data, writes the PSLF OPF data file and tells what became of the generators.
#pragma once
#include "cli/command_line.h"

namespace vavuriv::cli {

// Runs the command; returns the exit status (see exit_status.h): 1 also when a generator
// was left out for want of a template of its size class.
int runOpf(const OpfRequest& request);

}  // namespace vavuriv::cli
