// Restoring what people studied with the new numbers and names: a RAW case (a fragment's
// file or the combined case, perhaps modified) or a CSV of results, back to the original
// bus numbers of the bus-number table and the original names of a name map.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "case/area_plan.h"
#include "case/names.h"
#include "util/file_io.h"
#include "util/report.h"

namespace vavuriv {

// The bus numbers a table may give as original ones: those of a bus record that reads
// back as a bus (a first field of 0 or less names no bus).
inline constexpr int kLargestBusNumber = 999999;

// A row of the bus-number table: a bus of a fragment (one it defines or, in a joined
// conversion, one of another fragment it refers to), its original and its new number.
struct BusTableRow {
  int fragment = 0;  // from 1
  int original = 0;
  int renumbered = 0;
  long line = 0;  // in the table's file
};

// Reads the bus-number table that a conversion wrote (a byte-order mark before its
// header is passed over). False with `why` ("FILE: line 3: ...", or why the file could
// not be read) for a row that is not one of three integers, a fragment below 1, an
// original number outside 1 to kLargestBusNumber, a new number below 1, and a table that
// gives one fragment's original number two new ones, or one new number two originals.
bool readBusTable(const std::string& path, std::vector<BusTableRow>& rows, std::string& why);
// The same of a table's text; `path` names it in `why`.
bool readBusTableText(std::string_view text, const std::string& path, std::vector<BusTableRow>& rows,
                      std::string& why);
// Reads the tie table of an anonymised conversion (kTieTableName: rows of fragment,
// original number and new number of the references to buses the fragment did not
// define), with the checks of readBusTable.
bool readTieTable(const std::string& path, std::vector<BusTableRow>& rows, std::string& why);
bool readTieTableText(std::string_view text, const std::string& path, std::vector<BusTableRow>& rows,
                      std::string& why);
// Where restore looks for the tie table when none is named: beside the bus-number table.
std::string tieTableBeside(const std::string& table);
// The area table restore takes when none is named: Out_area_mapper.csv beside the
// bus-number table when it is there, else none (an empty text).
std::string areaTableBeside(const std::string& table);

// Reads a name map: the rows of every replaced name (an anonymised conversion's), or the
// bus names alone (a plain conversion's: `names.busNamesOnly()`). Its texts are read as
// spreadsheetText wrote them. False with `why` for a row that is not one, and bus rows
// that give one fragment's original number two names given (or one name two numbers).
bool readNameMap(const std::string& path, NameRestorer& names, std::string& why);
bool readNameMapText(std::string_view text, const std::string& path, NameRestorer& names, std::string& why);

// Reads the area table that a conversion which renumbered areas wrote (header
// kAreaTableHeader, then rows of fragment, kind, original and new number). False with
// `why` for a row that is not one, a fragment below 1, a kind other than area, zone or
// owner, a number below 1 or a new one beyond 9999, and a table that gives one
// fragment's original number of a kind two new ones, or one new number two originals
// (in one fragment, or in two: a new number is one area of the combined case).
bool readAreaTable(const std::string& path, std::vector<AreaRow>& rows, std::string& why);
bool readAreaTableText(std::string_view text, const std::string& path, std::vector<AreaRow>& rows, std::string& why);

struct RestoreRequest {
  std::string input;   // the case or the CSV
  std::string output;  // where the restored one goes
  std::string table;   // Out_global_mapper.csv
  std::string names;   // the name map (empty: names are not restored)
  // The tie table (empty: kTieTableName beside the table, read when it is there).
  std::string ties;
  std::string areas;   // the area table (empty: area, zone and owner numbers stay)
  int fragment = 0;    // the fragment the input is a file of (0: the combined case)
  // Not both empty: the input is a CSV, these columns hold bus numbers and names given
  // (a header's name, or a position from 1).
  std::vector<std::string> columns;
  std::vector<std::string> nameColumns;
  // A CSV of the combined case: a last column "Input Fragment" holds each row's fragment,
  // so that fragments that reuse numbers restore.
  bool addFragmentColumn = false;
  // What the input is: a RAW case (or with columns a CSV), a dynamics or a sequence file
  // of the conversion (driver/companions.h).
  enum class As { raw, dyr, seq } as = As::raw;
  // What a file is, by `as` ("raw", "dyr", "seq"; empty: by the file's extension, .dyr
  // and .seq in any case, else a RAW case).
  static As kindOf(const std::string& file, const std::string& as);
  WriteOptions writing;
  // Called while a RAW case is read, with the bytes read and all of them
  // (RawReader::setProgress); empty: not called.
  std::function<void(std::size_t done, std::size_t total)> readProgress;

  bool csv() const { return !columns.empty() || !nameColumns.empty(); }
};

struct RestoreResult {
  bool written = false;
  std::string failure;        // why nothing was written (empty: it was)
  std::size_t numbers = 0;    // bus numbers put back (bus records, or CSV fields)
  std::size_t names = 0;      // names put back
  std::vector<int> unknown;   // distinct numbers the table does not give, kept, ascending
  // Of those, the numbers that are other fragments' new numbers (a fragment's file: a
  // number kept in its original form, never another fragment's bus).
  std::vector<int> othersNumbers;
  std::size_t headerRows = 0;  // CSV: the header row kept (0 or 1)
  std::size_t otherRows = 0;   // CSV of a fragment: rows of other fragments' numbers, left as they were
  std::vector<std::string> renamed;  // devices of the combined case renamed, as their restore found them
  bool busNamesOnly = false;         // the name map held bus names alone: the other names stay
  std::string tiePath;               // the tie table read (empty: none)
  std::size_t areaNumbers = 0;       // area, zone and owner fields put back
  // Per kind, the distinct numbers the area table does not give (kept), ascending.
  std::array<std::vector<int>, kAreaKindCount> unknownAreas;
};

// Restores the input into the output; warnings go to `reporter`. Never throws; an output
// that is one of the inputs is not written.
RestoreResult restoreFile(const RestoreRequest& request, Reporter& reporter);

// What the table says of a number of the file restored.
struct BusBack {
  bool given = false;  // the number restores (to `original`)
  int original = 0;
  int fragment = 0;  // the first fragment whose rows hold the number (0: none)
};

// How a CSV of results is restored.
struct CsvColumns {
  std::vector<std::string> numbers;  // bus-number columns: a header's name, or a position from 1
  std::vector<std::string> names;    // columns of names given
  bool addFragmentColumn = false;    // a last column of each row's fragment
  // Not 0: a row whose numbers are other fragments' only (none restores) is left as it was.
  int fragment = 0;
};

// The CSV `text` with the bus numbers of `columns.numbers` put back by `backOf` (an
// integer, or a real of no fractional part: 10000.0), the names of `columns.names` by
// `names` (of the row's fragment: `columns.fragment`, else that of the row's first number
// the table holds), and with `addFragmentColumn` a field ",K" (",Input Fragment" in the
// header) before each row's line end; every other byte as it was. Rows end at LF, CR LF
// or CR; a byte-order mark is kept and passed over; blank lines stay. The first row is a
// header, kept as it is, when a column is named or a bus-number field of it is not a
// number. False with `why` ("line N: ...": a row without a column asked for, a quote
// left open, or a named column not in the header).
bool restoreCsvText(std::string_view text, const CsvColumns& columns, const std::function<BusBack(int)>& backOf,
                    const NameRestorer* names, std::string& out, RestoreResult& result, std::string& why);

}  // namespace vavuriv
