/*
 * Writes the figures of runs as text, one row for each run, in CSV or JSON lines. SummaryHeader
 * and SummaryRow list the columns separately, so a column added, moved or made conditional in one
 * must change the same way in the other. RowText hides the difference between the two formats, and
 * a figure that has no meaning for a run is passed to it as an empty text, which keeps its place
 * in the row.
 */
#include "batch/summary.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "batch/csv_output.h"

namespace {

// The order is tied to State below: name i labels value i in the header, the rows and both exact
// column sets.
constexpr const char* kStateNames[13] = {"time", "x1", "y1", "z1",  "vx1", "vy1", "vz1",
                                         "x2",   "y2", "z2", "vx2", "vy2", "vz2"};

void State(const SimLocals& s, long double out[13]) {
    const long double v[13] = {s.ElapsedTime, s.X1, s.Y1, s.Z1,  s.VX1, s.VY1, s.VZ1,
                               s.X2,          s.Y2, s.Z2, s.VX2, s.VY2, s.VZ2};
    for (int i = 0; i < 13; ++i) out[i] = v[i];
}

// One row being built: CSV fields or JSON members in the same order.
class RowText {
public:
    explicit RowText(bool json) : json_(json) { text_ = json ? "{" : ""; }
    // A number already in JSON's and CSV's shared form; empty for none.
    void Number(const char* key, const std::string& value) {
        Key(key);
        // An empty value still fills its place: null keeps the JSON valid, and an empty CSV field
        // keeps later columns aligned.
        text_ += value.empty() ? (json_ ? "null" : "") : value;
    }
    void Number(const std::string& key, const std::string& value) { Number(key.c_str(), value); }
    void Text(const std::string& key, const std::string& value) {
        Key(key.c_str());
        text_ += json_ ? "\"" + value + "\"" : value;  // our texts need no escapes
    }
    // The text is moved out, so a row can be finished only once.
    std::string Done() {
        text_ += json_ ? "}\n" : "\n";
        return std::move(text_);
    }

private:
    // CSV drops the key, so there the order of the calls alone ties a value to its column.
    void Key(const char* key) {
        if (!first_) text_ += ',';
        first_ = false;
        if (json_) {
            text_ += '"';
            text_ += key;
            text_ += "\":";
        }
    }
    bool json_;
    bool first_ = true;
    std::string text_;
};

// A double's shortest text, or "" when it is not finite (JSON has no such numbers).
std::string Figure(long double v) { return std::isfinite(v) ? ShortestDouble(double(v)) : ""; }

std::string Whole(long long n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

}  // namespace

const char* RunEndName(RunEnd end) {
    switch (end) {
    case RunEnd::Complete: return "complete";
    case RunEnd::Stopped: return "stopped";
    case RunEnd::Coincident: return "coincident";
    case RunEnd::NotFinite: return "not_finite";
    case RunEnd::OutputFailed: return "output_failed";
    case RunEnd::CannotStart: return "cannot_start";
    case RunEnd::BurnRefused: return "burn_refused";
    }
    return "unknown";
}

std::string TwentyOneDigits(long double v) {
    char buf[64];
    // Precision 20 counts the digits after the point; with the one before it that makes 21.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 20);
    return std::string(buf, r.ptr);
}

std::string HexLongDouble(long double v) {
    // The C locale's point: the command never sets another locale.
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%La", v);
    return std::string(buf, n > 0 ? std::size_t(n) : 0);
}

std::string SummaryHeader(const SummaryFormat& f) {
    if (f.JsonLines) return "";
    std::string h = "index";
    for (StartField v : f.Varied) h += "," + std::string(StartFieldName(v));
    h += ",steps,end";
    for (const char* n : kStateNames) h += std::string(",") + n;
    h += ",energy_rel_error_max,momentum_drift_max,turns,period,kepler_period";
    if (f.ExactOrbit) h += ",position_error";
    if (f.Exact) {
        for (const char* n : kStateNames) h += std::string(",") + n + "_exact";
        for (const char* n : kStateNames) h += std::string(",") + n + "_hex";
    }
    return h + "\n";
}

std::string SummaryRow(const SummaryFormat& f, const SummaryEntry& e) {
    // The report is needed even for a run that did not start, since its Final state is written in
    // either case.
    const RunReport& r = *e.Report;
    RowText row(f.JsonLines);
    row.Number("index", Whole(e.Index));
    // Point must follow the order of Varied, and with fewer values than columns a CSV row would
    // come out short.
    for (std::size_t i = 0; i < f.Varied.size() && i < e.Point.size(); ++i)
        row.Number(std::string(StartFieldName(e.Point[i].Field)), ExactShortest(e.Point[i].Value));
    row.Number("steps", Whole(r.StepsDone));
    row.Text("end", RunEndName(e.End));
    long double state[13];
    State(r.Final, state);
    for (int i = 0; i < 13; ++i) row.Number(kStateNames[i], Figure(state[i]));

    const bool started = e.End != RunEnd::CannotStart;
    // A relative error is a division by the start energy, so it means nothing when that is 0 or
    // not finite.
    const bool energy = started && r.Kind != EnergyKind::None && r.Start.Energy != 0 && std::isfinite(r.Start.Energy) &&
                        !std::isnan(r.LargestEnergyError);
    row.Number("energy_rel_error_max", energy ? Figure(r.LargestEnergyError) : "");
    row.Number("momentum_drift_max", started ? Figure(r.LargestMomentumDrift) : "");
    const bool metered = started && r.Period && r.Period->Active() && !r.Period->Unreliable();
    row.Number("turns", metered ? Whole(r.Period->Turns()) : "");
    // The mean needs at least one turn: a metered run with none shows 0 turns and an empty period.
    row.Number("period", metered && r.Period->Turns() > 0 ? Figure(r.Period->MeanPeriod()) : "");
    row.Number("kepler_period", started && r.Kepler.Bound ? Figure(r.Kepler.Period) : "");
    if (f.ExactOrbit) row.Number("position_error", started ? Figure(r.PositionError) : "");
    if (f.Exact) {
        // Written as texts, because hexadecimal digits, nan and inf are not JSON numbers.
        for (int i = 0; i < 13; ++i) row.Text(std::string(kStateNames[i]) + "_exact", TwentyOneDigits(state[i]));
        for (int i = 0; i < 13; ++i) row.Text(std::string(kStateNames[i]) + "_hex", HexLongDouble(state[i]));
    }
    return row.Done();
}
