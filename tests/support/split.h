// One case cut into fragments by area, as the exchanges of one interconnection hand
// them over: RAW texts in the case's own bus numbering, one per area.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raw/families.h"

namespace vavuriv::test {

// Where an element between areas (branch, transformer, multi-section line, DC line) goes.
enum class SplitLayout {
  oneSide,                     // the fragment of its first bus only
  bothSides,                   // the fragment of every area it touches
  bothSidesWithBoundaryBuses,  // the same, each fragment also holding the other ends' bus records
};
inline constexpr SplitLayout kSplitLayouts[] = {SplitLayout::oneSide, SplitLayout::bothSides,
                                                SplitLayout::bothSidesWithBoundaryBuses};
std::string_view layoutName(SplitLayout layout);
std::optional<SplitLayout> layoutNamed(std::string_view name);

struct SplitCase {
  // Not empty: the case cannot be cut this way (why).
  std::string refusal;
  std::vector<int> areas;              // the area of each fragment, ascending
  std::vector<std::string> fragments;  // the RAW text of each, in `form`
};

// Cuts a case read in `form` by the areas of its bus records. Every fragment holds its
// area's buses and what hangs on them (loads, shunts, machines, switched shunts), its
// area record, the inter-area transfers from its area, the FACTS and GNE devices of its
// first bus, and every zone, owner and impedance correction table; elements between
// areas go as `layout` says. What names no bus or area of the case goes to the first
// fragment. A case of one area gives one fragment.
SplitCase splitByArea(std::string_view rawText, SplitLayout layout, CaseForm form);

// Every bus reference of every record (the bus records' numbers included); a
// transformer's controlled bus is given as its magnitude.
void forEachBusReference(RecordLists& records, const std::function<void(int&)>& visit);

// A copy whose transformers are copies too (the lists share them otherwise).
RecordLists deepCopy(const RecordLists& records);

}  // namespace vavuriv::test
