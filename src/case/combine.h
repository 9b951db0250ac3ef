// The combined case of a joined conversion: the records of its fragments, each element
// once. The fragments' references are already on the new numbers, and a bus that
// several fragments define already has one number in all of them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "raw/families.h"

namespace vavuriv {

// The fragments of a joined conversion, in order; their records are moved into the
// combined case.
struct FragmentRecords {
  std::string name;      // the file as given, for messages
  RecordLists* records;  // all references already on the new numbers
};

// Findings of one kind, one per record: a message for each of the first
// Reporter::kCapPerKind of each fragment (the later one of two copies) and family, in
// order, and after them one line that counts the rest of that fragment and family
// ("f2.raw (fragment 2): 180 more conflicts of load records not shown"); `total`
// counts them all, shown or not.
struct CappedFindings {
  std::vector<std::string> lines;
  std::size_t total = 0;
  bool empty() const { return total == 0; }
};

// What combining found.
struct CombineFindings {
  // Per family: the records left out because an earlier fragment holds the element.
  std::array<std::size_t, kFamilyCount> merged{};
  // Elements whose copies differ (the first is kept).
  CappedFindings conflicts;
  // Shared bus numbers whose base voltages differ: most likely two buses under one number.
  CappedFindings loudConflicts;
  // DC, FACTS and GNE devices named anew in the combined case.
  CappedFindings renamedDevices;
  // Impedance correction tables numbered anew in the combined case.
  CappedFindings renumberedTables;
  // Per fragment (in the order given) and family: whether the combined case holds some
  // of its records otherwise than the fragment (renamed, renumbered, or naming those).
  std::vector<std::array<bool, kFamilyCount>> changed;
};

// Per fragment (in the order given) and family: the positions in its list of the
// records that the combined case leaves out, ascending.
using LeftOut = std::vector<std::array<std::vector<std::uint32_t>, kFamilyCount>>;

// The combined case of the fragments, each element once: fragment after fragment, each
// one's records in their order, a record left out when an earlier fragment holds the
// same element (records of one fragment are never taken for one element). Nothing is
// moved: the combined case is the fragments' records less those left out, and the
// records it holds otherwise than its fragment (a device renamed, a table renumbered,
// the references that follow them) are changed in place, so a fragment's own file is
// written before. The identity of an element, per family:
//   bus, area, zone, owner                     its number
//   load, fixed shunt, generator, induction    its bus and id
//     machine
//   branch, two-winding transformer            its two buses in either order and circuit
//   three-winding transformer                  its three buses in any order and circuit
//   switched shunt                             its bus
//   inter-area transfer                        its two areas (in order) and id
//   multi-section line                         its ends in either order and id
//   two-terminal DC, VSC DC, multi-terminal    its name and its AC terminal buses
//     DC, FACTS, GNE device
//   impedance correction table                 its number and its values
// A device whose name an earlier fragment's other device holds is renamed in the combined
// case (with the switched shunts and FACTS devices of its fragment that name it); a table
// whose number an earlier fragment's table with other values holds is numbered anew (with
// the transformers of its fragment that use it). The case identification is the first
// fragment's.
LeftOut combineFragments(std::vector<FragmentRecords>& fragments, CombineFindings& findings);

// A device name of at most 12 characters that none of `used` is (and now is): the name
// cut, and #2, #3, ... (a device renamed in the combined case).
std::string freshName(std::string_view name, std::unordered_set<std::string>& used);
// The same, for many names taken from one `used` that only grows: `tried` holds per name
// the last suffix given, where the next search for that name goes on (the numbers below it
// are in `used` already), so that n devices of one name take n steps, not n^2 / 2.
std::string freshName(std::string_view name, std::unordered_set<std::string>& used,
                      std::unordered_map<std::string, int>& tried);

// The combined case as one case of its own: a copy of the records it holds.
RecordLists combinedCopy(const std::vector<FragmentRecords>& fragments, const LeftOut& leftOut);

}  // namespace vavuriv
