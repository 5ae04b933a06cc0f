// Operations on the simulation record and the run of the integration thread.
#pragma once

#include <cstdint>
#include <string>

#include "simulation/state.h"

// Sizes every per-body array for Sim.BodyCount bodies (all 0). Called once
// at start-up.
void CreateStateArrays();

// Copies the initial copy X0..RO0 into the current values of every body.
// Nothing else changes (not Radius, dt, ElapsedTime). Safe during a run: the
// thread continues from the copied values with the coefficients of its start.
void ResetState();

// True when every per-body array of the record (the current values and the
// initial copy) has an element for each body 1..bodies.
bool BodyArraysHold(int bodies);

// The radius of a sphere of this mass and density:
// ((3 * mass) / 4 / Pi / density) ^ (1/3), evaluated in that order. A
// negative mass or density gives NaN, a density of 0 infinity; neither traps.
double SphereRadius(long double mass, long double density);

// Starts a run from the record as it stands, by PrepareRun
// (simulation/run_start.h): replaces a dt of 0 by 1 in the record, computes
// the force coefficients, clears StopFlag and creates the integration
// thread, whose handle goes into hSimThread. Returns "" on success, or the
// reason the run cannot start (a run already in progress; the record not
// created; PrepareRun's refusal: the two bodies at the same position, a
// distance that is not finite) with nothing changed. If the system cannot create the thread, hSimThread stays 0
// and the result is "" all the same (StopFlag is 0, as after any START).
std::string StartSimulation();

// Why the last run ended by itself ("" if it did not, or while a run is in
// progress): the separation became zero or not finite, and the record holds
// the last step that could be computed. Such a run also sets StopFlag to 1.
std::string LastRunEndReason();

// True while an integration thread exists (hSimThread != 0).
bool SimulationRunning();

// Waits up to timeoutNs nanoseconds for the run in progress to end (after a
// stop request, or by itself), waking the thread again every millisecond so
// that a request it has not seen yet still reaches it. True when no run is
// in progress any more; at once when there was none.
bool AwaitRunEnd(std::int64_t timeoutNs);

// Steps made by the run in progress (it parks for the read, as for a
// snapshot) or, after it, by the last run; 0 before the first. Counts every
// step since START, whatever the user changed during the run.
std::uint64_t RunStepCount();

// Steps and wall time of the run in progress or, after it, of the last run,
// for a steps-per-second figure. Read at one park (as RunStepCount), so the
// two belong together; two reads give the rate between them too.
struct RunProgress {
    std::uint64_t steps = 0;  // steps since START (RunStepCount)
    double seconds = 0;       // wall time since START, s; after the run its whole length
};
RunProgress ReadRunProgress();

// The pace of runs: simulated seconds per real second, or kAsFastAsPossible
// (0, the default), which steps flat out. A paced run makes exactly the steps
// of a free run with the same dt, so its states are those of a free run, bit
// for bit, after the same number of steps; it only sleeps between them. Its
// first step is made at START; then its simulated time keeps up with wall
// time x pace (a run the processor cannot keep up with runs flat out, and
// one held up for more than a quarter of a second does not make up the time).
//
// Call SetRunPace from the user-interface thread before START or during a
// run: the run in progress takes the new pace within a millisecond or so and
// measures it from that moment on, with no burst to make up for the time at
// the old pace. The setting stays for later runs. Returns false, changing
// nothing, for a value that is neither 0 nor a positive finite number.
//   SetRunPace(86400);               // a day a second
//   SetRunPace(kAsFastAsPossible);   // flat out again
inline constexpr double kAsFastAsPossible = 0;
bool SetRunPace(double simulatedSecondsPerSecond);
double RunPace();  // the setting, kAsFastAsPossible or a positive finite value

// Scoped access to the record from the user-interface thread, and the only
// way to it (the record is a private member of Sim). During a run it parks
// the integration thread between two steps and brings X..VZ and
// ElapsedTime up to date; on leaving, the thread continues from whatever the
// record then holds (an impulse, a clock reset, a reset of the bodies). Outside
// a run it costs nothing. Keep the scope short: never open a dialog inside it,
// and never start a run inside it. Nested scopes on one thread park once;
// scopes on different threads wait for each other. Inside a scope the run may
// still end (STOP, or by itself); the record then holds its last step.
class SimulationAccess {
public:
    SimulationAccess();
    ~SimulationAccess();
    SimulationAccess(const SimulationAccess&) = delete;
    SimulationAccess& operator=(const SimulationAccess&) = delete;

    // The record, for as long as the access lasts:
    //   SimulationAccess sim;
    //   sim->VX[1] += dv;
    SimulationRecord& operator*() const { return Sim.record_; }
    SimulationRecord* operator->() const { return &Sim.record_; }

private:
    bool parked_ = false;
};
