#include "util/numbers.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(_MSC_VER) && !defined(__clang__)
#define VAVURIV_NOINLINE __declspec(noinline)
#else
#define VAVURIV_NOINLINE __attribute__((noinline))
#endif

namespace vavuriv {

namespace {
// The white space that strtol and strtod skip in the C locale: the blank, and '\t' to
// '\r' in one range.
constexpr bool isCSpace(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The value of a decimal digit, and 10 or more for any other character.
constexpr unsigned digitValue(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// A magnitude as toInt gives it: clamped to the range of int.
int clampedInt(std::uint64_t magnitude, bool negative) {
  constexpr std::uint64_t maxMagnitude = static_cast<std::uint64_t>(INT_MAX) + 1;  // INT_MIN's
  if (negative) return magnitude >= maxMagnitude ? INT_MIN : static_cast<int>(-static_cast<std::int64_t>(magnitude));
  return magnitude >= maxMagnitude ? INT_MAX : static_cast<int>(magnitude);
}

// toInt's digits beyond the 19 that 64 bits always hold: leading zeros do not count,
// and accumulation stops once the magnitude is out of range (the rest only clamps).
VAVURIV_NOINLINE int longInt(const char* p, bool negative) {
  while (*p == '0') ++p;
  std::uint64_t magnitude = 0;
  for (unsigned d; (d = digitValue(*p)) < 10; ++p) {
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + d;
  }
  return clampedInt(magnitude, negative);
}
}  // namespace

int toInt(const char* p) {
  while (isCSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* const digits = p;
  std::uint64_t magnitude = 0;
  for (unsigned d; (d = digitValue(*p)) < 10; ++p) magnitude = magnitude * 10 + d;
  if (p - digits > 19) return longInt(digits, negative);
  return clampedInt(magnitude, negative);
}

namespace {
// A length that toDouble finds itself, where it needs it.
constexpr std::size_t kUnknownLength = static_cast<std::size_t>(-1);

// The numbers that toDouble's short path leaves: from_chars where `digits` starts a
// decimal form, which rounds exactly as strtod does, and strtod itself for every other
// form (hexadecimal, inf, nan, out of range, no number). Kept apart so that the short
// path needs few registers.
VAVURIV_NOINLINE double longDouble(const char* text, std::size_t length, const char* digits, bool negative) {
  if (digits != nullptr) {
    if (length == kUnknownLength) length = std::strlen(text);
    double value = 0.0;
    const auto result = std::from_chars(digits, text + length, value, std::chars_format::general);
    if (result.ec == std::errc{}) return negative ? -value : value;
  }
  return std::strtod(text, nullptr);
}

// toDouble, for a `length` that may be kUnknownLength: only longDouble needs it.
double readDouble(const char* text, std::size_t length) {
  const char* p = text;
  while (isCSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* const digits = p;
  const bool decimal = isDigit(digits[0]) ? !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
                                          : (digits[0] == '.' && isDigit(digits[1]));
  if (!decimal) return longDouble(text, length, nullptr, negative);
  // Most fields are short decimals: up to 19 digits and a small power of ten. Their
  // digits make an exact integer below 2^53 and the power of ten is exact up to 10^22,
  // so one multiplication or division rounds once, as strtod rounds. More digits than
  // 19 may overflow the integer, and are left to from_chars.
  std::uint64_t m = 0;
  unsigned d;
  for (; (d = digitValue(*p)) < 10; ++p) m = m * 10 + d;
  std::ptrdiff_t count = p - digits;  // of digits
  int exp10 = 0;
  if (*p == '.') {
    const char* const decimals = ++p;
    for (; (d = digitValue(*p)) < 10; ++p) m = m * 10 + d;
    count += p - decimals;
    exp10 = -static_cast<int>(p - decimals);
  }
  if (count > 19) return longDouble(text, length, digits, negative);
  if (*p == 'e' || *p == 'E') {
    const char* x = p + 1;
    bool negativeExponent = false;
    if (*x == '+' || *x == '-') negativeExponent = *x++ == '-';
    if (isDigit(*x)) {
      int e = 0;
      for (; (d = digitValue(*x)) < 10; ++x) {
        if (e < 100000) e = e * 10 + static_cast<int>(d);
      }
      exp10 += negativeExponent ? -e : e;
    }
  }
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (m > (std::uint64_t{1} << 53) || exp10 < -22 || exp10 > 22) return longDouble(text, length, digits, negative);
  double value = static_cast<double>(m);
  value = exp10 < 0 ? value / kPowers[-exp10] : value * kPowers[exp10];
  return negative ? -value : value;
}
}  // namespace

double toDouble(const char* text) { return readDouble(text, kUnknownLength); }
double toDouble(const char* text, std::size_t length) { return readDouble(text, length); }

static_assert(kMaxDoubleChars >= 1 + (DBL_MAX_10_EXP + 1) + 1 + 6, "room for -DBL_MAX with six decimals");

char* formatInt(char* out, int value) { return std::to_chars(out, out + kMaxIntChars, value).ptr; }

#if defined(__SIZEOF_INT128__)
namespace {

// The eight bytes of `w`, lowest first, at `p`.
void storeLittle(char* p, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, sizeof w);
  } else {
    for (std::size_t k = 0; k < sizeof w; ++k) p[k] = static_cast<char>(w >> (8 * k));
  }
}

constexpr std::uint64_t kEachByte = 0x0101010101010101;

// The digits of n < 10^8, eight of them with leading zeros, one a byte (values 0 to 9,
// the first digit lowest): the halves of four digits in the two 32-bit lanes, each split
// into pairs in 16-bit lanes and each pair into digits, every lane at once. The
// divisions are multiplications that are exact in their range: x * 10486 >> 20 is x / 100
// below 10^4, and x * 103 >> 10 is x / 10 below 100; no lane's product reaches the next.
std::uint64_t eightDigits(std::uint32_t n) {
  std::uint64_t x = (n / 10000) | std::uint64_t{n % 10000} << 32;
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007F;
  x = hundreds | (x - hundreds * 100) << 16;
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000F;
  return tens | (x - tens * 10) << 8;
}

// The number of decimal digits of 0 < n < 10^8, from comparisons: their branches are
// mostly predicted (a column's values have like lengths), so that the end of the text
// is known before its digits are.
int digitCount(std::uint32_t n) {
  if (n < 10000) return n < 100 ? (n < 10 ? 1 : 2) : (n < 1000 ? 3 : 4);
  return n < 1000000 ? (n < 100000 ? 5 : 6) : (n < 10000000 ? 7 : 8);
}

// |value| < 2^32 in millionths, rounded to nearest with ties to even as printf rounds
// the exact value: |value| is M * 2^E with an integer M below 2^53, so value * 10^6 =
// M * 15625 * 2^(E + 6), and E + 6 is negative in this range. The integer M * 15625
// (below 2^67) is shifted right with that rounding.
VAVURIV_NOINLINE std::uint64_t exactMillionths(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent;
  if (biased == 0) {
    exponent = -1074;  // subnormal (or zero)
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const unsigned shift = static_cast<unsigned>(-(exponent + 6));  // at least 15 here
  std::uint64_t micro = 0;  // |value| in millionths, rounded
  if (shift < 128) {
    // Adding half a unit less one, and one more when the kept part is odd, carries into
    // the kept part exactly when the rest is above half, or half with an odd kept part.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 15625u;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    const unsigned __int128 odd = (scaled >> shift) & 1;
    micro = static_cast<std::uint64_t>((scaled + (half - 1) + odd) >> shift);
  }
  return micro;
}

// |value| < 2^32 in millionths, rounded as printf rounds it for "%f".
inline std::uint64_t millionths(double value) {
#if FLT_EVAL_METHOD == 0
  // Most values are rounded in double arithmetic: below 2^42, |value| * 10^6 is within
  // 2^-12 of the exact product, so an integer within 0.5 - 2^-10 of it is also within
  // 0.5 of the exact product, and is its rounding. (Adding and taking away 2^52 rounds
  // to an integer.) Near a half, or larger, the exact product is rounded in integers.
  const double product = std::fabs(value) * 1e6;
  const double nearest = (product + 0x1p52) - 0x1p52;
  return product < 0x1p42 && std::fabs(product - nearest) <= 0.5 - 0x1p-10 ? static_cast<std::uint64_t>(nearest)
                                                                           : exactMillionths(value);
#else
  return exactMillionths(value);  // double arithmetic may be wider here
#endif
}

// "%f" of a value below 2^32 in magnitude, from its sign and its millionths.
inline char* writeFixed6(char* out, bool negative, std::uint64_t micro) {
  if (negative) *out++ = '-';
  // The integer digits before the last two go first (micro is below 2^32 * 10^6, so
  // there are at most eight of them), as a whole word of which the text after them
  // then overwrites the rest.
  std::uint64_t low = micro;  // the last eight digits: two of the integer part and the six decimals
  if (micro >= 100000000) {
    const auto head = static_cast<std::uint32_t>(micro / 100000000);  // 1 to 42949672
    low = micro - std::uint64_t{head} * 100000000;
    const int count = digitCount(head);
    storeLittle(out, (eightDigits(head) + '0' * kEachByte) >> (8 * (8 - count)));
    out += count;
  }
  // The digits [tens, units, d1 ... d6]: the tens digit unless it leads with a zero,
  // then the word [units, '.', d1 ... d6].
  const std::uint64_t digits = eightDigits(static_cast<std::uint32_t>(low)) + '0' * kEachByte;
  if (micro >= 10000000) *out++ = static_cast<char>(digits);
  storeLittle(out, (digits & ~std::uint64_t{0xFFFF}) | std::uint64_t{'.'} << 8 | ((digits >> 8) & 0xFF));
  return out + 8;
}

// "%f" of a finite |value| < 2^32, exactly.
inline char* formatFixed6Small(char* out, double value) {
  return writeFixed6(out, std::signbit(value), millionths(value));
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

namespace {
// formatExactDouble where no shortcut decides: the "%f" text, read back as strtod reads
// it (from_chars rounds alike), kept when it gives back the same bits, and otherwise
// replaced by the shortest text that does.
VAVURIV_NOINLINE char* checkedFixed6(char* out, double value) {
  char* const end = formatDouble(out, value);
  double back = 0.0;
  const auto result = std::from_chars(out, end, back, std::chars_format::fixed);
  if (result.ec == std::errc{} && result.ptr == end &&
      std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value)) {
    return end;
  }
  return std::to_chars(out, out + kMaxDoubleChars, value).ptr;
}
}  // namespace

// Which text reads back, decided without reading it:
//
// Below 2^32, "%f" writes |value| as the integer micro, |value| * 10^6 rounded, with the
// point before its last six digits, so the text stands for exactly micro / 10^6 (with
// the sign of value). strtod gives back the double nearest that quotient, ties to even.
// micro < 2^32 * 10^6 < 2^53 is exact as a double, and so is 10^6; a division of two
// exact doubles is rounded once, to the double nearest the true quotient, by the same
// rule. So strtod's result for the unsigned text and static_cast<double>(micro) / 1e6
// are one and the same double q, and the text reads back as value exactly when
// q == |value|. The sign needs no comparing: the text carries it, for zero too ("-0"
// reads as -0.0), and strtod rounds symmetrically. Nor does that == hide one: both
// sides are non-negative, q is +0.0 only for micro == 0 and fabs gives +0.0, so it
// compares the bits. For micro == 0 it says that "0.000000" reads back only for a
// zero, as it does; for micro >= 1 q is at least 10^-6, far from subnormals. This
// needs the division done in double (FLT_EVAL_METHOD 0: a wider quotient rounded
// again to double may differ from the once-rounded one) and the default rounding, as
// everything here assumes.
//
// From 2^33 on, the text always reads back: printf's text is within 0.5 * 10^-6 of
// value, and the doubles next to value are at least 2^-19 away (2^-20 below a power of
// two, but a power of two this large is an integer, whose text is exact), so value is
// the nearest double to the text by a margin of 2^-20 - 0.5 * 10^-6. Between 2^32 and
// 2^33 (spacing 2^-20, below 10^-6) either may happen, and it is read back, as
// everywhere where the shortcut above is not available.
char* formatExactDouble(char* out, double value) {
  const double magnitude = std::fabs(value);
#if defined(__SIZEOF_INT128__) && FLT_EVAL_METHOD == 0
  if (magnitude < 4294967296.0) {
    const std::uint64_t micro = millionths(value);
    if (static_cast<double>(micro) / 1e6 == magnitude) return writeFixed6(out, std::signbit(value), micro);
    return std::to_chars(out, out + kMaxDoubleChars, value).ptr;
  }
#endif
  if (!(magnitude < 0x1p33)) return formatDouble(out, value);  // large, infinite or NaN
  return checkedFixed6(out, value);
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
