// OPF data for every generator: an OPF generator record and a six-point linear heat
// curve, flat for equivalent generators, otherwise from a template of the generator's
// size class chosen at random and stretched over the generator's output range.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "case/velt.h"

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

}  // namespace

VELT::OpfGenerationSummary VELT::GenerateOPFData() {
  OpfGenerationSummary summary;
  const auto busIndex = firstBusByNumber();
  // Templates of each size class, in table order.
  std::unordered_map<int, std::vector<std::size_t>> candidates;
  for (std::size_t k = 0; k < vpGenCostCurve.size(); ++k) candidates[vpGenCostCurve[k].sizeClass].push_back(k);

  for (const Generator& g : vpGenerator) {
    PSLFOPFGen gen{};
    PSLFOPFCostCurve curve{};
    gen.bus = curve.bus = g.i;
    gen.name = curve.name = g.id;
    gen.id = curve.id = g.id;
    const auto bus = busIndex.find(g.i);
    if (bus == busIndex.end()) {
      ++summary.busNotInCase;
      reporter().message("The generator at bus " + std::to_string(g.i) + " with id " + g.id +
                         " names a bus that is not in the case; its kv is 0.0");
      gen.kv = curve.kv = 0.0;
    } else {
      gen.kv = curve.kv = vpBus[bus->second].baskv;
    }
    gen.unitFactor = 1.0;
    gen.pmax = g.pt;
    gen.pmin = g.pb;
    gen.blankText = " ";
    gen.lastFlag = 1;
    curve.mw1 = g.pb;

    if (isEquivalent(g.id)) {
      ++summary.equivalent;
      gen.kindCode = "EQ";
      gen.typeCode = "NO";
      curve.heat1 = 0.0;
      curve.mw2 = curve.mw3 = curve.mw4 = curve.mw5 = curve.mw6 = g.pt;
      curve.heat2 = curve.heat3 = curve.heat4 = curve.heat5 = curve.heat6 = 0.0;
    } else {
      const int sizeClass = sizeClassOf(g.pt);
      const auto found = candidates.find(sizeClass);
      if (found == candidates.end()) {
        // No template to choose from: no OPF records, and no random number drawn.
        ++summary.withoutTemplate;
        reporter().message("No cost-curve template of size class " + std::to_string(sizeClass) +
                           " for the generator at bus " + std::to_string(g.i) + " with id " + g.id +
                           "; it gets no OPF data");
        continue;
      }
      ++summary.fromTemplates;
      const std::vector<std::size_t>& of = found->second;
      const GenCostCurve& t = vpGenCostCurve[of[static_cast<std::size_t>(std::rand()) % of.size()]];
      gen.kindCode = "T";
      gen.typeCode = typeLetter(t.typeNumber);
      gen.curveFlag = 1;
      gen.scaleFactor = t.scaleFactor;
      gen.totalHeat = t.baseHeat + t.incr1 + t.incr2 + t.incr3 + t.incr4 + t.incr5;
      gen.tableFlag = 1;

      const double widths[5] = {t.width1, t.width2, t.width3, t.width4, t.width5};
      const double increments[5] = {t.incr1, t.incr2, t.incr3, t.incr4, t.incr5};
      double* mw[6] = {&curve.mw1, &curve.mw2, &curve.mw3, &curve.mw4, &curve.mw5, &curve.mw6};
      double* heat[6] = {&curve.heat1, &curve.heat2, &curve.heat3, &curve.heat4, &curve.heat5, &curve.heat6};
      const double w = t.width1 + t.width2 + t.width3 + t.width4 + t.width5;
      const double r = g.pt / t.refCapacity;
      curve.heat1 = (t.baseHeat * r) * t.scaleFactor;
      if (w != 0.0) {
        const double s = (g.pt - g.pb) / w;
        for (int m = 0; m < 5; ++m) {
          *mw[m + 1] = (widths[m] * s) + *mw[m];
          *heat[m + 1] = ((increments[m] * r) * t.scaleFactor) + *heat[m];
        }
      } else {
        for (int m = 1; m < 6; ++m) {
          *mw[m] = g.pt;
          *heat[m] = curve.heat1;
        }
      }
    }
    vpPSLFOPFGen.push_back(std::move(gen));
    vpPSLFOPFCostCurve.push_back(std::move(curve));
  }
  return summary;
}

}  // namespace vavuriv
