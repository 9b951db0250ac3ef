// The record families: what each reads, renumbers and writes, the defaults of omitted
// columns, and the text fields.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::rawCase;
using test::readRaw;
using test::writeRaw;
using test::writtenSection;

// Section indexes of the written frame.
enum : int { kBus, kLoad, kFixedShunt, kGenerator, kBranch, kXfmr, kArea, kImp = 9, kMulti = 11, kZone, kTransfer,
             // Enumerators without a value count on from the one before, so kZone, kTransfer and
             // kOwner follow kMulti as 12, 13 and 14. The same numbers index the section texts
             // given to rawCase and the sections of the written frame, so the values given by hand
             // must keep their gaps.
             kOwner, kSwitched = 16 };

// Three buses 101, 102, 205 (new 10000, 10001, 10002), owner 7 and area 3 on bus 101.
constexpr const char* kBuses =
    "101,'ALPHA', 345.0,3,3,4,7,1.02,-1.5,1.1,0.9,1.1,0.9\n"
    "102,'BETA', 138.0,1,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9\n"
    "205,'GAMMA', 13.8,2,1,1,1,1.0,0.0,1.1,0.9,1.1,0.9";

// One record line in the section `section` of a case with kBuses; returns its written form.
std::vector<std::string> roundTrip(int section, const std::string& lines, const char* firstLine = nullptr) {
  // Sections left empty still hold their place in the list, which keeps a section's index the same
  // in the input and in the written frame. With kBus as the section, the lines replace kBuses
  // instead of joining them, because that assignment comes second.
  std::vector<std::string> sections(19);
  sections[0] = kBuses;
  sections[section] = lines;
  // The default first line has an SBASE of 100.0, and the generator cases that omit MBASE expect
  // 100.000000 for that reason.
  const std::string text = firstLine ? rawCase(sections, firstLine) : rawCase(sections, "0, 100.0, 33, 0, 0, 60.0");
  return writtenSection(writeRaw(readRaw(text)), section);
}

// The written frame opens with three header lines, so the buses stand at indexes 3, 4 and 5. New
// numbers follow the order of the records and each name is made from the new number: 205 comes
// third and becomes 10002, 'BUS10002'. What follows the slash in the first line does not reach the
// output.
TEST(Records, CaseIdentificationAndBusesAreRenumberedAndRenamed) {
  const std::string out = writeRaw(readRaw(rawCase({kBuses}, "0, 100.00, 33, 0, 1, 60.00 / PSS(R)E-33.0 comment")));
  const auto lines = test::writtenLines(out);
  EXPECT_EQ(lines[0], "0,\t100.000000,\t33,\t0,\t1,\t60.000000");
  EXPECT_EQ(lines[3],
            "10000,\t'BUS10000',\t345.000000,\t3,\t3,\t4,\t7,\t1.020000,\t-1.500000,\t1.100000,\t0.900000,\t1.100000,"
            "\t0.900000");
  // Twenty characters cover the new number, the new name and the first digit of 13.8, with their
  // commas and tabs.
  EXPECT_EQ(lines[5].substr(0, 20), "10002,\t'BUS10002',\t1");
}

// The third record repeats 101. It still takes the next number, 10002, but the map keeps 101 at
// 10000, so the load on 101 goes to the first of the two buses. Three numbers are used up by two
// map entries, and getIBeginBus then stands at 10003.
TEST(Records, DuplicateBusNumbersGetTheirOwnNumberButTheFirstKeepsTheMap) {
  const VELT c = readRaw(rawCase({"101,'A'\n205,'B'\n101,'C'", "101,'1'"}));
  ASSERT_EQ(c.buses().size(), 3u);
  EXPECT_EQ(c.buses()[2].i, 10002);
  EXPECT_EQ(c.getMapper().size(), 2u);
  EXPECT_EQ(c.getMapper().at(101), 10000);
  EXPECT_EQ(c.getIBeginBus(), 10003);
  EXPECT_EQ(c.loads()[0].i, 10000);
  EXPECT_EQ(c.readStats().duplicateBuses, std::vector<int>{101});
}

// Every family, its bus references, as a table: input line → written line.
struct LineCase {
  const char* what;
  int section;
  // One record or several, separated by line ends; the text goes into its section as it is.
  const char* input;
  const char* expected;  // the written lines, joined by '\n'
};

// An empty field is not an omitted column. In 999,,,,,5.0 the second to fifth fields are empty and
// read as '' and 0; the columns after 5.0 are omitted and take defaults, with owner 1 because no
// bus 999 is there to give one. A load of 101 alone gets '1', and area 3, zone 4 and owner 7 from
// its bus. Pairs at the end of a record are read whole or left out: 3,0,1.0, ends in an empty
// field without a partner, and the shunt's last 3 has none either.
const LineCase kLineCases[] = {
    {"load on a mapped bus keeps id blanks inside quotes", kLoad, "101, '1 ',1,3,4,10.5,-2.0,0,0,0,0,7,1,1",
     "10000,\t'1 ',\t1,\t3,\t4,\t10.500000,\t-2.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t7,\t1,\t1"},
    {"load with 15 fields reads INTRPT 0", kLoad, "101,'1',1,1,1,1,1,0,0,0,0,1,1,1,",
     "10000,\t'1',\t1,\t1,\t1,\t1.000000,\t1.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t1,\t1,\t0"},
    {"load omitting columns takes the defaults, area, zone and owner of its bus", kLoad, "101",
     "10000,\t'1',\t1,\t3,\t4,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t7,\t1,\t0"},
    {"load on a bus not in the file keeps its number; an empty field is 0", kLoad, "999,,,,,5.0",
     "999,\t'',\t0,\t0,\t0,\t5.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t1,\t1,\t0"},
    {"fixed shunt", kFixedShunt, "205,'1 ',1,0.0,19.0, extra",
     "10002,\t'1 ',\t1,\t0.000000,\t19.000000"},
    {"fixed shunt defaults", kFixedShunt, "102", "10001,\t'1',\t1,\t0.000000,\t0.000000"},
    {"generator of 28 columns keeps 20; IREG names a bus", kGenerator,
     "101,'1 ',50.0,10.0,30.0,-20.0,1.02,205,100.0,0.0,0.25,0.0,0.0,1.0,1,100.0,80.0,10.0,1,0.5,2,0.5,0,1.0,0,1.0,1,0.9",
     "10000,\t'1 ',\t50.000000,\t10.000000,\t30.000000,\t-20.000000,\t1.020000,\t10002,\t100.000000,\t0.000000,\t"
     "0.250000,\t0.000000,\t0.000000,\t1.000000,\t1,\t100.000000,\t80.000000,\t10.000000,\t1,\t0.500000"},
    {"generator IREG 0 is its own bus; an IREG not in the file stays", kGenerator, "102,'2',1,2,3,4,1.0,0\n205,'3',1,2,3,4,1.0,777",
     "10001,\t'2',\t1.000000,\t2.000000,\t3.000000,\t4.000000,\t1.000000,\t0,\t100.000000,\t0.000000,\t1.000000,\t"
     "0.000000,\t0.000000,\t1.000000,\t1,\t100.000000,\t9999.000000,\t-9999.000000,\t1,\t1.000000\n"
     "10002,\t'3',\t1.000000,\t2.000000,\t3.000000,\t4.000000,\t1.000000,\t777,\t100.000000,\t0.000000,\t1.000000,\t"
     "0.000000,\t0.000000,\t1.000000,\t1,\t100.000000,\t9999.000000,\t-9999.000000,\t1,\t1.000000"},
    {"generator defaults: MBASE is the case's SBASE, O1 the owner of its bus", kGenerator, "101",
     "10000,\t'1',\t0.000000,\t0.000000,\t9999.000000,\t-9999.000000,\t1.000000,\t0,\t100.000000,\t0.000000,\t"
     "1.000000,\t0.000000,\t0.000000,\t1.000000,\t1,\t100.000000,\t9999.000000,\t-9999.000000,\t7,\t1.000000"},
    {"branch of 24 columns keeps 18; unquoted ckt gets quotes", kBranch,
     "101,102,1,0.01,0.1,0.02,100,110,120,0,0,0,0,1,2,12.5,1,1.0,2,0.0,3,0.0,4,0.0",
     "10000,\t10001,\t'1',\t0.010000,\t0.100000,\t0.020000,\t100.000000,\t110.000000,\t120.000000,\t0.000000,\t"
     "0.000000,\t0.000000,\t0.000000,\t1,\t2,\t12.500000,\t1,\t1.000000"},
    {"branch to a bus of another fragment keeps its number; defaults", kBranch, "102,4001",
     "10001,\t4001,\t'1',\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,\t0.000000,"
     "\t0.000000,\t0.000000,\t1,\t1,\t0.000000,\t1,\t1.000000"},
    {"area slack bus renumbered, 0 stays; name defaults to twelve blanks", kArea, "3,101,10.0,5.0,'NORTH'\n4,0\n5,999",
     "3,\t10000,\t10.000000,\t5.000000,\t'NORTH'\n4,\t0,\t0.000000,\t10.000000,\t'            '\n"
     "5,\t999,\t0.000000,\t10.000000,\t'            '"},
    {"zone", kZone, "4, 'ZONE FOUR'  \n5", "4,\t'ZONE FOUR'\n5,\t'            '"},
    {"inter-area transfer: areas are not renumbered", kTransfer, "101,102,'A',25.0\n1,2",
     "101,\t102,\t'A',\t25.000000\n1,\t2,\t'1',\t0.000000"},
    {"owner", kOwner, "7,'OWNER SEVEN'\n8", "7,\t'OWNER SEVEN'\n8,\t'            '"},
    {"impedance table keeps complete pairs only", kImp, "1,-30,1.1,0,1.0,30\n2\n3,0,1.0,",
     "1,\t-30.000000,\t1.100000,\t0.000000,\t1.000000\n2\n3,\t0.000000,\t1.000000"},
    {"impedance table of eleven pairs", kImp, "4,1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8,9,9,10,10,0,0",
     "4,\t1.000000,\t1.000000,\t2.000000,\t2.000000,\t3.000000,\t3.000000,\t4.000000,\t4.000000,\t5.000000,\t"
     "5.000000,\t6.000000,\t6.000000,\t7.000000,\t7.000000,\t8.000000,\t8.000000,\t9.000000,\t9.000000,\t"
     "10.000000,\t10.000000,\t0.000000,\t0.000000"},
    {"multi-section line: ends and dummies renumbered, unknown and 0 stay", kMulti,
     "101,205,'&1',1,102,999,0\n101,102\n101,102,'&2',2,",
     "10000,\t10002,\t'&1',\t1,\t10001,\t999,\t0\n10000,\t10001,\t'&1',\t1\n10000,\t10001,\t'&2',\t2,\t0"},
    {"switched shunt with blocks; lone last field dropped", kSwitched,
     "101,1,0,1,1.05,0.95,205,100.0,'',50.0,1,25.0,2,12.5,3",
     "10000,\t1,\t0,\t1,\t1.050000,\t0.950000,\t10002,\t100.000000,\t'',\t50.000000,\t1,\t25.000000,\t2,\t12.500000"},
    {"switched shunt of 10 and of 11 fields has no blocks; SWREM 0 stays", kSwitched,
     "102,1,0,1,1.0,1.0,0,100,'SVC',0.0\n102,1,0,1,1.0,1.0,0,100,'SVC',0.0,4",
     "10001,\t1,\t0,\t1,\t1.000000,\t1.000000,\t0,\t100.000000,\t'SVC',\t0.000000\n"
     "10001,\t1,\t0,\t1,\t1.000000,\t1.000000,\t0,\t100.000000,\t'SVC',\t0.000000"},
    {"switched shunt defaults", kSwitched, "205",
     "10002,\t1,\t0,\t1,\t1.000000,\t1.000000,\t0,\t100.000000,\t'',\t0.000000"},
};

// Each row gets a new case from roundTrip, so numbering starts at 10000 again and no row depends
// on the one before. Comparing the whole joined text also catches a record too many or too few.
TEST(Records, EachFamilyReadsRenumbersAndWrites) {
  for (const LineCase& k : kLineCases) {
    SCOPED_TRACE(k.what);
    const auto out = roundTrip(k.section, k.input);
    std::string joined;
    // The line end goes in front of each line but the first. A single record thus gives a text
    // without a line end, and a section without records gives an empty text.
    for (const auto& l : out) joined += (joined.empty() ? "" : "\n") + l;
    EXPECT_EQ(joined, k.expected);
  }
}

TEST(Records, SwitchedShuntReadsEveryCompleteBlock) {
  std::string line = "101,1,0,1,1.0,1.0,0,100,'',0.0";
  // Ten fixed columns are followed by nine pairs, 28 fields in total. The halves of a pair go to
  // the parallel lists n and b, so the last pair, 9 and 90, is found at index 8.
  for (int b = 1; b <= 9; ++b) {
    line += ',';
    line += std::to_string(b);
    line += ',';
    line += std::to_string(b * 10);
  }
  // The position in this list is the section, so fifteen empty texts stand between the buses and
  // the shunt to bring it to index 16.
  const VELT c = readRaw(rawCase(std::vector<std::string>{kBuses, "", "", "", "", "", "", "", "", "", "", "", "",
                                                          "", "", "", line}));
  ASSERT_EQ(c.switchedShunts().size(), 1u);
  EXPECT_EQ(c.switchedShunts()[0].n.size(), 9u);
  EXPECT_EQ(c.switchedShunts()[0].b[8], 90.0);
}

// A text is stored in one pair of single quotes whether the field had them or not. Blanks and tabs
// outside the quotes go, those inside stay, and text after the closing quote is drawn in: 'AB' C
// becomes 'AB C'. An empty field is stored as '', not as the '1' that an omitted id gets.
TEST(Records, TextFieldsDropBlanksOutsideQuotesAndKeepTheRest) {
  struct Case {
    const char* field;
    const char* stored;
  } cases[] = {
      {"'1 '", "'1 '"},       {" '1 '", "'1 '"},   {"\t'1'\t", "'1'"},   {"1", "'1'"},
      {" 1 ", "'1'"},          {"'AB' C", "'AB C'"}, {"", "''"},           {"''", "''"},
      {"'A,B'", "'A,B'"},      {" 'X  ' ", "'X  '"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field);
    // The field stands between two others, so an empty one still counts as a field, and a comma
    // inside quotes would shift the columns if it split the text.
    const VELT c = readRaw(rawCase({kBuses, std::string("101,") + k.field + ",1"}));
    ASSERT_EQ(c.loads().size(), 1u);
    EXPECT_EQ(c.loads()[0].id, k.stored);
  }
  // Reading the system's own output back adds nothing to the texts.
  const std::string once = writeRaw(readRaw(rawCase({kBuses, "101, '1 ',1"})));
  // The second reading numbers from 10000 again and meets the buses in the same order, so their
  // numbers and names come out unchanged and a difference points to the texts.
  EXPECT_EQ(writeRaw(readRaw(once)), once);
}

TEST(Records, MalformedEscapesAreReadAsOrdinaryCharactersWithAWarning) {
  test::CapturedMessages m;
  const std::string text = rawCase({kBuses, "", "", "", "", "", "3,0,0,10,'C:\\PATH'\n4,0,0,10,'END\\"},
                                   "0, 100.0, 33, 0, 0, 60.0");
  const VELT c = readRaw(text, 10000, &m.reporter, "esc.raw");
  ASSERT_EQ(c.areas().size(), 2u);
  EXPECT_EQ(c.areas()[0].arname, "'C:\\PATH'");
  // Written 'END\' it would read back as an escaped quote: the backslash becomes a blank.
  EXPECT_EQ(c.areas()[1].arname, "'END '");
  EXPECT_TRUE(m.contains("Warning: esc.raw:13: line read with backslashes as ordinary characters (unknown escape sequence)"));
  EXPECT_TRUE(m.contains("Warning: esc.raw:14: line read with backslashes as ordinary characters (cannot end with escape)"));
  EXPECT_TRUE(m.contains("Warning: esc.raw:14: text 'END\\' holds characters RAW text cannot carry"));
  EXPECT_FALSE(m.contains("esc.raw:13: text"));
}

// A slash outside quotes begins the line's comment: its commas add no fields.
TEST(Records, CommentsAfterASlashAddNoFields) {
  // A PSS/E 33 header: REV and the rest come from their defaults, not from the comment.
  const auto header = test::writtenLines(
      writeRaw(readRaw(rawCase({kBuses}, "0,  100.000  / PSS/E-33.2    SUN, MAR 10 2013  17:41"))));
  // The fields end at the first slash. Otherwise the comma after SUN would begin a third field,
  // and REV would be read from the comment instead of taking its default 33.
  EXPECT_EQ(header[0], "0,\t100.000000,\t33,\t0,\t0,\t60.000000");
  const struct {
    int section;
    const char* withComment;
    const char* without;
  } cases[] = {
      {kBus, "101,'A',138.0,1 / ties, north", "101,'A',138.0,1"},
      {kBranch, "101,102,'1',0.01,0.1 / tie 7, north, 1,1,1", "101,102,'1',0.01,0.1"},
      {kLoad, "101,'1',1,3,4,10.0/ feeder, 2", "101,'1',1,3,4,10.0"},
      {kArea, "3,101,10.0,5.0,'N/E, 1' / area 3, 4", "3,101,10.0,5.0,'N/E, 1'"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.withComment);
    // Both sides go from text to written section, so the check does not depend on what the
    // defaults are. In the branch case the comment's four commas would otherwise fill four more
    // columns and set the seventh to ninth to 1 instead of 0.
    EXPECT_EQ(roundTrip(k.section, k.withComment), roundTrip(k.section, k.without));
  }
  // The comparison above would also hold if both sides lost the text after the slash inside the
  // quotes, so the written line is checked in full here.
  EXPECT_EQ(roundTrip(kArea, "3,101,10.0,5.0,'N/E, 1' / area 3, 4")[0], "3,\t10000,\t10.000000,\t5.000000,\t'N/E, 1'");
}

// Texts the tokenizer unescapes, or that hold a quote or a line end, are stored and
// written with blanks for what RAW text cannot carry, after a warning naming the line;
// a backslash that the reader's fallback reads back as it stands is kept.
TEST(Records, TextsHoldOnlyWhatRawTextCarries) {
  // The literals double each backslash: the first field is 'A\'B' in the file. Escapes are
  // resolved first, then what cannot be written is blanked. \' gives a quote and \n a line end, so
  // both become blanks. 'A\\B' gives one backslash before B, which reads back unchanged and stays.
  // 'A\\\\n' gives two, which the next reading would shrink to one, so both go. In 'AB\\' the one
  // left would escape the closing quote.
  const struct {
    const char* field;
    const char* stored;
    bool warned;
  } cases[] = {
      {"'A\\'B'", "'A B'", true},       {"'C\\nD'", "'C D'", true},        {"'A\\\\B'", "'A\\B'", false},
      {"'C:\\PATH'", "'C:\\PATH'", false}, {"'A\\\\\\\\n'", "'A  n'", true},  {"'A\\,B'", "'A,B'", false},
      {"'A\rB'", "'A B'", true},        {"'A/B'", "'A/B'", false},         {"'AB\\\\'", "'AB '", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.field);
    // A collector for each case: a warning kept from an earlier case would make contains true
    // where none is expected.
    test::CapturedMessages m;
    const VELT c = readRaw(rawCase({kBuses, std::string("101,") + k.field + ",1"}), 10000, &m.reporter, "t.raw");
    ASSERT_EQ(c.loads().size(), 1u);
    EXPECT_EQ(c.loads()[0].id, k.stored);
    EXPECT_EQ(m.contains("Warning: t.raw:8: text '"), k.warned);
    // The written case reads back the same.
    const std::string once = writeRaw(c);
    EXPECT_EQ(writeRaw(readRaw(once)), once);
  }
  test::CapturedMessages m;
  readRaw(rawCase({kBuses, "101,'A\\'B',1"}), 10000, &m.reporter, "t.raw");
  // The warning quotes the text with its escape resolved but before the blank is put in: 'A'B',
  // neither the file's 'A\'B' nor the stored 'A B'.
  EXPECT_TRUE(m.contains("Warning: t.raw:8: text 'A'B' holds characters RAW text cannot carry; written with blanks for them"));
}

// Texts a caller sets are written without what RAW text cannot carry, and silently.
TEST(Records, TextsSetByCallersAreWrittenWithBlanksForWhatRawTextCannotCarry) {
  test::CapturedMessages m;
  VELT c = readRaw(rawCase({kBuses, "101,'1',1\n102,'2',1", "", "", "101,102,'1'"}), 10000, &m.reporter);
  auto loads = c.getVpLoad();
  // The edit is made on a local list and reaches the case through setVpLoad. The inner quote and
  // the line end become one blank each, the comma stays because the outer quotes protect it, and
  // the text is not shortened.
  loads[0].id = "'A'B\nC, longer than sixteen'";
  c.setVpLoad(0, loads);
  auto branches = c.getVpBranch();
  // Between the quotes stand a backslash, an n and two backslashes. No escape is resolved in a
  // caller's text, so the n stays a letter and the three backslashes become blanks: ' n  '.
  branches[0].ckt = "'\\n\\\\'";
  c.setVpBranch(0, branches);
  const std::string out = writeRaw(c);
  EXPECT_TRUE(writtenSection(out, kLoad)[0].starts_with("10000,\t'A B C, longer than sixteen',\t"));
  EXPECT_TRUE(writtenSection(out, kBranch)[0].starts_with("10000,\t10001,\t' n  ',\t"));
  EXPECT_EQ(writeRaw(readRaw(out)), out);
  // A value without quotes is written as it stands, but for what cannot be carried.
  loads[1].id = "X'Y\r";
  c.setVpLoad(0, loads);
  // No quotes are added to a bare value: the quote and the carriage return become blanks, and the
  // trailing blank is written too.
  EXPECT_TRUE(writtenSection(writeRaw(c), kLoad)[1].starts_with("10001,\tX Y ,\t"));
  // Reading these plain texts reports nothing, and neither does replacing characters while
  // writing, although the same characters met in a file bring a warning.
  EXPECT_TRUE(m.lines.empty());
}

// With K of 0 the record has four lines. The first has 21 fields, of which 14 are written, and the
// fourth has four, of which two are written. The fields left out include a second owner with a
// share of 0.5 and the text 'YNd1', which the test of dropped columns relies on.
constexpr const char* kTwoWinding =
    "101,102,0,'T1',1,1,1,0.0,-0.001,2,'NAME 1',1,7,1.0,2,0.5,0,1.0,0,1.0,'YNd1'\n"
    "0.001,0.08,100.0\n"
    "1.025,345.0,0.0,200.0,220.0,250.0,1,-102,1.1,0.9,1.05,0.95,33,0,0.0,0.0,0.0\n"
    "1.0,138.0,5.0,9.0";
// A third bus makes the record five lines, with 11 fields on the second and 17 for each winding.
// The controlled buses cover three outcomes: 205 is in the file and becomes 10002, 0 stays, and
// -999 is not in the file and stays with its sign.
constexpr const char* kThreeWinding =
    "101,102,205,'T2',1,1,1,0,0,2,'',1,1,1.0\n"
    "0.001,0.08,100.0,0.002,0.09,100.0,0.003,0.1,100.0,1.01,-3.5\n"
    "1.0,345.0,0,300,300,300,1,205,1.1,0.9,1.1,0.9,33,0,0,0,0\n"
    "1.0,138.0,0,300,300,300,0,0,1.1,0.9,1.1,0.9,33,0,0,0,0\n"
    "1.0,13.8,0,100,100,100,2,-999,1.1,0.9,1.1,0.9,17,1,0,0,0";

TEST(Records, TransformersOfTwoAndThreeWindings) {
  // Records of four and five lines follow each other, so K of the first line has to decide where
  // the next record begins. A wrong length for the first would shift the second and break the nine
  // expected lines.
  const auto out = roundTrip(kXfmr, std::string(kTwoWinding) + "\n" + kThreeWinding);
  const std::vector<std::string> expected = {
      "10000,\t10001,\t0,\t'T1',\t1,\t1,\t1,\t0.000000,\t-0.001000,\t2,\t'NAME 1',\t1,\t7,\t1.000000",
      "0.001000,\t0.080000,\t100.000000",
      // A negative controlled bus moves its magnitude and keeps its sign.
      "1.025000,\t345.000000,\t0.000000,\t200.000000,\t220.000000,\t250.000000,\t1,\t-10001,\t1.100000,\t0.900000,\t"
      "1.050000,\t0.950000,\t33,\t0,\t0.000000,\t0.000000,\t0.000000",
      "1.000000,\t138.000000",
      "10000,\t10001,\t10002,\t'T2',\t1,\t1,\t1,\t0.000000,\t0.000000,\t2,\t'',\t1,\t1,\t1.000000",
      "0.001000,\t0.080000,\t100.000000,\t0.002000,\t0.090000,\t100.000000,\t0.003000,\t0.100000,\t100.000000,\t"
      "1.010000,\t-3.500000",
      "1.000000,\t345.000000,\t0.000000,\t300.000000,\t300.000000,\t300.000000,\t1,\t10002,\t1.100000,\t0.900000,\t"
      "1.100000,\t0.900000,\t33,\t0,\t0.000000,\t0.000000,\t0.000000",
      "1.000000,\t138.000000,\t0.000000,\t300.000000,\t300.000000,\t300.000000,\t0,\t0,\t1.100000,\t0.900000,\t"
      "1.100000,\t0.900000,\t33,\t0,\t0.000000,\t0.000000,\t0.000000",
      "1.000000,\t13.800000,\t0.000000,\t100.000000,\t100.000000,\t100.000000,\t2,\t-999,\t1.100000,\t0.900000,\t"
      "1.100000,\t0.900000,\t17,\t1,\t0.000000,\t0.000000,\t0.000000",
  };
  EXPECT_EQ(out, expected);
}

// The record is five fields, two empty lines and a line of two blanks. CW, the fifth field, is 2,
// so windv1 is 345.0 from bus 101. The header's SBASE of 50.0 tells a default taken from the case
// apart from a fixed 100.0.
TEST(Records, TransformerDefaultsAndKOfZero) {
  // A K of 0 always means two windings, even when a bus numbered 0 exists; CW 2 takes
  // the winding ratios from the base voltages of the windings' buses.
  const VELT c = readRaw(rawCase({std::string(kBuses) + "\n00,'ZERO',1.0", "", "", "", "",
                                  "101,102,0,'1',2\n\n\n  "},
                         "0, 50.0, 33, 0, 0, 60.0"));
  ASSERT_EQ(c.xfmrs().size(), 1u);
  const Xfmr& x = *c.xfmrs()[0];
  EXPECT_EQ(x.k, 0);
  EXPECT_EQ(x.name, "'            '");
  EXPECT_EQ(x.nmetr, 2);
  EXPECT_EQ(x.o1, 7);            // the owner of bus I
  EXPECT_EQ(x.sbase1_2, 50.0);   // the case's SBASE
  EXPECT_EQ(x.windv1, 345.0);    // empty line: every column defaults
  EXPECT_EQ(x.rma1, 1.1);
  EXPECT_EQ(x.ntp1, 33);
  EXPECT_EQ(x.windv2, 0.0);      // a line of blanks has one field, which reads 0
  EXPECT_EQ(x.nomv2, 0.0);
}

TEST(Records, DroppedColumnsThatHeldDataAreCounted) {
  // A record counts once however many of its dropped columns held data: T1 has a second owner and
  // 'YNd1' and adds one. Columns that hold what an absent entry would say add nothing, such as the
  // owner 0 with share 1 of generator '3', or the twelve blanks of the second transformer. That
  // leaves 2 generators, 1 branch and 1 transformer.
  const VELT c = readRaw(rawCase({kBuses, "", "",
                                  "101,'1',0,0,0,0,1,0,100,0,1,0,0,1,1,100,10,0,1,1.0,2,0.5\n"      // second owner
                                  "101,'2',0,0,0,0,1,0,100,0,1,0,0,1,1,100,10,0,1,1.0,0,1,0,1,0,1,1,0.95\n"  // wind
                                  "101,'3',0,0,0,0,1,0,100,0,1,0,0,1,1,100,10,0,1,1.0,0,1,0,1,0,1,0,1.0",   // nothing
                                  "101,102,'1',0,0.1,0,0,0,0,0,0,0,0,1,1,0,1,1.0,3,0.5",
                                  std::string(kTwoWinding) +  // second owner and a vector group
                                      "\n101,102,0,'2',1,1,1,0,0,2,'N',1,1,1.0,0,1.0,0,1.0,0,1.0,'            '"
                                      "\n0,0.1,100\n1.0\n1.0"}));
  EXPECT_EQ(c.readStats().droppedGenerators, 2);
  EXPECT_EQ(c.readStats().droppedBranches, 1);
  EXPECT_EQ(c.readStats().droppedXfmrs, 1);
}

TEST(Records, ReferencesToBusesNotInTheFileAreRecorded) {
  const VELT c = readRaw(rawCase({kBuses, "4001,'1'", "", "101,'1',0,0,0,0,1,4002", "101,4003\n4004,102", "", "1,0"}));
  const auto& u = c.readStats().unresolved;
  EXPECT_EQ(u[static_cast<int>(Family::load)], std::vector<int>{4001});
  EXPECT_EQ(u[static_cast<int>(Family::generator)], std::vector<int>{4002});
  EXPECT_EQ(u[static_cast<int>(Family::branch)], (std::vector<int>{4003, 4004}));
  EXPECT_TRUE(u[static_cast<int>(Family::area)].empty());  // ISW 0 is no reference
}

}  // namespace
}  // namespace vavuriv

namespace vavuriv {
namespace {

// The second record is its number alone. Its base voltage reads 0.0, its type, area, zone and
// owner read 1 and its voltage 1.0; the four limits default to 1.1 and 0.9 in both records.
TEST(Records, BusLinesOmittingColumnsTakeTheFormatsDefaults) {
  // As in a public IEEE 14-bus case: nine fields, no voltage limits.
  const auto lines = test::writtenSection(
      test::writeRaw(test::readRaw(test::rawCase({"1,'Bus 1     ', 138.0,3,1,1,1,1.06,0.0\n2"}))), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "10000,\t'BUS10000',\t138.000000,\t3,\t1,\t1,\t1,\t1.060000,\t0.000000,\t1.100000,\t0.900000,\t1.100000,"
            "\t0.900000");
  EXPECT_EQ(lines[1],
            "10001,\t'BUS10001',\t0.000000,\t1,\t1,\t1,\t1,\t1.000000,\t0.000000,\t1.100000,\t0.900000,\t1.100000,"
            "\t0.900000");
}

TEST(Records, LongLinesAreWrittenWhole) {
  // A name of 5000 letters and a number of 301 digits would be cut by a writer that formats into a
  // buffer of modest fixed size.
  const std::string name(5000, 'N');
  std::string area = "1,0,0,10,'";
  area += name;
  area += '\'';
  const VELT c = test::readRaw(test::rawCase({"1,'A',1e300", "", "", "", "", "", area}));
  const std::string out = test::writeRaw(c);
  const auto buses = test::writtenSection(out, 0);
  ASSERT_EQ(buses.size(), 1u);
  // 1e300 in full: 301 digits, the point and six decimals.
  const std::size_t at = buses[0].find(",\t1000000000000000052504760255204420248704468581108159154915854115511802457988");
  // The number, comma, tab and quoted name before it take 5, 1, 1 and 10 characters, so the second
  // comma is at index 17. The digits after the zeros are right: 1e300 has no exact double, and the
  // nearest one is written out in full.
  ASSERT_EQ(at, 17u);
  EXPECT_EQ(buses[0].find(".000000,", at), at + 2 + 301);
  const auto areas = test::writtenSection(out, 6);
  ASSERT_EQ(areas.size(), 1u);
  std::string expected = "1,\t0,\t0.000000,\t10.000000,\t'";
  expected += name;
  expected += '\'';
  EXPECT_EQ(areas[0], expected);
}

}  // namespace
}  // namespace vavuriv

namespace vavuriv {
namespace {

// Found by fuzzing: a bus whose number reads 0 ("N") does not capture an omitted J,
// whose default 0 is a value, never renumbered; its I of 0 does move. A file reader
// passes such lines over; the per-line readers take them.
TEST(Records, OmittedJStaysZeroBesideABusNumberedZero) {
  VELT c;
  c.setIBeginBus(10000);
  c.readRawBusData("N");
  c.readRawBranchData("N");
  ASSERT_EQ(c.buses().size(), 1u);
  ASSERT_EQ(c.branches().size(), 1u);
  EXPECT_EQ(c.branches()[0].i, 10000);
  EXPECT_EQ(c.branches()[0].j, 0);
}

}  // namespace
}  // namespace vavuriv
