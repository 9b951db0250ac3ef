#include "cli/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include "util/windows_api.h"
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
std::atomic<bool> gHeld{false};      // the outputs are being put in place
std::atomic<int> gHeldSignal{0};     // a stopping signal that came meanwhile
std::atomic<bool> gProgressLineOpen{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr char kCancelNotice[] =
    "vavuriv: cancel requested; the fragment under way is finished, then the combined case and the "
    "table are written (Ctrl-C again to stop at once)\n";

// The status of a process ended by a signal of its own handling: 128 and the signal's
// number, as a shell reports a process the signal ended (130 for SIGINT, 143 for
// SIGTERM, 129 for SIGHUP).
constexpr int exitStatusFor(int signal) { return 128 + signal; }
static_assert(exitStatusFor(SIGINT) == kExitCancelled);

#ifdef _WIN32

// Windows calls the console control handler on a thread of its own, not in a signal
// context: it may call any function.
void writeToStandardError(const char* text, std::size_t size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

// Every temporary file of the run, whichever thread made it (one being written was
// opened shared for deletion: it goes when the process ends).
[[noreturn]] void stopAndExit(int signal) {
  gTemporaryFiles.removeAll();
  ExitProcess(static_cast<UINT>(exitStatusFor(signal)));
}

// The handler's own thread waits while the outputs are put in place (a few renames).
[[noreturn]] void stopNow(int signal) {
  while (gHeld.load()) Sleep(1);
  stopAndExit(signal);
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

// Only async-signal-safe calls in the handlers: every temporary file of the run,
// whichever thread made it, is unlinked.
[[noreturn]] void stopAndExit(int signal) {
  gTemporaryFiles.removeAll();
  ::_exit(exitStatusFor(signal));
}

// Held back while the outputs are put in place: holdStops(false) ends the process then.
void stopNow(int signal) {
  if (gHeld.load()) {
    gHeldSignal.store(signal);
    return;
  }
  stopAndExit(signal);
}

#endif

void onInterrupt(int signal) {
  const int saved = errno;
  if (gInterrupts.fetch_add(1) == 0) {
    cancelConversion();
    if (gProgressLineOpen.exchange(false)) writeToStandardError("\n", 1);
    writeToStandardError(kCancelNotice, sizeof kCancelNotice - 1);
    errno = saved;
    return;
  }
  stopNow(signal);
}

void onStop(int signal) { stopNow(signal); }

#ifdef _WIN32

// Ctrl-C and Ctrl-Break of the console go to the handler installed; closing the console,
// logging off and shutting down end the process as SIGTERM does (status 143), the
// temporary file removed.
std::atomic<void (*)(int)> gHandler{nullptr};

BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: gHandler.load()(SIGINT); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: stopNow(SIGTERM);
    default: return FALSE;
  }
}

void install(void (*handler)(int)) {
  gHandler.store(handler);
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

#else

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// SIGINT goes to `handler`; SIGTERM (kill, timeout) and SIGHUP (the terminal closed)
// end the process at once, as a second Ctrl-C does, unless the host was started with
// them ignored (nohup): they stay ignored then.
void install(void (*handler)(int)) {
  handle(SIGINT, handler);
  for (const int signal : {SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    handle(signal, onStop);
  }
}

#endif

}  // namespace

TemporaryFiles& temporaryFiles() { return gTemporaryFiles; }

void installInterruptHandler() { install(onInterrupt); }

void installStopHandler() { install(onStop); }

bool interruptRequested() { return gInterrupts.load() > 0; }

void holdStops(bool hold) {
  gHeld.store(hold);
  if (!hold)
    if (const int signal = gHeldSignal.exchange(0); signal != 0) stopAndExit(signal);
}

void setProgressLineOpen() { gProgressLineOpen.store(true); }

bool closeProgressLine() { return gProgressLineOpen.exchange(false); }

}  // namespace vavuriv::cli
