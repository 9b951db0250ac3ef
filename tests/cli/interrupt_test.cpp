// Ctrl-C during `vavuriv convert`, made deterministic with a fragment that is a named
// pipe: the host opens it only after fragment 1 has been read and the cancel check of
// fragment 2 has passed, and then waits for the test to feed it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/child_process.h"
#include "cli/fragments.h"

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

TEST_F(ConvertInterrupt, SecondCtrlCStopsAtOnceAndLeavesNoTemporaryFile) {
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
  EXPECT_EQ(outputs(), std::vector<std::string>{"Out_fragment_1_a.raw"});
  EXPECT_EQ(r.out, "");  // no summary
}

}  // namespace
}  // namespace vavuriv::test
