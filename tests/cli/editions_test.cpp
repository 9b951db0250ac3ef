// `vavuriv convert --numbers-from DIR`: a new edition of a case keeps the numbers an
// earlier run gave its buses (matched by fragment stem and original number), numbers the
// new ones after the largest, counts buses kept, new and gone, and restores with its own
// table; the fragment table it matches by, and the earlier private files it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/child_process.h"
#include "cli/fragments.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSeed = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";

// Buses named N<number>, a branch between each and the next.
std::string chain(std::initializer_list<int> numbers) {
  std::string buses, branches;
  const std::vector<int> v(numbers);
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::string name(1, 'N');
    name.append(std::to_string(v[k]));
    buses += busLine(v[k], name);
    if (k + 1 < v.size()) branches += branchLine(v[k], v[k + 1]);
  }
  return rawCase({buses, "", "", "", branches});
}

std::string summaryLine(const std::string& out, const std::string& start) {
  const std::size_t at = out.find(start);
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

// Edition 1: a.raw (101 102 103) and b.raw (201 202). Edition 2: a.raw loses 102 and gains
// 104; b.raw is renamed c.raw, whose stem no earlier fragment has: a new fragment.
TEST(EditionsCli, KeptBusesKeepTheirNumbersNewOnesFollowTheLargest) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string areaRows;  // of the new edition's area table (empty: none)
  };
  // Areas, zones and owners renumbered (the default under --anonymise): fragment a's keep
  // theirs, the new fragment's follow the largest (joined: one plan, area 1 is area 1).
  const std::string apart = "1,area,1,1\n1,zone,1,1\n1,owner,1,1\n2,area,1,3\n2,zone,1,3\n2,owner,1,3\n";
  const std::string joined = "1,area,1,1\n1,zone,1,1\n1,owner,1,1\n2,area,1,1\n2,zone,1,1\n2,owner,1,1\n";
  const Case cases[] = {
      {"plain", {}, ""},
      {"anonymised, secret order", {"--anonymise", "--seed-file", "seed.txt"}, apart},
      {"anonymised, file order", {"--anonymise", "--keep-bus-order"}, apart},
      {"areas renumbered", {"--renumber-areas"}, apart},
      {"joined", {"--join"}, ""},
      {"joined and anonymised", {"--join", "--anonymise", "--seed-file", "seed.txt"}, joined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("seed.txt"), kSeed);
    fs::create_directories(dir.path() / "one");
    fs::create_directories(dir.path() / "two");
    writeFile(dir.path() / "one/a.raw", chain({101, 102, 103}));
    writeFile(dir.path() / "one/b.raw", chain({201, 202}));
    writeFile(dir.path() / "two/a.raw", chain({101, 103, 104}));
    writeFile(dir.path() / "two/c.raw", chain({201, 202}));
    const auto run = [&](std::vector<std::string> args, const std::string& edition) {
      args.insert(args.begin(), {"convert", "-q"});
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), {"--name-map", "names.csv", edition + "/a.raw", edition + "/" + (edition == "one" ? "b" : "c") + ".raw"});
      return runCli(args, dir.path().string());
    };
    const Finished first = run({"--private", "keep1", "-o", "share1"}, "one");
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    const Finished second = run({"--numbers-from", "keep1", "--private", "keep2", "-o", "share2"}, "two");
    ASSERT_EQ(second.exitStatus, 0) << second.err;

    const Table before = readTable(dir.path() / "keep1/Out_global_mapper.csv");
    const Table after = readTable(dir.path() / "keep2/Out_global_mapper.csv");
    int largest = 0;
    for (const auto& [key, number] : before) largest = std::max(largest, number);
    EXPECT_EQ(after.at({1, 101}), before.at({1, 101}));
    EXPECT_EQ(after.at({1, 103}), before.at({1, 103}));
    std::set<int> fresh;
    for (const std::pair<int, int>& key : {std::pair{1, 104}, {2, 201}, {2, 202}}) {
      EXPECT_GT(after.at(key), largest) << key.second;
      fresh.insert(after.at(key));
    }
    EXPECT_EQ(fresh.size(), 3u);
    EXPECT_EQ(after.count({1, 102}), 0u);

    EXPECT_EQ(summaryLine(second.out, "Numbers of the earlier edition"),
              "Numbers of the earlier edition in keep1: 2 kept, 3 new, 3 gone (buses); new buses are numbered after " +
                  std::to_string(largest) + ", the largest it gave: the numbers are not gapless");
    EXPECT_EQ(summaryLine(second.out, "  fragment 1 "), "  fragment 1 (two/a.raw): earlier fragment 1, 2 kept, 1 new, 1 gone");
    EXPECT_EQ(summaryLine(second.out, "  fragment 2 "),
              "  fragment 2 (two/c.raw): a new fragment (no earlier fragment has its stem), 0 kept, 2 new, 0 gone");
    EXPECT_EQ(summaryLine(second.out, "  earlier fragment 2"),
              "  earlier fragment 2 (stem b): no fragment has its stem, 2 buses gone");
    EXPECT_EQ(readFile(dir.path() / "keep2/Out_fragments.csv"), "Input Fragment,Fragment Stem,Buses\n1,a,3\n2,c,2\n");
    if (!c.areaRows.empty()) {
      EXPECT_EQ(readFile(dir.path() / "keep2/Out_area_mapper.csv"),
                "Input Fragment, Kind, Original Number, New Assigned Number\n" + c.areaRows);
    }

    // The names given follow the numbers: the kept buses' are the earlier ones.
    const std::string share1 = readFile(dir.path() / "share1/Out_combo.raw");
    const std::string share2 = readFile(dir.path() / "share2/Out_combo.raw");
    for (const int original : {101, 103}) {
      const std::string name = "'BUS" + std::to_string(before.at({1, original})) + "'";
      EXPECT_NE(share1.find(name), std::string::npos) << name;
      EXPECT_NE(share2.find(name), std::string::npos) << name;
    }

    // The new edition's table gives the originals back.
    const bool anonymised = std::find(c.options.begin(), c.options.end(), "--anonymise") != c.options.end();
    const std::string fragmentFile = anonymised ? "share2/Out_fragment_1.raw" : "share2/Out_fragment_1_a.raw";
    const Finished restored = runCli({"restore", "--map", "keep2/Out_global_mapper.csv", "--names", "keep2/names.csv",
                                      "--fragment", "1", fragmentFile, "-o", "back.raw"},
                                     dir.path().string());
    ASSERT_EQ(restored.exitStatus, 0) << restored.err;
    const std::string back = readFile(dir.path() / "back.raw");
    EXPECT_EQ(busNumbersOf(back), (std::vector<int>{101, 103, 104}));
    for (const char* name : {"'N101'", "'N103'", "'N104'"}) EXPECT_NE(back.find(name), std::string::npos) << name;
  }
}

// An edition followed from the folder it is written into again (the usual season after
// season): the earlier files are read before the new ones replace them.
TEST(EditionsCli, TheSamePrivateFolderSeasonAfterSeason) {
  TempDir dir;
  writeFile(dir.file("a.raw"), chain({101, 102}));
  ASSERT_EQ(runCli({"convert", "-q", "--private", "keep", "-o", "share", "a.raw"}, dir.path().string()).exitStatus, 0);
  const Table before = readTable(dir.path() / "keep/Out_global_mapper.csv");
  writeFile(dir.file("a.raw"), chain({102, 105, 101}));
  const Finished r =
      runCli({"convert", "-q", "--numbers-from", "keep", "--private", "keep", "-o", "share", "a.raw"}, dir.path().string());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const Table after = readTable(dir.path() / "keep/Out_global_mapper.csv");
  EXPECT_EQ(after.at({1, 101}), before.at({1, 101}));
  EXPECT_EQ(after.at({1, 102}), before.at({1, 102}));
  EXPECT_EQ(after.at({1, 105}), 10002);
  EXPECT_EQ(summaryLine(r.out, "Numbers of the earlier edition"),
            "Numbers of the earlier edition in keep: 2 kept, 1 new, 0 gone (buses); new buses are numbered after 10001, "
            "the largest it gave: the numbers are not gapless");
  // Nothing changed: nothing new, nothing gone, and the numbers as they were.
  const Finished again =
      runCli({"convert", "-q", "--numbers-from", "keep", "--private", "keep", "-o", "share", "a.raw"}, dir.path().string());
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(readTable(dir.path() / "keep/Out_global_mapper.csv"), after);
  EXPECT_EQ(summaryLine(again.out, "Numbers of the earlier edition"),
            "Numbers of the earlier edition in keep: 3 kept, 0 new, 0 gone (buses)");
}

// A folder without the files an edition needs, or with files that are not what their
// names say, is refused with the file and line at fault, and nothing is written.
TEST(EditionsCli, EarlierFilesThatAreNotTablesAreRefused) {
  const std::string table = "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n1,102,10001\n";
  const std::string fragments = "Input Fragment,Fragment Stem,Buses\n1,a,2\n";
  struct Case {
    const char* label;
    std::string table, fragments;  // empty: no such file
    std::string message;
  };
  const Case cases[] = {
      {"no fragment table", table, "", "earlier holds no Out_fragments.csv"},
      {"no bus-number table", "", fragments, "earlier holds no Out_global_mapper.csv"},
      {"a row that is not one", table, "Input Fragment,Fragment Stem,Buses\n1,a,2\n2,b\n",
       "earlier/Out_fragments.csv: line 3: not a row of fragment, stem and buses"},
      {"another header", table, "Fragment,Stem\n1,a,2\n", "earlier/Out_fragments.csv: line 1: not the header of a fragment table"},
      {"a fragment twice", table, "Input Fragment,Fragment Stem,Buses\n1,a,2\n1,b,0\n",
       "earlier/Out_fragments.csv: line 3: fragment 1 is on line 2 already"},
      {"another count of buses", table, "Input Fragment,Fragment Stem,Buses\n1,a,3\n",
       "earlier/Out_fragments.csv: line 2: fragment 1 has 3 buses, and earlier/Out_global_mapper.csv holds 2 rows of it"},
      {"a fragment of the table not listed", table + "2,201,10002\n", fragments,
       "earlier/Out_global_mapper.csv: line 4: fragment 2 is not in earlier/Out_fragments.csv"},
      {"a bus table row that is not one", table + "1,x,10005\n", fragments, "earlier/Out_global_mapper.csv: line 4:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    fs::create_directories(dir.path() / "earlier");
    if (!c.table.empty()) writeFile(dir.path() / "earlier/Out_global_mapper.csv", c.table);
    if (!c.fragments.empty()) writeFile(dir.path() / "earlier/Out_fragments.csv", c.fragments);
    writeFile(dir.file("a.raw"), chain({101, 102}));
    const Finished r = runCli({"convert", "-q", "--numbers-from", "earlier", "-o", "share", "a.raw"}, dir.path().string());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "share"));
  }
  TempDir dir;
  writeFile(dir.file("a.raw"), chain({101}));
  const Finished r = runCli({"convert", "-q", "--numbers-from", "nowhere", "a.raw"}, dir.path().string());
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("nowhere is not a folder"), std::string::npos) << r.err;
}

// The fragment table: written with --private, --anonymise or --numbers-from (never by the
// default run, whose outputs keep their bytes), for its owner alone, a stem with a comma
// quoted; no other output replaces it.
TEST(EditionsCli, TheFragmentTableIsAPrivateFileOfItsOwn) {
  TempDir dir;
  writeFile(dir.file("a,b.raw"), chain({101, 102}));
  ASSERT_EQ(runCli({"convert", "-q", "-o", "plain", "a,b.raw"}, dir.path().string()).exitStatus, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "plain/Out_fragments.csv"));
  ASSERT_EQ(runCli({"convert", "-q", "--private", "keep", "-o", "share", "a,b.raw"}, dir.path().string()).exitStatus, 0);
  EXPECT_EQ(readFile(dir.path() / "keep/Out_fragments.csv"), "Input Fragment,Fragment Stem,Buses\n1,\"a,b\",2\n");
  EXPECT_EQ(fs::status(dir.path() / "keep/Out_fragments.csv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Matched again by that stem.
  const Finished next =
      runCli({"convert", "-q", "--numbers-from", "keep", "--private", "keep2", "-o", "share2", "a,b.raw"}, dir.path().string());
  ASSERT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(summaryLine(next.out, "  fragment 1 "), "  fragment 1 (a,b.raw): earlier fragment 1, 2 kept, 0 new, 0 gone");
  const Finished named = runCli({"convert", "-q", "--private", "keep", "--name-map", "Out_fragments.csv", "-o", "share",
                                 "a,b.raw"},
                                dir.path().string());
  EXPECT_NE(named.exitStatus, 0);
  EXPECT_EQ(readFile(dir.path() / "keep/Out_fragments.csv"), "Input Fragment,Fragment Stem,Buses\n1,\"a,b\",2\n");
}

}  // namespace
}  // namespace vavuriv::test

namespace vavuriv::test {
namespace {

// A bus that an edition removes while a device still names it becomes a tie: the name
// map's key of that device keeps naming it by its original number, as the earlier
// edition's did, and the device keeps its name.
TEST(EditionsCli, AKeyNamesATieBusByItsOriginalNumber) {
  TempDir dir;
  std::string north = readFile(sourcePath("examples/north.raw"));
  const std::size_t tertiary = north.find("   104,'NTH TERT 1  '");
  ASSERT_NE(tertiary, std::string::npos);
  writeFile(dir.file("one.raw"), north);
  north.erase(tertiary, north.find('\n', tertiary) + 1 - tertiary);
  fs::create_directories(dir.path() / "two");
  writeFile(dir.path() / "two/one.raw", north);
  const std::vector<std::string> common = {"convert", "-q", "--anonymise", "--keep-bus-order", "--name-map", "names.csv"};
  auto first = common, second = common;
  first.insert(first.end(), {"--private", "keep1", "-o", "share1", "one.raw"});
  second.insert(second.end(), {"--numbers-from", "keep1", "--private", "keep2", "-o", "share2", "two/one.raw"});
  ASSERT_EQ(runCli(first, dir.path().string()).exitStatus, 0);
  const Finished r = runCli(second, dir.path().string());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const std::string row = "transformer,1,\"102 103 104 1\",\"NTH AUTO 1  \",\"T2\"";
  EXPECT_NE(readFile(dir.path() / "keep1/names.csv").find(row), std::string::npos);
  EXPECT_NE(readFile(dir.path() / "keep2/names.csv").find(row), std::string::npos) << readFile(dir.path() / "keep2/names.csv");
  EXPECT_NE(readFile(dir.path() / "keep2/Out_tie_mapper.csv").find("\n1,104,"), std::string::npos);
}

}  // namespace
}  // namespace vavuriv::test

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

// A name and a number (not "T" + ...: GCC 12 warns of an overlap that is none).
std::string generated(const char* prefix, int n) {
  std::string name(prefix);
  name.append(std::to_string(n));
  return name;
}

// A two-winding transformer of version 33, named `name`.
std::string transformerLines(int from, int to, const char* ckt, const char* name) {
  return std::to_string(from) + "," + std::to_string(to) + ",0,'" + ckt + "',1,2,1,0.0,0.0,2,'" + name +
         "',1,1,1.0,0,1.0,0,1.0,0,1.0,''\n0.0,0.1,100.0\n1.0,0.0,0.0,100.0,100.0,100.0,0,0,1.1,0.9,1.1,0.9,33,0,0.0,"
         "0.0,0.0\n1.0,0.0\n";
}

// Buses `numbers` and the transformers `transformers` (version 33).
std::string withTransformers(std::initializer_list<int> numbers, const std::string& transformers) {
  std::string buses;
  for (const int n : numbers) {
    buses += busLine(n, generated("N", n));
  }
  return rawCase({buses, "", "", "", "", transformers});
}

// Version 35: buses 301 and 302 and a named branch between them per name (texts of the name map).
std::string namedBranches(std::initializer_list<const char*> names) {
  const std::string rates = "100,100,100,100,100,100,100,100,100,100,100,100";
  std::string s = "0, 100.0, 35\nT\nT\n0 / END OF SYSTEM-WIDE DATA\n" + busLine(301, "N301") + busLine(302, "N302") +
                  "0\n0\n0\n0\n";
  int ckt = 0;
  for (const char* name : names)
    s += "301,302,'" + std::to_string(++ckt) + "',0.01,0.1,0.0,'" + name + "'," + rates + ",0,0,0,0,1,1,0,1,1\n";
  s += "0\n";
  for (int k = 0; k < 16; ++k) s += "0\n";
  return s + "Q\n";
}

// The rows of an anonymised name map other than the buses': (family, fragment, key,
// original) -> the name given.
using Names = std::map<std::tuple<std::string, int, std::string, std::string>, std::string>;
Names readNames(const fs::path& path) {
  Names names;
  std::istringstream in(readFile(path));
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::size_t a = line.find(','), b = line.find(',', a + 1);
    const std::string family = line.substr(0, a);
    if (family == "bus") continue;
    const std::string rest = line.substr(b + 2, line.size() - b - 3);  // within the outer quotes
    const std::size_t c = rest.find("\",\""), d = rest.find("\",\"", c + 3);
    names[{family, std::stoi(line.substr(a + 1, b - a - 1)), rest.substr(0, c), rest.substr(c + 3, d - c - 3)}] =
        rest.substr(d + 3);
  }
  return names;
}


// Anonymised editions: after an edit (a transformer removed and one added, a fragment
// renamed, a named branch replaced), the kept devices and texts keep the names the earlier
// name map gave them, the new ones follow the largest of their kind, and restore of the
// new edition gives the originals back.
TEST(EditionsCli, KeptDevicesAndTextsKeepTheirGeneratedNames) {
  const struct {
    const char* label;
    std::vector<std::string> options;
  } cases[] = {
      {"file order", {"--keep-bus-order"}},
      {"secret order", {"--seed-file", "seed.txt"}},
      {"joined, secret order", {"--join", "--seed-file", "seed.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("seed.txt"), kSeed);
    fs::create_directories(dir.path() / "one");
    fs::create_directories(dir.path() / "two");
    writeFile(dir.path() / "one/a.raw", withTransformers({101, 102, 103}, transformerLines(101, 102, "1", "GSU A") +
                                                                                transformerLines(102, 103, "1", "AUTO A")));
    writeFile(dir.path() / "one/b.raw", withTransformers({201, 202}, transformerLines(201, 202, "1", "GSU B")));
    writeFile(dir.path() / "one/t.raw", namedBranches({"TIE LINE", "OLD LINE"}));
    writeFile(dir.path() / "two/a.raw", withTransformers({101, 102, 103}, transformerLines(102, 103, "1", "AUTO A") +
                                                                                transformerLines(101, 103, "2", "GSU A2")));
    writeFile(dir.path() / "two/c.raw", withTransformers({201, 202}, transformerLines(201, 202, "1", "GSU B")));
    writeFile(dir.path() / "two/t.raw", namedBranches({"NEW LINE", "TIE LINE"}));
    const auto run = [&](std::vector<std::string> args, const std::vector<std::string>& files) {
      args.insert(args.begin(), {"convert", "-q", "--anonymise", "--output-version", "35", "--name-map", "names.csv"});
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), files.begin(), files.end());
      return runCli(args, dir.path().string());
    };
    const Finished first = run({"--private", "keep1", "-o", "share1"}, {"one/a.raw", "one/b.raw", "one/t.raw"});
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    const Finished second =
        run({"--numbers-from", "keep1", "--private", "keep2", "-o", "share2"}, {"two/a.raw", "two/c.raw", "two/t.raw"});
    ASSERT_EQ(second.exitStatus, 0) << second.err;

    const Names before = readNames(dir.path() / "keep1/names.csv");
    const Names after = readNames(dir.path() / "keep2/names.csv");
    ASSERT_EQ(before.size(), 5u);
    int largest = 0, largestText = 0;
    for (const auto& [key, name] : before) {
      const bool text = std::get<0>(key) == "text";
      int& of = text ? largestText : largest;
      of = std::max(of, std::stoi(name.substr(text ? 4 : 1)));
    }
    EXPECT_EQ(largest, 3);
    EXPECT_EQ(largestText, 2);
    // Kept: the same transformer of the matched fragment, and the same text.
    const auto at = [](const Names& names, const char* family, int fragment, const char* key, const char* original) {
      const auto it = names.find({family, fragment, key, original});
      return it == names.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(at(after, "transformer", 1, "102 103 0 1", "AUTO A"), at(before, "transformer", 1, "102 103 0 1", "AUTO A"));
    EXPECT_EQ(at(after, "text", 3, "branch", "TIE LINE"), at(before, "text", 3, "branch", "TIE LINE"));
    // New: the added transformer, and the renamed fragment's (a new fragment), after the
    // largest in fragment order; the new text after the largest text; the removed
    // transformer's name is given to none.
    EXPECT_EQ(at(after, "transformer", 1, "101 103 0 2", "GSU A2"), generated("T", largest + 1));
    EXPECT_EQ(at(after, "transformer", 2, "201 202 0 1", "GSU B"), generated("T", largest + 2));
    EXPECT_EQ(at(after, "text", 3, "branch", "NEW LINE"), generated("TEXT", largestText + 1));
    EXPECT_EQ(after.size(), 5u);
    const std::string gone = at(before, "transformer", 1, "101 102 0 1", "GSU A");
    for (const auto& [key, name] : after) EXPECT_NE(name, gone);
    EXPECT_EQ(summaryLine(second.out, "Names of the earlier edition"),
              "Names of the earlier edition from keep1/names.csv: 2 kept, 3 new (devices and texts); new names are "
              "numbered after the largest of their kind");

    // The new edition's name map gives the originals back.
    for (const auto& [fragment, originals] :
         {std::pair{1, std::vector<const char*>{"'AUTO A'", "'GSU A2'"}}, {3, {"'TIE LINE'", "'NEW LINE'"}}}) {
      const std::string file = "share2/Out_fragment_" + std::to_string(fragment) + ".raw";
      const Finished restored = runCli({"restore", "--map", "keep2/Out_global_mapper.csv", "--names", "keep2/names.csv",
                                        "--fragment", std::to_string(fragment), file, "-o", "back.raw"},
                                       dir.path().string());
      ASSERT_EQ(restored.exitStatus, 0) << restored.err;
      const std::string back = readFile(dir.path() / "back.raw");
      for (const char* name : originals) EXPECT_NE(back.find(name), std::string::npos) << name << "\n" << back;
    }
  }
}

}  // namespace
}  // namespace vavuriv::test

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

// The earlier name map is the first of DIR's CSV files with its header, or --names-from
// FILE; without one the summary says the names are generated afresh. A FILE that is no
// anonymised name map of the earlier run is refused naming the file and line, and one
// given without --numbers-from or --anonymise is a usage error.
TEST(EditionsCli, TheEarlierNameMapIsFoundInTheFolderOrNamed) {
  TempDir dir;
  writeFile(dir.file("a.raw"), withTransformers({101, 102, 103}, transformerLines(101, 102, "1", "GSU A") +
                                                                     transformerLines(102, 103, "1", "AUTO A")));
  const std::string elsewhere = (dir.path() / "elsewhere.csv").string();
  const std::vector<std::string> anonymised = {"convert", "-q", "--anonymise", "--keep-bus-order"};
  const auto convert = [&](std::vector<std::string> args) {
    args.insert(args.begin(), anonymised.begin(), anonymised.end());
    args.push_back("a.raw");
    return runCli(args, dir.path().string());
  };
  ASSERT_EQ(convert({"--private", "keep", "--name-map", elsewhere, "-o", "share"}).exitStatus, 0);
  // The earlier edition's names are T1 (GSU A) and T2 (AUTO A); this one loses GSU A.
  writeFile(dir.file("a.raw"), withTransformers({101, 102, 103}, transformerLines(102, 103, "1", "AUTO A")));
  const Finished afresh = convert({"--numbers-from", "keep", "--private", "keep2", "--name-map", "names.csv", "-o", "s2"});
  ASSERT_EQ(afresh.exitStatus, 0) << afresh.err;
  EXPECT_EQ(summaryLine(afresh.out, "No name map"),
            "No name map of the earlier edition in keep (--names-from FILE): device and text names (T<n>, ..., TEXT<n>) "
            "are generated afresh");
  EXPECT_NE(readFile(dir.path() / "keep2/names.csv").find("\"AUTO A\",\"T1\""), std::string::npos);

  const Finished named = convert({"--numbers-from", "keep", "--names-from", elsewhere, "--private", "keep3",
                                  "--name-map", "names.csv", "-o", "s3"});
  ASSERT_EQ(named.exitStatus, 0) << named.err;
  EXPECT_NE(readFile(dir.path() / "keep3/names.csv").find("\"AUTO A\",\"T2\""), std::string::npos);
  EXPECT_EQ(summaryLine(named.out, "Names of the earlier edition"),
            "Names of the earlier edition from " + elsewhere +
                ": 1 kept, 0 new (devices and texts); new names are numbered after the largest of their kind");
  // keep3 holds the map of its own run, found by its header among the CSV files.
  const Finished found = convert({"--numbers-from", "keep3", "--private", "keep4", "--name-map", "names.csv", "-o", "s4"});
  ASSERT_EQ(found.exitStatus, 0) << found.err;
  EXPECT_NE(found.out.find("Names of the earlier edition from keep3/names.csv: 1 kept, 0 new"), std::string::npos)
      << found.out;
  EXPECT_NE(readFile(dir.path() / "keep4/names.csv").find("\"AUTO A\",\"T2\""), std::string::npos);

  const std::string header = "Family,Input Fragment,Key,Original Name,New Name\n";
  const struct {
    const char* label;
    std::string map;
    std::string message;
  } refused[] = {
      {"a plain run's", "Input Fragment,Original Bus Number,Original Bus Name,New Assigned Bus Number\n1,101,\"N101\",10000\n",
       "bad.csv: a plain conversion's name map (bus names alone)"},
      {"not a name map", "Input Fragment,Fragment Stem,Buses\n1,a,3\n", "bad.csv: line 1: not the header of a name map"},
      {"another run's buses", header + "bus,1,\"101\",\"N101\",\"BUS10007\"\n",
       "bad.csv: line 2: bus 101 of fragment 1 is BUS10007, and keep/Out_global_mapper.csv numbers it 10000"},
      {"an older run's (a number of the table no bus is named after)",
       header + "bus,1,\"101\",\"N101\",\"BUS10000\"\nbus,1,\"102\",\"N102\",\"BUS10001\"\n",
       "bad.csv: no bus is named BUS10002, the number keep/Out_global_mapper.csv gives bus 103 of fragment 1 on line 4"},
      {"a fragment the earlier run did not have", header + "transformer,2,\"101 102 0 1\",\"X\",\"T9\"\n",
       "bad.csv: line 2: fragment 2 is not in keep/Out_fragments.csv"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    writeFile(dir.file("bad.csv"), c.map);
    const Finished r = convert({"--numbers-from", "keep", "--names-from", "bad.csv", "-o", "refused"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("--names-from bad.csv: " + c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "refused"));
  }
  // Found in DIR, an older run's map is refused too, and the message says what to do.
  writeFile(dir.path() / "keep/older.csv", header + "bus,1,\"101\",\"N101\",\"BUS10000\"\n");
  const Finished older = convert({"--numbers-from", "keep", "-o", "refused"});
  EXPECT_EQ(older.exitStatus, 1);
  EXPECT_NE(older.err.find("--numbers-from keep: keep/older.csv: no bus is named BUS10001"), std::string::npos)
      << older.err;
  EXPECT_NE(older.err.find("without a name map in DIR the names are generated afresh)"), std::string::npos) << older.err;
  fs::remove(dir.path() / "keep/older.csv");
  const Finished noEdition = convert({"--names-from", elsewhere, "-o", "refused"});
  EXPECT_EQ(noEdition.exitStatus, 2);
  EXPECT_NE(noEdition.err.find("--names-from goes with --numbers-from DIR"), std::string::npos) << noEdition.err;
  const Finished plain = runCli({"convert", "-q", "--numbers-from", "keep", "--names-from", elsewhere, "a.raw"},
                                dir.path().string());
  EXPECT_EQ(plain.exitStatus, 2);
  EXPECT_NE(plain.err.find("--names-from goes with --anonymise"), std::string::npos) << plain.err;
  EXPECT_FALSE(fs::exists(dir.path() / "refused"));
}

}  // namespace
}  // namespace vavuriv::test
