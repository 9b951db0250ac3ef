// OPF data for every generator: an OPF generator record and a six-point linear heat
// curve, flat for equivalent generators, otherwise from a template of the generator's
// size class chosen at random and stretched over the generator's output range.
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "opf/bus_index.h"
#include "opf/opf.h"

namespace vavuriv {

namespace {

// Size classes of 200 MW each: round(pt / 200) + 1 for 0..6, and 7 for anything else
// (above, negative, or not a number at all).
int sizeClassOf(double pt) {
  const double k = std::round(pt / 200.0);
  if (!(k >= 0.0 && k <= 6.0)) return 7;
  return static_cast<int>(k) + 1;
}

std::string typeLetter(int typeNumber) {
  switch (typeNumber) {
    case 1: return "g";
    case 2: return "o";
    case 3: return "c";
    case 4: return "n";
    case 5: return "b";
    case 6: return "t";
    case 7: return "o";
    default: return "";
  }
}

bool isEquivalent(const std::string& id) {
  return id.find("99") != std::string::npos || id.find("EQ") != std::string::npos;
}

// The templates of each size class, in table order.
class TemplatesByClass {
 public:
  explicit TemplatesByClass(std::span<const GenCostCurve> templates) : templates_(templates) {
    for (std::size_t k = 0; k < templates.size(); ++k) positions_[templates[k].sizeClass].push_back(k);
  }
  // One of the templates of a size class, chosen with one draw of rand; null, without a
  // draw, when the class has none.
  const GenCostCurve* draw(int sizeClass) const {
    const auto found = positions_.find(sizeClass);
    if (found == positions_.end()) return nullptr;
    const std::vector<std::size_t>& of = found->second;
    return &templates_[of[static_cast<std::size_t>(std::rand()) % of.size()]];
  }

 private:
  std::span<const GenCostCurve> templates_;
  std::unordered_map<int, std::vector<std::size_t>> positions_;
};

// The records of a generator before its heat curve: what every generator has.
void startRecords(const Generator& g, const Bus* bus, PSLFOPFGen& gen, PSLFOPFCostCurve& curve) {
  gen.bus = curve.bus = g.i;
  gen.name = curve.name = g.id;
  gen.id = curve.id = g.id;
  gen.kv = curve.kv = bus != nullptr ? bus->baskv : 0.0;
  gen.unitFactor = 1.0;
  gen.pmax = g.pt;
  gen.pmin = g.pb;
  gen.blankText = " ";
  gen.lastFlag = 1;
  curve.mw1 = g.pb;
}

// An equivalent generator: no heat, and every point but the first at the maximum.
void flatRecords(const Generator& g, PSLFOPFGen& gen, PSLFOPFCostCurve& curve) {
  gen.kindCode = "EQ";
  gen.typeCode = "NO";
  curve.heat1 = 0.0;
  for (std::size_t p = 1; p < kCurveMw.size(); ++p) {
    curve.*kCurveMw[p] = g.pt;
    curve.*kCurveHeat[p] = 0.0;
  }
}

// Sums and products in the order written: where the first operand is not a number, it
// is the result. The processor gives either operand of two NaNs, depending on the order
// the compiler chose; so the sign of a NaN that reaches the file ("nan" or "-nan")
// follows the formulas as written, whatever the compiler does.
double plus(double a, double b) { return std::isnan(a) ? a : a + b; }
double times(double a, double b) { return std::isnan(a) ? a : a * b; }

// `start` plus the numbered fields, added in order from the first.
template <class R, std::size_t N>
double sumOf(const R& r, double start, const std::array<double R::*, N>& fields) {
  for (double R::*f : fields) start = plus(start, r.*f);
  return start;
}

// A generator given template `t`: the template's segments stretched over the range from
// pb to pt, their heat scaled by pt / refCapacity and the scale factor; a template
// without widths gives a curve flat at the maximum.
void recordsFromTemplate(const Generator& g, const GenCostCurve& t, PSLFOPFGen& gen, PSLFOPFCostCurve& curve) {
  gen.kindCode = "T";
  gen.typeCode = typeLetter(t.typeNumber);
  gen.curveFlag = 1;
  gen.scaleFactor = t.scaleFactor;
  gen.totalHeat = sumOf(t, t.baseHeat, kSegmentIncrements);
  gen.tableFlag = 1;

  const double w = sumOf(t, 0.0, kSegmentWidths);
  const double r = g.pt / t.refCapacity;
  curve.heat1 = times(times(t.baseHeat, r), t.scaleFactor);
  if (w != 0.0) {
    const double s = (g.pt - g.pb) / w;
    for (std::size_t m = 0; m < kSegmentWidths.size(); ++m) {
      curve.*kCurveMw[m + 1] = plus(times(t.*kSegmentWidths[m], s), curve.*kCurveMw[m]);
      curve.*kCurveHeat[m + 1] = plus(times(times(t.*kSegmentIncrements[m], r), t.scaleFactor), curve.*kCurveHeat[m]);
    }
  } else {
    for (std::size_t p = 1; p < kCurveMw.size(); ++p) {
      curve.*kCurveMw[p] = g.pt;
      curve.*kCurveHeat[p] = curve.heat1;
    }
  }
}

}  // namespace

OpfGenerationSummary generateOpfData(std::span<const Bus> buses, std::span<const Generator> generators,
                                     std::span<const GenCostCurve> templates, std::vector<PSLFOPFGen>& opfGenerators,
                                     std::vector<PSLFOPFCostCurve>& costCurves, Reporter& reporter) {
  OpfGenerationSummary summary;
  const BusIndex busIndex(buses);
  const TemplatesByClass byClass(templates);
  for (const Generator& g : generators) {
    PSLFOPFGen gen{};
    PSLFOPFCostCurve curve{};
    const Bus* bus = busIndex.find(g.i);
    if (bus == nullptr) {
      ++summary.busNotInCase;
      reporter.note(NoteKind::generatorBusNotInCase, "The generator at bus " + std::to_string(g.i) + " with id " +
                                                         g.id + " names a bus that is not in the case; its kv is 0.0");
    }
    startRecords(g, bus, gen, curve);
    if (isEquivalent(g.id)) {
      ++summary.equivalent;
      flatRecords(g, gen, curve);
    } else {
      const int sizeClass = sizeClassOf(g.pt);
      const GenCostCurve* t = byClass.draw(sizeClass);
      if (t == nullptr) {
        ++summary.withoutTemplate;
        reporter.note(NoteKind::generatorWithoutTemplate,
                      "No cost-curve template of size class " + std::to_string(sizeClass) + " for the generator at bus " +
                          std::to_string(g.i) + " with id " + g.id + "; it gets no OPF data");
        continue;
      }
      ++summary.fromTemplates;
      recordsFromTemplate(g, *t, gen, curve);
    }
    opfGenerators.push_back(std::move(gen));
    costCurves.push_back(std::move(curve));
  }
  reporter.finishNotes();
  return summary;
}

}  // namespace vavuriv
