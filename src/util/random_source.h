// Bytes from the system's own random source (getrandom on Linux, rand_s on Windows, the
// standard library's random_device elsewhere), for secrets: never a seeded engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vavuriv {

// Fills out[0..n) from the system's random source; false, with `why`, when the system
// gives none (then `out` is not to be used).
bool systemRandomBytes(std::uint8_t* out, std::size_t n, std::string& why);

}  // namespace vavuriv
