#include "panels/run_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "panels/panel_state.h"
#include "simulation/run_burns.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr double kUnknownRate = std::numeric_limits<double>::quiet_NaN();

using Snapshot = RunSnapshot;

bool SameBodies(const Snapshot& a, const Snapshot& b) {
    const SimLocals &p = a.s, &q = b.s;
    // Compared as stored: a NaN position never equals itself, so a state
    // holding one is always measured again, which is harmless.
    return p.X1 == q.X1 && p.Y1 == q.Y1 && p.Z1 == q.Z1 && p.VX1 == q.VX1 && p.VY1 == q.VY1 && p.VZ1 == q.VZ1 &&
           p.X2 == q.X2 && p.Y2 == q.Y2 && p.Z2 == q.Z2 && p.VX2 == q.VX2 && p.VY2 == q.VY2 && p.VZ2 == q.VZ2 &&
           a.m1 == b.m1 && a.m2 == b.m2;
}

// One short access: the state, the masses and the step count of the same
// park, so they belong together.
Snapshot Take() {
    Snapshot p;
    SimulationAccess sim;
    if (sim->X.size() < 3 || sim->M.size() < 3) return p;
    SimLocals& s = p.s;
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
    s.ElapsedTime = sim->ElapsedTime;
    p.m1 = sim->M[1];
    p.m2 = sim->M[2];
    const RunProgress progress = ReadRunProgress();
    // On the timeline: a run gone on from a step counts on from it.
    p.steps = RunTimelineStartStep() + progress.steps;
    p.seconds = progress.seconds;
    return p;
}

// The record is the ORBIT panel's (Panels.Orbit.Samples); g is its name here.
RunSampleRecord& g = Panels.Orbit.Samples;

RunFigures Measure(const Snapshot& p, bool ofRun) {
    RunFigures f;
    f.OfRun = ofRun;
    f.Steps = ofRun ? p.steps : 0;
    f.Time = p.s.ElapsedTime;
    f.State = p.s;
    f.M1 = p.m1;
    f.M2 = p.m2;
    f.Now = MeasureOrbit(p.s, p.m1, p.m2);
    f.Drift = ofRun ? RelativeEnergyError(f.Now.Sums.Energy, g.referenceFigures.Sums.Energy) : kNaN;
    if (ofRun) g.suspect = g.suspect || TimeStepSuspect(g.referenceFigures, f.Now);
    f.Suspect = ofRun && g.suspect;
    f.StepsPerSecond = kUnknownRate;
    return f;
}

double Rate(const Snapshot& from, const Snapshot& to) {
    const double seconds = to.seconds - from.seconds;
    if (!(seconds > 0) || to.steps < from.steps) return kUnknownRate;
    return static_cast<double>(to.steps - from.steps) / seconds;
}

// Halves the log, keeping the first sample and every second one after it.
void Thin() {
    std::size_t kept = 1;
    for (std::size_t i = 2; i < g.log.size(); i += 2) g.log[kept++] = g.log[i];
    g.log.resize(kept);
    g.stride *= 2;
}

bool SameState(const RunSample& a, const RunSample& b) {
    return a.Step == b.Step && a.Time == b.Time && a.X1 == b.X1 && a.Y1 == b.Y1 && a.Z1 == b.Z1 && a.VX1 == b.VX1 &&
           a.VY1 == b.VY1 && a.VZ1 == b.VZ1 && a.X2 == b.X2 && a.Y2 == b.Y2 && a.Z2 == b.Z2 && a.VX2 == b.VX2 &&
           a.VY2 == b.VY2 && a.VZ2 == b.VZ2;
}

void Log(const Snapshot& p, const RunFigures& f) {
    const RunSample sample = MakeRunSample(static_cast<long long>(p.steps), p.s, f.Now, f.Drift);
    // A tick that found the run where the last one did (it ended by itself,
    // or a slow pace made no step since) adds nothing.
    if (!g.log.empty() && SameState(g.log.back(), sample)) return;
    if (g.log.size() >= g.capacity) Thin();
    g.log.push_back(sample);
}

const RunFigures& Keep(const Snapshot& p, const RunFigures& f) {
    g.last = p;
    g.figures = f;
    g.measured = true;
    return g.figures;
}

}  // namespace

void PrepareRunSamples() { g.prepared = Take(); }

const RunFigures& BeginRunSamples() {
    Snapshot p = g.prepared;
    p.steps = RunTimelineStartStep();
    p.seconds = 0;
    g.start = g.reference = p;
    g.referenceFigures = MeasureOrbit(p.s, p.m1, p.m2);
    g.suspect = false;
    g.log.clear();
    g.logKind = g.referenceFigures.Kind;
    g.stride = 1;
    g.ticks = 0;
    const std::optional<BurnCame> last = LastBurnCame();
    g.burnsSeen = last ? last->Id : 0;
    const RunFigures f = Measure(p, true);
    Log(p, f);
    return Keep(p, f);
}

namespace {

// The run now, with its rate since the last measurement.
RunFigures MeasureRunNow(const Snapshot& p) {
    RunFigures f = Measure(p, true);
    f.StepsPerSecond = Rate(g.last.steps <= p.steps ? g.last : g.start, p);
    return f;
}

// A burn the run applied is a new start for the drift and the time-step
// warning, as an impulse is (RebaseRunSamples): from the state just after it.
void FollowBurns(const Snapshot& p) {
    const std::optional<BurnCame> b = LastBurnCame();
    if (!b || b->Id == g.burnsSeen) return;
    g.burnsSeen = b->Id;
    if (!b->Applied || !b->DuringRun) return;
    g.reference = {b->After, p.m1, p.m2, b->Step, p.seconds};
    g.referenceFigures = MeasureOrbit(b->After, p.m1, p.m2);
    g.suspect = false;
}

}  // namespace

const RunFigures& SampleRun() {
    const Snapshot p = Take();
    FollowBurns(p);
    const RunFigures f = MeasureRunNow(p);
    if (++g.ticks % g.stride == 0) Log(p, f);
    return Keep(p, f);
}

const RunFigures& PeekRun() {
    const Snapshot p = Take();
    FollowBurns(p);
    return Keep(p, MeasureRunNow(p));
}

const RunFigures& EndRunSamples() {
    const Snapshot p = Take();
    FollowBurns(p);
    RunFigures f = Measure(p, true);
    f.StepsPerSecond = Rate(g.start, p);
    Log(p, f);
    return Keep(p, f);
}

void RebaseRunSamples() {
    const Snapshot p = Take();
    g.reference = p;
    g.referenceFigures = MeasureOrbit(p.s, p.m1, p.m2);
    g.suspect = false;
}

const RunFigures& MeasureStoppedState(bool* changed) {
    const Snapshot p = Take();
    const bool same = g.measured && SameBodies(p, g.last);
    if (changed) *changed = !same;
    if (same) {
        // The clock may have been set back; nothing else moved.
        g.figures.Time = p.s.ElapsedTime;
        return g.figures;
    }
    return Keep(p, Measure(p, false));
}

const RunFigures& MeasureMoment(const TimelineMoment& now, const TimelineState& reference) {
    Snapshot p;
    p.s = now.State.Locals;
    p.m1 = now.State.M1;
    p.m2 = now.State.M2;
    p.steps = now.Step;
    RunFigures f;
    f.OfRun = true;
    f.Steps = now.Step;
    f.Time = p.s.ElapsedTime;
    f.State = p.s;
    f.M1 = p.m1;
    f.M2 = p.m2;
    f.Now = MeasureOrbit(p.s, p.m1, p.m2);
    const OrbitFigures from = MeasureOrbit(reference.Locals, reference.M1, reference.M2);
    f.Drift = RelativeEnergyError(f.Now.Sums.Energy, from.Sums.Energy);
    f.Suspect = TimeStepSuspect(from, f.Now);
    f.StepsPerSecond = kUnknownRate;
    return Keep(p, f);
}

void ForgetRunSamples() {
    g.log.clear();
    g.stride = 1;
    g.ticks = 0;
    g.measured = false;
}

void ResetRunSamples() {
    const std::size_t capacity = g.capacity;
    g = RunSampleRecord{};
    g.capacity = capacity;
}

const RunFigures& LastRunFigures() {
    if (!g.measured) return MeasureStoppedState();
    return g.figures;
}

RunSampleLog RunSamples() { return {g.logKind, g.log}; }

void SetRunSampleCapacityForTesting(std::size_t capacity) {
    g.capacity = capacity == 0 ? kRunSampleCapacity : std::max<std::size_t>(capacity, 2);
}
