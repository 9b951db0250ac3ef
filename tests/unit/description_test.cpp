// The description of the families: every column has a role, a record starts at the
// defaults of the columns its version lacks, and a version 35 case written as version 35
// in the complete form reads back to the same records.
#include <gtest/gtest.h>

#include <string>

#include "case/velt.h"
#include "raw/families.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

TEST(Description, EveryColumnOfEveryFamilyHasARoleAndStartsAtItsDefault) {
  for (const FamilyDescriptor& f : kFamilies) {
    ASSERT_NE(f.describe, nullptr) << f.name;
    for (const LineDescription& line : f.describe()) {
      ASSERT_FALSE(line.columns.empty()) << f.name << " " << line.line;
      for (const ColumnInfo& c : line.columns) {
        SCOPED_TRACE(std::string(f.name) + " " + line.line + " " + c.name);
        EXPECT_NE(c.role, Role::undecided);
        EXPECT_FALSE(c.name.empty());
        // A column some version lacks is never read there: the record's member holds its
        // default (a column that only moves or is renamed between versions is read in all).
        if (!c.readInEveryVersion) {
          EXPECT_TRUE(c.initializerIsDefault);
        }
      }
    }
  }
}

TEST(Description, AVersion35CaseWrittenAsVersion35ReadsBackToTheSameRecords) {
  for (const char* name : {"v35/IEEE_14_bus_completed_rev35.raw", "v35/twoSubstations_rev35.raw",
                           "v35/IEEE_14_v35_3_nudox_1_hvdc_desf_rates_fs_ss.raw", "v34/edenor.raw"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(VAVURIV_SOURCE_DIR) + "/../shared/corpus-versions/" + name;
    if (!test::exists(path)) GTEST_SKIP() << path << " is absent (../shared/corpus-versions beside the clone)";
    Reporter quiet([](std::string_view) {});
    VELT first;
    first.setReporter(&quiet);
    first.setForm(CaseForm::complete);
    first.setOutputVersion(35);
    first.setIBeginBus(10000);
    ASSERT_TRUE(first.readPTI33Raw(path));
    const std::string written = first.formatPTI33Raw();
    VELT again;
    again.setReporter(&quiet);
    again.setForm(CaseForm::complete);
    again.setOutputVersion(35);
    again.setIBeginBus(10000);
    ASSERT_TRUE(again.readPTI33RawText(written, "written.raw"));
    EXPECT_EQ(again.inputVersion(), 35);
    EXPECT_EQ(again.formatPTI33Raw(), written);
    for (const FamilyDescriptor& f : kFamilies)
      EXPECT_EQ(again.recordCount(f.family), first.recordCount(f.family)) << f.name;
  }
}

}  // namespace
}  // namespace vavuriv
