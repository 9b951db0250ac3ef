#include "util/memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vavuriv {

void adviseHugePages(const void* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (n < 2 * kHuge) return;
  // The whole huge pages inside the buffer.
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

void releasePages(void* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_DONTNEED)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
  (void)p;
  (void)n;
#endif
}

char* releasePagesBefore(char* from, char* upTo) {
  if (from == nullptr || upTo <= from) return from;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  releasePages(from, static_cast<std::size_t>(upTo - from));
  const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(upTo) & ~(kHuge - 1);
  return page > reinterpret_cast<std::uintptr_t>(from) ? from + (page - reinterpret_cast<std::uintptr_t>(from)) : from;
}

}  // namespace vavuriv
