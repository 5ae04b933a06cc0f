// Between the integration thread (thread.cpp) and the burns scheduled on its
// run (run_burns.cpp); nothing else calls these. The thread calls them only
// while it holds the record's bodies (between two parks), so they touch the
// pending burns without a lock. Steps are the run's own, as the thread
// counts them.
#pragma once

#include <atomic>
#include <cstdint>

#include "simulation/kernel.h"
#include "simulation/step.h"

// The thread's start, with the state it steps from: the pending burns are
// watched from here.
void BurnsRunStarts(const SimLocals& s);

// In place of RunSteps: RunSteps itself while no burn is pending, else the
// burn watch's loop (the same states), which ends after the step that
// reaches a moment.
StepsDone StepsWatchingBurns(SimLocals& s, std::uint64_t most, const std::atomic<std::uint32_t>& control);

// After each stretch of steps: applies the burns whose moment the last one
// reached (or that are due now), each a Burn event of the timeline after
// `steps`. nullptr, or why the run ends there (a burn whose frame is gone).
const char* ApplyReachedBurns(SimLocals& s, std::uint64_t steps);

// After a park, with the state taken back: the burns scheduled or removed
// meanwhile are taken, and every pending one is watched afresh from s.
void BurnsParked(const SimLocals& s);
