/*
 * Turns 80-bit long doubles into decimal text and reads such text back. On the way out,
 * ExpandDecimal reduces a value to a sign, 18 significant digits and a decimal exponent; the
 * fixed, scientific and general layouts are cut from those digits, so any further rounding starts
 * there and not from the binary value. On the way in, ParseDecimal splits a text into digits and a
 * power of ten for both ReadNumber and NumberOutOfRange, while texts starting with & go to
 * ReadBased. LeadingNumberLength walks the same grammar separately and must be kept in step with
 * these readers.
 */
#include "project/numbers.h"

#include <locale.h>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

// ExpandDecimal takes the whole mantissa as one 64-bit integer, which is exact only for this
// format.
static_assert(LDBL_MANT_DIG == 64, "the number rules expect the x87 80-bit long double");

namespace {

using u128 = unsigned __int128;

// Indexed by exponent. 10^19 is the last power of ten that fits 64 bits, so an index must stay
// within 0 to 19.
constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// A fixed-size unsigned big integer, little-endian 64-bit limbs. Large enough
// for m * 5^4972 (the smallest subnormal scaled up to 20 digits) and for
// 5^4912 * 2^72 (the divisor used for the largest finite value).
struct Big {
    // 12800 bits. No method checks this bound, so callers must keep their products and shifts
    // inside it.
    static constexpr int kLimbs = 200;
    std::uint64_t w[kLimbs];
    // Limbs in use. Limbs from w[n] up hold leftovers and are not read as part of the number; the
    // top limb in use is non-zero, and zero has n == 0. BitLength and Less depend on this.
    int n = 0;

    explicit Big(std::uint64_t v) {
        w[0] = v;
        n = v ? 1 : 0;
    }
    void Trim() {
        while (n > 0 && w[n - 1] == 0) --n;
    }
    void MulSmall(std::uint64_t k) {
        std::uint64_t carry = 0;
        for (int i = 0; i < n; ++i) {
            // Cannot overflow: (2^64-1)^2 plus a carry below 2^64 still fits 128 bits.
            u128 t = u128(w[i]) * k + carry;
            w[i] = std::uint64_t(t);
            carry = std::uint64_t(t >> 64);
        }
        if (carry) w[n++] = carry;
    }
    // Works in steps of 5^27 to save passes over the limbs: k = 60 multiplies by 5^27 twice and
    // then by 5^6. Powers of ten need only this, since their factors of two are applied as shifts.
    void MulPow5(int k) {
        constexpr std::uint64_t kPow5_27 = 7450580596923828125ull;  // the largest power of 5 in 64 bits
        for (; k >= 27; k -= 27) MulSmall(kPow5_27);
        std::uint64_t rest = 1;
        for (; k > 0; --k) rest *= 5;
        if (rest > 1) MulSmall(rest);
    }
    void ShiftLeft(int bits) {
        if (n == 0 || bits == 0) return;
        int limbs = bits / 64, r = bits % 64;
        // Room for the bits that spill out of the top limb; Trim drops it again if none do.
        w[n] = 0;
        // Runs from the top down because source and target overlap: going up would overwrite limbs
        // still to be read.
        for (int i = n; i >= 0; --i) {
            std::uint64_t hi = w[i], lo = i > 0 ? w[i - 1] : 0;
            // r == 0 is kept apart because shifting a 64-bit value by 64 is undefined.
            w[i + limbs] = r ? (hi << r) | (lo >> (64 - r)) : hi;
        }
        for (int i = 0; i < limbs; ++i) w[i] = 0;
        n += limbs + 1;
        Trim();
    }
    // Returns true when a non-zero bit was shifted out.
    bool ShiftRight(int bits) {
        int limbs = bits / 64, r = bits % 64;
        bool sticky = false;
        if (limbs >= n) {
            for (int i = 0; i < n; ++i) sticky |= w[i] != 0;
            n = 0;
            return sticky;
        }
        for (int i = 0; i < limbs; ++i) sticky |= w[i] != 0;
        // The limb that is only partly shifted out gives up its low r bits, which count towards
        // the lost part too.
        if (r) sticky |= (w[limbs] & ((std::uint64_t(1) << r) - 1)) != 0;
        for (int i = 0; i + limbs < n; ++i) {
            std::uint64_t lo = w[i + limbs], hi = i + limbs + 1 < n ? w[i + limbs + 1] : 0;
            w[i] = r ? (lo >> r) | (hi << (64 - r)) : lo;
        }
        n -= limbs;
        Trim();
        return sticky;
    }
    int BitLength() const { return n == 0 ? 0 : (n - 1) * 64 + (64 - __builtin_clzll(w[n - 1])); }
    bool Less(const Big& o) const {
        // With no leading zero limbs, the longer number is the larger one.
        if (n != o.n) return n < o.n;
        for (int i = n - 1; i >= 0; --i)
            if (w[i] != o.w[i]) return w[i] < o.w[i];
        return false;
    }
    void Subtract(const Big& o) {  // *this >= o
        std::uint64_t borrow = 0;
        for (int i = 0; i < n; ++i) {
            std::uint64_t b = i < o.n ? o.w[i] : 0;
            // When the limb goes below zero the 128-bit difference wraps and its high half is all
            // ones, so the lowest bit of that half is the borrow for the next limb.
            u128 d = u128(w[i]) - b - borrow;
            w[i] = std::uint64_t(d);
            borrow = std::uint64_t(d >> 64) & 1;
        }
        Trim();
    }
    // Drops anything above the second limb, so the number must already be known to be below 2^128.
    u128 Low128() const { return n == 0 ? 0 : n == 1 ? u128(w[0]) : (u128(w[1]) << 64) | w[0]; }
};

// floor(a / b) for a quotient below 2^100, by shift and subtract; sticky
// tells whether a remainder was left.
u128 SmallQuotient(Big a, Big b, bool& sticky) {
    u128 q = 0;
    // Two limbs each fit the native 128-bit division. The divisor must not be zero; ExpandDecimal
    // passes a power of five, possibly shifted.
    if (a.n <= 2 && b.n <= 2) {
        u128 x = a.Low128(), y = b.Low128();
        sticky = x % y != 0;
        return x / y;
    }
    // Lines up the top bits, then does long division in binary. In small numbers, 13 / 3 has bit
    // lengths 4 and 2, so b starts as 12: 13 - 12 leaves 1 and sets the bit for 4, then 6 and 3 do
    // not fit, giving 4 with a remainder of 1.
    int shift = a.BitLength() - b.BitLength();
    if (shift >= 0) {
        b.ShiftLeft(shift);
        for (int i = shift; i >= 0; --i) {
            if (!a.Less(b)) {
                a.Subtract(b);
                q |= u128(1) << i;
            }
            // Only undoes the left shift above step by step, so no bit of b is lost.
            if (i > 0) b.ShiftRight(1);
        }
    }
    sticky = a.n != 0;
    return q;
}

// The C locale, made once, for the few C library calls that need one.
locale_t CLocale() {
    // Kept for the life of the process and not freed. It is null if newlocale fails, which
    // ReadNumber checks for.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

void AppendInt(std::string& out, long long v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// The digits of v, left-padded with zeros to width.
std::string DigitText(std::uint64_t v, int width) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    if (int(s.size()) < width) s.insert(0, std::size_t(width - int(s.size())), '0');
    return s;
}

// Rounds digits (an integer) by dropping `drop` decimal digits, ties to even.
// drop may exceed the digits' length.
std::uint64_t RoundDrop(std::uint64_t digits, int drop) {
    if (drop <= 0) return digits;
    if (drop > 19) return 0;  // below a tenth of a unit
    u128 p = kPow10[drop];
    u128 q = digits / p, r = digits % p, half = p / 2;
    // Dropping one digit turns 25 into 2 and 35 into 4, as both are exact ties and go to the even
    // neighbour.
    if (r > half || (r == half && (q & 1))) ++q;
    return std::uint64_t(q);
}

std::string Scientific(long double value, int decimals, char letter) {
    DecimalExpansion x = ExpandDecimal(value);
    std::string out;
    if (x.Digits == 0) {
        out.push_back('0');
        if (decimals > 0) {
            out.push_back('.');
            out.append(std::size_t(decimals), '0');
        }
        out += letter;
        out += '0';
        return out;
    }
    // The expansion holds 18 digits; places asked for beyond that are filled with zeros below.
    int keep = decimals + 1 < 18 ? decimals + 1 : 18;
    std::uint64_t q = RoundDrop(x.Digits, 18 - keep);
    int e = x.Exponent;
    if (q == kPow10[keep]) {  // carry out of the first digit
        // 9.996 with two decimals rounds 999.6 up to 1000, which is one digit too many; it becomes
        // 100 with the exponent raised, written 1.00e1.
        q = kPow10[keep - 1];
        ++e;
    }
    std::string d = DigitText(q, keep);
    if (decimals + 1 > keep) d.append(std::size_t(decimals + 1 - keep), '0');
    if (x.Negative) out += '-';
    out += d[0];
    if (decimals > 0) {
        out += '.';
        out.append(d, 1, std::string::npos);
    }
    out += letter;
    // The exponent gets no padding and no plus sign: 1234.5 with two decimals is 1.23e3.
    AppendInt(out, e);
    return out;
}

std::string Fixed(long double value, int decimals) {
    DecimalExpansion x = ExpandDecimal(value);
    // In units of 10^-decimals the value is Digits * 10^k.
    long long k = (long long)x.Exponent - 17 + decimals;
    std::string q;
    if (x.Digits == 0) {
        q = "0";
    } else if (k >= 0) {
        q = DigitText(x.Digits, 0);
        q.append(std::size_t(k), '0');
    } else {
        // 1234.5 with two decimals has Exponent 3, so k = -12 and the 18 digits are cut to 123450,
        // later split as 1234.50. The clamp to 20 is enough because RoundDrop returns 0 for
        // anything above 19.
        q = DigitText(RoundDrop(x.Digits, k < -20 ? 20 : int(-k)), 0);
    }
    // Guarantees a digit before the point: 0.05 with two decimals arrives as 5 and becomes 005,
    // then 0.05.
    if (int(q.size()) < decimals + 1) q.insert(0, std::size_t(decimals + 1 - int(q.size())), '0');
    std::string out;
    if (x.Negative) out += '-';
    out.append(q, 0, q.size() - std::size_t(decimals));
    if (decimals > 0) {
        out += '.';
        out.append(q, q.size() - std::size_t(decimals), std::string::npos);
    }
    return out;
}

// Recognises "0.<n zeros>e-##" / "0.<n zeros>E-##" (scientific) and
// "0.<n zeros>" / "0" (fixed). Returns false for anything else.
bool ParseMask(std::string_view mask, int& decimals, char& letter) {
    if (mask.empty() || mask[0] != '0') return false;
    std::size_t i = 1;
    decimals = 0;
    if (i < mask.size() && mask[i] == '.') {
        ++i;
        while (i < mask.size() && mask[i] == '0') {
            ++decimals;
            ++i;
        }
        if (decimals == 0) return false;
    }
    if (decimals > 17) return false;
    if (i == mask.size()) {
        // A zero letter tells RenderMasked to use the fixed layout.
        letter = 0;
        return true;
    }
    if ((mask[i] == 'e' || mask[i] == 'E') && mask.substr(i + 1) == "-##") {
        letter = mask[i];
        return true;
    }
    return false;
}

bool IsDigitOf(char c, int base, int& d) {
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    else
        return false;
    // d is set even when the digit is too large for the base, so callers may use it only after a
    // true result.
    return d < base;
}

// A whole number after "&": base letter, digits, suffix, width.
long double ReadBased(std::string_view t, std::size_t i) {
    int base = 8;
    if (i < t.size()) {
        char c = t[i];
        if (c == 'H' || c == 'h') {
            base = 16;
            ++i;
        } else if (c == 'B' || c == 'b') {
            base = 2;
            ++i;
        } else if (c == 'O' || c == 'o' || c == 'Q' || c == 'q') {
            ++i;
        }  // anything else: octal, and that character is a digit or the end
    }
    std::uint64_t n = 0;
    bool overflow = false, leadingZero = false;
    int count = 0, d = 0;
    for (; i < t.size() && IsDigitOf(t[i], base, d); ++i) {
        if (count++ == 0) leadingZero = d == 0;
        // Tests before multiplying, so n never wraps. The loop goes on after an overflow only to
        // pass over the remaining digits.
        if (n > (UINT64_MAX - std::uint64_t(d)) / std::uint64_t(base))
            overflow = true;
        else
            n = n * std::uint64_t(base) + std::uint64_t(d);
    }
    if (count == 0 || overflow) return 0;

    bool unsignedSuffix = false, amp = false, ampAmp = false;
    if (i < t.size()) {
        if (t[i] == '?')
            unsignedSuffix = true;
        else if (t[i] == '&' && i + 1 < t.size() && t[i + 1] == '&')
            ampAmp = true;
        else if (t[i] == '&')
            amp = true;
    }
    if (unsignedSuffix) return n >= (std::uint64_t(1) << 63) ? 0.0L : (long double)n;
    // The width decides the sign. &HFFFF is taken as 16 bits and gives -1, while &HFFFF& is taken
    // as 32 bits and &H0FFFF, by its leading zero, as 64 bits, and both give 65535.
    if (leadingZero || n >= (std::uint64_t(1) << 32) || ampAmp) return (long double)std::int64_t(n);
    if (n >= (std::uint64_t(1) << 16) || amp) return (long double)std::int32_t(std::uint32_t(n));
    return (long double)std::int16_t(std::uint16_t(n));
}

// Bound on DecimalText::magnitude in both directions. A non-zero number of magnitude m lies from
// 10^(m-1) up to but not including 10^m, so 9e4931 (magnitude 4932) is still read, while 1e4932
// (4933) counts as too large.
constexpr int kMagnitudeLimit = 4933;

}  // namespace

DecimalExpansion ExpandDecimal(long double value) {
    DecimalExpansion x;
    // Callers recognise this case by Digits == 0, so NaN is written like zero, and a negative zero
    // loses its sign.
    if (std::isnan(value) || value == 0) return x;
    x.Negative = std::signbit(value);
    if (std::isinf(value)) {
        // Infinity becomes a finite run of nines that the layouts can handle like any number;
        // FormatNumber rounds it up to 1E+999.
        x.Digits = 999999999999999999ull;
        x.Exponent = 998;
        return x;
    }
    // |value| = m * 2^e exactly, with |value| in [2^(ex-1), 2^ex).
    int ex = 0;
    long double f = std::frexp(std::fabs(value), &ex);
    // frexp gives f in [0.5, 1), subnormals included, so m has its top bit set and the conversion
    // is exact.
    std::uint64_t m = std::uint64_t(std::ldexp(f, 64));
    int e = ex - 64;

    // A decimal exponent two or three below floor(log10 |value|), so that
    // T = floor(|value| * 10^s) has 20 or 21 digits: at least two to round with.
    long long lg = ((long long)(ex - 1) * 1292913986LL) >> 32;  // floor((ex-1) log10 2)
    // For value 1, ex is 1 and lg is 0, so estimate is -2 and s is 19. T is then 10^19, two digits
    // are dropped below, and the exponent comes back to 0.
    int estimate = int(lg) - 2;
    int s = 17 - estimate;

    // T = floor(m * 2^e * 10^s) = floor(m * 5^s * 2^(e+s)).
    bool sticky = false;
    // T stays below 2 * 10^20, so it fits easily, and Low128 loses nothing.
    u128 t;
    if (s >= 0) {
        Big big(m);
        big.MulPow5(s);
        if (e + s >= 0)
            big.ShiftLeft(e + s);
        else
            sticky = big.ShiftRight(-(e + s));
        t = big.Low128();
    } else {
        // Here 10^s is a fraction, so its power of five goes into a divisor. The power of two goes
        // to whichever side keeps it a left shift, so both numbers stay exact.
        Big num(m), den(1);
        den.MulPow5(-s);
        if (e + s >= 0)
            num.ShiftLeft(e + s);
        else
            den.ShiftLeft(-(e + s));
        t = SmallQuotient(num, den, sticky);
    }

    // Drop the digits past the 18th, rounding to nearest, ties to even.
    const u128 limit = kPow10[18];
    u128 p = 1;
    int dropped = 0;
    while (t / p >= limit) {
        p *= 10;
        ++dropped;
    }
    u128 q = t / p, r = t % p, half = p / 2;
    // sticky means T itself was cut down, so an apparent tie is really above the half and must go
    // up. Without the dropped > 0 test, p = 1 would make r and half both 0 and push an odd q up.
    if (dropped > 0 && (r > half || (r == half && (sticky || (q & 1))))) ++q;
    int exponent = estimate + dropped;
    // Eighteen nines rounded up make 10^18; this restores exactly 18 digits, which the layouts
    // rely on when they take Digits / 1000 or drop 18 - keep digits.
    if (q == limit) {
        q = kPow10[17];
        ++exponent;
    }
    x.Digits = std::uint64_t(q);
    x.Exponent = exponent;
    return x;
}

std::string RenderMasked(long double value, std::string_view mask) {
    int decimals = 0;
    char letter = 0;
    // A mask outside the two known forms is not an error: the value gets the general layout.
    if (!ParseMask(mask, decimals, letter)) return FormatNumber(value);
    return letter ? Scientific(value, decimals, letter) : Fixed(value, decimals);
}

std::string FormatNumber(long double value) {
    DecimalExpansion x = ExpandDecimal(value);
    if (x.Digits == 0) return "0";

    // Fifteen digits, rounded with the sixteenth alone.
    std::uint64_t q = x.Digits / 1000;
    int d16 = int((x.Digits / 100) % 10);
    // The 17th and 18th digits are ignored, so a 5 followed by 99 still counts as a tie:
    // 123456789012344|599 stays at ...344, while 123456789012345|500 goes to ...346.
    if (d16 > 5 || (d16 == 5 && (q & 1))) ++q;
    int e = x.Exponent;
    if (q == kPow10[15]) {
        q = kPow10[14];
        ++e;
    }
    std::string d = DigitText(q, 15);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    const int k = int(d.size());
    const int pointAt = e + 1;  // digits before the point

    std::string out;
    if (x.Negative) out += '-';
    auto firstAndRest = [&] {
        out += d[0];
        if (k > 1) {
            out += '.';
            out.append(d, 1, std::string::npos);
        }
    };
    // At most 15 digits are written before the point: 1e14 is spelled out, 1e15 becomes 1E+15.
    if (pointAt > 15) {
        firstAndRest();
        out += "E+";
        AppendInt(out, e);
    } else if (pointAt >= k) {
        out += d;
        out.append(std::size_t(pointAt - k), '0');
    } else if (pointAt >= 1) {
        out.append(d, 0, std::size_t(pointAt));
        out += '.';
        out.append(d, std::size_t(pointAt), std::string::npos);
    } else if (k - pointAt > 15) {
        // k - pointAt is the number of decimals a plain layout would need. 1e-15 needs 15 and is
        // written out, 1e-16 needs 16 and becomes 1E-16.
        firstAndRest();
        out += "E-";
        AppendInt(out, -e);
    } else {
        // No zero before the point: 0.5 is written .5. For 0.00123, pointAt is -2, which gives the
        // two zeros in .00123.
        out += '.';
        out.append(std::size_t(-pointAt), '0');
        out += d;
    }
    return out;
}

std::string FormatLabel(long double value) {
    std::string s = FormatNumber(value);
    // The blank takes the place of the minus sign, so 5 and -5 come out equally long.
    if (s[0] != '-') s.insert(0, 1, ' ');
    return s;
}

namespace {

// A decimal text as the reading rule sees it: digits * 10^power, with at
// most 18 significant digits, and how far the point stands (magnitude).
struct DecimalText {
    bool based = false;  // "&H..." and the like: read by ReadBased
    std::size_t basedAt = 0;
    bool negative = false;
    std::uint64_t digits = 0;
    long long power = 0;
    long long magnitude = 0;
};

// Skips leading blanks, stops at the first character that does not fit, and ignores the rest.
// "0.00120e5" gives digits 120, a shift of -5 from the decimals and an exponent of 5, so power is
// 0 and magnitude 3.
DecimalText ParseDecimal(std::string_view t) {
    DecimalText d;
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
    if (i < t.size() && t[i] == '&') {
        d.based = true;
        d.basedAt = i + 1;
        return d;
    }
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.negative = t[i++] == '-';

    std::uint64_t digits = 0;
    int significant = 0;
    long long shift = 0;
    bool anyDigit = false, point = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c == '.') {
            if (point) break;
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        anyDigit = true;
        int digit = c - '0';
        // Leading zeros use up none of the 18 places, but after the point they still move the
        // power.
        if (significant == 0 && digit == 0) {
            if (point) --shift;
        } else if (significant < 18) {
            digits = digits * 10 + std::uint64_t(digit);
            ++significant;
            if (point) --shift;
        } else if (!point) {
            // Digits past the 18th are cut off, not rounded. Before the point each still makes the
            // number ten times larger; after it they change nothing.
            ++shift;
        }
    }
    if (!anyDigit) return d;

    long long exponent = 0;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) expNegative = t[j++] == '-';
        for (; j < t.size() && t[j] >= '0' && t[j] <= '9'; ++j) {
            exponent = exponent * 10 + (t[j] - '0');
            if (exponent > 9999) exponent = 10000;  // saturate; capped below
        }
        if (exponent > 9999) exponent = 9999;
        if (expNegative) exponent = -exponent;
    }
    d.digits = digits;
    d.power = shift + exponent;
    d.magnitude = significant + d.power;
    return d;
}

}  // namespace

// Rounds a value to what its mask shows by writing it and reading it back: 2.5 through "0" gives
// 2, 3.5 gives 4.
long double ThroughMask(long double value, std::string_view mask) { return ReadNumber(RenderMasked(value, mask)); }

long double ReadNumber(std::string_view t) {
    const DecimalText d = ParseDecimal(t);
    if (d.based) return ReadBased(t, d.basedAt);
    if (d.digits == 0) return 0;
    // Too large a text yields a finite 2^127 with its sign, not infinity. NumberOutOfRange is how
    // a caller tells this from a real result.
    if (d.magnitude >= kMagnitudeLimit) return d.negative ? -0x1p127L : 0x1p127L;
    if (d.magnitude <= -kMagnitudeLimit) return 0;

    // digits * 10^power, correctly rounded to extended precision.
    long double v;
    if (locale_t c = CLocale()) {
        // Ample: at most 18 digits, an e, and a power that the magnitude checks above keep to a
        // few characters. The text has no decimal point.
        char buf[48];
        auto res = std::to_chars(buf, buf + 20, d.digits);
        char* p = res.ptr;
        *p++ = 'e';
        res = std::to_chars(p, buf + sizeof buf - 1, d.power);
        *res.ptr = 0;
        v = strtold_l(buf, nullptr, c);
    } else {
        // Reached only without a C locale. The power and the product are rounded separately, so
        // the last bits can differ from the correctly rounded result.
        v = (long double)d.digits * std::pow(10.0L, (long double)d.power);
    }
    return d.negative ? -v : v;
}

// Gives 1 for too large and -1 for too close to zero, whatever the sign of the number. Its tests
// must match those in ReadNumber, or a replaced value would go unreported.
int NumberOutOfRange(std::string_view t) {
    const DecimalText d = ParseDecimal(t);
    if (d.based || d.digits == 0) return 0;
    if (d.magnitude >= kMagnitudeLimit) return 1;
    if (d.magnitude <= -kMagnitudeLimit) return -1;
    return 0;
}

// The length counts leading blanks, and 0 means no number: "  12.5abc" gives 6.
std::size_t LeadingNumberLength(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
    auto digitsFrom = [&](std::size_t j, int base) {
        int d = 0;
        while (j < t.size() && IsDigitOf(t[j], base, d)) ++j;
        return j;
    };
    if (i < t.size() && t[i] == '&') {
        std::size_t j = i + 1;
        int base = 8;
        if (j < t.size()) {
            const char c = t[j];
            if (c == 'H' || c == 'h')
                base = 16, ++j;
            else if (c == 'B' || c == 'b')
                base = 2, ++j;
            else if (c == 'O' || c == 'o' || c == 'Q' || c == 'q')
                ++j;
        }
        const std::size_t end = digitsFrom(j, base);
        // A prefix without digits, such as "&H", is no number.
        if (end == j) return 0;
        // The suffixes ReadNumber skips: %, &, &&, one to three ?.
        std::size_t k = end;
        if (k < t.size() && t[k] == '%') return k + 1;
        if (k < t.size() && t[k] == '&') return (k + 1 < t.size() && t[k + 1] == '&') ? k + 2 : k + 1;
        for (int q = 0; q < 3 && k < t.size() && t[k] == '?'; ++q) ++k;
        return k;
    }
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t whole = digitsFrom(i, 10);
    std::size_t end = whole;
    bool anyDigit = whole > i;
    if (end < t.size() && t[end] == '.') {
        const std::size_t fraction = digitsFrom(end + 1, 10);
        anyDigit = anyDigit || fraction > end + 1;
        end = fraction;
    }
    // A lone point or sign is no number, but "5." and ".5" are.
    if (!anyDigit) return 0;
    if (end < t.size() && (t[end] == 'E' || t[end] == 'e' || t[end] == 'D' || t[end] == 'd')) {
        std::size_t j = end + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t exponent = digitsFrom(j, 10);
        // The exponent letter belongs to the number only if digits follow: "1E+" has length 1.
        if (exponent > j) end = exponent;
    }
    return end;
}
