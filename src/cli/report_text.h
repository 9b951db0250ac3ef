// What `vavuriv convert` tells its user, as text: the progress line of a fragment, the
// warnings about references and bus numbers, the files that could not be read or
// written, the closing summary and the name map.
// Pure functions of a conversion's result.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "driver/pipeline.h"

namespace vavuriv::cli {

// Warnings of one kind for one file beyond this many are counted in one closing line.
inline constexpr int kWarningCap = 20;

struct OutputFile {
  std::string path;
  bool written = false;
  std::string whyNot;  // when not written and the reason is known ("Permission denied")
};

// "fragment 2 of 5: north.raw, 120 buses, 0.4 s" (or "..., could not be read, ...").
std::string progressLine(const FragmentOutcome& fragment, std::size_t busCount, std::size_t fragmentCount,
                         double seconds);

// The files a conversion set out to write, in order: each fragment read, the combined
// case, the bus-number table.
std::vector<OutputFile> conversionOutputs(const ConversionResult& r);

// For standard error, the files that could not be read or written, with the reason where
// it is known: "vavuriv: could not read NAME: No such file or directory", then
// "vavuriv: could not write PATH: Permission denied". `files`: as for summaryText.
std::vector<std::string> failureLines(const ConversionResult& r, const std::vector<OutputFile>& files);

// The warnings for standard error, one per line, fragment by fragment:
// - once, where the new bus numbers pass 999997, the largest bus number PSS/E accepts;
// - per record family, the references to buses that are not in the fragment (they keep
//   their original numbers);
// - "WARNING:" for each such number that falls among the new numbers of this run, since
//   it now names another bus;
// - each bus number that another bus record of the fragment already carries.
// The last two are capped per file at kWarningCap, with one line for the rest.
// Expects the original bus numbers to have been kept (keepOriginalNames) to name the
// buses concerned; without them the lines say less.
std::vector<std::string> warningLines(const ConversionResult& r);

// The closing summary for standard output: fragments converted and failed (with the
// reason where it is known), new bus numbers, records per family of the combined case,
// files written and not written (with the reason), and what was not carried over.
// `files`: conversionOutputs and any further file written.
std::string summaryText(const ConversionResult& r, const std::vector<OutputFile>& files);

// The name map: a CSV line per bus record of every fragment read (original names kept).
std::string nameMapText(const ConversionResult& r);

// A CSV field in double quotes, inner double quotes doubled.
std::string quotedCsvField(std::string_view text);

}  // namespace vavuriv::cli
