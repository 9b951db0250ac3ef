// Sequence data (.seq): reading its sections and bus fields in versions 33 to 35, and
// writing parts of one or more readings renumbered, in their own version or converted.
#include "raw/seq.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vavuriv {
namespace {

using S = SeqSection;

// Version 33 as PSS/E writes it, with what the bus fields can be: a negative J, a
// mutual coupling separated by blanks, a three- and a two-winding transformer.
constexpr std::string_view kHand33 =
    "0, 33 / PSS(R)E-33.4 hand written\n"
    "1, '1', 0.0, 0.2, 0.2, 0.2, 0.0, 0.2, 0.0, 0.1, 1, 0.0, 0.0\n"
    "0 / END OF GENERATOR DATA, BEGIN LOAD DATA\n"
    "0 / END OF LOAD DATA, BEGIN ZERO SEQ. NON-TRANSFORMER BRANCH DATA\n"
    "4, -5, '1', 0.01, 0.1, 1.0, 0.0, 0.0, 0.0, 0.0\n"
    "0 / END OF ZERO SEQ. NON-TRANSFORMER BRANCH DATA, BEGIN ZERO SEQ. MUTUAL DATA\n"
    "  4 5 '1'   6 7 '2'  0.0 0.05 0.0 0.5 0.4 1.0\n"
    "0 / END OF ZERO SEQ. MUTUAL DATA, BEGIN ZERO SEQ. TRANSFORMER DATA\n"
    "1, 2, 3, 'T1', 1, 1, 111, 0.0, 0.0, 0.01, 0.1, 0.0, 0.0, 0.01, 0.1, 0.0, 0.0, 0.01, 0.1, 0.0, 0.0\n"
    "4, 1, 0, '1', 1, 1, 32, 0.0, 0.0, 0.01, 0.1, 0.0, 0.0, 0.0, 0.0\n"
    "0 / END OF ZERO SEQ. TRANSFORMER DATA, BEGIN ZERO SEQ. SWITCHED SHUNT DATA\n"
    "6, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 / a bank\n"
    "0 / END OF ZERO SEQ. SWITCHED SHUNT DATA, BEGIN ZERO SEQ. FIXED SHUNT DATA\n"
    "0 / END OF ZERO SEQ. FIXED SHUNT DATA, BEGIN INDUCTION MACHINE DATA\n"
    "0 / END OF INDUCTION MACHINE DATA, BEGIN NON CONVENTIONAL SOURCE FAULT CONTRIBUTION DATA\n"
    "7, '1', 0.1, 1.0, 0.0\n"
    "0 / END OF NON CONVENTIONAL SOURCE FAULT CONTRIBUTION DATA\n"
    "Q\n";

// Version 34: column headings (@!!), a system-wide block, carriage returns.
constexpr std::string_view kWith34 =
    "@!!IC, REV\r\n"
    "0, 34 / PSS(R)E-34.0 test\r\n"
    "RPTFORMAT, AMPOUT=0, POLROU=0, AMPOUTZ=0, POLROUZ=0\r\n"
    "MOV, ITERATIONS=20, TOLERANCE=0.01, MOVALPHA=0.3\r\n"
    "SCMODEL, SCNRML=1\r\n"
    "0 / END OF SYSTEM-WIDE DATA, BEGIN GENERATOR DATA\r\n"
    "@!!I,'ID',ZRPOS,ZXPPDV,ZXPDV,ZXSDV,ZRNEG,ZXNEGDV,ZR0,ZX0DV,CZG,ZRG,ZXG,REFDEG\r\n"
    "101,'1', 0.0, 0.2, 0.3, 1.5, 0.0, 0.2, 0.0, 0.1, 1, 0.0, 0.0, 0.0\r\n"
    "0 / END OF GENERATOR DATA, BEGIN LOAD DATA\r\n"
    "@!!I,'ID',PNEG,QNEG,GRDFLG,PZERO,QZERO\r\n"
    "102,'1', 10.0, 5.0, 1, 10.0, 5.0 / a load\r\n"
    "0 / END OF LOAD DATA, BEGIN ZERO SEQ. NON-TRANSFORMER BRANCH DATA\r\n"
    "101, 102,'1', 0.01, 0.1, 0.02, 0.0, 0.0, 0.0, 0.0, 1, 1\r\n"
    "0 / END OF ZERO SEQ. NON-TRANSFORMER BRANCH DATA, BEGIN ZERO SEQ. MUTUAL DATA\r\n"
    "0 / END OF ZERO SEQ. MUTUAL DATA, BEGIN ZERO SEQ. TRANSFORMER DATA\r\n"
    "0 / END OF ZERO SEQ. TRANSFORMER DATA, BEGIN ZERO SEQ. SWITCHED SHUNT DATA\r\n"
    "102, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\r\n"
    "0 / END OF ZERO SEQ. SWITCHED SHUNT DATA, BEGIN ZERO SEQ. FIXED SHUNT DATA\r\n"
    "102,'1', 0.0, 1.0\r\n"
    "0 / END OF ZERO SEQ. FIXED SHUNT DATA, BEGIN INDUCTION MACHINE DATA\r\n"
    "0 / END OF INDUCTION MACHINE DATA, BEGIN NON CONVENTIONAL SOURCE FAULT CONTRIBUTION DATA\r\n"
    "103,'1', 0.1, 1.0, 0.0\r\n"
    "0 / END OF NON CONVENTIONAL SOURCE FAULT CONTRIBUTION DATA\r\n"
    "Q\r\n";

// Version 35: switched shunts with IDs (two on one bus), a source table of two lines,
// a source machine; comments after records.
constexpr std::string_view kWith35 =
    "@!IC, REV\n"
    "0, 35 / PSS(R)E Xplore-35.4 test\n"
    "RPTFORMAT, AMPOUT=0, POLROU=0, AMPOUTZ=0, POLROUZ=0\n"
    "MOV, ITERATIONS=20, TOLERANCE=0.01, MOVALPHA=0.3\n"
    "SCMODEL, SCNRML=1\n"
    "0 / END OF SYSTEM-WIDE DATA, BEGIN GENERATOR DATA\n"
    "201,'G1', 0.0, 0.2, 0.3, 1.5, 0.0, 0.2, 0.0, 0.1, 1, 0.0, 0.0, 0.0 / unit one\n"
    "0 / END OF GENERATOR DATA, BEGIN LOAD DATA\n"
    "0 / END OF LOAD DATA, BEGIN ZERO SEQ. NON-TRANSFORMER BRANCH DATA\n"
    "0 / END OF ZERO SEQ. NON-TRANSFORMER BRANCH DATA, BEGIN ZERO SEQ. MUTUAL DATA\n"
    "0 / END OF ZERO SEQ. MUTUAL DATA, BEGIN ZERO SEQ. TRANSFORMER DATA\n"
    "0 / END OF ZERO SEQ. TRANSFORMER DATA, BEGIN ZERO SEQ. SWITCHED SHUNT DATA\n"
    "@!   I,'ID',       BZ1,       BZ2,       BZ3,       BZ4,       BZ5,       BZ6,       BZ7,       BZ8\n"
    "202,'1', 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
    "202,'2', 0.7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 / second bank\n"
    "0 / END OF ZERO SEQ. SWITCHED SHUNT DATA, BEGIN ZERO SEQ. FIXED SHUNT DATA\n"
    "0 / END OF ZERO SEQ. FIXED SHUNT DATA, BEGIN INDUCTION MACHINE DATA\n"
    "0 / END OF INDUCTION MACHINE DATA, BEGIN NON-CONVENTIONAL SOURCE TABLE DATA\n"
    "'PV 1', 1, 0.0, 1.0, 0.0, 0.1, 1.1, 0.0, 0.2, 1.2, 0.0, 0.3, 1.3, 0.0, 0.4, 1.4, 0.0, 0.5, 1.5, 0.0\n"
    "    0.6, 1.6, 0.0 / the seventh point\n"
    "0 / END OF NON-CONVENTIONAL SOURCE TABLE DATA, BEGIN NON-CONVENTIONAL SOURCE MACHINE DATA\n"
    "203,'1', 1, 'PV 1', 'PV 1', 1.1, 0.5, 1.2\n"
    "0 / END OF NON-CONVENTIONAL SOURCE MACHINE DATA\n"
    "Q\n";

// Gives a map that shifts a bus number by a fixed offset and reports success for whatever it is
// asked, which is why the tests using it expect busesNotRenumbered to be 0. An offset of 0 leaves
// the numbers as they are, so that a test can look at line ends or comments alone.
CompanionMap offsetMap(int offset, bool dropComments = false) {
  CompanionMap map;
  // The offset is captured by value because the function object is called after offsetMap has
  // returned; a reference to the parameter would dangle by then.
  map.bus = [offset](int original, int& renumbered) {
    renumbered = original + offset;
    return true;
  };
  map.dropComments = dropComments;
  return map;
}

// The pointers go into r.records, in file order. They hold as long as the reading lives and its
// vector is not changed, so do not call this on a temporary reading. The merge test also relies on
// them being addresses inside that vector, to work out record indices.
std::vector<const SeqRecord*> recordsOf(const SeqReading& r, SeqSection s) {
  std::vector<const SeqRecord*> out;
  for (const SeqRecord& rec : r.records)
    if (rec.section == s) out.push_back(&rec);
  return out;
}

// The first busCount entries of rec.buses are the ones in use. Numbers come out as read: a
// negative J stays negative, and a two-winding transformer gives three entries, the last of them
// 0.
std::vector<int> busesOf(const SeqRecord& rec) {
  std::vector<int> out;
  for (std::size_t k = 0; k < rec.busCount; ++k) out.push_back(rec.buses[k].number);
  return out;
}

// A record's fields as its renumbering must give them: the bus fields through `map`
// (their sign kept, 0 as it is), every other field as it is.
std::vector<std::string> renumberedFields(std::string_view text, const SeqRecord& rec, const CompanionMap& map) {
  std::vector<std::string> out;
  // seqFields gives views into `text` itself, so the address of a field's first character tells
  // where it stands in the file.
  for (const std::string_view f : seqFields(text, rec)) {
    std::string field(f);
    for (std::size_t k = 0; k < rec.busCount; ++k) {
      const SeqBusField& b = rec.buses[k];
      // Bus fields are recognised by position, not by value, since other fields can hold the same
      // digits. In "1, 2, 3, 'T1', 1, 1, 111" the first three fields are renumbered, while the
      // later 1s must stay as they are.
      if (f.data() != text.data() + b.span.offset || b.number == 0) continue;
      int renumbered = 0;
      // The map is asked for the number without its sign, and the sign is put back afterwards:
      // with an offset of 10000, -5 asks for 5, gets 10005 and becomes -10005. When the map
      // returns false the field keeps its original text, whatever was stored in `renumbered`.
      if (map.bus(b.number < 0 ? -b.number : b.number, renumbered))
        field = std::to_string(b.number < 0 ? -renumbered : renumbered);
    }
    out.push_back(field);
  }
  return out;
}

// Copies the views into strings, so that the result can be compared directly with the strings
// renumberedFields builds.
std::vector<std::string> fieldsOf(std::string_view text, const SeqRecord& rec) {
  const std::vector<std::string_view> f = seqFields(text, rec);
  return {f.begin(), f.end()};
}

// Says whether a record of section `s` can appear in a file of `version`: ncSource belongs to 33
// and 34, ncTable and ncMachine to 35, and the other sections to all three. writeAndCompare uses
// it to decide which input records must come back.
bool inVersion(SeqSection s, int version) {
  if (s == S::ncSource) return version < 35;
  if (s == S::ncTable || s == S::ncMachine) return version == 35;
  return true;
}

// Writes `text` (all its records) as `version` through `map`, reads the output back and
// checks it: every record that the version has a section for, in order, with its fields
// renumbered (a switched shunt's ID left out in 33, '1' given in 35 where the input has
// none). Returns the output.
std::string writeAndCompare(std::string_view text, int version, const CompanionMap& map, SeqWritten& written) {
  // Messages about the input are captured but not checked here; a test that cares about them reads
  // the input itself. The output is held to a stricter rule below: it must read back without a
  // single message.
  test::CapturedMessages quiet;
  const SeqReading in = readSeq(text, "in.seq", quiet.reporter);
  // The empty index list together with true asks for all records; the merge test shows the other
  // form, a list with false. The part refers to the text, the reading and the map by view and
  // pointer, so these must outlive the call of writeSeq.
  const SeqPart part{text, &in, &map, {}, true};
  const std::string out = writeSeq(std::span(&part, 1), version, written);
  test::CapturedMessages m;
  const SeqReading back = readSeq(out, "out.seq", m.reporter);
  EXPECT_EQ(m.lines, std::vector<std::string>{}) << out;
  EXPECT_EQ(back.version, version);
  std::vector<const SeqRecord*> expected;
  for (const SeqRecord& rec : in.records)
    if (inVersion(rec.section, version)) expected.push_back(&rec);
  // A wrong count is reported but does not end the function, because the ASSERT macros of
  // GoogleTest cannot be used where a value is returned. The loop therefore stops at the shorter
  // of the two lists instead of indexing past its end.
  EXPECT_EQ(back.records.size(), expected.size()) << out;
  for (std::size_t k = 0; k < std::min(expected.size(), back.records.size()); ++k) {
    const SeqRecord& was = *expected[k];
    SCOPED_TRACE("record of line " + std::to_string(was.line));
    EXPECT_EQ(back.records[k].section, was.section);
    std::vector<std::string> want = renumberedFields(text, was, map);
    // The ID is the second field, right after the bus. Going from 35 to 33 or 34, "202,'2', 0.7"
    // loses it and is expected back as the renumbered bus followed by 0.7.
    if (was.section == S::switchedShunt && in.version == 35 && version != 35) want.erase(want.begin() + 1);
    // The opposite case: "6, 0.5" has no ID, so into 35 it is expected back as the renumbered bus,
    // 1 and 0.5. Between 33 and 34 neither line applies, since both leave the ID out.
    if (was.section == S::switchedShunt && in.version != 35 && version == 35) want.insert(want.begin() + 1, "1");
    EXPECT_EQ(fieldsOf(out, back.records[k]), want);
  }
  return out;
}

TEST(SeqRead, TheIeee9CaseOfStepsItsSectionsAndItsRenumberingInPlace) {
  const std::string path = std::string(VAVURIV_SOURCE_DIR) + "/../shared/corpus-versions/dyr/IEEE9.seq";
  // The corpus lies outside the source tree, so its absence skips the test instead of failing it.
  // A run without the corpus does not exercise the comparisons below.
  if (!test::exists(path)) GTEST_SKIP() << path << " is absent (../shared/corpus-versions beside the clone)";
  const std::string text = test::readFile(path);
  test::CapturedMessages m;
  const SeqReading r = readSeq(text, "IEEE9.seq", m.reporter);
  EXPECT_EQ(m.lines, std::vector<std::string>{});
  EXPECT_EQ(r.version, 33);
  // Sections missing from this table must be empty. The loop goes through all section values, so a
  // record filed under the wrong section shows up twice: as one too few and one too many.
  const std::map<S, std::size_t> counts{{S::machine, 3}, {S::load, 3}, {S::branch, 6}, {S::mutual, 2}, {S::transformer, 3}};
  for (std::size_t s = 0; s < kSeqSectionCount; ++s) {
    const auto it = counts.find(static_cast<S>(s));
    EXPECT_EQ(recordsOf(r, static_cast<S>(s)).size(), it == counts.end() ? 0 : it->second)
        << seqSectionName(static_cast<S>(s));
  }
  EXPECT_EQ(busesOf(*recordsOf(r, S::mutual)[1]), (std::vector<int>{5, 7, 6, 9}));
  EXPECT_EQ(busesOf(*recordsOf(r, S::transformer)[0]), (std::vector<int>{4, 1, 0}));

  // The input with each bus field replaced, then what the file lacks: the line end of
  // its last line, the last section's end and Q.
  const CompanionMap map = offsetMap(10000);
  std::string expected;
  // `p` is where the text not yet copied begins. The splice needs the bus fields in ascending
  // order of offset, over the records and within each one; otherwise the length `offset - p` would
  // wrap around.
  std::size_t p = 0;
  for (const SeqRecord& rec : r.records)
    for (std::size_t k = 0; k < rec.busCount; ++k) {
      expected.append(text, p, rec.buses[k].span.offset - p);
      // A K of 0 stays 0 rather than becoming 10000. Plain addition is enough for the numbers of
      // this file; the next test treats negative ones.
      expected += rec.buses[k].number == 0 ? "0" : std::to_string(rec.buses[k].number + 10000);
      p = rec.buses[k].span.offset + rec.buses[k].span.length;
    }
  expected.append(text, p);
  expected += "\n0 / END OF NON CONVENTIONAL SOURCE FAULT CONTRIBUTION DATA\nQ\n";
  SeqWritten written;
  // This compares the whole output byte for byte, so spacing, comments and line ends outside the
  // bus fields must survive too, which the field comparison inside writeAndCompare would not
  // notice.
  EXPECT_EQ(writeAndCompare(text, 33, map, written), expected);
  EXPECT_EQ(written.busesNotRenumbered, 0U);
  EXPECT_EQ(written.records[static_cast<std::size_t>(S::branch)], 6U);
}

TEST(SeqRead, EachSectionsBusFieldsAndIds) {
  struct Case {
    const char* shows;
    S section;
    std::size_t index;  // among the section's records
    std::vector<int> buses;
    std::vector<int> renumbered;
    std::vector<std::string_view> ids;
  };
  // The index counts within the section, so the two-winding transformer, second in its section, is
  // 1. The expected numbers use an offset of 10000 away from zero: 4 becomes 10004 and -5 becomes
  // -10005.
  const Case cases[] = {
      {"a machine", S::machine, 0, {1}, {10001}, {"1"}},
      {"a negative J keeps its sign", S::branch, 0, {4, -5}, {10004, -10005}, {"1"}},
      {"a mutual coupling separated by blanks: I, J and K, L", S::mutual, 0, {4, 5, 6, 7}, {10004, 10005, 10006, 10007}, {"1", "2"}},
      {"a three-winding transformer", S::transformer, 0, {1, 2, 3}, {10001, 10002, 10003}, {"T1"}},
      {"a two-winding transformer keeps its K of 0", S::transformer, 1, {4, 1, 0}, {10004, 10001, 0}, {"1"}},
      {"a version 33 switched shunt has no ID", S::switchedShunt, 0, {6}, {10006}, {}},
      {"a non-conventional source", S::ncSource, 0, {7}, {10007}, {"1"}},
  };
  test::CapturedMessages m;
  const SeqReading r = readSeq(kHand33, "hand.seq", m.reporter);
  EXPECT_EQ(m.lines, std::vector<std::string>{});
  SeqWritten written;
  const std::string out = writeAndCompare(kHand33, 33, offsetMap(10000), written);
  const SeqReading back = readSeq(out, "out.seq", m.reporter);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    const auto records = recordsOf(r, c.section);
    const auto again = recordsOf(back, c.section);
    // Both lists are checked before they are indexed, so a missing record ends the test with a
    // message instead of reading past the end.
    ASSERT_LT(c.index, records.size());
    ASSERT_LT(c.index, again.size());
    EXPECT_EQ(busesOf(*records[c.index]), c.buses);
    EXPECT_EQ(busesOf(*again[c.index]), c.renumbered);
    // A record has two ID slots. The mutual coupling fills both, one for each of its two branches;
    // where a case lists fewer IDs, the remaining slots must be empty.
    for (std::size_t k = 0; k < 2; ++k)
      EXPECT_EQ(records[c.index]->ids[k], k < c.ids.size() ? c.ids[k] : std::string_view());
  }
  // Written in its own version: only the bus fields differ.
  std::string expected(kHand33);
  // The replacement runs from the last bus field back to the first. A new number is longer than
  // the old one (4 becomes 10004), so it shifts everything behind it; going backwards, the offsets
  // still to be used stay valid.
  for (auto it = r.records.rbegin(); it != r.records.rend(); ++it)
    for (std::size_t k = it->busCount; k-- > 0;) {
      const SeqBusField& b = it->buses[k];
      // Subtracting from a negative number moves it away from zero as the map does: -5 - 10000 is
      // -10005. A 0 is skipped and keeps its original text.
      if (b.number != 0)
        expected.replace(b.span.offset, b.span.length, std::to_string(b.number < 0 ? b.number - 10000 : b.number + 10000));
    }
  EXPECT_EQ(out, expected);
}

TEST(SeqRead, Versions34And35TheirBlocksHeadingsAndSections) {
  test::CapturedMessages m;
  const SeqReading r34 = readSeq(kWith34, "v34.seq", m.reporter);
  const SeqReading r35 = readSeq(kWith35, "v35.seq", m.reporter);
  EXPECT_EQ(m.lines, std::vector<std::string>{});
  EXPECT_EQ(r34.version, 34);
  EXPECT_EQ(r35.version, 35);
  // The spans differ in whether they take in the line end: the prologue, the end of the
  // system-wide block and the headings include the CR LF, while firstLine stops before it.
  EXPECT_EQ(r34.prologue.of(kWith34), "@!!IC, REV\r\n");
  EXPECT_EQ(r34.firstLine.of(kWith34), "0, 34 / PSS(R)E-34.0 test");
  EXPECT_EQ(r34.systemWide.of(kWith34).substr(0, 10), "RPTFORMAT,");
  EXPECT_EQ(r34.systemWideEnd.of(kWith34), "0 / END OF SYSTEM-WIDE DATA, BEGIN GENERATOR DATA\r\n");
  EXPECT_EQ(r34.headings[static_cast<std::size_t>(S::load)].of(kWith34), "@!!I,'ID',PNEG,QNEG,GRDFLG,PZERO,QZERO\r\n");
  const std::vector<std::pair<S, std::vector<int>>> sections34{
      {S::machine, {101}}, {S::load, {102}}, {S::branch, {101, 102}}, {S::switchedShunt, {102}},
      {S::fixedShunt, {102}}, {S::ncSource, {103}}};
  // The exact count also proves that the headings and the three system-wide lines were not taken
  // for records. It is an ASSERT because the loop indexes both lists.
  ASSERT_EQ(r34.records.size(), sections34.size());
  for (std::size_t k = 0; k < sections34.size(); ++k) {
    EXPECT_EQ(r34.records[k].section, sections34[k].first) << k;
    EXPECT_EQ(busesOf(r34.records[k]), sections34[k].second) << k;
  }

  const auto shunts = recordsOf(r35, S::switchedShunt);
  ASSERT_EQ(shunts.size(), 2U);
  EXPECT_EQ(shunts[0]->ids[0], "1");
  EXPECT_EQ(shunts[1]->ids[0], "2");
  EXPECT_EQ(busesOf(*shunts[1]), std::vector<int>{202});
  const auto tables = recordsOf(r35, S::ncTable);
  ASSERT_EQ(tables.size(), 1U);  // its second line is its own
  // The table starts with a name, not a bus, so it has nothing to renumber.
  EXPECT_EQ(tables[0]->busCount, 0U);
  // The name and the field after it are 2 fields, and seven points of three values are 21 more. 20
  // of the 23 stand on the first line and 3 on the continuation line, so a reader that dropped the
  // second line would give 20.
  EXPECT_EQ(seqFields(kWith35, *tables[0]).size(), 23U);
  const auto machines = recordsOf(r35, S::ncMachine);
  ASSERT_EQ(machines.size(), 1U);
  EXPECT_EQ(busesOf(*machines[0]), std::vector<int>{203});
  EXPECT_EQ(recordsOf(r35, S::machine)[0]->ids[0], "G1");
}

// Faulty input is reported, yet still read: most cases expect the affected record to be kept along
// with the warning. A case with a warning must give exactly one, so a follow-up message about the
// same fault fails the test.
TEST(SeqRead, WhatIsWarnedOf) {
  struct Case {
    const char* shows;
    std::string text;
    const char* warning;  // null: none
    std::size_t records;
  };
  // Closes all nine sections of version 33 in order, so that the text put after it lies beyond the
  // last one.
  const std::string ends33 =
      "0 / END OF GENERATOR DATA\n0 / END OF LOAD DATA\n0 / END OF ZERO SEQ. NON-TRANSFORMER BRANCH DATA\n"
      "0 / END OF ZERO SEQ. MUTUAL DATA\n0 / END OF ZERO SEQ. TRANSFORMER DATA\n"
      "0 / END OF ZERO SEQ. SWITCHED SHUNT DATA\n0 / END OF ZERO SEQ. FIXED SHUNT DATA\n"
      "0 / END OF INDUCTION MACHINE DATA\n0 / END OF NON CONVENTIONAL SOURCE FAULT CONTRIBUTION DATA\n";
  // A bare 0 ends the current section, so the number of zeros chooses where the next record falls.
  // In version 33 two of them pass the machines and loads and reach the branches, and six reach
  // the fixed shunts.
  const Case cases[] = {
      {"a file that ends inside a section, without Q", "0, 33\n1,'1',0.0\n0 / END OF GENERATOR DATA\n5,'1',1.0", nullptr, 2},
      {"a section end that names another section", "0, 33\n0 / END OF LOAD DATA, BEGIN X DATA\n5,'1',1.0\n",
       "names the load data, where the machine impedance data ends", 1},
      {"a branch without its J", "0, 33\n0\n0\n4\n", "before all of its bus numbers", 1},
      {"a quote left open", "0, 33\n1, '1, 0.0\n", "does not close", 1},
      {"no version", "0\n1,'1'\n", "gives no version (REV)", 1},
      {"no version, but the comment names 35", "0 / PSS(R)E Xplore-35.4\n", "names version 35", 0},
      {"a version not read", "0, 36\n", "is not one of 33 to 35; read as version 35", 0},
      {"lines after the last section", "0, 33\n" + ends33 + "5,'1'\nQ\n", "after the end of the last section", 0},
      {"a fixed shunt of five fields", "0, 33\n0\n0\n0\n0\n0\n0\n5, '1', 0.0, 1.0, 9.0\n", "has 5 fields, more than the 4", 1},
      {"a bus field that is no number", "0, 33\n0\n0\n4, X, '1'\n", "(X) is not a bus number", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    test::CapturedMessages m;
    const SeqReading r = readSeq(c.text, "w.seq", m.reporter);
    EXPECT_EQ(r.records.size(), c.records);
    if (c.warning == nullptr) {
      EXPECT_EQ(m.lines, std::vector<std::string>{});
    } else {
      // The ASSERT guards m.lines[0] below; the conditional in its own message does the same for
      // the case of no lines at all.
      ASSERT_EQ(m.lines.size(), 1U) << (m.lines.empty() ? "" : m.lines[0]);
      EXPECT_TRUE(m.contains(c.warning)) << m.lines[0];
      EXPECT_TRUE(m.contains("Warning: w.seq:")) << m.lines[0];
    }
  }
}

TEST(SeqWrite, EveryVersionIntoEachOtherReadsBackWithWhatIsNotCarried) {
  struct Case {
    const char* shows;
    std::string_view text;
    int version;
    // How much of each section the target version could not take; a section not listed must count
    // 0. It is not limited to whole records: an ID that is left out counts as well.
    std::map<S, std::size_t> notCarried;
    std::vector<std::string_view> firstLines;  // the output's
  };
  // With an offset of 1000, machine 201 appears as 1201. Of the shunts '1' and '2' written as 33,
  // both records remain and one ID counts as lost. The heading before the first line stays when 35
  // is written as 35, but is gone when 34 becomes 35. The first line changes its version number
  // and keeps its comment, even where that names another release.
  const Case cases[] = {
      {"35 in its own version", kWith35, 35, {}, {"@!IC, REV", "0, 35 / PSS(R)E Xplore-35.4 test", "RPTFORMAT, AMPOUT=0, POLROU=0, AMPOUTZ=0, POLROUZ=0"}},
      {"35 as 33: the second shunt's ID and the source sections are lost", kWith35, 33,
       {{S::switchedShunt, 1}, {S::ncTable, 1}, {S::ncMachine, 1}},
       {"0, 33 / PSS(R)E Xplore-35.4 test", "1201,'G1', 0.0, 0.2, 0.3, 1.5, 0.0, 0.2, 0.0, 0.1, 1, 0.0, 0.0, 0.0 / unit one"}},
      {"33 as 35: an empty system-wide block; the fault contributions are lost", kHand33, 35, {{S::ncSource, 1}},
       {"0, 35 / PSS(R)E-33.4 hand written", "0 / END OF SYSTEM-WIDE DATA, BEGIN GENERATOR DATA", "1001, '1', 0.0, 0.2, 0.2, 0.2, 0.0, 0.2, 0.0, 0.1, 1, 0.0, 0.0"}},
      {"34 as 33: no headings, no system-wide block", kWith34, 33, {},
       {"0, 33 / PSS(R)E-34.0 test", "1101,'1', 0.0, 0.2, 0.3, 1.5, 0.0, 0.2, 0.0, 0.1, 1, 0.0, 0.0, 0.0"}},
      {"34 as 35: its system-wide block kept", kWith34, 35, {{S::ncSource, 1}},
       {"0, 35 / PSS(R)E-34.0 test", "RPTFORMAT, AMPOUT=0, POLROU=0, AMPOUTZ=0, POLROUZ=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    SeqWritten written;
    const std::string out = writeAndCompare(c.text, c.version, offsetMap(1000), written);
    for (std::size_t s = 0; s < kSeqSectionCount; ++s) {
      const auto it = c.notCarried.find(static_cast<S>(s));
      EXPECT_EQ(written.notCarried[s], it == c.notCarried.end() ? 0 : it->second) << seqSectionName(static_cast<S>(s));
    }
    EXPECT_EQ(written.busesNotRenumbered, 0U);
    const std::vector<std::string> lines = test::splitLines(out);
    for (std::size_t k = 0; k < c.firstLines.size(); ++k) {
      ASSERT_LT(k, lines.size());
      std::string_view line = lines[k];
      // The version 34 input ends its lines in CR LF and the expected lines are given without a
      // CR, so one left at the end of a split line is taken off before comparing.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      EXPECT_EQ(line, c.firstLines[k]) << k;
    }
    // Searches the whole output, since firstLines covers no more than its beginning: a heading
    // kept further down, before some later section, would otherwise go unnoticed.
    if (c.version == 33) {
      EXPECT_EQ(out.find("@!"), std::string::npos);
      EXPECT_EQ(out.find("RPTFORMAT"), std::string::npos);
    }
  }
}

// All three inputs are written as 35 with their bus numbers unchanged. writeAndCompare checks that
// the data survives, and the loop checks that the column headings and the text after a slash are
// gone.
TEST(SeqWrite, CommentsLeftOutOnRequest) {
  for (const std::string_view text : {kWith35, kWith34, kHand33}) {
    SeqWritten written;
    const std::string out = writeAndCompare(text, 35, offsetMap(0, true), written);
    for (const std::string& line : test::splitLines(out)) {
      EXPECT_EQ(line.find("@!"), std::string::npos) << line;
      // What is left of a slash: the section ends' own words.
      const std::size_t slash = line.find('/');
      if (slash != std::string::npos) {
        // The eleven characters are exactly "0 / END OF ". A slash anywhere else, as in "/ a load"
        // or in the first line's title, fails here.
        EXPECT_EQ(line.substr(0, 11), "0 / END OF ") << line;
      }
    }
  }
}

// The text's last line ended by a CR alone: the reader takes the CR for its line end, and
// the output makes it a CR LF (the file's line end after it would make "0\r" a record,
// and put a CR into the record's last field; in its place, a last CR of the data would
// become the line end's).
TEST(SeqWrite, ALastLineEndedByACrAloneIsEndedByACrLf) {
  struct Case {
    const char* shows;
    std::string_view text;
    int version;
    bool dropComments;
  };
  // In the switched shunt case the first of the six zeros ends the system-wide block, which
  // version 33 does not have. The remaining five pass the machines up to the transformers, so
  // record 7 is a switched shunt; in version 33 six zeros would lead to the fixed shunts.
  const Case cases[] = {
      {"a section end, in its own version", "0, 33\r\n5, '1', 0.1\r\n0\r", 33, false},
      {"a record, in its own version", "0, 33\r\n5, '1', 0.1\r", 33, false},
      {"a record, comments left out", "0, 33\r\n5, '1', 0.1\r", 33, true},
      {"a record, into version 35", "0, 33\r\n5, '1', 0.1\r", 35, false},
      {"a switched shunt, its ID left out", "0, 35\n0\n0\n0\n0\n0\n0\n7, 'A', 0.5\r", 33, false},
      {"a record whose data ends with a CR", "0, 33\n5, '1', 0.1\r\r", 33, false},
      {"a record whose data ends with a CR, comments left out", "0, 33\n5, '1', 0.1\r\r", 33, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    SeqWritten written;
    // The returned text is not needed, as the checks are inside: a stray "0\r" read as a record
    // would change the record count, and a CR moved into or out of the last field would change
    // that field.
    writeAndCompare(c.text, c.version, offsetMap(0, c.dropComments), written);
  }
}

TEST(SeqWrite, TwoPartsMergedSectionBySectionWithTheirSelectedRecords) {
  constexpr std::string_view second =
      "0, 33 / another fragment\n"
      "8, '1', 0.0, 0.2\n"
      "0 / END OF GENERATOR DATA, BEGIN LOAD DATA\n"
      "8, '1', 1.0, 0.5, 1, 1.0, 0.5\n"
      "0 / END OF LOAD DATA, BEGIN ZERO SEQ. NON-TRANSFORMER BRANCH DATA\n"
      "8, 9, '1', 0.01, 0.1, 1.0\n"
      "0 / END OF ZERO SEQ. NON-TRANSFORMER BRANCH DATA, BEGIN ZERO SEQ. MUTUAL DATA\n"
      "0 / END OF ZERO SEQ. MUTUAL DATA, BEGIN ZERO SEQ. TRANSFORMER DATA\n"
      "9, 8, 0, '2', 1, 1, 11, 0.0, 0.0, 0.01, 0.1, 0.0, 0.0, 0.0, 0.0\n";
  test::CapturedMessages m;
  const SeqReading a = readSeq(kHand33, "a.seq", m.reporter);
  const SeqReading b = readSeq(second, "b.seq", m.reporter);
  EXPECT_EQ(m.lines, std::vector<std::string>{});
  // Of the first, the three-winding transformer and the machine, in that order; of
  // the second, all but its bus 9, which its map lacks.
  const CompanionMap first = offsetMap(10000);
  CompanionMap lacking9;
  // Stores a number even for bus 9 but returns false for it. The output must then show 9 and not
  // 20009, which proves that the return value decides and not what was stored.
  lacking9.bus = [](int original, int& renumbered) {
    renumbered = original + 20000;
    return original != 9;
  };
  // A record's index is its distance from the start of a.records, which works because recordsOf
  // returns pointers into that vector.
  const auto indexOf = [&](S s, std::size_t k) { return static_cast<std::uint32_t>(recordsOf(a, s)[k] - a.records.data()); };
  // The first part lists its transformer before its machine on purpose: the output must follow the
  // order of the sections, not that of the list.
  const SeqPart parts[] = {{kHand33, &a, &first, {indexOf(S::transformer, 0), indexOf(S::machine, 0)}, false},
                           {second, &b, &lacking9, {}, true}};
  SeqWritten written;
  const std::string out = writeSeq(parts, 33, written);
  const SeqReading back = readSeq(out, "out.seq", m.reporter);
  EXPECT_EQ(m.lines, std::vector<std::string>{}) << out;
  std::vector<std::pair<S, std::vector<int>>> got;
  for (const SeqRecord& rec : back.records) got.emplace_back(rec.section, busesOf(rec));
  // Within a section the first part's records come before the second's. The second part's 8
  // becomes 20008, its 9 stays, and the transformer's K of 0 is still 0.
  EXPECT_EQ(got, (std::vector<std::pair<S, std::vector<int>>>{{S::machine, {10001}},
                                                                {S::machine, {20008}},
                                                                {S::load, {20008}},
                                                                {S::branch, {20008, 9}},
                                                                {S::transformer, {10001, 10002, 10003}},
                                                                {S::transformer, {9, 20008, 0}}}));
  // Bus 9 is counted once per field it occurs in: in the branch 8, 9 and in the transformer 9, 8,
  // 0. The K of 0 does not count as a bus left without a new number.
  EXPECT_EQ(written.busesNotRenumbered, 2U);
  EXPECT_EQ(written.records[static_cast<std::size_t>(S::transformer)], 2U);
  // The title comes from the first part; the second part's "another fragment" is not used.
  EXPECT_EQ(test::splitLines(out).front(), "0, 33 / PSS(R)E-33.4 hand written");
  // Neither part contributes a switched shunt, as the first part's is not selected and the second
  // text stops earlier. The section's end line must be written all the same, because the sections
  // are told apart by their order.
  EXPECT_NE(out.find("0 / END OF ZERO SEQ. SWITCHED SHUNT DATA, BEGIN ZERO SEQ. FIXED SHUNT DATA\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "Q\n");
}

}  // namespace
}  // namespace vavuriv
