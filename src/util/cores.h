// How many cores this process may run on.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vavuriv {

// Below this much text to read or format, starting threads costs more than they save.
inline constexpr std::size_t kThreadsPayFrom = std::size_t{4} << 20;

// The cores of the process's affinity mask where the system tells them (taskset, a
// container's CPU set), else the hardware's threads; at least 1.
unsigned availableCores();

// The threads that the environment variable VAVURIV_THREADS asks for (1 to 1024), or 0
// when it is unset or holds anything else.
unsigned threadsFromEnvironment();

// Runs work(0) ... work(count - 1) on `threads` threads (0: the cores there are), the
// calling one among them, each taking the next item; with fewer threads to be had (a
// process or memory limit), fewer do the work. The first exception thrown is thrown
// here once all are done.
template <class Work>
void onThreads(std::size_t count, Work&& work, unsigned threads = 0) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto run = [&] {
    try {
      for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  if (threads == 0) threads = availableCores();
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;
    }
  }
  run();
  for (auto& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vavuriv
