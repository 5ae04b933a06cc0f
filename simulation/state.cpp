// The process-wide record and the operations on it as a whole.
#include <cmath>

#include "simulation/futex.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"

namespace {

// Holds the record and never runs its destructor: exit's destructors would
// otherwise free its arrays under a thread that may still be stepping.
// Constant-initialised, so it is there before any other static object.
union NeverDestroyed {
    SimulationState record;
    constexpr NeverDestroyed() : record() {}
    ~NeverDestroyed() {}
};
constinit NeverDestroyed gRecord;

}  // namespace

SimulationState& Sim = gRecord.record;

void RunControl::Wake() const { FutexWakeAll(word); }

bool BodyArraysHold(int bodies) {
    if (bodies < 0) return false;
    const std::size_t n = static_cast<std::size_t>(bodies) + 1;
    for (const auto* v : {&Sim.X, &Sim.Y, &Sim.Z, &Sim.VX, &Sim.VY, &Sim.VZ, &Sim.M, &Sim.RO,
                          &Sim.X0, &Sim.Y0, &Sim.Z0, &Sim.VX0, &Sim.VY0, &Sim.VZ0, &Sim.M0, &Sim.RO0})
        if (v->size() < n) return false;
    return true;
}

void CreateStateArrays() {
    // A parked run (if any) must not see the arrays while they are rebuilt.
    SimulationAccess access;
    const std::size_t n = Sim.BodyCount > 0 ? static_cast<std::size_t>(Sim.BodyCount) + 1 : 1;
    for (auto* v : {&Sim.X, &Sim.Y, &Sim.Z, &Sim.VX, &Sim.VY, &Sim.VZ, &Sim.M, &Sim.RO,
                    &Sim.X0, &Sim.Y0, &Sim.Z0, &Sim.VX0, &Sim.VY0, &Sim.VZ0, &Sim.M0, &Sim.RO0})
        v->assign(n, 0.0L);
}

void ResetState() {
    // During a run the thread is parked and continues from the copied values.
    SimulationAccess access;
    if (!BodyArraysHold(Sim.BodyCount)) return;
    TagRunChange(TimelineEventKind::Reset);  // the timeline's mark, if a run goes on
    for (int b = 1; b <= Sim.BodyCount; ++b) {
        Sim.X[b] = Sim.X0[b];
        Sim.Y[b] = Sim.Y0[b];
        Sim.Z[b] = Sim.Z0[b];
        Sim.VX[b] = Sim.VX0[b];
        Sim.VY[b] = Sim.VY0[b];
        Sim.VZ[b] = Sim.VZ0[b];
        Sim.M[b] = Sim.M0[b];
        Sim.RO[b] = Sim.RO0[b];
    }
}

double SphereRadius(long double mass, long double density) {
    // Left to right as the rule is written. A negative mass or density gives
    // a negative base and so NaN; a density of 0 gives infinity. Neither traps.
    const long double base = (((3 * mass) / 4) / SimulationState::Pi) / density;
    return static_cast<double>(powl(base, 1.0L / 3));
}
