// The description of the families: every column has a role, a record starts at the
// defaults of the columns its version lacks, and a version 35 case written as version 35
// in the complete form reads back to the same records.
#include <gtest/gtest.h>

#include <string>

#include "case/velt.h"
#include "raw/columns.h"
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

// A column added to one version is a row of the table: the lines of every other version
// stay as they were, and that version's lines read and write it in its place.
struct Dummy {
  int i = 0;
  double x = 0.0;
  int extra = 7;
  double y = 0.0;
};
constexpr auto kWithout = tableOf(std::to_array<Column<Dummy>>({
    integer("I", &Dummy::i, 0, Role::ownBus),
    real("X", &Dummy::x, 0.0),
    real("Y", &Dummy::y, 0.0),
}));
constexpr auto kWith = tableOf(std::to_array<Column<Dummy>>({
    integer("I", &Dummy::i, 0, Role::ownBus),
    real("X", &Dummy::x, 0.0),
    in(only(34), integer("EXTRA", &Dummy::extra, 7, Role::data)),
    real("Y", &Dummy::y, 0.0),
}));

TEST(Description, ADummyColumnOfOneVersionChangesThatVersionsLineOnly) {
  const auto names = [](std::span<const Column<Dummy>> cols) {
    std::vector<std::string_view> n;
    for (const auto& c : cols) n.push_back(c.name);
    return n;
  };
  for (int v = kFirstRawVersion; v <= kLastRawVersion; ++v) {
    if (v == 34) continue;
    EXPECT_EQ(names(kWith.columns(v)), names(kWithout.columns(v))) << v;
  }
  EXPECT_EQ(names(kWith.columns(34)), (std::vector<std::string_view>{"I", "X", "EXTRA", "Y"}));
  // Version 34 reads it in its place; version 33 never reads it (the member keeps its default).
  RawReader reader;
  RawCase c;
  ReadContext context(reader, c);
  RowContext row{context, Family::bus};
  FieldList f;
  scanFields("1,2.5,9,3.5", f);
  Dummy d34{};
  readColumns<Dummy>(d34, kWith.read(34, true), f, row);
  EXPECT_EQ(d34.extra, 9);
  EXPECT_EQ(d34.y, 3.5);
  scanFields("1,2.5,3.5", f);
  Dummy d33{};
  readColumns<Dummy>(d33, kWith.read(33, true), f, row);
  EXPECT_EQ(d33.extra, 7);
  EXPECT_EQ(d33.y, 3.5);
  LineWriter w;
  w.setVersion(34);
  writeRecord(w, d34, kWith);
  w.setVersion(33);
  writeRecord(w, d34, kWith);
  EXPECT_EQ(test::writtenLines(w.str()),
            (std::vector<std::string>{"1,\t2.500000,\t9,\t3.500000", "1,\t2.500000,\t3.500000"}));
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
