#include "batch/batch_run.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>
#include <map>
#include <set>

#include <sys/ioctl.h>
#include <sys/stat.h>

#include "batch/options.h"
#include "batch/outputs.h"
#include "batch/summary.h"
#include "batch/sweep.h"
#include "project/numbers.h"

#ifndef ZV_VERSION
#define ZV_VERSION "0"
#endif

namespace {

constexpr std::string_view kBodyMask = "0.000000e-##";
constexpr std::string_view kShortMask = "0.000e-##";
constexpr const char* kDensityMessage = "Density cannot be 0 (zero) ; changed to : 1 kg/m3";
constexpr long long kPollSteps = 16384;  // steps between progress calls
constexpr long long kCountedDtValues = 1 << 16;  // dt values looked at to count a sweep's steps
constexpr int kNoThreadStatus = 4;  // the system gave no thread for the runs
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

std::string Fixed3(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    return std::string(buf, r.ptr);
}

std::string Padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// "stopped by SIGINT" and the like, for the signal that asked to stop.
std::string StoppedBy(int signal) {
    switch (signal) {
    case SIGINT: return "stopped by SIGINT";
    case SIGTERM: return "stopped by SIGTERM";
    case SIGHUP: return "stopped by SIGHUP";
    case SIGPIPE: return "stopped by SIGPIPE";
    default: return "stopped by a stop request";
    }
}

// The exit status of a run stopped by the signal: 128 + its number.
int StopStatus(int signal) { return signal > 0 && signal < 64 ? 128 + signal : 130; }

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

}  // namespace

BatchStart StartFromProject(const ProjectValues& project, std::optional<long double> dt,
                            std::span<const StartOverride> overrides) {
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
    s.dt = dt ? *dt : ThroughField(project.dt, kShortMask);
    for (const StartOverride& o : overrides) {
        long double* const target[kStartFields] = {&s.dt, &s.X1, &s.Y1, &s.Z1, &s.VX1, &s.VY1, &s.VZ1, &b.M1, &b.RO1,
                                                   &s.X2, &s.Y2, &s.Z2, &s.VX2, &s.VY2, &s.VZ2, &b.M2, &b.RO2};
        *target[static_cast<int>(o.Field)] = o.Value;
    }
    if (b.RO1 == 0) {
        b.Warnings.push_back(std::string("body 1: ") + kDensityMessage);
        b.RO1 = 1;
    }
    if (b.RO2 == 0) {
        b.Warnings.push_back(std::string("body 2: ") + kDensityMessage);
        b.RO2 = 1;
    }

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

namespace {

// Seconds as the progress line shows the time left.
std::string Duration(double seconds) {
    const long long s = static_cast<long long>(seconds + 0.5);
    if (s < 60) return Whole(s) + " s";
    if (s < 600) return Whole(s / 60) + " min " + (s % 60 < 10 ? "0" : "") + Whole(s % 60) + " s";
    if (s < 3600) return Whole(s / 60) + " min";
    return Whole(s / 3600) + " h " + (s % 3600 / 60 < 10 ? "0" : "") + Whole(s % 3600 / 60) + " min";
}

std::string Count(long double n, bool whole) {
    if (whole && n < 1e15L) return Whole(static_cast<long long>(n));
    return Text(n, kShortMask);
}

// One run of a command, from its start to its outputs.
struct RunOutcome {
    std::vector<StartOverride> Point;
    BatchStart Start;
    RunReport Report;
    long long Steps = 0;        // asked for
    std::string CsvProblem;     // "" or why the trajectory CSV was not written
    std::string CsvKept;        // "; the CSV holds ..." for an early end
};

}  // namespace

std::string ProgressLine(long long runsDone, long long runs, long double stepsDone, long double steps,
                         double seconds) {
    std::string line;
    if (runs > 0) line += "runs " + Whole(runsDone) + "/" + Whole(runs) + ", ";
    line += Count(stepsDone, runs == 0) + "/" + Count(steps, runs == 0) + " steps (" +
            Fixed1(steps > 0 ? double(100 * stepsDone / steps) : 100.0) + "%), ";
    const double rate = seconds > 0 ? double(stepsDone) / seconds : 0;
    line += Text(rate, kShortMask) + " steps/s, ";
    if (rate > 0) line += Duration(double(steps - stepsDone) / rate) + " left";
    else line += "time left unknown";
    return line;
}

int RunBatchCommand(std::span<const std::string_view> args, std::FILE* out, std::FILE* err, bool progress,
                    const std::atomic<int>* stop) {
    std::size_t shownWidth = 0;  // of the progress line on the terminal
    auto clearProgress = [&] {
        if (shownWidth == 0) return;
        std::string blank(shownWidth + 2, ' ');  // "\r", blanks over the line, "\r"
        blank.front() = blank.back() = '\r';
        Print(err, blank);
        shownWidth = 0;
    };
    auto complain = [&](const std::string& message, int status) {
        clearProgress();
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

    // A pipe is read as long as its writer writes; a stop ends the wait.
    ProjectValues project;
    std::vector<std::string> damage;
    ProjectLoadOptions loading;
    loading.Warnings = &damage;
    loading.KeepWaiting = [&] { return !stop || stop->load(std::memory_order_relaxed) == 0; };
    if (std::string e = LoadProjectFile(o.Project, project, loading); !e.empty()) {
        if (e == kWaitGivenUp)
            return complain(StoppedBy(stop->load()) + " while reading the project", StopStatus(stop->load()));
        return complain("cannot read project '" + o.Project + "': " + e, 2);
    }
    for (const std::string& w : damage) complain("warning: project '" + o.Project + "': " + w, 0);
    if (!damage.empty())
        complain("warning: project '" + o.Project + "': " + kProjectMayBeDamaged, 0);

    // A shard of one run is a sweep too: it may have nothing to run.
    const bool sweep = !o.Vary.empty() || o.ShardN > 1;
    const SweepGrid grid(o.Vary);
    const RunRange range = ShardRange(grid.Runs(), o.ShardK, o.ShardN);
    std::vector<StartField> varied;
    bool positionVaried = false;
    for (const SweepAxis& a : o.Vary) {
        varied.push_back(a.Field);
        const std::string_view n = StartFieldName(a.Field);
        positionVaried = positionVaried || n[0] == 'X' || n[0] == 'Y' || n[0] == 'Z';
    }

    // The start without the sweep's values: its warnings once, and its error
    // when no varied value can mend it.
    const BatchStart base = StartFromProject(project, o.Dt, o.Set);
    std::set<std::string> warned;
    for (const std::string& w : base.Warnings) {
        complain(w, 0);
        warned.insert(w);
    }
    if (!base.Error.empty() && !positionVaried) return complain(base.Error, 2);

    // Steps a run: every run has the same length, in steps or in time.
    auto stepsFor = [&](long double dt) -> std::optional<long long> {
        if (o.Steps) return *o.Steps;
        return StepsForDuration(*o.Time, dt);
    };
    auto tooMany = [&](long double dt) {
        return complain("--time " + Text(*o.Time, kShortMask) + " s is too many steps of " + Text(dt, kShortMask) +
                            " s",
                        2);
    };
    std::size_t dtAxis = o.Vary.size();
    for (std::size_t i = 0; i < o.Vary.size(); ++i)
        if (o.Vary[i].Field == StartField::Dt) dtAxis = i;
    long double totalSteps = 0;
    if (dtAxis == o.Vary.size() || o.Steps) {
        const auto n = stepsFor(base.Locals.dt);
        if (!n) return tooMany(base.Locals.dt);
        totalSteps = static_cast<long double>(*n) * static_cast<long double>(range.Count());
    } else {
        // The most steps a run has are those of the dt nearest 0 (0 itself
        // runs at 1 s); the sum of every run's steps goes by the dt values
        // of this part, a bounded number of them looked at.
        const SweepAxis& axis = o.Vary[dtAxis];
        bool hasZero = false;
        const long double smallest = SmallestNonZero(axis, &hasZero);
        if (smallest != 0 && !stepsFor(smallest)) return tooMany(smallest);
        if (hasZero && !stepsFor(1)) return tooMany(1);
        VisitAxisPositions(grid, dtAxis, range, kCountedDtValues, [&](long long j, long double runs) {
            const long double dt = AxisValue(axis, j);
            totalSteps += static_cast<long double>(stepsFor(dt == 0 ? 1 : dt).value_or(0)) * runs;
        });
    }

    // Outputs: refused before anything runs when they cannot be written. A
    // sweep's summary goes to standard output unless named.
    const std::optional<std::string> summaryName = o.Summary ? o.Summary : sweep ? std::optional<std::string>("-")
                                                                                : std::nullopt;
    if (o.Csv && summaryName && *o.Csv == "-" && *summaryName == "-")
        return complain(o.Summary ? "--csv and --summary cannot both go to standard output"
                                  : "--csv - needs --summary FILE: a sweep's summary goes to standard output",
                        2);
    auto csvNameFor = [&](long long index) { return ExpandRunPattern(*o.Csv, index); };
    const std::string projectFile = OutputIdentity(o.Project == "-" ? "./-" : o.Project);
    auto refusesProject = [&](const std::string& name) {
        return name != "-" && !projectFile.empty() && OutputIdentity(name) == projectFile;
    };
    if (o.Csv && range.Count() > 0 && refusesProject(csvNameFor(range.First)))
        return complain("the CSV would replace the project file '" + o.Project + "'", 2);
    if (summaryName && refusesProject(*summaryName))
        return complain("the summary would replace the project file '" + o.Project + "'", 2);
    std::FILE* report = (o.Csv && *o.Csv == "-") || (summaryName && *summaryName == "-") ? err : out;
    OutputPlan plan;
    plan.Project = o.Project;
    plan.Summary = summaryName;
    plan.Csv = o.Csv;
    plan.Sweep = sweep;
    plan.Range = range;
    plan.ReportToStandardOutput = report == out && out == stdout;
    if (std::string clash = OutputClash(plan); !clash.empty()) return complain(clash, 2);
    const std::string summaryFile = summaryName ? OutputIdentity(*summaryName) : "";

    CsvOutput singleCsv;  // a single run's, opened here
    if (o.Csv && range.Count() > 0) {
        if (std::string e = singleCsv.Open(csvNameFor(range.First)); !e.empty()) return complain(e, 2);
        if (sweep) {
            singleCsv.Abandon();  // each run opens its own
            // The last name is the longest.
            CsvOutput last;
            if (std::string e = last.Open(csvNameFor(range.Last - 1)); !e.empty()) return complain(e, 2);
        } else {
            singleCsv.Header(EnergyKindFor(base.M1, base.M2));
        }
    }
    OutputFile summary("summary");
    SummaryFormat format;
    format.JsonLines = summaryName && SummaryIsJsonLines(*summaryName);
    format.Exact = o.Exact;
    format.Varied = varied;
    if (summaryName) {
        if (std::string e = summary.Open(*summaryName); !e.empty()) return complain(e, 2);
        summary.Write(SummaryHeader(format));
    }

    // The runs. A stop request, or a summary that can no longer be written,
    // halts them; the runs under way end at their next test of the flag.
    std::atomic<int> halt{0};
    std::atomic<long long> stepsDone{0}, runsDone{0};
    auto work = [&](long long index) {
        RunOutcome r;
        r.Point = grid.Point(index);
        std::vector<StartOverride> given = o.Set;
        given.insert(given.end(), r.Point.begin(), r.Point.end());
        r.Start = StartFromProject(project, o.Dt, given);
        r.Steps = stepsFor(r.Start.Locals.dt).value_or(0);  // checked above
        if (!r.Start.Error.empty()) {
            r.Report.End = RunEnd::CannotStart;
            r.Report.Final = r.Start.Locals;
            r.Report.LargestEnergyError = kNaN;
            r.Report.LargestMomentumDrift = kNaN;
            runsDone.fetch_add(1, std::memory_order_relaxed);
            stepsDone.fetch_add(r.Steps, std::memory_order_relaxed);
            return r;
        }
        CsvOutput ownCsv;
        CsvOutput* csv = nullptr;
        if (o.Csv && !sweep) {
            csv = &singleCsv;
        } else if (o.Csv) {
            const std::string name = csvNameFor(index);
            // Checked before the runs for all but the largest sweeps.
            const std::string target = OutputIdentity(name);
            std::string e = !target.empty() && target == projectFile
                                ? "the CSV would replace the project file '" + o.Project + "'"
                            : !target.empty() && target == summaryFile ? "the CSV would replace the summary"
                                                                       : ownCsv.Open(name);
            if (!e.empty()) {
                r.CsvProblem = e;
                r.Report.End = RunEnd::OutputFailed;
                r.Report.Final = r.Start.Locals;
                r.Report.LargestEnergyError = kNaN;
                r.Report.LargestMomentumDrift = kNaN;
                runsDone.fetch_add(1, std::memory_order_relaxed);
                stepsDone.fetch_add(r.Steps, std::memory_order_relaxed);
                return r;
            }
            ownCsv.Header(EnergyKindFor(r.Start.M1, r.Start.M2));
            csv = &ownCsv;
        }
        RunSettings settings;
        settings.Steps = r.Steps;
        settings.Every = o.Every ? *o.Every : DefaultEvery(r.Steps);
        settings.Stop = &halt;
        long long counted = 0;
        settings.Progress = [&](long long done) {
            stepsDone.fetch_add(done - counted, std::memory_order_relaxed);
            counted = done;
        };
        r.Report = Integrate(r.Start, settings, csv);
        if (csv) {
            if (r.Report.End == RunEnd::OutputFailed) {
                r.CsvProblem = csv->Error();
                csv->Abandon();
            } else {
                r.CsvProblem = csv->Commit();
            }
            if (!r.CsvProblem.empty() && csv->Renames()) r.CsvProblem += "; no CSV was written";
            if (!csv->ToStandardOutput())
                r.CsvKept = "; the CSV holds the rows up to step " + Whole(r.Report.StepsDone);
        }
        // A stopped run counts its steps, not the ones it was asked for.
        stepsDone.fetch_add((r.Report.End == RunEnd::Stopped ? r.Report.StepsDone : r.Steps) - counted,
                            std::memory_order_relaxed);
        runsDone.fetch_add(1, std::memory_order_relaxed);
        return r;
    };

    std::optional<RunOutcome> single;
    long long delivered = 0, stepsTotalDone = 0;
    std::map<RunEnd, long long> ends;
    std::vector<std::string> csvProblems;
    auto deliver = [&](long long index, RunOutcome&& r) {
        for (const std::string& w : r.Start.Warnings)
            if (warned.insert(w).second) complain(w, 0);
        if (summaryName) {
            SummaryEntry e;
            e.Index = index;
            e.Point = r.Point;
            e.End = r.Report.End;
            e.Report = &r.Report;
            std::string row = SummaryRow(format, e);
            summary.Write(row);
            // A pipe's reader sees each row as its run ends, and a reader
            // gone stops the sweep at once.
            if (!summary.Renames()) summary.Flush();
            if (summary.Failed()) halt.store(-1, std::memory_order_relaxed);
        }
        if (!r.CsvProblem.empty()) {
            csvProblems.push_back(r.CsvProblem);
            if (sweep) complain("run " + Whole(index) + ": " + r.CsvProblem, 0);
        }
        ++ends[r.Report.End];
        ++delivered;
        stepsTotalDone += r.Report.StepsDone;
        if (!sweep) single = std::move(r);
    };

    const bool showProgress = progress && !o.Quiet;
    std::size_t columns = 0;
    if (showProgress) {
        struct winsize ws {};
        if (::ioctl(::fileno(err), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) columns = ws.ws_col - 1;
    }
    const auto began = std::chrono::steady_clock::now();
    bool drawing = false;
    auto lastDrawn = began;
    auto tick = [&] {
        if (stop && stop->load(std::memory_order_relaxed) != 0 && halt.load(std::memory_order_relaxed) == 0)
            halt.store(stop->load(std::memory_order_relaxed), std::memory_order_relaxed);
        if (!showProgress) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastDrawn < std::chrono::milliseconds(250)) return;
        lastDrawn = now;
        const double seconds = std::chrono::duration<double>(now - began).count();
        const long double done = static_cast<long double>(stepsDone.load(std::memory_order_relaxed));
        // Only for work of more than about 2 s: judged from the first half second.
        if (!drawing) {
            if (seconds < 0.5) return;
            const double rate = double(done) / seconds;
            if (rate > 0 && seconds + double(totalSteps - done) / rate < 2) return;
            drawing = true;
        }
        std::string line = ProgressLine(runsDone.load(std::memory_order_relaxed), sweep ? range.Count() : 0, done,
                                        totalSteps, seconds);
        if (columns > 0 && line.size() > columns) line.resize(columns);
        const std::size_t width = line.size();
        if (width < shownWidth) line.append(shownWidth - width, ' ');
        shownWidth = std::max(shownWidth, width);
        Print(err, "\r" + line);
        std::fflush(err);
    };

    ParallelRuns<RunOutcome> runs;
    runs.Work = work;
    runs.Deliver = deliver;
    runs.Tick = tick;
    const int asked = static_cast<int>(std::min<long long>(o.Jobs.value_or(UsableProcessors()), 1 << 16));
    const int wanted = static_cast<int>(std::min<long long>(sweep ? asked : 1, range.Count()));
    // Temporary files that earlier runs, killed, left in the folders
    // written to: removed when their writer is known to be gone, named
    // where it cannot be judged.
    long long removedTold = 0;
    std::size_t unjudgedTold = 0;
    auto tellTemporaries = [&] {
        const LeftTemporaries left = TemporariesFound();
        if (left.Removed > removedTold)
            complain("removed " + Whole(left.Removed - removedTold) +
                         " temporary files that earlier runs, killed, had left",
                     0);
        removedTold = left.Removed;
        for (; unjudgedTold < left.Unjudged.size(); ++unjudgedTold)
            complain("note: '" + left.Unjudged[unjudgedTold] +
                         "' is the temporary file of a run before a restart, or on another machine or in another "
                         "container; remove it once no run writes there",
                     0);
    };
    tellTemporaries();
    runs.Started = [&](const ParallelStart& st) {
        if (st.Threads < wanted)
            complain("only " + Whole(st.Threads) + " of " + Whole(wanted) + " threads could be started (" +
                         SystemReason(st.Error) + "); the runs go on with " + Whole(st.Threads),
                     0);
    };
    tick();  // a stop that came before the runs: none begins
    const ParallelStart started = RunInParallel(range, wanted, &halt, runs);
    if (range.Count() > 0 && started.Threads == 0) {
        // Nothing ran: no output is left (each is removed unless committed).
        return complain("cannot start a thread for the runs: " + SystemReason(started.Error) +
                            "; no run was made (a limit on processes or threads?)",
                        kNoThreadStatus);
    }
    const int jobs = started.Threads;
    tick();  // a stop that came with the last run
    clearProgress();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::string summaryProblem;
    if (summaryName) {
        summaryProblem = summary.Commit();
        if (!summaryProblem.empty() && summary.Renames()) summaryProblem += "; no summary was written";
    }
    const int signal = stop ? stop->load() : 0;
    auto stoppedBy = [&] { return StoppedBy(signal); };
    const int stoppedStatus = StopStatus(signal);

    int status = 0;
    if (!sweep) {
        // A single run: its final state and summary, as always.
        if (!single) return complain("the run did not take place", 1);
        const RunOutcome& r = *single;
        Print(report, FinalState(o.Project, r.Start, r.Report, r.Steps));
        if (o.Exact) Print(report, ExactState(r.Start, r.Report.Final));
        Print(report, Summary(r.Report));
        std::fflush(report);
        const std::string kept = r.CsvProblem.empty() ? r.CsvKept : "";
        switch (r.Report.End) {
        case RunEnd::Complete:
        case RunEnd::OutputFailed:
        case RunEnd::CannotStart:
            break;
        case RunEnd::Stopped:
            status = stoppedStatus;
            complain(stoppedBy() + " after " + Whole(r.Report.StepsDone) + " of " + Whole(r.Steps) + " steps" + kept,
                     0);
            break;
        case RunEnd::Coincident:
            status = 3;
            complain("the two bodies reached the same position after step " + Whole(r.Report.StepsDone) + " of " +
                         Whole(r.Steps) + "; the run ended there" + kept,
                     0);
            break;
        case RunEnd::NotFinite:
            status = 3;
            complain("the distance between the two bodies became infinite or not a number after step " +
                         Whole(r.Report.StepsDone) + " of " + Whole(r.Steps) + "; the run ended there" + kept,
                     0);
            break;
        }
        if (!r.CsvProblem.empty()) {
            complain(r.CsvProblem, 0);
            if (signal == 0) status = 1;
        }
    } else {
        std::string o2;
        o2 += "project       " + o.Project + "\n";
        if (dtAxis == o.Vary.size()) o2 += "dt            " + Text(base.Locals.dt, kShortMask) + " s\n";
        o2 += o.Steps ? "steps         " + Whole(*o.Steps) + " a run\n"
                      : "length        " + Text(*o.Time, kShortMask) + " s a run\n";
        for (const StartOverride& s : o.Set)
            o2 += "set           " + std::string(StartFieldName(s.Field)) + " = " + ExactShortest(s.Value) + "\n";
        for (const SweepAxis& a : o.Vary)
            o2 += "vary          " + std::string(StartFieldName(a.Field)) + " from " + ExactShortest(a.From) +
                  " to " + ExactShortest(a.To) + ", " + Whole(a.Count) + (a.Count == 1 ? " value" : " values") +
                  (a.Count < 3 ? "" : a.Geometric ? " in a constant ratio" : " evenly spaced") + "\n";
        o2 += "runs          " + Whole(delivered) + " of " + Whole(range.Count());
        if (o.ShardN > 1)
            o2 += " (shard " + Whole(o.ShardK) + "/" + Whole(o.ShardN) + ": " +
                  (range.Count() > 0 ? "runs " + Whole(range.First) + " to " + Whole(range.Last - 1) + " of " +
                                           Whole(grid.Runs())
                                     : "none of the " + Whole(grid.Runs()) + (grid.Runs() == 1 ? " run" : " runs")) +
                  ")";
        const long long threads = std::min<long long>(jobs, range.Count());
        if (threads > 0) o2 += ", " + Whole(threads) + (threads == 1 ? " thread" : " threads");
        o2 += "\n";
        std::string ended;
        for (const auto& [end, n] : ends) ended += (ended.empty() ? "" : ", ") + Whole(n) + " " + RunEndName(end);
        o2 += "ended         " + (ended.empty() ? std::string("-") : ended) + "\n";
        o2 += "steps done    " + Whole(stepsTotalDone) + "\n";
        o2 += "wall time     " + (seconds < 10 ? Fixed3(seconds) : Fixed1(seconds)) + " s";
        if (seconds > 0 && stepsTotalDone > 0)
            o2 += ", " + Text(double(stepsTotalDone) / seconds, kShortMask) + " steps per second";
        o2 += "\n";
        if (summaryName) o2 += "summary       " + (*summaryName == "-" ? "standard output" : *summaryName) + "\n";
        Print(report, o2);
        std::fflush(report);

        const long long early = ends[RunEnd::Coincident] + ends[RunEnd::NotFinite] + ends[RunEnd::CannotStart];
        const std::string begun = "after beginning " + Whole(delivered) + " of " + Whole(range.Count()) + " runs (" +
                                  Whole(ends[RunEnd::Complete]) + " complete)";
        const bool halted = ends[RunEnd::Stopped] > 0 || delivered < range.Count();
        if (signal != 0 && halted) {
            status = stoppedStatus;
            complain(stoppedBy() + " " + begun +
                         (summaryProblem.empty() ? "; the summary holds a row for each run begun" : ""),
                     0);
        } else if (halted && !summaryProblem.empty()) {
            // The summary could not be written (a full disk): the runs stopped.
            status = 1;
            complain("the runs stopped " + begun + " because the summary could not be written", 0);
        } else if (early > 0) {
            status = 3;
            complain(Whole(early) + (early == 1 ? " run" : " runs") +
                         " did not complete: the bodies met or their distance became infinite (see the summary's "
                         "end column)",
                     0);
        }
        if (!csvProblems.empty() && signal == 0) status = 1;
    }
    if (!summaryProblem.empty()) {
        complain(summaryProblem, 0);
        if (signal == 0) status = 1;  // a signal's status says more (a broken pipe)
    }
    tellTemporaries();
    return status;
}
