// What a batch run costs beyond its steps: the same orbit and step count
// through the bare step loop and through the batch run with its checks and
// the default CSV sampling (about 1000 rows) written to a file. On one
// processor the two run in pairs, back to back, in alternating order, and
// the ratio is the median of the pairs' ratios: on a machine shared with
// other work the speed changes from one second to the next, the two runs of
// a pair see nearly the same machine, and the median drops the pairs that
// did not (best-of figures swing by 10% either way here). The best ns/step of
// each is printed as well. Also the cost of one CSV row, from a run that
// writes a row every step, and of a step while a burn waits for its moment
// (a time, a node, an apsis).
//
//   bench_batch [--steps=N] [--pairs=N] [--no-pin] [benchmark flags]
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/options.h"
#include "bench/figures.h"

namespace {

using Clock = std::chrono::steady_clock;

long long gSteps = 5000000;  // about half a second a run here
int gPairs = 20;
bool gPin = true;

// The Sun and the Earth on a circular orbit, hour steps, as a project holds them.
BatchStart SunEarth() {
    ProjectValues p;
    p.dt = 3600;
    p.Body[1] = {-449174.7L, 0, 0, 0, -0.08943837L, 0, 1.989e30L, 1408};
    p.Body[2] = {149599600000.0L, 0, 0, 0, 29787.83L, 0, 5.972e24L, 5510};
    return StartFromProject(p, std::nullopt);
}

std::string CsvPath() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zv-bench-batch-" + std::to_string(::getpid()) + ".csv";
}

struct Measured {
    double steps = 0, seconds = 0;
    double NsPerStep() const { return steps > 0 ? seconds * 1e9 / steps : 0; }
};

[[gnu::noinline]] Measured RunBare(long long steps) {
    SimLocals s = SunEarth().Locals;
    PrepareFloatingPoint();
    const auto t0 = Clock::now();
    long long n = 0;
    for (; n < steps; ++n)
        if (!SimulationStep(s)) [[unlikely]]
            break;
    Measured m{double(n), std::chrono::duration<double>(Clock::now() - t0).count()};
    SimLocals kept = s;
    benchmark::DoNotOptimize(kept);
    if (n != steps) m.steps = 0;
    return m;
}

// The batch run as the command makes it, with its CSV. The time is the run's
// own (the step loop with its checks and rows, as the tool reports its steps
// per second); opening the file and the final flush to disk and rename come
// once per run whatever its length, and are kept apart in *commitSeconds.
Measured RunBatch(long long steps, long long every, long long* rows, double* commitSeconds = nullptr) {
    const BatchStart start = SunEarth();
    const std::string path = CsvPath();
    const auto t0 = Clock::now();
    CsvOutput csv;
    if (!csv.Open(path).empty()) return {};
    csv.Header(EnergyKind::Total);
    RunSettings settings;
    settings.Steps = steps;
    settings.Every = every;
    const RunReport r = Integrate(start, settings, &csv);
    const auto t1 = Clock::now();
    const bool written = csv.Commit().empty();
    const double once = std::chrono::duration<double>(Clock::now() - t1).count() +
                        (std::chrono::duration<double>(t1 - t0).count() - r.Seconds);
    Measured m{double(r.StepsDone), r.Seconds};
    std::remove(path.c_str());
    if (rows) *rows = r.Rows;
    if (commitSeconds) *commitSeconds = once;
    if (!written || r.End != RunEnd::Complete) m.steps = 0;
    return m;
}

// A row every step: nearly all of the time beyond the bare steps is rows.
void BM_EveryStep(benchmark::State& state) {
    const long long steps = 1000000;
    Measured m, bare;
    for (auto _ : state) {
        m = RunBatch(steps, 1, nullptr);
        state.SetIterationTime(m.seconds);
    }
    bare = RunBare(steps);
    if (m.steps == 0 || bare.steps == 0) state.SkipWithError("the run failed");
    state.counters["ns_per_row"] = m.NsPerStep() - bare.NsPerStep();
}
BENCHMARK(BM_EveryStep)->Name("batch/every_step")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The step loop while a burn waits for its moment, which it never reaches
// here (a millisecond a step, far from any apsis or node): each step then
// also tests the moment from the new state's sign and the last one.
void BM_PendingBurn(benchmark::State& state, BurnMoment at) {
    BatchStart start = SunEarth();
    start.Locals.dt = 1e-3L;
    const long long steps = 5000000;
    RunSettings settings;
    settings.Steps = steps;
    settings.Every = steps;
    BurnSpec b;
    b.At = at;
    b.Time = 1e30L;
    b.Dv.Prograde = 1;
    settings.Burns = {b};
    RunReport r;
    for (auto _ : state) {
        r = Integrate(start, settings, nullptr);
        state.SetIterationTime(r.Seconds);
    }
    if (r.StepsDone != steps || !r.Burns.empty()) state.SkipWithError("the run failed or the burn came");
    state.counters["ns_per_step"] = r.Seconds * 1e9 / double(steps);
}
BENCHMARK_CAPTURE(BM_PendingBurn, time, BurnMoment::AtTime)
    ->Name("batch/pending_burn_time")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PendingBurn, node, BurnMoment::AscendingNode)
    ->Name("batch/pending_burn_node")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PendingBurn, apsis, BurnMoment::Apoapsis)
    ->Name("batch/pending_burn_apsis")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

double Best(const zvbench::FigureReporter& rep, const std::string& name, const char* counter) {
    double best = 0;
    for (const auto& r : rep.results) {
        if (r.name.compare(0, name.size(), name) != 0) continue;
        const auto it = r.counters.find(counter);
        if (it == r.counters.end() || it->second.value <= 0) continue;
        if (best == 0 || it->second.value < best) best = it->second.value;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps=", 8) == 0)
            gSteps = std::atoll(argv[i] + 8);
        else if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            gPairs = std::atoi(argv[i] + 8);
        else if (std::strcmp(argv[i], "--no-pin") == 0)
            gPin = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (gSteps < 1000) gSteps = 1000;
    if (gPairs < 1) gPairs = 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (gPin) {
        const int cpu = sched_getcpu();
        cpu_set_t set;
        CPU_ZERO(&set);
        if (cpu >= 0) CPU_SET(cpu, &set);
        if (cpu >= 0 && sched_setaffinity(0, sizeof set, &set) == 0)
            std::printf("held on processor %d\n", cpu);
        else
            std::printf("could not hold the process on one processor; the ratio may be noisier\n");
    }

    std::vector<double> ratios;
    double bestBare = 0, bestRun = 0, commit = 0, bestCommit = 0;
    long long rows = 0;
    for (int pair = 0; pair < gPairs; ++pair) {
        Measured bare, run;
        if (pair % 2 == 0) {
            bare = RunBare(gSteps);
            run = RunBatch(gSteps, DefaultEvery(gSteps), &rows, &commit);
        } else {
            run = RunBatch(gSteps, DefaultEvery(gSteps), &rows, &commit);
            bare = RunBare(gSteps);
        }
        if (bare.steps == 0 || run.steps == 0) {
            std::printf("a run failed\n");
            return 1;
        }
        std::printf("pair %2d: bare %.2f ns/step, batch %.2f ns/step (%lld rows; open and commit %.1f ms)\n", pair,
                    bare.NsPerStep(), run.NsPerStep(), rows, commit * 1e3);
        ratios.push_back(bare.NsPerStep() / run.NsPerStep());
        if (bestBare == 0 || bare.NsPerStep() < bestBare) bestBare = bare.NsPerStep();
        if (bestRun == 0 || run.NsPerStep() < bestRun) bestRun = run.NsPerStep();
        if (bestCommit == 0 || commit < bestCommit) bestCommit = commit;
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;

    zvbench::FigureReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep, "^batch/(every_step|pending_burn_)");
    const double row = Best(rep, "batch/every_step/", "ns_per_row");

    zvbench::PrintFigure("batch_bare", bestBare, "ns/step");
    zvbench::PrintFigure("batch_run", bestRun, "ns/step");
    if (row > 0) zvbench::PrintFigure("batch_csv_row", row, "ns/row");
    zvbench::PrintFigure("batch_csv_open_commit", bestCommit * 1e3, "ms");
    for (const char* moment : {"time", "node", "apsis"}) {
        const std::string name = std::string("batch/pending_burn_") + moment;
        if (const double ns = Best(rep, name, "ns_per_step"); ns > 0)
            zvbench::PrintFigure("batch_pending_burn_" + std::string(moment), ns, "ns/step");
    }
    // Batch steps per second over bare steps per second, default sampling.
    zvbench::PrintFigure("batch_step_ratio", median, "ratio", ">=0.95");
    benchmark::Shutdown();
    return 0;
}
