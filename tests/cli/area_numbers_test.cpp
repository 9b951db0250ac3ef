// `vavuriv convert --renumber-areas` (the default under --anonymise) and its area table,
// `vavuriv restore` putting the original area, zone and owner numbers back, and the
// summary's line on area numbers that fragments share when they are kept.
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

constexpr int kArea = 6;

// Buses `base`+1 and +2 in area 1, zone 1, owner 1, whose area, zone and owner records are
// named `name`.
std::string fragment(int base, const std::string& name, const std::string& zoneName = {}) {
  return rawCase({busLine(base + 1) + busLine(base + 2), loadLine(base + 2), "", "", branchLine(base + 1, base + 2), "",
                  "1," + std::to_string(base + 1) + ",0.0,10.0,'" + name + "'\n", "", "", "", "", "",
                  "1,'" + (zoneName.empty() ? name : zoneName) + "'\n", "", "1,'" + name + "'\n"});
}

Finished convert(const TempDir& dir, const std::vector<std::string>& texts, std::vector<std::string> args) {
  args.insert(args.begin(), {"convert", "-q"});
  args.insert(args.end(), {"-o", "out"});
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const std::string name = std::string(1, static_cast<char>('a' + k)) + ".raw";
    writeFile(dir.file(name), texts[k]);
    args.push_back(name);
  }
  return runCli(args, dir.path().string());
}

std::string summaryLine(const std::string& out, const std::string& start) {
  const std::size_t at = out.find(start);
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

// Kept numbers: the summary tells the numbers fragments share with different records;
// records alike, a joined run (one plan) and a renumbered run say nothing of it.
TEST(AreaNumbersCli, SharedNumbersWithDifferentRecordsAreTold) {
  struct Case {
    const char* label;
    std::vector<std::string> texts;
    std::vector<std::string> options;
    std::string areas, zones, owners;  // the lines, empty: none
  };
  const std::string tail = ": readers merge them; --renumber-areas gives each its own";
  const Case cases[] = {
      {"different names", {fragment(100, "NORTH"), fragment(200, "SOUTH", "NORTH")}, {},
       "Areas shared by number between fragments with different records: 1 (1)" + tail, "",
       "Owners shared by number between fragments with different records: 1 (1)" + tail},
      {"records alike (the same slack bus too)", {fragment(100, "ONE"), fragment(100, "ONE")}, {}, "", "", ""},
      {"another slack bus", {fragment(100, "ONE"), fragment(200, "ONE")}, {},
       "Areas shared by number between fragments with different records: 1 (1)" + tail, "", ""},
      {"renumbered", {fragment(100, "NORTH"), fragment(200, "SOUTH")}, {"--renumber-areas"}, "", "", ""},
      {"anonymised, numbers kept", {fragment(100, "NORTH"), fragment(200, "SOUTH")},
       {"--anonymise", "--keep-area-numbers"},
       "Areas shared by number between fragments with different records: 1 (1)" + tail,
       "Zones shared by number between fragments with different records: 1 (1)" + tail,
       "Owners shared by number between fragments with different records: 1 (1)" + tail},
      {"joined", {fragment(100, "NORTH"), fragment(101, "SOUTH")}, {"--join"}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const Finished r = convert(dir, c.texts, c.options);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(summaryLine(r.out, "Areas shared"), c.areas) << r.out;
    EXPECT_EQ(summaryLine(r.out, "Zones shared"), c.zones) << r.out;
    EXPECT_EQ(summaryLine(r.out, "Owners shared"), c.owners) << r.out;
  }
}

// Under --anonymise the areas are renumbered unless --keep-area-numbers; --renumber-areas
// renumbers without --anonymise. The area table lies beside the bus-number table, and
// restore finds it there (or takes --areas) and puts the originals back.
TEST(AreaNumbersCli, RenumberedWhereAskedAndRestoredFromTheTableBesideTheMap) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    bool renumbered;
    std::string southArea;  // the second fragment's area record as written
  };
  const Case cases[] = {
      {"plain", {}, false, "1,\t10002,\t0.000000,\t10.000000,\t'SOUTH'"},
      {"renumbered", {"--renumber-areas"}, true, "2,\t10002,\t0.000000,\t10.000000,\t'SOUTH'"},
      {"anonymised", {"--anonymise", "--private", "keep", "--keep-bus-order"}, true,
       "2,\t10002,\t0.000000,\t10.000000,\t'AREA2'"},
      {"anonymised, numbers kept", {"--anonymise", "--keep-area-numbers", "--keep-bus-order"}, false,
       "1,\t10002,\t0.000000,\t10.000000,\t'AREA1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const Finished r = convert(dir, {fragment(100, "NORTH"), fragment(200, "SOUTH")}, c.options);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const fs::path keep = dir.path() / (c.options.size() > 1 && c.options[1] == "--private" ? "keep" : "out");
    EXPECT_EQ(fs::exists(keep / "Out_area_mapper.csv"), c.renumbered);
    // Anonymised files carry no stem.
    const bool anonymised = std::find(c.options.begin(), c.options.end(), "--anonymise") != c.options.end();
    const std::string second = anonymised ? "out/Out_fragment_2.raw" : "out/Out_fragment_2_b.raw";
    EXPECT_EQ(writtenSection(readFile(dir.path() / second), kArea).at(0), c.southArea);
    if (!c.renumbered) continue;
    EXPECT_EQ(readFile(keep / "Out_area_mapper.csv"),
              "Input Fragment, Kind, Original Number, New Assigned Number\n"
              "1,area,1,1\n1,zone,1,1\n1,owner,1,1\n2,area,1,2\n2,zone,1,2\n2,owner,1,2\n");
    EXPECT_EQ((fs::status(keep / "Out_area_mapper.csv").permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(r.out.find("  " + (keep / "Out_area_mapper.csv").lexically_relative(dir.path()).string() + "\n"),
              std::string::npos)
        << r.out;
    // Found beside the table, or named; either way fragment 2's file comes back whole.
    const std::string table = (keep / "Out_global_mapper.csv").lexically_relative(dir.path()).string();
    for (const bool named : {false, true}) {
      std::vector<std::string> args{"restore", "--map", table, "--fragment", "2", second, "-o", "back.raw"};
      if (named) args.insert(args.begin() + 1, {"--areas", (keep / "Out_area_mapper.csv").string()});
      const Finished back = runCli(args, dir.path().string());
      ASSERT_EQ(back.exitStatus, 0) << back.err;
      EXPECT_NE(back.out.find("area, zone and owner numbers put back"), std::string::npos) << back.out;
      const std::string restored = readFile(dir.path() / "back.raw");
      EXPECT_EQ(writtenField(writtenSection(restored, kArea).at(0), 0), "1");
      EXPECT_EQ(writtenField(writtenSection(restored, 0).at(0), 4), "1");  // the bus's area
    }
  }
}

TEST(AreaNumbersCli, OptionsThatContradictAndTooManyAreasAreRefused) {
  TempDir dir;
  const Finished both = convert(dir, {fragment(100, "A")}, {"--renumber-areas", "--keep-area-numbers"});
  EXPECT_EQ(both.exitStatus, 2);
  EXPECT_NE(both.err.find("--renumber-areas and --keep-area-numbers ask for opposite things"), std::string::npos);

  // 10000 buses, each in an area of its own: one more area than a plan has numbers.
  std::string buses;
  for (int n = 1; n <= 10000; ++n)
    buses += std::to_string(n) + ",'B',138.0,1," + std::to_string(n) + ",1,1,1.0,0.0,1.1,0.9,1.1,0.9\n";
  const Finished many = convert(dir, {rawCase({buses})}, {"--renumber-areas"});
  EXPECT_EQ(many.exitStatus, 1);
  EXPECT_EQ(many.err.substr(many.err.find("vavuriv: ")),
            "vavuriv: fragment 1 (10000 areas) would need area numbers beyond 9999: the fragments have more areas "
            "than one case can number; convert fewer fragments together, or keep their numbers "
            "(--keep-area-numbers); nothing was written\n");
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "Out_combo.raw"));
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "Out_area_mapper.csv"));
}

// The area table is a private file: no output of another kind replaces it, and restore
// refuses one that is not one, naming the file and line.
TEST(AreaNumbersCli, TheAreaTableIsNeverReplacedAndABadOneIsRefused) {
  TempDir dir;
  ASSERT_EQ(convert(dir, {fragment(100, "A")}, {"--renumber-areas"}).exitStatus, 0);
  const Finished over = convert(dir, {fragment(100, "A")}, {"--name-map", "out/Out_area_mapper.csv"});
  EXPECT_EQ(over.exitStatus, 1);
  EXPECT_NE(over.err.find("holds an area table, which the name map never replaces"), std::string::npos) << over.err;
  // A later run that renumbers nothing leaves it, and says that restore would take it.
  const Finished later = convert(dir, {fragment(100, "A")}, {});
  EXPECT_EQ(later.exitStatus, 0);
  EXPECT_NE(later.err.find("out/Out_area_mapper.csv is an earlier run's area table"), std::string::npos) << later.err;
  ASSERT_EQ(convert(dir, {fragment(100, "A")}, {"--renumber-areas"}).exitStatus, 0);

  struct Case {
    const char* label;
    std::string table;
    std::string why;
  };
  const Case cases[] = {
      {"another header", "Input Fragment, Original Bus Number, New Assigned Bus Number\n",
       "line 1: not the header of an area table"},
      {"a kind of no plan", "Input Fragment, Kind, Original Number, New Assigned Number\n1,region,1,1\n",
       "line 2: not a row of fragment, kind (area, zone or owner), original number and new number"},
      {"a new number beyond 9999", "Input Fragment, Kind, Original Number, New Assigned Number\n1,area,1,10000\n",
       "line 2: the numbers of an area table are from 1 (new ones to 9999): 1, 10000"},
      {"one new number for two areas",
       "Input Fragment, Kind, Original Number, New Assigned Number\n1,area,1,1\n2,area,5,1\n",
       "line 3: new area 1 is 1 on line 2 and 5 here: a new number is one area of the conversion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(dir.file("areas.csv"), c.table);
    const Finished r = runCli({"restore", "--map", "out/Out_global_mapper.csv", "--areas", "areas.csv", "--fragment",
                               "1", "out/Out_fragment_1_a.raw", "-o", "back.raw"},
                              dir.path().string());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("areas.csv: " + c.why), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "back.raw"));
  }
}

}  // namespace
}  // namespace vavuriv::test
