// Ctrl-C. During a conversion the first SIGINT asks for a cancel (the fragment under
// way is finished, then the combined case and the table are written); the second ends
// the process at once with status 130, after removing every temporary file of the run.
// Other commands stop at the first. SIGTERM and SIGHUP always end the process at once,
// as a second Ctrl-C does, with status 143 and 129 (128 and the signal's number, as a
// shell tells a process a signal ended). On Windows the same holds for Ctrl-C and
// Ctrl-Break of the console (a console control handler); closing the console, logging
// off and shutting down end it as SIGTERM does.
#pragma once

namespace vavuriv {
class TemporaryFiles;
}

namespace vavuriv::cli {

// The host's registry of the temporary files of its run, which the handlers remove
// before they end the process: every file the host writes is written through it.
TemporaryFiles& temporaryFiles();

// Installs the conversion's SIGINT handler (with SA_RESTART, so a read from a named pipe
// goes on; on Windows the console control handler), and the SIGTERM and SIGHUP handlers
// unless those signals are ignored.
void installInterruptHandler();

// For a command that has nothing to cancel: Ctrl-C ends the process at once with status
// 130, after removing every temporary file of the run; SIGTERM and SIGHUP as above.
void installStopHandler();

// While the outputs of a run are put in place (a few renames), a signal that ends the
// process waits: it ends the process once they all are, never with half of them in place.
void holdStops(bool hold);

// Whether a Ctrl-C came since the handler was installed. Unlike the library's shared
// flag, which a conversion clears when it starts, this one is never cleared.
bool interruptRequested();

// A progress line without its line end is on the terminal: the handler's message then
// starts with a line end of its own.
void setProgressLineOpen();
// Marks the progress line ended; returns whether it was still open, i.e. whether the
// caller is to end it.
bool closeProgressLine();

}  // namespace vavuriv::cli
