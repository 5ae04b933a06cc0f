// The integration thread's inner loop: many steps of SimulationStep in a row.
//
// RunSteps gives exactly the states SimulationStep gives, bit for bit, step
// after step (step.h stays the definition of a step); it only arranges the
// same operations so that GCC keeps the coefficients, dt and the separation
// in x87 registers, where the plain loop around SimulationStep spills them.
#pragma once

#include <atomic>
#include <cstdint>

#include "simulation/step.h"

// Why RunSteps came back.
enum class StepsEnd : std::uint32_t {
    Count,     // the steps asked for are done
    Control,   // the control word was not 0 after a step
    Unusable,  // the next step cannot be taken (SeparationUsable is false)
};

struct StepsDone {
    std::uint64_t steps;  // steps made by this call
    StepsEnd end;
};

// Makes up to maxSteps steps on s. After each whole step it reads the control
// word (one relaxed load) and returns as soon as the word is not 0, so every
// call with maxSteps > 0 on a usable state makes at least one step. Before a
// step whose separation is not usable it returns Unusable with s holding the
// last step it made. A free run passes a huge maxSteps; a run that must wait
// between steps passes small chunks. When the word is set and the count runs
// out on the same step, the result is Control.
//
// The calling thread's floating point must be set up by PrepareFloatingPoint.
StepsDone RunSteps(SimLocals& s, std::uint64_t maxSteps, const std::atomic<std::uint32_t>& control);
