// What the host tells its user, as text, from a conversion's result.
#include <gtest/gtest.h>

#include "cli/report_text.h"

namespace vavuriv::cli {
namespace {

FragmentOutcome fragment(int number, const char* name, int first, int next) {
  FragmentOutcome f;
  f.number = number;
  f.fileName = name;
  f.read = true;
  f.written = true;
  f.firstNewBus = first;
  f.nextNewBus = next;
  return f;
}

TEST(ReportText, WarnsOnceWhereNewNumbersPassTheLargestPsseBusNumber) {
  ConversionResult r;
  r.cases.resize(3);
  r.fragments = {fragment(1, "a.raw", 10000, 500000), fragment(2, "b.raw", 500000, 1000005),
                 fragment(3, "c.raw", 1000005, 1000100)};
  const auto lines = warningLines(r);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "WARNING: b.raw (fragment 2): its new bus numbers pass 999997, the largest bus number PSS/E accepts "
            "(they run to 1000004)");
  r.fragments.pop_back();
  r.fragments.back().nextNewBus = 999998;  // 999997 is still a bus number
  EXPECT_TRUE(warningLines(r).empty());
}

TEST(ReportText, AnOutputKeptFromReplacingAFragmentSaysWhy) {
  ConversionResult r;
  r.cases.resize(2);
  FragmentOutcome f = fragment(1, "a.raw", 10000, 10002);
  f.written = false;
  f.outputIsFragment = 2;
  f.outputPath = "Out_fragment_1_a.raw";
  r.fragments = {f};
  const auto files = conversionOutputs(r);
  ASSERT_FALSE(files.empty());
  EXPECT_FALSE(files[0].written);
  EXPECT_EQ(files[0].whyNot, "it is fragment 2 of this run, not read yet");
}

}  // namespace
}  // namespace vavuriv::cli
