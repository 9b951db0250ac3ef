// The fragment conversion pipeline: read every fragment with one running bus
// numbering, write each one, the combined case and the bus-number table.
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "case/area_plan.h"
#include "case/bus_order.h"
#include "case/combine.h"
#include "case/islands.h"
#include "case/names.h"
#include "case/velt.h"
#include "driver/companions.h"
#include "driver/edition.h"
#include "util/file_io.h"

namespace vavuriv {

inline constexpr int kFirstNewBusNumber = 10000;

// The two values that the exported functions share, process-wide.
std::atomic<int>& convertedFileCounter();
std::atomic<bool>& conversionCancelFlag();

struct ConversionResult;

struct FragmentOutcome {
  int number = 0;            // counted from 1
  std::string fileName;      // as given (empty for a null name)
  bool read = false;         // the input could be read
  std::error_code readError;  // why not, when it could not be (empty when unknown)
  bool written = false;      // its output file was written
  std::error_code writeError;  // why not, when writing it failed
  std::string outputPath;    // empty when the fragment was not read
  int firstNewBus = 0;       // the new numbers it was given: [firstNewBus, nextNewBus)
  int nextNewBus = 0;
  // Its output was not written because the file at that path is a fragment of this
  // call (the same file, by identity, read or not): the number of that fragment (0: none).
  int outputIsFragment = 0;
  // Its records of each family, as read.
  std::array<std::size_t, kFamilyCount> records{};
};

struct ConversionOptions {
  // A second source of cancel requests beside the shared flag (a host's own, which
  // the pipeline does not clear when it starts).
  std::function<bool()> cancelRequested;
  // Called after each fragment that was handled (read or not), before the next.
  std::function<void(const FragmentOutcome&, const VELT&)> fragmentDone;
  bool keepOriginalNames = false;
  // The form the fragments are read and every output written in (raw/families.h).
  CaseForm form = CaseForm::standard;
  // The RAW version of each fragment, by position (0, or none given: its header's), and
  // the version every output is written in (33 or 35).
  std::vector<int> inputVersions;
  int outputVersion = 33;
  int inputVersionOf(std::size_t fragment) const {
    return fragment < inputVersions.size() ? inputVersions[fragment] : 0;
  }
  // The first new bus number.
  int firstBus = kFirstNewBusNumber;
  // Joined: the fragments are parts of one network with one numbering plan. Every
  // fragment is read before any output is written; a bus number that several fragments
  // define is one bus, numbered where it is first defined; a reference to a bus of
  // another fragment moves to that bus's new number; the combined case holds each
  // element once (case/combine.h). Fragments of different base MVA are refused. With
  // keepRecords, the cases' records hold the combined case's device names and table
  // numbers afterwards (their own files were written before).
  bool join = false;
  // Every name that can tell whose network it is replaced by a generated one before a
  // fragment is written (case/names.h); ConversionResult::replacedNames lists them.
  bool anonymise = false;
  // Every fragment's areas, zones and owners get numbers of their own (joined: one plan),
  // kept in the area table beside the bus-number table (case/area_plan.h); the names
  // generated for them follow the new numbers. False: they keep their numbers, and
  // ConversionResult::sharedAreaNumbers tells the numbers that fragments share with
  // different records.
  bool renumberAreas = false;
  // The secret order (case/bus_order.h; the command line's --anonymise): each fragment's
  // buses take their new numbers (the same ones) in a permutation drawn from orderSeed,
  // every section is written in the order of its new numbers, and the names generated
  // follow that order. An empty orderSeed is 256 bits of the system's random source (a
  // system without one refuses the run). The seed is staged into the table's folder as
  // Out_order_seed.txt, for its owner alone. Joined: each fragment's permutation is of
  // the numbers it gives, the buses it defines first.
  bool secretOrder = false;
  OrderSeed orderSeed;
  // The folder of the bus-number table (empty: the output folder).
  std::string tableDir;
  // The fragment table (kFragmentTableName: each fragment's stem and its buses) is staged
  // beside the bus-number table, for its owner alone: what a later edition matches.
  bool writeFragmentTable = false;
  // A new edition of an earlier run (driver/edition.h; null: none): each fragment whose
  // stem is an earlier fragment's (the first of that stem not matched yet) gives the
  // buses that fragment numbered the same numbers again; every other bus takes the next
  // number after the largest the earlier run gave (not firstBus: the numbers are not
  // gapless). Joined: one plan, the numbers of every matched earlier fragment. With the
  // secret order the new buses take those numbers in a permutation. ConversionResult::
  // edition counts the buses kept, new and gone. It must outlive the call.
  const EarlierEdition* edition = nullptr;
  // Called while a fragment's text is read (RawReader::setProgress) with its number (from
  // 1), the bytes read and all of them: each hundredth and at the end. A fragment read
  // ahead, or joined fragments read on several cores, call it from their threads.
  std::function<void(int fragment, std::size_t done, std::size_t total)> readProgress;
  // Joined: called after each fragment has been read, before any is written.
  std::function<void(const FragmentOutcome&)> fragmentRead;
  // False: once a fragment's sections are formatted, its records other than its buses
  // give their memory back (ConversionResult::cases then hold the buses, the counts, the
  // maps and the findings; FragmentOutcome::records still counts every family).
  bool keepRecords = true;
  // With more than one core, read each fragment while the one before it is formatted
  // and written. The outputs, the counter, the messages and their order are those of a
  // run one fragment at a time; a fragment's file is opened once the fragment before
  // it has been read and the cancel check has passed, so a cancel that comes while a
  // fragment is written lets the next one, already under way, finish. False: every
  // fragment is opened after the one before it is done.
  bool readAhead = true;
  // The threads a conversion uses: 0 chooses by the size of the work (unless the
  // environment variable VAVURIV_THREADS gives a number); 1 does everything on the
  // calling thread, one fragment after another; N formats on N threads beside the
  // reading. The outputs and messages are the same whatever the number.
  unsigned threads = 0;
  // Where the conversion's messages go: the host's own sink (the exported functions give
  // standard output, the command line standard error). Required: the pipeline has no
  // sink of its own, and without one the messages are lost.
  Reporter* reporter = nullptr;
  // How the files are written: the host's registry of temporary files (for its signal
  // handler), and for tests the failures of writes.
  WriteOptions writing;
  // Every output of a run is written under a temporary name and put in place together
  // with the others once all are complete; a run that could not write one replaces
  // nothing. The host's own outputs of the run (a name map) are staged here, before the
  // commit, into the same batch; false: one could not be, and nothing is put in place.
  std::function<bool(const ConversionResult&, OutputBatch&)> stageHostOutputs;
  // Called with true just before the staged outputs are put in place and with false once
  // they are: a host's signal handler that ends the process holds back meanwhile, so that
  // a run is never left half put in place.
  std::function<void(bool)> puttingInPlace;
  // Tell each output that could not be written through the reporter ("could not write
  // FILE: REASON"), and what was replaced then (the C interface's messages). The command
  // line tells them itself.
  bool tellWriteFailures = true;
  // False: a run in which no fragment could be read writes neither the combined case nor
  // the bus-number table, so that those of an earlier run stay as they are (the command
  // line's choice). True: they are written all the same, an empty case and a bare header
  // (the C interface's behaviour).
  bool closingFilesWhenNothingRead = true;
  // The fragments' dynamics and sequence files (driver/companions.h), renumbered with
  // them once their outputs are staged, and put in place with them: each one's own file
  // and the combined one of each kind. A companion without a fragment pairs with the
  // fragment of its stem (one that pairs with none or several refuses the run). The
  // cases keep their records then (the checks of the companions look at them).
  std::vector<CompanionInput> companions;
  // Anonymised: dynamics models whose parameters are not known are written as they are
  // (false: such a file is not written, since they may hold original numbers and names).
  bool keepUnknownModels = false;
  // Tests only: called just before the thread that reads a fragment ahead is started;
  // what it throws stands for what starting the thread threw (std::system_error when
  // the system has no thread to give, under a low `ulimit -u` or `ulimit -v`).
  std::function<void()> startingReadAheadThread;
};

struct ConversionResult {
  // The call found another conversion running and did nothing.
  bool refusedWhileRunning = false;
  CaseForm form = CaseForm::standard;      // the form the fragments were read and written in
  int outputVersion = 33;                  // the RAW version of every output
  std::vector<FragmentOutcome> fragments;  // those handled, in order
  std::vector<VELT> cases;                 // one per name given
  bool cancelled = false;
  bool failedUnexpectedly = false;
  int firstNewBus = kFirstNewBusNumber;
  int nextNewBus = kFirstNewBusNumber;  // the first number not given
  std::string combinedPath;
  bool combinedWritten = false;
  std::error_code combinedError;  // why it was not written
  int combinedIsFragment = 0;     // not written: it is that fragment of this call (0: none)
  std::string mapPath;
  bool mapWritten = false;
  std::error_code mapError;  // why it was not written
  int mapIsFragment = 0;     // not written: it is that fragment of this call (0: none)
  // The secret order's seed file.
  bool secretOrder = false;
  std::string seedPath;
  bool seedWritten = false;
  std::error_code seedError;  // why it was not written
  // No fragment could be read and closingFilesWhenNothingRead was false: the combined
  // case and the table were not written (nor attempted).
  bool closingFilesLeftOut = false;
  SizeGlobals combinedCounts;
  std::array<std::size_t, kFamilyCount> combinedRecords{};
  // Joined: why nothing was written (empty: it was), what the combined case merged,
  // renamed and found in conflict, and its islands.
  bool joined = false;
  std::string refusal;
  CombineFindings combineFindings;
  Islands islands;
  // The commit of the outputs: every one in place; or nothing replaced (an output could
  // not be written, or the run failed before its commit); or, when putting them in place
  // failed part-way, the file that failed and those already replaced.
  bool committed = false;
  bool nothingReplaced = false;
  std::string commitFailedPath;
  std::error_code commitError;
  std::vector<std::string> replacedBeforeFailure;
  // Temporary files that a run ended by force had left in the output or private
  // folder, removed before this one started (their paths).
  std::vector<std::string> leftTemporariesRemoved;
  // Areas renumbered: the area table's rows (fragment, kind, original, new) and the file.
  bool areasRenumbered = false;
  std::vector<AreaRow> areaRows;
  std::string areaTablePath;
  bool areaTableWritten = false;
  std::error_code areaTableError;
  int areaTableIsFragment = 0;
  // Areas kept, not joined: per kind, the numbers that several fragments give records
  // that differ (readers of the combined case take each for one).
  std::array<std::vector<int>, kAreaKindCount> sharedAreaNumbers;
  // Anonymised: every name replaced, fragment by fragment, and per kind the names given.
  bool anonymised = false;
  std::vector<ReplacedName> replacedNames;
  std::array<std::size_t, kNameKindCount> namesGiven{};
  // Anonymised: references to buses that their fragment (joined: no fragment) defines
  // took new numbers of their own, [firstTieBus, nextTieBus), after every fragment's own
  // numbers; the tie table (kTieTableName, beside the bus-number table) holds them.
  int firstTieBus = 0;
  int nextTieBus = 0;
  std::string tiePath;  // empty: no tie table belongs to this run (not anonymised)
  bool tieWritten = false;
  std::error_code tieError;
  int tieIsFragment = 0;  // not written: it is that fragment of this call (0: none)
  // The fragment table (writeFragmentTable), and the edition followed (options.edition).
  std::string fragmentTablePath;  // empty: none belongs to this run
  bool fragmentTableWritten = false;
  std::error_code fragmentTableError;
  int fragmentTableIsFragment = 0;
  bool followedEdition = false;
  EditionCounts edition;
  // The companions (options.companions) as the run handled them.
  CompanionResults companions;
};

// The stem of a fragment's name: what follows its last slash or backslash, without its
// last four characters (the extension, whatever it is); all of it when shorter.
std::string fragmentStem(std::string_view fileName);
// The name of fragment `number`'s (from 1) own file: Out_fragment_<k>_<stem>.raw, or
// Out_fragment_<k>.raw when anonymised (a fragment's file name may tell whose it is).
std::string fragmentOutputName(std::size_t number, std::string_view fileName, bool anonymised);
// The private file of an anonymised run that gives the references to buses their
// fragment does not hold back their original numbers: a header line, then one row
// "fragment,original,new" per such bus number of each fragment.
inline constexpr std::string_view kTieTableName = "Out_tie_mapper.csv";
inline constexpr std::string_view kTieTableHeader = "Input Fragment,Original Referenced Bus Number,New Assigned Bus Number";
// An output path: the folder, the platform's separator and the name; an empty folder
// is the current directory.
std::string outputPath(std::string_view folder, std::string_view name);

// What an existing file at `path` is, by its first line: a bus-number table, a name map
// (of either form), a tie table, an area table, the secret order's seed, a fragment
// table (driver/edition.h), or neither (also
// when there is no file). Outputs that are not the same private file never replace one.
enum class PrivateFileKind { none, busTable, nameMap, tieTable, areaTable, orderSeed, fragmentTable };
// The area table's name and header are case/area_plan.h's.
// What a private file of that kind is, in messages: "a bus-number table".
std::string_view privateFileKindName(PrivateFileKind kind);
PrivateFileKind privateFileAt(const std::string& path);
// Why an output may not be written at `path`, or an empty text: something other than a
// regular file is there ("PATH is not a regular file"), or a private file of another kind
// than `own` ("PATH holds a name map, which WHO never replaces"). Other reasons (a missing
// folder, a name too long) are the write's to tell.
std::string outputRefusal(const std::string& path, PrivateFileKind own, std::string_view who);

// Runs one conversion. `names` may hold null entries (a file that cannot be opened).
// Its messages go to options.reporter, in the order of a run one fragment at a time.
// Resets the shared counter and flag before the first fragment. Never throws. A call
// made while another conversion of this process runs returns at once, with a message,
// and touches neither the other's counter nor its flag. No output ever replaces a
// fragment of the same call, read or not, cancelled or not: files are compared by
// identity (device and file), every collision decided before the first fragment is
// read, among the files that exist then; an output that is a fragment is not written.
// A read-ahead thread that cannot be started is no failure: that fragment is read on
// the calling thread.
ConversionResult runConversion(const std::vector<const char*>& names, std::string_view outputDir,
                               const ConversionOptions& options = {});

}  // namespace vavuriv
