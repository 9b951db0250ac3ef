// What the scale cases measure of their own process.
#pragma once
#include <sys/resource.h>

namespace vavuriv::test {

// The peak resident memory of this process so far, in kilobytes.
inline long peakResidentKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace vavuriv::test
