// Small helpers on text.
#pragma once
#include <string_view>

namespace vavuriv {

// `s` without its leading and trailing blanks and tabs.
inline std::string_view trimmedBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace vavuriv
