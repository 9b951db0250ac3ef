// The complete form: every section and column carried, every real exact, every line of a
// record whole; the standard form as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver/pipeline.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;
using test::readRaw;
using test::rawCase;
using test::writtenSection;

// Every record of every family of `a` equals the one in the same place of `b`; the
// first family and record that differ are named.
template <std::size_t... K>
void expectSameRecords(const VELT& a, const VELT& b, std::index_sequence<K...>) {
  const auto compare = [&]<Family F>() {
    const auto& x = a.records<F>();
    const auto& y = b.records<F>();
    ASSERT_EQ(x.size(), y.size()) << familyName(F);
    for (std::size_t k = 0; k < x.size(); ++k) {
      if constexpr (F == Family::xfmr) {
        EXPECT_TRUE(*x[k] == *y[k]) << familyName(F) << " record " << k + 1;
      } else {
        EXPECT_TRUE(x[k] == y[k]) << familyName(F) << " record " << k + 1;
      }
    }
  };
  (compare.template operator()<static_cast<Family>(K)>(), ...);
  EXPECT_TRUE(a.caseIdentities() == b.caseIdentities());
}
void expectSameRecords(const VELT& a, const VELT& b) {
  expectSameRecords(a, b, std::make_index_sequence<kFamilyCount>{});
}

std::vector<std::string> casesToCarry() {
  std::vector<std::string> files = test::corpusFiles();
  for (const char* example : {"examples/north.raw", "examples/south.raw", "examples/east.raw"})
    files.push_back(test::sourcePath(example));
  return files;
}

// What a fragment held is what its output holds: the records read from a fragment (on
// their new numbers, with their BUSn names) are the records read back from its output,
// family by family, column by column; converting the output again writes the same bytes.
TEST(CompleteForm, EveryValueOfEveryCaseIsInItsOutput) {
  for (const std::string& file : casesToCarry()) {
    SCOPED_TRACE(file);
    test::TempDir dir;
    CapturedMessages m;
    ConversionOptions options;
    options.reporter = &m.reporter;
    options.form = CaseForm::complete;
    const ConversionResult r = runConversion({file.c_str()}, dir.path().string(), options);
    ASSERT_EQ(r.fragments.size(), 1u);
    ASSERT_TRUE(r.fragments[0].written);
    const VELT& read = r.cases[0];
    const ReadStats& stats = read.readStats();
    for (int s = 0; s < kSkippedSectionCount; ++s) EXPECT_EQ(stats.skippedLines[s], 0);
    EXPECT_EQ(stats.droppedGenerators + stats.droppedBranches + stats.droppedXfmrs, 0);
    // The table's new numbers are the buses' numbers, and their names follow them.
    const auto& order = read.getMapperInOrder();
    ASSERT_LE(order.size(), read.buses().size());
    for (const auto& [original, renumbered] : order) {
      const Bus* b = read.busByOriginalNumber(original);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->i, renumbered);
      EXPECT_EQ(b->name, "'BUS" + std::to_string(renumbered) + "'");
    }

    const std::string written = test::readFile(r.fragments[0].outputPath);
    const VELT again = readRaw(written, kFirstNewBusNumber, &m.reporter, "again.raw", CaseForm::complete);
    expectSameRecords(read, again);
    EXPECT_EQ(again.formatPTI33Raw(), written);
  }
}

// The standard form of the same cases is what it was: the complete form's sections and
// columns are passed over, reals have six decimals.
TEST(CompleteForm, TheStandardFormPassesOverWhatOnlyTheCompleteFormCarries) {
  const std::string text = rawCase(
      {"1,'A',138.0\n2,'B',138.0",
       "",
       "",
       "1,'1',10.0,0,100,-100,1.0,0,100,0,1,0,0,1,1,100,100,0,1,1.0,2,0.5,3,0.25,4,0.125,1,0.95",
       "1,2,'1',0.0000001,0.1,0.0,100,100,100,0,0,0,0,1,1,0.0,1,1.0,2,0.5",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "1,'M1'"},
      "0, 100.00, 33, 1, 0, 50.00");
  const VELT standard = readRaw(text);
  const VELT complete = readRaw(text, 10000, nullptr, "case.raw", CaseForm::complete);
  EXPECT_EQ(standard.records<Family::inductionMachine>().size(), 0u);
  ASSERT_EQ(complete.records<Family::inductionMachine>().size(), 1u);
  EXPECT_EQ(complete.records<Family::inductionMachine>()[0].i, 10000);

  const std::string s = standard.formatPTI33Raw();
  const std::string c = complete.formatPTI33Raw();
  EXPECT_EQ(test::writtenLines(s)[0], "0,\t100.000000,\t33,\t1,\t0,\t50.000000");
  EXPECT_EQ(test::writtenLines(c)[0], "0,\t100.000000,\t33,\t1,\t0,\t50.000000");
  EXPECT_EQ(writtenSection(s, 3),
            (std::vector<std::string>{"10000,\t'1',\t10.000000,\t0.000000,\t100.000000,\t-100.000000,\t1.000000,\t0,\t"
                                      "100.000000,\t0.000000,\t1.000000,\t0.000000,\t0.000000,\t1.000000,\t1,\t"
                                      "100.000000,\t100.000000,\t0.000000,\t1,\t1.000000"}));
  EXPECT_EQ(writtenSection(c, 3),
            (std::vector<std::string>{"10000,\t'1',\t10.000000,\t0.000000,\t100.000000,\t-100.000000,\t1.000000,\t0,\t"
                                      "100.000000,\t0.000000,\t1.000000,\t0.000000,\t0.000000,\t1.000000,\t1,\t"
                                      "100.000000,\t100.000000,\t0.000000,\t1,\t1.000000,\t2,\t0.500000,\t3,\t"
                                      "0.250000,\t4,\t0.125000,\t1,\t0.950000"}));
  // A resistance that six decimals would write as 0.
  EXPECT_EQ(writtenSection(s, 4)[0].substr(0, 37), "10000,\t10001,\t'1',\t0.000000,\t0.100000");
  EXPECT_EQ(writtenSection(c, 4)[0],
            "10000,\t10001,\t'1',\t1e-07,\t0.100000,\t0.000000,\t100.000000,\t100.000000,\t100.000000,\t0.000000,\t"
            "0.000000,\t0.000000,\t0.000000,\t1,\t1,\t0.000000,\t1,\t1.000000,\t2,\t0.500000,\t0,\t1.000000,\t0,\t"
            "1.000000");
  EXPECT_EQ(writtenSection(s, 18).size(), 0u);
}

// Every line of a record whole: a transformer's first line has its 21 fields, the
// complete form's columns that the input omits take their RAW defaults.
TEST(CompleteForm, EveryLineIsWrittenWholeWithTheDefaultsOfOmittedColumns) {
  const std::string text = rawCase({"1,'A',138.0\n2,'B',138.0", "", "", "1,'1'", "1,2",
                                    "1,2,0,'1'\n0.0,0.1\n1.0\n1.0"},
                                   "0, 100.00, 33, 0, 0, 60.00");
  const VELT c = readRaw(text, 10000, nullptr, "case.raw", CaseForm::complete);
  const std::string w = c.formatPTI33Raw();
  const auto fields = [](const std::string& line) {
    std::size_t n = 1;
    for (std::size_t at = line.find(",\t"); at != std::string::npos; at = line.find(",\t", at + 2)) ++n;
    return n;
  };
  struct Expected {
    int section;
    std::vector<std::size_t> fieldsPerLine;
  };
  for (const Expected& e : {Expected{3, {28}}, Expected{4, {24}}, Expected{5, {21, 3, 17, 2}}}) {
    SCOPED_TRACE(e.section);
    const auto lines = writtenSection(w, e.section);
    ASSERT_EQ(lines.size(), e.fieldsPerLine.size());
    for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(fields(lines[k]), e.fieldsPerLine[k]) << lines[k];
  }
  EXPECT_EQ(writtenSection(w, 3)[0].substr(writtenSection(w, 3)[0].rfind("1,\t1.000000,\t0,")),
            "1,\t1.000000,\t0,\t1.000000,\t0,\t1.000000,\t0,\t1.000000,\t0,\t1.000000");
  EXPECT_EQ(writtenSection(w, 5)[0].substr(writtenSection(w, 5)[0].rfind("1,\t1.000000,\t0,")),
            "1,\t1.000000,\t0,\t1.000000,\t0,\t1.000000,\t0,\t1.000000,\t'            '");
}

}  // namespace
}  // namespace vavuriv
