// The secret order's parts: the ChaCha20 block against the published test vector, the
// shuffle it draws (the same numbers on every platform), the seed files read and refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "case/bus_order.h"
#include "util/chacha20.h"

namespace vavuriv {
namespace {

// RFC 8439, 2.3.2: key 00 01 ... 1f, nonce 00 00 00 09 00 00 00 4a 00 00 00 00, counter 1.
TEST(ChaCha20, BlockIsTheRfcTestVector) {
  std::array<std::uint32_t, 8> key{};
  for (std::uint32_t k = 0; k < 8; ++k)
    key[k] = (4 * k) | (4 * k + 1) << 8 | (4 * k + 2) << 16 | (4 * k + 3) << 24;
  const std::array<std::uint32_t, 16> expected{0xe4e7f110, 0x15593bd1, 0x1fdd0f50, 0xc47120a3, 0xc7f4d1c7, 0x0368c033,
                                               0x9aaa2204, 0x4e6cd4c3, 0x466482d2, 0x09aa9f07, 0x05d7c214, 0xa2028bd9,
                                               0xd19c12b5, 0xb94e16de, 0xe883d0cb, 0x4e3c50a2};
  EXPECT_EQ(chacha20Block(key, 1, {0x09000000, 0x4a000000, 0}), expected);
  // The stream hands out block 0, then block 1.
  ChaCha20Stream stream(key, {0x09000000, 0x4a000000, 0});
  for (int k = 0; k < 16; ++k) stream.next();
  for (const std::uint32_t word : expected) EXPECT_EQ(stream.next(), word);
}

TEST(ChaCha20, BelowStaysBelowItsBound) {
  ChaCha20Stream stream({}, {});
  for (const std::uint32_t bound : {1u, 2u, 3u, 1000u, 0x80000001u, 0xffffffffu})
    for (int k = 0; k < 200; ++k) EXPECT_LT(stream.below(bound), bound);
}

OrderSeed seed16() {
  OrderSeed s;
  for (std::uint8_t k = 0; k < 16; ++k) s.push_back(k);
  return s;
}

// Pinned: a seed gives these numbers wherever it runs (a run is reproduced on another
// system from its seed file).
TEST(SecretOrder, ASeedGivesOnePermutationPerFragmentEverywhere) {
  const NewNumberOrder one = shuffledNumbers(seed16(), 1, 10000, 10);
  EXPECT_EQ(one.numbers, (std::vector<int>{10001, 10003, 10005, 10008, 10007, 10006, 10004, 10000, 10002, 10009}));
  EXPECT_EQ(shuffledNumbers(seed16(), 2, 10000, 10).numbers,
            (std::vector<int>{10009, 10007, 10000, 10006, 10004, 10002, 10001, 10003, 10005, 10008}));
  EXPECT_EQ(one.numberOf(10000), 10001);
  EXPECT_EQ(one.numberOf(9999), 9999);    // beyond the permutation: as it is
  EXPECT_EQ(one.numberOf(10010), 10010);
  // Of any length, the numbers of the range, each once.
  for (const int count : {0, 1, 2, 7, 1000}) {
    std::vector<int> n = shuffledNumbers(seed16(), 3, 500, count).numbers;
    std::sort(n.begin(), n.end());
    ASSERT_EQ(n.size(), static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) EXPECT_EQ(n[static_cast<std::size_t>(k)], 500 + k);
  }
  OrderSeed other = seed16();
  other.back() ^= 1;
  EXPECT_NE(shuffledNumbers(other, 1, 10000, 10).numbers, one.numbers);
}

TEST(SecretOrder, SeedFilesReadBackAndWhatIsNoSeedIsRefused) {
  OrderSeed seed(kOrderSeedBytes);
  for (std::size_t k = 0; k < seed.size(); ++k) seed[k] = static_cast<std::uint8_t>(k * 37);
  OrderSeed back;
  std::string why;
  ASSERT_TRUE(parseOrderSeed(formatOrderSeed(seed), back, why)) << why;
  EXPECT_EQ(back, seed);

  struct Case {
    const char* text;
    bool good;
    const char* why;
  };
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", true, ""},
      {"\xEF\xBB\xBF" "00010203 04050607\n08090A0B 0C0D0E0F\n", true, ""},
      {"000102030405060708090a0b0c0d0e", false, "holds 120 bits; a seed has at least 128"},
      {"", false, "holds 0 bits"},
      {"000102030405060708090a0b0c0d0e0f0", false, "odd number"},
      {"0x000102030405060708090a0b0c0d0e0f", false, "line 1: 'x' is not a hexadecimal digit"},
      {"000102030405060708090a0b0c0d0e0f\n# mine", false, "line 2: '#'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OrderSeed s;
    std::string w;
    EXPECT_EQ(parseOrderSeed(c.text, s, w), c.good) << w;
    if (!c.good) {
      EXPECT_NE(w.find(c.why), std::string::npos) << w;
    }
  }
  EXPECT_FALSE(parseOrderSeed(std::string(66, 'a'), back, why));
  EXPECT_NE(why.find("more than 256 bits"), std::string::npos) << why;
}

}  // namespace
}  // namespace vavuriv
