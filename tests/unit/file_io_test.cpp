// Whole-file reads and writes against a hostile folder: names planted where the temporary
// file is to be, output names as long as the file system allows, files that grow while
// they are read, text that is not 8-bit.
#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <stdio.h>
#endif

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "util/file_io.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kCase = test::rawCase({"101,'A',138.0\n102,'B',138.0"});

// The file name of a path, from its last separator on.
std::string nameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

TEST(TemporaryFile, HasAShortNameInTheOutputFolderThatNoOneCanForesee) {
  TempDir dir;
  WriteFaults watch;
  std::vector<std::string> used;
  watch.whileWriting = [&](const std::string& temporary) { used.push_back(temporary); };
  WriteOptions options;
  options.faults = &watch;
  std::error_code why;
  for (const char* text : {"first", "second"}) EXPECT_TRUE(writeFileAtomically(dir.file("out.raw"), text, options, why));
  ASSERT_EQ(used.size(), 2u);
  EXPECT_NE(used[0], used[1]);
  for (const std::string& temporary : used) {
    EXPECT_EQ(temporary.rfind(dir.file(".vavuriv-"), 0), 0u) << temporary;
    const std::string name = nameOf(temporary);
    ASSERT_EQ(name.size(), 29u) << name;
    EXPECT_EQ(name.substr(25), ".tmp");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 9), 25u) << name;
  }
  EXPECT_EQ(readFile(dir.file("out.raw")), "second");
  EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"out.raw"});
}

// Whatever is found under a name the write tries, a file or a link to a file outside the
// folder, is left as it is: the write takes another name, and gives up after a few.
TEST(TemporaryFile, IsCreatedNewAndNeverOpensWhatIsThereAlready) {
  enum Planted { file, link };
  struct Case {
    const char* what;
    Planted planted;
    bool everyName;  // planted under every name tried, or under the first only
  } cases[] = {
      {"a file under the first name", file, false},
      {"a file under every name", file, true},
#ifndef _WIN32
      {"a link under the first name", link, false},
      {"a link under every name", link, true},
#endif
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir, outside;
    writeFile(outside.file("victim"), "not to be touched");
    writeFile(dir.file("out.raw"), "an older file");
    std::vector<std::string> plantedNames;
    const auto plant = [&](const std::string& name) {
      if (k.planted == file) {
        writeFile(name, "planted");
      } else {
        std::filesystem::create_symlink(outside.file("victim"), name);
      }
      plantedNames.push_back(nameOf(name));
    };
#ifndef _WIN32
    // Where this process and thread wrote the file before: the output's name, ".tmp-",
    // the process id and the hexadecimal hash of the thread's id.
    std::size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    std::string hex;
    do {
      hex.insert(hex.begin(), "0123456789abcdef"[thread % 16]);
      thread /= 16;
    } while (thread != 0);
    plant(dir.file("out.raw.tmp-" + std::to_string(::getpid()) + "-" + hex));
#endif
    WriteFaults faults;
    int tried = 0;
    faults.beforeCreating = [&](const std::string& candidate) {
      if (k.everyName || tried == 0) plant(candidate);
      ++tried;
    };
    WriteOptions options;
    options.faults = &faults;
    std::error_code why;
    const bool written = writeFileAtomically(dir.file("out.raw"), kCase, options, why);

    EXPECT_EQ(written, !k.everyName);
    EXPECT_EQ(readFile(dir.file("out.raw")), k.everyName ? "an older file" : kCase);
    if (k.everyName) {
      EXPECT_EQ(why, std::errc::file_exists);
      EXPECT_GT(tried, 1);
    } else {
      EXPECT_FALSE(why);
      EXPECT_EQ(tried, 2);
    }
    EXPECT_EQ(readFile(outside.file("victim")), "not to be touched");
    std::vector<std::string> expected = plantedNames;
    expected.push_back("out.raw");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::listFolder(dir.path()), expected);  // nothing left behind, nothing planted removed
    for (const std::string& name : plantedNames) {
      const std::filesystem::path p = dir.path() / name;
      if (k.planted == file) {
        EXPECT_EQ(readFile(p), "planted") << name;
      } else {
        EXPECT_TRUE(std::filesystem::is_symlink(p)) << name;
      }
    }
  }
}

#ifndef _WIN32
// A name of 255 bytes, the most a Linux file system allows.
TEST(TemporaryFile, LeavesRoomForTheLongestOutputName) {
  TempDir dir;
  const std::string name = std::string(251, 'n') + ".raw";
  std::error_code why;
  EXPECT_TRUE(writeFileAtomically(dir.file(name), kCase, WriteOptions{}, why)) << why.message();
  EXPECT_EQ(readFile(dir.file(name)), kCase);
  EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{name});
}
#endif

// Whether the system and the file system of the test folders swap two files in one step
// (Linux's RENAME_EXCHANGE), as a commit does where it can.
bool swapsFiles() {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  TempDir dir;
  writeFile(dir.file("x"), "x");
  writeFile(dir.file("y"), "y");
  return ::renameat2(AT_FDCWD, dir.file("x").c_str(), AT_FDCWD, dir.file("y").c_str(), RENAME_EXCHANGE) == 0;
#else
  return false;
#endif
}

// Stages "new a", "new b" and "new c" at a, b and c of `dir` and commits them.
OutputBatch::Commit commitThree(const TempDir& dir, WriteFaults& faults, TemporaryFiles& temporaries) {
  WriteOptions options;
  options.faults = &faults;
  options.temporaryFiles = &temporaries;
  OutputBatch batch(options);
  std::error_code why;
  for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(batch.stage(dir.file(name), std::string("new ") + name, why));
  return batch.commit();
}

// A commit of three outputs (a and c over older files, b new) whose renames fail at one
// step: every older file is back byte for byte, b is not there, no temporary file is left
// and none is offered. Only an older file that cannot be put back leaves its path with the
// new file, which the commit lists.
TEST(OutputBatchCommit, AFailingRenamePutsEveryOlderFileBack) {
  using Step = WriteFaults::CommitStep;
  struct Fault {
    Step step;
    const char* name;
  };
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    const char* failed;  // the output the commit names
    std::vector<std::string> replaced;
  } cases[] = {
      {"moving the first older file aside", {{Step::movingAside, "a"}}, "a", {}},
      {"moving the last older file aside", {{Step::movingAside, "c"}}, "c", {}},
      {"putting the first file in place", {{Step::puttingInPlace, "a"}}, "a", {}},
      {"putting a file without an older one in place", {{Step::puttingInPlace, "b"}}, "b", {}},
      {"putting the last file in place", {{Step::puttingInPlace, "c"}}, "c", {}},
      {"putting the last file in place, and an older file back", {{Step::puttingInPlace, "c"}, {Step::puttingBack, "a"}},
       "c", {"a"}},
      // Where the file system swaps the two files in one step, c's older file never leaves
      // its path: nothing is to be put back.
      {"putting a file in place, and its own older file back", {{Step::puttingInPlace, "c"}, {Step::puttingBack, "c"}},
       "c", swapsFiles() ? std::vector<std::string>{} : std::vector<std::string>{"c"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    writeFile(dir.file("a"), "older a");
    writeFile(dir.file("c"), "older c");
    WriteFaults faults;
    faults.failRename = [&](Step step, const std::string& path) {
      for (const Fault& f : k.faults)
        if (f.step == step && path == dir.file(f.name)) return std::make_error_code(std::errc::permission_denied);
      return std::error_code();
    };
    TemporaryFiles temporaries;
    const OutputBatch::Commit done = commitThree(dir, faults, temporaries);
    EXPECT_FALSE(done.complete);
    EXPECT_EQ(done.failedPath, dir.file(k.failed));
    EXPECT_EQ(done.why, std::errc::permission_denied);
    std::vector<std::string> replaced;
    for (const std::string& name : k.replaced) replaced.push_back(dir.file(name));
    EXPECT_EQ(done.replaced, replaced);
    const auto isReplaced = [&](const char* name) {
      return std::find(k.replaced.begin(), k.replaced.end(), name) != k.replaced.end();
    };
    EXPECT_EQ(readFile(dir.file("a")), isReplaced("a") ? "new a" : "older a");
    EXPECT_EQ(readFile(dir.file("c")), isReplaced("c") ? "new c" : "older c");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(temporaries.offeredCount(), 0u);
  }
}

// A commit puts every file in place and leaves neither the older files nor a temporary
// file; what is put at a path after the commit looked (a folder) is never moved aside for
// good: it goes back, and so does every older file.
TEST(OutputBatchCommit, ReplacesOlderFilesAndNothingElse) {
  for (const bool folderMeanwhile : {false, true}) {
    SCOPED_TRACE(folderMeanwhile ? "a folder put at c meanwhile" : "older files");
    TempDir dir;
    writeFile(dir.file("a"), "older a");
    writeFile(dir.file("c"), "older c");
    WriteFaults faults;
    faults.failRename = [&](WriteFaults::CommitStep step, const std::string& path) {
      if (folderMeanwhile && step == WriteFaults::CommitStep::movingAside && path == dir.file("c")) {
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        writeFile(path + "/inside", "x");
      }
      return std::error_code();
    };
    TemporaryFiles temporaries;
    const OutputBatch::Commit done = commitThree(dir, faults, temporaries);
    EXPECT_EQ(done.complete, !folderMeanwhile);
    EXPECT_TRUE(done.replaced.empty());
    EXPECT_EQ(temporaries.offeredCount(), 0u);
    if (!folderMeanwhile) {
      for (const char* name : {"a", "b", "c"}) EXPECT_EQ(readFile(dir.file(name)), std::string("new ") + name);
      EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
      continue;
    }
    EXPECT_EQ(done.failedPath, dir.file("c"));
    EXPECT_EQ(done.why, FileError::notRegularOutput);
    EXPECT_EQ(readFile(dir.file("a")), "older a");
    EXPECT_EQ(readFile(dir.file("c/inside")), "x");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a", "c"}));
  }
}

// A regular file is read up to the size it had when it was opened; what is written into
// it meanwhile does not make a case of half a record.
// An output staged in parts holds them in order, and parts of an earlier staged file
// copied in; a file put at the earlier one's temporary name since is not read.
TEST(OutputBatchParts, AppendsPiecesAndCopiesOfAnEarlierStagedFile) {
  TempDir dir;
  OutputBatch batch;
  std::error_code why;
  auto first = batch.open(dir.file("first.txt"), why);
  ASSERT_NE(first, nullptr);
  first->append("0123456789");
  first->append(std::vector<std::string_view>{"abc", "", "def"});
  EXPECT_EQ(first->size(), 16u);
  StagedCopy copy;
  ASSERT_TRUE(batch.close(std::move(first), why, &copy));
  auto second = batch.open(dir.file("second.txt"), why);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->appendCopy(copy, 10, 6));
  EXPECT_TRUE(second->append("-"));
  EXPECT_TRUE(second->appendCopy(copy, 2, 3));
  EXPECT_TRUE(second->appendCopy(copy, 0, 0));
  ASSERT_TRUE(batch.close(std::move(second), why));

  auto third = batch.open(dir.file("third.txt"), why);
  ASSERT_NE(third, nullptr);
  writeFile(dir.path() / "other", "someone else's");
  std::filesystem::rename(dir.path() / "other", copy.temporary);
  EXPECT_FALSE(third->appendCopy(copy, 0, 4));
  EXPECT_TRUE(third->why());
  EXPECT_FALSE(third->append("more"));  // nothing after a failure
  EXPECT_FALSE(batch.close(std::move(third), why));
  EXPECT_TRUE(why);
  EXPECT_EQ(batch.size(), 2u);  // the failed one is not staged, and its file is gone

  ASSERT_TRUE(batch.commit().complete);
  EXPECT_EQ(readFile(dir.file("second.txt")), "abcdef-234");
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"first.txt", "second.txt"}));
}

TEST(WholeFileRead, ReadsARegularFileAsItWasWhenOpened) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> meanwhile;
    std::string read;
  } cases[] = {
      {"appended to", [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "103,'C',13"; },
       kCase},
      {"cut short", [](const std::string& p) { std::filesystem::resize_file(p, 10); }, kCase.substr(0, 10)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    writeFile(dir.file("f.raw"), kCase);
    ReadHooks hooks;
    int opened = 0;
    hooks.opened = [&](const std::string& path) {
      ++opened;
      k.meanwhile(path);
    };
    TextBuffer text;
    std::error_code why;
    EXPECT_EQ(readWholeFile(dir.file("f.raw"), text, why, hooks), OpenResult::ok);
    EXPECT_FALSE(why);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(text.view(), k.read);
  }
}

// UTF-32 text, with or without a byte-order mark, either byte order.
std::string utf32(std::string_view text, bool bigEndian, bool byteOrderMark) {
  std::string s;
  const auto put = [&](char c) {
    const std::string zeros(3, '\0');
    s += bigEndian ? zeros + c : c + zeros;
  };
  if (byteOrderMark) s += bigEndian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
  for (char c : text) put(c);
  return s;
}

TEST(WholeFileRead, RefusesUtf32Text) {
  struct Case {
    const char* what;
    std::string content;
    OpenResult result;
  } cases[] = {
      {"little-endian with a byte-order mark", utf32(kCase, false, true), OpenResult::utf32},
      {"big-endian with a byte-order mark", utf32(kCase, true, true), OpenResult::utf32},
      {"little-endian without one", utf32(kCase, false, false), OpenResult::utf32},
      {"big-endian without one", utf32(kCase, true, false), OpenResult::utf32},
      {"the mark alone", std::string("\xFF\xFE\0\0", 4), OpenResult::utf32},
      {"UTF-16 with its mark", std::string("\xFF\xFE" "0\0,\0 \0", 8), OpenResult::utf16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    writeFile(dir.file("f.raw"), k.content);
    TextBuffer text;
    std::error_code why;
    EXPECT_EQ(readWholeFile(dir.file("f.raw"), text, why), k.result);
    if (k.result == OpenResult::utf32) {
      EXPECT_EQ(why, make_error_code(FileError::utf32));
      EXPECT_EQ(why.message(), "UTF-32 text; RAW files are 8-bit text");
      EXPECT_EQ(text.size(), 0u);
    }
  }
}

}  // namespace
}  // namespace vavuriv
