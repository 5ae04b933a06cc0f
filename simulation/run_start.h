// The start of a run, one rule for the window program's START and for
// zorvant-batch: what a density of 0 and a time step of 0 become, the force
// coefficients, and the checks that refuse a start with their texts. Values
// in, values out (no record, no thread), so the two programs start from the
// same state whenever they are given the same values.
#pragma once

#include <string>

#include "simulation/step.h"

// The radius rule divides by the density: a density of 0 becomes 1 kg/m^3.
// True when it was 0. Everything that takes a density (the DATA panel, a
// load, a run's start) goes through this.
bool MendZeroDensity(long double& density);
// What the window program's box and zorvant-batch's warning say then.
inline constexpr const char* kDensityMessage = "Density cannot be 0 (zero) ; changed to : 1 kg/m3";

// A time step of 0 runs at 1 s; every other one, negative ones too, as it is.
long double RunTimeStep(long double dt);

// What a run starts from.
struct RunStartValues {
    SimLocals Bodies;              // positions, velocities, dt and the clock; K1 and K2 are not read
    long double M1 = 0, M2 = 0;    // kg
    long double RO1 = 0, RO2 = 0;  // kg/m^3
};

// The start made from them. Refused (Refusal not None) when the step could
// not be taken from there: the bodies at one place, or their distance not
// finite.
struct PreparedRun {
    // As given, but dt by RunTimeStep, K1 and K2 from the masses and the
    // densities by MendZeroDensity.
    RunStartValues Values;
    bool DensityMended[3] = {false, false, false};  // by body number, 1 and 2
    SeparationFault Refusal = SeparationFault::None;
};
//   const PreparedRun run = PrepareRun(values);
//   if (run.Refusal != SeparationFault::None) ... StartRefusalSentence(run.Refusal) ...
PreparedRun PrepareRun(const RunStartValues& values);

// Why a start was refused, in the window program's box ("The two bodies are
// at the same position; a run cannot start.") and in zorvant-batch's
// message ("the two bodies are at the same position; the run cannot
// start"). "" for SeparationFault::None.
std::string StartRefusalSentence(SeparationFault refusal);
std::string StartRefusalMessage(SeparationFault refusal);
