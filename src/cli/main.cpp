// vavuriv: the command-line host of the fragment conversion and of the OPF cost data.
#include "cli/command_line.h"
#include "cli/convert_command.h"
#include "cli/opf_command.h"

int main(int argc, char** argv) {
  const vavuriv::cli::ParsedCommandLine parsed = vavuriv::cli::parseCommandLine(argc, argv);
  if (parsed.convert) return vavuriv::cli::runConvert(*parsed.convert);
  if (parsed.opf) return vavuriv::cli::runOpf(*parsed.opf);
  return parsed.exitStatus;
}
