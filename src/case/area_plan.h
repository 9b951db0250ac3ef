// Area, zone and owner numbers of their own for every fragment (a conversion that
// renumbers them), the table that keeps the originals, putting them back, and, when
// they are kept, the numbers that fragments share with different records.
//
// Every field whose column's role is area, zone or owner, in every family and line
// (FamilyDescriptor::forEachNumber), is a number of the plan: a column given one of
// those roles is renumbered and restored without more.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "raw/companion.h"
#include "raw/families.h"

namespace vavuriv {

enum class AreaKind : unsigned char { area, zone, owner };
// The same numberings as a companion file names them (raw/companion.h).
constexpr AreaKind areaKindOf(Subsystem s) { return static_cast<AreaKind>(s); }
constexpr Subsystem subsystemOf(AreaKind k) { return static_cast<Subsystem>(k); }
static_assert(areaKindOf(Subsystem::zone) == AreaKind::zone && areaKindOf(Subsystem::owner) == AreaKind::owner);
inline constexpr std::size_t kAreaKindCount = 3;

struct AreaKindRow {
  AreaKind kind;
  Role role;
  std::string_view name;    // in the table: "area"
  std::string_view plural;  // in messages: "areas"
};
inline constexpr std::array<AreaKindRow, kAreaKindCount> kAreaKinds{{
    {AreaKind::area, Role::area, "area", "areas"},
    {AreaKind::zone, Role::zone, "zone", "zones"},
    {AreaKind::owner, Role::owner, "owner", "owners"},
}};
constexpr const AreaKindRow& areaKindRow(AreaKind kind) { return kAreaKinds[static_cast<std::size_t>(kind)]; }
// The kind named `name` ("area", "zone", "owner"), or false.
bool areaKindNamed(std::string_view name, AreaKind& kind);

// The numbers a plan gives: 1 to 9999, as PSS/E numbers areas, zones and owners.
inline constexpr int kLargestAreaNumber = 9999;

// The area table, beside the bus-number table: its name and header line, then a row per
// number of each fragment (fragment, kind, original, new number).
inline constexpr std::string_view kAreaTableName = "Out_area_mapper.csv";
inline constexpr std::string_view kAreaTableHeader = "Input Fragment, Kind, Original Number, New Assigned Number";

// One number of one fragment: a row of the area table.
struct AreaRow {
  int fragment = 0;  // from 1
  AreaKind kind = AreaKind::area;
  int original = 0;
  int renumbered = 0;
  bool operator==(const AreaRow&) const = default;
};

// Calls `visit(kind, number)` for every area, zone and owner field of `records`.
void forEachAreaNumber(RecordLists& records, const std::function<void(AreaKind, int&)>& visit);

// Gives the numbers of each fragment, fragment after fragment. A fragment's numbers of a
// kind (those above 0: 0 names none) take the next numbers of that kind in ascending order
// of the originals; joined fragments are one numbering plan: a number that an earlier
// fragment has keeps the number it was given there.
class AreaPlan {
 public:
  explicit AreaPlan(bool joined) : joined_(joined) {}

  // Renumbers every area, zone and owner field of fragment `fragment` (from 1). False,
  // with `why` and nothing changed, when a kind would need a number beyond 9999.
  bool renumber(int fragment, RecordLists& records, std::string& why);
  // A new edition of an earlier run (driver/edition.h): fragment `fragment` (from 1)
  // gives the originals of `rows` (the earlier fragment's rows of the area table) the
  // numbers they had; joined, every fragment does. Called before that fragment.
  void keepNumbers(int fragment, const std::vector<AreaRow>& rows);
  // The numbers not kept follow the largest of their kind in `rows` (the earlier table).
  void numberAfter(const std::vector<AreaRow>& rows);
  // The rows given so far: per fragment, per kind, ascending originals.
  const std::vector<AreaRow>& rows() const { return rows_; }
  std::vector<AreaRow> takeRows() { return std::move(rows_); }

 private:
  bool joined_;
  std::array<int, kAreaKindCount> next_{1, 1, 1};
  std::array<std::map<int, int>, kAreaKindCount> plan_;  // joined: original -> new
  std::map<int, std::array<std::map<int, int>, kAreaKindCount>> kept_;  // per fragment: original -> new
  std::vector<AreaRow> rows_;
};

// Puts the original numbers of `rows` back into every area, zone and owner field of
// `records`: fragment `fragment`'s rows (from 1), or (0, the combined case) every row,
// each new number being one original there. Numbers the rows do not give stay, listed
// per kind in `unknown` (ascending, each once). Returns the fields put back.
std::size_t restoreAreaNumbers(RecordLists& records, const std::vector<AreaRow>& rows, int fragment,
                               std::array<std::vector<int>, kAreaKindCount>& unknown);

// The area, zone and owner records of the fragments of a conversion that keeps their
// numbers: the numbers that several fragments give records that differ (in a name or any
// other field; an area's slack bus compared by its original number), which readers of
// the combined case take for one area.
class SharedAreaRecords {
 public:
  // Fragment `fragment`'s records; `originalOf` gives the original of a new bus number.
  void add(int fragment, const RecordLists& records, const std::function<int(int)>& originalOf);
  // Per kind, the numbers shared with different records, ascending.
  std::array<std::vector<int>, kAreaKindCount> differing() const;

 private:
  std::map<int, Area> areas_;  // the first record of each number (slack bus original)
  std::map<int, Zone> zones_;
  std::map<int, Owner> owners_;
  std::array<std::map<int, bool>, kAreaKindCount> differ_;
  std::array<std::map<int, int>, kAreaKindCount> fragmentOf_;  // the fragment of each first record
};

}  // namespace vavuriv
