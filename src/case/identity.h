// How the records of a case are told apart: the texts of ids and names as compared, and
// the AC terminals that, with its name, make a DC, FACTS or GNE device one element.
#pragma once
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "raw/families.h"

namespace vavuriv {

// A RAW text without its enclosing single quotes (as it is when it has none).
inline std::string_view unquoted(std::string_view q) {
  if (q.size() >= 2 && q.front() == '\'' && q.back() == '\'') return q.substr(1, q.size() - 2);
  return q;
}
// An id or circuit as compared: without its quotes and the blanks around it.
inline std::string_view idKey(std::string_view q) {
  std::string_view s = unquoted(q);
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
// A name as compared: without its quotes and trailing blanks.
inline std::string_view nameKey(std::string_view q) {
  std::string_view s = unquoted(q);
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}
// A text between single quotes, as records hold their texts.
inline std::string quotedText(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '\'';
  q += s;
  q += '\'';
  return q;
}

// A transformer's buses in an order that does not depend on the record's: a two-winding
// one's two (and 0) ascending, a three-winding one's three ascending.
inline std::array<int, 3> transformerEnds(const Xfmr& r) {
  std::array<int, 3> b{r.i, r.j, r.k};
  if (r.threeWinding()) {
    std::sort(b.begin(), b.end());
  } else if (b[0] > b[1]) {
    std::swap(b[0], b[1]);
  }
  return b;
}

// The AC terminal buses of a device, in the order its record gives them.
inline std::vector<int> terminals(const TwoTerminalDc& r) { return {r.rectifier.ip, r.inverter.ip}; }
inline std::vector<int> terminals(const VscDc& r) { return {r.converter1.ibus, r.converter2.ibus}; }
inline std::vector<int> terminals(const MultiTerminalDc& r) {
  std::vector<int> t;
  t.reserve(r.converters.size());
  for (const MtdcConverter& c : r.converters) t.push_back(c.ib);
  return t;
}
inline std::vector<int> terminals(const FactsDevice& r) { return {r.i, r.j}; }
inline std::vector<int> terminals(const GneDevice& r) { return r.buses; }

// A device as one element: its name and terminals, as one text.
template <class R>
std::string deviceKey(const R& r) {
  std::string key(nameKey(r.name));
  key += '\0';
  for (const int t : terminals(r)) key.append(reinterpret_cast<const char*>(&t), sizeof t);
  return key;
}

}  // namespace vavuriv
