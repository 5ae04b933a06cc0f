// The process-wide simulation record: the two bodies, their initial copy, the
// time step and the clock (SimulationRecord), and the run hand-over between
// the user-interface thread and the integration thread (StopFlag,
// hSimThread). Created once at start-up, never destroyed, so a thread still
// running at exit stays safe.
//
// Threads: the hand-over is two atomics, for either thread at any time. The
// record itself is reached only through a SimulationAccess (simulation.h):
// during a run the integration thread keeps the bodies and the clock in its
// own locals, and an access parks it between two steps and brings the record
// up to date; outside a run an access costs nothing. Code without an access
// has no way to the record, so a read or write that forgot one does not
// compile.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The run hand-over word. Bit 0 is the stop request (StopFlag); bit 1 asks the
// running thread to park between two steps; bit 2 tells it that the pace
// setting changed (SetRunPace). The integration thread tests the whole word
// with one relaxed load after each step. A parked thread, or a paced one
// waiting for its next step, sleeps on the word, so every change from the
// other side goes through Raise or Lower, which wake it.
class RunControl {
public:
    static constexpr std::uint32_t kStop = 1u;
    static constexpr std::uint32_t kPark = 2u;
    static constexpr std::uint32_t kPace = 4u;

    // The stop request (StopFlag 1): a running thread ends after its step,
    // waking it if it sleeps. It stays until START clears the word.
    void RequestStop() { Raise(kStop); }
    // True while a stop is requested or no run was started since (StopFlag
    // 1); false from START on (StopFlag 0) until a stop request.
    bool StopRequested() const { return (word.load(std::memory_order_acquire) & kStop) != 0; }

    // Sets or clears bits, then wakes every thread sleeping on the word.
    // Read-modify-writes, so they are ordered with the thread's own loads of
    // the word whatever the memory order of those.
    void Raise(std::uint32_t bits) {
        word.fetch_or(bits, std::memory_order_acq_rel);
        Wake();
    }
    void Lower(std::uint32_t bits) {
        word.fetch_and(~bits, std::memory_order_acq_rel);
        Wake();
    }

    // Wakes every thread sleeping on the word (simulation/futex.h).
    void Wake() const;

    std::atomic<std::uint32_t> word{kStop};
};

// The number of the run in progress, counting every START of the process
// (never 0); 0 when no run is in progress.
using RunCounter = std::uintptr_t;

// The bodies, their initial copy, the step and the clock: the part of the
// simulation record that only a SimulationAccess hands out.
struct SimulationRecord {
    // Current bodies, indexed 1..BodyCount (element 0 unused). SI units.
    std::vector<long double> X, Y, Z;     // position, m
    std::vector<long double> VX, VY, VZ;  // velocity, m/s
    std::vector<long double> M;           // mass, kg
    std::vector<long double> RO;          // density, kg/m^3; only for the drawn radius

    // Initial copy: the project last loaded; read only by ResetState.
    std::vector<long double> X0, Y0, Z0, VX0, VY0, VZ0, M0, RO0;

    long double dt = 0;           // integration step, s
    long double ElapsedTime = 0;  // simulated time, s
};

class SimulationState {
public:
    static constexpr int BodyCount = 2;  // number of bodies; never changes
    static constexpr double Pi = 3.141592653589793;

    RunControl StopFlag;                    // stop requested or no run (1), or running (0)
    std::atomic<RunCounter> hSimThread{0};  // the run in progress, 0 when none

private:
    // The two ways to the record: a SimulationAccess, and the integration
    // thread's own (simulation/thread.cpp), which holds it while it parks,
    // starts and ends.
    friend class SimulationAccess;
    friend class IntegrationThread;
    SimulationRecord record_;
};

// The one record. It lives in storage that is never destroyed (state.cpp), so a
// run still stepping while the process exits writes into a record that exists.
extern SimulationState& Sim;
