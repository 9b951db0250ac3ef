// Results back to the original numbers and names: the bus numbers of a CSV's columns,
// the bus-number table and the name map read, and a converted case restored from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "driver/pipeline.h"
#include "driver/restore.h"
#include "support/test_support.h"
#include "util/text_buffer.h"

namespace vavuriv {
namespace {

// The inverse direction of a conversion: new number on the left, original on the right. 10000 and
// 10001 go back to three digits and 10002 to four, so a restored text shrinks by differing amounts
// and the bytes after each number must still line up.
const std::map<int, int> kOriginals = {{10000, 101}, {10001, 102}, {10002, 2000}};

// The lookup handed to restoreCsvText. A number outside kOriginals returns a default BusBack, and
// the "numbers not given" case depends on that meaning the number stays and is listed as unknown.
BusBack backOf(int n) {
  BusBack back;
  if (const auto it = kOriginals.find(n); it != kOriginals.end()) {
    back.given = true;
    back.original = it->second;
    back.fragment = 1;
  }
  return back;
}

// Sets the bus-number columns alone, leaving the rest of CsvColumns at its defaults. The list is
// taken by value and moved, so callers can pass a braced list or a case's own vector.
CsvColumns numbersIn(std::vector<std::string> columns) {
  CsvColumns c;
  c.numbers = std::move(columns);
  return c;
}

// One successful restoration: the text and the columns asked for, then the exact text and the
// tallies expected back.
struct CsvCase {
  const char* what;
  std::string text;
  // Each entry is a header name or a position counted from 1. A position works with or without a
  // header row, while a name needs one.
  std::vector<std::string> columns;
  std::string restored;  // every byte but the numbers as it was
  // Fields changed, not columns asked for or distinct buses: a column given twice over one row
  // still counts 1.
  std::size_t numbers;
  // Ascending and without repeats: the fields 77, 5, 77 are expected as {5, 77}. Text, empty
  // fields and a real such as 10000.5 are kept but not listed here.
  std::vector<int> unknown;
  std::size_t headerRows;
};

// In the quoted case "3" picks the third column, so "  10002  " becomes "  2000  " with its blanks
// kept. In the quoted line break case the 10001 stays, because it lies inside the Name field and
// not in the Bus column. Literals with a byte-order mark are split after \xBF because a following
// B or digit would be read as part of the hex escape.
const CsvCase kCsvCases[] = {
    {"header by name", "Bus,V\n10000,1.01\n10001,0.99\n", {"Bus"}, "Bus,V\n101,1.01\n102,0.99\n", 2, {}, 1},
    {"by position, no header", "10000,1.01\n10001,0.99\n", {"1"}, "101,1.01\n102,0.99\n", 2, {}, 0},
    {"by position under a header", "Bus,V\n10000,1\n", {"1"}, "Bus,V\n101,1\n", 1, {}, 1},
    {"quoted fields and blanks around numbers", "\"Bus\", \"To Bus\" ,V\n\"10000\", \" 10001 \" ,  10002  \n",
     {"Bus", "To Bus", "3"}, "\"Bus\", \"To Bus\" ,V\n\"101\", \" 102 \" ,  2000  \n", 3, {}, 1},
    {"CRLF line ends, the column last", "V,Bus\r\n1.0,10000\r\n2.0,\"10001\"\r\n", {"Bus"},
     "V,Bus\r\n1.0,101\r\n2.0,\"102\"\r\n", 2, {}, 1},
    {"quoted comma and line break", "Name,Bus\n\"a, b\n10001\",10000\n", {"Bus"}, "Name,Bus\n\"a, b\n10001\",101\n", 1,
     {}, 1},
    {"empty, text and other numbers kept, a blank line passed over", "Bus,V\n,1\nabc,2\n10000.5,3\n\n10000,4",
     {"Bus"}, "Bus,V\n,1\nabc,2\n10000.5,3\n\n101,4", 1, {}, 1},
    {"integral reals back as the original integers", "Bus,V\n10000.0,1\n\"10001.00\",2\n 10002. ,3\n", {"Bus"},
     "Bus,V\n101,1\n\"102\",2\n 2000 ,3\n", 3, {}, 1},
    {"CR line ends", "Bus,V\r10000,1\r10001,2", {"Bus"}, "Bus,V\r101,1\r102,2", 2, {}, 1},
    {"LF, CR LF and CR in one file", "Bus\n10000\r\n10001\r10002\n", {"Bus"}, "Bus\n101\r\n102\r2000\n", 3, {}, 1},
    {"a byte-order mark before the header", "\xEF\xBB\xBF" "Bus,V\n10000,1\n", {"Bus"},
     "\xEF\xBB\xBF" "Bus,V\n101,1\n", 1, {}, 1},
    {"a byte-order mark before a first row of numbers", "\xEF\xBB\xBF" "10000,1\n", {"1"}, "\xEF\xBB\xBF" "101,1\n", 1,
     {}, 0},
    {"numbers not given", "Bus\n10000\n77\n5\n77\n", {"Bus"}, "Bus\n101\n77\n5\n77\n", 1, {5, 77}, 1},
    {"no header: the first row is numbers", "10000,10001\n10002,x\n", {"1", "2"}, "101,102\n2000,x\n", 3, {}, 0},
    {"a column given twice", "10000\n", {"1", "1"}, "101\n", 1, {}, 0},
};

TEST(Restore, CsvColumnsBackToTheOriginalNumbers) {
  for (const CsvCase& c : kCsvCases) {
    SCOPED_TRACE(c.what);
    // Starts non-empty so that the comparison below also shows that the earlier content is
    // replaced, not added to.
    std::string out = "left over";
    RestoreResult result;
    std::string why;
    // A failed ASSERT leaves the whole test, so the cases after the first one that cannot be
    // restored do not run.
    ASSERT_TRUE(restoreCsvText(c.text, numbersIn(c.columns), backOf, nullptr, out, result, why)) << why;
    EXPECT_EQ(out, c.restored);
    EXPECT_EQ(result.numbers, c.numbers);
    EXPECT_EQ(result.unknown, c.unknown);
    EXPECT_EQ(result.headerRows, c.headerRows);
  }
}

// A CSV that cannot be restored as asked: the line and why, never a text restored in part.
TEST(Restore, CsvThatCannotBeRestoredNamesTheLine) {
  // A refused CSV with its complete message, compared for equality, so a change of wording in
  // restoreCsvText has to be made here too.
  struct Bad {
    const char* what;
    std::string text;
    std::vector<std::string> columns;
    const char* why;
  };
  const Bad cases[] = {
      {"a named column not in the header", "Bus,V\n10000,1\n", {"Bus", "To Bus"},
       "line 1: no column \"To Bus\" in the header row"},
      {"a row shorter than the named column", "V,Bus\n1.0\n2.0,10001\n", {"Bus"},
       "line 2: no field 2 (column Bus): the row has 1 field"},
      {"a row shorter than the column by position", "10000,1\n10001\n", {"2"},
       "line 2: no field 2 (column 2): the row has 1 field"},
      {"semicolons for commas", "Bus;V\n10000;1\n", {"2"}, "line 1: no field 2 (column 2): the row has 1 field"},
      {"a quote never closed", "Bus,Name\n10000,\"a\n10001,b\n", {"Bus"}, "line 2: a quote that is never closed"},
      {"a quote never closed after CR line ends", "Bus\r10000\r\"10001\r", {"Bus"},
       "line 3: a quote that is never closed"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    RestoreResult result;
    std::string why;
    EXPECT_FALSE(restoreCsvText(c.text, numbersIn(c.columns), backOf, nullptr, out, result, why));
    EXPECT_EQ(why, c.why);
  }
}

// This header has blanks after its commas and the two below have none. The name map and bus map
// headers both go to readNameMap, which must tell the two layouts apart by them.
const std::string kTableHeader = "Input Fragment, Original Bus Number, New Assigned Bus Number\n";
const std::string kNameMapHeader = "Family,Input Fragment,Key,Original Name,New Name\n";
const std::string kBusMapHeader = "Input Fragment,Original Bus Number,Original Bus Name,New Assigned Bus Number\n";

TEST(Restore, TableAndNameMapRead) {
  test::TempDir dir;
  const std::string table = dir.file("table.csv");
  // A spreadsheet's "CSV UTF-8" begins with a byte-order mark.
  test::writeFile(table, "\xEF\xBB\xBFInput Fragment, Original Bus Number, New Assigned Bus Number\r\n"
                         "1,101,10000\r\n2, 101 ,10001\r\n\r\n");
  // Both data rows have original 101, which is allowed because they belong to different fragments
  // and have different new numbers.
  std::vector<BusTableRow> rows;
  std::string why;
  ASSERT_TRUE(readBusTable(table, rows, why)) << why;
  // The blank line at the end of the table makes no row.
  ASSERT_EQ(rows.size(), 2u);
  // The second row is the one checked because its original number is written with blanks around
  // it.
  EXPECT_EQ(rows[1].fragment, 2);
  EXPECT_EQ(rows[1].original, 101);
  EXPECT_EQ(rows[1].renumbered, 10001);

  // A case with the names given: bus 10000, transformer T1, FACTS device FACTS1.
  std::vector<std::string> sections(19);
  // The index is the section's place in the file: 0 for buses, 5 for transformers, 15 for FACTS
  // devices. The transformer takes four lines, as its third field is 0, meaning two windings.
  sections[0] = "10000,'X',230.0\n10001,'Y',230.0";
  sections[5] = "10000,10001,0,'1',1,1,1,0,0,2,'T1',1\n0.001,0.05,100.0\n1.0,230.0,0\n1.0,230.0";
  sections[15] = "'FACTS1',10000,0,1,50.0";
  const std::string raw = test::rawCase(sections);
  // The expected names include the single quotes that a case's records keep around them.
  struct MapCase {
    const char* what;
    std::string text;
    std::size_t restored;
    const char* bus;
    const char* transformer;
    const char* facts;
  };
  // One leading apostrophe comes off each text before the record's own quotes go on: ''QUOTED in
  // the map is read as 'QUOTED and stands in the record as ''QUOTED'. The doubled quotes in the
  // FACTS row are CSV escapes, so "F, ""X""" is F, "X". A bus map has no rows for other families,
  // so its transformer and FACTS device keep T1 and FACTS1 and the count is 1.
  const MapCase maps[] = {
      {"every name", kNameMapHeader + "bus,1,\"301\",\"EST HUB 230 \",\"BUS10000\"\n" +
                         "transformer,1,\"302 301 0 1\",\"EST GSU 1   \",\"T1\"\n" +
                         "FACTS device,2,\"\",\"F, \"\"X\"\"\",\"FACTS1\"\n",
       3, "'EST HUB 230 '", "'EST GSU 1   '", "'F, \"X\"'"},
      {"the bus names of a plain conversion", kBusMapHeader + "1,301,\"EST HUB 230 \",10000\n", 1, "'EST HUB 230 '",
       "'T1'", "'FACTS1'"},
      {"after a byte-order mark, texts a spreadsheet would take for formulas",
       "\xEF\xBB\xBF" + kNameMapHeader + "bus,1,\"301\",\"'=SUM(A1)\",\"BUS10000\"\n" +
           "transformer,1,\"302 301 0 1\",\"''QUOTED\",\"T1\"\n" + "FACTS device,2,\"\",\"'-F\",\"FACTS1\"\n",
       3, "'=SUM(A1)'", "''QUOTED'", "'-F'"},
  };
  for (const MapCase& m : maps) {
    SCOPED_TRACE(m.what);
    const std::string path = dir.file("names.csv");
    test::writeFile(path, m.text);
    // A new restorer and, below, a newly read case for each map, so that names from one pass
    // cannot satisfy the checks of the next.
    NameRestorer names;
    ASSERT_TRUE(readNameMap(path, names, why)) << why;
    VELT c = test::readRaw(raw, 10000, nullptr, "case.raw", CaseForm::complete);
    // Changes the names within c's own record lists and returns how many it put back; the checks
    // that follow read the same c.
    EXPECT_EQ(names.restore(c.recordLists(), 1), m.restored);
    EXPECT_EQ(c.buses().at(0).name, m.bus);
    EXPECT_EQ(c.records<Family::xfmr>().at(0)->name, m.transformer);
    EXPECT_EQ(c.records<Family::facts>().at(0).name, m.facts);
  }
}

TEST(Restore, BadTableOrNameMapNamesFileAndLine) {
  test::TempDir dir;
  struct BadCase {
    const char* what;
    // Selects the reader under test, since both kinds of file share the one list of cases.
    bool table;  // else a name map
    std::string text;
    const char* where;  // after the file's path
  };
  const BadCase cases[] = {
      {"table without its header", true, "Bus,Old,New\n1,101,10000\n", ": line 1: "},
      {"table row of two fields", true, kTableHeader + "1,101,10000\n1,102\n", ": line 3: "},
      {"table row of fragment 0", true, kTableHeader + "0,101,10000\n", ": line 2: "},
      {"table row not a number", true, kTableHeader + "1,abc,10000\n", ": line 2: "},
      {"empty table", true, "", ": empty"},
      {"name map without its header", false, "Family,Key\n", ": line 1: "},
      {"name map of an unknown family", false, kNameMapHeader + "switch,1,\"1\",\"A\",\"S1\"\n", ": line 2: "},
      {"name map fragment not a number", false, kNameMapHeader + "bus,x,\"1\",\"A\",\"BUS1\"\n", ": line 2: "},
      {"name map after a quoted line break", false, kNameMapHeader + "bus,1,\"1\",\"A\nB\",\"BUS1\"\nbus,1\n",
       ": line 4: "},
      {"bus map row of three fields", false, kBusMapHeader + "1,301,\"A\"\n", ": line 2: "},
      {"bus map new number not a number", false, kBusMapHeader + "1,301,\"A\",BUSX\n", ": line 2: "},
      {"table row of original bus 0", true, kTableHeader + "1,0,10000\n", ": line 2: original bus number 0 is not one"},
      {"table row of a negative original", true, kTableHeader + "1,101,10000\n1,-5,10001\n", ": line 3: original bus"},
      {"table row of an original beyond 999999", true, kTableHeader + "1,1000000,10000\n", ": line 2: original bus"},
      {"table row of new number 0", true, kTableHeader + "1,101,0\n", ": line 2: new bus number 0"},
      {"table row of four fields", true, kTableHeader + "1,101,10000,1\n", ": line 2: not a row"},
      {"table row of a real", true, kTableHeader + "1,101.0,10000\n", ": line 2: not a row"},
      {"table giving one original two buses of a fragment", true, kTableHeader + "1,101,10000\n1,101,10001\n",
       ": line 3: bus 101 of fragment 1 is new bus 10000 on line 2 and 10001 here"},
      {"table giving one new number two originals of a fragment", true, kTableHeader + "1,101,10000\n1,102,10000\n",
       ": line 3: new bus 10000 of fragment 1 is bus 101 on line 2 and bus 102 here"},
      {"table giving one new number two originals across fragments", true,
       kTableHeader + "1,101,10000\n2,102,10000\n", ": line 3: new bus 10000 is bus 101 on line 2"},
      {"table with a quote never closed", true, kTableHeader + "1,101,10000\n\"2,102,10001\n", ": line 3: a quote"},
      {"a name map given as the table", true, kNameMapHeader, ": line 1: not the header of a bus-number table"},
      {"name map giving one original two bus names", false,
       kNameMapHeader + "bus,1,\"101\",\"A\",\"BUS10000\"\nbus,1,\"101\",\"A\",\"BUS10001\"\n",
       ": line 3: bus 101 of fragment 1 is named \"BUS10000\" on line 2"},
      {"name map of a bus row keyed 0", false, kNameMapHeader + "bus,1,\"0\",\"A\",\"BUS10000\"\n",
       ": line 2: original bus number 0"},
      {"bus map of original bus 0", false, kBusMapHeader + "1,0,\"A\",10000\n", ": line 2: original bus number 0"},
      {"bus map giving one new number two originals", false, kBusMapHeader + "1,101,\"A\",10000\n1,102,\"B\",10000\n",
       ": line 3: named \"BUS10000\" of fragment 1 is bus 101 on line 2"},
      {"name map row of six fields", false, kNameMapHeader + "bus,1,\"1\",\"A\",\"BUS1\",x\n", ": line 2: not a row"},
      {"name map with a quote never closed", false, kNameMapHeader + "area,1,\"1\",\"A,\"AREA1\"\n",
       ": line 2: a quote that is never closed"},
      {"the table given as a name map", false, kTableHeader + "1,101,10000\n", ": line 1: not the header of a name map"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("bad.csv");
    test::writeFile(path, c.text);
    std::string why;
    std::vector<BusTableRow> rows;
    NameRestorer names;
    EXPECT_FALSE(c.table ? readBusTable(path, rows, why) : readNameMap(path, names, why));
    // rfind with position 0 can match only at the start, so this is a prefix test: path and line
    // must be exact, while the rest of the message may go on past what the case lists.
    EXPECT_EQ(why.rfind(path + c.where, 0), 0u) << why;
    // The same text read from memory fails alike.
    std::string again;
    // The path is given only so that the message can name it; the text comes from c.text. Equal
    // messages show that the file and memory readers report failures the same way.
    EXPECT_FALSE(c.table ? readBusTableText(c.text, path, rows, again) : readNameMapText(c.text, path, names, again));
    EXPECT_EQ(again, why);
  }
  std::string why;
  std::vector<BusTableRow> rows;
  // A file that does not exist must fail with its path in the message.
  EXPECT_FALSE(readBusTable(dir.file("missing.csv"), rows, why));
  EXPECT_NE(why.find(dir.file("missing.csv")), std::string::npos) << why;
}

// The texts of a name map as spreadsheets show them: a leading apostrophe before what a
// spreadsheet takes for a formula, one more before a leading apostrophe, and exactly one
// taken off when read back.
TEST(Restore, NameMapTextsAreSpreadsheetSafeAndReadBackUnchanged) {
  // Text, then its written form. A leading apostrophe has to gain another, or 'Q would be read
  // back as Q. Only the first character counts: " =NOT FIRST" begins with a blank and stays as it
  // is.
  const std::pair<std::string, std::string> cases[] = {
      {"PLAIN NAME", "PLAIN NAME"}, {"=SUM(A1)", "'=SUM(A1)"}, {"+1", "'+1"},  {"-X", "'-X"},
      {"@cmd", "'@cmd"},            {"\tTAB", "'\tTAB"},        {"\rCR", "'\rCR"}, {"'Q", "''Q"},
      {"''", "'''"},                {"", ""},                   {" =NOT FIRST", " =NOT FIRST"},
      {"A'B", "A'B"},
  };
  for (const auto& [text, written] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(spreadsheetText(text), written);
    EXPECT_EQ(textFromSpreadsheet(spreadsheetText(text)), text);
  }
}

// A fragment of three buses (numbers first, first + 1, first + 2) in area `area`, its
// names made of `word`, with a record of every family that names something or a bus.
std::string fragmentText(int first, const std::string& word, int area) {
  // The three buses are referred to throughout the sections below, so restoring has to change the
  // numbers in every kind of record, not just in the bus list.
  const std::string b1 = std::to_string(first), b2 = std::to_string(first + 1), b3 = std::to_string(first + 2);
  const std::string a = std::to_string(area);
  // One entry for each section; those not set stay empty.
  std::vector<std::string> s(19);
  s[0] = b1 + ",'" + word + " 1',230.0,3," + a + ",1,1\n" + b2 + ",'" + word + " 2',230.0,1," + a + ",1,1\n" + b3 +
         ",'" + word + " 3',13.8,2," + a + ",1,1";
  s[1] = b2 + ",'1',1," + a + ",1,50.0,10.0";
  s[3] = b3 + ",'1',80.0,5.0";
  s[4] = b1 + "," + b2 + ",'1',0.01,0.1,0.02";
  // A two-winding transformer between the second and third bus, whose name differs from fragment
  // to fragment through `word`.
  s[5] = b2 + "," + b3 + ",0,'1',1,1,1,0,0,2,'GSU " + word + "',1\n0.001,0.05,100.0\n1.0,230.0,0\n1.0,13.8";
  s[6] = a + "," + b1 + ",0.0,10.0,'" + word + "'";
  s[14] = a + ",'UTIL " + word + "'";
  s[15] = "'F " + word + "'," + b1 + "," + b2 + ",1,50.0";
  // The switched shunt names the FACTS device defined just above. The two texts must stay equal,
  // so a restoration that puts back one and not the other shows up as a differing family.
  s[16] = b2 + ",6,0,1,1.05,0.95,0,100.0,'F " + word + "',50.0,1,25.0";
  return test::rawCase(s);
}

// A case as it stands in a file, numbers and names as written (the reading restore uses,
// with no number to give).
VELT readAsWritten(const std::string& path) {
  // Static because the returned case was given its address; a local map would be gone once this
  // function returns.
  static const BusNumberMap none;
  VELT c;
  c.setForm(CaseForm::complete);
  test::CapturedMessages messages;
  c.setReporter(&messages.reporter);
  c.setGivenNumbers(&none);
  TextBuffer text;
  std::error_code why;
  // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions returning
  // void.
  EXPECT_TRUE(c.readPTI33Raw(path, text, why)) << path;
  // The reporter belongs to the local `messages`, so it is taken off the case before the case
  // outlives it.
  c.setReporter(nullptr);
  return c;
}


// b's records after a's, family by family (the combined case of a plain conversion).
template <std::size_t... K>
void append(RecordLists& a, const RecordLists& b, std::index_sequence<K...>) {
  // Generic because each family has its own record type. a and b must be different lists, since a
  // vector may not insert a range of its own elements.
  const auto one = [&](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  (one(a.get<static_cast<Family>(K)>(), b.get<static_cast<Family>(K)>()), ...);
}

// An anonymised conversion of fragment files into dir/share, its table and a name map
// (written as the command line writes it) in dir/keep.
struct Converted {
  // Besides the paths written, this holds the converted cases in memory, whose read statistics
  // supply the bus rows of the name map.
  ConversionResult result;
  std::string table;
  std::string names;
  std::string share;
};

// `run` begins both directory names, so several conversions can share one TempDir without
// overwriting each other's files.
Converted convert(const test::TempDir& dir, const std::string& run, const std::vector<std::string>& fragments) {
  Converted c;
  c.share = dir.file(run + "-share");
  const std::string keep = dir.file(run + "-keep");
  std::filesystem::create_directories(c.share);
  std::filesystem::create_directories(keep);
  test::CapturedMessages messages;
  ConversionOptions options;
  options.reporter = &messages.reporter;
  options.form = CaseForm::complete;
  options.anonymise = true;
  options.keepOriginalNames = true;
  // Sends the bus-number table to the keep directory, apart from the converted cases in share;
  // c.table below is built on the same directory.
  options.tableDir = keep;
  c.result = runConversion(test::cStrings(fragments), c.share, options);
  EXPECT_TRUE(c.result.mapWritten);
  c.table = outputPath(keep, "Out_global_mapper.csv");
  std::string map = kNameMapHeader;
  // Adds the outer quotes only, so the texts passed in must hold no double quote themselves, as
  // holds for the names fragmentText makes.
  const auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  for (const FragmentOutcome& f : c.result.fragments) {
    // Fragments are numbered from 1 and the cases are indexed from 0.
    const ReadStats& stats = c.result.cases[static_cast<std::size_t>(f.number - 1)].readStats();
    // The three lists of the statistics run in parallel: entry k of each describes the same bus. A
    // bus's new name is BUS followed by its new number, such as BUS10000.
    for (std::size_t k = 0; k < stats.originalBusNumbers.size(); ++k)
      map += "bus," + std::to_string(f.number) + "," + quoted(std::to_string(stats.originalBusNumbers[k])) + "," +
             quoted(stats.originalBusNames[k]) + "," + quoted("BUS" + std::to_string(stats.newBusNumbers[k])) + "\n";
  }
  // The other families come from the replaced names, whose kind gives the family word of the row.
  // With the bus rows above, they make up the whole map.
  for (const ReplacedName& r : c.result.replacedNames)
    map += std::string(nameKindRow(r.kind).family) + "," + std::to_string(r.fragment) + "," + quoted(r.key) + "," +
           quoted(r.original) + "," + quoted(r.replaced) + "\n";
  c.names = outputPath(keep, "names.csv");
  test::writeFile(c.names, map);
  return c;
}

// Keeps the messages together with the result, so the reporter used by the restoration lives as
// long as what is checked afterwards.
struct Restored {
  RestoreResult result;
  test::CapturedMessages messages;
};

// Always restores with both the table and the name map. `fragment` is the fragment's number from
// 1, or 0 for the combined case.
void restore(const Converted& c, const std::string& input, const std::string& output, int fragment, Restored& r) {
  RestoreRequest request;
  request.input = input;
  request.output = output;
  request.table = c.table;
  request.names = c.names;
  request.fragment = fragment;
  r.result = restoreFile(request, r.messages.reporter);
}

TEST(Restore, FragmentFilesAndCombinedCaseBackToTheOriginals) {
  test::TempDir dir;
  const std::string north = dir.file("north.raw"), south = dir.file("south.raw"), east = dir.file("east.raw");
  test::writeFile(north, fragmentText(101, "NORTH", 1));
  test::writeFile(south, fragmentText(101, "SOUTH", 1));  // north's numbers again
  test::writeFile(east, fragmentText(201, "EAST", 2));

  // Fragments that reuse numbers: each fragment's file restores with its own rows and
  // names; their combined case cannot.
  const Converted reuse = convert(dir, "reuse", {north, south});
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    const std::string out = dir.file("reuse-back-" + std::to_string(k) + ".raw");
    Restored r;
    restore(reuse, reuse.result.fragments.at(static_cast<std::size_t>(k - 1)).outputPath, out, k, r);
    ASSERT_TRUE(r.result.written) << r.result.failure;
    // Counts buses, not the places where they are mentioned: three, although loads, branches and
    // other records repeat the numbers.
    EXPECT_EQ(r.result.numbers, 3u);
    EXPECT_TRUE(r.result.unknown.empty());
    VELT back = readAsWritten(out);
    VELT original = readAsWritten(k == 1 ? north : south);
    // An empty string means that no family differs between the restored file and the one
    // converted.
    EXPECT_EQ(test::differingFamily(back.recordLists(), original.recordLists()), "");
  }
  {
    Restored r;
    const std::string out = dir.file("reuse-combo.raw");
    restore(reuse, reuse.result.combinedPath, out, 0, r);
    EXPECT_FALSE(r.result.written);
    // The failure must also point to the way out, which is restoring a single fragment.
    EXPECT_NE(r.result.failure.find("cannot be restored"), std::string::npos) << r.result.failure;
    EXPECT_NE(r.result.failure.find("--fragment K"), std::string::npos) << r.result.failure;
    // A refusal must leave no output file behind.
    EXPECT_FALSE(test::exists(out));
  }

  // Fragments of distinct numbers: the combined case is every fragment's original
  // records, one after the other.
  const Converted distinct = convert(dir, "distinct", {north, east});
  {
    Restored r;
    const std::string out = dir.file("distinct-combo.raw");
    restore(distinct, distinct.result.combinedPath, out, 0, r);
    ASSERT_TRUE(r.result.written) << r.result.failure;
    // Buses 101 to 103 and 201 to 203, three from each fragment.
    EXPECT_EQ(r.result.numbers, 6u);
    VELT back = readAsWritten(out);
    VELT original = readAsWritten(north);
    VELT second = readAsWritten(east);
    // `original` becomes north's records followed by east's, the order in which the combined case
    // holds them. The index sequence runs over every family from 0 to kFamilyCount - 1.
    append(original.recordLists(), second.recordLists(), std::make_index_sequence<kFamilyCount>{});
    EXPECT_EQ(test::differingFamily(back.recordLists(), original.recordLists()), "");
  }
}

TEST(Restore, NumbersNotInTheTableKeptAndOutputThatIsAnInputRefused) {
  test::TempDir dir;
  const std::string north = dir.file("north.raw");
  test::writeFile(north, fragmentText(101, "NORTH", 1));
  const Converted c = convert(dir, "run", {north});
  const std::string converted = c.result.fragments.at(0).outputPath;

  // A study added bus 55555 and a branch to bus 44444, which has no record.
  std::string study = test::readFile(converted);
  // Puts the line in front of the section's terminator, making it the last record there. A failed
  // ASSERT leaves only the lambda, so the test goes on with the text unchanged.
  const auto insertBefore = [&study](const std::string& terminator, const std::string& line) {
    const std::size_t at = study.find(terminator);
    ASSERT_NE(at, std::string::npos) << terminator;
    study.insert(at, line);
  };
  insertBefore("0 / END OF BUS DATA", "55555,'STUDY',230.0,1,1,1,1\n");
  // Each branch joins one converted bus to one number the table lacks, so the two ends of a single
  // record must be treated differently.
  insertBefore("0 / END OF BRANCH DATA", "10000,44444,'9',0.01,0.1,0.02\n55555,10001,'9',0.01,0.1,0.02\n");
  const std::string studyPath = dir.file("study.raw");
  test::writeFile(studyPath, study);
  {
    Restored r;
    const std::string out = dir.file("study-back.raw");
    restore(c, studyPath, out, 1, r);
    ASSERT_TRUE(r.result.written) << r.result.failure;
    EXPECT_EQ(r.result.numbers, 3u);
    // Ascending, not in order of appearance: 55555 comes first in the file. It is listed once
    // despite its bus record and branch, and 44444 is listed although only a branch mentions it.
    EXPECT_EQ(r.result.unknown, (std::vector<int>{44444, 55555}));
    const VELT back = readAsWritten(out);
    ASSERT_EQ(back.buses().size(), 4u);
    EXPECT_EQ(back.buses().back().i, 55555);
    EXPECT_EQ(back.buses().back().name, "'STUDY'");
    const auto& branches = back.records<Family::branch>();
    ASSERT_EQ(branches.size(), 3u);
    // Index 0 is the fragment's own branch. In the added ones 10000 returns to 101 and 10001 to
    // 102, while 44444 and 55555 stay.
    EXPECT_EQ(branches[1].i, 101);
    EXPECT_EQ(branches[1].j, 44444);
    EXPECT_EQ(branches[2].i, 55555);
    EXPECT_EQ(branches[2].j, 102);
  }

  // A bus the study added under a number that another bus goes back to: two buses would
  // share it, so nothing is written.
  {
    // Read again from the converted file, so the buses and branches added for the earlier check
    // are not in it.
    std::string clash = test::readFile(converted);
    // 101 is the original of new bus 10000, so keeping the added 101 and restoring 10000 would
    // give two buses one number.
    clash.insert(clash.find("0 / END OF BUS DATA"), "101,'STUDY',230.0,1,1,1,1\n");
    test::writeFile(studyPath, clash);
    Restored r;
    const std::string out = dir.file("clash-back.raw");
    restore(c, studyPath, out, 1, r);
    EXPECT_FALSE(r.result.written);
    EXPECT_NE(r.result.failure.find("bus 101 of " + studyPath + " is not in the table and keeps its number, which bus 10000 goes back to"),
              std::string::npos)
        << r.result.failure;
    EXPECT_FALSE(std::filesystem::exists(out));
  }

  // An output that is the input, the table or the name map: refused, nothing written.
  for (const std::string* input : {&converted, &c.table, &c.names}) {
    SCOPED_TRACE(*input);
    const std::string before = test::readFile(*input);
    Restored r;
    restore(c, converted, *input, 1, r);
    EXPECT_FALSE(r.result.written);
    EXPECT_NE(r.result.failure.find("would replace it"), std::string::npos) << r.result.failure;
    EXPECT_EQ(test::readFile(*input), before);
  }
}

}  // namespace
}  // namespace vavuriv
