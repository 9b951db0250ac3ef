// The command-line host run as a child process, its standard output and standard error
// captured through pipes.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vavuriv::test {

struct Finished {
  int exitStatus = -1;  // -1 when the child was ended by a signal
  int signal = 0;       // the signal that ended it, or 0
  std::string out;
  std::string err;
};

class Child {
 public:
  // Starts the built `vavuriv` with `args`, in the folder `cwd` (empty: this process's
  // own). `stderrFd`, when given, becomes the child's standard error instead of a pipe.
  explicit Child(const std::vector<std::string>& args, const std::string& cwd = {}, int stderrFd = -1);
  ~Child();  // kills a child that was not finished
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void sendSignal(int signal) const;
  // Reads the child's output until `done` holds; false when the output ends first.
  bool readUntil(const std::function<bool()>& done);
  // Reads the child's output until standard error holds `text`; false when the output ends first.
  bool readUntilError(std::string_view text);
  // Opens the named pipe `fifo` for writing, which completes once the child opens it for
  // reading, while reading the child's output. Returns the descriptor, or -1 when the
  // child's output ends first.
  int openPipeOnceChildReads(const std::string& fifo);
  // Reads the rest of the output and waits for the end of the child.
  Finished finish();

 private:
  // One round of reading: false once the child's output has ended.
  bool readSome(int extraFd, bool* extraReady);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  Finished result_;
};

// Runs the host to its end.
Finished runCli(const std::vector<std::string>& args, const std::string& cwd = {});

}  // namespace vavuriv::test
