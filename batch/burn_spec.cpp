/*
 * Translates between the text of a burn and a BurnSpec. ParseBurnSpec cuts the text at its commas
 * and gives each piece to TakePart, which fills one field and leaves the moment to TakeMoment; the
 * first error text ends the parse, and an empty string means success. BurnMomentText goes the
 * other way for the moment alone, using the same table of names.
 */
#include "batch/burn_spec.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "batch/start_values.h"

namespace {

std::string Quoted(std::string_view s) {
    std::string q;
    q.reserve(s.size() + 2);
    q += '\'';
    q += s;
    q += '\'';
    return q;
}

struct MomentName {
    const char* Name;
    BurnMoment Moment;
};
// Read in both directions, so a name added here is accepted and printed alike. The error texts
// below spell the names out and must be extended by hand. AtTime has no entry because it is
// written as a number.
constexpr MomentName kMoments[] = {{"now", BurnMoment::Now},
                                   {"periapsis", BurnMoment::Periapsis},
                                   {"apoapsis", BurnMoment::Apoapsis},
                                   {"ascending", BurnMoment::AscendingNode},
                                   {"descending", BurnMoment::DescendingNode}};

constexpr const char* kParts = "at=, prograde=, normal=, radial=, body=";

std::string TakeMoment(std::string_view value, BurnSpec& b) {
    for (const MomentName& m : kMoments)
        if (value == m.Name) {
            b.At = m.Moment;
            return "";
        }
    // Tried after the names, so whatever is not an exact, lower-case name must read as a number.
    if (const auto t = ReadExact(value)) {
        b.At = BurnMoment::AtTime;
        b.Time = *t;
        return "";
    }
    return "--burn: at= needs now, periapsis, apoapsis, ascending, descending or a clock time in seconds (got " +
           Quoted(value) + ")";
}

// One NAME=VALUE part; seen holds the names given so far.
std::string TakePart(std::string_view part, std::string& seen, BurnSpec& b) {
    // The first '=' divides the part; a second one stays in the value and is left for the value's
    // own check to refuse.
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos)
        return "--burn: the part " + Quoted(part) + " needs NAME=VALUE (parts: " + kParts + ")";
    const std::string_view name = part.substr(0, eq), value = part.substr(eq + 1);
    // Stays null for at and body, which are handled on their own below. Unknown names are turned
    // away before the pointer is used.
    long double* component = name == "prograde" ? &b.Dv.Prograde
                             : name == "normal" ? &b.Dv.Normal
                             : name == "radial" ? &b.Dv.Radial
                                                : nullptr;
    if (!component && name != "at" && name != "body")
        return "--burn: unknown part " + Quoted(part) + " (parts: " + kParts + ")";
    // The comma and '=' around the name make the search match whole names. After "at=now,body=1"
    // seen is ",at=,body=", and another at= finds ",at="; substr(1) drops the comma for the
    // message.
    const std::string key = "," + std::string(name) + "=";
    if (seen.find(key) != std::string::npos) return "--burn: " + key.substr(1) + " is given twice";
    seen += key;
    if (name == "at") return TakeMoment(value, b);
    if (name == "body") {
        // Compared as text, so "01" or "2.0" is refused although it is numerically a body.
        if (value != "1" && value != "2") return "--burn: body= needs 1 or 2 (got " + Quoted(value) + ")";
        b.Body = value == "1" ? 1 : 2;
        return "";
    }
    const auto v = ReadExact(value);
    if (!v) return "--burn: " + std::string(name) + "= needs a finite number of m/s (got " + Quoted(value) + ")";
    *component = *v;
    return "";
}

}  // namespace

// Builds the burn in a local, so *out is untouched when the text is refused. For
// "at=now,prograde=10" the comma at 6 gives "at=now", the search resumes at 7, and the rest is the
// last part.
std::string ParseBurnSpec(std::string_view text, BurnSpec* out) {
    BurnSpec b;
    std::string seen;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        // Catches an empty text, doubled commas and a trailing comma: after "at=now," the next
        // part starts at the end of the text and is empty.
        if (part.empty()) return "--burn: an empty part in " + Quoted(text) + " (parts: " + kParts + ")";
        if (std::string e = TakePart(part, seen, b); !e.empty()) return e;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // The order of parts is free, so a missing at= can be told only once all have been read.
    if (seen.find(",at=") == std::string::npos)
        return "--burn: the part at= is missing in " + Quoted(text) +
               " (at=now, periapsis, apoapsis, ascending, descending or a clock time in seconds)";
    *out = b;
    return "";
}

std::string BurnMomentText(const BurnSpec& b) {
    for (const MomentName& m : kMoments)
        if (b.At == m.Moment) return m.Name;
    // A clock time in plain digits where they are few ("4000000", not
    // "4e+06"), else as the shortest text that reads back to the bit.
    const long double t = fabsl(b.Time);
    // The size decides the notation and the signed b.Time is printed, so negative times work too.
    // Without a precision, to_chars gives the shortest digits that read back exactly, as in
    // "4000000.5"; within these limits they fit the buffer easily. NaN fails both comparisons and
    // goes to ExactShortest.
    if (t == 0 || (t >= 1e-4L && t < 1e15L)) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, b.Time, std::chars_format::fixed);
        if (r.ec == std::errc()) return std::string(buf, r.ptr);
    }
    return ExactShortest(b.Time);
}
