// zorvant-batch: a project run without windows. How a loaded project becomes
// the start of a run, the step loop with its samples, and the run's report.
// The whole command is batch/command.h.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_output.h"
#include "batch/orbit.h"
#include "batch/start_values.h"
#include "project/project_file.h"
#include "simulation/step.h"

// The start of a run from a loaded project: the values as read, which the
// window program's START takes too (a DATA field stands for the value it
// was written from until it is edited), started by PrepareRun
// (simulation/run_start.h), which makes a dt of 0 1 s and a density of 0
// 1 kg/m^3.
struct BatchStart {
    SimLocals Locals;                 // bodies, coefficients, dt, clock 0
    long double M1 = 0, M2 = 0;       // masses, kg
    long double RO1 = 0, RO2 = 0;     // densities, kg/m^3 (0 already replaced by 1)
    std::vector<std::string> Warnings;
    std::string Error;                // "" when the run can start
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
};

struct RunSettings {
    long long Steps = 0;
    long long Every = 1;                       // one row every Every steps
    const std::atomic<int>* Stop = nullptr;    // nonzero: stop after the current step
    std::function<void(long long done)> Progress;  // called every few thousand steps
};

struct RunReport {
    RunEnd End = RunEnd::Complete;
    SimLocals Final;
    long long StepsDone = 0;
    long long Rows = 0;      // rows written (without the header)
    long long Checks = 0;    // states whose figures were measured (every row among them)
    double Seconds = 0;      // wall time of the step loop

    EnergyKind Kind = EnergyKind::Total;
    Invariants Start;
    long double LargestEnergyError = 0;  // largest |relative energy error| at the checks; NaN if not meaningful
    long double LargestMomentumDrift = 0;   // largest |P - P0| at the checks, kg m/s
    long double MomentumScale = 0;          // m1 |v1| + m2 |v2| at the start, kg m/s
    KeplerOrbit Kepler;                     // of the start state
    std::optional<PeriodMeter> Period;
};

// Steps the start with the program's step until settings.Steps are done, the
// flag is raised or the step cannot go on. Writes a row for step 0, every
// Every steps and for the final state (once), when csv is given.
RunReport Integrate(const BatchStart& start, const RunSettings& settings, CsvOutput* csv);

// The report of a single run: the project, dt, steps and the final state
// of both bodies at the data panel's digits; the same to the bit (21
// significant digits and %La); the summary of its figures.
std::string FinalState(const std::string& project, const BatchStart& start, const RunReport& r, long long asked);
std::string ExactState(const BatchStart& start, const SimLocals& s);
std::string Summary(const RunReport& r);
