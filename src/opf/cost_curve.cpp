// The generator cost-curve templates: a comma-separated file of one header line and
// rows of 19 fields, read up to the first empty line or the end of the file.
#include <array>
#include <span>
#include <string>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "opf/opf.h"
#include "util/file_io.h"
#include "util/lines.h"
#include "util/numbers.h"

namespace vavuriv {

namespace {

// One column of a row: the template member it goes into, an integer (read as atoi reads)
// or a real (as atof reads).
struct CostColumn {
  int GenCostCurve::*ip = nullptr;
  double GenCostCurve::*dp = nullptr;
};
constexpr CostColumn integer(int GenCostCurve::*m) { return {m, nullptr}; }
constexpr CostColumn real(double GenCostCurve::*m) { return {nullptr, m}; }

// The columns in file order.
constexpr auto kCostCurveColumns = std::to_array<CostColumn>({
    integer(&GenCostCurve::curveLabel),
    real(&GenCostCurve::refCapacity),
    real(&GenCostCurve::auxValueA),
    integer(&GenCostCurve::typeNumber),
    integer(&GenCostCurve::sizeClass),
    integer(&GenCostCurve::auxCode),
    real(&GenCostCurve::scaleFactor),
    real(&GenCostCurve::auxValueB),
    real(&GenCostCurve::baseHeat),
    real(&GenCostCurve::width1), real(&GenCostCurve::incr1),
    real(&GenCostCurve::width2), real(&GenCostCurve::incr2),
    real(&GenCostCurve::width3), real(&GenCostCurve::incr3),
    real(&GenCostCurve::width4), real(&GenCostCurve::incr4),
    real(&GenCostCurve::width5), real(&GenCostCurve::incr5),
});

// Field k goes into column k; a column beyond the row's last field reads as 0, and
// fields beyond the last column are ignored.
GenCostCurve costCurveFromFields(std::span<const std::string> fields) {
  GenCostCurve r{};
  for (std::size_t k = 0; k < kCostCurveColumns.size() && k < fields.size(); ++k) {
    const CostColumn& c = kCostCurveColumns[k];
    if (c.ip != nullptr) {
      r.*c.ip = toInt(fields[k].c_str());
    } else {
      r.*c.dp = toDouble(fields[k].c_str());
    }
  }
  return r;
}

}  // namespace

void readCostCurveText(std::string_view text, std::string_view filename, std::vector<GenCostCurve>& templates,
                       Reporter& reporter) {
  Lines lines(text);
  std::string_view line;
  // The header line, whatever it holds; a file that ends within it has no rows.
  if (!lines.next(line) || !lines.ended()) return;
  std::vector<std::string> fields;
  while (lines.next(line) && !line.empty()) {
    fields.clear();
    boost::algorithm::split(fields, line, boost::algorithm::is_any_of(","));
    if (fields.size() < kCostCurveColumns.size()) {
      reporter.warn(WarningKind::shortCostCurveRow, filename, lines.number(),
                    "cost-curve row of " + std::to_string(fields.size()) + " fields; its missing fields read as 0");
    }
    templates.push_back(costCurveFromFields(fields));
  }
  reporter.finishFile(filename);
}

bool readCostCurveFile(const std::string& filename, std::vector<GenCostCurve>& templates, Reporter& reporter,
                       std::error_code& why) {
  TextBuffer text;
  if (readWholeFile(filename, text, why) != OpenResult::ok) {
    reporter.message("Failed to open generator cost curve files: " + filename);
    return false;
  }
  readCostCurveText(text.view(), filename, templates, reporter);
  return true;
}

}  // namespace vavuriv
