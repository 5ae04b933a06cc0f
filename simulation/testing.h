// Hooks for the simulation's own tests; the program never calls them.
#pragma once

// Makes the next StartSimulation behave as if the system refused to create
// the integration thread.
void FailNextThreadStartForTesting();
