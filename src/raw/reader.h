// Reading RAW version 33 text into plain record lists.
//
// A RawCase is the data of one case: its record lists, its counts per section and the
// new numbers of its buses. A RawReader holds what the reading of one file needs beyond
// that (the file and line being read, the scratch fields, what the reading found), and
// hands every record line to the family that takes it (raw/families.h), through a
// ReadContext that gives the family the case and the reader's services: moving a bus
// reference to the new numbering, the bus of an original number, the case's SBASE.
//
// Nothing here throws on bad input: a field that holds no number reads as 0, a column
// that a line omits takes the RAW format's default, and what the reader has to say
// about a file goes to its Reporter as a message that names the file and the line.
#pragma once
#include <array>
#include <string>
#include <tuple>
#include <cstddef>
#include <unordered_set>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "raw/bus_number_map.h"
#include "raw/families.h"
#include "raw/tokenizer.h"
#include "util/report.h"

namespace vavuriv {

// The new numbers of a case's buses.
struct BusNumbering {
  int next = 0;       // the next new number to give
  BusNumberMap map;   // original -> new, for the first bus record of each number
  // The map's pairs in the order of their bus records; in a joined reading then each bus
  // of another fragment that the fragment refers to, once, in the order of its first
  // reference (the table's rows of the fragment: what its file's numbers stand for).
  std::vector<std::pair<int, int>> order;
  BusNumberMap referenced;  // a joined reading: original -> new, of those other fragments' buses
  // When buses share numbers with other fragments (a joined reading): original -> the
  // position of its first bus record in the list, which the new number no longer tells.
  BusNumberMap recordOf;
  // A reading with tie numbers: each bus number that the case's references name and
  // neither the case nor (joined) any fragment defines, and the new number it was given
  // (original -> new), in the order of first reference.
  BusNumberMap tieMap;
  std::vector<std::pair<int, int>> ties;
};

// The new numbers a reading gives its bus records in another order than theirs (the
// secret order of an anonymised conversion): the k-th number of the running sequence
// from `first` is numbers[k], a permutation of first .. first + numbers.size() - 1;
// a number beyond them is given as it is.
struct NewNumberOrder {
  int first = 0;
  std::vector<int> numbers;
  int numberOf(int n) const {
    const long long k = static_cast<long long>(n) - first;
    return k >= 0 && k < static_cast<long long>(numbers.size()) ? numbers[static_cast<std::size_t>(k)] : n;
  }
};

// The buses of a joined reading: the fragments of one network share one numbering plan,
// so a bus number that several fragments define is one bus, numbered where it is first
// defined, and a reference to a bus of another fragment moves to that bus's new number.
struct JoinedBuses {
  BusNumberMap numbers;    // original -> new number, for every bus number any fragment defines
  BusNumberMap definedIn;  // original -> the fragment (from 0) that defines it first
  // The first bus record of each number (its new number and name): the defaults that
  // follow a record's bus (area, zone, owner, a winding's base voltage) come from it when
  // the bus is another fragment's.
  std::vector<Bus> buses;
  BusNumberMap busAt;  // original -> its place in `buses`
};

// The plain data of one case: what a reading fills.
struct RawCase {
  SizeGlobals counts;
  RecordLists records;
  BusNumbering numbering;
};

class Lines;
class CaseStream;

// Storage of transformer records, many to one allocation (raw/transformer.cpp).
struct XfmrBlock;

class RawReader {
 public:
  // Where the messages go; a reading needs one.
  void setReporter(Reporter* reporter) { reporter_ = reporter; }
  Reporter* reporter() const { return reporter_; }
  // Keep each bus record's original number and name in stats().
  void setKeepOriginalNames(bool keep) { keepOriginalNames_ = keep; }
  const ReadStats& stats() const { return stats_; }
  // The form the case is read in (raw/families.h); the standard form unless set.
  void setForm(CaseForm form) { form_ = form; }
  CaseForm form() const { return form_; }
  // A joined reading of fragment `fragment` (from 0): its bus records take the numbers
  // that earlier fragments gave the same original numbers, and its references to buses
  // it does not hold move to the numbers of the fragments that do. Null: a plain reading.
  void setJoinedBuses(const JoinedBuses* joined, int fragment) {
    joined_ = joined;
    joinedFragment_ = fragment;
  }
  // A reading that gives the buses the numbers of a table instead of new ones (a case
  // restored to the numbers it was converted from): a bus record takes the number that
  // `given` holds for its number, or keeps its own (counted in stats().busesNotGiven),
  // and keeps its name as read; a reference moves as its bus does, or through `given`
  // when the case has no bus record of that number. Null: the buses are numbered anew.
  void setGivenNumbers(const BusNumberMap* given) { given_ = given; }
  // With given numbers: a negative number that names no bus goes back by its magnitude,
  // kept negative (what an anonymised conversion wrote for such a number).
  void setGivenNegativesByMagnitude(bool byMagnitude) { givenByMagnitude_ = byMagnitude; }
  // A reading whose references to buses that neither the case nor (joined) any fragment
  // defines move to new numbers too: each such original number (1 to 999999) one of its
  // own, counted on from `*next` (shared by the fragments of a run, read one after
  // another), kept in BusNumbering::ties; a negative number that names no bus (the sign of
  // nothing the format defines there) by its magnitude, kept negative: the new number of
  // that bus of the case (joined: of any fragment), else a tie number. They are remembered
  // in stats().unresolved as before, by their original numbers. Null: such a reference
  // keeps its number.
  void setTieNumbers(int* next) { tieNext_ = next; }
  // A reading whose bus records take the numbers of the running sequence in the order
  // `order` gives (null: in file order). It must outlive the reading.
  void setNewNumberOrder(const NewNumberOrder* order) { order_ = order; }
  // A reading of a new edition of a case (an earlier run's numbers kept): the first bus
  // record of a number that `kept` holds takes the number it gives and uses up none of
  // the running sequence; every other takes the next one. Null: none kept.
  void setKeptNumbers(const BusNumberMap* kept) { kept_ = kept; }
  // Called while the next readText reads, with the bytes of the text read and all of
  // them: each time another hundredth (of the text's bytes) has been read, and once at
  // the end with done == total. It goes with that one reading (set it again for the next).
  using Progress = std::function<void(std::size_t done, std::size_t total)>;
  void setProgress(Progress progress) { progress_ = std::move(progress); }
  // A reading that writes the case while it reads (raw/case_stream.h): each family's
  // records go to `stream` as soon as nothing read later can change them, and leave the
  // case's lists (but the buses). Null: the records stay. It goes with every reading
  // until set again.
  void setStream(CaseStream* stream) { stream_ = stream; }
  // The RAW version of the text to read (raw/description.h): 0 tells it from the
  // header (REV, else the version its comment names, else 33 with a warning).
  void setVersion(int version) { givenVersion_ = version; }
  int givenVersion() const { return givenVersion_; }
  // The next new number when the reading began.
  int firstNumber() const { return firstNumber_; }
  // The version the text was read as (after readText).
  int version() const { return version_; }
  // The version the case will be written in: a version 33 output counts what it cannot hold.
  void setOutputVersion(int version) { outputVersion_ = version; }
  int outputVersion() const { return outputVersion_; }
  // Why the reading failed (empty: it did not): a bus field that names no bus of the
  // case by name, say. The case is then not to be used.
  const std::string& failure() const { return failure_; }

  // Reads a whole RAW text into `c`; `filename` names it in messages. `sections` are the
  // sections of the file in order (a test may give its own); none: those of the form.
  void readText(RawCase& c, std::string_view text, std::string_view filename,
                std::span<const Section> sections = {});
  // One line as a host hands it over: the case identification line, or line
  // `lineOfRecord` (from 0) of a record of family `f`.
  void readCaseIdentityLine(RawCase& c, std::string_view line);
  void readRecordLine(RawCase& c, Family f, std::string_view line, std::size_t lineOfRecord = 0);

  // The first bus record read with an original number, or null.
  const Bus* busByOriginalNumber(const RawCase& c, int original) const;
  // Lets go of the storage that records made while reading share (once the case's
  // lists have let go of them too, its memory is given back).
  void releaseStorage() { xfmrBlock_.reset(); }

 private:
  friend class ReadContext;

  // The fields of a line (in the scratch list), read again with backslashes as ordinary
  // characters, after a warning, when an escape is malformed.
  const FieldList& scan(std::string_view line);
  void warn(WarningKind kind, long line, std::string_view text);
  // Sizes the lists for the record lines that a first quick pass over the text counts.
  void reserveForText(RawCase& c, std::string_view text, std::span<const Section> sections);
  // Reads one record, its first line already at hand, taking its further lines from `lines`.
  void readRecord(RawCase& c, const FamilyDescriptor& family, std::string_view first, Lines& lines);

  // Reading the sections of `sections` from `lines` into `c`, from section `from` on.
  void readSections(RawCase& c, Lines& lines, std::span<const Section> sections, std::size_t from = 0);

  // A large text written while read is read on several threads once its buses are:
  // the lines of each section after the bus section are found first (a range of lines
  // between section ends), each range is read by a reader of its own, and what each
  // reading has to say and has read is taken in file order, so that every message,
  // count and record is that of the reading on one thread. A range whose last record
  // the next section end cut short (a line of a record of several lines that looks like
  // a section end) is read again on one thread, with all that follows.
  struct HeldLine {
    WarningKind kind;
    long line;
    std::string text;
  };
  struct LaterStep {
    enum Kind { range, warning, passed } kind;
    std::size_t section = 0;       // range: its section
    const char* begin = nullptr;   // range: its text
    const char* end = nullptr;
    long lineBefore = 0;           // range: the number of the line before it
    HeldLine said{};               // warning
    Family family = Family::bus;   // passed
  };
  struct RangeRead;
  bool readsInParallel(std::size_t textSize) const;
  void readRange(const RawCase& c, const LaterStep& range, const Section& section, RangeRead& out) const;
  void takeLaterSteps(RawCase& c, std::span<const Section> sections);

  // The original number of the bus whose name (or extended name: the name and its base
  // voltage) is `name`, after a failure naming it when none or several are.
  int busByName(std::string_view name, Family f, std::string_view column);
  void countNotCarried(Family f, std::string_view what, bool whateverTheOutput = false);
  void extraFields(Family f, std::size_t fields, std::size_t columns);
  // After the reading: the switching devices' circuits as branches (named once, and told then).
  void finishCase(RawCase& c);
  // The switching devices' circuits as branches, which must differ from those of every
  // branch; what is to be told of them is kept for finishCase.
  void nameDeviceCircuits(RawCase& c);
  // The reading has passed the section of family `f`.
  void sectionPassed(RawCase& c, Family f);
  // Whether the records of `f` read so far may go to the stream now.
  bool mayHandOver(Family f) const;

  Reporter* reporter_ = nullptr;
  bool keepOriginalNames_ = false;
  int givenVersion_ = 0;
  int firstNumber_ = 0;
  int version_ = 33;
  int outputVersion_ = 33;
  std::string failure_;
  std::string_view text_;          // the text being read
  std::string_view busSection_;    // its bus section, for finding buses by name
  std::string_view line_;          // the line being read
  // Buses by name, made when a bus field first names one: (name, base kV, original number).
  std::vector<std::tuple<std::string, double, int>> busNames_;
  bool busNamesMade_ = false;
  bool normalising_ = false;  // the text has double quotes: lines are looked at for them
  std::string normalised_;    // the line being read, with its separators and quotes made plain
  CaseForm form_ = CaseForm::standard;
  const JoinedBuses* joined_ = nullptr;
  int joinedFragment_ = 0;
  const BusNumberMap* given_ = nullptr;
  bool givenByMagnitude_ = false;
  int* tieNext_ = nullptr;
  const NewNumberOrder* order_ = nullptr;
  const BusNumberMap* kept_ = nullptr;
  ReadStats stats_;
  Progress progress_;
  std::size_t nextProgress_ = 0;  // the offset in the text at which progress_ is called next
  int busSectionStart_ = 0;  // the next new number when the first bus record was read
  bool busSectionStarted_ = false;
  // The record being read: the original numbers of its first bus fields (a transformer's
  // I, J and K), which defaults read after they have been renumbered.
  std::array<int, 3> recordBuses_{};
  // The block new transformer records are made in, shared by every record made in it.
  std::shared_ptr<XfmrBlock> xfmrBlock_;
  // Records of each family that the first count of the file's lines expects.
  std::array<std::size_t, kFamilyCount> expected_{};
  CaseStream* stream_ = nullptr;
  // A reading of several threads: the steps after the bus section, in file order; and,
  // for a reader of one range, the case whose buses and numbering it reads with and
  // where its warnings are held.
  bool parallel_ = false;
  std::size_t firstLater_ = 0;  // the section after the bus section
  std::vector<LaterStep> later_;
  const RawCase* sharedCase_ = nullptr;
  std::vector<HeldLine>* held_ = nullptr;
  std::size_t rangeBytes_ = 0;  // a range is cut from this many bytes on
  // Written while read, with a text its owner lets go of: the text after the bus section
  // (which names are looked up in) is given back as it is read, from here on.
  char* releasedTo_ = nullptr;
  void releaseReadText(const char* upTo);
  // Tells progress_ the share read, up to `readTo`, when another hundredth is.
  void tellProgress(const char* readTo);
  bool devicesInText_ = false;  // the text has a section of switching devices
  bool devicesNamed_ = false;
  bool branchesInText_ = false;
  bool branchesPassed_ = false;
  std::vector<std::string> deviceNotes_;  // told at the end of the reading
  std::unordered_set<int> switchedShuntBuses_;  // version 33 holds one switched shunt a bus
  std::string_view currentFile_;
  long currentLine_ = 0;
  FieldList fields_;
};

// What a family's reader works with while it takes a line.
class ReadContext {
 public:
  ReadContext(RawReader& reader, RawCase& c)
      : reader_(reader), case_(c), shared_(reader.sharedCase_ != nullptr ? *reader.sharedCase_ : c) {}

  template <Family F>
  ListOf<F>& list() {
    return case_.records.get<F>();
  }
  ReadStats& stats() { return reader_.stats_; }
  SizeGlobals& counts() { return case_.counts; }
  int version() const { return reader_.version_; }
  int outputVersion() const { return reader_.outputVersion_; }
  // Whether the reading counts what a version 33 output cannot hold: an input of another
  // version written as version 33.
  bool countsNotCarried() const { return reader_.version_ != 33 && reader_.outputVersion_ == 33; }
  // The line being read, as it stands in the file.
  std::string_view line() const { return reader_.line_; }
  void countNotCarried(Family f, std::string_view what) { reader_.countNotCarried(f, what); }
  void countBlankField() { ++reader_.stats_.blankFields; }
  // A line of `fields` fields where its version has `columns` columns: the rest is lost.
  void extraFields(Family f, std::size_t fields, std::size_t columns) { reader_.extraFields(f, fields, columns); }
  int busByName(std::string_view name, Family f, std::string_view column) { return reader_.busByName(name, f, column); }
  bool keepOriginalNames() const { return reader_.keepOriginalNames_; }
  CaseForm form() const { return reader_.form_; }

  // Moves a bus reference of a record of family `f` to the new numbering; a number that
  // names no bus of the file stays as it is and, unless it is 0, is remembered.
  void reorder(int& number, Family f) {
    if (const int* renumbered = shared_.numbering.map.find(number)) {
      number = *renumbered;
      ++reader_.stats_.busReferences;
    } else {
      reorderNotOwn(number, f);
    }
  }
  // In a joined reading, the new number that an earlier fragment gave a bus number, or null.
  const int* numberOfEarlierFragment(int original) const {
    const JoinedBuses* j = reader_.joined_;
    if (j == nullptr) return nullptr;
    const int* from = j->definedIn.find(original);
    return from != nullptr && *from < reader_.joinedFragment_ ? j->numbers.find(original) : nullptr;
  }
  bool joined() const { return reader_.joined_ != nullptr; }
  // The numbers the buses are given instead of new ones, or null.
  const BusNumberMap* givenNumbers() const { return reader_.given_; }
  // The order in which the bus records take the new numbers, or null: file order.
  const NewNumberOrder* newNumberOrder() const { return reader_.order_; }
  const BusNumberMap* keptNumbers() const { return reader_.kept_; }
  // The bus record of an original number: the fragment's own, or in a joined reading
  // the one of the fragment that defines it.
  const Bus* busByOriginalNumber(int original) const {
    if (const Bus* own = reader_.busByOriginalNumber(shared_, original)) return own;
    const JoinedBuses* j = reader_.joined_;
    const int* at = j != nullptr ? j->busAt.find(original) : nullptr;
    return at != nullptr ? &j->buses[static_cast<std::size_t>(*at)] : nullptr;
  }
  // SBASE of the case being read.
  double caseSbase() const;
  // A warning about the line being read, naming its file and line.
  void warn(WarningKind kind, std::string_view text) { reader_.warn(kind, reader_.currentLine_, text); }
  // Counts a record of family `f` whose dropped columns held data.
  void countDropped(Family f) {
    if (int ReadStats::*counter = kFamilies[static_cast<std::size_t>(f)].dropped) ++(reader_.stats_.*counter);
  }

  // For the bus family: the numbering, and the first bus record of the file.
  BusNumbering& numbering() { return case_.numbering; }
  void busRecordStarts() {
    if (reader_.busSectionStarted_) return;
    reader_.busSectionStarted_ = true;
    reader_.busSectionStart_ = case_.numbering.next;
  }
  // For records with several lines: the original numbers of the record's first buses.
  std::array<int, 3>& recordBuses() { return reader_.recordBuses_; }
  // For the transformer family: its block and the records the file is expected to hold.
  std::shared_ptr<XfmrBlock>& xfmrBlock() { return reader_.xfmrBlock_; }
  std::size_t expected(Family f) const { return reader_.expected_[static_cast<std::size_t>(f)]; }

 private:
  // A reference to a bus the case does not hold (out of line: the hot path is the
  // case's own buses): a joined fragment's, a given number, or none.
  void reorderNotOwn(int& number, Family f);

  RawReader& reader_;
  RawCase& case_;
  // The case whose buses, numbering and identification the reading reads with: the
  // case itself, or for a reader of one range of a larger text, that text's case.
  const RawCase& shared_;
};

}  // namespace vavuriv
