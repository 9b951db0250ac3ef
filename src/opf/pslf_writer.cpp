// The PSLF OPF data file: tab-separated keyword and record lines. Buses, loads,
// branches and transformers are named by number, by the name and base voltage of their
// buses and by their identifiers; texts go between double quotes without the single
// quotes they are held with.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "opf/bus_index.h"
#include "opf/opf.h"
#include "util/file_io.h"
#include "util/line_writer.h"

namespace vavuriv {

namespace {

constexpr std::string_view kColon = ":";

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

// A bus as a record names it: number, name, base voltage.
void busFields(LineWriter& w, int number, std::string_view name, double baskv) {
  w.field(number);
  quoted(w, name);
  w.field(baskv);
}

// The buses that loads, branches and transformers name, looked up in the case. A bus
// that is not in the case is written with an empty name and 0.0, and a message names
// the element.
class ElementBuses {
 public:
  ElementBuses(std::span<const Bus> buses, Reporter& reporter) : index_(buses), reporter_(reporter) {}

  // Bus `number` of the `element` at bus `elementBus` with identifier `id`.
  void fields(LineWriter& w, int number, std::string_view element, int elementBus, std::string_view id) {
    const Bus* b = index_.find(number);
    if (b != nullptr) {
      busFields(w, number, b->name, b->baskv);
      return;
    }
    reporter_.note(NoteKind::elementBusNotInCase,
                   "PSLF OPF data: the " + std::string(element) + " at bus " + std::to_string(elementBus) +
                       " with id " + std::string(id) + " names bus " + std::to_string(number) +
                       ", which is not in the case; written with an empty name and kv 0.0");
    busFields(w, number, "", 0.0);
  }

 private:
  BusIndex index_;
  Reporter& reporter_;
};

// ---- one writer per section, each with its keyword line ----

void writeTitle(LineWriter& w) {
  w.line("# OPF data Fri May 26 11:11:11 2017");
  w.line(" ");
}

void writeBuses(LineWriter& w, std::span<const Bus> buses) {
  w.line("bus");
  for (const Bus& b : buses) {
    busFields(w, b.i, b.name, b.baskv);
    w.field(kColon);
    w.field(1);
    w.endLine();
  }
}

// The numbers of a generator line between its curve flag and its table flag.
constexpr std::array<double PSLFOPFGen::*, 8> kGeneratorNumbers = {
    &PSLFOPFGen::scaleFactor, &PSLFOPFGen::unitFactor, &PSLFOPFGen::reservedA, &PSLFOPFGen::reservedB,
    &PSLFOPFGen::reservedC,   &PSLFOPFGen::totalHeat,  &PSLFOPFGen::pmax,      &PSLFOPFGen::pmin};

void writeGenerators(LineWriter& w, std::span<const PSLFOPFGen> generators) {
  w.line("generator");
  for (const PSLFOPFGen& g : generators) {
    busFields(w, g.bus, g.name, g.kv);
    quoted(w, g.id);
    w.field(kColon);
    inQuotes(w, g.kindCode);
    inQuotes(w, g.typeCode);
    w.field(g.curveFlag);
    for (double PSLFOPFGen::*v : kGeneratorNumbers) w.field(g.*v);
    w.field(g.tableFlag);
    inQuotes(w, g.blankText, "\" ");
    w.field(g.lastFlag);
    w.endLine();
  }
}

void writeHeatCurves(LineWriter& w, std::span<const PSLFOPFCostCurve> curves) {
  w.line("linear incremental heat curve");
  for (const PSLFOPFCostCurve& c : curves) {
    busFields(w, c.bus, c.name, c.kv);
    quoted(w, c.id, "\":");  // the colon follows the id directly on this line
    for (std::size_t p = 0; p < kCurveMw.size(); ++p) {
      w.field(c.*kCurveMw[p]);
      w.field(c.*kCurveHeat[p]);
    }
    w.endLine();
  }
}

void writeLoads(LineWriter& w, std::span<const Load> loads, ElementBuses& buses) {
  w.line("load");
  for (const Load& l : loads) {
    buses.fields(w, l.i, "load", l.i, l.id);
    quoted(w, l.id);
    w.field(kColon);
    w.field(1);
    w.endLine();
  }
}

void writeBranches(LineWriter& w, std::span<const Branch> branches, ElementBuses& buses) {
  w.line("branch");
  for (const Branch& b : branches) {
    buses.fields(w, b.i, "branch", b.i, b.ckt);
    buses.fields(w, b.j, "branch", b.i, b.ckt);
    quoted(w, b.ckt);
    w.field(1);
    w.field(kColon);
    w.field(1);
    w.field(0);
    w.field(1000.0);
    w.endLine();
  }
}

void writeXfmrs(LineWriter& w, std::span<const std::shared_ptr<Xfmr>> xfmrs, ElementBuses& buses) {
  w.line("transformer");
  for (const auto& x : xfmrs) {
    buses.fields(w, x->i, "transformer", x->i, x->ckt);
    buses.fields(w, x->j, "transformer", x->i, x->ckt);
    if (x->threeWinding()) buses.fields(w, x->k, "transformer", x->i, x->ckt);
    quoted(w, x->ckt);
    w.field(kColon);
    w.field(1);
    w.field(0);
    w.field(1000.0);
    w.field(1);
    w.endLine();
  }
}

}  // namespace

TextBuffer formatPslfOpfData(const PslfOpfInput& input, Reporter& reporter) {
  LineWriter w("\t");
  w.reserve(4096 + (input.buses.size() + input.loads.size()) * 48 +
            (input.branches.size() + input.xfmrs.size()) * 120 + input.generators.size() * 400);
  ElementBuses elementBuses(input.buses, reporter);
  writeTitle(w);
  writeBuses(w, input.buses);
  writeGenerators(w, input.generators);
  writeHeatCurves(w, input.costCurves);
  w.line("cubic heat curve");  // a section without records
  writeLoads(w, input.loads, elementBuses);
  w.line("svd");  // a section without records
  writeBranches(w, input.branches, elementBuses);
  writeXfmrs(w, input.xfmrs, elementBuses);
  w.line("end");
  reporter.finishNotes();
  return w.take();
}

bool writePslfOpfData(const std::string& filename, const PslfOpfInput& input, Reporter& reporter) {
  return writeFileAtomically(filename, formatPslfOpfData(input, reporter).view());
}

}  // namespace vavuriv
