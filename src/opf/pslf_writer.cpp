// The PSLF OPF data file: tab-separated keyword and record lines. Buses, loads,
// branches and transformers are named by number, by the name and base voltage of their
// buses and by their identifiers; texts go between double quotes without the single
// quotes they are held with.
#include <string>
#include <string_view>

#include "case/velt.h"
#include "util/file_io.h"
#include "util/line_writer.h"

namespace vavuriv {

namespace {

// The text without its first two single quotes (the enclosing ones of a held text);
// a text with fewer loses those it has.
std::string withoutQuotes(std::string_view text) {
  std::string s(text);
  for (int k = 0; k < 2; ++k) {
    const std::size_t q = s.find('\'');
    if (q == std::string::npos) break;
    s.erase(q, 1);
  }
  return s;
}

// A field of text between double quotes: `before` and `after` stand inside the field
// around the text.
void inQuotes(LineWriter& w, std::string_view text, std::string_view before = "\"", std::string_view after = "\"") {
  w.beginField();
  w.append(before);
  w.append(text);
  w.append(after);
}

// A held text, cleaned of its enclosing single quotes, between double quotes.
void quoted(LineWriter& w, std::string_view text, std::string_view after = "\"") {
  inQuotes(w, withoutQuotes(text), "\"", after);
}

struct BusView {
  std::string_view name;
  double baskv;
};

}  // namespace

TextBuffer VELT::pslfGenCostText() const {
  const auto busIndex = firstBusByNumber();
  // The name and base voltage of a bus; a bus that is not in the case has an empty name
  // and 0.0, and a message names the element.
  const auto bus = [&](int number, std::string_view element, int elementBus, std::string_view id) -> BusView {
    const auto it = busIndex.find(number);
    if (it != busIndex.end()) return {vpBus[it->second].name, vpBus[it->second].baskv};
    reporter().message("PSLF OPF data: the " + std::string(element) + " at bus " + std::to_string(elementBus) +
                       " with id " + std::string(id) + " names bus " + std::to_string(number) +
                       ", which is not in the case; written with an empty name and kv 0.0");
    return {"", 0.0};
  };
  const auto busFields = [&](LineWriter& w, int number, const BusView& b) {
    w.field(number);
    quoted(w, b.name);
    w.field(b.baskv);
  };

  LineWriter w("\t");
  w.reserve(4096 + (vpBus.size() + vpLoad.size()) * 48 + (vpBranch.size() + vpXfmr.size()) * 120 +
                vpPSLFOPFGen.size() * 400);
  w.line("# OPF data Fri May 26 11:11:11 2017");
  w.line(" ");

  w.line("bus");
  for (const Bus& b : vpBus) {
    busFields(w, b.i, {b.name, b.baskv});
    w.field(std::string_view(":"));
    w.field(1);
    w.endLine();
  }

  w.line("generator");
  for (const PSLFOPFGen& g : vpPSLFOPFGen) {
    busFields(w, g.bus, {g.name, g.kv});
    quoted(w, g.id);
    w.field(std::string_view(":"));
    inQuotes(w, g.kindCode);
    inQuotes(w, g.typeCode);
    w.field(g.curveFlag);
    for (double v : {g.scaleFactor, g.unitFactor, g.reservedA, g.reservedB, g.reservedC, g.totalHeat, g.pmax, g.pmin})
      w.field(v);
    w.field(g.tableFlag);
    inQuotes(w, g.blankText, "\" ");
    w.field(g.lastFlag);
    w.endLine();
  }

  w.line("linear incremental heat curve");
  for (const PSLFOPFCostCurve& c : vpPSLFOPFCostCurve) {
    busFields(w, c.bus, {c.name, c.kv});
    quoted(w, c.id, "\":");  // the colon follows the id directly on this line
    for (double v : {c.mw1, c.heat1, c.mw2, c.heat2, c.mw3, c.heat3, c.mw4, c.heat4, c.mw5, c.heat5, c.mw6, c.heat6})
      w.field(v);
    w.endLine();
  }

  w.line("cubic heat curve");

  w.line("load");
  for (const Load& l : vpLoad) {
    busFields(w, l.i, bus(l.i, "load", l.i, l.id));
    quoted(w, l.id);
    w.field(std::string_view(":"));
    w.field(1);
    w.endLine();
  }

  w.line("svd");

  w.line("branch");
  for (const Branch& b : vpBranch) {
    busFields(w, b.i, bus(b.i, "branch", b.i, b.ckt));
    busFields(w, b.j, bus(b.j, "branch", b.i, b.ckt));
    quoted(w, b.ckt);
    w.field(1);
    w.field(std::string_view(":"));
    w.field(1);
    w.field(0);
    w.field(1000.0);
    w.endLine();
  }

  w.line("transformer");
  for (const auto& x : vpXfmr) {
    busFields(w, x->i, bus(x->i, "transformer", x->i, x->ckt));
    busFields(w, x->j, bus(x->j, "transformer", x->i, x->ckt));
    if (x->k != 0) busFields(w, x->k, bus(x->k, "transformer", x->i, x->ckt));
    quoted(w, x->ckt);
    w.field(std::string_view(":"));
    w.field(1);
    w.field(0);
    w.field(1000.0);
    w.field(1);
    w.endLine();
  }

  w.line("end");
  return w.take();
}

std::string VELT::formatPSLFGenCost() const { return std::string(pslfGenCostText().view()); }

bool VELT::printPSLFGenCost(std::string filename) const {
  return writeFileAtomically(filename, pslfGenCostText().view());
}

}  // namespace vavuriv
