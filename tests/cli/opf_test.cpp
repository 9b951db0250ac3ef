// `vavuriv opf` run as a person runs it: the file it writes against the library's own
// result, where it goes, the bus numbering, the summary, the template files it refuses,
// exit statuses and usage errors.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "cli/child_process.h"
#include "cli/fragments.h"
#include "driver/pipeline.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader =
    "curveLabel,refCapacity,auxValueA,typeNumber,sizeClass,auxCode,scaleFactor,auxValueB,baseHeat,"
    "width1,incr1,width2,incr2,width3,incr3,width4,incr4,width5,incr5\n";

// A template row of a size class and a type; its label is also the increment of its five
// segments, so the chosen template shows in the heat curve.
std::string templateRow(int label, int sizeClass, int type, double refCapacity) {
  const std::string incr = std::to_string(label);
  std::string s = std::to_string(label) + "," + std::to_string(refCapacity) + ",0," + std::to_string(type) + "," +
                  std::to_string(sizeClass) + ",0,1.0,0,100";
  for (int k = 0; k < 5; ++k) s += ",10," + incr;
  return s + "\n";
}

// Three templates for each of the size classes 1 to 3.
std::string threeTemplatesPerClass() {
  std::string s = kHeader;
  for (int sizeClass = 1; sizeClass <= 3; ++sizeClass)
    for (int k = 1; k <= 3; ++k) s += templateRow(10 * sizeClass + k, sizeClass, k, 200.0 * sizeClass - 100);
  return s;
}

std::string generatorLine(int bus, std::string_view id, double pt, double pb) {
  return std::to_string(bus) + ",'" + std::string(id) + "',10.0,0,50,-50,1.0,0,100,0,1,0,0,1,1,100," +
         std::to_string(pt) + "," + std::to_string(pb) + "\n";
}

// Buses 101 to 103 (10000 to 10002) and the generators given.
std::string caseWithGenerators(const std::string& generators) {
  return rawCase({busLines({101, 102, 103}), "", "", generators});
}

// Six generators of the size classes 1 to 3 and an equivalent one.
std::string caseOfSeveralClasses() {
  return caseWithGenerators(generatorLine(101, "1", 50, 10) + generatorLine(101, "2", 80, 20) +
                            generatorLine(102, "1", 150, 50) + generatorLine(102, "99", 300, 0) +
                            generatorLine(102, "2", 250, 60) + generatorLine(103, "1", 350, 100) +
                            generatorLine(103, "2", 420, 150));
}

// What the library writes for the case and templates, the generator seeded with `seed`.
std::string libraryResult(const std::string& casePath, const std::string& costsPath, unsigned seed) {
  CapturedMessages messages;
  VELT c;
  c.setReporter(&messages.reporter);
  c.setIBeginBus(kFirstNewBusNumber);
  EXPECT_TRUE(c.readPTI33Raw(casePath));
  c.readGenCostCurve(costsPath);
  std::srand(seed);
  c.GenerateOPFData();
  return c.formatPSLFGenCost();
}

// The first field of every line of a section of a PSLF OPF data file.
std::vector<std::string> sectionNumbers(const std::string& opf, std::string_view section) {
  static const std::set<std::string, std::less<>> kKeywords = {
      "bus", "generator", "linear incremental heat curve", "cubic heat curve", "load", "svd", "branch",
      "transformer", "end"};
  std::vector<std::string> numbers;
  bool inSection = false;
  for (const std::string& line : splitLines(opf)) {
    if (kKeywords.count(line) > 0) {
      inSection = line == section;
    } else if (inSection) {
      numbers.push_back(line.substr(0, line.find('\t')));
    }
  }
  return numbers;
}

// Without --seed the generator is left unseeded, which the C library defines to be as
// seeded with 1. Each run is made twice.
TEST(Opf, WritesWhatTheLibraryWritesForTheSameSeed) {
  struct Case {
    std::vector<std::string> seedOption;
    unsigned seed;  // of the library's run
  };
  const Case cases[] = {{{}, 1}, {{"--seed", "1"}, 1}, {{"--seed", "2"}, 2}, {{"--seed", "4000000000"}, 4000000000u}};
  TempDir dir;
  writeFile(dir.file("case.raw"), caseOfSeveralClasses());
  writeFile(dir.file("costs.csv"), threeTemplatesPerClass());
  std::set<std::string> distinct;
  for (const Case& c : cases) {
    const std::string label = c.seedOption.empty() ? "no seed" : c.seedOption.back();
    SCOPED_TRACE(label);
    const std::string expected = libraryResult(dir.file("case.raw"), dir.file("costs.csv"), c.seed);
    distinct.insert(expected);
    for (const char* run : {"first.opf", "second.opf"}) {
      std::vector<std::string> args{"opf", "--costs", "costs.csv", "--first-bus", "10000", "-o", run};
      args.insert(args.end(), c.seedOption.begin(), c.seedOption.end());
      args.push_back("case.raw");
      const Finished r = runCli(args, dir.path().string());
      ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
      EXPECT_EQ(readFile(dir.path() / run), expected) << run;
    }
  }
  EXPECT_GT(distinct.size(), 1u) << "the seeds chose the same templates: the case shows nothing";
}

TEST(Opf, WritesTheFileAsked) {
  struct Case {
    const char* label;
    std::vector<std::string> outputOption;
    std::string written;  // relative to the working directory
  };
  const Case cases[] = {
      {"default: the case's stem in the working directory", {}, "north.opf"},
      {"-o", {"-o", "opf/merged.txt"}, "opf/merged.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    fs::create_directories(dir.path() / "cases");
    fs::create_directories(dir.path() / "opf");
    writeFile(dir.file("cases/north.raw"), caseWithGenerators(generatorLine(101, "1", 50, 10)));
    writeFile(dir.file("costs.csv"), threeTemplatesPerClass());
    std::vector<std::string> args{"opf", "--costs", "costs.csv"};
    args.insert(args.end(), c.outputOption.begin(), c.outputOption.end());
    args.push_back("cases/north.raw");
    const Finished r = runCli(args, dir.path().string());
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / c.written));
    EXPECT_NE(r.out.find("File written: " + c.written + "\n"), std::string::npos) << r.out;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u);  // the case, the templates and the file written
  }
}

// The case keeps its own numbers (a combined case's from 10000, a case never converted
// its own, gaps and names) unless --first-bus numbers it anew; the summary says which.
TEST(Opf, KeepsTheCasesNumbersUnlessFirstBusIsGiven) {
  struct Case {
    const char* raw;
    std::vector<std::string> option;
    std::vector<std::string> buses;
    const char* firstBusName;  // in the bus section
    const char* summary;
    std::vector<std::string> generators;
  };
  const char* const kOwn = "Bus numbers: the case's own (--first-bus N numbers them anew from N)\n";
  const Case cases[] = {
      {"out/Out_combo.raw", {}, {"10000", "10001", "10002", "10003"}, "\"BUS10000\"", kOwn, {"10001", "10002"}},
      {"out/Out_combo.raw", {"--first-bus", "1"}, {"1", "2", "3", "4"}, "\"BUS1\"",
       "Bus numbers: new, from 1 on (--first-bus)\n", {"2", "3"}},
      {"a.raw", {}, {"101", "205"}, "\"NORTH\"", kOwn, {"205"}},
      {"a.raw", {"--first-bus", "500"}, {"500", "501"}, "\"BUS500\"", "Bus numbers: new, from 500 on (--first-bus)\n",
       {"501"}},
  };
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({"101,'NORTH',138.0,1\n205,'SOUTH',138.0,2\n", "", "", generatorLine(205, "1", 50, 10)}));
  writeFile(dir.file("b.raw"), rawCase({busLines({7, 8}), "", "", generatorLine(7, "1", 150, 10)}));
  writeFile(dir.file("costs.csv"), threeTemplatesPerClass());
  ASSERT_EQ(runCli({"convert", "-q", "-o", "out", "a.raw", "b.raw"}, dir.path().string()).exitStatus, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.raw) + " " + c.buses.front());
    std::vector<std::string> args{"opf", "--costs", "costs.csv", "-o", "case.opf"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    args.push_back(c.raw);
    const Finished r = runCli(args, dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    const std::string opf = readFile(dir.path() / "case.opf");
    EXPECT_EQ(sectionNumbers(opf, "bus"), c.buses);
    EXPECT_NE(opf.find(c.buses.front() + "\t" + c.firstBusName), std::string::npos) << opf;
    EXPECT_EQ(sectionNumbers(opf, "generator"), c.generators);
  }
}

// A template file that is no template file, or from which no template comes, is refused
// before anything is written: no OPF file without costs.
TEST(Opf, ATemplateFileWithoutTemplatesIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* label;
    std::string costs;
    std::string error;  // standard error, whole
  };
  const std::string header = kHeader;
  const std::string refused1 = "Warning: costs.csv:2: cost-curve row refused: its reference capacity is 0.000000; it is never chosen\n";
  const Case cases[] = {
      {"a header that is not the template header", "label,capacity\n" + templateRow(11, 1, 1, 50),
       "vavuriv: costs.csv:1: not the header of a cost-curve template file (" + header.substr(0, header.size() - 1) +
           "); nothing was written\n"},
      {"a case given as the template file", rawCase({busLines({101}), "", "", ""}), ""},
      {"the header alone", header, "vavuriv: costs.csv holds no cost-curve template, only its header; nothing was written\n"},
      {"every row refused", header + templateRow(11, 1, 1, 0) + templateRow(12, 1, 2, -5),
       refused1 +
           "Warning: costs.csv:3: cost-curve row refused: its reference capacity is -5.000000; it is never chosen\n"
           "vavuriv: costs.csv: every one of its 2 cost-curve rows is refused; nothing was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("case.raw"), caseWithGenerators(generatorLine(101, "1", 50, 10)));
    writeFile(dir.file("costs.csv"), c.costs);
    const Finished r = runCli({"opf", "--costs", "costs.csv", "case.raw"}, dir.path().string());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    if (!c.error.empty()) {
      EXPECT_EQ(r.err, c.error);
    } else {
      EXPECT_NE(r.err.find("costs.csv:1: not the header of a cost-curve template file"), std::string::npos) << r.err;
    }
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"case.raw", "costs.csv"}));
  }
  // Blanks, a CR and another case in the header are the same header.
  TempDir dir;
  const std::string rest = header.substr(header.find(",auxValueA"));
  const std::string loose = " CurveLabel , REFCAPACITY" + rest.substr(0, rest.size() - 1) + "\r\n";
  writeFile(dir.file("case.raw"), caseWithGenerators(generatorLine(101, "1", 50, 10)));
  writeFile(dir.file("costs.csv"), "\xEF\xBB\xBF" + loose + templateRow(11, 1, 1, 50));
  const Finished r = runCli({"opf", "--costs", "costs.csv", "case.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("given templates: 1\n"), std::string::npos) << r.out;
}

// One generator of each fate: given a template (twice, one of them at a bus that is not in
// the case), equivalent, and left out for want of a template of its size class (4).
TEST(Opf, SummaryTellsWhatBecameOfEveryGenerator) {
  TempDir dir;
  writeFile(dir.file("case.raw"), caseWithGenerators(generatorLine(101, "1", 50, 10) + generatorLine(102, "EQ", 300, 0) +
                                                     generatorLine(103, "2", 600, 200) + generatorLine(999, "3", 40, 0)));
  writeFile(dir.file("costs.csv"), std::string(kHeader) + templateRow(11, 1, 1, 50) + templateRow(12, 1, 2, 80) +
                                       templateRow(21, 2, 3, 200) + templateRow(91, 9, 4, 2000));
  const Finished r = runCli({"opf", "--costs", "costs.csv", "case.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);  // the generator left out
  EXPECT_EQ(splitLines(r.err).size(), 2u) << r.err;  // the library's messages, before the summary
  const std::vector<std::string> lines = splitLines(r.err + r.out);
  ASSERT_EQ(lines.size(), 10u) << r.out;
  // The library's messages, one per generator concerned, in generator order.
  for (const char* text : {"103", "'2'", "size class 4"}) EXPECT_NE(lines[0].find(text), std::string::npos) << lines[0];
  for (const char* text : {"999", "'3'", "not in the case"}) EXPECT_NE(lines[1].find(text), std::string::npos) << lines[1];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{
                "Cost-curve templates: 4 loaded from costs.csv, per size class 1 to 7: 2, 1, 0, 0, 0, 0, 0; 1 of "
                "another size class, never chosen",
                "Bus numbers: the case's own (--first-bus N numbers them anew from N)",
                "Generators: 4",
                "  given templates: 2",
                "  equivalent generators (flat curve): 1",
                "  left out, no template of their size class: 1",
                "  at a bus that is not in the case (kv 0.0): 1",
                "File written: case.opf",
            }));
  EXPECT_EQ(sectionNumbers(readFile(dir.path() / "case.opf"), "generator"),
            (std::vector<std::string>{"101", "102", "999"}));
}

// 25 generators at a bus that is not in the case: the messages of the first 20, then one
// line that counts the rest; the summary counts them all.
TEST(Opf, MessagesOfOneKindStopAfterTwentyAndTheRestAreCounted) {
  TempDir dir;
  std::string generators;
  for (int k = 1; k <= 25; ++k) generators += generatorLine(999, std::to_string(k), 50, 10);
  writeFile(dir.file("case.raw"), caseWithGenerators(generators));
  writeFile(dir.file("costs.csv"), threeTemplatesPerClass());
  const Finished r = runCli({"opf", "--costs", "costs.csv", "case.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0);
  const std::vector<std::string> messages = splitLines(r.err);
  ASSERT_EQ(messages.size(), 21u) << r.err;
  EXPECT_EQ(messages[0], "The generator at bus 999 with id '1' names a bus that is not in the case; its kv is 0.0");
  EXPECT_EQ(messages[19], "The generator at bus 999 with id '20' names a bus that is not in the case; its kv is 0.0");
  EXPECT_EQ(messages[20], "OPF data: 5 more messages of generators at buses not in the case not shown");
  EXPECT_NE(r.out.find("\n  at a bus that is not in the case (kv 0.0): 25\n"), std::string::npos) << r.out;
}

TEST(Opf, ExitStatusTellsWhetherEveryGeneratorAndTheFileCameThrough) {
  struct Case {
    const char* label;
    std::string generators;
    std::string costs;
    std::vector<std::string> args;
    int status;
    std::string outputHas;  // on standard output
    std::string error;      // standard error, whole
  };
  const std::string templates = threeTemplatesPerClass();
  const std::string onlyHeader = kHeader;
  const std::string ofClass9 = onlyHeader + templateRow(91, 9, 1, 2000);  // a class no generator has
  const std::vector<std::string> plain{"opf", "--costs", "costs.csv", "case.raw"};
  const Case cases[] = {
      {"every generator given data", generatorLine(101, "1", 50, 10) + generatorLine(102, "99", 80, 0), templates,
       plain, 0, "File written: case.opf\n", ""},
      {"a generator at a bus that is not in the case", generatorLine(999, "1", 50, 10), templates, plain, 0,
       "at a bus that is not in the case (kv 0.0): 1\n",
       "The generator at bus 999 with id '1' names a bus that is not in the case; its kv is 0.0\n"},
      {"equivalent generators need no template of their class", generatorLine(101, "EQ", 50, 0), ofClass9, plain, 0,
       "  equivalent generators (flat curve): 1\n", ""},
      {"no template of a generator's class", generatorLine(101, "1", 50, 10), ofClass9, plain, 1,
       "left out, no template of their size class: 1\n",
       "No cost-curve template of size class 1 for the generator at bus 101 with id '1'; it gets no OPF data\n"},
      {"a template of reference capacity 0 is refused, not loaded", generatorLine(101, "1", 50, 10),
       onlyHeader + templateRow(11, 1, 1, 0) + templateRow(12, 1, 2, 80), plain, 0,
       "Cost-curve templates: 1 loaded from costs.csv, per size class 1 to 7: 1, 0,",
       "Warning: costs.csv:2: cost-curve row refused: its reference capacity is 0.000000; it is never chosen\n"},
      {"a size class whose only template is refused has none", generatorLine(101, "1", 50, 10),
       onlyHeader + templateRow(11, 1, 1, -50) + templateRow(21, 2, 1, 200), plain, 1,
       "Cost-curve templates: 1 loaded",
       "Warning: costs.csv:2: cost-curve row refused: its reference capacity is -50.000000; it is never chosen\n"
       "No cost-curve template of size class 1 for the generator at bus 101 with id '1'; it gets no OPF data\n"},
      {"the file cannot be written", generatorLine(101, "1", 50, 10), templates,
       {"opf", "--costs", "costs.csv", "-o", "missing/case.opf", "case.raw"}, 1, "File not written: missing/case.opf\n",
       "vavuriv: could not write missing/case.opf: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("case.raw"), caseWithGenerators(c.generators));
    writeFile(dir.file("costs.csv"), c.costs);
    const Finished r = runCli(c.args, dir.path().string());
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_NE(r.out.find(c.outputHas), std::string::npos) << r.out;
    EXPECT_EQ(r.err, c.error);
  }
}

TEST(Opf, ACaseThatCannotBeReadEndsWithTheLibrarysMessage) {
  TempDir dir;
  writeFile(dir.file("costs.csv"), threeTemplatesPerClass());
  const Finished r = runCli({"opf", "--costs", "costs.csv", "missing.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Failed to open PTI33 raw file: missing.raw\nvavuriv: could not read missing.raw: No such file or directory\n");
  EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"costs.csv"});
}

// What scripts/run-examples.sh runs: every generator of the combined example case finds
// a template of its size class in the shipped template file. The combined case of the
// complete form gives the same OPF data: its further sections and columns change none.
TEST(Opf, ExampleTemplatesCoverTheExampleCase) {
  TempDir dir;
  std::vector<std::string> opfData;
  for (const std::string form : {"standard", "complete"}) {
    SCOPED_TRACE(form);
    const std::string out = dir.file(form);
    std::vector<std::string> convert{"convert", "-q", "-o", out};
    if (form == "complete") convert.push_back("--complete");
    for (const char* name : {"north.raw", "south.raw", "east.raw"}) convert.push_back(sourcePath("examples/") + name);
    ASSERT_EQ(runCli(convert).exitStatus, 0);
    const Finished r = runCli({"opf", "--costs", sourcePath("examples/cost_curves.csv"), "--seed", "1", "-o",
                               out + "/Out_combo.opf", out + "/Out_combo.raw"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_NE(r.out.find("  given templates: 4\n"), std::string::npos) << r.out;
    opfData.push_back(readFile(out + "/Out_combo.opf"));
  }
  EXPECT_EQ(opfData[0], opfData[1]);
}

// The case is a named pipe, so the host is sure to be waiting on it.
TEST(Opf, CtrlCStopsAtOnce) {
  TempDir dir;
  writeFile(dir.file("costs.csv"), threeTemplatesPerClass());
  ASSERT_EQ(::mkfifo(dir.file("case.raw").c_str(), 0600), 0);
  Child child({"opf", "--costs", "costs.csv", "case.raw"}, dir.path().string());
  const int fd = child.openPipeOnceChildReads(dir.file("case.raw"));
  ASSERT_GE(fd, 0) << "the host never opened the case";
  child.sendSignal(SIGINT);
  const Finished r = child.finish();
  ::close(fd);
  EXPECT_EQ(r.exitStatus, 130);
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"case.raw", "costs.csv"}));
}

TEST(Opf, EveryParseErrorIsAUsageErrorThatWritesNothing) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no --costs", {"opf", "case.raw"}},
      {"--costs without its file", {"opf", "case.raw", "--costs"}},
      {"a costs file that does not exist", {"opf", "--costs", "missing.csv", "case.raw"}},
      {"a costs file that is a folder", {"opf", "--costs", "folder", "case.raw"}},
      {"no case", {"opf", "--costs", "costs.csv"}},
      {"two cases", {"opf", "--costs", "costs.csv", "case.raw", "case.raw"}},
      {"--first-bus 0", {"opf", "--costs", "costs.csv", "--first-bus", "0", "case.raw"}},
      {"--first-bus beyond 999997", {"opf", "--costs", "costs.csv", "--first-bus", "999998", "case.raw"}},
      {"--first-bus not a number", {"opf", "--costs", "costs.csv", "--first-bus", "ten", "case.raw"}},
      {"--seed negative", {"opf", "--costs", "costs.csv", "--seed", "-1", "case.raw"}},
      {"--seed not a number", {"opf", "--costs", "costs.csv", "--seed", "x", "case.raw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("case.raw"), caseWithGenerators(generatorLine(101, "1", 50, 10)));
    writeFile(dir.file("costs.csv"), threeTemplatesPerClass());
    fs::create_directories(dir.path() / "folder");
    const Finished r = runCli(c.args, dir.path().string());
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"case.raw", "costs.csv", "folder"}));
  }
}

}  // namespace
}  // namespace vavuriv::test
