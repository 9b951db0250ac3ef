// The OPF operations on plain records: reading the generator cost-curve templates,
// making an OPF generator record and a six-point heat curve for every generator, and
// writing the PSLF OPF data file. What they have to say goes to the Reporter given; the
// messages of one kind that concern a record each are capped (Reporter::note).
#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "opf/opf_records.h"
#include "raw/branch.h"
#include "raw/case_identity_bus.h"
#include "raw/generator.h"
#include "raw/load_shunt.h"
#include "raw/transformer.h"
#include "util/report.h"
#include "util/text_buffer.h"

namespace vavuriv {

// ---- the cost-curve templates ----
// A comma-separated file: one header line, whatever it holds, then one template per row
// of 19 fields up to the first empty line or the end of the file. Fields are split at
// every comma (no quotes, no escapes); a field a row lacks reads as 0, with a warning.
// A row whose reference capacity is not a positive finite number, or one of whose real
// values is not finite, is refused with a warning naming its file and line: it is not
// appended, so it is never chosen and draws no random number.

// Appends the templates of a file. Returns false, after the message "Failed to open
// generator cost curve files: " and the name, when it cannot be read.
// `why` tells why a file could not be read.
bool readCostCurveFile(const std::string& filename, std::vector<GenCostCurve>& templates, Reporter& reporter,
                       std::error_code& why);
// The same for the text of a file already in memory; `filename` names it in warnings.
// Returns the count of data rows it read, those refused included.
std::size_t readCostCurveText(std::string_view text, std::string_view filename, std::vector<GenCostCurve>& templates,
                              Reporter& reporter);

// The header line of a template file, as examples/cost_curves.csv has it.
inline constexpr std::string_view kCostCurveHeader =
    "curveLabel,refCapacity,auxValueA,typeNumber,sizeClass,auxCode,scaleFactor,auxValueB,baseHeat,"
    "width1,incr1,width2,incr2,width3,incr3,width4,incr4,width5,incr5";
// Whether the first line of `text` is that header: the same names, in that order, in
// any case, with blanks around them, a byte-order mark before it and a CR after it.
bool beginsWithCostCurveHeader(std::string_view text);

// ---- the OPF records ----
struct OpfGenerationSummary {
  int fromTemplates = 0;
  int equivalent = 0;
  int withoutTemplate = 0;  // left out: no template of their size class
  int busNotInCase = 0;     // given kv 0.0
};

// Appends an OPF generator record and a heat curve for every generator, in generator
// order: flat for an equivalent generator (an id holding "99" or "EQ"), otherwise from a
// template of its size class (round(pt / 200) + 1 for 0 to 6, else 7) chosen with the C
// library's rand, one draw per such generator. A generator whose size class has no
// template gets no records and draws nothing. A generator at a bus that is not among
// `buses` has kv 0.0.
OpfGenerationSummary generateOpfData(std::span<const Bus> buses, std::span<const Generator> generators,
                                     std::span<const GenCostCurve> templates, std::vector<PSLFOPFGen>& opfGenerators,
                                     std::vector<PSLFOPFCostCurve>& costCurves, Reporter& reporter);

// ---- the PSLF OPF data file ----
// What the file is written from: the case's buses, loads, branches and transformers, and
// the OPF records of its generators.
struct PslfOpfInput {
  std::span<const Bus> buses;
  std::span<const PSLFOPFGen> generators;
  std::span<const PSLFOPFCostCurve> costCurves;
  std::span<const Load> loads;
  std::span<const Branch> branches;
  std::span<const std::shared_ptr<Xfmr>> xfmrs;
};

// The text of the file: tab-separated keyword and record lines. A load, branch or
// transformer names the buses it connects by number, name and base voltage; a bus that
// is not in the case has an empty name and 0.0, and a message names the element.
TextBuffer formatPslfOpfData(const PslfOpfInput& input, Reporter& reporter);
// Writes that text to a file (temporary name, then rename). Returns whether it was written.
bool writePslfOpfData(const std::string& filename, const PslfOpfInput& input, Reporter& reporter);

}  // namespace vavuriv
