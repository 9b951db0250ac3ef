// The command line of `vavuriv`: usage errors, help and version.
#include <gtest/gtest.h>


#include "cli/child_process.h"
#include "cli/fragments.h"

namespace vavuriv::test {
namespace {

// Each case gets a fresh folder holding one readable fragment, so a case that names a.raw can fail
// only over its command line. The folder listing at the end shows that the run left no output file
// or folder behind.
TEST(CommandLine, EveryParseErrorIsAUsageErrorThatWritesNothing) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no subcommand", {}},
      {"unknown subcommand", {"frob", "a.raw"}},
      {"unknown option", {"convert", "--frob", "a.raw"}},
      {"no fragment", {"convert"}},
      {"only options", {"convert", "-o", "out", "--name-map", "names.csv"}},
      {"-o without its folder", {"convert", "a.raw", "-o"}},
      {"--name-map without its file", {"convert", "a.raw", "--name-map"}},
      {"an option before the subcommand", {"--quiet", "convert", "a.raw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101}));
    const Finished r = runCli(c.args, dir.path().string());
    // Status 2 is kept for usage errors; a run that starts but loses a fragment or an output file
    // ends with 1.
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.raw"});
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> inOrder;  // texts the output holds, in this order
  };
  const Case cases[] = {
      {{"--version"}, {"vavuriv 0.", "\n"}},
      // Both subcommands, then an example of each.
      {{"--help"}, {"\n  convert ", "\n  opf ", "\n  vavuriv convert ", "\n  vavuriv opf --costs "}},
      {{"convert", "--help"}, {"-o,--output-dir DIR", "--name-map FILE", "--quiet"}},
      {{"opf", "--help"}, {"--costs FILE REQUIRED", "--first-bus N", "--seed S", "-o,--output OUT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Finished r = runCli(c.args);
    EXPECT_EQ(r.exitStatus, 0);
    std::size_t at = 0;
    for (const std::string& text : c.inOrder) {
      // Each search begins behind the previous match, which is what enforces the order. In the
      // version case, a match of "vavuriv 0." at 0 moves the search for the newline to 10.
      at = r.out.find(text, at);
      // This has to stop the test: adding a length to npos wraps round, and the next search would
      // start near the beginning again.
      ASSERT_NE(at, std::string::npos) << text << " in\n" << r.out;
      at += text.size();
    }
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace vavuriv::test
