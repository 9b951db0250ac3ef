// The combined case of a joined conversion: each family's records of every fragment,
// each element once, found by a 64-bit hash of its identity (compared in full when two
// hashes agree).
#include "case/combine.h"


#include <algorithm>
#include <bit>
#include <climits>
#include <charconv>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "case/identity.h"
#include "util/line_writer.h"
#include "util/report.h"

namespace vavuriv {
namespace {

// ---- texts ----

std::string number(double v) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::string(buffer, end);
}

// The fragment as messages name it.
std::string fragmentName(const std::vector<FragmentRecords>& fragments, std::size_t k) {
  return fragments[k].name + " (fragment " + std::to_string(k + 1) + ")";
}

// The findings of one kind about the records of one family as they are made, fragment
// by fragment: of each fragment the first kCapPerKind shown, the rest counted in one line
// once the fragment is done.
class FindingGroup {
 public:
  static constexpr std::size_t kShown = Reporter::kCapPerKind;
  FindingGroup(CappedFindings& out, std::string what) : out_(out), what_(std::move(what)) {}
  // One finding more: whether it is shown (its message then goes to show()).
  bool shown() {
    ++out_.total;
    return ++count_ <= kShown;
  }
  void show(std::string message) { out_.lines.push_back(std::move(message)); }
  // Fragment k's findings are done: one line for those not shown.
  void close(const std::vector<FragmentRecords>& fragments, std::size_t k) {
    if (count_ > kShown)
      out_.lines.push_back(fragmentName(fragments, k) + ": " + std::to_string(count_ - kShown) + " more " + what_ +
                           " not shown");
    count_ = 0;
  }

 private:
  CappedFindings& out_;
  std::string what_;
  std::size_t count_ = 0;
};

std::string conflictsOf(Family f) { return "conflicts of " + std::string(familyName(f)) + " records"; }

// ---- hashing ----

constexpr std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  std::uint64_t x = h ^ (v + 0x9E3779B97F4A7C15ULL);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}
std::uint64_t mix(std::uint64_t h, int v) { return mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
std::uint64_t mix(std::uint64_t h, std::string_view s) { return mix(h, static_cast<std::uint64_t>(std::hash<std::string_view>{}(s))); }

// How a later record is the element an earlier one is.
enum class Match : unsigned char {
  none,
  same,      // its ends in the same order
  reversed,  // its ends in another order
};

// ---- the identity of an element, from the roles of its columns ----

template <Family F>
Identity identityOfRecord(const RecordOf<F>& r) {
  Identity id;
  familyRow<F>().identity(r, id);
  return id;
}
// The ends ascending (the unused ones stay 0, after them).
std::array<int, 3> sortedEnds(const Identity& id) {
  std::array<int, 3> e = id.ends;
  const std::size_t n = std::min<std::size_t>(id.endCount, e.size());
  for (std::size_t k = 1; k < n; ++k)
    for (std::size_t j = k; j > 0 && e[j - 1] > e[j]; --j) std::swap(e[j - 1], e[j]);
  return e;
}
std::uint64_t hashOf(const Identity& id) {
  std::uint64_t h = mix(0, static_cast<int>(id.endCount));
  for (std::size_t k = 0; k < id.numberCount; ++k) h = mix(h, id.numbers[k]);
  const std::array<int, 3> ends = sortedEnds(id);
  for (std::size_t k = 0; k < id.endCount; ++k) h = mix(h, ends[k]);
  for (std::size_t k = 0; k < id.idCount; ++k) h = mix(h, idKey(id.ids[k]));
  return h;
}
// One element: the same numbers and identifiers, the same ends in the same order (same)
// or in another (reversed).
Match matchOf(const Identity& a, const Identity& b) {
  if (a.numberCount != b.numberCount || a.endCount != b.endCount || a.idCount != b.idCount) return Match::none;
  for (std::size_t k = 0; k < a.numberCount; ++k)
    if (a.numbers[k] != b.numbers[k]) return Match::none;
  for (std::size_t k = 0; k < a.idCount; ++k)
    if (idKey(a.ids[k]) != idKey(b.ids[k])) return Match::none;
  if (a.ends == b.ends) return Match::same;  // the unused ends are 0 in both
  return sortedEnds(a) == sortedEnds(b) ? Match::reversed : Match::none;
}
// The bus a record is found by: the lowest of its ends (0: none).
int primaryBus(const Identity& id) {
  return id.endCount == 0 ? 0 : sortedEnds(id)[0];
}

// ---- the element in messages, and a later record as the earlier one's ends have it ----
// describe: the element in messages; aligned: the later record as the earlier one's ends
// have it, for comparing their data (null: not compared).
std::string busPair(int i, int j) { return std::to_string(i) + "-" + std::to_string(j); }


std::string describe(const Bus& r) { return "bus " + std::to_string(r.i); }

std::string describe(const Load& r) { return "load " + r.id + " at bus " + std::to_string(r.i); }

std::string describe(const FixedShunt& r) { return "fixed shunt " + r.id + " at bus " + std::to_string(r.i); }

std::string describe(const Generator& r) { return "generator " + r.id + " at bus " + std::to_string(r.i); }

std::string describe(const InductionMachine& r) {
  return "induction machine " + r.id + " at bus " + std::to_string(r.i);
}

// Metered at the first end (MET 1 or less) or the second: a turned record's MET, kept as
// the earlier record writes it where they agree.
int turnedMeteredEnd(int earlierMet, int laterMet) {
  const bool turnedAtFirst = laterMet > 1;
  const bool earlierAtFirst = earlierMet <= 1;
  if (turnedAtFirst == earlierAtFirst) return earlierMet;
  return turnedAtFirst ? 1 : 2;
}

std::string describe(const Branch& r) { return "branch " + busPair(r.i, r.j) + " circuit " + r.ckt; }
const Branch* aligned(const Branch& earlier, const Branch& later, Match m, Branch& scratch) {
  if (m == Match::same) return &later;
  scratch = later;
  std::swap(scratch.i, scratch.j);
  std::swap(scratch.gi, scratch.gj);
  std::swap(scratch.bi, scratch.bj);
  scratch.met = turnedMeteredEnd(earlier.met, later.met);
  return &scratch;
}

std::string describe(const Xfmr& r) {
  std::string s = "transformer " + busPair(r.i, r.j);
  if (r.threeWinding()) s += "-" + std::to_string(r.k);
  return s + " circuit " + r.ckt;
}
// A transformer seen from its other winding has other winding data: not compared.
const Xfmr* aligned(const Xfmr&, const Xfmr& later, Match m, Xfmr&) { return m == Match::same ? &later : nullptr; }

std::string describe(const Area& r) { return "area " + std::to_string(r.i); }

std::string describe(const Zone& r) { return "zone " + std::to_string(r.i); }

std::string describe(const Owner& r) { return "owner " + std::to_string(r.i); }

std::string describe(const InterareaTransfer& r) {
  return "inter-area transfer " + r.trid + " from area " + std::to_string(r.arfrom) + " to area " +
         std::to_string(r.arto);
}

std::string describe(const Multisection& r) { return "multi-section line " + busPair(r.i, r.j) + " " + r.id; }
const Multisection* aligned(const Multisection& earlier, const Multisection& later, Match m, Multisection& scratch) {
  if (m == Match::same) return &later;
  scratch = later;
  std::swap(scratch.i, scratch.j);
  std::reverse(scratch.dum.begin(), scratch.dum.end());
  scratch.met = turnedMeteredEnd(earlier.met, later.met);
  return &scratch;
}

// A switched shunt is its bus and its ID (ID '1' before version 35).
std::string describe(const SwitchedShunt& r) {
  return "switched shunt " + r.id + " at bus " + std::to_string(r.i);
}

std::string describe(const SwitchingDevice& r) { return "switching device " + busPair(r.i, r.j) + " circuit " + r.ckt; }
const SwitchingDevice* aligned(const SwitchingDevice&, const SwitchingDevice& later, Match m, SwitchingDevice& scratch) {
  if (m == Match::same) return &later;
  scratch = later;
  std::swap(scratch.i, scratch.j);
  return &scratch;
}

std::string describe(const Substation& r) { return "substation " + std::to_string(r.is); }


template <class R>
const R* aligned(const R&, const R& later, Match, R&) {
  return &later;
}

// ---- the devices: named, with their AC terminals ----

template <class R>
std::string describeDevice(std::string_view family, const R& r) {
  std::string s(family);
  s += ' ';
  s += r.name;
  s += " on bus";
  const std::vector<int> t = terminals(r);
  if (t.size() != 1) s += "es";
  for (std::size_t k = 0; k < t.size(); ++k) {
    s += k == 0 ? " " : ", ";
    s += std::to_string(t[k]);
  }
  return s;
}

// ---- the first difference of two records, as written ----

// The fields of written RAW text, line by line: commas outside quotes separate fields.
std::vector<std::vector<std::string_view>> writtenFields(std::string_view text) {
  std::vector<std::vector<std::string_view>> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view>& fields = lines.emplace_back();
    bool inQuotes = false;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= line.size(); ++k) {
      if (k < line.size() && line[k] == '\'') inQuotes = !inQuotes;
      if (k == line.size() || (line[k] == ',' && !inQuotes)) {
        fields.push_back(line.substr(start, k - start));
        start = k + 1;
      }
    }
    begin = end + 1;
  }
  return lines;
}

// Where two records first differ as the complete form writes them ("field 6 of line 1"),
// or nothing when they are written alike.
template <class R>
std::string firstDifference(const R& a, const R& b, void (*write)(LineWriter&, const R&)) {
  LineWriter wa(","), wb(",");
  wa.setCompleteForm(true);
  wb.setCompleteForm(true);
  write(wa, a);
  write(wb, b);
  if (wa.text() == wb.text()) return {};
  const auto la = writtenFields(wa.text());
  const auto lb = writtenFields(wb.text());
  for (std::size_t line = 0; line < std::max(la.size(), lb.size()); ++line) {
    const std::string where = " of line " + std::to_string(line + 1);
    if (line >= la.size() || line >= lb.size()) return "the number of lines (one has line " + std::to_string(line + 1) + ")";
    const auto& fa = la[line];
    const auto& fb = lb[line];
    for (std::size_t f = 0; f < std::max(fa.size(), fb.size()); ++f) {
      if (f >= fa.size() || f >= fb.size() || fa[f] != fb[f]) return "field " + std::to_string(f + 1) + where;
    }
  }
  return "their text";
}

// ---- the hash table of the elements of one family ----

// Where a record's probe starts: from its hash, or, for a family found by a bus, from
// that bus's place in the range of the case's bus numbers, so that records in the order
// of their buses probe the table in order.
struct Placement {
  bool byBus = false;
  int lowBus = 0;
  int highBus = 0;
  double slotsPerBus = 0.0;  // set by the table
};

class ElementTable {
 public:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  static constexpr std::size_t kNearBus = 64;
  struct Slot {
    std::uint32_t check = 0;       // the hash's high half
    std::uint32_t index = kEmpty;  // in the combined list
  };

  ElementTable(std::size_t expected, Placement placement)
      : slots_(std::bit_ceil(expected + expected / 2 + 16)), placement_(placement) {
    mask_ = slots_.size() - 1;
    const double buses = static_cast<double>(placement_.highBus) - placement_.lowBus + 1.0;
    placement_.slotsPerBus = static_cast<double>(slots_.size()) / buses;
  }
  // The slot of the element that `same(index)` finds among those of hash `hash`, or the
  // empty slot where it goes. Any bus gives a correct start: a bus outside the range
  // only probes farther. Placed by bus, a record probes kNearBus slots from its bus's
  // place and, where they are all taken, goes on from its hash's: the records of a bus
  // that very many records have (a hub) spread over the table instead of each probing
  // past all those before it. Slots are never emptied, so a record that went on from its
  // hash finds its bus's slots taken whenever it is looked for again.
  template <class Same>
  Slot& find(std::uint64_t hash, int bus, Same&& same) {
    const auto check = static_cast<std::uint32_t>(hash >> 32);
    if (placement_.byBus) {
      std::size_t at = static_cast<std::size_t>(
          static_cast<std::int64_t>((static_cast<double>(bus) - placement_.lowBus) * placement_.slotsPerBus));
      for (std::size_t step = 0; step < kNearBus; ++step, ++at) {
        Slot& s = slots_[at & mask_];
        if (s.index == kEmpty || (s.check == check && same(s.index))) return s;
      }
    }
    for (std::size_t at = static_cast<std::size_t>(hash) & mask_;; at = (at + 1) & mask_) {
      Slot& s = slots_[at];
      if (s.index == kEmpty || (s.check == check && same(s.index))) return s;
    }
  }

 private:
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  Placement placement_;
};

template <class T>
T& recordOf(T& r) {
  return r;
}
template <class T>
T& recordOf(std::shared_ptr<T>& r) {
  return *r;
}
template <class T>
T& recordOf(const std::shared_ptr<T>& r) {
  return *r;
}

template <Family F>
std::size_t totalOf(const std::vector<FragmentRecords>& fragments) {
  std::size_t n = 0;
  for (const FragmentRecords& f : fragments) n += f.records->get<F>().size();
  return n;
}


constexpr bool isDevice(Family f) {
  return f == Family::twoTerminalDc || f == Family::vscDc || f == Family::multiTerminalDc || f == Family::facts ||
         f == Family::gne;
}
template <Family F>
std::string describeElement(const RecordOf<F>& r) {
  if constexpr (isDevice(F))
    return describeDevice(familyName(F), r);
  else
    return describe(r);
}

// The message of two copies of an element that differ, or nothing when they do not.
template <Family F>
void reportDifference(const std::vector<FragmentRecords>& fragments, std::size_t first, std::size_t later,
                      const RecordOf<F>& kept, const RecordOf<F>& other, FindingGroup& conflicts) {
  if (kept == other) return;
  const std::string where = firstDifference<RecordOf<F>>(kept, other, familyRow<F>().write);
  if (where.empty() || !conflicts.shown()) return;
  conflicts.show(describeElement<F>(kept) + ": " + fragmentName(fragments, first) + " and " +
                 fragmentName(fragments, later) + " differ first in " + where + "; the first is kept");
}

// A bus counts as different where its base voltage (loudly), type, area or zone differ.
void reportBusDifference(const std::vector<FragmentRecords>& fragments, std::size_t first, std::size_t later,
                         const Bus& kept, const Bus& other, FindingGroup& conflicts, FindingGroup& loud) {
  if (kept.baskv != other.baskv) {
    if (loud.shown())
      loud.show(describe(kept) + ": base voltage " + number(kept.baskv) + " kV in " + fragmentName(fragments, first) +
                ", " + number(other.baskv) + " kV in " + fragmentName(fragments, later) +
                ": two different buses under one number? The first is kept");
    return;
  }
  const auto differ = [&](const char* column, int a, int b) {
    if (!conflicts.shown()) return;
    conflicts.show(describe(kept) + ": " + fragmentName(fragments, first) + " and " + fragmentName(fragments, later) +
                   " differ in its " + column + ": " + std::to_string(a) + " in " + fragmentName(fragments, first) +
                   ", " + std::to_string(b) + " in " + fragmentName(fragments, later) + "; the first is kept");
  };
  if (kept.ide != other.ide) {
    differ("type (IDE)", kept.ide, other.ide);
  } else if (kept.area != other.area) {
    differ("area (AREA)", kept.area, other.area);
  } else if (kept.zone != other.zone) {
    differ("zone (ZONE)", kept.zone, other.zone);
  }
}

// Finds the first record of each element of family F, leaving out the later ones.
// `prepare(fragment, record)` moves a record to the combined case's names and numbers
// first, and says whether it changed it.
template <Family F, class Prepare>
void combineFamily(std::vector<FragmentRecords>& fragments, LeftOut& leftOut, CombineFindings& findings,
                   Placement placement, Prepare&& prepare) {
  using R = RecordOf<F>;
  std::vector<const R*> out;  // the first record of each element, in the fragments' lists
  const std::size_t total = totalOf<F>(fragments);
  out.reserve(total);
  // A family of records without buses (areas, zones, ...) is placed by hash.
  bool withBuses = false;
  for (const FragmentRecords& f : fragments)
    if (!f.records->get<F>().empty()) {
      withBuses = identityOfRecord<F>(recordOf(f.records->get<F>().front())).endCount > 0;
      break;
    }
  if (!withBuses) placement.byBus = false;
  ElementTable table(total, placement);
  std::vector<std::uint32_t> fragmentOf;  // of each combined record
  fragmentOf.reserve(total);
  R scratch{};
  FindingGroup conflicts(findings.conflicts, conflictsOf(F));
  FindingGroup loud(findings.loudConflicts, "bus numbers whose base voltages differ");
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    auto& list = fragments[k].records->get<F>();
    for (std::size_t p = 0; p < list.size(); ++p) {
      R& r = recordOf(list[p]);
      if (prepare(k, r)) findings.changed[k][static_cast<std::size_t>(F)] = true;
      Match match = Match::none;
      const Identity id = identityOfRecord<F>(r);
      const std::uint64_t hash = hashOf(id);
      ElementTable::Slot& slot = table.find(hash, primaryBus(id), [&](std::uint32_t index) {
        match = matchOf(identityOfRecord<F>(*out[index]), id);
        return match != Match::none;
      });
      const bool found = slot.index != ElementTable::kEmpty;
      if (!found) slot = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(out.size())};
      if (!found || fragmentOf[slot.index] == k) {  // new, or two records of one fragment: both kept
        fragmentOf.push_back(static_cast<std::uint32_t>(k));
        out.push_back(&r);
        continue;
      }
      ++findings.merged[static_cast<std::size_t>(F)];
      leftOut[k][static_cast<std::size_t>(F)].push_back(static_cast<std::uint32_t>(p));
      const R& kept = *out[slot.index];
      const std::size_t first = fragmentOf[slot.index];
      if constexpr (F == Family::bus) {
        reportBusDifference(fragments, first, k, kept, r, conflicts, loud);
      } else {
        if (const R* other = aligned(kept, r, match, scratch))
          reportDifference<F>(fragments, first, k, kept, *other, conflicts);
      }
    }
    conflicts.close(fragments, k);
    loud.close(fragments, k);
  }
}

template <Family F>
void combineFamily(std::vector<FragmentRecords>& fragments, LeftOut& leftOut, CombineFindings& findings,
                   Placement placement) {
  combineFamily<F>(fragments, leftOut, findings, placement, [](std::size_t, RecordOf<F>&) { return false; });
}

// ---- devices ----

// Per fragment: a device name of the fragment and the name its device has in the
// combined case, where they differ.
using Renames = std::vector<std::unordered_map<std::string, std::string>>;

// Whether the name changed.
bool applyRename(const std::unordered_map<std::string, std::string>& renames, std::string& name) {
  if (renames.empty()) return false;
  const auto it = renames.find(std::string(nameKey(name)));
  if (it == renames.end() || it->second == name) return false;
  name = it->second;
  return true;
}

// The devices of family F: one element per name and terminals; a later device of
// another element under a name an earlier fragment's device holds is renamed. Fills
// `renames` with each fragment's names that the combined case changes.
template <Family F>
void combineDevices(std::vector<FragmentRecords>& fragments, LeftOut& leftOut, CombineFindings& findings,
                    Renames& renames) {
  using R = RecordOf<F>;
  const std::string_view family = familyName(F);
  std::vector<const R*> out;  // the first record of each element, in the fragments' lists
  out.reserve(totalOf<F>(fragments));
  renames.assign(fragments.size(), {});

  // Every name of the family, so that a new name is none of them.
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, int> suffixes;  // freshName's: where each name's next search starts
  for (const FragmentRecords& f : fragments)
    for (const R& r : f.records->get<F>()) names.emplace(nameKey(r.name));

  struct Element {
    std::uint32_t index;
    std::uint32_t fragment;
  };
  std::unordered_map<std::string, Element> elements;           // name and terminals -> element
  std::unordered_map<std::string, std::uint32_t> takenBy;      // a combined name -> its first fragment
  const auto keyOf = [](const R& r) { return deviceKey(r); };
  FindingGroup conflicts(findings.conflicts, conflictsOf(F));
  FindingGroup renamed(findings.renamedDevices, std::string(family) + " records renamed");

  for (std::size_t k = 0; k < fragments.size(); ++k) {
    ListOf<F>& list = fragments[k].records->get<F>();
    // First the element and the combined name of each device, then its data.
    std::vector<std::string> keys;
    std::vector<std::uint32_t> matched(list.size(), ElementTable::kEmpty);
    keys.reserve(list.size());
    auto& fragmentRenames = renames[k];
    std::unordered_map<std::string, std::string> combinedNames;  // name in the fragment -> in the combined case
    std::vector<std::string> newNames(list.size());
    for (std::size_t p = 0; p < list.size(); ++p) {
      const R& r = list[p];
      keys.push_back(keyOf(r));
      const std::string own(nameKey(r.name));
      const auto found = elements.find(keys.back());
      if (found != elements.end() && found->second.fragment != k) {
        matched[p] = found->second.index;
        newNames[p] = out[found->second.index]->name;
      } else {
        const auto taken = takenBy.find(own);
        if (taken != takenBy.end() && taken->second != k) {
          newNames[p] = quotedText(freshName(own, names, suffixes));
          if (renamed.shown())
            renamed.show(describeDevice(family, r) + " of " + fragmentName(fragments, k) + " is " + newNames[p] +
                         " in the combined case: " + fragmentName(fragments, taken->second) +
                         " has another device of that name");
        } else {
          newNames[p] = r.name;
        }
      }
      combinedNames.emplace(own, newNames[p]);
    }
    for (const auto& [own, now] : combinedNames)
      if (nameKey(now) != own) fragmentRenames.emplace(own, now);

    for (std::size_t p = 0; p < list.size(); ++p) {
      R& r = list[p];
      bool changed = r.name != newNames[p];
      r.name = std::move(newNames[p]);
      if constexpr (F == Family::facts) changed = applyRename(fragmentRenames, r.mname) || changed;
      if (changed) findings.changed[k][static_cast<std::size_t>(F)] = true;
      if (matched[p] != ElementTable::kEmpty) {
        ++findings.merged[static_cast<std::size_t>(F)];
        leftOut[k][static_cast<std::size_t>(F)].push_back(static_cast<std::uint32_t>(p));
        const auto& first = elements.find(keys[p])->second;
        reportDifference<F>(fragments, first.fragment, k, *out[first.index], r, conflicts);
        continue;
      }
      elements.emplace(std::move(keys[p]), Element{static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(k)});
      takenBy.emplace(std::string(nameKey(r.name)), static_cast<std::uint32_t>(k));
      out.push_back(&r);
    }
    renamed.close(fragments, k);
    conflicts.close(fragments, k);
  }
}

// ---- impedance correction tables ----

// Per fragment: a table number of the fragment and the number its table has in the
// combined case, where they differ.
using TableNumbers = std::vector<std::unordered_map<int, int>>;

// The numbers a table numbered anew takes: none that a table of any fragment has or that a
// transformer names (a transformer naming a table that no fragment holds would name the
// new one), the next after the highest such number while there is one below INT_MAX,
// then the lowest free positive ones. The numbers used are gathered at the first clash.
class FreeTableNumbers {
 public:
  explicit FreeTableNumbers(const std::vector<FragmentRecords>& fragments) : fragments_(fragments) {}
  int take() {
    if (!gathered_) gather();
    int n = 0;
    if (highest_ < INT_MAX) {
      n = ++highest_;
    } else {
      // Fewer numbers are used than there are positive ones: one is free.
      while (low_ < INT_MAX && used_.contains(low_)) ++low_;
      n = low_;
    }
    used_.insert(n);
    return n;
  }

 private:
  void gather() {
    gathered_ = true;
    const auto use = [this](int n) {
      used_.insert(n);
      if (n > highest_) highest_ = n;
    };
    for (const FragmentRecords& f : fragments_) {
      for (const ImpTable& t : f.records->get<Family::impTable>()) use(t.i);
      for (const auto& x : f.records->get<Family::xfmr>()) {
        use(x->tab1);
        use(x->tab2);
        use(x->tab3);
      }
    }
  }

  const std::vector<FragmentRecords>& fragments_;
  bool gathered_ = false;
  std::unordered_set<int> used_;
  int highest_ = 0;
  int low_ = 1;
};

void combineTables(std::vector<FragmentRecords>& fragments, LeftOut& leftOut, CombineFindings& findings,
                   TableNumbers& numbers) {
  std::vector<const ImpTable*> out;  // the tables of the combined case, in the fragments' lists
  out.reserve(totalOf<Family::impTable>(fragments));
  numbers.assign(fragments.size(), {});
  FreeTableNumbers free(fragments);
  FindingGroup renumbered(findings.renumberedTables, "impedance correction tables renumbered");

  // Per number of the fragments: the combined tables with other values that it stands for
  // (the first under its own number), and the fragment of each.
  std::unordered_map<int, std::vector<std::uint32_t>> variants;
  std::vector<std::uint32_t> fragmentOf;
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    std::unordered_set<int> seen;  // the numbers of this fragment so far
    auto& list = fragments[k].records->get<Family::impTable>();
    for (std::size_t p = 0; p < list.size(); ++p) {
      ImpTable& t = list[p];
      const int own = t.i;
      if (!seen.insert(own).second) {  // a second table of one number in one fragment: kept as it is
        if (const auto it = numbers[k].find(own); it != numbers[k].end()) {
          t.i = it->second;
          findings.changed[k][static_cast<std::size_t>(Family::impTable)] = true;
        }
        fragmentOf.push_back(static_cast<std::uint32_t>(k));
        out.push_back(&t);
        continue;
      }
      std::vector<std::uint32_t>& group = variants[own];
      const auto same = std::find_if(group.begin(), group.end(), [&](std::uint32_t v) {
        return out[v]->t == t.t && out[v]->f == t.f;
      });
      if (same != group.end()) {
        ++findings.merged[static_cast<std::size_t>(Family::impTable)];
        leftOut[k][static_cast<std::size_t>(Family::impTable)].push_back(static_cast<std::uint32_t>(p));
        if (out[*same]->i != own) numbers[k].emplace(own, out[*same]->i);
        continue;
      }
      if (!group.empty()) {
        t.i = free.take();
        findings.changed[k][static_cast<std::size_t>(Family::impTable)] = true;
        numbers[k].emplace(own, t.i);
        if (renumbered.shown())
          renumbered.show("impedance correction table " + std::to_string(own) + " of " + fragmentName(fragments, k) +
                          " is table " + std::to_string(t.i) + " in the combined case: table " + std::to_string(own) +
                          " of " + fragmentName(fragments, fragmentOf[group.front()]) + " holds other values");
      }
      group.push_back(static_cast<std::uint32_t>(out.size()));
      fragmentOf.push_back(static_cast<std::uint32_t>(k));
      out.push_back(&t);
    }
    renumbered.close(fragments, k);
  }
}

// Whether the number changed.
bool renumberTable(const std::unordered_map<int, int>& numbers, int& table) {
  if (table == 0) return false;
  const auto it = numbers.find(table);
  if (it == numbers.end() || it->second == table) return false;
  table = it->second;
  return true;
}

}  // namespace

std::string freshName(std::string_view name, std::unordered_set<std::string>& used) {
  std::unordered_map<std::string, int> tried;
  return freshName(name, used, tried);
}

std::string freshName(std::string_view name, std::unordered_set<std::string>& used,
                      std::unordered_map<std::string, int>& tried) {
  constexpr std::size_t kMaxName = 12;
  int& last = tried.try_emplace(std::string(name), 1).first->second;
  for (int n = last + 1;; ++n) {
    const std::string digits = std::to_string(n);
    const std::size_t suffix = digits.size() + 1;
    std::string candidate(name.substr(0, kMaxName > suffix ? kMaxName - suffix : 0));
    candidate += '#';
    candidate += digits;
    if (used.insert(candidate).second) {
      last = n;
      return candidate;
    }
  }
}


LeftOut combineFragments(std::vector<FragmentRecords>& fragments, CombineFindings& findings) {
  std::erase_if(fragments, [](const FragmentRecords& f) { return f.records == nullptr; });
  LeftOut combined(fragments.size());
  findings.changed.assign(fragments.size(), {});
  if (fragments.empty()) return combined;

  // The range of the bus numbers, where they are dense enough to place records by bus.
  Placement byBus;
  std::size_t buses = 0;
  int low = INT_MAX, high = INT_MIN;
  for (const FragmentRecords& f : fragments)
    for (const Bus& b : f.records->get<Family::bus>()) {
      low = std::min(low, b.i);
      high = std::max(high, b.i);
      ++buses;
    }
  if (buses > 0 && static_cast<double>(high) - low < 16.0 * static_cast<double>(buses)) byBus = {true, low, high};

  combineFamily<Family::bus>(fragments, combined, findings, byBus);
  combineFamily<Family::load>(fragments, combined, findings, byBus);
  combineFamily<Family::fixedShunt>(fragments, combined, findings, byBus);
  combineFamily<Family::generator>(fragments, combined, findings, byBus);
  combineFamily<Family::branch>(fragments, combined, findings, byBus);

  // The tables before the transformers that use them.
  TableNumbers tableNumbers;
  combineTables(fragments, combined, findings, tableNumbers);
  combineFamily<Family::xfmr>(fragments, combined, findings, byBus, [&](std::size_t k, Xfmr& x) {
    const auto& numbers = tableNumbers[k];
    if (numbers.empty()) return false;
    const bool one = renumberTable(numbers, x.tab1);
    const bool two = renumberTable(numbers, x.tab2);
    const bool three = renumberTable(numbers, x.tab3);
    return one || two || three;
  });

  combineFamily<Family::area>(fragments, combined, findings, byBus);
  Renames unused;
  combineDevices<Family::twoTerminalDc>(fragments, combined, findings, unused);
  Renames vscRenames;
  combineDevices<Family::vscDc>(fragments, combined, findings, vscRenames);
  combineDevices<Family::multiTerminalDc>(fragments, combined, findings, unused);
  combineFamily<Family::multisection>(fragments, combined, findings, byBus);
  combineFamily<Family::zone>(fragments, combined, findings, byBus);
  combineFamily<Family::interareaTransfer>(fragments, combined, findings, byBus);
  combineFamily<Family::owner>(fragments, combined, findings, byBus);
  Renames factsRenames;
  combineDevices<Family::facts>(fragments, combined, findings, factsRenames);

  // RMIDNT names a VSC DC line (MODSW 4) or a FACTS device (MODSW 6).
  combineFamily<Family::switchedShunt>(fragments, combined, findings, byBus, [&](std::size_t k, SwitchedShunt& s) {
    if (s.modsw == 4) return applyRename(vscRenames[k], s.rmidnt);
    if (s.modsw == 6) return applyRename(factsRenames[k], s.rmidnt);
    return false;
  });
  combineDevices<Family::gne>(fragments, combined, findings, unused);
  combineFamily<Family::inductionMachine>(fragments, combined, findings, byBus);
  combineFamily<Family::switchingDevice>(fragments, combined, findings, byBus);
  combineFamily<Family::substation>(fragments, combined, findings, byBus);
  // The system-wide data is the first fragment's.
  for (std::size_t k = 1; k < fragments.size(); ++k) {
    const std::size_t n = fragments[k].records->get<Family::systemWide>().size();
    auto& left = combined[k][static_cast<std::size_t>(Family::systemWide)];
    for (std::size_t p = 0; p < n; ++p) left.push_back(static_cast<std::uint32_t>(p));
  }
  return combined;
}

namespace {

template <Family F>
void copyKept(const std::vector<FragmentRecords>& fragments, const LeftOut& leftOut, RecordLists& out) {
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    const auto& list = fragments[k].records->get<F>();
    const std::vector<std::uint32_t>& left = leftOut[k][static_cast<std::size_t>(F)];
    std::size_t next = 0;
    for (std::size_t p = 0; p < list.size(); ++p) {
      if (next < left.size() && left[next] == p) {
        ++next;
        continue;
      }
      out.get<F>().push_back(list[p]);
    }
  }
}
template <std::size_t... K>
void copyKept(const std::vector<FragmentRecords>& fragments, const LeftOut& leftOut, RecordLists& out,
              std::index_sequence<K...>) {
  (copyKept<static_cast<Family>(K)>(fragments, leftOut, out), ...);
}

}  // namespace

RecordLists combinedCopy(const std::vector<FragmentRecords>& fragments, const LeftOut& leftOut) {
  RecordLists out;
  if (fragments.empty()) return out;
  out.caseIdentity = fragments.front().records->caseIdentity;
  copyKept(fragments, leftOut, out, std::make_index_sequence<kFamilyCount>{});
  return out;
}

}  // namespace vavuriv
