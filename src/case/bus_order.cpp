/*
 * Converts an order seed to and from text, draws each fragment's permutation of new bus numbers
 * from it, and sorts a case's records by those numbers. The same seed, fragment, first number and
 * count give the same permutation, so a stored seed can repeat a run. Sorting expects records that
 * already carry their new numbers, and afterwards rebuilds the index of bus record positions,
 * which the moves have made stale.
 */
#include "case/bus_order.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "case/identity.h"
#include "util/chacha20.h"

namespace vavuriv {

std::string formatOrderSeed(const OrderSeed& seed) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(kOrderSeedHeader);
  text += '\n';
  for (const std::uint8_t b : seed) {
    // The high half of the byte comes first, so 0x3a is written "3a", the order the parser reads
    // back.
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  text += '\n';
  return text;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool parseOrderSeed(std::string_view text, OrderSeed& seed, std::string& why) {
  // A UTF-8 byte order mark would keep the header from matching and then fail as a non-hexadecimal
  // character.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  long line = 1;
  // The rest of the header's line is dropped with it. A header with no line end leaves no digits,
  // which fails below as too short.
  if (text.starts_with(kOrderSeedHeader)) {
    const std::size_t end = text.find('\n');
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    line = 2;
  }
  std::string digits;
  for (const char c : text) {
    if (c == '\n') {
      ++line;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      if (hexValue(c) < 0) {
        why = "line " + std::to_string(line) + ": '" + std::string(1, c) +
              "' is not a hexadecimal digit (a seed is hexadecimal text)";
        return false;
      }
      // Up to 65 digits are gathered, one more than allowed, so that the check after the loop can
      // tell too long from exactly full.
      if (digits.size() > 2 * kOrderSeedBytes) break;  // too long already
      digits += c;
    }
  }
  if (digits.size() > 2 * kOrderSeedBytes) {
    why = "it holds more than " + std::to_string(kOrderSeedBytes * 8) + " bits (" +
          std::to_string(kOrderSeedBytes * 2) + " hexadecimal digits)";
    return false;
  }
  if (digits.size() % 2 != 0) {
    why = "it holds an odd number of hexadecimal digits (" + std::to_string(digits.size()) + "): a seed is whole bytes";
    return false;
  }
  // Empty text gets here too, as 0 is even, and is reported as 0 bits.
  if (digits.size() < 2 * kShortestOrderSeedBytes) {
    why = "it holds " + std::to_string(digits.size() * 4) + " bits; a seed has at least " +
          std::to_string(kShortestOrderSeedBytes * 8) + " (" + std::to_string(kShortestOrderSeedBytes * 2) +
          " hexadecimal digits)";
    return false;
  }
  // The caller's seed is replaced only once every check has passed; a failure leaves it as it was.
  seed.clear();
  for (std::size_t k = 0; k < digits.size(); k += 2)
    seed.push_back(static_cast<std::uint8_t>(hexValue(digits[k]) * 16 + hexValue(digits[k + 1])));
  return true;
}

NewNumberOrder shuffledNumbers(const OrderSeed& seed, int fragment, int first, int count) {
  std::array<std::uint32_t, 8> key{};
  // Bytes fill each key word from the low end: 01 02 03 04 become 0x04030201. Bytes past the 32nd
  // would be ignored.
  for (std::size_t k = 0; k < seed.size() && k < 4 * key.size(); ++k)
    key[k / 4] |= static_cast<std::uint32_t>(seed[k]) << (8 * (k % 4));
  // The length tells a short seed from a longer one that ends in the zeros used as padding; the
  // fragment number gives each fragment its own stream.
  const std::array<std::uint32_t, 3> nonce{static_cast<std::uint32_t>(seed.size()), static_cast<std::uint32_t>(fragment),
                                           0x7264726fu};  // "ordr", little-endian
  ChaCha20Stream stream(key, nonce);
  NewNumberOrder order;
  order.first = first;
  // A negative count is treated as 0 and gives an empty order.
  const std::vector<std::uint32_t> shuffled = shuffledIndices(static_cast<std::uint32_t>(std::max(count, 0)), stream);
  order.numbers.reserve(shuffled.size());
  // Indices become numbers by adding the start: with first 100, the indices 2, 0, 1 give 102, 100,
  // 101.
  for (const std::uint32_t k : shuffled) order.numbers.push_back(first + static_cast<int>(k));
  return order;
}

namespace {

// The bus a record belongs to, as the number it is sorted by; false: its family
// belongs to no bus.
template <Family F>
constexpr bool belongsToBus() {
  return F != Family::area && F != Family::zone && F != Family::owner && F != Family::interareaTransfer &&
         F != Family::impTable && F != Family::substation && F != Family::systemWide;
}

template <Family F, class R>
int busOfRecord(const R& r) {
  if constexpr (F == Family::twoTerminalDc || F == Family::vscDc || F == Family::multiTerminalDc ||
                F == Family::facts || F == Family::gne) {
    const std::vector<int> t = terminals(r);
    // A terminal may carry a minus sign, so -152 sorts as 152. A device without terminals gets 0
    // and goes ahead of those on positive buses.
    return t.empty() ? 0 : std::abs(t.front());
  } else {
    Identity id;
    familyRow<F>().identity(r, id);
    return id.endCount > 0 ? id.ends[0] : 0;
  }
}

template <Family F>
void sortFamily(RecordLists& lists) {
  if constexpr (belongsToBus<F>()) {
    auto& list = lists.get<F>();
    if (list.size() < 2) return;
    // The keys once, then the records moved by them.
    std::vector<std::pair<int, std::uint32_t>> keys;
    keys.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k)
      keys.emplace_back(busOfRecord<F>(detail::recordOf(list[k])), static_cast<std::uint32_t>(k));
    // Only the bus is compared, so stability is what keeps records of one bus in reading order:
    // buses 7, 3, 7 are taken from positions 1, 0, 2.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ListOf<F> sorted;
    sorted.reserve(list.size());
    for (const auto& [bus, at] : keys) sorted.push_back(std::move(list[at]));
    list = std::move(sorted);
  }
}

template <std::size_t... K>
void sortFamilies(RecordLists& lists, std::index_sequence<K...>) {
  (sortFamily<static_cast<Family>(K)>(lists), ...);
}

}  // namespace

void sortByNewNumbers(RawCase& c) {
  sortFamilies(c.records, std::make_index_sequence<kFamilyCount>{});
  BusNumbering& numbering = c.numbering;
  // An empty position index means there is nothing to bring up to date.
  if (numbering.recordOf.size() == 0) return;
  // Each number's first bus record, where it is now.
  std::unordered_map<int, int> originalOf;
  originalOf.reserve(numbering.map.size());
  // Inverts the numbering, taking only pairs that the map confirms, because the buses now carry
  // new numbers while the index is keyed by originals.
  for (const auto& [original, renumbered] : numbering.order)
    if (const int* own = numbering.map.find(original); own != nullptr && *own == renumbered)
      originalOf.emplace(renumbered, original);
  BusNumberMap positions;
  positions.reserve(numbering.recordOf.size());
  const auto& buses = c.records.get<Family::bus>();
  // Must follow the sort, since k is the position after the moves. Where several records share a
  // bus number, tryEmplace keeps the first.
  for (std::size_t k = 0; k < buses.size(); ++k)
    if (const auto at = originalOf.find(buses[k].i); at != originalOf.end())
      positions.tryEmplace(at->second, static_cast<int>(k));
  numbering.recordOf = std::move(positions);
}

}  // namespace vavuriv
