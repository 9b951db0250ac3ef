// The conversion pipeline: one running numbering over the fragments, the output names,
// the combined case and the bus-number table.
#include <gtest/gtest.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "driver/pipeline.h"
#include "driver/vavuriv.h"
#include "util/file_io.h"
#include "util/cores.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::rawCase;
using test::readFile;
using test::readRaw;
using test::TempDir;
using test::writeFile;
using test::writeRaw;

constexpr const char* kTableHeader = "Input Fragment, Original Bus Number, New Assigned Bus Number\n";

TEST(Pipeline, StemsOfFragmentNames) {
  struct Case {
    const char* name;
    const char* stem;
  } cases[] = {
      {"C:\\cases\\north.raw", "north"}, {"data/abc", "abc"}, {"north", "n"}, {"dir/.raw", ""},
      {"a/b\\c.RAW", "c"},             {"", ""},            {"x.tar.gz", "x.ta"},
  };
  for (const Case& k : cases) EXPECT_EQ(fragmentStem(k.name), k.stem) << k.name;
}

TEST(Pipeline, OutputPathsJoinFolderAndName) {
#ifdef _WIN32
  EXPECT_EQ(outputPath("D:\\out", "Out_combo.raw"), "D:\\out\\Out_combo.raw");
#else
  EXPECT_EQ(outputPath("/tmp/out", "Out_combo.raw"), "/tmp/out/Out_combo.raw");
  EXPECT_EQ(outputPath("/tmp/out/", "Out_combo.raw"), "/tmp/out/Out_combo.raw");
  EXPECT_EQ(outputPath("a\\b", "x"), "a\\b/x");  // a backslash is part of a Linux name
#endif
  EXPECT_EQ(outputPath("", "Out_combo.raw"), "Out_combo.raw");  // the current directory
}

struct Conversion {
  TempDir dir;
  test::CapturedMessages messages;
  ConversionResult result;
  std::string out() const { return dir.file("out"); }
  std::string file(std::string_view name) const { return readFile(dir.path() / "out" / name); }

  // Writes the fragments (null text: no file) and converts them into out/.
  void convert(const std::vector<std::pair<std::string, const char*>>& fragments, ConversionOptions options = {}) {
    std::filesystem::create_directory(out());
    std::vector<std::string> paths;
    for (const auto& [name, text] : fragments) {
      paths.push_back(dir.file(name));
      if (text != nullptr) writeFile(paths.back(), text);
    }
    std::vector<const char*> names;
    for (const auto& p : paths) names.push_back(p.c_str());
    options.reporter = &messages.reporter;
    result = runConversion(names, out(), options);
  }
};

const std::string kNorth = rawCase({"101,'A',138.0\n102,'B',138.0\n103,'C',138.0", "102,'1',1,1,1,5.0"});
const std::string kSouth = rawCase({"7,'X',69.0\n101,'Y',69.0", "", "", "", "7,102,'1',0.0,0.1"});

TEST(Pipeline, OneRunningNumberingOverAllFragments) {
  Conversion r;
  r.convert({{"north.raw", kNorth.c_str()}, {"south.raw", kSouth.c_str()}});
  EXPECT_EQ(r.file("Out_global_mapper.csv"), test::withPlatformLineEnds(std::string(kTableHeader) +
                                                                          "1,101,10000\n1,102,10001\n1,103,10002\n"
                                                                          "2,7,10003\n2,101,10004\n"));
  EXPECT_EQ(convertedFileCounter().load(), 2);
  EXPECT_EQ(r.result.nextNewBus, 10005);
  // A branch of fragment 2 to a bus defined only in fragment 1 keeps its original number.
  const auto south = test::writtenSection(r.file("Out_fragment_2_south.raw"), 4);
  ASSERT_EQ(south.size(), 1u);
  EXPECT_EQ(south[0].substr(0, 12), "10003,\t102,\t");
  // The combined case: the first fragment's case identification, every list in order.
  const std::string combo = r.file("Out_combo.raw");
  const auto buses = test::writtenSection(combo, 0);
  ASSERT_EQ(buses.size(), 5u);
  EXPECT_EQ(buses[3].substr(0, 7), "10003,\t");
  EXPECT_EQ(test::writtenSection(combo, 4), south);
  EXPECT_EQ(test::writtenSection(combo, 1), test::writtenSection(r.file("Out_fragment_1_north.raw"), 1));
}

// A conversion that lets the records go once they are formatted writes the same bytes
// and reports the same counts; its cases keep their buses and their maps.
TEST(Pipeline, RecordsGivenBackAfterFormattingChangeNoOutput) {
  const std::vector<std::pair<std::string, const char*>> fragments = {
      {"north.raw", kNorth.c_str()}, {"gone.raw", nullptr}, {"south.raw", kSouth.c_str()}};
  Conversion kept, released;
  kept.convert(fragments);
  ConversionOptions options;
  options.keepRecords = false;
  released.convert(fragments, options);
  for (const char* name : {"Out_fragment_1_north.raw", "Out_fragment_3_south.raw", "Out_combo.raw", "Out_global_mapper.csv"})
    EXPECT_EQ(released.file(name), kept.file(name)) << name;
  EXPECT_EQ(released.result.combinedRecords, kept.result.combinedRecords);
  EXPECT_EQ(released.result.combinedRecords[static_cast<int>(Family::branch)], 1u);
  ASSERT_EQ(released.result.fragments.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const VELT& c = kept.result.cases[k];
    for (int f = 0; f < kFamilyCount; ++f)
      EXPECT_EQ(released.result.fragments[k].records[f], c.recordCount(static_cast<Family>(f))) << k << " " << f;
    EXPECT_EQ(released.result.cases[k].buses().size(), c.buses().size());
    EXPECT_EQ(released.result.cases[k].getMapperInOrder(), c.getMapperInOrder());
  }
  EXPECT_TRUE(released.result.cases[0].loads().empty());
  EXPECT_TRUE(released.result.cases[2].branches().empty());
  EXPECT_EQ(kept.result.cases[2].branches().size(), 1u);
}

TEST(Pipeline, FragmentThatCannotBeReadIsPassedOver) {
  Conversion r;
  r.convert({{"north.raw", kNorth.c_str()}, {"gone.raw", nullptr}, {"south.raw", kSouth.c_str()}});
  EXPECT_EQ(convertedFileCounter().load(), 2);
  EXPECT_EQ(test::listFolder(r.out()), (std::vector<std::string>{"Out_combo.raw", "Out_fragment_1_north.raw",
                                                                  "Out_fragment_3_south.raw", "Out_global_mapper.csv"}));
  EXPECT_EQ(r.file("Out_global_mapper.csv"), test::withPlatformLineEnds(std::string(kTableHeader) +
                                                                          "1,101,10000\n1,102,10001\n1,103,10002\n"
                                                                          "3,7,10003\n3,101,10004\n"));
  EXPECT_EQ(r.messages.lines, std::vector<std::string>({"Failed to open PTI33 raw file: " + r.dir.file("gone.raw")}));
  ASSERT_EQ(r.result.fragments.size(), 3u);
  EXPECT_EQ(r.result.fragments[1].readError, std::errc::no_such_file_or_directory);  // and the caller knows why
  EXPECT_FALSE(r.result.fragments[0].readError);
}

TEST(Pipeline, CombinedCaseWithoutAFirstFragmentGetsTheDefaultIdentification) {
  Conversion r;
  r.convert({{"gone.raw", nullptr}, {"south.raw", kSouth.c_str()}});
  EXPECT_EQ(test::writtenLines(r.file("Out_combo.raw"))[0], "0,\t100.000000,\t33,\t0,\t0,\t60.000000");
  EXPECT_EQ(test::writtenSection(r.file("Out_combo.raw"), 0).size(), 2u);
}

TEST(Pipeline, NullNamesAndFoldersCountAsFilesThatCannotBeOpened) {
  Conversion r;
  std::filesystem::create_directory(r.dir.file("folder.raw"));
  std::filesystem::create_directory(r.out());
  writeFile(r.dir.file("north.raw"), kNorth);
  const std::string folder = r.dir.file("folder.raw"), north = r.dir.file("north.raw");
  ConversionOptions options;
  options.reporter = &r.messages.reporter;
  r.result = runConversion({nullptr, folder.c_str(), north.c_str()}, r.out(), options);
  EXPECT_EQ(convertedFileCounter().load(), 1);
  EXPECT_EQ(r.messages.lines, (std::vector<std::string>{"Failed to open PTI33 raw file: ",
                                                        "Failed to open PTI33 raw file: " + folder}));
  EXPECT_TRUE(test::exists(r.dir.file("out/Out_fragment_3_north.raw")));
}

// The C interface's message channel says which output could not be written and why, and
// that nothing was replaced; the fragment still counts (fragments handled).
TEST(Pipeline, OutputsThatCannotBeWrittenAreReportedWithTheirReason) {
  Conversion r;
  writeFile(r.dir.file("north.raw"), kNorth);
  const std::string north = r.dir.file("north.raw");
  ConversionOptions options;
  options.reporter = &r.messages.reporter;
  r.result = runConversion({north.c_str()}, r.dir.file("no-such-folder"), options);
  EXPECT_EQ(convertedFileCounter().load(), 1);
  ASSERT_EQ(r.result.fragments.size(), 1u);
  EXPECT_TRUE(r.result.fragments[0].read);
  EXPECT_FALSE(r.result.fragments[0].written);
  EXPECT_FALSE(r.result.combinedWritten);
  EXPECT_FALSE(r.result.mapWritten);
  EXPECT_EQ(r.result.fragments[0].writeError, std::errc::no_such_file_or_directory);
  for (const std::error_code& why : {r.result.combinedError, r.result.mapError})
    EXPECT_EQ(why, FileError::notPutInPlace) << why.message();
  EXPECT_EQ(r.messages.lines,
            (std::vector<std::string>{"could not write " + r.result.fragments[0].outputPath + ": No such file or directory",
                                      "Nothing was replaced: the outputs of an earlier run stay as they were"}));
  EXPECT_FALSE(test::exists(r.dir.file("no-such-folder")));
}

// Names are narrow text, used as given: blanks and letters outside ASCII in a fragment's
// name and in the output folder. (The letters are UTF-8 here; Windows reads the same
// bytes as text of its ANSI code page, and the files get the names of that text.)
TEST(Pipeline, NamesWithBlanksAndLettersOutsideAscii) {
  struct Case {
    const char* fragment;
    const char* folder;
    const char* output;
  } cases[] = {
      {"north east.raw", "out put", "Out_fragment_1_north east.raw"},
      {"nörd.raw", "ütgång", "Out_fragment_1_nörd.raw"},
      {"Ñandú sur.raw", "salida ñ é", "Out_fragment_1_Ñandú sur.raw"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fragment);
    TempDir dir;
    const std::string fragment = dir.file(k.fragment), out = dir.file(k.folder);
    writeFile(nativePath(fragment), kNorth);
    std::filesystem::create_directory(nativePath(out));
    test::CapturedMessages messages;
    ConversionOptions options;
    options.reporter = &messages.reporter;
    const ConversionResult result = runConversion({fragment.c_str()}, out, options);
    EXPECT_TRUE(messages.lines.empty());
    ASSERT_EQ(result.fragments.size(), 1u);
    EXPECT_TRUE(result.fragments[0].read);
    EXPECT_TRUE(result.fragments[0].written);
    EXPECT_EQ(result.fragments[0].outputPath, outputPath(out, k.output));
    // The three files and nothing else (no temporary file left behind).
    const auto entries = std::filesystem::directory_iterator(nativePath(out));
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 3);
    EXPECT_EQ(readFile(nativePath(result.fragments[0].outputPath)), writeRaw(readRaw(kNorth)));
    EXPECT_TRUE(test::exists(nativePath(result.combinedPath)));
    EXPECT_TRUE(test::exists(nativePath(result.mapPath)));
  }
}

// No output replaces a fragment of the same call, read or not, however its name is
// spelt: it is not written, and the result tells which fragment it is.
TEST(Pipeline, NoOutputReplacesAFragmentReadOrNot) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, const char*>> fragments;
    int fragmentOutputIs, combinedIs, mapIs;  // of fragment 2's own file, the combined case, the table
  };
  const Case cases[] = {
      {"the combined case, read first", {{"out/./Out_combo.raw", kSouth.c_str()}, {"north.raw", kNorth.c_str()}}, 0, 1, 0},
      {"the table, not read yet", {{"north.raw", kNorth.c_str()}, {"out/Out_global_mapper.csv", kSouth.c_str()}}, 0, 0, 2},
      {"a fragment's own file, read before it",
       {{"out/Out_fragment_2_south.raw", kNorth.c_str()}, {"south.raw", kSouth.c_str()}}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Conversion r;
    std::filesystem::create_directory(r.out());
    r.convert(c.fragments);
    ASSERT_EQ(r.result.fragments.size(), 2u);
    EXPECT_TRUE(r.result.fragments[0].read && r.result.fragments[1].read);
    EXPECT_EQ(r.result.fragments[1].outputIsFragment, c.fragmentOutputIs);
    EXPECT_EQ(r.result.fragments[1].written, c.fragmentOutputIs == 0);
    EXPECT_EQ(r.result.combinedIsFragment, c.combinedIs);
    EXPECT_EQ(r.result.combinedWritten, c.combinedIs == 0);
    EXPECT_EQ(r.result.mapIsFragment, c.mapIs);
    EXPECT_EQ(r.result.mapWritten, c.mapIs == 0);
    for (const auto& [name, text] : c.fragments) EXPECT_EQ(readFile(r.dir.file(name)), text) << name;
  }
}

// When no fragment could be read, the C interface writes an empty case and a bare table;
// a host that asks otherwise keeps an earlier run's files.
TEST(Pipeline, NothingReadWritesTheClosingFilesUnlessTheHostSaysOtherwise) {
  for (const bool closingFiles : {true, false}) {
    SCOPED_TRACE(closingFiles);
    Conversion r;
    std::filesystem::create_directory(r.out());
    writeFile(r.dir.file("out/Out_combo.raw"), "an earlier case");
    writeFile(r.dir.file("out/Out_global_mapper.csv"), "an earlier table");
    ConversionOptions options;
    options.closingFilesWhenNothingRead = closingFiles;
    r.convert({{"gone.raw", nullptr}}, options);
    EXPECT_EQ(r.result.closingFilesLeftOut, !closingFiles);
    EXPECT_EQ(r.result.combinedWritten, closingFiles);
    EXPECT_EQ(r.result.mapWritten, closingFiles);
    EXPECT_EQ(r.file("Out_global_mapper.csv"),
              closingFiles ? test::withPlatformLineEnds(kTableHeader) : std::string("an earlier table"));
    EXPECT_EQ(r.file("Out_combo.raw") == "an earlier case", !closingFiles);
  }
}

// A thread to read ahead that cannot be started (std::thread throws under a low
// `ulimit -u`) is no failure: each such fragment is read on the calling thread, and the
// run gives what a run one fragment at a time gives.
TEST(PipelineConcurrency, ReadAheadThreadThatCannotStartReadsOnTheCallingThread) {
  const std::vector<std::pair<std::string, const char*>> fragments = {
      {"north.raw", kNorth.c_str()}, {"gone.raw", nullptr}, {"south.raw", kSouth.c_str()}, {"east.raw", kNorth.c_str()}};
  Conversion one, failing;
  ConversionOptions alone;
  alone.readAhead = false;
  one.convert(fragments, alone);
  int attempts = 0;
  ConversionOptions options;
  options.startingReadAheadThread = [&] {
    ++attempts;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
  };
  failing.convert(fragments, options);
  EXPECT_EQ(attempts, availableCores() > 1 ? 3 : 0);
  EXPECT_FALSE(failing.result.failedUnexpectedly);
  EXPECT_EQ(failing.messages.lines, std::vector<std::string>{"Failed to open PTI33 raw file: " + failing.dir.file("gone.raw")});
  ASSERT_EQ(failing.result.fragments.size(), 4u);
  EXPECT_EQ(convertedFileCounter().load(), 3);
  const std::vector<std::string> files = test::listFolder(one.out());
  EXPECT_EQ(files.size(), 5u);
  EXPECT_EQ(test::listFolder(failing.out()), files);
  for (const std::string& f : files) EXPECT_EQ(failing.file(f), one.file(f)) << f;
}

// Reading each fragment while the one before it is written changes nothing a caller
// sees: the same files, the same messages and callbacks in the same order (the
// messages of a fragment read ahead are held back until the fragment before it is
// done), the counter one up per fragment at each callback, the same outcomes.
TEST(PipelineConcurrency, ReadingAheadGivesTheSameFilesMessagesAndCounts) {
  std::string big;
  for (int k = 1; k <= 3000; ++k) big += std::to_string(k) + ",'B" + std::to_string(k) + "',138.0\n";
  const std::string bigCase = rawCase({big, "1,'1',1,1,1,5.0", "", "", "", "", "1,1,0.0,10.0,'BIG AREA'"});
  const std::string warned = rawCase({"5,'A'\n\n6,'B\\q'", "5,'1',1\n\n", "", "", "5,77,'1'"});
  TempDir dir;
  std::vector<std::string> paths;
  for (const auto& [name, text] : std::vector<std::pair<std::string, const std::string*>>{
           {"big.raw", &bigCase}, {"warned.raw", &warned}, {"gone.raw", nullptr}, {"north.raw", &kNorth},
           {"warned2.raw", &warned}, {"south.raw", &kSouth}}) {
    paths.push_back(dir.file(name));
    if (text != nullptr) writeFile(paths.back(), *text);
  }
  const std::vector<const char*> names = test::cStrings(paths);
  struct Run {
    std::vector<std::string> seen;  // messages and callbacks, in order
    ConversionResult result;
    std::string out;
  };
  Run one, ahead;
  for (Run* run : {&one, &ahead}) {
    run->out = dir.file(run == &ahead ? "ahead" : "one");
    std::filesystem::create_directory(run->out);
    Reporter log([run](std::string_view line) { run->seen.emplace_back(line); });
    ConversionOptions options;
    options.readAhead = run == &ahead;
    options.keepOriginalNames = true;
    options.anonymise = true;  // names replaced on the calling thread while the next fragment is read
    options.reporter = &log;
    options.fragmentDone = [run](const FragmentOutcome& f, const VELT&) {
      run->seen.push_back("done " + std::to_string(f.number) + ", counter " +
                          std::to_string(convertedFileCounter().load()));
    };
    run->result = runConversion(names, run->out, options);
  }
  EXPECT_EQ(ahead.seen, one.seen);
  EXPECT_EQ(one.seen.size(), 13u);  // six callbacks, seven messages
  EXPECT_EQ(one.seen.back(), "done 6, counter 5");
  ASSERT_EQ(ahead.result.fragments.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const FragmentOutcome& a = ahead.result.fragments[k];
    const FragmentOutcome& b = one.result.fragments[k];
    EXPECT_EQ(a.read, b.read) << k;
    EXPECT_EQ(a.firstNewBus, b.firstNewBus) << k;
    EXPECT_EQ(a.nextNewBus, b.nextNewBus) << k;
    EXPECT_EQ(a.records, b.records) << k;
  }
  const std::vector<std::string> files = test::listFolder(one.out);
  EXPECT_EQ(files.size(), 8u);  // with the tie table
  EXPECT_EQ(test::listFolder(ahead.out), files);
  for (const std::string& f : files) EXPECT_EQ(readFile(ahead.out + "/" + f), readFile(one.out + "/" + f)) << f;
  EXPECT_FALSE(one.result.replacedNames.empty());
  EXPECT_EQ(ahead.result.replacedNames, one.result.replacedNames);
}

// A host's cancel, asked for once the first fragment is done. One fragment at a time,
// the second is not opened. Reading ahead, the second was opened when the first had
// been read, so it is finished, and the cancel stops the run before the third.
TEST(Pipeline, HostCancelIsAppliedAtTheNextFragmentBoundary) {
  for (const bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead);
    const bool ahead = readAhead && availableCores() > 1;
    Conversion r;
    ConversionOptions options;
    options.readAhead = readAhead;
    int handled = 0;
    options.fragmentDone = [&](const FragmentOutcome&, const VELT&) { ++handled; };
    options.cancelRequested = [&] { return handled >= 1; };
    r.convert({{"north.raw", kNorth.c_str()}, {"south.raw", kSouth.c_str()}, {"east.raw", kNorth.c_str()}}, options);
    EXPECT_TRUE(r.result.cancelled);
    EXPECT_EQ(convertedFileCounter().load(), ahead ? 2 : 1);
    EXPECT_EQ(r.result.fragments.size(), ahead ? 2u : 1u);
    EXPECT_TRUE(r.result.cases[2].buses().empty());
    std::vector<std::string> files{"Out_combo.raw", "Out_fragment_1_north.raw", "Out_global_mapper.csv"};
    if (ahead) files.insert(files.begin() + 2, "Out_fragment_2_south.raw");
    EXPECT_EQ(test::listFolder(r.out()), files);
  }
}

TEST(Pipeline, ExportedEntryTakesNullArguments) {
  TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  mainFunc(nullptr, 3, nullptr);  // no names: nothing read; output into the current directory
  std::filesystem::current_path(before);
  EXPECT_EQ(getConvertedFileCount(), 0);
  EXPECT_EQ(readFile(dir.file("Out_global_mapper.csv")), test::withPlatformLineEnds(kTableHeader));
  EXPECT_TRUE(test::exists(dir.file("Out_combo.raw")));
}

}  // namespace
}  // namespace vavuriv

namespace vavuriv {
namespace {

// Many cancels race one conversion while several threads poll the counter: wherever
// the cancel lands, the counter equals the fragment files written, it never falls, and
// the combined case and the table are written.
TEST(PipelineConcurrency, ManyCancelsRaceOneConversion) {
  test::TempDir dir;
  const std::vector<std::string> files = test::writeNumberedFragments(dir, 20, kNorth);
  const std::vector<const char*> names = test::cStrings(files);
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);
  // A conversion of nothing first, so the pollers never see an earlier test's counter.
  const std::string scratch = dir.file("scratch");
  std::filesystem::create_directory(scratch);
  mainFunc(nullptr, 0, scratch.c_str());

  std::atomic<bool> started{false}, done{false}, monotonic{true};
  std::thread converter([&] {
    started.store(true);
    mainFunc(names.data(), static_cast<int>(names.size()), out.c_str());
    done.store(true);
  });
  std::vector<std::thread> others;
  for (int t = 0; t < 3; ++t) {
    others.emplace_back([&] {
      int last = 0;
      while (!done.load()) {
        const int n = getConvertedFileCount();
        if (n < last) monotonic.store(false);
        last = n;
      }
    });
    others.emplace_back([&] {
      while (!started.load()) {
      }
      for (int k = 0; k < 1000 && !done.load(); ++k) cancelConversion();
    });
  }
  converter.join();
  for (auto& t : others) t.join();

  EXPECT_TRUE(monotonic.load());
  int fragmentFiles = 0;
  for (const auto& name : test::listFolder(out)) fragmentFiles += name.rfind("Out_fragment_", 0) == 0 ? 1 : 0;
  EXPECT_EQ(getConvertedFileCount(), fragmentFiles);
  EXPECT_TRUE(test::exists(out + "/Out_combo.raw"));
  EXPECT_TRUE(test::exists(out + "/Out_global_mapper.csv"));
}

}  // namespace
}  // namespace vavuriv

namespace vavuriv {
namespace {

// A joined conversion reads and writes its fragments on several threads: the same files,
// messages and counts, in fragment order, run after run.
TEST(PipelineConcurrency, JoinedFragmentsReadAndWrittenOnThreadsGiveTheSameResultsInFragmentOrder) {
  TempDir dir;
  std::vector<std::string> paths;
  constexpr int kFragments = 6;
  for (int k = 0; k < kFragments; ++k) {
    std::string buses;
    for (int b = 1; b <= 400; ++b) buses += std::to_string(k * 1000 + b) + ",'B',138.0\n";
    buses += "\n";  // a blank line: one warning per fragment, told in fragment order
    // A load, and a tie line to the next fragment's first bus.
    const std::string branch = std::to_string(k * 1000 + 1) + "," + std::to_string((k + 1) % kFragments * 1000 + 1) +
                               ",'1',0.01,0.1,0.0";
    paths.push_back(dir.file(std::string("f") + std::to_string(k) + ".raw"));
    writeFile(paths.back(), rawCase({buses, std::to_string(k * 1000 + 2) + ",'1',1,1,1,5.0", "", "", branch}));
  }
  const std::vector<const char*> names = test::cStrings(paths);
  std::vector<std::vector<std::string>> seen(2);
  std::vector<std::string> combined;
  for (int run = 0; run < 2; ++run) {
    const std::string out = dir.file(std::string("out") + std::to_string(run));
    std::filesystem::create_directory(out);
    Reporter log([&, run](std::string_view line) { seen[static_cast<std::size_t>(run)].emplace_back(line); });
    ConversionOptions options;
    options.join = true;
    options.reporter = &log;
    const ConversionResult r = runConversion(names, out, options);
    ASSERT_EQ(r.fragments.size(), static_cast<std::size_t>(kFragments));
    for (const FragmentOutcome& f : r.fragments) EXPECT_TRUE(f.written) << f.fileName;
    EXPECT_TRUE(r.combinedWritten);
    std::size_t resolved = 0;
    for (const VELT& c : r.cases) resolved += static_cast<std::size_t>(c.readStats().resolvedAcross);
    EXPECT_EQ(resolved, static_cast<std::size_t>(kFragments));  // every tie line
    combined.push_back(readFile(r.combinedPath));
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(combined[0], combined[1]);
  ASSERT_EQ(seen[0].size(), static_cast<std::size_t>(kFragments));
  for (int k = 0; k < kFragments; ++k)
    EXPECT_NE(seen[0][static_cast<std::size_t>(k)].find(std::string("f") + std::to_string(k) + ".raw"), std::string::npos)
        << seen[0][static_cast<std::size_t>(k)];
}

}  // namespace
}  // namespace vavuriv
