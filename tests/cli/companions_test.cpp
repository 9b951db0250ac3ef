// `vavuriv convert --dyr FILE --seq FILE`: a fragment's dynamics and sequence files
// renumbered with it by the same table, its own and the combined ones, joined,
// anonymised and restored; the real cases with their companions, and the pairing and
// failures of the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/child_process.h"
#include "cli/fragments.h"
#include "raw/dyr.h"
#include "raw/seq.h"
#include "support/split.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSeed = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";

fs::path companionCorpus() { return fs::path(sourcePath("..")) / "shared" / "corpus-versions" / "dyr"; }

// Of a joined or single-fragment run: new number -> original.
std::map<int, int> backOf(const Table& t) {
  std::map<int, int> back;
  for (const auto& [key, renumbered] : t) back.emplace(renumbered, key.second);
  return back;
}

Reporter& quiet() {
  static Reporter r([](std::string_view) {});
  return r;
}

// A record's fields, each bus field as `busText` gives it (the number it names in the
// numbering compared), the others as written.
using Fields = std::vector<std::string>;
template <class BusText>
Fields fieldsOf(std::string_view text, const DyrRecord& r, BusText busText) {
  Fields out;
  for (const std::string_view f : dyrFields(text, r)) {
    const std::size_t at = static_cast<std::size_t>(f.data() - text.data());
    const auto bus = std::find_if(r.buses.begin(), r.buses.end(), [&](const DyrBusField& b) {
      return b.span.offset <= at && at < b.span.offset + b.span.length;
    });
    out.push_back(bus != r.buses.end() ? busText(bus->number) : std::string(f));
  }
  return out;
}

// Every record of a dynamics text with its bus fields back on original numbers.
std::multiset<Fields> originalRecords(const std::string& text, const std::map<int, int>& back) {
  const DyrReading reading = readDyr(text, "out.dyr", quiet());
  std::multiset<Fields> records;
  for (const DyrRecord& r : reading.records)
    records.insert(fieldsOf(text, r, [&](int n) {
      if (n == 0) return std::string("0");
      const auto it = back.find(n < 0 ? -n : n);
      const int m = it == back.end() ? n : (n < 0 ? -it->second : it->second);
      return std::to_string(m);
    }));
  return records;
}
std::multiset<Fields> asReadRecords(const std::string& text) {
  const DyrReading reading = readDyr(text, "in.dyr", quiet());
  std::multiset<Fields> records;
  for (const DyrRecord& r : reading.records) records.insert(fieldsOf(text, r, [](int n) { return std::to_string(n); }));
  return records;
}

std::string generatorLine(int bus, std::string_view id = "1") {
  return std::to_string(bus) + ",'" + std::string(id) +
         "',100.0,0.0,999.0,-999.0,1.0,0,100.0,0.0,1.0,0.0,0.0,1.0,1,100.0,999.0,0.0,1,1.0\n";
}

constexpr const char* kGenrou = "'GENROU' 1 6.0 0.033 0.535 0.078 3.3333 0.0 1.72 1.66 0.23 0.378 0.1709 0.1 0.0 0.0 /";

// Every real case with its companions: each record renumbered through the table (model,
// id and every other field as read), the same count of records, no record that names
// nothing of the case, and restored byte for byte.
TEST(CompanionsCli, RealCasesRenumberedFieldForFieldAndRestoredByteForByte) {
  struct Case {
    fs::path folder;
    const char* stem;
    bool seq;
    // What restoring adds to a sequence file that stops short (IEEE9.seq ends without its
    // last section's end, "Q" and a line end).
    const char* completion;
  };
  const fs::path examples = sourcePath("examples");
  std::vector<Case> cases{{examples, "north", true, ""}, {examples, "south", false, ""}, {examples, "east", false, ""}};
  if (test::exists(companionCorpus())) {
    cases.push_back({companionCorpus(), "IEEE9", true, "\n0 / END OF NON CONVENTIONAL SOURCE FAULT CONTRIBUTION DATA\nQ\n"});
    for (const char* stem : {"N44_BC", "ieee14", "kundur-twoarea_v33"}) cases.push_back({companionCorpus(), stem, false, ""});
  } else {
    std::printf("%s is absent (../shared beside the clone): the examples alone\n", companionCorpus().string().c_str());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    TempDir dir;
    const fs::path in = c.folder / c.stem;
    std::vector<std::string> args{"convert", "-q", "-o", "out", in.string() + ".raw", "--dyr", in.string() + ".dyr"};
    if (c.seq) args.insert(args.end(), {"--seq", in.string() + ".seq"});
    const Finished run = runCli(args, dir.path().string());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.find("nothing of the case"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("from another run"), std::string::npos) << run.out;
    const Table table = readTable(dir.path() / "out/Out_global_mapper.csv");
    const std::string input = readFile(in.string() + ".dyr");
    const std::string output = readFile(dir.path() / ("out/Out_fragment_1_" + std::string(c.stem) + ".dyr"));
    const DyrReading a = readDyr(input, "in", quiet()), b = readDyr(output, "out", quiet());
    ASSERT_EQ(a.records.size(), b.records.size());
    std::size_t buses = 0;
    for (std::size_t k = 0; k < a.records.size(); ++k) {
      const DyrRecord& r = a.records[k];
      EXPECT_EQ(r.model, b.records[k].model);
      EXPECT_EQ(r.id, b.records[k].id);
      const Fields expected = fieldsOf(input, r, [&](int n) {
        if (n == 0) return std::string("0");
        const auto it = table.find({1, n < 0 ? -n : n});
        return it == table.end() ? std::to_string(n) : std::to_string(n < 0 ? -it->second : it->second);
      });
      EXPECT_EQ(expected, fieldsOf(output, b.records[k], [](int n) { return std::to_string(n); })) << "line " << r.line;
      buses += r.buses.size();
    }
    EXPECT_GT(buses, a.records.size() / 2);
    const Finished restore = runCli({"restore", "--map", "out/Out_global_mapper.csv", "--fragment", "1",
                                     "out/Out_fragment_1_" + std::string(c.stem) + ".dyr", "-o", "back.dyr"},
                                    dir.path().string());
    ASSERT_EQ(restore.exitStatus, 0) << restore.err;
    EXPECT_EQ(readFile(dir.path() / "back.dyr"), input);
    // The combined file of one fragment holds its records.
    EXPECT_EQ(asReadRecords(readFile(dir.path() / "out/Out_combo.dyr")), asReadRecords(output));
    if (!c.seq) continue;
    const std::string seqIn = readFile(in.string() + ".seq");
    const std::string seqOut = readFile(dir.path() / ("out/Out_fragment_1_" + std::string(c.stem) + ".seq"));
    const SeqReading s = readSeq(seqIn, "in", quiet()), t = readSeq(seqOut, "out", quiet());
    ASSERT_EQ(s.records.size(), t.records.size());
    for (std::size_t k = 0; k < s.records.size(); ++k) {
      ASSERT_EQ(s.records[k].busCount, t.records[k].busCount);
      for (std::size_t j = 0; j < s.records[k].busCount; ++j) {
        const int n = s.records[k].buses[j].number;
        EXPECT_EQ(t.records[k].buses[j].number, n == 0 ? 0 : table.at({1, n < 0 ? -n : n}) * (n < 0 ? -1 : 1));
      }
    }
    const Finished seqBack = runCli({"restore", "--map", "out/Out_global_mapper.csv", "--fragment", "1",
                                     "out/Out_fragment_1_" + std::string(c.stem) + ".seq", "-o", "back.seq"},
                                    dir.path().string());
    ASSERT_EQ(seqBack.exitStatus, 0) << seqBack.err;
    EXPECT_EQ(readFile(dir.path() / "back.seq"), seqIn + c.completion);
  }
}

// Stale dynamics data: a machine on a bus the case lacks and one the case's generator
// list lacks are listed with their lines; the first keeps its number, the second is
// renumbered.
TEST(CompanionsCli, RecordsNamingNothingOfTheCaseAreListed) {
  TempDir dir;
  writeFile(dir.path() / "a.raw", rawCase({busLines({1, 2}), "", "", generatorLine(1)}));
  writeFile(dir.path() / "a.dyr", std::string("1 ") + kGenrou + "\n99 " + kGenrou + "\n2 " + kGenrou + "\n");
  const Finished run = runCli({"convert", "-q", "-o", "out", "a.raw", "--dyr", "a.dyr"}, dir.path().string());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("a.dyr:2: GENROU names bus 99"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("a.dyr:3: GENROU names machine '1' at bus 2"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("2 records name nothing of the case"), std::string::npos) << run.out;
  const std::string out = readFile(dir.path() / "out/Out_fragment_1_a.dyr");
  EXPECT_EQ(out, std::string("10000 ") + kGenrou + "\n99 " + kGenrou + "\n10001 " + kGenrou + "\n");
}

// A network split in two along bus 3 with its dynamics data split alongside: joined, the
// combined dynamics file is the whole network's, renumbered (compared on the original
// numbers); the copies of bus 3's machine and the system-wide load model are kept once.
TEST(CompanionsCli, JoinedFragmentsGiveTheWholeNetworksDynamics) {
  TempDir dir;
  const std::string west = std::string("1 ") + kGenrou + "\n3 " + kGenrou +
                           "\n1 'IEEEST' 1 1 3 0 0 0 0 1 1 0.0 0.0 0.0 0.0 10.0 0.0 0.0 0.0 0.0 0.0 /\n" +
                           "0 'IEELAL' * 0.4 0.0 0.6 0.4 0.0 0.6 2.0 -1.8 2.0 /\n";
  const std::string east = std::string("3 ") + kGenrou + "\n5 " + kGenrou +
                           "\n0 'IEELAL' * 0.4 0.0 0.6 0.4 0.0 0.6 2.0 -1.8 2.0 /\n";
  writeFile(dir.path() / "west.raw",
            rawCase({busLines({1, 2, 3}), "", "", generatorLine(1) + generatorLine(3), branchLine(1, 2) + branchLine(2, 3)}));
  writeFile(dir.path() / "east.raw",
            rawCase({busLines({3, 4, 5}), "", "", generatorLine(3) + generatorLine(5), branchLine(3, 4) + branchLine(4, 5)}));
  writeFile(dir.path() / "whole.raw", rawCase({busLines({1, 2, 3, 4, 5}), "", "",
                                               generatorLine(1) + generatorLine(3) + generatorLine(5),
                                               branchLine(1, 2) + branchLine(2, 3) + branchLine(3, 4) + branchLine(4, 5)}));
  writeFile(dir.path() / "west.dyr", west);
  writeFile(dir.path() / "east.dyr", east);
  const auto seq = [](int a, int b, const char* x) {
    return "0, 33 / seq\n" + std::to_string(a) + ", '1', 0.0, 0.2, 0.2, 0.2, 0.0, 0.2, 0.0, 0.2\n" + std::to_string(b) +
           ", '1', 0.0, " + x + ", 0.2, 0.2, 0.0, 0.2, 0.0, 0.2\n0\n0\n0\n0\n0\n0\n0\n0\n0\nQ\n";
  };
  writeFile(dir.path() / "west.seq", seq(1, 3, "0.2"));
  writeFile(dir.path() / "east.seq", seq(5, 3, "0.3"));
  writeFile(dir.path() / "whole.dyr", std::string("1 ") + kGenrou + "\n3 " + kGenrou + "\n5 " + kGenrou +
                                          "\n1 'IEEEST' 1 1 3 0 0 0 0 1 1 0.0 0.0 0.0 0.0 10.0 0.0 0.0 0.0 0.0 0.0 /\n" +
                                          "0 'IEELAL' * 0.4 0.0 0.6 0.4 0.0 0.6 2.0 -1.8 2.0 /\n");
  const Finished joined = runCli({"convert", "-q", "--join", "-o", "joined", "west.raw", "east.raw", "--dyr",
                                  "west.dyr", "--dyr", "east.dyr", "--seq", "west.seq", "--seq", "east.seq"},
                                 dir.path().string());
  ASSERT_EQ(joined.exitStatus, 0) << joined.err;
  const Finished whole =
      runCli({"convert", "-q", "-o", "whole", "whole.raw", "--dyr", "whole.dyr"}, dir.path().string());
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  EXPECT_EQ(originalRecords(readFile(dir.path() / "joined/Out_combo.dyr"),
                            backOf(readTable(dir.path() / "joined/Out_global_mapper.csv"))),
            originalRecords(readFile(dir.path() / "whole/Out_combo.dyr"),
                            backOf(readTable(dir.path() / "whole/Out_global_mapper.csv"))));
  // Bus 3's machine of the sequence files too, whose copies differ.
  EXPECT_NE(joined.out.find("The combined files hold 3 records once"), std::string::npos) << joined.out;
  EXPECT_NE(joined.out.find("1 copy differs from the first, which is kept:\n    east.seq: line 3: its record differs "
                            "from that of west.seq: line 3; the first is kept"),
            std::string::npos)
      << joined.out;
  EXPECT_EQ(readSeq(readFile(dir.path() / "joined/Out_combo.seq"), "combo", quiet()).records.size(), 3u);
  // Each fragment's own file holds its own records, bus 3 on its one new number.
  const Table t = readTable(dir.path() / "joined/Out_global_mapper.csv");
  EXPECT_EQ(readFile(dir.path() / "joined/Out_fragment_2_east.dyr").substr(0, 6), std::to_string(t.at({1, 3})) + " ");
}

// Real cases cut by area with their dynamics data cut alongside (each record to the
// fragment of its bus, the whole system's models to every fragment, a record keyed by a
// text to the first): joined, the combined
// dynamics file is the whole case's renumbered, compared on the original numbers.
TEST(CompanionsCli, CasesSplitByAreaJoinToTheWholeCasesDynamics) {
  if (!test::exists(companionCorpus())) GTEST_SKIP() << companionCorpus() << " is absent (../shared beside the clone)";
  for (const char* stem : {"N44_BC", "kundur-twoarea_v33", "ieee14"}) {
    SCOPED_TRACE(stem);
    TempDir dir;
    const fs::path in = companionCorpus() / stem;
    const SplitCase split = splitByArea(readFile(in.string() + ".raw"), SplitLayout::oneSide, CaseForm::complete);
    ASSERT_TRUE(split.refusal.empty()) << split.refusal;
    ASSERT_GE(split.fragments.size(), 2u);
    const std::string dyr = readFile(in.string() + ".dyr");
    const DyrReading reading = readDyr(dyr, "in", quiet());
    std::vector<std::string> parts(split.fragments.size());
    std::vector<std::vector<int>> buses;
    for (const std::string& f : split.fragments) buses.push_back(busNumbersOf(f));
    for (const DyrRecord& r : reading.records) {
      const std::string_view text = std::string_view(dyr).substr(r.begin, r.end - r.begin);
      bool placed = false;
      for (std::size_t k = 0; k < parts.size(); ++k)
        if (r.key != DyrKey::bus || (r.firstFieldIsText && k == 0) ||
            std::binary_search(buses[k].begin(), buses[k].end(), r.number)) {
          parts[k] += text;
          if (text.back() != '\n') parts[k] += '\n';  // the file's last record
          placed = true;
          if (r.key == DyrKey::bus) break;
        }
      ASSERT_TRUE(placed) << r.line;
    }
    std::vector<std::string> args{"convert", "-q", "--join", "--complete", "-o", "joined"};
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string name = "area" + std::to_string(split.areas[k]);
      writeFile(dir.path() / (name + ".raw"), split.fragments[k]);
      writeFile(dir.path() / (name + ".dyr"), parts[k]);
      args.insert(args.end(), {name + ".raw", "--dyr", name + ".dyr"});
    }
    const Finished joined = runCli(args, dir.path().string());
    ASSERT_EQ(joined.exitStatus, 0) << joined.err;
    const Finished whole = runCli({"convert", "-q", "--complete", "-o", "whole", in.string() + ".raw", "--dyr",
                                   in.string() + ".dyr"},
                                  dir.path().string());
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    EXPECT_EQ(originalRecords(readFile(dir.path() / "joined/Out_combo.dyr"),
                              backOf(readTable(dir.path() / "joined/Out_global_mapper.csv"))),
              originalRecords(readFile(dir.path() / "whole/Out_combo.dyr"),
                              backOf(readTable(dir.path() / "whole/Out_global_mapper.csv"))));
  }
}

// Anonymised: the file is named after its fragment's number, its comments are dropped,
// its records follow the new numbers, the area model follows the area renumbering; a
// model whose parameters are not known keeps the file from being written unless asked;
// restored from the private files it gives every record back.
TEST(CompanionsCli, AnonymisedCompanionsTellNothingAndRestore) {
  TempDir dir;
  writeFile(dir.file("seed.txt"), kSeed);
  writeFile(dir.path() / "plant.raw",
            rawCase({busLines({101, 102, 103}), loadLine(103), "", generatorLine(101) + generatorLine(102),
                     branchLine(101, 103) + branchLine(102, 103)}));
  const std::string known = std::string("// PLANT NORTH dynamics, owner's notes\n") + "102 " + kGenrou +
                            " machine of PLANT NORTH\n101 " + kGenrou + "\n" +
                            "101 'IEEEST' 1 1 103 0 0 0 0 1 1 0.0 0.0 0.0 0.0 10.0 0.0 0.0 0.0 0.0 0.0 /\n" +
                            "1 'CIM5AR' 1 0.5 0.1 0.05 3.0 0.1 0.1 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 /\n";
  writeFile(dir.path() / "plant.dyr", known);
  writeFile(dir.path() / "user.dyr", known + "103 'USRMDL' 1 'NORTHMDL' 1 0 2 0 0 0 101 102 /\n");
  const auto convert = [&](const std::string& dyr, std::vector<std::string> more) {
    std::vector<std::string> args{"convert", "-q", "--anonymise", "--seed-file", "seed.txt", "--private", "keep",
                                  "--name-map", "names.csv", "-o", "share", "plant.raw", "--dyr", "1=" + dyr};
    args.insert(args.end(), more.begin(), more.end());
    return runCli(args, dir.path().string());
  };
  const Finished run = convert("plant.dyr", {});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string shared = readFile(dir.path() / "share/Out_fragment_1.dyr");
  EXPECT_EQ(shared.find("PLANT"), std::string::npos) << shared;
  EXPECT_EQ(shared.find("//"), std::string::npos) << shared;
  const DyrReading reading = readDyr(shared, "share", quiet());
  ASSERT_EQ(reading.records.size(), 4u);
  std::vector<int> order;
  for (const DyrRecord& r : reading.records) {
    for (const DyrBusField& b : r.buses) EXPECT_GE(b.number, 10000) << r.line;
    if (r.key == DyrKey::bus) order.push_back(r.number);
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // The area model's first field: the area's new number.
  const std::string areas = readFile(dir.path() / "keep/Out_area_mapper.csv");
  const std::size_t row = areas.find("\n1,area,1,");
  ASSERT_NE(row, std::string::npos) << areas;
  EXPECT_EQ(reading.records.back().number, std::stoi(areas.substr(row + 10)));

  const Finished back = runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv",
                                "--areas", "keep/Out_area_mapper.csv", "--fragment", "1", "share/Out_fragment_1.dyr",
                                "-o", "keep/back.dyr"},
                               dir.path().string());
  ASSERT_EQ(back.exitStatus, 0) << back.err;
  EXPECT_EQ(asReadRecords(readFile(dir.path() / "keep/back.dyr")), asReadRecords(known));

  const Finished refused = convert("user.dyr", {});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("user.dyr holds models whose parameters are not known (USRMDL)"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(test::exists(dir.path() / "share/Out_fragment_1.raw"));
  const Finished kept = convert("user.dyr", {"--keep-unknown-models"});
  EXPECT_EQ(kept.exitStatus, 0) << kept.err;
  EXPECT_NE(readFile(dir.path() / "share/Out_fragment_1.dyr").find("'USRMDL'"), std::string::npos);
}

// A DC line's model is keyed by the line's name: anonymised it takes the name the case's
// outputs give the line, and restore puts the original back; a sequence file written
// in version 35 reads back as one; a file restored as what --as says.
TEST(CompanionsCli, DeviceNamesFollowTheNameMapAndVersionsTheOutputs) {
  TempDir dir;
  writeFile(dir.file("seed.txt"), kSeed);
  writeFile(dir.path() / "grid.raw", readFile(sourcePath("fuzz/seeds/every_section.raw")));
  const std::string dyr = "101 " + std::string(kGenrou) + "\n'DC 1' 'CDC4T' 1 0.1 0.2 0.3 /\n";
  writeFile(dir.path() / "grid.dyr", dyr);
  writeFile(dir.path() / "grid.seq", "0, 33 / test\n101, '1', 0.0, 0.2, 0.2, 0.2, 0.0, 0.2, 0.0, 0.2\n0 / END\nQ\n");
  const Finished run = runCli({"convert", "-q", "--complete", "--anonymise", "--seed-file", "seed.txt", "--private",
                               "keep", "--name-map", "names.csv", "--output-version", "35", "-o", "share", "grid.raw",
                               "--dyr", "grid.dyr", "--seq", "grid.seq"},
                              dir.path().string());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string shared = readFile(dir.path() / "share/Out_fragment_1.dyr");
  EXPECT_EQ(shared.find("DC 1"), std::string::npos) << shared;
  EXPECT_NE(shared.find("'DC1' 'CDC4T'"), std::string::npos) << shared;
  EXPECT_EQ(readSeq(readFile(dir.path() / "share/Out_fragment_1.seq"), "out", quiet()).version, 35);
  EXPECT_NE(run.out.find("2 records, 1 bus field renumbered, 1 device name replaced, comments left out"),
            std::string::npos)
      << run.out;
  fs::copy_file(dir.path() / "share/Out_fragment_1.dyr", dir.path() / "share/dynamics.txt");
  const Finished back = runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv",
                                "--fragment", "1", "--as", "dyr", "share/dynamics.txt", "-o", "keep/back.dyr"},
                               dir.path().string());
  ASSERT_EQ(back.exitStatus, 0) << back.err;
  EXPECT_EQ(asReadRecords(readFile(dir.path() / "keep/back.dyr")), asReadRecords(dyr));
}

// Without --join, the whole system's load model of two fragments is one model of the
// combined file: kept once, and copies that differ are listed.
TEST(CompanionsCli, SystemModelsAreKeptOnceInTheCombinedFile) {
  TempDir dir;
  writeFile(dir.path() / "a.raw", rawCase({busLines({1}), "", "", generatorLine(1)}));
  writeFile(dir.path() / "b.raw", rawCase({busLines({1}), "", "", generatorLine(1)}));
  writeFile(dir.path() / "a.dyr", "1 " + std::string(kGenrou) + "\n0 'IEELAL' * 0.4 0.0 0.6 0.4 0.0 0.6 2.0 -1.8 2.0 /\n");
  writeFile(dir.path() / "b.dyr", "1 " + std::string(kGenrou) + "\n0 'IEELAL' * 0.5 0.0 0.5 0.4 0.0 0.6 2.0 -1.8 2.0 /\n");
  const Finished run = runCli({"convert", "-q", "-o", "out", "a.raw", "b.raw", "--dyr", "a.dyr", "--dyr", "b.dyr"},
                              dir.path().string());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const DyrReading combined = readDyr(readFile(dir.path() / "out/Out_combo.dyr"), "combo", quiet());
  ASSERT_EQ(combined.records.size(), 3u);
  EXPECT_EQ(combined.records[0].number, 10000);
  EXPECT_EQ(combined.records[1].key, DyrKey::system);
  EXPECT_EQ(combined.records[2].number, 10001);
  EXPECT_NE(run.out.find("1 copy differs from the first, which is kept:\n    b.dyr: line 2: its record differs from that "
                         "of a.dyr: line 2; the first is kept"),
            std::string::npos)
      << run.out;
}

// The pairing of companions with fragments and what fails a run.
TEST(CompanionsCli, PairingAndFailures) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int status;
    const char* message;
    std::vector<const char*> written;  // in out/
  };
  const Case cases[] = {
      {"no fragment of its stem", {"a.raw", "--dyr", "other.dyr"}, 2, "other.dyr pairs with no fragment", {}},
      {"two fragments of its stem", {"a.raw", "x/a.raw", "--dyr", "a.dyr"}, 2, "pairs with fragments 1 and 2", {}},
      {"a fragment beyond the fragments", {"a.raw", "--dyr", "2=a.dyr"}, 2, "K=FILE names fragment K, from 1 to 1", {}},
      {"a companion that cannot be read",
       {"a.raw", "--dyr", "1=missing.dyr"},
       1,
       "cannot read missing.dyr",
       {"Out_fragment_1_a.raw", "Out_combo.raw"}},
      {"an unknown model under --strict",
       {"--strict", "a.raw", "--dyr", "1=user.dyr"},
       1,
       "model USRMDL is not known",
       {"Out_fragment_1_a.raw", "Out_fragment_1_a.dyr"}},
      {"several files of one fragment",
       {"a.raw", "--dyr", "1=a.dyr", "--dyr", "1=user.dyr", "--seq", "a.seq"},
       0,
       "",
       {"Out_fragment_1_a_1.dyr", "Out_fragment_1_a_2.dyr", "Out_fragment_1_a.seq", "Out_combo.dyr", "Out_combo.seq"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.path() / "a.raw", rawCase({busLines({1, 2}), "", "", generatorLine(1), branchLine(1, 2)}));
    fs::create_directories(dir.path() / "x");
    writeFile(dir.path() / "x/a.raw", rawCase({busLines({7})}));
    writeFile(dir.path() / "a.dyr", std::string("1 ") + kGenrou + "\n");
    writeFile(dir.path() / "user.dyr", "2 'USRMDL' 1 'MYMODEL' 1 0 1 0 0 0 2 /\n");
    writeFile(dir.path() / "a.seq", "0, 33 / test\n1, '1', 0.0, 0.2, 0.2, 0.2, 0.0, 0.2, 0.0, 0.2\n0 / END OF MACHINE "
                                    "IMPEDANCE DATA\n0\n1, 2, '1', 0.01, 0.3, 0.0\n0\n0\n0\n0\n0\n0\n0\nQ\n");
    std::vector<std::string> args{"convert", "-q", "-o", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished run = runCli(args, dir.path().string());
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    if (*c.message != '\0') {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    if (c.written.empty()) {
      EXPECT_FALSE(test::exists(dir.path() / "out/Out_combo.raw"));
    }
    for (const char* name : c.written) EXPECT_TRUE(test::exists(dir.path() / "out" / name)) << name;
  }
}

}  // namespace
}  // namespace vavuriv::test
