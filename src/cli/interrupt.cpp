#include "cli/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "cli/exit_status.h"
#include "driver/vavuriv.h"
#include "raw/file_io.h"

namespace vavuriv::cli {

namespace {

// Touched from the handler: lock-free atomics only.
std::atomic<int> gInterrupts{0};
std::atomic<bool> gProgressLineOpen{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr char kCancelNotice[] =
    "vavuriv: cancel requested; the fragment under way is finished, then the combined case and the "
    "table are written (Ctrl-C again to stop at once)\n";

void writeToStandardError(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Only async-signal-safe calls in the handlers.
[[noreturn]] void stopNow() {
  const char* temporary = temporaryFileInProgress();
  if (temporary[0] != '\0') ::unlink(temporary);
  ::_exit(kExitCancelled);
}

void onInterrupt(int) {
  const int saved = errno;
  if (gInterrupts.fetch_add(1) == 0) {
    cancelConversion();
    if (gProgressLineOpen.exchange(false)) writeToStandardError("\n", 1);
    writeToStandardError(kCancelNotice, sizeof kCancelNotice - 1);
    errno = saved;
    return;
  }
  stopNow();
}

void onStop(int) { stopNow(); }

void install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void installInterruptHandler() { install(onInterrupt); }

void installStopHandler() { install(onStop); }

bool interruptRequested() { return gInterrupts.load() > 0; }

void setProgressLineOpen() { gProgressLineOpen.store(true); }

bool closeProgressLine() { return gProgressLineOpen.exchange(false); }

}  // namespace vavuriv::cli
