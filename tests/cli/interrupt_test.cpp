// Ctrl-C, SIGTERM and SIGHUP during `vavuriv convert`, made deterministic with a
// fragment that is a named pipe: the host opens it only after fragment 1 has been read
// and the cancel check of fragment 2 has passed, and then waits for the test to feed it.
// And a standard output that is closed.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/child_process.h"
#include "cli/fragments.h"
#include "cli/interrupt.h"
#include "util/file_io.h"

namespace vavuriv::test {
namespace {

constexpr const char* kCancelNotice =
    "vavuriv: cancel requested; the fragment under way is finished, then the combined case and the table are "
    "written (Ctrl-C again to stop at once)\n";

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    ASSERT_GT(n, 0);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

class ConvertInterrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);  // a host that ended early must fail the test, not end it
    // The host started with its default dispositions: an ignored SIGTERM or SIGHUP (under
    // nohup) would stay ignored in it.
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    writeFile(dir.file("a.raw"), busFragment({101, 102}));
    ASSERT_EQ(::mkfifo(dir.file("b.raw").c_str(), 0600), 0);
    writeFile(dir.file("c.raw"), busFragment({301}));
  }

  // Starts the host on a.raw, the pipe b.raw and c.raw; returns once it reads the pipe,
  // has acknowledged one Ctrl-C and has written fragment 1.
  int startAndInterrupt(Child& child) {
    const int fd = child.openPipeOnceChildReads(dir.file("b.raw"));
    EXPECT_GE(fd, 0) << "the host never opened fragment 2";
    if (fd < 0) return fd;
    child.sendSignal(SIGINT);
    EXPECT_TRUE(child.readUntilError(kCancelNotice));
    // With more than one core the pipe is read while fragment 1 is written: its
    // progress line tells that it is done.
    EXPECT_TRUE(child.readUntilError("fragment 1 of 3: a.raw"));
    return fd;
  }

  std::vector<std::string> outputs() const { return listFolder(dir.path() / "out"); }

  TempDir dir;
  const std::vector<std::string> args{"convert", "-o", "out", "a.raw", "b.raw", "c.raw"};
};

TEST_F(ConvertInterrupt, FirstCtrlCFinishesTheFragmentUnderWayThenWritesTheCombinedCaseAndTable) {
  Child child(args, dir.path().string());
  const int fd = startAndInterrupt(child);
  ASSERT_GE(fd, 0);
  writeAll(fd, busFragment({201}));
  ::close(fd);
  const Finished r = child.finish();

  EXPECT_EQ(r.exitStatus, 130);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_a.raw", "Out_fragment_2_b.raw",
                                                 "Out_global_mapper.csv"}));
  EXPECT_EQ(readFile(dir.path() / "out" / "Out_global_mapper.csv"),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n1,102,10001\n2,201,10002\n");
  EXPECT_EQ(writtenSection(readFile(dir.path() / "out" / "Out_combo.raw"), 0).size(), 3u);
  EXPECT_NE(r.out.find("Fragments: 2 converted, 0 failed, 1 not read after the cancel (of 3)\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Failed to open"), std::string::npos) << r.out;
}

TEST_F(ConvertInterrupt, SecondCtrlCStopsAtOnceAndLeavesNoFileAtAll) {
  Child child(args, dir.path().string());
  const int fd = startAndInterrupt(child);
  ASSERT_GE(fd, 0);
  child.sendSignal(SIGINT);  // the host still waits on the pipe
  // Pending from here on, the signal comes before the end of the pipe; a host that went
  // on would convert the rest instead of waiting for ever.
  ::close(fd);
  const Finished r = child.finish();

  EXPECT_EQ(r.exitStatus, 130);
  EXPECT_EQ(r.signal, 0);
  // Fragment 1's file was written under a temporary name, never put in place: removed.
  EXPECT_EQ(outputs(), std::vector<std::string>{});
  EXPECT_EQ(r.out, "");  // no summary
}

// SIGTERM (kill, timeout) and SIGHUP (the terminal closed) stop at once, as a second
// Ctrl-C does, with 128 and the signal's number.
TEST_F(ConvertInterrupt, SigtermAndSighupStopAtOnceWithTheirOwnStatus) {
  for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove_all(dir.path() / "out");
    Child child(args, dir.path().string());
    const int fd = child.openPipeOnceChildReads(dir.file("b.raw"));
    ASSERT_GE(fd, 0) << "the host never opened fragment 2";
    EXPECT_TRUE(child.readUntilError("fragment 1 of 3: a.raw"));
    child.sendSignal(signal);
    ::close(fd);  // the signal is pending before the end of the pipe
    const Finished r = child.finish();

    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, status);
    EXPECT_EQ(outputs(), std::vector<std::string>{});  // nothing put in place, no temporary file left
    EXPECT_EQ(r.out, "");
  }
}

// The handlers remove the temporary file being written. The host's handlers, installed
// in a child process whose write raises the signal once its temporary file is made.
TEST(HostSignals, StoppingSignalsRemoveTheTemporaryFileBeingWritten) {
  struct Case {
    const char* what;
    void (*install)();
    int signal;
    int status;
  } cases[] = {
      {"SIGTERM during a conversion", cli::installInterruptHandler, SIGTERM, 143},
      {"SIGHUP during a conversion", cli::installInterruptHandler, SIGHUP, 129},
      {"SIGTERM during another command", cli::installStopHandler, SIGTERM, 143},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const std::string out = dir.file("out.raw");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(k.signal, SIG_DFL);
      k.install();
      WriteFaults faults;
      faults.whileWriting = [&](const std::string& temporary) {
        bool offered = false;
        cli::temporaryFiles().forEachOffered([&](const char* path) { offered = offered || path == temporary; });
        if (!offered) ::_exit(10);
        ::raise(k.signal);
      };
      WriteOptions options;
      options.temporaryFiles = &cli::temporaryFiles();
      options.faults = &faults;
      std::error_code why;
      writeFileAtomically(out, std::string(1 << 20, 'x'), options, why);
      ::_exit(11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), k.status) << "10: the file was not offered; 11: the signal did not stop it";
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{});
  }
}

// A stopping signal while the outputs are put in place waits until they all are: the
// process then ends with the signal's status, never with half of them in place.
TEST(HostSignals, AStopWhileTheOutputsArePutInPlaceWaitsForThem) {
  TempDir dir;
  const std::string marker = dir.file("all in place");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGTERM, SIG_DFL);
    cli::installInterruptHandler();
    cli::holdStops(true);
    ::raise(SIGTERM);  // held: the renames go on
    writeFile(marker, "");
    cli::holdStops(false);  // ends the process now
    ::_exit(11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 143) << "11: the held signal was lost";
  EXPECT_TRUE(exists(marker)) << "the signal did not wait";
}

// A closed standard output and error (`vavuriv convert ... 2>&1 | head -1`): the writes
// to them are lost, the conversion is not.
TEST(HostSignals, AClosedStandardOutputDoesNotStopTheConversion) {
  TempDir dir;
  writeFile(dir.file("a.raw"), busFragment({101, 102}));
  writeFile(dir.file("c.raw"), busFragment({301}));
  int closed[2];
  ASSERT_EQ(::pipe(closed), 0);
  ::close(closed[0]);  // nobody reads
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, closed[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, closed[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // as a shell starts it, whatever this process does with SIGPIPE
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> args{"vavuriv", "convert", "-o", "out", "a.raw", "c.raw"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, VAVURIV_CLI_PATH, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(closed[1]);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(listFolder(dir.path() / "out"), (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_a.raw",
                                                                      "Out_fragment_2_c.raw", "Out_global_mapper.csv"}));
  EXPECT_EQ(readFile(dir.path() / "out" / "Out_global_mapper.csv"),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n1,102,10001\n2,301,10002\n");
}

}  // namespace
}  // namespace vavuriv::test
