// vavuriv: the command-line host of the fragment conversion.
#include "cli/command_line.h"
#include "cli/convert_command.h"

int main(int argc, char** argv) {
  const vavuriv::cli::ParsedCommandLine parsed = vavuriv::cli::parseCommandLine(argc, argv);
  if (!parsed.convert) return parsed.exitStatus;
  return vavuriv::cli::runConvert(*parsed.convert);
}
