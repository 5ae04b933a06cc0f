// The exact two-body motion a run is measured against, and how far the run
// is from it. The reference is taken from the state a run starts from and
// afresh from the state after every change of the bodies during it (an
// impulse, a reset, a burn, an edit): such a change is no error of the time
// step. A change of the clock alone (TIME=0) keeps the motion and moves the
// clock it is counted from, so the error goes on as it was. zorvant-batch's
// exact columns and the window program's ghost orbit and error figures are
// all measured here. No window code, no globals.
//
//   ExactReference ref = ExactReferenceFrom(start, m1, m2, 0);
//   ... each sample of the run:
//   FollowTimeline(ref, seen, marks, upToStep, momentAt);
//   const ExactFigures f = MeasureAgainstExact(ref, now);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "simulation/exact_orbit.h"
#include "simulation/run_timeline.h"

struct ExactReference {
    ExactOrbit Orbit;
    long double Clock = 0;       // the clock the exact time counts from, s: ExactAfter(Orbit, clock - Clock)
    std::uint64_t Step = 0;      // the run's step the reference was last brought to (a change's step)
    long double StateClock = 0;  // the clock the run had at Step, s
};

// The motion from state s (masses m1, m2) at the run's step `step`.
ExactReference ExactReferenceFrom(const SimLocals& s, long double m1, long double m2, std::uint64_t step);

// The clock was set from `before` to `after` at `step` (nothing else
// changed): the motion stays, counted from a clock moved by the jump.
void ShiftExactClock(ExactReference& r, long double before, long double after, std::uint64_t step);

// The exact state at the run's clock `clock` (Fault set when there is none).
ExactState ExactAtClock(const ExactReference& r, long double clock);

inline constexpr long double kNoFigure = std::numeric_limits<long double>::quiet_NaN();

// A state against the exact motion at its clock.
struct ExactFigures {
    bool Defined = false;                   // the exact motion has a state at this clock
    std::string Why;                        // when not: a sentence for the user
    ExactState Exact;                       // where the bodies would be exactly
    long double PositionError = kNoFigure;  // |separation simulated - exact|, m
    long double RelativeError = kNoFigure;  // PositionError over the simulated separation r
    long double PhaseOffset = kNoFigure;    // s the simulated body 2 is ahead (negative: behind) of the exact one
};
ExactFigures MeasureAgainstExact(const ExactReference& r, const SimLocals& s);

// The changes a run's timeline logged since the last look, in order: the
// marks (ReadRunTimelineOverview's, or a RunTimeline's events) with
// `seen` of them already followed. Every mark at or before `upToStep` is
// followed (the later ones wait, so a sample is never measured against a
// change made after it) and `seen` counts them. momentAt(step) gives the
// run's state after the step's changes (RunMomentAt, RunTimeline::MomentAt),
// nullopt when it is no longer held. Marks at one step are one change: a
// rebase from the state after them unless they are all the clock's, which
// shift the clock by the jump (the clock before is the state one step
// earlier plus its dt). False when a change's state could not be had: the
// reference is then the last one that could be made.
bool FollowTimeline(ExactReference& r, std::size_t& seen, std::span<const TimelineMark> marks, std::uint64_t upToStep,
                    const std::function<std::optional<TimelineMoment>(std::uint64_t)>& momentAt);
