#include "batch/options.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "project/numbers.h"

namespace {

std::string Quoted(std::string_view s) {
    std::string q;  // appended, not "'" + s: GCC 12 warns falsely on that at -O3
    q.reserve(s.size() + 2);
    q += '\'';
    q += s;
    q += '\'';
    return q;
}

// A count: decimal digits only, optionally after one "+".
std::string ParseCount(std::string_view name, std::string_view text, bool allowZero, long long& out) {
    std::string_view t = text;
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    const std::string what = "--" + std::string(name);
    if (!text.empty() && text[0] == '-') {
        bool digits = text.size() > 1;
        for (char c : text.substr(1)) digits = digits && c >= '0' && c <= '9';
        if (digits) return what + " must not be negative (got " + Quoted(text) + ")";
    }
    bool digits = !t.empty();
    for (char c : t) digits = digits && c >= '0' && c <= '9';
    if (!digits) return what + " needs a whole number (got " + Quoted(text) + ")";
    long long v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return what + " is too large (got " + Quoted(text) + ")";
    if (v == 0 && !allowZero) return what + " must be at least 1 (got " + Quoted(text) + ")";
    out = v;
    return "";
}

// A decimal number, the whole text, finite. The check is strict; the value
// itself comes from the caller's reading.
std::string CheckDecimal(std::string_view name, std::string_view text, long double& out) {
    std::string_view t = text;
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    const std::string what = "--" + std::string(name);
    if (t.size() < text.size() && !t.empty() && t[0] == '-')
        return what + " needs a number of seconds (got " + Quoted(text) + ")";
    long double v = 0;
    // No "inf", "nan" or hexadecimal: only digits, a point and an exponent.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return what + " needs a number of seconds (got " + Quoted(text) + ")";
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (t.empty() || r.ptr != t.data() + t.size() || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
        return what + " needs a number of seconds (got " + Quoted(text) + ")";
    if (r.ec == std::errc::result_out_of_range || !std::isfinite(v))
        return what + " is out of range (got " + Quoted(text) + ")";
    out = v;
    return "";
}

}  // namespace

ParsedOptions ParseBatchOptions(std::span<const std::string_view> args) {
    ParsedOptions p;
    BatchOptions& o = p.Options;
    std::string firstError;
    auto fail = [&](std::string e) {
        if (firstError.empty()) firstError = std::move(e);
    };
    int positional = 0;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (positional++ == 0) o.Project = std::string(a);
            else fail("only one project file may be given (extra " + Quoted(a) + ")");
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            o.Help = true;
            continue;
        }
        if (a == "-V" || a == "--version") {
            o.Version = true;
            continue;
        }
        if (a.size() < 3 || a[1] != '-') {
            p.Error = "unknown option " + Quoted(a) + " (see --help)";
            return p;
        }
        std::string_view name = a.substr(2);
        std::optional<std::string_view> value;
        if (auto eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const bool known = name == "steps" || name == "time" || name == "dt" || name == "every" || name == "csv";
        if (!known) {
            p.Error = "unknown option " + Quoted("--" + std::string(name)) + " (see --help)";
            return p;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                fail("--" + std::string(name) + " needs a value");
                continue;
            }
            value = args[++i];
        }
        const std::string_view v = *value;
        if (name == "steps") {
            long long n = 0;
            if (auto e = ParseCount(name, v, true, n); !e.empty()) fail(e);
            else o.Steps = n;
        } else if (name == "every") {
            long long n = 0;
            if (auto e = ParseCount(name, v, false, n); !e.empty()) fail(e);
            else o.Every = n;
        } else if (name == "time") {
            long double t = 0;
            if (auto e = CheckDecimal(name, v, t); !e.empty()) fail(e);
            else if (t < 0) fail("--time must not be negative (got " + Quoted(v) + ")");
            else o.Time = t;
        } else if (name == "dt") {
            long double t = 0;
            if (auto e = CheckDecimal(name, v, t); !e.empty()) fail(e);
            else o.Dt = ReadNumber(v);  // as if typed into the time-step field
        } else {  // csv
            if (v.empty()) fail("--csv needs a file name, or - for standard output");
            else o.Csv = std::string(v);
        }
    }

    if (o.Help || o.Version) return p;
    if (!firstError.empty()) {
        p.Error = firstError;
        return p;
    }
    if (positional == 0) p.Error = "no project file given (see --help)";
    else if (o.Steps && o.Time) p.Error = "give --steps or --time, not both";
    else if (!o.Steps && !o.Time) p.Error = "say how far to run: --steps N or --time SECONDS";
    return p;
}

long long DefaultEvery(long long steps) {
    // Rounded: a run of 1500 steps or more gets 670 to 1500 rows, one of
    // fewer steps a row per step.
    const long long every = steps / 1000 + (steps % 1000 >= 500 ? 1 : 0);
    return every < 1 ? 1 : every;
}

std::optional<long long> StepsForDuration(long double time, long double dt) {
    const long double step = fabsl(dt);
    if (!(step > 0) || !(time >= 0)) return std::nullopt;
    const long double q = time / step;
    if (!(q < 9.2e18L)) return std::nullopt;
    const long double whole = roundl(q);
    // The quotient carries a few rounding errors of the two decimal inputs.
    if (fabsl(q - whole) <= whole * 64 * std::numeric_limits<long double>::epsilon())
        return static_cast<long long>(whole);
    return static_cast<long long>(ceill(q));
}

std::string BatchUsage() {
    return R"(Usage: zorvant-batch PROJECT (--steps N | --time SECONDS) [options]

Runs a ZORVANT project without windows, with the window program's own
integrator, and prints the final state of both bodies and a summary.

How far (one of them is required):
  --steps N        run N steps (N >= 0)
  --time SECONDS   run ceil(SECONDS / |dt|) steps (a duration, >= 0)

Options:
  --dt SECONDS     time step instead of the project's; 0 means 1 s, a
                   negative step runs the motion backwards
  --every K        one CSV row every K steps (default: about 1000 rows for
                   the run)
  --csv FILE       write the samples as CSV to FILE (- for standard output;
                   the final state and the summary then go to standard error)
  -h, --help       show this text and exit
  -V, --version    show the version and exit

The project is read as the window program reads it, and started as its START
starts it after loading: positions, velocities and masses at the data panel's
seven significant digits, dt at four. A density of 0 becomes 1 with a warning.
The same project and the same number of steps give the same final state, to
the bit, as the window program's integration.

CSV columns: step, time (s), x1 y1 z1 (m), vx1 vy1 vz1 (m/s), the same for
body 2, energy (J), energy_rel_error ((E - E0) / |E0|), px py pz (kg m/s,
total momentum), lz (kg m^2/s, z component of the total angular momentum
about the origin). Numbers are written with the fewest digits that read back
as the same double; the first row is the start (step 0), the last one the
final state. A file is written under a temporary name in its folder and
renamed when the run ends, so no half-written file ever carries its name.

Energy is E = m1 v1^2 / 2 + m2 v2^2 / 2 - G m1 m2 / r with G = 6.67384e-11
as the program holds it. When one mass is 0 that body is a test particle and
E would not depend on it, so the column is named specific_energy and holds the
test particle's specific orbital energy, |v2 - v1|^2 / 2 - G (m1 + m2) / r, in
J/kg. When both masses are 0 no energy is meaningful and the columns hold nan.

The summary's largest energy error and momentum drift are over the states
checked: every row and, for a bound orbit, at least 32 states a turn. For a
bound orbit it compares the measured period (from the times at which the
direction from body 1 to body 2 passes its starting direction, interpolated
between checks) with Kepler's period 2 pi sqrt(a^3 / (G (m1 + m2))), a from
the start state's vis-viva energy.

Ctrl-C (SIGINT) or SIGTERM stops the run within a few thousand steps (well
under a second); the rows written so far and a row for the state reached are
kept under the file's name, and the final state and summary are printed.

Exit status:
  0    the run is complete
  1    the CSV could not be written (a file is then not left under its name)
  2    bad command line or project: unknown option, bad number, missing or
       unreadable project, bodies at the same position, a CSV name that
       cannot be written (a missing folder, a folder, the project itself)
  3    the run ended early because the bodies met or their distance became
       infinite; the rows up to the last computed step are kept
  130  stopped by SIGINT (143 by SIGTERM); the rows so far are kept
)";
}
