// The buses of a case by number: where several buses carry one number, the first.
#pragma once
#include <cstddef>
#include <span>
#include <unordered_map>

#include "raw/case_identity_bus.h"

namespace vavuriv {

class BusIndex {
 public:
  explicit BusIndex(std::span<const Bus> buses) : buses_(buses) {
    position_.reserve(buses.size());
    for (std::size_t k = 0; k < buses.size(); ++k) position_.try_emplace(buses[k].i, k);
  }
  // The bus of a number, or null when no bus carries it.
  const Bus* find(int number) const {
    const auto it = position_.find(number);
    return it == position_.end() ? nullptr : &buses_[it->second];
  }

 private:
  std::span<const Bus> buses_;
  std::unordered_map<int, std::size_t> position_;
};

}  // namespace vavuriv
