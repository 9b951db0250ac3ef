#include "case/velt.h"

#include "raw/tokenizer.h"

namespace vavuriv {

std::string_view familyName(Family f) {
  switch (f) {
    case Family::bus: return "bus";
    case Family::load: return "load";
    case Family::fixedShunt: return "fixed shunt";
    case Family::generator: return "generator";
    case Family::branch: return "branch";
    case Family::xfmr: return "transformer";
    case Family::area: return "area";
    case Family::impTable: return "impedance correction";
    case Family::multisection: return "multi-section line";
    case Family::zone: return "zone";
    case Family::interareaTransfer: return "inter-area transfer";
    case Family::owner: return "owner";
    case Family::switchedShunt: return "switched shunt";
    case Family::count: break;
  }
  return "";
}

std::string_view skippedSectionName(SkippedSection s) {
  switch (s) {
    case SkippedSection::twoTerminalDc: return "two-terminal DC";
    case SkippedSection::vscDc: return "VSC DC";
    case SkippedSection::multiTerminalDc: return "multi-terminal DC";
    case SkippedSection::facts: return "FACTS device";
    case SkippedSection::gne: return "GNE device";
    case SkippedSection::inductionMachine: return "induction machine";
    case SkippedSection::count: break;
  }
  return "";
}

void VELT::reorder(int& mykey) const {
  if (const int* renumbered = mapper.find(mykey)) mykey = *renumbered;
}

bool VELT::lookupNew(int original, int& renumbered) const {
  const int* found = mapper.find(original);
  if (found == nullptr) return false;
  renumbered = *found;
  return true;
}

void VELT::reorderReference(int& number, Family family) {
  if (lookupNew(number, number)) return;
  if (number != 0) {
    readStats_.unresolved[static_cast<int>(family)].push_back(number);
  }
}

// The counts are added for every index, 0 included.
void VELT::setSizeGlobals(int /*index*/, SizeGlobals n) { sizeGlobals.add(n); }

namespace {
template <class T>
void copyIn(std::vector<T>& list, int index, std::vector<T>&& incoming) {
  if (index == 0) {
    list = std::move(incoming);
  } else {
    list.insert(list.end(), std::make_move_iterator(incoming.begin()), std::make_move_iterator(incoming.end()));
  }
}
}  // namespace

void VELT::setVpCaseIdentity(int index, std::vector<CaseIdentity> v) {
  if (index == 0) vpCaseIdentity = std::move(v);
}
void VELT::setVpBus(int index, std::vector<Bus> v) { copyIn(vpBus, index, std::move(v)); }
void VELT::setVpLoad(int index, std::vector<Load> v) { copyIn(vpLoad, index, std::move(v)); }
void VELT::setVpFixedShunt(int index, std::vector<FixedShunt> v) { copyIn(vpFixedShunt, index, std::move(v)); }
void VELT::setVpGenerator(int index, std::vector<Generator> v) { copyIn(vpGenerator, index, std::move(v)); }
void VELT::setVpBranch(int index, std::vector<Branch> v) { copyIn(vpBranch, index, std::move(v)); }
void VELT::setVpXfmr(int index, std::vector<std::shared_ptr<Xfmr>> v) { copyIn(vpXfmr, index, std::move(v)); }
void VELT::setVpArea(int index, std::vector<Area> v) { copyIn(vpArea, index, std::move(v)); }
void VELT::setVpImpTable(int index, std::vector<ImpTable> v) { copyIn(vpImpTable, index, std::move(v)); }
void VELT::setVpMultisection(int index, std::vector<Multisection> v) { copyIn(vpMultisection, index, std::move(v)); }
void VELT::setVpZone(int index, std::vector<Zone> v) { copyIn(vpZone, index, std::move(v)); }
void VELT::setVpInterareaTransfer(int index, std::vector<InterareaTransfer> v) {
  copyIn(vpInterareaTransfer, index, std::move(v));
}
void VELT::setVpOwner(int index, std::vector<Owner> v) { copyIn(vpOwner, index, std::move(v)); }
void VELT::setVpSwitchedShunt(int index, std::vector<SwitchedShunt> v) {
  copyIn(vpSwitchedShunt, index, std::move(v));
}

namespace {
template <class T>
void release(std::vector<T>& list) {
  std::vector<T>().swap(list);
}
}  // namespace

void VELT::releaseRecords() {
  release(vpLoad);
  release(vpFixedShunt);
  release(vpGenerator);
  release(vpBranch);
  release(vpXfmr);
  xfmrBlock_.reset();
  release(vpArea);
  release(vpImpTable);
  release(vpMultisection);
  release(vpZone);
  release(vpInterareaTransfer);
  release(vpOwner);
  release(vpSwitchedShunt);
}

std::size_t VELT::recordCount(Family f) const {
  switch (f) {
    case Family::bus: return vpBus.size();
    case Family::load: return vpLoad.size();
    case Family::fixedShunt: return vpFixedShunt.size();
    case Family::generator: return vpGenerator.size();
    case Family::branch: return vpBranch.size();
    case Family::xfmr: return vpXfmr.size();
    case Family::area: return vpArea.size();
    case Family::impTable: return vpImpTable.size();
    case Family::multisection: return vpMultisection.size();
    case Family::zone: return vpZone.size();
    case Family::interareaTransfer: return vpInterareaTransfer.size();
    case Family::owner: return vpOwner.size();
    case Family::switchedShunt: return vpSwitchedShunt.size();
    case Family::count: break;
  }
  return 0;
}

void VELT::parseLine(std::vector<std::string>& split_line, std::string line) { splitRawLine(split_line, line); }

Reporter& VELT::reporter() const {
  static Reporter standardOutput(writeToStandardOutput);
  return reporter_ != nullptr ? *reporter_ : standardOutput;
}

std::unordered_map<int, std::size_t> VELT::firstBusByNumber() const {
  std::unordered_map<int, std::size_t> index;
  index.reserve(vpBus.size());
  for (std::size_t k = 0; k < vpBus.size(); ++k) index.try_emplace(vpBus[k].i, k);
  return index;
}

const FieldList& VELT::scan(std::string_view line) {
  const ScanError e = scanFields(line, fields_);
  if (e != ScanError::none) {
    // Read the line again with the backslash as an ordinary character: a name such as
    // 'A\B' is data, not an escape. Nothing is dropped.
    std::string text = "line read with backslashes as ordinary characters (";
    text.append(scanErrorText(e));
    text.push_back(')');
    reporter().warn(WarningKind::malformedEscape, currentFile_, currentLine_, text);
    ++readStats_.warnings;
    scanFields(line, fields_, false);
  }
  return fields_;
}

}  // namespace vavuriv
