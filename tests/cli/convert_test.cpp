// `vavuriv convert` run as a person runs it: exit statuses, output folders, the name
// map, progress, the summary and the warnings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <functional>

#include "cli/child_process.h"
#include "cli/fragments.h"
#include "driver/pipeline.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

// These tests run the `convert` command (and, for unreadable input, `restore` and `opf`) in a
// fresh temporary folder and check the exit status, the text of both output streams and the files
// left behind. Each test writes small RAW fragments there and passes relative names, so the
// expected messages do not depend on where the folder is. New bus numbers start at 10000 and run
// on through the fragments in command-line order, so every expected number follows from how many
// bus records come before it. One test takes its expected bytes from the library instead, and
// another gives the child a pseudo-terminal.
std::vector<std::string> errorLines(const Finished& r) { return splitLines(r.err); }

// Runs a table of command lines, each in its own folder holding a.raw (two buses) and b.raw (one
// bus). One fragment that cannot be read or one file that cannot be written is enough for status
// 1, even when the other fragments are converted. The expected texts are searched for as parts of
// the output, so they need not be all of it.
TEST(Convert, ExitStatusTellsWhetherEveryFragmentAndFileCameThrough) {
  struct Case {
    const char* label;
    std::function<void(const TempDir&)> prepare;
    std::vector<std::string> args;
    int status;
    std::string outputHas;  // on standard output
    std::string errorHas;   // on standard error
  };
  // The loop calls prepare for every case, and calling an empty std::function throws, so cases
  // without a setup of their own need this callable that does nothing.
  const auto none = [](const TempDir&) {};
  // A folder where the output file is to go, so that it cannot be written.
  const auto inTheWay = [](std::string name) {
    // The name is captured by value because this inner lambda runs in the loop, long after the
    // parameter of the outer one has gone. Creating the folder also creates out above it, so the
    // run finds its output folder there already.
    return [name](const TempDir& d) { fs::create_directories(d.path() / "out" / name); };
  };
  // File systems commonly allow 255 bytes for one name, so 300 fail when the fragment is opened.
  const std::string tooLong(300, 'x');
  // With ".raw" the input name has 244 bytes and can be created. The output name puts the 15
  // characters of "Out_fragment_1_" before it, which makes 259 and passes the usual limit of 255.
  const std::string longStem(240, 'y');  // a name that fits, an output name that does not
  // Expected errors that start with a newline must begin a line and must follow another one, which
  // the progress lines supply as these runs are not quiet. The name map case counts four files not
  // written (fragment, combined case, table and map): one that fails holds back the others. In the
  // last case there is no -o, so the output of a.raw falls on the very path of the second input.
  const Case cases[] = {
      {"all converted", none, {"convert", "-o", "out", "a.raw", "b.raw"}, 0, "2 converted, 0 failed", ""},
      {"a missing fragment", none, {"convert", "-o", "out", "a.raw", "missing.raw", "b.raw"}, 1,
       "  could not be read: missing.raw: No such file or directory\n",
       "\nvavuriv: could not read missing.raw: No such file or directory\n"},
      {"a fragment under a regular file", none, {"convert", "-o", "out", "a.raw/x.raw"}, 1,
       "  could not be read: a.raw/x.raw: Not a directory\n",
       "\nvavuriv: could not read a.raw/x.raw: Not a directory\n"},
      {"a fragment name too long", none, {"convert", "-o", "out", tooLong}, 1,
       "  could not be read: " + tooLong + ": File name too long\n",
       "vavuriv: could not read " + tooLong + ": File name too long\n"},
      {"an output name too long", [&](const TempDir& d) { writeFile(d.file(longStem + ".raw"), busFragment({1})); },
       {"convert", "-o", "out", longStem + ".raw"}, 1, "  output not written: " + longStem + ".raw: File name too long\n",
       "vavuriv: could not write out/Out_fragment_1_" + longStem +
           ".raw: File name too long\nvavuriv: nothing was replaced: the outputs of an earlier run stay as they were\n"},
      {"output folder under a regular file", none, {"convert", "-o", "a.raw/out", "a.raw"}, 1, "",
       "cannot create the output folder a.raw/out"},
      {"name map under a regular file", none, {"convert", "-o", "out", "--name-map", "a.raw/names.csv", "a.raw"}, 1,
       "Files written: 0\nFiles not written: 4\n", "could not write a.raw/names.csv: Not a directory\n"},
      // A folder (or anything else that is not a regular file) at an output's path is
      // never replaced: the run is refused before anything is read.
      {"fragment file in the way of a folder", inTheWay("Out_fragment_1_a.raw"), {"convert", "-o", "out", "a.raw"}, 1,
       "", "vavuriv: out/Out_fragment_1_a.raw is not a regular file; nothing was written\n"},
      {"combined case in the way of a folder", inTheWay("Out_combo.raw"), {"convert", "-o", "out", "a.raw"}, 1, "",
       "vavuriv: out/Out_combo.raw is not a regular file; nothing was written\n"},
      {"table in the way of a folder", inTheWay("Out_global_mapper.csv"), {"convert", "-o", "out", "a.raw"}, 1, "",
       "vavuriv: out/Out_global_mapper.csv is not a regular file; nothing was written\n"},
      {"an output that would replace a fragment not read yet",
       [](const TempDir& d) { fs::copy_file(d.path() / "b.raw", d.path() / "Out_fragment_1_a.raw"); },
       {"convert", "a.raw", "Out_fragment_1_a.raw"}, 1,
       "  output not written: a.raw: it is input 2 of this run\n",
       "could not write Out_fragment_1_a.raw: it is input 2 of this run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101, 102}));
    writeFile(dir.file("b.raw"), busFragment({201}));
    // This has to come after both fragments are written, since one case copies b.raw to the path
    // of an output.
    c.prepare(dir);
    const Finished r = runCli(c.args, dir.path().string());
    EXPECT_EQ(r.exitStatus, c.status);
    // Searching for an empty string succeeds at position 0, so a case that expects no particular
    // text leaves that stream unchecked.
    EXPECT_NE(r.out.find(c.outputHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
  }
}

// A file without a header line (empty, or blank lines alone) holds no case: every command
// refuses it as a file that cannot be read, naming it and saying why, and writes nothing
// of it; joined or not, the other fragments are converted.
TEST(Convert, AFileThatHoldsNoCaseIsOneThatCannotBeRead) {
  // A usable map for restore, as the cost file below is for opf, so that e.raw is the one input
  // these commands have reason to refuse.
  const std::string table = "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n";
  const struct {
    const char* what;
    std::string content;
    const char* why;
  } files[] = {
      {"empty", "", "it is empty"},
      {"blank lines", "\n  \t\r\n\n", "it holds only blank lines"},
  };
  // Every command is run with every file, ten runs in all. Where a.raw is given as well it comes
  // after e.raw, so counting it as converted shows that the run goes on past the failure.
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* summary;  // on standard output, "" for none
  } commands[] = {
      {"convert", {"convert", "-o", "out", "e.raw", "a.raw"}, "1 converted, 1 failed (of 2)\n  could not be read: e.raw: no RAW case"},
      {"convert --join", {"convert", "--join", "-o", "out", "e.raw", "a.raw"},
       "1 converted, 1 failed (of 2)\n  could not be read: e.raw: no RAW case"},
      {"convert alone", {"convert", "-o", "out", "e.raw"}, "0 converted, 1 failed (of 1)"},
      {"restore", {"restore", "--map", "table.csv", "e.raw", "-o", "back.raw"}, ""},
      {"opf", {"opf", "--costs", "costs.csv", "-o", "e.opf", "e.raw"}, ""},
  };
  for (const auto& f : files) {
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(f.what) + ", " + c.what);
      TempDir dir;
      writeFile(dir.file("e.raw"), f.content);
      writeFile(dir.file("a.raw"), busFragment({101, 102}));
      writeFile(dir.file("table.csv"), table);
      writeFile(dir.file("costs.csv"), oneTemplateFile());
      const Finished r = runCli(c.args, dir.path().string());
      EXPECT_EQ(r.exitStatus, 1) << r.err;
      // The newline at the end pins the reason as the last thing on its line.
      EXPECT_NE(r.err.find("e.raw holds no RAW case: " + std::string(f.why) + "\n"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("header lines"), std::string::npos) << r.err;  // not read as a case of defaults
      EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
      // All three paths are checked after every command. A command that would not write one of
      // them passes that check trivially, which saves an expected file name per command.
      EXPECT_FALSE(fs::exists(dir.path() / "out" / "Out_fragment_1_e.raw"));
      EXPECT_FALSE(fs::exists(dir.path() / "back.raw"));
      EXPECT_FALSE(fs::exists(dir.path() / "e.opf"));
    }
  }
}

// The same files, byte for byte, as the library writes, in the folder of -o (created with
// its parents) or in the working directory.
TEST(Convert, WritesWhatTheLibraryWritesIntoTheFolderAsked) {
  // The options go before the fragment name, and folder says where the outputs should then be
  // found.
  struct Case {
    std::vector<std::string> options;
    std::string folder;  // relative to the working directory
  };
  const Case cases[] = {
      {{"-o", "new/nested"}, "new/nested"},
      {{"-o", "out put/ñandú é"}, "out put/ñandú é"},  // blanks and letters outside ASCII
      {{}, ""},
  };
  // rawCase takes the sections by position: loads are second and branches fifth, so the places
  // between them must be filled to keep the branch from being read as another kind of record.
  const std::string fragment = rawCase({busLines({101, 102, 103}), loadLine(102), "", "", branchLine(101, 103)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TempDir dir, expected;
    writeFile(dir.file("north.raw"), fragment);
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("north.raw");
    ASSERT_EQ(runCli(args, dir.path().string()).exitStatus, 0);

    // The string must stay alive until runConversion returns, because the library is handed a bare
    // pointer to its characters. The library gets the full path and the command the relative one;
    // the outputs must be the same, as their names and contents do not depend on the folder of the
    // input.
    const std::string input = dir.file("north.raw");
    // Declared before the conversion and kept through it, since the options hold only the address
    // of its reporter.
    CapturedMessages messages;
    ConversionOptions options;
    options.reporter = &messages.reporter;
    runConversion({input.c_str()}, expected.path().string(), options);
    // Checking the list of names first makes sure that the comparison below covers exactly these
    // three files and does not pass over a missing or extra one.
    const std::vector<std::string> names = listFolder(expected.path());
    ASSERT_EQ(names, (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_north.raw", "Out_global_mapper.csv"}));
    for (const std::string& name : names)
      EXPECT_EQ(readFile(dir.path() / c.folder / name), readFile(expected.path() / name)) << name;
    if (c.folder.empty()) {
      // The working directory holds the three outputs and the input, four entries, so the run has
      // left no temporary file behind.
      EXPECT_EQ(listFolder(dir.path()).size(), names.size() + 1);  // and north.raw
    }
  }
}

// The fragment column is the position on the command line, so b.raw is 3 although missing.raw gave
// no rows, while the new numbers run on without a gap from 10001 to 10002. Bus 7 occurs twice in
// b.raw and gets a row and a number for each record, 10002 and 10004. A quote within a name is
// doubled, as CSV asks.
TEST(Convert, NameMapListsEveryBusRecordWithItsOriginalName) {
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({busLine(101, "NORTH") + busLine(102, "A,B \"C\"")}));
  writeFile(dir.file("b.raw"), rawCase({busLine(7, "SOUTH") + busLine(101, "NORTH") + busLine(7, "SOUTH 2")}));
  const Finished r =
      runCli({"convert", "-q", "-o", "out", "--name-map", "names.csv", "a.raw", "missing.raw", "b.raw"},
             dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);  // the missing fragment
  EXPECT_EQ(readFile(dir.path() / "names.csv"),
            "Input Fragment,Original Bus Number,Original Bus Name,New Assigned Bus Number\n"
            "1,101,\"NORTH\",10000\n"
            "1,102,\"A,B \"\"C\"\"\",10001\n"
            "3,7,\"SOUTH\",10002\n"
            "3,101,\"NORTH\",10003\n"
            "3,7,\"SOUTH 2\",10004\n");
  // The map is listed without "out/" in front: a relative --name-map is taken from the working
  // directory here, not from the folder of -o.
  EXPECT_NE(r.out.find("  names.csv\n"), std::string::npos) << r.out;
}

// The whole of standard error is compared line by line, so this fixes the order of the messages as
// well as their text.
TEST(Convert, ProgressIsOneLinePerFragmentUnlessQuiet) {
  struct Case {
    bool quiet;
    std::vector<std::string> lines;  // elapsed times as "#"
  };
  // The library reports the failed opening before the progress line of that fragment, since the
  // line is printed once the fragment is done. The reason follows after the last fragment. Quiet
  // takes away the three progress lines and leaves both messages, so five lines become two.
  const Case cases[] = {
      {false,
       {"fragment 1 of 3: a.raw, 2 buses, # s", "Failed to open PTI33 raw file: missing.raw",
        "fragment 2 of 3: missing.raw, could not be read, # s", "fragment 3 of 3: b.raw, 1 bus, # s",
        "vavuriv: could not read missing.raw: No such file or directory"}},
      {true,
       {"Failed to open PTI33 raw file: missing.raw", "vavuriv: could not read missing.raw: No such file or directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quiet ? "quiet" : "not quiet");
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101, 102}));
    writeFile(dir.file("b.raw"), busFragment({201}));
    std::vector<std::string> args{"convert", "a.raw", "missing.raw", "b.raw"};
    // Added after the file names, which also shows that an option may follow them.
    if (c.quiet) args.push_back("--quiet");
    const Finished r = runCli(args, dir.path().string());
    const std::vector<std::string> lines = errorLines(r);
    // The counts must agree before the loop, which indexes both lists with the same k.
    ASSERT_EQ(lines.size(), c.lines.size()) << r.err;
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_EQ(withoutSeconds(lines[k]), c.lines[k]);
    EXPECT_NE(r.out.find("Fragments: 2 converted, 1 failed (of 3)\n"), std::string::npos) << r.out;
  }
}

// The test holds the master end of a pseudo-terminal and gives the slave end to the child, then
// reads back the bytes the child wrote to it. Progress has another form here than in a pipe or
// file, where each fragment gets a line of its own.
TEST(Convert, ProgressOnATerminalRewritesOneLine) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
  // The slave can be opened only after grantpt and unlockpt have succeeded on the master, hence
  // the order.
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // The current settings are read first so that cfmakeraw changes a complete set of them, not a
  // zeroed one.
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);  // the bytes as written, no "\n" turned into "\r\n"
  ::tcsetattr(slave, TCSANOW, &raw);

  TempDir dir;
  writeFile(dir.file("a.raw"), busFragment({101, 102}));
  writeFile(dir.file("b.raw"), busFragment({201, 202}));
  // The test's own copy of the slave is closed as soon as the child has started. While any copy
  // stays open, a read on the master waits for more bytes instead of ending, and the loop below
  // would hang.
  Child child({"convert", "a.raw", "b.raw"}, dir.path().string(), slave);
  ::close(slave);
  // The child is waited for before anything is read from the master, which works because two short
  // lines fit into the terminal's buffer. A run with far more progress would have to be read while
  // it goes on, or the child would block on its writes.
  const Finished r = child.finish();
  std::string terminal;
  char buffer[4096];
  // Must be signed: once the last slave is closed, Linux makes the read fail with -1 rather than
  // return 0, and the loop ends on either.
  ssize_t n;
  while ((n = ::read(master, buffer, sizeof buffer)) > 0) terminal.append(buffer, static_cast<std::size_t>(n));
  ::close(master);

  EXPECT_EQ(r.exitStatus, 0);
  // Each fragment rewrites the line after a carriage return; the last is padded with
  // blanks over the longer line before it and ended.
  ASSERT_GE(terminal.size(), 2u);
  EXPECT_EQ(terminal.back(), '\n');
  std::vector<std::string> shown;
  // Cuts the bytes at each carriage return: "\rA\rB  \n" gives "A" and "B". Text before the first
  // return would not be seen here.
  for (std::size_t at = terminal.find('\r'); at != std::string::npos;) {
    const std::size_t next = terminal.find('\r', at + 1);
    // The last part has no return after it and runs to the end of the string.
    std::string part = terminal.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    // Removes the padding and the final newline. For a part of blanks alone the search gives npos,
    // and npos + 1 is 0, so the whole part is erased.
    part.erase(part.find_last_not_of(" \n") + 1);
    shown.push_back(withoutSeconds(part));
    at = next;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"fragment 1 of 2: a.raw, 2 buses, # s", "fragment 2 of 2: b.raw, 2 buses, # s"}))
      << terminal;
}

// Compares the complete summary of one run whose first fragment holds sections and columns that
// the default form drops, then converts the same two readable fragments with --complete, where
// nothing may be dropped.
TEST(Convert, SummaryCountsEverythingAndWhatWasNotCarriedOver) {
  TempDir dir;
  // The last two fields are the second owner, 2 with 0.5; the branch below ends in owner 3
  // likewise. Such extra fields make a record count as one with data in dropped columns, though
  // the record itself is still carried over.
  const std::string generatorWithSecondOwner = "101,'1',50,0,100,-100,1.0,0,100,0,1,0,0,1,1,100,100,0,1,1.0,2,0.5\n";
  const std::string branchWithSecondOwner = "101,102,'1',0.01,0.1,0.0,100,100,100,0,0,0,0,1,1,0.0,1,0.5,3,0.5\n";
  const std::string transformerWithVectorGroup =
      "101,102,0,'1',1,1,1,0.0,0.0,2,'T1          ',1,1,1.0,0,1.0,0,1.0,0,1.0,'YNd1'\n"
      "0.0,0.1,100.0\n"
      "1.0,0.0,0.0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0.0,0.0,0.0\n"
      "1.0,0.0\n";
  // One DC line takes three lines of text. The default form does not read the section and reports
  // 3 lines, while the complete form reads it and counts 1 record.
  const std::string twoTerminalDc = "'DC 1',1,5.0,100.0,500.0,0.0,0.0,0.0,'I',0.0,20,1.0\n"
                                    "101,2,90.0,5.0,10.0,0.0,100.0,1.0,1.0,1.1,0.9,0.01,0,0,0,'1',0.0\n"
                                    "102,2,90.0,5.0,10.0,0.0,100.0,1.0,1.0,1.1,0.9,0.01,0,0,0,'1',0.0\n";
  const std::string facts = "'FACTS 1',101,0,1,0.0,0.0,1.0,9999.0,9999.0,0.9,1.1,1.0,9999.0,0.05,100.0,1.0,0.0,0\n";
  // One entry for each section of a version 33 case, in the order in which the complete summary
  // below lists the families: 0 is bus, 7 two-terminal DC and 15 FACTS device.
  std::vector<std::string> sections(19);
  sections[0] = busLines({101, 102});
  sections[3] = generatorWithSecondOwner;
  sections[4] = branchWithSecondOwner;
  sections[5] = transformerWithVectorGroup;
  sections[7] = twoTerminalDc;
  sections[15] = facts;
  writeFile(dir.file("a.raw"), rawCase(sections));
  writeFile(dir.file("b.raw"), rawCase({busLines({201}), loadLine(201)}));

  const Finished r = runCli({"convert", "-q", "-o", "out", "a.raw", "missing.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);
  // Nothing about the dropped data appears here: it belongs to the summary on standard output.
  EXPECT_EQ(r.err,
            "Failed to open PTI33 raw file: missing.raw\n"
            "vavuriv: could not read missing.raw: No such file or directory\n");
  // The range 10000 to 10002 is the two buses of a.raw and the one of b.raw. The fragment that
  // failed keeps its place in the numbering of files, so b.raw is written as Out_fragment_3_b.raw.
  EXPECT_EQ(r.out,
            "Fragments: 2 converted, 1 failed (of 3)\n"
            "  could not be read: missing.raw: No such file or directory\n"
            "New bus numbers: 10000 to 10002 (3 buses)\n"
            "Records in the combined case:\n"
            "  bus: 3\n"
            "  load: 1\n"
            "  fixed shunt: 0\n"
            "  generator: 1\n"
            "  branch: 1\n"
            "  transformer: 1\n"
            "  area: 0\n"
            "  impedance correction: 0\n"
            "  multi-section line: 0\n"
            "  zone: 0\n"
            "  inter-area transfer: 0\n"
            "  owner: 0\n"
            "  switched shunt: 0\n"
            "Files written: 4\n"
            "  out/Out_fragment_1_a.raw\n"
            "  out/Out_fragment_3_b.raw\n"
            "  out/Out_combo.raw\n"
            "  out/Out_global_mapper.csv\n"
            "Not carried over:\n"
            "  a.raw: 3 lines of two-terminal DC data (section not read)\n"
            "  a.raw: 1 line of FACTS device data (section not read)\n"
            "  a.raw: 1 generator record with data in dropped columns (second to fourth owners, WMOD, WPF)\n"
            "  a.raw: 1 branch record with data in dropped columns (second to fourth owners)\n"
            "  a.raw: 1 transformer record with data in dropped columns (second to fourth owners, vector group)\n"
            "vavuriv convert --complete carries these sections and columns over\n" +
                std::string(kTableInOutputLine));

  // The complete form carries all of it.
  const Finished complete =
      runCli({"convert", "-q", "--complete", "-o", "all", "a.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(complete.exitStatus, 0) << complete.err;
  const std::size_t records = complete.out.find("Records in the combined case:");
  ASSERT_NE(records, std::string::npos);
  // The length is the distance between the two headings, so this compares the record counts alone
  // and leaves out the list of files after them.
  EXPECT_EQ(complete.out.substr(records, complete.out.find("Files written") - records),
            "Records in the combined case:\n"
            "  bus: 3\n"
            "  load: 1\n"
            "  fixed shunt: 0\n"
            "  generator: 1\n"
            "  branch: 1\n"
            "  transformer: 1\n"
            "  area: 0\n"
            "  two-terminal DC: 1\n"
            "  VSC DC: 0\n"
            "  impedance correction: 0\n"
            "  multi-terminal DC: 0\n"
            "  multi-section line: 0\n"
            "  zone: 0\n"
            "  inter-area transfer: 0\n"
            "  owner: 0\n"
            "  FACTS device: 1\n"
            "  switched shunt: 0\n"
            "  GNE device: 0\n"
            "  induction machine: 0\n");
  EXPECT_EQ(complete.out.substr(complete.out.find("Not carried over:")),
            "Not carried over: nothing\n" + std::string(kTableInOutputLine));
}

// A GNE device's integer data is kept as read; the summary says that bus numbers there
// are the original ones.
TEST(Convert, SummaryOfTheCompleteFormTellsOfGneIntegerData) {
  // Bus 102 stands in the device twice, once as a terminal and once as the integer on its last
  // line. The terminal becomes 10001 and the integer stays 102, which is why the summary needs its
  // note.
  TempDir dir;
  std::vector<std::string> sections(19);
  sections[0] = busLines({101, 102});
  sections[17] = "'GNE 1','MODEL',2,101,102,0,1,0\n1,1,1\n102\n";
  writeFile(dir.file("a.raw"), rawCase(sections));
  const Finished r = runCli({"convert", "-q", "--complete", "a.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.find("Not carried over:")),
            "Not carried over: nothing\n"
            "1 GNE record carried over; GNE integer data is kept as read: where a model holds bus numbers there, "
            "they are the original numbers\n" +
                std::string(kTableInOutputLine));
  const std::vector<std::string> gne = writtenSection(readFile(dir.file("Out_fragment_1_a.raw")), 17);
  EXPECT_EQ(gne, (std::vector<std::string>{"'GNE 1',\t'MODEL',\t2,\t10000,\t10001,\t0,\t1,\t0", "1,\t1,\t1", "102"}));
}

// Record lines whose first field reads 0 (no number, or 0 written otherwise than the
// terminator) are passed over, with a warning each, and counted per fragment.
TEST(Convert, SummaryCountsRecordLinesThatNameNothing) {
  // In a.raw the three lines begin with a letter, with an empty field and with "00", which is zero
  // but not the "0" that ends a section. b.raw has one such line, which checks the singular, and
  // c.raw has none and so gets no line in the summary.
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({busLine(101) + "X,'B',138.0\n", loadLine(101) + ",'2',1\n" + "00,'3',1\n"}));
  writeFile(dir.file("b.raw"), rawCase({busLines({201}), ",'2',1\n"}));
  writeFile(dir.file("c.raw"), busFragment({301}));
  const Finished r = runCli({"convert", "-q", "a.raw", "b.raw", "c.raw"}, dir.path().string());
  // Lines passed over do not count as a failure.
  EXPECT_EQ(r.exitStatus, 0);
  const std::string tail = r.out.substr(r.out.find("Not carried over:"));
  EXPECT_EQ(tail,
            "Not carried over:\n"
            "  a.raw: 3 record lines whose first field names no bus or number (passed over)\n"
            "  b.raw: 1 record line whose first field names no bus or number (passed over)\n" +
                std::string(kTableInOutputLine));
}

// As `vavuriv convert ... > summary.txt` sees it: every message (the library's warning
// and the fragment it cannot open, the host's warning, the reason) on standard error,
// in order; standard output holds the summary and nothing else.
TEST(Convert, StandardOutputHoldsTheSummaryAlone) {
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({busLine(101) + "\n" + busLine(102)}));  // a blank line
  // Bus 101 exists in a.raw, but references are resolved within their own fragment, so for b.raw
  // it is a bus that is not there.
  writeFile(dir.file("b.raw"), rawCase({busLines({201}), "", "", "", branchLine(201, 101)}));
  const Finished r = runCli({"convert", "-q", "-o", "out", "a.raw", "missing.raw", "b.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(errorLines(r),
            (std::vector<std::string>{
                "Warning: a.raw:5: blank line passed over",
                "Failed to open PTI33 raw file: missing.raw",
                "Warning: b.raw: 1 reference in branch records to a bus not in this fragment keeps its original number: 101",
                "vavuriv: could not read missing.raw: No such file or directory",
            }));
  const std::vector<std::string> out = splitLines(r.out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), "Fragments: 2 converted, 1 failed (of 3)");
  ASSERT_GE(out.size(), 2u);
  // The last line is always the note held in kTableInOutputLine, so the list of what was dropped
  // ends one line before it. The constant includes its newline, which splitting has taken off the
  // line compared below.
  EXPECT_EQ(out[out.size() - 2], "Not carried over: nothing");
  EXPECT_EQ(out.back() + "\n", kTableInOutputLine);
  for (const std::string& line : out) {
    EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
    EXPECT_EQ(line.find("Failed to open"), std::string::npos) << line;
    EXPECT_EQ(line.find("vavuriv:"), std::string::npos) << line;
  }
}

// Fragment a.raw has buses 101 and 102 (10000, 10001); b.raw follows from 10002.
TEST(Convert, WarnsOfReferencesThatNoLongerNameTheirBusAndOfRepeatedNumbers) {
  struct Case {
    const char* label;
    std::string a, b;
    // All of standard error, in order, so a warning too many fails as well.
    std::vector<std::string> warnings;
  };
  const std::string a = busFragment({101, 102});
  // The capitals mark the worse case, in which the number left as it was is also one this run gave
  // out, so the reference now names a different bus. Bus 102 of a.raw becomes 10001, which b.raw
  // already refers to; the other way round, a load of a.raw refers to 10002, which goes to bus 201
  // only when the later fragment is numbered. In the repeated case 201, 202, 201 become 10002,
  // 10003 and 10004, and references follow the first.
  const Case cases[] = {
      {"a bus of another fragment", a, rawCase({busLines({201, 202}), "", "", "", branchLine(201, 101)}),
       {"Warning: b.raw: 1 reference in branch records to a bus not in this fragment keeps its original number: 101"}},
      {"counted per family", a, rawCase({busLines({201}), loadLine(999) + loadLine(998), "", "", branchLine(201, 999)}),
       {"Warning: b.raw: 2 references in load records to buses not in this fragment keep their original numbers: 998, 999",
        "Warning: b.raw: 1 reference in branch records to a bus not in this fragment keeps its original number: 999"}},
      {"a number given earlier in this run", a,
       rawCase({busLines({201, 202}), "", "", "", branchLine(201, 10001) + branchLine(202, 10001)}),
       {"Warning: b.raw: 2 references in branch records to a bus not in this fragment keep their original number: 10001",
        "WARNING: b.raw: bus 10001, referred to by branch records (2 references), is not in this fragment and keeps its "
        "number, which this run gave to bus 102 of a.raw (fragment 1): they now name that bus"}},
      {"a number given later in this run", rawCase({busLines({101, 102}), loadLine(10002)}), busFragment({201}),
       {"Warning: a.raw: 1 reference in load records to a bus not in this fragment keeps its original number: 10002",
        "WARNING: a.raw: bus 10002, referred to by load records (1 reference), is not in this fragment and keeps its "
        "number, which this run gave to bus 201 of b.raw (fragment 2): the reference now names that bus"}},
      {"another base MVA, base frequency, XFRRAT and NXFRAT", a,
       rawCase({busLines({201})}, "0, 50.00, 33, 1, 2, 50.00 / another system"),
       {"Warning: b.raw (fragment 2) has base MVA 50 where a.raw (fragment 1) has 100; the combined case holds 100, so "
        "the per-unit values and ratings of b.raw mean something else there",
        "Warning: b.raw (fragment 2) has base frequency 50 where a.raw (fragment 1) has 60; the combined case holds 60, "
        "so the per-unit values and ratings of b.raw mean something else there",
        "Warning: b.raw (fragment 2) has XFRRAT 1 where a.raw (fragment 1) has 0; the combined case holds 0, so the "
        "per-unit values and ratings of b.raw mean something else there",
        "Warning: b.raw (fragment 2) has NXFRAT 2 where a.raw (fragment 1) has 0; the combined case holds 0, so the "
        "per-unit values and ratings of b.raw mean something else there"}},
      {"a repeated bus number", a, busFragment({201, 202, 201}),
       {"Warning: b.raw: bus number 201 occurs again (new number 10004); the bus-number table and the references "
        "of this fragment use its first record (10002)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), c.a);
    writeFile(dir.file("b.raw"), c.b);
    const Finished r = runCli({"convert", "--quiet", "a.raw", "b.raw"}, dir.path().string());
    EXPECT_EQ(r.exitStatus, 0);  // warnings never change the status
    EXPECT_EQ(errorLines(r), c.warnings);
  }
}

// Shows 20 repeats of a file and sums up the rest in one line. The count starts again with the
// next file, so the single repeat in b.raw is still shown.
TEST(Convert, WarningsOfOneKindAreCappedPerFile) {
  TempDir dir;
  std::string buses;
  // The first of the 26 records gets 10000 and is no repeat. The other 25 get 10001 to 10025, so
  // 20 are shown and 5 are counted.
  for (int k = 0; k < 26; ++k) buses += busLine(101);
  writeFile(dir.file("a.raw"), rawCase({buses}));
  writeFile(dir.file("b.raw"), busFragment({7, 7}));
  const Finished r = runCli({"convert", "--quiet", "a.raw", "b.raw"}, dir.path().string());
  const std::vector<std::string> lines = errorLines(r);
  // 20 warnings, the line for the rest and the one of b.raw make 22. The indexes below rely on
  // that number.
  ASSERT_EQ(lines.size(), 22u) << r.err;
  for (int k = 0; k < 20; ++k)
    EXPECT_EQ(lines[k], "Warning: a.raw: bus number 101 occurs again (new number " + std::to_string(10001 + k) +
                            "); the bus-number table and the references of this fragment use its first record (10000)");
  EXPECT_EQ(lines[20], "Warning: a.raw: 5 more repeated bus numbers not shown");
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the line and leaves its numbers open.
  EXPECT_EQ(lines[21].rfind("Warning: b.raw: bus number 7 occurs again", 0), 0u) << lines[21];
}

}  // namespace
}  // namespace vavuriv::test
