// The file frame: header lines, section ends in their real spellings, the end of the
// data, blank lines, passed-over sections, truncated input, and the written frame.
#include <gtest/gtest.h>

#include "raw/families.h"
#include "raw/reader.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;
using test::rawCase;
using test::readRaw;
using test::splitLines;
using test::writeRaw;
using test::writtenSection;

constexpr const char* kHeader = "0, 100.00, 33, 0, 0, 60.00 / title\nTITLE ONE\nTITLE TWO\n";
constexpr const char* kBus = "101,'ALPHA', 138.0,1,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n";
constexpr const char* kLoad = "101,'1',1,1,1,10.0,5.0,0,0,0,0,1,1,0\n";

// Terminator spellings of real files: each must end the bus section so that the next
// line is read as a load.
TEST(FrameTerminators, RealSpellingsEndTheSection) {
  const char* spellings[] = {
      "0 / END OF BUS DATA, BEGIN LOAD DATA",
      " 0 /End of Bus data, Begin Load data",
      "0 / END OF BUS DATA BEGIN LOAD DATA ",
      "0",
      "0 ",
      "\t0\t",
      "0,",
      "0/",
      "  0 / whatever follows",
  };
  for (const char* t : spellings) {
    SCOPED_TRACE(t);
    const VELT c = readRaw(std::string(kHeader) + kBus + t + "\n" + kLoad + "0\n0\n0\n0\n0\n0\nQ\n");
    EXPECT_EQ(c.buses().size(), 1u);
    ASSERT_EQ(c.loads().size(), 1u);
    EXPECT_EQ(c.loads()[0].i, 10000);
  }
}

TEST(FrameTerminators, LinesThatOnlyLookLikeOnesAreRecords) {
  // A leading 0 followed by another digit, or text before the 0, is a record line; one
  // whose first field still reads 0 names no bus and is passed over with a warning.
  const struct {
    const char* line;
    bool bus;
  } records[] = {{"00,'X',1.0", false},
                 {"01,'X',1.0", true},
                 {"X 0 / END OF BUS DATA, BEGIN LOAD DATA", false},
                 {"10 / END OF BUS DATA", true}};
  for (const auto& r : records) {
    SCOPED_TRACE(r.line);
    CapturedMessages m;
    const VELT c = readRaw(std::string(kHeader) + kBus + r.line + "\n0\n" + kLoad + "0\nQ\n", 10000, &m.reporter);
    EXPECT_EQ(c.buses().size(), r.bus ? 2u : 1u);
    EXPECT_EQ(c.loads().size(), 1u);
    EXPECT_EQ(m.contains("line of bus data passed over: its first field reads 0 and names nothing"), !r.bus);
  }
}

TEST(FrameTerminators, EverySectionReachesItsReaderInVersion33Order) {
  const std::string text = rawCase({
      "1,'A',138.0\n2,'B',138.0\n3,'C',138.0",  // bus
      "1,'1',1,1,1,1.0,1.0",                     // load
      "1,'1',1,0.0,5.0",                         // fixed shunt
      "1,'1',10.0,0.0",                          // generator
      "1,2,'1',0.01,0.1,0.0",                    // branch
      "1,2,0,'1',1,1,1,0,0,2,'T1',1,1,1.0\n0.0,0.1,100.0\n1.0,0,0,0,0,0,0,0,1.1,0.9,1.1,0.9,33,0,0,0,0\n1.0,0",
      "1,1,0.0,10.0,'AREA1'",                    // area
      "1,2,3 / two-terminal DC line",            // passed over
      "4,5,6 / VSC",                             // passed over
      "1,-30,1.1,0,1.0,30,1.1",                  // impedance correction
      "7,8,9 / multi-terminal",                  // passed over
      "1,3,'&1',1,2",                            // multi-section
      "1,'ZONE1'",                               // zone
      "1,2,'A',10.0",                            // inter-area transfer
      "1,'OWNER1'",                              // owner
      "F1 / FACTS\nF2",                          // passed over
      "1,1,0,1,1.05,0.95,0,100.0,'',0.0,1,10.0",  // switched shunt
      "G1",                                      // passed over
      "I1\nI2\nI3",                              // passed over
  });
  const VELT c = readRaw(text);
  for (int f = 0; f < kFamilyCount; ++f) {
    SCOPED_TRACE(std::string(familyName(static_cast<Family>(f))));
    // The standard form keeps no record of the complete form's families.
    const bool read = !kFamilies[static_cast<std::size_t>(f)].completeOnly && versionHolds(33, static_cast<Family>(f));
    EXPECT_EQ(c.recordCount(static_cast<Family>(f)), f == 0 ? 3u : read ? 1u : 0u);
  }
  const auto& skipped = c.readStats().skippedLines;
  EXPECT_EQ(skipped[static_cast<int>(SkippedSection::twoTerminalDc)], 1);
  EXPECT_EQ(skipped[static_cast<int>(SkippedSection::vscDc)], 1);
  EXPECT_EQ(skipped[static_cast<int>(SkippedSection::multiTerminalDc)], 1);
  EXPECT_EQ(skipped[static_cast<int>(SkippedSection::facts)], 2);
  EXPECT_EQ(skipped[static_cast<int>(SkippedSection::gne)], 1);
  EXPECT_EQ(skipped[static_cast<int>(SkippedSection::inductionMachine)], 3);
  const SizeGlobals n = c.getSizeGlobals();
  EXPECT_EQ(n.nBus, 3);
  EXPECT_EQ(n.nXfmr, 1);
  EXPECT_EQ(n.nImpTable, 1);
  EXPECT_EQ(n.nSwitchedShunt, 1);
}

TEST(FrameEnd, QEndsTheDataAndLaterLinesArePassedOver) {
  const char* quits[] = {"Q", " Q", "Q ", "Q/ end", "\tQ\t"};
  for (const char* q : quits) {
    SCOPED_TRACE(q);
    const VELT c = readRaw(std::string(kHeader) + kBus + q + "\n" + "102,'B',138.0\n");
    EXPECT_EQ(c.buses().size(), 1u);
  }
  // Not an end: QQ, or Q followed by other text (record lines that name no bus, passed
  // over), so the bus after them is read.
  const VELT c = readRaw(std::string(kHeader) + kBus + "QQ\nQX\n102,'B',138.0\n");
  EXPECT_EQ(c.buses().size(), 2u);
  EXPECT_EQ(c.readStats().skippedRecordLines, 2);
}

TEST(FrameEnd, EverythingAfterTheLastSectionIsPassedOver) {
  std::string text = rawCase({"1,'A',138.0"});
  text.resize(text.size() - 2);  // drop "Q\n"
  text += "1,'A',138.0\n0\n5,6,7\n";
  const VELT c = readRaw(text);
  EXPECT_EQ(c.buses().size(), 1u);
}

TEST(FrameBlankLines, BlankLinesInReadSectionsArePassedOverWithAWarning) {
  CapturedMessages m;
  // Without the mend, the blank line became bus 0, which then captured every K of 0.
  const std::string text = rawCase({"101,'A',138.0\n\n  \t \n102,'B',138.0", "", "", "", "",
                                    "101,102,0,'1'\n0.0,0.1,100.0\n1.0\n1.0"},
                                   "0, 100.0, 33, 0, 0, 60.0");
  const VELT c = readRaw(text, 10000, &m.reporter, "north.raw");
  ASSERT_EQ(c.buses().size(), 2u);
  EXPECT_EQ(c.buses()[1].i, 10001);
  EXPECT_EQ(c.getSizeGlobals().nBus, 2);
  ASSERT_EQ(c.xfmrs().size(), 1u);
  EXPECT_EQ(c.xfmrs()[0]->k, 0);
  EXPECT_EQ(m.lines.size(), 2u);
  EXPECT_TRUE(m.contains("Warning: north.raw:5: blank line passed over"));
  EXPECT_TRUE(m.contains("Warning: north.raw:6: blank line passed over"));
}

TEST(FrameBlankLines, WarningsOfOneKindAreCappedPerFile) {
  CapturedMessages m;
  std::string buses = "101,'A',138.0\n";
  for (int k = 0; k < 25; ++k) buses += "\n";
  readRaw(rawCase({buses}), 10000, &m.reporter, "x.raw");
  ASSERT_EQ(m.lines.size(), 21u);
  EXPECT_EQ(m.lines.back(), "Warning: x.raw: 5 more blank line warnings not shown");
}

TEST(FrameTransformer, FollowingLinesAreTakenWhateverTheyHold) {
  // Lines 2 to 5 of a record are never section ends, even when they begin with 0.
  const std::string text = rawCase({"1,'A',138.0\n2,'B',138.0\n3,'C',13.8", "", "", "", "",
                                    "1,2,3,'1',1,1,1,0,0,2,'T3',1,1,1.0\n"
                                    "0\n"
                                    "0 / looks like an end\n"
                                    "0\n"
                                    "Q\n"
                                    "1,2,0,'2'\n0.0,0.1,100.0\n1.0\n1.0"});
  const VELT c = readRaw(text);
  ASSERT_EQ(c.xfmrs().size(), 2u);
  EXPECT_TRUE(c.xfmrs()[0]->threeWinding());
  EXPECT_EQ(c.xfmrs()[1]->ckt, "'2'");
  EXPECT_EQ(c.getSizeGlobals().nXfmr, 2);
  EXPECT_EQ(c.areas().size(), 0u);
}

TEST(FrameTransformer, InputEndingInsideARecordKeepsItWithDefaultsAndAWarning) {
  CapturedMessages m;
  const std::string text = std::string(kHeader) + "1,'A',138.0\n2,'B',138.0\n0\n0\n0\n0\n0\n" +
                           "1,2,0,'1',2,1,1,0,0,2,'T',1,1,1.0\n0.0,0.05";
  const VELT c = readRaw(text, 10000, &m.reporter, "cut.raw");
  ASSERT_EQ(c.xfmrs().size(), 1u);
  const Xfmr& x = *c.xfmrs()[0];
  EXPECT_EQ(x.x1_2, 0.05);
  EXPECT_EQ(x.sbase1_2, 100.0);  // the case's SBASE
  EXPECT_EQ(x.windv1, 138.0);    // CW 2: the base voltage of bus I
  EXPECT_EQ(x.windv2, 138.0);
  EXPECT_EQ(x.ntp1, 33);
  EXPECT_TRUE(m.contains("Warning: cut.raw:" + std::to_string(splitLines(text).size() - 1) +
                         ": the file ends inside this transformer record"));
}

TEST(FrameHeader, ShortFilesReadWithDefaults) {
  struct Case {
    const char* text;
    double sbase;
  } cases[] = {{"", 100.0}, {"0, 50.0, 33", 50.0}, {"0, 50.0\nTITLE\n", 50.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    CapturedMessages m;
    const VELT c = readRaw(k.text, 10000, &m.reporter, "short.raw");
    ASSERT_EQ(c.caseIdentities().size(), 1u);
    EXPECT_EQ(c.caseIdentities()[0].sbase, k.sbase);
    EXPECT_EQ(c.caseIdentities()[0].rev, 33);
    EXPECT_EQ(c.caseIdentities()[0].basfrq, 60.0);
    EXPECT_TRUE(m.contains("Warning: short.raw: the file ends within its three header lines"));
  }
}

TEST(FrameHeader, TitleLinesAreNeverRead) {
  // Even a title line that looks like a terminator or a Q.
  const VELT c = readRaw("0, 100.0, 33\n0\nQ\n101,'A',138.0\n");
  EXPECT_EQ(c.buses().size(), 1u);
}

TEST(FrameLineEnds, CarriageReturnsBeforeLineFeedsAreLineEnds) {
  std::string text = rawCase({"101,'A',138.0", "101,'1',1"});
  std::string crlf;
  for (char ch : text) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  EXPECT_EQ(writeRaw(readRaw(crlf)), writeRaw(readRaw(text)));
}

TEST(FrameLineEnds, ByteOrderMarkIsReadAsAbsent) {
  const std::string text = rawCase({"101,'A',138.0"}, "0, 55.0, 33");
  EXPECT_EQ(readRaw("\xEF\xBB\xBF" + text).caseIdentities()[0].sbase, 55.0);
}

TEST(FrameWriter, EmptyCaseIsHeaderTerminatorsAndQ) {
  VELT c;
  c.setVpCaseIdentity(0, {CaseIdentity{.ic = 0, .sbase = 100.0, .rev = 33, .xfrrat = 0, .nxfrat = 1, .basfrq = 60.0}});
  const std::string expected =
      "0,\t100.000000,\t33,\t0,\t1,\t60.000000\n"
      "CASE OUTPUT\n"
      "SOLUTION TIME: 02-Mar-2017 00:00:01\n"
      "0 / END OF BUS DATA, BEGIN LOAD DATA\n"
      "0 / END OF LOAD DATA, BEGIN FIXED SHUNT DATA\n"
      "0 / END OF FIXED SHUNT DATA, BEGIN GENERATOR DATA\n"
      "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA\n"
      "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA\n"
      "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA\n"
      "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA\n"
      "0 / END OF TWO-TERMINAL DC DATA, BEGIN VOLTAGE SOURCE DC DATA\n"
      "0 / END OF VOLTAGE SOURCE DC DATA, BEGIN IMPEDANCE CORRECTIOIN DATA\n"
      "0 / END OF IMPEDANCE CORRECTION DATA, BEGIN MULTI-TERMINAL DC DATA\n"
      "0 / END OF MULTI-TERMINAL DC DATA, BEGIN MULTI-SECTION LINE DATA\n"
      "0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA\n"
      "0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA\n"
      "0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA\n"
      "0 / END OF OWNER DATA, BEGIN FACTS DEVICE DATA\n"
      "0 / END OF FACTS DEVICE DATA, BEGIN SWITCHED SHUNT DATA\n"
      "0 / END OF SWITCHED SHUNT DATA, BEGIN GNE DATA\n"
      "0 / END OF GNE DATA, BEGIN INDUCTION MACHINE DATA\n"
      "0 / END OF INDUCTION MACHINE DATA\n"
      "Q\n";
  EXPECT_EQ(writeRaw(c), test::withPlatformLineEnds(expected));
  // A container into which nothing was read gets the default case identification.
  EXPECT_EQ(test::writtenLines(writeRaw(VELT()))[0], "0,\t100.000000,\t33,\t0,\t0,\t60.000000");
}

TEST(FrameWriter, OwnOutputReadsBackTheSameIncludingImpedanceTables) {
  const std::string text = rawCase({"1,'A',138.0\n2,'B',138.0", "1,'1',1,1,1,5.0,1.0", "", "", "2,1,'1',0.0,0.1",
                                    "", "", "", "", "1,-30,1.1,0,1.0,30,1.1\n2,0,1.0", "", "1,2,'&1',1"});
  const std::string once = writeRaw(readRaw(text));
  const VELT again = readRaw(once);
  EXPECT_EQ(again.impTables().size(), 2u);
  EXPECT_EQ(writeRaw(again), once);
  EXPECT_EQ(writtenSection(once, 9).size(), 2u);
}

TEST(FrameFiles, MissingFileIsReportedAndReadReturnsFalse) {
  CapturedMessages m;
  VELT c;
  c.setReporter(&m.reporter);
  c.setIBeginBus(10000);
  EXPECT_FALSE(c.readPTI33Raw("/no/such/file.raw"));
  test::TempDir dir;
  EXPECT_FALSE(c.readPTI33Raw(dir.path().string()));  // a directory is not a case file
  ASSERT_EQ(m.lines.size(), 2u);
  EXPECT_EQ(m.lines[0], "Failed to open PTI33 raw file: /no/such/file.raw");
  EXPECT_EQ(m.lines[1], "Failed to open PTI33 raw file: " + dir.path().string());
  EXPECT_TRUE(c.caseIdentities().empty());
}

TEST(FrameFiles, WriterReportsWhetherTheFileWasWritten) {
  test::TempDir dir;
  const VELT c = readRaw(rawCase({"1,'A',138.0"}));
  EXPECT_TRUE(c.printPTI33Raw(dir.file("out.raw")));
  EXPECT_EQ(test::readFile(dir.file("out.raw")), writeRaw(c));
  EXPECT_FALSE(c.printPTI33Raw(dir.file("missing/out.raw")));
  // An existing file is replaced whole, and no temporary file is left behind.
  test::writeFile(dir.file("old.raw"), std::string(100000, 'x'));
  EXPECT_TRUE(c.printPTI33Raw(dir.file("old.raw")));
  EXPECT_EQ(test::readFile(dir.file("old.raw")), writeRaw(c));
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"old.raw", "out.raw"}));
}

// The progress of a reading: called as the text is read, each time a hundredth more of
// it has been read, with growing counts, and last with the whole text; for that reading
// alone.
TEST(ReadProgress, CalledEachHundredthWithGrowingCountsEndingWithTheWholeText) {
  std::string buses;
  for (int n = 1; n <= 3000; ++n) buses += std::to_string(n) + ",'B',138.0,1,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n";
  const std::string text = test::rawCase({buses});
  Reporter quiet([](std::string_view) {});
  RawReader reader;
  reader.setReporter(&quiet);
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  reader.setProgress([&calls](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
  RawCase c;
  c.numbering.next = 10000;
  reader.readText(c, text, "big.raw");
  ASSERT_EQ(c.records.get<Family::bus>().size(), 3000u);
  ASSERT_GE(calls.size(), 90u);
  EXPECT_LE(calls.size(), 101u);
  EXPECT_EQ(calls.back(), std::make_pair(text.size(), text.size()));
  for (std::size_t k = 1; k < calls.size(); ++k) {
    EXPECT_EQ(calls[k].second, text.size());
    const std::size_t hundredth = text.size() / 100;
    EXPECT_GT(calls[k].first / hundredth, calls[k - 1].first / hundredth) << k;  // each in a hundredth of its own
  }
  // The next reading calls nothing unless it is set again.
  calls.clear();
  RawCase again;
  reader.readText(again, text, "big.raw");
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace vavuriv
