// The names of fragments replaced by generated ones (plain and joined runs), the
// references by name following them, the rows of the name map, and the originals put
// back from those rows.
#include "case/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "case/identity.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

enum : int {
  kBus, kLoad, kFixedShunt, kGenerator, kBranch, kXfmr, kArea, kTwoTerminal, kVsc, kImp, kMultiTerminal,
  kMulti, kZone, kTransfer, kOwner, kFacts, kSwitched, kGne, kInduction
};

// Buses 100 to 104 read from 10000 become 10000 to 10004: originalOf is n - 9900.
std::vector<std::string> northSections() {
  std::vector<std::string> s(19);
  s[kBus] = "100,'A',138.0\n101,'B',138.0\n102,'C',138.0\n103,'D',138.0\n104,'E',138.0";
  s[kXfmr] =
      "101,100,0,'1 ',1,1,1,0,0,2,'EST GSU 1   ',1\n0.001,0.05,100.0\n1.0,138.0,0\n1.0,138.0\n"
      "100,101,102,'A',1,1,1,0,0,2,'TER 3W',1\n0.001,0.05,100.0,0.002,0.06,100.0,0.003,0.07,100.0\n1.0\n1.0\n1.0\n"
      "102,103,0,'2',1,1,1,0,0,2,'            ',1\n0.001,0.05,100.0\n1.0,138.0,0\n1.0,138.0";
  s[kArea] = "1,0,0.0,10.0,'NORTH'";
  s[kZone] = "7,'Z NORTH'";
  s[kOwner] = "9999,'OWN A'";
  s[kTwoTerminal] = "'DC LINK A',1,8.5,100.5,500.25\n100,2,25.5,5.25,0.01,15.25,230.0\n101,4,20.5,18.5,0.02,16.5,345.0";
  s[kVsc] = "'VSC LINK',1,1.25\n103,1,2,320.5\n104,2,1,-200.5";
  s[kMultiTerminal] = "'MT LINE',2,2,1\n100\n101\n1,100,1,1,'DCB ONE'\n2,101,1,1,'DCB TWO'\n1,2";
  s[kFacts] =
      "'F MASTER',100,101,1,50.0\n"
      "'F SLAVE',102,103,1,50.0,0.0,1.0,9999.0,9999.0,0.9,1.1,1.0,0.0,0.05,100.0,1,0.0,0.0,0,0,'F MASTER'";
  s[kSwitched] =
      "100,4,0,1,1.05,0.95,0,100.0,'VSC LINK',50.0,1,25.0\n"
      "101,6,0,1,1.05,0.95,0,100.0,'F SLAVE',50.0,1,25.0\n"
      "102,6,0,1,1.05,0.95,0,100.0,'NO SUCH',50.0,1,25.0\n"
      "103,6,0,1,1.05,0.95,0,100.0,'F EXTRA',50.0,1,25.0";
  s[kGne] = "'G DEV','GM',2,100,101,1,0,0\n1,1,1\n2.5";
  return s;
}

// The same buses and devices; area 1 and the first transformer under other names, and a
// FACTS device that only this fragment holds (the other's last switched shunt names it).
std::vector<std::string> southSections() {
  std::vector<std::string> s = northSections();
  s[kArea] = "1,0,0.0,10.0,'SOUTH'";
  const std::size_t at = s[kXfmr].find("'EST GSU 1   '");
  s[kXfmr].replace(at, 14, "'WEST GSU'");
  s[kFacts] += "\n'F EXTRA',103,0,1,50.0";
  return s;
}

VELT readFragment(const std::vector<std::string>& sections, int firstBus) {
  test::CapturedMessages messages;
  VELT c = test::readRaw(test::rawCase(sections), firstBus, &messages.reporter, "f.raw", CaseForm::complete);
  EXPECT_EQ(messages.lines, std::vector<std::string>{});
  return c;
}


// Two fragments through an Anonymiser as a conversion runs them; the originals read
// again beside them.
struct Anonymised {
  bool joined;
  std::vector<VELT> cases;
  std::vector<VELT> originals;
  Anonymiser anonymiser;

  // `before`: what the anonymiser is told before the first fragment (an edition).
  explicit Anonymised(bool join, const std::function<void(Anonymiser&)>& before = {}) : joined(join), anonymiser(join) {
    if (before) before(anonymiser);
    const std::vector<std::string> sections[] = {northSections(), southSections()};
    for (int k = 0; k < 2; ++k) {
      // A plain run numbers the second fragment on; a joined one shares the buses.
      const int first = joined ? 10000 : 10000 + 5 * k;
      cases.push_back(readFragment(sections[k], first));
      originals.push_back(readFragment(sections[k], first));
    }
    for (int k = 0; k < 2; ++k) {
      const int shift = joined ? 9900 : 9900 + 5 * k;
      anonymiser.replaceNames(k + 1, cases[k].recordLists(), [shift](int n) { return n - shift; });
      if (!joined) anonymiser.followReferences(k + 1, cases[k].recordLists());
    }
    if (joined)
      for (int k = 0; k < 2; ++k) anonymiser.followReferences(k + 1, cases[k].recordLists());
  }
  RecordLists& lists(int k) { return cases[static_cast<std::size_t>(k)].recordLists(); }
};

using Field = std::function<std::string&(RecordLists&)>;
template <Family F, class R>
Field member(std::size_t i, std::string R::*m) {
  return [i, m](RecordLists& r) -> std::string& { return r.get<F>().at(i).*m; };
}
Field xfmrName(std::size_t i) {
  return [i](RecordLists& r) -> std::string& { return r.get<Family::xfmr>().at(i)->name; };
}
Field dcBusName(std::size_t i) {
  return [i](RecordLists& r) -> std::string& { return r.get<Family::multiTerminalDc>().at(0).dcBuses.at(i).dcname; };
}

// Each name after the run: fragment 1 and 2 of a plain run, then of a joined run. Null:
// as read (a blank name).
struct NameCase {
  const char* what;
  Field field;
  const char* names[4];
};

const NameCase kNameCases[] = {
    {"area after its number", member<Family::area>(0, &Area::arname), {"'AREA1'", "'AREA1'", "'AREA1'", "'AREA1'"}},
    {"zone", member<Family::zone>(0, &Zone::zoname), {"'ZONE7'", "'ZONE7'", "'ZONE7'", "'ZONE7'"}},
    {"owner", member<Family::owner>(0, &Owner::owname), {"'OWNER9999'", "'OWNER9999'", "'OWNER9999'", "'OWNER9999'"}},
    {"transformer renamed in the second", xfmrName(0), {"'T1'", "'T3'", "'T1'", "'T3'"}},
    {"three-winding transformer", xfmrName(1), {"'T2'", "'T4'", "'T2'", "'T2'"}},
    {"blank transformer name", xfmrName(2), {nullptr, nullptr, nullptr, nullptr}},
    {"two-terminal DC", member<Family::twoTerminalDc>(0, &TwoTerminalDc::name), {"'DC1'", "'DC2'", "'DC1'", "'DC1'"}},
    {"VSC DC", member<Family::vscDc>(0, &VscDc::name), {"'VSC1'", "'VSC2'", "'VSC1'", "'VSC1'"}},
    {"multi-terminal DC",
     member<Family::multiTerminalDc>(0, &MultiTerminalDc::name),
     {"'MTDC1'", "'MTDC2'", "'MTDC1'", "'MTDC1'"}},
    {"first DC bus", dcBusName(0), {"'DCB1'", "'DCB3'", "'DCB1'", "'DCB1'"}},
    {"second DC bus", dcBusName(1), {"'DCB2'", "'DCB4'", "'DCB2'", "'DCB2'"}},
    {"FACTS master", member<Family::facts>(0, &FactsDevice::name), {"'FACTS1'", "'FACTS5'", "'FACTS1'", "'FACTS1'"}},
    {"FACTS master's blank MNAME", member<Family::facts>(0, &FactsDevice::mname), {nullptr, nullptr, nullptr, nullptr}},
    {"FACTS slave", member<Family::facts>(1, &FactsDevice::name), {"'FACTS2'", "'FACTS6'", "'FACTS2'", "'FACTS2'"}},
    {"slave's MNAME follows its master",
     member<Family::facts>(1, &FactsDevice::mname),
     {"'FACTS1'", "'FACTS5'", "'FACTS1'", "'FACTS1'"}},
    {"GNE", member<Family::gne>(0, &GneDevice::name), {"'GNE1'", "'GNE2'", "'GNE1'", "'GNE1'"}},
    {"RMIDNT of MODSW 4 follows the VSC line",
     member<Family::switchedShunt>(0, &SwitchedShunt::rmidnt),
     {"'VSC1'", "'VSC2'", "'VSC1'", "'VSC1'"}},
    {"RMIDNT of MODSW 6 follows the FACTS device",
     member<Family::switchedShunt>(1, &SwitchedShunt::rmidnt),
     {"'FACTS2'", "'FACTS6'", "'FACTS2'", "'FACTS2'"}},
    {"RMIDNT naming no device",
     member<Family::switchedShunt>(2, &SwitchedShunt::rmidnt),
     {"'FACTS3'", "'FACTS8'", "'FACTS4'", "'FACTS4'"}},
    // Joined, the first fragment's reference finds the second fragment's device.
    {"RMIDNT naming the second fragment's device",
     member<Family::switchedShunt>(3, &SwitchedShunt::rmidnt),
     {"'FACTS4'", "'FACTS7'", "'FACTS3'", "'FACTS3'"}},
};

TEST(Names, EachKindItsGeneratedNameAndTheReferencesFollow) {
  Anonymised plain(false);
  Anonymised joined(true);
  Anonymised* runs[] = {&plain, &plain, &joined, &joined};
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      Anonymised& run = *runs[k];
      const int fragment = k % 2;
      const std::string expected =
          c.names[k] != nullptr ? std::string(c.names[k]) : c.field(run.originals[fragment].recordLists());
      EXPECT_EQ(c.field(run.lists(fragment)), expected);
    }
  }
  // The device that only the second fragment holds.
  EXPECT_EQ(plain.lists(1).get<Family::facts>().at(2).name, "'FACTS7'");
  EXPECT_EQ(joined.lists(1).get<Family::facts>().at(2).name, "'FACTS3'");
  // Areas 1, zones 7 and owners 9999 are one name each; FACTS: 8 (plain), 4 (joined).
  const auto given = [](const Anonymised& r, NameKind kind) {
    return r.anonymiser.given()[static_cast<std::size_t>(kind)];
  };
  EXPECT_EQ(given(plain, NameKind::area), 1u);
  EXPECT_EQ(given(plain, NameKind::facts), 8u);
  EXPECT_EQ(given(joined, NameKind::facts), 4u);
  EXPECT_EQ(given(joined, NameKind::transformer), 3u);
}

TEST(Names, OnlyTheNamesChange) {
  for (const bool join : {false, true}) {
    SCOPED_TRACE(join ? "joined" : "plain");
    Anonymised run(join);
    for (std::size_t k = 0; k < 2; ++k) {
      // The original records with the names of the anonymised ones are those records:
      // numbers, ids and circuits are as read.
      std::vector<std::string> names;
      forEachName(run.lists(static_cast<int>(k)), [&](NameKind, std::string& n) { names.push_back(n); });
      RecordLists& original = run.originals[k].recordLists();
      std::size_t i = 0;
      forEachName(original, [&](NameKind, std::string& n) { n = names.at(i++); });
      EXPECT_EQ(i, names.size());
      EXPECT_EQ(test::differingFamily(original, run.lists(static_cast<int>(k))), "");
    }
  }
}

// Whether every generated name stands for one element, and every element has one name:
// an element is the kind, key and original name (and, in a plain run, the fragment).
void expectOneNamePerElement(const std::vector<ReplacedName>& rows, bool joined) {
  std::map<std::string, std::string> nameOf;
  std::map<std::string, std::string> elementOf;
  for (const ReplacedName& r : rows) {
    EXPECT_LE(r.replaced.size(), 12u) << r.replaced;
    EXPECT_FALSE(nameKey(r.original).empty()) << "a row of a blank name: " << r.replaced;
    // Areas, zones and owners are named after their numbers, which stay.
    if (r.kind == NameKind::area || r.kind == NameKind::zone || r.kind == NameKind::owner) continue;
    const std::string kind(nameKindRow(r.kind).family);
    const std::string element =
        kind + "|" + (joined ? "" : std::to_string(r.fragment)) + "|" + r.key + "|" + r.original;
    const std::string name = kind + "|" + r.replaced;
    EXPECT_EQ(nameOf.try_emplace(element, name).first->second, name) << element;
    EXPECT_EQ(elementOf.try_emplace(name, element).first->second, element) << name;
  }
}

TEST(Names, RowsOfTheNameMap) {
  Anonymised plain(false);
  Anonymised joined(true);
  const std::vector<ReplacedName>& rows = plain.anonymiser.replaced();
  // Per fragment 13 devices and tables named, 1 of its own in the second, and its
  // references to no device (2 in the first, 1 in the second).
  EXPECT_EQ(rows.size(), 30u);
  expectOneNamePerElement(rows, false);
  // Joined: the first fragment's reference finds the second's device, the second's
  // dangling one the first's name.
  EXPECT_EQ(joined.anonymiser.replaced().size(), 28u);
  expectOneNamePerElement(joined.anonymiser.replaced(), true);

  struct RowCase {
    NameKind kind;
    int fragment;
    const char* replaced;
    const char* key;       // in the original numbers
    const char* original;  // without quotes, blanks kept
  };
  const RowCase cases[] = {
      {NameKind::area, 1, "AREA1", "1", "NORTH"},
      {NameKind::area, 2, "AREA1", "1", "SOUTH"},
      {NameKind::zone, 2, "ZONE7", "7", "Z NORTH"},
      {NameKind::owner, 1, "OWNER9999", "9999", "OWN A"},
      {NameKind::transformer, 1, "T1", "101 100 0 1", "EST GSU 1   "},
      {NameKind::transformer, 2, "T3", "101 100 0 1", "WEST GSU"},
      {NameKind::transformer, 2, "T4", "100 101 102 A", "TER 3W"},
      {NameKind::twoTerminalDc, 1, "DC1", "100 101", "DC LINK A"},
      {NameKind::vscDc, 2, "VSC2", "103 104", "VSC LINK"},
      {NameKind::multiTerminalDc, 1, "MTDC1", "100 101", "MT LINE"},
      {NameKind::facts, 1, "FACTS2", "102 103", "F SLAVE"},
      {NameKind::facts, 2, "FACTS7", "103 0", "F EXTRA"},
      {NameKind::facts, 1, "FACTS3", "", "NO SUCH"},
      {NameKind::facts, 1, "FACTS4", "", "F EXTRA"},
      {NameKind::gne, 2, "GNE2", "100 101", "G DEV"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.replaced);
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ReplacedName& r) {
      return r.kind == c.kind && r.fragment == c.fragment && r.replaced == c.replaced;
    });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->key, c.key);
    EXPECT_EQ(it->original, c.original);
  }
  const auto dcBus = std::find_if(rows.begin(), rows.end(), [](const ReplacedName& r) { return r.replaced == "DCB4"; });
  ASSERT_NE(dcBus, rows.end());
  EXPECT_EQ(dcBus->fragment, 2);
  EXPECT_EQ(dcBus->original, "DCB TWO");
  EXPECT_EQ(dcBus->key, "MT LINE 2");  // the line as read, like every other key
}

// A new edition of the same fragments gives every name again (every kind, the references
// to no device among them); one whose second fragment matches no earlier fragment gives
// that fragment's devices new names after the largest of their kind; a name of the
// earlier map that is not of its kind's form (edited by hand) is given to none.
TEST(Names, AnEditionGivesTheEarlierNamesAgain) {
  for (const bool join : {false, true}) {
    SCOPED_TRACE(join ? "joined" : "plain");
    const Anonymised earlier(join);
    const std::vector<ReplacedName>& rows = earlier.anonymiser.replaced();
    const Anonymised same(join, [&](Anonymiser& a) { a.followEdition(rows, [](int f) { return f; }); });
    EXPECT_EQ(same.anonymiser.replaced(), rows);
    EXPECT_EQ(same.anonymiser.namesFresh(), 0u);
    EXPECT_GT(same.anonymiser.namesKept(), 10u);

    std::array<long long, kNameKindCount> largest{};
    for (const ReplacedName& r : rows) {
      const std::size_t prefix = nameKindRow(r.kind).prefix.size();
      auto& l = largest[static_cast<std::size_t>(r.kind)];
      l = std::max(l, std::stoll(r.replaced.substr(prefix)));
    }
    const Anonymised renamed(join, [&](Anonymiser& a) { a.followEdition(rows, [](int f) { return f == 1 ? 1 : 0; }); });
    std::set<std::string> earlierNames;
    for (const ReplacedName& r : rows) earlierNames.insert(r.replaced);
    for (const ReplacedName& r : renamed.anonymiser.replaced()) {
      SCOPED_TRACE(r.replaced);
      if (r.kind == NameKind::area || r.kind == NameKind::zone || r.kind == NameKind::owner) continue;
      const auto kept = std::find_if(rows.begin(), rows.end(), [&](const ReplacedName& e) {
        return e.kind == r.kind && e.fragment == 1 && e.key == r.key && e.original == r.original;
      });
      if (r.fragment == 1) {
        ASSERT_NE(kept, rows.end());
        EXPECT_EQ(r.replaced, kept->replaced);
      } else if (!join || kept == rows.end()) {
        // Joined, a device that fragment 1 holds too is one element, named once.
        EXPECT_GT(std::stoll(r.replaced.substr(nameKindRow(r.kind).prefix.size())),
                  largest[static_cast<std::size_t>(r.kind)]);
        EXPECT_EQ(earlierNames.count(r.replaced), 0u);
      }
    }
    EXPECT_GT(renamed.anonymiser.namesFresh(), 0u);

    std::vector<ReplacedName> edited = rows;
    const auto t1 = std::find_if(edited.begin(), edited.end(), [](const ReplacedName& r) { return r.replaced == "T1"; });
    ASSERT_NE(t1, edited.end());
    t1->replaced = "EST GSU 1";
    const Anonymised byHand(join, [&](Anonymiser& a) { a.followEdition(edited, [](int f) { return f; }); });
    for (const ReplacedName& r : byHand.anonymiser.replaced()) EXPECT_NE(r.replaced, "EST GSU 1");
    EXPECT_EQ(byHand.anonymiser.namesFresh(), 1u);
  }
}

TEST(Names, RestoredFromTheRowsPreferringTheFragmentsOwn) {
  for (const bool join : {false, true}) {
    SCOPED_TRACE(join ? "joined" : "plain");
    Anonymised run(join);
    NameRestorer restorer;
    for (const ReplacedName& r : run.anonymiser.replaced()) restorer.add(r.kind, r.fragment, r.replaced, r.original);
    // Fragment 2 restored as fragment 1 takes fragment 1's name of area 1, and the only
    // name there is of its transformer.
    Anonymised again(join);
    RecordLists& second = again.lists(1);
    restorer.restore(second, 1);
    EXPECT_EQ(second.get<Family::area>().at(0).arname, "'NORTH'");
    EXPECT_EQ(second.get<Family::xfmr>().at(0)->name, "'WEST GSU'");

    for (std::size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      // Every name but the blank ones: 18 in the first, and its own FACTS device in the second.
      EXPECT_EQ(restorer.restore(run.lists(static_cast<int>(k)), static_cast<int>(k + 1)), 18 + k);
      EXPECT_EQ(test::differingFamily(run.originals[k].recordLists(), run.lists(static_cast<int>(k))), "");
    }
  }
}

}  // namespace
}  // namespace vavuriv
