// The process-wide record and the operations on it as a whole.
#include <array>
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

namespace {

// The sixteen per-body arrays: the current values and the initial copy.
std::array<std::vector<long double>*, 16> BodyArrays(SimulationRecord& r) {
    return {&r.X,  &r.Y,  &r.Z,  &r.VX,  &r.VY,  &r.VZ,  &r.M,  &r.RO,
            &r.X0, &r.Y0, &r.Z0, &r.VX0, &r.VY0, &r.VZ0, &r.M0, &r.RO0};
}

}  // namespace

bool BodyArraysHold(int bodies) {
    if (bodies < 0) return false;
    const std::size_t n = static_cast<std::size_t>(bodies) + 1;
    SimulationAccess sim;
    for (const auto* v : BodyArrays(*sim))
        if (v->size() < n) return false;
    return true;
}

void CreateStateArrays() {
    // A parked run (if any) must not see the arrays while they are rebuilt.
    SimulationAccess sim;
    const std::size_t n = Sim.BodyCount > 0 ? static_cast<std::size_t>(Sim.BodyCount) + 1 : 1;
    for (auto* v : BodyArrays(*sim)) v->assign(n, 0.0L);
}

void ResetState() {
    // During a run the thread is parked and continues from the copied values.
    SimulationAccess sim;
    if (!BodyArraysHold(Sim.BodyCount)) return;
    TagRunChange(TimelineEventKind::Reset);  // the timeline's mark, if a run goes on
    for (int b = 1; b <= Sim.BodyCount; ++b) {
        sim->X[b] = sim->X0[b];
        sim->Y[b] = sim->Y0[b];
        sim->Z[b] = sim->Z0[b];
        sim->VX[b] = sim->VX0[b];
        sim->VY[b] = sim->VY0[b];
        sim->VZ[b] = sim->VZ0[b];
        sim->M[b] = sim->M0[b];
        sim->RO[b] = sim->RO0[b];
    }
}

double SphereRadius(long double mass, long double density) {
    // Left to right as the rule is written. A negative mass or density gives
    // a negative base and so NaN; a density of 0 gives infinity. Neither traps.
    const long double base = (((3 * mass) / 4) / SimulationState::Pi) / density;
    return static_cast<double>(powl(base, 1.0L / 3));
}
