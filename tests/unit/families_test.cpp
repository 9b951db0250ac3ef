// The family table and the reader's engine for records of several lines: what the
// coming families with a line count in their first line will rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raw/families.h"
#include "raw/reader.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

using test::CapturedMessages;

// A family whose first line gives in its first field how many further lines follow:
// each line's fields are kept as they reached the family.
std::vector<std::vector<std::string>> gTaken;

std::size_t takeCounted(ReadContext&, const FieldList& f, std::size_t line) {
  std::vector<std::string> fields;
  for (std::size_t k = 0; k < f.size(); ++k) fields.emplace_back(f.raw(k));
  gTaken.push_back(fields);
  static std::size_t total = 1;
  if (line == 0) total = 1 + static_cast<std::size_t>(f.empty() ? 0 : std::stoi(fields[0]));
  return total;
}

constexpr FamilyDescriptor kCounted{
    .family = Family::bus,
    .name = "counted",
    .section = 0,
    .terminator = "0 / END OF COUNTED DATA",
    .count = &SizeGlobals::nBus,
    .take = takeCounted,
    .linesPerRecord = 1,
    .lineBudget = 0,
    .dropped = nullptr,
    .numberedFirst = false,  // its lines begin with anything
    .completeOnly = false,
    .size = [](const RecordLists&) -> std::size_t { return 0; },
    .reserve = [](RecordLists&, std::size_t) {},
    .release = [](RecordLists&) {},
    .writeAll = nullptr,
    .writeRange = nullptr,
    .moveOut = nullptr,
    .appendTo = nullptr,
    .writeAllBut = nullptr};
constexpr Section kCountedSection[] = {{kCounted.terminator, &kCounted, nullptr}};

std::vector<std::vector<std::string>> readCounted(const std::string& body, CapturedMessages& messages,
                                                  SizeGlobals& counts) {
  gTaken.clear();
  RawReader reader;
  reader.setReporter(&messages.reporter);
  RawCase c;
  reader.readText(c, "0, 100.0, 33\nT1\nT2\n" + body, "counted.raw", kCountedSection);
  counts = c.counts;
  return gTaken;
}

TEST(FamilyRecipe, FurtherLinesAreTakenByTheCountOfTheFirstWhateverTheyBeginWith) {
  CapturedMessages messages;
  SizeGlobals counts;
  // The second record's lines begin with 0 and Q: taken as its lines, not as a section
  // end or the end of the data; the line after them ends the section.
  const auto taken = readCounted("1,A\nx,y\n2,B\n0,not an end\nQ\n0\n9,Z\n", messages, counts);
  const std::vector<std::vector<std::string>> expected{
      {"1", "A"}, {"x", "y"}, {"2", "B"}, {"0", "not an end"}, {"Q"}};
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(counts.nBus, 2);  // records, not lines
  EXPECT_FALSE(messages.contains("ends inside"));
}

TEST(FamilyRecipe, ARecordCutShortByTheEndOfTheFileGetsItsMissingLinesEmptyWithAWarning) {
  CapturedMessages messages;
  SizeGlobals counts;
  const auto taken = readCounted("3,A\nx\n", messages, counts);
  const std::vector<std::vector<std::string>> expected{{"3", "A"}, {"x"}, {}, {}};
  EXPECT_EQ(taken, expected);
  EXPECT_TRUE(messages.contains(
      "Warning: counted.raw:4: the file ends inside this counted record; its missing lines take their defaults"));
}

TEST(FamilyTable, SectionsAndNamesFollowTheFileOrder) {
  // The sections of a version 33 file, in order, as the table gives them.
  const auto nameOf = [](const Section& s) { return std::string(s.family != nullptr ? s.family->name : s.passedOver->name); };
  std::vector<std::string> names;
  for (const Section& s : sectionsOf(33, CaseForm::standard)) names.push_back(nameOf(s));
  const std::vector<std::string> expected{
      "bus",  "load", "fixed shunt", "generator", "branch", "transformer", "area", "two-terminal DC", "VSC DC",
      "impedance correction", "multi-terminal DC", "multi-section line", "zone", "inter-area transfer", "owner",
      "FACTS device", "switched shunt", "GNE device", "induction machine"};
  EXPECT_EQ(names, expected);
  // The complete form reads every section; the standard form passes over those of the
  // complete form's families.
  const auto standard = sectionsOf(33, CaseForm::standard);
  const auto complete = sectionsOf(33, CaseForm::complete);
  ASSERT_EQ(complete.size(), expected.size());
  for (std::size_t k = 0; k < complete.size(); ++k) {
    ASSERT_NE(complete[k].family, nullptr);
    EXPECT_EQ(complete[k].family->name, expected[k]);
    EXPECT_EQ(standard[k].family == nullptr, complete[k].family->completeOnly) << expected[k];
  }
  // Other versions: the sections a version lacks are absent, those it adds in their place.
  const auto namesIn = [&](int v) {
    std::vector<std::string> n;
    for (const Section& s : sectionsOf(v, CaseForm::complete)) n.push_back(nameOf(s));
    return n;
  };
  EXPECT_EQ(namesIn(30), (std::vector<std::string>{"bus", "load", "generator", "branch", "transformer", "area",
                                                   "two-terminal DC", "VSC DC", "switched shunt",
                                                   "impedance correction", "multi-terminal DC",
                                                   "multi-section line", "zone", "inter-area transfer", "owner",
                                                   "FACTS device"}));
  std::vector<std::string> v35 = expected;
  v35.insert(v35.begin(), "system-wide");
  v35.insert(v35.begin() + 6, "system switching device");
  v35.push_back("substation");
  EXPECT_EQ(namesIn(34), v35);
  EXPECT_EQ(namesIn(35), v35);
  std::vector<std::string> v32 = expected;
  v32.pop_back();
  EXPECT_EQ(namesIn(32), v32);
  // Every family of the standard form counts into its own SizeGlobals field; those of
  // the complete form only by their lists.
  SizeGlobals one;
  for (const FamilyDescriptor& f : kFamilies) {
    if (!versionHolds(33, f.family)) continue;  // newer versions' families: counted by their lists
    EXPECT_EQ(f.count == nullptr, f.completeOnly) << f.name;
    if (f.count == nullptr) continue;
    SizeGlobals n;
    n.*f.count = 1;
    one.add(n);
  }
  for (const FamilyDescriptor& f : kFamilies) {
    if (f.count != nullptr) {
      EXPECT_EQ(one.*f.count, 1) << f.name;
    }
  }
}

}  // namespace
}  // namespace vavuriv
