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

double toDouble(const char* text) { return toDouble(text, std::strlen(text)); }

double toDouble(const char* text, std::size_t length) {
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
    // Most fields are short decimals: up to 19 digits and a small power of ten. Their
    // digits make an exact integer below 2^53 and the power of ten is exact up to
    // 10^22, so one multiplication or division rounds once, as strtod rounds.
    {
      const char* q = digits;
      std::uint64_t m = 0;
      int nd = 0;
      int exp10 = 0;
      while (isDigit(*q)) {
        m = m * 10 + static_cast<unsigned>(*q++ - '0');
        ++nd;
      }
      if (*q == '.') {
        ++q;
        while (isDigit(*q) && nd <= 19) {
          m = m * 10 + static_cast<unsigned>(*q++ - '0');
          ++nd;
          --exp10;
        }
      }
      if ((*q == 'e' || *q == 'E') && nd <= 19) {
        const char* x = q + 1;
        bool negativeExponent = false;
        if (*x == '+' || *x == '-') negativeExponent = *x++ == '-';
        if (isDigit(*x)) {
          int e = 0;
          while (isDigit(*x)) {
            if (e < 100000) e = e * 10 + (*x - '0');
            ++x;
          }
          exp10 += negativeExponent ? -e : e;
        }
      }
      static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      if (nd <= 19 && m <= (std::uint64_t{1} << 53) && exp10 >= -22 && exp10 <= 22) {
        double value = static_cast<double>(m);
        value = exp10 < 0 ? value / kPowers[-exp10] : value * kPowers[exp10];
        return *p == '-' ? -value : value;
      }
    }
    double value = 0.0;
    const char* end = text + length;
    const auto result = std::from_chars(digits, end, value, std::chars_format::general);
    if (result.ec == std::errc{}) return *p == '-' ? -value : value;
  }
  return std::strtod(text, nullptr);
}

static_assert(kMaxDoubleChars >= 1 + (DBL_MAX_10_EXP + 1) + 1 + 6, "room for -DBL_MAX with six decimals");

char* formatInt(char* out, int value) { return std::to_chars(out, out + kMaxIntChars, value).ptr; }

#if defined(__SIZEOF_INT128__)
namespace {

// "%f" of a finite |value| < 2^32, exactly: |value| is M * 2^E with an integer M below
// 2^53, so value * 10^6 = M * 15625 * 2^(E + 6), and E + 6 is negative in this range.
// The integer M * 15625 (below 2^67) is shifted right with rounding to nearest, ties to
// even, as printf rounds the exact value.
char* formatFixed6Small(char* out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent;
  if (biased == 0) {
    exponent = -1074;  // subnormal (or zero)
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const unsigned shift = static_cast<unsigned>(-(exponent + 6));  // at least 27 here
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 15625u;
  std::uint64_t micro = 0;  // |value| in millionths, rounded
  if (shift < 128) {
    const unsigned __int128 one = 1;
    unsigned __int128 q = scaled >> shift;
    const unsigned __int128 rest = scaled & ((one << shift) - 1);
    const unsigned __int128 half = one << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    micro = static_cast<std::uint64_t>(q);
  }
  // Written from the right: the integer part has at most ten digits here.
  std::uint64_t whole = micro / 1000000;
  int digits = 1;
  for (std::uint64_t w = whole; w >= 10; w /= 10) ++digits;
  if (negative) *out++ = '-';
  char* p = out + digits + 7;  // the end: digits, the point, six decimals
  char* const end = p;
  // Two digits at a time from a table of the hundred pairs.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::uint32_t fraction = static_cast<std::uint32_t>(micro % 1000000);
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t pair = fraction % 100;
    fraction /= 100;
    *--p = kPairs[2 * pair + 1];
    *--p = kPairs[2 * pair];
  }
  *--p = '.';
  while (whole >= 100) {
    const std::uint64_t pair = whole % 100;
    whole /= 100;
    *--p = kPairs[2 * pair + 1];
    *--p = kPairs[2 * pair];
  }
  if (whole >= 10) {
    *--p = kPairs[2 * whole + 1];
    *--p = kPairs[2 * whole];
  } else {
    *--p = static_cast<char>('0' + whole);
  }
  return end;
}

}  // namespace
#endif

char* formatDouble(char* out, double value) {
  if (!std::isfinite(value)) {
    // printf writes "inf", "-inf", "nan" and "-nan"; to_chars's spelling of NaN differs
    // between libraries, so these four are written here.
    if (std::signbit(value)) *out++ = '-';
    std::memcpy(out, std::isnan(value) ? "nan" : "inf", 3);
    return out + 3;
  }
#if defined(__SIZEOF_INT128__)
  if (std::fabs(value) < 4294967296.0) return formatFixed6Small(out, value);
#endif
  return std::to_chars(out, out + kMaxDoubleChars, value, std::chars_format::fixed, 6).ptr;
}

void appendInt(std::string& out, int value) {
  char buffer[kMaxIntChars];
  out.append(buffer, static_cast<std::size_t>(formatInt(buffer, value) - buffer));
}

void appendDouble(std::string& out, double value) {
  char buffer[kMaxDoubleChars];
  out.append(buffer, static_cast<std::size_t>(formatDouble(buffer, value) - buffer));
}

}  // namespace vavuriv
