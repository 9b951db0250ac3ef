// vavuriv: the command-line host of the fragment conversion and of the OPF cost data.
#include "cli/command_line.h"
#include "cli/convert_command.h"
#include "cli/opf_command.h"
#include "cli/restore_command.h"

#ifndef _WIN32
#include <csignal>
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
  // A standard output or error that is closed (`vavuriv convert ... | head -1`) must not
  // end the run half-way: writes to it fail (EPIPE) and are lost, and every file is
  // still written.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const vavuriv::cli::ParsedCommandLine parsed = vavuriv::cli::parseCommandLine(argc, argv);
  if (parsed.convert) return vavuriv::cli::runConvert(*parsed.convert);
  if (parsed.opf) return vavuriv::cli::runOpf(*parsed.opf);
  if (parsed.restore) return vavuriv::cli::runRestore(*parsed.restore);
  return parsed.exitStatus;
}
