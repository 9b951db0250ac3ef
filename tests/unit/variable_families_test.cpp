// Multi-terminal DC line and GNE device records in the complete form: records whose
// number of lines their first line gives. Every column read and written, the AC buses
// they name on the new numbering (and the numbers of other numberings kept), the RAW
// defaults of omitted columns, counts the format does not allow, and written records
// that read back to the same text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;
using test::recordLine;

constexpr int kMultiTerminalSection = 10;
constexpr int kGneSection = 17;

// Buses 101 to 105 become 10000 to 10004, buses 1 and 2 become 10005 and 10006: a DC bus
// number, a metered terminal or a model integer that were taken for an AC bus would change.
const std::string kBuses = "101,'A'\n102,'B'\n103,'C'\n104,'D'\n105,'E'\n1,'ONE'\n2,'TWO'";

// Every column given: three converters (the third on the negative pole, which it
// controls), four DC buses (one on a bus that is not in the file, 998, and one on no
// AC bus, grounded), three DC links.
const std::string kMultiTerminal =
    "'MTDC 1', 3, 4, 3, 1, 101, 2.5, 103\n"
    "101, 2, 20.5, 5.5, 0.5, 12.5, 230.0, 0.5, 1.0125, 1.2, 0.8, 0.005, 500.0, 1.5, 0.25, 1\n"
    "102, 2, 22.5, 15.5, 0.25, 11.5, 230.0, 0.45, 0.9875, 1.3, 0.7, 0.0075, 200.0, 0.5, 0.125, 2\n"
    "103, 4, 18.5, 16.5, 0.75, 10.5, 345.0, 0.55, 1.0, 1.4, 0.6, 0.01, -150.0, 1.0, 0.0, -1\n"
    "1, 101, 2, 3, 'DC1', 0, 0.0, 4\n"
    "2, 102, 1, 1, 'DC2', 4, 0.0, 2\n"
    "3, 998, 1, 2, 'DC3', 0, 0.0, 1\n"
    "4, 0, 1, 1, 'GROUND', 0, 5.5, 1\n"
    "1, 2, '1', 1, 5.5, 0.25\n"
    "2, 3, '2', 2, 6.5, 0.5\n"
    "1, 3, 'A', 1, 7.5, 0.0";
// Three terminals (one not in the file), twelve reals on two lines, three integers
// (terminal and bus numbers of the model's own, kept as read), two texts.
const std::string kGne =
    "'GNE 1', 'GMODEL', 3, 101, 998, 102, 12, 3, 2\n"
    "0, 5, 2\n"
    "1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5\n"
    "11.5, 12.5\n"
    "1, 2, 104\n"
    "'A', 'B C'";

// The fewest columns each line may have.
const std::string kMultiTerminalShort =
    "'M2', 1, 2, 1\n"
    "101\n"
    "1\n"
    "2, 102\n"
    "1, 2";
const std::string kGneShort =
    "'G2', 'M'\n"
    "1\n"
    "'G3', 'M3', 2, 101, 102, 3, 0, 2\n"
    "0\n"
    "1.5\n"
    "'T'";

std::string caseWith(const std::string& multiTerminal, const std::string& gne) {
  std::vector<std::string> sections(18);
  sections[0] = kBuses;
  sections[kMultiTerminalSection] = multiTerminal;
  sections[kGneSection] = gne;
  return test::rawCase(sections);
}

VELT readComplete(const std::string& text, CapturedMessages& messages) {
  return test::readRaw(text, 10000, &messages.reporter, "variable.raw", CaseForm::complete);
}

std::vector<std::string> lines(const std::vector<std::string>& fields) {
  std::vector<std::string> out;
  for (const std::string& f : fields) out.push_back(recordLine(f));
  return out;
}

TEST(VariableFamilies, EveryLineIsWrittenAsReadWithItsBusesOnTheNewNumbers) {
  CapturedMessages messages;
  const std::string written = readComplete(caseWith(kMultiTerminal, kGne), messages).formatPTI33Raw();
  EXPECT_EQ(test::writtenSection(written, kMultiTerminalSection),
            lines({"'MTDC 1', 3, 4, 3, 1, 10000, 2.500000, 10002",
                   "10000, 2, 20.500000, 5.500000, 0.500000, 12.500000, 230.000000, 0.500000, 1.012500, 1.200000, "
                   "0.800000, 0.005000, 500.000000, 1.500000, 0.250000, 1",
                   "10001, 2, 22.500000, 15.500000, 0.250000, 11.500000, 230.000000, 0.450000, 0.987500, 1.300000, "
                   "0.700000, 0.007500, 200.000000, 0.500000, 0.125000, 2",
                   "10002, 4, 18.500000, 16.500000, 0.750000, 10.500000, 345.000000, 0.550000, 1.000000, 1.400000, "
                   "0.600000, 0.010000, -150.000000, 1.000000, 0.000000, -1",
                   "1, 10000, 2, 3, 'DC1', 0, 0.000000, 4", "2, 10001, 1, 1, 'DC2', 4, 0.000000, 2",
                   "3, 998, 1, 2, 'DC3', 0, 0.000000, 1", "4, 0, 1, 1, 'GROUND', 0, 5.500000, 1",
                   "1, 2, '1', 1, 5.500000, 0.250000", "2, 3, '2', 2, 6.500000, 0.500000",
                   "1, 3, 'A', 1, 7.500000, 0.000000"}));
  EXPECT_EQ(test::writtenSection(written, kGneSection),
            lines({"'GNE 1', 'GMODEL', 3, 10000, 998, 10001, 12, 3, 2", "0, 5, 2",
                   "1.500000, 2.500000, 3.500000, 4.500000, 5.500000, 6.500000, 7.500000, 8.500000, 9.500000, "
                   "10.500000",
                   "11.500000, 12.500000", "1, 2, 104", "'A', 'B C'"}));
  EXPECT_TRUE(messages.lines.empty()) << messages.lines.front();
}

TEST(VariableFamilies, AcBusesMoveNoneStaysAndANumberOfNoBusIsKeptAndCounted) {
  CapturedMessages messages;
  const VELT v = readComplete(caseWith(kMultiTerminal, kGne), messages);
  ASSERT_EQ(v.records<Family::multiTerminalDc>().size(), 1u);
  ASSERT_EQ(v.records<Family::gne>().size(), 1u);
  const MultiTerminalDc& dc = v.records<Family::multiTerminalDc>()[0];
  const GneDevice& gne = v.records<Family::gne>()[0];
  ASSERT_EQ(dc.converters.size(), 3u);
  ASSERT_EQ(dc.dcBuses.size(), 4u);
  ASSERT_EQ(dc.dcLinks.size(), 3u);
  ASSERT_EQ(gne.buses.size(), 3u);
  struct Reference {
    const char* column;
    int read, expected;
  };
  const Reference references[] = {
      // AC buses
      {"VCONV", dc.vconv, 10000},
      {"VCONVN", dc.vconvn, 10002},
      {"converter 1 IB", dc.converters[0].ib, 10000},
      {"converter 3 IB", dc.converters[2].ib, 10002},
      {"DC bus 2 IB", dc.dcBuses[1].ib, 10001},
      {"DC bus 3 IB (no such bus)", dc.dcBuses[2].ib, 998},
      {"DC bus 4 IB (none)", dc.dcBuses[3].ib, 0},
      {"GNE BUS1", gne.buses[0], 10000},
      {"GNE BUS2 (no such bus)", gne.buses[1], 998},
      {"GNE BUS3", gne.buses[2], 10001},
      // numbers of other numberings
      {"DC bus 1 IDC", dc.dcBuses[0].idc, 1},
      {"DC bus 2 IDC2", dc.dcBuses[1].idc2, 4},
      {"DC link 1 JDC", dc.dcLinks[0].jdc, 2},
      {"GNE NMETR", gne.nmetr, 2},
      {"GNE INTG1", gne.integers[0], 1},
      {"GNE INTG3", gne.integers[2], 104},
  };
  for (const Reference& r : references) EXPECT_EQ(r.read, r.expected) << r.column;
  const auto& unresolved = v.readStats().unresolved;
  EXPECT_EQ(unresolved[static_cast<int>(Family::multiTerminalDc)], std::vector<int>{998});
  EXPECT_EQ(unresolved[static_cast<int>(Family::gne)], std::vector<int>{998});
}

TEST(VariableFamilies, OmittedColumnsTakeTheirDefaults) {
  CapturedMessages messages;
  const std::string written = readComplete(caseWith(kMultiTerminalShort, kGneShort), messages).formatPTI33Raw();
  EXPECT_EQ(test::writtenSection(written, kMultiTerminalSection),
            lines({"'M2', 1, 2, 1, 0, 0, 0.000000, 0",
                   "10000, 0, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 1.000000, 1.000000, 1.500000, "
                   "0.510000, 0.006250, 0.000000, 1.000000, 0.000000, 1",
                   "1, 0, 1, 1, '            ', 0, 0.000000, 1", "2, 10001, 1, 1, '            ', 0, 0.000000, 1",
                   "1, 2, '1', 1, 0.000000, 0.000000"}));
  // NTERM 1 when omitted, NMETR NTERM; a line short of values gives 0.0 and ''.
  EXPECT_EQ(test::writtenSection(written, kGneSection),
            lines({"'G2', 'M', 1, 0, 0, 0, 0", "1, 1, 1", "'G3', 'M3', 2, 10000, 10001, 3, 0, 2", "0, 1, 2",
                   "1.500000, 0.000000, 0.000000", "'T', ''"}));
}

// A count the format does not allow is used at its bound, with a warning, and a record
// whose lines the file does not hold ends with the file.
TEST(VariableFamilies, CountsOutsideTheFormatAreBounded) {
  struct Case {
    const char* name;
    std::string multiTerminal, gne;
    const char* warning;
    std::size_t converters, dcBuses, reals, texts;
  };
  std::string twelveConverters;
  for (int k = 0; k < 12; ++k) twelveConverters += "\n101";
  const Case cases[] = {
      {"NCONV above 12", "'BIG', 99, 0, 0, 1, 101, 0.0, 0" + twelveConverters, "",
       "NCONV of a multi-terminal DC line reads 99", 12, 0, 0, 0},
      {"negative NDCBS", "'NEG', 1, -3, 0\n101", "", "NDCBS of a multi-terminal DC line reads -3", 1, 0, 0, 0},
      {"NREAL without end, at the end of the file", "", "'HUGE', 'M', 1, 101, 2000000000, 0, 0\n1, 1, 1",
       "NREAL of a GNE device reads 2000000000", 0, 0, 1000, 0},
      {"negative NCHAR", "", "'NEG', 'M', 1, 101, 0, 0, -5\n1, 1, 1", "NCHAR of a GNE device reads -5", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedMessages messages;
    const VELT v = readComplete(caseWith(c.multiTerminal, c.gne), messages);
    EXPECT_TRUE(messages.contains(c.warning));
    if (!c.multiTerminal.empty()) {
      ASSERT_EQ(v.records<Family::multiTerminalDc>().size(), 1u);
      EXPECT_EQ(v.records<Family::multiTerminalDc>()[0].converters.size(), c.converters);
      EXPECT_EQ(v.records<Family::multiTerminalDc>()[0].dcBuses.size(), c.dcBuses);
    } else {
      ASSERT_EQ(v.records<Family::gne>().size(), 1u);
      EXPECT_EQ(v.records<Family::gne>()[0].reals.size(), c.reals);
      EXPECT_EQ(v.records<Family::gne>()[0].texts.size(), c.texts);
    }
  }
}

TEST(VariableFamilies, WrittenRecordsReadBackToTheSameText) {
  const std::pair<std::string, std::string> fixtures[] = {{kMultiTerminal, kGne}, {kMultiTerminalShort, kGneShort}};
  for (const auto& [multiTerminal, gne] : fixtures) {
    CapturedMessages messages;
    const std::string once = readComplete(caseWith(multiTerminal, gne), messages).formatPTI33Raw();
    const std::string twice = readComplete(once, messages).formatPTI33Raw();
    EXPECT_EQ(once, twice);
  }
}

}  // namespace
}  // namespace vavuriv
