#include "batch/start_values.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace {

constexpr std::string_view kNames[kStartFields] = {"dt", "X1", "Y1", "Z1",  "VX1", "VY1", "VZ1", "M1", "RO1",
                                                   "X2", "Y2", "Z2", "VX2", "VY2", "VZ2", "M2",  "RO2"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

}  // namespace

std::string_view StartFieldName(StartField f) { return kNames[static_cast<int>(f)]; }

std::optional<StartField> StartFieldByName(std::string_view name) {
    for (int i = 0; i < kStartFields; ++i) {
        const std::string_view k = kNames[i];
        if (k.size() != name.size()) continue;
        bool same = true;
        for (std::size_t c = 0; c < k.size(); ++c) same = same && Upper(k[c]) == Upper(name[c]);
        if (same) return static_cast<StartField>(i);
    }
    return std::nullopt;
}

long double AxisValue(const SweepAxis& a, long long j) {
    if (j <= 0 || a.Count <= 1) return a.From;
    if (j >= a.Count - 1) return a.To;
    const long double f = static_cast<long double>(j) / static_cast<long double>(a.Count - 1);
    if (!a.Geometric) {
        // Weighted ends, divided once: 0 to 1 in 11 values gives j/10, each
        // rounded once, and 1.9e30 to 2.1e30 in 3 gives 2e30.
        const long double n = static_cast<long double>(a.Count - 1), k = static_cast<long double>(j);
        const long double v = (a.From * (n - k) + a.To * k) / n;
        return std::isfinite(v) ? v : a.From + (a.To - a.From) * f;
    }
    // Same sign, neither 0 (the parser sees to it): a constant ratio. A
    // value a whole number of decades from FROM is FROM times that power of
    // ten, rounded once (1e20 to 1e26 in 7 values: 1e21, 1e22 ... exactly).
    const long double ratio = a.To / a.From;
    const long double decades = log10l(ratio);
    const long double whole = roundl(decades);
    if (fabsl(decades - whole) < 1e-12L && fabsl(whole) < 1e4L) {
        const long long span = static_cast<long long>(whole) * j;
        if (span % (a.Count - 1) == 0) {
            const std::string power = "1e" + std::to_string(span / (a.Count - 1));
            long double p = 1;
            std::from_chars(power.data(), power.data() + power.size(), p);
            return a.From * p;
        }
    }
    if (std::isfinite(ratio) && ratio > 0) return a.From * powl(ratio, f);
    const long double from = fabsl(a.From), to = fabsl(a.To);
    const long double v = expl(logl(from) + (logl(to) - logl(from)) * f);
    return a.From < 0 ? -v : v;
}

std::string ExactShortest(long double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::optional<long double> ReadExact(std::string_view text) {
    std::string_view t = text;
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    std::chars_format format = std::chars_format::general;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
        format = std::chars_format::hex;
    } else {
        // Digits, a point and an exponent only: no "inf", "nan" or "1,5".
        for (char c : t)
            if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
                return std::nullopt;
    }
    if (t.empty() || t[0] == '+' || t[0] == '-') return std::nullopt;
    long double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, format);
    if (r.ec == std::errc::result_out_of_range && r.ptr == t.data() + t.size()) {
        // Below the normal range a value is still held, with fewer digits
        // (1e-4940); only one that rounds to 0 or to infinity is out of it.
        const std::string text(t);
        errno = 0;
        v = strtold_l((format == std::chars_format::hex ? "0x" + text : text).c_str(), nullptr, CLocale());
        if (v == 0 || !std::isfinite(v)) return std::nullopt;
    } else if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return negative ? -v : v;
}
