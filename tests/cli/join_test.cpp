// `vavuriv convert --join`: fragments of one network with one numbering plan, run as a
// person runs them: shared buses and their table rows, references across fragments,
// conflicts, --strict, the combined case's renamed devices and renumbered tables, the
// base-MVA refusal, --first-bus, the progress and a Ctrl-C while reading.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "cli/child_process.h"
#include "cli/fragments.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kFourOutputs = {"Out_combo.raw", "Out_fragment_1_a.raw", "Out_fragment_2_b.raw",
                                               "Out_global_mapper.csv"};

// A bus record with the values that joined definitions are compared on.
std::string bus(int number, std::string_view baskv = "138.0", int ide = 1, int area = 1, int zone = 1) {
  return std::to_string(number) + ",'BUS'," + std::string(baskv) + "," + std::to_string(ide) + "," +
         std::to_string(area) + "," + std::to_string(zone) + ",1,1.0,0.0,1.1,0.9,1.1,0.9\n";
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> linesStartingWith(const std::string& text, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& line : splitLines(text))
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}


std::string table(const fs::path& folder) { return readFile(folder / "Out_global_mapper.csv"); }

// b.raw defines bus 102 too: its values against a.raw's.
TEST(Join, BusesDefinedDifferentlyAreWarnedOfNamingBothFragmentsAndValues) {
  struct Case {
    const char* label;
    std::string bus102OfB;
    const char* prefix;                  // "WARNING: " or "Warning: "
    std::vector<std::string> values;     // each a whole word of the line
    std::string baskvOfB;                // as b's own file writes it
  };
  const Case cases[] = {
      {"base voltage", bus(102, "230.0"), "WARNING: ", {"138", "230"}, "230.000000"},
      {"area", bus(102, "138.0", 1, 7), "Warning: ", {"1", "7"}, "138.000000"},
      {"zone", bus(102, "138.0", 1, 1, 8), "Warning: ", {"1", "8"}, "138.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(strict ? "--strict" : "not strict");
      TempDir dir;
      writeFile(dir.file("a.raw"), rawCase({bus(101) + bus(102)}));
      writeFile(dir.file("b.raw"), rawCase({c.bus102OfB + bus(201)}));
      std::vector<std::string> args{"convert", "-q", "--join", "-o", "out", "a.raw", "b.raw"};
      if (strict) args.push_back("--strict");
      const Finished r = runCli(args, dir.path().string());

      EXPECT_EQ(r.exitStatus, strict ? 1 : 0) << r.err;
      std::vector<std::string> lines;
      for (const std::string& line : splitLines(r.err))
        if (line.find("a.raw (fragment 1)") != std::string::npos && line.find("b.raw (fragment 2)") != std::string::npos)
          lines.push_back(line);
      ASSERT_EQ(lines.size(), 1u) << r.err;
      EXPECT_EQ(lines[0].rfind(c.prefix, 0), 0u) << lines[0];
      for (const std::string& value : c.values)
        EXPECT_TRUE(std::regex_search(lines[0], std::regex("(^|[^0-9.])" + value + "([^0-9]|$)")))
            << value << " in: " << lines[0];
      EXPECT_NE(r.out.find("  conflicts: 1\n"), std::string::npos) << r.out;

      // Every file is written, strict or not; b's own file keeps its record of 102 under
      // a's number, the combined case holds a's.
      const fs::path out = dir.path() / "out";
      EXPECT_EQ(listFolder(out), kFourOutputs);
      const std::vector<std::string> busesOfB = writtenSection(readFile(out / "Out_fragment_2_b.raw"), 0);
      ASSERT_EQ(busesOfB.size(), 2u);
      EXPECT_EQ(writtenField(busesOfB[0], 0), "10001");
      EXPECT_EQ(writtenField(busesOfB[0], 2), c.baskvOfB);
      const std::vector<std::string> combined = writtenSection(readFile(out / "Out_combo.raw"), 0);
      ASSERT_EQ(combined.size(), 3u);
      EXPECT_EQ(combined[1], writtenSection(readFile(out / "Out_fragment_1_a.raw"), 0)[1]);
      EXPECT_EQ(writtenField(combined[2], 0), "10002");
    }
  }
}

// Two copies of one load that differ: a warning naming both fragments; the first is kept.
TEST(Join, ElementsThatDifferAcrossFragmentsAreWarnedOfAndTheFirstIsKept) {
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({bus(101) + bus(102), "102,'1',1,1,1,10.0,5.0,0,0,0,0,1,1,0\n"}));
  writeFile(dir.file("b.raw"), rawCase({bus(102) + bus(201), "102,'1',1,1,1,12.0,5.0,0,0,0,0,1,1,0\n"}));
  const Finished r = runCli({"convert", "-q", "--join", "--strict", "-o", "out", "a.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);
  const std::vector<std::string> warnings = linesStartingWith(r.err, "Warning: ");
  ASSERT_EQ(warnings.size(), 1u) << r.err;
  EXPECT_NE(warnings[0].find("a.raw (fragment 1)"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("b.raw (fragment 2)"), std::string::npos) << warnings[0];
  const std::vector<std::string> loads = writtenSection(readFile(dir.path() / "out" / "Out_combo.raw"), 1);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(writtenField(loads[0], 5), "10.000000");
  EXPECT_NE(r.out.find("  duplicate elements written once: 2 (bus 1, load 1)\n"), std::string::npos) << r.out;
}

// Conflicts are warned of as other warnings are: after 20 of one kind for one file (the
// later fragment), one line counts the rest; the summary counts them all.
TEST(Join, ConflictWarningsAreCappedPerKindAndFileAndCountedInFull) {
  std::string busesOfA, busesOfB, loadsOfA, loadsOfB;
  for (int k = 1; k <= 25; ++k) {
    busesOfA += bus(100 + k);
    busesOfB += bus(100 + k, k <= 22 ? "230.0" : "138.0");
    loadsOfA += "101,'" + std::to_string(k) + "',1,1,1,10.0,5.0\n";
    loadsOfB += "101,'" + std::to_string(k) + "',1,1,1,12.0,5.0\n";
  }
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({busesOfA, loadsOfA}));
  writeFile(dir.file("b.raw"), rawCase({busesOfB, loadsOfB}));
  const Finished r = runCli({"convert", "-q", "--join", "-o", "out", "a.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  const std::vector<std::string> loud = linesStartingWith(r.err, "WARNING: ");
  ASSERT_EQ(loud.size(), 21u) << r.err;
  EXPECT_NE(loud[19].find("bus 10019: base voltage 138 kV in a.raw (fragment 1), 230 kV in b.raw (fragment 2)"),
            std::string::npos)
      << loud[19];
  EXPECT_EQ(loud[20], "WARNING: b.raw (fragment 2): 2 more bus numbers whose base voltages differ not shown");
  const std::vector<std::string> warnings = linesStartingWith(r.err, "Warning: ");
  ASSERT_EQ(warnings.size(), 21u) << r.err;
  EXPECT_NE(warnings[0].find("load '1' at bus 10000"), std::string::npos) << warnings[0];
  EXPECT_EQ(warnings[20], "Warning: b.raw (fragment 2): 5 more conflicts of load records not shown");
  EXPECT_NE(r.out.find("  conflicts: 47\n"), std::string::npos) << r.out;
}

// --strict fails a run (after writing every file) on a reference to a bus that no
// fragment defines, joined or not; a reference that joining resolves is no failure.
TEST(Join, StrictFailsOnReferencesToBusesOfNoFragmentAfterWritingEverything) {
  struct Case {
    const char* label;
    bool join;
    bool strict;
    std::string a;
    int status;
    std::string branchOfA;  // the written branch's buses
  };
  const std::string toOtherFragment = rawCase({bus(101) + bus(102), "", "", "", branchLine(102, 201)});
  const std::string toNoFragment = rawCase({bus(101) + bus(102), "", "", "", branchLine(102, 999)});
  const Case cases[] = {
      {"joined, a bus of no fragment", true, false, toNoFragment, 0, "10001 999"},
      {"joined, a bus of no fragment, strict", true, true, toNoFragment, 1, "10001 999"},
      {"joined, a bus of the other fragment, strict", true, true, toOtherFragment, 0, "10001 10002"},
      {"not joined, a bus of the other fragment", false, false, toOtherFragment, 0, "10001 201"},
      {"not joined, a bus of the other fragment, strict", false, true, toOtherFragment, 1, "10001 201"},
      {"not joined, every reference in its fragment, strict", false, true,
       rawCase({bus(101) + bus(102), "", "", "", branchLine(102, 101)}), 0, "10001 10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), c.a);
    writeFile(dir.file("b.raw"), rawCase({bus(201)}));
    std::vector<std::string> args{"convert", "-q", "-o", "out", "a.raw", "b.raw"};
    if (c.join) args.push_back("--join");
    if (c.strict) args.push_back("--strict");
    const Finished r = runCli(args, dir.path().string());
    EXPECT_EQ(r.exitStatus, c.status) << r.err;
    EXPECT_EQ(r.err.find("could not"), std::string::npos) << r.err;
    const fs::path out = dir.path() / "out";
    EXPECT_EQ(listFolder(out), kFourOutputs);
    for (const char* file : {"Out_fragment_1_a.raw", "Out_combo.raw"}) {
      SCOPED_TRACE(file);
      const std::vector<std::string> branches = writtenSection(readFile(out / file), 4);
      ASSERT_EQ(branches.size(), 1u);
      EXPECT_EQ(writtenField(branches[0], 0) + " " + writtenField(branches[0], 1), c.branchOfA);
    }
    const bool unresolved =
        c.branchOfA.find("999") != std::string::npos || (!c.join && c.branchOfA.find("201") != std::string::npos);
    EXPECT_EQ(r.err.find("keeps its original number") != std::string::npos, unresolved) << r.err;
    if (c.join)
      EXPECT_NE(r.out.find(std::string("  references to buses of no fragment: ") + (unresolved ? "1" : "0") + "\n"),
                std::string::npos)
          << r.out;
    else
      EXPECT_EQ(r.out.find("Joined:"), std::string::npos) << r.out;
  }
}

// A bus that three fragments define: one new number, given where it is first defined,
// one table row per fragment; the numbers run on without a gap; references to buses of
// earlier and later fragments move to their numbers, and each fragment's rows end with
// the other fragments' buses it refers to.
TEST(Join, SharedBusesHaveOneNumberAndARowPerFragmentWithoutGaps) {
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({busLines({101, 102, 103}), "", "", "", branchLine(103, 202)}));
  writeFile(dir.file("b.raw"), rawCase({busLines({201, 102, 202}), loadLine(301)}));
  writeFile(dir.file("c.raw"), rawCase({busLines({102, 301, 103}), "", "", "", branchLine(301, 101)}));
  const Finished r = runCli({"convert", "-q", "--join", "--strict", "-o", "out", "a.raw", "b.raw", "c.raw"},
                            dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const fs::path out = dir.path() / "out";
  EXPECT_EQ(table(out),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n"
            "1,101,10000\n1,102,10001\n1,103,10002\n1,202,10004\n"
            "2,201,10003\n2,102,10001\n2,202,10004\n2,301,10005\n"
            "3,102,10001\n3,301,10005\n3,103,10002\n3,101,10000\n");
  EXPECT_NE(r.out.find("New bus numbers: 10000 to 10005 (6 buses)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  boundary buses defined in more than one fragment: 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  references resolved across fragments: 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  bus: 6\n"), std::string::npos) << r.out;

  const auto firstFields = [](const std::vector<std::string>& lines, std::size_t n) {
    std::vector<std::string> s;
    for (const std::string& line : lines) {
      std::string key = writtenField(line, 0);
      for (std::size_t k = 1; k < n; ++k) {
        key += ' ';
        key += writtenField(line, k);
      }
      s.push_back(key);
    }
    return s;
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(firstFields(writtenSection(readFile(out / "Out_fragment_2_b.raw"), 0), 1), (Lines{"10003", "10001", "10004"}));
  EXPECT_EQ(firstFields(writtenSection(readFile(out / "Out_fragment_3_c.raw"), 0), 1), (Lines{"10001", "10005", "10002"}));
  EXPECT_EQ(firstFields(writtenSection(readFile(out / "Out_fragment_1_a.raw"), 4), 2), Lines{"10002 10004"});
  EXPECT_EQ(firstFields(writtenSection(readFile(out / "Out_fragment_2_b.raw"), 1), 1), Lines{"10005"});
  EXPECT_EQ(firstFields(writtenSection(readFile(out / "Out_fragment_3_c.raw"), 4), 2), Lines{"10005 10000"});
  const std::string combo = readFile(out / "Out_combo.raw");
  EXPECT_EQ(firstFields(writtenSection(combo, 0), 1), (Lines{"10000", "10001", "10002", "10003", "10004", "10005"}));
  EXPECT_EQ(firstFields(writtenSection(combo, 4), 2), (Lines{"10002 10004", "10005 10000"}));
  EXPECT_NE(r.out.find("Islands of the combined case: "), std::string::npos) << r.out;
}

// The name map gives each bus record the new number the table gives it: a shared bus
// that of its first definition.
TEST(Join, NameMapAgreesWithTheTable) {
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({busLine(101, "WEST") + busLine(102, "TIE")}));
  writeFile(dir.file("b.raw"), rawCase({busLine(201, "EAST") + busLine(102, "TIE") + busLine(202, "EAST 2")}));
  const Finished r =
      runCli({"convert", "-q", "--join", "-o", "out", "--name-map", "names.csv", "a.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(table(dir.path() / "out"),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n"
            "1,101,10000\n1,102,10001\n2,201,10002\n2,102,10001\n2,202,10003\n");
  EXPECT_EQ(readFile(dir.path() / "names.csv"),
            "Input Fragment,Original Bus Number,Original Bus Name,New Assigned Bus Number\n"
            "1,101,\"WEST\",10000\n"
            "1,102,\"TIE\",10001\n"
            "2,201,\"EAST\",10002\n"
            "2,102,\"TIE\",10001\n"
            "2,202,\"EAST 2\",10003\n");
}

// The combined case names a device anew where an earlier fragment's other device has its
// name, and numbers a table anew where an earlier fragment's table of that number holds
// other values (with the transformers that use it); the fragments' own files keep theirs.
TEST(Join, SummaryTellsOfDevicesRenamedAndTablesRenumberedInTheCombinedCase) {
  const std::string facts = "'FACTS 1',%,0,1,0.0,0.0,1.0,9999.0,9999.0,0.9,1.1,1.0,9999.0,0.05,100.0,1.0,0.0,0\n";
  const auto factsAt = [&](int bus) {
    std::string s = facts;
    s.replace(s.find('%'), 1, std::to_string(bus));
    return s;
  };
  const auto transformerUsingTable = [](int from, int to) {
    return std::to_string(from) + "," + std::to_string(to) +
           ",0,'1 ',1,1,1,0.0,0.0,2,'T1',1,1,1.0\n0.0,0.1,100.0\n"
           "1.0,0.0,0.0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,1,0.0,0.0,0.0\n1.0,0.0\n";
  };
  const auto fragment = [&](int first, std::string_view table) {
    std::vector<std::string> sections(19);
    sections[0] = busLines({first, first + 1});
    sections[5] = transformerUsingTable(first, first + 1);
    sections[9] = std::string(table);
    sections[15] = factsAt(first);
    return rawCase(sections);
  };
  TempDir dir;
  writeFile(dir.file("a.raw"), fragment(101, "1,0.9,1.1,1.0,1.0,1.1,1.1\n"));
  writeFile(dir.file("b.raw"), fragment(201, "1,0.9,1.2,1.0,1.0,1.1,1.2\n"));
  const Finished r =
      runCli({"convert", "-q", "--join", "--complete", "-o", "out", "a.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;

  const std::vector<std::string> renamed = linesStartingWith(r.out, "  renamed in the combined case: ");
  ASSERT_EQ(renamed.size(), 1u) << r.out;
  EXPECT_NE(renamed[0].find("FACTS device 'FACTS 1'"), std::string::npos) << renamed[0];
  EXPECT_NE(renamed[0].find("b.raw (fragment 2)"), std::string::npos) << renamed[0];
  EXPECT_NE(renamed[0].find("a.raw (fragment 1)"), std::string::npos) << renamed[0];
  const std::vector<std::string> renumbered = linesStartingWith(r.out, "  renumbered in the combined case: ");
  ASSERT_EQ(renumbered.size(), 1u) << r.out;
  EXPECT_NE(renumbered[0].find("impedance correction table 1 of b.raw (fragment 2) is table 2"), std::string::npos)
      << renumbered[0];
  EXPECT_NE(renumbered[0].find("a.raw (fragment 1)"), std::string::npos) << renumbered[0];

  const fs::path out = dir.path() / "out";
  const std::string combo = readFile(out / "Out_combo.raw");
  const std::vector<std::string> devices = writtenSection(combo, 15);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(writtenField(devices[0], 0), "'FACTS 1'");
  EXPECT_NE(writtenField(devices[1], 0), "'FACTS 1'");
  EXPECT_EQ(writtenField(devices[1], 1), "10002");
  const std::vector<std::string> tables = writtenSection(combo, 9);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(writtenField(tables[0], 0), "1");
  EXPECT_EQ(writtenField(tables[1], 0), "2");
  const std::vector<std::string> transformers = writtenSection(combo, 5);
  ASSERT_EQ(transformers.size(), 8u);
  EXPECT_EQ(writtenField(transformers[2], 13), "1");  // TAB1 of a's
  EXPECT_EQ(writtenField(transformers[6], 13), "2");  // TAB1 of b's, its table's new number
  const std::string ofB = readFile(out / "Out_fragment_2_b.raw");
  EXPECT_EQ(writtenField(writtenSection(ofB, 15)[0], 0), "'FACTS 1'");
  EXPECT_EQ(writtenField(writtenSection(ofB, 9)[0], 0), "1");
  EXPECT_EQ(writtenField(writtenSection(ofB, 5)[2], 13), "1");
}

// Tables that clash at the integer limit take the lowest free numbers in the combined
// case, their transformers with them; each fragment's own file keeps its numbers.
TEST(Join, TablesThatClashAtTheIntegerLimitTakeFreeNumbers) {
  const auto fragment = [](int first, std::string_view factor) {
    std::vector<std::string> sections(19);
    sections[0] = busLines({first, first + 1});
    sections[5] = std::to_string(first) + "," + std::to_string(first + 1) +
                  ",0,'1 ',1,1,1,0.0,0.0,2,'T1',1,1,1.0\n0.0,0.1,100.0\n"
                  "1.0,0.0,0.0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,2147483647,0.0,0.0,0.0\n1.0,0.0\n";
    for (const char* number : {"2147483646", "2147483647"})
      sections[9] += std::string(number) + ",0.9," + std::string(factor) + ",1.1," + std::string(factor) + "\n";
    return rawCase(sections);
  };
  TempDir dir;
  writeFile(dir.file("a.raw"), fragment(101, "1.1"));
  writeFile(dir.file("b.raw"), fragment(201, "1.2"));
  const Finished r = runCli({"convert", "-q", "--join", "-o", "out", "a.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("impedance correction table 2147483647 of b.raw (fragment 2) is table 2 in the combined case"),
            std::string::npos)
      << r.out;
  const fs::path out = dir.path() / "out";
  const std::string combo = readFile(out / "Out_combo.raw");
  std::vector<std::string> numbers;
  for (const std::string& t : writtenSection(combo, 9)) numbers.push_back(writtenField(t, 0));
  EXPECT_EQ(numbers, (std::vector<std::string>{"2147483646", "2147483647", "1", "2"}));
  const std::vector<std::string> transformers = writtenSection(combo, 5);
  ASSERT_EQ(transformers.size(), 8u);
  EXPECT_EQ(writtenField(transformers[2], 13), "2147483647");
  EXPECT_EQ(writtenField(transformers[6], 13), "2");
  EXPECT_EQ(writtenField(writtenSection(readFile(out / "Out_fragment_2_b.raw"), 5)[2], 13), "2147483647");
}

// Fragments of different base MVA: refused before anything is written, the earlier
// run's files left as they were.
TEST(Join, FragmentsOfDifferentBaseMvaAreRefusedAndNothingIsWritten) {
  TempDir dir;
  writeFile(dir.file("a.raw"), busFragment({101}));
  writeFile(dir.file("b.raw"), rawCase({busLines({201})}, "0, 50.00, 33, 0, 0, 60.00 / another base"));
  fs::create_directories(dir.path() / "out");
  writeFile(dir.path() / "out" / "Out_combo.raw", "an earlier run's\n");
  const Finished r = runCli({"convert", "--join", "-o", "out", "a.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);
  const std::vector<std::string> refusal = linesStartingWith(r.err, "vavuriv: ");
  ASSERT_EQ(refusal.size(), 1u) << r.err;
  for (const char* part : {"a.raw", "b.raw", "100", "50", "nothing was written"})
    EXPECT_NE(refusal[0].find(part), std::string::npos) << part << " in: " << refusal[0];
  EXPECT_EQ(listFolder(dir.path() / "out"), std::vector<std::string>{"Out_combo.raw"});
  EXPECT_EQ(readFile(dir.path() / "out" / "Out_combo.raw"), "an earlier run's\n");
  EXPECT_EQ(r.out, "");
}

TEST(Join, FirstBusStartsTheNumberingJoinedOrNot) {
  struct Case {
    bool join;
    std::string table;
  };
  const Case cases[] = {
      {false, "1,101,7\n1,102,8\n2,102,9\n2,201,10\n"},
      {true, "1,101,7\n1,102,8\n2,102,8\n2,201,9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.join ? "joined" : "not joined");
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101, 102}));
    writeFile(dir.file("b.raw"), busFragment({102, 201}));
    std::vector<std::string> args{"convert", "-q", "--first-bus", "7", "-o", "out", "a.raw", "b.raw"};
    if (c.join) args.push_back("--join");
    const Finished r = runCli(args, dir.path().string());
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(table(dir.path() / "out"), "Input Fragment, Original Bus Number, New Assigned Bus Number\n" + c.table);
    EXPECT_NE(r.out.find(c.join ? "New bus numbers: 7 to 9 (3 buses)\n" : "New bus numbers: 7 to 10 (4 buses)\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(writtenField(writtenSection(readFile(dir.path() / "out" / "Out_fragment_2_b.raw"), 0)[1], 1), "'BUS" +
              std::string(c.join ? "9" : "10") + "'");
  }
}

// On a standard error that is no terminal: a line per fragment read, then a line per
// fragment written.
TEST(Join, ProgressTellsEachFragmentReadThenEachWritten) {
  TempDir dir;
  writeFile(dir.file("a.raw"), busFragment({101, 102}));
  writeFile(dir.file("b.raw"), busFragment({102, 201, 202}));
  const Finished r = runCli({"convert", "--join", "a.raw", "missing.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);
  std::vector<std::string> lines;
  for (const std::string& line : splitLines(r.err)) lines.push_back(withoutSeconds(line));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "reading fragment 1 of 3: a.raw, # s",
                       "Failed to open PTI33 raw file: missing.raw",
                       "reading fragment 2 of 3: missing.raw, could not be read, # s",
                       "reading fragment 3 of 3: b.raw, # s",
                       "writing fragment 1 of 3: a.raw, 2 buses, # s",
                       "writing fragment 3 of 3: b.raw, 3 buses, # s",
                       "vavuriv: could not read missing.raw: No such file or directory",
                   }))
      << r.err;
  const Finished quiet = runCli({"convert", "-q", "--join", "-o", "q", "a.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.err, "");
}

// Ctrl-C while a later fragment (a named pipe) is read: that fragment is finished, the
// ones not read yet are left out, and what has been read is joined and written.
TEST(Join, CtrlCWhileReadingJoinsWhatHasBeenReadWritesAndExits130) {
  ::signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  writeFile(dir.file("a.raw"), busFragment({101, 102}));
  ASSERT_EQ(::mkfifo(dir.file("b.raw").c_str(), 0600), 0);
  writeFile(dir.file("c.raw"), busFragment({301}));
  Child child({"convert", "--join", "-o", "out", "a.raw", "b.raw", "c.raw"}, dir.path().string());
  const int fd = child.openPipeOnceChildReads(dir.file("b.raw"));
  ASSERT_GE(fd, 0) << "the host never opened fragment 2";
  EXPECT_TRUE(child.readUntilError("reading fragment 1 of 3: a.raw"));
  child.sendSignal(SIGINT);
  EXPECT_TRUE(child.readUntilError("vavuriv: cancel requested"));
  // b refers to a bus of a (read) and to one of c (never read).
  const std::string b = rawCase({busLines({102, 201}), "", "", "", branchLine(201, 101) + branchLine(201, 301)});
  for (std::string_view rest = b; !rest.empty();) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    ASSERT_GT(n, 0);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
  const Finished r = child.finish();

  EXPECT_EQ(r.exitStatus, 130);
  const fs::path out = dir.path() / "out";
  EXPECT_EQ(listFolder(out), kFourOutputs);
  EXPECT_EQ(table(out),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n1,102,10001\n2,102,10001\n"
            "2,201,10002\n2,101,10000\n");
  const std::vector<std::string> branches = writtenSection(readFile(out / "Out_combo.raw"), 4);
  ASSERT_EQ(branches.size(), 2u);
  EXPECT_EQ(writtenField(branches[0], 0) + " " + writtenField(branches[0], 1), "10002 10000");
  EXPECT_EQ(writtenField(branches[1], 0) + " " + writtenField(branches[1], 1), "10002 301");
  EXPECT_NE(r.out.find("Fragments: 2 converted, 0 failed, 1 not read after the cancel (of 3)\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Joined:\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("writing fragment 3"), std::string::npos) << r.err;
}


// The summary's word on --join: a joined run of fragments whose shared numbers are
// different buses (more conflicts than boundary buses) seems to join fragments of
// numbering plans of their own; a plain run whose references name other fragments' buses
// (more than 10, or 1 % of its bus references) would have them resolved by --join.
TEST(Join, TheSummarySaysWhenJoiningSeemsWrongOrWanted) {
  const std::string seemsNotOnePlan = "The fragments seem not to share one numbering plan: more conflicts (";
  const std::string wouldResolve = "References to buses of other fragments (by their original numbers): ";
  std::string manyLoads;  // 200 references of a's own
  for (int k = 0; k < 200; ++k) manyLoads += loadLine(101);
  std::string twelveTies;  // 12 branches to b's bus 201, among a's many own references
  for (int k = 0; k < 12; ++k) twelveTies += branchLine(101, 201).replace(9, 1, std::to_string(k % 10));
  struct Case {
    const char* label;
    bool join;
    std::string a, b;
    std::string says;  // empty: neither line
  };
  const Case cases[] = {
      {"joined, two numbering plans", true, rawCase({bus(1) + bus(2), "", "", "", branchLine(1, 2)}),
       rawCase({bus(1, "138.0", 1, 7) + bus(2, "138.0", 1, 7), "", "", "",
                "1,2,'1',0.05,0.5,0.0,100.0,100.0,100.0,0,0,0,0,1,1,0.0,1,1.0\n"}),
       seemsNotOnePlan + "3) than boundary buses (2)"},
      {"joined, one plan", true, rawCase({bus(101) + bus(102), "", "", "", branchLine(101, 201)}),
       rawCase({bus(102) + bus(201)}), ""},
      {"plain, a tie among few references", false, rawCase({busLines({101, 102}), "", "", "", branchLine(101, 201)}),
       rawCase({busLines({201})}), wouldResolve + "1 of 2 bus references"},
      {"plain, a tie among many references", false,
       rawCase({busLines({101, 102}), manyLoads, "", "", branchLine(101, 201)}), rawCase({busLines({201})}), ""},
      {"plain, 12 ties among many references", false,
       rawCase({busLines({101, 102}), manyLoads, "", "", twelveTies}), rawCase({busLines({201})}),
       wouldResolve + "12 of 224 bus references"},
      {"plain, references to buses of no fragment", false,
       rawCase({busLines({101}), "", "", "", branchLine(101, 999)}), rawCase({busLines({201})}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), c.a);
    writeFile(dir.file("b.raw"), c.b);
    std::vector<std::string> args{"convert", "-q", "-o", "out", "a.raw", "b.raw"};
    if (c.join) args.insert(args.begin() + 1, "--join");
    const Finished r = runCli(args, dir.path().string());
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    if (c.says.empty()) {
      EXPECT_EQ(r.out.find(seemsNotOnePlan), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find(wouldResolve), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace vavuriv::test
