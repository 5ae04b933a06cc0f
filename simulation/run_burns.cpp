// The burns scheduled on the window program's runs: one watch, the thread's
// between two parks during a run and the user-interface side's otherwise
// (inside a SimulationAccess or outside a run), as the record is.
#include "simulation/run_burns.h"

#include <cmath>
#include <deque>

#include "simulation/burn_watch.h"
#include "simulation/record_bodies.h"
#include "simulation/run_burns_hooks.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "simulation/timeline_hooks.h"

namespace {

constexpr const char* kEndBurnRefused =
    "A scheduled burn could not be applied where its moment came (the orbit has no frame there); the run "
    "ended after that step.";

struct RunBurns {
    BurnWatch Watch;  // the burns still to come, in their order
    std::uint64_t NextId = 1;
    std::deque<BurnCame> Came;  // the last kBurnsCameKept
};

// Never destroyed, as the record: a run still stepping at exit may apply one.
union NeverDestroyed {
    RunBurns burns;
    NeverDestroyed() : burns() {}
    ~NeverDestroyed() {}
};
NeverDestroyed gStore;
RunBurns& gBurns = gStore.burns;

void Keep(BurnCame c) {
    if (gBurns.Came.size() == kBurnsCameKept) gBurns.Came.pop_front();
    gBurns.Came.push_back(std::move(c));
}

// The record's bodies and masses as a run would step them (the preview's
// and the planners' start).
struct RecordNow {
    SimLocals Bodies;
    long double M1 = 0, M2 = 0;
};
RecordNow ReadRecord(const SimulationRecord& record) {
    RecordNow r;
    LoadBodies(r.Bodies, record);
    r.Bodies.dt = record.dt;
    r.M1 = record.M[1];
    r.M2 = record.M[2];
    return r;
}

std::string Refusal(const BurnSpec& b) {
    if (b.Body != 1 && b.Body != 2) return "A burn is made by body 1 or body 2.";
    if (!std::isfinite(b.Dv.Prograde) || !std::isfinite(b.Dv.Normal) || !std::isfinite(b.Dv.Radial))
        return "The burn's prograde, normal and radial parts must be finite numbers (m/s).";
    if (b.At == BurnMoment::AtTime && !std::isfinite(b.Time)) return "The burn's time must be a finite number (s).";
    return "";
}

bool RecordHoldsBodies() { return Sim.BodyCount >= 2 && BodyArraysHold(2); }

// In an open access (or outside a run): the burn scheduled, or at now applied.
BurnScheduled ScheduleInAccess(SimulationRecord& record, const BurnSpec& b, std::uint64_t after) {
    BurnScheduled r;
    if (!RecordHoldsBodies()) {
        r.Why = "The simulation state has not been created.";
        return r;
    }
    r.Why = Refusal(b);
    if (!r.Why.empty()) return r;
    SimLocals s;
    LoadBodies(s, record);
    s.dt = record.dt;
    const OrbitFrame f = OrbitFrameOf(s, b.Body);
    if (!f.Defined) {
        r.Why = f.Why;
        return r;
    }
    r.Id = gBurns.NextId++;
    if (b.At != BurnMoment::Now || after != 0) {
        gBurns.Watch.Add(r.Id, b, after);
        return r;
    }
    const AppliedBurn a = ApplyBurn(s, b);
    r.AppliedNow = true;
    r.DeltaV = a.DeltaV;
    StoreBodies(s, record);
    const bool running = SimulationRunning();
    if (running) TagRunChange(TimelineEventKind::Burn);
    // During a run the count is that of the park: the burn comes before the next step.
    Keep({r.Id, b, running, running ? RunStepCount() : 0, s.ElapsedTime, true, a.DeltaV, "", s});
    return r;
}

}  // namespace

// ---- the thread's side (run_burns_hooks.h)

void BurnsRunStarts(const SimLocals& s) { gBurns.Watch.Arm(s); }

StepsDone StepsWatchingBurns(SimLocals& s, std::uint64_t most, const std::atomic<std::uint32_t>& control) {
    if (gBurns.Watch.Empty()) return RunSteps(s, most, control);
    const WatchedSteps w = gBurns.Watch.Step(s, most, control);
    return {w.Steps, w.End};
}

const char* ApplyReachedBurns(SimLocals& s, std::uint64_t steps) {
    if (!gBurns.Watch.AnyDue()) return nullptr;
    const bool all = gBurns.Watch.ApplyDue(s, [&](const WaitingBurn& b, const AppliedBurn& a) {
        Keep({b.Id, b.Spec, true, steps, s.ElapsedTime, a.Applied, a.DeltaV, a.Why, s});
        if (a.Applied) TimelineBurnApplied(steps, s);
    });
    return all ? nullptr : kEndBurnRefused;
}

void BurnsParked(const SimLocals& s) { gBurns.Watch.Arm(s); }

// ---- the user-interface side (run_burns.h)

BurnScheduled ScheduleBurn(const BurnSpec& b) {
    SimulationAccess access;
    return ScheduleInAccess(*access, b, 0);
}

HohmannScheduled ScheduleHohmann(long double radius, int body, BurnMoment first, long double firstTime) {
    HohmannScheduled h;
    SimulationAccess access;
    if (!RecordHoldsBodies()) {
        h.Why = "The simulation state has not been created.";
        return h;
    }
    const RecordNow now = ReadRecord(*access);
    h.Plan = PlanHohmann(now.Bodies, now.M1, now.M2, radius, body, first, firstTime);
    if (!h.Plan.Defined) {
        h.Why = h.Plan.Why;
        return h;
    }
    h.First = ScheduleInAccess(*access, h.Plan.First, 0);
    if (!h.First.Why.empty()) {
        h.Why = h.First.Why;
        return h;
    }
    // After a first at now the second is watched from the state it left.
    h.Second = ScheduleInAccess(*access, h.Plan.Second, h.First.AppliedNow ? 0 : h.First.Id);
    if (!h.Second.Why.empty()) h.Why = h.Second.Why;
    return h;
}

CirculariseScheduled ScheduleCircularise(BurnMoment apsis, int body) {
    CirculariseScheduled c;
    SimulationAccess access;
    if (!RecordHoldsBodies()) {
        c.Why = "The simulation state has not been created.";
        return c;
    }
    const RecordNow now = ReadRecord(*access);
    c.Plan = PlanCircularise(now.Bodies, now.M1, now.M2, apsis, body);
    if (!c.Plan.Defined) {
        c.Why = c.Plan.Why;
        return c;
    }
    c.Burn = ScheduleInAccess(*access, c.Plan.Burn, 0);
    c.Why = c.Burn.Why;
    return c;
}

std::vector<PendingBurn> PendingBurns() {
    SimulationAccess access;
    std::vector<PendingBurn> r;
    for (const WaitingBurn& b : gBurns.Watch.Waiting()) r.push_back({b.Id, b.Spec, b.After});
    return r;
}

std::size_t RemoveBurn(std::uint64_t id) {
    SimulationAccess access;
    return gBurns.Watch.Remove(id);
}

void RemoveAllBurns() {
    SimulationAccess access;
    gBurns.Watch.Clear();
}

std::vector<BurnCame> BurnsCame() {
    SimulationAccess access;
    return {gBurns.Came.begin(), gBurns.Came.end()};
}

std::optional<BurnCame> LastBurnCame() {
    SimulationAccess access;
    if (gBurns.Came.empty()) return std::nullopt;
    return gBurns.Came.back();
}
