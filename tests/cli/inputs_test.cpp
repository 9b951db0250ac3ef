// No file that a run writes (a fragment's file, Out_combo.raw, Out_global_mapper.csv, the
// name map, the OPF data) ever replaces one of its inputs, read or not, cancelled or not:
// files are told apart by identity, so `./x` and hard links are caught too.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "cli/child_process.h"
#include "cli/fragments.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    ASSERT_GT(n, 0);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs the host on `args` in `dir`; with `pipe`, that input is a named pipe: once the host
// reads it, a Ctrl-C, and once the host has acknowledged it, the pipe gets a fragment.
Finished run(const TempDir& dir, const std::vector<std::string>& args, const char* pipe) {
  if (pipe == nullptr) return runCli(args, dir.path().string());
  ::signal(SIGPIPE, SIG_IGN);  // a host that ended early must fail the test, not end it
  Child child(args, dir.path().string());
  const int fd = child.openPipeOnceChildReads(dir.file(pipe));
  EXPECT_GE(fd, 0) << "the host never opened the pipe";
  if (fd >= 0) {
    child.sendSignal(SIGINT);
    EXPECT_TRUE(child.readUntilError("cancel requested"));
    writeAll(fd, busFragment({301}));
    ::close(fd);
  }
  return child.finish();
}

TEST(ConvertInputs, NoOutputEverReplacesAnInput) {
  struct Case {
    const char* label;
    std::function<void(const TempDir&)> prepare;  // beyond a.raw and b.raw
    std::vector<std::string> args;
    const char* pipe;  // an input made a named pipe, read under a Ctrl-C (or null)
    int status;
    std::vector<std::string> unchanged;  // files the run leaves as they were
    std::vector<std::string> absent;     // files it does not make
    std::vector<std::string> errorHas;   // lines of standard error
    std::vector<std::string> outputHas;  // texts of standard output
  };
  const auto combinedInMerged = [](const TempDir& d) {
    fs::create_directory(d.path() / "merged");
    writeFile(d.path() / "merged" / "Out_combo.raw", busFragment({201, 202}));
  };
  const auto costs = [](const TempDir& d) { writeFile(d.file("costs.csv"), oneTemplateFile()); };
  const auto named = [](std::string name) { return [name](const TempDir& d) { writeFile(d.file(name), busFragment({401})); }; };
  const std::string fromAnotherRun = " is named like an output of vavuriv, perhaps of an earlier run; it is converted as "
                                     "a fragment, and no output of this run replaces it";
  const Case cases[] = {
      {"Ctrl-C while the first fragment is read: the combined case is the second, not read",
       [&](const TempDir& d) {
         combinedInMerged(d);
         ASSERT_EQ(::mkfifo(d.file("pipe.raw").c_str(), 0600), 0);
       },
       {"convert", "-o", "merged", "pipe.raw", "merged/Out_combo.raw"}, "pipe.raw", 130, {"merged/Out_combo.raw"}, {},
       {"vavuriv: could not write merged/Out_combo.raw: it is input 2 of this run"},
       {"Fragments: 1 converted, 0 failed, 1 not read after the cancel (of 2)\n",
        "Files not written: 1\n  merged/Out_combo.raw: it is input 2 of this run\n"}},
      {"the combined case is a fragment read", combinedInMerged, {"convert", "-o", "merged", "merged/Out_combo.raw", "a.raw"},
       nullptr, 1, {"merged/Out_combo.raw"}, {},
       {"Warning: merged/Out_combo.raw (input 1)" + fromAnotherRun,
        "vavuriv: could not write merged/Out_combo.raw: it is input 1 of this run"},
       {"Fragments: 2 converted, 0 failed (of 2)\n", "  merged/Out_global_mapper.csv\n"}},
      {"--name-map without its file takes the first fragment", [&](const TempDir& d) { named("north.raw")(d); },
       {"convert", "-o", "m", "--name-map", "north.raw", "a.raw", "b.raw"}, nullptr, 2, {"north.raw"}, {"m"},
       {"vavuriv convert: --name-map north.raw names a RAW case (was the name map's file forgotten?): the name map "
        "would replace it; give the name map a file of its own",
        "Run with --help for more information."},
       {}},
      {"--name-map a hard link of a fragment",
       [](const TempDir& d) { fs::create_hard_link(d.path() / "b.raw", d.path() / "names.csv"); },
       {"convert", "-o", "m", "--name-map", "names.csv", "a.raw", "b.raw"}, nullptr, 2, {"b.raw"}, {"m"},
       {"vavuriv convert: --name-map names.csv names input 2 of this run, a fragment to convert: the name map would "
        "replace it; give the name map a file of its own"},
       {}},
      {"a second run of *.raw in the same folder", [](const TempDir& d) { runCli({"convert", "-q", "a.raw", "b.raw"}, d.path().string()); },
       {"convert", "-q", "Out_combo.raw", "Out_fragment_1_a.raw", "Out_fragment_2_b.raw", "a.raw", "b.raw"}, nullptr, 1,
       {"Out_combo.raw", "Out_fragment_1_a.raw", "Out_fragment_2_b.raw"}, {},
       {"Warning: Out_combo.raw (input 1)" + fromAnotherRun, "Warning: Out_fragment_1_a.raw (input 2)" + fromAnotherRun,
        "Warning: Out_fragment_2_b.raw (input 3)" + fromAnotherRun,
        "vavuriv: could not write Out_combo.raw: it is input 1 of this run"},
       {"Fragments: 5 converted, 0 failed (of 5)\n",
        "Other files in the current directory from another run: 2 Out_fragment_* files\n"}},
      {"the same file given three times", [](const TempDir& d) { fs::create_hard_link(d.path() / "a.raw", d.path() / "link.raw"); },
       {"convert", "-q", "-o", "out", "a.raw", "./a.raw", "link.raw"}, nullptr, 0, {}, {},
       {"Warning: ./a.raw (input 2) is the same file as a.raw (input 1); it is converted again",
        "Warning: link.raw (input 3) is the same file as a.raw (input 1); it is converted again"},
       {"Fragments: 3 converted, 0 failed (of 3)\n", "New bus numbers: 10000 to 10005 (6 buses)\n"}},
      {"no fragment read: an earlier run's outputs stay",
       [](const TempDir& d) { runCli({"convert", "-q", "-o", "out", "--name-map", "names.csv", "a.raw"}, d.path().string()); },
       {"convert", "-q", "-o", "out", "--name-map", "names.csv", "missing.raw"}, nullptr, 1,
       {"out/Out_combo.raw", "out/Out_global_mapper.csv", "names.csv"}, {},
       {"vavuriv: could not read missing.raw: No such file or directory"},
       {"Files written: 0\nNo fragment could be read: no combined case, bus-number table or name map written (those "
        "of an earlier run stay as they were)\n",
        "Other files in out from another run: 1 Out_fragment_* file\n"}},
      {"opf -o names the case", costs, {"opf", "--costs", "costs.csv", "-o", "./a.raw", "a.raw"}, nullptr, 2, {"a.raw"}, {},
       {"vavuriv opf: -o ./a.raw names the case of this run: the OPF data would replace it; give the OPF data a file "
        "of its own"},
       {}},
      {"opf -o names the cost-curve file", costs, {"opf", "--costs", "costs.csv", "-o", "costs.csv", "a.raw"}, nullptr, 2,
       {"costs.csv"}, {},
       {"vavuriv opf: -o costs.csv names the cost-curve file of this run (--costs): the OPF data would replace it; "
        "give the OPF data a file of its own"},
       {}},
      {"opf's default output is the case", [&](const TempDir& d) { costs(d), named("x.opf")(d); },
       {"opf", "--costs", "costs.csv", "x.opf"}, nullptr, 1, {"x.opf"}, {},
       {"vavuriv: could not write x.opf: it is the case of this run"}, {"File not written: x.opf\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    writeFile(dir.file("a.raw"), busFragment({101, 102}));
    writeFile(dir.file("b.raw"), busFragment({201}));
    c.prepare(dir);
    std::map<std::string, std::string> before;
    for (const std::string& name : c.unchanged) before[name] = readFile(dir.path() / name);
    const Finished r = run(dir, c.args, c.pipe);
    EXPECT_EQ(r.exitStatus, c.status);
    for (const auto& [name, text] : before) EXPECT_EQ(readFile(dir.path() / name), text) << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(test::exists(dir.path() / name)) << name;
    const std::vector<std::string> lines = splitLines(r.err);
    for (const std::string& line : c.errorHas)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nin\n" << r.err;
    for (const std::string& text : c.outputHas) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\nin\n" << r.out;
  }
}

}  // namespace
}  // namespace vavuriv::test
