/*
 * Produces the ChaCha20 key stream block by block and draws bounded integers and permutations from
 * it. Each draw goes through next(); below() may take several words per call, so a result depends
 * on all earlier draws from the same stream.
 */
#include "util/chacha20.h"

#include <numeric>
#include <utility>

namespace vavuriv {

namespace {

constexpr std::uint32_t rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

constexpr void quarterRound(std::array<std::uint32_t, 16>& x, std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
  x[a] += x[b];
  x[d] = rotl(x[d] ^ x[a], 16);
  x[c] += x[d];
  x[b] = rotl(x[b] ^ x[c], 12);
  x[a] += x[b];
  x[d] = rotl(x[d] ^ x[a], 8);
  x[c] += x[d];
  x[b] = rotl(x[b] ^ x[c], 7);
}

}  // namespace

std::array<std::uint32_t, 16> chacha20Block(const std::array<std::uint32_t, 8>& key, std::uint32_t counter,
                                            const std::array<std::uint32_t, 3>& nonce) {
  // "expand 32-byte k", the key, the block counter and the nonce.
  std::array<std::uint32_t, 16> state{0x61707865u, 0x3320646eu, 0x79622d32u, 0x6b206574u};
  for (std::size_t k = 0; k < 8; ++k) state[4 + k] = key[k];
  state[12] = counter;
  for (std::size_t k = 0; k < 3; ++k) state[13 + k] = nonce[k];
  std::array<std::uint32_t, 16> x = state;
  for (int round = 0; round < 10; ++round) {
    quarterRound(x, 0, 4, 8, 12);
    quarterRound(x, 1, 5, 9, 13);
    quarterRound(x, 2, 6, 10, 14);
    quarterRound(x, 3, 7, 11, 15);
    // The four calls above mix the columns of the 4x4 state, these four its diagonals; one pass is
    // two rounds, so ten make 20.
    quarterRound(x, 0, 5, 10, 15);
    quarterRound(x, 1, 6, 11, 12);
    quarterRound(x, 2, 7, 8, 13);
    quarterRound(x, 3, 4, 9, 14);
  }
  for (std::size_t k = 0; k < 16; ++k) x[k] += state[k];
  return x;
}

std::uint32_t ChaCha20Stream::next() {
  // used_ starts at 16, so the first call computes block 0.
  if (used_ == block_.size()) {
    block_ = chacha20Block(key_, counter_++, nonce_);
    used_ = 0;
  }
  return block_[used_++];
}

std::uint32_t ChaCha20Stream::below(std::uint32_t bound) {
  // 2^32 mod bound: the words below it would make the low results more likely.
  const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
  for (;;) {
    const std::uint32_t word = next();
    // For bound 10 the threshold is 6: words 0 to 5 are redrawn, which leaves 4294967290 words, a
    // multiple of 10.
    if (word >= threshold) return word % bound;
  }
}

std::vector<std::uint32_t> shuffledIndices(std::uint32_t n, ChaCha20Stream& stream) {
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  // For n = 0 the test 0 > 1 fails at once, so nothing is drawn.
  for (std::uint32_t i = n; i-- > 1;) std::swap(order[i], order[stream.below(i + 1)]);
  return order;
}

}  // namespace vavuriv
