// Generator records: the machine's bus and its regulated bus move to the new numbering;
// columns 21 to 28 (second to fourth owners, WMOD, WPF) are not carried over.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using G = Column<Generator>;
constexpr std::array<G, 20> kGeneratorColumns{{
    busNumber(&Generator::i),
    text(&Generator::id, "1"),
    real(&Generator::pg, 0.0),
    real(&Generator::qg, 0.0),
    real(&Generator::qt, 9999.0),
    real(&Generator::qb, -9999.0),
    real(&Generator::vs, 1.0),
    busNumber(&Generator::ireg, Conv::busUnlessZero),
    real(&Generator::mbase, 0.0, Default::caseSbase),
    real(&Generator::zr, 0.0),
    real(&Generator::zx, 1.0),
    real(&Generator::rt, 0.0),
    real(&Generator::xt, 0.0),
    real(&Generator::gtap, 1.0),
    integer(&Generator::stat, 1),
    real(&Generator::rmpct, 100.0),
    real(&Generator::pt, 9999.0),
    real(&Generator::pb, -9999.0),
    integer(&Generator::o1, 1, Default::busOwner),
    real(&Generator::f1, 1.0),
}};

// Field positions (from 0) of the columns that are dropped but worth a count.
constexpr std::size_t kO2 = 20, kWmod = 26, kWpf = 27;

}  // namespace

void VELT::takeGenerator(const FieldList& f) {
  Generator r{};
  RowContext ctx{*this, Family::generator, f.empty() ? 0 : toInt(f.cstr(0))};
  readColumns<Generator>(r, kGeneratorColumns, f, ctx);
  const bool secondOwner = f.size() > kO2 && toInt(f.cstr(kO2)) != 0;
  const bool wind = (f.size() > kWmod && toInt(f.cstr(kWmod)) != 0) ||
                    (f.size() > kWpf && toDouble(f.cstr(kWpf)) != 1.0);
  if (secondOwner || wind) ++readStats_.droppedGenerators;
  vpGenerator.push_back(std::move(r));
}

void VELT::readRawGeneratorData(std::string line) { takeGenerator(scan(line)); }

void writeGenerator(LineWriter& w, const Generator& r) { writeRecord(w, r, kGeneratorColumns); }

}  // namespace vavuriv
