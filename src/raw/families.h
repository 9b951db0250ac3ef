// The record families of a RAW version 33 case and the sections of its file, each
// described once.
//
// kFamilyRows is the table of the families, in file order: the section each one fills,
// the terminator written after it, the name it is given in messages and summaries, its
// count in SizeGlobals, the functions that take a line of its records and write one
// record, how many lines a record has (for the first count of a file's lines), how much
// room a written record is given, and where the records whose dropped columns held data
// are counted. The record list of a family is derived from its row (a vector of the
// row's record type), and so are the family's entry in kFamilies (the same description
// with its list operations, for code that walks every family) and the section table
// kSections, which adds the sections that are passed over. Adding a family is one row
// here and its name in Family; the compiler checks that they agree.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "raw/area_zone_owner.h"
#include "raw/branch.h"
#include "raw/case_identity_bus.h"
#include "raw/dc_lines.h"
#include "raw/facts_induction.h"
#include "raw/generator.h"
#include "raw/gne.h"
#include "raw/imptable_multisection.h"
#include "raw/load_shunt.h"
#include "raw/multi_terminal_dc.h"
#include "raw/substation.h"
#include "raw/switched_shunt.h"
#include "raw/switching_device.h"
#include "raw/transformer.h"
#include "raw/description.h"
#include "util/memory.h"

namespace vavuriv {

class FieldList;
class LineWriter;
class ReadContext;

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

  void add(const SizeGlobals& n);
};

// How much of a case is read and written. The standard form reads the sections and
// columns it has always read, passes over the DC, FACTS, GNE and induction machine
// sections and the columns after a record's first owner, and writes reals with six
// decimals. The complete form reads and writes every section and every column, each
// line of a record whole (the RAW default where the input omits a column), and writes
// every real so that it reads back as the same double.
enum class CaseForm : unsigned char { standard, complete };

// The record families: those of version 33 in the order of its sections, then those
// of versions 34 and 35 only (the order of kFamilyRows).
enum class Family : int {
  bus, load, fixedShunt, generator, branch, xfmr, area, twoTerminalDc, vscDc, impTable, multiTerminalDc,
  multisection, zone, interareaTransfer, owner, facts, switchedShunt, gne, inductionMachine,
  switchingDevice, substation, systemWide, count
};
inline constexpr int kFamilyCount = static_cast<int>(Family::count);

// The sections that the standard form passes over line by line (the families of the
// complete form only, in their order).
enum class SkippedSection : int {
  twoTerminalDc, vscDc, multiTerminalDc, facts, gne, inductionMachine, substation, systemWide, count
};
inline constexpr int kSkippedSectionCount = static_cast<int>(SkippedSection::count);

// What a reading found beyond the records: for a host that tells its user what was
// not carried over and which references could not be moved to the new numbering.
struct ReadStats {
  // Non-blank lines of each section that is passed over.
  std::array<int, kSkippedSectionCount> skippedLines{};
  // Records whose columns that the standard form does not carry held data (the columns
  // are named in their tables).
  int droppedGenerators = 0;
  int droppedBranches = 0;
  int droppedXfmrs = 0;
  // Original numbers of bus references that name no bus of the file, per family.
  std::array<std::vector<int>, kFamilyCount> unresolved{};
  // Record lines passed over because their first field names nothing (a number that
  // reads 0, or no number), each with a warning; comment lines (@!) are not counted.
  int skippedRecordLines = 0;
  // Original numbers that more than one bus record carries (once per extra record).
  std::vector<int> duplicateBuses;
  // A joined reading: bus records whose number an earlier fragment defined (they share
  // its new number), and references moved to a bus of another fragment.
  int joinedBuses = 0;
  // Bus references read (fields naming a bus, 0 left out), resolved or not.
  std::size_t busReferences = 0;
  int keptBuses = 0;  // bus records that took the number an earlier edition gave (setKeptNumbers)
  int resolvedAcross = 0;
  // When names are kept: each bus record's original number, name and new number, in
  // file order.
  std::vector<int> originalBusNumbers;
  std::vector<std::string> originalBusNames;
  std::vector<int> newBusNumbers;
  // A reading with given numbers: the numbers of bus records that the given ones lack
  // (they keep their own).
  std::vector<int> busesNotGiven;
  // What a version 33 output cannot hold of what was read (a version 34 or 35 column
  // with data, a switched shunt block out of service...): per family and column, the
  // records that held it.
  struct NotCarried {
    Family family;
    std::string_view what;  // the column ("RATE4"), or what it is ("a block out of service")
    int records;
  };
  std::vector<NotCarried> notCarried;
  // Blank fields read as 0 (the standard form; the complete form reads their defaults).
  int blankFields = 0;
  // The header marks the case as a change case (IC = 1).
  bool changeCase = false;
  // Switched shunts on a bus that another switched shunt of the case is on.
  int sharedShuntBuses = 0;
  // Switching devices whose circuit identifier as a branch was taken: given another.
  int renamedDeviceCircuits = 0;
  int warnings = 0;
  // Adds what the reading of a later part of the same text found (a field added above
  // is added here too).
  void add(const ReadStats& later);
};

// Takes one line of a record: line 0 is its first. Returns the number of lines the
// record has in all as far as its lines so far tell (1 for a record of one line); the
// reader hands over that many, whatever they begin with, and when the file ends
// before them, the missing lines as lines without fields (their columns take their
// defaults).
// A take may also answer that line `line` is not the record's (the record ended with the
// line before): the reader hands it on as the next line of the section.
using TakeLine = std::size_t (*)(ReadContext& context, const FieldList& fields, std::size_t line);
inline constexpr std::size_t kLineNotTaken = static_cast<std::size_t>(-1);

template <class R, class Element = R>
struct FamilyRow {
  using Record = R;
  using List = std::vector<Element>;  // in file order

  Family family;
  std::string_view name;        // as printed
  std::size_t section;          // position in the file, from 0 (the bus data)
  std::string_view terminator;  // written after the section's records
  int SizeGlobals::*count;      // null: counted by its list only
  TakeLine take;
  void (*write)(LineWriter&, const R&);  // one whole record, every line of it
  std::size_t linesPerRecord;   // what the first count of lines divides by
  std::size_t lineBudget;       // room for one written record: generous, untouched room costs nothing
  int ReadStats::*dropped;      // records whose dropped columns held data; null: none are counted
  // The record's first field is a number that names it (a bus, an area, a table...):
  // a first line whose first field reads 0 names nothing and is passed over.
  bool numberedFirst = true;
  // Read and written in the complete form only: the standard form passes its section over.
  bool completeOnly = false;
  // The section's name in the terminators of versions 34 and 35 ("FIXED SHUNT").
  std::string_view title = {};
  // Its columns, line by line (raw/description.h).
  std::vector<LineDescription> (*describe)() = nullptr;
  // Visits the texts of a record whose columns have a role, every line of it.
  void (*texts)(R&, Role, const TextVisitor&) = nullptr;
  // Joins the buses that the record, in service, connects (by the roles of its columns).
  void (*connects)(const R&, const BusJoiner&) = nullptr;
  // What makes the record one element (by the roles of its columns).
  void (*identity)(const R&, Identity&) = nullptr;
  // Visits the integer members of a record whose columns have a role, every line of it.
  void (*numbers)(R&, Role, const NumberVisitor&) = nullptr;
};

// The families in file order.
inline constexpr std::tuple kFamilyRows{
    FamilyRow<Bus>{Family::bus, "bus", 0, "0 / END OF BUS DATA, BEGIN LOAD DATA",
                   &SizeGlobals::nBus, takeBus, writeBus, 1, 160, nullptr, true, false, "BUS", describeBus, textsBus, connectsBus, identityBus, numbersBus},
    FamilyRow<Load>{Family::load, "load", 1, "0 / END OF LOAD DATA, BEGIN FIXED SHUNT DATA",
                    &SizeGlobals::nLoad, takeLoad, writeLoad, 1, 200, nullptr, true, false, "LOAD", describeLoad, textsLoad, connectsLoad, identityLoad, numbersLoad},
    FamilyRow<FixedShunt>{Family::fixedShunt, "fixed shunt", 2, "0 / END OF FIXED SHUNT DATA, BEGIN GENERATOR DATA",
                          &SizeGlobals::nFixedShunt, takeFixedShunt, writeFixedShunt, 1, 120, nullptr, true, false, "FIXED SHUNT", describeFixedShunt, textsFixedShunt, connectsFixedShunt, identityFixedShunt, numbersFixedShunt},
    FamilyRow<Generator>{Family::generator, "generator", 3, "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA",
                         &SizeGlobals::nGenerator, takeGenerator, writeGenerator, 1, 300,
                         &ReadStats::droppedGenerators, true, false, "GENERATOR", describeGenerator, textsGenerator, connectsGenerator, identityGenerator, numbersGenerator},
    FamilyRow<Branch>{Family::branch, "branch", 4, "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA",
                      &SizeGlobals::nBranch, takeBranch, writeBranch, 1, 260, &ReadStats::droppedBranches, true, false, "BRANCH", describeBranch, textsBranch, connectsBranch, identityBranch, numbersBranch},
    // Four lines for two windings, five for three.
    FamilyRow<Xfmr, std::shared_ptr<Xfmr>>{Family::xfmr, "transformer", 5,
                                           "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA", &SizeGlobals::nXfmr,
                                           takeXfmr, writeXfmr, 4, 1100, &ReadStats::droppedXfmrs, true, false, "TRANSFORMER", describeXfmr, textsXfmr, connectsXfmr, identityXfmr, numbersXfmr},
    FamilyRow<Area>{Family::area, "area", 6, "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA",
                    &SizeGlobals::nArea, takeArea, writeArea, 1, 120, nullptr, true, false, "AREA", describeArea, textsArea, connectsArea, identityArea, numbersArea},
    // The complete form's families are counted by their lists; their first field is a
    // quoted name (an induction machine's is its bus).
    FamilyRow<TwoTerminalDc>{Family::twoTerminalDc, "two-terminal DC", 7,
                             "0 / END OF TWO-TERMINAL DC DATA, BEGIN VOLTAGE SOURCE DC DATA", nullptr,
                             takeTwoTerminalDc, writeTwoTerminalDc, 3, 1200, nullptr, false, true, "TWO-TERMINAL DC", describeTwoTerminalDc, textsTwoTerminalDc, connectsTwoTerminalDc, identityTwoTerminalDc, numbersTwoTerminalDc},
    FamilyRow<VscDc>{Family::vscDc, "VSC DC", 8,
                     "0 / END OF VOLTAGE SOURCE DC DATA, BEGIN IMPEDANCE CORRECTIOIN DATA", nullptr, takeVscDc,
                     writeVscDc, 3, 1000, nullptr, false, true, "VSC DC LINE", describeVscDc, textsVscDc, connectsVscDc, identityVscDc, numbersVscDc},
    FamilyRow<ImpTable>{Family::impTable, "impedance correction", 9,
                        "0 / END OF IMPEDANCE CORRECTION DATA, BEGIN MULTI-TERMINAL DC DATA",
                        &SizeGlobals::nImpTable, takeImpTable, writeImpTable, 1, 120, nullptr, true, false, "IMPEDANCE CORRECTION", describeImpTable, textsImpTable, connectsImpTable, identityImpTable, numbersImpTable},
    // A header line, then its converter, DC bus and DC link lines (their counts are the header's).
    FamilyRow<MultiTerminalDc>{Family::multiTerminalDc, "multi-terminal DC", 10,
                               "0 / END OF MULTI-TERMINAL DC DATA, BEGIN MULTI-SECTION LINE DATA", nullptr,
                               takeMultiTerminalDc, writeMultiTerminalDc, 4, 8000, nullptr, false, true, "MULTI-TERMINAL DC", describeMultiTerminalDc, textsMultiTerminalDc, connectsMultiTerminalDc, identityMultiTerminalDc, numbersMultiTerminalDc},
    FamilyRow<Multisection>{Family::multisection, "multi-section line", 11,
                            "0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA", &SizeGlobals::nMultisection,
                            takeMultisection, writeMultisection, 1, 120, nullptr, true, false, "MULTI-SECTION LINE", describeMultisection, textsMultisection, connectsMultisection, identityMultisection, numbersMultisection},
    FamilyRow<Zone>{Family::zone, "zone", 12, "0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA",
                    &SizeGlobals::nZone, takeZone, writeZone, 1, 120, nullptr, true, false, "ZONE", describeZone, textsZone, connectsZone, identityZone, numbersZone},
    FamilyRow<InterareaTransfer>{Family::interareaTransfer, "inter-area transfer", 13,
                                 "0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA",
                                 &SizeGlobals::nInterareaTransfer, takeInterareaTransfer, writeInterareaTransfer, 1,
                                 120, nullptr, true, false, "INTER-AREA TRANSFER", describeInterareaTransfer, textsInterareaTransfer, connectsInterareaTransfer, identityInterareaTransfer, numbersInterareaTransfer},
    FamilyRow<Owner>{Family::owner, "owner", 14, "0 / END OF OWNER DATA, BEGIN FACTS DEVICE DATA",
                     &SizeGlobals::nOwner, takeOwner, writeOwner, 1, 120, nullptr, true, false, "OWNER", describeOwner, textsOwner, connectsOwner, identityOwner, numbersOwner},
    FamilyRow<FactsDevice>{Family::facts, "FACTS device", 15, "0 / END OF FACTS DEVICE DATA, BEGIN SWITCHED SHUNT DATA",
                           nullptr, takeFactsDevice, writeFactsDevice, 1, 600, nullptr, false, true, "FACTS DEVICE", describeFactsDevice, textsFactsDevice, connectsFactsDevice, identityFactsDevice, numbersFactsDevice},
    FamilyRow<SwitchedShunt>{Family::switchedShunt, "switched shunt", 16,
                             "0 / END OF SWITCHED SHUNT DATA, BEGIN GNE DATA", &SizeGlobals::nSwitchedShunt,
                             takeSwitchedShunt, writeSwitchedShunt, 1, 240, nullptr, true, false, "SWITCHED SHUNT", describeSwitchedShunt, textsSwitchedShunt, connectsSwitchedShunt, identitySwitchedShunt, numbersSwitchedShunt},
    // Two lines, then the reals, the integers and the texts, at most ten a line.
    FamilyRow<GneDevice>{Family::gne, "GNE device", 17, "0 / END OF GNE DATA, BEGIN INDUCTION MACHINE DATA", nullptr,
                         takeGneDevice, writeGneDevice, 3, 1600, nullptr, false, true, "GNE", describeGneDevice, textsGneDevice, connectsGneDevice, identityGneDevice, numbersGneDevice},
    FamilyRow<InductionMachine>{Family::inductionMachine, "induction machine", 18,
                                "0 / END OF INDUCTION MACHINE DATA", nullptr, takeInductionMachine,
                                writeInductionMachine, 1, 900, nullptr, true, true, "INDUCTION MACHINE", describeInductionMachine, textsInductionMachine, connectsInductionMachine, identityInductionMachine, numbersInductionMachine},
    // Versions 34 and 35 only. A version 33 output holds a switching device as a branch.
    FamilyRow<SwitchingDevice>{Family::switchingDevice, "system switching device", 19,
                               "0 / END OF SYSTEM SWITCHING DEVICE DATA", nullptr, takeSwitchingDevice,
                               writeSwitchingDevice, 1, 400, nullptr, true, false, "SYSTEM SWITCHING DEVICE",
                               describeSwitchingDevice, textsSwitchingDevice, connectsSwitchingDevice, identitySwitchingDevice, numbersSwitchingDevice},
    // A substation line, its nodes, switching devices and terminals, each group closed by a 0.
    FamilyRow<Substation>{Family::substation, "substation", 20, "0 / END OF SUBSTATION DATA", nullptr, takeSubstation,
                          writeSubstation, 40, 4000, nullptr, true, true, "SUBSTATION", describeSubstation, textsSubstation, connectsSubstation, identitySubstation, numbersSubstation},
    FamilyRow<SystemWideLine>{Family::systemWide, "system-wide", 21, "0 / END OF SYSTEM-WIDE DATA", nullptr,
                              takeSystemWideLine, writeSystemWideLine, 1, 200, nullptr, false, true, "SYSTEM-WIDE",
                              describeSystemWide, textsSystemWide, connectsSystemWide, identitySystemWide, numbersSystemWide},
};

// ---- derived from the rows ----

namespace detail {
template <class Rows>
struct ListsOf;
template <class... Rows>
struct ListsOf<std::tuple<Rows...>> {
  using type = std::tuple<typename Rows::List...>;
};
using FamilyRowsType = std::remove_cv_t<decltype(kFamilyRows)>;
}  // namespace detail

inline constexpr std::size_t kFamilyRowCount = std::tuple_size_v<detail::FamilyRowsType>;
static_assert(kFamilyRowCount == static_cast<std::size_t>(kFamilyCount), "one row per family");

// The row of a family.
template <Family F>
constexpr const auto& familyRow() {
  return std::get<static_cast<std::size_t>(F)>(kFamilyRows);
}
// The record type of a family and the type of its list.
template <Family F>
using RecordOf = typename std::remove_cvref_t<decltype(familyRow<F>())>::Record;
template <Family F>
using ListOf = typename std::remove_cvref_t<decltype(familyRow<F>())>::List;

// The record lists of one case: the case identification and one list per family.
class RecordLists {
 public:
  std::vector<CaseIdentity> caseIdentity;

  template <Family F>
  ListOf<F>& get() {
    return std::get<static_cast<std::size_t>(F)>(lists_);
  }
  template <Family F>
  const ListOf<F>& get() const {
    return std::get<static_cast<std::size_t>(F)>(lists_);
  }

 private:
  detail::ListsOf<detail::FamilyRowsType>::type lists_;
};

// A family's row with the operations on its list, the same for every family.
struct FamilyDescriptor {
  Family family;
  std::string_view name;
  std::size_t section;
  std::string_view terminator;
  int SizeGlobals::*count;
  TakeLine take;
  std::size_t linesPerRecord;
  std::size_t lineBudget;
  int ReadStats::*dropped;
  bool numberedFirst;
  bool completeOnly;
  std::size_t (*size)(const RecordLists&);
  void (*reserve)(RecordLists&, std::size_t);
  void (*release)(RecordLists&);  // empties the list and gives its memory back
  void (*writeAll)(LineWriter&, const RecordLists&);  // every record, in list order
  // The records at positions `from` to `to` (not included), in list order.
  void (*writeRange)(LineWriter&, const RecordLists&, std::size_t from, std::size_t to);
  // Moves the list's records to `to`'s list of this family (empty before), leaving an
  // empty list that has room for `room` records.
  void (*moveOut)(RecordLists& from, RecordLists& to, std::size_t room);
  // Moves the list's records to the end of `to`'s list of this family.
  void (*appendTo)(RecordLists& from, RecordLists& to);
  // Every record but those at the positions `leftOut` lists (ascending), in list order.
  void (*writeAllBut)(LineWriter&, const RecordLists&, const std::vector<std::uint32_t>& leftOut);
  std::string_view title = {};
  std::vector<LineDescription> (*describe)() = nullptr;
  // Visits the texts of every record whose columns have role `role` (with `family`).
  void (*forEachText)(RecordLists&, Role, const TextVisitor&) = nullptr;
  // Joins the buses every record connects but those at the positions `leftOut` lists
  // (ascending; null: none).
  void (*connectAll)(const RecordLists&, const std::vector<std::uint32_t>* leftOut, const BusJoiner&) = nullptr;
  // Visits the integer members of every record whose columns have role `role` (an area,
  // zone or owner number).
  void (*forEachNumber)(RecordLists&, Role, const NumberVisitor&) = nullptr;
};

namespace detail {
template <class T>
const T& recordOf(const T& r) {
  return r;
}
template <class T>
const T& recordOf(const std::shared_ptr<T>& r) {
  return *r;
}
template <class T>
T& recordOfMutable(T& r) {
  return r;
}
template <class T>
T& recordOfMutable(std::shared_ptr<T>& r) {
  return *r;
}

template <std::size_t K>
constexpr FamilyDescriptor descriptorOf() {
  constexpr Family f = static_cast<Family>(K);
  constexpr const auto& row = familyRow<f>();
  static_assert(row.family == f, "the rows of kFamilyRows are in the order of Family");
  return {row.family, row.name, row.section, row.terminator, row.count, row.take, row.linesPerRecord,
          row.lineBudget, row.dropped, row.numberedFirst, row.completeOnly,
          [](const RecordLists& lists) { return lists.get<f>().size(); },
          [](RecordLists& lists, std::size_t n) { reserveLarge(lists.get<f>(), n); },
          [](RecordLists& lists) { ListOf<f>().swap(lists.get<f>()); },
          [](LineWriter& w, const RecordLists& lists) {
            for (const auto& r : lists.get<f>()) familyRow<f>().write(w, recordOf(r));
          },
          [](LineWriter& w, const RecordLists& lists, std::size_t from, std::size_t to) {
            const auto& list = lists.get<f>();
            for (std::size_t k = from; k < to && k < list.size(); ++k) familyRow<f>().write(w, recordOf(list[k]));
          },
          [](RecordLists& from, RecordLists& to, std::size_t room) {
            to.get<f>().swap(from.get<f>());
            from.get<f>().reserve(room);
          },
          [](RecordLists& from, RecordLists& to) {
            auto& a = to.get<f>();
            auto& b = from.get<f>();
            a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
            ListOf<f>().swap(b);
          },
          [](LineWriter& w, const RecordLists& lists, const std::vector<std::uint32_t>& leftOut) {
            const auto& list = lists.get<f>();
            std::size_t next = 0;
            for (std::size_t k = 0; k < list.size(); ++k) {
              if (next < leftOut.size() && leftOut[next] == k) {
                ++next;
                continue;
              }
              familyRow<f>().write(w, recordOf(list[k]));
            }
          },
          row.title, row.describe,
          [](RecordLists& lists, Role role, const TextVisitor& visit) {
            for (auto& r : lists.get<f>()) familyRow<f>().texts(recordOfMutable(r), role, visit);
          },
          [](const RecordLists& lists, const std::vector<std::uint32_t>* leftOut, const BusJoiner& join) {
            const auto& list = lists.get<f>();
            std::size_t next = 0;
            for (std::size_t k = 0; k < list.size(); ++k) {
              if (leftOut != nullptr && next < leftOut->size() && (*leftOut)[next] == k) {
                ++next;
                continue;
              }
              familyRow<f>().connects(recordOf(list[k]), join);
            }
          },
          [](RecordLists& lists, Role role, const NumberVisitor& visit) {
            for (auto& r : lists.get<f>()) familyRow<f>().numbers(recordOfMutable(r), role, visit);
          }};
}
template <std::size_t... K>
constexpr std::array<FamilyDescriptor, sizeof...(K)> descriptors(std::index_sequence<K...>) {
  return {descriptorOf<K>()...};
}
}  // namespace detail

// Every family, indexed by Family.
inline constexpr std::array<FamilyDescriptor, kFamilyRowCount> kFamilies =
    detail::descriptors(std::make_index_sequence<kFamilyRowCount>{});

// The sections that the standard form passes over (counted, not read): those of the
// complete form's families, in order.
struct PassedOverSection {
  SkippedSection which;
  std::string_view name;  // as printed
  std::size_t section;
  std::string_view terminator;
  Family family;  // the family that reads it in the complete form
};

namespace detail {
constexpr std::array<PassedOverSection, kSkippedSectionCount> passedOverSections() {
  std::array<PassedOverSection, kSkippedSectionCount> t{};
  std::size_t n = 0;
  for (const FamilyDescriptor& f : kFamilies)
    if (f.completeOnly && n < t.size()) {
      t[n] = {static_cast<SkippedSection>(n), f.name, f.section, f.terminator, f.family};
      ++n;
    }
  return t;
}
constexpr std::size_t completeOnlyCount() {
  std::size_t n = 0;
  for (const FamilyDescriptor& f : kFamilies) n += f.completeOnly ? 1 : 0;
  return n;
}
static_assert(completeOnlyCount() == static_cast<std::size_t>(kSkippedSectionCount),
              "one passed-over section per family of the complete form");
}  // namespace detail

inline constexpr std::array<PassedOverSection, kSkippedSectionCount> kPassedOverSections =
    detail::passedOverSections();

// A section of a file as a reading sees it: read into a family, or passed over.
struct Section {
  std::string_view terminator;
  const FamilyDescriptor* family = nullptr;      // null: passed over
  const PassedOverSection* passedOver = nullptr;
};
// The sections' texts of a case are kept per family.
inline constexpr std::size_t kSectionCount = kFamilyRowCount;

// The families of each version's sections, in file order. Version 30 has no fixed shunt
// section and its switched shunts after the VSC DC lines; GNE devices came in 32,
// induction machines in 33; versions 34 and 35 add the system-wide data before the
// buses, the system switching devices after the branches and the substations last.
inline constexpr std::size_t kMostSections = 22;
struct VersionSections {
  std::array<Family, kMostSections> families{};
  std::size_t count = 0;
};
namespace detail {
constexpr VersionSections sectionsOfVersion(int v) {
  using F = Family;
  VersionSections s{};
  const auto add = [&s](F f) { s.families[s.count++] = f; };
  if (v >= 34) add(F::systemWide);
  add(F::bus);
  add(F::load);
  if (v >= 31) add(F::fixedShunt);
  add(F::generator);
  add(F::branch);
  if (v >= 34) add(F::switchingDevice);
  add(F::xfmr);
  add(F::area);
  add(F::twoTerminalDc);
  add(F::vscDc);
  if (v == 30) add(F::switchedShunt);
  add(F::impTable);
  add(F::multiTerminalDc);
  add(F::multisection);
  add(F::zone);
  add(F::interareaTransfer);
  add(F::owner);
  add(F::facts);
  if (v >= 31) add(F::switchedShunt);
  if (v >= 32) add(F::gne);
  if (v >= 33) add(F::inductionMachine);
  if (v >= 34) add(F::substation);
  return s;
}
constexpr std::array<VersionSections, kRawVersionCount> allVersionSections() {
  std::array<VersionSections, kRawVersionCount> t{};
  for (int v = kFirstRawVersion; v <= kLastRawVersion; ++v) t[static_cast<std::size_t>(versionIndex(v))] = sectionsOfVersion(v);
  return t;
}
}  // namespace detail
inline constexpr std::array<VersionSections, kRawVersionCount> kVersionSections = detail::allVersionSections();
inline constexpr std::span<const Family> sectionFamilies(int version) {
  const VersionSections& s = kVersionSections[static_cast<std::size_t>(versionIndex(version))];
  return std::span<const Family>(s.families).first(s.count);
}
// Whether version v has a section for family f.
constexpr bool versionHolds(int version, Family f) {
  for (const Family g : sectionFamilies(version))
    if (g == f) return true;
  return false;
}

namespace detail {
struct ReadSections {
  std::array<Section, kMostSections> sections{};
  std::size_t count = 0;
};
constexpr ReadSections readSections(int version, CaseForm form) {
  ReadSections t{};
  for (const Family f : sectionFamilies(version)) {
    const FamilyDescriptor& d = kFamilies[static_cast<std::size_t>(f)];
    Section s{d.terminator, &d, nullptr};
    if (form == CaseForm::standard && d.completeOnly)
      for (const PassedOverSection& p : kPassedOverSections)
        if (p.family == f) s = {d.terminator, nullptr, &p};
    t.sections[t.count++] = s;
  }
  return t;
}
constexpr std::array<std::array<ReadSections, 2>, kRawVersionCount> allReadSections() {
  std::array<std::array<ReadSections, 2>, kRawVersionCount> t{};
  for (int v = kFirstRawVersion; v <= kLastRawVersion; ++v)
    for (const CaseForm form : {CaseForm::standard, CaseForm::complete})
      t[static_cast<std::size_t>(versionIndex(v))][form == CaseForm::complete ? 1 : 0] = readSections(v, form);
  return t;
}
constexpr bool sectionsComplete() {
  // Every family's position is its own, in the order of Family.
  for (std::size_t k = 0; k < kFamilies.size(); ++k)
    if (kFamilies[k].section != k) return false;
  return true;
}
}  // namespace detail
static_assert(detail::sectionsComplete(), "every family has its own place, in the order of Family");
inline constexpr std::array<std::array<detail::ReadSections, 2>, kRawVersionCount> kReadSections =
    detail::allReadSections();

// The sections of version `version` as a reading in `form` sees them, in file order.
inline constexpr std::span<const Section> sectionsOf(int version, CaseForm form) {
  const detail::ReadSections& r = kReadSections[static_cast<std::size_t>(versionIndex(version))][form == CaseForm::complete ? 1 : 0];
  return std::span<const Section>(r.sections).first(r.count);
}
// Those of version 33.
inline constexpr std::span<const Section> sectionsOf(CaseForm form) { return sectionsOf(33, form); }

inline constexpr std::string_view familyName(Family f) { return kFamilies[static_cast<std::size_t>(f)].name; }
inline constexpr std::string_view skippedSectionName(SkippedSection s) {
  return kPassedOverSections[static_cast<std::size_t>(s)].name;
}

inline void SizeGlobals::add(const SizeGlobals& n) {
  for (const FamilyDescriptor& f : kFamilies)
    if (f.count != nullptr) this->*f.count += n.*f.count;
}

// SBASE, REV and BASFRQ of a case whose first line is missing.
CaseIdentity defaultCaseIdentity();
void writeCaseIdentity(LineWriter& w, const CaseIdentity& r);

}  // namespace vavuriv
