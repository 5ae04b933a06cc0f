// The record's two bodies and clock to and from a SimLocals (thread.cpp).
// Call them where the record is yours: inside a SimulationAccess, outside a
// run, or on the integration thread between two parks.
#pragma once

#include "simulation/kernel.h"

void LoadBodies(SimLocals& s);
void StoreBodies(const SimLocals& s);
