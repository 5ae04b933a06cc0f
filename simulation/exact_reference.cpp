/*
 * Keeps an exact two-body orbit in step with a simulated run and measures the run against it.
 * ExactReference is the shared state: its Clock turns a run clock into time since the orbit's
 * start state. FollowTimeline has to bring the reference up to the sample's step before
 * MeasureAgainstExact is called, or the figures span a change of the bodies.
 */
#include "simulation/exact_reference.h"

#include <cmath>

ExactReference ExactReferenceFrom(const SimLocals& s, long double m1, long double m2, std::uint64_t step) {
    ExactReference r;
    r.Orbit = PrepareExactOrbit(s, m1, m2);
    r.Clock = s.ElapsedTime;
    r.Step = step;
    r.StateClock = s.ElapsedTime;
    return r;
}

void ShiftExactClock(ExactReference& r, long double before, long double after, std::uint64_t step) {
    // The time since the reference is the same just before and just after.
    r.Clock = r.Clock + (after - before);
    r.Step = step;
    r.StateClock = after;
}

ExactState ExactAtClock(const ExactReference& r, long double clock) {
    if (!r.Orbit.Usable) {
        ExactState e;
        e.Fault = r.Orbit.Fault;
        return e;
    }
    return ExactAfter(r.Orbit, clock - r.Clock);
}

ExactFigures MeasureAgainstExact(const ExactReference& r, const SimLocals& s) {
    ExactFigures f;
    if (!r.Orbit.Usable) {
        f.Why = r.Orbit.Why;
        return f;
    }
    f.Exact = ExactAtClock(r, s.ElapsedTime);
    if (f.Exact.Fault != ExactFault::None) {
        f.Why = DescribeExactFault(r.Orbit, f.Exact.Fault);
        return f;
    }
    f.Defined = true;
    f.PositionError = PositionError(s, f.Exact);
    f.RelativeError = f.PositionError / MeasureSeparation(s).R;
    f.PhaseOffset = PhaseOffset(r.Orbit, s.ElapsedTime - r.Clock, s);
    return f;
}

bool FollowTimeline(ExactReference& r, std::size_t& seen, std::span<const TimelineMark> marks, std::uint64_t upToStep,
                    const std::function<std::optional<TimelineMoment>(std::uint64_t)>& momentAt) {
    // A timeline that forgot its older half holds fewer marks than were seen.
    if (seen > marks.size()) seen = marks.size();
    while (seen < marks.size() && marks[seen].Step <= upToStep) {
        const std::uint64_t step = marks[seen].Step;
        bool clockOnly = true;
        std::size_t end = seen;
        for (; end < marks.size() && marks[end].Step == step; ++end)
            clockOnly = clockOnly && marks[end].Kind == TimelineEventKind::Clock;
        // Counted before the state is fetched, so a failed fetch leaves these marks followed and
        // the next call does not retry them.
        seen = end;
        const std::optional<TimelineMoment> after = momentAt(step);
        if (!after) return false;
        const TimelineState& a = after->State;
        long double before = kNoFigure;
        if (clockOnly) {
            if (step == r.Step) {
                // An earlier change at this step already moved the clock, so the jump starts from
                // there. This also keeps step - 1 from wrapping when both steps are 0.
                before = r.StateClock;
            } else if (const std::optional<TimelineMoment> previous = momentAt(step - 1)) {
                // The clock of the step itself, as the step adds it.
                before = previous->State.Locals.ElapsedTime + previous->State.Locals.dt;
            }
        }
        // With no earlier clock the jump is unknown, so even a clock-only change rebases and the
        // error starts again from this state.
        if (clockOnly && !std::isnan(before))
            ShiftExactClock(r, before, a.Locals.ElapsedTime, step);
        else
            r = ExactReferenceFrom(a.Locals, a.M1, a.M2, step);
    }
    return true;
}
