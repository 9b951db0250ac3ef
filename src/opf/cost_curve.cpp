// The generator cost-curve templates: a comma-separated file of one header line and
// rows of 19 fields, read up to the first empty line or the end of the file. A row whose
// values cannot make a heat curve is refused with a warning and never becomes a template.
#include <array>
#include <cctype>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "opf/opf.h"
#include "util/file_io.h"
#include "util/lines.h"
#include "util/numbers.h"

namespace vavuriv {

namespace {

// One column of a row: its name in warnings, the template member it goes into, an
// integer (read as atoi reads) or a real (as atof reads).
struct CostColumn {
  std::string_view name;
  int GenCostCurve::*ip = nullptr;
  double GenCostCurve::*dp = nullptr;
};
constexpr CostColumn integer(std::string_view name, int GenCostCurve::*m) { return {name, m, nullptr}; }
constexpr CostColumn real(std::string_view name, double GenCostCurve::*m) { return {name, nullptr, m}; }

// The columns in file order.
constexpr auto kCostCurveColumns = std::to_array<CostColumn>({
    integer("curve label", &GenCostCurve::curveLabel),
    real("reference capacity", &GenCostCurve::refCapacity),
    real("auxiliary value A", &GenCostCurve::auxValueA),
    integer("type number", &GenCostCurve::typeNumber),
    integer("size class", &GenCostCurve::sizeClass),
    integer("auxiliary code", &GenCostCurve::auxCode),
    real("scale factor", &GenCostCurve::scaleFactor),
    real("auxiliary value B", &GenCostCurve::auxValueB),
    real("base heat", &GenCostCurve::baseHeat),
    real("width 1", &GenCostCurve::width1), real("increment 1", &GenCostCurve::incr1),
    real("width 2", &GenCostCurve::width2), real("increment 2", &GenCostCurve::incr2),
    real("width 3", &GenCostCurve::width3), real("increment 3", &GenCostCurve::incr3),
    real("width 4", &GenCostCurve::width4), real("increment 4", &GenCostCurve::incr4),
    real("width 5", &GenCostCurve::width5), real("increment 5", &GenCostCurve::incr5),
});
constexpr std::size_t kRefCapacityColumn = 1;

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

// A field as the warnings show it: its text without the blanks around it, or "empty".
std::string shown(std::span<const std::string> fields, std::size_t k) {
  const std::string_view text = k < fields.size() ? std::string_view(fields[k]) : std::string_view();
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return "empty";
  return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

// Why a row cannot be a template (a heat curve from it would not be finite): a reference
// capacity that is not a positive finite number, or a real value that is not finite.
// Empty when it can.
std::string whyRefused(const GenCostCurve& r, std::span<const std::string> fields) {
  if (!(std::isfinite(r.refCapacity) && r.refCapacity > 0.0))
    return "its reference capacity is " + shown(fields, kRefCapacityColumn);
  for (std::size_t k = 0; k < kCostCurveColumns.size(); ++k) {
    const CostColumn& c = kCostCurveColumns[k];
    if (c.dp != nullptr && !std::isfinite(r.*c.dp)) return "its " + std::string(c.name) + " is " + shown(fields, k);
  }
  return {};
}

}  // namespace

bool beginsWithCostCurveHeader(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string_view line = text.substr(0, text.find('\n'));
  std::string_view header = kCostCurveHeader;
  const auto trimmed = [](std::string_view field) {
    const std::size_t first = field.find_first_not_of(" \t\r");
    return first == std::string_view::npos ? std::string_view()
                                           : field.substr(first, field.find_last_not_of(" \t\r") - first + 1);
  };
  for (;;) {
    const std::size_t comma = line.find(','), expectedComma = header.find(',');
    const std::string_view field = trimmed(line.substr(0, comma)), expected = header.substr(0, expectedComma);
    if (field.size() != expected.size()) return false;
    for (std::size_t k = 0; k < field.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(field[k])) != std::tolower(static_cast<unsigned char>(expected[k])))
        return false;
    if ((comma == std::string_view::npos) != (expectedComma == std::string_view::npos)) return false;
    if (comma == std::string_view::npos) return true;
    line.remove_prefix(comma + 1);
    header.remove_prefix(expectedComma + 1);
  }
}

std::size_t readCostCurveText(std::string_view text, std::string_view filename, std::vector<GenCostCurve>& templates,
                              Reporter& reporter) {
  Lines lines(text);
  std::string_view line;
  // The header line, whatever it holds; a file that ends within it has no rows.
  if (!lines.next(line) || !lines.ended()) return 0;
  std::vector<std::string> fields;
  std::size_t rows = 0;
  while (lines.next(line) && !line.empty()) {
    ++rows;
    fields.clear();
    boost::algorithm::split(fields, line, boost::algorithm::is_any_of(","));
    if (fields.size() < kCostCurveColumns.size()) {
      reporter.warn(WarningKind::shortCostCurveRow, filename, lines.number(),
                    "cost-curve row of " + std::to_string(fields.size()) + " fields; its missing fields read as 0");
    }
    const GenCostCurve row = costCurveFromFields(fields);
    if (const std::string why = whyRefused(row, fields); !why.empty()) {
      reporter.warn(WarningKind::refusedCostCurveRow, filename, lines.number(),
                    "cost-curve row refused: " + why + "; it is never chosen");
      continue;
    }
    templates.push_back(row);
  }
  reporter.finishFile(filename);
  return rows;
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
