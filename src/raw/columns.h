// Column tables: one table per record line describes its columns in RAW order — the
// record member, how the field converts, and the RAW format's default for a column
// that the line omits. One reader (readColumns) and one writer (writeColumns) serve
// every family; only what is irregular (bus numbering and naming, the load's last
// column, the windings of a transformer, the variable tails) is written out by hand.
// Columns that the standard form does not carry (a generator's second to fourth owners,
// say) are rows too, marked as the complete form's: the standard form neither stores
// nor writes them, and those whose data is worth a count say when a field holds data.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "raw/description.h"
#include "raw/reader.h"
#include "raw/tokenizer.h"
#include "util/line_writer.h"
#include "util/numbers.h"
#include "util/text.h"

namespace vavuriv {

enum class Conv : unsigned char {
  integer,
  real,
  text,           // stored between single quotes
  replacedText,   // as text, kept as read without a check: the reader replaces it (a bus name)
  bus,            // integer, moved to the new numbering
  busUnlessZero,  // integer, moved unless 0 (0 names the record's own bus, or none)
  controlledBus,  // as busUnlessZero; a negative number moves its magnitude, keeps its sign
  passedOver,     // the standard form's for a column of the complete form: neither stored nor written
};

// When the field of a column of the complete form counts, in the standard form, as data
// that is lost.
enum class DroppedData : unsigned char {
  notCounted,
  nonZero,   // an integer other than 0
  notOne,    // a real other than 1.0
  nonBlank,  // a text with anything but blanks and tabs
};

enum class Default : unsigned char {
  value,          // the column's fixed default
  busArea,        // area, zone, owner of the record's bus (1 when it is not in the file)
  busZone,
  busOwner,
  caseSbase,      // SBASE of the case being read
  windingBaseKv,  // 1.0, or when CW is 2 the base voltage of the winding's bus
};

template <class R>
struct Column {
  Conv conv;
  int R::*ip = nullptr;
  double R::*dp = nullptr;
  std::string R::*sp = nullptr;
  Default dflt = Default::value;
  double number = 0.0;         // default of a numeric column; winding (1..3) for windingBaseKv
  std::string_view text = {};  // default of a text column, without quotes
  DroppedData dropped = DroppedData::notCounted;  // for a column of the complete form
  // The conversion in the standard form: `conv`, or passedOver for a column that only
  // the complete form reads and writes.
  Conv standard = conv;
  std::string_view name = {};  // the RAW name ("RATE1", "CONT1")
  Role role = Role::undecided;
  Versions versions = kAllVersions;  // the versions whose lines hold it here

  constexpr bool completeOnly() const { return standard == Conv::passedOver; }
  constexpr bool sameMember(const Column& o) const { return ip == o.ip && dp == o.dp && sp == o.sp; }
  // The conversion member of a form: read once per line, so that a column costs one
  // switch in either form.
  static constexpr Conv Column::*conversionIn(bool complete) { return complete ? &Column::conv : &Column::standard; }
};

// A column that only the complete form reads and writes; in the standard form its field
// counts as lost data by `counted`.
template <class R>
constexpr Column<R> completeOnly(Column<R> c, DroppedData counted = DroppedData::notCounted) {
  c.standard = Conv::passedOver;
  c.dropped = counted;
  return c;
}
// A column that stands here only in the versions `v`.
template <class R>
constexpr Column<R> in(Versions v, Column<R> c) {
  c.versions = v;
  return c;
}

template <class R>
constexpr Column<R> integer(std::string_view name, int R::*m, int d, Role role, Default k = Default::value) {
  Column<R> c{Conv::integer, m, nullptr, nullptr, k, static_cast<double>(d), {}, DroppedData::notCounted};
  c.name = name;
  c.role = role;
  return c;
}
template <class R>
constexpr Column<R> real(std::string_view name, double R::*m, double d, Default k = Default::value) {
  Column<R> c{Conv::real, nullptr, m, nullptr, k, d, {}, DroppedData::notCounted};
  c.name = name;
  c.role = Role::data;
  return c;
}
// A text the reader replaces (a bus name), kept as read without a check.
template <class R>
constexpr Column<R> replacedText(std::string_view name, std::string R::*m) {
  Column<R> c{Conv::replacedText, nullptr, nullptr, m, Default::value, 0.0, {}, DroppedData::notCounted};
  c.name = name;
  c.role = Role::identifyingText;
  return c;
}
template <class R>
constexpr Column<R> text(std::string_view name, std::string R::*m, std::string_view d, Role role) {
  Column<R> c{Conv::text, nullptr, nullptr, m, Default::value, 0.0, d, DroppedData::notCounted};
  c.name = name;
  c.role = role;
  return c;
}
// A bus-number column; the first column of a record has no default.
template <class R>
constexpr Column<R> busNumber(std::string_view name, int R::*m, Role role, Conv conv = Conv::bus) {
  Column<R> c{conv, m, nullptr, nullptr, Default::value, 0.0, {}, DroppedData::notCounted};
  c.name = name;
  c.role = role;
  return c;
}
template <class R>
constexpr Column<R> windingRatio(std::string_view name, double R::*m, int winding) {
  Column<R> c{Conv::real, nullptr, m, nullptr, Default::windingBaseKv, static_cast<double>(winding), {},
              DroppedData::notCounted};
  c.name = name;
  c.role = Role::data;
  return c;
}

inline std::string quoted(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q.push_back('\'');
  q.append(s);
  q.push_back('\'');
  return q;
}

// A line's columns in every version: all of them as the table lists them (a column that
// moved between versions is a row at each place), and per version the rows that stand
// in that version's lines, in order, with the spans each form reads and writes.
template <class R, std::size_t N>
struct ColumnTable {
  using Record = R;
  std::array<Column<R>, N> all{};
  std::array<std::array<Column<R>, N>, kRawVersionCount> at{};
  std::array<std::uint8_t, kRawVersionCount> size{};
  std::array<std::uint8_t, kRawVersionCount> readStandard{};   // without the trailing complete-only ones not counted
  std::array<std::uint8_t, kRawVersionCount> writeStandard{};  // without the trailing complete-only ones
  // The columns of each version's line (bit k: at[v][k]) whose member no column of
  // version 33 holds: what a version 33 output cannot carry.
  std::array<std::uint64_t, kRawVersionCount> notIn33{};
  // By role, the columns (of `all`, each member once) that make a record one element and
  // that connect its buses (raw/description.h), and its first status column (N: none).
  struct Picked {
    std::array<std::uint8_t, 4> at{};
    std::uint8_t count = 0;
    constexpr void add(std::size_t k) {
      if (count < at.size()) at[count++] = static_cast<std::uint8_t>(k);
    }
  };
  Picked idNumbers, idEnds, idTexts, connected;
  std::size_t status = N;

  static constexpr std::size_t kColumns = N;
  constexpr std::span<const Column<R>> columns(int v) const {
    const std::size_t k = static_cast<std::size_t>(versionIndex(v));
    return std::span<const Column<R>>(at[k]).first(size[k]);
  }
  constexpr std::span<const Column<R>> read(int v, bool complete) const {
    const std::size_t k = static_cast<std::size_t>(versionIndex(v));
    return std::span<const Column<R>>(at[k]).first(complete ? size[k] : readStandard[k]);
  }
  constexpr std::span<const Column<R>> write(int v, bool complete) const {
    const std::size_t k = static_cast<std::size_t>(versionIndex(v));
    return std::span<const Column<R>>(at[k]).first(complete ? size[k] : writeStandard[k]);
  }
};

template <class R, std::size_t N>
constexpr ColumnTable<R, N> tableOf(const std::array<Column<R>, N>& cols) {
  static_assert(N <= 64, "a line has at most 64 columns");
  ColumnTable<R, N> t{};
  t.all = cols;
  for (int v = kFirstRawVersion; v <= kLastRawVersion; ++v) {
    const std::size_t k = static_cast<std::size_t>(versionIndex(v));
    std::size_t n = 0;
    for (const Column<R>& c : cols)
      if (holds(c.versions, v)) t.at[k][n++] = c;
    t.size[k] = static_cast<std::uint8_t>(n);
    std::size_t w = n;
    while (w > 0 && t.at[k][w - 1].completeOnly()) --w;
    t.writeStandard[k] = static_cast<std::uint8_t>(w);
    std::size_t r = n;
    while (r > 0 && t.at[k][r - 1].completeOnly() && t.at[k][r - 1].dropped == DroppedData::notCounted) --r;
    t.readStandard[k] = static_cast<std::uint8_t>(r);
    for (std::size_t j = 0; j < n; ++j) {
      bool in33 = false;
      for (const Column<R>& c : cols)
        if (holds(c.versions, 33) && c.sameMember(t.at[k][j])) in33 = true;
      if (!in33) t.notIn33[k] |= std::uint64_t{1} << j;
    }
  }
  bool leading = true;  // in the run of the record's own numbers at the start of the line
  for (std::size_t k = 0; k < N; ++k) {
    const Column<R>& c = cols[k];
    bool earlier = false;  // a column renamed or moved between versions: one member
    for (std::size_t j = 0; j < k; ++j) earlier = earlier || cols[j].sameMember(c);
    const Role r = c.role;
    const bool ownNumber = r == Role::area || r == Role::zone || r == Role::owner || r == Role::tableNumber;
    if (!ownNumber) leading = false;
    if (earlier) continue;
    if (c.ip != nullptr && ((ownNumber && leading) || r == Role::identifier)) t.idNumbers.add(k);
    if (c.ip != nullptr && (r == Role::ownBus || r == Role::terminal || r == Role::signedBus)) t.idEnds.add(k);
    if (c.sp != nullptr && r == Role::identifier) t.idTexts.add(k);
    if (c.ip != nullptr && (r == Role::ownBus || r == Role::terminal)) t.connected.add(k);
    if (c.ip != nullptr && r == Role::status && t.status == N) t.status = k;
  }
  return t;
}

// Visits the members of `rec` that `member` of a column points to (its text or its
// integer) whose column in `t` has role `role`, each once.
template <class R, std::size_t N, class P, class Visit>
void visitMembers(R& rec, const ColumnTable<R, N>& t, Role role, P Column<R>::*member, const Visit& visit) {
  for (std::size_t k = 0; k < N; ++k) {
    const Column<R>& c = t.all[k];
    const P p = c.*member;
    if (p == nullptr || c.role != role) continue;
    bool earlier = false;  // a column renamed or moved between versions: one member
    for (std::size_t j = 0; j < k; ++j) earlier = earlier || t.all[j].*member == p;
    if (!earlier) visit(rec.*p);
  }
}

// Visits the text members of `rec` whose column in `t` has role `role`, each once.
template <class R, std::size_t N>
void visitTexts(R& rec, const ColumnTable<R, N>& t, Role role, const TextVisitor& visit) {
  visitMembers(rec, t, role, &Column<R>::sp, visit);
}

// Visits the integer members of `rec` whose column in `t` has role `role`, each once.
template <class R, std::size_t N>
void visitNumbers(R& rec, const ColumnTable<R, N>& t, Role role, const NumberVisitor& visit) {
  visitMembers(rec, t, role, &Column<R>::ip, visit);
}

// The magnitude of a bus number (a negative one names a metered end or a side).
constexpr int busOf(int b) { return b == INT_MIN ? b : b < 0 ? -b : b; }

// The identity of a record of one line (raw/description.h).
template <class R, std::size_t N>
void identityOf(const R& rec, const ColumnTable<R, N>& t, Identity& id) {
  for (std::size_t k = 0; k < t.idNumbers.count; ++k) id.numbers[id.numberCount++] = rec.*t.all[t.idNumbers.at[k]].ip;
  for (std::size_t k = 0; k < t.idEnds.count && id.endCount < id.ends.size(); ++k)
    if (const int b = rec.*t.all[t.idEnds.at[k]].ip; b != 0) id.ends[id.endCount++] = busOf(b);
  for (std::size_t k = 0; k < t.idTexts.count && id.idCount < id.ids.size(); ++k)
    id.ids[id.idCount++] = rec.*t.all[t.idTexts.at[k]].sp;
}

// The buses an element of one line connects: its own bus and its terminals, joined when
// its first status column is not 0 (none: always).
template <class R, std::size_t N>
void connectElement(const R& rec, const ColumnTable<R, N>& t, const BusJoiner& join) {
  if (t.connected.count < 2 || (t.status < N && rec.*t.all[t.status].ip == 0)) return;
  const int first = busOf(rec.*t.all[t.connected.at[0]].ip);
  for (std::size_t k = 1; k < t.connected.count; ++k)
    if (const int b = rec.*t.all[t.connected.at[k]].ip; b != 0) join(first, busOf(b));
}

// The description of a table's columns (raw/description.h).
template <class R, std::size_t N>
LineDescription describe(std::string line, const ColumnTable<R, N>& t) {
  LineDescription d{std::move(line), {}};
  const R initial{};
  for (const Column<R>& c : t.all) {
    ColumnInfo info{std::string(c.name), c.role, c.versions, c.completeOnly(), true, c.sp != nullptr};
    Versions member = 0;
    for (const Column<R>& o : t.all)
      if (o.sameMember(c)) member = static_cast<Versions>(member | o.versions);
    info.readInEveryVersion = member == kAllVersions;
    if (c.dflt == Default::value) {
      if (c.ip != nullptr && c.conv == Conv::integer) info.initializerIsDefault = initial.*c.ip == static_cast<int>(c.number);
      if (c.dp != nullptr) info.initializerIsDefault = initial.*c.dp == c.number;
      if (c.sp != nullptr && c.conv == Conv::text) {
        const std::string& s = initial.*c.sp;
        info.initializerIsDefault = s == vavuriv::quoted(c.text);
      }
    }
    d.columns.push_back(std::move(info));
  }
  return d;
}


// RAW text has no escapes that other readers know. A text is written between quotes as
// it stands, so a quote, a line feed or a carriage return in it cannot be carried, and
// neither can a backslash that would read back as the start of an escape (before a
// backslash, a quote, a comma or an n, or last, before the closing quote). A backslash
// is carried when the text also holds a malformed escape (a backslash before any other
// character): the reader then takes the whole line's backslashes as they stand. The
// characters that cannot be carried are written as blanks.

// Whether `inside` (a text without its quotes) may need blanks.
inline bool textMayNeedBlanks(std::string_view inside) {
  static constexpr auto kMayNeed = [] {
    std::array<bool, 256> t{};
    for (const unsigned char c : {'\'', '\\', '\n', '\r'}) t[c] = true;
    return t;
  }();
  for (const char c : inside)
    if (kMayNeed[static_cast<unsigned char>(c)]) return true;
  return false;
}

// `inside` with blanks for the characters RAW text cannot carry; a text without them,
// and one with blanks already, is given back as it is.
inline std::string textWithBlanks(std::string_view inside) {
  std::string t(inside);
  for (char& c : t)
    if (c == '\'' || c == '\n' || c == '\r') c = ' ';
  const auto escapes = [](char c) { return c == '\\' || c == '\'' || c == ',' || c == 'n'; };
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k] != '\\') continue;
    if (k + 1 < t.size() && !escapes(t[k + 1])) return t;  // a malformed escape: carried as it stands
    ++k;  // the character the escape takes
  }
  for (std::size_t k = 0; k < t.size(); ++k)
    if (t[k] == '\\' && (k + 1 == t.size() || escapes(t[k + 1]))) t[k] = ' ';
  return t;
}

// What a default may need to know about the record being read.
struct RowContext {
  ReadContext& read;
  Family family;
  int ownBus = 0;  // original number of the record's bus, for busArea/busZone/busOwner
  int cw = 1;      // CW of the transformer being read, for windingBaseKv

  bool complete() const { return read.form() == CaseForm::complete; }

  void reorder(int& number) { read.reorder(number, family); }
  // The original number of the bus a quoted bus field names (its extended name).
  [[gnu::cold, gnu::noinline]] int busByName(const FieldList& f, std::size_t at, std::string_view column) {
    return read.busByName(f.text(at), family, column);
  }
  // A text column's value, quoted: with blanks, after a warning, for the characters
  // RAW text cannot carry.
  std::string text(const FieldList& f, std::size_t at) {
    const std::string_view t = f.text(at);
    // Only an escape (or a line read without escapes) gives a quote, a line feed or a
    // backslash; a carriage return stands in the line.
    if (!f.escaped() && std::memchr(t.data(), '\r', t.size()) == nullptr) [[likely]]
      return vavuriv::quoted(t);
    return textWithWarning(t);
  }
  std::string textWithWarning(std::string_view t) {
    const std::string blanked = textWithBlanks(t);
    if (blanked != t) {
      std::string shown;
      for (const char c : t) {
        if (c == '\n') shown += "\\n";
        else if (c == '\r') shown += "\\r";
        else shown += c;
      }
      read.warn(WarningKind::unwritableText,
                "text '" + shown + "' holds characters RAW text cannot carry; written with blanks for them");
    }
    return vavuriv::quoted(blanked);
  }
  int busDefault(Default d) const {
    const Bus* b = read.busByOriginalNumber(ownBus);
    if (b == nullptr) return 1;
    return d == Default::busArea ? b->area : d == Default::busZone ? b->zone : b->owner;
  }
  double numericDefault(Default d, double number) const {
    switch (d) {
      case Default::value: return number;
      case Default::busArea:
      case Default::busZone:
      case Default::busOwner: return busDefault(d);
      case Default::caseSbase: return read.caseSbase();
      case Default::windingBaseKv: {
        if (cw != 2) return 1.0;
        const Bus* b = read.busByOriginalNumber(read.recordBuses()[static_cast<int>(number) - 1]);
        return b == nullptr ? 1.0 : b->baskv;
      }
    }
    return number;
  }
};

// Whether the field of a column that the standard form does not carry holds data worth a count.
inline bool holdsDroppedData(DroppedData rule, const FieldList& f, std::size_t at) {
  switch (rule) {
    case DroppedData::notCounted: return false;
    case DroppedData::nonZero: return toInt(f.cstr(at)) != 0;
    case DroppedData::notOne: return toDouble(f.cstr(at)) != 1.0;
    case DroppedData::nonBlank: return f.text(at).find_first_not_of(" \t") != std::string_view::npos;
  }
  return false;
}

// Whether field `at` is blank: nothing but blanks and tabs between its separators, and
// no quotes (a quoted '' is an empty text, not a blank field).
// Asked only of a field that read 0. Its last character tells at once the fields that
// hold a number (" 0.000"): a blank one is empty or ends in a blank.
inline bool blankField(const FieldList& f, std::size_t at) {
  const std::size_t n = f.length(at);
  const char* p = f.cstr(at);  // NUL-terminated
  if (n != 0 && p[n - 1] != ' ' && p[n - 1] != '\t') [[likely]]
    return false;
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0' && !f.quoted(at);
}

// Column `c` of `rec` at its default.
template <class R>
void setDefault(R& rec, const Column<R>& c, RowContext& ctx) {
  if (c.conv == Conv::text || c.conv == Conv::replacedText) {
    rec.*c.sp = vavuriv::quoted(c.text);
  } else if (c.conv == Conv::real) {
    rec.*c.dp = ctx.numericDefault(c.dflt, c.number);
  } else {
    rec.*c.ip = static_cast<int>(ctx.numericDefault(c.dflt, c.number));
  }
}

// A blank field of column `c`: in the complete form the column's default, in the
// standard form 0 as read, counted.
template <class R>
[[gnu::cold, gnu::noinline]] void onBlank(R& rec, const Column<R>& c, RowContext& ctx) {
  if (ctx.complete()) {
    setDefault(rec, c, ctx);
  } else {
    ctx.read.countBlankField();
  }
}

// Field `first + k` of the line goes into column k; a column beyond the line's last
// field takes its default. Defaults are values: they are never renumbered. In the
// standard form the complete form's columns are passed over. A blank field reads 0 in
// the standard form (counted) and takes its column's default in the complete form.
// Returns whether a column the standard form passes over held data.
template <class R>
bool readColumns(R& rec, std::span<const Column<R>> cols, const FieldList& f, RowContext& ctx,
                 std::size_t first = 0) {
  bool droppedData = false;
  const Conv Column<R>::*conversion = Column<R>::conversionIn(ctx.complete());
  for (std::size_t k = 0; k < cols.size(); ++k) {
    const Column<R>& c = cols[k];
    const std::size_t at = first + k;
    if (at < f.size()) {
      switch (c.*conversion) {
        case Conv::passedOver:
          if (holdsDroppedData(c.dropped, f, at)) droppedData = true;
          break;
        case Conv::integer:
          rec.*c.ip = toInt(f.cstr(at));
          if (rec.*c.ip == 0 && blankField(f, at)) [[unlikely]] onBlank(rec, c, ctx);
          break;
        case Conv::real:
          rec.*c.dp = toDouble(f.cstr(at), f.length(at));
          if (rec.*c.dp == 0.0 && blankField(f, at)) [[unlikely]] onBlank(rec, c, ctx);
          break;
        case Conv::text:
          rec.*c.sp = ctx.text(f, at);
          if ((rec.*c.sp).size() == 2 && blankField(f, at)) [[unlikely]] onBlank(rec, c, ctx);
          break;
        case Conv::replacedText: rec.*c.sp = vavuriv::quoted(f.text(at)); break;
        case Conv::bus: {
          int v = toInt(f.cstr(at));
          if (v == 0 && f.quoted(at)) [[unlikely]] v = ctx.busByName(f, at, c.name);
          ctx.reorder(v);
          rec.*c.ip = v;
          break;
        }
        case Conv::busUnlessZero: {
          int v = toInt(f.cstr(at));
          if (v == 0 && f.quoted(at)) [[unlikely]] v = ctx.busByName(f, at, c.name);
          if (v != 0) ctx.reorder(v);
          rec.*c.ip = v;
          break;
        }
        case Conv::controlledBus: {
          int v = toInt(f.cstr(at));
          if (v == 0 && f.quoted(at)) [[unlikely]] v = ctx.busByName(f, at, c.name);
          if (v > 0) {
            ctx.reorder(v);
          } else if (v < 0 && v != INT_MIN) {
            int magnitude = -v;
            ctx.reorder(magnitude);
            v = -magnitude;
          }
          rec.*c.ip = v;
          break;
        }
      }
    } else if (c.*conversion != Conv::passedOver) {
      setDefault(rec, c, ctx);
    }
  }
  return droppedData;
}

// Counts, for a version 33 output, the columns of a line read in version `v` that
// version 33 cannot hold and that hold something else than their default.
template <class R, std::size_t N>
[[gnu::cold, gnu::noinline]] void countNotCarried(const R& rec, const ColumnTable<R, N>& t, RowContext& ctx,
                                                  std::uint64_t lost) {
  const auto cols = t.columns(ctx.read.version());
  for (std::size_t k = 0; lost != 0; ++k, lost >>= 1) {
    if ((lost & 1) == 0) continue;
    const Column<R>& c = cols[k];
    bool differs = false;
    if (c.sp != nullptr) {
      const std::string& s = rec.*c.sp;
      const std::string_view inside = s.size() >= 2 ? std::string_view(s).substr(1, s.size() - 2) : std::string_view(s);
      differs = trimmedBlanks(inside) != trimmedBlanks(c.text);
    } else if (c.dp != nullptr) {
      differs = rec.*c.dp != c.number;
    } else if (c.ip != nullptr) {
      differs = rec.*c.ip != static_cast<int>(c.number);
    }
    if (differs) ctx.read.countNotCarried(ctx.family, c.name);
  }
}

// A line read through a table in the reading's version and form; returns whether a
// column the standard form passes over held data.
template <class R, std::size_t N>
bool readLine(R& rec, const ColumnTable<R, N>& t, const FieldList& f, RowContext& ctx, std::size_t first = 0) {
  const int v = ctx.read.version();
  const bool dropped = readColumns<R>(rec, t.read(v, ctx.complete()), f, ctx, first);
  if (ctx.read.countsNotCarried()) [[unlikely]]
    if (const std::uint64_t lost = t.notIn33[static_cast<std::size_t>(versionIndex(v))]; lost != 0)
      countNotCarried(rec, t, ctx, lost);
  return dropped;
}

// A text column as stored (between quotes, as the reader keeps it), never with
// characters RAW text cannot carry: a value that a caller set with them is written
// with blanks for them.
inline void writeText(LineWriter& w, const std::string& stored) {
  const std::string_view s = stored;
  const bool enclosed = s.size() >= 2 && s.front() == '\'' && s.back() == '\'';
  const std::string_view inside = enclosed ? s.substr(1, s.size() - 2) : s;
  if (!textMayNeedBlanks(inside)) [[likely]] {
    w.field(s);
    return;
  }
  const std::string blanked = textWithBlanks(inside);
  w.field(std::string_view(enclosed ? vavuriv::quoted(blanked) : blanked));
}

// The columns of a line, written in the writer's form (the complete form's columns only
// in the complete form).
template <class R>
void writeColumns(LineWriter& w, const R& rec, std::span<const Column<R>> cols) {
  const Conv Column<R>::*conversion = Column<R>::conversionIn(w.completeForm());
  for (const Column<R>& c : cols) {
    switch (c.*conversion) {
      case Conv::real: w.field(rec.*c.dp); break;
      case Conv::text:
      case Conv::replacedText: writeText(w, rec.*c.sp); break;
      case Conv::passedOver:
        // Only before a column that is written: its default, so the later ones keep their places.
        if (c.conv == Conv::real) w.field(c.number);
        else if (c.conv == Conv::text) w.field(std::string_view(vavuriv::quoted(c.text)));
        else w.field(static_cast<int>(c.number));
        break;
      default: w.field(rec.*c.ip); break;
    }
  }
}

// The columns of a line in the writer's version and form.
template <class R, std::size_t N>
constexpr std::span<const Column<R>> writtenColumns(const ColumnTable<R, N>& t, const LineWriter& w) {
  return t.write(w.version(), w.completeForm());
}
template <class R, std::size_t N>
void writeLine(LineWriter& w, const R& rec, const ColumnTable<R, N>& t) {
  writeColumns<R>(w, rec, writtenColumns(t, w));
}

// One record written as one line.
template <class R, std::size_t N>
void writeRecord(LineWriter& w, const R& rec, const ColumnTable<R, N>& t) {
  writeLine(w, rec, t);
  w.endLine();
}

// A count at field `at` that decides how many lines a record has (`absent` when the line
// omits it), within 0 .. `most`: a count outside is used at that bound, after a warning
// naming it ("NCONV of a multi-terminal DC line"). The reader hands over the missing
// lines of a record one by one, so no count from a file may be unbounded.
inline std::size_t boundedCount(ReadContext& context, const FieldList& f, std::size_t at, int absent, int most,
                                std::string_view count, std::string_view ofRecord) {
  const int read = at < f.size() ? toInt(f.cstr(at)) : absent;
  const int used = read < 0 ? 0 : read > most ? most : read;
  if (used != read)
    context.warn(WarningKind::recordLineCount, std::string(count) + " of " + std::string(ofRecord) + " reads " +
                                                   std::to_string(read) +
                                                   ", outside 0 to " + std::to_string(most) +
                                                   "; the record is read with " + std::to_string(used));
  return static_cast<std::size_t>(used);
}

// One line, one record of family F, read through its table; the line's own bus (field 0)
// gives the defaults that follow a bus when `ownBus` is set.
template <Family F, std::size_t N>
std::size_t takeOneLine(ReadContext& context, const FieldList& f, const ColumnTable<RecordOf<F>, N>& t,
                        bool ownBus = false) {
  RecordOf<F> r{};
  RowContext ctx{context, F, ownBus && !f.empty() ? toInt(f.cstr(0)) : 0};
  if (readLine(r, t, f, ctx)) context.countDropped(F);
  context.list<F>().push_back(std::move(r));
  const std::size_t columns = t.size[static_cast<std::size_t>(versionIndex(context.version()))];
  if (f.size() > columns) [[unlikely]]
    context.extraFields(F, f.size(), columns);
  return 1;
}

}  // namespace vavuriv
