// The exported C functions. Nothing escapes them: every failure inside ends as a
// message on standard output and the conversion's closing steps.
#include <cstdio>
#include <vector>

#include "driver/pipeline.h"
#include "driver/vavuriv.h"
#include "util/report.h"

extern "C" {

VAVURIV_API void VAVURIV_CALL mainFunc(const char* const* fileNames, int count, const char* outputDir) {
  try {
    std::vector<const char*> names;
    if (fileNames != nullptr && count > 0) names.assign(fileNames, fileNames + count);
    vavuriv::Reporter standardOutput(vavuriv::writeToStandardOutput);  // what the C interface promises
    vavuriv::ConversionOptions options;
    options.reporter = &standardOutput;
    options.keepRecords = false;  // nothing of the cases is looked at afterwards
    const vavuriv::ConversionResult result = vavuriv::runConversion(names, outputDir != nullptr ? outputDir : "", options);
    if (!result.refusal.empty()) standardOutput.message(result.refusal + "; nothing was written");
  } catch (...) {
    std::fputs("Unexpected failure during the conversion\n", stdout);
    std::fflush(stdout);
  }
}

VAVURIV_API int VAVURIV_CALL getConvertedFileCount(void) { return vavuriv::convertedFileCounter().load(); }

VAVURIV_API void VAVURIV_CALL cancelConversion(void) { vavuriv::conversionCancelFlag().store(true); }

}  // extern "C"
