#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include "cli/exit_status.h"

namespace vavuriv::cli {

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  CLI::App app{"Renumbers PSS/E version 33 RAW case fragments into one bus numbering.", "vavuriv"};
  app.set_version_flag("--version", std::string("vavuriv ") + VAVURIV_VERSION);
  app.require_subcommand(1);

  ConvertRequest request;
  CLI::App* convert = app.add_subcommand(
      "convert",
      "Convert FRAGMENT... in order: every bus gets a new number from 10000 on. Writes "
      "Out_fragment_<k>_<stem>.raw per fragment, Out_combo.raw and Out_global_mapper.csv.");
  convert->add_option("-o,--output-dir", request.outputDir,
                      "Folder of the outputs, created when missing (default: the current directory)")
      ->type_name("DIR");
  convert->add_option("--name-map", request.nameMap,
                      "Also write FILE: a CSV of fragment, original bus number, original bus name and "
                      "new bus number for every bus record")
      ->type_name("FILE");
  convert->add_flag("-q,--quiet", request.quiet, "No progress lines (warnings and the summary stay)");
  convert->add_option("FRAGMENT", request.fragments, "RAW version 33 case files, in the order to number them")
      ->required()
      ->type_name("FILE");

  ParsedCommandLine parsed;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and the version end with status 0; every other parse error is a usage error.
    parsed.exitStatus = app.exit(e) == 0 ? kExitSuccess : kExitUsage;
    return parsed;
  }
  parsed.convert = std::move(request);
  return parsed;
}

}  // namespace vavuriv::cli
