#include "driver/json_summary.h"

namespace vavuriv {

std::string conversionJson(const ConversionResult& result, int exitStatus) {
  (void)result;
  return "{\"schema_version\": 1, \"exit_status\": " + std::to_string(exitStatus) + "}";
}

}  // namespace vavuriv
