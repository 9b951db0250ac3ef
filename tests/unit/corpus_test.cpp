// Real cases written by other tools (../shared/corpus): every one converts without a
// warning about its frame, alone and all together, and its output reads back with
// the same records.
#include <gtest/gtest.h>

#include "driver/pipeline.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

std::array<std::size_t, kFamilyCount> counts(const VELT& c) {
  std::array<std::size_t, kFamilyCount> n{};
  for (int f = 0; f < kFamilyCount; ++f) n[f] = c.recordCount(static_cast<Family>(f));
  return n;
}

TEST(Corpus, EveryCaseConvertsAloneAndReadsBackWithTheSameRecords) {
  const auto files = test::corpusFiles();
  if (files.empty()) GTEST_SKIP() << "the corpus of real cases (../shared/corpus) is absent";
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    test::TempDir dir;
    test::CapturedMessages m;
    ConversionOptions options;
    options.reporter = &m.reporter;
    const ConversionResult r = runConversion({file.c_str()}, dir.path().string(), options);
    ASSERT_EQ(r.fragments.size(), 1u);
    ASSERT_TRUE(r.fragments[0].written);
    for (const auto& line : m.lines) {
      EXPECT_EQ(line.find("blank line"), std::string::npos) << line;
      EXPECT_EQ(line.find("transformer record"), std::string::npos) << line;
      EXPECT_EQ(line.find("header"), std::string::npos) << line;
      EXPECT_EQ(line.find("carriage return"), std::string::npos) << line;
    }
    const VELT& first = r.cases[0];
    const VELT again = test::readRaw(test::readFile(r.fragments[0].outputPath), kFirstNewBusNumber);
    EXPECT_EQ(counts(again), counts(first));
    EXPECT_EQ(again.formatPTI33Raw(), first.formatPTI33Raw());
  }
}

TEST(Corpus, AllCasesConvertTogether) {
  const auto files = test::corpusFiles();
  if (files.empty()) GTEST_SKIP() << "the corpus of real cases (../shared/corpus) is absent";
  std::vector<const char*> names;
  for (const auto& f : files) names.push_back(f.c_str());
  test::TempDir dir;
  test::CapturedMessages m;
  ConversionOptions options;
  options.reporter = &m.reporter;
  const ConversionResult r = runConversion(names, dir.path().string(), options);
  EXPECT_EQ(convertedFileCounter().load(), static_cast<int>(files.size()));
  std::array<std::size_t, kFamilyCount> sum{};
  int buses = 0;
  for (const VELT& c : r.cases) {
    const auto n = counts(c);
    for (int f = 0; f < kFamilyCount; ++f) sum[f] += n[f];
    buses += static_cast<int>(c.buses().size());
  }
  EXPECT_EQ(r.combinedRecords, sum);
  EXPECT_EQ(r.nextNewBus, kFirstNewBusNumber + buses);
  const VELT combined = test::readRaw(test::readFile(r.combinedPath), kFirstNewBusNumber);
  EXPECT_EQ(counts(combined), sum);
}

}  // namespace
}  // namespace vavuriv
