// The ORBIT panel: the run's energy and its drift, momentum, angular
// momentum, separation and relative speed, the Kepler orbit of body 2 about
// body 1, the steps and their rate, how far the run is from the exact
// two-body motion (position and phase), a strip chart of the drift, of r
// and of the position error against simulated time, the warning when the time step looks too large,
// and the pace. Its figures come from panels/run_samples, refreshed at each
// frame tick of a run, at START and STOP, and after a panel command that
// changed the bodies outside a run. Hidden at start-up; the bar's ORBIT
// button and the view's context menu show it (ToggleOrbitPanel,
// shell/control_bar.h).
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "simulation/timeline.h"

enum OrbitId : int {
    // Value labels of the run; the caption of each is made beside it.
    kOrbitEnergy = 301,
    kOrbitDrift = 302,
    kOrbitMomentum = 303,
    kOrbitAngularMomentum = 304,
    kOrbitSeparation = 305,
    kOrbitSpeed = 306,
    kOrbitSteps = 307,
    kOrbitStepRate = 308,
    // Value labels of the orbit.
    kOrbitSemiMajorAxis = 311,
    kOrbitEccentricity = 312,
    kOrbitInclination = 313,
    kOrbitPeriod = 314,
    kOrbitPeriapsis = 315,
    kOrbitApoapsis = 316,
    kOrbitExcessSpeed = 317,
    kOrbitBound = 318,
    // The caption of the energy, which names its kind.
    kOrbitEnergyCaption = 321,
    kOrbitWarning = 322,
    kOrbitPace = 323,
    kOrbitSlower = 324,
    kOrbitFaster = 325,
    kOrbitChart = 330,
    // Against the exact two-body motion (panels/exact_run.h).
    kOrbitPositionError = 341,
    kOrbitRelativeError = 342,
    kOrbitPhaseError = 343,
    kOrbitPhaseCaption = 344,  // names the TIME panel's unit
};

inline constexpr int kOrbitPanelWidth = 460, kOrbitPanelHeight = 466;

// The line shown while the run looks thrown out by its time step. Where the
// masses give no Kepler orbit, the same line says so (kNoOrbitTotalMass,
// simulation/orbit.h), before this text when both hold.
inline constexpr const char* kOrbitWarningText = "dt may be too large for this orbit";

void BuildOrbitPanel();
std::int32_t OrbitPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// START, once the run is going (PrepareRunSamples came before it): the chart
// and the log start again from the run's first state.
void OrbitRunStarted();
// A frame tick of the run.
void UpdateOrbitPanel();
// STOP, after the thread has ended: the run's last state and its rate.
void OrbitRunStopped();
// A run without frame ticks (0 FPS), a few times a second: its figures now,
// neither logged nor charted.
void RefreshOrbitRunFigures();
// Outside a run, after a Load or a Reset: the last run's log (what Export
// samples writes) and chart are gone until the next run.
void ForgetOrbitRun();
// Outside a run: the figures again when the bodies changed. During a run:
// the drift is measured afresh from now when `bodiesChanged` (an impulse, a
// reset of the bodies).
void RefreshOrbitPanel(bool bodiesChanged = false);

// Outside a run: the figures of a moment of the run's timeline (the TIMELINE
// panel's), its drift measured against `reference`, as the run measured it.
void ShowOrbitMoment(const TimelineMoment& now, const TimelineState& reference);

// The pace label from the pace chosen (ui/pace.h).
void ShowOrbitPace();
// Choice `index` made the pace (SetPace) and shown: the panel's SLOWER and
// FASTER, and the view's menu.
void ChoosePace(int index);
// The chart in the colours of the view's theme.
void ShowOrbitTheme();
