// The record's two bodies and clock to and from a SimLocals (thread.cpp),
// given the record as a SimulationAccess hands it out (*access) or the
// integration thread holds it between two parks.
#pragma once

#include "simulation/kernel.h"
#include "simulation/state.h"

void LoadBodies(SimLocals& s, const SimulationRecord& r);
void StoreBodies(const SimLocals& s, SimulationRecord& r);
