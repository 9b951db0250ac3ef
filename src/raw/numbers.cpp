#include "raw/numbers.h"

#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vavuriv {

namespace {
// The white space that strtol and strtod skip in the C locale.
constexpr bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int toInt(const char* p) {
  while (isCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate as a negative number so that INT_MIN itself needs no special case;
  // stop accumulating once the magnitude is out of range (the rest only clamps).
  std::int64_t acc = 0;
  constexpr std::int64_t limit = -static_cast<std::int64_t>(INT_MAX) - 2;
  while (isDigit(*p)) {
    if (acc > limit) acc = acc * 10 - (*p - '0');
    ++p;
  }
  if (negative) return acc < INT_MIN ? INT_MIN : static_cast<int>(acc);
  return -acc > INT_MAX ? INT_MAX : static_cast<int>(-acc);
}

double toDouble(const char* text) {
  const char* p = text;
  while (isCSpace(*p)) ++p;
  const char* digits = p;
  if (*digits == '+' || *digits == '-') ++digits;
  // The common decimal form goes through from_chars, which rounds exactly as strtod
  // does; every other form (hexadecimal, inf, nan, out of range, no number) is left
  // to strtod itself.
  const bool decimal = isDigit(digits[0]) ? !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
                                          : (digits[0] == '.' && isDigit(digits[1]));
  if (decimal) {
    double value = 0.0;
    const char* end = digits + std::strlen(digits);
    const auto result = std::from_chars(digits, end, value, std::chars_format::general);
    if (result.ec == std::errc{}) return *p == '-' ? -value : value;
  }
  return std::strtod(text, nullptr);
}

void appendInt(std::string& out, int value) {
  char buffer[16];  // "-2147483648" is 11 characters
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    // printf writes "inf", "-inf", "nan" and "-nan"; to_chars's spelling of NaN differs
    // between libraries, so these four are written here.
    if (std::signbit(value)) out.push_back('-');
    out.append(std::isnan(value) ? "nan" : "inf");
    return;
  }
  // DBL_MAX in fixed notation has 309 integer digits; with a sign, the point and six
  // decimals a line needs at most 317 characters.
  char buffer[DBL_MAX_10_EXP + 1 + 1 + 1 + 6 + 8];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  out.append(buffer, result.ptr);
}

}  // namespace vavuriv
