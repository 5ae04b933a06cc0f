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
#include "batch/options.h"
#include "batch/outputs.h"
#include "batch/summary.h"
#include "batch/sweep.h"
#include "batch/texts.h"
#include "project/numbers.h"
#include "project/output_file.h"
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
    bool Sweep = false;               // a shard of one run is a sweep too: it may have nothing to run
    SweepGrid Grid{{}};
    RunRange Range;                   // the part of the grid this command runs
    std::vector<StartField> Varied;   // the summary's columns
    BatchStart Base;                  // the start without the sweep's values
    std::size_t DtAxis = 0;           // the axis that varies dt; Vary.size() when none does
    long double TotalSteps = 0;       // of all the runs, for the progress line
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
std::optional<long long> StepsFor(const BatchOptions& o, long double dt) {
    if (o.Steps) return *o.Steps;
    return StepsForDuration(*o.Time, dt);
}

int TooManySteps(const BatchOptions& o, long double dt, Console& console) {
    return console.Say("--time " + Text(*o.Time, kShortMask) + " s is too many steps of " + Text(dt, kShortMask) +
                           " s",
                       kStatusRefused);
}

// The steps of all the runs, or the exit status when a run would have too
// many. With dt varied, the most steps a run has are those of the dt
// nearest 0 (0 itself runs at 1 s); the sum goes by the dt values of this
// part, a bounded number of them looked at.
std::optional<int> CountSteps(const BatchOptions& o, Console& console, Plan& plan) {
    if (plan.DtAxis == o.Vary.size() || o.Steps) {
        const auto n = StepsFor(o, plan.Base.Locals.dt);
        if (!n) return TooManySteps(o, plan.Base.Locals.dt, console);
        plan.TotalSteps = static_cast<long double>(*n) * static_cast<long double>(plan.Range.Count());
        return std::nullopt;
    }
    const SweepAxis& axis = o.Vary[plan.DtAxis];
    bool hasZero = false;
    const long double smallest = SmallestNonZero(axis, &hasZero);
    if (smallest != 0 && !StepsFor(o, smallest)) return TooManySteps(o, smallest, console);
    if (hasZero && !StepsFor(o, RunTimeStep(0))) return TooManySteps(o, RunTimeStep(0), console);
    VisitAxisPositions(plan.Grid, plan.DtAxis, plan.Range, kCountedDtValues, [&](long long j, long double runs) {
        const long double dt = RunTimeStep(AxisValue(axis, j));
        plan.TotalSteps += static_cast<long double>(StepsFor(o, dt).value_or(0)) * runs;
    });
    return std::nullopt;
}

// The grid, the part of it to run, the start without the sweep's values (its
// warnings told once, its error when no varied value can mend it) and the
// steps. The exit status when the command cannot run.
std::optional<int> PlanRuns(const BatchOptions& o, Console& console, Plan& plan) {
    plan.Sweep = !o.Vary.empty() || o.ShardN > 1;
    plan.Grid = SweepGrid(o.Vary);
    plan.Range = ShardRange(plan.Grid.Runs(), o.ShardK, o.ShardN);
    bool positionVaried = false;
    plan.DtAxis = o.Vary.size();
    for (std::size_t i = 0; i < o.Vary.size(); ++i) {
        const SweepAxis& a = o.Vary[i];
        plan.Varied.push_back(a.Field);
        const std::string_view n = StartFieldName(a.Field);
        positionVaried = positionVaried || n[0] == 'X' || n[0] == 'Y' || n[0] == 'Z';
        if (a.Field == StartField::Dt) plan.DtAxis = i;
    }
    plan.Base = StartFromProject(plan.Project, o.Dt, o.Set);
    for (const std::string& w : plan.Base.Warnings) console.Say(w);
    if (!plan.Base.Error.empty() && !positionVaried) return console.Say(plan.Base.Error, kStatusRefused);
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
    SummaryFormat Format;
};

std::string CsvName(const BatchOptions& o, long long index) { return ExpandRunPattern(*o.Csv, index); }

// Outputs that would meet another or the project, or that go to standard
// output twice: why they are refused, or "".
std::string OutputsRefused(const BatchOptions& o, const Plan& plan, std::FILE* out, std::FILE* err,
                           Outputs& outputs) {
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
    outputs.Report = (o.Csv && *o.Csv == "-") || (summaryName && *summaryName == "-") ? err : out;
    OutputPlan files;
    files.Project = o.Project;
    files.Summary = summaryName;
    files.Csv = o.Csv;
    files.Sweep = plan.Sweep;
    files.Range = plan.Range;
    files.ReportToStandardOutput = outputs.Report == out && out == stdout;
    return OutputClash(files);
}

// Checks the outputs and opens them; the exit status when one is refused.
std::optional<int> OpenOutputs(const BatchOptions& o, const Plan& plan, std::FILE* out, std::FILE* err,
                               Console& console, Outputs& outputs) {
    outputs.SummaryName = o.Summary ? o.Summary : plan.Sweep ? std::optional<std::string>("-") : std::nullopt;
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
            outputs.SingleCsv.Header(EnergyKindFor(plan.Base.M1, plan.Base.M2));
        }
    }
    outputs.Format.JsonLines = summaryName && SummaryIsJsonLines(*summaryName);
    outputs.Format.Exact = o.Exact;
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
    long long Steps = 0;        // asked for
    std::string CsvProblem;     // "" or why the trajectory CSV was not written
    std::string CsvKept;        // "; the CSV holds ..." for an early end
};

// What the results, taken in index order, leave for the report.
struct Results {
    std::optional<RunOutcome> Single;  // a single run's outcome
    long long Delivered = 0;
    long long StepsDone = 0;
    std::map<RunEnd, long long> Ends;
    std::vector<std::string> CsvProblems;
    int Threads = 0;                   // worker threads started
    double Seconds = 0;                // wall time of the runs
    std::string SummaryProblem;        // "" or why the summary was not written
};

// The runs on worker threads. A stop request, or a summary that can no
// longer be written, halts them: no further run begins, and the runs under
// way end at their next test of the flag.
class Runs {
public:
    Runs(const BatchOptions& o, const Plan& plan, Outputs& outputs, Console& console, bool progress,
         const std::atomic<int>* stop)
        : o_(o), plan_(plan), outputs_(outputs), console_(console), stop_(stop),
          warned_(plan.Base.Warnings.begin(), plan.Base.Warnings.end()) {
        showProgress_ = progress && !o.Quiet;
        if (showProgress_) {
            struct winsize ws {};
            if (::ioctl(::fileno(console.Stream()), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1)
                columns_ = ws.ws_col - 1;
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

    const BatchOptions& o_;
    const Plan& plan_;
    Outputs& outputs_;
    Console& console_;
    const std::atomic<int>* stop_;
    std::set<std::string> warned_;
    Results results_;

    std::atomic<int> halt_{0};  // the signal of a stop request, or -1: the summary failed
    std::atomic<long long> stepsDone_{0}, runsDone_{0};

    bool showProgress_ = false;
    std::size_t columns_ = 0;   // of the terminal, 0 when not known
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
    results_.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
    if (outputs_.SummaryName) {
        results_.SummaryProblem = outputs_.Summary.Commit();
        if (!results_.SummaryProblem.empty() && outputs_.Summary.Renames())
            results_.SummaryProblem += "; no summary was written";
    }
    return std::nullopt;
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
    r.Steps = StepsFor(o_, r.Start.Locals.dt).value_or(0);  // checked by the plan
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
        ownCsv.Header(EnergyKindFor(r.Start.M1, r.Start.M2));
        csv = &ownCsv;
    }
    RunSettings settings;
    settings.Steps = r.Steps;
    settings.Every = o_.Every ? *o_.Every : DefaultEvery(r.Steps);
    settings.Stop = &halt_;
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

// A single run: its final state and summary, and how it ended.
int ReportSingleRun(const BatchOptions& o, const RunOutcome& r, std::FILE* report, Console& console, int signal) {
    Print(report, FinalState(o.Project, r.Start, r.Report, r.Steps));
    if (o.Exact) Print(report, ExactState(r.Start, r.Report.Final));
    Print(report, Summary(r.Report));
    std::fflush(report);
    int status = kStatusComplete;
    const std::string kept = r.CsvProblem.empty() ? r.CsvKept : "";
    const std::string ofSteps = Whole(r.Report.StepsDone) + " of " + Whole(r.Steps);
    switch (r.Report.End) {
    case RunEnd::Complete:
    case RunEnd::OutputFailed:
    case RunEnd::CannotStart:
        break;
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
    }
    if (!r.CsvProblem.empty()) {
        console.Say(r.CsvProblem);
        if (signal == 0) status = kStatusOutputFailed;
    }
    return status;
}

std::string AxisLine(const SweepAxis& a) {
    return "vary          " + std::string(StartFieldName(a.Field)) + " from " + ExactShortest(a.From) + " to " +
           ExactShortest(a.To) + ", " + Whole(a.Count) + (a.Count == 1 ? " value" : " values") +
           (a.Count < 3 ? "" : a.Geometric ? " in a constant ratio" : " evenly spaced") + "\n";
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
    if (plan.DtAxis == o.Vary.size()) t += "dt            " + Text(plan.Base.Locals.dt, kShortMask) + " s\n";
    t += o.Steps ? "steps         " + Whole(*o.Steps) + " a run\n"
                 : "length        " + Text(*o.Time, kShortMask) + " s a run\n";
    for (const StartOverride& s : o.Set)
        t += "set           " + std::string(StartFieldName(s.Field)) + " = " + ExactShortest(s.Value) + "\n";
    for (const SweepAxis& a : o.Vary) t += AxisLine(a);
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
int ReportSweep(const BatchOptions& o, const Plan& plan, const Results& results, const Outputs& outputs,
                Console& console, int signal) {
    Print(outputs.Report, SweepReport(o, plan, results, outputs.SummaryName));
    std::fflush(outputs.Report);
    auto ends = [&](RunEnd end) {
        const auto n = results.Ends.find(end);
        return n == results.Ends.end() ? 0 : n->second;
    };
    const long long count = plan.Range.Count();
    const long long early = ends(RunEnd::Coincident) + ends(RunEnd::NotFinite) + ends(RunEnd::CannotStart);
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
        console.Say(Whole(early) + (early == 1 ? " run" : " runs") +
                    " did not complete: the bodies met or their distance became infinite (see the summary's "
                    "end column)");
    }
    if (!results.CsvProblems.empty() && signal == 0) status = kStatusOutputFailed;
    return status;
}

int Report(const BatchOptions& o, const Plan& plan, const Results& results, const Outputs& outputs,
           Console& console, const std::atomic<int>* stop) {
    const int signal = stop ? stop->load() : 0;
    int status = plan.Sweep ? ReportSweep(o, plan, results, outputs, console, signal)
                            : ReportSingleRun(o, *results.Single, outputs.Report, console, signal);
    if (!results.SummaryProblem.empty()) {
        console.Say(results.SummaryProblem);
        if (signal == 0) status = kStatusOutputFailed;  // a signal's status says more (a broken pipe)
    }
    return status;
}

}  // namespace

int StoppedStatus(int signal) {
    return signal > 0 && signal < 64 ? 128 + signal : kStatusStoppedByInterrupt;
}

std::string ProgressLine(long long runsDone, long long runs, long double stepsDone, long double steps,
                         double seconds) {
    std::string line;
    if (runs > 0) line += "runs " + Whole(runsDone) + "/" + Whole(runs) + ", ";
    line += Count(stepsDone, runs == 0) + "/" + Count(steps, runs == 0) + " steps (" +
            Fixed(steps > 0 ? double(100 * stepsDone / steps) : 100.0, 1) + "%), ";
    const double rate = seconds > 0 ? double(stepsDone) / seconds : 0;
    line += Text(rate, kShortMask) + " steps/s, ";
    if (rate > 0) line += Duration(double(steps - stepsDone) / rate) + " left";
    else line += "time left unknown";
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
