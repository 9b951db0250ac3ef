// The map from a file's original bus numbers to the new ones: an open-addressing hash
// table of int pairs in one array, so that filling it with a bus per record allocates
// nothing per bus (a node-based map allocates one node each).
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vavuriv {

class BusNumberMap {
 public:
  std::size_t size() const { return size_; }

  // Room for `n` numbers without growing.
  void reserve(std::size_t n) {
    std::size_t capacity = 16;
    while (capacity < n + n / 2 + 1) capacity *= 2;  // at most two thirds full
    if (capacity > slots_.size()) rehash(capacity);
  }

  // Adds original -> renumbered unless `original` is there already; returns whether it
  // was added.
  bool tryEmplace(int original, int renumbered) {
    if ((size_ + 1) * 3 > slots_.size() * 2) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    Slot& s = slots_[indexFor(original)];
    if (s.used) return false;
    s = {original, renumbered, true};
    ++size_;
    return true;
  }

  // The new number of `original`, or null.
  const int* find(int original) const {
    if (slots_.empty()) return nullptr;
    const Slot& s = slots_[indexFor(original)];
    return s.used ? &s.renumbered : nullptr;
  }

  std::unordered_map<int, int> toUnorderedMap() const {
    std::unordered_map<int, int> m;
    m.reserve(size_);
    for (const Slot& s : slots_)
      if (s.used) m.emplace(s.original, s.renumbered);
    return m;
  }

 private:
  struct Slot {
    int original = 0;
    int renumbered = 0;
    bool used = false;
  };

  // The slot holding `original`, or the empty one where it would go (linear probing
  // from a multiplicative hash; the table is never full).
  std::size_t indexFor(int original) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t hash = static_cast<std::uint32_t>(original) * std::uint64_t{0x9E3779B97F4A7C15};
    std::size_t at = static_cast<std::size_t>(hash >> shift_);  // the product's top bits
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

  std::vector<Slot> slots_;  // a power of two of them
  std::size_t size_ = 0;
  unsigned shift_ = 64;  // 64 less the bits of a slot's index
};

}  // namespace vavuriv
