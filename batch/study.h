// zorvant-batch's --study: one run of the project for each time step, over
// the same simulated time, each measured against the exact two-body motion
// at its end; the report's lines and the fitted order of the error.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/start_values.h"
#include "batch/sweep.h"

// What the study keeps of one run.
struct StudyPoint {
    long double Dt = 0;   // the run's time step, s (0 runs at 1 s, as everywhere)
    long long Steps = 0;  // steps done
    RunEnd End = RunEnd::Complete;
    long double PositionError = 0;  // at the end, m (NaN: none)
    long double EnergyError = 0;    // largest relative (NaN: not meaningful)
};

// "dt=3600 steps=8766 position_error=3.570e5 energy_error=1.234e-7\n", and
// " end=coincident" before the line end for a run that did not complete.
std::string StudyLine(const StudyPoint& p);

// The least-squares slope of ln(position error) against ln(|dt|) over the
// complete runs whose error is finite and above 0; empty when fewer than
// two distinct |dt| values are left.
std::optional<long double> FittedOrder(std::span<const StudyPoint> points);

// "order: 1.853\n", or "order: - (...)\n" saying why there is none.
std::string OrderLine(std::span<const StudyPoint> points);

// ---- a study from a start of one's own (the window program's): the same
// runs as --study dt=[log:]FROM:TO:COUNT --time TIME makes of a project
// whose start is `Base`, on worker threads.

struct StudyWork {
    BatchStart Base;               // the start; its dt is replaced by each of Dts
    std::vector<long double> Dts;  // the time steps as given (0 runs at 1 s)
    long double Time = 0;          // simulated seconds every run makes, s
};

// The time steps of --study dt=[log:]FROM:TO:COUNT, in its order.
std::vector<long double> StudyTimeSteps(const SweepAxis& axis);

// The steps of one run and of them all; nullopt when a time step would make
// a run too long (as the command refuses it).
std::optional<long long> StudyRunSteps(const StudyWork& w, long double dt);
std::optional<long double> StudyTotalSteps(const StudyWork& w);

struct StudyRun {
    long double Given = 0;  // the time step as given (the summary's dt)
    StudyPoint Point;
    RunReport Report;
};

// The runs of the study on `jobs` threads (RunInParallel: the smallest
// index first), each measured against the exact motion as the command
// measures them; `deliver` gets each on the calling thread in index order,
// and `stepsDone` (when given) counts the steps made as they are made.
// Once stop is nonzero no further run begins and the runs under way end
// within a few thousand steps (their End is Stopped).
ParallelStart RunStudy(const StudyWork& w, int jobs, const std::atomic<int>* stop, std::atomic<long long>* stepsDone,
                       const std::function<void(long long index, StudyRun&& run)>& deliver);

// What --study --summary FILE.csv writes of these runs: its header and a row
// for each.
std::string StudySummaryCsv(std::span<const StudyRun> runs);
