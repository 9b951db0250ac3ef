// Joining fragments gives the case they were cut from: every corpus case of more than one
// area (and a hand-written one with an element of every family between two areas), cut
// by area in each layout (support/split.h) and converted with `join`, has a combined case
// with the records of the whole case converted alone, the same values through the two
// bus-number tables, and the same islands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "case/islands.h"
#include "driver/pipeline.h"
#include "support/split.h"
#include "support/test_support.h"
#include "util/line_writer.h"

namespace vavuriv {

// For the messages of failed comparisons (this file's own: internal linkage).
static void PrintTo(const Islands& s, std::ostream* os) {
  *os << "count " << s.count << ", buses " << s.buses << ", without a swing bus " << s.withoutSwing.size()
      << ", of several swing buses " << s.severalSwings.size();
}

namespace {

using test::SplitLayout;

// The new numbers of the join start apart from the whole case's, so that a bus number
// the comparison fails to map cannot match by chance.
constexpr int kJoinFirstBus = 50000;

// Two areas and an element of every family between them; bus 5 is an isolated bus of
// area 2, bus 6 a second swing bus alone in area 3.
//   buses 1, 2, 7 (area 1), 3, 4, 8 (area 2); branch 2-3 and the multi-section line
//   2-7-8-3 (dummies 7, 8) between the areas; transformer 1-3 and the three-winding
//   transformer 2-4-1 between them, its control bus in area 2; a two-terminal DC line
//   1-4, a VSC line 2-3, a multi-terminal DC line 1-4, a series FACTS device 2-4 and a
//   GNE device 1-3; the generator at 1 holds bus 3, the switched shunt at 4 bus 2.
std::string handWrittenCase() {
  return test::rawCase({
      "1,'ONE',230,3,1,1,1,1.02,0\n"
      "2,'TWO',230,1,1,1,1\n"
      "7,'SEVEN',230,1,1,1,1\n"
      "3,'THREE',230,2,2,2,2,1.01,-3\n"
      "4,'FOUR',230,1,2,2,2\n"
      "8,'EIGHT',230,1,2,2,2\n"
      "5,'FIVE',230,4,2,2,2\n"
      "6,'SIX',230,3,3,1,1\n",
      "2,'1',1,1,1,50,10\n4,'L',1,2,2,80,20\n",
      "4,'S',1,0,15\n",
      "1,'1',100,20,90,-90,1.02,3,200\n3,'1',60,0,50,-50,1.01,0,100\n6,'1',10,0,5,-5,1,0,20\n",
      "1,2,'1',0.01,0.1,0.02\n2,3,'1',0.01,0.1,0.02,100,100,100\n3,4,'1',0.01,0.1\n"
      "2,7,'&1',0.005,0.05\n7,8,'&1',0.005,0.05\n8,3,'&1',0.005,0.05\n",
      "1,3,0,'T1',1,1,1,0,0,2,'T13',1,1,1\n0.001,0.08,100\n1.02,230,0,100,100,100,1,-3,1.1,0.9,1.05,0.95,33,0\n"
      "1,230\n"
      "2,4,1,'T3',1,1,1,0,0,2,'T241',1\n0.001,0.05,100,0.001,0.05,100,0.001,0.05,100,1,0\n"
      "1.01,230,0,100,100,100,1,4,1.1,0.9,1.05,0.95,33,1\n1,230\n1,230\n",
      "1,1,0,10,'WEST'\n2,0,0,10,'EAST'\n3,6,0,0,'ALONE'\n",
      "'DC1',1,5,100,500,300,0,0,'I'\n"
      "1,2,30,5,0,10,230,1,1,1.1,0.9,0.01,0,0,0,'1',0\n"
      "4,2,20,15,0,10,230,1,1,1.1,0.9,0.01,0,0,0,'1',0\n",
      "'VSC1',1,0.5,1,1\n2,1,1,100,1.0\n3,2,1,-100,1.0\n",
      "1,0.9,1.0,1.1,1.2\n",
      "'MT1',2,3,2,1,1,0,0\n1,2,20,5,0,10,230,1,1,1.1,0.9,0.01,500,0,0,1\n"
      "4,2,20,5,0,10,230,1,1,1.1,0.9,0.01,400,0,0,1\n"
      "1,1,1,1,'DCB1',0,0,1\n2,4,2,2,'DCB2',0,0,2\n3,0,2,2,'DCB3',0,0,2\n"
      "1,2,'1',1,1.5,0\n2,3,'1',1,1.5,0\n",
      "2,3,'&1',1,7,8\n",
      "1,'Z1'\n2,'Z2'\n",
      "1,2,'A',10\n2,1,'B',-10\n",
      "1,'O1'\n2,'O2'\n",
      "'F1',2,4,1,10,5,1.0,50,50,0.9,1.1,1.1,10,0.05,100\n",
      "4,1,0,1,1.05,0.95,2,100,'',10,2,5\n",
      "'G1','MODEL',2,1,3,0,0,0\n1,1,2\n",
      "2,'M',1,1,2,1,1,1,1,1,100,230,1,10\n",
  });
}

struct JoinCase {
  std::string name;  // of the test: the case, the layout, the form
  std::string path;  // the corpus case; empty: the hand-written one
  SplitLayout layout;
  CaseForm form;
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

// Every multi-area corpus case (and those that cannot be cut, to say why), in every
// layout and both forms; the hand-written case first.
std::vector<JoinCase> joinCases() {
  std::vector<std::pair<std::string, std::string>> cases{{"handWritten", ""}};
  for (const std::string& file : test::corpusFiles()) {
    const test::SplitCase split =
        test::splitByArea(test::readFile(file), SplitLayout::oneSide, CaseForm::complete);
    if (split.refusal.empty() && split.fragments.size() < 2) continue;
    std::string stem = std::filesystem::path(file).stem().string();
    std::replace_if(stem.begin(), stem.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    cases.emplace_back(stem, file);
  }
  std::vector<JoinCase> out;
  for (const auto& [stem, path] : cases)
    for (SplitLayout layout : test::kSplitLayouts)
      for (CaseForm form : {CaseForm::standard, CaseForm::complete})
        out.push_back({stem + "_" + std::string(test::layoutName(layout)) +
                           (form == CaseForm::complete ? "_complete" : "_standard"),
                       path, layout, form});
  return out;
}

// ---- records by identity ----

std::string key(std::initializer_list<int> buses, std::string_view id = {}) {
  std::string k;
  for (int b : buses) k += std::to_string(b) + " ";
  k += id;
  return k;
}
std::string identityOf(const Bus& r) { return key({r.i}); }
std::string identityOf(const Load& r) { return key({r.i}, r.id); }
std::string identityOf(const FixedShunt& r) { return key({r.i}, r.id); }
std::string identityOf(const Generator& r) { return key({r.i}, r.id); }
std::string identityOf(const Branch& r) { return key({r.i, r.j}, r.ckt); }
std::string identityOf(const Xfmr& r) { return key({r.i, r.j, r.k}, r.ckt); }
std::string identityOf(const Area& r) { return key({r.i}); }
std::string identityOf(const TwoTerminalDc& r) { return r.name; }
std::string identityOf(const VscDc& r) { return r.name; }
std::string identityOf(const ImpTable& r) { return key({r.i}); }
std::string identityOf(const MultiTerminalDc& r) { return r.name; }
std::string identityOf(const Multisection& r) { return key({r.i, r.j}, r.id); }
std::string identityOf(const Zone& r) { return key({r.i}); }
std::string identityOf(const InterareaTransfer& r) { return key({r.arfrom, r.arto}, r.trid); }
std::string identityOf(const Owner& r) { return key({r.i}); }
std::string identityOf(const FactsDevice& r) { return r.name; }
std::string identityOf(const SwitchedShunt& r) { return key({r.i}, r.id); }
std::string identityOf(const SwitchingDevice& r) { return key({r.i, r.j}, r.ckt); }
std::string identityOf(const Substation& r) { return key({r.is}); }
std::string identityOf(const SystemWideLine& r) { return r.text; }
std::string identityOf(const GneDevice& r) { return r.name; }
std::string identityOf(const InductionMachine& r) { return key({r.i}, r.id); }

template <Family F>
std::string written(const RecordOf<F>& r, CaseForm form) {
  LineWriter w;
  w.setCompleteForm(form == CaseForm::complete);
  familyRow<F>().write(w, r);
  return w.str();
}

// Where two written records first differ: "line L column C: A / B".
std::string firstDifference(const std::string& a, const std::string& b) {
  const auto fields = [](const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    for (const std::string& line : test::writtenLines(text)) {
      lines.emplace_back();
      std::stringstream s(line);
      for (std::string f; std::getline(s, f, ',');) {
        f.erase(std::remove(f.begin(), f.end(), '\t'), f.end());
        lines.back().push_back(f);
      }
    }
    return lines;
  };
  const auto fa = fields(a);
  const auto fb = fields(b);
  for (std::size_t l = 0; l < std::max(fa.size(), fb.size()); ++l) {
    const std::vector<std::string> none;
    const auto& la = l < fa.size() ? fa[l] : none;
    const auto& lb = l < fb.size() ? fb[l] : none;
    for (std::size_t c = 0; c < std::max(la.size(), lb.size()); ++c) {
      const std::string va = c < la.size() ? la[c] : "(none)";
      const std::string vb = c < lb.size() ? lb[c] : "(none)";
      if (va != vb) return "line " + std::to_string(l + 1) + " column " + std::to_string(c + 1) + ": " + va + " / " + vb;
    }
  }
  return "the records differ where their text does not tell";
}

// Every record of the whole case (already on the join's numbers) matches one of the
// combined case with the same identity and equal values, and the other way round.
template <Family F>
void compareFamily(const RecordLists& whole, const RecordLists& joined, CaseForm form) {
  const auto& w = whole.get<F>();
  const auto& j = joined.get<F>();
  EXPECT_EQ(j.size(), w.size()) << "records of family " << familyName(F);
  std::multimap<std::string, std::size_t> unmatched;
  for (std::size_t k = 0; k < j.size(); ++k) unmatched.emplace(identityOf(detail::recordOf(j[k])), k);
  int told = 0;
  const auto tell = [&](const std::string& what) {
    if (++told <= 5) ADD_FAILURE() << familyName(F) << " " << what;
  };
  for (const auto& entry : w) {
    const auto& r = detail::recordOf(entry);
    const std::string id = identityOf(r);
    auto [from, to] = unmatched.equal_range(id);
    if (from == to) {
      tell("[" + id + "] of the whole case is not in the combined case:\n" + written<F>(r, form));
      continue;
    }
    auto same = std::find_if(from, to, [&](const auto& e) { return detail::recordOf(j[e.second]) == r; });
    if (same == to) {
      const std::string a = written<F>(r, form);
      const std::string b = written<F>(detail::recordOf(j[from->second]), form);
      tell("[" + id + "] differs, whole / combined at " + firstDifference(a, b) + "\n" + a + b);
      same = from;
    }
    unmatched.erase(same);
  }
  for (const auto& [id, k] : unmatched)
    tell("[" + id + "] of the combined case is not in the whole case:\n" + written<F>(detail::recordOf(j[k]), form));
  if (told > 5) ADD_FAILURE() << familyName(F) << ": " << told - 5 << " more differences";
}

template <std::size_t... K>
void compareFamilies(const RecordLists& whole, const RecordLists& joined, CaseForm form, std::index_sequence<K...>) {
  (compareFamily<static_cast<Family>(K)>(whole, joined, form), ...);
}

// ---- numbers ----

// Reads back a converted case; its buses are numbered from `firstBus` in file order, so
// the reading keeps every number as the file has it.
VELT readBack(const std::string& path, int firstBus, CaseForm form) {
  test::CapturedMessages m;
  VELT c = test::readRaw(test::readFile(path), firstBus, &m.reporter, path, form);
  for (const auto& [original, renumbered] : c.getMapperInOrder())
    EXPECT_EQ(renumbered, original) << path << ": its buses are not numbered in file order from " << firstBus;
  return c;
}

void expectSameIslands(const Islands& joined, const Islands& whole) {
  EXPECT_EQ(joined.count, whole.count) << "islands";
  EXPECT_EQ(joined.buses, whole.buses) << "buses in islands";
  const auto sorted = [](std::vector<std::size_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(joined.withoutSwingSizes), sorted(whole.withoutSwingSizes)) << "islands without a swing bus";
  EXPECT_EQ(sorted(joined.severalSwingsSizes), sorted(whole.severalSwingsSizes)) << "islands of several swing buses";
  EXPECT_EQ(sorted(joined.severalSwingsCounts), sorted(whole.severalSwingsCounts)) << "their swing buses";
}

class JoinCorpus : public ::testing::TestWithParam<JoinCase> {};

// Converts the whole case alone and its fragments joined, and holds the combined case to
// the whole one.
void expectCombinedIsWhole(const std::string& stem, const std::string& text, const std::vector<std::string>& fragments,
                           CaseForm form) {
  test::TempDir dir;
  const std::string wholePath = dir.file(stem + ".raw");
  test::writeFile(wholePath, text);
  std::vector<std::string> fragmentPaths;
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    fragmentPaths.push_back(dir.file(stem + "_" + std::to_string(k + 1) + ".raw"));
    test::writeFile(fragmentPaths.back(), fragments[k]);
  }
  std::filesystem::create_directories(dir.path() / "whole");
  std::filesystem::create_directories(dir.path() / "join");

  test::CapturedMessages wholeMessages;
  ConversionOptions options;
  options.form = form;
  options.reporter = &wholeMessages.reporter;
  const ConversionResult whole = runConversion({wholePath.c_str()}, dir.file("whole"), options);
  ASSERT_EQ(whole.fragments.size(), 1u);
  ASSERT_TRUE(whole.fragments[0].written);

  test::CapturedMessages joinMessages;
  options.reporter = &joinMessages.reporter;
  options.join = true;
  options.firstBus = kJoinFirstBus;
  const ConversionResult join = runConversion(test::cStrings(fragmentPaths), dir.file("join"), options);
  ASSERT_TRUE(join.refusal.empty()) << join.refusal;
  ASSERT_FALSE(join.failedUnexpectedly);
  ASSERT_TRUE(join.combinedWritten);
  ASSERT_EQ(join.fragments.size(), fragmentPaths.size());
  // The fragments are cut from one case: their copies of an element agree.
  for (const auto& c : join.combineFindings.conflicts.lines) ADD_FAILURE() << "conflict: " << c;
  for (const auto& c : join.combineFindings.loudConflicts.lines) ADD_FAILURE() << "conflict: " << c;
  for (const auto& c : join.combineFindings.renamedDevices.lines) ADD_FAILURE() << "renamed: " << c;
  for (const auto& c : join.combineFindings.renumberedTables.lines) ADD_FAILURE() << "renumbered: " << c;
  for (int f = 0; f < kFamilyCount; ++f) {
    std::size_t read = 0;
    for (const FragmentOutcome& o : join.fragments) read += o.records[f];
    EXPECT_EQ(read - join.combineFindings.merged[f], join.combinedRecords[f])
        << "records of family " << familyName(static_cast<Family>(f)) << " read, merged and combined";
  }

  // Original -> new, for the whole case and for the join (one number in every fragment).
  std::map<int, int> wholeToOriginal;
  for (const auto& [original, renumbered] : whole.cases[0].getMapperInOrder()) wholeToOriginal[renumbered] = original;
  std::map<int, int> originalToJoin;
  for (const FragmentOutcome& o : join.fragments) {
    ASSERT_TRUE(o.read) << o.fileName;
    for (const auto& [original, renumbered] : join.cases[static_cast<std::size_t>(o.number - 1)].getMapperInOrder()) {
      const auto [at, added] = originalToJoin.emplace(original, renumbered);
      EXPECT_EQ(at->second, renumbered) << "bus " << original << " has two new numbers, in " << o.fileName;
      (void)added;
    }
  }
  EXPECT_EQ(originalToJoin.size(), wholeToOriginal.size()) << "buses";

  VELT wholeBack = readBack(whole.fragments[0].outputPath, kFirstNewBusNumber, form);
  VELT joinBack = readBack(join.combinedPath, kJoinFirstBus, form);
  // The whole case on the join's numbers.
  RecordLists expected = test::deepCopy(wholeBack.recordLists());
  test::forEachBusReference(expected, [&](int& v) {
    const auto original = wholeToOriginal.find(v);
    if (original == wholeToOriginal.end()) return;  // names no bus: left as it was, in both
    const auto joined = originalToJoin.find(original->second);
    v = joined != originalToJoin.end() ? joined->second : -original->second;
  });
  for (Bus& b : expected.get<Family::bus>()) b.name = "'BUS" + std::to_string(b.i) + "'";
  const RecordLists& actual = joinBack.recordLists();
  EXPECT_EQ(actual.caseIdentity, expected.caseIdentity);
  compareFamilies(expected, actual, form, std::make_index_sequence<kFamilyRowCount>{});

  const bool dc = form == CaseForm::complete;
  expectSameIslands(join.islands, islandsOf(wholeBack.recordLists(), dc));
  EXPECT_EQ(islandsOf(joinBack.recordLists(), dc), join.islands) << "the islands of the combined case as written";

  // Anonymised, the copies of one element share their generated name: the same elements
  // merge, and nothing is renamed or in conflict.
  std::filesystem::create_directories(dir.path() / "anonymised");
  test::CapturedMessages anonymisedMessages;
  options.reporter = &anonymisedMessages.reporter;
  options.anonymise = true;
  const ConversionResult anonymised = runConversion(test::cStrings(fragmentPaths), dir.file("anonymised"), options);
  ASSERT_TRUE(anonymised.combinedWritten);
  EXPECT_EQ(anonymised.combineFindings.merged, join.combineFindings.merged);
  EXPECT_EQ(anonymised.combinedRecords, join.combinedRecords);
  for (const auto& c : anonymised.combineFindings.conflicts.lines) ADD_FAILURE() << "anonymised, conflict: " << c;
  for (const auto& c : anonymised.combineFindings.renamedDevices.lines) ADD_FAILURE() << "anonymised, renamed: " << c;
}

TEST_P(JoinCorpus, CombinedCaseIsTheWholeCase) {
  const JoinCase& p = GetParam();
  const std::string text = p.path.empty() ? handWrittenCase() : test::readFile(p.path);
  const test::SplitCase split = test::splitByArea(text, p.layout, p.form);
  if (!split.refusal.empty()) GTEST_SKIP() << p.name << ": the case cannot be cut into areas: " << split.refusal;
  ASSERT_GE(split.fragments.size(), 2u);
  expectCombinedIsWhole(p.path.empty() ? "handWritten" : std::filesystem::path(p.path).stem().string(), text,
                        split.fragments, p.form);
}

INSTANTIATE_TEST_SUITE_P(ByArea, JoinCorpus, ::testing::ValuesIn(joinCases()),
                         [](const ::testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

// Fragments as exchanges write them leave columns out: a column whose default is taken
// from the record's bus takes it from the bus of another fragment as the whole case takes
// it from its own. Bus 1 (area 7, zone 8, owner 9, 230 kV) is fragment 1's; fragment 2
// holds a load at bus 1 without its area, zone and owner, and the transformer 2-1 of
// CW 2 whose winding lines are blank (each ratio the base voltage of its winding's bus).
TEST(JoinCorpusCases, OmittedColumnsTakeTheDefaultsOfABusOfAnotherFragment) {
  const std::string bus1 = "1,'A1',230,3,7,8,9\n";
  const std::string bus2 = "2,'B2',115,1,2,1,1\n";
  const std::string loads = "2,'1',1,2,1,50,10\n1,'2'\n";
  const std::string generator = "1,'1',100\n";
  const std::string xfmr = "2,1,0,'1',2,1,1\n0.001,0.1,100\n\n\n";
  for (CaseForm form : {CaseForm::standard, CaseForm::complete}) {
    SCOPED_TRACE(form == CaseForm::complete ? "complete" : "standard");
    expectCombinedIsWhole("defaults", test::rawCase({bus1 + bus2, loads, "", generator, "", xfmr}),
                          {test::rawCase({bus1, "", "", generator}), test::rawCase({bus2, loads, "", "", "", xfmr})},
                          form);
  }
}

TEST(JoinCorpusCases, TheCorpusIsThere) {
  if (test::corpusFiles().empty())
    GTEST_SKIP() << "the corpus of real cases (../shared/corpus) is absent: only the hand-written case is joined";
}

}  // namespace
}  // namespace vavuriv
