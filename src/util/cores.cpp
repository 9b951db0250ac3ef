#include "util/cores.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vavuriv {

unsigned availableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned threadsFromEnvironment() {
  const char* text = std::getenv("VAVURIV_THREADS");
  if (text == nullptr) return 0;
  const std::string_view t(text);
  if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  const unsigned n = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
  return n >= 1 && n <= 1024 ? n : 0;
}

}  // namespace vavuriv
