// The command line of `vavuriv`: usage errors, help and version.
#include <gtest/gtest.h>

#include <regex>

#include "cli/child_process.h"
#include "cli/fragments.h"

namespace vavuriv::test {
namespace {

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
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.raw"});
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    const char* pattern;
  };
  const Case cases[] = {
      {{"--version"}, "^vavuriv [0-9]+\\.[0-9]+\\.[0-9]+\n$"},
      {{"--help"}, "convert"},
      {{"convert", "--help"}, "-o,--output-dir DIR[\\s\\S]*--name-map FILE[\\s\\S]*--quiet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Finished r = runCli(c.args);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(c.pattern))) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace vavuriv::test
