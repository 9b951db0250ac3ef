// FACTS device and induction machine records in the complete form: every column read
// and written, the buses they name on the new numbering, the RAW defaults of omitted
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

constexpr int kFactsSection = 15;
constexpr int kInductionSection = 18;

// Buses 101 to 104 become 10000 to 10003; bus 101 is in area 3, zone 4, owner 7.
const std::string kBuses = "101,'A', 138.0,1,3,4,7\n102,'B'\n103,'C'\n104,'D'";
// SBASE 50: the default MBASE of an induction machine.
constexpr const char* kFirstLine = "0, 50.00, 33, 0, 1, 60.00";

// Every column given. A series device between two buses that holds a remote bus and
// names its master; a shunt device (J 0) that holds its own bus (REMOT 0); a device whose
// terminal end bus is not in the file (998).
const std::string kFacts =
    "'UPFC 1', 101, 102, 3, 50.5, 10.25, 1.015, 200.5, 150.5, 0.95, 1.05, 0.5, 120.5, 0.075, 80.5, 7, 0.01, 0.2, "
    "1, 103, 'MASTER'\n"
    "'STATCOM', 104, 0, 1, 0.0, 0.0, 1.02, 100.0, 0.0, 0.9, 1.1, 1.0, 0.0, 0.05, 100.0, 1, 0.0, 0.0, 0, 0, ''\n"
    "'SSSC', 102, 998, 4, 1.5, 2.5, 1.0, 9999.0, 9999.0, 0.9, 1.1, 1.0, 0.0, 0.05, 100.0, 2, 0.5, 30.0, 0, 0, ' '";
// Every column given; the second machine's bus is not in the file (999).
const std::string kInduction =
    "101, 'M1', 1, 2, 1, 5, 6, 8, 2, 2, 25.5, 13.8, 2, 10.5, 2.5, 0.5, 0.25, 0.125, 0.0625, 0.01, 0.1, 3.5, 0.02, "
    "0.15, 0.03, 0.12, 0.05, 1.05, 0.03, 1.25, 0.1, 1.5, 2.5, 1.1\n"
    "999, '2', 0, 1, 2, 1, 1, 1, 1, 1, 100.0, 0.0, 1, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 2.5, 999.0, 999.0, "
    "999.0, 999.0, 0.0, 1.0, 0.0, 1.2, 0.0, 0.0, 0.0, 1.0";

std::string caseWith(const std::string& facts, const std::string& induction) {
  std::vector<std::string> sections(19);
  sections[0] = kBuses;
  sections[kFactsSection] = facts;
  sections[kInductionSection] = induction;
  return test::rawCase(sections, kFirstLine);
}

VELT readComplete(const std::string& text, CapturedMessages& messages) {
  return test::readRaw(text, 10000, &messages.reporter, "facts.raw", CaseForm::complete);
}


TEST(FactsInduction, EveryColumnIsWrittenAsReadWithItsBusesOnTheNewNumbers) {
  CapturedMessages messages;
  const std::string written = readComplete(caseWith(kFacts, kInduction), messages).formatPTI33Raw();
  const std::vector<std::string> facts{
      recordLine("'UPFC 1', 10000, 10001, 3, 50.500000, 10.250000, 1.015000, 200.500000, 150.500000, 0.950000, "
           "1.050000, 0.500000, 120.500000, 0.075000, 80.500000, 7, 0.010000, 0.200000, 1, 10002, 'MASTER'"),
      recordLine("'STATCOM', 10003, 0, 1, 0.000000, 0.000000, 1.020000, 100.000000, 0.000000, 0.900000, 1.100000, "
           "1.000000, 0.000000, 0.050000, 100.000000, 1, 0.000000, 0.000000, 0, 0, ''"),
      recordLine("'SSSC', 10001, 998, 4, 1.500000, 2.500000, 1.000000, 9999.000000, 9999.000000, 0.900000, 1.100000, "
           "1.000000, 0.000000, 0.050000, 100.000000, 2, 0.500000, 30.000000, 0, 0, ' '")};
  const std::vector<std::string> induction{
      recordLine("10000, 'M1', 1, 2, 1, 5, 6, 8, 2, 2, 25.500000, 13.800000, 2, 10.500000, 2.500000, 0.500000, 0.250000, "
           "0.125000, 0.062500, 0.010000, 0.100000, 3.500000, 0.020000, 0.150000, 0.030000, 0.120000, 0.050000, "
           "1.050000, 0.030000, 1.250000, 0.100000, 1.500000, 2.500000, 1.100000"),
      recordLine("999, '2', 0, 1, 2, 1, 1, 1, 1, 1, 100.000000, 0.000000, 1, 0.000000, 1.000000, 1.000000, 1.000000, "
           "1.000000, 1.000000, 0.000000, 0.000000, 2.500000, 999.000000, 999.000000, 999.000000, 999.000000, "
           "0.000000, 1.000000, 0.000000, 1.200000, 0.000000, 0.000000, 0.000000, 1.000000")};
  EXPECT_EQ(test::writtenSection(written, kFactsSection), facts);
  EXPECT_EQ(test::writtenSection(written, kInductionSection), induction);
  EXPECT_TRUE(messages.lines.empty()) << messages.lines.front();
}

TEST(FactsInduction, BusReferencesMoveZeroStaysAndANumberOfNoBusIsKeptAndCounted) {
  CapturedMessages messages;
  const VELT v = readComplete(caseWith(kFacts, kInduction), messages);
  const auto& facts = v.records<Family::facts>();
  const auto& machines = v.records<Family::inductionMachine>();
  ASSERT_EQ(facts.size(), 3u);
  ASSERT_EQ(machines.size(), 2u);
  struct Reference {
    const char* column;
    int read, expected;
  };
  const Reference references[] = {
      {"UPFC I", facts[0].i, 10000},     {"UPFC J", facts[0].j, 10001},     {"UPFC REMOT", facts[0].remot, 10002},
      {"STATCOM I", facts[1].i, 10003},  {"STATCOM J", facts[1].j, 0},      {"STATCOM REMOT", facts[1].remot, 0},
      {"SSSC I", facts[2].i, 10001},     {"SSSC J", facts[2].j, 998},       {"machine 1 I", machines[0].i, 10000},
      {"machine 2 I", machines[1].i, 999},
  };
  for (const Reference& r : references) EXPECT_EQ(r.read, r.expected) << r.column;
  const auto& unresolved = v.readStats().unresolved;
  EXPECT_EQ(unresolved[static_cast<int>(Family::facts)], std::vector<int>{998});
  EXPECT_EQ(unresolved[static_cast<int>(Family::inductionMachine)], std::vector<int>{999});
}

TEST(FactsInduction, OmittedColumnsTakeTheirRawDefaults) {
  // A FACTS device gives its name and sending end bus only; a machine its bus only: on
  // bus 101 it takes that bus's area, zone and owner, on a bus not in the file 1, and
  // MBASE is the case's SBASE either way.
  CapturedMessages messages;
  const std::string written = readComplete(caseWith("'F2', 103", "101\n777"), messages).formatPTI33Raw();
  const std::vector<std::string> facts{
      recordLine("'F2', 10002, 0, 1, 0.000000, 0.000000, 1.000000, 9999.000000, 9999.000000, 0.900000, 1.100000, "
           "1.000000, 0.000000, 0.050000, 100.000000, 1, 0.000000, 0.000000, 0, 0, ''")};
  const std::string machine = ", 50.000000, 0.000000, 1, 0.000000, 1.000000, 1.000000, 1.000000, 1.000000, 1.000000, "
                              "0.000000, 0.000000, 2.500000, 999.000000, 999.000000, 999.000000, 999.000000, "
                              "0.000000, 1.000000, 0.000000, 1.200000, 0.000000, 0.000000, 0.000000, 1.000000";
  const std::vector<std::string> induction{recordLine("10000, '1', 1, 1, 2, 3, 4, 7, 1, 1" + machine),
                                           recordLine("777, '1', 1, 1, 2, 1, 1, 1, 1, 1" + machine)};
  EXPECT_EQ(test::writtenSection(written, kFactsSection), facts);
  EXPECT_EQ(test::writtenSection(written, kInductionSection), induction);
}

TEST(FactsInduction, WrittenRecordsReadBackToTheSameText) {
  // Values that six decimals do not hold are written so that they read back exactly.
  const std::string exactFacts = "'EXACT', 102, 103, 1, 0.1234567891, 1e-9, 123456.7890123";
  const std::string exactMachine = "104, 'X', 1, 1, 2, 1, 1, 1, 1, 1, 0.333333333333, 1e-7, 1, 2.0000001";
  for (const std::string& text :
       {caseWith(kFacts, kInduction), caseWith(kFacts + "\n" + exactFacts, kInduction + "\n" + exactMachine)}) {
    CapturedMessages messages;
    const std::string written = readComplete(text, messages).formatPTI33Raw();
    CapturedMessages again;
    const std::string rewritten = readComplete(written, again).formatPTI33Raw();
    EXPECT_EQ(rewritten, written);
    EXPECT_FALSE(test::writtenSection(written, kFactsSection).empty());
    EXPECT_FALSE(test::writtenSection(written, kInductionSection).empty());
  }
}

// The corpus case with FACTS devices (no case there has induction machines), read in
// the complete form: its devices name the new numbers of their buses and read back to
// the same text.
TEST(FactsInduction, CorpusFactsDevicesKeepTheirRecordsOnTheNewNumbers) {
  const std::filesystem::path path = test::corpusDir() / "frankenstein_70.raw";
  if (test::corpusDir().empty() || !std::filesystem::exists(path))
    GTEST_SKIP() << "the corpus of real cases (../shared/corpus) is absent";
  CapturedMessages messages;
  const VELT v = readComplete(test::readFile(path), messages);
  const auto& facts = v.records<Family::facts>();
  ASSERT_EQ(facts.size(), 2u);
  // A shunt device at bus 1004, then a series device from 1008 to 1009.
  EXPECT_EQ(facts[0].i, v.getMapper().at(1004));
  EXPECT_EQ(facts[0].j, 0);
  EXPECT_EQ(facts[1].i, v.getMapper().at(1008));
  EXPECT_EQ(facts[1].j, v.getMapper().at(1009));
  EXPECT_EQ(facts[1].remot, 0);
  EXPECT_TRUE(v.readStats().unresolved[static_cast<int>(Family::facts)].empty());
  const std::string written = v.formatPTI33Raw();
  CapturedMessages again;
  const std::string rewritten = readComplete(written, again).formatPTI33Raw();
  EXPECT_EQ(rewritten, written);
  EXPECT_EQ(test::writtenSection(written, kFactsSection).size(), 2u);
}

}  // namespace
}  // namespace vavuriv
