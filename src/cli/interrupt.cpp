#include "cli/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/exit_status.h"
#include "driver/vavuriv.h"
#include "util/file_io.h"

namespace vavuriv::cli {

namespace {

// Touched from the handler: lock-free atomics only (the registry's state is one too).
constinit TemporaryFiles gTemporaryFiles;
std::atomic<int> gInterrupts{0};
std::atomic<bool> gProgressLineOpen{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr char kCancelNotice[] =
    "vavuriv: cancel requested; the fragment under way is finished, then the combined case and the "
    "table are written (Ctrl-C again to stop at once)\n";

#ifdef _WIN32

// Windows calls the console control handler on a thread of its own, not in a signal
// context: it may call any function.
void writeToStandardError(const char* text, std::size_t size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

[[noreturn]] void stopNow() {
  const char* temporary = gTemporaryFiles.inProgress();
  if (temporary[0] != '\0') DeleteFileA(temporary);
  ExitProcess(kExitCancelled);
}

#else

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
  const char* temporary = gTemporaryFiles.inProgress();
  if (temporary[0] != '\0') ::unlink(temporary);
  ::_exit(kExitCancelled);
}

#endif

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

#ifdef _WIN32

// Ctrl-C and Ctrl-Break of the console; the other events (closing the console, logging
// off) keep their default, which ends the process.
std::atomic<void (*)(int)> gHandler{nullptr};

BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  gHandler.load()(SIGINT);
  return TRUE;
}

void install(void (*handler)(int)) {
  gHandler.store(handler);
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

#else

void install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
}

#endif

}  // namespace

TemporaryFiles& temporaryFiles() { return gTemporaryFiles; }

void installInterruptHandler() { install(onInterrupt); }

void installStopHandler() { install(onStop); }

bool interruptRequested() { return gInterrupts.load() > 0; }

void setProgressLineOpen() { gProgressLineOpen.store(true); }

bool closeProgressLine() { return gProgressLineOpen.exchange(false); }

}  // namespace vavuriv::cli
