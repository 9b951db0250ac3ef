// The command line of `vavuriv`: usage errors, help and version.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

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
      {{"--version"}, {std::string("vavuriv ") + VAVURIV_PROJECT_VERSION + "\n", "RAW versions 30 to 35"}},
      // Both subcommands, then an example of each.
      {{"--help"}, {"\n  convert ", "\n  opf ", "\n  vavuriv convert ", "\n  vavuriv opf --costs "}},
      {{"convert", "--help"}, {"-o,--output-dir DIR", "--name-map FILE", "--quiet"}},
      {{"opf", "--help"}, {"--costs FILE (required)", "--first-bus N", "--seed S", "-o,--output OUT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Finished r = runCli(c.args);
    EXPECT_EQ(r.exitStatus, 0);
    std::size_t at = 0;
    for (const std::string& text : c.inOrder) {
      at = r.out.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << " in\n" << r.out;
      at += text.size();
    }
    EXPECT_EQ(r.err, "");
  }
}

// Every subcommand's help, asked either way: its purpose first, its usage, two or three
// examples of its own, and an option column without CLI11's type names repeated after a
// positional's name or "REQUIRED".
TEST(CommandLine, HelpOfEachSubcommandHasItsPurposeAndExamples) {
  for (const std::string sub : {"convert", "restore", "opf"}) {
    SCOPED_TRACE(sub);
    const Finished asked = runCli({"help", sub});
    const Finished flag = runCli({sub, "--help"});
    EXPECT_EQ(asked.exitStatus, 0);
    EXPECT_EQ(asked.err, "");
    EXPECT_EQ(asked.out, flag.out);
    const std::vector<std::string> lines = splitLines(asked.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[1].rfind("Usage: vavuriv " + sub + " ", 0), 0u) << lines[1];
    std::size_t examples = 0;
    for (const std::string& line : lines) examples += line.rfind("  vavuriv " + sub + " ", 0) == 0 ? 1 : 0;
    EXPECT_GE(examples, 2u);
    EXPECT_LE(examples, 3u);
    EXPECT_EQ(asked.out.find("REQUIRED"), std::string::npos) << asked.out;
    EXPECT_EQ(asked.out.find("--help-all"), std::string::npos);
    // A positional line: its name (with ... when it takes several), then its description.
    const std::size_t positionals = asked.out.find("Positionals:\n");
    ASSERT_NE(positionals, std::string::npos);
    const std::string first = splitLines(asked.out.substr(positionals))[1];
    EXPECT_TRUE(std::regex_match(first, std::regex("  [A-Z]+(\\.\\.\\.)? {3,}[A-Z].*"))) << first;
  }
  // `help` alone is the main help.
  const Finished main = runCli({"help"});
  EXPECT_EQ(main.exitStatus, 0);
  EXPECT_EQ(main.out, runCli({"--help"}).out);
}

// An unknown subcommand or option names the nearest valid one; an option of a subcommand
// given before it says where it goes; a value that begins with a dash (other than "-",
// and a negative number, which its own check refuses) is taken for the option it likely
// is. Each a usage error that writes nothing.
TEST(CommandLine, MistypedArgumentsAreUsageErrorsThatSayWhatWasMeant) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"conver", "a.raw"}, "vavuriv: unknown subcommand conver; did you mean convert?"},
      {{"restor"}, "unknown subcommand restor; did you mean restore?"},
      {{"frob", "a.raw"}, "unknown subcommand frob (the subcommands: convert, opf, restore, help)"},
      {{"help", "opff"}, "vavuriv help: unknown subcommand opff; did you mean opf?"},
      {{"convert", "--privte", "keep", "a.raw"}, "vavuriv convert: unknown option --privte; did you mean --private?"},
      {{"convert", "--compelte", "a.raw"}, "unknown option --compelte; did you mean --complete?"},
      {{"convert", "--comp", "a.raw"}, "unknown option --comp; did you mean --complete?"},
      {{"restore", "--mapp", "t.csv", "-o", "b.raw", "a.raw"}, "vavuriv restore: unknown option --mapp; did you mean --map?"},
      {{"opf", "--cost=c.csv", "a.raw"}, "vavuriv opf: unknown option --cost; did you mean --costs?"},
      {{"--verison"}, "vavuriv: unknown option --verison; did you mean --version?"},
      {{"--quiet", "convert", "a.raw"}, "vavuriv: --quiet is an option of convert: give it after the subcommand"},
      {{"convert", "--private", "-o", "share", "a.raw"}, "vavuriv convert: --private takes a value (DIR), and -o begins"},
      {{"convert", "a.raw", "--name-map", "--join"}, "vavuriv convert: --name-map takes a value (FILE), and --join"},
      {{"restore", "--map", "--names", "n.csv", "-o", "b.raw", "a.raw"}, "vavuriv restore: --map takes a value (TABLE)"},
      {{"opf", "--costs", "-x.csv", "a.raw"}, "vavuriv opf: --costs takes a value (FILE), and -x.csv begins"},
      {{"convert", "--first-bus", "-5", "a.raw"}, "--first-bus: must be a bus number from 1 to 999997, not -5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101}));
    const Finished r = runCli(c.args, dir.path().string());
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nRun with --help for more information.\n"), std::string::npos) << r.err;
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.raw"});
  }
}

// "-" alone is a value (the output folder named "-" here), a flag takes none (the -o after
// --quiet is an option), and a repeatable option takes
// one value each time: the fragment after --input-version N is a fragment.
TEST(CommandLine, ValuesThatAreNotOptionsAreTaken) {
  TempDir dir;
  writeFile(dir.file("a.raw"), busFragment({101}));
  const Finished dash = runCli({"convert", "--quiet", "-o", "-", "a.raw"}, dir.path().string());
  EXPECT_EQ(dash.exitStatus, 0) << dash.err;
  EXPECT_TRUE(vavuriv::test::exists(dir.path() / "-" / "Out_combo.raw"));
  const Finished version = runCli({"convert", "-o", "v", "--input-version", "33", "a.raw"}, dir.path().string());
  EXPECT_EQ(version.exitStatus, 0) << version.err;
  EXPECT_TRUE(vavuriv::test::exists(dir.path() / "v" / "Out_combo.raw"));
}

// What the bash completion offers for the words typed so far.
std::vector<std::string> completions(const std::vector<std::string>& words) {
  std::string script = "source '" + sourcePath("src/cli/vavuriv.bash") + "'; COMP_WORDS=(";
  for (const std::string& w : words) script += "'" + w + "' ";
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; _vavuriv; printf '%s\\n' \"${COMPREPLY[@]}\"";
  TempDir dir;
  writeFile(dir.file("complete.sh"), script);
  // In a folder of its own, so that no file name is offered along with the words.
  std::FILE* bash = ::popen(("cd '" + dir.path().string() + "' && mkdir empty && cd empty && bash ../complete.sh").c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, bash)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(bash), 0);
  std::vector<std::string> offered;
  for (const std::string& line : splitLines(out))
    if (!line.empty()) offered.push_back(line);
  return offered;
}

TEST(CommandLine, BashCompletionOffersSubcommandsOptionsAndValues) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      {{"vavuriv", "co"}, {"convert"}},
      {{"vavuriv", ""}, {"convert", "restore", "opf", "help"}},
      {{"vavuriv", "--v"}, {"--version"}},
      {{"vavuriv", "convert", "--pri"}, {"--private"}},
      {{"vavuriv", "convert", "--join", "--output-v"}, {"--output-version"}},
      {{"vavuriv", "convert", "--output-version", ""}, {"33", "35"}},
      {{"vavuriv", "restore", "--as", ""}, {"raw", "dyr", "seq"}},
      {{"vavuriv", "restore", "--add"}, {"--add-fragment-column"}},
      {{"vavuriv", "help", "o"}, {"opf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    EXPECT_EQ(completions(c.words), c.offered);
  }
  // Every option that a subcommand's help lists is offered (the completion keeps up with
  // the command line).
  for (const std::string sub : {"convert", "restore", "opf"}) {
    const std::vector<std::string> offered = completions({"vavuriv", sub, "-"});
    std::istringstream help(runCli({"help", sub}).out);
    std::string line;
    const std::regex option("  (-[a-z],)?(--[a-z-]+)[ ,].*");
    while (std::getline(help, line)) {
      std::smatch m;
      if (!std::regex_match(line, m, option)) continue;
      EXPECT_NE(std::find(offered.begin(), offered.end(), m[2].str()), offered.end()) << sub << " " << m[2];
    }
  }
}

}  // namespace
}  // namespace vavuriv::test
