// The generator cost-curve templates: a comma-separated file of one header line and
// rows of 19 fields, read up to the first empty line or the end of the file.
#include <string>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "case/velt.h"
#include "util/file_io.h"
#include "util/numbers.h"

namespace vavuriv {

namespace {

constexpr std::size_t kCostCurveFields = 19;

GenCostCurve costCurveFromFields(const std::vector<std::string>& f) {
  // A field the row does not have reads as 0.
  const auto i = [&](std::size_t k) { return k < f.size() ? toInt(f[k].c_str()) : 0; };
  const auto d = [&](std::size_t k) { return k < f.size() ? toDouble(f[k].c_str()) : 0.0; };
  GenCostCurve r{};
  r.curveLabel = i(0);
  r.refCapacity = d(1);
  r.auxValueA = d(2);
  r.typeNumber = i(3);
  r.sizeClass = i(4);
  r.auxCode = i(5);
  r.scaleFactor = d(6);
  r.auxValueB = d(7);
  r.baseHeat = d(8);
  r.width1 = d(9);
  r.incr1 = d(10);
  r.width2 = d(11);
  r.incr2 = d(12);
  r.width3 = d(13);
  r.incr3 = d(14);
  r.width4 = d(15);
  r.incr4 = d(16);
  r.width5 = d(17);
  r.incr5 = d(18);
  return r;
}

}  // namespace

void VELT::readGenCostCurve(std::string filename) {
  std::string text;
  if (readWholeFile(filename, text) != OpenResult::ok) {
    reporter().message("Failed to open generator cost curve files: " + filename);
    return;
  }
  std::string_view rest = text;
  long lineNumber = 0;
  // The next line without its line end; false at the end of the text. `ended` tells
  // whether the line had a line end.
  const auto nextLine = [&](std::string_view& line, bool& ended) {
    if (rest.empty()) return false;
    const std::size_t lf = rest.find('\n');
    ended = lf != std::string_view::npos;
    line = rest.substr(0, ended ? lf : rest.size());
    rest.remove_prefix(ended ? lf + 1 : rest.size());
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    return true;
  };

  std::string_view line;
  bool ended = false;
  // The header line, whatever it holds; a file that ends within it has no rows.
  if (!nextLine(line, ended) || !ended) return;
  std::vector<std::string> fields;
  while (nextLine(line, ended)) {
    if (line.empty()) break;
    fields.clear();
    boost::algorithm::split(fields, line, boost::algorithm::is_any_of(","));
    if (fields.size() < kCostCurveFields) {
      reporter().warn(WarningKind::shortCostCurveRow, filename, lineNumber,
                      "cost-curve row of " + std::to_string(fields.size()) +
                          " fields; its missing fields read as 0");
    }
    vpGenCostCurve.push_back(costCurveFromFields(fields));
    if (!ended) break;
  }
  reporter().finishFile(filename);
}

}  // namespace vavuriv
