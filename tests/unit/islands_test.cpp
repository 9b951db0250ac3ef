// The islands of a case: which elements join buses (in service only), isolated buses and
// references to no bus joining nothing, DC lines joining only when asked, and the islands
// of real cases.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "case/islands.h"
#include "support/test_support.h"

namespace vavuriv {

// For the messages of failed comparisons (this file's own: internal linkage).
static void PrintTo(const Islands& s, std::ostream* os) {
  const auto list = [os](const char* name, const auto& v) {
    *os << ' ' << name << " {";
    for (const auto& x : v) *os << ' ' << x;
    *os << " }";
  };
  *os << "count " << s.count << ", buses " << s.buses;
  list("withoutSwing", s.withoutSwing);
  list("sizes", s.withoutSwingSizes);
  list("severalSwings", s.severalSwings);
  list("sizes", s.severalSwingsSizes);
  list("swings", s.severalSwingsCounts);
}

namespace {

template <std::size_t... K>
void copyLists(RecordLists& out, const VELT& c, std::index_sequence<K...>) {
  ((out.get<static_cast<Family>(K)>() = c.records<static_cast<Family>(K)>()), ...);
}

RecordLists listsOf(const VELT& c) {
  RecordLists out;
  copyLists(out, c, std::make_index_sequence<kFamilyRowCount>{});
  return out;
}

Islands islandsOfText(const std::string& text, bool dcLinesConnect) {
  test::CapturedMessages m;
  return islandsOf(listsOf(test::readRaw(text, 10000, &m.reporter, "islands.raw", CaseForm::complete)),
                   dcLinesConnect);
}

// Buses 1 to 10 become 10000 to 10009. Swing buses 1, 7 and 8; bus 10 is isolated.
//   1-2 branch, 2-3 through the three-winding transformer 2, 9, 3 with winding 2 out
//   (STAT 2), 3-4 transformer: one island with one swing bus.
//   4-5 branch out of service; 5-6 FACTS series device: an island without a swing bus.
//   7-8 branch: an island of two swing buses.
//   9: alone (its winding is out, the transformer 8-9 has STAT 2, the branches 9-10 and
//   10-1 pass through the isolated bus).
// Joining nothing: the branch to bus 998 (no bus), the shunt FACTS device at 6 (J 0), the
// FACTS device 6-1 of MODE 0. The DC line 4-5 joins the first two islands; the blocked
// one (MDC 0) 8-9 nothing.
const std::string kBuses =
    "1,'A',138.0,3\n2,'B',138.0,1\n3,'C',138.0,1\n4,'D',138.0,1\n5,'E',138.0,2\n"
    "6,'F',138.0,1\n7,'G',138.0,3\n8,'H',138.0,3\n9,'I',138.0,1\n10,'J',138.0,4";
const std::string kBranches =
    "1, 2, '1', 0.01, 0.1\n"
    "4, 5, '1', 0.01, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0\n"
    "7, 8, '1', 0.01, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1\n"
    "9, 10, '1', 0.01, 0.1\n"
    "10, 1, '1', 0.01, 0.1\n"
    "1, 998, '1', 0.01, 0.1";
const std::string kXfmrs =
    "2, 9, 3, '1', 1, 1, 1, 0.0, 0.0, 2, 'T3', 2\n"
    "0.01, 0.1, 100.0, 0.01, 0.1, 100.0, 0.01, 0.1, 100.0\n1.0, 138.0\n1.0, 138.0\n1.0, 138.0\n"
    "3, 4, 0, '1', 1, 1, 1, 0.0, 0.0, 2, 'T2', 1\n0.01, 0.1, 100.0\n1.0, 138.0\n1.0, 138.0\n"
    "8, 9, 0, '1', 1, 1, 1, 0.0, 0.0, 2, 'T2 OUT', 2\n0.01, 0.1, 100.0\n1.0, 138.0\n1.0, 138.0";
const std::string kTwoTerminalDc =
    "'DC 1', 1, 8.5, 100.0, 500.0\n4, 2\n5, 2\n"
    "'DC 2', 0, 8.5, 100.0, 500.0\n8, 2\n9, 2";
const std::string kFacts =
    "'SERIES', 5, 6, 1\n"
    "'SHUNT', 6, 0, 1\n"
    "'OUT', 6, 1, 0";

std::string smallCase() {
  std::vector<std::string> sections(19);
  sections[0] = kBuses;
  sections[4] = kBranches;
  sections[5] = kXfmrs;
  sections[7] = kTwoTerminalDc;
  sections[15] = kFacts;
  return test::rawCase(sections);
}

TEST(Islands, SmallCaseHasItsIslandsWithoutAndWithDcLines) {
  Islands alone;
  alone.count = 4;
  alone.buses = 9;
  alone.withoutSwing = {10004, 10008};
  alone.withoutSwingSizes = {2, 1};
  alone.severalSwings = {10006};
  alone.severalSwingsSizes = {2};
  alone.severalSwingsCounts = {2};
  EXPECT_EQ(islandsOfText(smallCase(), false), alone);

  Islands joined = alone;
  joined.count = 3;
  joined.withoutSwing = {10008};
  joined.withoutSwingSizes = {1};
  EXPECT_EQ(islandsOfText(smallCase(), true), joined);
}

// ---- records built by hand: buses 1, 2, 3 of type 1 unless given ----

RecordLists threeBuses(int typeOf1 = 1) {
  RecordLists r;
  for (int n = 1; n <= 3; ++n) {
    Bus b{};
    b.i = n;
    b.ide = n == 1 ? typeOf1 : 1;
    r.get<Family::bus>().push_back(b);
  }
  return r;
}

struct XfmrCase {
  int k;
  int stat;
  std::vector<int> islands;  // lowest bus numbers (none has a swing bus)
  std::vector<std::size_t> sizes;
};

TEST(Islands, TransformersJoinTheWindingsInService) {
  const XfmrCase cases[] = {
      {3, 0, {1, 2, 3}, {1, 1, 1}}, {3, 1, {1}, {3}},       {3, 2, {1, 2}, {2, 1}},
      {3, 3, {1, 3}, {2, 1}},       {3, 4, {1, 2}, {1, 2}}, {0, 0, {1, 2, 3}, {1, 1, 1}},
      {0, 1, {1, 3}, {2, 1}},       {0, 2, {1, 2, 3}, {1, 1, 1}},
  };
  for (const XfmrCase& c : cases) {
    SCOPED_TRACE("K " + std::to_string(c.k) + ", STAT " + std::to_string(c.stat));
    RecordLists r = threeBuses();
    auto t = std::make_shared<Xfmr>();
    t->i = 1;
    t->j = 2;
    t->k = c.k;
    t->stat = c.stat;
    r.get<Family::xfmr>().push_back(t);
    const Islands islands = islandsOf(r, true);
    EXPECT_EQ(islands.count, c.islands.size());
    EXPECT_EQ(islands.withoutSwing, c.islands);
    EXPECT_EQ(islands.withoutSwingSizes, c.sizes);
  }
}

TwoTerminalDc twoTerminal(int mdc, int from, int to) {
  TwoTerminalDc d{};
  d.mdc = mdc;
  d.rectifier.ip = from;
  d.inverter.ip = to;
  return d;
}
VscDc vsc(int mdc, int from, int to) {
  VscDc d{};
  d.mdc = mdc;
  d.converter1.ibus = from;
  d.converter2.ibus = to;
  return d;
}
MultiTerminalDc multiTerminal(int mdc, const std::vector<int>& buses) {
  MultiTerminalDc d{};
  d.mdc = mdc;
  for (int b : buses) {
    MtdcConverter c{};
    c.ib = b;
    d.converters.push_back(c);
  }
  return d;
}

struct DcCase {
  const char* name;
  void (*add)(RecordLists&);
  std::size_t joinedIslands;  // when DC lines connect; three islands when they do not
};

TEST(Islands, DcLinesInServiceJoinTheirBusesWhenAsked) {
  const DcCase cases[] = {
      {"two-terminal", [](RecordLists& r) { r.get<Family::twoTerminalDc>().push_back(twoTerminal(1, 1, 3)); }, 2},
      {"two-terminal blocked",
       [](RecordLists& r) { r.get<Family::twoTerminalDc>().push_back(twoTerminal(0, 1, 3)); }, 3},
      {"VSC", [](RecordLists& r) { r.get<Family::vscDc>().push_back(vsc(2, 2, 3)); }, 2},
      {"VSC out", [](RecordLists& r) { r.get<Family::vscDc>().push_back(vsc(0, 2, 3)); }, 3},
      {"VSC to no bus", [](RecordLists& r) { r.get<Family::vscDc>().push_back(vsc(1, 2, 0)); }, 3},
      {"multi-terminal",
       [](RecordLists& r) { r.get<Family::multiTerminalDc>().push_back(multiTerminal(1, {1, 2, 3})); }, 1},
      {"multi-terminal blocked",
       [](RecordLists& r) { r.get<Family::multiTerminalDc>().push_back(multiTerminal(0, {1, 2, 3})); }, 3},
  };
  for (const DcCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordLists r = threeBuses(3);
    c.add(r);
    EXPECT_EQ(islandsOf(r, false).count, 3u);
    const Islands joined = islandsOf(r, true);
    EXPECT_EQ(joined.count, c.joinedIslands);
    EXPECT_EQ(joined.buses, 3u);
  }
}

TEST(Islands, ABusNumberOfSeveralRecordsIsOneBus) {
  RecordLists r = threeBuses(3);
  Bus again{};
  again.i = 1;
  again.ide = 3;
  r.get<Family::bus>().push_back(again);
  Branch b{};
  b.i = 1;
  b.j = 2;
  b.st = 1;
  r.get<Family::branch>().push_back(b);
  const Islands islands = islandsOf(r, false);
  EXPECT_EQ(islands.count, 2u);
  EXPECT_EQ(islands.buses, 3u);
  EXPECT_TRUE(islands.severalSwings.empty());
  EXPECT_EQ(islands.withoutSwing, std::vector<int>{3});
}

// Buses in no order of their numbers, each island's first record not its lowest number.
TEST(Islands, AreListedByTheirLowestBusNumbers) {
  RecordLists r;
  for (const auto& [number, type] : std::vector<std::pair<int, int>>{
           {40, 1}, {30, 1}, {10, 1}, {20, 1}, {5, 1}, {61, 3}, {60, 3}, {51, 3}, {50, 3}}) {
    Bus b{};
    b.i = number;
    b.ide = type;
    r.get<Family::bus>().push_back(b);
  }
  for (const auto& [i, j] : std::vector<std::pair<int, int>>{{40, 10}, {30, 5}, {61, 60}, {51, 50}}) {
    Branch b{};
    b.i = i;
    b.j = j;
    b.st = 1;
    r.get<Family::branch>().push_back(b);
  }
  Islands expected;
  expected.count = 5;
  expected.buses = 9;
  expected.withoutSwing = {5, 10, 20};
  expected.withoutSwingSizes = {2, 2, 1};
  expected.severalSwings = {50, 60};
  expected.severalSwingsSizes = {2, 2};
  expected.severalSwingsCounts = {2, 2};
  EXPECT_EQ(islandsOf(r, false), expected);
}

// Counted by hand from the files: case14 is one island; in case7_tplgy four branches are
// out of service and bus 6 is isolated, leaving islands {1} (the swing bus), {2},
// {3, 4, 5} and {7}; of its VSC lines the one 7-4 joins two of them, 1-2 is blocked
// and 5-6 ends at the isolated bus.
TEST(Islands, CorpusCasesHaveTheirIslands) {
  const auto dir = test::corpusDir();
  if (dir.empty()) GTEST_SKIP() << "the corpus of real cases (../shared/corpus) is absent";
  const std::string case14 = test::readFile(dir / "case14.raw");
  const Islands one = islandsOfText(case14, true);
  EXPECT_EQ(one.count, 1u);
  EXPECT_EQ(one.buses, 14u);
  EXPECT_TRUE(one.withoutSwing.empty());
  EXPECT_TRUE(one.severalSwings.empty());

  const std::string case7 = test::readFile(dir / "case7_tplgy.raw");
  const Islands alone = islandsOfText(case7, false);
  EXPECT_EQ(alone.count, 4u);
  EXPECT_EQ(alone.buses, 6u);
  EXPECT_EQ(alone.withoutSwing, (std::vector<int>{10001, 10002, 10006}));
  EXPECT_EQ(alone.withoutSwingSizes, (std::vector<std::size_t>{1, 3, 1}));
  const Islands joined = islandsOfText(case7, true);
  EXPECT_EQ(joined.count, 3u);
  EXPECT_EQ(joined.withoutSwing, (std::vector<int>{10001, 10002}));
  EXPECT_EQ(joined.withoutSwingSizes, (std::vector<std::size_t>{1, 4}));
  EXPECT_TRUE(joined.severalSwings.empty());
}

}  // namespace
}  // namespace vavuriv
