// The combined case built the way a C++ caller builds it with VELT's public interface:
// each fragment fed line by line to the record readers, with the running bus numbering
// handed from one fragment to the next, the fragments gathered into one case with the
// copy-out/copy-in pairs, and that case written. It must be the conversion's own
// combined case, byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/pipeline.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

const std::array<const char*, 3> kExamples = {"examples/north.raw", "examples/south.raw", "examples/east.raw"};

// After leading blanks and tabs: "0" ending the word (a section's terminator) or "Q"
// (the end of the data).
bool beginsWord(std::string_view line, char c) {
  const std::size_t k = line.find_first_not_of(" \t");
  if (k == std::string_view::npos || line[k] != c) return false;
  const std::string_view after = line.substr(k + 1);
  return after.empty() || after.front() == ' ' || after.front() == '\t' || after.front() == '/' ||
         (c == '0' && after.front() == ',');
}

// The third field of a transformer's first line: K, 0 for two windings.
bool threeWindings(const std::string& line) {
  const std::size_t first = line.find(',');
  const std::size_t second = line.find(',', first + 1);
  return std::atoi(line.substr(second + 1).c_str()) != 0;
}

// The per-line reader of each section in v33 order (null: passed over; the
// transformers apart), and its count.
using LineReader = void (VELT::*)(std::string);
struct SectionReader {
  LineReader read;
  int SizeGlobals::*count;
};
constexpr std::size_t kTransformers = 5;
const std::array<SectionReader, 19> kSections{{
    {&VELT::readRawBusData, &SizeGlobals::nBus},
    {&VELT::readRawLoadData, &SizeGlobals::nLoad},
    {&VELT::readRawFixedShuntData, &SizeGlobals::nFixedShunt},
    {&VELT::readRawGeneratorData, &SizeGlobals::nGenerator},
    {&VELT::readRawBranchData, &SizeGlobals::nBranch},
    {nullptr, &SizeGlobals::nXfmr},
    {&VELT::readRawAreaData, &SizeGlobals::nArea},
    {nullptr, nullptr},  // two-terminal DC
    {nullptr, nullptr},  // VSC DC
    {&VELT::readRawImpTableData, &SizeGlobals::nImpTable},
    {nullptr, nullptr},  // multi-terminal DC
    {&VELT::readRawMultisectionData, &SizeGlobals::nMultisection},
    {&VELT::readRawZoneData, &SizeGlobals::nZone},
    {&VELT::readRawInterareaTransferData, &SizeGlobals::nInterareaTransfer},
    {&VELT::readRawOwnerData, &SizeGlobals::nOwner},
    {nullptr, nullptr},  // FACTS
    {&VELT::readRawSwitchedShuntData, &SizeGlobals::nSwitchedShunt},
    {nullptr, nullptr},  // GNE
    {nullptr, nullptr},  // induction machines
}};

// One fragment read through the per-line readers, its numbering from `firstBus`.
VELT readFragment(const std::string& path, int firstBus, Reporter& reporter) {
  VELT v;
  v.setReporter(&reporter);
  v.setIBeginBus(firstBus);
  std::vector<std::string> lines = test::splitLines(test::readFile(path));
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();

  SizeGlobals counts;
  v.readRawCaseIdentityData(lines.at(0));
  std::size_t section = 0;
  for (std::size_t k = 3; k < lines.size() && !beginsWord(lines[k], 'Q'); ++k) {
    if (beginsWord(lines[k], '0')) {
      ++section;
      continue;
    }
    if (section >= kSections.size() || kSections[section].count == nullptr) continue;
    ++(counts.*kSections[section].count);
    if (section != kTransformers) {
      (v.*kSections[section].read)(lines[k]);
      continue;
    }
    const int last = threeWindings(lines[k]) ? 4 : 3;
    for (int iter = 0; iter <= last; ++iter) v.readRawXfmrData(lines.at(k + iter), iter);
    k += last;
  }
  v.setSizeGlobals(0, counts);
  return v;
}

// The fragments gathered into one case: the first one's identification, then every
// list of each fragment in fragment order.
VELT gather(const std::vector<VELT>& fragments) {
  VELT all;
  all.setVpCaseIdentity(0, fragments.front().getVpCaseIdentity());
  for (std::size_t n = 0; n < fragments.size(); ++n) {
    const VELT& f = fragments[n];
    const int k = static_cast<int>(n);
    all.setVpBus(k, f.getVpBus());
    all.setVpLoad(k, f.getVpLoad());
    all.setVpFixedShunt(k, f.getVpFixedShunt());
    all.setVpGenerator(k, f.getVpGenerator());
    all.setVpBranch(k, f.getVpBranch());
    all.setVpXfmr(k, f.getVpXfmr());
    all.setVpArea(k, f.getVpArea());
    all.setVpImpTable(k, f.getVpImpTable());
    all.setVpMultisection(k, f.getVpMultisection());
    all.setVpZone(k, f.getVpZone());
    all.setVpInterareaTransfer(k, f.getVpInterareaTransfer());
    all.setVpOwner(k, f.getVpOwner());
    all.setVpSwitchedShunt(k, f.getVpSwitchedShunt());
    all.setSizeGlobals(k, f.getSizeGlobals());
  }
  return all;
}

TEST(PublicApi, LineByLineReadersAndCopyInListsGiveTheConversionsCombinedCase) {
  test::CapturedMessages messages;
  std::vector<VELT> fragments;
  int next = kFirstNewBusNumber;
  for (const char* example : kExamples) {
    fragments.push_back(readFragment(test::sourcePath(example), next, messages.reporter));
    next = fragments.back().getIBeginBus();
  }
  EXPECT_EQ(next, 10018);  // 6 + 5 + 7 buses
  const VELT combined = gather(fragments);
  test::TempDir dir;
  ASSERT_TRUE(combined.printPTI33Raw(dir.file("api_combo.raw")));

  std::filesystem::create_directory(dir.path() / "out");
  std::vector<std::string> paths;
  for (const char* example : kExamples) paths.push_back(test::sourcePath(example));
  ConversionOptions options;
  options.reporter = &messages.reporter;
  const ConversionResult result = runConversion(test::cStrings(paths), dir.file("out"), options);
  ASSERT_TRUE(result.combinedWritten);
  EXPECT_EQ(result.nextNewBus, next);

  const std::string written = test::readFile(dir.path() / "api_combo.raw");
  EXPECT_EQ(written, test::readFile(dir.path() / "out" / "Out_combo.raw"));
  EXPECT_EQ(written, test::withPlatformLineEnds(test::readFile(test::sourcePath("tests/golden/examples/Out_combo.raw"))));

  for (int f = 0; f < kFamilyCount; ++f)
    EXPECT_EQ(combined.recordCount(static_cast<Family>(f)), result.combinedRecords[f]) << familyName(static_cast<Family>(f));
  for (const SectionReader& s : kSections) {
    if (s.count == nullptr) continue;
    EXPECT_EQ(combined.getSizeGlobals().*s.count, result.combinedCounts.*s.count);
  }
  EXPECT_TRUE(messages.lines.empty());
}

}  // namespace
}  // namespace vavuriv
