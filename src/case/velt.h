// VELT: the in-memory form of one power-flow case.
//
// It holds the records read from one RAW version 33 file (or gathered from several),
// the count of records read per section, the counter from which new bus numbers are
// handed out while a file is read, and the map from the file's original bus numbers to
// the new ones. Its members are the names the system's callers use, defined in
// src/case/ (velt.cpp, velt_opf.cpp); the work is done by the RAW reader and writer
// (src/raw/), which fill and write the plain record lists, and by the OPF operations
// (src/opf/), which work on those lists.
//
// Nothing here throws on bad input: a field that holds no number reads as 0, a column
// that a line omits takes the RAW format's default, and what the reader has to say
// about a file goes to the Reporter as a message that names the file and the line
// (standard output unless the caller gives its own).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "opf/opf.h"
#include "opf/opf_records.h"
#include "raw/families.h"
#include "raw/frame.h"
#include "raw/reader.h"
#include "raw/tokenizer.h"
#include "util/report.h"
#include "util/text_buffer.h"

namespace vavuriv {

// The record lists with the names callers use: the type, the family and the read-only
// view of each. Each gets a copy-out getVp<Type>, a copy-in setVp<Type> and the view.
#define VAVURIV_VELT_LISTS(X)                                          \
  X(Bus, bus, buses)                                                   \
  X(Load, load, loads)                                                 \
  X(FixedShunt, fixedShunt, fixedShunts)                               \
  X(Generator, generator, generators)                                  \
  X(Branch, branch, branches)                                          \
  X(Xfmr, xfmr, xfmrs)                                                 \
  X(Area, area, areas)                                                 \
  X(ImpTable, impTable, impTables)                                     \
  X(Multisection, multisection, multisections)                         \
  X(Zone, zone, zones)                                                 \
  X(InterareaTransfer, interareaTransfer, interareaTransfers)          \
  X(Owner, owner, owners)                                              \
  X(SwitchedShunt, switchedShunt, switchedShunts)                      \
  X(TwoTerminalDc, twoTerminalDc, twoTerminalDcs)                      \
  X(VscDc, vscDc, vscDcs)                                              \
  X(MultiTerminalDc, multiTerminalDc, multiTerminalDcs)                \
  X(FactsDevice, facts, factsDevices)                                  \
  X(GneDevice, gne, gneDevices)                                        \
  X(InductionMachine, inductionMachine, inductionMachines)

// The record readers of one line, readRaw<Type>Data (the transformer's, which takes
// the line's position in its record, is declared apart).
#define VAVURIV_VELT_ONE_LINE_READERS(X)                                \
  X(Bus, bus) X(Load, load) X(FixedShunt, fixedShunt) X(Generator, generator) X(Branch, branch) X(Area, area) \
  X(ImpTable, impTable) X(Multisection, multisection) X(Zone, zone) X(InterareaTransfer, interareaTransfer) \
  X(Owner, owner) X(SwitchedShunt, switchedShunt)

class VELT {
 public:
  VELT() = default;
  VELT(const VELT&) = default;
  VELT& operator=(const VELT&) = default;
  VELT(VELT&&) noexcept = default;
  VELT& operator=(VELT&&) noexcept = default;
  ~VELT() = default;

  // ---- bus numbering ----
  void setIBeginBus(int index) { case_.numbering.next = index; }
  int getIBeginBus() const { return case_.numbering.next; }
  // Replaces a number that `mapper` holds by its new number; any other stays as it is.
  void reorder(int& mykey) const;
  std::unordered_map<int, int> getMapper() const { return case_.numbering.map.toUnorderedMap(); }
  // The map's pairs in the order of their bus records (ascending new number).
  const std::vector<std::pair<int, int>>& getMapperInOrder() const { return case_.numbering.order; }
  // The numbering as read: the map, the references across fragments, the ties.
  const BusNumbering& numbering() const { return case_.numbering; }
  // References to buses no fragment of the reading defines, and their new numbers
  // (setTieNumbers), in the order of their first reference.
  const std::vector<std::pair<int, int>>& getTiesInOrder() const { return case_.numbering.ties; }

  // ---- counts ----
  SizeGlobals getSizeGlobals() const { return case_.counts; }
  void setSizeGlobals(int index, SizeGlobals newSizeGlobals);

  // ---- copy out / copy in: index 0 replaces, any other index appends ----
  std::vector<CaseIdentity> getVpCaseIdentity() const { return case_.records.caseIdentity; }
  // Index 0 replaces the list; any other index leaves it unchanged.
  void setVpCaseIdentity(int index, std::vector<CaseIdentity> newVpCaseIdentity);
  const std::vector<CaseIdentity>& caseIdentities() const { return case_.records.caseIdentity; }
#define VAVURIV_VELT_LIST(Type, family, view)                                             \
  ListOf<Family::family> getVp##Type() const { return case_.records.get<Family::family>(); } \
  void setVp##Type(int index, ListOf<Family::family> incoming) {                          \
    copyIn(case_.records.get<Family::family>(), index, std::move(incoming));              \
  }                                                                                       \
  const ListOf<Family::family>& view() const { return case_.records.get<Family::family>(); }
  VAVURIV_VELT_LISTS(VAVURIV_VELT_LIST)
#undef VAVURIV_VELT_LIST

  // The list of any family (those above and any other).
  template <Family F>
  const ListOf<F>& records() const {
    return case_.records.get<F>();
  }
  // Number of records of one family held.
  std::size_t recordCount(Family f) const { return kFamilies[static_cast<std::size_t>(f)].size(case_.records); }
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
  // "Failed to open PTI33 raw file: " and the name, when the file cannot be opened or
  // holds no case that is read (refusalOf: an empty file, one of blank lines, another
  // format or version; a message says why); true for every other file, whatever it holds.
  bool readPTI33Raw(std::string filename);
  // The same, reading into `text`: the file's text stays there afterwards, so the
  // caller can hand the buffer on (to formatSections) once the reading is done.
  bool readPTI33Raw(const std::string& filename, TextBuffer& text);
  // The same, with the reason when the file could not be read.
  bool readPTI33Raw(const std::string& filename, TextBuffer& text, std::error_code& why);
  // Reads RAW text already in memory; `filename` names it in messages. The text is read
  // as it is (what refusalOf refuses is the opening's to refuse: an empty text reads as a
  // case of defaults). False, after a message, when the text names a bus that is not in
  // it by name: the container then holds no case.
  bool readPTI33RawText(std::string_view text, std::string_view filename);
  // Writes this container as a RAW version 33 file. Returns whether it was written.
  bool printPTI33Raw(std::string filename) const;
  // Formats this container as RAW text (what printPTI33Raw writes).
  std::string formatPTI33Raw() const;

  // The written record lines of each section, in file order, and a whole RAW text
  // assembled from the sections of one or more cases (raw/frame.h). The combined case
  // of a conversion is assembled so, from the sections already formatted for the
  // fragments' own files.
  using SectionTexts = vavuriv::SectionTexts;
  // `threads` 0 formats large cases on the cores the process may use, small ones on the
  // calling thread; any other number uses that many threads. The texts are the same.
  // `reuse` is a buffer whose text is no longer needed (a file already read): its
  // memory holds formatted text again.
  SectionTexts formatSections(unsigned threads = 0, TextBuffer reuse = {}) const {
    return vavuriv::formatSections(case_.records, threads, std::move(reuse), form(), outputVersion());
  }
  static std::string assemblePTI33Raw(const CaseIdentity* identity, const std::vector<const SectionTexts*>& cases) {
    return assembleRaw(identity, cases);
  }
  // Writes that text to a file (temporary name, then rename) without joining it first.
  static bool printAssembledPTI33Raw(const std::string& filename, const CaseIdentity* identity,
                                     const std::vector<const SectionTexts*>& cases) {
    return writeAssembledRaw(filename, identity, cases);
  }

  // Record readers: one line each, as the file reader hands them over.
  void readRawCaseIdentityData(std::string line) { reader().readCaseIdentityLine(case_, line); }
#define VAVURIV_VELT_READER(Type, family) \
  void readRaw##Type##Data(std::string line) { reader().readRecordLine(case_, Family::family, line); }
  VAVURIV_VELT_ONE_LINE_READERS(VAVURIV_VELT_READER)
#undef VAVURIV_VELT_READER
  // Line `iter` of a transformer record: 0 starts a record, 1 to 3 (4 for three
  // windings) continue it.
  void readRawXfmrData(std::string line, int iter) {
    if (iter >= 0) reader().readRecordLine(case_, Family::xfmr, line, static_cast<std::size_t>(iter));
  }

  // ---- OPF cost data for the PSLF format (src/opf/) ----
  // Appends one template per data row of a comma-separated cost-curve file (a header
  // line, then rows of 19 fields, up to the first empty line). A file that cannot be
  // opened gives the message "Failed to open generator cost curve files: " and the name.
  void readGenCostCurve(std::string filename);
  // The same; returns whether the file could be read, and `why` when it could not.
  bool readGenCostCurve(const std::string& filename, std::error_code& why);
  // Appends an OPF generator record and a six-point heat curve for every generator:
  // flat for an equivalent generator (an id holding "99" or "EQ"), otherwise from a
  // template of its size class chosen with the C library's rand (one draw per such
  // generator, in generator order). A generator whose size class has no template gets
  // no records and draws nothing; the result counts what happened.
  using OpfGenerationSummary = vavuriv::OpfGenerationSummary;
  OpfGenerationSummary GenerateOPFData();
  // Writes the PSLF OPF data file. Returns whether it was written.
  bool printPSLFGenCost(std::string filename) const;
  // Formats what printPSLFGenCost writes.
  std::string formatPSLFGenCost() const;
  const std::vector<GenCostCurve>& genCostCurves() const { return vpGenCostCurve; }
  const std::vector<PSLFOPFGen>& opfGenerators() const { return vpPSLFOPFGen; }
  const std::vector<PSLFOPFCostCurve>& opfCostCurves() const { return vpPSLFOPFCostCurve; }

  // The form the case is read and written in (raw/families.h): the standard form unless
  // set. The complete form also reads and writes the DC, FACTS, GNE and induction
  // machine sections and every column, and writes reals that read back exactly.
  void setForm(CaseForm form) { reader_.setForm(form); }
  CaseForm form() const { return reader_.form(); }
  // The RAW version of the file to read (0: its header's, raw/reader.h), and the
  // version written (33 unless set; 35 the other).
  void setInputVersion(int version) { reader_.setVersion(version); }
  int inputVersion() const { return reader_.version(); }
  void setOutputVersion(int version) { reader_.setOutputVersion(version); }
  int outputVersion() const { return reader_.outputVersion(); }
  // A joined reading of fragment `fragment` (from 0) of a conversion (raw/reader.h).
  void setJoinedBuses(const JoinedBuses* joined, int fragment) { reader_.setJoinedBuses(joined, fragment); }
  void setGivenNumbers(const BusNumberMap* given) { reader_.setGivenNumbers(given); }
  void setGivenNegativesByMagnitude(bool byMagnitude) { reader_.setGivenNegativesByMagnitude(byMagnitude); }
  void setTieNumbers(int* next) { reader_.setTieNumbers(next); }
  // The bus records of the next reading take their new numbers in `order` (raw/reader.h;
  // null: file order), and once read the records are put in the order of those numbers.
  void setNewNumberOrder(const NewNumberOrder* order) { reader_.setNewNumberOrder(order); }
  // The numbers an earlier edition gave (RawReader::setKeptNumbers).
  void setKeptNumbers(const BusNumberMap* kept) { reader_.setKeptNumbers(kept); }
  void putInNewNumberOrder();
  // The record lists themselves, for a host that moves them on (a joined conversion's
  // combined case).
  RecordLists& recordLists() { return case_.records; }
  // Reads a file into `text` as readPTI33Raw does, without reading the case: false, with
  // the same messages, when it cannot be opened or is not a version 33 case.
  bool openPTI33Raw(const std::string& filename, TextBuffer& text, std::error_code& why);

  // Called while the next reading of a text reads it (RawReader::setProgress).
  void setReadProgress(RawReader::Progress progress) { reader_.setProgress(std::move(progress)); }
  // The readings that follow write the case while they read it (RawReader::setStream).
  void setCaseStream(CaseStream* stream) { reader_.setStream(stream); }
  // Where the reader's messages go (standard output unless set).
  void setReporter(Reporter* reporter) { reporter_ = reporter; }
  // Keep each bus record's original number and name in readStats().
  void setKeepOriginalNames(bool keep) { reader_.setKeepOriginalNames(keep); }
  const ReadStats& readStats() const { return reader_.stats(); }

  // The new number of an original number (that of its first bus record), or null.
  const int* newNumberOf(int original) const { return case_.numbering.map.find(original); }
  // The first bus record read with an original number, or null.
  const Bus* busByOriginalNumber(int original) const { return reader_.busByOriginalNumber(case_, original); }

 private:
  template <class List>
  static void copyIn(List& list, int index, List&& incoming) {
    if (index == 0) {
      list = std::move(incoming);
    } else {
      list.insert(list.end(), std::make_move_iterator(incoming.begin()), std::make_move_iterator(incoming.end()));
    }
  }
  Reporter& reporter() const { return reporter_ != nullptr ? *reporter_ : standardOutput_; }
  // The reader, reporting where this case's messages go.
  RawReader& reader() {
    reader_.setReporter(&reporter());
    return reader_;
  }

  RawCase case_;  // the records, the counts per section, the new bus numbers
  RawReader reader_;
  std::vector<GenCostCurve> vpGenCostCurve;
  std::vector<PSLFOPFGen> vpPSLFOPFGen;
  std::vector<PSLFOPFCostCurve> vpPSLFOPFCostCurve;
  Reporter* reporter_ = nullptr;
  mutable Reporter standardOutput_{writeToStandardOutput};
};

}  // namespace vavuriv
