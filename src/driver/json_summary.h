// The summary of a run as one JSON document, for scripts: what the command line's text
// summary says, as data (the schema: docs/summary.schema.json). Any host builds it from
// the result of its operation, the files it wrote and the warnings its reporter saw.
#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/pipeline.h"
#include "driver/restore.h"
#include "util/report.h"

namespace vavuriv {

// The version of the document's layout: raised when a key changes its meaning or goes.
inline constexpr int kSummarySchemaVersion = 1;

// An output of a run: written, or not and why (an input of the run, or the system's
// reason when known); held back when it was written whole but not put in place because
// another output was not written; `about` tells what it is when its name does not.
struct OutputFileFacts {
  std::string path;
  bool written = false;
  std::string whyNot;
  bool heldBack = false;
  std::string about;
};

// The files a conversion set out to write, in order: each fragment read, the combined
// case, the bus-number table and the private files, the companions' own files and the
// combined ones.
std::vector<OutputFileFacts> conversionOutputFiles(const ConversionResult& r);

// The warnings of a run as the reporter's observer sees them (Reporter::
// setWarningObserver), every one counted, the first kMaxPerKind of each kind kept;
// and the other messages, in order.
class WarningLog {
 public:
  static constexpr std::size_t kMaxPerKind = 1000;
  struct Entry {
    std::string kind;
    std::string file;
    long line = 0;  // 0: none
    std::string message;
  };
  void add(std::string_view kind, std::string_view file, long line, std::string_view text);
  void addMessage(std::string_view text) { messages_.emplace_back(text); }
  // An observer that adds to this log, for Reporter::setWarningObserver.
  WarningObserver observer();

  const std::vector<Entry>& entries() const { return entries_; }
  const std::map<std::string, std::size_t>& totals() const { return totals_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<Entry> entries_;
  std::map<std::string, std::size_t> totals_;
  std::vector<std::string> messages_;
};

// What a host adds to a conversion's document: the files it set out to write (empty:
// conversionOutputFiles), the Out_fragment_* files of another run in the output folder,
// whether a name map was asked for, and the warnings and messages of the run.
struct ConversionHostFacts {
  std::vector<OutputFileFacts> files;
  std::size_t otherRunFragmentFiles = 0;
  bool nameMapAsked = false;
  const WarningLog* log = nullptr;
};

// The document of a conversion that ended with `exitStatus` (0, 1 or 130).
std::string conversionJson(const ConversionResult& result, int exitStatus);
std::string conversionJson(const ConversionResult& result, int exitStatus, const ConversionHostFacts& host);

// The document of a restore (`result` null: it did not start, the reason in the log's
// messages).
std::string restoreJson(const RestoreRequest& request, const RestoreResult* result, int exitStatus,
                        const WarningLog* log = nullptr);

// What an OPF run did: the case and the templates read, the generators' outcome and the
// file written. Plain data: whatever runs the OPF operation fills it.
struct OpfSummaryFacts {
  std::string casePath;
  bool caseRead = false;
  std::string costsPath;
  bool costsRead = false;
  int firstBus = 0;  // the first new bus number the case was read with
  std::size_t templates = 0;
  std::array<std::size_t, 7> templatesPerSizeClass{};  // size classes 1 to 7
  std::size_t templatesOfOtherClasses = 0;             // never chosen
  std::size_t generators = 0;
  std::size_t fromTemplates = 0;
  std::size_t equivalent = 0;       // equivalent generators, a flat curve
  std::size_t withoutTemplate = 0;  // left out: no template of their size class
  std::size_t busNotInCase = 0;
  std::string output;
  bool written = false;
  std::string whyNot;  // when not written
};

std::string opfJson(const OpfSummaryFacts& facts, int exitStatus, const WarningLog* log = nullptr);

}  // namespace vavuriv
