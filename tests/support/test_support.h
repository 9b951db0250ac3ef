// Helpers shared by the tests: scratch folders, whole-file reads and writes, and
// reading RAW text into a case.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "case/velt.h"

namespace vavuriv::test {

// A fresh empty folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The narrow name of NAME in the folder: NAME's bytes as they are (on Windows a
  // std::filesystem::path would read them differently from the narrow functions).
  std::string file(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& p);
// Writes `content` as f0.raw, f1.raw, ... in `dir`; returns their paths.
std::vector<std::string> writeNumberedFragments(const TempDir& dir, int count, std::string_view content);
// The c_str() of each text, for the interfaces that take C strings.
std::vector<const char*> cStrings(const std::vector<std::string>& texts);
void writeFile(const std::filesystem::path& p, std::string_view content);
bool exists(const std::filesystem::path& p);
// Files of a folder, names only, sorted.
std::vector<std::string> listFolder(const std::filesystem::path& p);

std::string fixturePath(std::string_view name);  // tests/fixtures/NAME
std::string sourcePath(std::string_view relative);  // the checkout's RELATIVE
// The corpus of real cases, or an empty path when it is absent.
std::filesystem::path corpusDir();
std::vector<std::string> corpusFiles();

// Messages a reader or a conversion wrote, captured instead of printed.
struct CapturedMessages {
  Reporter reporter;
  std::vector<std::string> lines;
  CapturedMessages();
  CapturedMessages(const CapturedMessages&) = delete;
  bool contains(std::string_view text) const;
};

// Reads RAW text into a case numbered from `firstBus`, as a file named `name`, in `form`
// (which it is then written in too).
VELT readRaw(std::string_view text, int firstBus = 10000, Reporter* reporter = nullptr,
             std::string_view name = "case.raw", CaseForm form = CaseForm::standard);

// The written RAW text of a case.
std::string writeRaw(const VELT& c);

// A record line as the writer writes it, from its fields as a fixture gives them with
// ", " between them (no text holding ", "): a comma and a tab instead.
std::string recordLine(std::string_view fields);

// The header (case identification and titles) and sections of a RAW text, from line 4
// to "Q": what the reader needs for a minimal case. Each entry of `sections` is the
// content of one section in v33 order (bus, load, fixed shunt, generator, branch,
// transformer, area, two-terminal DC, VSC DC, impedance correction, multi-terminal DC,
// multi-section line, zone, inter-area transfer, owner, FACTS, switched shunt, GNE,
// induction machine); missing trailing sections are empty.
std::string rawCase(const std::vector<std::string>& sections,
                    std::string_view firstLine = "0, 100.00, 33, 0, 0, 60.00 / test case");

// The record lines of one written section (by its index in v33 order) of a RAW text.
std::vector<std::string> writtenSection(const std::string& rawText, int section);

// A text of "\n" line ends with the platform's line ends instead (golden files are
// stored with "\n").
std::string withPlatformLineEnds(std::string_view text);

// Field k (from 0) of a written record line (fields separated by a comma and a tab).
std::string writtenField(const std::string& line, std::size_t k);

// The first family (or "case identification") whose records differ between a and b, a
// transformer compared by value; empty when none does.
std::string differingFamily(const RecordLists& a, const RecordLists& b);

// Splits text at "\n".
std::vector<std::string> splitLines(std::string_view text);
// The lines of a text that the system wrote, split at the platform's line ends.
std::vector<std::string> writtenLines(std::string_view text);

}  // namespace vavuriv::test
