// The combined case of a joined conversion: each element once (the first fragment's
// copy), a message for copies that differ, devices of one name renamed and impedance
// tables of one number renumbered, with the records that name them following.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "case/combine.h"
#include "support/test_support.h"
#include "util/line_writer.h"

namespace vavuriv {
namespace {

enum : int {
  kBus, kLoad, kFixedShunt, kGenerator, kBranch, kXfmr, kArea, kTwoTerminal, kVsc, kImp, kMultiTerminal,
  kMulti, kZone, kTransfer, kOwner, kFacts, kSwitched, kGne, kInduction
};

// Buses 101 to 104 become 10000 to 10003 in every fragment: the fragments share them.
const std::string kBuses = "101,'A',138.0\n102,'B',138.0\n103,'C',138.0\n104,'D',138.0";

template <std::size_t... K>
void copyLists(const VELT& v, RecordLists& lists, std::index_sequence<K...>) {
  ((lists.get<static_cast<Family>(K)>() = v.records<static_cast<Family>(K)>()), ...);
}

// The records of a fragment: `sections` by their index in file order (the buses kBuses
// unless given), read in the complete form.
RecordLists fragment(std::vector<std::pair<int, std::string>> sections, std::string_view firstLine = {}) {
  std::vector<std::string> texts(19);
  texts[kBus] = kBuses;
  for (auto& [at, text] : sections) texts[at] = std::move(text);
  const std::string raw = firstLine.empty() ? test::rawCase(texts) : test::rawCase(texts, firstLine);
  const VELT v = test::readRaw(raw, 10000, nullptr, "x.raw", CaseForm::complete);
  RecordLists lists;
  lists.caseIdentity = v.caseIdentities();
  copyLists(v, lists, std::make_index_sequence<kFamilyCount>{});
  return lists;
}

struct Combined {
  RecordLists lists;
  CombineFindings findings;
  std::size_t merged(Family f) const { return findings.merged[static_cast<std::size_t>(f)]; }
};

// The fragments combined, named f1.raw, f2.raw, ...
Combined combine(std::vector<RecordLists>& cases) {
  std::vector<FragmentRecords> fragments;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::string name = "f";
    name += std::to_string(k + 1);
    name += ".raw";
    fragments.push_back({std::move(name), &cases[k]});
  }
  Combined c;
  c.lists = combinedCopy(fragments, combineFragments(fragments, c.findings));
  return c;
}

// The written records of one family of the combined case, a line each.
std::vector<std::string> written(const RecordLists& lists, Family f) {
  LineWriter w(",");
  w.setCompleteForm(true);
  kFamilies[static_cast<std::size_t>(f)].writeAll(w, lists);
  return test::writtenLines(w.text());
}

std::string joined(const std::vector<std::string>& messages) {
  std::string s;
  for (const std::string& m : messages) s += m + "\n";
  return s;
}

// One record (or two) of every family, all on buses 101 to 104.
const std::vector<std::pair<int, std::string>> kEveryFamily = {
    {kLoad, "101,'1',1,1,1,10.0,5.0\n102,'1',1,1,1,20.0,5.0"},
    {kFixedShunt, "101,'1',1,0.0,19.0"},
    {kGenerator, "101,'1',50.0,10.0"},
    {kBranch, "101,102,'1',0.01,0.1,0.02"},
    {kXfmr,
     "101,103,0,'1',1,1,1,0,0,2,'T2',1\n0.001,0.05,100.0\n1.0,138.0,0\n1.0,138.0\n"
     "101,102,104,'1',1,1,1,0,0,2,'T3',1\n0.001,0.05,100.0,0.002,0.06,100.0,0.003,0.07,100.0\n1.0\n1.0\n1.0"},
    {kArea, "1,10000,0.0,10.0,'AREA1'"},
    {kTwoTerminal,
     "'DC 1',1,8.5,100.5,500.25\n101,2,25.5,5.25,0.01,15.25,230.0\n102,4,20.5,18.5,0.02,16.5,345.0"},
    {kVsc, "'VSC 1',1,1.25\n103,1,2,320.5\n104,2,1,-200.5"},
    {kImp, "1,-30,1.1,0,1.0,30,1.1"},
    {kMultiTerminal, "'M 1',1,2,1\n101\n1\n2,102\n1,2"},
    {kMulti, "101,102,'&1',1,103"},
    {kZone, "1,'ZONE1'"},
    {kTransfer, "1,2,'A',10.0"},
    {kOwner, "1,'OWNER1'"},
    {kFacts, "'F 1',101,102,1,50.0"},
    {kSwitched, "103,1,0,1,1.05,0.95,0,100.0,'',50.0,1,25.0"},
    {kGne, "'G 1','GM',2,101,102,1,0,0\n1,1,1\n2.5"},
    {kInduction, "101,'M1',1"},
};

TEST(CombineFragments, EveryFamilyOnceWhateverHowManyFragmentsHoldIt) {
  std::vector<RecordLists> cases;
  cases.push_back(fragment(kEveryFamily, "0, 100.00, 33, 0, 0, 60.00"));
  cases.push_back(fragment(kEveryFamily, "0, 100.00, 33, 0, 0, 50.00"));
  // The third adds a load of its own, after the shared one.
  std::vector<std::pair<int, std::string>> third = kEveryFamily;
  third[0].second += "\n103,'1',1,1,1,30.0,5.0";
  cases.push_back(fragment(third));
  const std::string ownLoad = written(cases[2], Family::load).back();
  std::vector<std::vector<std::string>> one(kFamilyCount);
  for (const FamilyDescriptor& f : kFamilies) one[static_cast<std::size_t>(f.family)] = written(cases[0], f.family);

  const Combined c = combine(cases);
  EXPECT_EQ(joined(c.findings.conflicts.lines), "");
  EXPECT_TRUE(c.findings.loudConflicts.empty());
  EXPECT_TRUE(c.findings.renamedDevices.empty());
  EXPECT_TRUE(c.findings.renumberedTables.empty());
  for (const FamilyDescriptor& f : kFamilies) {
    if (!versionHolds(33, f.family)) continue;  // the fixture is version 33
    SCOPED_TRACE(std::string(f.name));
    const auto& expected = one[static_cast<std::size_t>(f.family)];
    ASSERT_FALSE(expected.empty());
    if (f.family == Family::load) {
      std::vector<std::string> loads = expected;
      loads.push_back(ownLoad);
      EXPECT_EQ(written(c.lists, f.family), loads);
      EXPECT_EQ(c.merged(f.family), 4u);
      continue;
    }
    EXPECT_EQ(written(c.lists, f.family), expected);
    // Each record of the first fragment stands for one of each later fragment.
    EXPECT_EQ(c.merged(f.family), 2 * f.size(c.lists));
  }
  ASSERT_EQ(c.lists.caseIdentity.size(), 1u);
  EXPECT_EQ(c.lists.caseIdentity[0].basfrq, 60.0);
}

// Two fragments of one record each: whether they are one element, and whether their
// copies conflict.
struct PairCase {
  const char* what;
  int section;
  std::string first;
  std::string later;
  std::size_t merged;
  const char* conflict;  // what the message names; null: none
  std::size_t renamed = 0;
};

const PairCase kPairCases[] = {
    {"load with another id", kLoad, "101,'1',1,1,1,10.0", "101,'2',1,1,1,10.0", 0, nullptr},
    {"load id padded alike", kLoad, "101,'1',1,1,1,10.0", "101,'1 ',1,1,1,10.0", 1,
     "load '1' at bus 10000: f1.raw (fragment 1) and f2.raw (fragment 2) differ first in field 2 of line 1"},
    {"load with another PL", kLoad, "101,'1',1,1,1,10.0", "101,'1',1,1,1,12.5", 1,
     "load '1' at bus 10000: f1.raw (fragment 1) and f2.raw (fragment 2) differ first in field 6 of line 1; the "
     "first is kept"},
    {"branch seen from its other end", kBranch, "101,102,'1',0.01,0.1,0.02,0,0,0,0.1,0.2,0.3,0.4,1,1",
     "102,101,'1',0.01,0.1,0.02,0,0,0,0.3,0.4,0.1,0.2,1,2", 1, nullptr},
    {"branch from its other end with another X", kBranch, "101,102,'1',0.01,0.1", "102,101,'1',0.01,0.2", 1,
     "branch 10000-10001 circuit '1': f1.raw (fragment 1) and f2.raw (fragment 2) differ first in field 5 of line 1"},
    {"branch of another circuit", kBranch, "101,102,'1',0.01,0.1", "101,102,'2',0.01,0.1", 0, nullptr},
    {"two-winding transformer seen from its other winding", kXfmr,
     "101,103,0,'1',1,1,1,0,0,2,'T',1\n0.001,0.05,100.0\n1.05,138.0,30\n1.0,230.0",
     "103,101,0,'1',1,1,1,0,0,1,'T',1\n0.001,0.05,100.0\n1.0,230.0,0\n1.05,138.0", 1, nullptr},
    {"two-winding transformer with another tap", kXfmr,
     "101,103,0,'1',1,1,1,0,0,2,'T',1\n0.001,0.05,100.0\n1.05,138.0\n1.0,138.0",
     "101,103,0,'1',1,1,1,0,0,2,'T',1\n0.001,0.05,100.0\n1.025,138.0\n1.0,138.0", 1,
     "transformer 10000-10002 circuit '1': f1.raw (fragment 1) and f2.raw (fragment 2) differ first in field 1 of "
     "line 3"},
    {"three-winding transformer by its buses in another order", kXfmr,
     "101,102,104,'1',1,1,1\n0.001,0.05,100.0,0.002,0.06,100.0,0.003,0.07,100.0\n1.0\n1.0\n1.0",
     "104,101,102,'1',1,1,1\n0.003,0.07,100.0,0.001,0.05,100.0,0.002,0.06,100.0\n1.0\n1.0\n1.0", 1, nullptr},
    {"transformer of two windings and one of three", kXfmr,
     "101,102,0,'1',1,1,1\n0.001,0.05,100.0\n1.0\n1.0",
     "101,102,104,'1',1,1,1\n0.001,0.05,100.0,0.002,0.06,100.0,0.003,0.07,100.0\n1.0\n1.0\n1.0", 0, nullptr},
    {"area with another name", kArea, "1,10000,0.0,10.0,'NORTH'", "1,10000,0.0,10.0,'SOUTH'", 1,
     "area 1: f1.raw (fragment 1) and f2.raw (fragment 2) differ first in field 5 of line 1"},
    {"zone alike", kZone, "1,'Z'", "1,'Z'", 1, nullptr},
    {"inter-area transfer the other way", kTransfer, "1,2,'A',10.0", "2,1,'A',-10.0", 0, nullptr},
    {"multi-section line from its other end", kMulti, "101,102,'&1',1,103,104", "102,101,'&1',2,104,103", 1, nullptr},
    {"switched shunt with another BINIT", kSwitched, "103,1,0,1,1.05,0.95,0,100.0,'',50.0",
     "103,1,0,1,1.05,0.95,0,100.0,'',40.0", 1,
     "switched shunt \'1\' at bus 10002: f1.raw (fragment 1) and f2.raw (fragment 2) differ first in field 10 of line 1"},
    {"VSC DC line with another converter setting", kVsc, "'V',1,1.25\n103,1,2,320.5\n104,2,1,-200.5",
     "'V',1,1.25\n103,1,2,320.5\n104,2,1,-210.5", 1,
     "VSC DC 'V' on buses 10002, 10003: f1.raw (fragment 1) and f2.raw (fragment 2) differ first in field 4 of line 3"},
    {"GNE device on other terminals", kGne, "'G','GM',2,101,102,1,0,0\n1,1,1\n2.5",
     "'G','GM',2,101,103,1,0,0\n1,1,1\n2.5", 0, nullptr, 1},
};

TEST(CombineFragments, IdentityAndConflictsPerFamily) {
  for (const PairCase& k : kPairCases) {
    SCOPED_TRACE(k.what);
    std::vector<RecordLists> cases;
    cases.push_back(fragment({{k.section, k.first}}));
    cases.push_back(fragment({{k.section, k.later}}));
    const Family f = static_cast<Family>(k.section);
    const std::vector<std::string> first = written(cases[0], f);
    const Combined c = combine(cases);
    EXPECT_EQ(c.merged(f), k.merged);
    EXPECT_EQ(kFamilies[static_cast<std::size_t>(f)].size(c.lists), 2 - k.merged);
    if (k.merged == 1) {
      EXPECT_EQ(written(c.lists, f), first);  // the first is kept
    }
    if (k.conflict == nullptr) {
      EXPECT_EQ(joined(c.findings.conflicts.lines), "");
    } else {
      ASSERT_EQ(c.findings.conflicts.total, 1u);
      EXPECT_NE(c.findings.conflicts.lines[0].find(k.conflict), std::string::npos) << c.findings.conflicts.lines[0];
    }
    EXPECT_EQ(c.findings.renamedDevices.total, k.renamed);
  }
}

// A bus that two fragments define: only its base voltage (loudly), type, area and zone
// count as a difference.
struct BusCase {
  const char* what;
  std::string laterBus;  // the later fragment's bus 101
  const char* conflict;  // null: none
  const char* loud;      // null: none
};

const BusCase kBusCases[] = {
    {"alike", "101,'A',138.0", nullptr, nullptr},
    {"another name, voltage and angle", "101,'OTHER',138.0,1,1,1,1,1.05,-10.0", nullptr, nullptr},
    {"another type", "101,'A',138.0,2", "bus 10000: f1.raw (fragment 1) and f2.raw (fragment 2) differ in its type (IDE)",
     nullptr},
    {"another area", "101,'A',138.0,1,5", "differ in its area (AREA)", nullptr},
    {"another zone", "101,'A',138.0,1,1,7", "differ in its zone (ZONE)", nullptr},
    {"another base voltage", "101,'A',230.0,2", nullptr,
     "bus 10000: base voltage 138 kV in f1.raw (fragment 1), 230 kV in f2.raw (fragment 2)"},
};

TEST(CombineFragments, BusDifferences) {
  for (const BusCase& k : kBusCases) {
    SCOPED_TRACE(k.what);
    std::vector<RecordLists> cases;
    cases.push_back(fragment({}));
    cases.push_back(fragment({{kBus, k.laterBus + "\n102,'B',138.0\n103,'C',138.0\n104,'D',138.0\n105,'E',22.0"}}));
    const std::vector<Bus> first = cases[0].get<Family::bus>();
    const Combined c = combine(cases);
    const auto& buses = c.lists.get<Family::bus>();
    ASSERT_EQ(buses.size(), 5u);
    EXPECT_EQ(buses[0], first[0]);
    EXPECT_EQ(buses[4].i, 10004);
    EXPECT_EQ(c.merged(Family::bus), 4u);
    ASSERT_EQ(c.findings.conflicts.total, k.conflict == nullptr ? 0u : 1u) << joined(c.findings.conflicts.lines);
    if (k.conflict != nullptr) {
      EXPECT_NE(c.findings.conflicts.lines[0].find(k.conflict), std::string::npos);
    }
    ASSERT_EQ(c.findings.loudConflicts.total, k.loud == nullptr ? 0u : 1u);
    if (k.loud != nullptr) {
      EXPECT_NE(c.findings.loudConflicts.lines[0].find(k.loud), std::string::npos);
    }
  }
}

TEST(CombineFragments, DevicesOfOneNameRenamedWithTheirReferences) {
  // f1 and f2 each have a VSC line 'V' and a FACTS master 'M' and slave 'S', on other
  // buses; f3 has f2's devices again. A two-terminal line of a name of twelve
  // characters is cut to make room for its mark.
  const std::string f1Shunts = "101,4,0,1,1.05,0.95,0,100.0,'V',0.0\n102,6,0,1,1.05,0.95,0,100.0,'M',0.0";
  const std::string f2Shunts = "103,4,0,1,1.05,0.95,0,100.0,'V',0.0\n104,6,0,1,1.05,0.95,0,100.0,'M',0.0";
  const auto withDevices = [](std::string vsc, std::string facts, std::string shunts, std::string dc) {
    return fragment({{kVsc, std::move(vsc)}, {kFacts, std::move(facts)}, {kSwitched, std::move(shunts)},
                     {kTwoTerminal, std::move(dc)}});
  };
  std::vector<RecordLists> cases;
  cases.push_back(withDevices("'V',1,1.25\n101,1,2\n102,2,1", "'S',101,102,6,0,0,1,0,0,0,0,0,0,0,100,1,0,0,0,0,'M'\n"
                              "'M',101,102,5",
                              f1Shunts, "'ABCDEFGHIJKL',1\n101\n102"));
  for (int k = 0; k < 2; ++k)
    cases.push_back(withDevices("'V',1,1.25\n103,1,2\n104,2,1",
                                "'S',103,104,6,0,0,1,0,0,0,0,0,0,0,100,1,0,0,0,0,'M'\n'M',103,104,5", f2Shunts,
                                "'ABCDEFGHIJKL',1\n103\n104"));
  const Combined c = combine(cases);

  const auto& vsc = c.lists.get<Family::vscDc>();
  ASSERT_EQ(vsc.size(), 2u);
  EXPECT_EQ(vsc[0].name, "'V'");
  EXPECT_EQ(vsc[1].name, "'V#2'");
  EXPECT_EQ(vsc[1].converter1.ibus, 10002);
  const auto& facts = c.lists.get<Family::facts>();
  ASSERT_EQ(facts.size(), 4u);
  EXPECT_EQ(facts[2].name, "'S#2'");
  EXPECT_EQ(facts[2].mname, "'M#2'");
  EXPECT_EQ(facts[3].name, "'M#2'");
  EXPECT_EQ(facts[0].mname, "'M'");
  const auto& dc = c.lists.get<Family::twoTerminalDc>();
  ASSERT_EQ(dc.size(), 2u);
  EXPECT_EQ(dc[1].name, "'ABCDEFGHIJ#2'");
  // The switched shunts of f2 (and of f3, one element with f2's) name the new names.
  const auto& shunts = c.lists.get<Family::switchedShunt>();
  ASSERT_EQ(shunts.size(), 4u);
  EXPECT_EQ(shunts[0].rmidnt, "'V'");
  EXPECT_EQ(shunts[1].rmidnt, "'M'");
  EXPECT_EQ(shunts[2].rmidnt, "'V#2'");
  EXPECT_EQ(shunts[3].rmidnt, "'M#2'");

  EXPECT_EQ(c.merged(Family::vscDc), 1u);
  EXPECT_EQ(c.merged(Family::facts), 2u);
  EXPECT_EQ(c.merged(Family::switchedShunt), 2u);
  EXPECT_EQ(joined(c.findings.conflicts.lines), "");
  ASSERT_EQ(c.findings.renamedDevices.total, 4u) << joined(c.findings.renamedDevices.lines);
  EXPECT_EQ(c.findings.renamedDevices.lines[1],
            "VSC DC 'V' on buses 10002, 10003 of f2.raw (fragment 2) is 'V#2' in the combined case: f1.raw "
            "(fragment 1) has another device of that name");
}

TEST(CombineFragments, ImpedanceTablesOfOneNumberRenumberedWithTheirTransformers) {
  // Table 1 differs between f1 and f2 (f3 has f2's again); table 3 is the same in all.
  const std::string xfmr = "101,103,0,'1',1,1,1,0,0,2,'T',1\n0.001,0.05,100.0\n1.0,138.0,0,0,0,0,0,0,1.1,0.9,1.1,0.9,33,1\n1.0,138.0";
  const std::string xfmr3 =
      "101,102,104,'1',1,1,1\n0.001,0.05,100.0,0.002,0.06,100.0,0.003,0.07,100.0\n"
      "1.0,138.0,0,0,0,0,0,0,1.1,0.9,1.1,0.9,33,3\n1.0,138.0,0,0,0,0,0,0,1.1,0.9,1.1,0.9,33,1\n"
      "1.0,138.0,0,0,0,0,0,0,1.1,0.9,1.1,0.9,33,0";
  std::vector<RecordLists> cases;
  cases.push_back(fragment({{kImp, "1,-30,1.1,30,1.1\n3,0,1.0,10,1.0"}, {kXfmr, xfmr}}));
  for (int k = 0; k < 2; ++k) cases.push_back(fragment({{kImp, "1,-30,1.2,30,1.2\n3,0,1.0,10,1.0"}, {kXfmr, xfmr3}}));
  const Combined c = combine(cases);

  const auto& tables = c.lists.get<Family::impTable>();
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].i, 1);
  EXPECT_EQ(tables[1].i, 3);
  EXPECT_EQ(tables[2].i, 4);
  EXPECT_EQ(tables[2].f, (std::vector<double>{1.2, 1.2}));
  EXPECT_EQ(c.merged(Family::impTable), 3u);
  ASSERT_EQ(c.findings.renumberedTables.total, 1u);
  EXPECT_EQ(c.findings.renumberedTables.lines[0],
            "impedance correction table 1 of f2.raw (fragment 2) is table 4 in the combined case: table 1 of f1.raw "
            "(fragment 1) holds other values");

  const auto& xfmrs = c.lists.get<Family::xfmr>();
  ASSERT_EQ(xfmrs.size(), 2u);
  EXPECT_EQ(xfmrs[0]->tab1, 1);
  EXPECT_EQ(xfmrs[1]->tab1, 3);
  EXPECT_EQ(xfmrs[1]->tab2, 4);
  EXPECT_EQ(xfmrs[1]->tab3, 0);
  // f3's transformer, with its table moved alike, is f2's element without a difference.
  EXPECT_EQ(c.merged(Family::xfmr), 1u);
  EXPECT_EQ(joined(c.findings.conflicts.lines), "");
}

// Per-record findings are capped per kind, fragment and family: the first 20 each, then
// one line counting the rest; the totals count every one. f2 differs from f1 in 25 of
// each (bus base voltages, loads, FACTS names, impedance tables), f3 in 3 loads.
TEST(CombineFragments, FindingsOfOneKindAreCappedPerFragmentAndFamilyAndCountedInFull) {
  constexpr int kMany = 25;
  const auto fragmentWith = [&](std::string_view baskv, double p, int loads, int factsFrom, double factor) {
    std::string buses, loadLines, facts, tables;
    for (int k = 1; k <= kMany; ++k) {
      buses += std::to_string(100 + k) + ",'B'," + std::string(baskv) + "\n";
      if (k <= loads) loadLines += "101,'" + std::to_string(k) + "',1,1,1," + std::to_string(p) + ",1.0\n";
      facts += "'F" + std::to_string(k) + "'," + std::to_string(factsFrom + k) + ",0,1,50.0\n";
      tables += std::to_string(k) + ",0," + std::to_string(factor) + ",10,1.0\n";
    }
    buses += std::to_string(200) + ",'X',22.0";
    return fragment({{kBus, buses}, {kLoad, loadLines}, {kFacts, facts}, {kImp, tables}});
  };
  std::vector<RecordLists> cases;
  cases.push_back(fragmentWith("138.0", 10.0, kMany, 0, 1.0));
  cases.push_back(fragmentWith("230.0", 20.0, kMany, 1, 2.0));
  cases.push_back(fragmentWith("138.0", 30.0, 3, 0, 1.0));
  const Combined c = combine(cases);

  const auto expectCapped = [](const CappedFindings& found, std::size_t total, std::size_t lines,
                               const std::string& closing, std::size_t closingAt) {
    EXPECT_EQ(found.total, total);
    ASSERT_EQ(found.lines.size(), lines) << joined(found.lines);
    EXPECT_EQ(found.lines[closingAt], closing);
  };
  // f2's 25 loads then f3's 3: 20 and a closing line, then 3.
  expectCapped(c.findings.conflicts, 28, 24, "f2.raw (fragment 2): 5 more conflicts of load records not shown", 20);
  EXPECT_NE(c.findings.conflicts.lines[19].find("load '20' at bus 10000: f1.raw (fragment 1) and f2.raw (fragment 2)"),
            std::string::npos);
  EXPECT_NE(c.findings.conflicts.lines[21].find("and f3.raw (fragment 3)"), std::string::npos);
  expectCapped(c.findings.loudConflicts, 25, 21,
               "f2.raw (fragment 2): 5 more bus numbers whose base voltages differ not shown", 20);
  expectCapped(c.findings.renamedDevices, 25, 21,
               "f2.raw (fragment 2): 5 more FACTS device records renamed not shown", 20);
  // f3's tables are f1's values again: one element each, nothing renumbered.
  expectCapped(c.findings.renumberedTables, 25, 21,
               "f2.raw (fragment 2): 5 more impedance correction tables renumbered not shown", 20);
  // Capped or not, every element is handled.
  EXPECT_EQ(c.lists.get<Family::facts>().size(), 2u * kMany);
  EXPECT_EQ(c.lists.get<Family::impTable>().size(), 2u * kMany);
  EXPECT_EQ(c.merged(Family::load), kMany + 3u);
}

// A table numbered anew takes the number after the highest that tables and transformers
// use, and the lowest free one when that is INT_MAX: never past the integer limit, never
// a number a transformer names.
TEST(CombineFragments, ImpedanceTablesRenumberedNearTheIntegerLimitTakeAFreeNumber) {
  const auto xfmrUsing = [](std::string_view circuit, int table) {
    return "101,103,0,'" + std::string(circuit) + "',1,1,1,0,0,2,'T',1\n0.001,0.05,100.0\n1.0,138.0,0,0,0,0,0,0,1.1,0.9,1.1,0.9,33," +
           std::to_string(table) + "\n1.0,138.0";
  };
  const auto tables = [](std::vector<int> numbers, double factor) {
    std::string s;
    for (const int n : numbers) s += std::to_string(n) + ",0," + std::to_string(factor) + ",10,1.0\n";
    return s;
  };
  constexpr int kMax = 2147483647;
  const struct {
    const char* what;
    std::vector<int> tables;  // of both fragments, other values in f2
    int usedByF1;             // the table f1's transformer names (one no table may have)
    std::vector<int> combined;  // the numbers of the combined case's tables
  } cases[] = {
      {"clash at INT_MAX", {kMax}, kMax, {kMax, 1}},
      {"clash just below it", {kMax - 1}, kMax - 1, {kMax - 1, kMax}},
      {"two clashes up to it", {kMax - 1, kMax}, kMax, {kMax - 1, kMax, 1, 2}},
      {"low numbers taken", {1, kMax, 2}, 3, {1, kMax, 2, 4, 5, 6}},
      {"the highest number a transformer names", {1}, 7, {1, 8}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<RecordLists> cases;
    cases.push_back(fragment({{kImp, tables(k.tables, 1.0)}, {kXfmr, xfmrUsing("1", k.usedByF1)}}));
    cases.push_back(fragment({{kImp, tables(k.tables, 2.0)}, {kXfmr, xfmrUsing("2", k.tables.back())}}));
    const Combined c = combine(cases);
    std::vector<int> numbers;
    for (const ImpTable& t : c.lists.get<Family::impTable>()) numbers.push_back(t.i);
    EXPECT_EQ(numbers, k.combined);
    EXPECT_EQ(c.findings.renumberedTables.total, k.tables.size());
    // f2's transformer follows its table to the new number.
    const auto& xfmrs = c.lists.get<Family::xfmr>();
    ASSERT_EQ(xfmrs.size(), 2u);
    EXPECT_EQ(xfmrs[0]->tab1, k.usedByF1);
    EXPECT_EQ(xfmrs[1]->tab1, k.combined.back());
  }
}

TEST(CombineFragments, RecordsOfOneFragmentNeverTakenForOneElement) {
  std::vector<RecordLists> cases;
  cases.push_back(fragment({{kLoad, "101,'1',1,1,1,10.0\n101,'1',1,1,1,10.0"},
                            {kVsc, "'V',1\n101\n102\n'V',1\n103\n104"},
                            {kImp, "2,0,1.0,10,1.0\n2,0,1.0,10,1.0"}}));
  cases.push_back(fragment({{kLoad, "101,'1',1,1,1,10.0\n101,'1',1,1,1,10.0"},
                            {kVsc, "'V',1\n103\n104"},
                            {kImp, "2,0,1.0,10,1.0"}}));
  const Combined c = combine(cases);
  EXPECT_EQ(c.lists.get<Family::load>().size(), 2u);
  EXPECT_EQ(c.merged(Family::load), 2u);
  const auto& vsc = c.lists.get<Family::vscDc>();
  ASSERT_EQ(vsc.size(), 2u);
  EXPECT_EQ(vsc[1].name, "'V'");
  EXPECT_EQ(c.merged(Family::vscDc), 1u);
  EXPECT_EQ(c.lists.get<Family::impTable>().size(), 2u);
  EXPECT_EQ(c.merged(Family::impTable), 1u);
  EXPECT_TRUE(c.findings.renamedDevices.empty());
  EXPECT_TRUE(c.findings.renumberedTables.empty());
  EXPECT_EQ(joined(c.findings.conflicts.lines), "");
}

}  // namespace
}  // namespace vavuriv
