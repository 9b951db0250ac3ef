// The files of other RAW versions that are odd, each with what becomes of it: a repeated
// section end, lines longer than their version's columns, a file that ends inside a
// section, a change case, GNE data in a form of one line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "case/velt.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

TEST(VersionCorpus, EachOddFileHasItsOutcome) {
  const struct {
    const char* file;
    int version;           // 0: the header's
    const char* warning;   // a message the reading gives
    std::function<void(const VELT&)> holds;
  } cases[] = {
      {"v31/IEEE39.raw", 0, "the end of the transformer data is repeated; the area data goes on",
       [](const VELT& c) {
         EXPECT_EQ(c.recordCount(Family::area), 2u);  // the area record is written twice too
         EXPECT_EQ(c.recordCount(Family::twoTerminalDc), 0u);
       }},
      {"v31/9_bus.raw", 0, "the line has 14 fields, more than the 9 columns of a version 31 bus record",
       [](const VELT& c) { EXPECT_EQ(c.recordCount(Family::bus), 11u); }},
      {"v30/spacezero.raw", 0, "the file ends inside the load data; the records read are kept",
       [](const VELT& c) {
         EXPECT_EQ(c.recordCount(Family::bus), 2u);
         EXPECT_EQ(c.recordCount(Family::load), 1u);
       }},
      {"v30/spacedelim.raw", 30, "", [](const VELT& c) { EXPECT_EQ(c.records<Family::bus>()[1].zone, 8); }},
      {"v35/IEEE_14_v35_3_nudox.raw", 0, "the case is marked as a change case (IC = 1)",
       [](const VELT& c) { EXPECT_EQ(c.caseIdentities().front().ic, 1); }},
      // PowSyBl's GNE form of one line: its counts give three more lines, read as the
      // record's (status, integers and texts); the induction machines follow as they stand.
      {"v35/IEEE_14_bus_completed_rev35.raw", 0, "",
       [](const VELT& c) {
         ASSERT_EQ(c.recordCount(Family::gne), 1u);
         const GneDevice& g = c.records<Family::gne>().front();
         EXPECT_EQ(g.integers, (std::vector<int>{153, 154, 155}));
         EXPECT_EQ(g.texts, (std::vector<std::string>{"'A1'", "'A2'", "'A3'"}));
         EXPECT_EQ(c.recordCount(Family::inductionMachine), 2u);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    const std::string path = std::string(VAVURIV_SOURCE_DIR) + "/../shared/corpus-versions/" + k.file;
    if (!test::exists(path)) GTEST_SKIP() << path << " is absent (../shared/corpus-versions beside the clone)";
    test::CapturedMessages m;
    VELT c;
    c.setReporter(&m.reporter);
    c.setForm(CaseForm::complete);
    c.setInputVersion(k.version);
    ASSERT_TRUE(c.readPTI33Raw(path));
    if (*k.warning != '\0') {
      EXPECT_TRUE(m.contains(k.warning));
    }
    k.holds(c);
  }
}

}  // namespace
}  // namespace vavuriv
