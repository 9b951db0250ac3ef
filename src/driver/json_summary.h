// The summary of a run as one JSON document, for scripts: what the command line's text
// summary says, as data (the schema: docs/summary.schema.json).
#pragma once
#include <string>

#include "driver/pipeline.h"

namespace vavuriv {

// The document of a conversion that ended with `exitStatus` (0, 1 or 130).
std::string conversionJson(const ConversionResult& result, int exitStatus);

}  // namespace vavuriv
