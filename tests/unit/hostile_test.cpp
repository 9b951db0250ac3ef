// Bad input and bad environments end in a clear message, never in a crash, a lost input
// or a half-written file.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <system_error>
#include <thread>

#include "util/folder_lock.h"

#include "driver/pipeline.h"
#include "util/file_io.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;
using test::rawCase;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kCase = rawCase({"101,'A',138.0\n102,'B',138.0", "101,'1',1,1,1,5.0"});

ConversionResult convert(const std::vector<std::string>& paths, const std::string& out, CapturedMessages& m,
                         ConversionOptions options = {}) {
  std::vector<const char*> names;
  for (const auto& p : paths) names.push_back(p.c_str());
  options.reporter = &m.reporter;
  return runConversion(names, out, options);
}

std::string utf16le(std::string_view text, bool byteOrderMark) {
  std::string s = byteOrderMark ? std::string("\xFF\xFE", 2) : std::string();
  for (char c : text) {
    s.push_back(c);
    s.push_back('\0');
  }
  return s;
}

std::string utf32be(std::string_view text) {
  std::string s("\0\0\xFE\xFF", 4);
  for (char c : text) s += std::string(3, '\0') + c;
  return s;
}

TEST(Hostile, AwkwardInputsConvertOrAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    std::string content;
    bool read;           // converted (true) or refused as a file that cannot be opened
    const char* message;  // a message that must appear, or ""
    std::size_t buses;
  } cases[] = {
      {"empty file", "", false, "holds no RAW case: it is empty", 0},
      {"line ends alone", "\r\n\n", false, "holds no RAW case: it holds only blank lines", 0},
      {"a header alone", "0, 100.0, 33\n", true, "ends within its three header lines", 0},
      {"one byte", "0", false, "not a RAW case", 0},
      {"no final line end", kCase.substr(0, kCase.size() - 1), true, "", 2},
      {"carriage returns only", "0, 100.0, 33\r\r\r101,'A'\r0\r", true, "carriage returns without line feeds", 0},
      {"a byte-order mark", "\xEF\xBB\xBF" + kCase, true, "", 2},
      {"UTF-16 with a byte-order mark", utf16le(kCase, true), false, "is UTF-16 text", 0},
      {"UTF-16 without one", utf16le(kCase, false), false, "is UTF-16 text", 0},
      {"UTF-32", utf32be(kCase), false, "Failed to open PTI33 raw file", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    writeFile(dir.file("f.raw"), k.content);
    CapturedMessages m;
    const ConversionResult r = convert({dir.file("f.raw")}, dir.path().string(), m);
    ASSERT_EQ(r.fragments.size(), 1u);
    EXPECT_EQ(r.fragments[0].read, k.read);
    EXPECT_EQ(convertedFileCounter().load(), k.read ? 1 : 0);
    EXPECT_EQ(r.cases[0].buses().size(), k.buses);
    if (!k.read) {
      EXPECT_TRUE(m.contains("Failed to open PTI33 raw file: " + dir.file("f.raw")));
    }
    if (*k.message != '\0') {
      EXPECT_TRUE(m.contains(k.message));
    } else {
      EXPECT_TRUE(m.lines.empty());
    }
  }
}

TEST(Hostile, NulBytesAreDataLikeAnyOther) {
  const std::string id("A\0B", 3);
  const VELT c = test::readRaw(rawCase({"101,'X'", "101,'" + id + "',1"}));
  ASSERT_EQ(c.loads().size(), 1u);
  EXPECT_EQ(c.loads()[0].id, "'" + id + "'");
  EXPECT_NE(test::writeRaw(c).find("'" + id + "'"), std::string::npos);
}

TEST(Hostile, TheSameFragmentTwiceAndOneThatVanishesBetweenFragments) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kCase);
  writeFile(dir.file("b.raw"), kCase);
  CapturedMessages m;
  ConversionOptions options;
  options.readAhead = false;  // b.raw is opened only after the first fragment is done
  // b.raw goes away once the first fragment is done.
  options.fragmentDone = [&](const FragmentOutcome& f, const VELT&) {
    if (f.number == 1) std::filesystem::remove(dir.file("b.raw"));
  };
  const ConversionResult r = convert({dir.file("a.raw"), dir.file("b.raw"), dir.file("a.raw")}, dir.path().string(), m, options);
  EXPECT_EQ(convertedFileCounter().load(), 2);
  EXPECT_EQ(m.lines, std::vector<std::string>({"Failed to open PTI33 raw file: " + dir.file("b.raw")}));
  EXPECT_EQ(r.fragments[2].firstNewBus, 10002);  // the second reading of a.raw numbers on
  EXPECT_TRUE(test::exists(dir.file("Out_fragment_1_a.raw")));
  EXPECT_TRUE(test::exists(dir.file("Out_fragment_3_a.raw")));
}

TEST(Hostile, AnOutputNeverReplacesAFragmentNotReadYet) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kCase);
  // The second fragment is named like the first one's output, in the output folder.
  const std::string second = rawCase({"7,'S',69.0"});
  writeFile(dir.file("Out_fragment_1_a.raw"), second);
  CapturedMessages m;
  const ConversionResult r = convert({dir.file("a.raw"), dir.file("Out_fragment_1_a.raw")}, dir.path().string(), m);
  ASSERT_EQ(r.fragments.size(), 2u);
  EXPECT_FALSE(r.fragments[0].written);
  EXPECT_EQ(r.fragments[0].outputIsFragment, 2);
  EXPECT_EQ(convertedFileCounter().load(), 2);  // it still counts, as an output that cannot be created
  EXPECT_EQ(r.cases[1].buses().size(), 1u);     // the input was read as it was
  EXPECT_EQ(readFile(dir.file("Out_fragment_1_a.raw")), second);
  EXPECT_TRUE(test::exists(dir.file("Out_fragment_2_Out_fragment_1_a.raw")));
  EXPECT_TRUE(m.lines.empty());
}

TEST(Hostile, WritesThatFailHalfWayLeaveTheOlderFileAndNoTemporaryOne) {
  const std::string text = test::writeRaw(test::readRaw(kCase));
  for (long long after : {0LL, 1LL, 100LL, 1000LL}) {
    SCOPED_TRACE(after);
    TempDir dir;
    writeFile(dir.file("out.raw"), "an older file");
    WriteFaults faults;
    faults.failWriteAfter(after);
    WriteOptions options;
    options.faults = &faults;
    std::error_code why;
    EXPECT_FALSE(writeFileAtomically(dir.file("out.raw"), text, options, why));
    EXPECT_EQ(why, std::errc::no_space_on_device);
    EXPECT_EQ(readFile(dir.file("out.raw")), "an older file");
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"out.raw"});
    EXPECT_TRUE(writeFileAtomically(dir.file("out.raw"), text, options, why));  // the failure was for one file only
    EXPECT_FALSE(why);
    EXPECT_EQ(readFile(dir.file("out.raw")), text);
  }
}

// Through a conversion: whichever file fails (the fragment's, the combined case, the
// table), no output is replaced, the older ones stay as they were, no temporary file is
// left, the fragment still counts, the result tells why, and the library says which file
// could not be written and that nothing was replaced. Records kept or not (a fragment's
// file then written while it is read, the combined case copied from it).
TEST(Hostile, AConversionWhoseWriteFailsReplacesNothing) {
  enum Which { fragment, combined, table };
  const std::vector<std::string> older{"Out_combo.raw", "Out_fragment_1_a.raw", "Out_global_mapper.csv"};
  for (const bool keepRecords : {true, false})
  for (const Which which : {fragment, combined, table}) {
    SCOPED_TRACE(which);
    SCOPED_TRACE(keepRecords);
    TempDir dir;
    writeFile(dir.file("a.raw"), kCase);
    for (const std::string& name : older) writeFile(dir.file(name), "older " + name);
    CapturedMessages m;
    WriteFaults faults;
    faults.failWriteAfter(10, which);  // the files are written in this order
    ConversionOptions options;
    options.writing.faults = &faults;
    options.keepRecords = keepRecords;
    const ConversionResult r = convert({dir.file("a.raw")}, dir.path().string(), m, options);
    ASSERT_EQ(r.fragments.size(), 1u);
    EXPECT_FALSE(r.fragments[0].written);
    EXPECT_FALSE(r.combinedWritten);
    EXPECT_FALSE(r.mapWritten);
    EXPECT_TRUE(r.nothingReplaced);
    const std::string failed = dir.file(older[which == fragment ? 1 : which == combined ? 0 : 2]);
    for (const auto& [path, why] : {std::pair{r.fragments[0].outputPath, r.fragments[0].writeError},
                                    std::pair{r.combinedPath, r.combinedError}, std::pair{r.mapPath, r.mapError}}) {
      if (path == failed) {
        EXPECT_EQ(why, std::errc::no_space_on_device) << path;
      } else if (which != table || path != r.mapPath) {
        EXPECT_EQ(why, FileError::notPutInPlace) << path;
      }
    }
    EXPECT_EQ(convertedFileCounter().load(), 1);
    EXPECT_EQ(m.lines, (std::vector<std::string>{
                           "could not write " + failed + ": " + std::make_error_code(std::errc::no_space_on_device).message(),
                           "Nothing was replaced: the outputs of an earlier run stay as they were"}));
    std::vector<std::string> files = older;
    files.insert(files.begin(), "a.raw");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(test::listFolder(dir.path()), files);
    for (const std::string& name : older) EXPECT_EQ(readFile(dir.file(name)), "older " + name);
  }
}

// Putting the outputs in place fails part-way: the combined case's path became a folder
// after every file was written. The fragment's file already in place is taken back and
// the earlier outputs stay as they were; only when an earlier file cannot be put back
// either (here the fragment's) does its path keep the new file, and the run lists it.
TEST(Hostile, ACommitThatFailsPartWayPutsTheEarlierOutputsBack) {
  struct Case {
    const char* what;
    bool fragmentCannotGoBack;
  } cases[] = {{"every earlier file put back", false}, {"the fragment's cannot be put back", true}};
  const std::string table = "Input Fragment, Original Bus Number, New Assigned Bus Number\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("a.raw"), kCase);
    writeFile(dir.file("Out_fragment_1_a.raw"), "older fragment");
    writeFile(dir.file("Out_global_mapper.csv"), table);
    WriteFaults faults;
    faults.beforePuttingInPlace = [&](const std::string& path) {
      if (path != dir.file("Out_combo.raw")) return;
      std::filesystem::create_directory(path);
      writeFile(path + "/inside", "x");
    };
    faults.failRename = [&](WriteFaults::CommitStep step, const std::string& path) {
      const bool fail = c.fragmentCannotGoBack && step == WriteFaults::CommitStep::puttingBack &&
                        path == dir.file("Out_fragment_1_a.raw");
      return fail ? std::make_error_code(std::errc::permission_denied) : std::error_code();
    };
    ConversionOptions options;
    options.writing.faults = &faults;
    CapturedMessages m;
    const ConversionResult r = convert({dir.file("a.raw")}, dir.path().string(), m, options);
    EXPECT_FALSE(r.committed);
    EXPECT_EQ(r.nothingReplaced, !c.fragmentCannotGoBack);
    EXPECT_EQ(r.commitFailedPath, dir.file("Out_combo.raw"));
    EXPECT_EQ(r.replacedBeforeFailure, c.fragmentCannotGoBack ? std::vector<std::string>{dir.file("Out_fragment_1_a.raw")}
                                                               : std::vector<std::string>{});
    EXPECT_EQ(r.fragments[0].written, c.fragmentCannotGoBack);
    EXPECT_FALSE(r.combinedWritten);
    EXPECT_FALSE(r.mapWritten);
    EXPECT_EQ(r.mapError, FileError::notPutInPlace);
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_EQ(m.lines[0].rfind("could not write " + dir.file("Out_combo.raw") + ": ", 0), 0u) << m.lines[0];
    EXPECT_EQ(m.lines[1], c.fragmentCannotGoBack ? "Files already replaced when " + dir.file("Out_combo.raw") +
                                                       " could not be: " + dir.file("Out_fragment_1_a.raw")
                                                 : "Nothing was replaced: the outputs of an earlier run stay as they were");
    EXPECT_EQ(readFile(dir.file("Out_global_mapper.csv")), table);
    EXPECT_EQ(readFile(dir.file("Out_fragment_1_a.raw")) == "older fragment", !c.fragmentCannotGoBack);
    EXPECT_EQ(test::listFolder(dir.path()),
              (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_a.raw", "Out_global_mapper.csv", "a.raw"}));
  }
}

// The host is told when the outputs are put in place: none before, all after.
TEST(Hostile, TheHostIsToldWhileTheOutputsArePutInPlace) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kCase);
  std::vector<std::pair<bool, std::size_t>> calls;  // (putting in place, outputs in their place)
  ConversionOptions options;
  const auto outputs = [&] {
    std::size_t n = 0;
    for (const std::string& name : test::listFolder(dir.path())) n += name.rfind("Out_", 0) == 0 ? 1 : 0;
    return n;
  };
  options.puttingInPlace = [&](bool starting) { calls.emplace_back(starting, outputs()); };
  CapturedMessages m;
  const ConversionResult r = convert({dir.file("a.raw")}, dir.path().string(), m, options);
  EXPECT_TRUE(r.committed);
  EXPECT_EQ(calls, (std::vector<std::pair<bool, std::size_t>>{{true, 0}, {false, 3}}));
  EXPECT_EQ(test::listFolder(dir.path()),
            (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_a.raw", "Out_global_mapper.csv", "a.raw"}));
}

// Outputs never replace what is not a regular file (a symbolic link, even to a regular
// file; a folder; a named pipe) nor a private file of another kind: the run is refused
// before anything is read, with the path and why, and nothing is written.
TEST(Hostile, OutputsThatAreNotRegularFilesOrArePrivateFilesRefuseTheRun) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void(const std::string&, TempDir&)> make;
    const char* why;
  };
  const std::string table = "Input Fragment, Original Bus Number, New Assigned Bus Number\n1,1,10000\n";
  const Case cases[] = {
#ifndef _WIN32
      {"a symbolic link to a regular file", "Out_combo.raw",
       [](const std::string& path, TempDir& d) {
         writeFile(d.file("target.raw"), "kept");
         std::filesystem::create_symlink(d.file("target.raw"), path);
       },
       " is not a regular file"},
      {"a named pipe", "Out_global_mapper.csv", [](const std::string& path, TempDir&) { mkfifo(path.c_str(), 0600); },
       " is not a regular file"},
#endif
      {"a folder", "Out_fragment_1_a.raw", [](const std::string& path, TempDir&) { std::filesystem::create_directory(path); },
       " is not a regular file"},
      {"a bus-number table", "Out_combo.raw", [&](const std::string& path, TempDir&) { writeFile(path, table); },
       " holds a bus-number table, which an output of another kind never replaces"},
      {"a name map", "Out_global_mapper.csv",
       [](const std::string& path, TempDir&) { writeFile(path, "Family,Input Fragment,Key,Original Name,New Name\n"); },
       " holds a name map, which an output of another kind never replaces"},
      {"a tie table", "Out_global_mapper.csv",
       [](const std::string& path, TempDir&) {
         writeFile(path, "Input Fragment,Original Referenced Bus Number,New Assigned Bus Number\n2,102,10018\n");
       },
       " holds a tie table, which an output of another kind never replaces"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    writeFile(dir.file("a.raw"), kCase);
    k.make(dir.file(k.name), dir);
    const std::vector<std::string> before = test::listFolder(dir.path());
    CapturedMessages m;
    const ConversionResult r = convert({dir.file("a.raw")}, dir.path().string(), m);
    EXPECT_EQ(r.refusal, dir.file(k.name) + k.why);
    EXPECT_TRUE(r.fragments.empty());
    EXPECT_EQ(convertedFileCounter().load(), 0);
    EXPECT_EQ(test::listFolder(dir.path()), before);
  }
}

// The host's registry offers every temporary file of a run from its creation until it
// is put in place or removed, whichever batch or thread made it, and its handler's
// removeAll removes them all.
TEST(HostileConcurrency, TemporaryFilesAreOfferedUntilPutInPlaceFromEveryThread) {
  TempDir dir;
  TemporaryFiles registry;
  WriteOptions options;
  options.temporaryFiles = &registry;
  OutputBatch kept(options), removed(options);
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::error_code why;
      EXPECT_TRUE((t % 2 == 0 ? kept : removed).stage(dir.file("out" + std::to_string(t) + ".raw"), "text", why));
      registry.forEachOffered([](const char* path) { EXPECT_NE(path[0], '\0'); });  // while others offer theirs
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(registry.offeredCount(), static_cast<std::size_t>(kThreads));
  std::size_t temporaries = 0;
  for (const std::string& name : test::listFolder(dir.path())) temporaries += isTemporaryFileName(name) ? 1 : 0;
  EXPECT_EQ(temporaries, static_cast<std::size_t>(kThreads));
  EXPECT_TRUE(kept.commit().complete);
  EXPECT_EQ(registry.offeredCount(), static_cast<std::size_t>(kThreads / 2));
  registry.removeAll();  // what the signal handler does
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out0.raw", "out2.raw", "out4.raw", "out6.raw"}));
  removed.discard();
  EXPECT_EQ(registry.offeredCount(), 0u);
}

// One run at a time into a folder (the output folder or the table's): a run that finds
// another's lock writes nothing and says so; once the lock is released (as the system
// releases it when a process ends) the next run converts. The table is its owner's alone.
TEST(HostileConcurrency, ARunIntoAFolderAnotherRunHoldsWritesNothing) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kCase);
  std::filesystem::create_directory(dir.file("private"));
  for (const std::string& held : {dir.path().string(), dir.file("private")}) {
    SCOPED_TRACE(held);
    FolderLock other;
    bool busy = false;
    std::error_code why;
    ASSERT_TRUE(other.take(held, busy, why)) << why.message();
    ConversionOptions options;
    options.tableDir = dir.file("private");
    CapturedMessages m;
    const ConversionResult r = convert({dir.file("a.raw")}, dir.path().string(), m, options);
    EXPECT_EQ(r.refusal, "another run is writing into " + held + ": the outputs of two runs would mix");
    EXPECT_TRUE(r.fragments.empty());
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a.raw", "private"}));
    FolderLock again;
    EXPECT_FALSE(again.take(held, busy, why));
    EXPECT_TRUE(busy);
  }
  ConversionOptions options;
  options.tableDir = dir.file("private");
  CapturedMessages m;
  const ConversionResult r = convert({dir.file("a.raw")}, dir.path().string(), m, options);
  EXPECT_TRUE(r.committed);
  EXPECT_TRUE(test::exists(dir.file("private/Out_global_mapper.csv")));
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(stat(dir.file("private/Out_global_mapper.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

// Temporary files a run ended by force left are recognised by name alone and removed by
// the next run into the folder, which names them; other files stay.
TEST(Hostile, TheNextRunRemovesTheTemporaryFilesAKilledRunLeft) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kCase);
  writeFile(dir.file(".vavuriv-0123456789abcdef.tmp"), "half a case");
  writeFile(dir.file(".vavuriv-0123456789abcdeg.tmp"), "not ours: not hexadecimal");
  writeFile(dir.file(".vavuriv-0123.tmp"), "not ours: short");
  CapturedMessages m;
  const ConversionResult r = convert({dir.file("a.raw")}, dir.path().string(), m);
  EXPECT_TRUE(r.committed);
  EXPECT_EQ(r.leftTemporariesRemoved, std::vector<std::string>{dir.file(".vavuriv-0123456789abcdef.tmp")});
  EXPECT_EQ(m.lines, std::vector<std::string>{"Removed " + dir.file(".vavuriv-0123456789abcdef.tmp") +
                                              ", a temporary file left by a run that was ended by force"});
  EXPECT_EQ(test::listFolder(dir.path()),
            (std::vector<std::string>{".vavuriv-0123.tmp", ".vavuriv-0123456789abcdeg.tmp", "Out_combo.raw",
                                      "Out_fragment_1_a.raw", "Out_global_mapper.csv", "a.raw"}));
}

#ifndef _WIN32
// Reasons that hold even for root: a missing folder, a folder that is a regular file, a
// name longer than a file name may be, a folder read as a file.
TEST(Hostile, FilesThatCannotBeReadOrWrittenSayWhy) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kCase);
  std::filesystem::create_directory(dir.file("folder.raw"));
  const std::string tooLong = dir.file(std::string(300, 'x') + ".raw");
  struct Case {
    std::string path;
    std::errc read;
    std::error_code write;
    const char* text;  // of the reading
  } cases[] = {
      {dir.file("missing/f.raw"), std::errc::no_such_file_or_directory,
       std::make_error_code(std::errc::no_such_file_or_directory), "No such file or directory"},
      {dir.file("a.raw/f.raw"), std::errc::not_a_directory, std::make_error_code(std::errc::not_a_directory),
       "Not a directory"},
      {tooLong, std::errc::filename_too_long, std::make_error_code(std::errc::filename_too_long), "File name too long"},
      // A folder is never replaced by an output.
      {dir.file("folder.raw"), std::errc::is_a_directory, FileError::notRegularOutput, "Is a directory"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    TextBuffer text;
    std::error_code why;
    EXPECT_NE(readWholeFile(k.path, text, why), OpenResult::ok);
    EXPECT_EQ(why, k.read);
    EXPECT_EQ(why.message(), k.text);
    EXPECT_FALSE(writeFileAtomically(k.path, "text", WriteOptions{}, why));
    EXPECT_EQ(why, k.write);
  }
  // Through a conversion: the fragments that cannot be read, and an output name that is
  // too long for a fragment whose own name is not.
  const std::string longStem = dir.file(std::string(240, 'y') + ".raw");
  writeFile(longStem, kCase);
  CapturedMessages m;
  const ConversionResult r = convert({cases[0].path, cases[1].path, cases[2].path, cases[3].path, longStem},
                                     dir.path().string(), m);
  ASSERT_EQ(r.fragments.size(), 5u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_FALSE(r.fragments[k].read) << k;
    EXPECT_EQ(r.fragments[k].readError, cases[k].read) << k;
  }
  EXPECT_TRUE(r.fragments[4].read);
  EXPECT_FALSE(r.fragments[4].readError);
  EXPECT_FALSE(r.fragments[4].written);
  EXPECT_EQ(r.fragments[4].writeError, std::errc::filename_too_long);
  EXPECT_FALSE(r.combinedWritten);  // nothing is put in place when one output cannot be written
  EXPECT_EQ(r.combinedError, FileError::notPutInPlace);
  // The library's messages: the fragments it could not open, the output it could not write.
  ASSERT_EQ(m.lines.size(), 6u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(m.lines[k], "Failed to open PTI33 raw file: " + cases[k].path);
  EXPECT_EQ(m.lines[4], "could not write " + r.fragments[4].outputPath + ": File name too long");
  EXPECT_EQ(m.lines[5], "Nothing was replaced: the outputs of an earlier run stay as they were");
  // An output folder under a regular file: nothing can be written, and each says why.
  // An output folder under a regular file: the first file that cannot be written says
  // why, and the run stops there.
  const ConversionResult under = convert({dir.file("a.raw")}, dir.file("a.raw/out"), m);
  EXPECT_EQ(under.fragments[0].writeError, std::errc::not_a_directory);
  EXPECT_EQ(under.combinedError, FileError::notPutInPlace);
  EXPECT_EQ(under.mapError, FileError::notPutInPlace);
}
#endif

#ifndef _WIN32
// An output folder that is not writable: the run stops at its first output (fragment 2,
// which would become unreadable, is never opened), nothing is written into the folder,
// the older files stay as they were, no temporary file is left, and the library says
// which file it could not write and why ("Permission denied"). Root is not held back by
// permissions, so the conversion runs in a child process as the unprivileged user nobody.
TEST(Hostile, AnOutputFolderNotWritableStopsTheRunAndReplacesNothing) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kCase);
  writeFile(dir.file("b.raw"), kCase);
  const std::string out = dir.file("locked");
  std::filesystem::create_directory(out);
  writeFile(out + "/Out_combo.raw", "an older combined case");
  ASSERT_EQ(chmod(out.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.file("a.raw").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.file("b.raw").c_str(), 0644), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.file("b.raw").c_str(), 65534, 65534), 0);  // nobody may lock it
  }
  const std::string a = dir.file("a.raw"), b = dir.file("b.raw");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    CapturedMessages m;
    ConversionOptions options;
    options.reporter = &m.reporter;
    options.readAhead = false;  // b.raw is opened only after the first fragment is done
    options.fragmentDone = [&](const FragmentOutcome& f, const VELT&) {
      if (f.number == 1) chmod(b.c_str(), 0);
    };
    const ConversionResult r = runConversion({a.c_str(), b.c_str()}, out, options);
    // The run stops at the first file it cannot write: fragment 2 is never opened.
    const bool expected = r.fragments.size() == 1 && r.fragments[0].read && !r.fragments[0].written &&
                          !r.combinedWritten && !r.mapWritten &&
                          r.fragments[0].writeError == std::errc::permission_denied &&
                          r.combinedError == FileError::notPutInPlace && r.mapError == FileError::notPutInPlace &&
                          convertedFileCounter().load() == 1 &&
                          m.lines == std::vector<std::string>{
                                         "could not write " + r.fragments[0].outputPath + ": Permission denied",
                                         "Nothing was replaced: the outputs of an earlier run stay as they were"};
    _exit(expected ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody; 11: the results differ";
  EXPECT_EQ(readFile(out + "/Out_combo.raw"), "an older combined case");
  EXPECT_EQ(test::listFolder(out), std::vector<std::string>{"Out_combo.raw"});
  chmod(out.c_str(), 0755);
}

// A second conversion while one runs returns at once and leaves the first one's counter
// and flag alone. The first waits on a named pipe, so the second lands while it runs.
TEST(HostileConcurrency, ASecondConversionWhileOneRunsIsRefused) {
  TempDir dir;
  writeFile(dir.file("a.raw"), kCase);
  ASSERT_EQ(mkfifo(dir.file("pipe.raw").c_str(), 0600), 0);
  CapturedMessages first;
  ConversionResult firstResult;
  std::thread running([&] { firstResult = convert({dir.file("a.raw"), dir.file("pipe.raw")}, dir.path().string(), first); });
  const int fd = open(dir.file("pipe.raw").c_str(), O_WRONLY);  // the first is reading fragment 2 now
  ASSERT_GE(fd, 0);
  // Fragment 1 may still be being written (fragment 2 is read meanwhile with more than
  // one core); it counts once written, whatever fragment 2 waits for.
  while (convertedFileCounter().load() < 1) {
  }

  CapturedMessages second;
  const ConversionResult refused = convert({dir.file("a.raw")}, dir.path().string(), second);
  EXPECT_TRUE(refused.refusedWhileRunning);
  EXPECT_EQ(second.lines, std::vector<std::string>({"Another conversion is running in this process; this one was not started"}));
  EXPECT_EQ(convertedFileCounter().load(), 1);
  EXPECT_FALSE(conversionCancelFlag().load());

  ASSERT_EQ(write(fd, kCase.data(), kCase.size()), static_cast<ssize_t>(kCase.size()));
  close(fd);
  running.join();
  EXPECT_FALSE(firstResult.refusedWhileRunning);
  EXPECT_EQ(convertedFileCounter().load(), 2);
}
#endif

}  // namespace
}  // namespace vavuriv
