// zorvant-batch: a project run without windows. How a loaded project becomes
// the start of a run, the step loop with its samples, and the run's report.
// The whole command is batch/command.h.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_output.h"
#include "batch/orbit.h"
#include "batch/start_values.h"
#include "project/project_file.h"
#include "simulation/manoeuvre.h"
#include "simulation/step.h"
#include "simulation/timeline.h"
#include "simulation/vector.h"

// The start of a run from a loaded project: the values as read, which the
// window program's START takes too (a DATA field stands for the value it
// was written from until it is edited), started by PrepareRun
// (simulation/run_start.h), which makes a dt of 0 1 s and a density of 0
// 1 kg/m^3.
struct BatchStart {
    SimLocals Locals;              // bodies, coefficients, dt, clock 0
    long double M1 = 0, M2 = 0;    // masses, kg
    long double RO1 = 0, RO2 = 0;  // densities, kg/m^3 (0 already replaced by 1)
    std::vector<std::string> Warnings;
    std::string Error;  // "" when the run can start
};
// dt, when given, replaces the project's time step as a typed value would.
// Then each override replaces its value as given, at full precision (a dt
// of 0 still becomes 1, a density of 0 still 1 with the warning).
BatchStart StartFromProject(const ProjectValues& project, std::optional<long double> dt,
                            std::span<const StartOverride> overrides);
inline BatchStart StartFromProject(const ProjectValues& project, std::optional<long double> dt) {
    return StartFromProject(project, dt, {});
}

enum class RunEnd {
    Complete,      // every step asked for was done
    Stopped,       // the stop flag was raised
    Coincident,    // the bodies met: the state is the last step that could be computed
    NotFinite,     // their distance became infinite or not a number
    OutputFailed,  // the CSV could not be written
    CannotStart,   // a sweep's point whose bodies are at one place (or infinitely apart): no step done
    BurnRefused,   // a burn's moment came where its frame is not defined: the run ended there
};

struct RunSettings {
    long long Steps = 0;
    long long Every = 1;                           // one row every Every steps
    const std::atomic<int>* Stop = nullptr;        // nonzero: stop after the current step
    std::function<void(long long done)> Progress;  // called every few thousand steps
    // Burns in the order given. Each comes once, at the first moment of its
    // kind after the start (at=now before the first step); burns whose
    // moments come on one step apply in this order.
    std::vector<BurnSpec> Burns;
    // The exact two-body motion beside the run, from the start and afresh
    // from the state after each burn: the CSV's exact columns and the final
    // position error.
    bool ExactOrbit = false;
    // When given, the run is recorded into it (begun here): keyframes by its
    // policy and each burn as an event, as the window program records a run.
    RunTimeline* Timeline = nullptr;
};

// A burn that came: after which step, the clock there and the velocity
// change (x, y, z, m/s); or why it could not be applied.
struct BurnDone {
    std::size_t Index = 0;  // in RunSettings::Burns
    long long Step = 0;
    long double Clock = 0;  // s
    bool Applied = false;
    simvec::Vec DeltaV{};
    std::string Why;  // when not Applied
};

struct RunReport {
    RunEnd End = RunEnd::Complete;
    SimLocals Final;
    long long StepsDone = 0;
    long long Rows = 0;    // rows written (without the header)
    long long Checks = 0;  // states whose figures were measured (every row among them)
    double Seconds = 0;    // wall time of the step loop

    EnergyKind Kind = EnergyKind::Total;
    Invariants Start;
    long double LargestEnergyError = 0;    // largest |relative energy error| at the checks; NaN if not meaningful
    long double LargestMomentumDrift = 0;  // largest |P - P0| at the checks, kg m/s
    long double MomentumScale = 0;         // m1 |v1| + m2 |v2| at the start, kg m/s
    KeplerOrbit Kepler;                    // of the start state (after the last burn, when one came)
    std::optional<PeriodMeter> Period;     // since the start (since the last burn)

    std::vector<BurnDone> Burns;  // in the order they came
    bool ExactOrbit = false;      // measured against the exact motion
    // With ExactOrbit: |separation simulated - exact| at the final state, m
    // (NaN when the exact motion has no state there), and why not.
    long double PositionError = std::numeric_limits<long double>::quiet_NaN();
    std::string ExactWhy;  // "" when the exact motion was usable
};

// Steps the start with the program's step until settings.Steps are done, the
// flag is raised or the step cannot go on. Writes a row for step 0, every
// Every steps, after each burn and for the final state (once), when csv is
// given. A burn is a new start for the figures: the energy error, momentum
// drift and period are measured from the state just after it.
RunReport Integrate(const BatchStart& start, const RunSettings& settings, CsvOutput* csv);

// The report of a single run: the project, dt, steps and the final state
// of both bodies at the data panel's digits; the same to the bit (21
// significant digits and %La); the summary of its figures.
std::string FinalState(const std::string& project, const BatchStart& start, const RunReport& r, long long asked);
// The two bodies' rows of that report (with its head line).
std::string BodyTable(const SimLocals& s, long double m1, long double m2, long double ro1, long double ro2);
std::string ExactStateText(const BatchStart& start, const SimLocals& s);
std::string Summary(const RunReport& r);
