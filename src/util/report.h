// Messages of the reader: every warning names the file and, where there is one, the
// line. Messages go to the sink the reporter is given, and
// warnings of one kind are capped per file: after the first 20, one closing line gives
// the count of the rest. The notes of an operation on a whole case (the OPF messages,
// one per record concerned) are capped in the same way, per kind and per run.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vavuriv {

enum class WarningKind {
  malformedEscape,
  blankLine,
  truncatedRecord,
  shortHeader,
  carriageReturns,
  shortCostCurveRow,
  refusedCostCurveRow,  // a cost-curve template that is never chosen (its values cannot be used)
  unnamedRecord,        // a record line whose first field names nothing, passed over
  unwritableText,       // a text holding characters RAW text cannot carry
  headerVersion,        // a header whose comment names another version
  noBuses,              // a case without a bus record
  recordLineCount,      // a count of a record's further lines outside what the format allows
  sectionEnd,           // a section end that names another section, or a file that ends inside one
  changeCase,           // a case marked as a change case (IC = 1)
  extraFields,          // fields beyond the columns of the file's version
  versionAssumed,       // a header that gives no version: read as version 33
  overlongRecord,       // a companion's record longer than its model (two run together)
  firstField,           // a companion's record whose first field is neither a number nor a name
  unbalancedQuote,      // a quote that the line (a companion's record) does not close
  unknownModel,         // a dynamics model whose parameters are not known (copied as they are)
  staleRecord,          // a companion's record that names nothing of the case
  count
};

// The kinds of note, each capped on its own.
enum class NoteKind {
  generatorBusNotInCase,     // OPF data: a generator at a bus that is not in the case
  generatorWithoutTemplate,  // OPF data: no cost-curve template of a generator's size class
  elementBusNotInCase,       // PSLF OPF data: an element naming a bus that is not in the case
  count
};

using MessageSink = std::function<void(std::string_view line)>;

// Told of every warning and note, shown or capped: its kind's key (warningKindKey,
// noteKindKey), the file and line (empty and 0 where there is none) and its text.
using WarningObserver =
    std::function<void(std::string_view kind, std::string_view file, long line, std::string_view text)>;

// A warning held by a reporter whose lines are told later by another (a reading on
// another thread), for that one's observer.
struct HeldWarning {
  std::string_view kind;  // a key of static storage
  std::string file;
  long line = 0;
  std::string text;
};

// The stable key of a kind, for scripts: "blank_line", "generator_bus_not_in_case".
std::string_view warningKindKey(WarningKind kind);
std::string_view noteKindKey(NoteKind kind);

// Writes a line to standard output.
void writeToStandardOutput(std::string_view line);

class Reporter {
 public:
  static constexpr int kCapPerKind = 20;

  // There is no default sink: each edge of the system gives its own (the exported
  // functions and VELT standard output, the command line standard error).
  explicit Reporter(MessageSink sink) : sink_(std::move(sink)) {}

  // A message that is always shown (the "Failed to open ..." messages).
  void message(std::string_view text) const { sink_(text); }

  // "Warning: FILE:LINE: TEXT" (LINE omitted when 0), capped per kind.
  void warn(WarningKind kind, std::string_view file, long line, std::string_view text);

  // Ends the messages about one file: prints the count of suppressed warnings.
  void finishFile(std::string_view file);

  // TEXT as it is, capped per kind: the first 20 of a kind are shown.
  void note(NoteKind kind, std::string_view text);

  // Ends a run of notes: for each kind with notes not shown, one line that counts them
  // ("PSLF OPF data: 180 more messages of elements on buses not in the case not
  // shown"); the next run shows its first 20 again.
  void finishNotes();

  const MessageSink& sink() const { return sink_; }

  // The observer of every warning and note (none: not observed); the lines shown stay
  // as they are.
  void setWarningObserver(WarningObserver observer) { observer_ = std::move(observer); }
  // Holds every warning in `held`, for passOn (the lines go to the sink as ever).
  void holdWarnings(std::vector<HeldWarning>& held);
  // Tells this reporter's observer of warnings another reporter held.
  void passOn(const std::vector<HeldWarning>& held) const;

 private:
  MessageSink sink_;
  WarningObserver observer_;
  int counts_[static_cast<int>(WarningKind::count)] = {};
  int noteCounts_[static_cast<int>(NoteKind::count)] = {};
};

}  // namespace vavuriv
