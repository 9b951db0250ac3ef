// VELT's members: forwarders to the RAW reader and writer over the case's record lists.
#include "case/velt.h"

#include "case/bus_order.h"
#include "raw/tokenizer.h"
#include "util/file_io.h"

#include <optional>

namespace vavuriv {

void VELT::reorder(int& mykey) const {
  if (const int* renumbered = case_.numbering.map.find(mykey)) mykey = *renumbered;
}

// The counts are added for every index, 0 included.
void VELT::setSizeGlobals(int /*index*/, SizeGlobals n) { case_.counts.add(n); }

void VELT::setVpCaseIdentity(int index, std::vector<CaseIdentity> v) {
  if (index == 0) case_.records.caseIdentity = std::move(v);
}

void VELT::releaseRecords() {
  for (const FamilyDescriptor& f : kFamilies)
    if (f.family != Family::bus) f.release(case_.records);
  reader_.releaseStorage();
}

void VELT::parseLine(std::vector<std::string>& split_line, std::string line) { splitRawLine(split_line, line); }

bool VELT::readPTI33Raw(std::string filename) {
  TextBuffer text;
  return readPTI33Raw(filename, text);
}

bool VELT::readPTI33Raw(const std::string& filename, TextBuffer& text) {
  std::error_code why;
  return readPTI33Raw(filename, text, why);
}

bool VELT::readPTI33Raw(const std::string& filename, TextBuffer& text, std::error_code& why) {
  if (!openPTI33Raw(filename, text, why)) return false;
  if (readPTI33RawText(text.view(), filename)) return true;
  why = CaseError::notARawCase;
  return false;
}

bool VELT::openPTI33Raw(const std::string& filename, TextBuffer& text, std::error_code& why) {
  const OpenResult opened = readWholeFile(filename, text, why);
  if (opened != OpenResult::ok) {
    reporter().message("Failed to open PTI33 raw file: " + filename);
    if (opened == OpenResult::utf16 || opened == OpenResult::utf32)
      reporter().message("Warning: " + filename + ": the file is " + (opened == OpenResult::utf16 ? "UTF-16" : "UTF-32") +
                         " text; RAW files are 8-bit text (save it as ANSI or UTF-8)");
    return false;
  }
  // A text that is not a version 33 case is refused as a file that cannot be opened
  // is: the container stays as it was.
  if (const std::optional<CaseRefusal> refused = refusalOf(text.view(), reader_.givenVersion(), filename)) {
    reporter().message("Failed to open PTI33 raw file: " + filename);
    reporter().message(refused->namesFile ? "Warning: " + refused->reason : "Warning: " + filename + ": " + refused->reason);
    why = refused->error;
    return false;
  }
  return true;
}

bool VELT::readPTI33RawText(std::string_view text, std::string_view filename) {
  reader().readText(case_, text, filename);
  if (reader_.failure().empty()) return true;
  reporter().message("Error: " + reader_.failure());
  const int next = case_.numbering.next;
  const int begin = reader_.firstNumber();
  case_ = RawCase();
  case_.numbering.next = begin != 0 ? begin : next;
  return false;
}

void VELT::putInNewNumberOrder() { sortByNewNumbers(case_); }

std::string VELT::formatPTI33Raw() const {
  const SectionTexts sections = formatSections();
  const auto& ids = case_.records.caseIdentity;
  return assembleRaw(ids.empty() ? nullptr : &ids.front(), {&sections});
}

bool VELT::printPTI33Raw(std::string filename) const {
  const SectionTexts sections = formatSections();
  const auto& ids = case_.records.caseIdentity;
  return writeAssembledRaw(filename, ids.empty() ? nullptr : &ids.front(), {&sections});
}

}  // namespace vavuriv
