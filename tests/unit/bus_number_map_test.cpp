// The hashed form of the bus-number map: numbers that crowd together under a plain
// multiplicative hash (the top bits of the number times 0x9E3779B97F4A7C15) spread over
// the table as well as numbers drawn at random do, counted in the slots a lookup examines.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "raw/bus_number_map.h"

namespace vavuriv {
namespace {

// The product of a number's 32 bits with the multiplier of a plain multiplicative hash,
// whose top bits chose the slot: numbers with small products all went to the first slots.
std::uint64_t plainProduct(int n) { return static_cast<std::uint32_t>(n) * std::uint64_t{0x9E3779B97F4A7C15}; }

struct NumberSet {
  std::string name;
  std::vector<int> numbers;
};

std::vector<NumberSet> crowdingAndSpreadSets() {
  std::vector<NumberSet> sets;
  {
    // 60,000 buses numbered within 1 to 999,997: those of the smallest products (one in
    // sixteen of the numbers there, spread over the whole span).
    std::vector<std::pair<std::uint64_t, int>> all;
    for (int n = 1; n <= 999997; ++n) all.emplace_back(plainProduct(n), n);
    std::partial_sort(all.begin(), all.begin() + 60000, all.end());
    NumberSet s{"within 1 to 999997, small products", {}};
    for (std::size_t k = 0; k < 60000; ++k) s.numbers.push_back(all[k].second);
    std::sort(s.numbers.begin(), s.numbers.end());
    sets.push_back(std::move(s));
  }
  {
    // Over the whole int range, negative numbers too: the numbers of a stride whose
    // products are below 2^60.
    NumberSet s{"whole int range, small products", {}};
    for (std::uint64_t j = 0; j < 800000; ++j) {
      const auto n = static_cast<int>(static_cast<std::uint32_t>(j * 5368 + 12345));
      if (plainProduct(n) >> 60 == 0) s.numbers.push_back(n);
    }
    sets.push_back(std::move(s));
  }
  {
    // Multiples of a Fibonacci number: their products step by a sliver of 2^64.
    NumberSet s{"multiples of 75025", {}};
    for (int k = 1; k < INT_MAX / 75025; ++k) s.numbers.push_back(k * 75025);
    sets.push_back(std::move(s));
  }
  {
    NumberSet s{"multiples of 2^17 (the table's size), both signs", {}};
    for (int k = -16384; k < 16384; ++k) s.numbers.push_back(k * (1 << 17));
    sets.push_back(std::move(s));
  }
  {
    NumberSet s{"numbers differing only in their high 16 bits", {}};
    for (std::uint32_t high = 0; high < 65536; ++high) s.numbers.push_back(static_cast<int>(high << 16 | 0x1234u));
    sets.push_back(std::move(s));
  }
  {
    NumberSet s{"spread out at random", {}};
    std::uint64_t state = 1;
    for (int k = 0; k < 60000; ++k) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      s.numbers.push_back(static_cast<int>(static_cast<std::uint32_t>(state >> 32)));
    }
    std::sort(s.numbers.begin(), s.numbers.end());
    s.numbers.erase(std::unique(s.numbers.begin(), s.numbers.end()), s.numbers.end());
    sets.push_back(std::move(s));
  }
  {
    NumberSet s{"every 17th number, just too sparse for the table", {}};
    for (int k = 0; k < 60000; ++k) s.numbers.push_back(17 * k + 5);
    sets.push_back(std::move(s));
  }
  return sets;
}

// A lookup of a number held examines fewer than 4 slots on average, one of a number not
// held (the number after each held one) fewer than 8, whether the expected count was
// given first or the table grew as numbers came; every number finds its new number.
TEST(BusNumberMap, HashedLookupsExamineFewSlotsForNumbersThatCrowdAPlainHash) {
  for (const NumberSet& set : crowdingAndSpreadSets()) {
    for (const bool reserved : {false, true}) {
      SCOPED_TRACE(set.name + (reserved ? ", reserved" : ""));
      BusNumberMap m;
      if (reserved) m.reserve(set.numbers.size());
      for (std::size_t k = 0; k < set.numbers.size(); ++k)
        ASSERT_TRUE(m.tryEmplace(set.numbers[k], 10000 + static_cast<int>(k)));
      ASSERT_FALSE(m.direct());
      ASSERT_EQ(m.size(), set.numbers.size());
      std::size_t held = 0, absent = 0, absentCount = 0;
      for (std::size_t k = 0; k < set.numbers.size(); ++k) {
        const int n = set.numbers[k];
        const int* found = m.find(n);
        ASSERT_NE(found, nullptr) << n;
        EXPECT_EQ(*found, 10000 + static_cast<int>(k));
        held += m.probes(n);
        if (n != INT_MAX && m.find(n + 1) == nullptr) {
          absent += m.probes(n + 1);
          ++absentCount;
        }
      }
      const double meanHeld = static_cast<double>(held) / static_cast<double>(set.numbers.size());
      const double meanAbsent = static_cast<double>(absent) / static_cast<double>(std::max<std::size_t>(absentCount, 1));
      EXPECT_LT(meanHeld, 4.0);
      EXPECT_LT(meanAbsent, 8.0);
    }
  }
}

TEST(BusNumberMap, ProbesCountsTheSlotsOfALookup) {
  BusNumberMap table;
  for (int n = 1; n <= 100; ++n) table.tryEmplace(n, n);
  EXPECT_TRUE(table.direct());
  EXPECT_EQ(table.probes(50), 1u);
  EXPECT_EQ(table.probes(5000), 1u);
  BusNumberMap hashed;
  hashed.tryEmplace(1, 1);
  hashed.tryEmplace(INT_MAX, 2);  // too far for the table
  ASSERT_FALSE(hashed.direct());
  EXPECT_EQ(hashed.probes(1), 1u);  // in first: in its own first slot
  EXPECT_LE(hashed.probes(INT_MAX), 2u);
  EXPECT_GE(hashed.probes(7), 1u);
  EXPECT_LE(hashed.probes(7), 3u);
}

}  // namespace
}  // namespace vavuriv
