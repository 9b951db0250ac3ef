// `--json FILE` of convert, restore and opf: the document of every example run and of a
// failing one validates against docs/summary.schema.json (with python3's jsonschema,
// skipped without it) and tells the figures the text summary tells; `--json -` puts it
// on standard output; usage errors write none; a document that cannot be written fails
// the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/child_process.h"
#include "support/test_support.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string example(const std::string& name) { return sourcePath("examples/" + name); }

// The python3 that has jsonschema (Debian's first), or empty.
const std::string& validatorPython() {
  static const std::string python = [] {
    for (const char* p : {"/usr/bin/python3", "python3"})
      if (std::system((std::string(p) + " -c 'import jsonschema' >/dev/null 2>&1").c_str()) == 0) return std::string(p);
    return std::string();
  }();
  return python;
}

// Validates the document at `doc` against the schema; the validator's message otherwise.
std::string schemaErrors(const fs::path& doc, const TempDir& dir) {
  const fs::path out = dir.path() / "validation.txt";
  const std::string command =
      validatorPython() +
      " -c 'import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "cls = jsonschema.validators.validator_for(schema)\n"
      "cls.check_schema(schema)\n"
      "errors = [e.message + \" at \" + \"/\".join(map(str, e.absolute_path)) for e in cls(schema).iter_errors(json.load(open(sys.argv[2])))]\n"
      "print(\"\\n\".join(errors))\n"
      "sys.exit(1 if errors else 0)' " +
      "\"" + sourcePath("docs/summary.schema.json") + "\" \"" + doc.string() + "\" >\"" + out.string() + "\" 2>&1";
  return std::system(command.c_str()) == 0 ? std::string() : readFile(out);
}

// The figures of a text summary that the document tells too.
struct TextFigures {
  std::map<std::string, long> numbers;  // by what the line says
  std::map<std::string, long> records;  // "Records in the combined case:" per family
  long warnings = 0;                     // lines of standard error that are warnings or notes
  bool warningsCapped = false;           // some "... not shown"
};

TextFigures figuresOf(const std::string& summary, const std::string& err) {
  TextFigures t;
  std::smatch m;
  bool inRecords = false;
  for (const std::string& line : splitLines(summary)) {
    if (std::regex_match(line, m, std::regex(R"(Fragments: (\d+) converted, (\d+) failed.* \(of (\d+)\))"))) {
      t.numbers["converted"] = std::stol(m[1]);
      t.numbers["failed"] = std::stol(m[2]);
      t.numbers["given"] = std::stol(m[3]);
    } else if (std::regex_match(line, m, std::regex(R"(New bus numbers: (\d+) to (\d+) \((\d+) bus.*)"))) {
      t.numbers["first bus"] = std::stol(m[1]);
      t.numbers["buses"] = std::stol(m[3]);
    } else if (std::regex_match(line, m, std::regex(R"(Files written: (\d+))"))) {
      t.numbers["files written"] = std::stol(m[1]);
    } else if (std::regex_match(line, m, std::regex(R"(  (buses back on their original numbers|names put back|given templates): (\d+).*)"))) {
      t.numbers[m[1]] = std::stol(m[2]);
    } else if (std::regex_match(line, m, std::regex(R"(Generators: (\d+))"))) {
      t.numbers["generators"] = std::stol(m[1]);
    }
    if (line == "Records in the combined case:") {
      inRecords = true;
    } else if (inRecords && std::regex_match(line, m, std::regex(R"(  ([A-Za-z0-9 -]+): (\d+))"))) {
      t.records[m[1]] = std::stol(m[2]);
    } else {
      inRecords = false;
    }
  }
  for (const std::string& line : splitLines(err)) {
    // The notes of the OPF operations are warnings too.
    if (line.rfind("Warning: ", 0) != 0 && line.rfind("WARNING: ", 0) != 0 && line.rfind("OPF data: ", 0) != 0 &&
        line.rfind("PSLF OPF data: ", 0) != 0)
      continue;
    ++t.warnings;
    t.warningsCapped = t.warningsCapped || line.find(" not shown") != std::string::npos;
  }
  return t;
}

// The same figures as the document tells them.
TextFigures figuresOf(const json& d) {
  TextFigures t;
  const std::string command = d["command"];
  if (command == "convert") {
    t.numbers["converted"] = d["fragment_counts"]["converted"];
    t.numbers["failed"] = d["fragment_counts"]["failed"];
    t.numbers["given"] = d["fragment_counts"]["given"];
    if (!d["new_bus_numbers"].is_null()) {
      t.numbers["first bus"] = d["new_bus_numbers"]["first"];
      t.numbers["buses"] = d["new_bus_numbers"]["count"];
    }
    t.numbers["files written"] = d["file_counts"]["written"];
    for (const auto& [family, n] : d["records"].items()) t.records[family] = n;
  } else if (command == "restore") {
    t.numbers["buses back on their original numbers"] = d["restored"]["numbers"];
    if (!d["names"].is_null()) t.numbers["names put back"] = d["restored"]["names"];
  } else {
    t.numbers["generators"] = d["generators"]["count"];
    t.numbers["given templates"] = d["generators"]["from_templates"];
  }
  for (const auto& [kind, n] : d["warning_totals"].items()) t.warnings += n.get<long>();
  return t;
}

struct ExampleRun {
  const char* name;
  std::vector<std::string> args;  // after the program; {out}, {private} and {json} stand for places
  bool toStandardOutput;          // --json -
  int exitStatus;
};

std::vector<std::string> expand(const std::vector<std::string>& args, const TempDir& dir) {
  std::vector<std::string> out;
  for (std::string a : args) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{out}", (dir.path() / "out").string()},
                                     {"{private}", (dir.path() / "private").string()},
                                     {"{ex}", sourcePath("examples")}}) {
      for (std::size_t at; (at = a.find(key)) != std::string::npos;) a.replace(at, key.size(), value);
    }
    out.push_back(a);
  }
  return out;
}

// The runs of scripts/run-examples.sh, in its order (restore and opf use what the
// conversions before them wrote), and a conversion with a fragment that cannot be read.
const std::vector<ExampleRun> kRuns = {
    {"plain with companions",
     {"convert", "-o", "{out}/examples", "{ex}/north.raw", "{ex}/south.raw", "{ex}/east.raw", "--dyr", "{ex}/north.dyr",
      "--dyr", "{ex}/south.dyr", "--dyr", "{ex}/east.dyr", "--seq", "{ex}/north.seq", "--json", "{out}/plain.json"},
     false, 0},
    {"opf", {"opf", "--costs", "{ex}/cost_curves.csv", "--seed", "1", "-o", "{out}/examples/Out_combo.opf",
             "{out}/examples/Out_combo.raw", "--json", "-"}, true, 0},
    {"complete", {"convert", "--complete", "-q", "-o", "{out}/complete", "{ex}/north.raw", "{ex}/south.raw",
                  "{ex}/east.raw", "--json", "-"}, true, 0},
    {"joined", {"convert", "--join", "-o", "{out}/joined", "{ex}/joined/west.raw", "{ex}/joined/east.raw", "--json",
                "{out}/joined.json"}, false, 0},
    // A relative --json goes into the private folder.
    {"anonymised", {"convert", "--complete", "--anonymise", "--private", "{private}", "--name-map", "names.csv", "-o",
                    "{out}/shared", "{ex}/north.raw", "{ex}/south.raw", "{ex}/east.raw", "--dyr", "{ex}/north.dyr",
                    "--dyr", "{ex}/south.dyr", "--dyr", "{ex}/east.dyr", "--seq", "{ex}/north.seq", "--json",
                    "shared.json"}, false, 0},
    {"restore", {"restore", "--map", "{private}/Out_global_mapper.csv", "--names", "{private}/names.csv", "--fragment",
                 "1", "{out}/shared/Out_fragment_1.raw", "-o", "{private}/north_restored.raw", "--json",
                 "{private}/restore.json"}, false, 0},
    {"a fragment that cannot be read", {"convert", "-o", "{out}/failing", "{ex}/north.raw", "{out}/missing.raw",
                                        "--json", "-"}, true, 1},
};

// Where a run's document lands when it is a file.
fs::path documentOf(const ExampleRun& run, const TempDir& dir) {
  const std::string given = run.args.back();
  if (given == "shared.json") return dir.path() / "private" / given;
  return expand({given}, dir).front();
}

TEST(JsonSummary, EachExampleRunValidatesAndTellsTheTextSummarysFigures) {
  if (validatorPython().empty()) GTEST_SKIP() << "python3 with jsonschema (Debian: python3-jsonschema) is absent";
  TempDir dir;
  fs::create_directories(dir.path() / "out");
  for (const ExampleRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    const Finished f = runCli(expand(run.args, dir), dir.path().string());
    ASSERT_EQ(f.exitStatus, run.exitStatus) << f.err;
    std::string text = f.out, document;
    fs::path at = dir.path() / (std::string(run.name) + ".json");
    if (run.toStandardOutput) {
      document = f.out;
      text = f.err;  // the summary, among the warnings
      writeFile(at, document);
    } else {
      at = documentOf(run, dir);
      ASSERT_TRUE(test::exists(at)) << at;
      document = readFile(at);
    }
    EXPECT_EQ(schemaErrors(at, dir), "");
    const json d = json::parse(document);
    EXPECT_EQ(d["exit_status"], run.exitStatus);
    EXPECT_EQ(d["schema_version"], 1);
    const TextFigures fromText = figuresOf(text, f.err), fromJson = figuresOf(d);
    EXPECT_FALSE(fromText.numbers.empty());
    for (const auto& [what, n] : fromText.numbers) EXPECT_EQ(fromJson.numbers.at(what), n) << what;
    EXPECT_EQ(fromJson.records, fromText.records);
    // Every warning shown is in the document (none of the examples' is capped).
    ASSERT_FALSE(fromText.warningsCapped);
    EXPECT_EQ(fromJson.warnings, fromText.warnings);
  }
}

// What the examples' documents say beyond the text's figures: the failing fragment's
// reason, the companions, the join and the anonymised run's names.
TEST(JsonSummary, TellsOutcomesCompanionsJoinAndNames) {
  TempDir dir;
  fs::create_directories(dir.path() / "out");
  std::map<std::string, json> docs;
  for (const ExampleRun& run : kRuns) {
    const Finished f = runCli(expand(run.args, dir), dir.path().string());
    ASSERT_EQ(f.exitStatus, run.exitStatus) << run.name << f.err;
    docs[run.name] = json::parse(run.toStandardOutput ? f.out : readFile(documentOf(run, dir)));
  }
  const json& failing = docs["a fragment that cannot be read"]["fragments"];
  ASSERT_EQ(failing.size(), 2u);
  EXPECT_EQ(failing[1]["outcome"], "not read");
  EXPECT_EQ(failing[1]["read_error"], "No such file or directory");
  EXPECT_EQ(docs["plain with companions"]["companions"]["files"].size(), 4u);
  EXPECT_EQ(docs["plain with companions"]["companions"]["combined"].size(), 2u);
  EXPECT_TRUE(docs["complete"]["companions"].is_null());
  EXPECT_EQ(docs["complete"]["form"], "complete");
  EXPECT_TRUE(docs["joined"]["join"].is_object());
  EXPECT_GT(docs["joined"]["join"]["boundary_buses"].get<int>(), 0);
  EXPECT_GE(docs["joined"]["islands"]["count"].get<int>(), 1);
  EXPECT_TRUE(docs["plain with companions"]["join"].is_null());
  const json& names = docs["anonymised"]["names_replaced"];
  ASSERT_TRUE(names.is_object());
  EXPECT_EQ(names["per_kind"]["bus"], docs["anonymised"]["new_bus_numbers"]["count"]);
  EXPECT_TRUE(names["name_map_asked"].get<bool>());
  EXPECT_TRUE(docs["anonymised"]["secret_order"].get<bool>());
}

// A --json that cannot be, or may not be, written.
TEST(JsonSummary, RefusedAndUnwritableDocuments) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    bool outputsWritten;
  };
  const std::vector<Case> cases = {
      // Its warnings name the inputs and original numbers: not among the cases to share.
      {"anonymised, in the output folder",
       {"convert", "--anonymise", "-o", "{out}/a", "{ex}/north.raw", "--json", "{out}/a/run.json"}, 2, false},
      {"anonymised, in the output folder given relative",
       {"convert", "--anonymise", "-o", "out/a", "{ex}/north.raw", "--json", "out/a/sub/run.json"}, 2, false},
      {"a usage error", {"convert", "--first-bus", "0", "-o", "{out}/a", "{ex}/north.raw", "--json", "{out}/a.json"}, 2,
       false},
      {"a folder that is not there",
       {"convert", "-o", "{out}/a", "{ex}/north.raw", "--json", "{out}/none/run.json"}, 1, true},
      {"restore, a folder that is not there",
       {"restore", "--map", "{ex}/north.raw", "{ex}/north.raw", "-o", "{out}/r.raw", "--json", "{out}/none/r.json"}, 1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.path() / "out");
    const Finished f = runCli(expand(c.args, dir), dir.path().string());
    EXPECT_EQ(f.exitStatus, c.exitStatus) << f.err;
    EXPECT_EQ(test::exists(dir.path() / "out" / "a" / "Out_combo.raw"), c.outputsWritten);
    EXPECT_FALSE(test::exists(dir.path() / "out" / "a" / "run.json"));
    EXPECT_FALSE(test::exists(dir.path() / "out" / "a.json"));
    EXPECT_FALSE(test::exists(dir.path() / "out" / "none"));
    EXPECT_EQ(f.out.find("\"schema_version\""), std::string::npos);
    if (c.exitStatus == 1) {
      EXPECT_NE(f.err.find("could not write the JSON summary"), std::string::npos) << f.err;
    }
  }
}

// A run that fails before it converts anything still writes its document, with why.
TEST(JsonSummary, ARunThatStopsBeforeConvertingTellsWhy) {
  TempDir dir;
  writeFile(dir.path() / "blocked", "a file where the output folder should be\n");
  const Finished f = runCli({"convert", "-o", (dir.path() / "blocked").string(), example("north.raw"), "--json", "-"});
  ASSERT_EQ(f.exitStatus, 1) << f.err;
  const json d = json::parse(f.out);
  EXPECT_EQ(d["exit_status"], 1);
  EXPECT_TRUE(d["fragments"].empty());
  ASSERT_EQ(d["messages"].size(), 1u);
  EXPECT_NE(d["messages"][0].get<std::string>().find("cannot create the output folder"), std::string::npos);
  EXPECT_NE(f.err.find("cannot create the output folder"), std::string::npos);
}

}  // namespace
}  // namespace vavuriv::test
