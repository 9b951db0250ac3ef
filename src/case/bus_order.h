// The secret order of an anonymised conversion: each fragment's buses take the new
// numbers they would get in a random permutation drawn from a seed (256 bits of the
// system's random source, or a seed file given), and every section is written in the
// order of its new numbers, so that the file order of the outputs tells nothing of the
// original file order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "raw/reader.h"

namespace vavuriv {

// A seed: 16 to 32 bytes.
using OrderSeed = std::vector<std::uint8_t>;
inline constexpr std::size_t kOrderSeedBytes = 32;          // drawn from the system
inline constexpr std::size_t kShortestOrderSeedBytes = 16;  // the fewest a seed file may hold
inline constexpr std::string_view kOrderSeedFileName = "Out_order_seed.txt";
// The first line of a seed file, which tells it from every other file.
inline constexpr std::string_view kOrderSeedHeader = "Bus Order Seed (hexadecimal), the secret order of the new bus numbers";

// A seed file's text: the header line, then the seed in lower-case hexadecimal.
std::string formatOrderSeed(const OrderSeed& seed);
// The seed of a seed file's text: its hexadecimal digits (upper or lower case), blanks
// and line ends between them allowed, after the header line if it has one. False, with
// `why` (naming the line), when it holds anything else, an odd number of digits, fewer
// than 128 bits or more than 256.
bool parseOrderSeed(std::string_view text, OrderSeed& seed, std::string& why);

// The new numbers of fragment `fragment` (from 1), whose bus records would take `first`
// .. first + count - 1 in file order: a Fisher-Yates shuffle of them drawn from the
// ChaCha20 stream whose key is the seed (zero-padded to 32 bytes) and whose nonce is
// the seed's length, the fragment and the word "ordr" (util/chacha20.h).
NewNumberOrder shuffledNumbers(const OrderSeed& seed, int fragment, int first, int count);

// Every family whose records belong to a bus, sorted by the new number of their first
// bus (its own bus, a branch's or transformer's first end, a DC, FACTS or GNE device's
// first AC terminal; as magnitudes), records of one bus kept in the order they were
// read. Areas, zones, owners, inter-area transfers, impedance tables, substations and
// the system-wide data, which belong to no bus, keep their order. The positions of the
// bus records (BusNumbering::recordOf) follow.
void sortByNewNumbers(RawCase& c);

}  // namespace vavuriv
