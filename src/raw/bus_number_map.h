// The map from a file's original bus numbers to the new ones, in one of two forms.
// While the numbers lie close together (as in real cases, where they run in blocks by
// area) it is a table indexed by number: the other records of a file name their buses
// mostly in the order of the bus records, so lookups walk the table nearly in order.
// When the numbers spread too far for that, it becomes an open-addressing hash table of
// int pairs in one array. Neither allocates anything per bus. The hash scrambles every
// bit of a number into the bits that choose its slot, so numbers that share their low
// or their high bits, multiples of the table's size and arithmetic progressions spread
// over the table as well as numbers drawn at random do (probes() counts the slots a
// lookup examines, for the tests).
#pragma once
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vavuriv {

class BusNumberMap {
 public:
  std::size_t size() const { return size_; }
  // Whether lookups index a table by number (otherwise they hash).
  bool direct() const { return !hashed_; }

  // Room for `n` numbers without growing, and the count the table form may plan for.
  void reserve(std::size_t n) {
    expected_ = std::max(expected_, n);
    if (hashed_) reserveSlots(n);
  }

  // Adds original -> renumbered unless `original` is there already; returns whether it
  // was added.
  bool tryEmplace(int original, int renumbered) {
    if (!hashed_) {
      if (renumbered != kAbsent && cover(original)) {
        int& value = table_[static_cast<std::size_t>(std::int64_t{original} - base_)];
        if (value != kAbsent) return false;
        value = renumbered;
        ++size_;
        return true;
      }
      toHashed();
    }
    if ((size_ + 1) * 3 > slots_.size() * 2) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    Slot& s = slots_[indexFor(original)];
    if (s.used) return false;
    s = {original, renumbered, true};
    ++size_;
    return true;
  }

  // The new number of `original`, or null.
  const int* find(int original) const {
    if (!hashed_) {
      const auto at = static_cast<std::uint64_t>(std::int64_t{original} - base_);
      if (at >= table_.size()) return nullptr;
      const int& value = table_[static_cast<std::size_t>(at)];
      return value == kAbsent ? nullptr : &value;
    }
    if (slots_.empty()) return nullptr;
    const Slot& s = slots_[indexFor(original)];
    return s.used ? &s.renumbered : nullptr;
  }

  // How many slots a lookup of `original` examines: 1 in the table form and for a number
  // found in its first slot; 0 when the hashed form has no slots yet. Not on any hot path.
  std::size_t probes(int original) const {
    if (!hashed_) return 1;
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    std::size_t count = 1;
    for (std::size_t at = homeOf(original); slots_[at].used && slots_[at].original != original; at = (at + 1) & mask)
      ++count;
    return count;
  }

  // f(original, renumbered) for every number held, in no particular order.
  template <class F>
  void forEach(F&& f) const {
    if (!hashed_) {
      for (std::size_t k = 0; k < table_.size(); ++k)
        if (table_[k] != kAbsent) f(static_cast<int>(base_ + static_cast<std::int64_t>(k)), table_[k]);
      return;
    }
    for (const Slot& s : slots_)
      if (s.used) f(s.original, s.renumbered);
  }

  std::unordered_map<int, int> toUnorderedMap() const {
    std::unordered_map<int, int> m;
    m.reserve(size_);
    forEach([&](int original, int renumbered) { m.emplace(original, renumbered); });
    return m;
  }

 private:
  // Marks a number the table does not hold; a renumbered value equal to it sends the map
  // to the hashed form.
  static constexpr int kAbsent = INT_MIN;
  // The table spans at most this many entries per number held or expected, plus a
  // fixed allowance (4 bytes each: at most 64 bytes per bus, about what hashing takes).
  static constexpr std::int64_t kEntriesPerNumber = 16;
  static constexpr std::int64_t kEntriesAllowance = 4096;

  struct Slot {
    int original = 0;
    int renumbered = 0;
    bool used = false;
  };

  // Makes the table span `original`, growing it (at least doubling) towards it; false
  // when that would make it too sparse.
  bool cover(int original) {
    const std::int64_t n = original;
    const auto length = static_cast<std::int64_t>(table_.size());
    if (n >= base_ && n < base_ + length) return true;
    const std::int64_t limit =
        kEntriesPerNumber * static_cast<std::int64_t>(std::max(size_ + 1, expected_)) + kEntriesAllowance;
    if (length == 0) {
      // The first number: room for the expected count above it.
      base_ = n;
      table_.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(2 * static_cast<std::int64_t>(expected_),
                                                                       1, limit)),
                    kAbsent);
      return true;
    }
    const std::int64_t low = std::min(base_, n);
    const std::int64_t high = std::max(base_ + length - 1, n);
    const std::int64_t needed = high - low + 1;
    if (needed > limit) return false;
    const std::int64_t grown = std::clamp<std::int64_t>(2 * length, needed, limit);
    const std::int64_t newBase = n < base_ ? high - grown + 1 : low;
    std::vector<int> table(static_cast<std::size_t>(grown), kAbsent);
    std::copy(table_.begin(), table_.end(), table.begin() + static_cast<std::ptrdiff_t>(base_ - newBase));
    table_.swap(table);
    base_ = newBase;
    return true;
  }

  void toHashed() {
    std::vector<Slot> held;
    held.reserve(size_);
    forEach([&](int original, int renumbered) { held.push_back({original, renumbered, true}); });
    table_ = {};
    hashed_ = true;
    reserveSlots(std::max(size_, expected_));
    for (const Slot& s : held) slots_[indexFor(s.original)] = s;
  }

  void reserveSlots(std::size_t n) {
    std::size_t capacity = 16;
    while (capacity < n + n / 2 + 1) capacity *= 2;  // at most two thirds full
    if (capacity > slots_.size()) rehash(capacity);
  }

  // The first slot tried for `original`: the top bits of the 64-bit finaliser of
  // MurmurHash3 (fmix64) of the number's 32 bits. A single multiplication by a constant
  // is not enough: its top bits hardly move for the numbers whose products with it wrap
  // just past a multiple of 2^64, and those crowd into one run of slots.
  std::size_t homeOf(int original) const {
    std::uint64_t h = static_cast<std::uint32_t>(original);
    h *= std::uint64_t{0xFF51AFD7ED558CCD};
    h ^= h >> 33;
    h *= std::uint64_t{0xC4CEB9FE1A85EC53};
    return static_cast<std::size_t>(h >> shift_);
  }

  // The slot holding `original`, or the empty one where it would go (linear probing from
  // its home slot; the table is never full).
  std::size_t indexFor(int original) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = homeOf(original);
    while (slots_[at].used && slots_[at].original != original) at = (at + 1) & mask;
    return at;
  }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c /= 2) --shift_;
    for (const Slot& s : old)
      if (s.used) slots_[indexFor(s.original)] = s;
  }

  std::size_t size_ = 0;
  std::size_t expected_ = 0;  // from reserve
  bool hashed_ = false;
  // The table form: the new numbers of base_, base_ + 1, ... (kAbsent where none).
  std::vector<int> table_;
  std::int64_t base_ = 0;
  // The hashed form.
  std::vector<Slot> slots_;  // a power of two of them
  unsigned shift_ = 64;  // 64 less the bits of a slot's index
};

}  // namespace vavuriv
