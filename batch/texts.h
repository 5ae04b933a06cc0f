// Numbers as zorvant-batch's report and messages write them.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "project/numbers.h"

// A whole number in decimal.
inline std::string Whole(long long n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

// A value with a display mask (project/numbers.h).
inline std::string Text(long double v, std::string_view mask) { return RenderMasked(v, mask); }
