// zorvant-batch's --study: one run of the project for each time step, over
// the same simulated time, each measured against the exact two-body motion
// at its end; the report's lines and the fitted order of the error.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "batch/batch_run.h"

// What the study keeps of one run.
struct StudyPoint {
    long double Dt = 0;              // the run's time step, s (0 runs at 1 s, as everywhere)
    long long Steps = 0;             // steps done
    RunEnd End = RunEnd::Complete;
    long double PositionError = 0;   // at the end, m (NaN: none)
    long double EnergyError = 0;     // largest relative (NaN: not meaningful)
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
