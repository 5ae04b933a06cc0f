// The integration thread, its start and the hand-over with the
// user-interface thread.
//
// During a run the thread keeps the bodies and the clock in a SimLocals and
// steps them with RunSteps (simulation/kernel.h), which tests the control
// word with one relaxed load after each step and returns when it is not 0.
// A free run asks for all the steps there are; a paced run asks for the
// steps that are due and sleeps on the control word until the next are. The
// rare requests take the slow path:
//  - park: the thread writes its locals and its step count into the record,
//    sets gParked to kParked (release, then a wake-up) and sleeps on the
//    control word; the user-interface thread sees kParked (acquire), reads
//    and writes the record and clears the park bit (a read-modify-write,
//    then a wake-up); the thread sees it (acquire), reloads its locals from
//    the record and sets gParked back to kStepping. The user-interface side
//    waits for each of these acknowledgements, so the two never touch the
//    record at once.
//  - pace: the thread clears the bit and takes the new pace from now on.
//  - stop: the thread writes its locals back (unless it is parked, in which
//    case the record already holds them), sets gParked to kEnded and clears
//    hSimThread as its last act.
// The run's timeline (simulation/run_timeline.h) is kept through the hooks
// marked "timeline": a free run asks RunSteps for the steps up to the next
// keyframe instead of all there are, and records it when it returns there;
// after a park the thread logs what the other side changed. Both happen
// only where the thread already leaves RunSteps, so a step still costs one
// relaxed load.
// Waits spin briefly and then sleep (a futex), so a hand-over stays quick
// even when the two threads share one processor. Both words are slept on
// and woken through simulation/futex.h only. Every sleep that waits for the
// other thread is short and looks again; the user-interface side also wakes
// the thread again each time, so a wake-up lost on either word costs a
// millisecond, never a hang.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "simulation/futex.h"
#include "simulation/kernel.h"
#include "simulation/record_bodies.h"
#include "simulation/run_burns_hooks.h"
#include "simulation/run_start.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "simulation/testing.h"
#include "simulation/timeline_hooks.h"

// The integration thread's own way to the record, which it holds without a
// SimulationAccess: before its first step, while it is parked (the other
// side waits for it to take the record back) and once it stops.
class IntegrationThread {
public:
    static SimulationRecord& Record() { return Sim.record_; }
};

namespace {

constexpr const char* kRunning = "A run is already in progress.";
constexpr const char* kNoArrays = "The simulation state has not been created.";
constexpr const char* kEndCoincident =
    "The two bodies reached the same position; the run ended after the last step that could be computed.";
constexpr const char* kEndNotFinite =
    "The distance between the two bodies became infinite or not a number; the run ended after the last "
    "step that could be computed.";

// Where the thread is, as the user-interface side waits on it. Only the
// thread changes it after START, always through SetParked.
constexpr std::uint32_t kStepping = 0;
constexpr std::uint32_t kParked = 1;  // its state is in the record; it waits
constexpr std::uint32_t kEnded = 2;   // its last state is in the record; it is leaving
std::atomic<std::uint32_t> gParked{kStepping};

// Release: a reader that sees kParked or kEnded (acquire) sees the record as
// the thread left it, and one that sees kStepping knows it took the record.
void SetParked(std::uint32_t where) {
    gParked.store(where, std::memory_order_release);
    FutexWakeAll(gParked);
}
// Why the last run ended by itself; nullptr when it did not.
std::atomic<const char*> gEndReason{nullptr};
// Written by StartSimulation before the thread exists, read by it once.
ForceCoefficients gRunCoefficients{0, 0};
std::uintptr_t gRunCount = 0;
// Steps of the current or last run. Written by the thread only before it
// parks or ends (and by START before the thread exists), so a reader inside a
// SimulationAccess or after the run sees it whole.
std::uint64_t gRunSteps = 0;
bool gFailNextStart = false;

// The pace setting (SetRunPace), read by the thread at its start and when
// the control word's pace bit says it changed.
std::atomic<double> gPace{kAsFastAsPossible};
// The wall time of the current or last run on the monotonic clock: set by
// START; the end is kRunNotEnded until the thread ends.
constexpr std::int64_t kRunNotEnded = -1;
std::atomic<std::int64_t> gRunStartNs{0};
std::atomic<std::int64_t> gRunEndNs{0};

// Serialises parkers; the user-interface thread is the only one in the
// program, but a second thread must not release a park it does not own.
std::mutex gAccessMutex;
thread_local bool tParked = false;

// A parked thread's wait for its release: the user-interface side holds a
// park for microseconds, so look a few times before going to sleep. The
// caller looks at the word again after each return.
void AwaitWordChange(std::uint32_t seen) {
    const std::atomic<std::uint32_t>& word = Sim.StopFlag.word;
    for (int turn = 0; turn < 16; ++turn) {
        if (word.load(std::memory_order_acquire) != seen) return;
        SpinPause(turn);
    }
    FutexWaitBriefly(word, seen);
}

// The user-interface side's wait until the thread has left `from` (parked,
// taken the record back, or ended); returns where it is now. Each brief
// sleep is followed by another wake-up of the control word, so a request
// whose wake-up the thread missed still reaches it.
std::uint32_t AwaitThreadLeaves(std::uint32_t from) {
    for (int turn = 0;; ++turn) {
        const std::uint32_t where = gParked.load(std::memory_order_acquire);
        if (where != from) return where;
        if (turn < 16) {
            SpinPause(turn);
        } else {
            FutexWaitBriefly(gParked, from);
            Sim.StopFlag.Wake();
        }
    }
}

// When the steps of a paced run are due. The pace is a step rate (pace over
// |dt|) counted from a reference point: by the time refNs + t, the run may
// have made refSteps + floor(t x rate) steps. START puts the reference at
// its own time with one step allowed (every run makes a step at once); a
// change of pace puts it at the change with none, so the time spent at the
// old pace is never made up. Only the step count is paced, never the clock
// or dt, so the states are those of a free run.
class Pacer {
public:
    void Restart(double pace, long double dt, std::int64_t nowNs, std::uint64_t stepsAllowedNow) {
        const long double rate = static_cast<long double>(pace) / fabsl(dt);
        // Flat out when there is no pace, or one no processor could follow
        // (NaN and infinity included).
        free_ = !(pace > 0) || !(rate <= kMaxRate);
        rate_ = free_ ? 0 : static_cast<double>(rate);  // may be 0: no step is ever due
        refNs_ = nowNs;
        refSteps_ = stepsAllowedNow;
    }

    bool Free() const { return free_; }

    // How many steps beyond `steps` are due at nowNs; 0 when the next one is not.
    std::uint64_t Due(std::uint64_t steps, std::int64_t nowNs) {
        std::int64_t ahead = static_cast<std::int64_t>(steps - refSteps_);
        double elapsed = std::max<double>(0, static_cast<double>(nowNs - refNs_) * 1e-9);
        // Held up far behind the pace (a busy or suspended machine): forget
        // the time before that instead of racing to make it up.
        if (elapsed - static_cast<double>(ahead + 1) / rate_ > kMaxLagNs * 1e-9) {
            refNs_ = nowNs - kMaxLagNs;
            refSteps_ = steps + 1;
            ahead = -1;
            elapsed = kMaxLagNs * 1e-9;
        }
        const double beyond = std::floor(elapsed * rate_) - static_cast<double>(ahead);
        if (!(beyond >= 1)) return 0;
        return beyond >= 0x1p62 ? std::uint64_t{1} << 62 : static_cast<std::uint64_t>(beyond);
    }

    // When to look again after Due gave 0: once the next batch of steps is
    // due (5 ms worth, or one step), at most a minute ahead.
    std::int64_t NextLookNs(std::uint64_t steps, std::int64_t nowNs) const {
        const double ahead = static_cast<double>(static_cast<std::int64_t>(steps - refSteps_));
        const double batch = std::max(1.0, std::floor(rate_ * kBatchSeconds));
        double waitNs = (ahead + batch) / rate_ * 1e9 - static_cast<double>(nowNs - refNs_);
        if (!(waitNs < kLongestSleepNs)) waitNs = kLongestSleepNs;  // infinity and NaN too
        waitNs = std::max(waitNs, kShortestSleepNs);
        return nowNs + static_cast<std::int64_t>(std::ceil(waitNs));
    }

private:
    // Steps a second above which a pace cannot matter: some 10^5 times what
    // one processor makes.
    static constexpr long double kMaxRate = 1e12L;
    static constexpr std::int64_t kMaxLagNs = 250000000;  // a few frames
    static constexpr double kBatchSeconds = 5e-3;         // a tenth of a frame at 20 frames a second
    static constexpr double kLongestSleepNs = 60e9;
    static constexpr double kShortestSleepNs = 1e3;

    bool free_ = true;
    double rate_ = 0;             // steps per second
    std::int64_t refNs_ = 0;      // the reference point, monotonic clock
    std::uint64_t refSteps_ = 0;  // steps allowed at the reference point
};

// One turn of a paced run: the steps that are due (at most `most`), or else
// a sleep until the next are due or the control word changes (Control, with
// no step).
[[gnu::noinline]] StepsDone PacedSteps(SimLocals& s, std::uint64_t steps, Pacer& pacer, std::uint64_t most) {
    const std::atomic<std::uint32_t>& word = Sim.StopFlag.word;
    const std::int64_t now = MonotonicNs();
    const std::uint64_t due = pacer.Due(steps, now);
    if (due > 0) return StepsWatchingBurns(s, std::min(due, most), word);
    // A state that cannot be stepped ends the run now, not when its step
    // would have been due.
    if (!SeparationUsable(MeasureSeparation(s))) return {0, StepsEnd::Unusable};
    if (word.load(std::memory_order_acquire) == 0) FutexWaitUntil(word, 0, pacer.NextLookNs(steps, now));
    return {0, word.load(std::memory_order_relaxed) != 0 ? StepsEnd::Control : StepsEnd::Count};
}

enum class After { Continue, Stop, StopWhileParked };

// The uncommon path after a step: the control word was not 0.
// Sets paceChanged when the pace bit was among them.
[[gnu::noinline, gnu::cold]] After HandleControl(SimLocals& s, std::uint64_t steps, bool& paceChanged) {
    for (;;) {
        std::uint32_t w = Sim.StopFlag.word.load(std::memory_order_acquire);
        if (w & RunControl::kStop) return After::Stop;
        if (w & RunControl::kPace) {
            // Cleared before the setting is read, so a later change sets it again.
            Sim.StopFlag.word.fetch_and(~RunControl::kPace, std::memory_order_acq_rel);
            paceChanged = true;
            continue;
        }
        if (!(w & RunControl::kPark)) return After::Continue;

        StoreBodies(s, IntegrationThread::Record());
        gRunSteps = steps;
        SetParked(kParked);
        for (;;) {
            w = Sim.StopFlag.word.load(std::memory_order_acquire);
            if (w & RunControl::kStop) return After::StopWhileParked;
            if (!(w & RunControl::kPark)) break;
            AwaitWordChange(w);
        }
        const SimLocals stored = s;
        LoadBodies(s, IntegrationThread::Record());  // impulses, a clock reset, a reset of the bodies
        TimelineParked(IntegrationThread::Record(), stored, s, steps);  // timeline: the change as an event
        BurnsParked(s);  // burns: scheduled or removed meanwhile, watched from here
        SetParked(kStepping);
        // Look at the word again: a stop may have come with the release.
    }
}

void* SimulationThread(void*) {
    PrepareFloatingPoint();

    SimLocals s;
    LoadBodies(s, IntegrationThread::Record());
    s.K1 = gRunCoefficients.K1;
    s.K2 = gRunCoefficients.K2;
    s.dt = IntegrationThread::Record().dt;
    BurnsRunStarts(s);
    Pacer pacer;
    pacer.Restart(gPace.load(std::memory_order_acquire), s.dt, gRunStartNs.load(std::memory_order_relaxed), 1);

    std::uint64_t steps = 0;
    const char* reason = nullptr;
    After end = After::Stop;
    for (;;) {
        // timeline: up to the next keyframe, which is kept on return there
        const std::uint64_t most = TimelineStepsToNextKeyframe(steps);
        const StepsDone run =
            pacer.Free() ? StepsWatchingBurns(s, most, Sim.StopFlag.word) : PacedSteps(s, steps, pacer, most);
        steps += run.steps;
        TimelineReached(steps, s);
        if (run.end == StepsEnd::Unusable) {
            reason = ClassifySeparation(MeasureSeparation(s)) == SeparationFault::Coincident ? kEndCoincident
                                                                                             : kEndNotFinite;
            break;
        }
        reason = ApplyReachedBurns(s, steps);  // burns: those whose moment the last step reached
        if (reason) break;
        if (run.end == StepsEnd::Count) continue;
        bool paceChanged = false;
        end = HandleControl(s, steps, paceChanged);
        if (end != After::Continue) break;
        if (paceChanged) pacer.Restart(gPace.load(std::memory_order_acquire), s.dt, MonotonicNs(), steps);
    }

    if (end != After::StopWhileParked) {  // else the park put them there
        StoreBodies(s, IntegrationThread::Record());
        gRunSteps = steps;
    }
    if (reason) {
        gEndReason.store(reason, std::memory_order_relaxed);
        Sim.StopFlag.RequestStop();  // no run any more; only START clears it
    }
    gRunEndNs.store(MonotonicNs(), std::memory_order_release);
    SetParked(kEnded);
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

void LoadBodies(SimLocals& s, const SimulationRecord& r) {
    s.X1 = r.X[1];
    s.Y1 = r.Y[1];
    s.Z1 = r.Z[1];
    s.VX1 = r.VX[1];
    s.VY1 = r.VY[1];
    s.VZ1 = r.VZ[1];
    s.X2 = r.X[2];
    s.Y2 = r.Y[2];
    s.Z2 = r.Z[2];
    s.VX2 = r.VX[2];
    s.VY2 = r.VY[2];
    s.VZ2 = r.VZ[2];
    s.ElapsedTime = r.ElapsedTime;
}

void StoreBodies(const SimLocals& s, SimulationRecord& r) {
    r.X[1] = s.X1;
    r.Y[1] = s.Y1;
    r.Z[1] = s.Z1;
    r.VX[1] = s.VX1;
    r.VY[1] = s.VY1;
    r.VZ[1] = s.VZ1;
    r.X[2] = s.X2;
    r.Y[2] = s.Y2;
    r.Z[2] = s.Z2;
    r.VX[2] = s.VX2;
    r.VY[2] = s.VY2;
    r.VZ[2] = s.VZ2;
    r.ElapsedTime = s.ElapsedTime;
}

void FailNextThreadStartForTesting() { gFailNextStart = true; }

std::uint32_t ParkStateForTesting() { return gParked.load(std::memory_order_acquire); }

namespace {

// START, or a go-on with the coefficients it had (goOn).
std::string StartRun(const ForceCoefficients* goOn) {
    static_assert(SimulationState::BodyCount >= 2);
    if (Sim.hSimThread.load(std::memory_order_acquire) != 0) return kRunning;
    if (!BodyArraysHold(2)) return kNoArrays;
    {
        SimulationAccess sim;  // no run yet: it parks nothing
        // The record's densities were taken with their rule already (the
        // DATA panel, a load); a run's start does not write them.
        RunStartValues values;
        LoadBodies(values.Bodies, *sim);
        values.Bodies.dt = sim->dt;
        values.M1 = sim->M[1];
        values.M2 = sim->M[2];
        values.RO1 = sim->RO[1];
        values.RO2 = sim->RO[2];
        const PreparedRun run = PrepareRun(values);
        if (run.Refusal != SeparationFault::None) return StartRefusalSentence(run.Refusal);

        // Here rather than in the thread, so later reads of dt never race.
        sim->dt = run.Values.Bodies.dt;
        gRunCoefficients = goOn ? *goOn : ForceCoefficients{run.Values.Bodies.K1, run.Values.Bodies.K2};
        SimLocals probe = run.Values.Bodies;
        probe.K1 = gRunCoefficients.K1;
        probe.K2 = gRunCoefficients.K2;
        probe.dt = sim->dt;
        TimelineRunStarts(*sim, probe, goOn != nullptr);  // timeline: a new one, or the one going on
    }
    gEndReason.store(nullptr, std::memory_order_relaxed);
    gRunSteps = 0;
    const std::int64_t startNs = MonotonicNs();
    gRunStartNs.store(startNs, std::memory_order_relaxed);
    gRunEndNs.store(kRunNotEnded, std::memory_order_release);
    gParked.store(kStepping, std::memory_order_relaxed);
    Sim.StopFlag.Lower(~0u);

    // The handle goes in before the thread exists: a run that ends at once
    // clears it after this store, never before.
    if (++gRunCount == 0) ++gRunCount;
    Sim.hSimThread.store(gRunCount, std::memory_order_release);
    if (!CreateDetachedThread()) {
        gRunEndNs.store(startNs, std::memory_order_release);
        Sim.hSimThread.store(0, std::memory_order_release);
    }
    return "";
}

}  // namespace

std::string StartSimulation() { return StartRun(nullptr); }

std::string StartSimulationGoingOn(const ForceCoefficients& k) { return StartRun(&k); }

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

RunProgress ReadRunProgress() {
    SimulationAccess access;  // during a run, the count and time of the park
    RunProgress p;
    p.steps = gRunSteps;
    const std::int64_t start = gRunStartNs.load(std::memory_order_relaxed);
    std::int64_t end = gRunEndNs.load(std::memory_order_acquire);
    if (end == kRunNotEnded) end = MonotonicNs();
    p.seconds = static_cast<double>(end - start) * 1e-9;
    return p;
}

bool SetRunPace(double simulatedSecondsPerSecond) {
    const double pace = simulatedSecondsPerSecond;
    if (!(pace == 0 || (pace > 0 && pace <= DBL_MAX))) return false;
    gPace.store(pace == 0 ? kAsFastAsPossible : pace, std::memory_order_release);
    // A run in progress takes it at its next look at the word; none in
    // progress: START clears the bit and the thread reads the setting.
    Sim.StopFlag.Raise(RunControl::kPace);
    return true;
}

double RunPace() { return gPace.load(std::memory_order_acquire); }

SimulationAccess::SimulationAccess() {
    if (tParked || Sim.hSimThread.load(std::memory_order_acquire) == 0) return;
    gAccessMutex.lock();
    // Wakes a paced run sleeping until its next step.
    Sim.StopFlag.Raise(RunControl::kPark);
    // The thread parks after its current step, or ends (by a stop or by
    // itself); either way it says so through gParked.
    AwaitThreadLeaves(kStepping);
    tParked = true;
    parked_ = true;
}

SimulationAccess::~SimulationAccess() {
    if (!parked_) return;
    Sim.StopFlag.Lower(RunControl::kPark);
    // Until the thread has taken the record back (or has ended).
    AwaitThreadLeaves(kParked);
    tParked = false;
    gAccessMutex.unlock();
}

bool AwaitRunEnd(std::int64_t timeoutNs) {
    const std::int64_t until = MonotonicNs() + std::max<std::int64_t>(timeoutNs, 0);
    for (int turn = 0;; ++turn) {
        if (Sim.hSimThread.load(std::memory_order_acquire) == 0) return true;
        const std::int64_t now = MonotonicNs();
        if (now >= until) return false;
        const std::uint32_t where = gParked.load(std::memory_order_acquire);
        if (where == kEnded || turn < 16) {
            // Clearing the handle is the thread's very next act.
            SpinPause(turn < 16 ? turn : 16);
            continue;
        }
        Sim.StopFlag.Wake();  // a stop it has not seen yet
        FutexWaitUntil(gParked, where, std::min(until, now + kLookAgainNs));
    }
}
