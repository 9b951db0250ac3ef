// Switched shunt records: fixed columns, then a block for each (N, B) pair the line
// holds ((S, N, B) in version 35, S the block's status). The shunt's bus and its
// regulated bus move to the new numbering. Versions 30 and 31 have no ADJM or STAT;
// version 34 gives the regulated node after the eighth block, version 35 after SWREG,
// with the shunt's ID after its bus.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

using S = Column<SwitchedShunt>;
constexpr auto kSwitchedShuntColumns = tableOf(std::to_array<S>({
    busNumber("I", &SwitchedShunt::i, Role::ownBus),
    in(only(35), text("ID", &SwitchedShunt::id, "1", Role::identifier)),
    integer("MODSW", &SwitchedShunt::modsw, 1, Role::data),
    in(from(32), integer("ADJM", &SwitchedShunt::adjm, 0, Role::data)),
    in(between(32, 33), integer("STAT", &SwitchedShunt::stat, 1, Role::status)),
    in(from(34), integer("ST", &SwitchedShunt::stat, 1, Role::status)),
    real("VSWHI", &SwitchedShunt::vswhi, 1.0),
    real("VSWLO", &SwitchedShunt::vswlo, 1.0),
    in(upTo(33), busNumber("SWREM", &SwitchedShunt::swrem, Role::busReference, Conv::busUnlessZero)),
    in(from(34), busNumber("SWREG", &SwitchedShunt::swrem, Role::busReference, Conv::busUnlessZero)),
    in(only(35), integer("NREG", &SwitchedShunt::nreg, 0, Role::node)),
    real("RMPCT", &SwitchedShunt::rmpct, 100.0),
    text("RMIDNT", &SwitchedShunt::rmidnt, "", Role::nameReference),
    real("BINIT", &SwitchedShunt::binit, 0.0),
}));

// Version 34's node stands after the eighth block.
constexpr std::size_t kBlocks34 = 8;

}  // namespace

std::size_t takeSwitchedShunt(ReadContext& context, const FieldList& f, std::size_t) {
  SwitchedShunt r{};
  RowContext ctx{context, Family::switchedShunt};
  readLine(r, kSwitchedShuntColumns, f, ctx);
  const int v = context.version();
  const std::size_t fixed = kSwitchedShuntColumns.columns(v).size();
  std::size_t end = f.size();
  if (v == 34 && end > fixed + 2 * kBlocks34) {
    r.nreg = toInt(f.cstr(fixed + 2 * kBlocks34));
    end = fixed + 2 * kBlocks34;
  }
  if (end > fixed) {
    // Every complete pair (triple in version 35) is a block; a lone last field is dropped.
    const std::size_t width = v == 35 ? 3 : 2;
    const std::size_t blocks = (end - fixed) / width;
    r.n.reserve(blocks);
    r.b.reserve(blocks);
    if (width == 3) r.s.reserve(blocks);
    std::size_t outOfService = 0;
    for (std::size_t k = 0; k < blocks; ++k) {
      const std::size_t at = fixed + width * k;
      if (width == 3) {
        r.s.push_back(toInt(f.cstr(at)));
        if (r.s.back() == 0) ++outOfService;
      }
      r.n.push_back(toInt(f.cstr(at + width - 2)));
      r.b.push_back(toDouble(f.cstr(at + width - 1)));
    }
    for (std::size_t k = 0; k < outOfService; ++k) context.countNotCarried(Family::switchedShunt, "a block out of service");
  }
  context.list<Family::switchedShunt>().push_back(std::move(r));
  return 1;
}

void writeSwitchedShunt(LineWriter& w, const SwitchedShunt& r) {
  writeLine(w, r, kSwitchedShuntColumns);
  const int v = w.version();
  for (std::size_t k = 0; k < r.n.size(); ++k) {
    const int status = k < r.s.size() ? r.s[k] : 1;
    if (v == 35) {
      w.field(status);
    } else if (status == 0) {
      continue;  // a block out of service has no place before version 35
    }
    w.field(r.n[k]);
    w.field(r.b[k]);
  }
  w.endLine();
}

std::vector<LineDescription> describeSwitchedShunt() {
  LineDescription d = describe("record", kSwitchedShuntColumns);
  for (int k = 1; k <= 8; ++k) {
    const std::string n = std::to_string(k);
    d.columns.push_back({"S" + n, Role::status, only(35)});
    d.columns.push_back({"N" + n, Role::data});
    d.columns.push_back({"B" + n, Role::data});
  }
  d.columns.push_back({"NREG", Role::node, only(34)});
  return {d};
}

void textsSwitchedShunt(SwitchedShunt& r, Role role, const TextVisitor& visit) { visitTexts(r, kSwitchedShuntColumns, role, visit); }

void connectsSwitchedShunt(const SwitchedShunt& r, const BusJoiner& join) { connectElement(r, kSwitchedShuntColumns, join); }

void identitySwitchedShunt(const SwitchedShunt& r, Identity& id) { identityOf(r, kSwitchedShuntColumns, id); }

void numbersSwitchedShunt(SwitchedShunt& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kSwitchedShuntColumns, role, visit);
}

}  // namespace vavuriv
