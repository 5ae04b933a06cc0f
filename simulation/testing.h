// Hooks for the simulation's own tests; the program never calls them.
#pragma once

#include <cstdint>

// Makes the next StartSimulation behave as if the system refused to create
// the integration thread.
void FailNextThreadStartForTesting();

// Where the integration thread says it is, for a test's report of a hang:
// 0 stepping, 1 parked (its state is in the record), 2 ended.
std::uint32_t ParkStateForTesting();

// Outside a run: no timeline, as in a process that has made no run yet
// (tests that start the program afresh in one process).
void ForgetRunTimelineForTesting();
