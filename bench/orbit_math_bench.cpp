// The cost of the exact orbit and of the burn tests, on the orbits they are
// hardest on. Each ExactAfter benchmark asks one orbit for 1024 times spread
// over many periods (or far out on an open orbit), in turn, so no answer is
// reused; PhaseOffset likewise, for a body a little off its exact place.
//
// What a frame of the window program would take: the ghost marker and the
// position error need one ExactAfter, the phase error one PhaseOffset. The
// figure exact_orbit_frame_budget is the slowest orbit's sum of the two as a
// fraction of the frame budget (50 ms, the frame tick at 20 ticks a second,
// as in frame_tick_bench), goal below 0.01.
//
// Also informative: ConicPoints for a 256-point ghost (once per start state),
// PreviewBurn (once per typed change) and what the burn test adds to each
// step while a burn is pending.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "simulation/exact_orbit.h"
#include "simulation/manoeuvre.h"
#include "simulation/step.h"

namespace {

using simvec::Vec;

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kSun = 1.989e30L, kEarth = 5.972e24L, kAU = 1.496e11L;
constexpr double kFrameBudgetNs = 50e6;

SimLocals Pair(long double m1, long double m2, Vec r, Vec v) {
    const long double w1 = m1 / (m1 + m2), w2 = m2 / (m1 + m2);
    SimLocals s;
    s.X1 = -w2 * r.x, s.Y1 = -w2 * r.y, s.Z1 = -w2 * r.z;
    s.X2 = w1 * r.x, s.Y2 = w1 * r.y, s.Z2 = w1 * r.z;
    s.VX1 = -w2 * v.x, s.VY1 = -w2 * v.y, s.VZ1 = -w2 * v.z;
    s.VX2 = w1 * v.x, s.VY2 = w1 * v.y, s.VZ2 = w1 * v.z;
    const ForceCoefficients k = ComputeForceCoefficients(m1, m2);
    s.K1 = k.K1, s.K2 = k.K2;
    s.dt = 3600;
    return s;
}

struct Case {
    const char* name;
    SimLocals s;
    long double span;  // the times asked run from -span/8 to span
};

std::vector<Case> Cases() {
    const long double mu = kGravity * (kSun + kEarth), vc = sqrtl(mu / kAU);
    const long double year = 2 * kPi * sqrtl(kAU * kAU * kAU / mu);
    // Speeds at periapsis q for eccentricity e: sqrt(mu (1 + e) / q).
    auto peri = [&](long double q, long double e) { return sqrtl(mu * (1 + e) / q); };
    return {
        {"circle", Pair(kSun, kEarth, {kAU, 0, 0}, {0, vc, 0.3L * vc}), 100 * year},
        {"comet_e0.9", Pair(kSun, kEarth, {0.1L * kAU, 0, 0}, {0, peri(0.1L * kAU, 0.9L), 0}), 30 * year},
        {"e0.999999", Pair(kSun, kEarth, {1e-6L * kAU, 0, 0}, {0, peri(1e-6L * kAU, 0.999999L), 0}), 10 * year},
        {"parabola", Pair(kSun, kEarth, {kAU, 0, 0}, {0, peri(kAU, 1), 0}), 100 * year},
        {"flyby_e1.25", Pair(kSun, kEarth, {0.25L * kAU, 0, 0}, {0, peri(0.25L * kAU, 1.25L), 0}), 10 * year},
        {"hyperbola_e1e4", Pair(kSun, kEarth, {1e9L, 0, 0}, {0, peri(1e9L, 1e4L), 0}), 10 * year},
        {"radial_fall", Pair(kSun, kEarth, {kAU, 0, 0}, {0, 0, 0}), 0.17L * year},
    };
}

std::vector<long double> Times(const Case& c) {
    std::vector<long double> t(1024);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = c.span * (static_cast<long double>((i * 389) % t.size()) / t.size() * 1.125L - 0.125L);
    return t;
}

void BM_ExactAfter(benchmark::State& state, const Case& c) {
    const ExactOrbit o = PrepareExactOrbit(c.s, kSun, kEarth);
    const std::vector<long double> times = Times(c);
    size_t i = 0, failed = 0;
    for (auto _ : state) {
        const ExactState e = ExactAfter(o, times[i++ % times.size()]);
        failed += e.Fault != ExactFault::None && e.Fault != ExactFault::Collision;
        benchmark::DoNotOptimize(e);
    }
    if (failed) state.SkipWithError("an exact state failed");
}

void BM_PhaseOffset(benchmark::State& state, const Case& c) {
    const ExactOrbit o = PrepareExactOrbit(c.s, kSun, kEarth);
    const std::vector<long double> times = Times(c);
    // The simulated body: the exact one a little ahead and a little off.
    std::vector<SimLocals> sims;
    for (long double t : times) {
        SimLocals s = c.s;
        const ExactState e = ExactAfter(o, t + 60);
        if (e.Fault == ExactFault::None) {
            PutBodies(s, e.Bodies);
            s.X2 += 1000;
        }
        sims.push_back(s);
    }
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % times.size();
        benchmark::DoNotOptimize(PhaseOffset(o, times[k], sims[k]));
    }
}

void BM_ConicPoints(benchmark::State& state, const Case& c) {
    const ExactOrbit o = PrepareExactOrbit(c.s, kSun, kEarth);
    for (auto _ : state) benchmark::DoNotOptimize(ConicPoints(o, 256, 50 * kAU));
}

void BM_PreviewBurn(benchmark::State& state, BurnMoment at) {
    const Case c = Cases()[0];  // the inclined circle: it has nodes
    BurnSpec b;
    b.At = at;
    b.Dv = {150, 40, -20};
    if (!PreviewBurn(c.s, kSun, kEarth, b).Defined) state.SkipWithError("no preview");
    for (auto _ : state) benchmark::DoNotOptimize(PreviewBurn(c.s, kSun, kEarth, b));
}

// The step loop over an orbit with no moment reached in it: plain, with
// MomentReached on the states around each step, and keeping the last sign
// from step to step (MomentSign of the new state and MomentCrossed), as the
// integration thread can. The differences are what a pending burn costs.
enum class Watch { None, States, KeptSign };
void BM_Steps(benchmark::State& state, Watch watch) {
    SimLocals s = Cases()[0].s;
    s.dt = 1;
    BurnSpec b;
    b.At = BurnMoment::DescendingNode;
    PrepareFloatingPoint();
    long long fired = 0;
    int sign = MomentSign(b, s);
    for (auto _ : state) {
        for (int i = 0; i < 4096; ++i) {
            if (watch == Watch::States) {
                const SimLocals before = s;
                SimulationStep(s);
                fired += MomentReached(b, before, s);
            } else if (watch == Watch::KeptSign) {
                SimulationStep(s);
                const int now = MomentSign(b, s);
                fired += MomentCrossed(b.At, sign, now, false);
                sign = now;
            } else {
                SimulationStep(s);
            }
        }
        benchmark::DoNotOptimize(s);
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * 4096);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Case> cases = Cases();
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((std::string("exact_after/") + c.name).c_str(), BM_ExactAfter, c);
        benchmark::RegisterBenchmark((std::string("phase_offset/") + c.name).c_str(), BM_PhaseOffset, c);
    }
    benchmark::RegisterBenchmark("conic_points_256/comet_e0.9", BM_ConicPoints, cases[1]);
    benchmark::RegisterBenchmark("conic_points_256/hyperbola_e1e4", BM_ConicPoints, cases[5]);
    benchmark::RegisterBenchmark("preview_burn/now", BM_PreviewBurn, BurnMoment::Now);
    benchmark::RegisterBenchmark("preview_burn/ascending_node", BM_PreviewBurn, BurnMoment::AscendingNode);
    benchmark::RegisterBenchmark("steps_4096/plain", BM_Steps, Watch::None);
    benchmark::RegisterBenchmark("steps_4096/with_burn_test", BM_Steps, Watch::States);
    benchmark::RegisterBenchmark("steps_4096/with_kept_sign", BM_Steps, Watch::KeptSign);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zvbench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeFigures();

    // Best run of each, in ns.
    std::map<std::string, double> ns;
    for (const auto& r : reporter.results) {
        const double scale = r.unit == "us" ? 1e3 : r.unit == "ms" ? 1e6 : r.unit == "s" ? 1e9 : 1;
        const double v = r.realTime * scale;
        auto it = ns.find(r.name);
        if (it == ns.end() || v < it->second) ns[r.name] = v;
    }
    double worst = 0;
    std::string worstName;
    for (const Case& c : cases) {
        const auto a = ns.find(std::string("exact_after/") + c.name),
                   p = ns.find(std::string("phase_offset/") + c.name);
        if (a == ns.end() || p == ns.end()) continue;
        if (a->second + p->second > worst) worst = a->second + p->second, worstName = c.name;
    }
    if (!worstName.empty()) {
        std::printf("a frame's exact position and phase error: at most %.0f ns (%s)\n", worst, worstName.c_str());
        zvbench::PrintFigure("exact_orbit_frame_budget", worst / kFrameBudgetNs, "budget", "<0.01");
    }
    const auto plain = ns.find("steps_4096/plain");
    for (const char* name : {"with_burn_test", "with_kept_sign"}) {
        const auto watched = ns.find(std::string("steps_4096/") + name);
        if (plain != ns.end() && watched != ns.end())
            zvbench::PrintFigure(std::string("burn_test_per_step_") + (name + 5),
                                 (watched->second - plain->second) / 4096, "ns");
    }
    benchmark::Shutdown();
    return 0;
}
