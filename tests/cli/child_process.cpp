/*
 * Starts the command-line program with fork and exec and collects what it writes. It polls both
 * pipes together, so the child cannot stall on a full one while the other is being read. The
 * constructor leaves the read ends in outFd_ and errFd_; the reading methods all go through
 * readSome, which appends to result_ and closes a stream at its end. finish reads both streams out
 * before it waits for the process, then clears pid_ so that the destructor has nothing to kill.
 */
#include "cli/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace vavuriv::test {

namespace {

// Leaves -1 behind, so a second call does nothing and readSome no longer polls the stream.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads what `fd` has into `to`; closes it at the end of the stream.
void drain(int& fd, std::string& to) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    to.append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    closeFd(fd);
  }
}

}  // namespace

Child::Child(const std::vector<std::string>& args, const std::string& cwd, int stderrFd) {
  int out[2], err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || (stderrFd < 0 && ::pipe2(err, O_CLOEXEC) != 0))
    throw std::runtime_error("pipe failed");
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::vector<std::string> argStrings{"vavuriv"};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argStrings, which must not change from here on. All of this is built
  // before the fork because the child may not allocate.
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {  // only async-signal-safe calls until exec
    // A blocked or ignored signal stays so across exec; without this reset, sendSignal(SIGINT)
    // might not reach the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGINT, SIG_DFL);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(stderrFd >= 0 ? stderrFd : err[1], STDERR_FILENO);
    ::execv(VAVURIV_CLI_PATH, argv.data());
    ::_exit(127);
  }
  ::close(devNull);
  ::close(out[1]);
  // The write end is already closed on this side; a copy left open here would keep read from ever
  // reporting the end.
  outFd_ = out[0];
  if (stderrFd < 0) {
    ::close(err[1]);
    errFd_ = err[0];
  }
}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeFd(outFd_);
  closeFd(errFd_);
}

void Child::sendSignal(int signal) const { ::kill(pid_, signal); }

bool Child::readSome(int extraFd, bool* extraReady) {
  pollfd fds[3];
  nfds_t n = 0;
  if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
  if (n == 0) return false;
  if (extraFd >= 0) fds[n++] = {extraFd, POLLIN, 0};
  if (::poll(fds, n, -1) < 0) return errno == EINTR;
  for (nfds_t k = 0; k < n; ++k) {
    // A hang-up without data also sets revents; drain then reads 0 bytes and closes the
    // descriptor.
    if (fds[k].revents == 0) continue;
    if (fds[k].fd == extraFd) {
      *extraReady = true;
    } else if (fds[k].fd == outFd_) {
      drain(outFd_, result_.out);
    } else {
      drain(errFd_, result_.err);
    }
  }
  return true;
}

bool Child::readUntil(const std::function<bool()>& done) {
  while (!done())
    if (!readSome(-1, nullptr)) return false;
  return true;
}

bool Child::readUntilError(std::string_view text) {
  return readUntil([&] { return result_.err.find(text) != std::string::npos; });
}

int Child::openPipeOnceChildReads(const std::string& fifo) {
  int opened[2];
  if (::pipe2(opened, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int fd = -1;
  // Opening a FIFO for writing blocks until it has a reader, hence the thread. Closing opened[1]
  // raises a hang-up on opened[0], which wakes the poll in readSome.
  std::thread opener([&] {
    fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ::close(opened[1]);
  });
  bool ready = false;
  while (!ready && readSome(opened[0], &ready)) {
  }
  if (!ready) {
    // The child ended without opening the pipe: release the opener with a reader of our own.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    opener.join();
    closeFd(fd);
    if (reader >= 0) ::close(reader);
  } else {
    opener.join();
  }
  ::close(opened[0]);
  return fd;
}

Finished Child::finish() {
  while (readSome(-1, nullptr)) {
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status)) result_.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return result_;
}

Finished runCli(const std::vector<std::string>& args, const std::string& cwd) { return Child(args, cwd).finish(); }

}  // namespace vavuriv::test
