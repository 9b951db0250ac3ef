#include "raw/seq.h"

#include <climits>
#include <cstring>

#include "util/numbers.h"

namespace vavuriv {

namespace {

using S = SeqSection;

// The sections of each version, in file order.
constexpr SeqSection kSections33[] = {S::machine,       S::load,       S::branch,    S::mutual,  S::transformer,
                                      S::switchedShunt, S::fixedShunt, S::induction, S::ncSource};
constexpr SeqSection kSections35[] = {S::machine,       S::load,       S::branch,    S::mutual,  S::transformer,
                                      S::switchedShunt, S::fixedShunt, S::induction, S::ncTable, S::ncMachine};

std::span<const SeqSection> sectionsOf(int version) {
  if (version >= 35) return kSections35;
  return kSections33;
}
bool hasSystemWide(int version) { return version >= 34; }
bool shuntHasId(int version) { return version >= 35; }
bool inLayout(SeqSection s, int version) {
  if (s == S::ncSource) return version < 35;
  if (s == S::ncTable || s == S::ncMachine) return version >= 35;
  return true;
}

std::size_t at(SeqSection s) { return static_cast<std::size_t>(s); }

// The names the standard section ends give ("0 / END OF ZERO SEQ. MUTUAL DATA, BEGIN ...").
constexpr std::string_view kEndNames[kSeqSectionCount] = {
    "GENERATOR",
    "LOAD",
    "ZERO SEQ. NON-TRANSFORMER BRANCH",
    "ZERO SEQ. MUTUAL",
    "ZERO SEQ. TRANSFORMER",
    "ZERO SEQ. SWITCHED SHUNT",
    "ZERO SEQ. FIXED SHUNT",
    "INDUCTION MACHINE",
    "NON CONVENTIONAL SOURCE FAULT CONTRIBUTION",
    "NON-CONVENTIONAL SOURCE TABLE",
    "NON-CONVENTIONAL SOURCE MACHINE",
};

constexpr std::string_view kNames[kSeqSectionCount] = {
    "machine impedance",
    "load",
    "zero sequence non-transformer branch",
    "zero sequence mutual",
    "zero sequence transformer",
    "zero sequence switched shunt",
    "zero sequence fixed shunt",
    "induction machine",
    "non-conventional source fault contribution",
    "non-conventional source table",
    "non-conventional source machine",
};

// Where a section's records hold their bus numbers and identifiers (field positions
// from 0), and how many fields its layout has at most (0: not checked, where the
// writers differ: STEPS adds columns to the machines).
struct Layout {
  std::array<std::uint8_t, 4> buses{};
  std::uint8_t busCount = 0;
  std::array<std::uint8_t, 2> ids{};
  std::uint8_t idCount = 0;
  std::uint8_t mostFields = 0;
};

Layout layoutOf(SeqSection s, int version) {
  switch (s) {
    case S::machine: return {{0}, 1, {1}, 1, 0};
    case S::load: return {{0}, 1, {1}, 1, 7};
    case S::branch: return {{0, 1}, 2, {2}, 1, 12};
    case S::mutual: return {{0, 1, 3, 4}, 4, {2, 5}, 2, 12};
    case S::transformer: return {{0, 1, 2}, 3, {3}, 1, 21};
    case S::switchedShunt:
      return shuntHasId(version) ? Layout{{0}, 1, {1}, 1, 10} : Layout{{0}, 1, {}, 0, 9};
    case S::fixedShunt: return {{0}, 1, {1}, 1, 4};
    case S::induction: return {{0}, 1, {1}, 1, 14};
    case S::ncSource: return {{0}, 1, {1}, 1, 20};
    case S::ncTable: return {{}, 0, {}, 0, 0};
    case S::ncMachine: return {{0}, 1, {1}, 1, 0};
    case S::count: break;
  }
  return {};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isQuote(char c) { return c == '\'' || c == '"'; }

std::size_t firstNonBlank(std::string_view line) {
  std::size_t k = 0;
  while (k < line.size() && isBlank(line[k])) ++k;
  return k;
}

// A heading (@!) or a comment line ('/' before any data): no data.
bool isCommentLine(std::string_view line) {
  const std::size_t k = firstNonBlank(line);
  if (k == line.size()) return false;
  return line[k] == '/' || (line[k] == '@' && k + 1 < line.size() && line[k + 1] == '!');
}

// Splits a line into fields: separated by commas and/or blanks (two commas with nothing
// between give an empty field), a quoted text whole, the data ended by a '/' outside
// quotes. Calls each(begin, end) for every field, its quotes included. Returns where the
// data ends (the slash, or the line's end); `unbalanced` tells a quote left open (its
// field then runs to the line's end).
template <class Each>
std::size_t scanLine(std::string_view line, bool& unbalanced, Each&& each) {
  const std::size_t n = line.size();
  std::size_t i = 0;
  unbalanced = false;
  for (;;) {
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n || line[i] == '/') return i;
    if (line[i] == ',') {  // nothing before this comma: an empty field
      each(i, i);
      ++i;
      continue;
    }
    const std::size_t begin = i;
    if (isQuote(line[i])) {
      const void* close = std::memchr(line.data() + i + 1, line[i], n - i - 1);
      if (close == nullptr) {
        unbalanced = true;
        each(begin, n);
        return n;
      }
      i = static_cast<std::size_t>(static_cast<const char*>(close) - line.data()) + 1;
    }
    while (i < n && !isBlank(line[i]) && line[i] != ',' && line[i] != '/') ++i;
    each(begin, i);
    while (i < n && isBlank(line[i])) ++i;
    if (i < n && line[i] == ',') ++i;
  }
}

// The first fields of a line, and how many it has.
struct Fields {
  static constexpr std::size_t kKept = 8;
  struct Field {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  std::string_view line;
  std::array<Field, kKept> kept{};
  std::size_t count = 0;
  std::size_t dataEnd = 0;
  bool unbalanced = false;

  void scan(std::string_view l) {
    line = l;
    count = 0;
    dataEnd = scanLine(l, unbalanced, [this](std::size_t b, std::size_t e) {
      if (count < kKept) kept[count] = {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e)};
      ++count;
    });
  }
  std::string_view raw(std::size_t k) const { return line.substr(kept[k].begin, kept[k].end - kept[k].begin); }
};

// A field without its quotes and outer blanks.
std::string_view unquoted(std::string_view f) {
  if (!f.empty() && isQuote(f.front())) {
    const char q = f.front();
    f.remove_prefix(1);
    f = f.substr(0, f.find(q));
    while (!f.empty() && isBlank(f.front())) f.remove_prefix(1);
    while (!f.empty() && isBlank(f.back())) f.remove_suffix(1);
  }
  return f;
}

// An integer field (a sign, digits); out of range, it clamps to +-INT_MAX.
bool parseInt(std::string_view f, int& out) {
  std::size_t k = 0;
  bool negative = false;
  if (k < f.size() && (f[k] == '-' || f[k] == '+')) negative = f[k++] == '-';
  if (k == f.size()) return false;
  long long v = 0;
  for (; k < f.size(); ++k) {
    const char c = f[k];
    if (c < '0' || c > '9') return false;
    if (v <= INT_MAX) v = v * 10 + (c - '0');
  }
  if (v > INT_MAX) v = INT_MAX;
  out = negative ? -static_cast<int>(v) : static_cast<int>(v);
  return true;
}

bool isZero(std::string_view f) {
  int v = 0;
  return parseInt(f, v) && v == 0;
}

// Where a line's comment begins: its first '/' outside quotes (npos: none).
std::size_t commentAt(std::string_view line) {
  char quote = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (isQuote(c)) {
      quote = c;
    } else if (c == '/') {
      return k;
    }
  }
  return std::string_view::npos;
}

// The section that a section end's text names as ending, kSeqSectionCount for the
// system-wide data, or -1: none known.
constexpr int kSystemWide = static_cast<int>(kSeqSectionCount);
int endedSection(std::string_view line) {
  char upper[128];
  const std::size_t n = std::min(line.size(), sizeof upper);
  for (std::size_t k = 0; k < n; ++k) {
    const char c = line[k];
    upper[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string_view u(upper, n);
  const std::size_t end = u.find("END OF ");
  if (end == std::string_view::npos) return -1;
  u = u.substr(end + 7);
  u = u.substr(0, u.find(','));
  const auto has = [&](std::string_view w) { return u.find(w) != std::string_view::npos; };
  if (has("SYSTEM-WIDE") || has("SYSTEM WIDE")) return kSystemWide;
  if (has("CONVENTIONAL")) {
    if (has("TABLE")) return static_cast<int>(S::ncTable);
    if (has("FAULT")) return static_cast<int>(S::ncSource);
    if (has("MACHINE")) return static_cast<int>(S::ncMachine);
    return static_cast<int>(S::ncSource);
  }
  if (has("INDUCTION")) return static_cast<int>(S::induction);
  if (has("SWITCHED")) return static_cast<int>(S::switchedShunt);
  if (has("FIXED")) return static_cast<int>(S::fixedShunt);
  if (has("MUTUAL")) return static_cast<int>(S::mutual);
  if (has("NON-TRANSFORMER") || has("BRANCH") || has("LINE")) return static_cast<int>(S::branch);
  if (has("TRANSFORMER")) return static_cast<int>(S::transformer);
  if (has("GENERATOR") || has("MACHINE")) return static_cast<int>(S::machine);
  if (has("LOAD")) return static_cast<int>(S::load);
  return -1;
}

// The version a first line's comment names ("PSS(R)E-34.3", "PSSE-33.0"), or 0.
int commentVersion(std::string_view comment) {
  for (std::size_t k = 0; k + 2 < comment.size(); ++k) {
    if (comment[k] != '-' || comment[k + 1] != '3') continue;
    const char d = comment[k + 2];
    const bool ends = k + 3 == comment.size() || comment[k + 3] < '0' || comment[k + 3] > '9';
    if (d >= '0' && d <= '5' && ends) return 30 + (d - '0');
  }
  return 0;
}

std::string sectionText(SeqSection s) { return std::string(kNames[at(s)]); }

TextSpan spanOf(std::size_t begin, std::size_t end) {
  return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)};
}

}  // namespace

std::string_view seqSectionName(SeqSection section) {
  return section < S::count ? kNames[at(section)] : std::string_view("sequence");
}

SeqReading readSeq(std::string_view text, std::string_view file, Reporter& reporter) {
  SeqReading r;
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  {
    std::size_t lines = 0;
    for (const char* p = text.data() + pos; (p = static_cast<const char*>(std::memchr(
                                                 p, '\n', static_cast<std::size_t>(text.data() + text.size() - p)))) != nullptr;
         ++p)
      ++lines;
    r.records.reserve(lines);
  }
  enum class State { first, systemWide, sections } state = State::first;
  std::span<const SeqSection> order = sectionsOf(33);
  std::size_t sectionIndex = 0;
  bool sectionHasRecord = false;
  std::size_t headingStart = npos;  // the first heading line of the section not yet followed by data
  std::size_t prologueStart = npos;
  std::size_t systemWideStart = 0;
  bool afterLastWarned = false;
  long lineNumber = 0;
  Fields f;
  const auto warn = [&](WarningKind kind, long line, const std::string& message) {
    reporter.warn(kind, file, line, message);
  };

  while (pos < text.size()) {
    const std::size_t begin = pos;
    const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const std::size_t lineEnd = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    pos = lf != nullptr ? lineEnd + 1 : text.size();
    std::string_view line = text.substr(begin, lineEnd - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;

    const std::size_t k = firstNonBlank(line);
    if (k == line.size()) {  // blank
      if (state == State::sections && sectionIndex < order.size())
        warn(WarningKind::blankLine, lineNumber, "blank line passed over");
      continue;
    }
    if (isCommentLine(line)) {
      if (state == State::first) {
        if (prologueStart == npos) prologueStart = begin;
      } else if (state == State::sections && !sectionHasRecord && headingStart == npos) {
        headingStart = begin;
      }
      continue;
    }
    f.scan(line);
    if (f.unbalanced)
      warn(WarningKind::unbalancedQuote, lineNumber, "a quote that this line does not close; its field runs to the line's end");
    const bool terminator = f.count > 0 && f.raw(0) == "0";
    const bool quit = f.count > 0 && (f.raw(0) == "Q" || f.raw(0) == "q");

    if (state == State::first) {
      if (prologueStart != npos) r.prologue = spanOf(prologueStart, begin);
      r.firstLine = spanOf(begin, begin + line.size());
      int rev = 0;
      if (f.count >= 2 && parseInt(f.raw(1), rev)) {
        r.version = rev < 33 ? 33 : rev > 35 ? 35 : rev;
        if (rev != r.version)
          warn(WarningKind::versionAssumed, lineNumber,
               "the version (REV) " + std::to_string(rev) + " is not one of 33 to 35; read as version " +
                   std::to_string(r.version));
      } else {
        const int named = f.dataEnd < line.size() ? commentVersion(line.substr(f.dataEnd)) : 0;
        if (named == 0)
          warn(WarningKind::versionAssumed, lineNumber,
               "the first line gives no version (REV) and its comment names none; read as version 33");
        else if (named != 33)
          warn(WarningKind::headerVersion, lineNumber,
               "the version (REV) is omitted, but the comment names version " + std::to_string(named) +
                   "; read as version 33");
      }
      order = sectionsOf(r.version);
      state = hasSystemWide(r.version) ? State::systemWide : State::sections;
      systemWideStart = pos;
      continue;
    }
    if (quit) break;

    if (state == State::systemWide) {
      if (terminator) {
        const int named = endedSection(line);
        if (named == static_cast<int>(S::machine)) {
          // No system-wide data: this line ends the machines.
          r.ends[at(S::machine)] = spanOf(begin, pos);
          sectionIndex = 1;
        } else {
          if (named >= 0 && named != kSystemWide)
            warn(WarningKind::sectionEnd, lineNumber,
                 "this section end names the " + sectionText(static_cast<S>(named)) +
                     " data, where the system-wide data ends");
          r.systemWideEnd = spanOf(begin, pos);
        }
        r.systemWide = spanOf(systemWideStart, begin);
        state = State::sections;
        continue;
      }
      const char c = line[k];
      if (!((c >= '0' && c <= '9') || c == '-')) continue;  // a system-wide line
      // No system-wide data at all: the machines come at once, this line the first.
      r.systemWide = spanOf(systemWideStart, begin);
      state = State::sections;
    }

    if (sectionIndex >= order.size()) {
      if (!afterLastWarned)
        warn(WarningKind::sectionEnd, lineNumber,
             "the lines after the end of the last section are passed over");
      afterLastWarned = true;
      continue;
    }
    const SeqSection s = order[sectionIndex];
    if (terminator) {
      if (!sectionHasRecord && headingStart != npos) r.headings[at(s)] = spanOf(headingStart, begin);
      const int named = endedSection(line);
      if (named >= 0 && named != static_cast<int>(s))
        warn(WarningKind::sectionEnd, lineNumber,
             "this section end names the " +
                 (named == kSystemWide ? std::string("system-wide") : sectionText(static_cast<S>(named))) +
                 " data, where the " + sectionText(s) + " data ends");
      r.ends[at(s)] = spanOf(begin, pos);
      ++sectionIndex;
      sectionHasRecord = false;
      headingStart = npos;
      continue;
    }
    // A table's further lines (its points after the sixth) begin with a number.
    if (s == S::ncTable && sectionHasRecord && !r.records.empty() && r.records.back().section == s) {
      const std::string_view first = f.raw(0);
      if (!first.empty() && !isQuote(first.front())) {
        const char c = first.front();
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
          r.records.back().end = pos;
          continue;
        }
      }
    }
    if (!sectionHasRecord && headingStart != npos) r.headings[at(s)] = spanOf(headingStart, begin);
    sectionHasRecord = true;

    SeqRecord& rec = r.records.emplace_back();
    rec.begin = begin;
    rec.end = pos;
    rec.line = lineNumber;
    rec.section = s;
    const Layout layout = layoutOf(s, r.version);
    for (std::size_t b = 0; b < layout.busCount; ++b) {
      const std::size_t field = layout.buses[b];
      if (field >= f.count) break;
      SeqBusField& bus = rec.buses[rec.busCount++];
      bus.span = spanOf(begin + f.kept[field].begin, begin + f.kept[field].end);
      if (!parseInt(f.raw(field), bus.number)) {
        bus.number = 0;
        warn(WarningKind::firstField, lineNumber,
             "field " + std::to_string(field + 1) + " of this " + sectionText(s) + " record (" +
                 std::string(f.raw(field)) + ") is not a bus number; it is written as it is");
      }
    }
    for (std::size_t d = 0; d < layout.idCount; ++d)
      if (layout.ids[d] < f.count) rec.ids[d] = unquoted(f.raw(layout.ids[d]));
    if (rec.busCount < layout.busCount)
      warn(WarningKind::truncatedRecord, lineNumber,
           "this " + sectionText(s) + " record ends after " + std::to_string(f.count) +
               (f.count == 1 ? " field" : " fields") + ", before all of its bus numbers");
    else if (layout.mostFields != 0 && f.count > layout.mostFields)
      warn(WarningKind::extraFields, lineNumber,
           "this " + sectionText(s) + " record has " + std::to_string(f.count) + " fields, more than the " +
               std::to_string(layout.mostFields) + " of its version; they are kept as they are");
  }
  reporter.finishFile(file);
  return r;
}

std::vector<std::string_view> seqFields(std::string_view text, const SeqRecord& record) {
  std::vector<std::string_view> fields;
  std::string_view rest = text.substr(record.begin, record.end - record.begin);
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (isCommentLine(line)) continue;
    bool unbalanced = false;
    scanLine(line, unbalanced, [&](std::size_t b, std::size_t e) { fields.push_back(unquoted(line.substr(b, e - b))); });
  }
  return fields;
}

namespace {

class SeqWriter {
 public:
  SeqWriter(std::string& out, std::string_view eol, SeqWritten& written) : out_(out), eol_(eol), written_(written) {}

  // Appends text[from, to): whole lines but perhaps the first (the rest of a record's
  // line), a line end given to a last line without one. With `drop`, each line's
  // comment is left out (and the blanks before it), and so are the lines that are
  // comments (after the first).
  void tail(std::string_view text, std::size_t from, std::size_t to, bool drop, bool firstIsWhole) {
    if (!drop) {
      appendLine(text.substr(from, to - from));
      return;
    }
    bool first = true;
    while (from < to) {
      const void* lf = std::memchr(text.data() + from, '\n', to - from);
      const std::size_t next = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1 : to;
      std::string_view line = text.substr(from, next - from);
      std::string_view ending;
      if (!line.empty() && line.back() == '\n') {
        const std::size_t cut = line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1;
        ending = line.substr(line.size() - cut);
        line.remove_suffix(cut);
      } else if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);  // the text's last line, ended by a CR alone: a CR LF
        ending = "\r\n";
      }
      from = next;
      if ((!first || firstIsWhole) && isCommentLine(line)) {
        first = false;
        continue;
      }
      first = false;
      const std::size_t slash = commentAt(line);
      if (slash != std::string_view::npos) {
        line = line.substr(0, slash);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
      }
      out_.append(line);
      out_.append(ending.empty() ? eol_ : ending);
    }
    if (first) out_.append(eol_);  // nothing was left of the record's line
  }

  // A bus field renumbered through the part's map (0 and what is no number as they are).
  void bus(std::string_view text, const SeqBusField& b, const CompanionMap* map) {
    const std::string_view field = b.span.of(text);
    if (b.number == 0) {
      out_.append(field);
      if (!isZero(field)) ++written_.busesNotRenumbered;
      return;
    }
    int renumbered = 0;
    if (map != nullptr && map->bus && map->bus(b.number < 0 ? -b.number : b.number, renumbered)) {
      appendReplacedNumber(out_, b.number, renumbered);
    } else {
      out_.append(field);
      ++written_.busesNotRenumbered;
    }
  }

  // Writes a record in its own layout from `from` on: the bus fields renumbered, the
  // rest as it is.
  void record(std::string_view text, const SeqRecord& rec, const CompanionMap* map, bool drop) {
    std::size_t p = rec.begin;
    for (std::size_t b = 0; b < rec.busCount; ++b) {
      const SeqBusField& field = rec.buses[b];
      out_.append(text.substr(p, field.span.offset - p));
      bus(text, field, map);
      p = field.span.offset + field.span.length;
    }
    tail(text, p, rec.end, drop, p == rec.begin);
  }

  // A switched shunt written with its ID left out (`add` false) or with ID '1' added.
  void switchedShunt(std::string_view text, const SeqRecord& rec, const CompanionMap* map, bool drop, bool add) {
    std::string_view line = text.substr(rec.begin, rec.end - rec.begin);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Fields f;
    f.scan(line);
    if (rec.busCount == 0 || f.count == 0) {
      record(text, rec, map, drop);
      return;
    }
    const SeqBusField& b = rec.buses[0];
    out_.append(text.substr(rec.begin, b.span.offset - rec.begin));
    bus(text, b, map);
    const std::size_t busEnd = b.span.offset + b.span.length;
    if (add) {
      if (f.count >= 2) {
        const std::string_view separator = text.substr(busEnd, rec.begin + f.kept[1].begin - busEnd);
        out_.append(separator);
        out_.append("'1'");
        out_.append(separator);
        tail(text, rec.begin + f.kept[1].begin, rec.end, drop, false);
      } else {
        out_.append(", '1'");
        tail(text, busEnd, rec.end, drop, false);
      }
      return;
    }
    // The ID and the separator before it go.
    tail(text, f.count >= 2 ? rec.begin + f.kept[1].end : busEnd, rec.end, drop, false);
  }

  void line(std::string_view text) {
    out_.append(text);
    out_.append(eol_);
  }

  void terminator(SeqSection s, std::span<const SeqSection> order, std::size_t k) {
    out_.append("0 / END OF ");
    out_.append(kEndNames[at(s)]);
    out_.append(" DATA");
    if (k + 1 < order.size()) {
      out_.append(", BEGIN ");
      out_.append(kEndNames[at(order[k + 1])]);
      out_.append(" DATA");
    }
    out_.append(eol_);
  }

  // A line of the text kept as it is (with its own line end, or the file's).
  void own(std::string_view text, TextSpan span) { appendLine(span.of(text)); }

 private:
  // Text that ends with its line end, or is given the file's. The text's last line may
  // end with a CR alone, which the reader takes for its line end: it is given the LF of
  // a CR LF (followed by the file's line end, the CR would be read as data: "0\r" no
  // section end).
  void appendLine(std::string_view t) {
    out_.append(t);
    if (!t.empty() && t.back() == '\n') return;
    if (!t.empty() && t.back() == '\r')
      out_.push_back('\n');
    else
      out_.append(eol_);
  }

  std::string& out_;
  std::string_view eol_;
  SeqWritten& written_;
};

}  // namespace

std::string writeSeq(std::span<const SeqPart> parts, int version, SeqWritten& written) {
  written = {};
  version = version >= 35 ? 35 : version == 34 ? 34 : 33;
  std::size_t size = 256;
  for (const SeqPart& p : parts) size += p.text.size() + p.text.size() / 8;
  std::string out;
  out.reserve(size);

  const SeqPart* first = !parts.empty() && parts.front().reading != nullptr ? &parts.front() : nullptr;
  std::string_view eol = "\n";
  if (first != nullptr) {
    const std::size_t lf = first->text.find('\n');
    if (lf != std::string_view::npos && lf > 0 && first->text[lf - 1] == '\r') eol = "\r\n";
  }
  SeqWriter w(out, eol, written);
  const bool single = parts.size() == 1;
  const bool same = first != nullptr && first->reading->version == version;
  const bool drop = first != nullptr && first->map != nullptr && first->map->dropComments;
  const SeqReading* head = first != nullptr ? first->reading : nullptr;

  // The first line.
  const std::string_view firstLine = head != nullptr ? head->firstLine.of(first->text) : std::string_view();
  const std::size_t comment = commentAt(firstLine);
  if (same && !firstLine.empty()) {
    if (!drop) out.append(head->prologue.of(first->text));
    std::string_view kept = firstLine;
    if (drop && comment != std::string_view::npos) {
      kept = kept.substr(0, comment);
      while (!kept.empty() && isBlank(kept.back())) kept.remove_suffix(1);
    }
    w.line(kept);
  } else {
    Fields f;
    f.scan(firstLine);
    int ic = 0;
    if (f.count == 0 || !parseInt(f.raw(0), ic)) ic = 0;
    std::string made = std::to_string(ic) + ", " + std::to_string(version);
    if (!drop && comment != std::string_view::npos) {
      made += ' ';
      made.append(firstLine.substr(comment));
    }
    w.line(made);
  }

  // The system-wide data.
  if (hasSystemWide(version)) {
    if (head != nullptr && hasSystemWide(head->version) && head->systemWide.length > 0)
      w.tail(first->text, head->systemWide.offset, head->systemWide.offset + head->systemWide.length, drop, true);
    if (single && same && !drop && head->systemWideEnd.length > 0)
      w.own(first->text, head->systemWideEnd);
    else
      w.line("0 / END OF SYSTEM-WIDE DATA, BEGIN GENERATOR DATA");
  }

  // The sections, part after part.
  const std::span<const SeqSection> order = sectionsOf(version);
  const auto eachRecord = [](const SeqPart& p, auto&& fn) {
    const std::vector<SeqRecord>& records = p.reading->records;
    if (p.all) {
      for (const SeqRecord& rec : records) fn(rec);
    } else {
      for (const std::uint32_t k : p.records)
        if (k < records.size()) fn(records[k]);
    }
  };
  for (std::size_t k = 0; k < order.size(); ++k) {
    const SeqSection s = order[k];
    if (same && !drop && head->headings[at(s)].length > 0) out.append(head->headings[at(s)].of(first->text));
    for (const SeqPart& p : parts) {
      if (p.reading == nullptr) continue;
      const int from = p.reading->version;
      const bool partDrop = p.map != nullptr && p.map->dropComments;
      const bool shuntIdChanges = s == S::switchedShunt && shuntHasId(from) != shuntHasId(version);
      eachRecord(p, [&](const SeqRecord& rec) {
        if (rec.section != s) return;
        if (shuntIdChanges) {
          const bool add = shuntHasId(version);
          // A version 33 file has one switched shunt a bus: an ID other than 1 is lost.
          if (!add && !rec.ids[0].empty() && rec.ids[0] != "1") ++written.notCarried[at(s)];
          w.switchedShunt(p.text, rec, p.map, partDrop, add);
        } else {
          w.record(p.text, rec, p.map, partDrop);
        }
        ++written.records[at(s)];
      });
    }
    if (single && same && !drop && head->ends[at(s)].length > 0)
      w.own(first->text, head->ends[at(s)]);
    else
      w.terminator(s, order, k);
  }
  // What the output's version has no section for.
  for (const SeqPart& p : parts) {
    if (p.reading == nullptr) continue;
    eachRecord(p, [&](const SeqRecord& rec) {
      if (!inLayout(rec.section, version)) ++written.notCarried[at(rec.section)];
    });
  }
  w.line("Q");
  return out;
}

}  // namespace vavuriv
