// The ChaCha20 block function (RFC 8439, section 2.3) as a stream of 32-bit words, and
// what is drawn from such a stream: uniform integers below a bound and shuffles. The
// same key and nonce give the same words on every platform and compiler, which the
// standard library's engines and distributions do not promise across libraries.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vavuriv {

// One 64-byte block of the key stream as 16 little-endian words: the state after the 20
// rounds added to the state before them.
std::array<std::uint32_t, 16> chacha20Block(const std::array<std::uint32_t, 8>& key, std::uint32_t counter,
                                            const std::array<std::uint32_t, 3>& nonce);

class ChaCha20Stream {
 public:
  ChaCha20Stream(const std::array<std::uint32_t, 8>& key, const std::array<std::uint32_t, 3>& nonce)
      : key_(key), nonce_(nonce) {}
  // The next word of the key stream: the words of block 0, then of block 1, ...
  std::uint32_t next();
  // A uniform integer in [0, bound), bound >= 1: a word drawn again while it falls in
  // the short last stretch of 2^32 that `bound` does not divide (no modulo bias).
  std::uint32_t below(std::uint32_t bound);

 private:
  std::array<std::uint32_t, 8> key_;
  std::array<std::uint32_t, 3> nonce_;
  std::array<std::uint32_t, 16> block_{};
  std::uint32_t counter_ = 0;
  std::size_t used_ = 16;  // the words of block_ handed out
};

// 0, 1, ..., n - 1 in the order of a Fisher-Yates shuffle drawn from `stream`: for i
// from n - 1 down to 1, the element at i swaps with the one at below(i + 1).
std::vector<std::uint32_t> shuffledIndices(std::uint32_t n, ChaCha20Stream& stream);

}  // namespace vavuriv
