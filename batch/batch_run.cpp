#include "batch/batch_run.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>

#include <sys/stat.h>

#include "batch/options.h"
#include "project/numbers.h"

#ifndef ZV_VERSION
#define ZV_VERSION "0"
#endif

namespace {

constexpr std::string_view kBodyMask = "0.000000e-##";
constexpr std::string_view kShortMask = "0.000e-##";
constexpr const char* kDensityMessage = "Density cannot be 0 (zero) ; changed to : 1 kg/m3";
constexpr long long kPollSteps = 16384;  // steps between progress calls
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// A value as the data panel shows it and START reads it back.
long double ThroughField(long double v, std::string_view mask) { return ReadNumber(RenderMasked(v, mask)); }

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

std::string Text(long double v, std::string_view mask) { return RenderMasked(v, mask); }

std::string Whole(long long n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

std::string Fixed1(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

std::string Padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// True when both names lead to one existing file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void Print(std::FILE* f, const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f);
}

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

}  // namespace

BatchStart StartFromProject(const ProjectValues& project, std::optional<long double> dt) {
    BatchStart b;
    SimLocals& s = b.Locals;
    const ProjectBody& p1 = project.Body[1];
    const ProjectBody& p2 = project.Body[2];
    s.X1 = ThroughField(p1.X, kBodyMask);
    s.Y1 = ThroughField(p1.Y, kBodyMask);
    s.Z1 = ThroughField(p1.Z, kBodyMask);
    s.VX1 = ThroughField(p1.VX, kBodyMask);
    s.VY1 = ThroughField(p1.VY, kBodyMask);
    s.VZ1 = ThroughField(p1.VZ, kBodyMask);
    b.M1 = ThroughField(p1.M, kBodyMask);
    b.RO1 = ThroughField(p1.RO, kBodyMask);
    s.X2 = ThroughField(p2.X, kBodyMask);
    s.Y2 = ThroughField(p2.Y, kBodyMask);
    s.Z2 = ThroughField(p2.Z, kBodyMask);
    s.VX2 = ThroughField(p2.VX, kBodyMask);
    s.VY2 = ThroughField(p2.VY, kBodyMask);
    s.VZ2 = ThroughField(p2.VZ, kBodyMask);
    b.M2 = ThroughField(p2.M, kBodyMask);
    b.RO2 = ThroughField(p2.RO, kBodyMask);
    if (b.RO1 == 0) {
        b.Warnings.push_back(std::string("body 1: ") + kDensityMessage);
        b.RO1 = 1;
    }
    if (b.RO2 == 0) {
        b.Warnings.push_back(std::string("body 2: ") + kDensityMessage);
        b.RO2 = 1;
    }

    s.dt = dt ? *dt : ThroughField(project.dt, kShortMask);
    if (s.dt == 0) s.dt = 1;
    const ForceCoefficients k = ComputeForceCoefficients(b.M1, b.M2);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.ElapsedTime = 0;

    switch (ClassifySeparation(MeasureSeparation(s))) {
    case SeparationFault::Coincident:
        b.Error = "the two bodies are at the same position; the run cannot start";
        break;
    case SeparationFault::NotFinite:
        b.Error = "the distance between the two bodies is infinite or not a number; the run cannot start";
        break;
    case SeparationFault::None:
        break;
    }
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

int RunBatchCommand(std::span<const std::string_view> args, std::FILE* out, std::FILE* err, bool progress,
                    const std::atomic<int>* stop) {
    auto complain = [&](const std::string& message, int status) {
        Print(err, "zorvant-batch: " + message + "\n");
        std::fflush(err);
        return status;
    };

    const ParsedOptions parsed = ParseBatchOptions(args);
    const BatchOptions& o = parsed.Options;
    if (!parsed.Error.empty()) return complain(parsed.Error, 2);
    if (o.Help) {
        Print(out, BatchUsage());
        return 0;
    }
    if (o.Version) {
        Print(out, std::string("zorvant-batch ") + ZV_VERSION + "\n");
        return 0;
    }

    ProjectValues project;
    if (std::string e = LoadProjectFile(o.Project, project); !e.empty())
        return complain("cannot read project '" + o.Project + "': " + e, 2);
    BatchStart start = StartFromProject(project, o.Dt);
    for (const std::string& w : start.Warnings) complain(w, 0);
    if (!start.Error.empty()) return complain(start.Error, 2);

    long long steps = 0;
    if (o.Steps) {
        steps = *o.Steps;
    } else if (auto n = StepsForDuration(*o.Time, start.Locals.dt)) {
        steps = *n;
    } else {
        return complain("--time " + Text(*o.Time, kShortMask) + " s is too many steps of " +
                            Text(start.Locals.dt, kShortMask) + " s",
                        2);
    }
    const long long every = o.Every ? *o.Every : DefaultEvery(steps);

    CsvOutput csv;
    const bool writeCsv = o.Csv.has_value();
    if (writeCsv && *o.Csv != "-" && SameFile(*o.Csv, o.Project))
        return complain("the CSV would replace the project file '" + o.Project + "'", 2);
    if (writeCsv) {
        if (std::string e = csv.Open(*o.Csv); !e.empty()) return complain(e, 2);
        csv.Header(EnergyKindFor(start.M1, start.M2));
    }
    std::FILE* report = writeCsv && csv.ToStandardOutput() ? err : out;

    RunSettings settings;
    settings.Steps = steps;
    settings.Every = every;
    settings.Stop = stop;
    std::size_t shownWidth = 0;
    const auto began = std::chrono::steady_clock::now();
    auto lastShown = began;
    if (progress) {
        settings.Progress = [&](long long done) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastShown < std::chrono::milliseconds(250)) return;
            lastShown = now;
            const double seconds = std::chrono::duration<double>(now - began).count();
            std::string line = "\r";
            line += Whole(done) + " of " + Whole(steps) + " steps (" +
                    Fixed1(steps > 0 ? 100.0 * double(done) / double(steps) : 100.0) + "%), " +
                    Text(seconds > 0 ? double(done) / seconds : 0, kShortMask) + " steps/s";
            const std::size_t width = line.size();
            if (width < shownWidth) line.append(shownWidth - width, ' ');
            shownWidth = std::max(shownWidth, width);
            Print(err, line);
            std::fflush(err);
        };
    }

    const RunReport r = Integrate(start, settings, writeCsv ? &csv : nullptr);
    if (shownWidth > 0) {
        std::string blank(shownWidth + 2, ' ');  // "\r", blanks over the line, "\r"
        blank.front() = blank.back() = '\r';
        Print(err, blank);
        std::fflush(err);
    }

    int status = 0;
    std::string csvProblem;
    if (writeCsv) {
        if (r.End == RunEnd::OutputFailed) {
            csvProblem = csv.Error();
            csv.Abandon();
        } else {
            csvProblem = csv.Commit();
        }
    }

    Print(report, FinalState(o.Project, start, r, steps));
    Print(report, Summary(r));
    std::fflush(report);

    const std::string kept =
        writeCsv && !csv.ToStandardOutput() ? "; the CSV holds the rows up to step " + Whole(r.StepsDone) : "";
    switch (r.End) {
    case RunEnd::Complete:
        break;
    case RunEnd::Stopped: {
        const int sig = stop ? stop->load() : 0;
        const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a stop request";
        status = sig > 0 && sig < 64 ? 128 + sig : 130;
        complain(std::string("stopped by ") + name + " after " + Whole(r.StepsDone) + " of " + Whole(steps) +
                     " steps" + (csvProblem.empty() ? kept : ""),
                 0);
        break;
    }
    case RunEnd::Coincident:
        status = 3;
        complain("the two bodies reached the same position after step " + Whole(r.StepsDone) + " of " +
                     Whole(steps) + "; the run ended there" + (csvProblem.empty() ? kept : ""),
                 0);
        break;
    case RunEnd::NotFinite:
        status = 3;
        complain("the distance between the two bodies became infinite or not a number after step " +
                     Whole(r.StepsDone) + " of " + Whole(steps) + "; the run ended there" +
                     (csvProblem.empty() ? kept : ""),
                 0);
        break;
    case RunEnd::OutputFailed:
        break;
    }
    if (!csvProblem.empty()) {
        complain(csvProblem + (csv.Renames() ? "; no CSV was written" : ""), 0);
        status = 1;
    }
    return status;
}
