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
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "raw/reader.h"
#include "raw/tokenizer.h"
#include "util/line_writer.h"
#include "util/numbers.h"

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

  bool completeOnly() const { return standard == Conv::passedOver; }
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

template <class R>
constexpr Column<R> integer(int R::*m, int d, Default k = Default::value) {
  return {Conv::integer, m, nullptr, nullptr, k, static_cast<double>(d), {}, DroppedData::notCounted};
}
template <class R>
constexpr Column<R> real(double R::*m, double d, Default k = Default::value) {
  return {Conv::real, nullptr, m, nullptr, k, d, {}, DroppedData::notCounted};
}
template <class R>
constexpr Column<R> replacedText(std::string R::*m) {
  return {Conv::replacedText, nullptr, nullptr, m, Default::value, 0.0, {}, DroppedData::notCounted};
}
template <class R>
constexpr Column<R> text(std::string R::*m, std::string_view d) {
  return {Conv::text, nullptr, nullptr, m, Default::value, 0.0, d, DroppedData::notCounted};
}
// A bus-number column; the first column of a record has no default.
template <class R>
constexpr Column<R> busNumber(int R::*m, Conv c = Conv::bus) {
  return {c, m, nullptr, nullptr, Default::value, 0.0, {}, DroppedData::notCounted};
}
template <class R>
constexpr Column<R> windingRatio(double R::*m, int winding) {
  return {Conv::real, nullptr, m, nullptr, Default::windingBaseKv, static_cast<double>(winding), {},
          DroppedData::notCounted};
}

inline std::string quoted(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q.push_back('\'');
  q.append(s);
  q.push_back('\'');
  return q;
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
  // A text column's value, quoted: with blanks, after a warning, for the characters
  // RAW text cannot carry.
  std::string text(const FieldList& f, std::size_t at) {
    const std::string_view t = f.text(at);
    // Only an escape (or a line read without escapes) gives a quote, a line feed or a
    // backslash; a carriage return stands in the line.
    if (!f.escaped() && std::memchr(t.data(), '\r', t.size()) == nullptr) [[likely]]
      return quoted(t);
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
    return quoted(blanked);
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

// Field `first + k` of the line goes into column k; a column beyond the line's last
// field takes its default. Defaults are values: they are never renumbered. In the
// standard form the complete form's columns are passed over. Returns whether one of
// them held data.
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
        case Conv::integer: rec.*c.ip = toInt(f.cstr(at)); break;
        case Conv::real: rec.*c.dp = toDouble(f.cstr(at), f.length(at)); break;
        case Conv::text: rec.*c.sp = ctx.text(f, at); break;
        case Conv::replacedText: rec.*c.sp = quoted(f.text(at)); break;
        case Conv::bus: {
          int v = toInt(f.cstr(at));
          ctx.reorder(v);
          rec.*c.ip = v;
          break;
        }
        case Conv::busUnlessZero: {
          int v = toInt(f.cstr(at));
          if (v != 0) ctx.reorder(v);
          rec.*c.ip = v;
          break;
        }
        case Conv::controlledBus: {
          int v = toInt(f.cstr(at));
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
    } else if (c.*conversion == Conv::passedOver) {
      // Nothing to keep.
    } else if (c.conv == Conv::text || c.conv == Conv::replacedText) {
      rec.*c.sp = quoted(c.text);
    } else if (c.conv == Conv::real) {
      rec.*c.dp = ctx.numericDefault(c.dflt, c.number);
    } else {
      rec.*c.ip = static_cast<int>(ctx.numericDefault(c.dflt, c.number));
    }
  }
  return droppedData;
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
  w.field(std::string_view(enclosed ? quoted(blanked) : blanked));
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
      case Conv::passedOver: break;
      default: w.field(rec.*c.ip); break;
    }
  }
}

// The columns a line is written with: in the standard form the table without the
// complete form's columns at its end.
template <class R, std::size_t N>
constexpr std::span<const Column<R>> writtenColumns(const std::array<Column<R>, N>& cols, bool complete) {
  std::size_t n = N;
  while (!complete && n > 0 && cols[n - 1].completeOnly()) --n;
  return std::span<const Column<R>>(cols).first(n);
}

// The columns a line is read with: in the standard form the table without the complete
// form's columns at its end that are not counted (nothing is done with their fields).
template <class R, std::size_t N>
constexpr std::span<const Column<R>> readColumnsOf(const std::array<Column<R>, N>& cols, bool complete) {
  std::size_t n = N;
  while (!complete && n > 0 && cols[n - 1].completeOnly() && cols[n - 1].dropped == DroppedData::notCounted) --n;
  return std::span<const Column<R>>(cols).first(n);
}

// One record written as one line.
template <class R, std::size_t N>
void writeRecord(LineWriter& w, const R& rec, const std::array<Column<R>, N>& cols) {
  writeColumns<R>(w, rec, writtenColumns(cols, w.completeForm()));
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
std::size_t takeOneLine(ReadContext& context, const FieldList& f,
                        const std::array<Column<RecordOf<F>>, N>& cols, bool ownBus = false) {
  RecordOf<F> r{};
  RowContext ctx{context, F, ownBus && !f.empty() ? toInt(f.cstr(0)) : 0};
  const bool complete = context.form() == CaseForm::complete;
  if (readColumns<RecordOf<F>>(r, readColumnsOf(cols, complete), f, ctx)) context.countDropped(F);
  context.list<F>().push_back(std::move(r));
  return 1;
}

}  // namespace vavuriv
