// The OPF operation of the hosts (`vavuriv opf`, the C++ interface): a case and its
// cost-curve templates read, every generator given its OPF data, the PSLF OPF data file
// written. Unlike VELT's operations, which number the buses anew from setIBeginBus, it
// keeps the case's own bus numbers unless a first bus is given, and it refuses a
// template file that is not one (or holds no template) before anything is written.
#pragma once
#include <functional>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "opf/opf.h"
#include "util/file_io.h"
#include "util/report.h"

namespace vavuriv {

struct OpfJob {
  std::string casePath;
  std::string costs;   // the cost-curve template file
  int firstBus = 0;    // 0: the case's own bus numbers; else the buses numbered from it
  std::optional<unsigned> seed;  // the C library's generator seeded first (empty: as it is)
  std::string output;  // empty: the case's stem + ".opf" in the current directory
  WriteOptions writing;
  // Called while the case is read: bytes done and the total (RawReader::setProgress).
  std::function<void(std::size_t done, std::size_t total)> readProgress;
};

struct OpfRun {
  std::string output;  // the file (the default one when none was given)
  // Why nothing was done (a folder locked, an output that may not be replaced, a
  // template file that is not one, a case that cannot be read), as a message without
  // the host's prefix; empty: the generators were given their data.
  std::string failure;
  int firstBus = 0;  // as asked: 0, the case's own numbers
  std::vector<GenCostCurve> templates;
  std::size_t generators = 0;
  OpfGenerationSummary generation;
  bool written = false;
  std::string writeFailure;  // why the file was not written, after the generators were given data

  // 0 when the file was written and no generator was left out, else 1.
  int exitStatus() const { return failure.empty() && written && generation.withoutTemplate == 0 ? 0 : 1; }
};

// Runs the operation; its warnings and messages go to `reporter`. Never throws. The output
// never replaces the case or the template file, and holds the lock of its folder while
// it is written.
OpfRun runOpf(const OpfJob& job, Reporter& reporter);

}  // namespace vavuriv
