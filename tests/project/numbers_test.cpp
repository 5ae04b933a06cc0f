// The number rules: masks, the file number form, the label form, the reading
// rule, and their independence of the process locale.
#include "project/numbers.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

const char* const kSix = "0.000000e-##";
const char* const kFour = "0.000e-##";
const char* const kTwo = "0.0E-##";
const char* const kFixed = "0.000";

// A long double in the failure messages, exactly (hex) and readably.
std::string Show(long double v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.21Lg (%La)", v, v);
    return buf;
}

// Identical values, telling +0 from -0 (which operator== does not).
bool Same(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

struct MaskRow {
    long double value;
    const char* six;
    const char* four;
    const char* two;
    const char* fixed;  // null where callers never use the fixed mask
    const char* file;
};

// Every form of a value side by side; rows with ties and carries are marked.
const MaskRow kMaskRows[] = {
    {0.0L, "0.000000e0", "0.000e0", "0.0E0", "0.000", "0"},
    {1.0L, "1.000000e0", "1.000e0", "1.0E0", "1.000", "1"},
    {0.5L, "5.000000e-1", "5.000e-1", "5.0E-1", "0.500", ".5"},
    {-0.25L, "-2.500000e-1", "-2.500e-1", "-2.5E-1", "-0.250", "-.25"},
    // Exactly half dropped in "0.000e-##" and "0.000": 4 is even, stays.
    {1.2345L, "1.234500e0", "1.234e0", "1.2E0", "1.234", "1.2345"},
    {3600.0L, "3.600000e3", "3.600e3", "3.6E3", "3600.000", "3600"},
    {29780.0L, "2.978000e4", "2.978e4", "3.0E4", nullptr, "29780"},
    // Carry out of the first digit raises the exponent.
    {999960.0L, "9.999600e5", "1.000e6", "1.0E6", nullptr, "999960"},
    {149600000000.0L, "1.496000e11", "1.496e11", "1.5E11", nullptr, "149600000000"},
    {999999999999999.0L, "1.000000e15", "1.000e15", "1.0E15", nullptr, "999999999999999"},
    {1e15L, "1.000000e15", "1.000e15", "1.0E15", nullptr, "1E+15"},
    {5.972e24L, "5.972000e24", "5.972e24", "6.0E24", nullptr, "5.972E+24"},
    {0.001L, "1.000000e-3", "1.000e-3", "1.0E-3", "0.001", ".001"},
    // Negative and rounding to zero in the fixed mask keeps its sign.
    {-3.5e-7L, "-3.500000e-7", "-3.500e-7", "-3.5E-7", "-0.000", "-.00000035"},
    {1e-15L, "1.000000e-15", "1.000e-15", "1.0E-15", "0.000", ".000000000000001"},
    {1e-16L, "1.000000e-16", "1.000e-16", "1.0E-16", "0.000", "1E-16"},
    {1.23456e-11L, "1.234560e-11", "1.235e-11", "1.2E-11", "0.000", "1.23456E-11"},
};

void CheckMaskRows() {
    for (const MaskRow& r : kMaskRows) {
        SCOPED_TRACE("value " + Show(r.value));
        EXPECT_EQ(RenderMasked(r.value, kSix), r.six);
        EXPECT_EQ(RenderMasked(r.value, kFour), r.four);
        EXPECT_EQ(RenderMasked(r.value, kTwo), r.two);
        if (r.fixed) {
            EXPECT_EQ(RenderMasked(r.value, kFixed), r.fixed);
        }
        EXPECT_EQ(FormatNumber(r.value), r.file);
    }
}

struct ReadRow {
    const char* text;
    long double value;
};

const ReadRow kReadRows[] = {
    {"   12", 12},
    {"\t\n 12", 12},
    {"12abc", 12},
    {"abc", 0},
    {"", 0},
    {"1,5", 1},
    {"1 000", 1},
    {"-.5", -0.5L},
    {"+.5", 0.5L},
    {"5.", 5},
    {"1e3", 1000},
    {"1E3", 1000},
    {"1d3", 1000},
    {"1D+3", 1000},
    {"1e", 1},
    {"1e+", 1},
    {"1ex", 1},
    {"2.5e-3", 0.0025L},
    {"e5", 0},
    {".e5", 0},
    {".", 0},
    {"-", 0},
    {"--3", 0},
    {"- 3", 0},
    {"1.2.3", 1.2L},
    {"1.496000e11", 149600000000.0L},
    {"-3.500000e-7", -3.5e-7L},
    {"0012", 12},
    {"1e0003", 1000},
    // At most 18 significant digits: the rest is cut, not rounded, and
    // only moves the point.
    {"1234567890123456789", 1234567890123456780.0L},
    {"1234567890123456789999", 1234567890123456780000.0L},
    {"1.234567890123456789", 1.23456789012345678L},
    {"0.000000000000000000001234567890123456789", 1.23456789012345678e-21L},
    {"100000000000000000000000000000", 1e29L},
    // Decimal magnitude limits: 4933 and up is 2^127, -4933 and below is 0.
    {"1e5000", 0x1p127L},
    {"-1e5000", -0x1p127L},
    {"1e99999", 0x1p127L},
    {"1e4931", 1e4931L},
    {"9.9e4931", 9.9e4931L},
    {"1e4932", 0x1p127L},
    {"0.0001e4935", 1e4931L},
    {"1e-4932", 1e-4932L},
    {"1e-4933", 1e-4933L},
    {"1e-4934", 0},
    {"1e-99999", 0},
    // Whole numbers in other bases.
    {"&H1F", 31},
    {"&h1f", 31},
    {"  &H10", 16},
    {"&HFFFF", -1},
    {"&H0FFFF", 65535},
    {"&HFFFF&", 65535},
    {"&HFFFF&&", 65535},
    {"&HFFFF%", -1},
    {"&HFFFF?", 65535},
    {"&HFFFF???", 65535},
    {"&H7FFF", 32767},
    {"&H8000", -32768},
    {"&H10000", 65536},
    {"&HFFFFFFFF", -1},
    {"&H80000000", -2147483648.0L},
    {"&H100000000", 4294967296.0L},
    {"&HFFFFFFFFFFFFFFFF", -1},
    {"&H7FFFFFFFFFFFFFFF?", 9223372036854775807.0L},
    {"&H8000000000000000?", 0},
    {"&H10000000000000000", 0},
    {"&H00000000000000001", 1},
    {"&H", 0},
    {"&HG", 0},
    {"&B101", 5},
    {"&b1111111111111111", -1},
    {"&O17", 15},
    {"&o17", 15},
    {"&Q17", 15},
    {"&q17", 15},
    {"&17", 15},
    {"&18", 1},
    {"&777777", 262143},
    {"&", 0},
    {"&&H1", 0},
    {"-&H10", 0},
};

void CheckReadRows() {
    for (const ReadRow& r : kReadRows) {
        long double got = ReadNumber(r.text);
        EXPECT_TRUE(Same(got, r.value)) << "text \"" << r.text << "\" read " << Show(got) << ", want " << Show(r.value);
    }
}

TEST(NumberMasks, EdgeTableInEveryForm) { CheckMaskRows(); }

TEST(NumberMasks, TiesGoToTheEvenDigitAndCarriesRaiseTheExponent) {
    struct Row {
        long double value;
        const char* mask;
        const char* want;
    } rows[] = {
        {1.2355L, kFour, "1.236e0"},       // tie, 5 is odd: up
        {1.23451L, kFour, "1.235e0"},      // more than half
        {1.2345675L, kSix, "1.234568e0"},  // tie, 7 odd: up
        {1.2345665L, kSix, "1.234566e0"},  // tie, 6 even: stays
        {0.25L, kTwo, "2.5E-1"},
        {0.125L, kTwo, "1.2E-1"},  // tie, 2 even
        {0.375L, kTwo, "3.8E-1"},  // tie, 7 odd
        {9.9996L, kFour, "1.000e1"},
        {-9.9996L, kFour, "-1.000e1"},
        {9.96L, kTwo, "1.0E1"},
        {9.99999951L, kSix, "1.000000e1"},
        {99.95L, kTwo, "1.0E2"},
        {1e100L, kSix, "1.000000e100"},
        {1.5e-300L, kFour, "1.500e-300"},
        {LDBL_MAX, kSix, "1.189731e4932"},
        {-LDBL_MAX, kFour, "-1.190e4932"},
        {LDBL_TRUE_MIN, kSix, "3.645200e-4951"},
        // Fixed: ties to the even third decimal, carries into a new digit,
        // digits past the eighteenth count as zeros.
        {0.0005L, kFixed, "0.000"},
        {0.0015L, kFixed, "0.002"},
        {0.0025L, kFixed, "0.002"},
        {0.00050001L, kFixed, "0.001"},
        {-0.0004L, kFixed, "-0.000"},
        {999.9996L, kFixed, "1000.000"},
        {-999.9996L, kFixed, "-1000.000"},
        {12.3456L, kFixed, "12.346"},
        {123456789012345678901.0L, kFixed, "123456789012345679000.000"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RenderMasked(r.value, r.mask), r.want) << "value " << Show(r.value) << " mask " << r.mask;
}

TEST(NumberMasks, InfinityNotANumberAndNegativeZero) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    struct Row {
        const char* name;
        long double value;
        const char *six, *four, *two, *file, *label;
    } rows[] = {
        {"+inf", inf, "1.000000e999", "1.000e999", "1.0E999", "1E+999", " 1E+999"},
        {"-inf", -inf, "-1.000000e999", "-1.000e999", "-1.0E999", "-1E+999", "-1E+999"},
        {"nan", nan, "0.000000e0", "0.000e0", "0.0E0", "0", " 0"},
        {"-nan", -nan, "0.000000e0", "0.000e0", "0.0E0", "0", " 0"},
        // Zero has no sign in the decimal expansion, so -0 shows as 0.
        {"-0", -0.0L, "0.000000e0", "0.000e0", "0.0E0", "0", " 0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(RenderMasked(r.value, kSix), r.six);
        EXPECT_EQ(RenderMasked(r.value, kFour), r.four);
        EXPECT_EQ(RenderMasked(r.value, kTwo), r.two);
        EXPECT_EQ(FormatNumber(r.value), r.file);
        EXPECT_EQ(FormatLabel(r.value), r.label);
    }
    EXPECT_EQ(RenderMasked(-0.0L, kFixed), "0.000");
    EXPECT_EQ(RenderMasked(nan, kFixed), "0.000");
    // The integer part of an infinity in the fixed mask: 999 digits.
    std::string fixedInf = RenderMasked(inf, kFixed);
    EXPECT_EQ(fixedInf.size(), 999u + 4u);
    EXPECT_EQ(fixedInf.substr(0, 18), std::string(18, '9'));
    EXPECT_EQ(fixedInf.substr(18, 981), std::string(981, '0'));
    EXPECT_EQ(fixedInf.substr(999), ".000");
}

TEST(NumberMasks, OtherMasksOfTheSameShapesAndUnknownMasks) {
    struct Row {
        long double value;
        const char* mask;
        const char* want;
    } rows[] = {
        {1234.5678L, "0.00e-##", "1.23e3"},
        {1234.5678L, "0.00E-##", "1.23E3"},
        {1234.5678L, "0.00", "1234.57"},
        {1234.5L, "0", "1234"},  // tie, 4 even
        {1235.5L, "0", "1236"},
        {-0.4L, "0", "-0"},
        {1.0L / 3, "0.00000000000000000e-##", "3.33333333333333333e-1"},
        // Anything else shows the whole value in the file number form.
        {1234.5678L, "", "1234.5678"},
        {1234.5678L, "#,##0.00", "1234.5678"},
        {1234.5678L, "0.000e+##", "1234.5678"},
        {-0.25L, "0.e-##", "-.25"},
        {0.5L, "00.000", ".5"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RenderMasked(r.value, r.mask), r.want) << "value " << Show(r.value) << " mask \"" << r.mask << "\"";
}

TEST(FileNumberForm, SixteenthDigitRoundingAndLayouts) {
    struct Row {
        long double value;
        const char* want;
    } rows[] = {
        // Round with the 16th digit alone; a 5 goes up only after an odd 15th.
        {1.000000000000005L, "1"},
        {1.000000000000015L, "1.00000000000002"},
        {1.0000000000000051L, "1"},  // the 17th digit is not looked at
        {1.0000000000000049L, "1"},
        {1.000000000000006L, "1.00000000000001"},
        {9.999999999999999L, "10"},
        {999999999999999.9L, "1E+15"},
        {0.9999999999999999L, "1"},
        // Layouts.
        {100.0L, "100"},
        {123.456L, "123.456"},
        {-123.456L, "-123.456"},
        {0.1L, ".1"},
        {0.000123L, ".000123"},
        {0.00012345678901L, ".00012345678901"},
        {1.23456789012345e-5L, "1.23456789012345E-5"},
        {1234567890123456789.0L, "1.23456789012346E+18"},
        {1.5e15L, "1.5E+15"},
        {-1e20L, "-1E+20"},
        {123456789012345.0L, "123456789012345"},
        {12345678901234.5L, "12345678901234.5"},
        {1.5e-300L, "1.5E-300"},
        {1e300L, "1E+300"},
        {LDBL_MAX, "1.18973149535723E+4932"},
    };
    for (const auto& r : rows) EXPECT_EQ(FormatNumber(r.value), r.want) << "value " << Show(r.value);
}

TEST(FileNumberForm, LabelFormHasABlankBeforeValuesThatAreNotNegative) {
    struct Row {
        long double value;
        const char* want;
    } rows[] = {{5, " 5"}, {-5, "-5"}, {0, " 0"}, {0.25L, " .25"}, {-0.25L, "-.25"}, {1e20L, " 1E+20"}};
    for (const auto& r : rows) EXPECT_EQ(FormatLabel(r.value), r.want) << "value " << Show(r.value);
}

TEST(ReadingRule, TypedTexts) { CheckReadRows(); }

TEST(ReadingRule, LeadingNumberLengthIsWhereTheReadingStops) {
    const struct {
        const char* text;
        std::size_t length;
    } rows[] = {
        {"12", 2},
        {"  12abc", 4},
        {"\t\n-.5", 5},
        {"5.", 2},
        {"1.5e11 m", 6},
        {"1e", 1},
        {"1e+", 1},
        {"2.5e-3x", 6},
        {"1D+3", 4},
        {"5,97e24", 1},
        {"1 000", 1},
        {"1.2.3", 3},
        {"&H1F", 4},
        {"&HFFFF&", 7},
        {"&HFF&&x", 6},
        {"&17%", 4},
        {"&B101???z", 8},
        {"&18", 2},
        {"  &h1f,5", 6},
        // No number to go by.
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {"+.", 0},
        {".", 0},
        {"e5", 0},
        {"-e5", 0},
        {"&", 0},
        {"&H", 0},
        {"&HG", 0},
        {"&B2", 0},
        {",5", 0},
        {"kg", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(LeadingNumberLength(r.text), r.length) << "text \"" << r.text << "\"";
    // Everything the reading rule uses lies inside that length: the number
    // alone reads the same, and a text without one reads as 0.
    for (const ReadRow& r : kReadRows) {
        const std::string_view text = r.text;
        const std::size_t n = LeadingNumberLength(text);
        EXPECT_TRUE(Same(ReadNumber(text.substr(0, n)), ReadNumber(text))) << "text \"" << r.text << "\"";
        if (n == 0) {
            EXPECT_TRUE(Same(ReadNumber(text), 0)) << "text \"" << r.text << "\"";
        }
    }
}

TEST(ReadingRule, ZeroIsReadWithoutSign) {
    for (const char* text : {"-0", "-0.000", "-0e5", "-.0", "-&H0"})
        EXPECT_FALSE(std::signbit(ReadNumber(text))) << "text \"" << text << "\"";
}

TEST(ReadingRule, IgnoresEverythingAfterTheNumberEvenWithoutATerminator) {
    // A view into a longer buffer: nothing past its end may be read.
    const char buffer[] = "12345";
    EXPECT_TRUE(Same(ReadNumber(std::string_view(buffer, 2)), 12));
    EXPECT_TRUE(Same(ReadNumber(std::string_view(buffer, 0)), 0));
    const char hex[] = "&HFFFFF";
    EXPECT_TRUE(Same(ReadNumber(std::string_view(hex, 6)), -1));  // &HFFFF
    const char exp[] = "1e59";
    EXPECT_TRUE(Same(ReadNumber(std::string_view(exp, 3)), 1e5L));
}

TEST(ReadingRule, ReadingARenderedTextGivesTheRoundedValue) {
    struct Row {
        long double value;
        const char* mask;
        const char* fileForm;  // the rounded value, as the file stores it
    } rows[] = {
        {149600000000.0L, kSix, "149600000000"},
        {123456789000.0L, kSix, "123456800000"},
        {0.0123456L, kFour, ".01235"},
        {4.56e11L, kTwo, "460000000000"},
        {-1.2345675e-9L, kSix, "-.000000001234568"},
        {5.9722e24L, kFour, "5.972E+24"},
        {3600.0004L, kFour, "3600"},
    };
    for (const auto& r : rows) {
        std::string shown = RenderMasked(r.value, r.mask);
        long double back = ReadNumber(shown);
        EXPECT_EQ(FormatNumber(back), r.fileForm) << "value " << Show(r.value) << " shown " << shown;
        // Shown again, the rounded value gives the same text.
        EXPECT_EQ(RenderMasked(back, r.mask), shown);
        EXPECT_TRUE(Same(ThroughMask(r.value, r.mask), back)) << Show(ThroughMask(r.value, r.mask));
    }
    EXPECT_TRUE(Same(ReadNumber("1.496000e11"), 149600000000.0L));
    // The named masks keep the digits they are named for.
    EXPECT_EQ(RenderMasked(1.23456789L, kSevenDigitMask), "1.234568e0");
    EXPECT_EQ(RenderMasked(1.23456789L, kFourDigitMask), "1.235e0");
    EXPECT_EQ(RenderMasked(1.23456789L, kTwoDigitMask), "1.2E0");
    // A field showing an infinity reads back as 1e999; one showing NaN as 0.
    EXPECT_TRUE(Same(ThroughMask(std::numeric_limits<long double>::infinity(), kSevenDigitMask), 1e999L));
    EXPECT_TRUE(Same(ThroughMask(std::numeric_limits<long double>::quiet_NaN(), kSevenDigitMask), 0));
}

// Values over the whole range, deterministic: random significands and
// exponents, including subnormals.
std::vector<long double> SampleValues(int count) {
    std::mt19937_64 rng(7);
    std::vector<long double> v;
    for (int i = 0; i < count; ++i) {
        std::uint64_t m = rng() | (i % 5 ? (std::uint64_t(1) << 63) : 0);
        int e = int(rng() % 32824) - 16440;  // finite: up to just below 2^16384
        long double x = std::ldexp((long double)m, e - 63);
        if (i % 2) x = -x;
        v.push_back(x);
    }
    // Typical project values too.
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    for (int i = 0; i < count; ++i) {
        int e = int(rng() % 80) - 40;
        v.push_back((long double)mant(rng) * std::pow(10.0L, (long double)e));
    }
    return v;
}

// glibc's own exact conversion, under a private C locale, as an independent
// reference for the 18-digit expansion.
DecimalExpansion Reference(long double v) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    locale_t old = uselocale(c);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", v);
    uselocale(old);
    DecimalExpansion x;
    const char* p = buf;
    if (*p == '-') x.Negative = true, ++p;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') x.Digits = x.Digits * 10 + std::uint64_t(*p - '0');
    x.Exponent = std::atoi(p + 1);
    if (x.Digits == 0) x.Negative = false;  // zero carries no sign in the expansion
    return x;
}

TEST(DecimalExpansion, MatchesAnIndependentExactConversion) {
    std::vector<long double> values = SampleValues(4000);
    for (long double v : {1.0L, 0.1L, 2.0L / 3, LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN, 3 * LDBL_TRUE_MIN, 0x1p63L,
                          0x1p64L - 1, 1e18L, 1e19L, 1e-18L, 1e4932L, 1e-4950L})
        values.push_back(v);
    for (long double v : values) {
        DecimalExpansion got = ExpandDecimal(v), want = Reference(v);
        ASSERT_TRUE(got.Negative == want.Negative && got.Digits == want.Digits && got.Exponent == want.Exponent)
            << "value " << Show(v) << ": got " << got.Digits << "e" << got.Exponent << ", want " << want.Digits << "e"
            << want.Exponent;
    }
}

TEST(DecimalExpansion, TiesAtTheEighteenthDigitGoToEven) {
    struct Row {
        long double value;
        std::uint64_t digits;
        int exponent;
    } rows[] = {
        {1000000000000000005.0L, 100000000000000000ull, 18},  // tie, 0 even
        {1000000000000000015.0L, 100000000000000002ull, 18},  // tie, 1 odd
        {1000000000000000005.5L, 100000000000000001ull, 18},  // above the tie
        {1000000000000000004.9375L, 100000000000000000ull, 18},
        {9999999999999999995.0L, 100000000000000000ull, 19},  // tie, carry
        {0x1p63L, 922337203685477581ull, 18},
    };
    for (const auto& r : rows) {
        DecimalExpansion x = ExpandDecimal(r.value);
        EXPECT_EQ(x.Digits, r.digits) << "value " << Show(r.value);
        EXPECT_EQ(x.Exponent, r.exponent) << "value " << Show(r.value);
    }
    DecimalExpansion inf = ExpandDecimal(-std::numeric_limits<long double>::infinity());
    EXPECT_TRUE(inf.Negative);
    EXPECT_EQ(inf.Digits, 999999999999999999ull);
    EXPECT_EQ(inf.Exponent, 998);
}

TEST(FileNumberForm, ReadingItBackGivesTheValueRoundedToFifteenDigits) {
    for (long double v : SampleValues(3000)) {
        std::string text = FormatNumber(v);
        long double back = ReadNumber(text);
        DecimalExpansion x = ExpandDecimal(v);
        // Beyond the magnitude limits the reading rule saturates or gives 0.
        if (x.Exponent >= 4932 || x.Exponent <= -4933) continue;
        EXPECT_EQ(FormatNumber(back), text) << "value " << Show(v);
        // Within 0.6 units of the 15th digit (a 16th digit of 5 with 99 after
        // it still rounds down after an even 15th digit).
        if (std::fabs(v) >= LDBL_MIN) {
            EXPECT_LE(std::fabs(back - v), std::fabs(v) * 6e-15L) << "value " << Show(v) << " text " << text;
        }
        EXPECT_LE(text.size(), 23u);
    }
}

// Runs the tables under a German locale, whose decimal point is a comma.
class UnderGermanLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const char* got = nullptr;
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if ((got = std::setlocale(LC_ALL, name))) break;
        ASSERT_NE(got, nullptr) << "no German locale installed; tools/install-deps.sh installs locales-all";
        // The C library really uses the comma now, or this test proves nothing.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        ASSERT_STREQ(buf, "1,5");
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(UnderGermanLocale, MasksAndFileFormKeepThePoint) {
    EXPECT_EQ(RenderMasked(1.496e11L, kSix), "1.496000e11");
    CheckMaskRows();
}

TEST_F(UnderGermanLocale, ReadingKeepsThePoint) {
    EXPECT_TRUE(Same(ReadNumber("2.5e-3"), 0.0025L));
    EXPECT_TRUE(Same(ReadNumber("2,5"), 2));
    CheckReadRows();
}

}  // namespace
