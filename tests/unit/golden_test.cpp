// The bundled example fragments against outputs derived by hand (tests/golden/examples,
// with the derivation in its NOTES.md), and the output as a fixed point of the reader.
#include <gtest/gtest.h>

#include "driver/pipeline.h"
#include "util/line_writer.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

class Examples : public ::testing::Test {
 protected:
  void SetUp() override {
    names_ = {test::sourcePath("examples/north.raw"), test::sourcePath("examples/south.raw"),
              test::sourcePath("examples/east.raw")};
    std::vector<const char*> names;
    for (const auto& n : names_) names.push_back(n.c_str());
    ConversionOptions options;
    options.reporter = &messages_.reporter;
    result_ = runConversion(names, dir_.path().string(), options);
  }
  test::TempDir dir_;
  test::CapturedMessages messages_;
  std::vector<std::string> names_;
  ConversionResult result_;
};

TEST_F(Examples, OutputsMatchTheHandDerivedGoldens) {
  EXPECT_TRUE(messages_.lines.empty());
  const std::vector<std::string> files = {"Out_combo.raw", "Out_fragment_1_north.raw", "Out_fragment_2_south.raw",
                                          "Out_fragment_3_east.raw", "Out_global_mapper.csv"};
  EXPECT_EQ(test::listFolder(dir_.path()), files);
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(test::readFile(dir_.path() / f),
              test::withPlatformLineEnds(test::readFile(test::sourcePath("tests/golden/examples/" + f))));
  }
}

TEST_F(Examples, CombinedCaseReadAgainFromTheFirstNumberIsAFixedPoint) {
  const std::string combo = test::readFile(dir_.path() / "Out_combo.raw");
  const VELT again = test::readRaw(combo, kFirstNewBusNumber);
  EXPECT_EQ(again.formatPTI33Raw(), combo);
}

}  // namespace
}  // namespace vavuriv
