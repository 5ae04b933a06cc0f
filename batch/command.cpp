// zorvant-batch's command in three steps. Plan: the options, the project,
// the runs' start and length, and the outputs, checked and opened, so that
// whatever can be refused is refused before any run. Run: the runs on
// worker threads, their results taken in index order on this thread (the
// summary's rows, warnings, the progress line). Report: the final state or
// the sweep's report, what ended early or failed, and the exit status.
#include "batch/command.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "batch/batch_run.h"
#include "batch/burn_spec.h"
#include "batch/options.h"
#include "batch/outputs.h"
#include "batch/restore.h"
#include "batch/study.h"
#include "batch/summary.h"
#include "batch/sweep.h"
#include "batch/texts.h"
#include "project/numbers.h"
#include "project/output_file.h"
#include "project/run_archive.h"
#include "simulation/exact_orbit.h"
#include "simulation/run_start.h"

#ifndef ZV_VERSION
#define ZV_VERSION "0"
#endif

namespace {

constexpr std::string_view kShortMask = kFourDigitMask;
constexpr long long kCountedDtValues = 1 << 16;  // dt values looked at to count a sweep's steps
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

std::string Fixed(double v, int decimals) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

void Print(std::FILE* f, const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); }

// Seconds as the progress line shows the time left.
std::string Duration(double seconds) {
    const long long s = std::llround(seconds);
    if (s < 60) return Whole(s) + " s";
    if (s < 600) return Whole(s / 60) + " min " + (s % 60 < 10 ? "0" : "") + Whole(s % 60) + " s";
    if (s < 3600) return Whole(s / 60) + " min";
    return Whole(s / 3600) + " h " + (s % 3600 / 60 < 10 ? "0" : "") + Whole(s % 3600 / 60) + " min";
}

std::string Count(long double n, bool whole) {
    if (whole && n < 1e15L) return Whole(static_cast<long long>(n));
    return Text(n, kShortMask);
}

// Standard error as the command writes to it: messages, one a line, and
// the progress line, which every message clears first.
class Console {
public:
    explicit Console(std::FILE* err) : err_(err) {}

    // "zorvant-batch: message" on a line of its own; returns status, so
    // that a refusal reads `return console.Say(why, kStatusRefused)`.
    int Say(const std::string& message, int status = kStatusComplete) {
        ClearProgress();
        Print(err_, "zorvant-batch: " + message + "\n");
        std::fflush(err_);
        return status;
    }

    // The line drawn over the last one ("\r", padded to cover it).
    void ShowProgress(std::string line) {
        const std::size_t width = line.size();
        if (width < shownWidth_) line.append(shownWidth_ - width, ' ');
        shownWidth_ = std::max(shownWidth_, width);
        Print(err_, "\r" + line);
        std::fflush(err_);
    }

    void ClearProgress() {
        if (shownWidth_ == 0) return;
        std::string blank(shownWidth_ + 2, ' ');  // "\r", blanks over the line, "\r"
        blank.front() = blank.back() = '\r';
        Print(err_, blank);
        shownWidth_ = 0;
    }

    std::FILE* Stream() const { return err_; }

private:
    std::FILE* err_;
    std::size_t shownWidth_ = 0;  // of the progress line on the terminal
};

// Temporary files that earlier runs, killed, left in the folders written
// to: removed when their writer is known to be gone, named where it cannot
// be judged. Each is told once.
class TemporaryNotes {
public:
    void Tell(Console& console) {
        const LeftTemporaries left = TemporariesFound();
        if (left.Removed > removedTold_)
            console.Say("removed " + Whole(left.Removed - removedTold_) +
                        " temporary files that earlier runs, killed, had left");
        removedTold_ = left.Removed;
        for (; unjudgedTold_ < left.Unjudged.size(); ++unjudgedTold_)
            console.Say("note: '" + left.Unjudged[unjudgedTold_] +
                        "' is the temporary file of a run before a restart, or on another machine or in another "
                        "container; remove it once no run writes there");
    }

private:
    long long removedTold_ = 0;
    std::size_t unjudgedTold_ = 0;
};

// ---- plan

// What the command runs, worked out before any run.
struct Plan {
    ProjectValues Project;
    bool Sweep = false;           // a shard of one run is a sweep too: it may have nothing to run
    bool Study = false;           // --study: a sweep of dt measured against the exact motion
    std::vector<SweepAxis> Axes;  // --vary's, or the study's dt
    SweepGrid Grid{{}};
    RunRange Range;                  // the part of the grid this command runs
    std::vector<StartField> Varied;  // the summary's columns
    BatchStart Base;                 // the start without the sweep's values
    std::size_t DtAxis = 0;          // the axis that varies dt; Axes.size() when none does
    std::optional<long long> Steps;  // every run's length in steps, or
    long double Time = 0;            // its length in simulated time, s
    long double TotalSteps = 0;      // of all the runs, for the progress line
    std::vector<BurnSpec> Burns;     // --burn's in their order, then --hohmann's two
    std::optional<HohmannPlan> Hohmann;
    bool ExactOrbit = false;  // --exact-orbit, or a study
};

// Reads the project; a pipe is read as long as its writer writes, and a
// stop ends the wait. The exit status when it cannot be run.
std::optional<int> ReadProject(const BatchOptions& o, const std::atomic<int>* stop, Console& console,
                               ProjectValues& project) {
    std::vector<std::string> damage;
    ProjectLoadOptions loading;
    loading.Warnings = &damage;
    loading.KeepWaiting = [&] { return !stop || stop->load(std::memory_order_relaxed) == 0; };
    if (std::string e = LoadProjectFile(o.Project, project, loading); !e.empty()) {
        if (e == kWaitGivenUp)
            return console.Say(StoppedBy(stop->load()) + " while reading the project", StoppedStatus(stop->load()));
        return console.Say("cannot read project '" + o.Project + "': " + e, kStatusRefused);
    }
    for (const std::string& w : damage) console.Say("warning: project '" + o.Project + "': " + w);
    if (!damage.empty()) console.Say("warning: project '" + o.Project + "': " + kProjectMayBeDamaged);
    return std::nullopt;
}

// The steps of a run: every run has the same length, in steps or in time.
std::optional<long long> StepsFor(const Plan& plan, long double dt) {
    if (plan.Steps) return *plan.Steps;
    return StepsForDuration(plan.Time, dt);
}

int TooManySteps(const BatchOptions& o, const Plan& plan, long double dt, Console& console) {
    const std::string length = o.Time ? "--time " + Text(*o.Time, kShortMask) + " s"
                                      : "the study's length, " + Text(plan.Time, kShortMask) + " s,";
    return console.Say(length + " is too many steps of " + Text(dt, kShortMask) + " s", kStatusRefused);
}

// The steps of all the runs, or the exit status when a run would have too
// many. With dt varied, the most steps a run has are those of the dt
// nearest 0 (0 itself runs at 1 s); the sum goes by the dt values of this
// part, a bounded number of them looked at.
std::optional<int> CountSteps(const BatchOptions& o, Console& console, Plan& plan) {
    if (plan.DtAxis == plan.Axes.size() || plan.Steps) {
        const auto n = StepsFor(plan, plan.Base.Locals.dt);
        if (!n) return TooManySteps(o, plan, plan.Base.Locals.dt, console);
        plan.TotalSteps = static_cast<long double>(*n) * static_cast<long double>(plan.Range.Count());
        return std::nullopt;
    }
    const SweepAxis& axis = plan.Axes[plan.DtAxis];
    bool hasZero = false;
    const long double smallest = SmallestNonZero(axis, &hasZero);
    if (smallest != 0 && !StepsFor(plan, smallest)) return TooManySteps(o, plan, smallest, console);
    if (hasZero && !StepsFor(plan, RunTimeStep(0))) return TooManySteps(o, plan, RunTimeStep(0), console);
    VisitAxisPositions(plan.Grid, plan.DtAxis, plan.Range, kCountedDtValues, [&](long long j, long double runs) {
        const long double dt = RunTimeStep(AxisValue(axis, j));
        plan.TotalSteps += static_cast<long double>(StepsFor(plan, dt).value_or(0)) * runs;
    });
    return std::nullopt;
}

// A sentence of the simulation's for a message: "The orbit is ..." as "the orbit is ...".
std::string Clause(std::string why) {
    if (why.size() > 1 && why[0] >= 'A' && why[0] <= 'Z' && !(why[1] >= 'A' && why[1] <= 'Z'))
        why[0] = char(why[0] - 'A' + 'a');
    if (!why.empty() && why.back() == '.') why.pop_back();
    return why;
}

// The burns: --burn's in their order, then --hohmann's two, planned from
// the state after the burns at now before them. Refused when the transfer
// cannot be planned or a burn has no frame at the start. In a sweep a start
// that cannot be told before its run is checked by the run itself.
std::optional<int> PlanBurns(const BatchOptions& o, Console& console, Plan& plan) {
    plan.Burns = o.Burns;
    const BatchStart& b = plan.Base;
    if (!b.Error.empty()) return std::nullopt;
    SimLocals s = b.Locals;
    for (std::size_t i = 0; i <= o.Burns.size(); ++i) {
        if (i == o.Burns.size()) {
            if (!o.Hohmann) break;
            const HohmannPlan h = PlanHohmann(s, b.M1, b.M2, *o.Hohmann);
            if (!h.Defined)
                return console.Say("--hohmann " + ExactShortest(*o.Hohmann) + ": " + Clause(h.Why), kStatusRefused);
            plan.Hohmann = h;
            plan.Burns.push_back(h.First);
            plan.Burns.push_back(h.Second);
        }
        const BurnSpec& spec = plan.Burns[i];
        const OrbitFrame f = OrbitFrameOf(s, spec.Body);
        if (!f.Defined) {
            const std::string which =
                i < o.Burns.size() ? "--burn " + Whole(static_cast<long long>(i) + 1) : "--hohmann";
            return console.Say(which + " (at=" + BurnMomentText(spec) + "): " + Clause(f.Why), kStatusRefused);
        }
        if (spec.At == BurnMoment::Now) ApplyBurn(s, spec);
    }
    if (plan.ExactOrbit && (!plan.Sweep || plan.Study)) {
        const ExactOrbit exact = PrepareExactOrbit(s, b.M1, b.M2);
        if (!exact.Usable)
            return console.Say(std::string(plan.Study ? "--study" : "--exact-orbit") + ": " + Clause(exact.Why),
                               kStatusRefused);
    }
    return std::nullopt;
}

// How long every run is: --steps or --time, and for a study the same
// simulated time for every dt, --steps N being N steps of its largest |dt|.
void PlanLength(const BatchOptions& o, Plan& plan) {
    plan.Steps = o.Steps;
    plan.Time = o.Time.value_or(0);
    if (!plan.Study || !o.Steps) return;
    const SweepAxis& a = *o.Study;
    bool hasZero = false;
    SmallestNonZero(a, &hasZero);
    const long double largest =
        std::max({fabsl(RunTimeStep(a.From)), fabsl(RunTimeStep(a.To)), hasZero ? RunTimeStep(0) : 0.0L});
    plan.Time = static_cast<long double>(*o.Steps) * largest;
    plan.Steps = std::nullopt;
}

// The grid, the part of it to run, the start without the sweep's values (its
// warnings told once, its error when no varied value can mend it), the steps
// and the burns. The exit status when the command cannot run.
std::optional<int> PlanRuns(const BatchOptions& o, Console& console, Plan& plan) {
    plan.Study = o.Study.has_value();
    plan.Axes = plan.Study ? std::vector<SweepAxis>{*o.Study} : o.Vary;
    plan.Sweep = !plan.Axes.empty() || o.ShardN > 1;
    plan.ExactOrbit = o.ExactOrbit || plan.Study;
    plan.Grid = SweepGrid(plan.Axes);
    plan.Range = ShardRange(plan.Grid.Runs(), o.ShardK, o.ShardN);
    bool positionVaried = false;
    plan.DtAxis = plan.Axes.size();
    for (std::size_t i = 0; i < plan.Axes.size(); ++i) {
        const SweepAxis& a = plan.Axes[i];
        plan.Varied.push_back(a.Field);
        const std::string_view n = StartFieldName(a.Field);
        positionVaried = positionVaried || n[0] == 'X' || n[0] == 'Y' || n[0] == 'Z';
        if (a.Field == StartField::Dt) plan.DtAxis = i;
    }
    PlanLength(o, plan);
    plan.Base = StartFromProject(plan.Project, o.Dt, o.Set);
    for (const std::string& w : plan.Base.Warnings) console.Say(w);
    if (!plan.Base.Error.empty() && !positionVaried) return console.Say(plan.Base.Error, kStatusRefused);
    if (const auto status = PlanBurns(o, console, plan)) return status;
    return CountSteps(o, console, plan);
}

// The outputs, checked and opened before any run.
struct Outputs {
    std::optional<std::string> SummaryName;  // a sweep's summary goes to standard output unless named
    std::string ProjectFile;                 // OutputIdentity of the project, never to be replaced
    std::string SummaryFile;                 // OutputIdentity of the summary
    std::FILE* Report = nullptr;             // the final state or the sweep's report
    CsvOutput SingleCsv;                     // a single run's, opened here
    OutputFile Summary{"summary"};
    OutputFile Archive{"run archive"};  // --archive, written once the run ends
    SummaryFormat Format;
};

std::string CsvName(const BatchOptions& o, long long index) { return ExpandRunPattern(*o.Csv, index); }

// Outputs that would meet another or the project, or that go to standard
// output twice: why they are refused, or "".
std::string OutputsRefused(const BatchOptions& o, const Plan& plan, std::FILE* out, std::FILE* err, Outputs& outputs) {
    const std::optional<std::string>& summaryName = outputs.SummaryName;
    if (o.Csv && summaryName && *o.Csv == "-" && *summaryName == "-")
        return o.Summary ? "--csv and --summary cannot both go to standard output"
                         : "--csv - needs --summary FILE: a sweep's summary goes to standard output";
    outputs.ProjectFile = OutputIdentity(o.Project == "-" ? "./-" : o.Project);
    auto replacesProject = [&](const std::string& name) {
        return name != "-" && !outputs.ProjectFile.empty() && OutputIdentity(name) == outputs.ProjectFile;
    };
    if (o.Csv && plan.Range.Count() > 0 && replacesProject(CsvName(o, plan.Range.First)))
        return "the CSV would replace the project file '" + o.Project + "'";
    if (summaryName && replacesProject(*summaryName))
        return "the summary would replace the project file '" + o.Project + "'";
    if (o.Archive && replacesProject(*o.Archive))
        return "the run archive would replace the project file '" + o.Project + "'";
    outputs.Report = (o.Csv && *o.Csv == "-") || (summaryName && *summaryName == "-") ? err : out;
    OutputPlan files;
    files.Project = o.Project;
    files.Summary = summaryName;
    files.Csv = o.Csv;
    files.Archive = o.Archive;
    files.Sweep = plan.Sweep;
    files.Range = plan.Range;
    files.ReportToStandardOutput = outputs.Report == out && out == stdout;
    return OutputClash(files);
}

// Checks the outputs and opens them; the exit status when one is refused.
std::optional<int> OpenOutputs(const BatchOptions& o, const Plan& plan, std::FILE* out, std::FILE* err,
                               Console& console, Outputs& outputs) {
    // A sweep's summary is its report; a study's report is its lines.
    outputs.SummaryName = o.Summary                   ? o.Summary
                          : plan.Sweep && !plan.Study ? std::optional<std::string>("-")
                                                      : std::nullopt;
    if (std::string refused = OutputsRefused(o, plan, out, err, outputs); !refused.empty())
        return console.Say(refused, kStatusRefused);
    const std::optional<std::string>& summaryName = outputs.SummaryName;
    outputs.SummaryFile = summaryName ? OutputIdentity(*summaryName) : "";
    if (o.Csv && plan.Range.Count() > 0) {
        if (std::string e = outputs.SingleCsv.Open(CsvName(o, plan.Range.First)); !e.empty())
            return console.Say(e, kStatusRefused);
        if (plan.Sweep) {
            outputs.SingleCsv.Abandon();  // each run opens its own
            // The last name is the longest.
            CsvOutput last;
            if (std::string e = last.Open(CsvName(o, plan.Range.Last - 1)); !e.empty())
                return console.Say(e, kStatusRefused);
        } else {
            outputs.SingleCsv.Header(EnergyKindFor(plan.Base.M1, plan.Base.M2), plan.ExactOrbit);
        }
    }
    if (o.Archive)
        if (std::string e = outputs.Archive.Open(*o.Archive); !e.empty()) return console.Say(e, kStatusRefused);
    outputs.Format.JsonLines = summaryName && SummaryIsJsonLines(*summaryName);
    outputs.Format.Exact = o.Exact;
    outputs.Format.ExactOrbit = plan.ExactOrbit;
    outputs.Format.Varied = plan.Varied;
    if (summaryName) {
        if (std::string e = outputs.Summary.Open(*summaryName); !e.empty()) return console.Say(e, kStatusRefused);
        outputs.Summary.Write(SummaryHeader(outputs.Format));
    }
    return std::nullopt;
}

// ---- run

// One run of the command, from its start to its outputs.
struct RunOutcome {
    std::vector<StartOverride> Point;
    BatchStart Start;
    RunReport Report;
    long long Steps = 0;     // asked for
    std::string CsvProblem;  // "" or why the trajectory CSV was not written
    std::string CsvKept;     // "; the CSV holds ..." for an early end
};

// What the results, taken in index order, leave for the report.
struct Results {
    std::optional<RunOutcome> Single;  // a single run's outcome
    long long Delivered = 0;
    long long StepsDone = 0;
    std::map<RunEnd, long long> Ends;
    std::vector<std::string> CsvProblems;
    int Threads = 0;                // worker threads started
    double Seconds = 0;             // wall time of the runs
    std::string SummaryProblem;     // "" or why the summary was not written
    std::vector<StudyPoint> Study;  // a study's runs, in index order
    std::string ArchiveProblem;     // "" or why the run archive was not written
    std::string ArchiveLine;        // what the run archive holds, for the report
};

// The runs on worker threads. A stop request, or a summary that can no
// longer be written, halts them: no further run begins, and the runs under
// way end at their next test of the flag.
class Runs {
public:
    Runs(const BatchOptions& o, const Plan& plan, Outputs& outputs, Console& console, bool progress,
         const std::atomic<int>* stop)
        : o_(o),
          plan_(plan),
          outputs_(outputs),
          console_(console),
          stop_(stop),
          warned_(plan.Base.Warnings.begin(), plan.Base.Warnings.end()),
          timeline_(o.KeyframeEvery ? KeyframePolicy::Every(std::uint64_t(*o.KeyframeEvery))
                                    : KeyframePolicy::Program()) {
        showProgress_ = progress && !o.Quiet;
        if (showProgress_) {
            struct winsize ws {};
            if (::ioctl(::fileno(console.Stream()), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) columns_ = ws.ws_col - 1;
        }
    }

    // Makes every run of the plan; the exit status when none could be made.
    std::optional<int> Make(TemporaryNotes& temporaries);

    Results& Done() { return results_; }

private:
    RunOutcome Work(long long index);
    RunOutcome NotRun(RunOutcome r, RunEnd end);
    std::string OpenRunCsv(long long index, CsvOutput& csv) const;
    void FinishCsv(CsvOutput& csv, RunOutcome& r) const;
    void Deliver(long long index, RunOutcome&& r);
    void Tick();
    void WriteArchive();

    const BatchOptions& o_;
    const Plan& plan_;
    Outputs& outputs_;
    Console& console_;
    const std::atomic<int>* stop_;
    std::set<std::string> warned_;
    Results results_;
    RunTimeline timeline_;  // a single run's, for --archive

    std::atomic<int> halt_{0};  // the signal of a stop request, or -1: the summary failed
    std::atomic<long long> stepsDone_{0}, runsDone_{0};

    bool showProgress_ = false;
    std::size_t columns_ = 0;  // of the terminal, 0 when not known
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDrawn_ = began_;
    bool drawing_ = false;
};

std::optional<int> Runs::Make(TemporaryNotes& temporaries) {
    ParallelRuns<RunOutcome> runs;
    runs.Work = [this](long long index) { return Work(index); };
    runs.Deliver = [this](long long index, RunOutcome&& r) { Deliver(index, std::move(r)); };
    runs.Tick = [this] { Tick(); };
    const long long count = plan_.Range.Count();
    const int asked = static_cast<int>(std::min<long long>(o_.Jobs.value_or(UsableProcessors()), 1 << 16));
    const int wanted = static_cast<int>(std::min<long long>(plan_.Sweep ? asked : 1, count));
    temporaries.Tell(console_);
    runs.Started = [&](const ParallelStart& st) {
        if (st.Threads < wanted)
            console_.Say("only " + Whole(st.Threads) + " of " + Whole(wanted) + " threads could be started (" +
                         SystemReason(st.Error) + "); the runs go on with " + Whole(st.Threads));
    };
    Tick();  // a stop that came before the runs: none begins
    const ParallelStart started = RunInParallel(plan_.Range, wanted, &halt_, runs);
    if (count > 0 && started.Threads == 0) {
        // Nothing ran: no output is left (each is removed unless committed).
        return console_.Say("cannot start a thread for the runs: " + SystemReason(started.Error) +
                                "; no run was made (a limit on processes or threads?)",
                            kStatusNoThread);
    }
    results_.Threads = started.Threads;
    Tick();  // a stop that came with the last run
    console_.ClearProgress();
    if (o_.Archive && results_.Single) WriteArchive();
    results_.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
    if (outputs_.SummaryName) {
        results_.SummaryProblem = outputs_.Summary.Commit();
        if (!results_.SummaryProblem.empty() && outputs_.Summary.Renames())
            results_.SummaryProblem += "; no summary was written";
    }
    return std::nullopt;
}

// The run's timeline as a run archive, however the run ended.
void Runs::WriteArchive() {
    outputs_.Archive.Write(EncodeRunArchive(timeline_));
    results_.ArchiveProblem = outputs_.Archive.Commit();
    if (!results_.ArchiveProblem.empty()) {
        if (outputs_.Archive.Renames()) results_.ArchiveProblem += "; no run archive was written";
        return;
    }
    auto count = [](auto n) { return Whole(static_cast<long long>(n)); };
    const std::size_t events = timeline_.Events().size();
    std::string line = "archive       " + *o_.Archive + ": steps " + count(timeline_.FirstStep()) + " to " +
                       count(timeline_.LastStep()) + ", " + count(timeline_.Keyframes().size()) +
                       " kept states (every " + count(timeline_.Spacing()) + " steps), " + count(events) +
                       (events == 1 ? " event" : " events") + "\n";
    if (o_.KeyframeEvery && timeline_.Spacing() != std::uint64_t(*o_.KeyframeEvery))
        line += "              (--keyframe-every " + Whole(*o_.KeyframeEvery) + " would keep more than " +
                Whole(timeline_.Policy().Capacity) + " states: the spacing doubled as the run grew)\n";
    results_.ArchiveLine = line;
}

// A run that makes no step: its start is its final state, its figures none.
RunOutcome Runs::NotRun(RunOutcome r, RunEnd end) {
    r.Report.End = end;
    r.Report.Final = r.Start.Locals;
    r.Report.LargestEnergyError = kNaN;
    r.Report.LargestMomentumDrift = kNaN;
    runsDone_.fetch_add(1, std::memory_order_relaxed);
    stepsDone_.fetch_add(r.Steps, std::memory_order_relaxed);
    return r;
}

// A sweep run's own CSV; checked before the runs for all but the largest sweeps.
std::string Runs::OpenRunCsv(long long index, CsvOutput& csv) const {
    const std::string name = CsvName(o_, index);
    const std::string target = OutputIdentity(name);
    if (!target.empty() && target == outputs_.ProjectFile)
        return "the CSV would replace the project file '" + o_.Project + "'";
    if (!target.empty() && target == outputs_.SummaryFile) return "the CSV would replace the summary";
    return csv.Open(name);
}

void Runs::FinishCsv(CsvOutput& csv, RunOutcome& r) const {
    if (r.Report.End == RunEnd::OutputFailed) {
        r.CsvProblem = csv.Error();
        csv.Abandon();
    } else {
        r.CsvProblem = csv.Commit();
    }
    if (!r.CsvProblem.empty() && csv.Renames()) r.CsvProblem += "; no CSV was written";
    if (!csv.ToStandardOutput()) r.CsvKept = "; the CSV holds the rows up to step " + Whole(r.Report.StepsDone);
}

// On a worker thread: touches only its own run and the counters.
RunOutcome Runs::Work(long long index) {
    RunOutcome r;
    r.Point = plan_.Grid.Point(index);
    std::vector<StartOverride> given = o_.Set;
    given.insert(given.end(), r.Point.begin(), r.Point.end());
    r.Start = StartFromProject(plan_.Project, o_.Dt, given);
    r.Steps = StepsFor(plan_, r.Start.Locals.dt).value_or(0);  // checked by the plan
    if (!r.Start.Error.empty()) return NotRun(std::move(r), RunEnd::CannotStart);
    CsvOutput ownCsv;
    CsvOutput* csv = nullptr;
    if (o_.Csv && !plan_.Sweep) {
        csv = &outputs_.SingleCsv;
    } else if (o_.Csv) {
        if (std::string e = OpenRunCsv(index, ownCsv); !e.empty()) {
            r.CsvProblem = e;
            return NotRun(std::move(r), RunEnd::OutputFailed);
        }
        ownCsv.Header(EnergyKindFor(r.Start.M1, r.Start.M2), plan_.ExactOrbit);
        csv = &ownCsv;
    }
    RunSettings settings;
    settings.Steps = r.Steps;
    settings.Every = o_.Every ? *o_.Every : DefaultEvery(r.Steps);
    settings.Stop = &halt_;
    settings.Burns = plan_.Burns;
    settings.ExactOrbit = plan_.ExactOrbit;
    if (o_.Archive && !plan_.Sweep) settings.Timeline = &timeline_;
    long long counted = 0;
    settings.Progress = [&](long long done) {
        stepsDone_.fetch_add(done - counted, std::memory_order_relaxed);
        counted = done;
    };
    r.Report = Integrate(r.Start, settings, csv);
    if (csv) FinishCsv(*csv, r);
    // A stopped run counts its steps, not the ones it was asked for.
    stepsDone_.fetch_add((r.Report.End == RunEnd::Stopped ? r.Report.StepsDone : r.Steps) - counted,
                         std::memory_order_relaxed);
    runsDone_.fetch_add(1, std::memory_order_relaxed);
    return r;
}

// On this thread, in index order.
void Runs::Deliver(long long index, RunOutcome&& r) {
    for (const std::string& w : r.Start.Warnings)
        if (warned_.insert(w).second) console_.Say(w);
    if (outputs_.SummaryName) {
        SummaryEntry e;
        e.Index = index;
        e.Point = r.Point;
        e.End = r.Report.End;
        e.Report = &r.Report;
        outputs_.Summary.Write(SummaryRow(outputs_.Format, e));
        // A pipe's reader sees each row as its run ends, and a reader
        // gone stops the sweep at once.
        if (!outputs_.Summary.Renames()) outputs_.Summary.Flush();
        if (outputs_.Summary.Failed()) halt_.store(-1, std::memory_order_relaxed);
    }
    if (!r.CsvProblem.empty()) {
        results_.CsvProblems.push_back(r.CsvProblem);
        if (plan_.Sweep) console_.Say("run " + Whole(index) + ": " + r.CsvProblem);
    }
    if (plan_.Study)
        results_.Study.push_back(
            {r.Start.Locals.dt, r.Report.StepsDone, r.Report.End, r.Report.PositionError, r.Report.LargestEnergyError});
    ++results_.Ends[r.Report.End];
    ++results_.Delivered;
    results_.StepsDone += r.Report.StepsDone;
    if (!plan_.Sweep) results_.Single = std::move(r);
}

// On this thread, about twenty times a second: a stop request halts the
// runs; the progress line, for work of more than about 2 s (judged from
// the first half second), is drawn at most four times a second.
void Runs::Tick() {
    if (stop_ && stop_->load(std::memory_order_relaxed) != 0 && halt_.load(std::memory_order_relaxed) == 0)
        halt_.store(stop_->load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (!showProgress_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < std::chrono::milliseconds(250)) return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - began_).count();
    const long double done = static_cast<long double>(stepsDone_.load(std::memory_order_relaxed));
    if (!drawing_) {
        if (seconds < 0.5) return;
        const double rate = double(done) / seconds;
        if (rate > 0 && seconds + double(plan_.TotalSteps - done) / rate < 2) return;
        drawing_ = true;
    }
    std::string line = ProgressLine(runsDone_.load(std::memory_order_relaxed), plan_.Sweep ? plan_.Range.Count() : 0,
                                    done, plan_.TotalSteps, seconds);
    if (columns_ > 0 && line.size() > columns_) line.resize(columns_);
    console_.ShowProgress(std::move(line));
}

// ---- report

// Why a run ended before its last step, as its message begins.
const char* EarlyEndPhrase(RunEnd end) {
    return end == RunEnd::Coincident ? "the two bodies reached the same position"
                                     : "the distance between the two bodies became infinite or not a number";
}

// "hohmann: dv1=... dv2=... transfer_time=...": the planned transfer, first.
std::string HohmannLine(const Plan& plan) {
    if (!plan.Hohmann) return "";
    const HohmannPlan& h = *plan.Hohmann;
    return "hohmann: dv1=" + ShortestDouble(double(h.Dv1)) + " dv2=" + ShortestDouble(double(h.Dv2)) +
           " transfer_time=" + ShortestDouble(double(h.TransferTime)) + "\n";
}

// "burn 2 (at=apoapsis)", "burn 3 (hohmann, at=now)": the --burn's by
// their number, then the transfer's.
std::string BurnName(const BatchOptions& o, const Plan& plan, std::size_t index) {
    const std::string at = "at=" + BurnMomentText(plan.Burns[index]);
    return "burn " + Whole(static_cast<long long>(index) + 1) +
           (index < o.Burns.size() ? " (" + at + ")" : " (hohmann, " + at + ")");
}

// The burns of a single run: where each came, its velocity change, or why not.
std::string BurnsBlock(const BatchOptions& o, const Plan& plan, const RunReport& r) {
    if (plan.Burns.empty()) return "";
    std::string t = "\nburns\n";
    for (std::size_t i = 0; i < plan.Burns.size(); ++i) {
        t += "  " + BurnName(o, plan, i) + ": ";
        const auto done = std::find_if(r.Burns.begin(), r.Burns.end(), [i](const BurnDone& b) { return b.Index == i; });
        if (done == r.Burns.end()) {
            t += "did not come in the run\n";
        } else if (!done->Applied) {
            t += "refused after step " + Whole(done->Step) + ": " + Clause(done->Why) + "\n";
        } else {
            const simvec::Vec& v = done->DeltaV;
            t += "step " + Whole(done->Step) + ", clock " + Text(done->Clock, kSevenDigitMask) + " s, dv " +
                 Text(simvec::Norm(v), kSevenDigitMask) + " m/s (x " + Text(v.x, kShortMask) + ", y " +
                 Text(v.y, kShortMask) + ", z " + Text(v.z, kShortMask) + ")\n";
        }
    }
    return t;
}

// A single run: its final state and summary, and how it ended.
int ReportSingleRun(const BatchOptions& o, const Plan& plan, const Results& results, std::FILE* report,
                    Console& console, int signal) {
    const RunOutcome& r = *results.Single;
    Print(report,
          HohmannLine(plan) + FinalState(o.Project, r.Start, r.Report, r.Steps) + BurnsBlock(o, plan, r.Report));
    if (!results.ArchiveLine.empty()) Print(report, "\n" + results.ArchiveLine);
    if (o.Exact) Print(report, ExactStateText(r.Start, r.Report.Final));
    Print(report, Summary(r.Report));
    std::fflush(report);
    int status = kStatusComplete;
    const std::string kept = r.CsvProblem.empty() ? r.CsvKept : "";
    const std::string ofSteps = Whole(r.Report.StepsDone) + " of " + Whole(r.Steps);
    switch (r.Report.End) {
    case RunEnd::Complete:
    case RunEnd::OutputFailed:
    case RunEnd::CannotStart: break;
    case RunEnd::Stopped:
        status = StoppedStatus(signal);
        console.Say(StoppedBy(signal) + " after " + ofSteps + " steps" + kept);
        break;
    case RunEnd::Coincident:
    case RunEnd::NotFinite:
        status = kStatusEndedEarly;
        console.Say(std::string(EarlyEndPhrase(r.Report.End)) + " after step " + ofSteps + "; the run ended there" +
                    kept);
        break;
    case RunEnd::BurnRefused:
        status = kStatusEndedEarly;
        console.Say(BurnName(o, plan, r.Report.Burns.back().Index) + " could not be applied after step " + ofSteps +
                    ": " + Clause(r.Report.Burns.back().Why) + "; the run ended there" + kept);
        break;
    }
    for (std::size_t i = 0; i < plan.Burns.size() && r.Report.End == RunEnd::Complete; ++i)
        if (std::none_of(r.Report.Burns.begin(), r.Report.Burns.end(), [i](const BurnDone& b) { return b.Index == i; }))
            console.Say("note: " + BurnName(o, plan, i) + " did not come in the " + Whole(r.Steps) + " steps");
    if (!r.CsvProblem.empty()) {
        console.Say(r.CsvProblem);
        if (signal == 0) status = kStatusOutputFailed;
    }
    return status;
}

std::string AxisLine(const SweepAxis& a) {
    return "vary          " + std::string(StartFieldName(a.Field)) + " from " + ExactShortest(a.From) + " to " +
           ExactShortest(a.To) + ", " + Whole(a.Count) + (a.Count == 1 ? " value" : " values") +
           (a.Count < 3   ? ""
            : a.Geometric ? " in a constant ratio"
                          : " evenly spaced") +
           "\n";
}

std::string RunsLine(const BatchOptions& o, const Plan& plan, const Results& results) {
    const RunRange& range = plan.Range;
    const long long gridRuns = plan.Grid.Runs();
    std::string line = "runs          " + Whole(results.Delivered) + " of " + Whole(range.Count());
    if (o.ShardN > 1)
        line += " (shard " + Whole(o.ShardK) + "/" + Whole(o.ShardN) + ": " +
                (range.Count() > 0
                     ? "runs " + Whole(range.First) + " to " + Whole(range.Last - 1) + " of " + Whole(gridRuns)
                     : "none of the " + Whole(gridRuns) + (gridRuns == 1 ? " run" : " runs")) +
                ")";
    const long long threads = std::min<long long>(results.Threads, range.Count());
    if (threads > 0) line += ", " + Whole(threads) + (threads == 1 ? " thread" : " threads");
    return line + "\n";
}

// The sweep's report: what was run, how the runs ended, and where the summary is.
std::string SweepReport(const BatchOptions& o, const Plan& plan, const Results& results,
                        const std::optional<std::string>& summaryName) {
    std::string t = "project       " + o.Project + "\n";
    if (plan.DtAxis == plan.Axes.size()) t += "dt            " + Text(plan.Base.Locals.dt, kShortMask) + " s\n";
    t += o.Steps ? "steps         " + Whole(*o.Steps) + " a run\n"
                 : "length        " + Text(*o.Time, kShortMask) + " s a run\n";
    for (const StartOverride& s : o.Set)
        t += "set           " + std::string(StartFieldName(s.Field)) + " = " + ExactShortest(s.Value) + "\n";
    for (const SweepAxis& a : plan.Axes) t += AxisLine(a);
    t += RunsLine(o, plan, results);
    std::string ended;
    for (const auto& [end, n] : results.Ends) ended += (ended.empty() ? "" : ", ") + Whole(n) + " " + RunEndName(end);
    t += "ended         " + (ended.empty() ? std::string("-") : ended) + "\n";
    t += "steps done    " + Whole(results.StepsDone) + "\n";
    const double seconds = results.Seconds;
    t += "wall time     " + Fixed(seconds, seconds < 10 ? 3 : 1) + " s";
    if (seconds > 0 && results.StepsDone > 0)
        t += ", " + Text(double(results.StepsDone) / seconds, kShortMask) + " steps per second";
    t += "\n";
    if (summaryName) t += "summary       " + (*summaryName == "-" ? "standard output" : *summaryName) + "\n";
    return t;
}

// A sweep: its report, and why it stopped or what did not complete.
// How a sweep or a study ended: why it stopped or what did not complete.
int SweepStatus(const Plan& plan, const Results& results, Console& console, int signal) {
    auto ends = [&](RunEnd end) {
        const auto n = results.Ends.find(end);
        return n == results.Ends.end() ? 0 : n->second;
    };
    const long long count = plan.Range.Count();
    const long long early =
        ends(RunEnd::Coincident) + ends(RunEnd::NotFinite) + ends(RunEnd::CannotStart) + ends(RunEnd::BurnRefused);
    const std::string begun = "after beginning " + Whole(results.Delivered) + " of " + Whole(count) + " runs (" +
                              Whole(ends(RunEnd::Complete)) + " complete)";
    const bool halted = ends(RunEnd::Stopped) > 0 || results.Delivered < count;
    int status = kStatusComplete;
    if (signal != 0 && halted) {
        status = StoppedStatus(signal);
        console.Say(StoppedBy(signal) + " " + begun +
                    (results.SummaryProblem.empty() ? "; the summary holds a row for each run begun" : ""));
    } else if (halted && !results.SummaryProblem.empty()) {
        // The summary could not be written (a full disk): the runs stopped.
        status = kStatusOutputFailed;
        console.Say("the runs stopped " + begun + " because the summary could not be written");
    } else if (early > 0) {
        status = kStatusEndedEarly;
        const std::string why = plan.Burns.empty()
                                    ? "the bodies met or their distance became infinite"
                                    : "the bodies met, their distance became infinite or a burn could not be applied";
        console.Say(Whole(early) + (early == 1 ? " run" : " runs") + " did not complete: " + why + " (see " +
                    (plan.Study ? "end= on its line)" : "the summary's end column)"));
    }
    if (!results.CsvProblems.empty() && signal == 0) status = kStatusOutputFailed;
    return status;
}

// A sweep: its report, and why it stopped or what did not complete.
int ReportSweep(const BatchOptions& o, const Plan& plan, const Results& results, const Outputs& outputs,
                Console& console, int signal) {
    Print(outputs.Report, SweepReport(o, plan, results, outputs.SummaryName));
    std::fflush(outputs.Report);
    return SweepStatus(plan, results, console, signal);
}

// A study: a line for each dt and the fitted order.
int ReportStudy(const Plan& plan, const Results& results, const Outputs& outputs, Console& console, int signal) {
    std::string t = HohmannLine(plan);
    for (const StudyPoint& p : results.Study) t += StudyLine(p);
    Print(outputs.Report, t + OrderLine(results.Study));
    std::fflush(outputs.Report);
    return SweepStatus(plan, results, console, signal);
}

int Report(const BatchOptions& o, const Plan& plan, const Results& results, const Outputs& outputs, Console& console,
           const std::atomic<int>* stop) {
    const int signal = stop ? stop->load() : 0;
    int status = plan.Study   ? ReportStudy(plan, results, outputs, console, signal)
                 : plan.Sweep ? ReportSweep(o, plan, results, outputs, console, signal)
                              : ReportSingleRun(o, plan, results, outputs.Report, console, signal);
    for (const std::string& problem : {results.SummaryProblem, results.ArchiveProblem}) {
        if (problem.empty()) continue;
        console.Say(problem);
        if (signal == 0) status = kStatusOutputFailed;  // a signal's status says more (a broken pipe)
    }
    return status;
}

}  // namespace

int StoppedStatus(int signal) { return signal > 0 && signal < 64 ? 128 + signal : kStatusStoppedByInterrupt; }

std::string StoppedBy(int signal) {
    switch (signal) {
    case SIGINT: return "stopped by SIGINT";
    case SIGTERM: return "stopped by SIGTERM";
    case SIGHUP: return "stopped by SIGHUP";
    case SIGPIPE: return "stopped by SIGPIPE";
    default: return "stopped by a stop request";
    }
}

std::string ProgressLine(long long runsDone, long long runs, long double stepsDone, long double steps, double seconds) {
    std::string line;
    if (runs > 0) line += "runs " + Whole(runsDone) + "/" + Whole(runs) + ", ";
    line += Count(stepsDone, runs == 0) + "/" + Count(steps, runs == 0) + " steps (" +
            Fixed(steps > 0 ? double(100 * stepsDone / steps) : 100.0, 1) + "%), ";
    const double rate = seconds > 0 ? double(stepsDone) / seconds : 0;
    line += Text(rate, kShortMask) + " steps/s, ";
    if (rate > 0)
        line += Duration(double(steps - stepsDone) / rate) + " left";
    else
        line += "time left unknown";
    return line;
}

int RunBatchCommand(std::span<const std::string_view> args, std::FILE* out, std::FILE* err, bool progress,
                    const std::atomic<int>* stop) {
    Console console(err);
    const ParsedOptions parsed = ParseBatchOptions(args);
    const BatchOptions& o = parsed.Options;
    if (!parsed.Error.empty()) return console.Say(parsed.Error, kStatusRefused);
    if (o.Help) {
        Print(out, BatchUsage());
        return kStatusComplete;
    }
    if (o.Version) {
        Print(out, std::string("zorvant-batch ") + ZV_VERSION + "\n");
        return kStatusComplete;
    }
    if (o.FromArchive) {
        const RestoreResult restored = RestoreFromArchive(o, stop);
        Print(out, restored.Report);
        return restored.Message.empty() ? restored.Status : console.Say(restored.Message, restored.Status);
    }

    Plan plan;
    if (const auto status = ReadProject(o, stop, console, plan.Project)) return *status;
    if (const auto status = PlanRuns(o, console, plan)) return *status;
    Outputs outputs;
    if (const auto status = OpenOutputs(o, plan, out, err, console, outputs)) return *status;

    TemporaryNotes temporaries;
    Runs runs(o, plan, outputs, console, progress, stop);
    if (const auto status = runs.Make(temporaries)) return *status;
    // Only when a stop came before the single run began.
    if (!plan.Sweep && !runs.Done().Single) return console.Say("the run did not take place", kStatusOutputFailed);

    const int status = Report(o, plan, runs.Done(), outputs, console, stop);
    temporaries.Tell(console);
    return status;
}
