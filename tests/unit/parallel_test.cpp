// Formatting the sections of a case on several threads gives the bytes of one thread.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vavuriv {
namespace {

// Builds one large case in memory, formats it with a thread argument of 1 as the reference, and
// compares the results for 8 and 0 with it.
TEST(FormatConcurrency, SectionsFormattedOnManyThreadsAreTheSame) {
  std::string buses, loads, branches, xfmrs;
  for (int k = 1; k <= 3000; ++k) {
    const std::string n = std::to_string(k);
    buses += n + ",'B" + n + "',138.0,1,1,1,1,1.0" + n + ",-" + n + ".5\n";
    loads += n + ",'1',1,1,1," + n + ".25,0.5\n";
    // The far end wraps round, 2999 to 3000 and 3000 to 1, so every branch joins two defined
    // buses.
    branches += n + "," + std::to_string(k % 3000 + 1) + ",'1',0.01,0.1,0.02,100\n";
    // K = 0 means two windings, hence four lines per record.
    if (k % 10 == 0) xfmrs += n + "," + std::to_string(k - 1) + ",0,'T'\n0,0.1,100\n1.0\n1.0\n";
  }
  const VELT c = test::readRaw(test::rawCase({buses, loads, "", "", branches, xfmrs}));
  const VELT::SectionTexts one = c.formatSections(1);
  EXPECT_EQ(c.formatSections(8), one);
  EXPECT_EQ(c.formatSections(0), one);
  // Equal but empty texts would pass the comparisons above; counting the branches rules that out.
  EXPECT_EQ(test::writtenSection(VELT::assemblePTI33Raw(nullptr, {&one}), 4).size(), 3000u);
}

}  // namespace
}  // namespace vavuriv
