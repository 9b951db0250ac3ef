// Scale without surprises: a thousand fragments in one call, a fragment of a million
// buses and a combined case of millions of records. Run once, natively (not under the
// sanitizers or Wine); they assert results, never times.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/pipeline.h"
#include "scale/scale_support.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

// A fragment of buses with these numbers, each with a load and a branch to the next bus
// (the last one's to the first).
std::string ringOfBuses(const std::vector<int>& numbers) {
  std::string buses, loads, branches;
  buses.reserve(40u << 20);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const std::string n = std::to_string(numbers[k]);
    buses += n;
    buses += ",'B',138.0,1,1,1,1,1.01,-2.5\n";
    loads += n;
    loads += ",'1',1,1,1,10.5,2.25\n";
    branches += n;
    branches += ',';
    branches += std::to_string(numbers[(k + 1) % numbers.size()]);
    branches += ",'1',0.001,0.01,0.02,100\n";
  }
  return test::rawCase({buses, loads, "", "", branches});
}

// Converts the fragment `input` into `dir`; it gives no message.
ConversionResult convertQuietly(const std::string& input, const test::TempDir& dir) {
  test::CapturedMessages m;
  ConversionOptions options;
  options.reporter = &m.reporter;
  ConversionResult r = runConversion({input.c_str()}, dir.path().string(), options);
  EXPECT_TRUE(m.lines.empty());
  return r;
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
  std::vector<int> numbers(1000000);
  for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = static_cast<int>(k + 1);
  test::TempDir dir;
  const std::string input = dir.file("big.raw");
  std::size_t inputSize = 0;
  {
    const std::string text = ringOfBuses(numbers);
    inputSize = text.size();
    test::writeFile(input, text);
  }
  const long before = test::peakResidentKilobytes();
  const ConversionResult r = convertQuietly(input, dir);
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
  const double inputMb = static_cast<double>(inputSize) / (1 << 20);
  const double outputMb = static_cast<double>(std::filesystem::file_size(r.fragments[0].outputPath)) / (1 << 20);
  const double peakMb = static_cast<double>(std::max(before, test::peakResidentKilobytes())) / 1024;
  RecordProperty("input_mb", static_cast<int>(inputMb));
  RecordProperty("output_mb", static_cast<int>(outputMb));
  RecordProperty("peak_rss_mb", static_cast<int>(peakMb));
  EXPECT_LT(peakMb, 4 * (inputMb + outputMb)) << "input " << inputMb << " MB, output " << outputMb << " MB";
}

// A million buses whose numbers crowd a plain multiplicative hash: the numbers whose
// product with 0x9E3779B97F4A7C15 (mod 2^64) has its top six bits zero, one in 64 of
// 1 to about 64 million, too far apart for the table by number. That hash put them all
// into the first 64th of its table, and every lookup walked a run of about a million
// slots. Each bus has a load and a branch to the next; all renumbered in order.
TEST(Scale, AMillionBusesWhoseNumbersCrowdAPlainHash) {
  std::vector<int> numbers;
  numbers.reserve(1000000);
  for (std::uint32_t n = 1; numbers.size() < 1000000; ++n)
    if ((n * std::uint64_t{0x9E3779B97F4A7C15}) >> 58 == 0) numbers.push_back(static_cast<int>(n));
  ASSERT_GT(numbers.back() - numbers.front(), 16 * 1000000 + 4096);  // beyond the table by number
  test::TempDir dir;
  const std::string input = dir.file("crowd.raw");
  test::writeFile(input, ringOfBuses(numbers));
  const ConversionResult r = convertQuietly(input, dir);
  EXPECT_EQ(r.nextNewBus, 10000 + 1000000);
  EXPECT_EQ(r.combinedRecords[static_cast<int>(Family::load)], 1000000u);
  EXPECT_EQ(r.combinedRecords[static_cast<int>(Family::branch)], 1000000u);
  ASSERT_TRUE(r.combinedWritten);
  // The k-th bus became 10000 + k, in the map and wherever a load or branch names it.
  const std::vector<std::string> mapper = test::splitLines(test::readFile(dir.file("Out_global_mapper.csv")));
  ASSERT_EQ(mapper.size(), 1000001u);
  const std::string combined = test::readFile(dir.file("Out_combo.raw"));
  const auto loadLines = test::writtenSection(combined, 1);
  const auto branchLines = test::writtenSection(combined, 4);
  ASSERT_EQ(loadLines.size(), 1000000u);
  ASSERT_EQ(branchLines.size(), 1000000u);
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const std::string renumbered = std::to_string(10000 + k);
    const std::string next = std::to_string(10000 + (k + 1) % numbers.size());
    if (mapper[k + 1] != "1," + std::to_string(numbers[k]) + "," + renumbered ||
        loadLines[k].rfind(renumbered + ",", 0) != 0 || branchLines[k].rfind(renumbered + ",\t" + next + ",", 0) != 0) {
      if (++wrong <= 5) ADD_FAILURE() << k << ": " << mapper[k + 1] << " | " << loadLines[k] << " | " << branchLines[k];
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace vavuriv
