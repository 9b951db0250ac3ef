/*
 * Turns the argument list into one request for convert, restore or opf, or into an exit status
 * when the run ends here. parseCommandLine declares CLI11 options that write straight into local
 * request structs, lets argumentError look at the raw arguments first for more helpful messages,
 * answers the help subcommand, and then has CLI11 parse. Checks that involve several options or
 * files follow for the chosen subcommand, and its request is moved into the result once they pass.
 * Usage errors are written where they are found and give kExitUsage.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include <memory>
#include <string_view>

#include <cctype>
#include <filesystem>
#include <limits>

#include "cli/exit_status.h"
#include "cli/output.h"
#include "driver/pipeline.h"
#include "raw/description.h"
#include "util/file_identity.h"
#include "util/file_io.h"

namespace vavuriv::cli {

namespace {

// A number from `low` to `high` (the conversion to int rejects the texts that are not
// numbers): "must be WHAT, not TEXT" otherwise.
CLI::Validator numberFrom(long long low, long long high, const std::string& what, const std::string& range) {
  // The lambda captures by value because the validator outlives this call and its reference
  // parameters.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        long long n = 0;
        // A text that does not convert passes here on purpose: CLI11's own conversion of the
        // option then reports it. With low 1 and high 999997, "0" and "999998" get this message,
        // while "abc" gets CLI11's.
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

// The footer of the top-level help; convert, restore and opf each set a footer of their own.
constexpr const char* kExamples =
    "Examples:\n"
    "  vavuriv convert -o merged north.raw south.raw east.raw\n"
    "  vavuriv convert --complete --anonymise --private keep --name-map names.csv -o share north.raw south.raw\n"
    "  vavuriv opf --costs cost_curves.csv --seed 1 -o merged.opf merged/Out_combo.raw\n"
    "  vavuriv restore --map keep/Out_global_mapper.csv --names keep/names.csv --fragment 1 study.raw -o north.raw\n"
    "  vavuriv help convert\n";

constexpr const char* kConvertExamples =
    "Examples:\n"
    "  vavuriv convert -o merged north.raw south.raw east.raw\n"
    "  vavuriv convert --join --complete -o network west.raw east.raw\n"
    "  vavuriv convert --complete --anonymise --private keep --name-map names.csv -o share north.raw south.raw\n";

// The path keep/names.csv follows from the convert example with --private keep and --name-map
// names.csv: parseCommandLine moves a relative name map into the private folder.
constexpr const char* kRestoreExamples =
    "Examples:\n"
    "  vavuriv restore --map merged/Out_global_mapper.csv -o study.raw merged/Out_combo.raw\n"
    "  vavuriv restore --map keep/Out_global_mapper.csv --names keep/names.csv --fragment 1 -o north.raw study.raw\n"
    "  vavuriv restore --map merged/Out_global_mapper.csv --column Bus -o results.csv flows.csv\n";

constexpr const char* kOpfExamples =
    "Examples:\n"
    "  vavuriv opf --costs cost_curves.csv merged/Out_combo.raw\n"
    "  vavuriv opf --costs cost_curves.csv --seed 1 -o merged.opf merged/Out_combo.raw\n";

// The help's option column: an option's value as its type name says it (without the
// ranges its checks describe, which the description gives), "(required)" for an option
// that must be given, a positional by its name alone ("FRAGMENT...", not "FRAGMENT FILE
// ... REQUIRED").
class HelpFormatter : public CLI::Formatter {
 public:
  // Called by CLI11 for the text that follows an option's names in a help listing. It replaces the
  // stock text entirely, so a detail that is not added here, such as a default value, does not
  // show.
  std::string make_option_opts(const CLI::Option* opt) const override {
    // A vector option without a limit reports a maximum at or above this CLI11 constant, which is
    // how a repeatable positional is told from a single one.
    const bool many = opt->get_items_expected_max() >= CLI::detail::expected_max_vector_size;
    if (!opt->nonpositional()) return many ? "..." : "";
    if (opt->get_expected_max() == 0) return {};  // a flag
    std::string type = opt->get_type_name();
    // CLI11 appends the descriptions of an option's checks to its type name after a colon: "N:from
    // 1 to 999997" is cut to "N". A type name must therefore hold no colon of its own.
    type = type.substr(0, type.find(':'));
    std::string s = type.empty() ? std::string() : " " + type;
    if (opt->get_required()) s += " (required)";
    return s;
  }
};

// CLI11 keeps references to the fields of request and fills them during the parse, so request must
// outlive app's parsing and must not be moved before it. Checks of a single value stand here;
// those that compare options, or need the number of fragments, come after the parse in
// parseCommandLine.
void addConvertCommand(CLI::App& app, ConvertRequest& request) {
  CLI::App* convert = app.add_subcommand(
      "convert",
      "Convert FRAGMENT... in order: every bus gets a new number from 10000 on. Writes "
      "Out_fragment_<k>_<stem>.raw per fragment, Out_combo.raw and Out_global_mapper.csv.");
  convert->add_option("-o,--output-dir", request.outputDir,
                      "Folder of the outputs, created when missing (default: the current directory)")
      ->type_name("DIR");
  // The path is stored as typed; parseCommandLine may put the private folder in front of it.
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
  convert->footer(kConvertExamples);
  convert->add_option("--first-bus", request.firstBus, "First new bus number, 1 to 999997 (default 10000)")
      ->check(kAtLeastOne)
      ->type_name("N");
  // Both spellings set the same flag, so the rest of the code knows one field.
  convert->add_flag("--anonymise,--anonymize", request.anonymise,
                    "Replace every name that can tell whose network it is (areas, zones, owners, transformers, DC "
                    "lines and buses, FACTS and GNE devices) by a generated one; the name map lists them. The "
                    "fragments' files are Out_fragment_<k>.raw, and references to buses a fragment does not define "
                    "take new numbers too (Out_tie_mapper.csv, beside the table)");
  // This field records only whether the flag was typed. The setting that counts,
  // request.renumberAreas, is worked out after the parse, because its default depends on
  // --anonymise and --keep-area-numbers.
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
  // The texts are only collected here. K can be checked once the number of fragments is known, so
  // splitting and range checks wait until after the parse.
  convert->add_option("--input-version", request.inputVersionArgs,
                      "The RAW version (30 to 35) of every fragment, or with K=N of fragment K, whatever its header "
                      "says (a header without REV or a version in its comment is read as 33); repeatable")
      ->expected(1)
      ->allow_extra_args(false)  // one version per --input-version: the fragments may follow
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("N|K=N");
  // Kept as text, so that the check can answer 34 with a message of its own; values other than 33
  // and 35 end in a usage error.
  convert->add_option("--output-version", request.outputVersion,
                      "The RAW version of every output: 33 (default, read by every peer) or 35 (with --complete, "
                      "nothing of any input version is lost)")
      ->check([](const std::string& v) -> std::string {
        if (v == "33" || v == "35") return {};
        if (v == "34") return "version 34 output is not written: take 33 or 35";
        return "takes 33 or 35";
      })
      ->type_name("33|35");
  // Collected as text like --input-version; whether an argument is FILE or K=FILE is decided after
  // the parse.
  convert->add_option("--dyr", request.dyrArgs,
                      "A fragment's dynamics data (.dyr), renumbered with it: FILE pairs with the fragment of its "
                      "stem, K=FILE with fragment K (several files may name one fragment). Writes "
                      "Out_fragment_<k>_<stem>.dyr and Out_combo.dyr; repeatable")
      ->allow_extra_args(false)  // one file per --dyr: the fragments may follow
      ->type_name("FILE|K=FILE");
  convert->add_option("--seq", request.seqArgs,
                      "A fragment's sequence data (.seq, versions 33 to 35), renumbered with it and written in the "
                      "output version: FILE or K=FILE as for --dyr. Writes Out_fragment_<k>_<stem>.seq and "
                      "Out_combo.seq; repeatable")
      ->allow_extra_args(false)
      ->type_name("FILE|K=FILE");
  convert->add_flag("--keep-unknown-models", request.keepUnknownModels,
                    "With --anonymise: write dynamics models whose parameters are not known as they are (without it "
                    "such a file is not written: their parameters may hold original bus numbers and names)");
  // A lone dash is accepted as the value: argumentError takes only longer texts that begin with a
  // dash for options.
  convert->add_option("--json", request.json,
                      "Also write the summary as a JSON document into FILE (- for standard output, the summary then "
                      "on standard error); with --private a relative FILE goes into DIR")
      ->type_name("FILE");
  // A vector positional, which takes the words that no option claims. Their order is the
  // fragments' numbering from 1, to which K in --input-version, --dyr and --seq refers.
  convert->add_option("FRAGMENT", request.fragments, "RAW case files of versions 30 to 35, in the order to number them")
      ->required()
      ->type_name("FILE");
}

// Sets up restore, again with references into request that must stay valid during the parse. Which
// options may go together is left to restoreUsageError.
void addRestoreCommand(CLI::App& app, RestoreRequest& request) {
  CLI::App* restore = app.add_subcommand(
      "restore",
      "Put the original bus numbers (and names) back into FILE, written with the new ones: a RAW case (a "
      "fragment's file with --fragment K, or the combined case) or, with --column, a CSV of results.");
  restore->footer(kRestoreExamples);
  // ExistingFile is copied with an empty description, because CLI11 would otherwise append its
  // wording to the type name.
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
  // Only the lower bound can be checked here, as the number of fragments is not known from the
  // arguments. A value of 0 is refused, which leaves 0 free to mean that the option was not given.
  restore->add_option("--fragment", request.fragment,
                      "FILE is fragment K's own file, K from 1 (default: the combined case)")
      ->check(kFragmentNumber)
      ->type_name("K");
  // A vector option would take the words after its value too; one value for each use leaves FILE
  // free to follow, and TakeAll gathers the values of repeated uses.
  restore->add_option("--column", request.columns,
                      "FILE is a CSV, and this column (its header's name, or its position from 1) holds bus "
                      "numbers; repeatable")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("NAME|N");
  // Takes its values as --column does. restoreUsageError insists that it comes together with
  // --names.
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
  restore->add_option("--json", request.json,
                      "Also write the summary as a JSON document into FILE (- for standard output, the summary then "
                      "on standard error)")
      ->type_name("FILE");
  // Required and checked to exist, so the field is never empty after a successful parse of
  // restore. parseCommandLine relies on this to tell restore from convert.
  restore->add_option("FILE", request.input, "The RAW case or CSV written with the new numbers")
      ->required()
      ->check(CLI::ExistingFile.description(""))
      ->type_name("FILE");
}

struct OpfCommand {
  // Both pointers belong to the CLI::App that addOpfCommand was given and are valid only as long
  // as it lives.
  CLI::App* command;
  CLI::Option* seed;  // given or not
};

// Sets up opf and returns the handles that parseCommandLine needs after the parse: whether this
// subcommand was chosen, and whether --seed was typed. The seed goes into a plain variable of the
// caller, where a typed 0 looks the same as no seed, so the option's count has to decide.
OpfCommand addOpfCommand(CLI::App& app, OpfRequest& request, unsigned& seed) {
  CLI::App* opf = app.add_subcommand(
      "opf",
      "Give every generator of CASE an OPF record and a heat curve from the cost-curve templates of "
      "its size class, and write the PSLF OPF data file.");
  opf->footer(kOpfExamples);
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
  opf->add_option("--json", request.json,
                  "Also write the summary as a JSON document into FILE (- for standard output, the summary then "
                  "on standard error)")
      ->type_name("FILE");
  // This operand and --costs are the two inputs that the output is later compared with, so that -o
  // cannot replace either.
  opf->add_option("CASE", request.casePath, "RAW version 33 case file")->required()->type_name("CASE.raw");
  return {opf, seedOption};
}

// The position (from 1) among `inputs` of the file that `output` names (the same file),
// or 0; an output that does not exist names none.
std::size_t inputNamed(const std::string& output, const std::vector<std::string>& inputs) {
  std::vector<std::optional<FileIdentity>> identities;
  // An input without an identity still gets its entry. Skipping it would shift the positions, and
  // the caller would then name the wrong input in its message.
  for (const std::string& input : inputs) identities.push_back(fileIdentity(input));
  // Files are compared by identity rather than by spelling, so "./a.raw" and "a.raw" count as one
  // file.
  return positionOfFile(output, identities);
}

// Whether a name ends in ".raw", in any case: a RAW case, never a name map.
bool endsWithRaw(const std::string& name) {
  // Without this test, size() - 4 would wrap around for a short name and substr would throw.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& ch : end) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return end == ".raw";
}

// An output option that names an input of the same command, or for convert an existing
// RAW case (`--name-map north.raw south.raw`, the name map's own file forgotten): a usage
// error, told before anything is read or written. Returns whether there is one.
bool outputNamesAnInput(const std::string& command, const std::string& option, const std::string& output,
                        const std::vector<std::string>& inputs, const std::vector<std::string>& inputNames,
                        const std::string& what) {
  // An empty text means that the option was not given, so there is nothing to compare.
  if (output.empty()) return false;
  const std::size_t k = inputNamed(output, inputs);
  std::string named;
  if (k != 0) {
    // inputNames must run parallel to inputs; k counts from 1, and 0 means no match.
    named = inputNames[k - 1];
  } else if (command == "convert" && endsWithRaw(output) && fileIdentity(output)) {
    // With `--name-map north.raw south.raw`, north.raw becomes the map and only south.raw is a
    // fragment, so the comparison with the inputs finds nothing. The ending together with the
    // file's existence catches this case; a new name that ends in .raw is let through.
    named = "a RAW case (was the name map's file forgotten?)";
  } else {
    return false;
  }
  writeError("vavuriv " + command + ": " + option + " " + output + " names " + named + ": " + what +
             " would replace it; give " + what + " a file of its own\nRun with --help for more information.\n");
  return true;
}

// The edit distance of two words: insertions, deletions, replacements and swaps of two
// neighbouring characters, each one edit ("--privte" is one from "--private").
std::size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
  // row and column stand for the empty word.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Reaching the empty word from i characters takes i deletions; the next loop does the same for
  // insertions.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The three ways to get here: delete a character of a, insert one of b, or pair the two last
      // characters, which costs nothing when they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two swapped neighbours count as one edit: "ofp" against "opf" gives 1, where replacements
      // alone would give 2. The tests on i and j come first because the comparison looks two
      // characters back.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The candidate nearest to `word` by edit distance, when it is near enough to be what was
// meant (at most 2 edits, or a third of the word's length), else one that begins with
// `word` (at least 3 characters of it), else empty. Ties: the first candidate.
std::string nearest(std::string_view word, const std::vector<std::string>& candidates) {
  std::string best;
  // One more than the largest distance allowed, since the loop asks for a smaller one. A word of 6
  // characters starts at 3 and accepts up to 2 edits; one of 12 starts at 5 and accepts up to 4.
  std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
  for (const std::string& c : candidates) {
    const std::size_t d = editDistance(word, c);
    // The strict comparison keeps the earlier candidate on a tie.
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  // A word shorter than 3 characters gets no prefix search, as too many candidates would begin
  // with it.
  if (!best.empty() || word.size() < 3) return best;
  // Catches abbreviations that are too many edits away: "conv" is 3 edits from "convert", over its
  // limit of 2, but begins it.
  for (const std::string& c : candidates)
    if (c.size() > word.size() && c.compare(0, word.size(), word) == 0) return c;
  return {};
}

// "; did you mean NAME?", or nothing when no candidate is near.
std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  // The text starts with its own semicolon, so callers can append it to a message without testing
  // whether there is a suggestion.
  const std::string n = nearest(word, candidates);
  return n.empty() ? std::string() : "; did you mean " + n + "?";
}

// Every name of every option of `app` ("-o", "--output-dir", ...).
std::vector<std::string> optionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* opt : app.get_options()) {
    // CLI11 stores names without their dashes. They are put back so that the distance is measured
    // against what the user typed. Positionals have neither kind of name and add nothing.
    for (const std::string& n : opt->get_snames()) names.push_back("-" + n);
    for (const std::string& n : opt->get_lnames()) names.push_back("--" + n);
  }
  return names;
}

std::vector<std::string> subcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  // The filter that accepts everything matters: without one, get_subcommands returns the
  // subcommands already parsed, and there are none before the parse.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
  return names;
}

// The option of `app` that an argument names, and the value it holds itself
// ("--private=keep", "-okeep"), or null.
const CLI::Option* optionOf(const CLI::App& app, std::string_view arg, bool& inlineValue) {
  // Set on each call, so a caller may pass the same variable again without an earlier result
  // staying in it.
  inlineValue = false;
  // A lone dash is not an option but an ordinary word, such as the value that sends --json to
  // standard output.
  if (arg.size() < 2 || arg[0] != '-') return nullptr;
  std::string name(arg);
  if (arg[1] == '-') {
    // The name ends at the first equals sign, so a value may hold more of them: "--dyr=2=a.dyr"
    // names --dyr.
    const std::size_t eq = name.find('=');
    if (eq != std::string::npos) {
      name.resize(eq);
      inlineValue = true;
    }
  } else if (arg.size() > 2) {
    // For "-qo" only -q is looked at, and inlineValue makes argumentError leave the following word
    // alone; CLI11 takes the run of flags apart itself.
    name.resize(2);  // "-okeep": -o and its value, or flags run together
    inlineValue = true;
  }
  // check_name wants the dashes, which is why they were left on the name.
  for (const CLI::Option* opt : app.get_options())
    if (opt->check_name(name)) return opt;
  return nullptr;
}

// What the arguments say before CLI11 parses them: an unknown subcommand, an unknown
// option (each with the nearest valid name), an option of a subcommand given before it,
// and an option's value that begins with a dash, which is another option more likely
// than a value ("--private -o share": -o is not the folder's name). Empty: none.
std::string argumentError(const CLI::App& app, int argc, char** argv) {
  // With no arguments there is nothing to judge; the parse then reports the missing subcommand.
  if (argc < 2) return {};
  const std::string first = argv[1];
  const std::vector<std::string> subcommands = subcommandNames(app);
  // The first word must be a subcommand unless it begins with a dash. An empty word is reported as
  // an unknown subcommand too, and first[0] is read only when there is a character.
  if (first.empty() || first[0] != '-') {
    if (std::find(subcommands.begin(), subcommands.end(), first) == subcommands.end()) {
      std::string list;
      for (const std::string& n : subcommands) list += (list.empty() ? "" : ", ") + n;
      return "vavuriv: unknown subcommand " + first + didYouMean(first, subcommands) + " (the subcommands: " + list +
             ")";
    }
  } else {
    bool inlineValue = false;
    if (optionOf(app, first, inlineValue) != nullptr) return {};  // --help, --version: they end the run
    // The value after an equals sign is left out of the messages and of the search for a near
    // name.
    const std::string name = first.substr(0, first.find('='));
    // An option that a subcommand knows is no spelling mistake but stands in the wrong place, so
    // this search comes before the suggestion of a near name.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
      if (optionOf(*sub, first, inlineValue) != nullptr)
        return "vavuriv: " + name + " is an option of " + sub->get_name() + ": give it after the subcommand (vavuriv " +
               sub->get_name() + " " + name + " ...)";
    return "vavuriv: unknown option " + name + didYouMean(name, optionNames(app));
  }
  // get_subcommand throws for an unknown name; the test above has made sure that first is a known
  // one.
  const CLI::App* sub = app.get_subcommand(first);
  const std::string command = "vavuriv " + first + ": ";
  // Walks the words after the subcommand, stepping over each option's value so that it is not
  // taken for an option itself. The first problem found is the one reported.
  for (int k = 2; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--") break;  // what follows is positional
    if (arg.size() < 2 || arg[0] != '-') continue;
    bool inlineValue = false;
    const CLI::Option* opt = optionOf(*sub, arg, inlineValue);
    if (opt == nullptr) {
      const std::string name = arg.substr(0, arg.find('='));
      return command + "unknown option " + name + didYouMean(name, optionNames(*sub));
    }
    if (opt->get_expected_max() == 0 || inlineValue) continue;  // a flag, or a value of its own
    if (k + 1 >= argc) continue;  // CLI11 says that the value is missing
    const std::string value = argv[k + 1];
    // A lone dash and texts such as "-5" pass as values; "-o" and "--join" do not. In `--private
    // -o share`, "-o" would otherwise become the folder's name and "share" a fragment.
    const bool dashed = value.size() > 1 && value[0] == '-' && !(value[1] >= '0' && value[1] <= '9');
    if (dashed) {
      std::string type = opt->get_type_name();
      type = type.substr(0, type.find(':'));
      return command + arg + " takes a value (" + type + "), and " + value +
             " begins with a dash as an option does: give the value after " + arg + " (./" + value +
             " names a file whose name begins with a dash)";
    }
    // Together with the loop's own step this moves past the option and its value.
    ++k;  // the value
  }
  return {};
}

// Options of restore that do not go together, or empty.
std::string restoreUsageError(const RestoreRequest& r) {
  // FILE counts as a CSV as soon as either column option is given; without them it is one of the
  // case formats.
  const bool csv = !r.columns.empty() || !r.nameColumns.empty();
  // --names alone is fine for a RAW case, so it is refused only when --column makes FILE a CSV and
  // no column of names is given.
  if (csv && !r.names.empty() && r.nameColumns.empty())
    return "--names with a CSV puts names back only in the columns that --name-column NAME|N gives: add "
           "--name-column for each column of names (or leave --names out)";
  if (!r.nameColumns.empty() && r.names.empty())
    return "--name-column puts back the names of a name map: add --names NAMEMAP";
  if (r.addFragmentColumn && !csv)
    return "--add-fragment-column adds a column to a CSV of results: add --column NAME|N for its bus numbers";
  // A fragment of 0 means that --fragment was not given. With --fragment K there is only one
  // fragment that a row can belong to.
  if (r.addFragmentColumn && r.fragment != 0)
    return "--add-fragment-column is for the results of the combined case, --fragment K for those of fragment K's "
           "file: give one of them";
  return {};
}

}  // namespace

// The order of the steps matters: the subcommands must be declared before argumentError can look
// up names, and help is answered before the parse, whose required options it would not satisfy. In
// the result, one of the requests is set on success; on a usage error only exitStatus is, after
// the message has been written.
ParsedCommandLine parseCommandLine(int argc, char** argv) {
  CLI::App app{"Renumbers PSS/E RAW case fragments (versions 30 to 35) into one bus numbering, and writes "
               "generator cost data in the GE PSLF OPF format.",
               "vavuriv"};
  app.formatter(std::make_shared<HelpFormatter>());  // before the subcommands, which take it on
  app.set_version_flag("--version", std::string("vavuriv ") + VAVURIV_VERSION + "\nReads PSS/E RAW versions " +
                                        std::to_string(kFirstRawVersion) + " to " + std::to_string(kLastRawVersion) +
                                        "; writes versions 33 and 35.");
  // The help of every subcommand at once, for the manual page (not listed).
  app.set_help_all_flag("--help-all", "Print the help of every subcommand and exit")->group("");
  // CLI11 calls this for the text of a parse error, which thus ends with the same line as the
  // messages written here.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string(e.what()) + "\nRun with --help for more information.\n";
  });
  // Exactly one subcommand, so after the parse the request that is not for opf or restore must be
  // for convert.
  app.require_subcommand(1);
  ConvertRequest request;
  addConvertCommand(app, request);
  OpfRequest opfRequest;
  unsigned seed = 0;
  const OpfCommand opf = addOpfCommand(app, opfRequest, seed);
  RestoreRequest restoreRequest;
  addRestoreCommand(app, restoreRequest);
  // `vavuriv help SUBCOMMAND`, answered before parsing; listed with the others.
  app.add_subcommand("help", "Print the help of a subcommand (vavuriv help convert) and exit");
  // Without a name the call removes the flag that each subcommand took over from app when it was
  // created, so --help-all stays with the top level.
  for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) sub->set_help_all_flag();
  // Set last: the subcommands' help does not repeat the examples.
  app.footer(kExamples);

  ParsedCommandLine parsed;
  // Runs before CLI11, whose parse would report such mistakes without a suggestion or would take
  // an option for a value.
  if (const std::string why = argumentError(app, argc, argv); !why.empty()) {
    writeError(why + "\nRun with --help for more information.\n");
    parsed.exitStatus = kExitUsage;
    return parsed;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "help") {
    const std::vector<std::string> subcommands = subcommandNames(app);
    // An empty topic, "help" itself or a word with a dash leads to the general help below.
    // argumentError has already refused options that the help subcommand does not know.
    const std::string topic = argc >= 3 ? argv[2] : "";
    if (argc > 3 || (!topic.empty() && topic[0] != '-' &&
                     std::find(subcommands.begin(), subcommands.end(), topic) == subcommands.end())) {
      writeError("vavuriv help: " +
                 (argc > 3 ? std::string("takes one subcommand") : "unknown subcommand " + topic + didYouMean(topic, subcommands)) +
                 "\nRun with --help for more information.\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    // The argument of help puts the program's name before the subcommand's in the usage line:
    // "vavuriv convert" instead of "convert".
    writeOutput(topic.empty() || topic[0] == '-' || topic == "help" ? app.help()
                                                                     : app.get_subcommand(topic)->help("vavuriv"));
    return parsed;
  }
  try {
    // Requests for help or the version also leave by an exception. app.exit prints the text that
    // belongs to it and returns the status.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and the version end with status 0; every other parse error is a usage error.
    parsed.exitStatus = app.exit(e) == 0 ? kExitSuccess : kExitUsage;
    return parsed;
  }
  // The request structs exist whichever subcommand was given, so the choice is read from the
  // parse: opf by its handle, restore by its required FILE, and convert as what remains.
  if (opf.command->parsed()) {
    if (outputNamesAnInput("opf", "-o", opfRequest.output, {opfRequest.casePath, opfRequest.costs},
                           {"the case of this run", "the cost-curve file of this run (--costs)"}, "the OPF data")) {
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    // The seed is passed on only when it was typed, so that `--seed 0` differs from no seed at
    // all.
    if (opf.seed->count() > 0) opfRequest.seed = seed;
    parsed.opf = std::move(opfRequest);
  } else if (!restoreRequest.input.empty()) {
    // The two lists run in parallel. Options that were not given leave empty paths in the first,
    // and these keep their places so that the names still match.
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
    // Without --anonymise only the flag itself turns renumbering on. With it, renumbering is on
    // unless --keep-area-numbers is given; both flags together were refused above.
    request.renumberAreas = request.renumberAreasFlag || (request.anonymise && !request.keepAreaNumbers);
    // A relative name map goes with the table, into the private folder.
    if (!request.privateDir.empty() && !request.nameMap.empty() &&
        nativePath(request.nameMap).is_relative())
      request.nameMap = outputPath(request.privateDir, request.nameMap);
    // So does a relative JSON summary: its warnings name the inputs and original numbers.
    if (!request.privateDir.empty() && !request.json.empty() && request.json != "-" &&
        nativePath(request.json).is_relative())
      request.json = outputPath(request.privateDir, request.json);
    // --input-version N for every fragment, K=N for fragment K.
    request.inputVersions.assign(request.fragments.size(), 0);
    // Arguments apply in the order given, and a later one overwrites. For three fragments, "34"
    // then "2=35" gives 34, 35, 34, while "2=35" then "34" gives 34 three times. A fragment that
    // no argument covers keeps 0.
    for (const std::string& arg : request.inputVersionArgs) {
      const std::size_t eq = arg.find('=');
      const std::string versionText = eq == std::string::npos ? arg : arg.substr(eq + 1);
      char* end = nullptr;
      const long version = std::strtol(versionText.c_str(), &end, 10);
      long fragment = 0;
      // strtol stops at the first character that is not part of a number, so *end must be the
      // final zero: "33x" and the rest of "1=2=33" are refused. An empty text would pass that
      // test, hence the separate one. An overflow comes back as the limit of long and fails the
      // range.
      bool good = !versionText.empty() && *end == '\0' && version >= 30 && version <= 35;
      if (eq != std::string::npos) {
        const std::string k = arg.substr(0, eq);
        fragment = std::strtol(k.c_str(), &end, 10);
        // good is carried along, so a wrong version and a wrong K lead to the same message. K is
        // limited to the number of fragments because it becomes an index below.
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
        // K counts from 1, the vector from 0; the range test above keeps the index inside it.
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
        // Only digits before the equals sign make it K=FILE, so a path such as "a=b.dyr" stays a
        // path. The test for eq > 0 is needed because all_of is true for an empty range. A file
        // whose name looks like "2=x.dyr" can be given as "./2=x.dyr".
        if (eq != std::string::npos && eq > 0 &&
            std::all_of(arg.begin(), arg.begin() + static_cast<std::ptrdiff_t>(eq),
                        [](char ch) { return ch >= '0' && ch <= '9'; })) {
          // More than six digits become 0 and are refused below, which keeps strtol and the later
          // cast to int from overflowing.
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
        // The order of the arguments is kept, with the --dyr files before the --seq files.
        request.companions.push_back(std::move(c));
      }
    }
    // Runs after all companions are collected. The returned text is empty on success and otherwise
    // says what could not be paired.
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
      // When both options are given without --anonymise, the message names --keep-bus-order; that
      // the two exclude each other is told further down, once --anonymise is there.
      writeError(std::string("vavuriv convert: ") + (request.keepBusOrder ? "--keep-bus-order" : "--seed-file") +
                 " goes with --anonymise: without it the buses are numbered in file order\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    if (!request.namesFrom.empty() && (request.numbersFrom.empty() || !request.anonymise)) {
      // --numbers-from is asked for first when both are missing, so adding it alone leads to the
      // second message on the next run.
      writeError(std::string("vavuriv convert: --names-from goes with ") +
                 (request.numbersFrom.empty() ? "--numbers-from DIR: it gives a new edition the names of an earlier one\n"
                                              : "--anonymise: without it no device or text is given a name\n"));
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    // By now either option implies --anonymise, so only their conflict is left to test.
    if (!request.seedFile.empty() && request.keepBusOrder) {
      writeError("vavuriv convert: --seed-file and --keep-bus-order exclude each other: the seed gives the secret order "
                 "that --keep-bus-order leaves out\n");
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    std::vector<std::string> inputNames;
    // Filled in step with request.fragments, since outputNamesAnInput uses one position for both
    // lists.
    for (std::size_t k = 1; k <= request.fragments.size(); ++k)
      inputNames.push_back("input " + std::to_string(k) + " of this run, a fragment to convert");
    // Stands after the name map has been moved into the private folder, so the path compared is
    // the final one. The fragments are still needed here, so the request is moved only afterwards.
    if (outputNamesAnInput("convert", "--name-map", request.nameMap, request.fragments, inputNames, "the name map")) {
      parsed.exitStatus = kExitUsage;
      return parsed;
    }
    parsed.convert = std::move(request);
  }
  return parsed;
}

}  // namespace vavuriv::cli
