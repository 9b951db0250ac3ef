#ifdef _WIN32
#define _CRT_RAND_S  // rand_s: RtlGenRandom, the system's source, through the C runtime
#endif
#include "util/random_source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#if defined(__linux__)
#include <sys/random.h>
#elif !defined(_WIN32)
#include <random>
#endif

namespace vavuriv {

bool systemRandomBytes(std::uint8_t* out, std::size_t n, std::string& why) {
#if defined(__linux__)
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = getrandom(out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      why = std::string("the system's random source (getrandom) failed: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
#elif defined(_WIN32)
  for (std::size_t k = 0; k < n; k += 4) {
    unsigned int word = 0;
    if (rand_s(&word) != 0) {
      why = "the system's random source (rand_s) failed";
      return false;
    }
    for (std::size_t b = 0; b < 4 && k + b < n; ++b) out[k + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  return true;
#else
  try {
    std::random_device source;
    if (source.entropy() == 0.0) {
      why = "the system has no random source (random_device gives a fixed sequence here)";
      return false;
    }
    for (std::size_t k = 0; k < n; k += 4) {
      const unsigned int word = source();
      for (std::size_t b = 0; b < 4 && k + b < n; ++b) out[k + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return true;
  } catch (const std::exception& e) {
    why = std::string("the system has no random source: ") + e.what();
    return false;
  }
#endif
}

}  // namespace vavuriv
