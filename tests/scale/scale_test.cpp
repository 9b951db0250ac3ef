// Scale without surprises: a thousand fragments in one call, a fragment of a million
// buses and a combined case of millions of records. Run once, natively (not under the
// sanitizers or Wine); they assert results, never times.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "driver/pipeline.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

long peakResidentKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST(Scale, AThousandFragmentsInOneCall) {
  test::TempDir dir;
  const std::vector<std::string> files = test::writeNumberedFragments(
      dir, 1000, test::rawCase({"1,'A',138.0\n2,'B',138.0", "1,'1',1,1,1,5.0", "", "", "1,2,'1',0,0.1"}));
  const std::vector<const char*> names = test::cStrings(files);
  test::CapturedMessages m;
  ConversionOptions options;
  options.reporter = &m.reporter;
  const ConversionResult r = runConversion(names, dir.path().string(), options);
  EXPECT_EQ(convertedFileCounter().load(), 1000);
  EXPECT_EQ(r.nextNewBus, 12000);
  EXPECT_EQ(r.combinedRecords[static_cast<int>(Family::branch)], 1000u);
  EXPECT_EQ(test::splitLines(test::readFile(dir.file("Out_global_mapper.csv"))).size(), 2001u);
  EXPECT_TRUE(m.lines.empty());
}

TEST(Scale, AMillionBusesAndMillionsOfRecords) {
  // One fragment of a million buses, a million loads and a million branches.
  std::string buses, loads, branches;
  buses.reserve(40u << 20);
  for (int k = 1; k <= 1000000; ++k) {
    const std::string n = std::to_string(k);
    buses += n;
    buses += ",'B',138.0,1,1,1,1,1.01,-2.5\n";
    loads += n;
    loads += ",'1',1,1,1,10.5,2.25\n";
    branches += n;
    branches += ',';
    branches += std::to_string(k % 1000000 + 1);
    branches += ",'1',0.001,0.01,0.02,100\n";
  }
  test::TempDir dir;
  const std::string text = test::rawCase({buses, loads, "", "", branches});
  test::writeFile(dir.file("big.raw"), text);
  std::string().swap(buses);
  std::string().swap(loads);
  std::string().swap(branches);
  const std::string input = dir.file("big.raw");
  const long before = peakResidentKilobytes();
  test::CapturedMessages m;
  ConversionOptions options;
  options.reporter = &m.reporter;
  const ConversionResult r = runConversion({input.c_str()}, dir.path().string(), options);
  EXPECT_TRUE(m.lines.empty());
  EXPECT_EQ(r.nextNewBus, 10000 + 1000000);
  EXPECT_EQ(r.combinedRecords[static_cast<int>(Family::load)], 1000000u);
  EXPECT_TRUE(r.fragments[0].written);
  EXPECT_TRUE(r.combinedWritten);
  // The last branch ends at the first bus: both renumbered.
  const auto section = test::writtenSection(test::readFile(dir.file("Out_combo.raw")), 4);
  ASSERT_EQ(section.size(), 1000000u);
  EXPECT_EQ(section.back().substr(0, 14), "1009999,\t10000");
  // Peak memory of this process (the test's own text and the conversion together):
  // within a small multiple of the text the case makes. These lines are short and most
  // columns take defaults, so one written fragment is about three times its input.
  const double inputMb = static_cast<double>(text.size()) / (1 << 20);
  const double outputMb = static_cast<double>(std::filesystem::file_size(r.fragments[0].outputPath)) / (1 << 20);
  const double peakMb = static_cast<double>(std::max(before, peakResidentKilobytes())) / 1024;
  RecordProperty("input_mb", static_cast<int>(inputMb));
  RecordProperty("output_mb", static_cast<int>(outputMb));
  RecordProperty("peak_rss_mb", static_cast<int>(peakMb));
  EXPECT_LT(peakMb, 4 * (inputMb + outputMb)) << "input " << inputMb << " MB, output " << outputMb << " MB";
}

}  // namespace
}  // namespace vavuriv
