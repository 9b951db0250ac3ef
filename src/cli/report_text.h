// What `vavuriv convert` tells its user, as text: the progress line of a fragment, the
// warnings about references and bus numbers, the files that could not be read or
// written, the closing summary and the name map.
// Pure functions of a conversion's result.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/host_outputs.h"
#include "driver/json_summary.h"
#include "driver/pipeline.h"
#include "util/file_identity.h"

namespace vavuriv::cli {

// Warnings of one kind for one file beyond this many are counted in one closing line.
inline constexpr int kWarningCap = 20;

// An output as the summary tells it (driver/json_summary.h).
using OutputFile = OutputFileFacts;

// "fragment 2 of 5: north.raw, 120 buses, 0.4 s" (or "..., could not be read, ...").
std::string progressLine(const FragmentOutcome& fragment, std::size_t busCount, std::size_t fragmentCount,
                         double seconds);

// "fragment 2 of 5: north.raw, 0.4 s" (or "..., could not be read, ..."): a fragment
// of a joined conversion read, before any is written.
std::string readingLine(const FragmentOutcome& fragment, std::size_t fragmentCount, double seconds);

// Texts from this many bytes up show on a terminal the share read while they are read.
inline constexpr std::size_t kProgressTextBytes = std::size_t{16} << 20;

// The percentage of a text read that progress shows: `done` of `total` bytes, on a
// terminal, for a text of kProgressTextBytes or more, when it is not `shown` (the one
// shown last, -1 for none); otherwise -1, nothing to show.
int readingPercent(bool terminal, std::size_t done, std::size_t total, int shown);

// "WHAT, reading 45 %": the line of a text being read.
std::string readingPercentLine(std::string_view what, int percent);

// The files a conversion set out to write, in order: each fragment read, the combined
// case, the bus-number table.
std::vector<OutputFile> conversionOutputs(const ConversionResult& r);

// The name map as the run left it: staged with its outputs (or not, and why), then put in
// place with them or not.
OutputFile nameMapOutput(const std::string& path, bool staged, const std::error_code& why, const ConversionResult& r);

// For standard error, the files that could not be read or written, with the reason where
// it is known: "vavuriv: could not read NAME: No such file or directory", then
// "vavuriv: could not write PATH: Permission denied", then that nothing was replaced, or
// which files were when putting them in place failed part-way. `files`: as for
// summaryText.
std::vector<std::string> failureLines(const ConversionResult& r, const std::vector<OutputFile>& files);

// The warnings for standard error, one per line, fragment by fragment:
// - once, where the new bus numbers pass 999997, the largest bus number PSS/E accepts;
// - per record family, the references to buses that are not in the fragment (they keep
//   their original numbers);
// - "WARNING:" for each such number that falls among the new numbers of this run, since
//   it now names another bus;
// - each bus number that another bus record of the fragment already carries;
// - each case identification field (base MVA, base frequency, XFRRAT, NXFRAT) in which a
//   fragment differs from the combined case, which holds fragment 1's (the default ones
//   when fragment 1 was not read; joined, the first fragment read's).
// The last two are capped per file at kWarningCap, with one line for the rest. Then, of a
// joined conversion, the conflicts of the combined case (loud ones first), as combining
// capped them (CappedFindings).
// Expects the original bus numbers to have been kept (keepOriginalNames) to name the
// buses concerned; without them the lines say less.
std::vector<std::string> warningLines(const ConversionResult& r);

// What suggests that --join was used where it does not belong, or left out where it does.
struct JoinAdvice {
  // Joined: more conflicts than boundary buses, as fragments of numbering plans of their
  // own give (every shared number two different buses).
  std::size_t conflicts = 0;
  std::size_t boundaryBuses = 0;
  bool notOnePlan = false;
  // Not joined: references that name a bus of no bus of their fragment and of another
  // fragment by number, of all bus references; more than 10 of them, or 1 % of all,
  // are tie lines that --join would resolve.
  std::size_t acrossReferences = 0;
  std::size_t references = 0;
  bool joinWouldResolve = false;
};
JoinAdvice joinAdvice(const ConversionResult& r);

// The Out_fragment_* files of the output folder (empty: the current directory) that the
// run did not write: those of another run.
struct OtherRunFiles {
  std::string folder;
  std::size_t fragmentFiles = 0;
};

// The files of a run that hold the original numbers and names, where the summary's last
// line warns of them: the table and the name map when they lie in the output folder.
struct PrivateFiles {
  bool tableInOutput = false;    // the table was written into the output folder
  std::string nameMapInOutput;   // the name map written into the output folder (empty: none)
  bool nameMapAsked = false;     // a name map was asked for
  bool tiesInOutput = false;     // the tie table was written into the output folder
  bool areaTableInOutput = false;  // the area table was written into the output folder
  bool seedInOutput = false;     // the secret order's seed was written into the output folder
};

// The closing summary for standard output: fragments converted and failed (with the
// reason where it is known), new bus numbers, records per family of the combined case,
// files written and not written (with the reason), that nothing was written when no
// fragment could be read, the Out_fragment_* files of another run in the output folder,
// what was not carried over, the names replaced when anonymised, and last the warning
// of `privateFiles`. `files`: conversionOutputs and any further file written.
std::string summaryText(const ConversionResult& r, const std::vector<OutputFile>& files,
                        const OtherRunFiles& others = {}, const PrivateFiles& privateFiles = {});

// Whether a file's name (after its last slash or backslash) is one that a conversion
// writes: Out_fragment_* or Out_combo.raw.
bool namedLikeAnOutput(std::string_view fileName);

// The warnings about the fragments given, before the conversion, for standard error: each
// one named like an output of this tool ("... is named like an output of vavuriv, perhaps
// of an earlier run; ..."), each one that is the same file (by `identities`, one per
// fragment, none for a missing file) as an earlier one ("... is the same file as ...").
std::vector<std::string> inputWarningLines(const std::vector<std::string>& fragments,
                                           const std::vector<std::optional<FileIdentity>>& identities);

}  // namespace vavuriv::cli
