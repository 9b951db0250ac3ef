// The column headings (@! lines) that the format's own writer puts above each section
// of a version 34 or 35 file name the description's columns of that version, in order
// (names compared without quotes, blanks and case; the files of PSS/E 34.0, which kept
// older names and wrote no node columns, are left out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "raw/families.h"
#include "support/test_support.h"

namespace vavuriv {
namespace {

namespace fs = std::filesystem;

// The names of a heading line: split at commas outside parentheses and at blanks
// outside quotes ('N A M E' is one name), quotes dropped, in capitals.
std::vector<std::string> namesOf(const std::string& line) {
  std::vector<std::string> out;
  std::string name;
  const auto flush = [&] {
    if (!name.empty()) out.push_back(name);
    name.clear();
  };
  bool quoted = false;
  int depth = 0;
  for (const char c : line) {
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == '(' || c == ')') {
      depth += c == '(' ? 1 : -1;
      name.push_back(c);
    } else if ((c == ',' && depth == 0) || ((c == ' ' || c == '\t') && !quoted && depth == 0)) {
      flush();
    } else if (c != ' ' && c != '\t') {
      name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  flush();
  return out;
}

// The headings of the sections of a file, by family: the @! lines between a section's
// start and its first record (a substation's inner headings and a table's continuation
// headings aside).
std::vector<std::pair<Family, std::vector<std::string>>> headingsOfFile(const std::string& text, int version) {
  std::vector<std::pair<Family, std::vector<std::string>>> out;
  const auto families = sectionFamilies(version);
  std::size_t section = 0;
  bool seenRecord = false;
  int lineNumber = 0;
  for (const std::string& raw : test::writtenLines(text)) {
    ++lineNumber;
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t k = line.find_first_not_of(" \t");
    if (k == std::string::npos) continue;
    if (lineNumber <= 3 && line.compare(k, 2, "@!") != 0) continue;  // the header
    if (line.compare(k, 2, "@!") == 0) {
      if (seenRecord || section >= families.size() || line.find("BEGIN SUBSTATION") != std::string::npos) continue;
      std::vector<std::string> names = namesOf(line.substr(k + 2));
      if (names.empty() || names.front() == "..." || names.front() == "IC") continue;
      if (out.empty() || out.back().first != families[section]) out.push_back({families[section], {}});
      out.back().second.insert(out.back().second.end(), names.begin(), names.end());
    } else if (line[k] == '0' && (k + 1 == line.size() || line[k + 1] == ' ' || line[k + 1] == '/')) {
      ++section;
      seenRecord = false;
    } else if (section < families.size() && families[section] != Family::systemWide) {
      seenRecord = true;
    }
  }
  return out;
}

// The description's names of a family's lines in `version`, each distinct line once.
std::vector<std::string> describedNames(Family f, int version) {
  std::vector<std::string> out;
  std::vector<std::vector<std::string>> seen;
  for (const LineDescription& d : kFamilies[static_cast<std::size_t>(f)].describe()) {
    std::vector<std::string> line;
    for (const ColumnInfo* c : columnsIn(d, version)) {
      std::string name;
      for (const char ch : c->name)
        if (ch != ' ') name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
      line.push_back(name);
    }
    if (line.empty() || std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
    seen.push_back(line);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

TEST(VersionHeadings, TheWritersHeadingsNameTheDescriptionsColumns) {
  const fs::path dir = fs::path(VAVURIV_SOURCE_DIR) / ".." / "shared" / "corpus-versions";
  if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " is absent (../shared/corpus-versions beside the clone)";
  int compared = 0;
  for (const char* sub : {"v34", "v35"}) {
    for (const auto& e : fs::directory_iterator(dir / sub)) {
      const std::string text = test::readFile(e.path());
      if (text.find("@!") == std::string::npos || text.find("PSS(R)E-34.0") != std::string::npos) continue;
      const int version = sub[2] == '4' ? 34 : 35;
      for (const auto& [family, names] : headingsOfFile(text, version)) {
        if (family == Family::impTable) continue;  // its continuation lines are described as a repeat
        SCOPED_TRACE(e.path().filename().string() + ": " + std::string(familyName(family)));
        std::vector<std::string> described = describedNames(family, version);
        // A substation's nodes, switching devices and terminals have their headings inside it.
        if (family == Family::substation) described.resize(names.size());
        EXPECT_EQ(names, described);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace vavuriv
