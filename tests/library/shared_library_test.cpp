// The shared library as a host application uses it: loaded at run time, driven through
// its three C functions, polled and cancelled from other threads.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "support/test_support.h"
#include "util/folder_lock.h"

namespace vavuriv {
namespace {

using MainFunc = void (*)(const char* const*, int, const char*);
using CountFunc = int (*)();
using CancelFunc = void (*)();

class SharedLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(VAVURIV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    mainFunc_ = reinterpret_cast<MainFunc>(dlsym(handle_, "mainFunc"));
    count_ = reinterpret_cast<CountFunc>(dlsym(handle_, "getConvertedFileCount"));
    cancel_ = reinterpret_cast<CancelFunc>(dlsym(handle_, "cancelConversion"));
    ASSERT_NE(mainFunc_, nullptr);
    ASSERT_NE(count_, nullptr);
    ASSERT_NE(cancel_, nullptr);
  }
  static void* handle_;
  static MainFunc mainFunc_;
  static CountFunc count_;
  static CancelFunc cancel_;

  // A small fragment with `buses` buses numbered from 1.
  static std::string fragment(int buses) {
    std::string b;
    for (int k = 1; k <= buses; ++k) b += std::to_string(k) + ",'B" + std::to_string(k) + "',138.0\n";
    return test::rawCase({b, "1,'1',1,1,1,10.0,5.0"});
  }
};
void* SharedLibrary::handle_ = nullptr;
MainFunc SharedLibrary::mainFunc_ = nullptr;
CountFunc SharedLibrary::count_ = nullptr;
CancelFunc SharedLibrary::cancel_ = nullptr;

TEST_F(SharedLibrary, ExportsExactlyTheThreeFunctions) {
  const std::string command = std::string("nm -D --defined-only ") + VAVURIV_LIBRARY_PATH;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> names;
  char line[1024];
  while (fgets(line, sizeof line, pipe.get()) != nullptr) {
    // "ADDRESS TYPE NAME": keep the name of every defined symbol.
    std::string s(line);
    s.erase(s.find_last_not_of("\r\n") + 1);
    names.push_back(s.substr(s.find_last_of(' ') + 1));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cancelConversion", "getConvertedFileCount", "mainFunc"}));
}

TEST_F(SharedLibrary, ConvertsAndCountsWithACancelBeforeTheCallIgnored) {
  EXPECT_EQ(count_(), 0);  // nothing converted since the library was loaded
  test::TempDir dir;
  test::writeFile(dir.file("a.raw"), fragment(3));
  test::writeFile(dir.file("b.raw"), fragment(2));
  const std::string a = dir.file("a.raw"), missing = dir.file("missing.raw"), b = dir.file("b.raw");
  const char* names[] = {a.c_str(), missing.c_str(), b.c_str()};
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);
  cancel_();
  cancel_();
  mainFunc_(names, 3, out.c_str());
  EXPECT_EQ(count_(), 2);
  EXPECT_EQ(test::listFolder(out), (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_a.raw",
                                                              "Out_fragment_3_b.raw", "Out_global_mapper.csv"}));
  EXPECT_EQ(test::readFile(out + "/Out_global_mapper.csv"),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n"
            "1,1,10000\n1,2,10001\n1,3,10002\n3,1,10003\n3,2,10004\n");
}

TEST_F(SharedLibrary, NothingToConvertStillWritesTheTable) {
  test::TempDir dir;
  mainFunc_(nullptr, 0, dir.path().c_str());
  EXPECT_EQ(count_(), 0);
  EXPECT_EQ(test::readFile(dir.file("Out_global_mapper.csv")),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n");
  EXPECT_TRUE(test::exists(dir.file("Out_combo.raw")));
}

// What mainFunc writes on standard output (its message channel) while it runs.
std::string standardOutputOf(const std::function<void()>& run) {
  test::TempDir dir;
  const std::string captured = dir.file("stdout.txt");
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  run();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return test::readFile(captured);
}

// An output that cannot be written is told with its reason, nothing is replaced, and the
// count keeps its meaning (fragments handled); an output path that is not a regular
// file, or a folder another run holds, refuses the call before anything is read.
TEST_F(SharedLibrary, OutputsThatCannotBeWrittenAreToldAndReplaceNothing) {
  test::TempDir dir;
  test::writeFile(dir.file("a.raw"), fragment(2));
  const std::string a = dir.file("a.raw");
  const char* names[] = {a.c_str()};
  const std::string missing = dir.file("missing");
  EXPECT_EQ(standardOutputOf([&] { mainFunc_(names, 1, missing.c_str()); }),
            "could not write " + missing + "/Out_fragment_1_a.raw: No such file or directory\n"
            "Nothing was replaced: the outputs of an earlier run stay as they were\n");
  EXPECT_EQ(count_(), 1);

  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);
  test::writeFile(dir.file("elsewhere.raw"), "kept");
  std::filesystem::create_symlink(dir.file("elsewhere.raw"), out + "/Out_combo.raw");
  EXPECT_EQ(standardOutputOf([&] { mainFunc_(names, 1, out.c_str()); }),
            out + "/Out_combo.raw is not a regular file; nothing was written\n");
  EXPECT_EQ(count_(), 0);
  EXPECT_EQ(test::listFolder(out), std::vector<std::string>{"Out_combo.raw"});
  EXPECT_EQ(test::readFile(dir.file("elsewhere.raw")), "kept");
  std::filesystem::remove(out + "/Out_combo.raw");

  FolderLock other;
  bool busy = false;
  std::error_code why;
  ASSERT_TRUE(other.take(out, busy, why));
  EXPECT_EQ(standardOutputOf([&] { mainFunc_(names, 1, out.c_str()); }),
            "another run is writing into " + out + ": the outputs of two runs would mix; nothing was written\n");
  EXPECT_EQ(test::listFolder(out), std::vector<std::string>{});
  other.release();
  EXPECT_EQ(standardOutputOf([&] { mainFunc_(names, 1, out.c_str()); }), "");
  EXPECT_EQ(test::listFolder(out), (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_a.raw", "Out_global_mapper.csv"}));
}

// A fragment that holds no case (an empty file, one of blank lines) is one that could not
// be read: its messages on standard output, no file of its own, not counted; the
// fragments around it are converted and numbered on.
TEST_F(SharedLibrary, AFragmentThatHoldsNoCaseIsNotConverted) {
  test::TempDir dir;
  test::writeFile(dir.file("a.raw"), fragment(2));
  test::writeFile(dir.file("empty.raw"), "");
  test::writeFile(dir.file("blank.raw"), "\n \r\n");
  test::writeFile(dir.file("b.raw"), fragment(1));
  const std::string a = dir.file("a.raw"), empty = dir.file("empty.raw"), blank = dir.file("blank.raw"),
                    b = dir.file("b.raw");
  const char* names[] = {a.c_str(), empty.c_str(), blank.c_str(), b.c_str()};
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);
  ::testing::internal::CaptureStdout();
  mainFunc_(names, 4, out.c_str());
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_(), 2);
  EXPECT_EQ(printed, "Failed to open PTI33 raw file: " + empty + "\nWarning: " + empty +
                         " holds no RAW case: it is empty\nFailed to open PTI33 raw file: " + blank + "\nWarning: " +
                         blank + " holds no RAW case: it holds only blank lines\n");
  EXPECT_EQ(test::listFolder(out), (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_a.raw",
                                                              "Out_fragment_4_b.raw", "Out_global_mapper.csv"}));
  EXPECT_EQ(test::readFile(out + "/Out_global_mapper.csv"),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,1,10000\n1,2,10001\n4,1,10002\n");
}

// A cancel while the second of five fragments is read: the second is still written,
// the others are not read, the counter ends at 2 and the closing files are written.
// The second fragment is a named pipe: the test's open for writing returns only once
// the conversion has opened it, that is, while the second fragment is under way (it is
// opened once the first has been read).
TEST_F(SharedLibrary, ConcurrencyCancelDuringTheSecondOfFiveFragments) {
  test::TempDir dir;
  std::vector<std::string> files;
  for (int k = 1; k <= 5; ++k) {
    std::string name = "f";
    name += std::to_string(k);
    name += ".raw";
    files.push_back(dir.file(name));
    if (k == 2) {
      ASSERT_EQ(mkfifo(files.back().c_str(), 0600), 0);
    } else {
      test::writeFile(files.back(), fragment(k));
    }
  }
  std::vector<const char*> names;
  for (const auto& f : files) names.push_back(f.c_str());
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);
  // A conversion of nothing first, so the pollers never see an earlier test's counter.
  mainFunc_(nullptr, 0, dir.path().c_str());

  std::atomic<bool> done{false};
  std::thread converter([&] {
    mainFunc_(names.data(), 5, out.c_str());
    done.store(true);
  });
  // Several hosts' threads poll the counter meanwhile: it never falls and never passes 2.
  std::atomic<bool> pollOk{true};
  std::vector<std::thread> pollers;
  for (int p = 0; p < 3; ++p) {
    pollers.emplace_back([&] {
      int last = 0;
      while (!done.load()) {
        const int n = count_();
        if (n < last || n > 2) pollOk.store(false);
        last = n;
      }
    });
  }

  const int fd = open(files[1].c_str(), O_WRONLY);  // returns once fragment 2 is being read
  ASSERT_GE(fd, 0);
  // With more than one core fragment 2 is read while fragment 1 is written: it counts
  // once it is written, whatever fragment 2 waits for.
  while (count_() < 1) {
  }
  EXPECT_EQ(count_(), 1);
  std::vector<std::thread> cancellers;
  for (int t = 0; t < 4; ++t) cancellers.emplace_back([] { cancel_(); });
  for (auto& t : cancellers) t.join();
  const std::string second = fragment(2);
  ASSERT_EQ(write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
  close(fd);
  converter.join();
  for (auto& t : pollers) t.join();

  EXPECT_TRUE(pollOk.load());
  EXPECT_EQ(count_(), 2);
  EXPECT_EQ(test::listFolder(out), (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_f1.raw",
                                                              "Out_fragment_2_f2.raw", "Out_global_mapper.csv"}));
  EXPECT_EQ(test::readFile(out + "/Out_global_mapper.csv"),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,1,10000\n2,1,10001\n2,2,10002\n");
}

// A cancel while the first fragment (a named pipe) is read: the run stops after it, and
// its combined case is not written over the second fragment, which is the Out_combo.raw
// of the output folder, never read; the table is written.
TEST_F(SharedLibrary, ConcurrencyCancelledRunNeverReplacesAFragmentNotRead) {
  test::TempDir dir;
  const std::string pipe = dir.file("pipe.raw"), out = dir.file("out"), combined = out + "/Out_combo.raw";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(out);
  const std::string earlier = fragment(2);
  test::writeFile(combined, earlier);
  const char* names[] = {pipe.c_str(), combined.c_str()};
  std::thread converter([&] { mainFunc_(names, 2, out.c_str()); });
  const int fd = open(pipe.c_str(), O_WRONLY);  // returns once fragment 1 is being read
  ASSERT_GE(fd, 0);
  cancel_();
  const std::string first = fragment(1);
  ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  close(fd);
  converter.join();

  EXPECT_EQ(count_(), 1);
  EXPECT_EQ(test::readFile(combined), earlier);
  EXPECT_EQ(test::listFolder(out),
            (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_pipe.raw", "Out_global_mapper.csv"}));
  EXPECT_EQ(test::readFile(out + "/Out_global_mapper.csv"),
            "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,1,10000\n");
}

}  // namespace
}  // namespace vavuriv
