// VELT: the in-memory form of one power-flow case.
//
// It holds the records read from one RAW version 33 file (or gathered from several),
// the count of records read per section, the counter from which new bus numbers are
// handed out while a file is read, and the map from the file's original bus numbers to
// the new ones. Every reader and writer of the RAW format is a member (defined under
// src/raw/), and so are the OPF operations (src/opf/).
//
// Nothing here throws on bad input: a field that holds no number reads as 0, a column
// that a line omits takes the RAW format's default, and what the reader has to say
// about a file goes to the Reporter as a message that names the file and the line.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "case/bus_number_map.h"
#include "opf/opf_records.h"
#include "raw/area_zone_owner.h"
#include "raw/branch.h"
#include "raw/case_identity_bus.h"
#include "raw/generator.h"
#include "raw/imptable_multisection.h"
#include "raw/load_shunt.h"
#include "util/report.h"
#include "raw/switched_shunt.h"
#include "util/text_buffer.h"
#include "raw/tokenizer.h"
#include "raw/transformer.h"

namespace vavuriv {

// Records read per section; bookkeeping only.
struct SizeGlobals {
  int nBus = 0;
  int nLoad = 0;
  int nFixedShunt = 0;
  int nGenerator = 0;
  int nBranch = 0;
  int nXfmr = 0;
  int nArea = 0;
  int nImpTable = 0;
  int nMultisection = 0;
  int nZone = 0;
  int nInterareaTransfer = 0;
  int nSwitchedShunt = 0;
  int nOwner = 0;

  void add(const SizeGlobals& n) {
    nBus += n.nBus;
    nLoad += n.nLoad;
    nFixedShunt += n.nFixedShunt;
    nGenerator += n.nGenerator;
    nBranch += n.nBranch;
    nXfmr += n.nXfmr;
    nArea += n.nArea;
    nImpTable += n.nImpTable;
    nMultisection += n.nMultisection;
    nZone += n.nZone;
    nInterareaTransfer += n.nInterareaTransfer;
    nSwitchedShunt += n.nSwitchedShunt;
    nOwner += n.nOwner;
  }
};

// The record families that are read, in the order of the lists of the container.
enum class Family : int {
  bus, load, fixedShunt, generator, branch, xfmr, area, impTable, multisection,
  zone, interareaTransfer, owner, switchedShunt, count
};
inline constexpr int kFamilyCount = static_cast<int>(Family::count);
std::string_view familyName(Family f);

// The sections that are passed over line by line.
enum class SkippedSection : int { twoTerminalDc, vscDc, multiTerminalDc, facts, gne, inductionMachine, count };
inline constexpr int kSkippedSectionCount = static_cast<int>(SkippedSection::count);
std::string_view skippedSectionName(SkippedSection s);

// What a reading found beyond the records: for a host that tells its user what was
// not carried over and which references could not be moved to the new numbering.
struct ReadStats {
  // Non-blank lines of each section that is passed over.
  std::array<int, kSkippedSectionCount> skippedLines{};
  // Records whose dropped columns held data: a second owner, WMOD/WPF other than
  // 0 and 1.0, a vector group.
  int droppedGenerators = 0;
  int droppedBranches = 0;
  int droppedXfmrs = 0;
  // Original numbers of bus references that name no bus of the file, per family.
  std::array<std::vector<int>, kFamilyCount> unresolved{};
  // Original numbers that more than one bus record carries (once per extra record).
  std::vector<int> duplicateBuses;
  // When names are kept: each bus record's original number and name, in file order.
  std::vector<int> originalBusNumbers;
  std::vector<std::string> originalBusNames;
  int warnings = 0;
};

// Storage of transformer records, many to one allocation (src/raw/transformer.cpp).
struct XfmrBlock;

class VELT {
 public:
  VELT() = default;
  VELT(const VELT&) = default;
  VELT& operator=(const VELT&) = default;
  VELT(VELT&&) noexcept = default;
  VELT& operator=(VELT&&) noexcept = default;
  ~VELT() = default;

  // ---- bus numbering ----
  void setIBeginBus(int index) { iBeginBus = index; }
  int getIBeginBus() const { return iBeginBus; }
  // Replaces a number that `mapper` holds by its new number; any other stays as it is.
  void reorder(int& mykey) const;
  std::unordered_map<int, int> getMapper() const { return mapper.toUnorderedMap(); }
  // The map's pairs in the order of their bus records (ascending new number).
  const std::vector<std::pair<int, int>>& getMapperInOrder() const { return mapperOrder; }

  // ---- counts ----
  SizeGlobals getSizeGlobals() const { return sizeGlobals; }
  void setSizeGlobals(int index, SizeGlobals newSizeGlobals);

  // ---- copy out / copy in: index 0 replaces, any other index appends ----
  std::vector<CaseIdentity> getVpCaseIdentity() const { return vpCaseIdentity; }
  std::vector<Bus> getVpBus() const { return vpBus; }
  std::vector<Load> getVpLoad() const { return vpLoad; }
  std::vector<FixedShunt> getVpFixedShunt() const { return vpFixedShunt; }
  std::vector<Generator> getVpGenerator() const { return vpGenerator; }
  std::vector<Branch> getVpBranch() const { return vpBranch; }
  std::vector<std::shared_ptr<Xfmr>> getVpXfmr() const { return vpXfmr; }
  std::vector<Area> getVpArea() const { return vpArea; }
  std::vector<ImpTable> getVpImpTable() const { return vpImpTable; }
  std::vector<Multisection> getVpMultisection() const { return vpMultisection; }
  std::vector<Zone> getVpZone() const { return vpZone; }
  std::vector<InterareaTransfer> getVpInterareaTransfer() const { return vpInterareaTransfer; }
  std::vector<Owner> getVpOwner() const { return vpOwner; }
  std::vector<SwitchedShunt> getVpSwitchedShunt() const { return vpSwitchedShunt; }

  // Index 0 replaces the list; any other index leaves it unchanged.
  void setVpCaseIdentity(int index, std::vector<CaseIdentity> newVpCaseIdentity);
  void setVpBus(int index, std::vector<Bus> newVpBus);
  void setVpLoad(int index, std::vector<Load> newVpLoad);
  void setVpFixedShunt(int index, std::vector<FixedShunt> newVpFixedShunt);
  void setVpGenerator(int index, std::vector<Generator> newVpGenerator);
  void setVpBranch(int index, std::vector<Branch> newVpBranch);
  void setVpXfmr(int index, std::vector<std::shared_ptr<Xfmr>> newVpXfmr);
  void setVpArea(int index, std::vector<Area> newVpArea);
  void setVpImpTable(int index, std::vector<ImpTable> newVpImpTable);
  void setVpMultisection(int index, std::vector<Multisection> newVpMultisection);
  void setVpZone(int index, std::vector<Zone> newVpZone);
  void setVpInterareaTransfer(int index, std::vector<InterareaTransfer> newVpInterareaTransfer);
  void setVpOwner(int index, std::vector<Owner> newVpOwner);
  void setVpSwitchedShunt(int index, std::vector<SwitchedShunt> newVpSwitchedShunt);

  // Read-only views, for writers and hosts that only look.
  const std::vector<CaseIdentity>& caseIdentities() const { return vpCaseIdentity; }
  const std::vector<Bus>& buses() const { return vpBus; }
  const std::vector<Load>& loads() const { return vpLoad; }
  const std::vector<FixedShunt>& fixedShunts() const { return vpFixedShunt; }
  const std::vector<Generator>& generators() const { return vpGenerator; }
  const std::vector<Branch>& branches() const { return vpBranch; }
  const std::vector<std::shared_ptr<Xfmr>>& xfmrs() const { return vpXfmr; }
  const std::vector<Area>& areas() const { return vpArea; }
  const std::vector<ImpTable>& impTables() const { return vpImpTable; }
  const std::vector<Multisection>& multisections() const { return vpMultisection; }
  const std::vector<Zone>& zones() const { return vpZone; }
  const std::vector<InterareaTransfer>& interareaTransfers() const { return vpInterareaTransfer; }
  const std::vector<Owner>& owners() const { return vpOwner; }
  const std::vector<SwitchedShunt>& switchedShunts() const { return vpSwitchedShunt; }
  // Number of records of one family held.
  std::size_t recordCount(Family f) const;
  // Gives back the memory of every record list but the buses and the case
  // identification: for a host that has written the case and needs no more of it than
  // its counts, its map, its buses and what the reading found.
  void releaseRecords();

  // ---- the RAW format ----
  // Splits a record line into its fields (Boost's escaped_list_separator with escape
  // backslash, separator comma, quote single quote). Throws boost::escaped_list_error
  // on a malformed escape.
  void parseLine(std::vector<std::string>& split_line, std::string line);

  // Reads a RAW version 33 file into this container. Returns false, after the message
  // "Failed to open PTI33 raw file: " and the name, when the file cannot be opened;
  // true for every file that could be, whatever it holds.
  bool readPTI33Raw(std::string filename);
  // The same, reading into `text`: the file's text stays there afterwards, so the
  // caller can hand the buffer on (to formatSections) once the reading is done.
  bool readPTI33Raw(const std::string& filename, TextBuffer& text);
  // Reads RAW text already in memory; `filename` names it in messages.
  void readPTI33RawText(std::string_view text, std::string_view filename);
  // Writes this container as a RAW version 33 file. Returns whether it was written.
  bool printPTI33Raw(std::string filename) const;
  // Formats this container as RAW text (what printPTI33Raw writes).
  std::string formatPTI33Raw() const;

  // The written record lines of each of the nineteen sections, in file order (the
  // sections that are passed over are empty), and a whole RAW text assembled from the
  // sections of one or more cases: the first line from `identity` (the defaults when
  // null), the titles, then per section the bodies of every case in order and the
  // section's terminator. The combined case of a conversion is assembled so, from the
  // sections already formatted for the fragments' own files.
  class SectionTexts {
   public:
    static constexpr std::size_t kCount = 19;
    std::string_view operator[](std::size_t k) const { return texts_[k]; }
    static constexpr std::size_t size() { return kCount; }
    bool operator==(const SectionTexts& other) const { return texts_ == other.texts_; }

   private:
    friend class VELT;
    std::vector<TextBuffer> buffers_;  // the texts are views into these
    std::array<std::string_view, kCount> texts_{};
  };
  // `threads` 0 formats large cases on the cores the process may use, small ones on the
  // calling thread; any other number uses that many threads. The texts are the same.
  // `reuse` is a buffer whose text is no longer needed (a file already read): its
  // memory holds formatted text again.
  SectionTexts formatSections(unsigned threads = 0, TextBuffer reuse = {}) const;
  static std::string assemblePTI33Raw(const CaseIdentity* identity, const std::vector<const SectionTexts*>& cases);
  // Writes that text to a file (temporary name, then rename) without joining it first.
  static bool printAssembledPTI33Raw(const std::string& filename, const CaseIdentity* identity,
                                     const std::vector<const SectionTexts*>& cases);

  // Record readers: one line each, as the file reader hands them over.
  void readRawCaseIdentityData(std::string line);
  void readRawBusData(std::string line);
  void readRawLoadData(std::string line);
  void readRawFixedShuntData(std::string line);
  void readRawGeneratorData(std::string line);
  void readRawSwitchedShuntData(std::string line);
  void readRawBranchData(std::string line);
  void readRawXfmrData(std::string line, int iter);
  void readRawAreaData(std::string line);
  void readRawZoneData(std::string line);
  void readRawInterareaTransferData(std::string line);
  void readRawOwnerData(std::string line);
  void readRawImpTableData(std::string line);
  void readRawMultisectionData(std::string line);

  // ---- OPF cost data for the PSLF format (src/opf/) ----
  // Appends one template per data row of a comma-separated cost-curve file (a header
  // line, then rows of 19 fields, up to the first empty line). A file that cannot be
  // opened gives the message "Failed to open generator cost curve files: " and the name.
  void readGenCostCurve(std::string filename);
  // Appends an OPF generator record and a six-point heat curve for every generator:
  // flat for an equivalent generator (an id holding "99" or "EQ"), otherwise from a
  // template of its size class chosen with the C library's rand (one draw per such
  // generator, in generator order). A generator whose size class has no template gets
  // no records and draws nothing; the result counts what happened.
  struct OpfGenerationSummary {
    int fromTemplates = 0;
    int equivalent = 0;
    int withoutTemplate = 0;  // left out: no template of their size class
    int busNotInCase = 0;     // given kv 0.0
  };
  OpfGenerationSummary GenerateOPFData();
  // Writes the PSLF OPF data file. Returns whether it was written.
  bool printPSLFGenCost(std::string filename) const;
  // Formats what printPSLFGenCost writes.
  std::string formatPSLFGenCost() const;
  const std::vector<GenCostCurve>& genCostCurves() const { return vpGenCostCurve; }
  const std::vector<PSLFOPFGen>& opfGenerators() const { return vpPSLFOPFGen; }
  const std::vector<PSLFOPFCostCurve>& opfCostCurves() const { return vpPSLFOPFCostCurve; }

  // Where the reader's messages go (standard output unless set).
  void setReporter(Reporter* reporter) { reporter_ = reporter; }
  // Keep each bus record's original number and name in readStats().
  void setKeepOriginalNames(bool keep) { keepOriginalNames_ = keep; }
  const ReadStats& readStats() const { return readStats_; }

  // The first bus record read with an original number, or null.
  const Bus* busByOriginalNumber(int original) const;

  // The record readers on a line already split into fields (the file reader's own).
  void takeCaseIdentity(const FieldList& f);
  void takeBus(const FieldList& f);
  void takeLoad(const FieldList& f);
  void takeFixedShunt(const FieldList& f);
  void takeGenerator(const FieldList& f);
  void takeSwitchedShunt(const FieldList& f);
  void takeBranch(const FieldList& f);
  void takeXfmrLine(const FieldList& f, int iter);
  void takeArea(const FieldList& f);
  void takeZone(const FieldList& f);
  void takeInterareaTransfer(const FieldList& f);
  void takeOwner(const FieldList& f);
  void takeImpTable(const FieldList& f);
  void takeMultisection(const FieldList& f);

 private:
  friend struct RowContext;

  // One line of the file being read: its fields (in the shared scratch list).
  const FieldList& scan(std::string_view line);
  double caseSbase() const;
  TextBuffer pslfGenCostText() const;
  std::size_t estimatedSize(int section) const;
  // reorder for a reference of one family, remembering references it cannot move.
  void reorderReference(int& number, Family family);
  Reporter& reporter() const;
  // Position in vpBus of the first bus of each number.
  std::unordered_map<int, std::size_t> firstBusByNumber() const;

  SizeGlobals sizeGlobals;
  std::vector<CaseIdentity> vpCaseIdentity;
  std::vector<Bus> vpBus;
  std::vector<Load> vpLoad;
  std::vector<FixedShunt> vpFixedShunt;
  std::vector<Generator> vpGenerator;
  std::vector<Branch> vpBranch;
  std::vector<std::shared_ptr<Xfmr>> vpXfmr;  // shared with every container copied from this one
  std::vector<Area> vpArea;
  std::vector<ImpTable> vpImpTable;
  std::vector<Multisection> vpMultisection;
  std::vector<Zone> vpZone;
  std::vector<InterareaTransfer> vpInterareaTransfer;
  std::vector<Owner> vpOwner;
  std::vector<SwitchedShunt> vpSwitchedShunt;
  int iBeginBus = 0;
  BusNumberMap mapper;
  std::vector<GenCostCurve> vpGenCostCurve;
  std::vector<PSLFOPFGen> vpPSLFOPFGen;
  std::vector<PSLFOPFCostCurve> vpPSLFOPFCostCurve;

  // Beyond the case itself: the order of mapper's pairs, the reader's findings and
  // the state of the line being read.
  std::vector<std::pair<int, int>> mapperOrder;
  ReadStats readStats_;
  int busSectionStart_ = 0;   // iBeginBus when the first bus record was read
  bool busSectionStarted_ = false;
  bool keepOriginalNames_ = false;
  std::array<int, 3> xfmrOriginalBuses_{};  // I, J, K of the transformer being read
  // The block new transformer records are made in, shared by every record made in it;
  // and how many records the file is expected to hold (from a first count of its lines).
  std::shared_ptr<XfmrBlock> xfmrBlock_;
  std::size_t xfmrExpected_ = 0;
  bool lookupNew(int original, int& renumbered) const;
  // Sizes the lists for the record lines that a first quick pass over the text counts.
  void reserveForText(std::string_view text);
  Reporter* reporter_ = nullptr;
  std::string_view currentFile_;
  long currentLine_ = 0;
  FieldList fields_;
};

}  // namespace vavuriv
