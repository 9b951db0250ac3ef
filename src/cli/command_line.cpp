#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include <cctype>
#include <filesystem>
#include <limits>

#include "cli/exit_status.h"
#include "cli/output.h"
#include "driver/pipeline.h"
#include "util/file_identity.h"
#include "util/file_io.h"

namespace vavuriv::cli {

namespace {

// A number from `low` to `high` (the conversion to int rejects the texts that are not
// numbers): "must be WHAT, not TEXT" otherwise.
CLI::Validator numberFrom(long long low, long long high, const std::string& what, const std::string& range) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        long long n = 0;
        if (CLI::detail::lexical_cast(text, n) && (n < low || n > high)) return "must be " + what + ", not " + text;
        return {};
      },
      range);
}

// A first bus number: from 1 to 999997, the largest bus number PSS/E accepts.
const CLI::Validator kAtLeastOne = numberFrom(1, 999997, "a bus number from 1 to 999997", "from 1 to 999997");
// A fragment's number: from 1.
const CLI::Validator kFragmentNumber =
    numberFrom(1, std::numeric_limits<long long>::max(), "a fragment's number, from 1", "from 1");

constexpr const char* kExamples =
    "Examples:\n"
    "  vavuriv convert -o merged north.raw south.raw east.raw\n"
    "  vavuriv convert --complete --anonymise --private keep --name-map names.csv -o share north.raw south.raw\n"
    "  vavuriv opf --costs cost_curves.csv --seed 1 -o merged.opf merged/Out_combo.raw\n"
    "  vavuriv restore --map keep/Out_global_mapper.csv --names keep/names.csv --fragment 1 study.raw -o north.raw\n";

void addConvertCommand(CLI::App& app, ConvertRequest& request) {
  CLI::App* convert = app.add_subcommand(
      "convert",
      "Convert FRAGMENT... in order: every bus gets a new number from 10000 on. Writes "
      "Out_fragment_<k>_<stem>.raw per fragment, Out_combo.raw and Out_global_mapper.csv.");
  convert->add_option("-o,--output-dir", request.outputDir,
                      "Folder of the outputs, created when missing (default: the current directory)")
      ->type_name("DIR");
  convert->add_option("--name-map", request.nameMap,
                      "Also write FILE: a CSV of fragment, original bus number, original bus name and "
                      "new bus number for every bus record; with --anonymise, of every name replaced")
      ->type_name("FILE");
  convert->add_flag("-q,--quiet", request.quiet, "No progress lines (warnings and the summary stay)");
  convert->add_flag("--complete", request.complete,
                    "Carry everything: the DC, FACTS, GNE and induction machine sections, every column, "
                    "reals that read back as the same value");
  convert->add_flag("--join", request.join,
                    "The fragments are one network with one numbering plan: a bus number several define is one "
                    "bus, references to other fragments' buses are resolved, the combined case holds each "
                    "element once");
  convert->add_flag("--strict", request.strict,
                    "Exit status 1 (after writing) when a reference names no bus of any fragment, or joined "
                    "fragments conflict");
  convert->add_option("--first-bus", request.firstBus, "First new bus number (default 10000)")
      ->check(kAtLeastOne)
      ->type_name("N");
  convert->add_flag("--anonymise,--anonymize", request.anonymise,
                    "Replace every name that can tell whose network it is (areas, zones, owners, transformers, DC "
                    "lines and buses, FACTS and GNE devices) by a generated one; the name map lists them. The "
                    "fragments' files are Out_fragment_<k>.raw, and references to buses a fragment does not define "
                    "take new numbers too (Out_tie_mapper.csv, beside the table)");
  convert->add_flag("--renumber-areas", request.renumberAreasFlag,
                    "Give every fragment's areas, zones and owners numbers of their own (1 to 9999; joined "
                    "fragments: one plan), kept in Out_area_mapper.csv beside the table (the default with "
                    "--anonymise)");
  convert->add_flag("--keep-area-numbers", request.keepAreaNumbers,
                    "With --anonymise: areas, zones and owners keep their numbers");
  convert->add_option("--seed-file", request.seedFile,
                      "With --anonymise: the seed of the secret order of the new bus numbers from FILE (at least 128 "
                      "bits as hexadecimal text, such as the Out_order_seed.txt of an earlier run), for a run that "
                      "gives the same outputs again")
      ->type_name("FILE");
  convert->add_flag("--keep-bus-order", request.keepBusOrder,
                    "With --anonymise: number the buses and write the records in file order (no secret order)");
  convert->add_option("--numbers-from", request.numbersFrom,
                      "A new edition: every bus that the earlier run whose private files DIR holds "
                      "(Out_global_mapper.csv, Out_fragments.csv) numbered keeps its number, matched by fragment stem "
                      "and original number; other buses take numbers after the largest it gave")
      ->type_name("DIR");
  convert->add_option("--names-from", request.namesFrom,
                      "With --anonymise and --numbers-from: the earlier run's name map, whose generated device and "
                      "text names (T<n>, DC<n>, ..., TEXT<n>) the same elements keep (default: the first name map "
                      "of an anonymised run among the CSV files of DIR)")
      ->type_name("FILE");
  convert->add_option("--private", request.privateDir,
                      "Write Out_global_mapper.csv and the name map (a relative --name-map inside DIR) into DIR, "
                      "apart from the cases to share; created when missing")
      ->type_name("DIR");
  convert->add_option("--input-version", request.inputVersionArgs,
                      "The RAW version (30 to 35) of every fragment, or with K=N of fragment K, whatever its header "
                      "says (a header without REV or a version in its comment is read as 33)")
      ->type_name("N|K=N");
  convert->add_option("--output-version", request.outputVersion,
                      "The RAW version of every output: 33 (default, read by every peer) or 35 (with --complete, "
                      "nothing of any input version is lost)")
      ->check([](const std::string& v) -> std::string {
        if (v == "33" || v == "35") return {};
        if (v == "34") return "version 34 output is not written: take 33 or 35";
        return "takes 33 or 35";
      })
      ->type_name("33|35");
  convert->add_option("--dyr", request.dyrArgs,
                      "A fragment's dynamics data (.dyr), renumbered with it: FILE pairs with the fragment of its "
                      "stem, K=FILE with fragment K (several files may name one fragment). Writes "
                      "Out_fragment_<k>_<stem>.dyr and Out_combo.dyr")
      ->allow_extra_args(false)  // one file per --dyr: the fragments may follow
      ->type_name("FILE|K=FILE");
  convert->add_option("--seq", request.seqArgs,
                      "A fragment's sequence data (.seq, versions 33 to 35), renumbered with it and written in the "
                      "output version: FILE or K=FILE as for --dyr. Writes Out_fragment_<k>_<stem>.seq and "
                      "Out_combo.seq")
      ->allow_extra_args(false)
      ->type_name("FILE|K=FILE");
  convert->add_flag("--keep-unknown-models", request.keepUnknownModels,
                    "With --anonymise: write dynamics models whose parameters are not known as they are (without it "
                    "such a file is not written: their parameters may hold original bus numbers and names)");
  convert->add_option("FRAGMENT", request.fragments, "RAW case files of versions 30 to 35, in the order to number them")
      ->required()
      ->type_name("FILE");
}

void addRestoreCommand(CLI::App& app, RestoreRequest& request) {
  CLI::App* restore = app.add_subcommand(
      "restore",
      "Put the original bus numbers (and names) back into FILE, written with the new ones: a RAW case (a "
      "fragment's file with --fragment K, or the combined case) or, with --column, a CSV of results.");
  restore->add_option("--map", request.map, "The bus-number table of the conversion (Out_global_mapper.csv)")
      ->required()
      ->check(CLI::ExistingFile.description(""))
      ->type_name("TABLE");
  restore->add_option("--names", request.names, "The name map of the conversion: put the original names back")
      ->check(CLI::ExistingFile.description(""))
      ->type_name("NAMEMAP");
  restore->add_option("--ties", request.ties,
                      "The tie table of an anonymised conversion (default: Out_tie_mapper.csv beside TABLE, read "
                      "when it is there)")
      ->check(CLI::ExistingFile.description(""))
      ->type_name("TIES");
  restore->add_option("--areas", request.areas,
                      "The area table of the conversion (default: Out_area_mapper.csv beside TABLE, when there): "
                      "put the original area, zone and owner numbers back")
      ->check(CLI::ExistingFile.description(""))
      ->type_name("AREATABLE");
  restore->add_option("--fragment", request.fragment,
                      "FILE is fragment K's own file (default: the combined case)")
      ->check(kFragmentNumber)
      ->type_name("K");
  restore->add_option("--column", request.columns,
                      "FILE is a CSV, and this column (its header's name, or its position from 1) holds bus "
                      "numbers; repeatable")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("NAME|N");
  restore->add_option("--name-column", request.nameColumns,
                      "FILE is a CSV, and this column holds names given (BUS10000, T1, AREA1...): put the name "
                      "map's originals back (with --names); repeatable")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("NAME|N");
  restore->add_flag("--add-fragment-column", request.addFragmentColumn,
                    "FILE is a CSV of the combined case's results: add a last column, Input Fragment, holding "
                    "each row's fragment (that of its first number in the table), so that fragments that reuse "
                    "bus numbers restore");
  restore->add_option("--as", request.as,
                      "What FILE is: raw, dyr or seq (default: told by its extension, .dyr and .seq, else a RAW case "
                      "or, with --column, a CSV)")
      ->check([](const std::string& v) -> std::string {
        return v == "raw" || v == "dyr" || v == "seq" ? std::string() : std::string("takes raw, dyr or seq");
      })
      ->type_name("raw|dyr|seq");
  restore->add_option("-o,--output", request.output, "The restored file")->required()->type_name("OUT");
  restore->add_option("FILE", request.input, "The RAW case or CSV written with the new numbers")
      ->required()
      ->check(CLI::ExistingFile.description(""))
      ->type_name("FILE");
}

struct OpfCommand {
  CLI::App* command;
  CLI::Option* seed;  // given or not
};

OpfCommand addOpfCommand(CLI::App& app, OpfRequest& request, unsigned& seed) {
  CLI::App* opf = app.add_subcommand(
      "opf",
      "Give every generator of CASE an OPF record and a heat curve from the cost-curve templates of "
      "its size class, and write the PSLF OPF data file.");
  opf->add_option("--costs", request.costs,
                  "Cost-curve templates: a header line, then rows of 19 comma-separated fields")
      ->required()
      ->check(CLI::ExistingFile.description(""))  // the type name says it already
      ->type_name("FILE");
  opf->add_option("--first-bus", request.firstBus,
                  "Number the case's buses anew from N (default: the case keeps its own numbers)")
      ->check(kAtLeastOne)
      ->type_name("N");
  CLI::Option* seedOption =
      opf->add_option("--seed", seed, "Seed the C library's random generator first, for reproducible choices")
          ->type_name("S");
  opf->add_option("-o,--output", request.output,
                  "The PSLF OPF data file (default: the case's stem + .opf in the current directory)")
      ->type_name("OUT");
  opf->add_option("CASE", request.casePath, "RAW version 33 case file")->required()->type_name("CASE.raw");
  return {opf, seedOption};
}

// The position (from 1) among `inputs` of the file that `output` names (the same file),
// or 0; an output that does not exist names none.
std::size_t inputNamed(const std::string& output, const std::vector<std::string>& inputs) {
  std::vector<std::optional<FileIdentity>> identities;
  for (const std::string& input : inputs) identities.push_back(fileIdentity(input));
  return positionOfFile(output, identities);
}

// Whether a name ends in ".raw", in any case: a RAW case, never a name map.
bool endsWithRaw(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& ch : end) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return end == ".raw";
}

// An output option that names an input of the same command, or for convert an existing
// RAW case (`--name-map north.raw south.raw`, the name map's own file forgotten): a usage
// error, told before anything is read or written. Returns whether there is one.
bool outputNamesAnInput(const std::string& command, const std::string& option, const std::string& output,
                        const std::vector<std::string>& inputs, const std::vector<std::string>& inputNames,
                        const std::string& what) {
  if (output.empty()) return false;
  const std::size_t k = inputNamed(output, inputs);
  std::string named;
  if (k != 0) {
    named = inputNames[k - 1];
  } else if (command == "convert" && endsWithRaw(output) && fileIdentity(output)) {
    named = "a RAW case (was the name map's file forgotten?)";
  } else {
    return false;
  }
  writeError("vavuriv " + command + ": " + option + " " + output + " names " + named + ": " + what +
             " would replace it; give " + what + " a file of its own\nRun with --help for more information.\n");
  return true;
}

// Options of restore that do not go together, or empty.
std::string restoreUsageError(const RestoreRequest& r) {
  const bool csv = !r.columns.empty() || !r.nameColumns.empty();
  if (csv && !r.names.empty() && r.nameColumns.empty())
    return "--names with a CSV puts names back only in the columns that --name-column NAME|N gives: add "
           "--name-column for each column of names (or leave --names out)";
  if (!r.nameColumns.empty() && r.names.empty())
    return "--name-column puts back the names of a name map: add --names NAMEMAP";
  if (r.addFragmentColumn && !csv)
    return "--add-fragment-column adds a column to a CSV of results: add --column NAME|N for its bus numbers";
  if (r.addFragmentColumn && r.fragment != 0)
    return "--add-fragment-column is for the results of the combined case, --fragment K for those of fragment K's "
           "file: give one of them";
  return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  CLI::App app{"Renumbers PSS/E version 33 RAW case fragments into one bus numbering, and writes "
               "generator cost data in the GE PSLF OPF format.",
               "vavuriv"};
  app.set_version_flag("--version", std::string("vavuriv ") + VAVURIV_VERSION);
  app.require_subcommand(1);
  ConvertRequest request;
  addConvertCommand(app, request);
  OpfRequest opfRequest;
  unsigned seed = 0;
  const OpfCommand opf = addOpfCommand(app, opfRequest, seed);
  RestoreRequest restoreRequest;
  addRestoreCommand(app, restoreRequest);
  // Set last: the subcommands' help does not repeat the examples.
  app.footer(kExamples);

  ParsedCommandLine parsed;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and the version end with status 0; every other parse error is a usage error.
    parsed.exitStatus = app.exit(e) == 0 ? kExitSuccess : kExitUsage;
    return parsed;
  }
  if (opf.command->parsed()) {
    if (outputNamesAnInput("opf", "-o", opfRequest.output, {opfRequest.casePath, opfRequest.costs},
                           {"the case of this run", "the cost-curve file of this run (--costs)"}, "the OPF data")) {
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    if (opf.seed->count() > 0) opfRequest.seed = seed;
    parsed.opf = std::move(opfRequest);
  } else if (!restoreRequest.input.empty()) {
    if (outputNamesAnInput("restore", "-o", restoreRequest.output,
                           {restoreRequest.input, restoreRequest.map, restoreRequest.names, restoreRequest.areas},
                           {"the file to restore", "the bus-number table (--map)", "the name map (--names)",
                            "the area table (--areas)"},
                           "the restored file")) {
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    if (const std::string why = restoreUsageError(restoreRequest); !why.empty()) {
      writeError("vavuriv restore: " + why + "\nRun with --help for more information.\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    parsed.restore = std::move(restoreRequest);
  } else {
    if (request.renumberAreasFlag && request.keepAreaNumbers) {
      std::fprintf(stderr, "vavuriv convert: --renumber-areas and --keep-area-numbers ask for opposite things: give "
                           "one of them\nRun with --help for more information.\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    request.renumberAreas = request.renumberAreasFlag || (request.anonymise && !request.keepAreaNumbers);
    // A relative name map goes with the table, into the private folder.
    if (!request.privateDir.empty() && !request.nameMap.empty() &&
        nativePath(request.nameMap).is_relative())
      request.nameMap = outputPath(request.privateDir, request.nameMap);
    // --input-version N for every fragment, K=N for fragment K.
    request.inputVersions.assign(request.fragments.size(), 0);
    for (const std::string& arg : request.inputVersionArgs) {
      const std::size_t eq = arg.find('=');
      const std::string versionText = eq == std::string::npos ? arg : arg.substr(eq + 1);
      char* end = nullptr;
      const long version = std::strtol(versionText.c_str(), &end, 10);
      long fragment = 0;
      bool good = !versionText.empty() && *end == '\0' && version >= 30 && version <= 35;
      if (eq != std::string::npos) {
        const std::string k = arg.substr(0, eq);
        fragment = std::strtol(k.c_str(), &end, 10);
        good = good && !k.empty() && *end == '\0' && fragment >= 1 &&
               fragment <= static_cast<long>(request.fragments.size());
      }
      if (!good) {
        std::fprintf(stderr,
                     "vavuriv convert: --input-version %s: give N (30 to 35) for every fragment, or K=N for "
                     "fragment K (1 to %zu)\n",
                     arg.c_str(), request.fragments.size());
        parsed.exitStatus = kExitUsage;
        return parsed;
      }
      if (eq == std::string::npos) {
        for (int& v : request.inputVersions) v = static_cast<int>(version);
      } else {
        request.inputVersions[static_cast<std::size_t>(fragment - 1)] = static_cast<int>(version);
      }
    }
    // --dyr and --seq: FILE, or K=FILE for fragment K.
    for (const auto& [args, kind] : {std::pair{&request.dyrArgs, CompanionKind::dyr},
                                     std::pair{&request.seqArgs, CompanionKind::seq}}) {
      for (const std::string& arg : *args) {
        CompanionInput c;
        c.kind = kind;
        c.path = arg;
        const std::size_t eq = arg.find('=');
        if (eq != std::string::npos && eq > 0 &&
            std::all_of(arg.begin(), arg.begin() + static_cast<std::ptrdiff_t>(eq),
                        [](char ch) { return ch >= '0' && ch <= '9'; })) {
          const long k = eq <= 6 ? std::strtol(arg.substr(0, eq).c_str(), nullptr, 10) : 0;
          if (k < 1 || k > static_cast<long>(request.fragments.size()) || eq + 1 == arg.size()) {
            writeError("vavuriv convert: --" + std::string(companionExtension(kind)) + " " + arg +
                       ": K=FILE names fragment K, from 1 to " + std::to_string(request.fragments.size()) + "\n");
            parsed.exitStatus = kExitUsage;
            return parsed;
          }
          c.fragment = static_cast<int>(k);
          c.path = arg.substr(eq + 1);
        }
        request.companions.push_back(std::move(c));
      }
    }
    if (const std::string why = pairCompanions(request.companions, request.fragments); !why.empty()) {
      writeError("vavuriv convert: " + why + "; nothing was written\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    if (request.keepUnknownModels && !request.anonymise) {
      writeError("vavuriv convert: --keep-unknown-models goes with --anonymise: without it every model is written\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    if ((!request.seedFile.empty() || request.keepBusOrder) && !request.anonymise) {
      writeError(std::string("vavuriv convert: ") + (request.keepBusOrder ? "--keep-bus-order" : "--seed-file") +
                 " goes with --anonymise: without it the buses are numbered in file order\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    if (!request.namesFrom.empty() && (request.numbersFrom.empty() || !request.anonymise)) {
      writeError(std::string("vavuriv convert: --names-from goes with ") +
                 (request.numbersFrom.empty() ? "--numbers-from DIR: it gives a new edition the names of an earlier one\n"
                                              : "--anonymise: without it no device or text is given a name\n"));
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    if (!request.seedFile.empty() && request.keepBusOrder) {
      writeError("vavuriv convert: --seed-file and --keep-bus-order exclude each other: the seed gives the secret order "
                 "that --keep-bus-order leaves out\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    std::vector<std::string> inputNames;
    for (std::size_t k = 1; k <= request.fragments.size(); ++k)
      inputNames.push_back("input " + std::to_string(k) + " of this run, a fragment to convert");
    if (outputNamesAnInput("convert", "--name-map", request.nameMap, request.fragments, inputNames, "the name map")) {
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    parsed.convert = std::move(request);
  }
  return parsed;
}

}  // namespace vavuriv::cli
