// The integration thread, its start and the hand-over with the
// user-interface thread.
//
// During a run the thread keeps the bodies and the clock in a SimLocals and
// steps them with RunSteps (simulation/kernel.h), which tests the control
// word with one relaxed load after each step and returns when it is not 0.
// The rare requests take the slow path:
//  - park: the thread writes its locals and its step count into the record,
//    sets gParked to kParked (release) and sleeps on the control word; the
//    user-interface thread reads and writes the record and clears the park
//    bit (release); the thread reloads its locals from the record and sets
//    gParked back to kStepping. The user-interface side waits for each of
//    these acknowledgements, so the two never touch the record at once.
//  - stop: the thread writes its locals back (unless it is parked, in which
//    case the record already holds them), sets gParked to kEnded and clears
//    hSimThread as its last act.
// Waits spin briefly and then sleep on the atomic (futex), so a hand-over
// stays quick even when the two threads share one processor.
#include <pthread.h>

#include <atomic>
#include <limits>
#include <mutex>

#include "simulation/kernel.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "simulation/testing.h"

namespace {

constexpr const char* kRunning = "A run is already in progress.";
constexpr const char* kNoArrays = "The simulation state has not been created.";
constexpr const char* kStartCoincident = "The two bodies are at the same position; a run cannot start.";
constexpr const char* kStartNotFinite =
    "The distance between the two bodies is infinite or not a number; a run cannot start.";
constexpr const char* kEndCoincident =
    "The two bodies reached the same position; the run ended after the last step that could be computed.";
constexpr const char* kEndNotFinite =
    "The distance between the two bodies became infinite or not a number; the run ended after the last "
    "step that could be computed.";

// Where the thread is, as the user-interface side waits on it.
constexpr std::uint32_t kStepping = 0;
constexpr std::uint32_t kParked = 1;  // its state is in the record; it waits
constexpr std::uint32_t kEnded = 2;   // its last state is in the record; it is leaving
std::atomic<std::uint32_t> gParked{kStepping};
// Why the last run ended by itself; nullptr when it did not.
std::atomic<const char*> gEndReason{nullptr};
// Written by StartSimulation before the thread exists, read by it once.
ForceCoefficients gRunCoefficients{0, 0};
std::uintptr_t gRunCount = 0;
// Steps of the current or last run. Written by the thread only before it
// parks or ends (and by START before the thread exists), so a reader inside a
// SimulationAccess or after the run sees it whole.
std::uint64_t gRunSteps = 0;
// A free run asks for this many steps at a time: centuries of steps.
constexpr std::uint64_t kFreeRun = std::numeric_limits<std::uint64_t>::max();
bool gFailNextStart = false;

// Serialises parkers; the user-interface thread is the only one in the
// program, but a second thread must not release a park it does not own.
std::mutex gAccessMutex;
thread_local bool tParked = false;

void LoadBodies(SimLocals& s) {
    s.X1 = Sim.X[1]; s.Y1 = Sim.Y[1]; s.Z1 = Sim.Z[1];
    s.VX1 = Sim.VX[1]; s.VY1 = Sim.VY[1]; s.VZ1 = Sim.VZ[1];
    s.X2 = Sim.X[2]; s.Y2 = Sim.Y[2]; s.Z2 = Sim.Z[2];
    s.VX2 = Sim.VX[2]; s.VY2 = Sim.VY[2]; s.VZ2 = Sim.VZ[2];
    s.ElapsedTime = Sim.ElapsedTime;
}

void StoreBodies(const SimLocals& s) {
    Sim.X[1] = s.X1; Sim.Y[1] = s.Y1; Sim.Z[1] = s.Z1;
    Sim.VX[1] = s.VX1; Sim.VY[1] = s.VY1; Sim.VZ[1] = s.VZ1;
    Sim.X[2] = s.X2; Sim.Y[2] = s.Y2; Sim.Z[2] = s.Z2;
    Sim.VX[2] = s.VX2; Sim.VY[2] = s.VY2; Sim.VZ[2] = s.VZ2;
    Sim.ElapsedTime = s.ElapsedTime;
}

bool BodyArraysReady() {
    if (Sim.BodyCount < 2) return false;
    for (const auto* v : {&Sim.X, &Sim.Y, &Sim.Z, &Sim.VX, &Sim.VY, &Sim.VZ, &Sim.M})
        if (v->size() < 3) return false;
    return true;
}

enum class After { Continue, Stop, StopWhileParked };

// The uncommon path after a step: the control word was not 0.
[[gnu::noinline, gnu::cold]] After HandleControl(SimLocals& s, std::uint64_t steps) {
    for (;;) {
        std::uint32_t w = Sim.StopFlag.word.load(std::memory_order_acquire);
        if (w & RunControl::kStop) return After::Stop;
        if (!(w & RunControl::kPark)) return After::Continue;

        StoreBodies(s);
        gRunSteps = steps;
        gParked.store(kParked, std::memory_order_release);
        gParked.notify_all();
        for (;;) {
            w = Sim.StopFlag.word.load(std::memory_order_acquire);
            if (w & RunControl::kStop) return After::StopWhileParked;
            if (!(w & RunControl::kPark)) break;
            Sim.StopFlag.word.wait(w, std::memory_order_acquire);
        }
        LoadBodies(s);  // impulses, a clock reset, a reset of the bodies
        gParked.store(kStepping, std::memory_order_release);
        gParked.notify_all();
        // Look at the word again: a stop may have come with the release.
    }
}

void* SimulationThread(void*) {
    PrepareFloatingPoint();

    SimLocals s;
    LoadBodies(s);
    s.K1 = gRunCoefficients.K1;
    s.K2 = gRunCoefficients.K2;
    s.dt = Sim.dt;

    std::uint64_t steps = 0;
    const char* reason = nullptr;
    After end = After::Stop;
    for (;;) {
        const StepsDone run = RunSteps(s, kFreeRun, Sim.StopFlag.word);
        steps += run.steps;
        if (run.end == StepsEnd::Unusable) {
            reason = ClassifySeparation(MeasureSeparation(s)) == SeparationFault::Coincident ? kEndCoincident
                                                                                              : kEndNotFinite;
            break;
        }
        if (run.end == StepsEnd::Count) continue;
        end = HandleControl(s, steps);
        if (end != After::Continue) break;
    }

    if (end != After::StopWhileParked) {  // else the park put them there
        StoreBodies(s);
        gRunSteps = steps;
    }
    if (reason) {
        gEndReason.store(reason, std::memory_order_relaxed);
        Sim.StopFlag = 1;  // no run any more; only START clears it
    }
    gParked.store(kEnded, std::memory_order_release);
    gParked.notify_all();
    Sim.hSimThread.store(0, std::memory_order_release);  // last act
    return nullptr;
}

bool CreateDetachedThread() {
    if (gFailNextStart) {
        gFailNextStart = false;
        return false;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
    pthread_t id;
    ok = ok && pthread_create(&id, &attr, SimulationThread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    return ok;
}

}  // namespace

void FailNextThreadStartForTesting() { gFailNextStart = true; }

std::string StartSimulation() {
    if (Sim.hSimThread.load(std::memory_order_acquire) != 0) return kRunning;
    if (!BodyArraysReady()) return kNoArrays;

    SimLocals probe;
    LoadBodies(probe);
    switch (ClassifySeparation(MeasureSeparation(probe))) {
        case SeparationFault::Coincident: return kStartCoincident;
        case SeparationFault::NotFinite: return kStartNotFinite;
        case SeparationFault::None: break;
    }

    // Here rather than in the thread, so later reads of dt never race.
    if (Sim.dt == 0) Sim.dt = 1;
    gRunCoefficients = ComputeForceCoefficients(Sim.M[1], Sim.M[2]);
    gEndReason.store(nullptr, std::memory_order_relaxed);
    gRunSteps = 0;
    gParked.store(kStepping, std::memory_order_relaxed);
    Sim.StopFlag.word.store(0, std::memory_order_release);

    // The handle goes in before the thread exists: a run that ends at once
    // clears it after this store, never before.
    if (++gRunCount == 0) ++gRunCount;
    Sim.hSimThread.store(gRunCount, std::memory_order_release);
    if (!CreateDetachedThread()) Sim.hSimThread.store(0, std::memory_order_release);
    return "";
}

std::string LastRunEndReason() {
    if (Sim.hSimThread.load(std::memory_order_acquire) != 0) return "";
    const char* r = gEndReason.load(std::memory_order_relaxed);
    return r ? r : "";
}

bool SimulationRunning() { return Sim.hSimThread.load(std::memory_order_acquire) != 0; }

std::uint64_t RunStepCount() {
    SimulationAccess access;  // during a run, the count of the park
    return gRunSteps;
}

SimulationAccess::SimulationAccess() {
    if (tParked || Sim.hSimThread.load(std::memory_order_acquire) == 0) return;
    gAccessMutex.lock();
    Sim.StopFlag.word.fetch_or(RunControl::kPark, std::memory_order_acq_rel);
    // The thread parks after its current step, or ends (by a stop or by
    // itself); either way it says so through gParked.
    gParked.wait(kStepping, std::memory_order_acquire);
    tParked = true;
    parked_ = true;
}

SimulationAccess::~SimulationAccess() {
    if (!parked_) return;
    Sim.StopFlag.word.fetch_and(~RunControl::kPark, std::memory_order_release);
    Sim.StopFlag.word.notify_all();
    // Until the thread has taken the record back (or has ended).
    gParked.wait(kParked, std::memory_order_acquire);
    tParked = false;
    gAccessMutex.unlock();
}
