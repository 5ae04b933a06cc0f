// The number rules: how a value becomes text in a panel field, in a project
// file and in the bar's label, and how typed or stored text becomes a value.
//
// None of this follows the process locale (Qt sets the C library's locale from
// the environment, and a German one would turn "1.496000e11" into
// "1,496000e11"): the decimal point is always ".", and nothing here calls
// printf, strtod or iostreams under the global locale. Everything is
// thread-safe and allocation-light.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The first 18 significant decimal digits of |value|, rounded to nearest with
// ties to even, exactly (no intermediate floating-point rounding):
//   |value| ~= Digits * 10^(Exponent - 17), 10^17 <= Digits < 10^18.
// Zero and not-a-number give Digits = 0, Exponent = 0, Negative = false
// (so negative zero has no sign either). An infinity gives eighteen nines
// with Exponent = 998 and keeps its sign.
struct DecimalExpansion {
    bool Negative = false;
    std::uint64_t Digits = 0;
    int Exponent = 0;
};
DecimalExpansion ExpandDecimal(long double value);

// Renders value with one of the display masks "0.000000e-##", "0.000e-##",
// "0.0E-##" (scientific: n decimals, the mask's own exponent letter, the
// exponent without "+" or leading zeros) or "0.000" (fixed, three decimals,
// "-0.000" for a negative value that rounds to zero).
// Other masks of the same two shapes ("0.00e-##", "0.00", "0") work the same
// way with their own number of decimals; any other mask gives the file number
// form, so a caller's typo still shows the whole value.
std::string RenderMasked(long double value, std::string_view mask);

// The masks by the significant digits they keep: seven (the DATA panel's
// body fields; a project file's positions and velocities), four (the DATA
// panel's dt and viewer distance; a file's dt, masses and densities) and two
// (a file's viewer distance).
inline constexpr std::string_view kSevenDigitMask = "0.000000e-##";
inline constexpr std::string_view kFourDigitMask = "0.000e-##";
inline constexpr std::string_view kTwoDigitMask = "0.0E-##";

// The value rendered with mask and read back by the reading rule: what a
// field showing it holds once its text is read, and what a project file
// stores of it. ThroughMask(123456789, kSevenDigitMask) is 123456800.
long double ThroughMask(long double value, std::string_view mask);

// The file number form: at most 15 significant digits, no blank, no leading
// "0" before the point, "E+"/"E-" only for very large or very small values.
std::string FormatNumber(long double value);

// FormatNumber with one leading blank when the value is not negative.
std::string FormatLabel(long double value);

// Reads the leading number of text; never fails: text holding no number is 0.
// Decimal numbers with an optional exponent (E, e, D or d), and whole numbers
// in other bases written "&H1F", "&B101", "&O17", "&17" with the suffixes
// %, &, &&, ?, ??, ???. Never gives an infinity or not-a-number: decimal
// magnitudes of 4933 and up give 2^127, of -4933 and below give 0.
long double ReadNumber(std::string_view text);

// How much of text the reading rule takes as its number: the length up to
// the end of the leading number (the blanks before it, sign, digits, point,
// an exponent that has digits, a based number's suffix), or 0 when the text
// does not begin with a number, so that ReadNumber reads it as 0 without a
// number to go by ("abc", "", "-", ".", "e5", "&", "&Hx").
std::size_t LeadingNumberLength(std::string_view text);

// Whether the reading rule puts a decimal number out of its range: 1 when
// it reads as 2^127 in place of a larger magnitude, -1 when a value that is
// not zero reads as 0, 0 otherwise.
int NumberOutOfRange(std::string_view text);
