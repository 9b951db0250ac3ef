// Restoring what people studied with the new numbers and names: a RAW case (a fragment's
// file or the combined case, perhaps modified) or a CSV of results, back to the original
// bus numbers of the bus-number table and, for a case, the original names of a name map.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "case/names.h"
#include "util/file_io.h"
#include "util/report.h"

namespace vavuriv {

// A row of the bus-number table: a bus of a fragment, its original and its new number.
struct BusTableRow {
  int fragment = 0;  // from 1
  int original = 0;
  int renumbered = 0;
};

// Reads the bus-number table that a conversion wrote. False with `why` ("FILE: line 3:
// ...", or why the file could not be read).
bool readBusTable(const std::string& path, std::vector<BusTableRow>& rows, std::string& why);

// Reads a name map: the rows of every replaced name (an anonymised conversion's), or the
// bus names alone (a plain conversion's). False with `why`.
bool readNameMap(const std::string& path, NameRestorer& names, std::string& why);

struct RestoreRequest {
  std::string input;   // the case or the CSV
  std::string output;  // where the restored one goes
  std::string table;   // Out_global_mapper.csv
  std::string names;   // the name map (empty: names are not restored)
  int fragment = 0;    // the fragment the input is a file of (0: the combined case)
  // Not empty: the input is a CSV and these columns hold bus numbers (a header's name,
  // or a position from 1).
  std::vector<std::string> columns;
  WriteOptions writing;
};

struct RestoreResult {
  bool written = false;
  std::string failure;        // why nothing was written (empty: it was)
  std::size_t numbers = 0;    // bus numbers put back (bus records, or CSV fields)
  std::size_t names = 0;      // names put back
  std::vector<int> unknown;   // distinct numbers the table does not give, kept, ascending
  std::size_t headerRows = 0; // CSV: the header row kept (0 or 1)
};

// Restores the input into the output; warnings go to `reporter`. Never throws; an output
// that is one of the inputs is not written.
RestoreResult restoreFile(const RestoreRequest& request, Reporter& reporter);

// The CSV `text` with the bus numbers of `columns` put back by `originalOf` (which
// returns false for a number it does not give); every other byte as it was. The first
// row is a header, kept as it is, when a column is named or a bus-number field of it is
// not a number. False with `why` when a named column is not in the header.
bool restoreCsvText(std::string_view text, const std::vector<std::string>& columns,
                    const std::function<bool(int, int&)>& originalOf, std::string& out, RestoreResult& result,
                    std::string& why);

}  // namespace vavuriv
