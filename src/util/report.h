// Messages of the reader: every warning names the file and, where there is one, the
// line. Messages go to the sink the reporter is given, and
// warnings of one kind are capped per file: after the first 20, one closing line gives
// the count of the rest.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace vavuriv {

enum class WarningKind {
  malformedEscape,
  blankLine,
  truncatedTransformer,
  shortHeader,
  carriageReturns,
  shortCostCurveRow,
  count
};

using MessageSink = std::function<void(std::string_view line)>;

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

  const MessageSink& sink() const { return sink_; }

 private:
  MessageSink sink_;
  int counts_[static_cast<int>(WarningKind::count)] = {};
};

}  // namespace vavuriv
