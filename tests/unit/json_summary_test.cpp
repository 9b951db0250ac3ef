// The warnings of a conversion as the JSON summary takes them: the reporter's observer
// sees every warning, shown or capped, also those that a reading on another thread
// held, and the lines shown stay as they were; the log keeps 1000 of a kind and counts
// them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/json_summary.h"
#include "driver/pipeline.h"
#include "support/test_support.h"

namespace vavuriv::test {
namespace {

// North with `blanks` blank lines in its bus section: as many warnings of one kind.
std::string withBlankLines(int blanks) {
  const std::string north = readFile(sourcePath("examples/north.raw"));
  std::size_t at = 0;
  for (int k = 0; k < 4; ++k) at = north.find('\n', at) + 1;  // after the header and the first bus
  return north.substr(0, at) + std::string(static_cast<std::size_t>(blanks), '\n') + north.substr(at);
}

struct Lines {
  std::vector<std::string> shown;
  WarningLog log;
};

// The run's lines, and its warnings as observed when `observed`.
void convert(const std::vector<std::string>& names, const TempDir& dir, ConversionOptions options, bool observed,
             Lines& out) {
  Reporter reporter([&out](std::string_view line) { out.shown.emplace_back(line); });
  if (observed) reporter.setWarningObserver(out.log.observer());
  options.reporter = &reporter;
  std::filesystem::create_directories(dir.path() / (observed ? "observed" : "plain"));
  runConversion(cStrings(names), dir.file(observed ? "observed" : "plain"), options);
}

TEST(JsonSummaryWarnings, EveryWarningObservedHowEverTheFragmentIsRead) {
  struct Case {
    const char* name;
    void (*set)(ConversionOptions&);
  };
  const Case cases[] = {
      {"read ahead", [](ConversionOptions&) {}},
      {"one after another", [](ConversionOptions& o) { o.readAhead = false; }},
      {"joined", [](ConversionOptions& o) { o.join = true; }},
      {"anonymised (counted first)", [](ConversionOptions& o) { o.anonymise = o.secretOrder = true; }},
  };
  TempDir dir;
  writeFile(dir.path() / "south.raw", readFile(sourcePath("examples/south.raw")));
  writeFile(dir.path() / "blanks.raw", withBlankLines(25));
  // The fragment with the warnings second: read ahead while the first is written.
  const std::vector<std::string> names = {dir.file("south.raw"), dir.file("blanks.raw")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions options;
    c.set(options);
    Lines plain, observed;
    convert(names, dir, options, false, plain);
    convert(names, dir, options, true, observed);
    ASSERT_EQ(observed.log.totals().count("blank_line"), 1u);
    EXPECT_EQ(observed.log.totals().at("blank_line"), 25u);
    ASSERT_EQ(observed.log.entries().size(), 25u);
    EXPECT_EQ(observed.log.entries().front().file, dir.file("blanks.raw"));
    EXPECT_EQ(observed.log.entries().front().line, 5);
    // The lines shown are those of a run without an observer, the outputs' folder aside.
    ASSERT_EQ(observed.shown.size(), plain.shown.size());
    for (std::size_t k = 0; k < plain.shown.size(); ++k) {
      if (plain.shown[k].find("plain") == std::string::npos) {
        EXPECT_EQ(observed.shown[k], plain.shown[k]);
      }
    }
  }
}

TEST(JsonSummaryWarnings, TheLogKeepsAThousandOfAKindAndCountsThemAll) {
  WarningLog log;
  for (int k = 0; k < 1005; ++k) log.add("blank_line", "a.raw", k + 1, "blank line passed over");
  log.add("noBuses", "b.raw", 0, "no bus");
  EXPECT_EQ(log.entries().size(), 1001u);
  EXPECT_EQ(log.totals().at("blank_line"), 1005u);
  EXPECT_EQ(log.totals().at("noBuses"), 1u);
  EXPECT_EQ(log.entries().back().kind, "noBuses");

  ConversionHostFacts host;
  host.log = &log;
  const nlohmann::json d = nlohmann::json::parse(conversionJson(ConversionResult{}, 1, host));
  EXPECT_EQ(d["schema_version"], kSummarySchemaVersion);
  EXPECT_EQ(d["exit_status"], 1);
  EXPECT_EQ(d["warnings"].size(), 1001u);
  EXPECT_EQ(d["warning_totals"]["blank_line"], 1005);
  EXPECT_TRUE(d["warnings"].back()["line"].is_null());  // 0: no line
}

}  // namespace
}  // namespace vavuriv::test
