/*
 * Turns the batch command line into BatchOptions or into one message that says why it is refused,
 * and works out step counts and row spacing for a run. ParseBatchOptions walks the arguments once:
 * flags are set directly, and a value goes through TakeValue to a parser that returns "" or the
 * reason. Only when that walk found no error does CombinationError look at the options together,
 * so its checks can rely on values that are valid one by one. The first error found is the one
 * reported, except that an unknown option ends the walk at once with its own message.
 */
#include "batch/options.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "batch/burn_spec.h"
#include "project/numbers.h"

namespace {

// Puts the text between single quotes exactly as it is, with nothing escaped, so an empty value
// still shows in a message as ''.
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
    // std::from_chars takes no leading plus, so it is removed here; the messages below still quote
    // the text as typed.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    const std::string what = "--" + std::string(name);
    // A minus followed by digits alone, such as "-5", gets the message about negative numbers. "-"
    // and "-x" fall through to the whole-number message below, because t still begins with the
    // minus there.
    if (!text.empty() && text[0] == '-') {
        bool digits = text.size() > 1;
        for (char c : text.substr(1)) digits = digits && c >= '0' && c <= '9';
        if (digits) return what + " must not be negative (got " + Quoted(text) + ")";
    }
    // Starts from false for empty text, so "" and a lone "+" are refused although the loop has no
    // character to object to.
    bool digits = !t.empty();
    for (char c : t) digits = digits && c >= '0' && c <= '9';
    if (!digits) return what + " needs a whole number (got " + Quoted(text) + ")";
    long long v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The text is known to be digits only by now, so what fails here is overflow:
    // 9223372036854775807 passes and 9223372036854775808 is too large.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return what + " is too large (got " + Quoted(text) + ")";
    if (v == 0 && !allowZero) return what + " must be at least 1 (got " + Quoted(text) + ")";
    // The one place that writes out: after any refusal the caller's variable keeps the value it
    // had.
    out = v;
    return "";
}

// A decimal number, the whole text, finite. The check is strict; the value
// itself comes from the caller's reading.
std::string CheckDecimal(std::string_view name, std::string_view text, long double& out) {
    std::string_view t = text;
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    const std::string what = "--" + std::string(name);
    // With the plus removed, "+-5" would otherwise be read as -5, since from_chars does accept a
    // leading minus.
    if (t.size() < text.size() && !t.empty() && t[0] == '-')
        return what + " needs a number of seconds (got " + Quoted(text) + ")";
    long double v = 0;
    // No "inf", "nan" or hexadecimal: only digits, a point and an exponent.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return what + " needs a number of seconds (got " + Quoted(text) + ")";
    // The result does not depend on the locale, so the decimal mark is a point everywhere. The
    // general format takes both 0.5 and 5e-1.
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // The character filter lets through texts such as "1.2.3" or "1.5e"; from_chars stops before
    // their end, and the comparison of r.ptr with the end refuses them. An out-of-range result is
    // let past here because its text is a well-formed number and deserves the other message.
    if (t.empty() || r.ptr != t.data() + t.size() || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
        return what + " needs a number of seconds (got " + Quoted(text) + ")";
    // "1e5000" has the right form but no long double value. On that error from_chars leaves v
    // unchanged at 0, so going on would quietly hand back 0.
    if (r.ec == std::errc::result_out_of_range || !std::isfinite(v))
        return what + " is out of range (got " + Quoted(text) + ")";
    out = v;
    return "";
}

// Only s is folded to lower case, so end must be passed in lower case already. "RUN.CSV" ends with
// ".csv" by this test: the comparison starts at index 7 - 4 = 3. Only the letters A to Z are
// folded, whatever the locale.
bool EndsWithNoCase(std::string_view s, std::string_view end) {
    if (s.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = s[s.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

const char* kNameList = "dt, X1, Y1, Z1, VX1, VY1, VZ1, M1, RO1 and the same with 2";

// NAME=VALUE; the value in full precision. dt goes where --dt goes, so the
// later of the two counts.
std::string ParseSet(std::string_view v, BatchOptions& o) {
    // Splits at the first '='; whatever follows it, a further '=' included, belongs to the value
    // and has to pass ReadExact.
    const std::size_t eq = v.find('=');
    if (eq == std::string_view::npos) return "--set needs NAME=VALUE (got " + Quoted(v) + ")";
    const std::string_view name = v.substr(0, eq), text = v.substr(eq + 1);
    const auto field = StartFieldByName(name);
    if (!field) return "--set: unknown name " + Quoted(name) + " (names: " + kNameList + ")";
    const auto value = ReadExact(text);
    const std::string shown(StartFieldName(*field));
    if (!value) return "--set " + shown + " needs a finite number (got " + Quoted(text) + ")";
    // dt is kept out of o.Set, so VaryConflict and CombinationError have one member, o.Dt, to look
    // at for both spellings of the option.
    if (*field == StartField::Dt) {
        o.Dt = *value;
        return "";
    }
    // A name given again replaces the earlier value in its place, so o.Set holds each field at
    // most once and the last value given counts.
    for (StartOverride& s : o.Set)
        if (s.Field == *field) {
            s.Value = *value;
            return "";
        }
    o.Set.push_back({*field, *value});
    return "";
}

// NAME=[log:]FROM:TO:COUNT, for --vary or --study (option).
std::string ParseAxis(std::string_view option, std::string_view v, SweepAxis& axis) {
    // Works on a SweepAxis the caller owns and may leave it partly filled when it returns a
    // reason; the callers pass a local one and drop it then. "M2=log:1e20:1e28:1000" gives the
    // field M2, Geometric true, From 1e20, To 1e28 and Count 1000.
    const std::string opt = "--" + std::string(option);
    const std::size_t eq = v.find('=');
    if (eq == std::string_view::npos) return opt + " needs NAME=FROM:TO:COUNT (got " + Quoted(v) + ")";
    const std::string_view name = v.substr(0, eq);
    std::string_view spec = v.substr(eq + 1);
    const auto field = StartFieldByName(name);
    if (!field) return opt + ": unknown name " + Quoted(name) + " (names: " + kNameList + ")";
    axis.Field = *field;
    const std::string what = opt + " " + std::string(StartFieldName(*field));
    // The prefix has to go before the colons are counted, or its own colon would be taken for the
    // one between FROM and TO. It is matched in lower case only.
    if (spec.substr(0, 4) == "log:") {
        axis.Geometric = true;
        spec.remove_prefix(4);
    }
    const std::size_t c1 = spec.find(':');
    // Keeps "not found" when there is no first colon, so the one test below covers a spec with no
    // colon and one with a single colon. That test also refuses a third, as in "1:2:3:4".
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : spec.find(':', c1 + 1);
    if (c2 == std::string_view::npos || spec.find(':', c2 + 1) != std::string_view::npos)
        return what + " needs FROM:TO:COUNT (got " + Quoted(v.substr(eq + 1)) + ")";
    const std::string_view from = spec.substr(0, c1), to = spec.substr(c1 + 1, c2 - c1 - 1),
                           count = spec.substr(c2 + 1);
    const auto f = ReadExact(from);
    if (!f) return what + ": FROM needs a finite number (got " + Quoted(from) + ")";
    const auto t = ReadExact(to);
    if (!t) return what + ": TO needs a finite number (got " + Quoted(to) + ")";
    long long n = 0;
    // Caught before ParseCount so that a COUNT beginning with a minus gets a message that names
    // COUNT and its lowest value.
    if (!count.empty() && count[0] == '-') return what + ": COUNT must be at least 1 (got " + Quoted(count) + ")";
    // Zero is allowed here only so that the next check can answer it in terms of COUNT.
    // ParseCount's own reason is dropped because it would speak of the option as a whole; a COUNT
    // too large for a long long therefore gets this message too.
    if (auto e = ParseCount(option, count, true, n); !e.empty())
        return what + ": COUNT needs a whole number (got " + Quoted(count) + ")";
    if (n < 1) return what + ": COUNT must be at least 1 (got " + Quoted(count) + ")";
    axis.From = *f;
    axis.To = *t;
    axis.Count = n;
    // Both ends can be finite while their difference is not: with 80-bit long doubles, -1e4932 to
    // 1e4932 spans 2e4932, which overflows to infinity.
    if (!std::isfinite(*t - *f)) return what + ": the range from FROM to TO is too wide";
    // A constant ratio cannot lead from one sign to the other or start from or reach 0. Two
    // negative ends are accepted, as in log:-1:-100:3, whose common ratio is 10.
    if (axis.Geometric && !((*f > 0 && *t > 0) || (*f < 0 && *t < 0)))
        return what + ": log: needs FROM and TO of the same sign, neither 0";
    return "";
}

// dt=[log:]FROM:TO:COUNT. The runs go from the smallest |dt| (the most
// steps) to the largest, so the longest runs begin first and the threads
// finish together.
std::string ParseStudy(std::string_view v, SweepAxis& axis) {
    // The general axis rules come first, so Field and Count are set and valid when the study's own
    // two conditions are tested.
    if (std::string e = ParseAxis("study", v, axis); !e.empty()) return e;
    if (axis.Field != StartField::Dt) return "--study varies dt only (got " + Quoted(v) + ")";
    if (axis.Count < 2)
        return "--study dt: COUNT must be at least 2, an order needs two time steps (got " + Quoted(v) + ")";
    // Compares sizes without the sign: dt=100:1:3 becomes 1 to 100, while dt=-1:-100:3 stays as
    // typed because 1 is already the smaller size. Count and Geometric hold for either direction,
    // so only the ends change places.
    if (fabsl(axis.From) > fabsl(axis.To)) std::swap(axis.From, axis.To);
    return "";
}

// A distance above 0 m, as typed, at full precision.
std::string ParseRadius(std::string_view v, std::optional<long double>& to) {
    const auto r = ReadExact(v);
    // Written as !(r > 0) so that everything not above 0 is refused, a value that compares with
    // nothing included.
    if (!r || !(*r > 0)) return "--hohmann needs a radius above 0 m (got " + Quoted(v) + ")";
    to = *r;
    return "";
}

// K/N with 1 <= K <= N.
std::string ParseShard(std::string_view v, BatchOptions& o) {
    // Splits at the first slash. In "2/4/8" the second part is "4/8", which is not digits only, so
    // it is refused without a separate check.
    const std::size_t slash = v.find('/');
    long long k = 0, n = 0;
    // Zeros pass ParseCount here and are answered by the range check below, which names the rule K
    // and N must meet. A negative or overflowing part gets the message about two whole numbers.
    if (slash == std::string_view::npos || !ParseCount("shard", v.substr(0, slash), true, k).empty() ||
        !ParseCount("shard", v.substr(slash + 1), true, n).empty())
        return "--shard needs K/N, two whole numbers (got " + Quoted(v) + ")";
    if (n < 1 || k < 1 || k > n) return "--shard needs 1 <= K <= N (got " + Quoted(v) + ")";
    // Both members are set together, after the range check, so a refused value never leaves a K
    // without its N. K counts from 1: the second of four parts is 2/4.
    o.ShardK = k;
    o.ShardN = n;
    return "";
}

}  // namespace

// Replaces every {i}, not just the first: "run-{i}-{i}.csv" with index 7 gives "run-7-7.csv". The
// inserted digits are not scanned again, and a pattern without {i} comes back unchanged, which is
// why CombinationError asks for {i} when many runs would write CSV files.
std::string ExpandRunPattern(std::string_view pattern, long long index) {
    const std::string n = std::to_string(index);
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        // Near the end substr returns fewer than three characters and so cannot match; an
        // unfinished "{i" is copied as it stands. "{{i}}" gives "{7}" for index 7, as only the
        // inner three characters match.
        if (pattern.substr(i, 3) == "{i}") {
            out += n;
            i += 3;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

// The name alone decides the format. "-" has no ending and so counts as CSV, in line with
// --summary - writing CSV.
bool SummaryIsJsonLines(std::string_view name) { return EndsWithNoCase(name, ".jsonl"); }

namespace {

// Fills the option only when the text is good, so an option that was not given, or was refused,
// stays empty. Given twice, the later good value replaces the earlier one.
std::string TakeCount(std::string_view name, std::string_view v, bool allowZero, std::optional<long long>& to) {
    long long n = 0;
    std::string e = ParseCount(name, v, allowZero, n);
    if (e.empty()) to = n;
    return e;
}

// The options that name a file; "" or why the name is refused.
std::string TakeFileName(std::string_view name, std::string_view v, BatchOptions& o) {
    // The branches go through csv and summary, then from-archive, and what is left at the end is
    // taken as archive. A new file option therefore needs its own branch before the last lines.
    if (name == "csv") {
        if (v.empty()) return "--csv needs a file name, or - for standard output";
        o.Csv = std::string(v);
        return "";
    }
    if (name == "summary") {
        if (v.empty()) return "--summary needs a file name, or - for standard output";
        // "-" is let through before the endings are looked at. Any other name must show its
        // format, since SummaryIsJsonLines decides by the ending; "S.CSV" and "s.JsonL" both pass.
        if (v != "-" && !SummaryIsJsonLines(v) && !EndsWithNoCase(v, ".csv"))
            return "--summary needs a name ending in .csv or .jsonl, or - for standard output (got " + Quoted(v) + ")";
        o.Summary = std::string(v);
        return "";
    }
    if (v.empty()) return "--" + std::string(name) + " needs a file name";
    if (name == "from-archive") {
        o.FromArchive = std::string(v);
        return "";
    }
    // Reached for --archive alone; --from-archive has returned above, so this refusal does not
    // touch it.
    if (v == "-") return "--archive needs a file name: a run archive does not go to standard output";
    o.Archive = std::string(v);
    return "";
}

// The options of studies, burns and archives; "" or why the value is refused.
std::string TakeStudyOrBurnValue(std::string_view name, std::string_view v, BatchOptions& o) {
    // A spacing of 0 steps would have no meaning, so 0 is refused here, while --at-step below
    // takes 0 as the start of the run.
    if (name == "keyframe-every") return TakeCount(name, v, false, o.KeyframeEvery);
    if (name == "at-step") return TakeCount(name, v, true, o.AtStep);
    if (name == "at-time") {
        // A reading of the clock, not a duration, so a negative value is accepted here although
        // --time refuses one; a run that goes backwards can reach such times.
        const auto t = ReadExact(v);
        if (!t) return "--at-time needs a clock time in seconds (got " + Quoted(v) + ")";
        o.AtTime = *t;
        o.AtTimeText = std::string(v);
        return "";
    }
    if (name == "study") {
        // Parsed into a local axis, so a refused value leaves o.Study as it was. A second --study
        // replaces the first, unlike --vary, which adds an axis each time.
        SweepAxis axis;
        if (auto e = ParseStudy(v, axis); !e.empty()) return e;
        o.Study = axis;
        return "";
    }
    if (name == "burn") {
        BurnSpec b;
        if (auto e = ParseBurnSpec(v, &b); !e.empty()) return e;
        // Burns are kept in the order given, which --help promises for burns that fall on one
        // step.
        o.Burns.push_back(b);
        return "";
    }
    // Everything not matched above ends here, so a name added to TakesValue without a branch of
    // its own would be read as a radius.
    return ParseRadius(v, o.Hohmann);  // hohmann
}

// The value of one of the options that take one; "" or why it is refused.
std::string TakeValue(std::string_view name, std::string_view v, BatchOptions& o) {
    // 0 steps is a valid run that leaves the start state, but a row every 0 steps or work on 0
    // threads is not, hence the different flags on these three lines.
    if (name == "steps") return TakeCount(name, v, true, o.Steps);
    if (name == "every") return TakeCount(name, v, false, o.Every);
    if (name == "jobs") return TakeCount(name, v, false, o.Jobs);
    // Both options pass the strict check, but only --time keeps the value it yields. For --dt the
    // check just decides whether the text is acceptable, and ReadNumber then supplies the value.
    if (name == "time" || name == "dt") {
        long double t = 0;
        if (auto e = CheckDecimal(name, v, t); !e.empty()) return e;
        if (name == "dt")
            o.Dt = ReadNumber(v);  // as if typed into the time-step field
        else if (t < 0)
            return "--time must not be negative (got " + Quoted(v) + ")";
        else
            o.Time = t;
        return "";
    }
    if (name == "csv" || name == "summary" || name == "archive" || name == "from-archive")
        return TakeFileName(name, v, o);
    if (name == "set") return ParseSet(v, o);
    if (name == "vary") {
        SweepAxis axis;
        if (auto e = ParseAxis("vary", v, axis); !e.empty()) return e;
        // The order of o.Vary matters: the grid is numbered with the last --vary changing fastest.
        o.Vary.push_back(axis);
        return "";
    }
    if (name == "shard") return ParseShard(v, o);
    return TakeStudyOrBurnValue(name, v, o);
}

// -h, --help, -q, -V and --version; false for anything else.
bool TakeFlag(std::string_view a, BatchOptions& o) {
    // Whole arguments are compared, so "--help=x" is not taken here and ends as an unknown option
    // in ParseBatchOptions. --quiet is not here either: it goes through IsFlag, and so its name
    // enters the list of given options, while -q's does not.
    if (a == "-h" || a == "--help")
        o.Help = true;
    else if (a == "-q")
        o.Quiet = true;
    else if (a == "-V" || a == "--version")
        o.Version = true;
    else
        return false;
    return true;
}

// The long options without a value.
bool IsFlag(std::string_view name) { return name == "exact" || name == "quiet" || name == "exact-orbit"; }

// Decides whether ParseBatchOptions may use up the next argument as a value. This list and the
// branches reached from TakeValue must be changed together.
bool TakesValue(std::string_view name) {
    static constexpr std::string_view kNames[] = {"steps",        "time",    "dt",      "every",   "csv",
                                                  "set",          "vary",    "jobs",    "summary", "shard",
                                                  "study",        "burn",    "hohmann", "archive", "keyframe-every",
                                                  "from-archive", "at-step", "at-time"};
    for (std::string_view n : kNames)
        if (name == n) return true;
    return false;
}

// A value both set and varied, or varied twice, has no one meaning: the
// first such, or "".
std::string VaryConflict(const BatchOptions& o) {
    // Compares each axis with those before it, so a pair is met once, at its later member. Two
    // axes on one field would number runs by a value that the other axis overrides.
    for (std::size_t i = 0; i < o.Vary.size(); ++i) {
        const std::string n(StartFieldName(o.Vary[i].Field));
        for (std::size_t j = 0; j < i; ++j)
            if (o.Vary[j].Field == o.Vary[i].Field) return "--vary " + n + " is given twice";
        for (const StartOverride& s : o.Set)
            if (s.Field == o.Vary[i].Field) return "--set and --vary both give " + n;
        // --set dt is stored in o.Dt and not in o.Set, so the loop above cannot find it and dt
        // needs this test of its own.
        if (o.Vary[i].Field == StartField::Dt && o.Dt) return "--dt (or --set dt) and --vary both give dt";
    }
    if (o.Study && o.Dt) return "--dt (or --set dt) and --study both give dt";
    return "";
}

// --from-archive reads a state and runs nothing: what it cannot go with.
std::string RestoreCombinationError(const BatchOptions& o, int projects, const std::vector<std::string>& given) {
    if (projects > 0)
        return "--from-archive reads the run from the archive: give no project file (got " + Quoted(o.Project) + ")";
    // A list of what is allowed, so an option added later is refused with --from-archive until it
    // is named here. Names are checked in the order given and the first one that does not fit is
    // reported.
    for (const std::string& name : given)
        if (name != "from-archive" && name != "at-step" && name != "at-time" && name != "exact" && name != "quiet")
            return "--from-archive takes --at-step or --at-time and --exact, not --" + name;
    // Together with the next line this asks for exactly one of the two, so the code that restores
    // a state has one step to look for.
    if (o.AtStep && o.AtTime) return "give --at-step or --at-time, not both";
    if (!o.AtStep && !o.AtTime) return "--from-archive needs --at-step N or --at-time SECONDS";
    return "";
}

// Options that need another, or that one run and many cannot share; "" when none.
std::string StudyArchiveBurnError(const BatchOptions& o) {
    // CombinationError comes here only without --from-archive, so either of these two options is
    // out of place whenever it is set.
    if (o.AtStep || o.AtTime) return std::string(o.AtStep ? "--at-step" : "--at-time") + " needs --from-archive FILE";
    if (o.Study && !o.Vary.empty()) return "--study and --vary cannot be given together";
    // The order is a slope fitted over all the time steps, and one part of them would give a
    // different figure. --shard 1/1 passes, as it leaves no run out.
    if (o.Study && o.ShardN > 1) return "--study needs all of its runs for the order: not with --shard";
    // One archive holds one timeline, so anything that makes several runs is refused. The message
    // names the first that applies, in the order --vary, --study, --shard.
    if (o.Archive && (!o.Vary.empty() || o.Study || o.ShardN > 1))
        return std::string("--archive keeps the timeline of one run: not with ") + (!o.Vary.empty() ? "--vary"
                                                                                    : o.Study       ? "--study"
                                                                                                    : "--shard");
    if (o.KeyframeEvery && !o.Archive) return "--keyframe-every needs --archive FILE";
    // The two burns are worked out from a single start state; a sweep would have a different one
    // at each point. --study is not refused here, since it changes the time step and leaves the
    // start values alone.
    if (o.Hohmann && !o.Vary.empty()) return "--hohmann plans the transfer from one start: not with --vary";
    return "";
}

// What the options lack or ask for together that cannot be; "" when none.
std::string CombinationError(const BatchOptions& o, int projects, const std::vector<std::string>& given) {
    // The order of the checks decides which message the user sees. Conflicts over one value come
    // first, then --from-archive branches off, because a restore needs neither a project file nor
    // a length, which the checks further down insist on.
    if (std::string e = VaryConflict(o); !e.empty()) return e;
    if (o.FromArchive) return RestoreCombinationError(o, projects, given);
    if (std::string e = StudyArchiveBurnError(o); !e.empty()) return e;
    if (projects == 0) return "no project file given (see --help)";
    // This line and the next leave exactly one of Steps and Time set when a run is accepted.
    if (o.Steps && o.Time) return "give --steps or --time, not both";
    if (!o.Steps && !o.Time) return "say how far to run: --steps N or --time SECONDS";
    // Without the index in the name all runs would write to the same file. "-" contains no {i}
    // either, so a sweep or a study cannot send its CSV to standard output.
    if ((!o.Vary.empty() || o.Study) && o.Csv && o.Csv->find("{i}") == std::string::npos)
        return std::string("--csv needs {i} in its name for a ") + (o.Study ? "study" : "sweep") +
               ", one file a run (got " + Quoted(*o.Csv) + ")";
    // The runs are numbered with a long long.
    long long runs = 1;
    for (const SweepAxis& a : o.Vary) {
        // Divides before multiplying, so the product itself never overflows. With three axes of
        // 10000000 values, runs is 1e14 before the third, and the limit divided by 1e7 is about
        // 9.2e11, so the grid is refused. ParseAxis guarantees a Count of at least 1, which keeps
        // the division valid.
        if (runs > std::numeric_limits<long long>::max() / a.Count) return "--vary: the grid has too many runs";
        runs *= a.Count;
    }
    return "";
}

}  // namespace

ParsedOptions ParseBatchOptions(std::span<const std::string_view> args) {
    ParsedOptions p;
    BatchOptions& o = p.Options;
    std::string firstError;
    // Keeps the first reason and lets the walk go on, so a later --help or --version is still seen
    // and can win over the error.
    auto fail = [&](std::string e) {
        if (firstError.empty()) firstError = std::move(e);
    };
    int positional = 0;
    bool optionsEnded = false;
    std::vector<std::string> given;  // the long options' names

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // An empty argument and a lone "-" count as the project name, and so does everything after
        // "--", which is how a project whose name begins with a dash can be given.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            // Counts extra names too, though only the first is stored. The count goes on to
            // CombinationError, where 0 means that no project was given.
            if (positional++ == 0)
                o.Project = std::string(a);
            else
                fail("only one project file may be given (extra " + Quoted(a) + ")");
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Comes before the test for a second dash, because -h, -q and -V would be refused there.
        if (TakeFlag(a, o)) continue;
        if (a.size() < 3 || a[1] != '-') {
            // Returns at once instead of calling fail: whether an unknown option takes a value
            // cannot be known, so the meaning of the arguments after it is unclear too.
            p.Error = "unknown option " + Quoted(a) + " (see --help)";
            return p;
        }
        std::string_view name = a.substr(2);
        std::optional<std::string_view> value;
        // Cuts at the first '=' only, so --set=dt=5 gives the name "set" and the value "dt=5". In
        // --csv= the value is present but empty; the next argument is then not used up, and
        // TakeFileName refuses the empty name.
        if (auto eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Recorded before the option is examined, so RestoreCombinationError can name any long
        // option that was given, flags included.
        given.emplace_back(name);
        if (IsFlag(name)) {
            if (value)
                fail("--" + std::string(name) + " takes no value");
            else if (name == "exact")
                o.Exact = true;
            else if (name == "exact-orbit")
                o.ExactOrbit = true;
            else
                o.Quiet = true;
            continue;
        }
        if (!TakesValue(name)) {
            p.Error = "unknown option " + Quoted("--" + std::string(name)) + " (see --help)";
            return p;
        }
        if (!value) {
            // The value is missing only when the arguments have run out; this is reported through
            // fail, as nothing follows that could be misread.
            if (i + 1 >= args.size()) {
                fail("--" + std::string(name) + " needs a value");
                continue;
            }
            // Takes the next argument whatever it looks like, so that "--dt -5" works. It also
            // means that in "--steps --quiet" the text "--quiet" is the value, which ParseCount
            // then refuses.
            value = args[++i];
        }
        if (std::string e = TakeValue(name, *value, o); !e.empty()) fail(e);
    }

    // A request for help or the version hides any error collected by fail and skips the
    // combination checks, so --help works without a project or a length.
    if (o.Help || o.Version) return p;
    // The combination checks run only on options that were all read well; after a refused value
    // they could complain of an option as missing although it was given.
    p.Error = firstError.empty() ? CombinationError(o, positional, given) : firstError;
    return p;
}

// Rounds by the remainder and not by adding 500 first, which could overflow for a count near the
// long long limit. 1499 steps give 1, 1500 give 2 and 2500 give 3.
long long DefaultEvery(long long steps) {
    // Rounded: a run of 1500 steps or more gets 670 to 1500 rows, one of
    // fewer steps a row per step.
    const long long every = steps / 1000 + (steps % 1000 >= 500 ? 1 : 0);
    // Below 500 steps the rounding gives 0, which is no usable spacing, so each step gets a row.
    return every < 1 ? 1 : every;
}

// The number of steps of size |dt| that cover time, rounded up, or nothing when no such count
// exists. 1 s at dt 0.3 gives a quotient of 3.33 and so 4 steps; 1 s at 0.1 gives 10; a time of 0
// gives 0. The sign of dt sets the direction of the run, not its length, so only its size is used.
std::optional<long long> StepsForDuration(long double time, long double dt) {
    const long double step = fabsl(dt);
    // Written with negations so that a NaN in either argument is refused too, as is a dt of 0
    // before it can be divided by.
    if (!(step > 0) || !(time >= 0)) return std::nullopt;
    const long double q = time / step;
    // The limit lies a little below 2^63, about 9.223e18, so the casts below stay within a long
    // long. An infinite quotient or a NaN fails the same test.
    if (!(q < 9.2e18L)) return std::nullopt;
    // Without this step a quotient that rounding has left a hair above 10 would be taken up to 11
    // by ceill. The tolerance grows with the quotient, as its rounding error does, and is 0 when
    // the nearest whole number is 0, so a very short time still gets one step.
    const long double whole = roundl(q);
    // The quotient carries a few rounding errors of the two decimal inputs.
    if (fabsl(q - whole) <= whole * 64 * std::numeric_limits<long double>::epsilon())
        return static_cast<long long>(whole);
    return static_cast<long long>(ceill(q));
}

namespace {

// What --help shows.
constexpr const char* kUsage = R"(Usage: zorvant-batch PROJECT (--steps N | --time SECONDS) [options]
       zorvant-batch --from-archive FILE (--at-step N | --at-time SECONDS)
                     [--exact]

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
                   the final state and the summary then go to standard error).
                   In a sweep FILE must hold {i}, replaced by the run's index:
                   one file a run
  --set NAME=VALUE replace one start value of the project after it is read
                   (repeatable): dt, X1 Y1 Z1 VX1 VY1 VZ1 M1 RO1 or the same
                   with 2. The value is taken as typed, at full precision,
                   not rounded to the data panel's digits; a hexadecimal
                   value as --exact prints it (0xc.8p-2) is taken to the bit
  --vary NAME=FROM:TO:COUNT
                   a sweep (repeatable): COUNT values from FROM to TO, both
                   included, evenly spaced; NAME=log:FROM:TO:COUNT spaces
                   them in a constant ratio. Several --vary make the grid of
                   all their combinations; each point is one run of the same
                   length, numbered from 0 with the last --vary changing
                   fastest
  --jobs N         run a sweep's runs on N threads (default: one for each
                   processor this process may use); every run ends in the
                   same state, to the bit, as the same run made alone
  --summary FILE   one row per run: index, varied values, steps done, end
                   (complete, stopped, coincident, not_finite, cannot_start,
                   output_failed, burn_refused), the final state, the
                   largest relative energy error, the largest momentum
                   drift, full turns, measured and Kepler period (and with
                   --exact-orbit the position error at the end). CSV or
                   JSON lines by the name (.csv or .jsonl); - writes CSV to
                   standard output (the report then goes to standard
                   error). A sweep without --summary writes it to standard
                   output
  --shard K/N      run only the K-th (1 to N) of N equal parts of the grid,
                   with the indices of the whole grid: the parts 1 to N
                   together are every run once, in order
  --exact          the final state also with 21 significant digits and as
                   the 80-bit value in hexadecimal (%La), in the report and
                   in the summary (columns NAME_exact and NAME_hex)
  -q, --quiet      no progress line

Burns, in the orbit's own frame of body 2 about body 1 (or of 1 about 2):
prograde along the relative velocity, normal along r x v, radial = prograde
x normal (away from the other body on a circular orbit):
  --burn SPEC      a burn (repeatable). SPEC is at=WHEN[,prograde=V]
                   [,normal=V][,radial=V][,body=1|2], V in m/s (negative:
                   retrograde, anti-normal, inward; a component left out is
                   0; body 2 burns unless body=1), WHEN one of
                     now         before the first step (the first CSV row
                                 shows it)
                     periapsis   after the step on which r.v turns from
                     apoapsis    below 0 to 0 or above (from above 0 to 0 or
                                 below for the apoapsis)
                     ascending   after the step on which the height above the
                     descending  other body turns from below 0 to 0 or above
                                 (from above to 0 or below)
                     SECONDS     after the first step whose clock reaches it
                   Each burn comes once, at the first such moment after the
                   start (the moment a run starts on is not one; running
                   backwards every sense turns round); burns on one step come
                   in the order given. The report says where each came
  --hohmann RADIUS plan a Hohmann transfer of body 2 from its near-circular
                   orbit to a circle of RADIUS m about body 1, print
                   "hohmann: dv1=... dv2=... transfer_time=..." (m/s, m/s,
                   s) and make its two burns: prograde now and at the far
                   apsis (after --burn's at now)

The exact orbit and accuracy studies:
  --exact-orbit    the exact two-body motion beside the run, from the start
                   and afresh from the state after each burn: the CSV gets
                   the columns exact_x1 exact_y1 exact_z1 exact_x2 exact_y2
                   exact_z2 (m) and position_error (|separation simulated -
                   separation exact|, m), the summary the error at the end
  --study dt=FROM:TO:COUNT
                   runs the project at COUNT time steps from FROM to TO
                   (dt=log:FROM:TO:COUNT: in a constant ratio), on one thread
                   a processor, each over the same simulated time: --time
                   SECONDS, or with --steps N the time of N steps of the
                   largest |dt|. Prints a line for each dt, from the smallest
                   |dt| to the largest, "dt=... steps=... position_error=...
                   energy_error=..." (the error at the end against the exact
                   motion, m; the largest relative energy error), then
                   "order: S", the least-squares slope of ln(position error)
                   against ln(|dt|). --summary writes the runs' rows as a
                   sweep's, with a position_error column

Run archives (.zva files, the run's own record):
  --archive FILE   write the run's start, kept states and burns to FILE, the
                   states kept as the window program keeps them (every 4096
                   steps; every other one dropped and the spacing doubled
                   whenever more than 32768 would be kept)
  --keyframe-every N
                   keep a state every N steps instead (still doubled when
                   more than 32768 would be kept)
  --from-archive FILE
                   print the state of one step of the run in FILE as a run
                   prints its final state (--exact: to the bit), replayed from
                   the nearest kept state: the same, to the bit, as a run
                   made to that step
  --at-step N      that step, or
  --at-time SECONDS
                   the first step whose clock reaches SECONDS (at or above
                   it; at or below when the run goes backwards)

Other:
  -h, --help       show this text and exit
  -V, --version    show the version and exit

The project is read as the window program reads it, and started as its START
starts it after loading: with every value as read, at full precision (the
data panel shows fewer digits, but its fields stand for the values loaded).
A density of 0 becomes 1 with a warning.
The same project and the same number of steps give the same final state, to
the bit, as the window program's integration.

CSV columns: step, time (s), x1 y1 z1 (m), vx1 vy1 vz1 (m/s), the same for
body 2, energy (J), energy_rel_error ((E - E0) / |E0|), px py pz (kg m/s,
total momentum), lz (kg m^2/s, z component of the total angular momentum
about the origin); with --exact-orbit the exact columns after them. Numbers
are written with the fewest digits that read back as the same double; the
first row is the start (step 0), the last one the final state, and the state
just after each burn has a row of its own. After a burn E0 and the momentum
the drifts are measured from are those just after it. A file is written
under a temporary name in its folder and renamed when the run ends, so no
half-written file ever carries its name.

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

While the work goes on for more than about 2 s and standard error is a
terminal, one line there shows the runs and steps done, the percentage, the
steps per second and the time left.

Ctrl-C (SIGINT), SIGTERM, SIGHUP (the terminal closed) or SIGPIPE (the
reader of its output gone) stops the run within about a tenth of a second,
at any moment (also while the project still comes through a pipe): the rows
written so far and a row for the state reached are kept under the file's
name, and the final state and summary are printed. A sweep begins no
further run; the summary keeps a row for each run begun. No temporary file
is left. A file is written as .NAME.zv-partial-... in its folder until it
is complete; one that a killed run (kill -9, a crash, power loss) left there
is removed by the next run that writes into that folder.

Two outputs that name one file (the CSV and the summary, a run's CSV and
the summary, through a link, or the file standard output goes to) are
refused before any run. A project file that is damaged (a record whose key
is not the one that belongs there, data that ends early, a number cut or
not readable) is run as the window program reads it, with a warning for
each such record.

Examples:
  zorvant-batch p.txt --time 3.2e7 --vary VY2=29000:31000:21 --summary s.csv
  parallel zorvant-batch p.txt --steps 1000000 --vary M2=log:1e20:1e28:1000 \
      --shard {}/4 --summary part-{}.jsonl ::: 1 2 3 4

Exit status:
  0    the run is complete
  1    a CSV or the summary could not be written (a file is then not left
       under its name)
  2    bad command line or project: unknown option or NAME, bad number, a
       COUNT below 1, a shard out of range, a sweep's --csv without {i},
       missing or unreadable project, bodies at the same position, a CSV,
       summary or run archive name that cannot be written (a missing folder,
       a folder, a name too long, the project itself), two outputs that name
       one file, a bad --burn SPEC, a burn without a frame at the start, a
       transfer that cannot be planned, a run archive that cannot be read
       (damaged, cut short, another kind of file) or that does not hold the
       step asked for
  3    the run ended early because the bodies met or their distance became
       infinite, or a burn's moment came where it has no frame (in a sweep:
       any run, or a point whose bodies are at one place); the rows up to the
       last computed step are kept
  4    the system would start no thread for the runs (a limit on processes
       or threads); nothing was run and no file is left. When it starts
       fewer than --jobs asks for, the runs go on with those, and a line on
       standard error says so
  130  stopped by SIGINT (143 by SIGTERM, 129 by SIGHUP, 141 by SIGPIPE);
       the rows so far are kept
)";

}  // namespace

// Hands out a copy of the constant text above. The names, defaults and rules in that text are
// written by hand, so a change to the parsers has to be made there as well.
std::string BatchUsage() { return kUsage; }
