// The case container as a whole: numbering, reorder, counts and the copy-out and
// copy-in operations with which fragments are combined.
#include <gtest/gtest.h>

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

TEST(Velt, CaseWithoutBusesLeavesItsCounterAndMap) {
  const VELT c = readRaw(rawCase({"", "101,'1'"}), 12345);
  EXPECT_EQ(c.getIBeginBus(), 12345);
  EXPECT_TRUE(c.getMapper().empty());
  EXPECT_EQ(c.loads()[0].i, 101);
}

TEST(Velt, CopyInReplacesAtIndexZeroAndAppendsOtherwise) {
  VELT c;
  c.setVpBus(0, {Bus{1, "'A'", 1.0, 1, 1, 1, 1, 1, 0, 1.1, 0.9, 1.1, 0.9}});
  c.setVpBus(1, {Bus{2, "'B'", 1.0, 1, 1, 1, 1, 1, 0, 1.1, 0.9, 1.1, 0.9}});
  ASSERT_EQ(c.getVpBus().size(), 2u);
  c.setVpBus(0, {Bus{3, "'C'", 1.0, 1, 1, 1, 1, 1, 0, 1.1, 0.9, 1.1, 0.9}});
  ASSERT_EQ(c.getVpBus().size(), 1u);
  EXPECT_EQ(c.getVpBus()[0].i, 3);
  // The case identification is taken at index 0 only.
  c.setVpCaseIdentity(0, {CaseIdentity{0, 100, 33, 0, 0, 60}});
  c.setVpCaseIdentity(1, {CaseIdentity{1, 50, 33, 0, 0, 50}});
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
