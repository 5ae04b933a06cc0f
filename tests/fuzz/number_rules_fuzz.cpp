// The number rules over arbitrary input: the reading rule on the bytes as
// text, and the renderings of a value built from the first ten bytes, checked
// for shape, for reading back to themselves, and against the C library's
// exact conversion (under a private C locale).
#include <locale.h>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "project/numbers.h"

namespace {

void Require(bool ok, const char* what, long double v, const std::string& text) {
    if (!ok) {
        std::fprintf(stderr, "number rules: %s for %La: \"%s\"\n", what, v, text.c_str());
        std::abort();
    }
}

bool Digits(std::string_view s, std::size_t& i, std::size_t atLeast, std::size_t exactly = 0) {
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    std::size_t n = i - start;
    return exactly ? n == exactly : n >= atLeast;
}

// -d.ddd<letter>[-]exp with no leading zeros in the exponent.
bool ScientificShape(std::string_view s, int decimals, char letter) {
    std::size_t i = s.size() && s[0] == '-' ? 1 : 0;
    if (!Digits(s, i, 1, 1) || i >= s.size() || s[i++] != '.') return false;
    if (!Digits(s, i, 0, std::size_t(decimals)) || i >= s.size() || s[i++] != letter) return false;
    if (i < s.size() && s[i] == '-') ++i;
    std::size_t expStart = i;
    if (!Digits(s, i, 1) || i != s.size()) return false;
    return s[expStart] != '0' || i - expStart == 1;
}

// -ddd.ddd
bool FixedShape(std::string_view s) {
    std::size_t i = s.size() && s[0] == '-' ? 1 : 0;
    if (!Digits(s, i, 1) || i >= s.size() || s[i++] != '.') return false;
    return Digits(s, i, 0, 3) && i == s.size();
}

// The file number form: no blank, no "0" before the point, at most 15 digits.
bool FileShape(std::string_view s) {
    if (s.empty() || s.find(' ') != std::string_view::npos) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i < s.size() && s[i] == '0') return s.size() == 1;  // only zero itself starts with 0
    std::size_t digits = 0, points = 0;
    for (; i < s.size() && s[i] != 'E'; ++i) {
        if (s[i] == '.')
            ++points;
        else if (s[i] >= '0' && s[i] <= '9')
            ++digits;
        else
            return false;
    }
    if (points > 1 || digits == 0) return false;
    if (i < s.size()) {  // E+n or E-n
        if (++i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
        ++i;
        if (i >= s.size() || s[i] == '0' || !Digits(s, i, 1) || i != s.size()) return false;
    }
    return true;
}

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
    if (x.Digits == 0) x.Negative = false;
    return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    long double read = ReadNumber(text);
    Require(std::isfinite(read), "the reading rule gave a non-finite value", read, std::string(text.substr(0, 64)));
    if (size < 10) return 0;

    // A finite value from the bytes: a 64-bit significand and an exponent
    // over the whole range, subnormals included.
    std::uint64_t m;
    std::memcpy(&m, data, 8);
    int e = int((unsigned(data[8]) | unsigned(data[9]) << 8) % 32824u) - 16440 - 63;
    long double v = std::ldexp((long double)m, e);
    if (data[9] & 0x80) v = -v;

    DecimalExpansion x = ExpandDecimal(v), want = Reference(v);
    Require(x.Negative == want.Negative && x.Digits == want.Digits && x.Exponent == want.Exponent,
            "the decimal expansion differs from the C library's", v, std::to_string(x.Digits));

    // Inside the reading rule's range a rendering reads back to a value that
    // renders the same.
    const bool readable = std::fabs(v) >= LDBL_MIN && x.Exponent < 4931 && x.Exponent > -4931;
    struct Mask {
        const char* mask;
        int decimals;
        char letter;
    } masks[] = {{"0.000000e-##", 6, 'e'}, {"0.000e-##", 3, 'e'}, {"0.0E-##", 1, 'E'}};
    for (const Mask& mk : masks) {
        std::string s = RenderMasked(v, mk.mask);
        Require(ScientificShape(s, mk.decimals, mk.letter), mk.mask, v, s);
        if (readable) Require(RenderMasked(ReadNumber(s), mk.mask) == s, "mask text reads back differently", v, s);
    }
    if (std::fabs(v) < 1e30L) {
        std::string s = RenderMasked(v, "0.000");
        Require(FixedShape(s), "0.000", v, s);
        if (s != "-0.000")
            Require(RenderMasked(ReadNumber(s), "0.000") == s, "fixed text reads back differently", v, s);
    }
    std::string f = FormatNumber(v);
    Require(FileShape(f), "file number form", v, f);
    if (readable) Require(FormatNumber(ReadNumber(f)) == f, "file number form reads back differently", v, f);
    std::string label = FormatLabel(v);
    Require(label == (f[0] == '-' ? f : " " + f), "label form", v, label);
    return 0;
}
