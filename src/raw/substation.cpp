// System-wide data and substations. A substation record is its own line, then its node
// lines, switching device lines and terminal lines, each group closed by a line whose
// first field is 0 (the record takes those three lines as its own; the section's own
// terminator follows the last substation). A node's bus and a terminal's buses move to
// the new numbering; node numbers are the substation's own and stay.
#include <array>
#include <string>
#include <string_view>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

// One range serves all four tables and the system-wide description, so a column that only some
// later versions have needs a range of its own.
constexpr Versions kSub = from(34);

constexpr auto kSubstationColumns = tableOf(std::to_array<Column<Substation>>({
    in(kSub, integer("IS", &Substation::is, 0, Role::identifier)),
    in(kSub, text("NAME", &Substation::name, "", Role::identifyingText)),
    in(kSub, real("LATITUDE", &Substation::latitude, 0.0)),
    in(kSub, real("LONGITUDE", &Substation::longitude, 0.0)),
    in(kSub, real("SGR", &Substation::sgr, 0.1)),
}));
constexpr auto kNodeColumns = tableOf(std::to_array<Column<SubstationNode>>({
    in(kSub, integer("NI", &SubstationNode::ni, 0, Role::node)),
    in(kSub, text("NAME", &SubstationNode::name, "", Role::identifyingText)),
    in(kSub, busNumber("I", &SubstationNode::i, Role::busReference)),
    in(kSub, integer("STATUS", &SubstationNode::status, 1, Role::status)),
    in(kSub, real("VM", &SubstationNode::vm, 1.0)),
    in(kSub, real("VA", &SubstationNode::va, 0.0)),
}));
constexpr auto kSwitchColumns = tableOf(std::to_array<Column<SubstationSwitch>>({
    in(kSub, integer("NI", &SubstationSwitch::ni, 0, Role::node)),
    in(kSub, integer("NJ", &SubstationSwitch::nj, 0, Role::node)),
    in(kSub, text("CKTID", &SubstationSwitch::ckt, "1", Role::identifier)),
    in(kSub, text("NAME", &SubstationSwitch::name, "", Role::identifyingText)),
    in(kSub, integer("TYPE", &SubstationSwitch::type, 1, Role::data)),
    in(kSub, integer("STATUS", &SubstationSwitch::status, 1, Role::status)),
    in(kSub, integer("NSTAT", &SubstationSwitch::nstat, 1, Role::status)),
    in(kSub, real("X", &SubstationSwitch::x, 0.0001)),
    in(kSub, real("RATE1", &SubstationSwitch::rate1, 0.0)),
    in(kSub, real("RATE2", &SubstationSwitch::rate2, 0.0)),
    in(kSub, real("RATE3", &SubstationSwitch::rate3, 0.0)),
}));
// The terminal's columns after I, NI and TYP depend on how many buses its type has.
constexpr auto kTerminalColumns = tableOf(std::to_array<Column<SubstationTerminal>>({
    in(kSub, busNumber("I", &SubstationTerminal::i, Role::busReference)),
    in(kSub, integer("NI", &SubstationTerminal::ni, 0, Role::node)),
    in(kSub, text("TYP", &SubstationTerminal::typ, "", Role::data)),
    in(kSub, busNumber("J", &SubstationTerminal::j, Role::busReference, Conv::busUnlessZero)),
    in(kSub, busNumber("K", &SubstationTerminal::k, Role::busReference, Conv::busUnlessZero)),
    in(kSub, text("ID", &SubstationTerminal::id, "1", Role::identifier)),
}));
// The fields before this index stand on every terminal line; J and K follow only as far as the
// type calls for them.
constexpr std::size_t kTerminalBusesAt = 3;
// This is the ID's place in the table, not on the line: there it is field 3, 4 or 5 for one, two
// or three buses. Both constants must follow any change to the table's columns.
constexpr std::size_t kTerminalIdAt = 5;

// The buses a terminal of type `typ` (quoted) names.
std::size_t busesOf(std::string_view typ) {
  // The type still has its quotes, so 'B' is cut to B; a text shorter than two characters is taken
  // as it stands, and '' leaves nothing, which counts as one bus.
  const std::string_view inside = typ.size() >= 2 ? typ.substr(1, typ.size() - 2) : typ;
  const char c = inside.empty() ? ' ' : inside.front();
  // Only the first character decides, and an unknown type falls back to one bus. The reader and
  // the writer both rely on this count, so a change here moves the ID field in both.
  return c == 'B' || c == 'b' || c == '2' ? 2 : c == '3' ? 3 : 1;
}

// Whether a line ends one of a substation's groups: its only field reads 0.
bool endsGroup(const FieldList& f) { return f.size() == 1 && toInt(f.cstr(0)) == 0 && !f.quoted(0); }

// Indexed in the order the groups are written: nodes, switching devices, terminals. None contains
// the words "SUBSTATION DATA" next to each other, which is how the reader tells them from the
// section's own end.
constexpr std::array<std::string_view, 3> kGroupEnds = {
    "0 / END OF SUBSTATION NODE DATA, BEGIN SUBSTATION SWITCHING DEVICE DATA",
    "0 / END OF SUBSTATION SWITCHING DEVICE DATA, BEGIN SUBSTATION TERMINAL DATA",
    "0 / END OF SUBSTATION TERMINAL DATA",
};

}  // namespace

// The fields are ignored and the whole line is copied, so keywords this code does not know survive
// a rewrite.
std::size_t takeSystemWideLine(ReadContext& context, const FieldList&, std::size_t) {
  context.list<Family::systemWide>().push_back(SystemWideLine{std::string(context.line())});
  return 1;
}

void writeSystemWideLine(LineWriter& w, const SystemWideLine& r) { w.line(r.text); }

std::vector<LineDescription> describeSystemWide() {
  return {{"line", {{"the line as read (GENERAL, GAUSS, NEWTON, ADJUST, TYSL, SOLVER, RATING)", Role::data, kSub}}}};
}

std::size_t takeSubstation(ReadContext& context, const FieldList& f, std::size_t line) {
  auto& list = context.list<Family::substation>();
  if (line == 0) {
    Substation r{};
    RowContext ctx{context, Family::substation};
    readLine(r, kSubstationColumns, f, ctx);
    list.push_back(std::move(r));
    return 2;
  }
  if (list.empty()) return 1;
  Substation& r = list.back();
  const std::string_view raw = context.line();
  const std::size_t q = raw.find_first_not_of(" \t");
  // Checked before any group is read, so that the file's closing Q is handed back and not stored
  // as a node, switching device or terminal.
  if (q != std::string_view::npos && raw[q] == 'Q') return kLineNotTaken;
  if (endsGroup(f)) {
    // The section's own end, where a group's end should be: the record is cut short.
    if (raw.find("SUBSTATION DATA") != std::string_view::npos && raw.find("NODE") == std::string_view::npos &&
        raw.find("SWITCHING") == std::string_view::npos && raw.find("TERMINAL") == std::string_view::npos) {
      // What was read of the substation up to here stays in the list; only the warning tells that
      // its groups are incomplete.
      context.warn(WarningKind::truncatedRecord, "substation " + std::to_string(r.is) + " ends before its terminal data");
      r.blocksEnded = 3;
      // The line is left untaken because it ends the section, not a group of this substation.
      return kLineNotTaken;
    }
    // The first and second group ends ask for another line; the third completes the record.
    return ++r.blocksEnded >= 3 ? line + 1 : line + 2;
  }
  if (f.empty()) return line + 1;  // the file ended
  RowContext ctx{context, Family::substation};
  // The number of ended groups says what the line is: 0 a node, 1 a switching device, 2 a
  // terminal.
  switch (r.blocksEnded) {
    case 0: {
      SubstationNode n{};
      readLine(n, kNodeColumns, f, ctx);
      r.nodes.push_back(std::move(n));
      break;
    }
    case 1: {
      SubstationSwitch s{};
      readLine(s, kSwitchColumns, f, ctx);
      r.switches.push_back(std::move(s));
      break;
    }
    default: {
      SubstationTerminal t{};
      const auto cols = kTerminalColumns.read(context.version(), true);
      // The type must be read first, since it decides how many bus fields come before the ID.
      readColumns<SubstationTerminal>(t, cols.first(kTerminalBusesAt), f, ctx);
      const std::size_t buses = busesOf(t.typ);
      readColumns<SubstationTerminal>(t, cols.subspan(kTerminalBusesAt, buses - 1), f, ctx, kTerminalBusesAt);
      // The column comes from its fixed place in the table, the field from where the buses end:
      // for type '2' that is 3 + 2 - 1 = 4.
      readColumns<SubstationTerminal>(t, cols.subspan(kTerminalIdAt, 1), f, ctx, kTerminalBusesAt + buses - 1);
      r.terminals.push_back(std::move(t));
      break;
    }
  }
  return line + 2;
}

// All three group ends are written even when a group is empty, because the reader knows a line's
// kind only by counting them.
void writeSubstation(LineWriter& w, const Substation& r) {
  writeRecord(w, r, kSubstationColumns);
  for (const SubstationNode& n : r.nodes) writeRecord(w, n, kNodeColumns);
  w.line(kGroupEnds[0]);
  for (const SubstationSwitch& s : r.switches) writeRecord(w, s, kSwitchColumns);
  w.line(kGroupEnds[1]);
  const auto cols = writtenColumns(kTerminalColumns, w);
  for (const SubstationTerminal& t : r.terminals) {
    const std::size_t buses = busesOf(t.typ);
    // Mirrors the reader: type '3' writes I, NI, TYP, J and K, type 'L' only the first three, and
    // the ID follows directly without empty fields between.
    writeColumns<SubstationTerminal>(w, t, cols.first(kTerminalBusesAt + buses - 1));
    writeColumns<SubstationTerminal>(w, t, cols.subspan(kTerminalIdAt, 1));
    w.endLine();
  }
  w.line(kGroupEnds[2]);
}

// The terminal is described by its full table, J and K included, though a line of a one-bus type
// has only four fields.
std::vector<LineDescription> describeSubstation() {
  return {describe("substation", kSubstationColumns), describe("node", kNodeColumns),
          describe("switching device", kSwitchColumns), describe("terminal", kTerminalColumns)};
}

// A system-wide line is kept whole and has no columns with roles, so there is nothing to visit.
void textsSystemWide(SystemWideLine&, Role, const TextVisitor&) {}

void textsSubstation(Substation& r, Role role, const TextVisitor& visit) {
  visitTexts(r, kSubstationColumns, role, visit);
  for (SubstationNode& n : r.nodes) visitTexts(n, kNodeColumns, role, visit);
  for (SubstationSwitch& s : r.switches) visitTexts(s, kSwitchColumns, role, visit);
  for (SubstationTerminal& t : r.terminals) visitTexts(t, kTerminalColumns, role, visit);
}

void connectsSystemWide(const SystemWideLine&, const BusJoiner&) {}
// Joins nothing: the switching devices here connect nodes within the substation, not buses.
void connectsSubstation(const Substation&, const BusJoiner&) {}

void identitySystemWide(const SystemWideLine&, Identity&) {}
// Only the substation's own columns count; its nodes, switching devices and terminals do not enter
// the identity.
void identitySubstation(const Substation& r, Identity& id) { identityOf(r, kSubstationColumns, id); }

void numbersSystemWide(SystemWideLine&, Role, const NumberVisitor&) {}
// With Role::node this reaches the node numbers in all three groups. They refer to one another, so
// a visitor that changes them must map equal numbers alike.
void numbersSubstation(Substation& r, Role role, const NumberVisitor& visit) {
  visitNumbers(r, kSubstationColumns, role, visit);
  for (SubstationNode& n : r.nodes) visitNumbers(n, kNodeColumns, role, visit);
  for (SubstationSwitch& s : r.switches) visitNumbers(s, kSwitchColumns, role, visit);
  for (SubstationTerminal& t : r.terminals) visitNumbers(t, kTerminalColumns, role, visit);
}

}  // namespace vavuriv
