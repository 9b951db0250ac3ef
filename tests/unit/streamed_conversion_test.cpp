// A plain conversion that keeps no records writes each fragment's file while it reads
// it and copies the combined case together from those files. Its outputs and messages
// are those of the conversion that keeps the records and writes afterwards, byte for
// byte: on every real file of every version, in both forms and both output versions,
// and on a generated case whose long sections are handed over in many chunks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/pipeline.h"
#include "raw/case_stream.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;
using test::TempDir;

struct Run {
  std::vector<std::string> messages;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
};

Run convertInto(const std::vector<std::string>& paths, const TempDir& dir, bool keepRecords, unsigned threads,
                CaseForm form, int outputVersion) {
  CapturedMessages m;
  ConversionOptions options;
  options.reporter = &m.reporter;
  options.keepRecords = keepRecords;
  options.threads = threads;
  options.form = form;
  options.outputVersion = outputVersion;
  std::vector<const char*> names;
  for (const auto& p : paths) names.push_back(p.c_str());
  const std::string out =
      (dir.path() / ((keepRecords ? "kept" : "streamed") + std::to_string(threads))).string();
  std::filesystem::create_directory(out);
  const ConversionResult result = runConversion(names, out, options);
  EXPECT_TRUE(result.combinedWritten) << (m.lines.empty() ? "" : m.lines.front());
  Run r;
  r.messages = m.lines;
  for (std::string& line : r.messages) {
    // The folders differ, and only they.
    for (std::size_t at; (at = line.find(out)) != std::string::npos;) line.replace(at, out.size(), "OUT");
  }
  for (const std::string& name : test::listFolder(out)) r.files.emplace_back(name, test::readFile(out + "/" + name));
  return r;
}

void expectSame(const Run& streamed, const Run& kept) {
  EXPECT_EQ(streamed.messages, kept.messages);
  ASSERT_EQ(streamed.files.size(), kept.files.size());
  for (std::size_t k = 0; k < kept.files.size(); ++k) {
    EXPECT_EQ(streamed.files[k].first, kept.files[k].first);
    EXPECT_TRUE(streamed.files[k].second == kept.files[k].second) << kept.files[k].first << " differs";
  }
}

// Written while read on the reading thread alone (1) and on 3 threads beside it.
void expectSameBothWays(const std::vector<std::string>& paths, CaseForm form, int outputVersion) {
  TempDir dir;
  const Run kept = convertInto(paths, dir, true, 0, form, outputVersion);
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    const Run streamed = convertInto(paths, dir, false, threads, form, outputVersion);
    expectSame(streamed, kept);
  }
}


const struct {
  CaseForm form;
  int version;
} kForms[] = {{CaseForm::standard, 33}, {CaseForm::complete, 33}, {CaseForm::complete, 35}};

TEST(StreamedConversion, EveryRealFileGivesTheSameBytes) {
  std::vector<std::string> files;
  for (const char* folder : {"corpus", "corpus-versions"}) {
    const std::filesystem::path root = std::filesystem::path(VAVURIV_SOURCE_DIR) / ".." / "shared" / folder;
    if (!std::filesystem::is_directory(root)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      std::string ext = e.path().extension().string();
      for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (e.is_regular_file() && ext == ".raw") files.push_back(e.path().string());
    }
  }
  if (files.empty()) GTEST_SKIP() << "../shared/corpus and corpus-versions are absent";
  std::sort(files.begin(), files.end());
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.version);
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      expectSameBothWays({file}, f.form, f.version);
    }
  }
}

// A case of `buses` buses with more loads, branches and transformers than a chunk holds.
// `load` is the text of the load record of the middle bus, `xfmrLine2` the second line of
// every transformer record, and `odd` (when not empty) that of every hundredth.
struct Oddities {
  std::string load;
  std::string xfmrLine2 = "0.001, 0.05";
  std::string odd;
};
std::string generatedCase(int first, int buses, const Oddities& odd = {}) {
  std::string t = "0, 100.00, 33, 0, 1, 60.00\nGENERATED\nCASE\n";
  for (int b = 0; b < buses; ++b)
    t += std::to_string(first + b) + ",'B" + std::to_string(b) + "', 138.0, " + (b == 0 ? "3" : "1") + "\n";
  t += "0 / END OF BUS DATA, BEGIN LOAD DATA\n";
  for (int b = 0; b < buses; ++b)
    t += b == buses / 2 && !odd.load.empty() ? odd.load + "\n"
                                             : std::to_string(first + b) + ",'1', 1, 1, 1, " + std::to_string(b % 97) + ".5, 2.0\n";
  t += "0 / END OF LOAD DATA, BEGIN FIXED SHUNT DATA\n0 / END OF FIXED SHUNT DATA, BEGIN GENERATOR DATA\n";
  for (int b = 0; b < buses; b += 3) t += std::to_string(first + b) + ",'1', 50.0, 10.0\n";
  t += "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA\n";
  for (int b = 0; b + 1 < buses; ++b)
    for (int c = 1; c <= 2; ++c)
      t += std::to_string(first + b) + "," + std::to_string(first + b + 1) + ",'" + std::to_string(c) + "', 0.01, 0.1\n";
  t += "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA\n";
  for (int b = 0; b + 2 < buses; b += 2)
    t += std::to_string(first + b) + "," + std::to_string(first + b + 2) + ",0,'T'\n" +
         (b % 200 == 100 && !odd.odd.empty() ? odd.odd : odd.xfmrLine2) + "\n1.0\n1.0\n";
  t += "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA\n";
  for (int k = 0; k < 14; ++k) t += "0\n";  // the rest of the sections, empty
  t += "Q\n";
  return t;
}

TEST(StreamedConversion, LongSectionsInManyChunksGiveTheSameBytes) {
  const int buses = static_cast<int>(3 * CaseStream::kChunkRecords + 17);
  TempDir dir;
  std::vector<std::string> paths;
  for (int k = 0; k < 3; ++k) {
    paths.push_back(dir.file("part" + std::to_string(k) + ".raw"));
    test::writeFile(paths.back(), generatedCase(1 + k * 100000, k == 1 ? 40 : buses));
  }
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.version);
    expectSameBothWays(paths, f.form, f.version);
  }
}

// Read on several threads, a case is cut into ranges of lines between section ends, long
// sections before lines that seem to begin a record. Where the cut is wrong, or a
// reading of a range fails, the outcome is still that of the reading on one thread.
TEST(StreamedConversion, RangesCutWhereNoRecordBeginsGiveTheSameBytes) {
  const struct {
    const char* what;
    Oddities odd;
  } cases[] = {
      {"a transformer's further line that reads as a section end", {"", "0.001, 0.05", "0, 0.05"}},
      {"further lines with a quote (in a comment), where a cut may fall", {"", "0.001, 0.05 / the winding's", ""}},
      {"a blank line and a comment among the loads", {"\n/ a comment\n150000,'1', 1, 1, 1, 2.5, 2.0", "0.001, 0.05", ""}},
      {"a load whose bus is named by a name no bus has", {"'NOWHERE', '1', 1, 1, 1, 2.5, 2.0", "0.001, 0.05", ""}},
  };
  const int buses = static_cast<int>(24 * CaseStream::kChunkRecords);  // sections of megabytes, cut
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const std::string path = dir.file("odd.raw");
    test::writeFile(path, generatedCase(1, buses, k.odd));
    expectSameBothWays({path}, CaseForm::standard, 33);
  }
}

}  // namespace
}  // namespace vavuriv
