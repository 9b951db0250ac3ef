#include "driver/restore.h"

#include "driver/companions.h"
#include "raw/dyr.h"
#include "raw/seq.h"

#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <climits>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "case/identity.h"
#include "driver/pipeline.h"
#include "case/velt.h"
#include "util/file_identity.h"
#include "util/text_buffer.h"

namespace vavuriv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A field of a CSV row: where its text lies, and its value (quotes taken off, doubled
// quotes made one).
struct CsvField {
  // Offsets into the scanned text, end exclusive: the field as written, with quotes and blanks but
  // without its comma or line break. restoreCsvText slices the text with them, so that it can
  // replace a number and leave all other bytes alone.
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string value;
};

// A row of nothing: a blank line.
bool blankRow(const std::vector<CsvField>& fields) {
  return fields.size() == 1 && fields[0].begin == fields[0].end;
}

// Calls `row(fields, line, end)` for every row of a CSV text (`line`: the row's first
// line, from 1; `end`: where its line end begins). A byte-order mark at the start is
// passed over. Commas separate fields, a field in double quotes may hold commas, line
// breaks and doubled quotes; a row ends at a line end outside quotes (LF, CR LF or CR).
// Returns 0, or the line where a quote opened that the text never closes. A row's fields
// after the first `limit` are read over, not kept: a reader that wants a few fields of a
// row never holds millions of them (`row` may lower the limit for the rows after it).
constexpr std::size_t kEveryField = std::numeric_limits<std::size_t>::max();
template <class Row>
long forEachCsvRow(std::string_view text, Row&& row, const std::size_t& limit = kEveryField) {
  std::vector<CsvField> fields;
  std::size_t at = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  long line = 1;
  const auto lineEndAt = [&](std::size_t k) { return text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')); };
  while (at < text.size()) {
    fields.clear();
    const long first = line;
    std::size_t end = text.size();
    for (bool rowEnds = false; !rowEnds;) {
      CsvField f;
      f.begin = at;
      const bool kept = fields.size() < limit;
      bool quoted = false;
      long opened = 0;
      for (; at < text.size(); ++at) {
        const char ch = text[at];
        if (quoted) {
          if (ch == '"' && at + 1 < text.size() && text[at + 1] == '"') {
            if (kept) f.value += '"';
            ++at;
          } else if (ch == '"') {
            quoted = false;
          } else {
            if (lineEndAt(at)) ++line;
            if (kept) f.value += ch;
          }
        } else if (ch == '"') {
          quoted = true;
          opened = line;
        } else if (ch == ',' || ch == '\n' || ch == '\r') {
          break;
        } else if (kept) {
          f.value += ch;
        }
      }
      if (quoted) return opened;
      f.end = at;
      if (kept) fields.push_back(std::move(f));
      if (at == text.size()) {
        rowEnds = true;
      } else if (text[at] == ',') {
        ++at;
      } else {
        rowEnds = true;
        end = at;
        at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        ++line;
      }
    }
    row(fields, first, end);
  }
  return 0;
}

std::string_view trimmed(std::string_view s) { return trimmedBlanks(s); }

// A CSV field's text that holds one whole integer (with `reals`, also a real whose
// fraction is zeros: 10000.0), bare or in double quotes, blanks around either allowed:
// the integer and where its text lies in the field.
struct NumberSpan {
  int value = 0;
  std::size_t at = 0;
  std::size_t length = 0;
};
std::optional<NumberSpan> numberIn(std::string_view raw, bool reals) {
  std::string_view s = trimmed(raw);
  if (!s.empty() && s.front() == '"') {
    if (s.size() < 2 || s.back() != '"') return std::nullopt;
    s = trimmed(s.substr(1, s.size() - 2));
  }
  std::string_view digits = !s.empty() && s.front() == '+' ? s.substr(1) : s;
  if (const std::size_t point = digits.find('.'); reals && point != std::string_view::npos) {
    if (digits.find_first_not_of('0', point + 1) != std::string_view::npos) return std::nullopt;
    digits = digits.substr(0, point);
  }
  NumberSpan n;
  const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n.value);
  if (digits.empty() || ec != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
  n.at = static_cast<std::size_t>(s.data() - raw.data());
  n.length = s.size();
  return n;
}

// A whole integer (blanks around it allowed), or nothing.
std::optional<int> wholeInt(std::string_view s) {
  const auto n = numberIn(s, false);
  return n ? std::optional<int>(n->value) : std::nullopt;
}

bool readText(const std::string& path, TextBuffer& text, std::string& why) {
  std::error_code reason;
  if (readWholeFile(path, text, reason) == OpenResult::ok) return true;
  why = "cannot read " + path + (reason ? ": " + reason.message() : std::string());
  return false;
}

std::string at(const std::string& path, long line) { return path + ": line " + std::to_string(line) + ": "; }
std::string lineText(long line) { return "line " + std::to_string(line); }

// Why `n` is no original bus number, or nothing.
std::optional<std::string> notAnOriginal(int n) {
  if (n >= 1 && n <= kLargestBusNumber) return std::nullopt;
  return "original bus number " + std::to_string(n) + " is not one from 1 to " + std::to_string(kLargestBusNumber) +
         (n <= 0 ? " (a bus record of that number reads back as no bus)" : "");
}

// Why a row's fragment, original and new bus number are no row's numbers, or nothing.
std::optional<std::string> notABusRow(int fragment, int original, int renumbered) {
  if (fragment < 1) return "fragment " + std::to_string(fragment) + " is not a fragment's number (from 1)";
  if (auto bad = notAnOriginal(original)) return bad;
  if (renumbered < 1) return "new bus number " + std::to_string(renumbered) + " is not a bus number (from 1)";
  return std::nullopt;
}

// One fragment's (or the table's) pairs of one original and one new number (or name):
// a second pairing of either is refused, naming the line of the first.
template <class New>
class Pairing {
 public:
  // Empty, or why the pair contradicts an earlier one.
  std::string add(int fragment, int original, const New& renumbered, long line, const std::string& newWhat) {
    const auto [o, freshOriginal] = byOriginal_.try_emplace({fragment, original}, renumbered, line);
    if (!freshOriginal && o->second.first != renumbered)
      return "bus " + std::to_string(original) + " of fragment " + std::to_string(fragment) + " is " + newWhat + " " +
             show(o->second.first) + " on " + lineText(o->second.second) + " and " + show(renumbered) +
             " here: one original number for two buses of one fragment";
    const auto [n, freshNew] = byNew_.try_emplace({fragment, renumbered}, original, line);
    if (!freshNew && n->second.first != original)
      return newWhat + " " + show(renumbered) + " of fragment " + std::to_string(fragment) + " is bus " +
             std::to_string(n->second.first) + " on " + lineText(n->second.second) + " and bus " +
             std::to_string(original) + " here";
    return {};
  }

 private:
  static std::string show(const New& n) {
    if constexpr (std::is_same_v<New, int>) {
      return std::to_string(n);
    } else {
      return "\"" + n + "\"";
    }
  }
  // Hashed: a table has a row per bus, millions for the largest runs.
  template <class T>
  struct PairHash {
    std::size_t operator()(const std::pair<int, T>& p) const noexcept {
      return std::hash<T>{}(p.second) * 0x9E3779B97F4A7C15u ^ std::hash<int>{}(p.first);
    }
  };
  std::unordered_map<std::pair<int, int>, std::pair<New, long>, PairHash<int>> byOriginal_;
  std::unordered_map<std::pair<int, New>, std::pair<int, long>, PairHash<New>> byNew_;
};

// The fields of a table's or name map's row that its readers look at: one more than the
// longest of their headers, so that a longer row is told from every header and row.
constexpr std::size_t kFieldsLooked = 6;
const char* const kTableHeader = "Input Fragment, Original Bus Number, New Assigned Bus Number";
const char* const kNameMapHeader = "Family,Input Fragment,Key,Original Name,New Name";
const char* const kBusNameMapHeader = "Input Fragment,Original Bus Number,Original Bus Name,New Assigned Bus Number";

bool isHeader(const std::vector<CsvField>& fields, std::string_view header) {
  std::size_t k = 0;
  for (std::string_view rest = header;; ++k) {
    const std::size_t comma = rest.find(',');
    if (k >= fields.size() || trimmed(fields[k].value) != trimmed(rest.substr(0, comma))) return false;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return k + 1 == fields.size();
}

// The rows of a table of `header` (`what`: "a bus-number table"), as readBusTableText
// reads them.
bool readNumberRows(std::string_view text, const std::string& path, std::string_view header_, std::string_view what,
                    std::vector<BusTableRow>& rows, std::string& why) {
  bool header = true;
  // Across fragments too: a new number is one bus of the network.
  Pairing<int> pairs;
  std::unordered_map<int, std::pair<int, long>> newNumbers;  // new -> (original, line)
  const long open = forEachCsvRow(text, [&](const std::vector<CsvField>& fields, long line, std::size_t) {
    if (!why.empty()) return;
    if (header) {
      header = false;
      if (isHeader(fields, header_)) return;
      why = at(path, line) + "not the header of " + std::string(what) + " (" + std::string(header_) + ")";
      if (isHeader(fields, kNameMapHeader) || isHeader(fields, kBusNameMapHeader))
        why += ": it is a name map's (--names)";
      else if (isHeader(fields, kTableHeader))
        why += ": it is a bus-number table's (--map)";
      else if (isHeader(fields, kTieTableHeader))
        why += ": it is a tie table's (--ties)";
      else if (isHeader(fields, kAreaTableHeader))
        why += ": it is an area table's (--areas)";
      return;
    }
    if (blankRow(fields)) return;
    const auto fragment = fields.size() == 3 ? wholeInt(fields[0].value) : std::nullopt;
    const auto original = fields.size() == 3 ? wholeInt(fields[1].value) : std::nullopt;
    const auto renumbered = fields.size() == 3 ? wholeInt(fields[2].value) : std::nullopt;
    if (!fragment || !original || !renumbered) {
      why = at(path, line) + "not a row of fragment, original number and new number";
    } else if (const auto bad = notABusRow(*fragment, *original, *renumbered)) {
      why = at(path, line) + *bad;
    } else if (std::string clash = pairs.add(*fragment, *original, *renumbered, line, "new bus"); !clash.empty()) {
      why = at(path, line) + clash;
    } else if (const auto [n, fresh] = newNumbers.try_emplace(*renumbered, *original, line);
               !fresh && n->second.first != *original) {
      why = at(path, line) + "new bus " + std::to_string(*renumbered) + " is bus " + std::to_string(n->second.first) +
            " on " + lineText(n->second.second) + " and bus " + std::to_string(*original) +
            " here: a new number is one bus of the conversion";
    } else {
      rows.push_back({*fragment, *original, *renumbered, line});
    }
  }, kFieldsLooked);
  if (why.empty() && open != 0) why = at(path, open) + "a quote that is never closed";
  if (why.empty() && header) why = path + ": empty, not " + std::string(what);
  return why.empty();
}

}  // namespace

bool readBusTableText(std::string_view text, const std::string& path, std::vector<BusTableRow>& rows,
                      std::string& why) {
  return readNumberRows(text, path, kTableHeader, "a bus-number table", rows, why);
}

bool readTieTableText(std::string_view text, const std::string& path, std::vector<BusTableRow>& rows,
                      std::string& why) {
  return readNumberRows(text, path, kTieTableHeader, "a tie table", rows, why);
}

bool readTieTable(const std::string& path, std::vector<BusTableRow>& rows, std::string& why) {
  TextBuffer text;
  if (!readText(path, text, why)) return false;
  return readTieTableText(text.view(), path, rows, why);
}

std::string areaTableBeside(const std::string& table) {
  const std::filesystem::path beside = nativePath(table).parent_path() / std::string(kAreaTableName);
  std::error_code ec;
  return std::filesystem::is_regular_file(beside, ec) ? beside.string() : std::string();
}

RestoreRequest::As RestoreRequest::kindOf(const std::string& file, const std::string& as) {
  std::string kind = as;
  if (kind.empty()) {
    std::string ext = nativePath(file).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    kind = ext == ".dyr" ? "dyr" : ext == ".seq" ? "seq" : "raw";
  }
  return kind == "dyr" ? As::dyr : kind == "seq" ? As::seq : As::raw;
}

std::string tieTableBeside(const std::string& table) {
  return outputPath(nativePath(table).parent_path().string(), kTieTableName);
}

bool readBusTable(const std::string& path, std::vector<BusTableRow>& rows, std::string& why) {
  TextBuffer text;
  if (!readText(path, text, why)) return false;
  return readBusTableText(text.view(), path, rows, why);
}

bool readAreaTableText(std::string_view text, const std::string& path, std::vector<AreaRow>& rows, std::string& why) {
  bool header = true;
  using Key = std::tuple<int, int, int>;  // (fragment or 0, kind, number)
  std::map<Key, std::pair<int, long>> byOriginal, byNew, newAcross;
  const long open = forEachCsvRow(text, [&](const std::vector<CsvField>& fields, long line, std::size_t) {
    if (!why.empty()) return;
    if (header) {
      header = false;
      if (isHeader(fields, kAreaTableHeader)) return;
      why = at(path, line) + "not the header of an area table (" + std::string(kAreaTableHeader) + ")";
      return;
    }
    if (blankRow(fields)) return;
    AreaKind kind = AreaKind::area;
    const bool four = fields.size() == 4;
    int fragment = 0, original = 0, renumbered = 0;
    bool good = four && areaKindNamed(trimmed(fields[1].value), kind);
    for (const auto& [field, value] : {std::pair{0, &fragment}, std::pair{2, &original}, std::pair{3, &renumbered}}) {
      const auto n = good ? wholeInt(fields[static_cast<std::size_t>(field)].value) : std::nullopt;
      good = good && n.has_value();
      *value = n.value_or(0);
    }
    const int k = static_cast<int>(kind);
    const std::string what = std::string(areaKindRow(kind).name);
    const auto clash = [&](std::map<Key, std::pair<int, long>>& seen, const Key& key, int other, const std::string& is,
                           const std::string& tail) {
      const auto [it, fresh] = seen.try_emplace(key, other, line);
      if (fresh || it->second.first == other) return false;
      why = at(path, line) + is + " is " + std::to_string(it->second.first) + " on " + lineText(it->second.second) +
            " and " + std::to_string(other) + " here" + tail;
      return true;
    };
    if (!good) {
      why = at(path, line) + "not a row of fragment, kind (area, zone or owner), original number and new number";
    } else if (fragment < 1) {
      why = at(path, line) + "fragment " + std::to_string(fragment) + " is not a fragment's number (from 1)";
    } else if (original < 1 || renumbered < 1 || renumbered > kLargestAreaNumber) {
      why = at(path, line) + "the numbers of an area table are from 1 (new ones to " +
            std::to_string(kLargestAreaNumber) + "): " + std::to_string(original) + ", " + std::to_string(renumbered);
    } else if (clash(byOriginal, {fragment, k, original}, renumbered,
                     what + " " + std::to_string(original) + " of fragment " + std::to_string(fragment), "")) {
    } else if (clash(byNew, {fragment, k, renumbered}, original,
                     "new " + what + " " + std::to_string(renumbered) + " of fragment " + std::to_string(fragment),
                     "")) {
    } else if (clash(newAcross, {0, k, renumbered}, original, "new " + what + " " + std::to_string(renumbered),
                     ": a new number is one " + what + " of the conversion")) {
    } else {
      rows.push_back({fragment, kind, original, renumbered});
    }
  }, kFieldsLooked);
  if (why.empty() && open != 0) why = at(path, open) + "a quote that is never closed";
  if (why.empty() && header) why = path + ": empty, not an area table";
  return why.empty();
}

bool readAreaTable(const std::string& path, std::vector<AreaRow>& rows, std::string& why) {
  TextBuffer text;
  if (!readText(path, text, why)) return false;
  return readAreaTableText(text.view(), path, rows, why);
}

bool readNameMapText(std::string_view text, const std::string& path, NameRestorer& names, std::string& why) {
  enum class Form { unknown, names, buses } form = Form::unknown;
  Pairing<std::string> pairs;
  const long open = forEachCsvRow(text, [&](const std::vector<CsvField>& fields, long line, std::size_t) {
    if (!why.empty()) return;
    if (form == Form::unknown) {
      if (isHeader(fields, kNameMapHeader)) {
        form = Form::names;
      } else if (isHeader(fields, kBusNameMapHeader)) {
        form = Form::buses;
        names.setBusNamesOnly(true);
      } else {
        why = at(path, line) + "not the header of a name map (" + kNameMapHeader + ", or " + kBusNameMapHeader + ")";
        if (isHeader(fields, kTableHeader)) why += ": it is a bus-number table's (--map)";
      }
      return;
    }
    if (blankRow(fields)) return;
    const auto text = [&](std::size_t k) { return std::string(textFromSpreadsheet(fields[k].value)); };
    if (form == Form::buses) {
      const auto fragment = fields.size() == 4 ? wholeInt(fields[0].value) : std::nullopt;
      const auto original = fields.size() == 4 ? wholeInt(fields[1].value) : std::nullopt;
      const auto renumbered = fields.size() == 4 ? wholeInt(fields[3].value) : std::nullopt;
      if (!fragment || !original || !renumbered) {
        why = at(path, line) + "not a row of the name map (" + kBusNameMapHeader + ")";
      } else if (const auto bad = notABusRow(*fragment, *original, *renumbered)) {
        why = at(path, line) + *bad;
      } else if (std::string clash = pairs.add(*fragment, *original, "BUS" + std::to_string(*renumbered), line,
                                               "named");
                 !clash.empty()) {
        why = at(path, line) + clash;
      } else {
        names.add(NameKind::bus, *fragment, "BUS" + std::to_string(*renumbered), text(2));
      }
      return;
    }
    const auto fragment = fields.size() == 5 ? wholeInt(fields[1].value) : std::nullopt;
    NameKind kind{};
    if (!fragment) {
      why = at(path, line) + "not a row of the name map (" + kNameMapHeader + ")";
    } else if (*fragment < 1) {
      why = at(path, line) + "fragment " + std::to_string(*fragment) + " is not a fragment's number (from 1)";
    } else if (!nameKindNamed(trimmed(fields[0].value), kind)) {
      why = at(path, line) + "no names of a family \"" + fields[0].value + "\"";
    } else if (kind != NameKind::bus) {
      names.add(kind, *fragment, text(4), text(3), text(2), line);
    } else if (const auto original = wholeInt(text(2)); !original) {
      why = at(path, line) + "the key of a bus row is its original number, not \"" + text(2) + "\"";
    } else if (const auto bad = notAnOriginal(*original)) {
      why = at(path, line) + *bad;
    } else if (std::string clash = pairs.add(*fragment, *original, std::string(nameKey(text(4))), line, "named");
               !clash.empty()) {
      why = at(path, line) + clash;
    } else {
      names.add(kind, *fragment, text(4), text(3), text(2), line);
    }
  }, kFieldsLooked);
  if (why.empty() && open != 0) why = at(path, open) + "a quote that is never closed";
  if (why.empty() && form == Form::unknown) why = path + ": empty, not a name map";
  return why.empty();
}

bool readNameMap(const std::string& path, NameRestorer& names, std::string& why) {
  TextBuffer text;
  if (!readText(path, text, why)) return false;
  return readNameMapText(text.view(), path, names, why);
}

namespace {

// A text as one CSV field: in double quotes (inner ones doubled) when it holds a comma,
// a quote or a line end, else as it is.
std::string csvField(std::string_view text, bool quoted) {
  if (!quoted && text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string s = "\"";
  for (const char ch : text) {
    if (ch == '"') s += '"';
    s += ch;
  }
  return s + "\"";
}

// A name field's text with the name given replaced by its original: the name is the
// field's value less blanks and single quotes around it, and only its bytes change
// (with the field's quotes, or quotes it now needs). Nothing when the map does not give it.
std::optional<std::string> restoredName(std::string_view raw, const CsvField& f, const NameRestorer& names,
                                        int fragment) {
  const std::string_view value = trimmed(f.value);
  const std::string_view given = nameKey(trimmed(unquoted(value)));
  std::string original;
  if (given.empty() || !names.originalOf(given, fragment, original)) return std::nullopt;
  // The names given are letters and digits: their bytes stand in the field as they are.
  const std::size_t atRaw = raw.find(given);
  if (atRaw == std::string_view::npos) return std::nullopt;
  const bool quoted = raw.find('"') != std::string_view::npos;
  if (quoted) {
    std::string inner = csvField(original, true);
    return std::string(raw.substr(0, atRaw)) + inner.substr(1, inner.size() - 2) +
           std::string(raw.substr(atRaw + given.size()));
  }
  return csvField(std::string(raw.substr(0, atRaw)) + original + std::string(raw.substr(atRaw + given.size())), false);
}

}  // namespace

bool restoreCsvText(std::string_view text, const CsvColumns& columns, const std::function<BusBack(int)>& backOf,
                    const NameRestorer* names, std::string& out, RestoreResult& result, std::string& why) {
  struct Wanted {
    std::size_t at;  // from 0
    bool name;
    const std::string* given;  // as --column or --name-column gave it
  };
  std::vector<Wanted> wanted;
  bool named = false;
  std::set<int> unknown;
  std::size_t copied = 0;
  bool first = true;
  out.clear();
  out.reserve(text.size() + (columns.addFragmentColumn ? text.size() / 8 : 0));
  struct Edit {
    std::size_t begin, end;
    std::string text;
  };
  std::vector<Edit> edits;
  // The fields kept of a row: up to the last one wanted (at least two, so that a row is
  // told from a blank line), from the first row on when every column is given by its
  // position, else once the header has named them.
  const auto fieldsFor = [](std::size_t last) { return std::max<std::size_t>(last + 1, 2); };
  std::size_t limit = 0;
  for (const auto* list : {&columns.numbers, &columns.names})
    for (const std::string& column : *list) {
      const auto position = wholeInt(column);
      limit = !position || *position < 1 || limit == kEveryField
                  ? kEveryField
                  : std::max(limit, fieldsFor(static_cast<std::size_t>(*position - 1)));
    }
  if (limit == 0) limit = kEveryField;
  const long open = forEachCsvRow(text, [&](const std::vector<CsvField>& fields, long line, std::size_t rowEnd) {
    if (!why.empty()) return;
    const auto rawOf = [&](const CsvField& f) { return text.substr(f.begin, f.end - f.begin); };
    bool header = false;
    if (first) {
      first = false;
      for (const bool name : {false, true}) {
        for (const std::string& column : name ? columns.names : columns.numbers) {
          if (const auto position = wholeInt(column); position && *position >= 1) {
            wanted.push_back({static_cast<std::size_t>(*position - 1), name, &column});
            continue;
          }
          named = true;
          const auto it = std::find_if(fields.begin(), fields.end(),
                                       [&](const CsvField& f) { return trimmed(f.value) == trimmed(column); });
          if (it == fields.end()) {
            why = lineText(line) + ": no column \"" + column + "\" in the header row";
            return;
          }
          wanted.push_back({static_cast<std::size_t>(it - fields.begin()), name, &column});
        }
      }
      // In the order of the row, each once: the text is copied on from field to field.
      std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.at < b.at; });
      for (std::size_t k = 1; k < wanted.size(); ++k) {
        if (wanted[k].at != wanted[k - 1].at || wanted[k].name == wanted[k - 1].name) continue;
        why = "column " + std::to_string(wanted[k].at + 1) + " is asked for as bus numbers and as names";
        return;
      }
      wanted.erase(std::unique(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.at == b.at; }),
                   wanted.end());
      limit = wanted.empty() ? 2 : fieldsFor(wanted.back().at);
      header = named;
      for (const Wanted& w : wanted)
        header = header || (!w.name && w.at < fields.size() && !numberIn(rawOf(fields[w.at]), true));
    }
    if (blankRow(fields)) return;
    for (const Wanted& w : wanted) {
      if (w.at < fields.size()) continue;
      why = lineText(line) + ": no field " + std::to_string(w.at + 1) + " (column " + *w.given + "): the row has " +
            std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields");
      return;
    }
    if (header) {
      result.headerRows = 1;
      if (columns.addFragmentColumn) edits.push_back({rowEnd, rowEnd, ",Input Fragment"});
    } else {
      // The numbers of the row, and its fragment: that of its first number the table holds.
      std::vector<std::pair<const CsvField*, std::optional<NumberSpan>>> numbers;
      int fragment = 0;
      bool own = false, others = false;
      for (const Wanted& w : wanted) {
        if (w.name) continue;
        const auto number = numberIn(rawOf(fields[w.at]), true);
        numbers.emplace_back(&fields[w.at], number);
        if (!number) continue;
        const BusBack back = backOf(number->value);
        if (fragment == 0) fragment = back.fragment;
        own = own || back.given;
        others = others || (!back.given && back.fragment != 0);
      }
      if (columns.fragment != 0 && others && !own) {
        ++result.otherRows;  // another fragment's row: left as it was
        return;
      }
      for (const auto& [f, number] : numbers) {
        if (!number) continue;  // an empty or other field stays as it is
        const BusBack back = backOf(number->value);
        if (!back.given) {
          unknown.insert(number->value);
          continue;
        }
        // The number alone is replaced: blanks and quotes around it stay.
        edits.push_back({f->begin + number->at, f->begin + number->at + number->length, std::to_string(back.original)});
        ++result.numbers;
      }
      if (names != nullptr) {
        for (const Wanted& w : wanted) {
          if (!w.name) continue;
          const CsvField& f = fields[w.at];
          if (auto restored = restoredName(rawOf(f), f, *names, columns.fragment != 0 ? columns.fragment : fragment)) {
            edits.push_back({f.begin, f.end, std::move(*restored)});
            ++result.names;
          }
        }
      }
      if (columns.addFragmentColumn)
        edits.push_back({rowEnd, rowEnd, "," + (fragment != 0 ? std::to_string(fragment) : std::string())});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    for (Edit& e : edits) {
      out.append(text.substr(copied, e.begin - copied));
      out += e.text;
      copied = e.end;
    }
    edits.clear();
  });
  if (why.empty() && open != 0) why = lineText(open) + ": a quote that is never closed";
  if (!why.empty()) return false;
  out.append(text.substr(copied));
  result.unknown.assign(unknown.begin(), unknown.end());
  return true;
}

namespace {

// What the table gives the file's numbers: of fragment k's file, its own rows alone (a
// joined conversion's fragment has a row of every bus of another fragment it refers to;
// a number of no row of it is one the conversion kept in its original form, or a study's
// own); of the combined case, every row, which must give each original number one new
// number unless the fragment of each row is told (`byRow`). `fragmentOf` holds the first
// fragment of every new number.
struct BackwardMap {
  std::unordered_map<int, int> original;
  std::unordered_map<int, int> fragmentOf;
  BusBack of(int n) const {
    BusBack b;
    if (const auto it = original.find(n); it != original.end()) {
      b.given = true;
      b.original = it->second;
    }
    if (const auto it = fragmentOf.find(n); it != fragmentOf.end()) b.fragment = it->second;
    return b;
  }
};

bool backwardMap(const std::vector<BusTableRow>& rows, const std::vector<BusTableRow>& ties, int fragment, bool byRow,
                 bool csv, BackwardMap& back, std::string& why) {
  for (const BusTableRow& r : rows) back.fragmentOf.try_emplace(r.renumbered, r.fragment);
  // A tie number stands for one reference's original number in one fragment: never a
  // bus record, so it never clashes with one of the same original number.
  for (const BusTableRow& r : ties) {
    back.fragmentOf.try_emplace(r.renumbered, r.fragment);
    if (fragment == 0 || r.fragment == fragment) back.original.try_emplace(r.renumbered, r.original);
  }
  if (fragment != 0) {
    for (const BusTableRow& r : rows)
      if (r.fragment == fragment) back.original.try_emplace(r.renumbered, r.original);
    return true;
  }
  std::map<int, const BusTableRow*> newOf;  // original -> the first row that gives it
  for (const BusTableRow& r : rows) {
    const auto [first, fresh] = newOf.emplace(r.original, &r);
    if (!byRow && !fresh && first->second->renumbered != r.renumbered) {
      why = "buses " + std::to_string(first->second->renumbered) + " and " + std::to_string(r.renumbered) +
            " were both bus " + std::to_string(r.original) + ", of fragments " +
            std::to_string(first->second->fragment) + " and " + std::to_string(r.fragment) +
            ": a combined case of fragments that reuse bus numbers cannot be restored to them; " +
            (csv ? "add --add-fragment-column (a last column tells each row's fragment), or restore the results of "
                   "each fragment's own file with --fragment K"
                 : "restore each fragment's own file with --fragment K");
      return false;
    }
    back.original.try_emplace(r.renumbered, r.original);
  }
  return true;
}

bool restoreCase(const RestoreRequest& request, const BackwardMap& back, const NameRestorer* names,
                 const std::vector<AreaRow>* areas, Reporter& reporter, RestoreResult& result) {
  BusNumberMap given;
  given.reserve(back.original.size());
  for (const auto& [renumbered, original] : back.original) given.tryEmplace(renumbered, original);
  VELT c;
  c.setReporter(&reporter);
  c.setForm(CaseForm::complete);
  c.setGivenNumbers(&given);
  // An anonymised conversion (it wrote a tie table) gave negative numbers that name no bus
  // the number of the bus their magnitude names.
  c.setGivenNegativesByMagnitude(!result.tiePath.empty());
  if (request.readProgress) c.setReadProgress(request.readProgress);
  TextBuffer text;
  std::error_code why;
  if (!c.readPTI33Raw(request.input, text, why)) {
    result.failure = "cannot read " + request.input + (why ? ": " + why.message() : std::string());
    return false;
  }
  // Restored in the version it is written in: a version 35 output stays version 35.
  c.setOutputVersion(c.inputVersion() == 35 ? 35 : 33);
  const ReadStats& stats = c.readStats();
  // A bus the table does not give (one a study added) keeps its number: not one that
  // another bus is restored to.
  if (!stats.busesNotGiven.empty()) {
    std::unordered_map<int, int> restoredFrom;  // a restored number -> the number in the file
    for (const auto& [inFile, restored] : c.getMapperInOrder())
      if (given.find(inFile) != nullptr) restoredFrom.emplace(restored, inFile);
    for (const int kept : stats.busesNotGiven) {
      const auto clash = restoredFrom.find(kept);
      if (clash == restoredFrom.end()) continue;
      result.failure = "bus " + std::to_string(kept) + " of " + request.input +
                       " is not in the table and keeps its number, which bus " + std::to_string(clash->second) +
                       " goes back to: give the new bus a number of its own";
      return false;
    }
  }
  std::set<int> unknown(stats.busesNotGiven.begin(), stats.busesNotGiven.end());
  for (const auto& references : stats.unresolved) unknown.insert(references.begin(), references.end());
  result.unknown.assign(unknown.begin(), unknown.end());
  result.numbers = c.buses().size() - stats.busesNotGiven.size();
  if (areas != nullptr)
    result.areaNumbers = restoreAreaNumbers(c.recordLists(), *areas, request.fragment, result.unknownAreas);
  if (names != nullptr) result.names = names->restore(c.recordLists(), request.fragment, &result.renamed);
  const VELT::SectionTexts sections = c.formatSections(0, std::move(text));
  const auto& ids = c.caseIdentities();
  const CaseIdentity identity = ids.empty() ? defaultCaseIdentity() : ids.front();
  std::error_code writeWhy;
  // What is restored holds the original numbers and names: for its owner alone.
  if (!writeAssembledRaw(request.output, &identity, {&sections}, request.writing, writeWhy, FileAccess::ownerOnly)) {
    result.failure = "cannot write " + request.output + (writeWhy ? ": " + writeWhy.message() : std::string());
    return false;
  }
  return true;
}

// A dynamics or sequence file: its bus numbers, areas, zones, owners and device names
// back through the same tables, every other byte as it is.
bool restoreCompanion(const RestoreRequest& request, const BackwardMap& back, const NameRestorer* names,
                      const std::vector<AreaRow>* areas, Reporter& reporter, RestoreResult& result) {
  TextBuffer input;
  std::string why;
  if (!readText(request.input, input, why)) {
    result.failure = why;
    return false;
  }
  const std::string_view text = input.view();
  if (text.size() > kLargestCompanion) {
    result.failure = request.input + " is larger than 4 GiB, which no dynamics or sequence file of a case is";
    return false;
  }
  std::set<int> unknown;
  std::unordered_map<long long, int> areaBack;  // kind * 2^32 + new -> original
  if (areas != nullptr)
    for (const AreaRow& r : *areas)
      if (request.fragment == 0 || r.fragment == request.fragment)
        areaBack.try_emplace(static_cast<long long>(r.kind) * (1LL << 32) + r.renumbered, r.original);
  CompanionMap map;
  map.bus = [&](int n, int& original) {
    const BusBack b = back.of(n);
    if (!b.given) {
      unknown.insert(n);
      return false;
    }
    original = b.original;
    ++result.numbers;
    return true;
  };
  if (areas != nullptr)
    map.subsystem = [&](Subsystem kind, int n, int& original) {
      const AreaKind k = areaKindOf(kind);
      const auto it = areaBack.find(static_cast<long long>(k) * (1LL << 32) + n);
      if (it == areaBack.end()) {
        result.unknownAreas[static_cast<std::size_t>(k)].push_back(n);
        return false;
      }
      original = it->second;
      ++result.areaNumbers;
      return true;
    };
  if (names != nullptr)
    map.deviceName = [&](DeviceKind, std::string_view given, std::string& original) {
      if (!names->originalOf(given, request.fragment, original)) return false;
      // As the model names it: the case's name without the blanks RAW pads it with.
      original.erase(original.find_last_not_of(' ') + 1);
      ++result.names;
      return true;
    };
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  if (request.as == RestoreRequest::As::dyr) {
    const DyrReading reading = readDyr(text, request.input, reporter);
    std::size_t copied = 0;
    for (const DyrRecord& r : reading.records) {
      out.append(text.substr(copied, r.begin - copied));
      appendRenumberedDyr(out, text, r, map);
      copied = r.end;
    }
    out.append(text.substr(copied));
  } else {
    const SeqReading reading = readSeq(text, request.input, reporter);
    const SeqPart part{text, &reading, &map, {}, true};
    SeqWritten written;
    out = writeSeq(std::span<const SeqPart>(&part, 1), reading.version, written);
  }
  reporter.finishFile(request.input);
  result.unknown.assign(unknown.begin(), unknown.end());
  for (auto& kinds : result.unknownAreas) {
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  }
  std::error_code writeWhy;
  if (!writeFileAtomically(request.output, out, request.writing, writeWhy, FileAccess::ownerOnly)) {
    result.failure = "cannot write " + request.output + (writeWhy ? ": " + writeWhy.message() : std::string());
    return false;
  }
  return true;
}

bool restoreCsv(const RestoreRequest& request, const BackwardMap& back, const NameRestorer* names,
                RestoreResult& result) {
  TextBuffer text;
  std::string why;
  if (!readText(request.input, text, why)) {
    result.failure = why;
    return false;
  }
  std::string out;
  CsvColumns columns{request.columns, request.nameColumns, request.addFragmentColumn, request.fragment};
  if (!restoreCsvText(text.view(), columns, [&back](int n) { return back.of(n); }, names, out, result, why)) {
    result.failure = request.input + ": " + why;
    return false;
  }
  std::error_code writeWhy;
  if (!writeFileAtomically(request.output, out, request.writing, writeWhy, FileAccess::ownerOnly)) {
    result.failure = "cannot write " + request.output + (writeWhy ? ": " + writeWhy.message() : std::string());
    return false;
  }
  return true;
}

}  // namespace

RestoreResult restoreFile(const RestoreRequest& request, Reporter& reporter) {
  RestoreResult result;
  try {
    // Never replace an input.
    const std::string tiePath = request.ties.empty() ? tieTableBeside(request.table) : request.ties;
    const std::optional<FileIdentity> tieFile = fileIdentity(tiePath);
    const std::vector<std::optional<FileIdentity>> inputs{fileIdentity(request.input), fileIdentity(request.table),
                                                          request.names.empty() ? std::nullopt
                                                                                : fileIdentity(request.names),
                                                          tieFile,
                                                          request.areas.empty() ? std::nullopt
                                                                                : fileIdentity(request.areas)};
    if (const std::size_t k = positionOfFile(request.output, inputs); k != 0) {
      const char* what[] = {"the file to restore", "the bus-number table", "the name map", "the tie table",
                            "the area table"};
      result.failure = request.output + " is " + what[k - 1] + "; the restored file would replace it";
      return result;
    }
    if (request.addFragmentColumn && (!request.csv() || request.fragment != 0)) {
      result.failure = "a column of each row's fragment is added to a CSV of the combined case's results only";
      return result;
    }
    std::vector<BusTableRow> rows;
    std::string why;
    if (!readBusTable(request.table, rows, why)) {
      result.failure = why;
      return result;
    }
    // The tie table of an anonymised conversion: named, or beside the table when there.
    std::vector<BusTableRow> ties;
    if (!request.ties.empty() || tieFile) {
      if (!readTieTable(tiePath, ties, why)) {
        result.failure = why;
        return result;
      }
      std::unordered_map<int, long> tableNumbers;
      for (const BusTableRow& r : rows) tableNumbers.try_emplace(r.renumbered, r.line);
      for (const BusTableRow& t : ties)
        if (const auto clash = tableNumbers.find(t.renumbered); clash != tableNumbers.end()) {
          result.failure = tiePath + ": line " + std::to_string(t.line) + ": new number " + std::to_string(t.renumbered) +
                           " is a bus of the table " + request.table + " (line " + std::to_string(clash->second) +
                           "): the tie table is another conversion's";
          return result;
        }
      result.tiePath = tiePath;
    }
    NameRestorer names;
    if (!request.names.empty() && !readNameMap(request.names, names, why)) {
      result.failure = why;
      return result;
    }
    result.busNamesOnly = names.busNamesOnly();
    std::vector<AreaRow> areas;
    if (!request.areas.empty() && !readAreaTable(request.areas, areas, why)) {
      result.failure = why;
      return result;
    }
    BackwardMap back;
    if (!backwardMap(rows, ties, request.fragment, request.addFragmentColumn, request.csv(), back, why)) {
      result.failure = why;
      return result;
    }
    if (request.fragment != 0 &&
        std::none_of(rows.begin(), rows.end(), [&](const BusTableRow& r) { return r.fragment == request.fragment; })) {
      int last = 0;
      for (const BusTableRow& r : rows) last = std::max(last, r.fragment);
      // A fragment without buses has no rows; a K beyond the table's fragments is another run's.
      if (last != 0 && request.fragment > last) {
        result.failure = "the table " + request.table + " has no fragment " + std::to_string(request.fragment) +
                         ": its fragments are 1 to " + std::to_string(last);
        return result;
      }
      reporter.message("Warning: the table " + request.table + " has no rows of fragment " +
                       std::to_string(request.fragment) + " (a fragment without buses): no bus number is put back");
    }
    const NameRestorer* nameMap = request.names.empty() ? nullptr : &names;
    const std::vector<AreaRow>* areaRows = request.areas.empty() ? nullptr : &areas;
    if (request.as != RestoreRequest::As::raw) {
      result.written = restoreCompanion(request, back, nameMap, areaRows, reporter, result);
    } else {
      result.written = request.csv() ? restoreCsv(request, back, nameMap, result)
                                     : restoreCase(request, back, nameMap, areaRows, reporter, result);
    }
    if (request.fragment != 0)
      for (const int n : result.unknown)
        if (back.fragmentOf.count(n) != 0) result.othersNumbers.push_back(n);
  } catch (const std::exception& e) {
    result.written = false;
    result.failure = std::string("unexpected failure: ") + e.what();
  }
  return result;
}

}  // namespace vavuriv
