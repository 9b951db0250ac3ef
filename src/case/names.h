// The names of a case that can tell whose network it is: replacing them by generated
// names that only say what they name (an anonymised conversion), and putting the
// original ones back (a restored case).
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "raw/families.h"

namespace vavuriv {

// What a name names.
enum class NameKind : unsigned char {
  bus,
  area,
  zone,
  owner,
  transformer,
  twoTerminalDc,
  vscDc,
  multiTerminalDc,
  dcBus,  // a DC bus of a multi-terminal DC line
  facts,
  gne,
  text,  // any other identifying text (a column whose role is one): the same text, the same name
};
inline constexpr int kNameKindCount = 12;

struct NameKindRow {
  NameKind kind;
  std::string_view family;  // in the name map and the summary
  std::string_view prefix;  // of a generated name: the prefix and a number
};
inline constexpr std::array<NameKindRow, kNameKindCount> kNameKinds{{
    {NameKind::bus, "bus", "BUS"},
    {NameKind::area, "area", "AREA"},
    {NameKind::zone, "zone", "ZONE"},
    {NameKind::owner, "owner", "OWNER"},
    {NameKind::transformer, "transformer", "T"},
    {NameKind::twoTerminalDc, "two-terminal DC", "DC"},
    {NameKind::vscDc, "VSC DC", "VSC"},
    {NameKind::multiTerminalDc, "multi-terminal DC", "MTDC"},
    {NameKind::dcBus, "multi-terminal DC bus", "DCB"},
    {NameKind::facts, "FACTS device", "FACTS"},
    {NameKind::gne, "GNE device", "GNE"},
    {NameKind::text, "text", "TEXT"},
}};
constexpr const NameKindRow& nameKindRow(NameKind kind) { return kNameKinds[static_cast<std::size_t>(kind)]; }
// The kind whose family text is `family`, or false.
bool nameKindNamed(std::string_view family, NameKind& kind);

// One name replaced in one fragment: a row of the name map.
struct ReplacedName {
  NameKind kind;
  int fragment = 0;      // from 1
  std::string key;       // the record's identity in the original bus numbers ("101 102 0 1")
  std::string original;  // as read, without its quotes
  std::string replaced;  // without its quotes
  bool operator==(const ReplacedName&) const = default;
};

// Every name of a case and each name that refers to another record: a switched shunt's
// RMIDNT names a VSC DC line (MODSW 4) or a FACTS device (MODSW 6), a FACTS device's
// MNAME its master device; then, as texts, every text whose column's role is an
// identifying text (branch and switching device names, substations and their nodes,
// load types...) and the descriptions of the rating sets. `visit(kind, quotedName)`.
void forEachName(RecordLists& records, const std::function<void(NameKind, std::string&)>& visit);

// Replaces the names of the fragments of a conversion, fragment after fragment, by
// generated ones of at most 12 characters: areas, zones and owners 'AREA<n>', 'ZONE<n>',
// 'OWNER<n>' after their own numbers, every other kind its prefix and a number counted
// per kind over the run ('T1', 'T2', ...). A blank name names nothing and stays blank;
// bus names are the reader's 'BUS<n>' already. One element (an identity and its
// original name) has one name in the run: in a joined conversion the copies that
// several fragments hold of it, so that combining them finds one element, and two
// that are not one element (another identity, or the same one under another name)
// never share one. The references by name follow the names they refer to.
class Anonymiser {
 public:
  // joined: the fragments are one network and one element may be in several of them.
  explicit Anonymiser(bool joined) : joined_(joined) {}

  // Replaces the names of fragment `fragment` (from 1). `originalOf` gives the original
  // number of a new bus number, for the keys of the name map; `areaOriginalOf` (when
  // given) the original of a new area, zone or owner number (case/area_plan.h): the
  // generated name follows the number the case holds, the key the original.
  void replaceNames(int fragment, RecordLists& records, const std::function<int(int)>& originalOf,
                    const std::function<int(NameKind, int)>& areaOriginalOf = {});
  // Moves the references by name of fragment `fragment` to the replaced names: its own
  // devices first, then (joined) any fragment's of that name; a name that no device
  // carries is replaced like one, with an empty key. In a joined conversion, after
  // every fragment's names have been replaced.
  void followReferences(int fragment, RecordLists& records);

  // A new edition of an earlier run's case: its name map's rows `earlier` (of every
  // fragment), and `fragmentOf`, the fragment (from 1) of this conversion that an earlier
  // fragment became (0: none). A device, DC bus or reference then takes the name that an
  // earlier row of its kind, fragment (joined: of any fragment matched), key and original
  // name gave, a text the name the earlier rows gave the same text; each earlier name is
  // given to one element at most. Every other element takes the next number of its kind
  // after the largest of the earlier rows (never a name they gave), counted in the order
  // the names are met. Areas, zones, owners and buses are named after their numbers as
  // always. Before the first replaceNames.
  void followEdition(const std::vector<ReplacedName>& earlier, const std::function<int(int)>& fragmentOf);
  // Of the names given (other than after numbers): those an earlier edition gave, and the new ones.
  std::size_t namesKept() const { return namesKept_; }
  std::size_t namesFresh() const { return namesFresh_; }

  const std::vector<ReplacedName>& replaced() const { return rows_; }
  std::vector<ReplacedName> takeReplaced() { return std::move(rows_); }
  // Per kind, the names given.
  const std::array<std::size_t, kNameKindCount>& given() const { return given_; }

 private:
  using Names = std::array<std::unordered_map<std::string, std::string>, kNameKindCount>;
  // Replaces `name` (quoted) by the name of the element `identity` of `kind`.
  // An area, zone or owner is named after `number`.
  void replace(NameKind kind, int fragment, std::string& name, const std::string& identity, std::string key,
               int number = 0);
  // Fragment `fragment`'s (from 1) own names: its original names -> the names given.
  Names& ownNamesOf(int fragment);

  bool joined_;
  std::unordered_set<std::string> givenNames_;  // every quoted name given
  std::vector<ReplacedName> rows_;
  std::array<std::size_t, kNameKindCount> given_{};
  Names byElement_;                  // identity and original name -> the quoted name given
  Names byName_;                     // original name -> the first name given for it
  std::array<std::unordered_set<std::string>, kNameKindCount> numbered_;  // names after own numbers given
  std::vector<Names> ownNames_;      // per fragment: its original names -> the names given
  // A new edition: the names earlier given, by editionKey, in the earlier map's order;
  // the earlier names given again so far; per kind the last number given.
  std::string editionKey(NameKind kind, int fragment, std::string_view key, std::string_view original) const;
  std::array<std::unordered_map<std::string, std::vector<std::string>>, kNameKindCount> earlier_;
  std::array<std::unordered_set<std::string>, kNameKindCount> earlierTaken_;
  std::array<long long, kNameKindCount> counted_{};
  bool followsEdition_ = false;
  std::size_t namesKept_ = 0, namesFresh_ = 0;
};

// A text of the name map as a spreadsheet shows it: one that begins with `=`, `+`, `-`,
// `@`, a tab or a CR (which a spreadsheet takes for a formula) gets a leading apostrophe,
// and so does one that begins with an apostrophe, so that taking exactly one off gives
// the text back (textFromSpreadsheet).
std::string spreadsheetText(std::string_view text);
// A text of the name map as it was before spreadsheetText: one leading apostrophe off.
std::string_view textFromSpreadsheet(std::string_view text);

// The original names of a name map, to put back where a case holds the names given.
class NameRestorer {
 public:
  // `key` and `line` (the row's key, and its line in the map's file) are kept when
  // keepRows() was asked for.
  void add(NameKind kind, int fragment, std::string_view replaced, std::string_view original,
           std::string_view key = {}, long line = 0);
  bool empty() const { return count_ == 0; }
  // Every row added from now on is kept whole, in the map's order (what a new edition
  // gives again: driver/edition.h).
  void keepRows() { keepRows_ = true; }
  struct Row {
    ReplacedName name;
    long line = 0;
  };
  const std::vector<Row>& rows() const { return rows_; }
  // The map holds the bus names alone (a conversion without --anonymise): every other
  // name stays as the case has it.
  void setBusNamesOnly(bool only) { busNamesOnly_ = only; }
  bool busNamesOnly() const { return busNamesOnly_; }

  // The original of the name given `replaced` (without quotes, of any kind: the names
  // given are told apart by their prefixes) in fragment `fragment` (from 1; 0: none
  // known), else in the first fragment the map gives it for. False when the map does
  // not give it.
  bool originalOf(std::string_view replaced, int fragment, std::string& original) const;

  // Puts back the original of every name of `records` that the map gave: that of
  // fragment `fragment` (from 1) where it has one, otherwise that of the first fragment
  // the map gives it for (the combined case holds the first fragment's copy of an
  // element). Of the combined case (fragment 0), which holds the records fragment after
  // fragment: the n-th area, zone or owner record of a name given gets the n-th
  // fragment's original of it (fragments that reuse those numbers), and a DC, FACTS or
  // GNE device whose original another device of its family in the case has already is
  // renamed as a joined conversion's combined case renames it (freshName), the names
  // that refer to it following; each such renaming is described in `renamed`. Returns
  // how many names were put back.
  std::size_t restore(RecordLists& records, int fragment, std::vector<std::string>* renamed = nullptr) const;

 private:
  using Rows = std::vector<std::pair<int, std::string>>;  // (fragment, original name) in the map's order
  const Rows* rowsOf(NameKind kind, std::string_view replaced) const;
  // Per kind: a name given -> its rows.
  std::array<std::unordered_map<std::string, Rows>, kNameKindCount> names_;
  std::size_t count_ = 0;
  bool busNamesOnly_ = false;
  bool keepRows_ = false;
  std::vector<Row> rows_;
};

}  // namespace vavuriv
