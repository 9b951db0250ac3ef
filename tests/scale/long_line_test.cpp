// A line of 200 MB of commas: the reader keeps only the fields its family reads, so the
// conversion's peak memory stays a small multiple of its input. Run once, natively (not
// under the sanitizers or Wine), in a program of its own so that the peak is this
// case's alone; it asserts memory, never times.
#include <gtest/gtest.h>

#include <fstream>

#include "driver/pipeline.h"
#include "scale/scale_support.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

TEST(LongLine, TwoHundredMegabytesOfCommasConvertInASmallMultipleOfTheInput) {
  constexpr std::size_t kCommas = std::size_t{200} << 20;
  test::TempDir dir;
  const std::string input = dir.file("commas.raw");
  {
    // Written a megabyte at a time: the test itself never holds the line.
    std::ofstream out(input, std::ios::binary);
    out << "0, 100.0, 33, 0, 0, 60.0\nLONG LINE\nTWO HUNDRED MEGABYTES OF COMMAS\n1,'A',138.0";
    const std::string chunk(std::size_t{1} << 20, ',');
    for (std::size_t k = 0; k < kCommas; k += chunk.size()) out << chunk;
    out << "\n2,'B',69.0\n0\nQ\n";
    ASSERT_TRUE(out.good());
  }
  const double inputMb = static_cast<double>(std::filesystem::file_size(input)) / (1 << 20);
  // A reader that kept every field would take 28 times the input: the address space is
  // bounded so that such a run fails here instead of taking the machine's memory.
  const rlim_t bound = rlim_t{6} * (kCommas + (rlim_t{512} << 20));
  rlimit limit{bound, bound};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);

  test::CapturedMessages m;
  ConversionOptions options;
  options.reporter = &m.reporter;
  const ConversionResult r = runConversion({input.c_str()}, dir.path().string(), options);
  ASSERT_EQ(r.fragments.size(), 1u);
  EXPECT_TRUE(r.fragments[0].written);
  EXPECT_EQ(r.nextNewBus, 10002);
  const auto buses = test::writtenSection(test::readFile(r.fragments[0].outputPath), 0);
  ASSERT_EQ(buses.size(), 2u);
  EXPECT_EQ(buses[0].substr(0, 32), "10000,\t'BUS10000',\t138.000000,\t0");  // empty fields read 0
  EXPECT_EQ(buses[1].substr(0, 31), "10001,\t'BUS10001',\t69.000000,\t1");

  const double peakMb = static_cast<double>(test::peakResidentKilobytes()) / 1024;
  RecordProperty("input_mb", static_cast<int>(inputMb));
  RecordProperty("peak_rss_mb", static_cast<int>(peakMb));
  EXPECT_LT(peakMb, 2 * inputMb) << "input " << inputMb << " MB";
}

}  // namespace
}  // namespace vavuriv
