/*
 * Reads back the tables an earlier run left in a folder, so that a later run can go by its numbers
 * and names, and refuses tables that contradict each other. readEarlierEdition fills an
 * EarlierEdition from the bus, fragment, tie and area tables. readEarlierNames then checks a name
 * map against the buses and fragments already held there, so it must be called second; nameMapIn
 * finds such a map in a folder. Failures come back as false with a message in `why`, mostly naming
 * the file and line. The fragment table is parsed here, and fragmentStemField writes a stem in the
 * quoting that the parser undoes.
 */
#include "driver/edition.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <cstdio>
#include <system_error>

#include "driver/pipeline.h"
#include "util/file_io.h"
#include "util/text_buffer.h"

namespace vavuriv {

namespace {

std::string at(const std::string& path, long line) { return path + ": line " + std::to_string(line) + ": "; }

// Takes off spaces and tabs only, so a carriage return or other control character stays. The
// result is a view into the caller's text and lives no longer than it.
std::string_view blanksOff(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole of the trimmed text must be the number: " 12 " gives 12, while "12a", "+12", an empty
// field and a value too large for N are refused. After a refusal n may still have changed ("12a"
// leaves 12 in it), so it is to be used only on true.
template <class N>
bool wholeNumber(std::string_view s, N& n) {
  s = blanksOff(s);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// The fields of one line of the fragment table (a stem may be quoted, its quotes
// doubled); false for a quote left open or text after a closing quote.
bool fieldsOf(std::string_view line, std::vector<std::string>& fields) {
  // One field is there from the start and each comma outside quotes adds another, so an empty line
  // has one field and "1," has two, the second empty.
  fields.assign(1, std::string());
  bool quoted = false, wasQuoted = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char ch = line[k];
    if (quoted) {
      // Tested before the closing quote, since a doubled quote stands for one quote within the
      // field: "a""b" in quotes reads as a"b. The extra step of k skips the second of the pair.
      if (ch == '"' && k + 1 < line.size() && line[k + 1] == '"') {
        fields.back() += '"';
        ++k;
      } else if (ch == '"') {
        quoted = false;
        wasQuoted = true;
      } else {
        fields.back() += ch;
      }
    } else if (ch == ',') {
      fields.emplace_back();
      wasQuoted = false;
    } else if (ch == '"' && blanksOff(fields.back()).empty() && !wasQuoted) {
      // A quote opens a quoted field only when nothing but blanks came before it, and those blanks
      // are dropped. A quote further on, as in a"b, is kept as an ordinary character.
      fields.back().clear();
      quoted = true;
    } else if (wasQuoted && ch != ' ' && ch != '\t') {
      return false;
    } else if (!wasQuoted) {
      fields.back() += ch;
    }
  }
  return !quoted;
}

}  // namespace

// A plain stem is returned as it is; one with a comma, a quote, a line break or blanks at either
// end is put in quotes with its own quotes doubled, so a,b takes one column and not two.
std::string fragmentStemField(std::string_view stem) {
  if (stem.find_first_of(",\"\r\n") == std::string_view::npos && blanksOff(stem).size() == stem.size())
    return std::string(stem);
  std::string s("\"");
  for (const char ch : stem) {
    if (ch == '"') s += '"';
    s += ch;
  }
  s += '"';
  return s;
}

// Rows are appended to `rows`, which is not cleared first, and those before a faulty line stay
// there on false. A header with no rows after it is accepted.
bool readFragmentTableText(std::string_view text, const std::string& path, std::vector<FragmentTableRow>& rows,
                           std::string& why) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::map<int, long> seen;
  std::vector<std::string> fields;
  long line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (row.ends_with('\r')) row.remove_suffix(1);
    if (line == 1) {
      if (row != kFragmentTableHeader) {
        why = at(path, line) + "not the header of a fragment table (" + std::string(kFragmentTableHeader) + ")";
        return false;
      }
      continue;
    }
    // Blank lines are passed over but already counted, so the line numbers in messages match those
    // of an editor.
    if (blanksOff(row).empty()) continue;
    FragmentTableRow r;
    r.line = line;
    if (!fieldsOf(row, fields) || fields.size() != 3 || !wholeNumber(fields[0], r.fragment) ||
        !wholeNumber(fields[2], r.buses)) {
      why = at(path, line) + "not a row of fragment, stem and buses";
      return false;
    }
    if (r.fragment < 1 || r.buses < 0) {
      why = at(path, line) + "fragment " + std::to_string(r.fragment) + " of " + std::to_string(r.buses) +
            " buses: a fragment's number is from 1, its buses 0 or more";
      return false;
    }
    // `seen` holds the line each fragment first stood on: a second row for it inserts nothing, and
    // the iterator gives the earlier line for the message.
    if (const auto [it, fresh] = seen.try_emplace(r.fragment, line); !fresh) {
      why = at(path, line) + "fragment " + std::to_string(r.fragment) + " is on line " + std::to_string(it->second) +
            " already";
      return false;
    }
    // Moving the stem out is harmless, as fieldsOf starts `fields` afresh for the next row.
    r.stem = std::move(fields[1]);
    rows.push_back(std::move(r));
  }
  // No line was counted, so the text was empty, or held a byte order mark alone.
  if (line == 0) {
    why = at(path, 1) + "empty: not a fragment table (" + std::string(kFragmentTableHeader) + ")";
    return false;
  }
  return true;
}

// Starts by resetting `edition`; on false it may be partly filled and is not to be used. An empty
// folder means the current directory.
bool readEarlierEdition(const std::string& folder, EarlierEdition& edition, std::string& why) {
  edition = EarlierEdition{};
  edition.folder = folder;
  const std::string table = outputPath(folder, "Out_global_mapper.csv");
  const std::string fragments = outputPath(folder, kFragmentTableName);
  std::error_code ec;
  if (!std::filesystem::is_directory(nativePath(folder.empty() ? "." : folder), ec)) {
    why = folder + " is not a folder (it is to hold an earlier run's private files)";
    return false;
  }
  // Both required tables are looked for before either is read, so that a missing one is reported
  // as missing and not as unreadable.
  for (const auto& [needed, name] : {std::pair{&table, std::string_view("Out_global_mapper.csv")},
                                      std::pair{&fragments, kFragmentTableName}}) {
    if (!std::filesystem::exists(nativePath(*needed), ec)) {
      why = (folder.empty() ? std::string("the current directory") : folder) + " holds no " + std::string(name) +
            ": an earlier edition needs its bus-number table and its fragment table (written with --private, "
            "--anonymise or --numbers-from)";
      return false;
    }
  }
  if (!readBusTable(table, edition.buses, why)) return false;
  TextBuffer text;
  std::error_code reason;
  if (readWholeFile(fragments, text, reason) != OpenResult::ok) {
    why = "cannot read " + fragments + (reason ? ": " + reason.message() : std::string());
    return false;
  }
  if (!readFragmentTableText(text.view(), fragments, edition.fragments, why)) return false;
  // The two tables are of one run: the same fragments, as many rows of each.
  std::map<int, long long> rowsOf;
  // Kept only for messages: try_emplace leaves the first line of each fragment in place.
  std::map<int, long> firstLineOf;
  for (const BusTableRow& r : edition.buses) {
    ++rowsOf[r.fragment];
    firstLineOf.try_emplace(r.fragment, r.line);
  }
  // Each fragment that agrees is taken out of rowsOf, so what is left afterwards is in the bus
  // table alone. A fragment listed with 0 buses passes when the bus table has no row of it.
  for (const FragmentTableRow& f : edition.fragments) {
    const auto it = rowsOf.find(f.fragment);
    const long long held = it == rowsOf.end() ? 0 : it->second;
    if (held != f.buses) {
      why = at(fragments, f.line) + "fragment " + std::to_string(f.fragment) + " has " + std::to_string(f.buses) +
            " buses, and " + table + " holds " + std::to_string(held) + " rows of it: the two are not of one run";
      return false;
    }
    if (it != rowsOf.end()) rowsOf.erase(it);
  }
  if (!rowsOf.empty()) {
    const int fragment = rowsOf.begin()->first;
    why = at(table, firstLineOf[fragment]) + "fragment " + std::to_string(fragment) + " is not in " + fragments +
          ": the two are not of one run";
    return false;
  }
  // The tie and area tables may be absent, but one that exists and cannot be read fails the whole
  // edition.
  const std::string ties = outputPath(folder, kTieTableName);
  if (std::filesystem::exists(nativePath(ties), ec))
    if (!readTieTable(ties, edition.ties, why)) return false;
  const std::string areas = outputPath(folder, kAreaTableName);
  if (std::filesystem::exists(nativePath(areas), ec)) {
    if (!readAreaTable(areas, edition.areas, why)) return false;
    // Tells an area table that was there but gave no rows from none at all.
    edition.hasAreaTable = true;
  }
  // The range covers tie rows as well: buses numbered 101 and 205 with a tie row numbered 300 give
  // 101 to 300. `any` lets the first row set both ends, so the starting values never count; with
  // no rows they stay as they were.
  bool any = false;
  for (const std::vector<BusTableRow>* rows : {&edition.buses, &edition.ties})
    for (const BusTableRow& r : *rows) {
      edition.largest = any ? std::max(edition.largest, r.renumbered) : r.renumbered;
      edition.smallest = any ? std::min(edition.smallest, r.renumbered) : r.renumbered;
      any = true;
    }
  return true;
}

// Gives the path of the first .csv, in name order, whose first line is the header of an anonymised
// name map, or an empty string. Files that cannot be opened are passed over, and an error while
// listing the folder ends the listing but keeps the files found so far.
std::string nameMapIn(const std::string& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> csvs;
  for (std::filesystem::directory_iterator it(nativePath(folder.empty() ? "." : folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code kind;
    if (it->path().extension() == ".csv" && it->is_regular_file(kind)) csvs.push_back(it->path().filename());
  }
  // A directory is listed in no set order; sorting makes the choice the same each time when
  // several maps are there.
  std::sort(csvs.begin(), csvs.end());
  for (const std::filesystem::path& name : csvs) {
    const std::string path = outputPath(folder, name.string());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) continue;
    // Only the first 95 bytes are read, enough to compare the first line without loading what may
    // be a large table.
    char start[96] = {};
    const std::size_t n = std::fread(start, 1, sizeof start - 1, f);
    std::fclose(f);
    std::string_view line(start, n);
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    line = line.substr(0, line.find_first_of("\r\n"));
    if (blanksOff(line) == kAnonymisedNameMapHeader) return path;
  }
  return {};
}

// Needs the folder, buses and fragments that readEarlierEdition filled in. Two checks tie the map
// to them: no name may contradict the bus table, and every number in the table must have its bus
// name in the map.
bool readEarlierNames(const std::string& path, EarlierEdition& edition, std::string& why) {
  NameRestorer map;
  map.keepRows();
  if (!readNameMap(path, map, why)) return false;
  if (map.busNamesOnly()) {
    why = path + ": a plain conversion's name map (bus names alone): a new edition gives again the names of an "
                 "anonymised one (" + std::string(kAnonymisedNameMapHeader) + ")";
    return false;
  }
  // Used as a set: only the keys matter, here and in `named`.
  std::map<int, char> fragments;
  for (const FragmentTableRow& f : edition.fragments) fragments.emplace(f.fragment, 0);
  std::map<std::pair<int, int>, int> numberOf;  // (fragment, original) -> the number the table gives
  for (const BusTableRow& r : edition.buses) numberOf.emplace(std::pair{r.fragment, r.original}, r.renumbered);
  std::map<int, char> named;  // the numbers of the map's bus names
  for (const NameRestorer::Row& row : map.rows()) {
    const ReplacedName& n = row.name;
    if (fragments.count(n.fragment) == 0) {
      why = at(path, row.line) + "fragment " + std::to_string(n.fragment) + " is not in " +
            outputPath(edition.folder, kFragmentTableName) + ": the name map is not of the earlier edition's run";
      return false;
    }
    // Names of other kinds are checked for their fragment only, as the bus table has nothing to
    // compare them with.
    if (n.kind != NameKind::bus) continue;
    int original = 0, number = 0;
    if (n.replaced.starts_with("BUS") && wholeNumber(std::string_view(n.replaced).substr(3), number))
      named.emplace(number, 0);
    // If the table turns bus 101 of fragment 2 into 5001, the map must call it BUS5001. A key that
    // is no whole number, or a bus the table does not hold, is let through here.
    const auto it = wholeNumber(n.key, original) ? numberOf.find({n.fragment, original}) : numberOf.end();
    if (it != numberOf.end() && n.replaced != "BUS" + std::to_string(it->second)) {
      why = at(path, row.line) + "bus " + n.key + " of fragment " + std::to_string(n.fragment) + " is " + n.replaced +
            ", and " + outputPath(edition.folder, "Out_global_mapper.csv") + " numbers it " +
            std::to_string(it->second) + ": the name map is not of the earlier edition's run";
      return false;
    }
  }
  // The map names every bus record (joined: a bus some fragment holds): a number of the
  // table that no bus of the map is named after is a later run's (the map an older one's,
  // left in the folder).
  for (const BusTableRow& r : edition.buses)
    if (named.count(r.renumbered) == 0) {
      why = path + ": no bus is named BUS" + std::to_string(r.renumbered) + ", the number " +
            outputPath(edition.folder, "Out_global_mapper.csv") + " gives bus " + std::to_string(r.original) +
            " of fragment " + std::to_string(r.fragment) + " on line " + std::to_string(r.line) +
            ": the name map is not of the earlier edition's run (an older one's?)";
      return false;
    }
  // Set only after every check has passed, so a refused map leaves the edition's earlier path and
  // names untouched.
  edition.namesPath = path;
  edition.names.clear();
  edition.names.reserve(map.rows().size());
  for (const NameRestorer::Row& row : map.rows()) edition.names.push_back(row.name);
  return true;
}

}  // namespace vavuriv
