// Editions of a shared case: a new conversion that gives every bus an earlier run
// numbered the number it had there, so that studies set up on the last edition apply to
// the next. The earlier run's private files say which fragment was which (the fragment
// table: each fragment's stem and its buses) and what each bus was given.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "case/area_plan.h"
#include "case/names.h"
#include "driver/restore.h"

namespace vavuriv {

// The fragment table, beside the bus-number table: a header line, then one row
// "fragment,stem,buses" per fragment read (its stem as fragmentStem gives it, quoted as a
// CSV field when it holds a comma or a quote; its rows in the bus-number table).
inline constexpr std::string_view kFragmentTableName = "Out_fragments.csv";
inline constexpr std::string_view kFragmentTableHeader = "Input Fragment,Fragment Stem,Buses";

struct FragmentTableRow {
  int fragment = 0;  // from 1
  std::string stem;
  long long buses = 0;
  long line = 0;  // in the table's file
};

// The stem as a field of the fragment table.
std::string fragmentStemField(std::string_view stem);

// Reads the fragment table's text; `path` names it in `why` ("FILE: line 3: ..."): a
// header that is not the table's, a row that is not a fragment number from 1, a stem and
// a count of buses, and a fragment given twice are refused.
bool readFragmentTableText(std::string_view text, const std::string& path, std::vector<FragmentTableRow>& rows,
                           std::string& why);

// What an earlier run left in its private folder, read for a new edition.
struct EarlierEdition {
  std::string folder;
  std::vector<FragmentTableRow> fragments;
  std::vector<BusTableRow> buses;  // the bus-number table's rows
  std::vector<BusTableRow> ties;   // the tie table's (none when there was none)
  std::vector<AreaRow> areas;      // the area table's (none when there was none)
  bool hasAreaTable = false;
  int largest = 0;   // the largest number the earlier run gave a bus or a tie (0: none)
  int smallest = 0;  // the smallest (0: none)
  // Its anonymised name map (readEarlierNames; empty: none read): where, and its rows.
  std::string namesPath;
  std::vector<ReplacedName> names;
};

// The header of an anonymised conversion's name map (the command line writes it).
inline constexpr std::string_view kAnonymisedNameMapHeader = "Family,Input Fragment,Key,Original Name,New Name";

// The first CSV file of `folder` (in the order of their names) whose header is that of an
// anonymised conversion's name map; empty when there is none.
std::string nameMapIn(const std::string& folder);

// Reads the anonymised name map at `path` (readNameMap) into edition.names, after
// readEarlierEdition. False with `why` (naming the file, and the line at fault) when it is
// not a name map, is a plain conversion's (bus names alone: nothing to give again), or is
// not of the run whose tables the edition holds: a fragment the fragment table does not
// list, or a bus whose name follows another number than the bus-number table gives it.
bool readEarlierNames(const std::string& path, EarlierEdition& edition, std::string& why);

// Reads the private files of an earlier run in `folder`: Out_global_mapper.csv and
// Out_fragments.csv (both needed), and Out_tie_mapper.csv and Out_area_mapper.csv when
// they are there. False with `why` (naming the file, and the line where a row is at
// fault) when one needed is missing or unreadable, is not what its name says, or when
// the fragment table and the bus-number table do not agree (a fragment of the table
// that the fragment table does not list, or another count of buses).
bool readEarlierEdition(const std::string& folder, EarlierEdition& edition, std::string& why);

// How a conversion followed an earlier edition, fragment by fragment.
struct EditionFragment {
  int fragment = 0;         // this run's, from 1
  int earlierFragment = 0;  // the earlier run's fragment of the same stem (0: none: a new fragment)
  std::size_t kept = 0;     // buses that kept their numbers
  std::size_t fresh = 0;    // buses the earlier edition did not number (new numbers)
  std::size_t gone = 0;     // buses of the earlier fragment that this one no longer holds
};
struct EditionCounts {
  std::string folder;  // where the earlier edition's files were
  std::vector<EditionFragment> fragments;
  // Earlier fragments whose stem no fragment of this run has: their numbers and stems.
  std::vector<FragmentTableRow> goneFragments;
  std::size_t kept = 0, fresh = 0, gone = 0;  // in all
  int largestKept = 0;  // the largest number of the earlier edition (the new ones follow it)
  // Anonymised: the earlier name map the names were given from (empty: none, every name
  // generated afresh), and of the names not given after numbers, those it gave again and
  // the new ones.
  std::string namesPath;
  std::size_t namesKept = 0, namesFresh = 0;
};

}  // namespace vavuriv
