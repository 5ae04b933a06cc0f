// The process-wide simulation record: the two bodies, their initial copy, the
// time step, the clock and the run hand-over between the user-interface thread
// and the integration thread. Created once at start-up, never destroyed, so a
// thread still running at exit stays safe.
//
// Threads: outside a run everything here belongs to the user-interface thread.
// During a run the integration thread keeps the bodies and the clock in its own
// locals; the record's X..VZ and ElapsedTime are brought up to date only inside
// a SimulationAccess (simulation.h), and every user-interface read or write of
// them during a run goes through one.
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

    // StopFlag reads as 1 (stop requested, or no run) or 0 (keep stepping).
    RunControl& operator=(double stop) {
        if (stop != 0) Raise(kStop);
        else Lower(kStop);
        return *this;
    }
    operator double() const { return (word.load(std::memory_order_acquire) & kStop) ? 1.0 : 0.0; }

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

// Opaque handle of the running integration thread; 0 when there is none.
using SimThreadHandle = std::uintptr_t;

struct SimulationState {
    static constexpr int BodyCount = 2;  // number of bodies; never changes

    // Current bodies, indexed 1..BodyCount (element 0 unused). SI units.
    std::vector<long double> X, Y, Z;     // position, m
    std::vector<long double> VX, VY, VZ;  // velocity, m/s
    std::vector<long double> M;           // mass, kg
    std::vector<long double> RO;          // density, kg/m^3; only for Radius

    // Initial copy: the project last loaded; read only by ResetState.
    std::vector<long double> X0, Y0, Z0, VX0, VY0, VZ0, M0, RO0;

    long double dt = 0;           // integration step, s
    long double ElapsedTime = 0;  // simulated time, s

    RunControl StopFlag;                         // 1 no run / stop requested, 0 running
    std::atomic<SimThreadHandle> hSimThread{0};  // running thread, 0 when none

    static constexpr double Pi = 3.141592653589793;
};

// The one record. It lives in storage that is never destroyed (state.cpp), so a
// run still stepping while the process exits writes into a record that exists.
extern SimulationState& Sim;
