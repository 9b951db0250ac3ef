// fuzz_restore: arbitrary bytes as a CSV of results whose bus-number columns are put
// back (the first byte chooses the columns: by position, or the header's first field by
// name; the rest is the CSV), and as a hostile bus-number table and name map: the rest
// cut at its first two 0xFF bytes into a table, a name map and a CSV (without 0xFF,
// the rest is each of them).
//
// Checks:
//  - with no number given, the output is the input, byte for byte, and nothing counts
//    as put back;
//  - a map that is its own inverse (n -> n xor 1) applied twice gives what the identity
//    map gives once (the numbers' own texts, every other byte kept): the fields are
//    found again in the output where they were;
//  - a named column that is not in the header fails alike every time;
//  - a table read holds only rows of a fragment from 1, an original number from 1 to
//    999999 and a new number from 1, no fragment's original number twice with two new
//    numbers and no new number for two originals; a table or name map refused says
//    which line (or that it is empty); reading again gives the same;
//  - the CSV restored with the table's numbers and the name map's names (a column of
//    names, a fragment column) never fails otherwise than the numbers alone do, and
//    leaves a text with nothing restored as it was;
//  - spreadsheetText's text read back by textFromSpreadsheet is the text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "driver/restore.h"
#include "fuzz_support.h"

namespace {

void checkTable(std::string_view text) {
  std::vector<vavuriv::BusTableRow> rows, again;
  std::string why, why2;
  const bool ok = vavuriv::readBusTableText(text, "t.csv", rows, why);
  FUZZ_CHECK(ok == vavuriv::readBusTableText(text, "t.csv", again, why2) && why == why2, why + " / " + why2);
  if (!ok) {
    FUZZ_CHECK(why.rfind("t.csv: line ", 0) == 0 || why == "t.csv: empty, not a bus-number table", why);
    return;
  }
  std::map<std::pair<int, int>, int> newOf;
  std::map<int, int> originalOf;
  for (const vavuriv::BusTableRow& r : rows) {
    FUZZ_CHECK(r.fragment >= 1 && r.original >= 1 && r.original <= vavuriv::kLargestBusNumber && r.renumbered >= 1,
               std::to_string(r.line));
    FUZZ_CHECK(newOf.try_emplace({r.fragment, r.original}, r.renumbered).first->second == r.renumbered,
               std::to_string(r.line));
    FUZZ_CHECK(originalOf.try_emplace(r.renumbered, r.original).first->second == r.original, std::to_string(r.line));
  }
}

void checkNamesAndCsv(std::string_view table, std::string_view map, std::string_view csv, std::uint8_t choice) {
  vavuriv::NameRestorer names, again;
  std::string why, why2;
  const bool ok = vavuriv::readNameMapText(map, "n.csv", names, why);
  FUZZ_CHECK(ok == vavuriv::readNameMapText(map, "n.csv", again, why2) && why == why2, why + " / " + why2);
  if (!ok) FUZZ_CHECK(why.rfind("n.csv: line ", 0) == 0 || why == "n.csv: empty, not a name map", why);

  std::vector<vavuriv::BusTableRow> rows;
  std::string tableWhy;
  vavuriv::readBusTableText(table, "t.csv", rows, tableWhy);
  std::unordered_map<int, vavuriv::BusBack> back;
  for (const vavuriv::BusTableRow& r : rows) back.try_emplace(r.renumbered, vavuriv::BusBack{true, r.original, r.fragment});
  const auto backOf = [&back](int n) {
    const auto it = back.find(n);
    return it == back.end() ? vavuriv::BusBack{} : it->second;
  };
  vavuriv::CsvColumns numbers;
  numbers.numbers = {std::to_string(choice % 3 + 1)};
  vavuriv::CsvColumns all = numbers;
  all.names = {std::to_string((choice >> 2) % 3 + 4)};
  all.addFragmentColumn = (choice & 0x40) != 0;
  all.fragment = (choice & 0x20) != 0 ? 1 : 0;
  std::string out, both, whyNumbers, whyBoth;
  vavuriv::RestoreResult r1, r2;
  const bool a = vavuriv::restoreCsvText(csv, numbers, backOf, nullptr, out, r1, whyNumbers);
  const bool b = vavuriv::restoreCsvText(csv, all, backOf, ok ? &names : nullptr, both, r2, whyBoth);
  // More columns asked for can only add reasons to fail.
  if (!a) FUZZ_CHECK(!b, whyNumbers);
  if (a && b && r1.numbers == 0) FUZZ_CHECK(out == csv, "nothing restored changed the text");
  if (b && r2.numbers == 0 && r2.names == 0 && !all.addFragmentColumn)
    FUZZ_CHECK(both == csv, "nothing restored changed the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> columns;
  const int count = choice % 3 + 1;
  for (int k = 0; k < count; ++k) columns.push_back(std::to_string((choice >> 2) % 5 + 1 + k));
  if ((choice & 0x80) != 0) columns.push_back(std::string(text.substr(0, text.find_first_of(",\n"))));

  const std::string round = vavuriv::spreadsheetText(text);
  FUZZ_CHECK(vavuriv::textFromSpreadsheet(round) == text, fuzzing::hex(text));

  // A table, a name map and a CSV, cut at 0xFF bytes.
  const std::size_t cut1 = text.find('\xFF');
  const std::size_t cut2 = cut1 == std::string_view::npos ? cut1 : text.find('\xFF', cut1 + 1);
  const std::string_view table = text.substr(0, cut1);
  const std::string_view map = cut1 == std::string_view::npos ? text : text.substr(cut1 + 1, cut2 - cut1 - 1);
  const std::string_view csv = cut2 == std::string_view::npos ? text : text.substr(cut2 + 1);
  checkTable(table);
  checkNamesAndCsv(table, map, csv, choice);

  const auto none = [](int) { return vavuriv::BusBack{}; };
  const auto same = [](int n) { return vavuriv::BusBack{true, n, 1}; };
  const auto flip = [](int n) { return vavuriv::BusBack{true, n ^ 1, 1}; };
  vavuriv::CsvColumns asked;
  asked.numbers = columns;
  std::string out, why;
  vavuriv::RestoreResult kept;
  const bool ok = vavuriv::restoreCsvText(text, asked, none, nullptr, out, kept, why);
  if (ok) {
    FUZZ_CHECK(out == text, "no number given changed the text");
    FUZZ_CHECK(kept.numbers == 0, std::to_string(kept.numbers));
  }

  std::string once, twice, identity, why2, why3, why4;
  vavuriv::RestoreResult r1, r2, r3;
  const bool a = vavuriv::restoreCsvText(text, asked, flip, nullptr, once, r1, why2);
  FUZZ_CHECK(a == ok, why2);
  if (!a) return 0;
  const bool b = vavuriv::restoreCsvText(once, asked, flip, nullptr, twice, r2, why3);
  const bool c = vavuriv::restoreCsvText(text, asked, same, nullptr, identity, r3, why4);
  FUZZ_CHECK(b && c, why3 + " / " + why4);
  FUZZ_CHECK(r1.numbers == r2.numbers && r1.numbers == r3.numbers,
             std::to_string(r1.numbers) + " " + std::to_string(r2.numbers) + " " + std::to_string(r3.numbers));
  FUZZ_CHECK(twice == identity, "the map and its inverse did not give the identity's text");
  return 0;
}
