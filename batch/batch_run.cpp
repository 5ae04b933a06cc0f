#include "batch/batch_run.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "batch/summary.h"
#include "batch/texts.h"
#include "project/numbers.h"
#include "simulation/run_start.h"

namespace {

constexpr std::string_view kBodyMask = kSevenDigitMask;
constexpr std::string_view kShortMask = kFourDigitMask;
constexpr long long kPollSteps = 16384;  // steps between progress calls
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

long double Length(long double x, long double y, long double z) { return sqrtl(x * x + y * y + z * z); }

const std::atomic<int> kNeverStop{0};

constexpr long long kStretchSteps = 4096;  // the stop flag is tested at least this often

// The hot loop: count steps and nothing else, like the bare loop. It steps a
// copy whose address is never taken, so the compiler keeps one copy of every
// value; the caller's state gets the result. Returns the steps done, fewer
// than count when a step could not be computed.
[[gnu::noinline]] long long StepStretch(SimLocals& state, long long count) {
    SimLocals s = state;
    long long n = 0;
    for (; n < count; ++n)
        if (!SimulationStep(s)) [[unlikely]]
            break;
    state = s;
    return n;
}

// Measures the figures of one state and keeps the largest deviations.
struct Checker {
    RunReport& report;
    long double m1, m2;

    Invariants Check(const SimLocals& s, long long step, long double& relative) {
        const Invariants inv = MeasureInvariants(s, m1, m2, report.Kind);
        relative = RelativeEnergyError(inv.Energy, report.Start.Energy);
        if (std::isnan(relative)) report.LargestEnergyError = kNaN;
        else if (!std::isnan(report.LargestEnergyError))
            report.LargestEnergyError = std::max(report.LargestEnergyError, fabsl(relative));
        const long double drift =
            Length(inv.Px - report.Start.Px, inv.Py - report.Start.Py, inv.Pz - report.Start.Pz);
        if (!std::isnan(report.LargestMomentumDrift) && !(drift <= report.LargestMomentumDrift))
            report.LargestMomentumDrift = drift;  // a NaN, once seen, stays
        if (report.Period) report.Period->Observe(s, step);
        ++report.Checks;
        return inv;
    }
};

std::string Padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

std::string FinalState(const std::string& project, const BatchStart& start, const RunReport& r, long long asked) {
    const SimLocals& s = r.Final;
    std::string o;
    o += "project       " + project + "\n";
    o += "dt            " + Text(start.Locals.dt, kShortMask) + " s\n";
    o += "steps         " + Whole(r.StepsDone) + " of " + Whole(asked) + "\n";
    o += "elapsed time  " + Text(s.ElapsedTime, kBodyMask) + " s\n\n";
    const char* heads[] = {"X (m)", "Y (m)", "Z (m)", "VX (m/s)", "VY (m/s)", "VZ (m/s)", "M (kg)", "RO (kg/m3)"};
    o += "body";
    for (const char* h : heads) o += "  " + Padded(h, 13);
    while (!o.empty() && o.back() == ' ') o.pop_back();
    o += "\n";
    const long double rows[2][8] = {{s.X1, s.Y1, s.Z1, s.VX1, s.VY1, s.VZ1, start.M1, start.RO1},
                                    {s.X2, s.Y2, s.Z2, s.VX2, s.VY2, s.VZ2, start.M2, start.RO2}};
    for (int b = 0; b < 2; ++b) {
        std::string line = b == 0 ? "1   " : "2   ";
        for (long double v : rows[b]) line += "  " + Padded(Text(v, kBodyMask), 13);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        o += line + "\n";
    }
    return o;
}

// The final state to the last bit: 21 significant digits and %La.
std::string ExactState(const BatchStart& start, const SimLocals& s) {
    std::string o = "\nexact (21 significant digits, and the 80-bit value as %La)\n";
    const std::pair<const char*, long double> rows[] = {
        {"time", s.ElapsedTime}, {"x1", s.X1}, {"y1", s.Y1}, {"z1", s.Z1}, {"vx1", s.VX1}, {"vy1", s.VY1},
        {"vz1", s.VZ1},          {"x2", s.X2}, {"y2", s.Y2}, {"z2", s.Z2}, {"vx2", s.VX2}, {"vy2", s.VY2},
        {"vz2", s.VZ2},          {"dt", start.Locals.dt}, {"m1", start.M1}, {"m2", start.M2}};
    for (const auto& [name, v] : rows)
        o += "  " + Padded(name, 6) + Padded(TwentyOneDigits(v), 28) + HexLongDouble(v) + "\n";
    return o;
}

std::string Summary(const RunReport& r) {
    std::string o = "\nsummary\n";
    o += "  steps done        " + Whole(r.StepsDone) + "\n";
    const double rate = r.Seconds > 0 ? double(r.StepsDone) / r.Seconds : 0;
    o += "  steps per second  " + (r.Seconds > 0 ? Text(rate, kShortMask) : std::string("-")) + "\n";

    o += "  energy error      ";
    if (r.Kind == EnergyKind::None) o += "not meaningful: both masses are 0\n";
    else if (!(r.Start.Energy != 0) || !std::isfinite(r.Start.Energy))
        o += "not meaningful: the energy at the start is 0 or not finite\n";
    else if (std::isnan(r.LargestEnergyError))
        o += "not measured: the energy became infinite or not a number during the run\n";
    else {
        o += "largest relative " + Text(r.LargestEnergyError, kShortMask) + " over " + Whole(r.Checks) +
             " checks (start ";
        o += Text(r.Start.Energy, kShortMask) + (r.Kind == EnergyKind::TestParticle ? " J/kg, test particle)\n" : " J)\n");
    }

    if (std::isnan(r.LargestMomentumDrift)) {
        o += "  momentum drift    not measured: the momentum became infinite or not a number\n";
    } else {
        o += "  momentum drift    largest " + Text(r.LargestMomentumDrift, kShortMask) + " kg m/s";
        if (r.MomentumScale > 0) o += ", relative " + Text(r.LargestMomentumDrift / r.MomentumScale, kShortMask);
        o += "\n";
    }

    o += "  period            ";
    const std::string kepler = r.Kepler.Bound ? "Kepler " + Text(r.Kepler.Period, kBodyMask) + " s" : "";
    if (!r.Period || !r.Period->Active()) {
        o += "none: " + (r.Period ? r.Period->Why() : std::string("not measured"));
        if (!kepler.empty()) o += "; " + kepler;
        o += "\n";
    } else if (r.Period->Unreliable()) {
        o += "not measured: the direction between the bodies turned too far between two checks (dt too coarse "
             "for this orbit); " + kepler + "\n";
    } else if (r.Period->Turns() == 0) {
        o += "no full turn in the run; " + kepler + "\n";
    } else {
        const long double measured = r.Period->MeanPeriod();
        o += "measured " + Text(measured, kBodyMask) + " s (mean of " + Whole(r.Period->Turns()) +
             (r.Period->Turns() == 1 ? " turn" : " turns") + "), " + kepler + ", relative difference " +
             Text((measured - r.Kepler.Period) / r.Kepler.Period, kShortMask) + "\n";
    }
    return o;
}

BatchStart StartFromProject(const ProjectValues& project, std::optional<long double> dt,
                            std::span<const StartOverride> overrides) {
    // As START takes a loaded project: the fields stand for the values read,
    // whatever digits they show.
    RunStartValues v;
    SimLocals& s = v.Bodies;
    const ProjectBody& p1 = project.Body[1];
    const ProjectBody& p2 = project.Body[2];
    s = {p1.X, p1.Y, p1.Z, p1.VX, p1.VY, p1.VZ, p2.X, p2.Y, p2.Z, p2.VX, p2.VY, p2.VZ};
    v.M1 = p1.M;
    v.RO1 = p1.RO;
    v.M2 = p2.M;
    v.RO2 = p2.RO;
    s.dt = dt ? *dt : project.dt;
    s.ElapsedTime = 0;
    for (const StartOverride& o : overrides) {
        long double* const target[kStartFields] = {&s.dt, &s.X1, &s.Y1, &s.Z1, &s.VX1, &s.VY1, &s.VZ1, &v.M1, &v.RO1,
                                                   &s.X2, &s.Y2, &s.Z2, &s.VX2, &s.VY2, &s.VZ2, &v.M2, &v.RO2};
        *target[static_cast<int>(o.Field)] = o.Value;
    }

    const PreparedRun run = PrepareRun(v);
    BatchStart b;
    b.Locals = run.Values.Bodies;
    b.M1 = run.Values.M1;
    b.M2 = run.Values.M2;
    b.RO1 = run.Values.RO1;
    b.RO2 = run.Values.RO2;
    for (int body = 1; body <= 2; ++body)
        if (run.DensityMended[body]) b.Warnings.push_back("body " + std::to_string(body) + ": " + kDensityMessage);
    b.Error = StartRefusalMessage(run.Refusal);
    return b;
}

RunReport Integrate(const BatchStart& start, const RunSettings& settings, CsvOutput* csv) {
    RunReport r;
    SimLocals s = start.Locals;
    r.Kind = EnergyKindFor(start.M1, start.M2);
    r.Start = MeasureInvariants(s, start.M1, start.M2, r.Kind);
    r.LargestEnergyError = r.Kind == EnergyKind::None ? kNaN : 0;
    r.MomentumScale = start.M1 * Length(s.VX1, s.VY1, s.VZ1) + start.M2 * Length(s.VX2, s.VY2, s.VZ2);
    r.Kepler = KeplerFromState(s, start.M1, start.M2);
    r.Period.emplace(s, start.M1, start.M2);

    const long long steps = std::max(0LL, settings.Steps);
    const long long every = std::max(1LL, settings.Every);
    const long long checkEvery = r.Period->Active() ? r.Period->CheckStride() : every;
    const std::atomic<int>& stop = settings.Stop ? *settings.Stop : kNeverStop;
    Checker checker{r, start.M1, start.M2};

    long long lastRow = -1;
    auto row = [&](long long step) {
        long double relative = 0;
        const Invariants inv = checker.Check(s, step, relative);
        if (csv) {
            csv->Row(step, s, inv, relative);
            ++r.Rows;
        }
        lastRow = step;
    };

    PrepareFloatingPoint();
    row(0);
    long long step = 0;
    // The next step numbers at which something happens; past the end they never come.
    auto after = [](long long step, long long by) {
        return std::numeric_limits<long long>::max() - step < by ? std::numeric_limits<long long>::max() : step + by;
    };
    long long nextRow = every, nextCheck = checkEvery, nextPoll = kPollSteps;
    const auto began = std::chrono::steady_clock::now();
    while (step < steps) {
        const long long until = std::min({steps, nextRow, nextCheck, nextPoll, after(step, kStretchSteps)});
        const long long done = StepStretch(s, until - step);
        step += done;
        if (step != until) [[unlikely]] {
            r.End = ClassifySeparation(MeasureSeparation(s)) == SeparationFault::Coincident ? RunEnd::Coincident
                                                                                              : RunEnd::NotFinite;
            break;
        }
        // Tested between stretches of steps, so the step loop stays the bare one.
        if (stop.load(std::memory_order_relaxed) != 0) [[unlikely]] {
            r.End = RunEnd::Stopped;
            break;
        }
        if (step == nextRow) {
            row(step);
            nextRow = after(step, every);
        } else if (step == nextCheck) {
            long double relative;
            checker.Check(s, step, relative);
        }
        if (step == nextCheck)
            nextCheck = after(step, checkEvery);
        if (step == nextPoll) {
            nextPoll = after(step, kPollSteps);
            if (settings.Progress) settings.Progress(step);
            if (csv && csv->Failed()) {
                r.End = RunEnd::OutputFailed;
                break;
            }
        }
    }
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    r.StepsDone = step;
    if (lastRow != step) row(step);
    if (csv && csv->Failed()) r.End = RunEnd::OutputFailed;
    r.Final = s;
    return r;
}
