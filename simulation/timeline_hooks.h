// Between the integration thread (thread.cpp) and the run's timeline
// (run_timeline.cpp); nothing else calls these. Steps here are the run's
// own (since its START or its go-on), as the thread counts them.
#pragma once

#include <cstdint>
#include <string>

#include "simulation/state.h"
#include "simulation/step.h"

// START, on the user-interface thread before the thread exists, with the
// state the run starts from (coefficients and dt included): a new timeline,
// or (goingOn) the one GoOnFromStep prepared.
void TimelineRunStarts(const SimulationRecord& record, const SimLocals& start, bool goingOn);

// The integration thread: how many steps it may make before the next
// keyframe; that it has made `steps` and holds s (a keyframe when due).
std::uint64_t TimelineStepsToNextKeyframe(std::uint64_t steps);
void TimelineReached(std::uint64_t steps, const SimLocals& s);

// The integration thread, parked after `steps`, has taken the record back
// (before it says so): `before` is what it stored, `after` what it took.
void TimelineParked(const SimulationRecord& record, const SimLocals& before, const SimLocals& after,
                    std::uint64_t steps);

// thread.cpp: starts a run as StartSimulation does, but with the given
// coefficients instead of those of the record's masses, on the timeline as
// GoOnFromStep left it.
std::string StartSimulationGoingOn(const ForceCoefficients& k);

// The integration thread applied a scheduled burn after `steps` and holds s
// (run_burns.cpp): a Burn event.
void TimelineBurnApplied(std::uint64_t steps, const SimLocals& s);
