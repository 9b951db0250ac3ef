// Field conversions and number printing.
//
// toInt reads as the C library's atoi does (leading white space, an optional sign,
// decimal digits; 0 without digits), except that a value outside the 32-bit range
// clamps to INT_MIN or INT_MAX, where atoi's result is undefined. toDouble reads
// exactly as atof does (decimal and hexadecimal forms, inf and nan included). Both take
// a NUL-terminated text, never fail and never allocate.
//
// appendInt and appendDouble write what printf's "%d" and "%f" write, on every
// platform ("-nan" for a negative NaN, as glibc prints it). formatExactDouble writes
// that "%f" text where it reads back exactly, and the shortest exact text elsewhere.
#pragma once
#include <cstddef>
#include <string>

namespace vavuriv {

int toInt(const char* text);
double toDouble(const char* text);
// The same for a text of known length that is followed by a NUL (as FieldList gives
// them), which saves finding its end.
double toDouble(const char* text, std::size_t length);

// Room that formatInt and formatDouble (or formatExactDouble) may need: "-2147483648"
// is 11 characters; DBL_MAX in fixed notation has 309 integer digits, and with a sign,
// the point and six decimals a double needs at most 317 (a shortest text, at most 24).
inline constexpr std::size_t kMaxIntChars = 11;
inline constexpr std::size_t kMaxDoubleChars = 320;

// Write the text at `out` (which has room for it) and return the end.
char* formatInt(char* out, int value);
char* formatDouble(char* out, double value);
// A real that reads back (by strtod, or toDouble) as exactly `value`: formatDouble's
// text where that reads back as `value` (every value from 2^33 on, and every value read
// from a text of six decimals or fewer), else the shortest text that does, as to_chars
// writes it without a format ("1e-07", "0.1234567"). Infinities and NaNs as formatDouble.
char* formatExactDouble(char* out, double value);

void appendInt(std::string& out, int value);
void appendDouble(std::string& out, double value);

}  // namespace vavuriv
