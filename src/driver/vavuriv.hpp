// VAVURIV for C++ hosts (the Python package among them): the three tasks of the
// command line, `convert`, `restore` and `opf`, as functions of plain options and
// results. No exception leaves them: what went wrong is the result's `error`, a message
// that names the file and says why. Each runs on the calling thread and writes the files
// the command line writes. This header needs the C++ standard library alone; it is
// installed as <vavuriv/vavuriv.hpp>, beside the C interface <vavuriv/vavuriv.h>.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vavuriv {

// A dynamics (.dyr) or sequence (.seq) file of a conversion: renumbered with its
// fragment, `fragment` (from 1), or 0: the fragment of the same stem.
struct CompanionFile {
  std::string path;
  int fragment = 0;
};

struct ConvertOptions {
  bool join = false;       // one network with one numbering plan (the command line's --join)
  bool complete = false;   // every section and column (--complete)
  bool anonymise = false;  // every identifying name replaced, in the secret order (--anonymise)
  bool keepBusOrder = false;  // anonymised: the buses numbered in file order (--keep-bus-order)
  // The threads of the conversion: 0 as the environment variable VAVURIV_THREADS says,
  // else by the size of the work; 1 everything on the calling thread. The outputs and
  // messages are the same bytes whatever the number.
  unsigned threads = 0;
  // Areas, zones and owners numbered anew per fragment; empty: when anonymised.
  std::optional<bool> renumberAreas;
  std::string privateDir;  // the folder of the table and the name map (empty: the output folder)
  std::string nameMap;     // the name map's file (empty: none)
  int firstBus = 10000;    // the first new bus number
  bool strict = false;     // unresolved references and join conflicts fail the run
  int outputVersion = 33;  // the RAW version of every output: 33 or 35
  std::vector<int> inputVersions;  // the RAW version of each fragment by position (0: its header's)
  std::vector<CompanionFile> dyr;
  std::vector<CompanionFile> seq;
  bool keepUnknownModels = false;  // anonymised: dynamics models not known written as they are
  // A new edition (--numbers-from DIR): the folder of an earlier run's private files, whose
  // numbers the same buses keep (empty: none); anonymised, its name map (--names-from;
  // empty: the one in that folder), whose generated names the same elements keep.
  std::string numbersFrom;
  std::string namesFrom;
  // Anonymised: the secret order's seed from this file (--seed-file; empty: drawn).
  std::string seedFile;
  // Called after each fragment has been handled (`done` of `total`, its name as given).
  std::function<void(int done, int total, const std::string& fragment)> progress;
  // Asked between fragments: true stops the run (what was read is written; status 130).
  std::function<bool()> cancelled;
};

// A row of the bus-number table.
struct TableRow {
  int fragment = 0;  // from 1
  int original = 0;
  int renumbered = 0;
};

struct ConvertOutcome {
  // 0: done; 1: failed (`error` says why; what could be written was); 130: cancelled;
  // 2: refused before anything was read (the options; `error`).
  int exitStatus = 0;
  std::string error;
  bool cancelled = false;
  bool busy = false;          // another conversion of this process was running: nothing was done
  std::string summaryJson;    // the summary as a JSON document (empty when refused)
  std::vector<TableRow> table;  // the rows of the table written
  std::vector<std::string> messages;  // the warnings and messages of the run, in order
};

ConvertOutcome convert(const std::vector<std::string>& fragments, const std::string& outputDir,
                       const ConvertOptions& options = {});

struct RestoreOptions {
  std::string table;  // Out_global_mapper.csv of the conversion (required)
  std::string names;  // the name map (empty: names stay)
  std::string ties;   // the tie table (empty: Out_tie_mapper.csv beside the table, when there)
  std::string areas;  // the area table (empty: Out_area_mapper.csv beside the table, when there)
  int fragment = 0;   // the fragment the input is a file of (0: the combined case)
  // A CSV of results: its bus-number columns and columns of names given (a header's name,
  // or a position from 1); both empty: the input is a case (or a companion file).
  std::vector<std::string> columns;
  std::vector<std::string> nameColumns;
  bool addFragmentColumn = false;  // a CSV of the combined case: a last column of each row's fragment
  std::string as;  // "raw", "dyr" or "seq" (empty: told by the input's extension)
};

struct RestoreOutcome {
  int exitStatus = 0;  // 0: written; 1: nothing was written (`error`)
  std::string error;
  std::size_t numbers = 0;      // bus numbers put back
  std::size_t names = 0;        // names put back
  std::size_t areaNumbers = 0;  // area, zone and owner fields put back
  std::vector<int> unknown;     // numbers the table does not give, kept
  std::vector<std::string> messages;
};

RestoreOutcome restore(const std::string& input, const std::string& output, const RestoreOptions& options);

struct OpfOptions {
  std::string costs;  // the cost-curve template file (required)
  // Empty: the case's own bus numbers are kept; N: the buses are numbered from N on.
  std::optional<int> firstBus;
  std::optional<unsigned> seed;  // the C library's generator seeded first (empty: as it is)
  std::string output;            // empty: the case's stem + ".opf" in the current directory
};

struct OpfOutcome {
  // 0: written, every generator given data; 1: a generator left out for want of a
  // template, or nothing written (`error`).
  int exitStatus = 0;
  std::string error;
  std::string output;  // the file
  bool written = false;
  bool renumbered = false;  // the buses numbered from firstBus (else the case's own numbers)
  int templates = 0;        // cost-curve templates loaded
  int generators = 0;
  int fromTemplates = 0;
  int equivalent = 0;       // given a flat curve
  int withoutTemplate = 0;  // left out: no template of their size class
  int busNotInCase = 0;
  std::vector<std::string> messages;
};

OpfOutcome opf(const std::string& casePath, const OpfOptions& options);

}  // namespace vavuriv
