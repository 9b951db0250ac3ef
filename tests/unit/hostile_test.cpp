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
// table), the others are written, the fragment still counts, the result tells why, and
// the library stays silent.
TEST(Hostile, AConversionWhoseWriteFailsTellsWhichFileAndWhy) {
  enum Which { fragment, combined, table };
  for (const Which which : {fragment, combined, table}) {
    SCOPED_TRACE(which);
    TempDir dir;
    writeFile(dir.file("a.raw"), kCase);
    CapturedMessages m;
    WriteFaults faults;
    faults.failWriteAfter(10, which);  // the files are written in this order
    ConversionOptions options;
    options.writing.faults = &faults;
    const ConversionResult r = convert({dir.file("a.raw")}, dir.path().string(), m, options);
    ASSERT_EQ(r.fragments.size(), 1u);
    EXPECT_EQ(r.fragments[0].written, which != fragment);
    EXPECT_EQ(r.combinedWritten, which != combined);
    EXPECT_EQ(r.mapWritten, which != table);
    const std::error_code& why = which == fragment ? r.fragments[0].writeError
                                 : which == combined ? r.combinedError
                                                     : r.mapError;
    EXPECT_EQ(why, std::errc::no_space_on_device);
    EXPECT_EQ(why.message(), std::make_error_code(std::errc::no_space_on_device).message());
    EXPECT_FALSE(r.fragments[0].readError);
    EXPECT_EQ(convertedFileCounter().load(), 1);
    EXPECT_TRUE(m.lines.empty());
    std::vector<std::string> files{"Out_combo.raw", "Out_fragment_1_a.raw", "Out_global_mapper.csv", "a.raw"};
    files.erase(files.begin() + (which == fragment ? 1 : which == combined ? 0 : 2));
    EXPECT_EQ(test::listFolder(dir.path()), files);
  }
}

// The host's registry offers the temporary file while it is written (for its signal
// handler) and withdraws it afterwards; a write that starts meanwhile is not offered.
TEST(Hostile, TheTemporaryFileIsOfferedWhileItIsWritten) {
  TempDir dir;
  TemporaryFiles registry;
  WriteFaults watch, innerWatch;
  WriteOptions options, inner;
  options.temporaryFiles = inner.temporaryFiles = &registry;
  options.faults = &watch;
  inner.faults = &innerWatch;
  std::string offered, offeredDuringInner;
  bool existed = false;
  watch.whileWriting = [&](const std::string& temporary) {
    offered = registry.inProgress();
    existed = test::exists(temporary) && offered == temporary;
    std::error_code why;
    EXPECT_TRUE(writeFileAtomically(dir.file("inner.csv"), "b", inner, why));
  };
  innerWatch.whileWriting = [&](const std::string&) { offeredDuringInner = registry.inProgress(); };
  std::error_code why;
  EXPECT_TRUE(writeFileAtomically(dir.file("out.csv"), "a", options, why));
  EXPECT_TRUE(existed);
  EXPECT_EQ(offered.rfind(dir.file(".vavuriv-"), 0), 0u) << offered;
  EXPECT_EQ(offeredDuringInner, offered);
  EXPECT_STREQ(registry.inProgress(), "");
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"inner.csv", "out.csv"}));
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
    std::errc read, write;
    const char* text;  // of the reading
  } cases[] = {
      {dir.file("missing/f.raw"), std::errc::no_such_file_or_directory, std::errc::no_such_file_or_directory,
       "No such file or directory"},
      {dir.file("a.raw/f.raw"), std::errc::not_a_directory, std::errc::not_a_directory, "Not a directory"},
      {tooLong, std::errc::filename_too_long, std::errc::filename_too_long, "File name too long"},
      {dir.file("folder.raw"), std::errc::is_a_directory, std::errc::is_a_directory, "Is a directory"},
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
  EXPECT_TRUE(r.combinedWritten);
  EXPECT_FALSE(r.combinedError);
  // The library's own messages are unchanged.
  EXPECT_EQ(m.lines.size(), 4u);
  for (std::size_t k = 0; k < 4 && k < m.lines.size(); ++k)
    EXPECT_EQ(m.lines[k], "Failed to open PTI33 raw file: " + cases[k].path);
  // An output folder under a regular file: nothing can be written, and each says why.
  const ConversionResult under = convert({dir.file("a.raw")}, dir.file("a.raw/out"), m);
  EXPECT_EQ(under.fragments[0].writeError, std::errc::not_a_directory);
  EXPECT_EQ(under.combinedError, std::errc::not_a_directory);
  EXPECT_EQ(under.mapError, std::errc::not_a_directory);
}
#endif

#ifndef _WIN32
// An output folder that is not writable, and an input that becomes unreadable between
// fragments: nothing is written into the folder, the older files stay as they were, no
// temporary file is left, the library's only message is that the input cannot be
// opened, and the result tells why ("Permission denied"). Root is not held back by permissions, so the conversion runs in a child
// process as the unprivileged user nobody.
TEST(Hostile, OutputFolderNotWritableAndAnInputUnreadableBetweenFragments) {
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
    const bool expected = r.fragments.size() == 2 && r.fragments[0].read && !r.fragments[0].written &&
                          !r.fragments[1].read && !r.combinedWritten && !r.mapWritten &&
                          r.fragments[0].writeError == std::errc::permission_denied &&
                          r.fragments[1].readError == std::errc::permission_denied &&
                          r.combinedError == std::errc::permission_denied &&
                          r.mapError == std::errc::permission_denied && convertedFileCounter().load() == 1 &&
                          m.lines == std::vector<std::string>{"Failed to open PTI33 raw file: " + b};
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
