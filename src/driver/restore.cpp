#include "driver/restore.h"

#include "util/text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "case/identity.h"
#include "case/velt.h"
#include "util/file_identity.h"
#include "util/text_buffer.h"

namespace vavuriv {

namespace {

// A field of a CSV row: where its text lies, and its value (quotes taken off, doubled
// quotes made one).
struct CsvField {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string value;
};

// Calls `row(fields, line)` for every row of a CSV text (`line`: the row's first line,
// from 1). Commas separate fields, a field in double quotes may hold commas, line breaks
// and doubled quotes; a row ends at a line break outside quotes (LF or CRLF).
template <class Row>
void forEachCsvRow(std::string_view text, Row&& row) {
  std::vector<CsvField> fields;
  std::size_t at = 0;
  long line = 1;
  while (at < text.size()) {
    fields.clear();
    const long first = line;
    bool rowEnds = false;
    while (!rowEnds) {
      CsvField f;
      f.begin = at;
      bool quoted = false;
      for (; at < text.size(); ++at) {
        const char ch = text[at];
        if (quoted) {
          if (ch == '"' && at + 1 < text.size() && text[at + 1] == '"') {
            f.value += '"';
            ++at;
          } else if (ch == '"') {
            quoted = false;
          } else {
            if (ch == '\n') ++line;
            f.value += ch;
          }
        } else if (ch == '"') {
          quoted = true;
        } else if (ch == ',' || ch == '\n') {
          break;
        } else {
          f.value += ch;
        }
      }
      f.end = at;
      rowEnds = at == text.size() || text[at] == '\n';
      if (rowEnds && f.end > f.begin && text[f.end - 1] == '\r') {  // CRLF
        --f.end;
        if (!f.value.empty() && f.value.back() == '\r') f.value.pop_back();
      }
      fields.push_back(std::move(f));
      if (at < text.size()) {
        if (text[at] == '\n') ++line;
        ++at;
      }
    }
    row(fields, first);
  }
}

std::string_view trimmed(std::string_view s) { return trimmedBlanks(s); }

// A CSV field's text that holds one whole integer, bare or in double quotes, blanks
// around either allowed: the integer and where its sign and digits lie in the text.
struct NumberSpan {
  int value = 0;
  std::size_t at = 0;
  std::size_t length = 0;
};
std::optional<NumberSpan> numberIn(std::string_view raw) {
  std::string_view s = trimmed(raw);
  if (!s.empty() && s.front() == '"') {
    if (s.size() < 2 || s.back() != '"') return std::nullopt;
    s = trimmed(s.substr(1, s.size() - 2));
  }
  const std::string_view digits = !s.empty() && s.front() == '+' ? s.substr(1) : s;
  NumberSpan n;
  const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n.value);
  if (digits.empty() || ec != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
  n.at = static_cast<std::size_t>(s.data() - raw.data());
  n.length = s.size();
  return n;
}

// A whole integer (blanks around it allowed), or nothing.
std::optional<int> wholeInt(std::string_view s) {
  const auto n = numberIn(s);
  return n ? std::optional<int>(n->value) : std::nullopt;
}

bool readText(const std::string& path, TextBuffer& text, std::string& why) {
  std::error_code reason;
  if (readWholeFile(path, text, reason) == OpenResult::ok) return true;
  why = "cannot read " + path + (reason ? ": " + reason.message() : std::string());
  return false;
}

std::string at(const std::string& path, long line) { return path + ": line " + std::to_string(line) + ": "; }

}  // namespace

bool readBusTable(const std::string& path, std::vector<BusTableRow>& rows, std::string& why) {
  TextBuffer text;
  if (!readText(path, text, why)) return false;
  bool header = true;
  forEachCsvRow(text.view(), [&](const std::vector<CsvField>& fields, long line) {
    if (!why.empty()) return;
    if (header) {
      header = false;
      if (fields.size() >= 3 && trimmed(fields[0].value) == "Input Fragment") return;
      why = at(path, line) + "not the header of a bus-number table (Input Fragment, Original Bus Number, New "
                             "Assigned Bus Number)";
      return;
    }
    if (fields.size() == 1 && trimmed(fields[0].value).empty()) return;  // a blank line
    const auto fragment = fields.size() == 3 ? wholeInt(fields[0].value) : std::nullopt;
    const auto original = fields.size() == 3 ? wholeInt(fields[1].value) : std::nullopt;
    const auto renumbered = fields.size() == 3 ? wholeInt(fields[2].value) : std::nullopt;
    if (!fragment || !original || !renumbered || *fragment < 1) {
      why = at(path, line) + "not a row of fragment, original number and new number";
      return;
    }
    rows.push_back({*fragment, *original, *renumbered});
  });
  if (why.empty() && header) why = path + ": empty, not a bus-number table";
  return why.empty();
}

bool readNameMap(const std::string& path, NameRestorer& names, std::string& why) {
  TextBuffer text;
  if (!readText(path, text, why)) return false;
  enum class Form { unknown, names, buses } form = Form::unknown;
  forEachCsvRow(text.view(), [&](const std::vector<CsvField>& fields, long line) {
    if (!why.empty()) return;
    if (form == Form::unknown) {
      if (fields.size() == 5 && trimmed(fields[0].value) == "Family") {
        form = Form::names;
      } else if (fields.size() == 4 && trimmed(fields[0].value) == "Input Fragment") {
        form = Form::buses;
      } else {
        why = at(path, line) + "not the header of a name map";
      }
      return;
    }
    if (fields.size() == 1 && trimmed(fields[0].value).empty()) return;
    const std::size_t wanted = form == Form::names ? 5 : 4;
    const auto fragment = fields.size() == wanted ? wholeInt(fields[form == Form::names ? 1 : 0].value) : std::nullopt;
    if (!fragment) {
      why = at(path, line) + "not a row of the name map";
      return;
    }
    if (form == Form::buses) {
      const auto renumbered = wholeInt(fields[3].value);
      if (!renumbered) {
        why = at(path, line) + "not a row of the name map";
        return;
      }
      names.add(NameKind::bus, *fragment, "BUS" + std::to_string(*renumbered), fields[2].value);
      return;
    }
    NameKind kind{};
    if (!nameKindNamed(trimmed(fields[0].value), kind)) {
      why = at(path, line) + "no names of a family \"" + fields[0].value + "\"";
      return;
    }
    names.add(kind, *fragment, fields[4].value, fields[3].value);
  });
  if (why.empty() && form == Form::unknown) why = path + ": empty, not a name map";
  return why.empty();
}

bool restoreCsvText(std::string_view text, const std::vector<std::string>& columns,
                    const std::function<bool(int, int&)>& originalOf, std::string& out, RestoreResult& result,
                    std::string& why) {
  std::vector<std::size_t> wanted;  // from 0
  bool named = false;
  std::set<int> unknown;
  std::size_t copied = 0;
  bool first = true;
  out.clear();
  out.reserve(text.size());
  forEachCsvRow(text, [&](const std::vector<CsvField>& fields, long) {
    if (!why.empty()) return;
    if (first) {
      first = false;
      for (const std::string& column : columns) {
        if (const auto position = wholeInt(column); position && *position >= 1) {
          wanted.push_back(static_cast<std::size_t>(*position - 1));
          continue;
        }
        named = true;
        // A spreadsheet may begin the file with a byte-order mark.
        const auto nameOf = [&](const CsvField& f) {
          std::string_view name(f.value);
          if (&f == &fields.front() && name.rfind("\xEF\xBB\xBF", 0) == 0) name.remove_prefix(3);
          return trimmed(name);
        };
        const auto it = std::find_if(fields.begin(), fields.end(),
                                     [&](const CsvField& f) { return nameOf(f) == trimmed(column); });
        if (it == fields.end()) {
          why = "no column \"" + column + "\" in the header row";
          return;
        }
        wanted.push_back(static_cast<std::size_t>(it - fields.begin()));
      }
      // In the order of the row, each once: the text is copied on from field to field.
      std::sort(wanted.begin(), wanted.end());
      wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
      bool header = named;
      for (const std::size_t k : wanted)
        header = header || (k < fields.size() && !numberIn(text.substr(fields[k].begin, fields[k].end - fields[k].begin)));
      if (header) {
        result.headerRows = 1;
        return;
      }
    }
    for (const std::size_t k : wanted) {
      if (k >= fields.size()) continue;
      const CsvField& f = fields[k];
      const auto number = numberIn(text.substr(f.begin, f.end - f.begin));
      if (!number) continue;  // an empty or other field stays as it is
      int original = 0;
      if (!originalOf(number->value, original)) {
        unknown.insert(number->value);
        continue;
      }
      // The number alone is replaced: blanks and quotes around it stay.
      out.append(text.substr(copied, f.begin + number->at - copied));
      out += std::to_string(original);
      copied = f.begin + number->at + number->length;
      ++result.numbers;
    }
  });
  if (!why.empty()) return false;
  out.append(text.substr(copied));
  result.unknown.assign(unknown.begin(), unknown.end());
  return true;
}

namespace {

// The map from new numbers back to original ones for the input, or why there is none.
// Of fragment k: its rows, and for a number of another fragment's rows (a bus of the
// network that a joined conversion's fragment refers to) the original number those
// rows agree on, unless fragment k has a bus of that number already. Of the combined
// case: every row, which must give each new number one original number and each
// original number one new number.
bool backwardMap(const std::vector<BusTableRow>& rows, int fragment, std::unordered_map<int, int>& back,
                 std::string& why) {
  std::unordered_map<int, std::vector<const BusTableRow*>> byNew;
  for (const BusTableRow& r : rows) byNew[r.renumbered].push_back(&r);
  if (fragment != 0) {
    std::set<int> own;
    for (const BusTableRow& r : rows) {
      if (r.fragment != fragment) continue;
      back.try_emplace(r.renumbered, r.original);
      own.insert(r.original);
    }
    for (const auto& [renumbered, of] : byNew) {
      if (back.count(renumbered) != 0) continue;
      const int original = of.front()->original;
      const bool agree =
          std::all_of(of.begin(), of.end(), [&](const BusTableRow* r) { return r->original == original; });
      if (agree && own.count(original) == 0) back.emplace(renumbered, original);
    }
    return true;
  }
  std::map<int, const BusTableRow*> newOf;  // original -> the first row that gives it
  for (const BusTableRow& r : rows) {
    const auto& of = byNew[r.renumbered];
    for (const BusTableRow* other : of) {
      if (other->original == r.original) continue;
      why = "bus " + std::to_string(r.renumbered) + " of the table stands for bus " + std::to_string(other->original) +
            " of fragment " + std::to_string(other->fragment) + " and bus " + std::to_string(r.original) +
            " of fragment " + std::to_string(r.fragment);
      return false;
    }
    const auto [first, fresh] = newOf.emplace(r.original, &r);
    if (!fresh && first->second->renumbered != r.renumbered) {
      why = "buses " + std::to_string(first->second->renumbered) + " and " + std::to_string(r.renumbered) +
            " were both bus " + std::to_string(r.original) + ", of fragments " +
            std::to_string(first->second->fragment) + " and " + std::to_string(r.fragment) +
            ": a combined case of fragments that reuse bus numbers cannot be restored to them; restore each "
            "fragment's own file with --fragment K";
      return false;
    }
    back.try_emplace(r.renumbered, r.original);
  }
  return true;
}

bool restoreCase(const RestoreRequest& request, const std::unordered_map<int, int>& back, const NameRestorer* names,
                 Reporter& reporter, RestoreResult& result) {
  BusNumberMap given;
  given.reserve(back.size());
  for (const auto& [renumbered, original] : back) given.tryEmplace(renumbered, original);
  VELT c;
  c.setReporter(&reporter);
  c.setForm(CaseForm::complete);
  c.setGivenNumbers(&given);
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
  if (names != nullptr) result.names = names->restore(c.recordLists(), request.fragment);
  const VELT::SectionTexts sections = c.formatSections(0, std::move(text));
  const auto& ids = c.caseIdentities();
  const CaseIdentity identity = ids.empty() ? defaultCaseIdentity() : ids.front();
  std::error_code writeWhy;
  if (!writeAssembledRaw(request.output, &identity, {&sections}, request.writing, writeWhy)) {
    result.failure = "cannot write " + request.output + (writeWhy ? ": " + writeWhy.message() : std::string());
    return false;
  }
  return true;
}

bool restoreCsv(const RestoreRequest& request, const std::unordered_map<int, int>& back, RestoreResult& result) {
  TextBuffer text;
  std::string why;
  if (!readText(request.input, text, why)) {
    result.failure = why;
    return false;
  }
  std::string out;
  const auto originalOf = [&back](int n, int& original) {
    const auto it = back.find(n);
    if (it == back.end()) return false;
    original = it->second;
    return true;
  };
  if (!restoreCsvText(text.view(), request.columns, originalOf, out, result, why)) {
    result.failure = request.input + ": " + why;
    return false;
  }
  std::error_code writeWhy;
  if (!writeFileAtomically(request.output, out, request.writing, writeWhy)) {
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
    const std::vector<std::optional<FileIdentity>> inputs{fileIdentity(request.input), fileIdentity(request.table),
                                                          request.names.empty() ? std::nullopt
                                                                                : fileIdentity(request.names)};
    if (const std::size_t k = positionOfFile(request.output, inputs); k != 0) {
      const char* what[] = {"the file to restore", "the bus-number table", "the name map"};
      result.failure = request.output + " is " + what[k - 1] + "; the restored file would replace it";
      return result;
    }
    std::vector<BusTableRow> rows;
    std::string why;
    if (!readBusTable(request.table, rows, why)) {
      result.failure = why;
      return result;
    }
    NameRestorer names;
    if (!request.names.empty() && !readNameMap(request.names, names, why)) {
      result.failure = why;
      return result;
    }
    std::unordered_map<int, int> back;
    if (!backwardMap(rows, request.fragment, back, why)) {
      result.failure = why;
      return result;
    }
    // A fragment without buses has no rows; another K than meant has none either.
    if (request.fragment != 0 &&
        std::none_of(rows.begin(), rows.end(), [&](const BusTableRow& r) { return r.fragment == request.fragment; }))
      reporter.message("Warning: the table " + request.table + " has no rows of fragment " +
                       std::to_string(request.fragment) + ": only numbers that other fragments' rows agree on are put back");
    result.written = request.columns.empty()
                         ? restoreCase(request, back, request.names.empty() ? nullptr : &names, reporter, result)
                         : restoreCsv(request, back, result);
  } catch (const std::exception& e) {
    result.written = false;
    result.failure = std::string("unexpected failure: ") + e.what();
  }
  return result;
}

}  // namespace vavuriv
