// The companion files of the fragments (dynamics .dyr and sequence .seq data) renumbered
// with them: each by its own fragment's numbers (joined: the shared numbering), its
// fragment's own file and the combined one, named, ordered and stripped of comments as
// the case outputs are when anonymised.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "raw/companion.h"
#include "raw/dyr.h"
#include "raw/seq.h"
#include "util/text_buffer.h"

namespace vavuriv {

// A companion file given to a conversion.
struct CompanionInput {
  CompanionKind kind = CompanionKind::dyr;
  std::string path;
  // The fragment it belongs to (from 1); 0: the fragment whose stem is the file's.
  int fragment = 0;
};

// The largest companion file read (the places of its fields are 32-bit offsets).
inline constexpr std::size_t kLargestCompanion = 0xFFFFFFFFu;

// The extension of a kind's files: "dyr", "seq"; and what a file of it is in messages.
std::string_view companionExtension(CompanionKind kind);
std::string_view companionKindName(CompanionKind kind);  // "dynamics file", "sequence file"

// Gives each companion without a fragment the fragment of its stem (fragmentStem of
// both names); an empty text, or why not: a companion whose stem no fragment has, or
// several have, or a fragment number outside the fragments given.
std::string pairCompanions(std::vector<CompanionInput>& companions, const std::vector<std::string>& fragmentNames);

// A companion as the run handled it.
struct CompanionOutcome {
  CompanionKind kind = CompanionKind::dyr;
  std::string input;
  int fragment = 0;  // from 1
  int part = 0;      // the n-th of its fragment and kind (from 1) when it has several, else 0
  std::string outputPath;
  bool read = false;
  std::string failure;  // why it was not written (it could not be read, or would tell names)
  bool written = false;  // staged, then put in place with the run's outputs
  std::error_code writeError;
  std::size_t records = 0;         // records read
  std::size_t recordsWritten = 0;
  std::size_t busesRenumbered = 0;  // bus fields given their new numbers
  std::size_t busesNotFound = 0;    // bus fields naming no bus of the case (written as read)
  std::size_t stale = 0;            // records naming nothing of the case
  std::size_t leftOut = 0;          // anonymised: records left out (they would tell original numbers or names)
  std::size_t namesReplaced = 0;    // anonymised: device names given the case's generated ones
  std::size_t subsystemsRenumbered = 0;  // area, zone and owner first fields given their new numbers
  std::vector<std::string> unknownModels;  // dynamics models whose parameters were copied
  int version = 0;                          // a sequence file's version, as read
  SeqWritten seq;                           // a sequence file: what its own output holds
};

struct CompanionResults {
  std::vector<CompanionOutcome> files;
  // The combined files of every fragment's companions of a kind (empty path: none given).
  std::array<std::string, 2> combinedPath;
  std::array<bool, 2> combinedWritten{};
  std::array<std::error_code, 2> combinedError;
  std::array<std::size_t, 2> combinedRecords{};
  // The combined dynamics file: models of an area, zone, owner or the whole system kept
  // once (the first); joined: each element once; copies that differ (the first kept).
  std::size_t mergedRecords = 0;
  std::vector<std::string> conflicts;  // the first ones, as lines
  std::size_t conflictCount = 0;
  SeqWritten combinedSeq;
  // Some companion could not be read or was not written for what it holds: the run fails.
  bool failed = false;
  // Dynamics models whose parameters were copied unrenumbered (--strict fails the run).
  bool unknownModels = false;
  bool given() const { return !files.empty(); }
};

// The n-th companion of its fragment and kind (from 1) of each, or 0 when it is its
// fragment's only one of its kind.
std::vector<int> companionParts(const std::vector<CompanionInput>& companions);
// The name of a companion's own output: Out_fragment_<k>_<stem>[_<n>].<ext>, the stem its
// fragment's; anonymised Out_fragment_<k>[_<n>].<ext>.
std::string companionOutputName(const CompanionInput& c, int part, std::string_view fragmentName, bool anonymised);

// A companion read and its records found, before the case's numbers are known (on a
// thread of its own while the fragments are converted): its warnings are held, told
// when it is renumbered.
struct ReadCompanion {
  TextBuffer text;
  bool read = false;
  std::error_code why;  // why it could not be read
  DyrReading dyr;
  SeqReading seq;
  std::vector<std::string> messages;
  std::vector<HeldWarning> warnings;  // for the observer of the run's reporter
};
// Reads every companion.
std::vector<ReadCompanion> readCompanions(const std::vector<CompanionInput>& companions);

struct ConversionResult;
struct ConversionOptions;
class Reporter;
class OutputBatch;

// Renumbers options.companions after the case outputs are staged and stages their
// outputs and the combined ones into `batch`; false: one could not be staged (the run
// then replaces nothing). A companion that cannot be read, or would tell what an
// anonymised run must not, is told in `out` and not written; the others are.
// `read` (may be null, or shorter than the companions: those are read here) holds the
// readings of readCompanions.
bool stageCompanions(ConversionResult& result, const ConversionOptions& options, std::string_view outputDir,
                     Reporter& reporter, OutputBatch& batch, const std::vector<std::string>& fragmentNames,
                     std::vector<ReadCompanion>* read, CompanionResults& out);

}  // namespace vavuriv
