// The cost of a step, measured in rounds on one processor. Each round runs,
// for the same wall time and on the same orbit:
//  - bare: the step function in a loop, bodies in locals, with its test of
//    the separation;
//  - limit: the same arithmetic with no test at all, state in locals: what
//    the compiler makes of the step alone;
//  - chunks: the integration thread's loop (RunSteps) called for 64 steps
//    at a time on this thread, as a run that waits between chunks calls it;
//  - thread: the real integration thread with its control word while a
//    reader takes a snapshot 20 times a second.
// The order turns from round to round, so a drift of the machine's speed
// within a round favours none. The step ratio (bare over thread, in steps a
// second) and thread_vs_limit (thread over limit, in ns a step) are the
// medians of the rounds' own ratios: on a machine shared with other work the
// speed changes from one second to the next, the runs of a round see nearly
// the same machine, and the median drops the rounds that did not. The
// process is held on one processor (the integration thread inherits that);
// the reader sleeps between its snapshots and costs that core almost nothing.
//
// Then the framework's benchmarks: one step through its loop, and what a
// snapshot costs the reader during a run, with the two threads on processors
// of their own (the hand-over itself) and on one processor (where it waits
// for the scheduler to switch threads), and during a paced run's sleep.
//
// Last, how closely a paced run holds its pace: the Sun-Earth example at an
// hour and at a day a second for 10 s each, its simulated time against wall
// time x pace at one park, and the processor time the process took
// meanwhile (the reader sleeps, so that is the paced thread's); then a
// month a second, which asks more steps than one processor makes here and
// so runs flat out.
//
//   bench_simulation [--window=SECONDS] [--pairs=ROUNDS] [--pace-seconds=S] [--no-pin] [benchmark flags]
// --benchmark_filter selects among step/rounds (the rounds above),
// step/single, snapshot/during_run, snapshot/during_run_one_processor,
// snapshot/during_pace_wait, pace/held (the paced runs) and burn/watch
// (the thread with burns of every kind waiting against the thread with none).
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "simulation/kernel.h"
#include "simulation/run_burns.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

namespace {

using Clock = std::chrono::steady_clock;

double gWindow = 0.4;      // seconds per measurement
int gRounds = 41;          // rounds of the four measurements
bool gPin = true;          // hold the process on the processor it starts on
double gPaceSeconds = 10;  // wall time of each paced run

cpu_set_t gFreeSet;  // the affinity the process started with
bool gHaveFreeSet = false;

bool PinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Pins the calling thread (and so every thread it creates later) to the
// processor it runs on now. Returns that processor, or -1.
int PinToCurrentProcessor() {
    const int cpu = sched_getcpu();
    if (cpu < 0 || !gHaveFreeSet) return -1;
    return PinTo(cpu) ? cpu : -1;
}

void Unpin() {
    if (gHaveFreeSet) sched_setaffinity(0, sizeof gFreeSet, &gFreeSet);
}

// Another processor the process may use than this one, or -1.
int OtherProcessor(int cpu) {
    if (!gHaveFreeSet) return -1;
    for (int i = 1; i < CPU_SETSIZE; ++i) {
        const int c = (cpu + i) % CPU_SETSIZE;
        if (CPU_ISSET(c, &gFreeSet)) return c;
    }
    return -1;
}

// The earth and the moon, one-second steps: a stable orbit for a long run.
void PutOrbitInRecord() {
    CreateStateArrays();
    {
        SimulationAccess sim;
        sim->X[1] = 0;
        sim->Y[1] = 0;
        sim->Z[1] = 0;
        sim->VX[1] = 0;
        sim->VY[1] = -12.6L;
        sim->VZ[1] = 0;
        sim->M[1] = 5.972e24L;
        sim->X[2] = 3.844e8L;
        sim->Y[2] = 0;
        sim->Z[2] = 1e6L;
        sim->VX[2] = 0;
        sim->VY[2] = 1022;
        sim->VZ[2] = 10;
        sim->M[2] = 7.342e22L;
        sim->dt = 1;
        sim->ElapsedTime = 0;
    }
}

SimLocals OrbitLocals() {
    PutOrbitInRecord();
    SimLocals s;
    {
        SimulationAccess sim;
        s.X1 = sim->X[1];
        s.Y1 = sim->Y[1];
        s.Z1 = sim->Z[1];
        s.VX1 = sim->VX[1];
        s.VY1 = sim->VY[1];
        s.VZ1 = sim->VZ[1];
        s.X2 = sim->X[2];
        s.Y2 = sim->Y[2];
        s.Z2 = sim->Z[2];
        s.VX2 = sim->VX[2];
        s.VY2 = sim->VY[2];
        s.VZ2 = sim->VZ[2];
    }
    const ForceCoefficients k = ComputeForceCoefficients(SimulationAccess()->M[1], SimulationAccess()->M[2]);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.dt = SimulationAccess()->dt;
    s.ElapsedTime = 0;
    return s;
}

struct Measured {
    double steps = 0;
    double seconds = 0;
    double NsPerStep() const { return steps > 0 ? seconds * 1e9 / steps : 0; }
};

// Keeps the result through a copy, so s itself stays out of memory as in a
// loop that nobody reads.
void Keep(const SimLocals& s) {
    SimLocals kept = s;
    benchmark::DoNotOptimize(kept);
}

// Steps in locals for the window; the clock is read once per 65536 steps.
[[gnu::noinline]] Measured RunBare(double window) {
    SimLocals s = OrbitLocals();
    PrepareFloatingPoint();
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::duration<double>(window);
    double steps = 0;
    bool ok = true;
    do {
        for (int i = 0; i < 65536; ++i)
            if (!SimulationStep(s)) [[unlikely]] {
                ok = false;
                break;
            }
        steps += 65536;
    } while (ok && Clock::now() < until);
    Measured m{steps, std::chrono::duration<double>(Clock::now() - t0).count()};
    Keep(s);
    if (!ok) m.steps = 0;  // the orbit must not end; a broken step reports nothing
    return m;
}

// The step's arithmetic exactly as SimulationStep writes it, without the
// test of the separation: the fastest the compiler makes the step itself.
[[gnu::noinline]] Measured RunLimit(double window) {
    SimLocals s = OrbitLocals();
    PrepareFloatingPoint();
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::duration<double>(window);
    double steps = 0;
    do {
        for (int i = 0; i < 65536; ++i) {
            const Separation q = MeasureSeparation(s);
            long double a;
            a = (s.K1 * q.dx) / q.R3;
            s.VX1 = s.VX1 + s.dt * a;
            s.X1 = s.X1 + s.dt * s.VX1;
            a = (s.K1 * q.dy) / q.R3;
            s.VY1 = s.VY1 + s.dt * a;
            s.Y1 = s.Y1 + s.dt * s.VY1;
            a = (s.K1 * q.dz) / q.R3;
            s.VZ1 = s.VZ1 + s.dt * a;
            s.Z1 = s.Z1 + s.dt * s.VZ1;
            a = ((-q.dx) * s.K2) / q.R3;
            s.VX2 = s.VX2 + s.dt * a;
            s.X2 = s.X2 + s.dt * s.VX2;
            a = ((-q.dy) * s.K2) / q.R3;
            s.VY2 = s.VY2 + s.dt * a;
            s.Y2 = s.Y2 + s.dt * s.VY2;
            a = ((-q.dz) * s.K2) / q.R3;
            s.VZ2 = s.VZ2 + s.dt * a;
            s.Z2 = s.Z2 + s.dt * s.VZ2;
            s.ElapsedTime = s.ElapsedTime + s.dt;
        }
        steps += 65536;
    } while (Clock::now() < until);
    Measured m{steps, std::chrono::duration<double>(Clock::now() - t0).count()};
    Keep(s);
    return m;
}

// The integration thread's loop on this thread, 64 steps a call: what the
// bound on the steps of a call costs when it is small.
[[gnu::noinline]] Measured RunChunks(double window) {
    SimLocals s = OrbitLocals();
    PrepareFloatingPoint();
    const std::atomic<std::uint32_t> idle{0};
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::duration<double>(window);
    double steps = 0;
    bool ok = true;
    do {
        for (int i = 0; i < 1024 && ok; ++i) {
            const StepsDone r = RunSteps(s, 64, idle);
            steps += static_cast<double>(r.steps);
            ok = r.end == StepsEnd::Count;
        }
    } while (ok && Clock::now() < until);
    Measured m{steps, std::chrono::duration<double>(Clock::now() - t0).count()};
    if (!ok) m.steps = 0;
    return m;
}

struct Snapshot {
    long double x[2], y[2], z[2], vx[2], vy[2], vz[2], t;
};

// The real thread for the window, with a snapshot every 50 ms.
Measured RunThread(double window, int* snapshots, void (*prepare)() = nullptr) {
    PutOrbitInRecord();
    if (prepare) prepare();
    const auto t0 = Clock::now();
    if (!StartSimulation().empty() || !SimulationRunning()) return {};
    const auto until = t0 + std::chrono::duration<double>(window);
    auto next = t0;
    Snapshot snap{};
    int taken = 0;
    for (;;) {
        next += std::chrono::milliseconds(50);
        if (next > until) break;
        std::this_thread::sleep_until(next);
        SimulationAccess access;
        for (int b = 0; b < 2; ++b) {
            snap.x[b] = access->X[b + 1];
            snap.y[b] = access->Y[b + 1];
            snap.z[b] = access->Z[b + 1];
            snap.vx[b] = access->VX[b + 1];
            snap.vy[b] = access->VY[b + 1];
            snap.vz[b] = access->VZ[b + 1];
        }
        snap.t = access->ElapsedTime;
        ++taken;
    }
    std::this_thread::sleep_until(until);
    Sim.StopFlag.RequestStop();
    while (SimulationRunning()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(snap);
    if (snapshots) *snapshots = taken;
    if (!LastRunEndReason().empty()) return {};
    return {static_cast<double>(RunStepCount()), seconds};
}

// One step through the framework's own loop, for comparison.
void BM_StepSingle(benchmark::State& state) {
    SimLocals s = OrbitLocals();
    for (auto _ : state) {
        SimulationStep(s);
        benchmark::DoNotOptimize(s.X1);
    }
}

// How long one snapshot keeps the reader during a run (park, copy, release)
// while the thread runs flat out in between: with the two threads on
// processors of their own, the hand-over itself; with both on one processor,
// each hand-over also waits for the scheduler to switch threads.
void SnapshotDuringRun(benchmark::State& state, bool oneProcessor) {
    const int here = sched_getcpu();
    const int there = oneProcessor ? here : OtherProcessor(here);
    if (here < 0 || there < 0) {
        state.SkipWithError("no second processor to run the thread on");
        return;
    }
    // The thread takes the processor its creator is held on.
    PutOrbitInRecord();
    const bool placed = PinTo(there);
    const bool started = StartSimulation().empty() && SimulationRunning();
    const bool back = PinTo(here);
    long double sum = 0;
    if (!started)
        state.SkipWithError("the run did not start");
    else if (!placed || !back)
        state.SkipWithError("could not place the threads");
    else
        for (auto _ : state) {
            SimulationAccess access;
            sum += access->X[1] + access->X[2] + access->ElapsedTime;
        }
    benchmark::DoNotOptimize(sum);
    Sim.StopFlag.RequestStop();
    while (SimulationRunning()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    Unpin();
}

// A snapshot while a paced run sleeps until its next step, a million
// seconds away: the park must wake it (a millisecond at most).
void BM_SnapshotDuringPaceWait(benchmark::State& state) {
    PutOrbitInRecord();
    const bool paced = SetRunPace(1e-6);
    const bool started = paced && StartSimulation().empty() && SimulationRunning();
    long double sum = 0;
    if (!started)
        state.SkipWithError("the paced run did not start");
    else
        for (auto _ : state) {
            SimulationAccess access;
            sum += access->X[1] + access->ElapsedTime;
        }
    benchmark::DoNotOptimize(sum);
    Sim.StopFlag.RequestStop();
    while (SimulationRunning()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    SetRunPace(kAsFastAsPossible);
}

void BM_SnapshotDuringRun(benchmark::State& state) { SnapshotDuringRun(state, false); }
void BM_SnapshotDuringRunOneProcessor(benchmark::State& state) { SnapshotDuringRun(state, true); }

BENCHMARK(BM_StepSingle)->Name("step/single");
BENCHMARK(BM_SnapshotDuringRun)->Name("snapshot/during_run")->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_SnapshotDuringRunOneProcessor)
    ->Name("snapshot/during_run_one_processor")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);
BENCHMARK(BM_SnapshotDuringPaceWait)->Name("snapshot/during_pace_wait")->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Whether the framework's filter selects a name of ours, as it selects its
// own (a regular expression; a leading '-' selects the rest).
bool FilterSelects(const std::string& name) {
    std::string f = benchmark::GetBenchmarkFilter();
    if (f.empty() || f == "all") return true;
    bool negate = false;
    if (f[0] == '-') {
        negate = true;
        f.erase(0, 1);
    }
    bool match;
    try {
        match = std::regex_search(name, std::regex(f, std::regex::extended));
    } catch (const std::regex_error&) {
        match = false;  // the framework reports the bad expression itself
    }
    return match != negate;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// The rounds and their figures. False when a run failed.
bool MeasureRounds() {
    if (gPin) {
        const int cpu = PinToCurrentProcessor();
        if (cpu >= 0)
            std::printf("held on processor %d\n", cpu);
        else
            std::printf("could not hold the process on one processor; the ratios may be noisier\n");
    }
    enum { kBare, kLimit, kChunks, kThread, kKinds };
    const char* names[kKinds] = {"bare", "limit", "chunks", "thread"};
    std::vector<double> ns[kKinds], ratios, vsLimit, chunksVsLimit;
    int snapshots = 0;
    bool failed = false;
    for (int round = 0; round < gRounds && !failed; ++round) {
        Measured m[kKinds];
        // Each kind first, second, third and last in turn, and the order
        // reversed every other time round.
        for (int k = 0; k < kKinds; ++k) {
            int kind = (k + round) % kKinds;
            if ((round / kKinds) % 2) kind = kKinds - 1 - kind;
            switch (kind) {
            case kBare: m[kind] = RunBare(gWindow); break;
            case kLimit: m[kind] = RunLimit(gWindow); break;
            case kChunks: m[kind] = RunChunks(gWindow); break;
            default: m[kind] = RunThread(gWindow, &snapshots); break;
            }
        }
        for (int kind = 0; kind < kKinds; ++kind)
            if (m[kind].steps == 0) {
                std::printf("round %d: %s: %s\n", round, names[kind],
                            kind == kThread ? "the run did not start or ended by itself" : "the orbit ended");
                failed = true;
            }
        if (failed) break;
        for (int kind = 0; kind < kKinds; ++kind) ns[kind].push_back(m[kind].NsPerStep());
        ratios.push_back(m[kBare].NsPerStep() / m[kThread].NsPerStep());
        vsLimit.push_back(m[kThread].NsPerStep() / m[kLimit].NsPerStep());
        chunksVsLimit.push_back(m[kChunks].NsPerStep() / m[kLimit].NsPerStep());
        std::printf(
            "round %2d: bare %.2f, limit %.2f, chunks %.2f, thread %.2f ns/step (%d snapshots); "
            "ratio %.4f, thread/limit %.4f\n",
            round, m[kBare].NsPerStep(), m[kLimit].NsPerStep(), m[kChunks].NsPerStep(), m[kThread].NsPerStep(),
            snapshots, ratios.back(), vsLimit.back());
    }
    Unpin();
    if (failed || ratios.empty()) return false;

    const char* figure[kKinds] = {"step_bare", "step_limit", "step_chunks", "step_thread"};
    for (int kind = 0; kind < kKinds; ++kind)
        zvbench::PrintFigure(figure[kind], *std::min_element(ns[kind].begin(), ns[kind].end()), "ns/step");
    zvbench::PrintFigure("chunks_vs_limit", Median(chunksVsLimit), "ratio");
    zvbench::PrintFigure("thread_vs_limit", Median(vsLimit), "ratio", "<=1.00");
    zvbench::PrintFigure("step_ratio_lowest", Quantile(ratios, 0), "ratio");
    zvbench::PrintFigure("step_ratio_q1", Quantile(ratios, 0.25), "ratio");
    zvbench::PrintFigure("step_ratio_q3", Quantile(ratios, 0.75), "ratio");
    zvbench::PrintFigure("step_ratio_highest", Quantile(ratios, 1), "ratio");
    // Synchronised steps per second over bare steps per second.
    zvbench::PrintFigure("step_ratio", Median(ratios), "ratio", ">=0.97");
    return true;
}

// The Sun-Earth example's bodies and time step (data/Projects/Sun-Earth.txt).
void PutSunEarthInRecord() {
    CreateStateArrays();
    {
        SimulationAccess sim;
        sim->X[1] = 0;
        sim->Y[1] = -449168.4L;
        sim->Z[1] = 0;
        sim->VX[1] = 0.07745642L;
        sim->VY[1] = 0;
        sim->VZ[1] = -0.04471947L;
        sim->M[1] = 1.989e30L;
        sim->X[2] = 0;
        sim->Y[2] = 149597500000.0L;
        sim->Z[2] = 0;
        sim->VX[2] = -25797.19L;
        sim->VY[2] = 0;
        sim->VZ[2] = 14894.01L;
        sim->M[2] = 5.972e24L;
        sim->dt = 0.1912L;
        sim->ElapsedTime = 0;
    }
}

double ProcessCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Simulated time over wall time x pace after a paced run of `seconds`, and
// the processor time taken meanwhile in percent of one core. False when the
// run did not start or ended by itself.
bool RunPaced(double pace, double seconds, double* held, double* cpuPercent) {
    PutSunEarthInRecord();
    if (!SetRunPace(pace)) return false;
    const double cpu0 = ProcessCpuSeconds();
    if (!StartSimulation().empty() || !SimulationRunning()) return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    RunProgress progress;
    long double simulated;
    {
        SimulationAccess access;
        progress = ReadRunProgress();
        simulated = access->ElapsedTime;
    }
    const double cpu1 = ProcessCpuSeconds();
    Sim.StopFlag.RequestStop();
    while (SimulationRunning()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    SetRunPace(kAsFastAsPossible);
    if (!LastRunEndReason().empty() || progress.seconds <= 0) return false;
    *held = static_cast<double>(simulated) / (progress.seconds * pace);
    *cpuPercent = 100 * (cpu1 - cpu0) / progress.seconds;
    std::printf("pace %.6g s/s: %.6g s simulated in %.6g s wall (%llu steps): %.6f of the pace, %.3f%% of a core\n",
                pace, static_cast<double>(simulated), progress.seconds, static_cast<unsigned long long>(progress.steps),
                *held, *cpuPercent);
    return true;
}

// The paced runs and their figures. The goal of 1 % for the error: the
// clock is read against a watch to a few digits; the step grain (0.19 s of
// simulated time) and the millisecond batches are far below it, so a miss
// means the pacing drifts or the thread oversleeps. At an hour a second the
// steps take about 0.2 % of a core (19 000 a second), so the processor time
// is the waiting's: a thread that spun instead of sleeping would take a
// whole core, and 5 % leaves room for a thousand wake-ups a second on a
// busy machine. At a day a second the steps alone take several percent of
// a core here, so that figure is for information. A month a second asks
// some 1.4e7 steps a second, more than one processor of this machine makes:
// it runs flat out, and the share of the pace it holds is for information.
bool MeasurePaces() {
    struct Row {
        const char* name;
        double pace;
        double seconds;
        const char* errorGoal;  // nullptr: report the share held instead
        const char* cpuGoal;
    } rows[] = {
        {"hour_per_s", 3600, gPaceSeconds, "<=0.01", "<5"},
        {"day_per_s", 86400, gPaceSeconds, "<=0.01", "-"},
        {"month_per_s", 30 * 86400.0, std::min(gPaceSeconds, 2.0), nullptr, "-"},
    };
    bool ok = true;
    for (const Row& r : rows) {
        double held = 0, cpu = 0;
        if (!RunPaced(r.pace, r.seconds, &held, &cpu)) {
            std::printf("pace %s: the run did not start or ended by itself\n", r.name);
            ok = false;
            continue;
        }
        const std::string n = r.name;
        if (r.errorGoal)
            zvbench::PrintFigure("pace_error_" + n, std::fabs(held - 1), "ratio", r.errorGoal);
        else
            zvbench::PrintFigure("pace_held_" + n, held, "ratio");
        zvbench::PrintFigure("pace_cpu_" + n, cpu, "%core", r.cpuGoal);
    }
    return ok;
}

// The cost of the burn watch in the window program's run: the thread with
// burns of every kind waiting (simulation/run_burns.h) against the thread
// with none, in turns. A hundredth of a second a step keeps every moment
// out of the window (the next apsis and node are days of simulated time
// away), so the watch tests every step and no burn comes.
void NoBurns() {
    SimulationAccess()->dt = 0.01L;  // outside a run: costs nothing
    RemoveAllBurns();
}
void EveryKindWaiting() {
    NoBurns();
    for (const BurnMoment m : {BurnMoment::Periapsis, BurnMoment::Apoapsis, BurnMoment::AscendingNode,
                               BurnMoment::DescendingNode, BurnMoment::AtTime})
        ScheduleBurn({m, 1e30L, 2, {1, 0, 0}});
}

bool MeasureBurnWatch() {
    std::vector<double> cost, ratio;
    bool failed = false;
    for (int round = 0; round < gRounds && !failed; ++round) {
        Measured none, waiting;
        const std::size_t came = BurnsCame().size();
        if (round % 2) {
            waiting = RunThread(gWindow, nullptr, EveryKindWaiting);
            none = RunThread(gWindow, nullptr, NoBurns);
        } else {
            none = RunThread(gWindow, nullptr, NoBurns);
            waiting = RunThread(gWindow, nullptr, EveryKindWaiting);
        }
        failed = none.steps == 0 || waiting.steps == 0 || BurnsCame().size() != came;
        if (failed) break;
        cost.push_back(waiting.NsPerStep() - none.NsPerStep());
        ratio.push_back(none.NsPerStep() / waiting.NsPerStep());
    }
    RemoveAllBurns();
    if (failed || cost.empty()) {
        std::printf("burn watch: a run did not start, ended by itself, or a burn came\n");
        return false;
    }
    zvbench::PrintFigure("burn_watch_thread_cost", Median(cost), "ns/step");
    zvbench::PrintFigure("burn_watch_thread_ratio", Median(ratio), "ratio");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Our own flags first; the rest belongs to the framework.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--window=", 9) == 0)
            gWindow = std::atof(argv[i] + 9);
        else if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            gRounds = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--pace-seconds=", 15) == 0)
            gPaceSeconds = std::atof(argv[i] + 15);
        else if (std::strcmp(argv[i], "--no-pin") == 0)
            gPin = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (gWindow <= 0) gWindow = 0.4;
    if (gRounds < 1) gRounds = 1;
    if (!(gPaceSeconds > 0)) gPaceSeconds = 10;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gHaveFreeSet = sched_getaffinity(0, sizeof gFreeSet, &gFreeSet) == 0;
    CreateStateArrays();
    PrepareFloatingPoint();

    const bool ok = !FilterSelects("step/rounds") || MeasureRounds();

    zvbench::FigureReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const auto& r : rep.results) {
        if (r.name.rfind("step/single", 0) == 0)
            zvbench::PrintFigure("step_single", r.realTime, r.unit + "/step");
        else if (r.name.rfind("snapshot/during_run_one_processor", 0) == 0)
            zvbench::PrintFigure("snapshot_during_run_one_processor", r.realTime, r.unit);
        else if (r.name.rfind("snapshot/during_run", 0) == 0)
            zvbench::PrintFigure("snapshot_during_run", r.realTime, r.unit);
        else if (r.name.rfind("snapshot/during_pace_wait", 0) == 0)
            zvbench::PrintFigure("snapshot_during_pace_wait", r.realTime, r.unit, "<=1000");
    }
    benchmark::Shutdown();
    const bool paced = !FilterSelects("pace/held") || MeasurePaces();
    const bool watched = !FilterSelects("burn/watch") || MeasureBurnWatch();
    return ok && paced && watched ? 0 : 1;
}
