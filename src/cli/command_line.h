// The command line of the host: `vavuriv convert [-o DIR] [--name-map FILE] [--quiet]
// [...] FRAGMENT...`, `vavuriv opf --costs FILE [--first-bus N] [--seed S] [-o OUT]
// CASE.raw`, `vavuriv restore --map TABLE [--names NAMEMAP] [--fragment K] [--column C]...
// FILE -o OUT`, `vavuriv --help` and `vavuriv --version`.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "driver/companions.h"

namespace vavuriv::cli {

struct ConvertRequest {
  std::string outputDir;  // empty: the current directory
  std::string nameMap;    // empty: no name map
  bool quiet = false;
  bool complete = false;  // every section and column, reals that read back exactly
  bool join = false;      // the fragments are one network with one numbering plan
  bool strict = false;    // unresolved references and join conflicts fail the run
  int firstBus = 10000;   // the first new bus number
  bool anonymise = false; // every identifying name replaced by a generated one
  // Areas, zones and owners numbered anew per fragment: --renumber-areas, or --anonymise
  // without --keep-area-numbers (settled when parsed).
  bool renumberAreasFlag = false;
  bool keepAreaNumbers = false;
  bool renumberAreas = false;
  std::string privateDir; // the folder of the table and the name map (empty: the output folder)
  bool keepBusOrder = false;  // anonymised: the buses numbered in file order (no secret order)
  std::string seedFile;       // anonymised: the secret order's seed from this file (empty: drawn)
  std::string numbersFrom;    // a new edition: the folder of an earlier run's private files (empty: none)
  std::string namesFrom;      // a new edition, anonymised: the earlier name map (empty: the one in numbersFrom)
  // The RAW version of the fragments whose header does not tell it: "N" for every
  // fragment, "K=N" for fragment K (from 1); parsed into inputVersions.
  std::vector<std::string> inputVersionArgs;
  std::vector<int> inputVersions;  // by fragment; 0: its header's
  int outputVersion = 33;          // 33 or 35
  // The fragments' dynamics and sequence files: "FILE" (paired by stem) or "K=FILE";
  // parsed into companions.
  std::vector<std::string> dyrArgs;
  std::vector<std::string> seqArgs;
  std::vector<CompanionInput> companions;
  bool keepUnknownModels = false;  // anonymised: dynamics models not known written as they are
  std::vector<std::string> fragments;
  std::string json;  // the JSON summary's file ("-": standard output; empty: none)
};

struct RestoreRequest {
  std::string map;     // the bus-number table
  std::string names;   // the name map (empty: names stay)
  std::string ties;    // the tie table (empty: Out_tie_mapper.csv beside the table, when there)
  // The area table (empty: Out_area_mapper.csv beside the bus-number table, when there).
  std::string areas;
  int fragment = 0;    // the fragment the file is of (0: the combined case)
  std::vector<std::string> columns;  // a CSV's bus-number columns (both empty: a RAW case)
  std::vector<std::string> nameColumns;  // a CSV's columns of names given (with names)
  bool addFragmentColumn = false;        // a CSV of the combined case: a last column of each row's fragment
  std::string input;
  std::string output;
  std::string as;  // "raw", "dyr", "seq" (empty: told by the input's extension)
  std::string json;  // the JSON summary's file ("-": standard output; empty: none)
};

struct OpfRequest {
  std::string casePath;
  std::string costs;              // the cost-curve template file (exists when parsed)
  int firstBus = 0;               // the first new bus number (0: the case keeps its own numbers)
  std::optional<unsigned> seed;   // empty: the C library's generator is left unseeded
  std::string output;             // empty: the case's stem + ".opf" in the current directory
  std::string json;               // the JSON summary's file ("-": standard output; empty: none)
};

struct ParsedCommandLine {
  // The command asked for, at most one of them; none when the process is to end at once
  // with `exitStatus` (after help, the version, or a usage error, whose message is
  // already printed).
  std::optional<ConvertRequest> convert;
  std::optional<OpfRequest> opf;
  std::optional<RestoreRequest> restore;
  int exitStatus = 0;
};

ParsedCommandLine parseCommandLine(int argc, char** argv);

}  // namespace vavuriv::cli
