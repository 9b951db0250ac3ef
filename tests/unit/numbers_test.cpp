// Field conversions and number printing, held to the C library's own results: toInt to
// atoi (clamped outside the 32-bit range), toDouble to atof bit for bit, appendInt and
// appendDouble to printf's "%d" and "%f". The references are glibc's, so these tests
// exist only where glibc is the C library.
#include <cstdlib>

#ifdef __GLIBC__

#include "util/numbers.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vavuriv {
namespace {

// An input with its control characters made visible, for failure messages.
std::string shown(std::string_view s) {
  static const char* const hex = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
    else out += c;
  }
  return out + "\"";
}

std::string shown(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a (bits %016llx)", d,
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(d)));
  return buffer;
}

// atoi, with the value clamped where it falls outside int (atoi's result is undefined there).
int referenceInt(const char* text) {
  errno = 0;
  const long long wide = std::strtoll(text, nullptr, 10);
  if (wide > INT_MAX) return INT_MAX;
  if (wide < INT_MIN) return INT_MIN;
  return std::atoi(text);
}

// The same double: equal bits, or both NaN with the same sign.
bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string printed(const char* format, double value) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string printedInt(int value) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%d", value);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string appendedDouble(double value) {
  std::string out;
  appendDouble(out, value);
  return out;
}

std::string appendedInt(int value) {
  std::string out;
  appendInt(out, value);
  return out;
}

// Text that may precede and follow a number in a field.
class Decorator {
 public:
  explicit Decorator(std::mt19937_64& rng) : rng_(rng) {}
  std::string leading() {
    static constexpr std::string_view space = "  \t\n\v\f\r";
    std::string s;
    for (std::uint64_t n = rng_() % 4 == 0 ? rng_() % 4 : 0; n > 0; --n) s += space[rng_() % space.size()];
    return s;
  }
  std::string trailing() {
    static constexpr std::string_view junk = " \t.,eE+-xXpP0123456789abcdfinINF/'_";
    std::string s;
    for (std::uint64_t n = rng_() % 3 == 0 ? rng_() % 4 : 0; n > 0; --n) s += junk[rng_() % junk.size()];
    return s;
  }

 private:
  std::mt19937_64& rng_;
};

TEST(NumbersTest, ToIntReadsAsAtoiAndClamps) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 0},
      {" ", 0},
      {"\t", 0},
      {" \t\n\v\f\r7", 7},
      {"\n-7\n", -7},
      {"42", 42},
      {"+5", 5},
      {"-0", 0},
      {"+0", 0},
      {"  -12abc", -12},
      {"1.9", 1},
      {"-1.9", -1},
      {"1e5", 1},
      {"0x10", 0},
      {"12 34", 12},
      {" +0012 ", 12},
      {"000000000000000000000000000042", 42},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-000000000002147483648", INT_MIN},
      {"2147483648", INT_MAX},
      {"-2147483649", INT_MIN},
      {"4294967295", INT_MAX},
      {"4294967296", INT_MAX},
      {"-4294967296", INT_MIN},
      {"2147483647000", INT_MAX},
      {"9223372036854775807", INT_MAX},
      {"9223372036854775808", INT_MAX},
      {"-9223372036854775809", INT_MIN},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
      {"18446744073709551617", INT_MAX},
      {"--1", 0},
      {"+-1", 0},
      {"-+1", 0},
      {"- 1", 0},
      {"+", 0},
      {"-", 0},
      {"abc", 0},
      {"\xef\xbc\x91", 0},  // a full-width digit one
      {"\xc2\xa0" "5", 0},  // a no-break space is no white space
      {"'5'", 0},
      {" \t\v+1", 1},
      {"  101", 101},
      {"2147483646", 2147483646},
      {"-2147483647", -2147483647},
      {"1234567890123456789", INT_MAX},     // 19 digits, the most that need no care
      {"-1234567890123456789", INT_MIN},
      {"12345678901234567890", INT_MAX},    // 20 digits
      {"00000000000000000012", 12},         // 20 digits, most of them leading zeros
      {"-0000000000000000000000000000000000000012", -12},
      {"00000000000000000002147483647", INT_MAX},
      {"00000000000000000002147483648", INT_MAX},
      {"-00000000000000000002147483648", INT_MIN},
      {"-00000000000000000002147483649", INT_MIN},
      {"000000000000000000000", 0},
      {"-1000000000000000000000000", INT_MIN},
      {"5\x01", 5},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("text " + shown(text));
    ASSERT_EQ(referenceInt(text.c_str()), expected) << "the table disagrees with glibc";
    EXPECT_EQ(toInt(text.c_str()), expected);
  }
}

TEST(NumbersTest, ToIntMatchesAtoiOnRandomTexts) {
  std::mt19937_64 rng(1234567);
  Decorator decorate(rng);
  constexpr int count = 100000;
  for (int k = 0; k < count; ++k) {
    std::string text = decorate.leading();
    const std::uint64_t kind = rng() % 10;
    if (kind < 8) {
      // In range: a full 32-bit value or a small one, sometimes with '+' and leading zeros.
      const auto value = kind < 4 ? static_cast<std::int32_t>(rng()) : static_cast<std::int32_t>(rng() % 20001) - 10000;
      if (value >= 0 && rng() % 4 == 0) text += '+';
      if (value < 0) text += '-';
      text += std::string(rng() % 4 == 0 ? rng() % 12 : 0, '0');
      text += std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
    } else if (kind == 8) {
      // Out of range or near its edges.
      text += rng() % 2 ? "-" : "";
      text += std::to_string(2147483600ull + rng() % 200ull + (rng() % 2 ? 0 : (rng() % 1000000) * 4294967296ull));
    } else {
      // Up to 25 random digits.
      text += rng() % 2 ? "-" : "";
      for (std::uint64_t n = 1 + rng() % 25; n > 0; --n) text += static_cast<char>('0' + rng() % 10);
    }
    text += decorate.trailing();
    const int expected = referenceInt(text.c_str());
    const int actual = toInt(text.c_str());
    ASSERT_EQ(actual, expected) << "text " << shown(text) << " (after " << k << " agreeing inputs)";
  }
}

std::vector<std::string> awkwardDoubleTexts() {
  std::vector<std::string> texts = {
      "", " ", "\t\n", "1", "+1.5", "-1.5", "-0", "-0.0", "+0", "0.", ".5", "-.5", "+.5", "5.", ".", "-.", "+",
      "-", ". 5", "- 1", "+-1", "-+1", "--1", "1e5", "1E-5", "1e", "1e+", "1e-", "1E+5x", "1.e5", "1..5",
      "1e5.5", "e5", "1.5e308", "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
      "1e309", "-1e309", "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "5e-324",
      "1e-320", "1e-400", "-1e-400", "2.2250738585072011e-308", "2.2250738585072014e-308",
      "2.2250738585072012e-308", "1e5000000000000000000", "1e-5000000000000000000", "0e999999999999",
      "1e0000000000000000000000000001", "9007199254740993", "9007199254740993.0000000000000000000001",
      "9007199254740992.5", "0.1", "0.3", "123456.789", "-273.15", "1.05abc", "  \t1.25", "\v\f\r1.5",
      "00012.5", "-00012.5e-1", "1,5", "1d3", "1_000", "1.5'", "0x1p3", "0X1.8P1", "-0x10", "+0x1A",
      "0x", "0x.", "0xg", "0x1p", "0x1p-1074", "0x1p-1075", "0x1.8p-1075", "0x1.fffffffffffffp1023",
      "0x1p1024", "0x.8", "00x10", " 0x10", "inf", "-INF", "+Inf", "infinity", "-Infinity", "infinit",
      "infx", "in", "nan", "-nan", "+NAN", "NaN(123)", "-nan(abc)", "nan(", "nan()", "nanq", "na",
      "\xef\xbc\x91", "\xd9\xa3", "\xc2\xa0" "1",
      "1234567890123456789012345678901234567890",
      "-1234567890123456789012345678901234567890.5",
      "0.1234567890123456789012345678901234567890",
      "9999999999999999999999999999999999999999e-40",
      "0.0000000000000000000000000000000000000001e40",
      "1.0000000000000000000000000000000000000001",
      "0.99999999999999999999999999999999999999995",
      // As real fields stand: blanks before, and digits right before the NUL.
      "  101", "   1", "1.02984", "   6.0171", " -25.9488", "    55.520", "     0.000", " 0.03876",
      "  292.50", " 7.62595E-3", " 0.00000E+0", "1.0000", "230.0000", " \t\v+1", "-.e1", "+.e1", ".e1",
      "1.e", "1.e+", "1.5e", "1.5E-", "1.5e+x", ".5e-3", "5E+0", "-0.000", "0.", "1.5e+", "1e-0",
      // Digit counts around 8, 16 and 19, where the short path ends, and around 2^53.
      "12345678", "123456789", "1234.5678", "1234567.8", "0.12345678", "0.123456789", "12345678.12345678",
      "1234567812345678", "12345678123456789", "1234567890123456789", "12345678901234567890",
      "1234567890.123456789", "1234567890.1234567890", "123456789012345678.9", "0.1234567890123456789",
      "0.00000000000000000001", "00000000000000000001.5", "0000000000000000000.5", "9007199254740991",
      "9007199254740992", "9007199254740994", "9007199254740995", "900719925474099.3", "90071992547409.93e1",
      "9007199254740992e1", "9007199254740993e-1", "18014398509481984", "9999999999999999999",
      // Twenty digits whose integer wraps around 2^64 to a small one.
      "18446744073709551617", "1844674407370955161.7", "-18446744073709551626e-1", "18446744073709551616",
      // Powers of ten around 22, where one multiplication or division stops being exact.
      "1e22", "1e23", "1e-22", "1e-23", "123e-24", "1.5e22", "1.5e21", "9007199254740992e22",
      "9007199254740993e22", "1e+22", "0.1e23", "1000000e16", "1e-21", "0.000001e-17",
  };
  // Long digit runs, built by appending (the mantissa decides the rounding).
  const auto repeated = [](std::string_view head, std::size_t n, char c, std::string_view tail) {
    return std::string(head).append(n, c).append(tail);
  };
  texts.push_back(repeated("1", 400, '0', "e-400"));
  texts.push_back(repeated(".", 350, '0', "1e351"));
  texts.push_back(repeated("", 500, '0', "1.5"));
  texts.push_back(repeated("0.", 330, '0', "247032822920623272"));
  texts.push_back(repeated("", 310, '9', ""));
  texts.push_back(repeated("-", 309, '9', ".9e-1"));
  return texts;
}

TEST(NumbersTest, ToDoubleMatchesAtofOnAwkwardTexts) {
  for (const std::string& text : awkwardDoubleTexts()) {
    const double expected = std::atof(text.c_str());
    const double actual = toDouble(text.c_str());
    EXPECT_TRUE(sameDouble(actual, expected))
        << "text " << shown(text) << ": atof " << shown(expected) << ", toDouble " << shown(actual);
    const double withLength = toDouble(text.c_str(), text.size());
    EXPECT_TRUE(sameDouble(withLength, expected))
        << "text " << shown(text) << ": atof " << shown(expected) << ", toDouble with its length " << shown(withLength);
  }
  // A few values the table must reach, so that it cannot pass by reading everything as 0.
  EXPECT_EQ(toDouble("+1.5"), 1.5);
  EXPECT_TRUE(std::signbit(toDouble("-0")));
  EXPECT_EQ(toDouble("0X1.8P1"), 3.0);
  EXPECT_EQ(toDouble("1e309"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(toDouble("4.9e-324"), std::numeric_limits<double>::denorm_min());
  EXPECT_TRUE(std::isnan(toDouble("NaN(123)")));
  EXPECT_TRUE(std::signbit(toDouble("-nan")));
}

TEST(NumbersTest, ToDoubleMatchesAtofOnRandomTexts) {
  std::mt19937_64 rng(987654321);
  Decorator decorate(rng);
  std::uniform_real_distribution<double> realistic(-1e6, 1e6);
  constexpr int count = 1000000;
  for (int k = 0; k < count; ++k) {
    std::string text = decorate.leading();
    const double bits = std::bit_cast<double>(rng());
    switch (rng() % 6) {
      case 0: text += printed("%.17g", bits); break;
      case 1: text += printed("%.6f", realistic(rng)); break;
      case 2: text += printed("%e", rng() % 2 ? bits : realistic(rng)); break;
      case 3: text += printed("%a", bits); break;
      case 4: text += printed("%.17g", realistic(rng) * std::pow(10.0, static_cast<int>(rng() % 40) - 20)); break;
      default: {
        static constexpr std::string_view chars = "0123456789012345678901234567890123456789..eE+-";
        for (std::uint64_t n = 1 + rng() % 12; n > 0; --n) text += chars[rng() % chars.size()];
      }
    }
    text += decorate.trailing();
    const double expected = std::atof(text.c_str());
    const double actual = toDouble(text.c_str());
    ASSERT_TRUE(sameDouble(actual, expected)) << "text " << shown(text) << ": atof " << shown(expected)
                                              << ", toDouble " << shown(actual) << " (after " << k
                                              << " agreeing inputs)";
    const double withLength = toDouble(text.c_str(), text.size());
    ASSERT_TRUE(sameDouble(withLength, expected)) << "text " << shown(text) << ": atof " << shown(expected)
                                                  << ", toDouble with its length " << shown(withLength);
  }
}

TEST(NumbersTest, AppendDoublePrintsAsPrintfF) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> values = {
      0.0, -0.0, inf, -inf, nan, -nan, std::copysign(nan, -1.0),
      std::bit_cast<double>(std::uint64_t{0xfff0000000000001}),  // a negative signalling NaN
      std::bit_cast<double>(std::uint64_t{0x7ff8000000000123}),
      DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(), std::bit_cast<double>(std::uint64_t{0x000fffffffffffff}),
      0.5e-6, -0.5e-6, 0.4999999e-6, 0.5000001e-6, 2.5e-7, -2.5e-7, 1.5e-6, 2.5e-6, 0.0078125, 0.0234375,
      1e15 + 0.5, 1e15 + 0.25, 123456.0000005, 123456.0000015, 9007199254740993.0, 1e22, 1e23, 4.35e21,
      0.1, 0.2, 0.3, 1.0, -1.0, 100.0, 138.0, -273.15, 999999.9999995, 9999999.9999995, 0.9999995,
      -0.9999995, 1.0 / 3.0, 2.0 / 3.0, 1e-7, -1e-7, 5e-7, 4.999999999999999e-7, 1e300, -1e308, 1e-300,
      // Integer parts of every length up to ten digits, and the carries between them.
      9.9999995, 9.999999, 10.0, 99.9999995, 99.999999, 100.0, 999.9999995, 12345678.9, 99999999.9999995,
      99999999.999999, 100000000.0, 123456789.0, 999999999.9999995, 1234567890.5, 4294967295.0,
      4294967295.5, 4294967295.9999995, 4294967295.999999, 4294967296.0, -4294967295.9999995,
      // Around 2^42 millionths, where the rounding in double arithmetic stops.
      4398046.511104, 4398046.5111035, 4398046.5111045, 4398046.5111055, std::nextafter(4398046.511104, 0.0),
      std::nextafter(4398046.511104, 1e9), 4398046.511103999, 4398046.5111040005,
      // Ties and near ties in millionths.
      1.0000005, 1.0000015, 2.0000005, 0.0000015, 0.0000025, std::ldexp(1.0, -21), std::ldexp(3.0, -22),
      std::ldexp(1.0, -7), std::ldexp(1.0, -20) * 5, 1.02984, 6.0171, -25.9488, 0.03876, 7.62595e-3, 1e-320,
  };
  for (const double value : values) {
    EXPECT_EQ(appendedDouble(value), printed("%f", value)) << "value " << shown(value);
  }
  std::string out = "x=";
  appendDouble(out, -1.25);
  appendDouble(out, 2.0);
  EXPECT_EQ(out, "x=-1.2500002.000000");
  EXPECT_EQ(appendedDouble(-nan), "-nan");
}

TEST(NumbersTest, AppendDoubleMatchesPrintfOnRandomValues) {
  std::mt19937_64 rng(55555);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr int count = 1000000;
  for (int k = 0; k < count; ++k) {
    double value = 0;
    switch (rng() % 8) {
      case 0: value = std::bit_cast<double>(rng()); break;  // any bit pattern
      case 1: value = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 100); break;
      case 2: value = (unit(rng) - 0.5) * 2e4; break;
      case 3: value = (unit(rng) - 0.5) * std::pow(10.0, static_cast<int>(rng() % 24) - 9); break;
      case 4: value = static_cast<double>(static_cast<std::int32_t>(rng())) / 1e6; break;  // six decimals
      case 5: value = std::ldexp(static_cast<double>(2 * (rng() % 100000) + 1), -7 - static_cast<int>(rng() % 14)); break;  // ties
      case 6: value = std::nextafter(static_cast<double>(static_cast<std::int32_t>(rng())) / 2e6, rng() % 2 ? 1e9 : -1e9); break;
      default: value = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) + unit(rng); break;
    }
    if (rng() % 2) value = -value;
    const std::string expected = printed("%f", value);
    const std::string actual = appendedDouble(value);
    ASSERT_EQ(actual, expected) << "value " << shown(value) << " (after " << k << " agreeing inputs)";
  }
}

std::string exactText(double value) {
  char buffer[kMaxDoubleChars];
  return std::string(buffer, static_cast<std::size_t>(formatExactDouble(buffer, value) - buffer));
}

std::string formattedDouble(double value) {
  char buffer[kMaxDoubleChars];
  return std::string(buffer, static_cast<std::size_t>(formatDouble(buffer, value) - buffer));
}

// The shortest text that reads back exactly, as to_chars writes it without a format.
std::string shortestText(double value) {
  char buffer[64];
  const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

// Finite doubles of every kind, with both signs: literal awkward values, then random
// ones, of every exponent and of the kinds power-flow cases hold and compute.
std::vector<double> awkwardDoubles() {
  std::vector<double> values = {
      0.0, DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(), std::nextafter(DBL_MIN, 0.0),
      std::nextafter(DBL_MAX, 0.0), 1e-7, 5e-7, 0.5e-6, 0.4999999e-6, 0.5000001e-6, 1.5e-6, 2.5e-6, 1e-6,
      0.1, 0.2, 0.3, 0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 1.0, 100.0, 138.0, 273.15, 1.05999994, 1.05599999,
      123456.7890125, 123456.789012, 123456.789013, 999999.9999995, 0.9999995, 7.62595e-3, 0.00762595,
      1e15 + 0.25, 1e15 + 0.3, 9007199254740993.0, 1e22, 1e23, 4.35e21, 1e300, 1e-300, 1e-320,
      4294967295.0, 4294967295.5, 4294967295.999999, 4294967295.9999995, 4294967296.0, 4294967296.000001,
      4294967296.0000005, 4294967296.1234567, 8589934591.999999, 8589934592.0, 8589934592.000001,
      4398046.511104, 4398046.5111035, std::ldexp(1.0, -21), std::ldexp(3.0, -22), std::ldexp(1.0, -20) * 5,
  };
  for (const double pivot : {0x1p32, 0x1p33, 0x1p42 / 1e6, 0x1p53, 1e-6, 1e-7, 0.5e-6, 1.0}) {
    double below = pivot;
    double above = pivot;
    for (int k = 0; k < 4; ++k) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, DBL_MAX);
      values.push_back(below);
      values.push_back(above);
    }
  }
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // A whole number from -range to range.
  const auto signedInt = [&](std::int64_t range) {
    return static_cast<double>(static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(2 * range + 1)) - range);
  };
  constexpr std::size_t count = 200000;
  while (values.size() < count) {
    double value = 0;
    switch (rng() % 12) {
      case 0: value = std::bit_cast<double>(rng()); break;  // any bit pattern
      case 1: value = std::bit_cast<double>(rng() & 0x800fffffffffffff); break;  // subnormal
      case 2: value = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 140) - 120); break;
      case 3: value = signedInt(100000000) * 1e-7; break;  // seven decimals, computed
      case 4: value = signedInt(1000000000) / 1e6; break;  // six decimals, as read
      case 5: value = std::nextafter(signedInt(1000000000) / 1e6, rng() % 2 ? DBL_MAX : -DBL_MAX); break;
      case 6: value = (2 * signedInt(10000000) + 1) * 0.5e-6; break;  // near ties in millionths
      case 7: value = 0x1p32 + signedInt(1 << 24) * 0x1p-20; break;  // around 2^32, where the spacing passes 10^-6
      case 8: value = 0x1p33 + signedInt(1 << 24) * 0x1p-20; break;
      case 9: value = (unit(rng) - 0.5) * std::pow(10.0, static_cast<int>(rng() % 24) - 9); break;
      case 10: {
        // A decimal of 1 to 17 significant digits, as a case file may write it.
        char text[64];
        const double scale = std::pow(10.0, static_cast<int>(rng() % 20) - 8);
        std::snprintf(text, sizeof text, "%.*e", static_cast<int>(rng() % 17), (unit(rng) - 0.5) * scale);
        value = std::strtod(text, nullptr);
        break;
      }
      default: value = signedInt(1000) * (1.0 + unit(rng)) / (1.0 + signedInt(1000) * unit(rng)); break;  // computed
    }
    if (!std::isfinite(value)) continue;
    values.push_back(rng() % 2 ? -value : value);
  }
  return values;
}

TEST(NumbersTest, FormatExactDoubleReadsBackBitForBit) {
  for (const double value : awkwardDoubles()) {
    const std::string text = exactText(value);
    ASSERT_LE(text.size(), kMaxDoubleChars);
    const double back = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value))
        << "value " << shown(value) << " wrote " << text << ", which strtod reads as " << shown(back);
    ASSERT_TRUE(sameDouble(toDouble(text.c_str(), text.size()), value))
        << "value " << shown(value) << " wrote " << text << ", which toDouble reads otherwise";
  }
}

// Six decimals where they read back, byte for byte formatDouble's and printf's; the
// shortest exact text where they do not.
TEST(NumbersTest, FormatExactDoubleKeepsSixDecimalsWhereTheyReadBack) {
  std::size_t fixed = 0;
  std::size_t shortest = 0;
  for (const double value : awkwardDoubles()) {
    const std::string printf6 = printed("%f", value);
    const bool readsBack = sameDouble(std::strtod(printf6.c_str(), nullptr), value);
    const std::string text = exactText(value);
    if (readsBack) {
      ++fixed;
      ASSERT_EQ(text, printf6) << "value " << shown(value);
      ASSERT_EQ(text, formattedDouble(value)) << "value " << shown(value);
    } else {
      ++shortest;
      ASSERT_EQ(text, shortestText(value)) << "value " << shown(value) << " (printf writes " << printf6 << ")";
    }
  }
  // Both kinds are well represented, so that neither branch passes by being empty.
  EXPECT_GT(fixed, 50000u);
  EXPECT_GT(shortest, 50000u);
}

TEST(NumbersTest, FormatExactDoubleWritesTheseTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0.000000"},
      {-0.0, "-0.000000"},
      {0.1, "0.100000"},
      {-0.1, "-0.100000"},
      {100.0, "100.000000"},
      {-273.15, "-273.150000"},
      {1.02, "1.020000"},
      {999999.999999, "999999.999999"},
      {4294967295.999999, "4294967295.999999"},
      {1e-7, "1e-07"},
      {-1e-7, "-1e-07"},
      {0.0000005, "5e-07"},
      {0.0000015, "1.5e-06"},
      {1.05999994, "1.05999994"},
      {7.62595e-3, "0.00762595"},
      {0.1234567, "0.1234567"},
      {123456.7890125, "123456.7890125"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {DBL_MIN, "2.2250738585072014e-308"},
      {4294967296.0, "4294967296.000000"},
      // Above 2^32 doubles are 2^-20 apart, nearer than 10^-6, and six decimals may not
      // tell them apart: 4294967296.0000104904... prints as "...000010", which is nearer
      // to 2^32 + 10 * 2^-20.
      {0x1p32 + 0x1p-20, "4294967296.000001"},
      {0x1p32 + 3 * 0x1p-20, "4294967296.000003"},
      {0x1p32 + 11 * 0x1p-20, "4294967296.0000105"},
      {0x1p33 + 11 * 0x1p-19, "8589934592.000021"},  // from 2^33 on, six decimals always suffice
      {1e15 + 0.25, "1000000000000000.250000"},
      {1e22, "10000000000000000000000.000000"},
      {DBL_MAX, printed("%f", DBL_MAX)},
      {inf, "inf"},
      {-inf, "-inf"},
      {nan, "nan"},
      {-nan, "-nan"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(exactText(value), expected) << "value " << shown(value);
  }
}

TEST(NumbersTest, AppendIntPrintsAsPrintfD) {
  for (const int value : {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 0, -1, 1, 9, 10, -10, 99, 100, 999999999,
                          1000000000, -1000000000}) {
    EXPECT_EQ(appendedInt(value), printedInt(value));
  }
  std::string out = "n=";
  appendInt(out, -7);
  appendInt(out, 42);
  EXPECT_EQ(out, "n=-742");

  std::mt19937_64 rng(777);
  constexpr int count = 1000000;
  for (int k = 0; k < count; ++k) {
    const std::uint64_t r = rng();
    // Every magnitude from one digit to ten, both signs.
    const auto value = static_cast<int>(static_cast<std::int32_t>(r) >> (r >> 59));
    ASSERT_EQ(appendedInt(value), printedInt(value)) << "value " << value << " (after " << k << " agreeing inputs)";
  }
}

}  // namespace
}  // namespace vavuriv

#endif  // __GLIBC__
