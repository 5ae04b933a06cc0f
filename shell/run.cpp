#include "shell/run.h"

#include <iterator>
#include <string>

#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panels.h"
#include "panels/run_samples.h"
#include "panels/timeline_panel.h"
#include "shell/bar_ids.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "ui/message_loop.h"
#include "ui/window_state.h"
#include "view/scene.h"

namespace {

struct FrameRate {
    unsigned interval;  // ms; 0: no timer
    const char* label;
};
constexpr FrameRate kFrameRates[] = {
    {0, "0 FPS (OFF)"}, {1000, "1 FPS"}, {500, "2 FPS"}, {200, "5 FPS"}, {100, "10 FPS"}, {50, "20 FPS"},
};
constexpr int kFrameRateCount = static_cast<int>(std::size(kFrameRates));

void EnableIn(HWND panel, int id, bool enable) {
    if (HWND control = IsWindow(panel) ? GetDlgItem(panel, id) : nullptr) EnableWindow(control, enable);
}

void SetRunControls(bool enable) {
    EnableIn(Ui.Windows.hMainBar, kBarStart, enable);
    EnableIn(Ui.Windows.hMainBar, kBarEnd, enable);
    EnableIn(Ui.Windows.hDataDlg, kDataLoad, enable);
    EnableIn(Ui.Windows.hDataDlg, kDataSave, enable);
    EnableIn(Ui.Windows.hDataDlg, kDataUpdate, enable);
}

void SetDataFields(bool enable) {
    for (int first : {kDataBody1, kDataBody2})
        for (int k = 0; k < kDataFieldsPerBody; ++k) EnableIn(Ui.Windows.hDataDlg, first + k, enable);
    EnableIn(Ui.Windows.hDataDlg, kDataViewer, enable);
    EnableIn(Ui.Windows.hDataDlg, kDataDt, enable);
}

}  // namespace

void DisableRunControls() { SetRunControls(false); }
void EnableRunControls() { SetRunControls(true); }
void DisableDataFields() { SetDataFields(false); }
void EnableDataFields() { SetDataFields(true); }

unsigned FrameInterval(int fpsIndex) {
    return fpsIndex >= 0 && fpsIndex < kFrameRateCount ? kFrameRates[fpsIndex].interval : 0;
}

const char* FrameRateLabel(int fpsIndex) {
    return fpsIndex >= 0 && fpsIndex < kFrameRateCount ? kFrameRates[fpsIndex].label : "";
}

void SetFrameTimer(int fpsIndex) {
    if (const unsigned ms = FrameInterval(fpsIndex); ms != 0)
        SetTimer(Ui.Windows.hGLWnd, kFrameTimerId, ms);
    else
        KillTimer(Ui.Windows.hGLWnd, kFrameTimerId);
}

void NextFrameRate() {
    KillTimer(Ui.Windows.hGLWnd, kFrameTimerId);
    if (++Ui.Choices.FpsIndex >= kFrameRateCount || Ui.Choices.FpsIndex < 0) Ui.Choices.FpsIndex = 0;
    SetWindowText(GetDlgItem(Ui.Windows.hMainBar, kBarFpsLabel), FrameRateLabel(Ui.Choices.FpsIndex));
    // Stopped, the new rate waits for the next START.
    if (!Sim.StopFlag.StopRequested()) SetFrameTimer(Ui.Choices.FpsIndex);
}

namespace {
constexpr unsigned kRunWatchMs = 250;
}  // namespace

void WatchRun() {
    if (!Ui.Bar.RunOnBar) {
        KillTimer(Ui.Windows.hMainBar, kRunWatchTimerId);
        return;
    }
    if (SimulationRunning()) {
        // Without frame ticks the clock and the run's figures are shown
        // from here; the view and the DATA fields wait for STOP.
        if (FrameInterval(Ui.Choices.FpsIndex) == 0) {
            if (Ui.Bar.TimeDlgShown == SW_SHOW) UpdateTimeDisplay();
            RefreshOrbitRunFigures();
            TimelineFollowRun();
        }
        return;
    }
    // With frames on, the last samples are shown first; the tick then
    // notices the end itself.
    if (FrameInterval(Ui.Choices.FpsIndex) != 0)
        FrameTick();
    else
        NoticeRunEnd();
}

namespace {

// What START and a go-on share once the record holds the run's start: the
// run started by `start` ("" or its refusal), then the bar, the timers and
// the panels as a run has them. False, with a box and everything as
// before, when it was refused.
bool BeginRunOnBar(const std::string& refused, bool goingOn) {
    if (!refused.empty()) {
        // Nothing started: the bar stays idle and says why.
        MessageBox(nullptr, refused, "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
        EnableRunControls();
        EnableDataFields();
        return false;
    }
    Ui.Bar.RunOnBar = true;
    OrbitRunStarted();
    TimelineRunStarted(goingOn);
    SetFrameTimer(Ui.Choices.FpsIndex);
    SetTimer(Ui.Windows.hMainBar, kRunWatchTimerId, kRunWatchMs);
    SetFocus(Ui.Windows.hRenderHost);
    return true;
}

}  // namespace

void StartRunCommand() {
    if (SimulationRunning()) return;
    if (!CheckDataFields("START: nothing was started.")) return;
    DisableRunControls();
    DisableDataFields();
    ApplyDataSettings();
    TakeNonZeroTimeStep();
    ApplyDataPanel();
    PrepareRunSamples();
    BeginRunOnBar(StartSimulation(), false);
}

bool GoOnRunCommand(std::uint64_t step) {
    if (SimulationRunning()) return false;
    DisableRunControls();
    DisableDataFields();
    // The record holds the moment (the TIMELINE panel showed it): the run's
    // figures start from it.
    PrepareRunSamples();
    return BeginRunOnBar(GoOnFromStep(step), true);
}

void StopRunCommand() {
    const bool ran = Ui.Bar.RunOnBar;
    Ui.Bar.RunOnBar = false;
    KillTimer(Ui.Windows.hMainBar, kRunWatchTimerId);
    EnableRunControls();
    KillTimer(Ui.Windows.hGLWnd, kFrameTimerId);
    Sim.StopFlag.RequestStop();
    // The bar and the panels keep working while the thread ends its step:
    // waiting messages are dispatched; when there are none, the wait sleeps
    // at most 1 ms (it ends the moment the run does, and wakes the thread
    // again meanwhile).
    while (SimulationRunning()) {
        MSG waiting;
        if (PeekMessage(&waiting, PM_NOREMOVE))
            PumpMessages(1);
        else
            AwaitRunEnd(1000000);
    }
    // The fields, the clock and the view show where the run ended, whatever
    // the last frame tick saw, and so the next START goes on from exactly
    // there.
    if (ran) {
        ShowDataBodies();
        UpdateTimeDisplay();
        if (FrameInterval(Ui.Choices.FpsIndex) == 0)
            ResetTrails();  // nothing was sampled: a trail would be one chord across the run
        FollowRecordedBodies();
        RedrawView();
        OrbitRunStopped();
        TimelineRunStopped();
    }
    EnableDataFields();
}

void NoticeRunEnd() {
    if (!Ui.Bar.RunOnBar || SimulationRunning()) return;
    const std::string reason = LastRunEndReason();
    if (reason.empty()) return;
    StopRunCommand();
    MessageBox(nullptr, reason, "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
}

void FrameTick() {
    RecordTrails();
    if (Ui.Bar.TimeDlgShown == SW_SHOW) UpdateTimeDisplay();
    if (Ui.Bar.DataDlgShown == SW_SHOW) ShowDataBodies();
    // Always: the run's samples are kept for export whether it is shown or not.
    UpdateOrbitPanel();
    TimelineFrameTick();
    UpdateLookAt();
    RedrawView();
    // After the last samples are shown: a run that ended by itself is
    // stopped on the bar too.
    NoticeRunEnd();
}
