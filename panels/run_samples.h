// The run as the ORBIT panel and the export of samples see it: at each frame
// tick one snapshot of the record is measured (energy, momentum, the Kepler
// orbit: simulation/orbit.h, the code zorvant-batch uses) against the state
// the run started from, and kept in a bounded log from START until STOP.
// The integration thread never measures anything. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "simulation/orbit.h"
#include "simulation/timeline.h"
#include "simulation/trajectory_csv.h"

// One measurement of the bodies.
struct RunFigures {
    // Measured during a run or at its STOP: the steps, the drift and the
    // rate belong to that run. False for a state set outside a run (start-up,
    // a loaded project, a reset), which has none of them.
    bool OfRun = false;
    std::uint64_t Steps = 0;  // steps the run has made (on its timeline: a go-on counts on)
    long double Time = 0;     // ElapsedTime, s
    // The state measured and its masses (a clock set back since leaves
    // State.ElapsedTime as it was measured; Time is the clock now).
    SimLocals State;
    long double M1 = 0, M2 = 0;
    OrbitFigures Now;
    // (E - E0) / |E0| against the run's start, or against the state just
    // after the user last changed the bodies during the run (an impulse, a
    // reset), since such a change is no error of the integration. NaN when
    // not OfRun or E0 is 0.
    long double Drift = 0;
    // TimeStepSuspect against the same state, at this or an earlier sample
    // since then: once thrown out, the warning stays up.
    bool Suspect = false;
    // Steps a second since the previous sample of the run (at STOP: over the
    // whole run); NaN when not known.
    double StepsPerSecond = 0;
};

// START: PrepareRunSamples measures the record as the run will start from it,
// before the thread exists; BeginRunSamples, once the run has started, makes
// that the reference, empties the log and logs it as the first sample. A
// start the simulation refuses calls neither of the second.
void PrepareRunSamples();
const RunFigures& BeginRunSamples();
// A frame tick during the run: one snapshot measured and logged.
const RunFigures& SampleRun();
// The run now, measured as SampleRun does but not logged (a run without
// frame ticks, whose log keeps its start and its STOP alone).
const RunFigures& PeekRun();
// After STOP (the thread has ended): the run's last state measured and
// logged, with its average rate.
const RunFigures& EndRunSamples();
// The user changed the bodies during the run: measuring starts afresh from
// the state now.
void RebaseRunSamples();
// Outside a run: the record measured again. The result keeps the last run's
// figures while the bodies are still where that run left them; else they
// are the state's own (OfRun false). `changed` says whether it differs from
// the last result.
const RunFigures& MeasureStoppedState(bool* changed = nullptr);
// Outside a run, once the bodies were replaced (a Load, a Reset): the last
// run's log is forgotten, so nothing of it is exported under the new
// bodies, and the next measurement is of the state alone.
void ForgetRunSamples();
// Outside a run: a moment of the run's timeline measured as the run measured
// it then (its step on the timeline, its drift against `reference`, the
// warning at that moment alone; no rate), neither logged nor charted. Until
// the bodies change it is the last result, as a stopped state's is.
const RunFigures& MeasureMoment(const TimelineMoment& now, const TimelineState& reference);
// Forgets every run and measurement (start-up).
void ResetRunSamples();
// The last result of any of the above.
const RunFigures& LastRunFigures();

// The run's samples from START until STOP: the start state first, then one
// per frame tick, then the state at STOP. Bounded: when the log is full,
// every second sample goes (the first stays) and from then on every second
// tick is logged, so a long run is kept whole at a coarser spacing.
struct RunSampleLog {
    EnergyKind Kind = EnergyKind::Total;  // of the run's masses, for the CSV header
    std::span<const RunSample> Samples;
};
RunSampleLog RunSamples();

inline constexpr std::size_t kRunSampleCapacity = 65536;
// For tests: a smaller bound (at least 2); 0 restores kRunSampleCapacity.
void SetRunSampleCapacityForTesting(std::size_t capacity);

// What the run's samples keep between calls: the ORBIT panel's record
// (Panels.Orbit.Samples, panels/panel_state.h).
// The bodies and masses of one moment, with the run's steps at that moment.
struct RunSnapshot {
    SimLocals s;
    long double m1 = 0, m2 = 0;
    std::uint64_t steps = 0;
    double seconds = 0;  // wall time of the run at that moment
};
struct RunSampleRecord {
    RunSnapshot prepared;   // taken before START
    RunSnapshot start;      // the run's first state
    RunSnapshot reference;  // what the drift is measured against
    OrbitFigures referenceFigures;
    RunSnapshot last;  // the last one measured
    bool suspect = false;
    RunFigures figures;
    bool measured = false;  // figures hold a measurement

    std::vector<RunSample> log;
    EnergyKind logKind = EnergyKind::Total;
    std::size_t capacity = kRunSampleCapacity;
    std::uint64_t stride = 1;     // ticks a logged sample
    std::uint64_t ticks = 0;      // ticks since START
    std::uint64_t burnsSeen = 0;  // the Id of the last burn that came (run_burns.h), followed
};
