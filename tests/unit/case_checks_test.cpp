// What the reader refuses and passes over: texts that are not version 33 cases, and
// record lines whose first field names nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "driver/pipeline.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;
using test::TempDir;

constexpr const char* kBody =
    "101,'A',138.0\n0 / END OF BUS DATA\n101,'1',1,1,1,5.0,1.0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\nQ\n";

std::string randomBytes(std::size_t n) {
  std::mt19937 g(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}

// Files that are not RAW cases of versions 30 to 35 are refused as files that cannot be opened are:
// the library's message and the reason, the case left as it was, no number used, no
// output of the fragment and no row in the table, not counted.
TEST(CaseChecks, TextsThatAreNotCasesOfAVersionReadAreRefused) {
  const struct {
    const char* what;
    std::string text;
    const char* reason;  // "" for a case that is read
  } cases[] = {
      {"a README", "# VAVURIV\n\nRenumbers PSS/E cases, 3 of them.\n- one, two\n", "not a RAW case"},
      {"a MATPOWER case", "function mpc = case9\nmpc.version = '2';\nmpc.baseMVA = 100;\n", "not a RAW case"},
      {"a dynamics file", "1 'GENROU' 1 6.5 0.06 0.2 0.05 /\n", "not a RAW case"},
      {"random bytes", randomBytes(100000), "not a RAW case"},
      {"IC out of range", std::string("7, 100.0, 33\nT\nT\n") + kBody, "not a RAW case"},
      {"SBASE not a number", std::string("0, MVA, 33\nT\nT\n") + kBody, "not a RAW case"},
      {"REV not a number", std::string("0, 100.0, x33\nT\nT\n") + kBody, "not a number"},
      {"a version 36 case", std::string("0, 100.0, 36, 0, 1, 60.0\nT\nT\n") + kBody,
       "is RAW version 36, which is not read: save it as version 35 or older"},
      {"a version 29 case", std::string("0, 100.0, 29\nT\nT\n") + kBody, "is RAW version 29, which is not read"},
      {"a RAWX case", std::string("{\"network\": {}}\n"), "is a RAWX (JSON) case, which is not read"},
      {"an empty file", "", "f.raw holds no RAW case: it is empty"},
      {"a byte-order mark alone", "\xEF\xBB\xBF", "f.raw holds no RAW case: it is empty"},
      {"blanks, tabs and line ends", " \n\t\r\n\n  ", "f.raw holds no RAW case: it holds only blank lines"},
      {"a header and nothing else", "0, 100.0, 33\n", ""},
      {"a header, no bus", "0, 100.0, 33\nT\nT\n0 / END OF BUS DATA\nQ\n", ""},
      {"a version 32 case", std::string("0, 100.0, 32\nT\nT\n") + kBody, ""},
      {"version 33", std::string("0, 100.0, 33, 0, 1, 60.0\nT\nT\n") + kBody, ""},
      {"REV omitted", std::string("0, 100.0\nT\nT\n") + kBody, ""},
      {"REV in a comment only", std::string("0,  100.000  / PSS/E-33.2    SUN, MAR 10 2013  17:41\nT\nT\n") + kBody,
       ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const std::string file = dir.file("f.raw");
    test::writeFile(file, k.text);
    CapturedMessages m;
    ConversionOptions options;
    options.reporter = &m.reporter;
    const std::vector<const char*> names{file.c_str()};
    const ConversionResult r = runConversion(names, dir.path().string(), options);
    ASSERT_EQ(r.fragments.size(), 1u);
    const bool refused = *k.reason != '\0';
    EXPECT_EQ(r.fragments[0].read, !refused);
    EXPECT_EQ(convertedFileCounter().load(), refused ? 0 : 1);
    if (!refused) continue;
    EXPECT_TRUE(m.contains("Failed to open PTI33 raw file: " + file));
    EXPECT_TRUE(m.contains("Warning: " + file)) << (m.lines.empty() ? "" : m.lines.back());
    EXPECT_TRUE(m.contains(k.reason));
    EXPECT_EQ(r.nextNewBus, 10000);
    EXPECT_TRUE(r.cases[0].buses().empty());
    EXPECT_TRUE(r.cases[0].caseIdentities().empty());
    EXPECT_FALSE(test::exists(dir.path() / "Out_fragment_1_f.raw"));
    EXPECT_EQ(test::readFile(dir.path() / "Out_global_mapper.csv"),
              test::withPlatformLineEnds("Input Fragment, Original Bus Number, New Assigned Bus Number\n"));
    EXPECT_TRUE(r.fragments[0].readError);
  }
}

TEST(CaseChecks, TheVersionComesFromREVThenTheCommentThenIsAssumedWithAWarning) {
  const struct {
    const char* header;
    int version;
    bool warned;
  } cases[] = {
      {"0, 100.0, 33 / PSS(R)E 34 RAW", 33, false},   // REV decides
      {"0, 100.0 / PSS(R)E 33 RAW", 33, false},
      {"0, 100.0 / PSS/E-32.0", 32, false},
      {"0, 100.0 / RAW created by rawd31", 31, false},
      {"0, 100.0", 33, true},
      {"0 100.0", 33, true},  // blanks as separators
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.header);
    CapturedMessages m;
    VELT c;
    c.setReporter(&m.reporter);
    c.readPTI33RawText(std::string(k.header) + "\nT\nT\n" + kBody, "h.raw");
    EXPECT_EQ(c.inputVersion(), k.version);
    EXPECT_EQ(c.buses().size(), 1u);
    EXPECT_EQ(m.contains("Warning: h.raw:1: the header gives no version (REV) and its comment names none; read as "
                         "version 33 (--input-version states the version)"),
              k.warned);
  }
  // A version given reads the file as that version whatever the header says.
  VELT given;
  CapturedMessages quiet;
  given.setReporter(&quiet.reporter);
  given.setInputVersion(32);
  given.readPTI33RawText(std::string("0, 100.0\nT\nT\n") + kBody, "g.raw");
  EXPECT_EQ(given.inputVersion(), 32);
  EXPECT_FALSE(quiet.contains("read as version 33"));
}

TEST(CaseChecks, WrittenCasesSayVersion33) {
  VELT c;
  c.setVpCaseIdentity(0, {CaseIdentity{.ic = 0, .sbase = 100.0, .rev = 0, .xfrrat = 0, .nxfrat = 0, .basfrq = 60.0}});
  EXPECT_EQ(test::writtenLines(c.formatPTI33Raw()).front(), "0,\t100.000000,\t33,\t0,\t0,\t60.000000");
}

TEST(CaseChecks, ACaseWithoutBusesReadsWithAWarning) {
  CapturedMessages m;
  const VELT c = test::readRaw("0, 100.0, 33\nT\nT\n0\n0\nQ\n", 10000, &m.reporter, "e.raw");
  EXPECT_TRUE(c.buses().empty());
  EXPECT_TRUE(m.contains("Warning: e.raw: the case has no bus"));
}

// A first line of a record whose first field reads 0 would be written as a section end;
// it names nothing and is passed over with a warning. Column headings (@!) are comments.
TEST(CaseChecks, RecordLinesWhoseFirstFieldNamesNothingArePassedOver) {
  const struct {
    const char* line;
    const char* section;  // the family of the section the line stands in
    int skipped;
  } cases[] = {
      {"00,'X',138.0", "bus", 1},
      {"-0,'X',138.0", "bus", 1},
      {"'X',101,138.0", "bus", 1},
      {"@!   I,'NAME        ', BASKV, IDE", "bus", 0},
      {"  @! a heading", "bus", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    CapturedMessages m;
    const VELT c = test::readRaw(std::string("0, 100.0, 33\nT\nT\n101,'A',138.0\n") + k.line +
                                     "\n102,'B',138.0\n0\n101,'1',1\n0\nQ\n",
                                 10000, &m.reporter, "s.raw");
    EXPECT_EQ(c.buses().size(), 2u);
    EXPECT_EQ(c.loads().size(), 1u);
    EXPECT_EQ(c.getIBeginBus(), 10002);  // no number used
    EXPECT_EQ(c.readStats().skippedRecordLines, k.skipped);
    EXPECT_EQ(m.contains("Warning: s.raw:5: line of bus data passed over: its first field reads 0 and names nothing"),
              k.skipped == 1);
    if (k.skipped == 0) {
      EXPECT_TRUE(m.lines.empty());
    }
  }
  // Every family whose first field is a number; a transformer's further lines are
  // taken by count whatever they begin with.
  CapturedMessages m;
  const VELT c = test::readRaw(test::rawCase({"101,'A',138.0\n102,'B',138.0", "0x,'1'", "", "", "00,102,'1'",
                                              "101,102,0,'1'\n0,0.1,100\n1.0,0,0\n1.0,0\n00,102,0,'2'"}),
                               10000, &m.reporter);
  EXPECT_EQ(c.loads().size(), 0u);
  EXPECT_EQ(c.branches().size(), 0u);
  ASSERT_EQ(c.xfmrs().size(), 1u);
  EXPECT_DOUBLE_EQ(c.xfmrs()[0]->x1_2, 0.1);
  EXPECT_EQ(c.readStats().skippedRecordLines, 3);
  EXPECT_EQ(c.getSizeGlobals().nXfmr, 1);
}

// A bus name is replaced, so whatever it holds is not a text to be written: it goes to
// the name map as it was read, without a warning; a comment-only line is passed over.
TEST(CaseChecks, BusNamesAreKeptAsReadAndCommentLinesPassedOver) {
  CapturedMessages m;
  VELT c;
  c.setReporter(&m.reporter);
  c.setKeepOriginalNames(true);
  c.setIBeginBus(10000);
  c.readPTI33RawText("0, 100.0, 33\nT\nT\n101,'O\\'HARE',138.0\n  / a comment, with commas\n0\nQ\n", "n.raw");
  ASSERT_EQ(c.buses().size(), 1u);
  EXPECT_EQ(c.buses()[0].name, "'BUS10000'");
  EXPECT_EQ(c.readStats().originalBusNames, std::vector<std::string>{"O'HARE"});
  EXPECT_EQ(c.readStats().skippedRecordLines, 0);
  EXPECT_TRUE(m.lines.empty()) << m.lines.front();
}

}  // namespace
}  // namespace vavuriv
