// Small helpers on text.
#pragma once
#include <string>
#include <string_view>

namespace vavuriv {

// `s` without its leading and trailing blanks and tabs.
inline std::string_view trimmedBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The longest name RAW gives a bus, an area or a device: every generated name fits it.
inline constexpr std::size_t kLongestGeneratedName = 12;

// A generated name, unquoted: `prefix` and `number` ("AREA", "12" -> "AREA12"). Where
// that would pass kLongestGeneratedName characters, the prefix loses letters from its end
// until it fits ("AREA", "123456789" -> "ARE123456789"): still told from the names of
// other kinds (whose prefixes are no such cut) and from those of its own (a cut prefix is
// followed by more digits than a whole one), and never longer than 12, as a number of at
// most 11 characters (any int) leaves room for one letter.
inline std::string generatedName(std::string_view prefix, std::string_view number) {
  const std::size_t room = kLongestGeneratedName > number.size() ? kLongestGeneratedName - number.size() : 1;
  std::string name(prefix.substr(0, room));
  name.append(number);
  return name;
}

}  // namespace vavuriv
