// The bundled example fragments against outputs derived by hand, in both forms
// (tests/golden/examples and tests/golden/examples-complete, each with the derivation in
// its NOTES.md), and each output as a fixed point of the reader; the joined example
// likewise (tests/golden/examples-joined), and the examples anonymised
// (tests/golden/examples-shared).
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>

#include "driver/pipeline.h"
#include "util/line_writer.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

// What the standard form passes over in one example fragment, and what it drops.
struct PassedOver {
  int vscLines, twoTerminalLines, factsLines;
  int generators, branches, xfmrs;
};

struct ExampleForm {
  const char* name;
  CaseForm form;
  const char* goldens;  // the folder of the hand-derived outputs
  std::array<PassedOver, 3> passedOver;  // north, south, east
};

const ExampleForm kForms[] = {
    {"Standard", CaseForm::standard, "tests/golden/examples/",
     {{{3, 0, 0, 0, 0, 1}, {0, 0, 1, 1, 1, 0}, {0, 3, 0, 0, 0, 2}}}},
    {"Complete", CaseForm::complete, "tests/golden/examples-complete/", {}},
};

class Examples : public ::testing::TestWithParam<ExampleForm> {
 protected:
  void SetUp() override {
    names_ = {test::sourcePath("examples/north.raw"), test::sourcePath("examples/south.raw"),
              test::sourcePath("examples/east.raw")};
    std::vector<const char*> names;
    for (const auto& n : names_) names.push_back(n.c_str());
    ConversionOptions options;
    options.reporter = &messages_.reporter;
    options.form = GetParam().form;
    result_ = runConversion(names, dir_.path().string(), options);
  }
  test::TempDir dir_;
  test::CapturedMessages messages_;
  std::vector<std::string> names_;
  ConversionResult result_;
};

TEST_P(Examples, OutputsMatchTheHandDerivedGoldens) {
  EXPECT_TRUE(messages_.lines.empty());
  const std::vector<std::string> files = {"Out_combo.raw", "Out_fragment_1_north.raw", "Out_fragment_2_south.raw",
                                          "Out_fragment_3_east.raw", "Out_global_mapper.csv"};
  EXPECT_EQ(test::listFolder(dir_.path()), files);
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(test::readFile(dir_.path() / f),
              test::withPlatformLineEnds(test::readFile(test::sourcePath(GetParam().goldens + f))));
  }
}

TEST_P(Examples, CombinedCaseReadAgainFromTheFirstNumberIsAFixedPoint) {
  const std::string combo = test::readFile(dir_.path() / "Out_combo.raw");
  const VELT again = test::readRaw(combo, kFirstNewBusNumber, nullptr, "Out_combo.raw", GetParam().form);
  EXPECT_EQ(again.formatPTI33Raw(), combo);
}

// The VSC line of north, the FACTS device of south and the two-terminal DC line of east
// are records of the complete form and lines passed over in the standard form; the
// records with second owners, WMOD/WPF or a vector group are counted there as dropped.
TEST_P(Examples, TheStandardFormCountsWhatItPassesOverTheCompleteFormCarriesIt) {
  ASSERT_EQ(result_.cases.size(), 3u);
  ASSERT_EQ(result_.fragments.size(), 3u);
  const bool complete = GetParam().form == CaseForm::complete;
  const auto records = [&](std::size_t k, Family f) {
    return result_.fragments[k].records[static_cast<std::size_t>(f)];
  };
  const auto skipped = [&](std::size_t k, SkippedSection s) {
    return result_.cases[k].readStats().skippedLines[static_cast<std::size_t>(s)];
  };
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(names_[k]);
    const PassedOver& p = GetParam().passedOver[k];
    const ReadStats& stats = result_.cases[k].readStats();
    EXPECT_EQ(skipped(k, SkippedSection::vscDc), p.vscLines);
    EXPECT_EQ(skipped(k, SkippedSection::twoTerminalDc), p.twoTerminalLines);
    EXPECT_EQ(skipped(k, SkippedSection::facts), p.factsLines);
    EXPECT_EQ(stats.droppedGenerators, p.generators);
    EXPECT_EQ(stats.droppedBranches, p.branches);
    EXPECT_EQ(stats.droppedXfmrs, p.xfmrs);
    EXPECT_EQ(records(k, Family::vscDc), complete && k == 0 ? 1u : 0u);
    EXPECT_EQ(records(k, Family::facts), complete && k == 1 ? 1u : 0u);
    EXPECT_EQ(records(k, Family::twoTerminalDc), complete && k == 2 ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, Examples, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<ExampleForm>& info) { return std::string(info.param.name); });

// The example fragments anonymised (tests/golden/examples-shared with its NOTES.md): the
// complete form's outputs with the generated names, the table apart.
TEST(AnonymisedExamples, OutputsMatchTheDerivedGoldensAndTheTableIsApart) {
  test::TempDir dir;
  const std::vector<std::string> names = {test::sourcePath("examples/north.raw"), test::sourcePath("examples/south.raw"),
                                          test::sourcePath("examples/east.raw")};
  test::CapturedMessages messages;
  ConversionOptions options;
  options.reporter = &messages.reporter;
  options.form = CaseForm::complete;
  options.anonymise = true;
  options.tableDir = (dir.path() / "keep").string();
  std::filesystem::create_directories(dir.path() / "share");
  std::filesystem::create_directories(dir.path() / "keep");
  const ConversionResult r = runConversion(test::cStrings(names), (dir.path() / "share").string(), options);
  EXPECT_TRUE(messages.lines.empty());
  const std::vector<std::string> files = {"Out_combo.raw", "Out_fragment_1.raw", "Out_fragment_2.raw",
                                          "Out_fragment_3.raw"};
  EXPECT_EQ(test::listFolder(dir.path() / "share"), files);
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(test::readFile(dir.path() / "share" / f),
              test::withPlatformLineEnds(test::readFile(test::sourcePath("tests/golden/examples-shared/" + f))));
  }
  EXPECT_EQ(test::listFolder(dir.path() / "keep"), (std::vector<std::string>{"Out_global_mapper.csv", "Out_tie_mapper.csv"}));
  // South's tie line to bus 102 of north: a number after every fragment's own.
  EXPECT_EQ(test::readFile(dir.path() / "keep" / "Out_tie_mapper.csv"),
            test::withPlatformLineEnds("Input Fragment,Original Referenced Bus Number,New Assigned Bus Number\n2,102,10018\n"));
  EXPECT_EQ(test::readFile(dir.path() / "keep" / "Out_global_mapper.csv"),
            test::withPlatformLineEnds(
                test::readFile(test::sourcePath("tests/golden/examples-complete/Out_global_mapper.csv"))));
  EXPECT_EQ(r.replacedNames.size(), 20u);  // the rows of NOTES.md
}

// The joined example (examples/joined, tests/golden/examples-joined with its NOTES.md):
// two fragments of one numbering plan that share the boundary bus 300 and refer to
// each other's buses.
class JoinedExample : public ::testing::Test {
 protected:
  void SetUp() override {
    names_ = {test::sourcePath("examples/joined/west.raw"), test::sourcePath("examples/joined/east.raw")};
    ConversionOptions options;
    options.reporter = &messages_.reporter;
    options.join = true;
    result_ = runConversion({names_[0].c_str(), names_[1].c_str()}, dir_.path().string(), options);
  }
  test::TempDir dir_;
  test::CapturedMessages messages_;
  std::vector<std::string> names_;
  ConversionResult result_;
};

TEST_F(JoinedExample, OutputsMatchTheHandDerivedGoldens) {
  EXPECT_TRUE(messages_.lines.empty());
  const std::vector<std::string> files = {"Out_combo.raw", "Out_fragment_1_west.raw", "Out_fragment_2_east.raw",
                                          "Out_global_mapper.csv"};
  EXPECT_EQ(test::listFolder(dir_.path()), files);
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(test::readFile(dir_.path() / f),
              test::withPlatformLineEnds(test::readFile(test::sourcePath("tests/golden/examples-joined/" + f))));
  }
}

// What NOTES.md counts: one boundary bus, five references resolved across, four
// duplicates written once, nothing in conflict, one island with its swing bus.
TEST_F(JoinedExample, FindingsAreThoseOfTheNotes) {
  ASSERT_TRUE(result_.joined);
  EXPECT_TRUE(result_.refusal.empty());
  ASSERT_EQ(result_.cases.size(), 2u);
  EXPECT_EQ(result_.cases[0].readStats().joinedBuses, 0);
  EXPECT_EQ(result_.cases[1].readStats().joinedBuses, 1);
  EXPECT_EQ(result_.cases[0].readStats().resolvedAcross, 2);
  EXPECT_EQ(result_.cases[1].readStats().resolvedAcross, 3);
  for (const VELT& c : result_.cases)
    for (const auto& references : c.readStats().unresolved) EXPECT_TRUE(references.empty());
  EXPECT_EQ(result_.firstNewBus, 10000);
  EXPECT_EQ(result_.nextNewBus, 10011);
  const CombineFindings& found = result_.combineFindings;
  std::array<std::size_t, kFamilyCount> merged{};
  merged[static_cast<std::size_t>(Family::bus)] = 1;
  merged[static_cast<std::size_t>(Family::branch)] = 1;
  merged[static_cast<std::size_t>(Family::area)] = 2;
  EXPECT_EQ(found.merged, merged);
  EXPECT_TRUE(found.conflicts.empty());
  EXPECT_TRUE(found.loudConflicts.empty());
  EXPECT_TRUE(found.renamedDevices.empty());
  EXPECT_TRUE(found.renumberedTables.empty());
  EXPECT_EQ(result_.combinedRecords[static_cast<std::size_t>(Family::bus)], 11u);
  EXPECT_EQ(result_.combinedRecords[static_cast<std::size_t>(Family::branch)], 8u);
  EXPECT_EQ(result_.islands.count, 1u);
  EXPECT_EQ(result_.islands.buses, 11u);
  EXPECT_TRUE(result_.islands.withoutSwing.empty());
  EXPECT_TRUE(result_.islands.severalSwings.empty());
}

// Its buses are 10000 to 10010 in order, so reading it again from 10000 changes nothing.
TEST_F(JoinedExample, CombinedCaseReadAgainFromTheFirstNumberIsAFixedPoint) {
  const std::string combo = test::readFile(dir_.path() / "Out_combo.raw");
  const VELT again = test::readRaw(combo, kFirstNewBusNumber, nullptr, "Out_combo.raw");
  EXPECT_EQ(again.formatPTI33Raw(), combo);
}

}  // namespace
}  // namespace vavuriv
