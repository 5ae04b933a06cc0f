// The run's timeline: what keyframes cost the integration thread, and how
// fast any moment of a long run comes back.
//  - step ratio: the real thread on one processor for the same wall time
//    with the program's keyframes and with none (a reader takes a snapshot
//    20 times a second in both), in rounds whose order turns; the median of
//    the rounds' ratios of steps a second (goal: within 1 %). The windows
//    are short, so they see the keyframes at their closest (every 4096
//    steps), where they cost the most per step.
//  - a run of 10^9 steps of the real thread with the program's keyframes
//    (the earth and the moon, one-second steps), scrubbed now and then while
//    it goes on; then the keyframes' memory, and the scrub time (a replay
//    with RunMomentAt) at random steps and at the worst ones, just before a
//    keyframe: the worst of them (goal 0.05 s);
//  - the run's archive written and read back, its size.
//
//   bench_timeline [--window=SECONDS] [--rounds=N] [--steps=N] [--scrubs=N] [benchmark flags]
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "project/run_archive.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"

namespace {

using Clock = std::chrono::steady_clock;

double gWindow = 0.4;
int gRounds = 31;
std::uint64_t gSteps = 1000000000;
int gScrubs = 400;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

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
        sim->RO[1] = 5514;
        sim->X[2] = 3.844e8L;
        sim->Y[2] = 0;
        sim->Z[2] = 1e6L;
        sim->VX[2] = 0;
        sim->VY[2] = 1022;
        sim->VZ[2] = 10;
        sim->M[2] = 7.342e22L;
        sim->RO[2] = 3344;
        sim->dt = 1;
        sim->ElapsedTime = 0;
    }
}

void StopRun() {
    Sim.StopFlag.RequestStop();
    AwaitRunEnd(60000000000LL);
}

// Steps a second of the real thread for the window, with a snapshot every
// 50 ms; 0 when the run did not start or ended by itself.
double ThreadRate(const KeyframePolicy& policy, double window) {
    PutOrbitInRecord();
    SetRunKeyframePolicy(policy);
    const auto t0 = Clock::now();
    if (!StartSimulation().empty() || !SimulationRunning()) return 0;
    const auto until = t0 + std::chrono::duration<double>(window);
    long double sum = 0;
    for (auto next = t0 + std::chrono::milliseconds(50); next <= until; next += std::chrono::milliseconds(50)) {
        std::this_thread::sleep_until(next);
        SimulationAccess access;
        sum += access->X[1] + access->X[2] + access->ElapsedTime;
    }
    std::this_thread::sleep_until(until);
    StopRun();
    const double seconds = Seconds(Clock::now() - t0);
    benchmark::DoNotOptimize(sum);
    if (!LastRunEndReason().empty()) return 0;
    return static_cast<double>(RunStepCount()) / seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool MeasureStepRatio() {
    cpu_set_t free;
    const bool haveFree = sched_getaffinity(0, sizeof free, &free) == 0;
    const int cpu = sched_getcpu();
    if (haveFree && cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) std::printf("held on processor %d\n", cpu);
    }
    std::vector<double> ratios, with, without;
    bool ok = true;
    for (int round = 0; round < gRounds && ok; ++round) {
        double on, off;
        if (round % 2) {
            on = ThreadRate(KeyframePolicy::Program(), gWindow);
            off = ThreadRate(KeyframePolicy::NoKeyframes(), gWindow);
        } else {
            off = ThreadRate(KeyframePolicy::NoKeyframes(), gWindow);
            on = ThreadRate(KeyframePolicy::Program(), gWindow);
        }
        if (on <= 0 || off <= 0) {
            std::printf("round %d: a run did not start or ended by itself\n", round);
            ok = false;
            break;
        }
        with.push_back(1e9 / on);
        without.push_back(1e9 / off);
        ratios.push_back(on / off);
        std::printf("round %2d: keyframes %.3f ns/step, none %.3f ns/step, ratio %.4f\n", round, with.back(),
                    without.back(), ratios.back());
    }
    if (haveFree) sched_setaffinity(0, sizeof free, &free);
    SetRunKeyframePolicy(KeyframePolicy::Program());
    if (!ok) return false;
    zvbench::PrintFigure("timeline_step_keyframes", *std::min_element(with.begin(), with.end()), "ns/step");
    zvbench::PrintFigure("timeline_step_none", *std::min_element(without.begin(), without.end()), "ns/step");
    std::sort(ratios.begin(), ratios.end());
    zvbench::PrintFigure("timeline_step_ratio_lowest", ratios.front(), "ratio");
    zvbench::PrintFigure("timeline_step_ratio_highest", ratios.back(), "ratio");
    // Steps a second with keyframes over steps a second without.
    zvbench::PrintFigure("timeline_step_ratio", Median(ratios), "ratio", ">=0.99");
    return true;
}

struct Scrub {
    double seconds;
};

// One scrub, timed: the access, the copy of the kept state, the replay.
bool TimedScrub(std::uint64_t step, Scrub* s) {
    const auto t0 = Clock::now();
    const std::optional<TimelineMoment> m = RunMomentAt(step);
    s->seconds = Seconds(Clock::now() - t0);
    if (!m) return false;
    benchmark::DoNotOptimize(m->State.Locals.X1);
    return true;
}

bool MeasureLongRun() {
    PutOrbitInRecord();
    SetRunKeyframePolicy(KeyframePolicy::Program());
    std::mt19937_64 rng(25);
    const auto t0 = Clock::now();
    if (!StartSimulation().empty()) return false;
    double worstDuring = 0;
    int during = 0;
    std::uint64_t steps = 0;
    auto nextScrub = t0;
    while (SimulationRunning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const RunTimelineOverview o = ReadRunTimelineOverview();
        steps = o.LastStep;
        if (steps >= gSteps) break;
        if (Clock::now() >= nextScrub) {
            nextScrub += std::chrono::milliseconds(250);
            Scrub s;
            if (!TimedScrub(rng() % (steps + 1), &s)) return false;
            worstDuring = std::max(worstDuring, s.seconds);
            ++during;
        }
    }
    StopRun();
    const double runSeconds = Seconds(Clock::now() - t0);
    if (!LastRunEndReason().empty()) {
        std::printf("the run ended by itself: %s\n", LastRunEndReason().c_str());
        return false;
    }
    const RunTimelineOverview o = ReadRunTimelineOverview();
    std::printf("run: %llu steps in %.1f s (%.2f ns/step, with %d scrubs meanwhile); %zu keyframes %llu steps apart\n",
                static_cast<unsigned long long>(o.LastStep), runSeconds, runSeconds * 1e9 / double(o.LastStep), during,
                o.Keyframes, static_cast<unsigned long long>(o.Spacing));

    // The last step is the record after STOP, to the bit.
    const std::optional<TimelineMoment> last = RunMomentAt(o.LastStep);
    if (!last || std::memcmp(&last->State.Locals.X2, &SimulationAccess()->X[2], 10) != 0 ||
        std::memcmp(&last->State.Locals.ElapsedTime, &SimulationAccess()->ElapsedTime, 10) != 0) {
        std::printf("the replayed last step is not the record\n");
        return false;
    }

    // Random steps, and the worst ones: the step before a keyframe.
    const RunTimeline copy = CopyRunTimeline();
    std::vector<double> times;
    double worst = 0;
    std::uint64_t worstStep = 0;
    for (int i = 0; i < gScrubs; ++i) {
        std::uint64_t step;
        if (i % 2) {
            const auto keys = copy.Keyframes();
            const std::size_t k = 1 + rng() % (keys.size() - 1);
            step = keys[k].Step - 1;
        } else {
            step = rng() % (o.LastStep + 1);
        }
        Scrub s;
        if (!TimedScrub(step, &s)) return false;
        times.push_back(s.seconds);
        if (s.seconds > worst) {
            worst = s.seconds;
            worstStep = step;
        }
    }
    std::printf("scrubs: %d after the run, the worst %.6f s at step %llu; %d during it, the worst %.6f s\n", gScrubs,
                worst, static_cast<unsigned long long>(worstStep), during, worstDuring);
    zvbench::PrintFigure("timeline_run_steps", static_cast<double>(o.LastStep), "steps");
    zvbench::PrintFigure("timeline_run_step", runSeconds * 1e9 / static_cast<double>(o.LastStep), "ns/step");
    zvbench::PrintFigure("timeline_keyframes_1e9", static_cast<double>(o.Keyframes), "keyframes");
    zvbench::PrintFigure("timeline_keyframe_spacing_1e9", static_cast<double>(o.Spacing), "steps");
    zvbench::PrintFigure("timeline_memory_1e9", static_cast<double>(o.MemoryBytes) / (1 << 20), "MB", "<=64");
    zvbench::PrintFigure("timeline_memory_bound",
                         static_cast<double>(KeyframePolicy::Program().MaxMemoryBytes()) / (1 << 20), "MB", "<=64");
    zvbench::PrintFigure("timeline_scrub_median", Median(times), "s");
    zvbench::PrintFigure("timeline_scrub_worst", worst, "s", "<=0.05");
    zvbench::PrintFigure("timeline_scrub_during_run_worst", worstDuring, "s", "<=0.05");

    // The archive of the run.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zv_bench_" + std::to_string(::getpid()) + ".zva")).string();
    auto t1 = Clock::now();
    const std::string saved = SaveRunArchive(path, copy);
    const double saveSeconds = Seconds(Clock::now() - t1);
    if (!saved.empty()) {
        std::printf("save: %s\n", saved.c_str());
        return false;
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    RunTimeline back;
    t1 = Clock::now();
    const ArchiveRead read = LoadRunArchive(path, &back);
    const double loadSeconds = Seconds(Clock::now() - t1);
    std::filesystem::remove(path);
    if (read.Fault != ArchiveFault::None) {
        std::printf("load: %s\n", read.Reason.c_str());
        return false;
    }
    zvbench::PrintFigure("timeline_archive_1e9", bytes / (1 << 20), "MB");
    zvbench::PrintFigure("timeline_archive_save", saveSeconds, "s");
    zvbench::PrintFigure("timeline_archive_load", loadSeconds, "s");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--window=", 9) == 0)
            gWindow = std::atof(argv[i] + 9);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            gRounds = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--steps=", 8) == 0)
            gSteps = static_cast<std::uint64_t>(std::atof(argv[i] + 8));
        else if (std::strncmp(argv[i], "--scrubs=", 9) == 0)
            gScrubs = std::atoi(argv[i] + 9);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (!(gWindow > 0)) gWindow = 0.4;
    if (gRounds < 1) gRounds = 1;
    if (gScrubs < 2) gScrubs = 2;
    if (gSteps < 100000) gSteps = 100000;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CreateStateArrays();
    PrepareFloatingPoint();
    const bool ratio = MeasureStepRatio();
    const bool run = MeasureLongRun();
    benchmark::Shutdown();
    return ratio && run ? 0 : 1;
}
