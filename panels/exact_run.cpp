/*
 * Keeps the exact motion that the run's states are measured against, and chooses what the accuracy
 * study starts from. The entry points for a start, a measurement, a moment and a state outside a
 * run first bring the reference in the ExactOrbitState record up to date and then call Measure,
 * which derives the figures and the ghost from it. ExactRunStarted belongs before a run's
 * ExactRunMeasured calls, as it zeroes the count of timeline marks those calls advance.
 * AccuracyStudyRequest leaves that record alone and reads the timeline or the simulation's arrays.
 */
#include "panels/exact_run.h"

#include <algorithm>
#include <cmath>

#include "project/numbers.h"
#include "simulation/orbit.h"
#include "simulation/run_start.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "view/ghost.h"
#include "view/gl.h"
#include "view/scene.h"

namespace {

// A conic that is not closed is drawn this far out (from body 1), at least.
constexpr long double kUnboundReachFactor = 4;

// The conic's points are made here, once for each reference taken; Measure then only places them
// around the bodies. A later change of ViewerDistance therefore has no effect on the reach until a
// reference is taken again.
void TakeReference(const ExactReference& reference) {
    ExactOrbitRecord& r = ExactOrbitState();
    r.Reference = reference;
    r.HasReference = true;
    // With Distance0 1e11 and ViewerDistance 3e11 the reach is the larger of 4e11 and 6e11, so
    // 6e11.
    const long double reach =
        std::max<long double>(kUnboundReachFactor * reference.Orbit.Distance0, 2.0L * View.Camera.ViewerDistance);
    r.RelativeConic = ConicPoints(reference.Orbit, kGhostConicPoints, reach);
}

// The state with the clock now: a clock set back after a measurement moved
// the reference's clock, and the state is measured at the clock it has.
void Measure(const RunFigures& f) {
    ExactOrbitRecord& r = ExactOrbitState();
    SimLocals s = f.State;
    s.ElapsedTime = f.Time;
    // ExactStateMeasured compares the next clock with this one to find out that it was moved, and
    // by how much.
    r.MeasuredClock = f.Time;
    r.Figures = r.HasReference ? MeasureAgainstExact(r.Reference, s) : ExactFigures{};
    // Without defined figures the ghost is emptied, or the one of an earlier measurement would
    // stay in the view.
    if (r.Figures.Defined)
        r.Ghost = PlaceGhost(r.RelativeConic, r.Figures.Exact.Bodies);
    else
        r.Ghost = {};
}

}  // namespace

void ExactRunStarted(const RunFigures& start) {
    ExactOrbitRecord& r = ExactOrbitState();
    r.MarksSeen = 0;
    TakeReference(ExactReferenceFrom(start.State, start.M1, start.M2, start.Steps));
    Measure(start);
}

void ExactRunMeasured(const RunFigures& now) {
    ExactOrbitRecord& r = ExactOrbitState();
    if (r.HasReference) {
        const RunTimelineOverview overview = ReadRunTimelineOverview();
        // FollowTimeline works on a copy and advances MarksSeen past the marks it has followed.
        // Only when that count moved is the copy taken back, so a tick without a change does not
        // compute the conic again.
        ExactReference reference = r.Reference;
        const std::size_t before = r.MarksSeen;
        FollowTimeline(reference, r.MarksSeen, overview.Marks, now.Steps,
                       [](std::uint64_t step) { return RunMomentAt(step); });
        if (r.MarksSeen != before) TakeReference(reference);
    }
    Measure(now);
}

void ExactMomentMeasured(const RunFigures& moment) {
    // From the run's START, following the changes up to the moment: not the
    // motion after a change that came later, nor the moment taken as a start.
    ExactOrbitRecord& r = ExactOrbitState();
    const RunTimelineOverview overview = ReadRunTimelineOverview();
    const std::optional<TimelineMoment> start = RunMomentAt(overview.FirstStep);
    if (!start) {
        // With no START moment to follow from, the moment itself becomes the reference.
        ExactStateMeasured(moment, true);
        return;
    }
    const TimelineState& s = start->State;
    ExactReference reference = ExactReferenceFrom(s.Locals, s.M1, s.M2, overview.FirstStep);
    std::size_t seen = 0;
    FollowTimeline(reference, seen, overview.Marks, moment.Steps, [](std::uint64_t step) { return RunMomentAt(step); });
    TakeReference(reference);
    // The count is stored with the reference it belongs to, so that a later ExactRunMeasured goes
    // on from the marks this reference already includes.
    r.MarksSeen = seen;
    Measure(moment);
}

void ExactStateMeasured(const RunFigures& now, bool bodiesChanged) {
    ExactOrbitRecord& r = ExactOrbitState();
    if (bodiesChanged || !r.HasReference) {
        TakeReference(ExactReferenceFrom(now.State, now.M1, now.M2, now.Steps));
    } else if (now.Time != r.MeasuredClock) {
        // TIME=0 outside a run: the motion stays, its clock moves.
        ShiftExactClock(r.Reference, r.MeasuredClock, now.Time, r.Reference.Step);
    }
    Measure(now);
}

const ExactFigures& ExactRunFigures() { return ExactOrbitState().Figures; }

void RedrawShownExactOrbit() {
    if (ExactOrbitState().ShowExactOrbit == 0 || !IsWindow(ViewWindow())) return;
    RedrawView();
}

namespace {

// Why a start cannot be studied, or "".
std::string Unstudiable(const BatchStart& b) {
    // A start that was refused gives its own sentence and never reaches PrepareExactOrbit.
    if (!b.Error.empty()) return b.Error;
    const ExactOrbit o = PrepareExactOrbit(b.Locals, b.M1, b.M2);
    return o.Usable ? "" : o.Why;
}

}  // namespace

StudyRequest AccuracyStudyRequest() {
    StudyRequest q;
    if (!RunSamples().Samples.empty()) {
        const RunTimelineOverview overview = ReadRunTimelineOverview();
        if (const std::optional<TimelineMoment> start = RunMomentAt(overview.FirstStep)) {
            const TimelineState& s = start->State;
            q.Base.Locals = s.Locals;
            q.Base.M1 = s.M1;
            q.Base.M2 = s.M2;
            q.Base.RO1 = s.RO1;
            q.Base.RO2 = s.RO2;
            q.Base.Locals.ElapsedTime = 0;
            const std::uint64_t steps = overview.LastStep - overview.FirstStep;
            // The magnitude of dt counts, so a run backwards also gives a positive time: 1000
            // steps at dt -60 make 60000 s.
            q.Time = static_cast<long double>(steps) * fabsl(s.Locals.dt);
            q.Origin = "from the run's START over its " + FormatNumber(static_cast<long double>(steps)) + " steps";
            q.Why = Unstudiable(q.Base);
            if (q.Why.empty() && steps == 0) q.Why = "The run has made no step yet: there is no time to study over.";
            return q;
        }
    }
    RunStartValues v;
    {
        // The braces end the access once the values are copied, before the orbit is worked out.
        // Bodies 1 and 2 sit at indices 1 and 2, hence the sizes of at least 3.
        SimulationAccess access;
        if (access->X.size() < 3 || access->M.size() < 3 || access->RO.size() < 3) {
            q.Why = "There are no bodies to study.";
            return q;
        }
        SimLocals& b = v.Bodies;
        b.X1 = access->X[1];
        b.Y1 = access->Y[1];
        b.Z1 = access->Z[1];
        b.VX1 = access->VX[1];
        b.VY1 = access->VY[1];
        b.VZ1 = access->VZ[1];
        b.X2 = access->X[2];
        b.Y2 = access->Y[2];
        b.Z2 = access->Z[2];
        b.VX2 = access->VX[2];
        b.VY2 = access->VY[2];
        b.VZ2 = access->VZ[2];
        b.dt = access->dt;
        v.M1 = access->M[1];
        v.M2 = access->M[2];
        v.RO1 = access->RO[1];
        v.RO2 = access->RO[2];
    }
    const PreparedRun run = PrepareRun(v);
    q.Base.Locals = run.Values.Bodies;
    q.Base.M1 = run.Values.M1;
    q.Base.M2 = run.Values.M2;
    q.Base.RO1 = run.Values.RO1;
    q.Base.RO2 = run.Values.RO2;
    // The refusal goes into Base.Error, which Unstudiable looks at first, so it becomes the reason
    // given in Why.
    if (run.Refusal != SeparationFault::None) q.Base.Error = StartRefusalSentence(run.Refusal);
    q.Why = Unstudiable(q.Base);
    if (!q.Why.empty()) return q;
    const KeplerOrbit k = KeplerFromState(q.Base.Locals, q.Base.M1, q.Base.M2);
    // Written as a negation so that a period that is not a number is turned away too.
    if (!k.Bound || !(k.Period > 0) || !std::isfinite(k.Period)) {
        q.Why =
            "There is no run to take its length from, and the orbit is not bound: start a run, and the study "
            "covers the steps it has made.";
        return q;
    }
    q.Time = k.Period;
    q.Origin = "from the bodies now over one orbit";
    return q;
}
