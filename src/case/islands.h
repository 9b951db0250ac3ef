// The islands of a case: its buses (all but the isolated ones, type 4) joined by the
// elements in service, as each family's columns tell: an element joins its own bus and
// its terminals (non-transformer branches, switching devices, series FACTS devices; a
// transformer each winding in service to the others in service); DC lines only when asked.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "case/combine.h"
#include "raw/families.h"

namespace vavuriv {

// The lists name each island by its lowest bus number and are in ascending order of it;
// the sizes and swing counts are aligned with them.
struct Islands {
  std::size_t count = 0;
  std::size_t buses = 0;  // the buses in islands: the bus numbers of the case not of type 4
  std::vector<int> withoutSwing;               // islands without a swing bus (type 3)
  std::vector<std::size_t> withoutSwingSizes;  // their buses
  std::vector<int> severalSwings;               // islands with more than one swing bus
  std::vector<std::size_t> severalSwingsSizes;  // their buses
  std::vector<std::size_t> severalSwingsCounts; // their swing buses

  bool operator==(const Islands&) const = default;
};

// A bus number that several bus records carry is one bus (of its first record not of
// type 4); a reference to a number that no bus record carries joins nothing.
// `dcLinesConnect`: two-terminal, VSC and multi-terminal DC lines in service join their
// AC buses (the lists of the complete form).
Islands islandsOf(const RecordLists& records, bool dcLinesConnect);
// The same of the combined case of several parts, without the records it leaves out
// (null: none).
Islands islandsOf(std::span<const RecordLists* const> parts, const LeftOut* leftOut, bool dcLinesConnect);

}  // namespace vavuriv
