// The cost of a step: the bare loop (bodies in locals, nothing shared) and the
// real integration thread with its control word while a reader takes a
// snapshot 20 times a second, measured in the same process. Both run the same
// step function on the same orbit for a fixed wall time, in pairs back to
// back, the order alternating from pair to pair; the step ratio is the median
// of the pairs' ratios. On a machine shared with other work the speed changes
// from one second to the next: the two runs of a pair see nearly the same
// machine, and the median drops the pairs that did not (a best-of figure
// swung from 0.88 to 1.05 here). The process is held on one processor (the
// integration thread inherits that), so both loops run on the same core;
// the reader sleeps between its snapshots and costs that core almost nothing.
//
//   bench_simulation [--window=SECONDS] [--pairs=N] [--no-pin] [benchmark flags]
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

namespace {

using Clock = std::chrono::steady_clock;

double gWindow = 0.5;  // seconds per measurement
int gPairs = 21;       // pairs of a bare and a thread measurement
bool gPin = true;      // hold the process on the processor it starts on

cpu_set_t gFreeSet;     // the affinity the process started with
bool gHaveFreeSet = false;

// Pins the calling thread (and so every thread it creates later) to the
// processor it runs on now. Returns that processor, or -1.
int PinToCurrentProcessor() {
    gHaveFreeSet = sched_getaffinity(0, sizeof gFreeSet, &gFreeSet) == 0;
    const int cpu = sched_getcpu();
    if (cpu < 0 || !gHaveFreeSet) return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

void Unpin() {
    if (gHaveFreeSet) sched_setaffinity(0, sizeof gFreeSet, &gFreeSet);
}

// The earth and the moon, one-second steps: a stable orbit for a long run.
void PutOrbitInRecord() {
    CreateStateArrays();
    Sim.X[1] = 0; Sim.Y[1] = 0; Sim.Z[1] = 0;
    Sim.VX[1] = 0; Sim.VY[1] = -12.6L; Sim.VZ[1] = 0;
    Sim.M[1] = 5.972e24L;
    Sim.X[2] = 3.844e8L; Sim.Y[2] = 0; Sim.Z[2] = 1e6L;
    Sim.VX[2] = 0; Sim.VY[2] = 1022; Sim.VZ[2] = 10;
    Sim.M[2] = 7.342e22L;
    Sim.dt = 1;
    Sim.ElapsedTime = 0;
}

SimLocals OrbitLocals() {
    PutOrbitInRecord();
    SimLocals s;
    s.X1 = Sim.X[1]; s.Y1 = Sim.Y[1]; s.Z1 = Sim.Z[1];
    s.VX1 = Sim.VX[1]; s.VY1 = Sim.VY[1]; s.VZ1 = Sim.VZ[1];
    s.X2 = Sim.X[2]; s.Y2 = Sim.Y[2]; s.Z2 = Sim.Z[2];
    s.VX2 = Sim.VX[2]; s.VY2 = Sim.VY[2]; s.VZ2 = Sim.VZ[2];
    const ForceCoefficients k = ComputeForceCoefficients(Sim.M[1], Sim.M[2]);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.dt = Sim.dt;
    s.ElapsedTime = 0;
    return s;
}

struct Measured {
    double steps = 0;
    double seconds = 0;
    double NsPerStep() const { return steps > 0 ? seconds * 1e9 / steps : 0; }
};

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
    // Keep the result through a copy, so s itself stays out of memory as in
    // the integration thread.
    SimLocals kept = s;
    benchmark::DoNotOptimize(kept);
    if (!ok) m.steps = 0;  // the orbit must not end; a broken step reports nothing
    return m;
}

struct Snapshot {
    long double x[2], y[2], z[2], vx[2], vy[2], vz[2], t;
};

// The real thread for the window, with a snapshot every 50 ms.
Measured RunThread(double window, int* snapshots) {
    PutOrbitInRecord();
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
            snap.x[b] = Sim.X[b + 1]; snap.y[b] = Sim.Y[b + 1]; snap.z[b] = Sim.Z[b + 1];
            snap.vx[b] = Sim.VX[b + 1]; snap.vy[b] = Sim.VY[b + 1]; snap.vz[b] = Sim.VZ[b + 1];
        }
        snap.t = Sim.ElapsedTime;
        ++taken;
    }
    std::this_thread::sleep_until(until);
    Sim.StopFlag = 1;
    while (SimulationRunning()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(snap);
    if (snapshots) *snapshots = taken;
    if (!LastRunEndReason().empty()) return {};
    return {static_cast<double>(Sim.ElapsedTime / Sim.dt), seconds};
}

// One step through the framework's own loop, for comparison.
void BM_StepSingle(benchmark::State& state) {
    SimLocals s = OrbitLocals();
    for (auto _ : state) {
        SimulationStep(s);
        benchmark::DoNotOptimize(s.X1);
    }
}

// How long one snapshot keeps the user-interface thread during a run (park,
// copy, release); the thread runs flat out in between. Measured with the
// process free to use every processor, as the program runs. (With both
// threads on one processor a snapshot waits for the scheduler instead.)
void BM_SnapshotDuringRun(benchmark::State& state) {
    PutOrbitInRecord();
    if (!StartSimulation().empty() || !SimulationRunning()) {
        state.SkipWithError("the run did not start");
        return;
    }
    long double sum = 0;
    for (auto _ : state) {
        SimulationAccess access;
        sum += Sim.X[1] + Sim.X[2] + Sim.ElapsedTime;
    }
    benchmark::DoNotOptimize(sum);
    Sim.StopFlag = 1;
    while (SimulationRunning()) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

BENCHMARK(BM_StepSingle)->Name("step/single");
BENCHMARK(BM_SnapshotDuringRun)->Name("snapshot/during_run")->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    // Our own flags first; the rest belongs to the framework.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--window=", 9) == 0) gWindow = std::atof(argv[i] + 9);
        else if (std::strncmp(argv[i], "--pairs=", 8) == 0) gPairs = std::atoi(argv[i] + 8);
        else if (std::strcmp(argv[i], "--no-pin") == 0) gPin = false;
        else argv[kept++] = argv[i];
    }
    argc = kept;
    if (gWindow <= 0) gWindow = 0.5;
    if (gPairs < 1) gPairs = 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CreateStateArrays();
    PrepareFloatingPoint();
    if (gPin) {
        const int cpu = PinToCurrentProcessor();
        if (cpu >= 0) std::printf("held on processor %d\n", cpu);
        else std::printf("could not hold the process on one processor; the ratio may be noisier\n");
    }

    // Bare then thread, thread then bare, ...: a drift of the machine's speed
    // within a pair favours neither.
    std::vector<double> ratios;
    double bestBare = 0, bestThread = 0;
    int snapshots = 0;
    bool failed = false;
    for (int pair = 0; pair < gPairs && !failed; ++pair) {
        Measured bare, thread;
        if (pair % 2 == 0) {
            bare = RunBare(gWindow);
            thread = RunThread(gWindow, &snapshots);
        } else {
            thread = RunThread(gWindow, &snapshots);
            bare = RunBare(gWindow);
        }
        if (bare.steps == 0 || thread.steps == 0) {
            std::printf("pair %d: %s\n", pair, bare.steps == 0 ? "the orbit ended" : "the run did not start or ended by itself");
            failed = true;
            break;
        }
        const double ratio = bare.NsPerStep() / thread.NsPerStep();
        std::printf("pair %2d: bare %.3f ns/step, thread %.3f ns/step (%d snapshots), ratio %.4f\n", pair,
                    bare.NsPerStep(), thread.NsPerStep(), snapshots, ratio);
        ratios.push_back(ratio);
        if (bestBare == 0 || bare.NsPerStep() < bestBare) bestBare = bare.NsPerStep();
        if (bestThread == 0 || thread.NsPerStep() < bestThread) bestThread = thread.NsPerStep();
    }
    Unpin();

    zvbench::FigureReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep, "^(step/single|snapshot/during_run)");

    zvbench::PrintFigure("step_bare", bestBare, "ns/step");
    zvbench::PrintFigure("step_thread", bestThread, "ns/step");
    for (const auto& r : rep.results)
        if (r.name.rfind("step/single", 0) == 0) zvbench::PrintFigure("step_single", r.realTime, r.unit + "/step");
    for (const auto& r : rep.results)
        if (r.name.rfind("snapshot/during_run", 0) == 0) zvbench::PrintFigure("snapshot_during_run", r.realTime, r.unit);
    // Synchronised steps per second over bare steps per second.
    if (!failed && !ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const std::size_t n = ratios.size();
        const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
        std::printf("pair ratios from %.4f to %.4f\n", ratios.front(), ratios.back());
        zvbench::PrintFigure("step_ratio", median, "ratio", ">=0.95");
    }
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
