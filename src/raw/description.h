// What every column of every record family is: its RAW name, its role, and the RAW
// versions that hold it. The versions read are 30 to 35; a version is data: each
// column says in which versions it stands (a column that moved between versions is a
// row at each of its places), and each version lists its sections (raw/families.h).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vavuriv {

inline constexpr int kFirstRawVersion = 30;
inline constexpr int kLastRawVersion = 35;
inline constexpr int kRawVersionCount = kLastRawVersion - kFirstRawVersion + 1;
// The version every output is written in unless another is asked for.
inline constexpr int kDefaultOutputVersion = 33;

constexpr bool isReadVersion(int v) { return v >= kFirstRawVersion && v <= kLastRawVersion; }
constexpr int versionIndex(int v) { return v - kFirstRawVersion; }

// A set of versions, one bit each (bit 0: version 30).
using Versions = std::uint8_t;
constexpr Versions between(int first, int last) {
  Versions s = 0;
  for (int v = first; v <= last; ++v) s = static_cast<Versions>(s | (1u << versionIndex(v)));
  return s;
}
constexpr Versions only(int v) { return between(v, v); }
constexpr Versions from(int v) { return between(v, kLastRawVersion); }
constexpr Versions upTo(int v) { return between(kFirstRawVersion, v); }
inline constexpr Versions kAllVersions = between(kFirstRawVersion, kLastRawVersion);
constexpr bool holds(Versions s, int v) { return isReadVersion(v) && (s & (1u << versionIndex(v))) != 0; }

// What a column is to the conversion. Joining, islands, naming and restoring follow
// from these; a table may leave none undecided (a test walks every table).
enum class Role : std::uint8_t {
  undecided,
  data,             // a value of the element: impedances, ratings, limits, control modes
  ownBus,           // the bus the record belongs to (the bus record's own number: the bus)
  terminal,         // another bus the element connects to its own (a branch's other end);
                    // its sign may tell the metered end. 0: none
  busReference,     // another bus it names without connecting it; 0: none, or the record's own bus
  signedBus,        // a bus reference whose sign means something (a metered end, a controlled side)
  identifier,       // a circuit or device identifier (CKT, ID): tells parallel elements apart
  identifyingText,  // a name that can tell whose network it is: replaced when anonymised
  nameReference,    // the name of another record (RMIDNT, MNAME): follows that record's name
  status,           // in service or not
  node,             // a node number of a substation: not a bus, kept as it is
  dcBus,            // a DC-side bus number of its own line: not renumbered
  tableNumber,      // the number of an impedance correction table
  area,
  zone,
  owner,
  count,            // how many of something follow (written from the lists)
};

// Visits a text member of a record (quoted, as stored).
using TextVisitor = std::function<void(std::string&)>;
// Visits an integer member of a record (an area, zone or owner number).
using NumberVisitor = std::function<void(int&)>;

// What makes a record one element, as the roles of its first line's columns tell: its
// own numbers (the leading area, zone, owner or table numbers, and numbers that are
// identifiers), its ends (its own bus and the buses it connects or names with a sign,
// magnitudes, 0s left out) and its identifiers (circuits and ids, quoted). Copies of one
// element in several fragments have the same numbers and identifiers and the same ends,
// in the same order or another.
struct Identity {
  std::array<int, 4> numbers{};
  std::uint8_t numberCount = 0;
  std::array<int, 3> ends{};
  std::uint8_t endCount = 0;
  std::array<std::string_view, 2> ids{};
  std::uint8_t idCount = 0;
};

// Where the buses an element in service connects go (the islands of a case): `join` of
// two bus numbers. DC lines connect their converters' buses only when `dcLinesConnect`.
struct BusJoiner {
  void* sets = nullptr;
  void (*join)(void* sets, int a, int b) = nullptr;
  bool dcLinesConnect = false;
  void operator()(int a, int b) const { join(sets, a, b); }
};

// A column as the description tells it, without the record it belongs to.
struct ColumnInfo {
  std::string name;        // its RAW name in the versions that hold it
  Role role = Role::undecided;
  Versions versions = kAllVersions;
  bool completeOnly = false;      // carried by the complete form only
  bool initializerIsDefault = true;  // the record's member starts at the column's default
  bool text = false;               // a text (written between quotes)
  // Its member is read in every version, here or at another row (a column renamed or
  // moved between versions): only a member some version lacks relies on its initializer.
  bool readInEveryVersion = true;
};

// One line of a record (or one repeated group of a line) and its columns, in order.
struct LineDescription {
  std::string line;  // "line 1", "winding 2", "converter": as messages name it
  std::vector<ColumnInfo> columns;
};

// The columns of `line` that version `v` holds, in order.
std::vector<const ColumnInfo*> columnsIn(const LineDescription& line, int v);

}  // namespace vavuriv
