// The case container as a whole: numbering, reorder, counts and the copy-out and
// copy-in operations with which fragments are combined.
#include <gtest/gtest.h>

#include <climits>

#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::rawCase;
using test::readRaw;

TEST(Velt, NumbersBusesFromItsStartAndMapsFirstRecords) {
  const VELT c = readRaw(rawCase({"101,'A'\n205,'B'\n101,'C'"}), 10000);
  EXPECT_EQ(c.getIBeginBus(), 10003);
  EXPECT_EQ(c.getMapper(), (std::unordered_map<int, int>{{101, 10000}, {205, 10001}}));
  EXPECT_EQ(c.getMapperInOrder(), (std::vector<std::pair<int, int>>{{101, 10000}, {205, 10001}}));
  int n = 101;
  c.reorder(n);
  EXPECT_EQ(n, 10000);
  n = 7;
  c.reorder(n);
  EXPECT_EQ(n, 7);
  n = 0;
  c.reorder(n);
  EXPECT_EQ(n, 0);
}

// The bus-number map against std::unordered_map, for sets of numbers that keep it a
// table indexed by number (ascending, descending, in blocks with gaps) and sets that send
// it to hashing, at the start or part of the way through: numbers that share their low
// bits, the ends of the int range, a new number equal to the table's mark for "absent".
// Each set has repeats, and runs with and without the expected count given first.
TEST(Velt, BusNumberMapHoldsWhatAnUnorderedMapHolds) {
  struct Set {
    const char* name;
    std::vector<int> keys;
    bool direct;  // the map is still a table at the end
    int renumberedFirst = 10000;
  };
  std::vector<Set> sets;
  {
    Set ascending{"ascending", {}, true};
    for (int k = 0; k < 5000; ++k) ascending.keys.push_back(k * 7 + 3);
    sets.push_back(ascending);
    Set descending{"descending", {}, true};
    for (int k = 5000; k > 0; --k) descending.keys.push_back(k * 3 - 20000);
    sets.push_back(descending);
    Set blocks{"blocks by area", {}, true};
    for (int area = 1; area <= 50; ++area)
      for (int k = 1; k <= 60; ++k) blocks.keys.push_back(area * 100 + k);
    sets.push_back(blocks);
    Set spread{"low bits shared, ends of the range", {0, -1, 1, INT_MIN, INT_MAX, INT_MIN + 1, 999997, -999997},
               false};
    for (int k = 0; k < 5000; ++k) spread.keys.push_back(k * 7 + 3);
    for (int k = 0; k < 2000; ++k) spread.keys.push_back(k << 16);
    sets.push_back(spread);
    Set turning{"table, then one number far off", {}, false};
    for (int k = 0; k < 3000; ++k) turning.keys.push_back(200000 - k);
    turning.keys.push_back(INT_MAX);
    for (int k = 0; k < 100; ++k) turning.keys.push_back(300000 + k);
    sets.push_back(turning);
    Set mark{"a first new number equal to the mark", {}, false, INT_MIN};
    for (int k = 0; k < 300; ++k) mark.keys.push_back(k);
    sets.push_back(mark);
  }
  for (Set& set : sets) {
    const std::size_t distinct = set.keys.size();
    for (std::size_t k = 0; k < 300 && k * 13 < distinct; ++k) set.keys.push_back(set.keys[k * 13]);  // repeats
    for (const bool reserved : {false, true}) {
      SCOPED_TRACE(std::string(set.name) + (reserved ? ", reserved" : ""));
      BusNumberMap m;
      if (reserved) m.reserve(distinct);
      std::unordered_map<int, int> expected;
      for (std::size_t k = 0; k < set.keys.size(); ++k) {
        const int renumbered = set.renumberedFirst + static_cast<int>(k);
        EXPECT_EQ(m.tryEmplace(set.keys[k], renumbered), expected.try_emplace(set.keys[k], renumbered).second)
            << set.keys[k];
      }
      EXPECT_EQ(m.direct(), set.direct);
      EXPECT_EQ(m.size(), expected.size());
      EXPECT_EQ(m.toUnorderedMap(), expected);
      for (const auto& [original, renumbered] : expected) {
        const int* found = m.find(original);
        ASSERT_NE(found, nullptr) << original;
        EXPECT_EQ(*found, renumbered);
      }
      for (int absent : {2, 5, 1 << 30, -5, INT_MIN + 2, INT_MAX - 1, 100, 5099})
        if (expected.count(absent) == 0) {
          EXPECT_EQ(m.find(absent), nullptr) << absent;
        }
    }
  }
  EXPECT_EQ(BusNumberMap().find(1), nullptr);
  EXPECT_EQ(BusNumberMap().find(INT_MIN), nullptr);
}

TEST(Velt, CaseWithoutBusesLeavesItsCounterAndMap) {
  const VELT c = readRaw(rawCase({"", "101,'1'"}), 12345);
  EXPECT_EQ(c.getIBeginBus(), 12345);
  EXPECT_TRUE(c.getMapper().empty());
  EXPECT_EQ(c.loads()[0].i, 101);
}

TEST(Velt, CopyInReplacesAtIndexZeroAndAppendsOtherwise) {
  VELT c;
  c.setVpBus(0, {Bus{.i = 1, .name = "'A'", .baskv = 1.0, .ide = 1, .area = 1, .zone = 1, .owner = 1,
                     .vm = 1.0, .va = 0.0, .nvhi = 1.1, .nvlo = 0.9, .evhi = 1.1, .evlo = 0.9}});
  c.setVpBus(1, {Bus{.i = 2, .name = "'B'", .baskv = 1.0, .ide = 1, .area = 1, .zone = 1, .owner = 1,
                     .vm = 1.0, .va = 0.0, .nvhi = 1.1, .nvlo = 0.9, .evhi = 1.1, .evlo = 0.9}});
  ASSERT_EQ(c.getVpBus().size(), 2u);
  c.setVpBus(0, {Bus{.i = 3, .name = "'C'", .baskv = 1.0, .ide = 1, .area = 1, .zone = 1, .owner = 1,
                     .vm = 1.0, .va = 0.0, .nvhi = 1.1, .nvlo = 0.9, .evhi = 1.1, .evlo = 0.9}});
  ASSERT_EQ(c.getVpBus().size(), 1u);
  EXPECT_EQ(c.getVpBus()[0].i, 3);
  // The case identification is taken at index 0 only.
  c.setVpCaseIdentity(0, {CaseIdentity{.ic = 0, .sbase = 100, .rev = 33, .xfrrat = 0, .nxfrat = 0, .basfrq = 60}});
  c.setVpCaseIdentity(1, {CaseIdentity{.ic = 1, .sbase = 50, .rev = 33, .xfrrat = 0, .nxfrat = 0, .basfrq = 50}});
  ASSERT_EQ(c.getVpCaseIdentity().size(), 1u);
  EXPECT_EQ(c.getVpCaseIdentity()[0].sbase, 100);
}

TEST(Velt, CountsAreAddedEvenAtIndexZero) {
  VELT c;
  SizeGlobals n;
  n.nBus = 3;
  n.nOwner = 2;
  c.setSizeGlobals(0, n);
  c.setSizeGlobals(0, n);
  EXPECT_EQ(c.getSizeGlobals().nBus, 6);
  EXPECT_EQ(c.getSizeGlobals().nOwner, 4);
}

TEST(Velt, CopiesShareTheirTransformerRecords) {
  VELT a = readRaw(rawCase({"1,'A'\n2,'B'", "", "", "", "", "1,2,0,'1'\n0,0.1,100\n1.0\n1.0"}));
  const VELT copy(a);
  VELT combined;
  combined.setVpXfmr(0, a.getVpXfmr());
  ASSERT_EQ(copy.xfmrs().size(), 1u);
  EXPECT_EQ(copy.xfmrs()[0].get(), a.xfmrs()[0].get());
  EXPECT_EQ(combined.xfmrs()[0].get(), a.xfmrs()[0].get());
  // The records outlive the container they were read into.
  a = VELT();
  EXPECT_EQ(combined.xfmrs()[0]->i, 10000);
}

}  // namespace
}  // namespace vavuriv
