// Two-terminal DC and VSC DC line records in the complete form: every column read and
// written, the AC buses they name on the new numbering, the RAW defaults of omitted
// columns, and written records that read back to the same text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;
using test::recordLine;

constexpr int kTwoTerminalSection = 7;
constexpr int kVscSection = 8;

// Buses 101 to 105 become 10000 to 10004.
const std::string kBuses = "101,'A'\n102,'B'\n103,'C'\n104,'D'\n105,'E'";

// Every column given. The rectifier names a measuring bus and both transformer buses;
// the inverter none for its measuring bus (0), a bus that is not in the file (998) and
// a bus for its transformer's winding 2 side.
const std::string kTwoTerminal =
    "'DC 1', 1, 8.5, 100.5, 500.25, 400.0, 2.5, 0.15, 'R', 350.0, 30, 0.75\n"
    "101, 2, 25.5, 5.25, 0.01, 15.25, 230.0, 0.5, 1.0125, 1.2, 0.8, 0.005, 103, 104, 101, 'T1', 2.5\n"
    "102, 4, 20.5, 18.5, 0.02, 16.5, 345.0, 0.45, 0.9875, 1.3, 0.7, 0.0075, 0, 998, 105, '2', 3.5";
// Converter 1 regulates a remote bus, converter 2 its own (REMOT 0).
const std::string kVsc =
    "'VSC 1', 0, 1.25, 2, 0.5, 3, 0.25, 4, 0.125, 5, 0.125\n"
    "103, 1, 2, 320.5, 0.95, 100.5, 2.25, 50.5, 400.5, 1200.5, 0.5, 150.5, -120.5, 105, 75.5\n"
    "104, 2, 1, -200.5, 1.025, 90.5, 1.75, 40.5, 380.5, 1100.5, 0.25, 140.5, -110.5, 0, 60.5";

std::string caseWith(const std::string& twoTerminal, const std::string& vsc) {
  return test::rawCase({kBuses, "", "", "", "", "", "", twoTerminal, vsc});
}

VELT readComplete(const std::string& text, CapturedMessages& messages) {
  return test::readRaw(text, 10000, &messages.reporter, "dc.raw", CaseForm::complete);
}


TEST(DcLines, EveryColumnIsWrittenAsReadWithItsBusesOnTheNewNumbers) {
  CapturedMessages messages;
  const std::string written = readComplete(caseWith(kTwoTerminal, kVsc), messages).formatPTI33Raw();
  const std::vector<std::string> twoTerminal{
      recordLine("'DC 1', 1, 8.500000, 100.500000, 500.250000, 400.000000, 2.500000, 0.150000, 'R', 350.000000, 30, "
           "0.750000"),
      recordLine("10000, 2, 25.500000, 5.250000, 0.010000, 15.250000, 230.000000, 0.500000, 1.012500, 1.200000, "
           "0.800000, 0.005000, 10002, 10003, 10000, 'T1', 2.500000"),
      recordLine("10001, 4, 20.500000, 18.500000, 0.020000, 16.500000, 345.000000, 0.450000, 0.987500, 1.300000, "
           "0.700000, 0.007500, 0, 998, 10004, '2', 3.500000")};
  const std::vector<std::string> vsc{
      recordLine("'VSC 1', 0, 1.250000, 2, 0.500000, 3, 0.250000, 4, 0.125000, 5, 0.125000"),
      recordLine("10002, 1, 2, 320.500000, 0.950000, 100.500000, 2.250000, 50.500000, 400.500000, 1200.500000, "
           "0.500000, 150.500000, -120.500000, 10004, 75.500000"),
      recordLine("10003, 2, 1, -200.500000, 1.025000, 90.500000, 1.750000, 40.500000, 380.500000, 1100.500000, "
           "0.250000, 140.500000, -110.500000, 0, 60.500000")};
  EXPECT_EQ(test::writtenSection(written, kTwoTerminalSection), twoTerminal);
  EXPECT_EQ(test::writtenSection(written, kVscSection), vsc);
}

TEST(DcLines, BusReferencesMoveZeroStaysAndANumberOfNoBusIsKeptAndCounted) {
  CapturedMessages messages;
  const VELT v = readComplete(caseWith(kTwoTerminal, kVsc), messages);
  ASSERT_EQ(v.records<Family::twoTerminalDc>().size(), 1u);
  ASSERT_EQ(v.records<Family::vscDc>().size(), 1u);
  const TwoTerminalDc& dc = v.records<Family::twoTerminalDc>()[0];
  const VscDc& vsc = v.records<Family::vscDc>()[0];
  struct Reference {
    const char* column;
    int read, expected;
  };
  const Reference references[] = {
      {"IPR", dc.rectifier.ip, 10000},  {"ICR", dc.rectifier.ic, 10002},   {"IFR", dc.rectifier.ifrom, 10003},
      {"ITR", dc.rectifier.ito, 10000}, {"IPI", dc.inverter.ip, 10001},    {"ICI", dc.inverter.ic, 0},
      {"IFI", dc.inverter.ifrom, 998},  {"ITI", dc.inverter.ito, 10004},   {"IBUS 1", vsc.converter1.ibus, 10002},
      {"REMOT 1", vsc.converter1.remot, 10004}, {"IBUS 2", vsc.converter2.ibus, 10003},
      {"REMOT 2", vsc.converter2.remot, 0},
  };
  for (const Reference& r : references) EXPECT_EQ(r.read, r.expected) << r.column;
  const auto& unresolved = v.readStats().unresolved;
  EXPECT_EQ(unresolved[static_cast<int>(Family::twoTerminalDc)], std::vector<int>{998});
  EXPECT_TRUE(unresolved[static_cast<int>(Family::vscDc)].empty());
}

TEST(DcLines, OmittedColumnsTakeTheirRawDefaults) {
  // Each line gives its first column only; a VSC converter bus that is not in the file
  // is kept and counted.
  CapturedMessages messages;
  const VELT v = readComplete(caseWith("'DC 2'\n105\n104", "'VSC 2'\n101\n777"), messages);
  const std::string written = v.formatPTI33Raw();
  const std::vector<std::string> twoTerminal{
      recordLine("'DC 2', 0, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 'I', 0.000000, 20, 1.000000"),
      recordLine("10004, 0, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 1.000000, 1.000000, 1.500000, 0.510000, "
           "0.006250, 0, 0, 0, '1', 0.000000"),
      recordLine("10003, 0, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 1.000000, 1.000000, 1.500000, 0.510000, "
           "0.006250, 0, 0, 0, '1', 0.000000")};
  const std::string converter = ", 0, 1, 0.000000, 1.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, "
                                "1.000000, 9999.000000, -9999.000000, 0, 100.000000";
  const std::vector<std::string> vsc{
      recordLine("'VSC 2', 1, 0.000000, 1, 1.000000, 0, 1.000000, 0, 1.000000, 0, 1.000000"),
      recordLine("10000" + converter), recordLine("777" + converter)};
  EXPECT_EQ(test::writtenSection(written, kTwoTerminalSection), twoTerminal);
  EXPECT_EQ(test::writtenSection(written, kVscSection), vsc);
  EXPECT_EQ(v.readStats().unresolved[static_cast<int>(Family::vscDc)], std::vector<int>{777});
}

TEST(DcLines, WrittenRecordsReadBackToTheSameText) {
  // Values that six decimals do not hold are written so that they read back exactly.
  const std::string exact = "'DC 3', 1, 0.1234567891, 1e-9, 123456.7890123, 0, 0, 0, I, 0, 20, 1\n"
                            "101, 2, 1, 2, 3, 4, 5\n"
                            "102, 2, 1, 2, 3, 4, 5, 1, 1, 1.5, 0.51, 0.00625, 0, 0, 0, 1, 0";
  for (const std::string& text : {caseWith(kTwoTerminal, kVsc), caseWith(kTwoTerminal + "\n" + exact, kVsc)}) {
    CapturedMessages messages;
    const std::string written = readComplete(text, messages).formatPTI33Raw();
    CapturedMessages again;
    const std::string rewritten = readComplete(written, again).formatPTI33Raw();
    EXPECT_EQ(rewritten, written);
    EXPECT_FALSE(test::writtenSection(written, kTwoTerminalSection).empty());
  }
}

// The corpus cases with DC lines, read in the complete form: their DC records name the
// new numbers of their buses and read back to the same text.
TEST(DcLines, CorpusCasesKeepTheirDcRecordsOnTheNewNumbers) {
  struct CorpusCase {
    const char* file;
    int section;
  };
  const CorpusCase cases[] = {{"two-terminal-hvdc_test.raw", kTwoTerminalSection}, {"vsc-hvdc_test.raw", kVscSection}};
  for (const CorpusCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path path = test::corpusDir() / c.file;
    if (test::corpusDir().empty() || !std::filesystem::exists(path))
      GTEST_SKIP() << "the corpus of real cases (../shared/corpus) is absent";
    CapturedMessages messages;
    const VELT v = readComplete(test::readFile(path), messages);
    const int newOf1001 = v.getMapper().at(1001);
    const int newOf1002 = v.getMapper().at(1002);
    if (c.section == kTwoTerminalSection) {
      ASSERT_EQ(v.records<Family::twoTerminalDc>().size(), 1u);
      const TwoTerminalDc& dc = v.records<Family::twoTerminalDc>()[0];
      EXPECT_EQ(dc.rectifier.ip, newOf1002);
      EXPECT_EQ(dc.inverter.ip, newOf1001);
    } else {
      ASSERT_EQ(v.records<Family::vscDc>().size(), 1u);
      const VscDc& vsc = v.records<Family::vscDc>()[0];
      EXPECT_EQ(vsc.converter1.ibus, newOf1001);
      EXPECT_EQ(vsc.converter1.remot, newOf1001);
      EXPECT_EQ(vsc.converter2.ibus, newOf1002);
      EXPECT_EQ(vsc.converter2.remot, newOf1002);
    }
    EXPECT_TRUE(v.readStats().unresolved[static_cast<int>(Family::twoTerminalDc)].empty());
    EXPECT_TRUE(v.readStats().unresolved[static_cast<int>(Family::vscDc)].empty());
    const std::string written = v.formatPTI33Raw();
    CapturedMessages again;
    const std::string rewritten = readComplete(written, again).formatPTI33Raw();
    EXPECT_EQ(test::writtenSection(written, c.section).size(), 3u);
    EXPECT_EQ(test::writtenSection(rewritten, c.section), test::writtenSection(written, c.section));
  }
}

}  // namespace
}  // namespace vavuriv
