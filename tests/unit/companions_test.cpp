// The companions through the C++ interface: runConversion's options and results, the
// companions read on a thread of their own while the fragments are converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/pipeline.h"
#include "raw/dyr.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::TempDir;

constexpr const char* kGenrou = "'GENROU' 1 6.0 0.033 0.535 0.078 3.3333 0.0 1.72 1.66 0.23 0.378 0.1709 0.1 0.0 0.0 /\n";

std::string generatorLine(int bus) {
  return std::to_string(bus) + ",'1',100.0,0.0,999.0,-999.0,1.0,0,100.0,0.0,1.0,0.0,0.0,1.0,1,100.0,999.0,0.0,1,1.0\n";
}

// Several fragments, each with its dynamics file (and one without a file to read): each
// file renumbered with its own fragment's numbers, the messages in the order of a run
// one step at a time (the reading's warnings when its file's turn comes), the one that
// cannot be read failing alone.
TEST(CompanionsConcurrency, ReadWhileTheFragmentsAreConvertedAndToldInOrder) {
  TempDir dir;
  std::vector<std::string> names;
  std::vector<CompanionInput> companions;
  for (int k = 1; k <= 6; ++k) {
    std::string stem(1, 'f');
    stem += std::to_string(k);
    test::writeFile(dir.path() / (stem + ".raw"),
                    test::rawCase({"1,'A',138.0,1,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n2,'B',138.0,1,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n",
                                   "", "", generatorLine(2)}));
    // The second record is too long for its model: a warning of the reading.
    test::writeFile(dir.path() / (stem + ".dyr"), std::string("2 ") + kGenrou + "2 'TGOV1' 1 1 2 3 4 5 6 7 8 /\n");
    names.push_back(dir.file(stem + ".raw"));
    companions.push_back({CompanionKind::dyr, dir.file(stem + ".dyr"), 0});
  }
  companions.push_back({CompanionKind::seq, dir.file("missing.seq"), 3});
  std::vector<std::string> messages;
  Reporter reporter([&messages](std::string_view line) { messages.emplace_back(line); });
  ConversionOptions options;
  options.reporter = &reporter;
  options.companions = companions;
  std::filesystem::create_directories(dir.path() / "out");
  const ConversionResult result = runConversion(test::cStrings(names), dir.file("out"), options);
  ASSERT_TRUE(result.committed);
  ASSERT_EQ(result.companions.files.size(), 7u);
  for (int k = 1; k <= 6; ++k) {
    const CompanionOutcome& o = result.companions.files[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(o.fragment, k);
    EXPECT_TRUE(o.written);
    const std::string out = test::readFile(o.outputPath);
    std::string first = std::to_string(10000 + 2 * (k - 1) + 1);
    first += ' ';
    EXPECT_EQ(out.substr(0, 6), first) << out;
  }
  EXPECT_FALSE(result.companions.files.back().read);
  EXPECT_TRUE(result.companions.failed);
  // The warnings of the six readings, in file order.
  std::vector<std::string> told;
  for (const std::string& m : messages)
    if (m.find("TGOV1") != std::string::npos) told.push_back(m);
  ASSERT_EQ(told.size(), 6u);
  for (int k = 1; k <= 6; ++k) {
    std::string file(1, 'f');
    file += std::to_string(k);
    file += ".dyr";
    EXPECT_NE(told[static_cast<std::size_t>(k - 1)].find(file), std::string::npos) << told[static_cast<std::size_t>(k - 1)];
  }
}

}  // namespace
}  // namespace vavuriv
