// What keeps a run's outputs and private files safe, as a user meets it: outputs that
// would replace another output, something that is not a regular file or a private file;
// private folders that others own or can write; one run at a time per folder; the
// temporary files a killed run left.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "cli/fragments.h"
#include "util/folder_lock.h"

namespace vavuriv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsageEnd = "\nRun with --help for more information.\n";

// Every file under `folder`, relative to it, sorted.
std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return static_cast<unsigned>(st.st_mode & 07777);
}

class SafeOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir.file("a.raw"), busFragment({101, 102}));
    writeFile(dir.file("b.raw"), busFragment({201}));
  }
  Finished run(const std::vector<std::string>& args) { return runCli(args, dir.path().string()); }
  TempDir dir;
};

// A name map that names another output of the run is a usage error: nothing is written.
TEST_F(SafeOutputs, ANameMapThatNamesAnotherOutputIsAUsageError) {
  struct Case {
    std::vector<std::string> args;
    std::string output;  // what it names
  } cases[] = {
      {{"convert", "-o", "out", "--name-map", "out/Out_combo.raw", "a.raw"}, "out/Out_combo.raw"},
      {{"convert", "-o", "out", "--name-map", "out/./Out_fragment_2_b.raw", "a.raw", "b.raw"},
       "out/Out_fragment_2_b.raw"},
      {{"convert", "-o", "out", "--private", "keep", "--name-map", "Out_global_mapper.csv", "a.raw"},
       "keep/Out_global_mapper.csv"},
      {{"convert", "--name-map", "Out_global_mapper.csv", "a.raw"}, "Out_global_mapper.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const Finished r = run(c.args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(", another output of this run: the name map would replace it"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.output), std::string::npos) << r.err;
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{"a.raw", "b.raw"}));
  }
}

// Something that is not a regular file where a name map or an OPF file is to go is never
// replaced: a named pipe, a socket, a symbolic link (even to a regular file). A bus-number
// table where another output is to go is not replaced either.
TEST_F(SafeOutputs, OutputsThatAreNotRegularFilesOrArePrivateFilesAreRefused) {
  writeFile(dir.file("costs.csv"), "header\n");
  writeFile(dir.file("target.csv"), "kept");
  const std::string table = "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n";
  writeFile(dir.file("table.csv"), table);
  writeFile(dir.file("results.csv"), "10000\n");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string message;  // after "vavuriv: PATH"
  };
  const Case cases[] = {
      {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, " is not a regular file"},
      {"a symbolic link", [&](const std::string& p) { fs::create_symlink(dir.file("target.csv"), p); },
       " is not a regular file"},
      {"a socket",
       [](const std::string& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(p.size(), sizeof address.sun_path);
         std::copy(p.begin(), p.end(), address.sun_path);
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       " is not a regular file"},
      {"a bus-number table", [&](const std::string& p) { writeFile(p, table); }, " holds a bus-number table"},
  };
  for (const Case& c : cases) {
    for (const std::string command : {"convert", "opf", "restore"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      fs::remove_all(dir.path() / "out");
      // Short names: a socket's path has little room.
      const std::string path = dir.file("x.csv");
      fs::remove(path);
      c.make(path);
      const std::vector<std::string> before = filesUnder(dir.path());
      const Finished r =
          command == "convert" ? run({"convert", "-q", "-o", "out", "--name-map", "x.csv", "a.raw"})
          : command == "opf"   ? run({"opf", "--costs", "costs.csv", "-o", "x.csv", "a.raw"})
                               : run({"restore", "--map", "table.csv", "--column", "1", "results.csv", "-o", "x.csv"});
      EXPECT_EQ(r.exitStatus, 1);
      const std::string prefix = command == "restore" ? "vavuriv restore: " : "vavuriv: ";
      EXPECT_EQ(r.err.rfind(prefix + "x.csv" + c.message, 0), 0u) << r.err;
      EXPECT_NE(r.err.find("; nothing was written\n"), std::string::npos) << r.err;
      EXPECT_EQ(filesUnder(dir.path()), before);
      EXPECT_EQ(readFile(dir.file("target.csv")), "kept");
    }
  }
}

// The private folder: one that group or others can write, or (as root) that another user
// owns, is refused before anything is written; one that others can list draws a warning;
// its files, a name map elsewhere and what restore writes are for their owner alone.
TEST_F(SafeOutputs, PrivateFoldersThatOthersOwnOrCanWriteAreRefused) {
  struct Case {
    const char* what;
    fs::perms mode;
    bool otherOwner;
    int status;
    std::string message;
  };
  std::vector<Case> cases = {
      {"others can write", fs::perms::all, false, 1, "can be written by others (mode 0777)"},
      {"its group can write", fs::perms::owner_all | fs::perms::group_all, false, 1,
       "can be written by others (mode 0770)"},
      {"others can list", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false, 0,
       "Warning: the private folder keep can be listed by others (mode 0750); its files are written for you alone"},
      {"its owner's alone", fs::perms::owner_all, false, 0, ""},
  };
  if (::geteuid() == 0) cases.push_back({"another user's", fs::perms::owner_all, true, 1, "belongs to another user (uid 65534)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.path() / "keep");
    fs::remove_all(dir.path() / "share");
    fs::remove(dir.path() / "names.csv");
    fs::create_directory(dir.path() / "keep");
    fs::permissions(dir.path() / "keep", c.mode, fs::perm_options::replace);
    if (c.otherOwner) {
      ASSERT_EQ(::chown(dir.file("keep").c_str(), 65534, 65534), 0);
    }
    const Finished r = run({"convert", "-q", "--private", "keep", "-o", "share", "--name-map",
                            dir.file("names.csv"), "a.raw"});
    EXPECT_EQ(r.exitStatus, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find("; nothing was written\n"), std::string::npos) << r.err;
      EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{"a.raw", "b.raw"}));
      continue;
    }
    EXPECT_EQ(modeOf(dir.path() / "keep" / "Out_global_mapper.csv"), 0600u);
    EXPECT_EQ(modeOf(dir.path() / "names.csv"), 0600u);
    EXPECT_EQ(modeOf(dir.path() / "share" / "Out_combo.raw") & 0600u, 0600u);  // the cases as the umask allows
    // What restore writes holds the original numbers and names too.
    const Finished back = run({"restore", "--map", "keep/Out_global_mapper.csv", "--fragment", "1",
                               "share/Out_fragment_1_a.raw", "-o", "back.raw"});
    EXPECT_EQ(back.exitStatus, 0) << back.err;
    EXPECT_EQ(modeOf(dir.path() / "back.raw"), 0600u);
    fs::remove(dir.path() / "back.raw");
  }
}

// With --private, the private folder or the name map inside the output folder, and an
// output folder that holds the private files of an earlier run, are usage errors.
TEST_F(SafeOutputs, PrivateFilesAmongTheCasesToShareAreUsageErrors) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> options;
    std::string message;
  };
  const std::string table = "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n";
  const Case cases[] = {
      {"the private folder inside the output folder", [] {}, {"--private", "share/keep"},
       "vavuriv: --private share/keep lies inside the output folder share: the table and the name map would be "
       "shared with the cases; give a folder outside it"},
      {"the name map inside the output folder", [] {}, {"--private", "keep", "--name-map", "{dir}/share/n.csv"},
       "vavuriv: --name-map {dir}/share/n.csv lies inside the output folder share: it would be shared with the cases"},
      {"an earlier table in the output folder",
       [&] {
         fs::create_directory(dir.path() / "share");
         writeFile(dir.path() / "share" / "Out_global_mapper.csv", table);
         writeFile(dir.path() / "share" / "names.csv", "Family,Input Fragment,Key,Original Name,New Name\n");
         writeFile(dir.path() / "share" / "results.csv", "Bus,Voltage\n");
       },
       {"--private", "keep"},
       "vavuriv: the output folder share holds private files of an earlier run (share/Out_global_mapper.csv, "
       "share/names.csv), which would be shared with the cases; move them into the private folder or remove them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.path() / "share");
    c.prepare();
    const std::vector<std::string> before = filesUnder(dir.path());
    std::vector<std::string> args{"convert", "-q", "-o", "share", "a.raw"};
    for (std::string option : c.options) {
      if (const auto at = option.find("{dir}"); at != std::string::npos) option.replace(at, 5, dir.path().string());
      args.push_back(option);
    }
    std::string message = c.message;
    if (const auto at = message.find("{dir}"); at != std::string::npos) message.replace(at, 5, dir.path().string());
    const Finished r = run(args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - std::string(kUsageEnd).size()), kUsageEnd);
    EXPECT_EQ(filesUnder(dir.path()), before);
  }
}

// Two runs into one folder: while one holds the folder (here waiting for a fragment that
// is a named pipe), another exits 1 and writes nothing; the first is not disturbed, and
// the lock leaves no file behind.
TEST_F(SafeOutputs, ConcurrencyTwoRunsIntoOneFolderDoNotMix) {
  ASSERT_EQ(::mkfifo(dir.file("pipe.raw").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "out");
  Child first({"convert", "-q", "-o", "out", "a.raw", "pipe.raw"}, dir.path().string());
  const int fd = first.openPipeOnceChildReads(dir.file("pipe.raw"));
  ASSERT_GE(fd, 0) << "the first run never opened its second fragment";
  const Finished second = run({"convert", "-q", "-o", "out", "b.raw"});
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.err, "vavuriv: another run is writing into out: the outputs of two runs would mix; nothing was written\n");
  EXPECT_EQ(second.out, "");
  const Finished opf = run({"opf", "--costs", "b.raw", "-o", "out/x.opf", "b.raw"});
  EXPECT_EQ(opf.exitStatus, 1);
  EXPECT_EQ(opf.err, "vavuriv: another run is writing into out; nothing was written\n");
  writeFile(dir.file("table.csv"), "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,101,10000\n");
  writeFile(dir.file("results.csv"), "10000\n");
  const Finished restore = run({"restore", "--map", "table.csv", "--column", "1", "results.csv", "-o", "out/r.csv"});
  EXPECT_EQ(restore.exitStatus, 1);
  EXPECT_EQ(restore.err, "vavuriv: another run is writing into out; nothing was written\n");
  const std::string fragment = busFragment({301});
  ASSERT_EQ(::write(fd, fragment.data(), fragment.size()), static_cast<ssize_t>(fragment.size()));
  ::close(fd);
  const Finished r = first.finish();
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(listFolder(dir.path() / "out"), (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_a.raw",
                                                                      "Out_fragment_2_pipe.raw", "Out_global_mapper.csv"}));
  // Another process's lock, as a host holds it: the same.
  FolderLock held;
  bool busy = false;
  std::error_code why;
  ASSERT_TRUE(held.take(dir.file("out"), busy, why));
  EXPECT_EQ(run({"convert", "-q", "-o", "out", "b.raw"}).exitStatus, 1);
  held.release();
  EXPECT_EQ(run({"convert", "-q", "-o", "out", "b.raw"}).exitStatus, 0);
}

// The temporary files a run ended by force (kill -9) left are removed by the next run
// into the folder, which names them; other files that merely look alike stay.
TEST_F(SafeOutputs, TheNextRunRemovesWhatAKilledRunLeft) {
  fs::create_directories(dir.path() / "out");
  fs::create_directories(dir.path() / "keep");
  fs::permissions(dir.path() / "keep", fs::perms::owner_all, fs::perm_options::replace);
  writeFile(dir.path() / "out" / ".vavuriv-00112233aabbccdd.tmp", "half a case");
  writeFile(dir.path() / "keep" / ".vavuriv-ffeeddccbbaa9988.tmp", "half a table");
  writeFile(dir.path() / "out" / ".vavuriv-notours.tmp", "someone else's");
  const Finished r = run({"convert", "-q", "-o", "out", "--private", "keep", "a.raw"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "Removed out/.vavuriv-00112233aabbccdd.tmp, a temporary file left by a run that was ended by force\n"
                   "Removed keep/.vavuriv-ffeeddccbbaa9988.tmp, a temporary file left by a run that was ended by force\n");
  EXPECT_EQ(listFolder(dir.path() / "out"),
            (std::vector<std::string>{".vavuriv-notours.tmp", "Out_combo.raw", "Out_fragment_1_a.raw"}));
  EXPECT_EQ(listFolder(dir.path() / "keep"), (std::vector<std::string>{"Out_fragments.csv", "Out_global_mapper.csv"}));
}

}  // namespace
}  // namespace vavuriv::test
