#include "util/memory.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vavuriv {

namespace {

constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;

// The whole huge pages inside [p, p + n), as [begin, end) (empty when none is).
[[maybe_unused]] std::pair<std::uintptr_t, std::uintptr_t> hugePagesInside(const void* p, std::size_t n) {
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHuge - 1);
  return {begin, std::max(begin, end)};
}

}  // namespace

void adviseHugePages(const void* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (n < 2 * kHuge) return;
  const auto [begin, end] = hugePagesInside(p, n);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

void releasePages(void* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_DONTNEED)
  const auto [begin, end] = hugePagesInside(p, n);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
  (void)p;
  (void)n;
#endif
}

char* releasePagesBefore(char* from, char* upTo) {
  if (from == nullptr || upTo <= from) return from;
  releasePages(from, static_cast<std::size_t>(upTo - from));
  const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(upTo) & ~(kHuge - 1);
  return page > reinterpret_cast<std::uintptr_t>(from) ? from + (page - reinterpret_cast<std::uintptr_t>(from)) : from;
}

}  // namespace vavuriv
