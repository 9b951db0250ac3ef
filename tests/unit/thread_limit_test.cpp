// Threads that cannot be started (a process limit, little address space) leave the work
// to the calling thread: the same text, no exception, no abort.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/test_support.h"

namespace vavuriv {
namespace {

TEST(ThreadLimit, FormattingOnThreadsThatCannotStartIsDoneOnTheCallingThread) {
  std::string buses, loads, branches;
  for (int k = 1; k <= 2000; ++k) {
    buses += std::to_string(k) + ",'B',138.0\n";
    loads += std::to_string(k) + ",'1',1,1,1,5.0,1.0\n";
    branches += std::to_string(k) + "," + std::to_string(k % 2000 + 1) + ",'1',0,0.1\n";
  }
  const VELT c = test::readRaw(test::rawCase({buses, loads, "", "", branches}));
  const VELT::SectionTexts expected = c.formatSections(1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No further process or thread for this user: root is not held by the limit, so
    // the child becomes the unprivileged user nobody first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(11);
    const VELT::SectionTexts texts = c.formatSections(4);
    _exit(texts == expected ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody; 11: no limit; 12: the texts differ";
}

}  // namespace
}  // namespace vavuriv
#endif
