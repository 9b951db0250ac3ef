// What a host of the conversion decides and writes beside the pipeline's own outputs:
// whether --strict fails the run, and the name map.
#pragma once
#include <vector>
#include <utility>
#include <string>
#include <string_view>

#include "driver/pipeline.h"

namespace vavuriv {

// What joining did, counted over the fragments read: boundary buses defined in more than
// one fragment, references resolved across fragments, references to buses of no
// fragment, and elements the combined case holds once.
struct JoinTotals {
  std::size_t boundaryBuses = 0;
  std::size_t resolved = 0;
  std::size_t unresolved = 0;
  std::size_t merged = 0;
};
JoinTotals joinTotals(const ConversionResult& r);

// The records of the combined case per family, as the summaries count them: in the
// output version's sections (a version 33 output counts its switching devices with the
// branches, as it writes them), the complete form's families only in the complete form.
std::vector<std::pair<Family, std::size_t>> combinedRecordCounts(const ConversionResult& r);

// Whether a run with --strict fails: a reference names a bus of no fragment, joined
// fragments conflict, or a fragment is a change case.
bool strictFailure(const ConversionResult& r);

// The name map: a CSV line per bus record of every fragment read (original names kept);
// anonymised, a line per name replaced, the bus names first in each fragment.
std::string nameMapText(const ConversionResult& r);

// A CSV field in double quotes, inner double quotes doubled.
std::string quotedCsvField(std::string_view text);

}  // namespace vavuriv
