// Shared by the timeline and run archive tests: a run recorded into a
// RunTimeline as the integration thread and zorvant-batch record one
// (RunSteps up to the next keyframe, Reached, Change), next to its states
// made the plain way (SimulationStep one step at a time, the same changes
// at the same steps), which any replay must give to the bit.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sim_test_util.h"
#include "simulation/kernel.h"
#include "simulation/timeline.h"

struct TimelineChange {
    std::uint64_t step;  // after this many steps
    TimelineEventKind kind;
    std::function<void(TimelineState&)> apply;
};

struct RecordedRun {
    RunTimeline timeline;
    std::vector<TimelineState> direct;  // direct[k]: the state after k steps, every change at k made
};

// The earth and the moon, 60-second steps: a real orbit, so that a wrong
// step or a lost change shows in every later bit.
inline TimelineState EarthAndMoon(long double dt = 60) {
    TimelineState t;
    SimLocals& s = t.Locals;
    s.VY1 = -12.5L;
    s.X2 = 3.844e8L;
    s.Z2 = 1e6L;
    s.VY2 = 1022;
    s.VZ2 = 3;
    t.M1 = 5.972e24L;
    t.M2 = 7.342e22L;
    t.RO1 = 5514;
    t.RO2 = 3344;
    const ForceCoefficients k = ComputeForceCoefficients(t.M1, t.M2);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.dt = dt;
    return t;
}

// changes sorted by step, none after `steps`.
inline RecordedRun RecordRun(const KeyframePolicy& policy, const TimelineState& start, std::uint64_t steps,
                             const std::vector<TimelineChange>& changes) {
    PrepareFloatingPoint();
    RecordedRun r{RunTimeline(policy), {}};
    const std::atomic<std::uint32_t> idle{0};

    // The recorder, driven as a run loop drives it.
    r.timeline.Begin(start);
    SimLocals s = start.Locals;
    std::uint64_t n = 0;
    std::size_t next = 0;
    for (;;) {
        while (next < changes.size() && changes[next].step == n) {
            TimelineState t = r.timeline.StateWith(s);
            changes[next].apply(t);
            s = t.Locals;
            r.timeline.Change(n, t, changes[next].kind);
            ++next;
        }
        if (n == steps) break;
        std::uint64_t ask = std::min(r.timeline.StepsToNextKeyframe(n), steps - n);
        if (next < changes.size()) ask = std::min(ask, changes[next].step - n);
        const StepsDone done = RunSteps(s, ask, idle);
        n += done.steps;
        r.timeline.Reached(n, s);
        if (done.end == StepsEnd::Unusable) break;
    }

    // The plain way.
    r.direct.reserve(steps + 1);
    TimelineState t = start;
    next = 0;
    for (std::uint64_t k = 0;; ++k) {
        while (next < changes.size() && changes[next].step == k) changes[next++].apply(t);
        r.direct.push_back(t);
        if (k == steps || !SimulationStep(t.Locals)) break;
    }
    return r;
}

// Random changes of every kind at random steps in [0, steps], a few of them
// at one step.
inline std::vector<TimelineChange> RandomChanges(std::mt19937_64& rng, std::uint64_t steps, int count,
                                                 const TimelineState& start) {
    std::uniform_int_distribution<std::uint64_t> at(0, steps);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<TimelineChange> c;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t step = (i > 0 && rng() % 5 == 0) ? c.back().step : at(rng);
        const long double dv = static_cast<long double>(u(rng));
        switch (rng() % 5) {
        case 0:
            c.push_back({step, TimelineEventKind::Impulse, [dv](TimelineState& t) {
                             t.Locals.VX2 += dv;
                             t.Locals.VZ1 -= dv / 64;
                         }});
            break;
        case 1:
            c.push_back({step, TimelineEventKind::Clock, [](TimelineState& t) { t.Locals.ElapsedTime = 0; }});
            break;
        case 2:
            c.push_back({step, TimelineEventKind::Reset, [start](TimelineState& t) {
                             const SimLocals k = t.Locals;  // coefficients, dt and clock stay
                             t = start;
                             t.Locals.K1 = k.K1;
                             t.Locals.K2 = k.K2;
                             t.Locals.dt = k.dt;
                             t.Locals.ElapsedTime = k.ElapsedTime;
                         }});
            break;
        case 3:
            c.push_back({step, TimelineEventKind::Edit, [dv](TimelineState& t) {
                             t.M1 *= 2;
                             t.RO2 += dv;
                         }});
            break;
        default:
            c.push_back({step, TimelineEventKind::Burn, [dv](TimelineState& t) { t.Locals.VY2 *= 1 + dv / 1000; }});
        }
    }
    std::stable_sort(c.begin(), c.end(),
                     [](const TimelineChange& a, const TimelineChange& b) { return a.step < b.step; });
    return c;
}

// The first of the twenty values where two states differ, or "".
inline std::string StateDifference(const TimelineState& got, const TimelineState& want) {
    static const char* names[20] = {"X1",  "Y1",  "Z1", "VX1", "VY1", "VZ1",         "X2", "Y2", "Z2",  "VX2",
                                    "VY2", "VZ2", "K1", "K2",  "dt",  "ElapsedTime", "M1", "M2", "RO1", "RO2"};
    const auto a = Fields(got.Locals), b = Fields(want.Locals);
    const long double ga[20] = {a[0],  a[1],  a[2],  a[3],  a[4],  a[5],  a[6],   a[7],   a[8],    a[9],
                                a[10], a[11], a[12], a[13], a[14], a[15], got.M1, got.M2, got.RO1, got.RO2};
    const long double wa[20] = {b[0],  b[1],  b[2],  b[3],  b[4],  b[5],  b[6],    b[7],    b[8],     b[9],
                                b[10], b[11], b[12], b[13], b[14], b[15], want.M1, want.M2, want.RO1, want.RO2};
    for (int i = 0; i < 20; ++i)
        if (!SameBits(ga[i], wa[i])) return std::string(names[i]) + ": " + Hex(ga[i]) + ", expected " + Hex(wa[i]);
    return "";
}
