// `vavuriv convert --anonymise` and `--private DIR`, and `vavuriv restore`, run as a
// person runs them: the name map and the generated names, where the table and the name
// map go and the summary's last line about them, and cases and CSV results put back on
// their original numbers and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "cli/fragments.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

// Section indexes of rawCase and writtenSection.
constexpr int kArea = 6;
// Both indexes are zero-based positions in the list given to rawCase. In kAlpha the seventh string
// is the area record, so kArea is 6, and the seventeenth holds the switched shunts, so this is 16.
// Inserting a section string in a fixture shifts everything after it, which is why unused sections
// are spelled out as empty strings.
constexpr int kSwitchedShunt = 16;

// Fragment 1: a name of every kind. Buses 101 to 103 become 10000 to 10002; the
// switched shunts refer to the VSC line (MODSW 4) and the FACTS device (MODSW 6) by name.
const std::string kAlpha = rawCase({
    busLine(101, "ALPHA ONE") + busLine(102, "ALPHA TWO") + busLine(103, "ALPHA THREE"),
    "",
    "",
    "",
    branchLine(102, 103),
    "102,101,0,'1 ',1,1,1,0.0,0.0,2,'ALPHA GSU',1,1,1.0,0,1.0,0,1.0,0,1.0,''\n"
    "0.0,0.1,100.0\n"
    "1.0,138.0,0.0,100.0,100.0,100.0,0,0,1.1,0.9,1.1,0.9,33,0,0.0,0.0,0.0\n"
    "1.0,138.0\n",
    "1,101,0.0,10.0,'ALPHA AREA'\n",
    "'ALPHA DC',1,7.5,100.0,250.0,0.0,0.0,0.0,I,0.0,20,1.0\n"
    "101,2,25.0,5.0,0.012,0.5,230.0,0.5,1.0,1.1,0.9,0.00625,0,0,0,'1',0.0\n"
    "103,2,25.0,15.0,0.012,0.5,115.0,1.0,1.0,1.1,0.9,0.00625,0,0,0,'1',0.0\n",
    "'ALPHA VSC',1,0.71,1,1.0,0,1.0,0,1.0,0,1.0\n"
    "102,2,1,100.0,1.0,110.0,2.5,50.0,200.0,600.0,1.0,80.0,-80.0\n"
    "103,1,1,320.0,1.01,110.0,2.5,50.0,200.0,600.0,1.0,80.0,-80.0,0,100.0\n",
    "",
    "'ALPHA MTDC',1,2,1,1,101,2.5,101\n"
    "101,2,20.5,5.5,0.5,12.5,230.0,0.5,1.0125,1.2,0.8,0.005,500.0,1.5,0.25,1\n"
    "1,101,1,1,'ALPHA DC 1',0,0.0,1\n"
    "2,0,1,1,'ALPHA DC 2',0,5.5,1\n"
    "1,2,'1',1,5.5,0.25\n",
    "",
    "1,'ALPHA ZONE'\n",
    "",
    "1,'ALPHA OWNER'\n",
    "'ALPHA FACTS',103,0,1,0.0,0.0,1.0,100.0,9999.0,0.9,1.1,1.0,0.0,0.05,100.0,2,0.0,0.0,0,0,''\n",
    "102,4,0,1,1.03,0.99,0,100.0,'ALPHA VSC',0.0,1,-50.0\n"
    "103,6,0,1,1.03,0.99,0,100.0,'ALPHA FACTS',0.0,1,-50.0\n",
    "'ALPHA GNE','GMODEL',2,101,102,0,0,0\n"
    "0\n",
});

// Fragment 2 reuses bus number 101 (its own bus, 10003) and area and zone 1 under other names.
const std::string kBeta = rawCase({
    busLine(101, "BETA ONE") + busLine(201, "BETA TWO"),
    "",
    "",
    "",
    "",
    "201,101,0,'1 ',1,1,1,0.0,0.0,2,'BETA GSU',1,1,1.0,0,1.0,0,1.0,0,1.0,''\n"
    "0.0,0.1,100.0\n"
    "1.0,138.0,0.0,100.0,100.0,100.0,0,0,1.1,0.9,1.1,0.9,33,0,0.0,0.0,0.0\n"
    "1.0,138.0\n",
    "1,101,0.0,10.0,'BETA AREA'\n",
    "",
    "",
    "",
    "",
    "",
    "1,'BETA ZONE'\n",
});

// Relative to the scratch folder passed to runCli, and valid after a conversion with -o out.
// Several expected messages quote this path exactly as it was given on the command line, so
// changing it here means changing those texts too.
constexpr const char* kTable = "out/Out_global_mapper.csv";


// Walks the lines from the end and skips empty ones, so a final line break does not count as a
// last line. Text with no line that holds anything gives an empty string.
std::string lastLine(const std::string& text) {
  const std::vector<std::string> lines = splitLines(text);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->empty()) return *it;
  return {};
}

// The regular files under `folder`, relative to it, sorted.
std::vector<std::string> filesUnder(const fs::path& folder) {
  // Descends into subfolders and lists regular files alone, with paths such as out/Out_combo.raw.
  // The folders themselves do not appear in the result.
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
  // Directory iteration has no specified order, and the callers compare the result with fixed
  // lists or with an earlier listing, so the order has to be made stable here.
  std::sort(files.begin(), files.end());
  return files;
}

// `file` as the complete form writes it with its own numbers: restored with a table that
// gives every bus of `numbers` its own number.
std::string writtenAsItIs(const TempDir& dir, const std::string& file, const std::vector<int>& numbers) {
  // Builds an identity table: for numbers {101, 102} the rows are "1,101,101" and "1,102,102".
  // Restoring through it changes no number but still passes the file through the program's own
  // reader and writer, so the result can be compared byte for byte with another restored file.
  std::string table = "Input Fragment, Original Bus Number, New Assigned Bus Number\n";
  for (int n : numbers) table += "1," + std::to_string(n) + "," + std::to_string(n) + "\n";
  // The two file names are fixed, so a second call in the same folder replaces own_numbers.csv and
  // as_it_is.raw. The text is returned rather than the path, which keeps an earlier result valid.
  writeFile(dir.file("own_numbers.csv"), table);
  const Finished r = runCli({"restore", "--map", "own_numbers.csv", "--fragment", "1", file, "-o", "as_it_is.raw"},
                            dir.path().string());
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns a string. After a failure the caller still goes on to compare
  // whatever was read.
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  return readFile(dir.path() / "as_it_is.raw");
}

// Fragments a.raw and b.raw converted with `args` in `dir`.
Finished convertBoth(const TempDir& dir, std::vector<std::string> args, const std::string& a = kAlpha,
                     const std::string& b = kBeta) {
  // The order of the files on the command line sets the fragment numbers: a.raw is fragment 1 and
  // b.raw is fragment 2. The tests rely on this for --fragment, for the output file names and for
  // the numbers given to the buses.
  writeFile(dir.file("a.raw"), a);
  writeFile(dir.file("b.raw"), b);
  // args is a copy, so it can be built up around the caller's options. For {"--join"} the command
  // becomes convert -q --join -o out a.raw b.raw.
  args.insert(args.begin(), {"convert", "-q"});
  args.insert(args.end(), {"-o", "out", "a.raw", "b.raw"});
  return runCli(args, dir.path().string());
}

// Compares the whole name map, so the order of its rows is part of what is checked: fragment 1
// first, then fragment 2, with the families in a fixed order inside each. The counters run on
// across fragments, so the second fragment's area is AREA2 and its transformer T2, although both
// areas had number 1.
TEST(AnonymiseCli, NameMapListsEveryNameReplacedUnderItsOriginalKey) {
  TempDir dir;
  // The expected rows pair 101 with 10000, 102 with 10001 and so on in the order of the input.
  // Tests here that combine --anonymise with fixed new bus numbers pass --keep-bus-order to hold
  // that pairing.
  const Finished r = convertBoth(dir, {"--complete", "--anonymise", "--keep-bus-order", "--name-map", "names.csv"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // Keys are made from the original numbers and names. The transformer's "102 101 0 1" is its
  // three buses, 0 for no third winding, and its circuit '1 ' without the blank. A DC bus of the
  // multi-terminal line has the line's original name and its own number, as in "ALPHA MTDC 1".
  EXPECT_EQ(readFile(dir.path() / "names.csv"),
            "Family,Input Fragment,Key,Original Name,New Name\n"
            "bus,1,\"101\",\"ALPHA ONE\",\"BUS10000\"\n"
            "bus,1,\"102\",\"ALPHA TWO\",\"BUS10001\"\n"
            "bus,1,\"103\",\"ALPHA THREE\",\"BUS10002\"\n"
            "area,1,\"1\",\"ALPHA AREA\",\"AREA1\"\n"
            "zone,1,\"1\",\"ALPHA ZONE\",\"ZONE1\"\n"
            "owner,1,\"1\",\"ALPHA OWNER\",\"OWNER1\"\n"
            "transformer,1,\"102 101 0 1\",\"ALPHA GSU\",\"T1\"\n"
            "two-terminal DC,1,\"101 103\",\"ALPHA DC\",\"DC1\"\n"
            "VSC DC,1,\"102 103\",\"ALPHA VSC\",\"VSC1\"\n"
            "multi-terminal DC,1,\"101\",\"ALPHA MTDC\",\"MTDC1\"\n"
            "multi-terminal DC bus,1,\"ALPHA MTDC 1\",\"ALPHA DC 1\",\"DCB1\"\n"
            "multi-terminal DC bus,1,\"ALPHA MTDC 2\",\"ALPHA DC 2\",\"DCB2\"\n"
            "FACTS device,1,\"103 0\",\"ALPHA FACTS\",\"FACTS1\"\n"
            "GNE device,1,\"101 102\",\"ALPHA GNE\",\"GNE1\"\n"
            "bus,2,\"101\",\"BETA ONE\",\"BUS10003\"\n"
            "bus,2,\"201\",\"BETA TWO\",\"BUS10004\"\n"
            "area,2,\"1\",\"BETA AREA\",\"AREA2\"\n"
            "zone,2,\"1\",\"BETA ZONE\",\"ZONE2\"\n"
            "transformer,2,\"201 101 0 1\",\"BETA GSU\",\"T2\"\n");
  // The counts cover both fragments: 3 buses of kAlpha and 2 of kBeta give 5, and there is 1 owner
  // because kBeta has no owner section. Searching for the block and the closing line as one string
  // also shows that nothing stands between them, such as the line printed when no name map was
  // asked for.
  const std::string block =
      "Names replaced:\n  bus: 5\n  area: 2\n  zone: 2\n  owner: 1\n  transformer: 2\n  two-terminal DC: 1\n"
      "  VSC DC: 1\n  multi-terminal DC: 1\n  multi-terminal DC bus: 2\n  FACTS device: 1\n  GNE device: 1\n";
  EXPECT_NE(r.out.find(block + kTablesInOutputLine), std::string::npos) << r.out;

  // The shared files hold the generated names alone; the references by name follow.
  for (const char* file : {"Out_fragment_1.raw", "Out_fragment_2.raw", "Out_combo.raw"}) {
    // Names the file in a failure message, since the same checks run for three files. The search
    // covers the whole text, so an original name left in a heading or in a reference fails as well
    // as one left in its own record.
    SCOPED_TRACE(file);
    const std::string text = readFile(dir.path() / "out" / file);
    EXPECT_EQ(text.find("ALPHA"), std::string::npos);
    EXPECT_EQ(text.find("BETA"), std::string::npos);
  }
  // The search above would also pass if names were simply blanked out, so the generated names must
  // be found too. They are searched with their quotes, so 'T1' cannot match inside a longer name.
  const std::string alpha = readFile(dir.path() / "out" / "Out_fragment_1.raw");
  for (const char* name : {"'BUS10002'", "'AREA1'", "'ZONE1'", "'OWNER1'", "'T1'", "'DC1'", "'VSC1'", "'MTDC1'",
                           "'DCB2'", "'FACTS1'", "'GNE1'"})
    EXPECT_NE(alpha.find(name), std::string::npos) << name;
  // A switched shunt names the device it helps to control in its ninth field, index 8. If the
  // device were renamed and this field left alone, the reference would point at nothing, so 'ALPHA
  // VSC' must have become 'VSC1' here as well.
  const std::vector<std::string> shunts = writtenSection(alpha, kSwitchedShunt);
  // Stops the test before the indexing below, which would be undefined on a shorter vector.
  ASSERT_EQ(shunts.size(), 2u);
  EXPECT_EQ(writtenField(shunts[0], 8), "'VSC1'");
  EXPECT_EQ(writtenField(shunts[1], 8), "'FACTS1'");
  const std::string beta = readFile(dir.path() / "out" / "Out_fragment_2.raw");
  // The written files separate fields by a comma and a tab, so this pattern matches a whole field
  // and not part of another one.
  EXPECT_NE(beta.find(",\t'T2',\t"), std::string::npos);
  // Under --anonymise each fragment's areas have numbers of their own, and their names follow.
  EXPECT_EQ(writtenField(writtenSection(beta, kArea).at(0), 4), "'AREA2'");
}

// What the options make of the names: the name map's form, the summary's last lines and
// the names in the fragment's file.
TEST(AnonymiseCli, NameMapSummaryAndNamesFollowTheOptions) {
  struct Case {
    const char* label;
    // --anonymise has to be the first option where it is used: the checks below look at
    // options.front() to decide whether the run was anonymised.
    std::vector<std::string> options;
    std::string nameMapStart;  // empty: no name map written
    std::string summaryEnd;
    std::string busName;  // of bus 101, in the fragment's file
    std::string areaName;
  };
  // The name map has two forms. With --anonymise it lists names by family and key; without it, it
  // is a list of buses with their old and new numbers. The third case also shows that a conversion
  // that is not anonymised still writes BUS10000 for the bus while the area keeps its name.
  const Case cases[] = {
      {"anonymised without a name map",
       {"--anonymise", "--keep-bus-order"},
       "",
       "Names replaced:\n  bus: 2\n  area: 1\nNo name map was asked for (--name-map FILE): the original names are kept "
       "nowhere and cannot be restored\n" +
           std::string(kTablesInOutputLine),
       "'BUS10000'",
       "'AREA1'"},
      {"anonymised with a name map",
       {"--anonymise", "--keep-bus-order", "--name-map", "names.csv"},
       "Family,Input Fragment,Key,Original Name,New Name\nbus,1,\"101\",\"ALPHA ONE\",\"BUS10000\"\n",
       "Names replaced:\n  bus: 2\n  area: 1\n" + std::string(kTablesInOutputLine),
       "'BUS10000'",
       "'AREA1'"},
      {"not anonymised, a name map",
       {"--name-map", "names.csv"},
       "Input Fragment,Original Bus Number,Original Bus Name,New Assigned Bus Number\n1,101,\"ALPHA ONE\",10000\n",
       "Not carried over: nothing\n" + std::string(kTableInOutputLine),
       "'BUS10000'",
       "'ALPHA AREA'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), rawCase({busLine(101, "ALPHA ONE") + busLine(102, "ALPHA TWO"), "", "", "", "", "",
                                          "1,101,0.0,10.0,'ALPHA AREA'\n"}));
    // The case's options are added after the input file, so these runs also depend on options
    // being accepted behind a file name.
    std::vector<std::string> args{"convert", "-q", "-o", "out", "a.raw"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Finished r = runCli(args, dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Guards the subtraction on the next line. The sizes are unsigned, so an output shorter than
    // the expected ending would wrap to a huge position and substr would throw instead of giving a
    // readable failure.
    ASSERT_GE(r.out.size(), c.summaryEnd.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.summaryEnd.size()), c.summaryEnd) << r.out;
    // Compares two truth values, so it fails both when the block is missing from an anonymised run
    // and when it appears in one that was not.
    EXPECT_EQ(r.out.find("Names replaced:") != std::string::npos, c.options.front() == "--anonymise") << r.out;
    EXPECT_EQ(fs::exists(dir.path() / "names.csv"), !c.nameMapStart.empty());
    if (!c.nameMapStart.empty()) {
      // rfind with position 0 can match only at the very start, so a result of 0 means that the
      // file begins with the expected text. Later rows are left open.
      EXPECT_EQ(readFile(dir.path() / "names.csv").rfind(c.nameMapStart, 0), 0u);
    }
    // Anonymised, a fragment's file name leaves its stem out.
    const std::string fragment = readFile(dir.path() / "out" /
                                          (c.options.front() == "--anonymise" ? "Out_fragment_1.raw" : "Out_fragment_1_a.raw"));
    // Field 1 of a bus record is its name, and field 4 of an area record is the area's. at(0)
    // throws on an empty section, which gtest reports as a failure of the test.
    EXPECT_EQ(writtenField(writtenSection(fragment, 0).at(0), 1), c.busName);
    EXPECT_EQ(writtenField(writtenSection(fragment, kArea).at(0), 4), c.areaName);
  }
}

// Where the table and the name map are written, and the summary's last line: a warning
// line only while one of them lies in the output folder.
TEST(PrivateCli, TableAndNameMapGoWhereAskedAndTheLastLineTellsOfThoseAmongTheCases) {
  // Each case runs in its own folder and lists the output folder completely, so a table or name
  // map that strays among the cases is caught by the listing even if it also exists in the right
  // place.
  struct Case {
    const char* label;
    std::vector<std::string> options;   // "{dir}" stands for the scratch folder
    std::string outputDir;              // relative to the scratch folder
    std::vector<std::string> inOutput;  // the files of the output folder
    std::string table;                  // relative to the scratch folder
    // Relative to the scratch folder like the table; an empty string means that no name map is
    // expected and skips the check for it.
    std::string nameMap;
    std::string lastLine;
  };
  const std::vector<std::string> casesOnly = {"Out_combo.raw", "Out_fragment_1_a.raw"};
  const std::vector<std::string> withTable = {"Out_combo.raw", "Out_fragment_1_a.raw", "Out_global_mapper.csv"};
  // A relative --name-map is placed inside the --private folder when there is one, so names.csv
  // becomes keep/names.csv; without --private it is relative to the current directory. An absolute
  // path is used as given even with --private. In the case without -o the output folder is the
  // scratch folder itself, so its listing also holds the input a.raw.
  const Case cases[] = {
      {"private, a relative name map",
       {"--private", "keep", "-o", "share", "--name-map", "names.csv"},
       "share",
       casesOnly,
       "keep/Out_global_mapper.csv",
       "keep/names.csv",
       "Not carried over: nothing"},
      {"private, an absolute name map",
       {"--private", "keep", "-o", "share", "--name-map", "{dir}/names.csv"},
       "share",
       casesOnly,
       "keep/Out_global_mapper.csv",
       "names.csv",
       "Not carried over: nothing"},
      {"private, anonymised, no name map",
       {"--private", "keep", "-o", "share", "--anonymise", "--keep-bus-order"},
       "share",
       {"Out_combo.raw", "Out_fragment_1.raw"},
       "keep/Out_global_mapper.csv",
       "",
       "No name map was asked for (--name-map FILE): the original names are kept nowhere and cannot be restored"},
      {"not private, the name map in the output folder",
       {"-o", "share", "--name-map", "share/names.csv"},
       "share",
       {"Out_combo.raw", "Out_fragment_1_a.raw", "Out_global_mapper.csv", "names.csv"},
       "share/Out_global_mapper.csv",
       "share/names.csv",
       "Out_global_mapper.csv and the name map share/names.csv in the output folder hold the original bus numbers and "
       "names: do not share them with the cases (--private DIR writes them into a folder of their own)"},
      {"not private, the current directory the output folder",
       {"--name-map", "names.csv"},
       "",
       {"Out_combo.raw", "Out_fragment_1_a.raw", "Out_global_mapper.csv", "a.raw", "names.csv"},
       "Out_global_mapper.csv",
       "names.csv",
       "Out_global_mapper.csv and the name map names.csv in the output folder hold the original bus numbers and "
       "names: do not share them with the cases (--private DIR writes them into a folder of their own)"},
      {"not private, the name map elsewhere",
       {"-o", "share", "--name-map", "names.csv"},
       "share",
       withTable,
       "share/Out_global_mapper.csv",
       "names.csv",
       lastLine(kTableInOutputLine)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // Defined inside the loop because it captures this case's dir. The scratch path is not known
    // when the table of cases is built, so the placeholder is filled in here.
    const auto expand = [&](std::string s) {
      // 5 is the length of "{dir}". The search starts again after each replacement until no
      // placeholder is left, and a string without one comes back unchanged.
      for (std::size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir.path().string());
      return s;
    };
    writeFile(dir.file("a.raw"), busFragment({101, 102}));
    std::vector<std::string> args{"convert", "-q", "a.raw"};
    for (const std::string& option : c.options) args.push_back(expand(option));
    const Finished r = runCli(args, dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The expected line is expanded in the same way as the options, so a message that quotes a
    // path could be written with the placeholder too.
    EXPECT_EQ(lastLine(r.out), expand(c.lastLine)) << r.out;
    EXPECT_EQ(listFolder(dir.path() / c.outputDir), c.inOutput);
    // The table has the same rows wherever it is written: 101 and 102 become 10000 and 10001. This
    // holds for the anonymised case as well because it passes --keep-bus-order.
    EXPECT_EQ(readFile(dir.path() / c.table),
              "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n1,102,10001\n");
    if (!c.nameMap.empty()) {
      EXPECT_TRUE(fs::exists(dir.path() / c.nameMap)) << c.nameMap;
    }
  }
}

// The table ties the new numbers to the original ones, so a folder that the program makes for it
// must not be open to other users. A folder that was there before keeps the mode its owner chose.
TEST(PrivateCli, AFolderCreatedForTheTableIsItsOwnersAlone) {
  struct Case {
    const char* label;
    bool existing;
    // For a new folder this is the mode expected afterwards. For an existing one it is both the
    // mode set before the run and the mode expected after it.
    fs::perms mode;
  };
  // In octal these are 0700 for the created folder and 0750 for the existing one. 0750 differs
  // from what the program would choose itself, so a run that reset the mode would be noticed.
  const Case cases[] = {
      {"created, with its parent", false, fs::perms::owner_all},
      {"existing, left as it is", true, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101}));
    const fs::path keep = dir.path() / "keep" / "numbers";
    if (c.existing) {
      fs::create_directories(keep);
      // The mode is set explicitly, since the one create_directories gives depends on the umask of
      // the process that runs the tests.
      fs::permissions(keep, c.mode, fs::perm_options::replace);
    }
    const Finished r =
        runCli({"convert", "-q", "--private", "keep/numbers", "-o", "share", "a.raw"}, dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The mask keeps the nine read, write and execute bits. A new folder may inherit the
    // set-group-ID bit from its parent on some systems, and that must not decide the comparison.
    EXPECT_EQ(fs::status(keep).permissions() & fs::perms::all, c.mode);
    // With --private the folder receives Out_fragments.csv besides the table. The listings of
    // output folders in the test above do not have that file.
    EXPECT_EQ(listFolder(keep), (std::vector<std::string>{"Out_fragments.csv", "Out_global_mapper.csv"}));
  }
}

TEST(PrivateCli, TheOutputFolderAsThePrivateOneIsAUsageErrorAndNothingIsWritten) {
  // The three cases reach the same folder differently: by the same word, by another spelling of
  // the path, and by "." where the output folder is the current directory because -o is absent.
  // --private must come first, since options[1] is quoted in the expected message.
  const std::vector<std::vector<std::string>> cases = {
      {"--private", "share", "-o", "share"},
      {"--private", "./share/", "-o", "share", "--name-map", "names.csv"},
      {"--private", ".", "--anonymise"},
  };
  for (const std::vector<std::string>& options : cases) {
    SCOPED_TRACE(options[1]);
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101}));
    std::vector<std::string> args{"convert", "-q", "a.raw"};
    args.insert(args.end(), options.begin(), options.end());
    const Finished r = runCli(args, dir.path().string());
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vavuriv: --private " + options[1] +
                         " is the output folder: the table and the name map would lie among the cases to share; give "
                         "them a folder of their own\nRun with --help for more information.\n");
    // The input must be the only file left. The folder share does not exist before the run, so the
    // clash has to be found from the paths and before the first file is written.
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"a.raw"});
  }
}

// Each fragment's file, numbers reused across fragments: the fragment's own buses and
// names come back (area 1 is ALPHA AREA in one, BETA AREA in the other).
TEST(RestoreCli, AFragmentsFileComesBackToItsOriginalNumbersAndNames) {
  struct Case {
    int fragment;
    const char* file;
    const char* original;
    // The fragment's original bus numbers, used to build the identity table for the comparison at
    // the end of the loop.
    std::vector<int> buses;
    std::string summary;
    std::vector<std::string> busFields;  // number and name of each bus
    std::string area;
  };
  // The 16 names of fragment 1 are its 14 rows in the name map plus the 2 switched shunts that
  // refer to a device by name. Fragment 2 has 5: two buses, an area, a zone and a transformer.
  // Adding a named record or a reference to a fixture changes these counts.
  const Case cases[] = {
      {1,
       "out/Out_fragment_1.raw",
       "a.raw",
       {101, 102, 103},
       "Restored out/Out_fragment_1.raw (fragment 1's file) into back.raw\n  buses back on their original numbers: "
       "3\n"
       "  names put back: 16\n  tie table read: out/Out_tie_mapper.csv\n  numbers not in the table, kept: 0\n"
       "  area, zone and owner numbers put back (out/Out_area_mapper.csv): 23\n",
       {"101 'ALPHA ONE'", "102 'ALPHA TWO'", "103 'ALPHA THREE'"},
       "'ALPHA AREA'"},
      {2,
       "out/Out_fragment_2.raw",
       "b.raw",
       {101, 201},
       "Restored out/Out_fragment_2.raw (fragment 2's file) into back.raw\n  buses back on their original numbers: "
       "2\n"
       "  names put back: 5\n  tie table read: out/Out_tie_mapper.csv\n  numbers not in the table, kept: 0\n"
       "  area, zone and owner numbers put back (out/Out_area_mapper.csv): 9\n",
       {"101 'BETA ONE'", "201 'BETA TWO'"},
       "'BETA AREA'"},
  };
  // One conversion serves both cases, and back.raw is replaced on the second pass. The restores
  // read the files in out and names.csv, which therefore have to stay as the conversion left them.
  TempDir dir;
  ASSERT_EQ(convertBoth(dir, {"--complete", "--anonymise", "--keep-bus-order", "--name-map", "names.csv"}).exitStatus, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Finished r = runCli({"restore", "--map", kTable, "--names", "names.csv", "--fragment",
                               std::to_string(c.fragment), c.file, "-o", "back.raw"},
                              dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.summary);
    const std::string back = readFile(dir.path() / "back.raw");
    std::vector<std::string> buses;
    // Number and name are joined into one string, such as "101 'ALPHA ONE'", so a name that
    // returned to the wrong bus fails just as a wrong number does.
    for (const std::string& line : writtenSection(back, 0)) buses.push_back(writtenField(line, 0) + " " + writtenField(line, 1));
    EXPECT_EQ(buses, c.busFields);
    EXPECT_EQ(writtenField(writtenSection(back, kArea).at(0), 4), c.area);
    // Compares the whole file, which covers the sections that are not picked out above. The
    // original goes through writtenAsItIs first because its hand-written layout differs from the
    // layout the program writes.
    EXPECT_EQ(back, writtenAsItIs(dir, c.original, c.buses));
  }
}

// Bus 101 of fragment 1 became 10000 and bus 101 of fragment 2 became 10003. Turning both back
// would put two different buses under one number in a single case, so the command refuses with
// status 1 and leaves no output file.
TEST(RestoreCli, TheCombinedCaseOfFragmentsThatReuseNumbersIsRefused) {
  TempDir dir;
  ASSERT_EQ(convertBoth(dir, {"--complete"}).exitStatus, 0);
  const Finished r = runCli({"restore", "--map", kTable, "out/Out_combo.raw", "-o", "back.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "vavuriv restore: buses 10000 and 10003 were both bus 101, of fragments 1 and 2: a combined case of "
            "fragments that reuse bus numbers cannot be restored to them; restore each fragment's own file with "
            "--fragment K; nothing was written\n");
  EXPECT_FALSE(fs::exists(dir.path() / "back.raw"));
}

// A joined conversion: bus 102 is in both fragments, one bus of the network.
TEST(RestoreCli, AJoinedConversionsCombinedCaseComesBack) {
  // Only the first fragment has an area record, so the combined case holds it once and the
  // expected network below needs just this one.
  const std::string area = "1,101,0.0,10.0,'AREA A'\n";
  const std::string a =
      rawCase({busLine(101, "A ONE") + busLine(102, "A TWO"), "", "", "", branchLine(101, 102), "", area});
  const std::string b =
      rawCase({busLine(102, "A TWO") + busLine(201, "B ONE"), loadLine(201), "", "", branchLine(102, 201)});
  TempDir dir;
  // The shared bus 102 gets a single new number, so no two buses of the combined case go back to
  // the same original. That is why this restore succeeds where the fragments that reuse numbers
  // are refused.
  ASSERT_EQ(convertBoth(dir, {"--join", "--anonymise", "--keep-bus-order", "--name-map", "names.csv"}, a, b).exitStatus, 0);
  const Finished r = runCli({"restore", "--map", kTable, "--names", "names.csv", "out/Out_combo.raw", "-o", "back.raw"},
                            dir.path().string());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The 4 names are the three buses and the area; bus 102 counts once although both fragments have
  // a record of it.
  EXPECT_EQ(r.out,
            "Restored out/Out_combo.raw (the combined case) into back.raw\n  buses back on their original numbers: 3\n"
            "  names put back: 4\n  tie table read: out/Out_tie_mapper.csv\n  numbers not in the table, kept: 0\n"
            "  area, zone and owner numbers put back (out/Out_area_mapper.csv): 15\n");
  // The joined network written out by hand. The comparison is of whole files, so the records must
  // stand in the combined case's order: the first fragment's buses and branches, then what the
  // second one adds.
  writeFile(dir.file("network.raw"),
            rawCase({busLine(101, "A ONE") + busLine(102, "A TWO") + busLine(201, "B ONE"), loadLine(201), "", "",
                     branchLine(101, 102) + branchLine(102, 201), "", area}));
  EXPECT_EQ(readFile(dir.path() / "back.raw"), writtenAsItIs(dir, "network.raw", {101, 102, 201}));
}

// A study case in the new numbers with a bus added (and a branch to it, and one to a bus
// that is nowhere): those numbers are kept, counted and told.
TEST(RestoreCli, NumbersOfAStudyCaseThatAreNotInTheTableAreKeptAndTold) {
  // The study case is written in new numbers and the expected case in original ones, so each case
  // gives its branches twice. Only the numbers that the table knows differ between the two.
  struct Case {
    const char* label;
    std::string studyBranches;
    std::string originalBranches;
    std::string kept;
    std::string warning;
  };
  // 55555 stands in a bus record and in a branch but counts once, because distinct numbers are
  // counted and not their uses. 77777 has no bus record at all and is still told. The warning
  // changes from singular to plural between the cases.
  const Case cases[] = {
      {"an added bus", branchLine(10000, 10001) + branchLine(10001, 55555),
       branchLine(101, 102) + branchLine(102, 55555), "1",
       "Warning: 1 bus number of study.raw is not in fragment 1's rows of the table out/Out_global_mapper.csv and kept "
       "as it is: 55555\n"},
      {"an added bus and a bus of no record",
       branchLine(10000, 10001) + branchLine(10001, 55555) + branchLine(77777, 10000),
       branchLine(101, 102) + branchLine(102, 55555) + branchLine(77777, 101), "2",
       "Warning: 2 bus numbers of study.raw are not in fragment 1's rows of the table out/Out_global_mapper.csv and kept "
       "as they are: "
       "55555, "
       "77777\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), rawCase({busLines({101, 102}), "", "", "", branchLine(101, 102)}));
    ASSERT_EQ(runCli({"convert", "-q", "-o", "out", "a.raw"}, dir.path().string()).exitStatus, 0);
    // Made by hand in place of a converted file: 10000 and 10001 are the numbers the conversion
    // above gave to 101 and 102, and the record of 55555 is the addition.
    writeFile(dir.file("study.raw"),
              rawCase({busLines({10000, 10001}) + busLine(55555, "STUDY"), "", "", "", c.studyBranches}));
    const Finished r =
        runCli({"restore", "--map", kTable, "--fragment", "1", "study.raw", "-o", "back.raw"}, dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, c.warning);
    EXPECT_EQ(r.out,
              "Restored study.raw (fragment 1's file) into back.raw\n  buses back on their original numbers: 2\n"
              "  numbers not in the table, kept: " +
                  c.kept + "\n");
    writeFile(dir.file("original.raw"),
              rawCase({busLines({101, 102}) + busLine(55555, "STUDY"), "", "", "", c.originalBranches}));
    // 55555 is in the identity table and 77777 is not. This makes no difference to the text,
    // because restore keeps a number that its table lacks.
    EXPECT_EQ(readFile(dir.path() / "back.raw"), writtenAsItIs(dir, "original.raw", {101, 102, 55555}));
  }
}

// Buses 101 and 102 became 10000 and 10001. Only the digits of the chosen columns'
// integer fields change: blanks, quotes, line ends, other columns and the header stay.
TEST(RestoreCli, CsvResultsGetTheirBusNumbersBackAndEveryOtherByteStays) {
  // Each row tests one form of field: a quoted name that contains a new number and a comma, blanks
  // around a number, a Windows line end, a quoted number, a number the table lacks, and an empty
  // field.
  const std::string withHeader =
      "Bus,Name,To\n10000,\"x, 10001\",10001\n 10001 ,y,0.99\r\n\"10000\",z,7\n555,w,1\n,e,2\n";
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string input;
    std::string output;
    std::string summary;
  };
  // For columns 1 and 3 the numbers put back are 10000 and 10001 in the first row, 10001 in the
  // second and 10000 in the third, which gives 4. Kept are 7, 555, 1 and 2, also 4. The decimal
  // 0.99 and the empty field count as neither. In the last case the first row already has a number
  // in the column, so it is treated as data and not as a header.
  const Case cases[] = {
      {"a column by name",
       {"--column", "Bus"},
       withHeader,
       "Bus,Name,To\n101,\"x, 10001\",10001\n 102 ,y,0.99\r\n\"101\",z,7\n555,w,1\n,e,2\n",
       "Restored res.csv (results) into back.csv\n  bus numbers put back: 3 (the header row kept)\n"
       "  numbers not in the table, kept: 1\n"},
      {"columns by position, a header",
       {"--column", "1", "--column", "3"},
       withHeader,
       "Bus,Name,To\n101,\"x, 10001\",102\n 102 ,y,0.99\r\n\"101\",z,7\n555,w,1\n,e,2\n",
       "Restored res.csv (results) into back.csv\n  bus numbers put back: 4 (the header row kept)\n"
       "  numbers not in the table, kept: 4\n"},
      {"a column by position, no header, of a fragment",
       {"--column", "2", "--fragment", "1"},
       "1,10001,x\n2,10000,y\n3,4,z\n",
       "1,102,x\n2,101,y\n3,4,z\n",
       "Restored res.csv (results of fragment 1) into back.csv\n  bus numbers put back: 2\n"
       "  rows of other fragments' numbers, left as they were: 0\n  numbers not in the table, kept: 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101, 102}));
    ASSERT_EQ(runCli({"convert", "-q", "-o", "out", "a.raw"}, dir.path().string()).exitStatus, 0);
    writeFile(dir.file("res.csv"), c.input);
    std::vector<std::string> args{"restore", "--map", kTable, "res.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-o", "back.csv"});
    const Finished r = runCli(args, dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, c.summary);
    // Compares the whole file, so a changed line end, quote or blank fails even when the numbers
    // are right.
    EXPECT_EQ(readFile(dir.path() / "back.csv"), c.output);
  }
}

// The file after --column is the file to restore, as the usage line has it.
TEST(RestoreCli, TheFileAfterAColumnIsTheFileToRestore) {
  TempDir dir;
  writeFile(dir.file("a.raw"), busFragment({101}));
  ASSERT_EQ(runCli({"convert", "-q", "-o", "out", "a.raw"}, dir.path().string()).exitStatus, 0);
  writeFile(dir.file("res.csv"), "Bus\n10000\n");
  // --column takes exactly one value. If it also took the next word, res.csv would be read as a
  // second column and no file would be left to restore.
  const Finished r =
      runCli({"restore", "--map", kTable, "--column", "Bus", "res.csv", "-o", "back.csv"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(readFile(dir.path() / "back.csv"), "Bus\n101\n");
}

// Usage errors (status 2) and refusals (status 1) write nothing and change no file.
TEST(RestoreCli, UsageErrorsAndRefusalsWriteNothing) {
  struct Case {
    const char* label;
    std::vector<std::string> args;  // after "restore"
    int status;
    // A part of the error text, searched for and not compared as a whole. It should be specific
    // enough to show which rule stopped the command, since several cases share status 2.
    std::string errorHas;
  };
  // Giving --column is what makes restore read its input as a CSV, so case.raw serves for both
  // kinds. The last case has status 1 and not 2 because its options are well formed; that the
  // header lacks the column is known only once the file is read.
  const Case cases[] = {
      {"no --map", {"case.raw", "-o", "back.raw"}, 2, "--map is required"},
      {"no -o", {"--map", kTable, "case.raw"}, 2, "--output is required"},
      {"--fragment 0", {"--map", kTable, "--fragment", "0", "case.raw", "-o", "back.raw"}, 2, "--fragment"},
      {"-o naming the input",
       {"--map", kTable, "case.raw", "-o", "case.raw"},
       2,
       "vavuriv restore: -o case.raw names the file to restore: the restored file would replace it; give the restored "
       "file a file of its own\nRun with --help for more information.\n"},
      {"-o naming the input by another path",
       {"--map", kTable, "case.raw", "-o", "out/../case.raw"},
       2,
       "-o out/../case.raw names the file to restore"},
      {"-o naming the table", {"--map", kTable, "case.raw", "-o", kTable}, 2, "names the bus-number table (--map)"},
      {"-o naming the name map",
       {"--map", kTable, "--names", "names.csv", "case.raw", "-o", "names.csv"},
       2,
       "names the name map (--names)"},
      {"--names with a CSV but no --name-column",
       {"--map", kTable, "--names", "names.csv", "--column", "1", "case.raw", "-o", "back.csv"},
       2,
       "vavuriv restore: --names with a CSV puts names back only in the columns that --name-column NAME|N gives: add "
       "--name-column for each column of names (or leave --names out)\n"},
      {"--name-column without --names",
       {"--map", kTable, "--name-column", "1", "case.raw", "-o", "back.csv"},
       2,
       "--name-column puts back the names of a name map: add --names NAMEMAP"},
      {"--add-fragment-column with a RAW case",
       {"--map", kTable, "--add-fragment-column", "case.raw", "-o", "back.raw"},
       2,
       "--add-fragment-column adds a column to a CSV of results: add --column NAME|N"},
      {"--add-fragment-column with --fragment",
       {"--map", kTable, "--add-fragment-column", "--fragment", "1", "--column", "1", "case.raw", "-o", "back.csv"},
       2,
       "--add-fragment-column is for the results of the combined case"},
      {"a column not in the header",
       {"--map", kTable, "case.raw", "--column", "Bus", "-o", "back.raw"},
       1,
       "no column \"Bus\" in the header row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101}));
    // A real conversion with a name map comes first, so that the table, names.csv and the input
    // all exist. Each command then fails for the reason its case names and not because a file is
    // absent.
    ASSERT_EQ(
        runCli({"convert", "-q", "-o", "out", "--name-map", "names.csv", "a.raw"}, dir.path().string()).exitStatus, 0);
    fs::copy_file(dir.path() / "out" / "Out_fragment_1_a.raw", dir.path() / "case.raw");
    // Takes each file's path together with its contents, after the conversion and before the
    // restore. A file added, removed or altered by the restore makes the two lists differ,
    // including the input, the table and the name map that some cases name as the output.
    std::vector<std::string> before;
    for (const std::string& file : filesUnder(dir.path())) before.push_back(file + "\n" + readFile(dir.path() / file));
    std::vector<std::string> args{"restore"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished r = runCli(args, dir.path().string());
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
    std::vector<std::string> after;
    for (const std::string& file : filesUnder(dir.path())) after.push_back(file + "\n" + readFile(dir.path() / file));
    EXPECT_EQ(after, before);
  }
}


// Section indexes of rawCase and writtenSection beyond the area's.
constexpr int kBranch = 4;
// Positions in the same list as kArea: in kAlpha the zone record is at 12, the owner at 14 and the
// FACTS device at 15.
constexpr int kZone = 12;
constexpr int kOwner = 14;
constexpr int kFacts = 15;

// A plain conversion keeps a reference to a bus its fragment lacks in its original form
// (10000 here, which is fragment 1's new number too): restoring fragment 2's file keeps
// it, never making it fragment 1's bus 101. A joined conversion's fragment refers to the
// other fragment's bus by its new number, which its own rows of the table give.
TEST(RestoreCli, AFragmentsFileIsRestoredFromItsOwnRowsAlone) {
  struct Case {
    const char* label;
    bool join;
    // Kept as text because it is also read as part of the expectations; std::stoi turns it into
    // the number that branchLine takes.
    std::string tieTo;       // the bus fragment 2's branch goes to, in its original file
    std::string restored;    // the branch's buses once restored
    std::string warning;     // in the warnings, or empty for none
  };
  // In the plain case 101, 102 and 201 become 10000, 10001 and 10002, while the branch still names
  // 10000 as its own file did. Looking that number up in the whole table would wrongly give 101.
  // In the joined case the branch really goes to the other fragment's bus 102, so the number must
  // be turned back.
  const Case cases[] = {
      {"plain: a kept number that is another fragment's new one", false, "10000", "201 10000",
       "Warning: 10000 is a new number of other fragments, kept as in the file"},
      {"joined: a bus of the other fragment", true, "102", "201 102", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string a = rawCase({busLines({101, 102})});
    const std::string b = rawCase({busLines({201}), "", "", "", branchLine(201, std::stoi(c.tieTo))});
    std::vector<std::string> args;
    if (c.join) args.push_back("--join");
    ASSERT_EQ(convertBoth(dir, args, a, b).exitStatus, 0);
    const Finished r = runCli({"restore", "--map", kTable, "--fragment", "2", "out/Out_fragment_2_b.raw", "-o", "back.raw"},
                              dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string line = writtenSection(readFile(dir.path() / "back.raw"), kBranch).at(0);
    EXPECT_EQ(writtenField(line, 0) + " " + writtenField(line, 1), c.restored);
    // Without a warning the error output has to be empty. The case needs a branch of its own,
    // because searching for an empty string succeeds in any text.
    if (c.warning.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
  }
}

// Fragments of their own bus numbers that reuse area, zone and owner 1 under other names:
// the combined case holds each fragment's records after the other's, and each gets the
// names of its own fragment back.
TEST(RestoreCli, TheCombinedCasesAreasZonesAndOwnersGetTheirOwnFragmentsNames) {
  // The bus numbers differ, 101 and 201, so the combined case can be restored, while area, zone
  // and owner are number 1 in both fragments. The name to put back therefore depends on which
  // fragment a record came from.
  const auto fragment = [](int bus, const std::string& word) {
    // kOwner is the last section filled here, so the list needs kOwner + 1 strings; those not set
    // stay empty and hold the place of their section.
    std::vector<std::string> s(kOwner + 1);
    s[0] = busLine(bus, word + " BUS");
    s[kArea] = "1," + std::to_string(bus) + ",0.0,10.0,'" + word + " AREA'\n";
    s[kZone] = "1,'" + word + " ZONE'\n";
    s[kOwner] = "1,'" + word + " OWNER'\n";
    return rawCase(s);
  };
  TempDir dir;
  ASSERT_EQ(convertBoth(dir, {"--anonymise", "--keep-bus-order", "--name-map", "names.csv"}, fragment(101, "ALPHA"), fragment(201, "BETA"))
                .exitStatus,
            0);
  const Finished r = runCli({"restore", "--map", kTable, "--names", "names.csv", "out/Out_combo.raw", "-o", "back.raw"},
                            dir.path().string());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const std::string back = readFile(dir.path() / "back.raw");
  // Section and zero-based field of the name: an area record has it fifth, after number, bus and
  // two values, while zone and owner records have it right after the number.
  const std::pair<int, std::size_t> names[] = {{kArea, 4}, {kZone, 1}, {kOwner, 1}};
  for (const auto& [section, field] : names) {
    SCOPED_TRACE(section);
    const std::vector<std::string> lines = writtenSection(back, section);
    // Two records show that the fragments' areas, zones and owners were not merged into one, and
    // they make the two index accesses below valid.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(writtenField(lines[0], field).find("ALPHA"), std::string::npos) << lines[0];
    EXPECT_NE(writtenField(lines[1], field).find("BETA"), std::string::npos) << lines[1];
  }
}

// Two FACTS devices of one name at other buses are two devices: a joined conversion's
// combined case renames the second ('F X#2'), and so does the restore of an anonymised
// one's, the switched shunt that names it following; the combined case never holds two
// devices of one name.
TEST(RestoreCli, ARestoredJoinedCombinedCaseHoldsNoTwoDevicesOfOneName) {
  // Only the second fragment gets a switched shunt, and it names the device of its own bus. When
  // that device is renamed the shunt has to follow, or it would refer to the first fragment's
  // device.
  const auto fragment = [](int bus, bool shunt) {
    std::vector<std::string> s(kSwitchedShunt + 1);
    const std::string number = std::to_string(bus);
    s[0] = busLine(bus, "B" + number);
    s[kFacts] = "'F X'," + number + ",0,1,0.0,0.0,1.0,100.0,9999.0,0.9,1.1,1.0,0.0,0.05,100.0,2,0.0,0.0,0,0,''\n";
    if (shunt) s[kSwitchedShunt] = number + ",6,0,1,1.03,0.99,0,100.0,'F X',0.0,1,-50.0\n";
    return rawCase(s);
  };
  // Puts the names of the FACTS devices first and the names the switched shunts refer to after
  // them, so devices and references are compared in one list.
  const auto namesIn = [](const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& line : writtenSection(text, kFacts)) names.push_back(writtenField(line, 0));
    for (const std::string& line : writtenSection(text, kSwitchedShunt)) names.push_back(writtenField(line, 8));
    return names;
  };
  TempDir dir;
  // --keep-bus-order is absent here, as the expectations below concern device names and no bus
  // numbers.
  ASSERT_EQ(convertBoth(dir, {"--complete", "--join", "--anonymise", "--name-map", "names.csv"}, fragment(101, false),
                        fragment(201, true))
                .exitStatus,
            0);
  const Finished r = runCli({"restore", "--map", kTable, "--names", "names.csv", "out/Out_combo.raw", "-o", "back.raw"},
                            dir.path().string());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // FACTS1 and FACTS2 both stood for 'F X'. The first gets the name back, and the second is given
  // a suffix because the name is already taken in this case. The change is told as a warning and
  // the exit status stays 0.
  EXPECT_EQ(r.err, "Warning: FACTS device FACTS2 is 'F X#2': another FACTS device of the case is 'F X'\n");
  EXPECT_NE(r.out.find("  devices renamed, another device having their name: 1\n"), std::string::npos) << r.out;
  const std::vector<std::string> restored = namesIn(readFile(dir.path() / "back.raw"));
  // Two devices and then one reference: the last entry is the shunt of bus 201, which follows its
  // device to 'F X#2'.
  EXPECT_EQ(restored, (std::vector<std::string>{"'F X'", "'F X#2'", "'F X#2'"}));
  // As the joined conversion of the originals names them.
  TempDir plain;
  // Uses a second folder because both conversions write out/Out_combo.raw and the first result
  // should not be replaced. The match shows that anonymising and restoring gives the same names as
  // never anonymising.
  ASSERT_EQ(convertBoth(plain, {"--complete", "--join"}, fragment(101, false), fragment(201, true)).exitStatus, 0);
  EXPECT_EQ(namesIn(readFile(plain.path() / "out" / "Out_combo.raw")), restored);
}

// Names that a spreadsheet would take for formulas are written as texts (a leading
// apostrophe inside the quoted cell, one more before a leading apostrophe) and come back
// unchanged.
TEST(RestoreCli, NameMapTextsAreSafeInSpreadsheetsAndRestoreUnchanged) {
  struct Case {
    const char* label;
    std::vector<std::string> convert;
    std::string row;  // of bus 101 in the name map
  };
  // The name map has a different layout in each case, so the expected row differs, but the
  // protecting apostrophe is inside the double quotes in both.
  const Case cases[] = {
      {"plain", {"--name-map", "names.csv"}, "1,101,\"'=SUM(A1)\",10000\n"},
      {"anonymised", {"--anonymise", "--keep-bus-order", "--name-map", "names.csv"}, "bus,1,\"101\",\"'=SUM(A1)\",\"BUS10000\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // The four names begin with =, +, - and @, the characters that make a spreadsheet read a cell
    // as a formula.
    writeFile(dir.file("a.raw"),
              rawCase({busLine(101, "=SUM(A1)") + busLine(102, "+1") + busLine(103, "-5"), "", "", "", "", "",
                       "1,101,0.0,10.0,'@AREA'\n"}));
    std::vector<std::string> args{"convert", "-q", "-o", "out"};
    args.insert(args.end(), c.convert.begin(), c.convert.end());
    args.push_back("a.raw");
    ASSERT_EQ(runCli(args, dir.path().string()).exitStatus, 0);
    const std::string map = readFile(dir.path() / "names.csv");
    EXPECT_NE(map.find(c.row), std::string::npos) << map;
    EXPECT_NE(map.find("\"'+1\""), std::string::npos) << map;
    EXPECT_NE(map.find("\"'-5\""), std::string::npos) << map;
    const bool anonymised = c.convert.front() == "--anonymise";  // the file name then has no stem
    const Finished r = runCli({"restore", "--map", kTable, "--names", "names.csv", "--fragment", "1",
                               anonymised ? "out/Out_fragment_1.raw" : "out/Out_fragment_1_a.raw", "-o", "back.raw"},
                              dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string back = readFile(dir.path() / "back.raw");
    std::vector<std::string> buses;
    for (const std::string& line : writtenSection(back, 0)) buses.push_back(writtenField(line, 1));
    // The apostrophes here are the quotes a RAW file puts around a name. The extra one from the
    // name map must be gone, otherwise the first entry would begin with two.
    EXPECT_EQ(buses, (std::vector<std::string>{"'=SUM(A1)'", "'+1'", "'-5'"}));
    EXPECT_EQ(writtenField(writtenSection(back, kArea).at(0), 4), "'@AREA'");
  }
}

// A CSV of results of fragments a.raw (buses 101 to 103: 10000 to 10002) and b.raw (101
// and 201: 10003, 10004), anonymised: bus numbers and names given back, every other
// byte as it was.
TEST(RestoreCli, CsvNamesFragmentColumnAndOneFragmentsRows) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string input;
    std::string output;
    std::string summaryHas;
  };
  // In the first case AREA1 stands in the row of 10004, a bus of fragment 2, so it becomes BETA
  // AREA; bus 7 is unknown and its added field stays empty. In the last case 10000 belongs to
  // fragment 1, so that row keeps even its AREA1, while 10004.0 is accepted as a whole number and
  // becomes 201.
  const Case cases[] = {
      {"the combined case's results with a column of each row's fragment",
       {"--add-fragment-column", "--column", "Bus", "--name-column", "Name", "--names", "names.csv"},
       "Bus,Name,V\r\n10000,BUS10000,1.0\r\n10003,'BUS10003' ,0.9\r\n10004,\"AREA1\",1\r\n7,x,2\r\n",
       "Bus,Name,V,Input Fragment\r\n101,ALPHA ONE,1.0,1\r\n101,'BETA ONE' ,0.9,2\r\n201,\"BETA AREA\",1,2\r\n7,x,2,\r\n",
       "  bus numbers put back: 3 (the header row kept)\n  names put back: 3\n"
       "  a last column, Input Fragment, added: each row's fragment\n"},
      {"no line end after the last row, a name that needs quotes",
       {"--add-fragment-column", "--column", "1", "--name-column", "2", "--names", "names.csv"},
       "10002,T1", "103,\"ALPHA, GSU\",1", "  bus numbers put back: 1\n"},
      {"fragment 2's rows alone",
       {"--fragment", "2", "--column", "1", "--name-column", "3", "--names", "names.csv"},
       "10003,a,AREA1\n10000,b,AREA1\n99,c,\n10004.0,d,BUS10004\n",
       "101,a,BETA AREA\n10000,b,AREA1\n99,c,\n201,d,BETA TWO\n",
       "  rows of other fragments' numbers, left as they were: 1\n  tie table read: out/Out_tie_mapper.csv\n"
       "  numbers not in the table, kept: 1\n"},
  };
  // Works on a copy because kAlpha is shared by the other tests. 11 is the length of 'ALPHA GSU'
  // with its two quotes. The new name has a comma, so it must be put in double quotes when it is
  // written into a CSV.
  std::string alpha = kAlpha;
  alpha.replace(alpha.find("'ALPHA GSU'"), 11, "'ALPHA, GSU'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // Both fragments' area 1 is 'AREA1': the names of the map's rows are told apart by fragment.
    ASSERT_EQ(convertBoth(dir, {"--complete", "--anonymise", "--keep-area-numbers", "--keep-bus-order", "--name-map",
                                "names.csv"},
                          alpha)
                  .exitStatus,
              0);
    writeFile(dir.file("res.csv"), c.input);
    // The input and -o come before the case's options, so the same start of the command serves all
    // of them.
    std::vector<std::string> args{"restore", "--map", kTable, "res.csv", "-o", "back.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Finished r = runCli(args, dir.path().string());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(c.summaryHas), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir.path() / "back.csv"), c.output);
  }
}

// A CSV that cannot be restored: status 1, the file and line and why, nothing written.
TEST(RestoreCli, CsvRefusalsNameTheFileAndLine) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string input;
    std::string error;
  };
  const Case cases[] = {
      {"a row without the column", {"--fragment", "1", "--column", "2"}, "10000,1\n10001\n",
       "vavuriv restore: res.csv: line 2: no field 2 (column 2): the row has 1 field; nothing was written\n"},
      {"a quote never closed", {"--fragment", "1", "--column", "1"}, "10000\n\"10001\n10002\n",
       "vavuriv restore: res.csv: line 2: a quote that is never closed; nothing was written\n"},
      {"the combined case's results of fragments that reuse numbers", {"--column", "1"}, "10000\n",
       "vavuriv restore: buses 10000 and 10003 were both bus 101, of fragments 1 and 2: a combined case of fragments "
       "that reuse bus numbers cannot be restored to them; add --add-fragment-column (a last column tells each row's "
       "fragment), or restore the results of each fragment's own file with --fragment K; nothing was written\n"},
      {"a fragment the table does not have", {"--fragment", "3", "--column", "1"}, "10000\n",
       "vavuriv restore: the table out/Out_global_mapper.csv has no fragment 3: its fragments are 1 to 2; nothing was "
       "written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // Both default fragments are converted without options; they share bus 101, which the third
    // case needs, and the table then holds fragments 1 and 2, which the last case's message
    // states.
    ASSERT_EQ(convertBoth(dir, {}).exitStatus, 0);
    writeFile(dir.file("res.csv"), c.input);
    std::vector<std::string> args{"restore", "--map", kTable, "res.csv", "-o", "back.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Finished r = runCli(args, dir.path().string());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.error);
    // In the first two cases the first row is well formed and the fault comes later, so this also
    // shows that no partly restored file is left behind.
    EXPECT_FALSE(fs::exists(dir.path() / "back.csv"));
  }
}

}  // namespace
}  // namespace vavuriv::test
