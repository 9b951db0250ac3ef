// Anonymised conversions of the corpus cases and the example fragments: the case restored
// from the files shared and those kept is the case converted, record by record, and
// converts to the same files again; the files shared hold none of its names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "case/identity.h"
#include "case/names.h"
#include "cli/case_records.h"
#include "cli/child_process.h"
#include "cli/fragments.h"
#include "driver/restore.h"
#include "raw/bus_number_map.h"
#include "support/test_support.h"
#include "util/line_writer.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoCorpus = "the corpus of real cases (../shared/corpus) is absent";

struct CaseFile {
  std::string name;  // of the test
  std::string path;  // empty: the corpus is absent
  int version = 0;   // the RAW version to read it as (0: its header's)
};
void PrintTo(const CaseFile& c, std::ostream* os) { *os << c.name; }

std::string testName(std::string prefix, const fs::path& file) {
  std::string stem = file.stem().string();
  std::replace_if(stem.begin(), stem.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return prefix + stem;
}

// Every corpus case (or one that skips when there is none), then examples/*.raw.
std::vector<CaseFile> caseFiles() {
  std::vector<CaseFile> out;
  const std::vector<std::string> corpus = corpusFiles();
  if (corpus.empty()) out.push_back({"corpus", ""});
  for (const std::string& f : corpus) out.push_back({testName("", f), f});
  std::vector<fs::path> examples;
  for (const auto& e : fs::directory_iterator(sourcePath("examples")))
    if (e.path().extension() == ".raw") examples.push_back(e.path());
  std::sort(examples.begin(), examples.end());
  for (const fs::path& f : examples) out.push_back({testName("examples_", f), f.string()});
  return out;
}

// Every file of the cases of other RAW versions, read as their versions.
std::vector<CaseFile> versionFiles() {
  std::vector<CaseFile> out;
  const fs::path dir = sourcePath("../shared/corpus-versions");
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (const char* v : {"v30", "v31", "v32", "v34", "v35"})
      for (const auto& e : fs::directory_iterator(dir / v))
        if (e.path().extension() == ".raw") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) out.push_back({"corpus_versions", ""});
  for (const fs::path& f : files) {
    const std::string stem = f.stem().string();
    const bool noRev = stem == "spacedelim" || stem == "quotedzero";
    out.push_back({testName(f.parent_path().filename().string() + "_", f), f.string(), noRev ? 30 : 0});
  }
  return out;
}

std::string stemOf(const std::string& path) { return fs::path(path).stem().string(); }

// A case of another version than 33 is written as version 35: every text of it is kept.
Finished convertAnonymised(const std::string& input, const std::string& keep, const std::string& share,
                           const TempDir& dir, int version = 0, const std::vector<std::string>& order = {}) {
  std::vector<std::string> args{"convert", "--complete", "--anonymise", "--private", keep, "--name-map", "names.csv",
                                "-o", share};
  args.insert(args.end(), order.begin(), order.end());
  if (version != 0) {
    args.insert(args.end(), {"--input-version", std::to_string(version)});
  }
  if (version != 0 || input.find("corpus-versions") != std::string::npos) {
    args.insert(args.end(), {"--output-version", "35"});
  }
  args.push_back(input);
  return runCli(args, dir.path().string());
}

template <Family F>
std::string written(const RecordOf<F>& r) {
  LineWriter w;
  w.setCompleteForm(true);
  familyRow<F>().write(w, r);
  return w.str();
}

// Every family of `a` and `b` holds the same records; the first that differs is shown.
template <std::size_t... K>
void expectSameRecords(const VELT& a, const VELT& b, std::index_sequence<K...>) {
  const auto compare = [&]<Family F>() {
    const auto& x = a.records<F>();
    const auto& y = b.records<F>();
    EXPECT_EQ(x.size(), y.size()) << familyName(F) << " records";
    for (std::size_t k = 0; k < std::min(x.size(), y.size()); ++k) {
      const auto& p = detail::recordOf(x[k]);
      const auto& q = detail::recordOf(y[k]);
      if (p == q) continue;
      ADD_FAILURE() << familyName(F) << " record " << k + 1 << " differs\n  original: " << written<F>(p)
                    << "  restored: " << written<F>(q);
      return;
    }
  };
  (compare.template operator()<static_cast<Family>(K)>(), ...);
  EXPECT_TRUE(a.caseIdentities() == b.caseIdentities()) << "the case identification differs";
}

// The first line where two texts differ, for a message.
std::string firstDifference(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = splitLines(a);
  const std::vector<std::string> y = splitLines(b);
  for (std::size_t k = 0; k < std::max(x.size(), y.size()); ++k) {
    const std::string p = k < x.size() ? x[k] : "(none)";
    const std::string q = k < y.size() ? y[k] : "(none)";
    if (p != q) return "line " + std::to_string(k + 1) + ":\n  " + p + "\n  " + q;
  }
  return "no line";
}

void expectSameFolders(const fs::path& a, const fs::path& b) {
  const std::vector<std::string> files = listFolder(a);
  ASSERT_EQ(files, listFolder(b)) << a << " and " << b;
  for (const std::string& f : files) {
    const std::string x = readFile(a / f);
    const std::string y = readFile(b / f);
    EXPECT_TRUE(x == y) << (a / f) << " and " << (b / f) << " differ at " << firstDifference(x, y);
  }
}

class AnonymisedRoundTrip : public ::testing::TestWithParam<CaseFile> {};
class SecretOrderRoundTrip : public ::testing::TestWithParam<CaseFile> {};
class AnonymisedOutputsHoldNoName : public ::testing::TestWithParam<CaseFile> {};

// convert --anonymise, restore fragment 1 from the files shared and kept: the records
// read from the original and the restored case (their own numbers and names) are the
// same, and the restored case converts to the same files as the original.
TEST_P(AnonymisedRoundTrip, RestoresTheCaseThatConvertsToTheSameFiles) {
  const CaseFile& c = GetParam();
  if (c.path.empty()) GTEST_SKIP() << kNoCorpus;
  TempDir dir;
  const std::string stem = stemOf(c.path);
  const Finished converted = convertAnonymised(c.path, "keep", "share", dir, 0, {"--keep-bus-order"});
  ASSERT_EQ(converted.exitStatus, 0) << converted.out << converted.err;

  // Under the original's file name, so that its conversion writes the same file names.
  fs::create_directory(dir.path() / "restored");
  const std::string restoredPath = (dir.path() / "restored" / (stem + ".raw")).string();
  const Finished restored =
      runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv", "--fragment", "1",
              "share/Out_fragment_1.raw", "-o", restoredPath},
             dir.path().string());
  CapturedMessages m;
  const VELT original = readOnItsOwnNumbers(c.path, m.reporter);
  ASSERT_EQ(restored.exitStatus, 0) << restored.out << restored.err;
  expectSameRecords(original, readOnItsOwnNumbers(restoredPath, m.reporter), std::make_index_sequence<kFamilyCount>{});

  const Finished again = convertAnonymised(restoredPath, "keep-again", "share-again", dir, 0, {"--keep-bus-order"});
  ASSERT_EQ(again.exitStatus, 0) << again.out << again.err;
  expectSameFolders(dir.path() / "share", dir.path() / "share-again");
  expectSameFolders(dir.path() / "keep", dir.path() / "keep-again");
}

// In the secret order (a fixed seed file): fragment 1 restored from the files shared and
// kept holds the records of the original, as sets; the same seed gives the same files.
TEST_P(SecretOrderRoundTrip, RestoresTheRecordsAndTheSameSeedGivesTheSameFiles) {
  const CaseFile& c = GetParam();
  if (c.path.empty()) GTEST_SKIP() << kNoCorpus;
  TempDir dir;
  writeFile(dir.file("seed.txt"), "00112233445566778899aabbccddeeff\n");
  const std::string stem = stemOf(c.path);
  const Finished converted = convertAnonymised(c.path, "keep", "share", dir, 0, {"--seed-file", "seed.txt"});
  ASSERT_EQ(converted.exitStatus, 0) << converted.out << converted.err;
  const Finished restored =
      runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv", "--fragment", "1",
              "share/Out_fragment_1.raw", "-o", "restored.raw"},
             dir.path().string());
  ASSERT_EQ(restored.exitStatus, 0) << restored.out << restored.err;
  CapturedMessages m;
  const VELT original = readOnItsOwnNumbers(c.path, m.reporter);
  const VELT back = readOnItsOwnNumbers(dir.file("restored.raw"), m.reporter);
  expectSameRecordSets(original, back, "", std::make_index_sequence<kFamilyCount>{});
  EXPECT_TRUE(original.caseIdentities() == back.caseIdentities()) << "the case identification differs";

  const Finished again = convertAnonymised(c.path, "keep-again", "share-again", dir, 0, {"--seed-file", "seed.txt"});
  ASSERT_EQ(again.exitStatus, 0) << again.out << again.err;
  expectSameFolders(dir.path() / "share", dir.path() / "share-again");
  expectSameFolders(dir.path() / "keep", dir.path() / "keep-again");
}

// The texts between quotes (single or double) of a text's lines.
std::vector<std::string> quotedTexts(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : splitLines(text)) {
    for (std::size_t at = line.find_first_of("'\""); at != std::string::npos; at = line.find_first_of("'\"", at)) {
      const std::size_t end = line.find(line[at], at + 1);
      if (end == std::string::npos) break;
      out.push_back(line.substr(at + 1, end - at - 1));
      at = end + 1;
    }
  }
  return out;
}

bool isGeneratedName(std::string_view s) {
  return std::any_of(kNameKinds.begin(), kNameKinds.end(), [&](const NameKindRow& row) {
    return s.size() > row.prefix.size() && s.substr(0, row.prefix.size()) == row.prefix &&
           std::all_of(s.begin() + static_cast<std::ptrdiff_t>(row.prefix.size()), s.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  });
}

// The texts of a case that are not names (ids, circuits, models, ...), as compared.
std::set<std::string> idTexts(const VELT& c) {
  std::set<std::string> ids;
  const auto add = [&](const std::string& q) { ids.emplace(nameKey(q)); };
  for (const auto& r : c.records<Family::load>()) add(r.id);
  for (const auto& r : c.records<Family::fixedShunt>()) add(r.id);
  for (const auto& r : c.records<Family::generator>()) add(r.id);
  for (const auto& r : c.records<Family::branch>()) add(r.ckt);
  for (const auto& r : c.records<Family::xfmr>()) {
    add(r->ckt);
    add(r->vecgrp);
  }
  for (const auto& r : c.records<Family::twoTerminalDc>()) {
    add(r.meter);
    add(r.rectifier.id);
    add(r.inverter.id);
  }
  for (const auto& r : c.records<Family::multiTerminalDc>())
    for (const auto& l : r.dcLinks) add(l.dcckt);
  for (const auto& r : c.records<Family::multisection>()) add(r.id);
  for (const auto& r : c.records<Family::interareaTransfer>()) add(r.trid);
  for (const auto& r : c.records<Family::switchedShunt>())
    if (r.modsw != 4 && r.modsw != 6) add(r.rmidnt);
  // A GNE device's character data is replaced as names are; its model stays.
  for (const auto& r : c.records<Family::gne>()) add(r.model);
  for (const auto& r : c.records<Family::inductionMachine>()) add(r.id);
  return ids;
}

// No name of the case (blank ones and references by name aside) is a whole quoted text
// of a file in the output folder, unless it is an id text of the case or a name of the
// generated kind too.
TEST_P(AnonymisedOutputsHoldNoName, NoOriginalNameIsAQuotedTextOfTheSharedFiles) {
  const CaseFile& c = GetParam();
  if (c.path.empty()) GTEST_SKIP() << kNoCorpus;
  TempDir dir;
  const Finished converted = convertAnonymised(c.path, "keep", "share", dir, c.version);
  ASSERT_EQ(converted.exitStatus, 0) << converted.out << converted.err;

  CapturedMessages m;
  VELT original = readOnItsOwnNumbers(c.path, m.reporter, c.version);
  std::set<const std::string*> references;
  for (const auto& r : original.records<Family::facts>()) references.insert(&r.mname);
  for (const auto& r : original.records<Family::switchedShunt>()) references.insert(&r.rmidnt);
  std::map<std::string, std::string> names;  // as compared -> its kind
  forEachName(original.recordLists(), [&](NameKind kind, std::string& q) {
    if (references.count(&q) != 0 || nameKey(q).empty()) return;
    names.try_emplace(std::string(nameKey(q)), std::string(nameKindRow(kind).family));
  });
  const std::set<std::string> ids = idTexts(original);

  std::ostringstream leaked;
  std::ostringstream excused;
  std::set<std::pair<std::string, std::string>> seen;  // file, name
  for (const std::string& f : listFolder(dir.path() / "share")) {
    for (const std::string& q : quotedTexts(readFile(dir.path() / "share" / f))) {
      const std::string text(nameKey(q));
      const auto name = names.find(text);
      if (name == names.end() || !seen.emplace(f, text).second) continue;
      const bool isId = ids.count(text) != 0;
      if (isId || isGeneratedName(text)) {
        excused << "\n  " << name->second << " '" << text << "' in " << f << (isId ? " (an id text)" : " (generated)");
      } else {
        leaked << "\n  " << name->second << " '" << text << "' in " << f;
      }
    }
  }
  EXPECT_TRUE(leaked.str().empty()) << "original names in the shared files:" << leaked.str()
                                    << "\nexcused:" << (excused.str().empty() ? " none" : excused.str());

  // Every name of the shared files is one RAW can hold: at most 12 characters.
  for (const std::string& f : listFolder(dir.path() / "share")) {
    VELT shared = readOnItsOwnNumbers((dir.path() / "share" / f).string(), m.reporter);
    forEachName(shared.recordLists(), [&](NameKind kind, std::string& q) {
      EXPECT_LE(nameKey(q).size(), 12u) << f << ": " << nameKindRow(kind).family << " " << q;
    });
  }
}

// Every number a run gave (its table's and its tie table's, in `keep`), as itself.
BusNumberMap numbersOfTheRun(const fs::path& keep) {
  std::vector<BusTableRow> rows, ties;
  std::string why;
  EXPECT_TRUE(readBusTable((keep / "Out_global_mapper.csv").string(), rows, why)) << why;
  EXPECT_TRUE(readTieTable((keep / "Out_tie_mapper.csv").string(), ties, why)) << why;
  BusNumberMap numbers;
  for (const auto* table : {&rows, &ties})
    for (const BusTableRow& r : *table) numbers.tryEmplace(r.renumbered, r.renumbered);
  return numbers;
}

// Every bus field of the shared file, as the roles of the columns make the reader take
// them, holds one of `numbers` (a negative one that names no bus by its magnitude).
void expectOnlyNumbersOf(const BusNumberMap& numbers, const fs::path& file) {
  CapturedMessages m;
  VELT read;
  read.setReporter(&m.reporter);
  read.setForm(CaseForm::complete);
  read.setGivenNumbers(&numbers);
  read.setGivenNegativesByMagnitude(true);  // v30 synthetic: a generator at -112
  ASSERT_TRUE(read.readPTI33Raw(file.string()));
  EXPECT_EQ(read.readStats().busesNotGiven, std::vector<int>{});
  for (int family = 0; family < kFamilyCount; ++family)
    EXPECT_EQ(read.readStats().unresolved[family], std::vector<int>{}) << familyName(static_cast<Family>(family));
}

// Over every real case, anonymised as a user runs it (secret order, tie numbers, areas
// renumbered): every bus field of every shared file, as the roles of the columns make the
// reader take them, holds a number this run gave (the table's or the tie table's), and no
// shared file's name or text holds the case's stem.
TEST_P(AnonymisedOutputsHoldNoName, EveryBusFieldIsANumberOfTheRunAndNoStemIsShared) {
  const CaseFile& c = GetParam();
  if (c.path.empty()) GTEST_SKIP() << kNoCorpus;
  TempDir dir;
  const Finished converted = convertAnonymised(c.path, "keep", "share", dir, c.version);
  ASSERT_EQ(converted.exitStatus, 0) << converted.out << converted.err;
  const BusNumberMap ofThisRun = numbersOfTheRun(dir.path() / "keep");
  const std::string stem = stemOf(c.path);
  for (const std::string& f : listFolder(dir.path() / "share")) {
    SCOPED_TRACE(f);
    EXPECT_EQ(f.find(stem), std::string::npos);
    EXPECT_EQ(readFile(dir.path() / "share" / f).find(stem), std::string::npos);
    expectOnlyNumbersOf(ofThisRun, dir.path() / "share" / f);
  }
}

// Under --anonymise a reference to a bus that its fragment (joined: no fragment) does not
// define takes a number of this run too: south's line to north's bus 102 and its area's
// slack bus there, and a line to bus 999 that no fragment defines. Every bus field of every
// shared file (as the roles of the columns make the reader take them) holds a number of
// the table or the tie table; no shared file's name or text holds a fragment's stem; the
// fragment's file and the combined case restore to the originals record for record.
TEST(AnonymisedTies, EveryBusFieldSharedIsANumberOfTheRunAndRestoresToTheOriginal) {
  const std::string north = rawCase({busLine(101, "N ONE") + busLine(102, "N TWO"), loadLine(102), "", "",
                                     branchLine(101, 102), "", "1,101,0.0,10.0,'NORTH'\n"});
  const std::string south = rawCase({busLine(201, "S ONE") + busLine(202, "S TWO"), loadLine(201), "", "",
                                     branchLine(201, 102) + branchLine(202, 999) + branchLine(201, 202), "",
                                     "2,102,0.0,10.0,'SOUTH'\n"});
  struct Case {
    const char* label;
    bool join;
    std::string ties;  // the tie table's rows
  };
  const Case cases[] = {
      // Plain: 102 and 999 are south's ties (after the four buses' 10000 to 10003).
      {"plain", false, "2,102,10004\n2,999,10005\n"},
      // Joined: 102 is north's bus; 999 alone is no fragment's.
      {"joined", true, "2,999,10004\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("northgrid.raw"), north);
    writeFile(dir.file("southgrid.raw"), south);
    // In file order: the records come back one for one, in place.
    std::vector<std::string> args{"convert", "-q", "--complete", "--anonymise", "--keep-bus-order", "--private", "keep",
                                  "--name-map", "names.csv", "-o", "share"};
    if (c.join) args.push_back("--join");
    args.insert(args.end(), {"northgrid.raw", "southgrid.raw"});
    const Finished converted = runCli(args, dir.path().string());
    ASSERT_EQ(converted.exitStatus, 0) << converted.err;
    // The summary, private to the user, tells which fragment each file is.
    EXPECT_NE(converted.out.find("share/Out_fragment_2.raw (fragment 2: southgrid.raw)\n"), std::string::npos)
        << converted.out;
    EXPECT_EQ(readFile(dir.path() / "keep" / "Out_tie_mapper.csv"),
              "Input Fragment,Original Referenced Bus Number,New Assigned Bus Number\n" + c.ties);

    const BusNumberMap ofThisRun = numbersOfTheRun(dir.path() / "keep");
    const std::vector<std::string> shared = listFolder(dir.path() / "share");
    EXPECT_EQ(shared, (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1.raw", "Out_fragment_2.raw"}));
    for (const std::string& f : shared) {
      SCOPED_TRACE(f);
      const std::string text = readFile(dir.path() / "share" / f);
      for (const char* stem : {"northgrid", "southgrid"}) EXPECT_EQ(text.find(stem), std::string::npos) << stem;
      expectOnlyNumbersOf(ofThisRun, dir.path() / "share" / f);
    }

    // South's file, and the combined case (north's records, then south's).
    CapturedMessages m;
    const Finished back = runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv",
                                  "--fragment", "2", "share/Out_fragment_2.raw", "-o", "south_back.raw"},
                                 dir.path().string());
    ASSERT_EQ(back.exitStatus, 0) << back.err;
    EXPECT_EQ(back.err, "");
    expectSameRecords(readOnItsOwnNumbers(dir.file("southgrid.raw"), m.reporter),
                      readOnItsOwnNumbers(dir.file("south_back.raw"), m.reporter), std::make_index_sequence<kFamilyCount>{});
    const Finished combined = runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv",
                                      "share/Out_combo.raw", "-o", "combo_back.raw"},
                                     dir.path().string());
    ASSERT_EQ(combined.exitStatus, 0) << combined.err;
    writeFile(dir.file("both.raw"), rawCase({busLine(101, "N ONE") + busLine(102, "N TWO") + busLine(201, "S ONE") +
                                                 busLine(202, "S TWO"),
                                             loadLine(102) + loadLine(201), "", "",
                                             branchLine(101, 102) + branchLine(201, 102) + branchLine(202, 999) +
                                                 branchLine(201, 202),
                                             "", "1,101,0.0,10.0,'NORTH'\n2,102,0.0,10.0,'SOUTH'\n"}));
    expectSameRecords(readOnItsOwnNumbers(dir.file("both.raw"), m.reporter), readOnItsOwnNumbers(dir.file("combo_back.raw"), m.reporter),
                      std::make_index_sequence<kFamilyCount>{});
  }
}

// Areas, zones and owners are named after their numbers, which may be long: the name
// keeps to 12 characters by a shorter prefix, and comes back.
TEST(AnonymisedNames, ANameAfterALongNumberKeepsTo12Characters) {
  TempDir dir;
  writeFile(dir.file("a.raw"), rawCase({"101,'A ONE',138.0,3,123456789,2147483647,1\n", "", "", "", "", "",
                                        "123456789,101,0.0,10.0,'LONG AREA'\n", "", "", "", "", "",
                                        "2147483647,'LONG ZONE'\n"}));
  const Finished converted =
      runCli({"convert", "-q", "--complete", "--anonymise", "--keep-area-numbers", "--private", "keep", "--name-map", "names.csv", "-o",
              "share", "a.raw"},
             dir.path().string());
  ASSERT_EQ(converted.exitStatus, 0) << converted.err;
  const std::string shared = readFile(dir.path() / "share" / "Out_fragment_1.raw");
  EXPECT_NE(shared.find("'ARE123456789'"), std::string::npos) << shared;
  EXPECT_NE(shared.find("'ZO2147483647'"), std::string::npos) << shared;
  const Finished back = runCli({"restore", "--map", "keep/Out_global_mapper.csv", "--names", "keep/names.csv",
                                "--fragment", "1", "share/Out_fragment_1.raw", "-o", "back.raw"},
                               dir.path().string());
  ASSERT_EQ(back.exitStatus, 0) << back.err;
  CapturedMessages m;
  expectSameRecords(readOnItsOwnNumbers(dir.file("a.raw"), m.reporter), readOnItsOwnNumbers(dir.file("back.raw"), m.reporter),
                    std::make_index_sequence<kFamilyCount>{});
}

// A new edition of the case unchanged gives every bus its number and every device and
// text its name again, though its records are written in another order (the earlier
// run's secret order, then file order, in which names given afresh would be counted
// otherwise): the name map holds the earlier one's rows.
class AnonymisedEdition : public ::testing::TestWithParam<CaseFile> {};
TEST_P(AnonymisedEdition, AnUnchangedCaseKeepsEveryName) {
  const CaseFile& c = GetParam();
  if (c.path.empty()) GTEST_SKIP() << kNoCorpus;
  TempDir dir;
  const Finished first = convertAnonymised(c.path, "keep", "share", dir, c.version);
  ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
  const Finished next = convertAnonymised(c.path, "keep-next", "share-next", dir, c.version,
                                          {"--numbers-from", "keep", "--keep-bus-order"});
  ASSERT_EQ(next.exitStatus, 0) << next.out << next.err;
  const auto rows = [&](const char* folder) {
    std::vector<std::string> lines = splitLines(readFile(dir.path() / folder / "names.csv"));
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(rows("keep-next"), rows("keep"));
  EXPECT_NE(next.out.find("Names of the earlier edition from keep/names.csv: "), std::string::npos) << next.out;
  EXPECT_NE(next.out.find(" kept, 0 new (devices and texts)"), std::string::npos) << next.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, AnonymisedEdition, ::testing::ValuesIn(caseFiles()),
                         [](const ::testing::TestParamInfo<CaseFile>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Versions, AnonymisedEdition, ::testing::ValuesIn(versionFiles()),
                         [](const ::testing::TestParamInfo<CaseFile>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Cases, AnonymisedRoundTrip, ::testing::ValuesIn(caseFiles()),
                         [](const ::testing::TestParamInfo<CaseFile>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Cases, SecretOrderRoundTrip, ::testing::ValuesIn(caseFiles()),
                         [](const ::testing::TestParamInfo<CaseFile>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Cases, AnonymisedOutputsHoldNoName, ::testing::ValuesIn(caseFiles()),
                         [](const ::testing::TestParamInfo<CaseFile>& info) { return info.param.name; });
// Versions 30 to 35 written as version 35: branch, switching device, substation and
// node names, load types and rating descriptions are names too.
INSTANTIATE_TEST_SUITE_P(Versions, AnonymisedOutputsHoldNoName, ::testing::ValuesIn(versionFiles()),
                         [](const ::testing::TestParamInfo<CaseFile>& info) { return info.param.name; });

}  // namespace
}  // namespace vavuriv::test
