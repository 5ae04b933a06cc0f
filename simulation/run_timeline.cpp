// The run's timeline: kept by the integration thread between two parks,
// read by the user-interface side inside a SimulationAccess (or outside a
// run), so the two never touch it at once.
#include "simulation/run_timeline.h"

#include <cstring>

#include "simulation/simulation.h"
#include "simulation/testing.h"
#include "simulation/timeline_hooks.h"

namespace {

// Never destroyed, as the record: a run still stepping at exit keeps
// writing into a timeline that exists.
union NeverDestroyed {
    RunTimeline timeline;
    NeverDestroyed() : timeline() {}
    ~NeverDestroyed() {}
};
NeverDestroyed gStore;
RunTimeline& gTimeline = gStore.timeline;

// The user-interface side's: the policy of the next START, and the step a
// go-on continues from.
KeyframePolicy gPolicy = KeyframePolicy::Program();
std::uint64_t gGoOnStep = 0;
// The timeline step of the run's step 0; written by START before the thread
// exists.
std::uint64_t gBase = 0;
// The kind the access in progress gave its change; 0 for none. Written
// inside a SimulationAccess, read and cleared by the thread while it takes
// the record back.
std::uint8_t gTag = 0;

constexpr const char* kRunning = "A run is already in progress.";

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// A value of body b in one of the record's arrays; 0 when the array was
// never sized (a run needs only the bodies' own arrays).
long double Of(const std::vector<long double>& v, int b) { return static_cast<std::size_t>(b) < v.size() ? v[b] : 0; }

TimelineState StateFromRecord(const SimulationRecord& r, const SimLocals& s) {
    TimelineState t;
    t.Locals = s;
    t.M1 = Of(r.M, 1);
    t.M2 = Of(r.M, 2);
    t.RO1 = Of(r.RO, 1);
    t.RO2 = Of(r.RO, 2);
    return t;
}

bool IsInitialCopy(const SimulationRecord& r, const TimelineState& t) {
    const SimLocals& s = t.Locals;
    const long double now[] = {s.X1, s.Y1,  s.Z1,  s.VX1, s.VY1, s.VZ1, s.X2,  s.Y2,
                               s.Z2, s.VX2, s.VY2, s.VZ2, t.M1,  t.M2,  t.RO1, t.RO2};
    const long double copy[] = {Of(r.X0, 1), Of(r.Y0, 1), Of(r.Z0, 1),  Of(r.VX0, 1), Of(r.VY0, 1), Of(r.VZ0, 1),
                                Of(r.X0, 2), Of(r.Y0, 2), Of(r.Z0, 2),  Of(r.VX0, 2), Of(r.VY0, 2), Of(r.VZ0, 2),
                                Of(r.M0, 1), Of(r.M0, 2), Of(r.RO0, 1), Of(r.RO0, 2)};
    for (std::size_t i = 0; i < std::size(now); ++i)
        if (!SameBits(now[i], copy[i])) return false;
    return true;
}

// What a change was, from what it changed.
TimelineEventKind KindOf(const SimulationRecord& r, const TimelineState& was, const TimelineState& now) {
    const SimLocals &a = was.Locals, &b = now.Locals;
    const bool moved = !SameBits(a.X1, b.X1) || !SameBits(a.Y1, b.Y1) || !SameBits(a.Z1, b.Z1) ||
                       !SameBits(a.X2, b.X2) || !SameBits(a.Y2, b.Y2) || !SameBits(a.Z2, b.Z2);
    const bool sped = !SameBits(a.VX1, b.VX1) || !SameBits(a.VY1, b.VY1) || !SameBits(a.VZ1, b.VZ1) ||
                      !SameBits(a.VX2, b.VX2) || !SameBits(a.VY2, b.VY2) || !SameBits(a.VZ2, b.VZ2);
    const bool clock = !SameBits(a.ElapsedTime, b.ElapsedTime);
    const bool shown = !SameBits(was.M1, now.M1) || !SameBits(was.M2, now.M2) || !SameBits(was.RO1, now.RO1) ||
                       !SameBits(was.RO2, now.RO2);
    if (!moved && !sped && !shown && clock) return TimelineEventKind::Clock;
    if (!moved && sped && !shown && !clock) return TimelineEventKind::Impulse;
    if (IsInitialCopy(r, now)) return TimelineEventKind::Reset;
    return TimelineEventKind::Edit;
}

}  // namespace

// ---- the thread's side (timeline_hooks.h)

void TimelineRunStarts(const SimulationRecord& record, const SimLocals& start, bool goingOn) {
    gTag = 0;
    if (goingOn) {
        gTimeline.TruncateAfter(gGoOnStep);
        gBase = gGoOnStep;
        return;
    }
    gTimeline = RunTimeline(gPolicy);
    gTimeline.Begin(StateFromRecord(record, start));
    gBase = 0;
}

std::uint64_t TimelineStepsToNextKeyframe(std::uint64_t steps) { return gTimeline.StepsToNextKeyframe(gBase + steps); }

void TimelineReached(std::uint64_t steps, const SimLocals& s) { gTimeline.Reached(gBase + steps, s); }

void TimelineParked(const SimulationRecord& record, const SimLocals& before, const SimLocals& after,
                    std::uint64_t steps) {
    const TimelineState was = gTimeline.StateWith(before);
    const TimelineState now = StateFromRecord(record, after);
    if (!SameState(was, now)) {
        const TimelineEventKind kind =
            KnownEventKind(gTag) ? static_cast<TimelineEventKind>(gTag) : KindOf(record, was, now);
        gTimeline.Change(gBase + steps, now, kind);
    }
    gTag = 0;
}

void TimelineBurnApplied(std::uint64_t steps, const SimLocals& s) {
    gTimeline.Change(gBase + steps, gTimeline.StateWith(s), TimelineEventKind::Burn);
}

// ---- the user-interface side (run_timeline.h)

bool SetRunKeyframePolicy(const KeyframePolicy& policy) {
    if (!policy.Valid()) return false;
    gPolicy = policy;
    return true;
}

KeyframePolicy RunKeyframePolicy() { return gPolicy; }

void TagRunChange(TimelineEventKind kind) { gTag = static_cast<std::uint8_t>(kind); }

RunTimelineOverview ReadRunTimelineOverview(bool withMarks) {
    RunTimelineOverview o;
    SimulationAccess access;  // during a run, the timeline as of one park
    o.Exists = !gTimeline.Empty();
    o.Running = SimulationRunning();
    o.FirstStep = gTimeline.FirstStep();
    o.LastStep = gTimeline.LastStep();
    o.Spacing = gTimeline.Spacing();
    o.Keyframes = gTimeline.Keyframes().size();
    o.MemoryBytes = gTimeline.MemoryBytes();
    o.EventCount = gTimeline.Events().size();
    if (!withMarks) return o;
    o.Marks.reserve(gTimeline.Events().size());
    for (const TimelineEvent& e : gTimeline.Events()) o.Marks.push_back({e.Step, e.Kind});
    return o;
}

std::uint64_t RunTimelineStartStep() { return gBase; }

std::optional<TimelineMoment> RunMeasureReference(std::uint64_t step) {
    std::uint64_t from = 0;
    {
        SimulationAccess access;
        if (!gTimeline.Holds(step)) return std::nullopt;
        from = gTimeline.FirstStep();
        const std::span<const TimelineEvent> events = gTimeline.Events();
        for (auto e = events.rbegin(); e != events.rend(); ++e) {
            if (e->Step > step || e->Kind == TimelineEventKind::Clock) continue;
            from = e->Step;
            break;
        }
    }
    // The kept state at that step is the change itself (or the start): no
    // step is replayed.
    return RunMomentAt(from);
}

std::optional<TimelineMoment> RunMomentAt(std::uint64_t step) {
    TimelineMoment from;
    {
        SimulationAccess access;
        if (!gTimeline.Holds(step)) return std::nullopt;
        from = gTimeline.StartFor(step);
    }
    if (!ReplayFrom(from, step)) return std::nullopt;
    return from;
}

void ForgetRunTimelineForTesting() {
    if (!SimulationRunning()) gTimeline = RunTimeline(gPolicy);
}

RunTimeline CopyRunTimeline() {
    SimulationAccess access;
    return gTimeline;
}

std::string ReplaceRunTimeline(RunTimeline t) {
    if (SimulationRunning()) return kRunning;
    if (t.Empty()) return "The timeline holds no run.";
    gTimeline = std::move(t);
    return "";
}

bool PutMomentInRecord(const TimelineMoment& m) {
    if (SimulationRunning()) return false;
    SimulationAccess sim;
    for (const auto* v : {&sim->X, &sim->Y, &sim->Z, &sim->VX, &sim->VY, &sim->VZ, &sim->M, &sim->RO})
        if (v->size() < 3) return false;
    const SimLocals& s = m.State.Locals;
    sim->X[1] = s.X1;
    sim->Y[1] = s.Y1;
    sim->Z[1] = s.Z1;
    sim->VX[1] = s.VX1;
    sim->VY[1] = s.VY1;
    sim->VZ[1] = s.VZ1;
    sim->X[2] = s.X2;
    sim->Y[2] = s.Y2;
    sim->Z[2] = s.Z2;
    sim->VX[2] = s.VX2;
    sim->VY[2] = s.VY2;
    sim->VZ[2] = s.VZ2;
    sim->ElapsedTime = s.ElapsedTime;
    sim->dt = s.dt;
    sim->M[1] = m.State.M1;
    sim->M[2] = m.State.M2;
    sim->RO[1] = m.State.RO1;
    sim->RO[2] = m.State.RO2;
    return true;
}

std::string GoOnFromStep(std::uint64_t step) {
    if (SimulationRunning()) return kRunning;
    const std::optional<TimelineMoment> m = gTimeline.MomentAt(step);
    if (!m) return "The timeline does not hold step " + std::to_string(step) + ".";
    if (!PutMomentInRecord(*m)) return "The simulation state has not been created.";
    gGoOnStep = step;
    return StartSimulationGoingOn({m->State.Locals.K1, m->State.Locals.K2});
}
