// fuzz_restore: arbitrary bytes as a CSV of results whose bus-number columns are put
// back (the first byte chooses the columns: by position, or the header's first field by
// name; the rest is the CSV).
//
// Checks:
//  - with no number given, the output is the input, byte for byte, and nothing counts
//    as put back;
//  - a map that is its own inverse (n -> n xor 1) applied twice gives what the identity
//    map gives once (the numbers' own texts, every other byte kept): the fields are
//    found again in the output where they were;
//  - a named column that is not in the header fails alike every time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/restore.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> columns;
  const int count = choice % 3 + 1;
  for (int k = 0; k < count; ++k) columns.push_back(std::to_string((choice >> 2) % 5 + 1 + k));
  if ((choice & 0x80) != 0) columns.push_back(std::string(text.substr(0, text.find_first_of(",\n"))));

  const auto none = [](int) { return vavuriv::BusBack{}; };
  const auto same = [](int n) { return vavuriv::BusBack{true, n, 1}; };
  const auto flip = [](int n) { return vavuriv::BusBack{true, n ^ 1, 1}; };
  vavuriv::CsvColumns spec;
  spec.numbers = columns;
  std::string out, why;
  vavuriv::RestoreResult kept;
  const bool ok = vavuriv::restoreCsvText(text, spec, none, nullptr, out, kept, why);
  if (ok) {
    FUZZ_CHECK(out == text, "no number given changed the text");
    FUZZ_CHECK(kept.numbers == 0, std::to_string(kept.numbers));
  }

  std::string once, twice, identity, why2, why3, why4;
  vavuriv::RestoreResult r1, r2, r3;
  const bool a = vavuriv::restoreCsvText(text, spec, flip, nullptr, once, r1, why2);
  FUZZ_CHECK(a == ok, why2);
  if (!a) return 0;
  const bool b = vavuriv::restoreCsvText(once, spec, flip, nullptr, twice, r2, why3);
  const bool c = vavuriv::restoreCsvText(text, spec, same, nullptr, identity, r3, why4);
  FUZZ_CHECK(b && c, why3 + " / " + why4);
  FUZZ_CHECK(r1.numbers == r2.numbers && r1.numbers == r3.numbers,
             std::to_string(r1.numbers) + " " + std::to_string(r2.numbers) + " " + std::to_string(r3.numbers));
  FUZZ_CHECK(twice == identity, "the map and its inverse did not give the identity's text");
  return 0;
}
