// What the host tells its user, as text, from a conversion's result.
#include <gtest/gtest.h>

#include <system_error>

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

// Fragment 1 not read, the combined case holds the default case identification (joined,
// the first fragment read's).
TEST(ReportText, ACaseIdentificationOtherThanTheDefaultOneWarnsWhenFragmentOneIsNotRead) {
  ConversionResult r;
  r.cases.resize(3);
  r.cases[1].setVpCaseIdentity(0, {CaseIdentity{0, 50.0, 33, 0, 0, 60.0}});
  r.cases[2].setVpCaseIdentity(0, {CaseIdentity{0, 100.0, 33, 0, 0, 60.0}});
  FragmentOutcome missing = fragment(1, "a.raw", 10000, 10000);
  missing.read = false;
  r.fragments = {missing, fragment(2, "b.raw", 10000, 10000), fragment(3, "c.raw", 10000, 10000)};
  EXPECT_EQ(warningLines(r), std::vector<std::string>{
                                 "Warning: b.raw (fragment 2) has base MVA 50 where the combined case (fragment 1 not "
                                 "read) has its default 100; the combined case holds 100, so the per-unit values and "
                                 "ratings of b.raw mean something else there"});
  // Joined, the combined case holds the first fragment read's: fragment 3 differs from it.
  r.joined = true;
  EXPECT_EQ(warningLines(r), std::vector<std::string>{
                                 "Warning: c.raw (fragment 3) has base MVA 100 where b.raw (fragment 2) has 50; the "
                                 "combined case holds 50, so the per-unit values and ratings of c.raw mean something "
                                 "else there"});
}

TEST(ReportText, AnOutputKeptFromReplacingAFragmentSaysWhy) {
  ConversionResult r;
  r.cases.resize(2);
  FragmentOutcome f = fragment(1, "a.raw", 10000, 10002);
  f.written = false;
  f.outputIsFragment = 2;
  f.outputPath = "Out_fragment_1_a.raw";
  r.fragments = {f};
  r.combinedIsFragment = 1;
  r.mapIsFragment = 2;
  const auto files = conversionOutputs(r);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_FALSE(files[0].written);
  EXPECT_EQ(files[0].whyNot, "it is input 2 of this run");
  EXPECT_EQ(files[1].whyNot, "it is input 1 of this run");
  EXPECT_EQ(files[2].whyNot, "it is input 2 of this run");
}

// The reasons follow the files on standard error and in the summary's lines.
TEST(ReportText, FilesThatCouldNotBeReadOrWrittenSayWhy) {
  ConversionResult r;
  r.cases.resize(3);
  FragmentOutcome missing = fragment(1, "a.raw", 10000, 10000);
  missing.read = missing.written = false;
  missing.readError = std::make_error_code(std::errc::no_such_file_or_directory);
  FragmentOutcome full = fragment(2, "b.raw", 10000, 10002);
  full.written = false;
  full.outputPath = "out/Out_fragment_2_b.raw";
  full.writeError = std::make_error_code(std::errc::no_space_on_device);
  FragmentOutcome unknown = fragment(3, "c.raw", 10002, 10002);
  unknown.read = unknown.written = false;  // why is not known
  r.fragments = {missing, full, unknown};
  r.combinedPath = "out/Out_combo.raw";
  r.combinedError = std::make_error_code(std::errc::permission_denied);
  r.mapPath = "out/Out_global_mapper.csv";
  r.mapWritten = true;
  const std::vector<OutputFile> files = conversionOutputs(r);
  EXPECT_EQ(failureLines(r, files), (std::vector<std::string>{
                                        "vavuriv: could not read a.raw: " + r.fragments[0].readError.message(),
                                        "vavuriv: could not read c.raw",
                                        "vavuriv: could not write out/Out_fragment_2_b.raw: " + full.writeError.message(),
                                        "vavuriv: could not write out/Out_combo.raw: " + r.combinedError.message(),
                                    }));
  const std::string summary = summaryText(r, files);
  for (const std::string& line : std::vector<std::string>{"  could not be read: a.raw: " + missing.readError.message() + "\n",
                                  "  output not written: b.raw: " + full.writeError.message() + "\n",
                                  "  could not be read: c.raw\n",
                                  "Files not written: 2\n  out/Out_fragment_2_b.raw: " + full.writeError.message() +
                                      "\n  out/Out_combo.raw: " + r.combinedError.message() + "\n"})
    EXPECT_NE(summary.find(line), std::string::npos) << line << summary;
#ifndef _WIN32
  EXPECT_EQ(r.combinedError.message(), "Permission denied");
  EXPECT_EQ(full.writeError.message(), "No space left on device");
#endif
}

// The share of a text read that the progress line shows: on a terminal, of a text from
// 16 MB up, each percentage once.
TEST(ReadingPercent, ShownOnATerminalForLargeTextsEachPercentOnce) {
  constexpr std::size_t kLarge = kProgressTextBytes;
  struct Case {
    const char* label;
    bool terminal;
    std::size_t done, total;
    int shown, expected;
  };
  const Case cases[] = {
      {"not a terminal", false, kLarge / 2, kLarge, -1, -1},
      {"a text under 16 MB", true, 1000, kLarge - 1, -1, -1},
      {"the start of a large text", true, 0, kLarge, -1, 0},
      {"half of it", true, kLarge / 2, kLarge, 10, 50},
      {"the percentage shown already", true, kLarge / 2 + 1, kLarge, 50, -1},
      {"just below the next percentage", true, kLarge / 100 * 7 - 1, kLarge, 6, -1},
      {"the end", true, kLarge, kLarge, 99, 100},
      {"more than all of it", true, kLarge + 5, kLarge, 99, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(readingPercent(c.terminal, c.done, c.total, c.shown), c.expected);
  }
  EXPECT_EQ(readingPercentLine("fragment 2 of 3: big.raw", 45), "fragment 2 of 3: big.raw, reading 45 %");
}

}  // namespace
}  // namespace vavuriv::cli
