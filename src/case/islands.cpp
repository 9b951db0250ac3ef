// Islands by union-find over the buses (union by size, path halving): linear in the
// records but for the inverse Ackermann factor. Buses are numbered 0, 1, ... in the
// order of their first bus records; a BusNumberMap takes a bus number to that index.
#include "case/islands.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "raw/bus_number_map.h"

namespace vavuriv {

namespace {

constexpr int kSwing = 3;
constexpr int kIsolated = 4;

class BusSets {
 public:
  explicit BusSets(std::size_t buses) {
    index_.reserve(buses);
    number_.reserve(buses);
    swing_.reserve(buses);
  }
  // The buses first, then the joins.
  void add(const Bus& b) {
    if (b.ide == kIsolated) return;
    if (!index_.tryEmplace(b.i, static_cast<int>(number_.size()))) return;
    number_.push_back(b.i);
    swing_.push_back(b.ide == kSwing ? 1 : 0);
  }
  void allAdded() {
    parent_.resize(number_.size());
    size_.assign(number_.size(), 1);
    for (std::size_t k = 0; k < parent_.size(); ++k) parent_[k] = static_cast<std::uint32_t>(k);
  }

  std::size_t size() const { return number_.size(); }
  int number(std::size_t k) const { return number_[k]; }
  bool swing(std::size_t k) const { return swing_[k] != 0; }
  std::size_t setSize(std::uint32_t root) const { return size_[root]; }

  std::uint32_t find(std::uint32_t k) {
    while (parent_[k] != k) {
      parent_[k] = parent_[parent_[k]];
      k = parent_[k];
    }
    return k;
  }

  // Joins the buses of two numbers; a number of no bus (or of an isolated one) joins nothing.
  void join(int a, int b) {
    const int* x = index_.find(a);
    const int* y = index_.find(b);
    if (x == nullptr || y == nullptr) return;
    std::uint32_t ra = find(static_cast<std::uint32_t>(*x));
    std::uint32_t rb = find(static_cast<std::uint32_t>(*y));
    if (ra == rb) return;
    if (size_[ra] < size_[rb]) std::swap(ra, rb);
    parent_[rb] = ra;
    size_[ra] += size_[rb];
  }

 private:
  BusNumberMap index_;
  std::vector<int> number_;
  std::vector<unsigned char> swing_;
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> size_;
};

// Calls `f` with every record of family F of the parts that `leftOut` does not leave out.
template <Family F, class Each>
void forEachHeld(std::span<const RecordLists* const> parts, const LeftOut* leftOut, Each&& f) {
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const auto& list = parts[k]->get<F>();
    const std::vector<std::uint32_t>* left = leftOut != nullptr ? &(*leftOut)[k][static_cast<std::size_t>(F)] : nullptr;
    std::size_t next = 0;
    for (std::size_t p = 0; p < list.size(); ++p) {
      if (left != nullptr && next < left->size() && (*left)[next] == p) {
        ++next;
        continue;
      }
      f(list[p]);
    }
  }
}

struct Island {
  int lowest;
  std::size_t size;
  std::size_t swings;
};

}  // namespace

Islands islandsOf(const RecordLists& records, bool dcLinesConnect) {
  const RecordLists* const parts[] = {&records};
  return islandsOf(parts, nullptr, dcLinesConnect);
}

Islands islandsOf(std::span<const RecordLists* const> parts, const LeftOut* leftOut, bool dcLinesConnect) {
  std::size_t buses = 0;
  for (const RecordLists* p : parts) buses += p->get<Family::bus>().size();
  BusSets sets(buses);
  forEachHeld<Family::bus>(parts, leftOut, [&](const Bus& b) { sets.add(b); });
  sets.allAdded();

  // Every family joins the buses its records in service connect, as the roles of their
  // columns tell (a transformer by the statuses of its windings, a DC line only when DC
  // lines connect).
  const BusJoiner join{&sets, [](void* s, int a, int b) { static_cast<BusSets*>(s)->join(a, b); }, dcLinesConnect};
  for (std::size_t k = 0; k < parts.size(); ++k)
    for (const FamilyDescriptor& f : kFamilies)
      f.connectAll(*parts[k], leftOut != nullptr ? &(*leftOut)[k][static_cast<std::size_t>(f.family)] : nullptr, join);

  // Per root: its lowest number and its swing buses.
  const std::size_t n = sets.size();
  std::vector<int> lowest(n);
  std::vector<std::uint32_t> swings(n, 0);
  std::vector<std::uint32_t> root(n);
  for (std::size_t k = 0; k < n; ++k) {
    root[k] = sets.find(static_cast<std::uint32_t>(k));
    if (root[k] == k) lowest[k] = sets.number(k);
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t r = root[k];
    lowest[r] = std::min(lowest[r], sets.number(k));
    swings[r] += sets.swing(k) ? 1u : 0u;
  }

  Islands result;
  result.buses = n;
  std::vector<Island> without, several;
  for (std::size_t k = 0; k < n; ++k) {
    if (root[k] != k) continue;
    ++result.count;
    const Island island{lowest[k], sets.setSize(root[k]), swings[k]};
    if (island.swings == 0) without.push_back(island);
    if (island.swings > 1) several.push_back(island);
  }
  const auto byLowest = [](const Island& a, const Island& b) { return a.lowest < b.lowest; };
  std::sort(without.begin(), without.end(), byLowest);
  std::sort(several.begin(), several.end(), byLowest);
  result.withoutSwing.reserve(without.size());
  result.withoutSwingSizes.reserve(without.size());
  for (const Island& i : without) {
    result.withoutSwing.push_back(i.lowest);
    result.withoutSwingSizes.push_back(i.size);
  }
  for (const Island& i : several) {
    result.severalSwings.push_back(i.lowest);
    result.severalSwingsSizes.push_back(i.size);
    result.severalSwingsCounts.push_back(i.swings);
  }
  return result;
}

}  // namespace vavuriv
