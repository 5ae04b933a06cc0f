#include "shell/control_bar.h"

#include <iterator>
#include <string>

#include "controls/skinned_button.h"
#include "panels/data_panel.h"
#include "panels/panels.h"
#include "panels/timeline_panel.h"
#include "project/numbers.h"
#include "shell/globals.h"
#include "shell/orbit_panel.h"
#include "shell/panel_windows.h"
#include "shell/render_window.h"
#include "shell/run_samples.h"
#include "shell/skin.h"
#include "shell/startup.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/textures.h"

const BarControl kBarControls[] = {
    {kBackgroundId, "", 0, 0, kBarBackgroundWidth, kBarBackgroundHeight, BarSetUp::Background, nullptr, 0},
    {kBarStart, "PROCESS", 6, 10, 32, 32, BarSetUp::Icon, "ICON_START", RGB(200, 220, 200)},
    {kBarStop, "STOP", 40, 10, 32, 32, BarSetUp::Icon, "ICON_STOP", RGB(220, 200, 200)},
    {kBarData, "Load", 90, 10, 32, 32, BarSetUp::Icon, "ICON_PROJECT", RGB(220, 220, 200)},
    {kBarImpulse, "IMPULSE", 124, 10, 32, 32, BarSetUp::Icon, "ICON_IMPULSE", RGB(220, 220, 200)},
    {kBarTime, "0", 158, 10, 32, 32, BarSetUp::IconBlack, "ICON_TIME", 0},
    {kBarView, "0", 192, 10, 32, 32, BarSetUp::IconBlack, "ICON_VIEW", 0},
    {kBarTheme, "THEME", 506, 10, 31, 31, BarSetUp::IconGrey, "ICON_THEME", 0},
    {kBarFullScreen, "EXIT", 540, 10, 31, 31, BarSetUp::IconGrey, "ICON_FULL_SCREEN", 0},
    {kBarEnd, "EXIT", 600, 10, 31, 31, BarSetUp::IconGrey, "ICON_EXIT", 0},
    // The look-to group from a base x of 245.
    {kBarLookLabel, "LOOK TO (0,0,0)", 245 + 5, 8, 118, 15, BarSetUp::Label, nullptr, 0},
    {kBarLookOrigin, "(0,0,0)", 245 + 5, 30, 38, 20, BarSetUp::Text, nullptr, 0},
    {kBarLookBody1, "OBJ 1", 245 + 45, 30, 38, 20, BarSetUp::Text, nullptr, 0},
    {kBarLookBody2, "OBJ 2", 245 + 85, 30, 38, 20, BarSetUp::Text, nullptr, 0},
    {kBarFpsLabel, "1 FPS", 400, 8, 80, 15, BarSetUp::Label, nullptr, 0},
    {kBarFps, "CHANGE FPS", 400, 30, 80, 20, BarSetUp::Text, nullptr, 0},
    // In the gap beside the other panels' buttons: nothing else moves.
    {kBarOrbit, "ORBIT", 226, 15, 22, 22, BarSetUp::IconSmall, "ICON_ORBIT", 0},
    // In the gap between the look-to group and the frame rate.
    {kBarTimeline, "TIMELINE", 373, 15, 22, 22, BarSetUp::IconSmall, "ICON_TIMELINE", 0},
    // In the gap between FULL SCREEN and END PROGRAM.
    {kBarManoeuvre, "MANOEUVRE", 575, 15, 22, 22, BarSetUp::IconSmall, "ICON_MANOEUVRE", 0},
};
const int kBarControlCount = static_cast<int>(std::size(kBarControls));

const BarTip kBarTips[] = {
    {kBarStart, "START"},
    {kBarStop, "STOP/PAUSE"},
    {kBarData, "Show DATA dialog"},
    {kBarImpulse, "Show IMPULSE dialog"},
    {kBarTime, "Show TIME dialog"},
    {kBarView, "Show VIEW dialog"},
    {kBarFps, "Change FPS (frames per second)"},
    {kBarTheme, "THEME CHANGE"},
    {kBarFullScreen, "FULL SCREEN"},
    {kBarEnd, "END PROGRAM"},
    {kBarLookOrigin, "Look to (0,0,0)"},
    {kBarLookBody2, "Look to OBJECT 2"},
    {kBarLookBody1, "Look to OBJECT 1"},
    {kBarOrbit, "Show ORBIT dialog"},
    {kBarTimeline, "Show TIMELINE dialog"},
    {kBarManoeuvre, "Show MANOEUVRE dialog"},
};
const int kBarTipCount = static_cast<int>(std::size(kBarTips));

const int kBarTabOrder[] = {
    kBarStart,      kBarStop,      kBarData,      kBarImpulse, kBarTime,  kBarView,       kBarOrbit,
    kBarLookOrigin, kBarLookBody1, kBarLookBody2, kBarTimeline, kBarFps, kBarTheme, kBarFullScreen, kBarManoeuvre,
    kBarEnd,
};
const int kBarTabOrderCount = static_cast<int>(std::size(kBarTabOrder));

const BarShortcut kBarShortcuts[] = {
    {VK_F5, 0, kBarStart},
    {VK_F5, MOD_SHIFT, kBarStop},
    {'D', MOD_ALT, kBarData},
    {'I', MOD_ALT, kBarImpulse},
    {'T', MOD_ALT, kBarTime},
    {'V', MOD_ALT, kBarView},
    {'O', MOD_ALT, kBarOrbit},
    {'L', MOD_ALT, kBarTimeline},
    {'M', MOD_ALT, kBarManoeuvre},
    {'Q', MOD_CONTROL, kBarEnd},
};
const int kBarShortcutCount = static_cast<int>(std::size(kBarShortcuts));

namespace {

constexpr WPARAM kIconImage = 1;
constexpr LPARAM kRedraw = 0x80;
constexpr WPARAM kIconCentred = static_cast<WPARAM>(-5);

LPARAM Name(const std::string& name) { return reinterpret_cast<LPARAM>(name.c_str()); }

void SetIconImages(HWND button, const std::string& icon, int size = 32) {
    const std::string hot = icon + "_H", disabled = icon + "_D";
    SendMessage(button, RRB_SETIMAGE, kIconImage, Name(icon));
    SendMessage(button, RRB_SETIMAGEHOT, kIconImage, Name(hot));
    SendMessage(button, RRB_SETIMAGEDISABLED, kIconImage, Name(disabled));
    // The image messages reset the icon size: it comes after them.
    SendMessage(button, RRB_SETICONSIZE, static_cast<WPARAM>(size), size);
}

void SetUpButton(HWND button, const BarControl& c) {
    switch (c.setUp) {
    case BarSetUp::Icon:
        SetIconImages(button, c.icon);
        SendMessage(button, RRB_SETFACECOLOR, c.face, 0);
        SendMessage(button, RRB_SETICONPOS, kIconCentred, 5);
        SendMessage(button, RRB_SETCORNER, 10, 0);
        break;
    case BarSetUp::IconBlack:
        SetIconImages(button, c.icon);
        SendMessage(button, RRB_SETICONPOS, kIconCentred, static_cast<LPARAM>(-5));
        SendMessage(button, RRB_SETFACECOLOR, RGB(0, 0, 0), 0);
        SendMessage(button, RRB_SETCORNER, 10, 0);
        break;
    case BarSetUp::IconGrey:
        SetIconImages(button, c.icon);
        SendMessage(button, RRB_SETFACECOLOR, RGB(200, 200, 200), 0);
        SendMessage(button, RRB_SETICONPOS, kIconCentred, 0);
        SendMessage(button, RRB_SETCORNER, 10, 0);
        break;
    case BarSetUp::IconSmall:
        SetIconImages(button, c.icon, c.width);
        SendMessage(button, RRB_SETICONPOS, kIconCentred, static_cast<LPARAM>(-5));
        SendMessage(button, RRB_SETFACECOLOR, RGB(0, 0, 0), 0);
        SendMessage(button, RRB_SETCORNER, 8, 0);
        break;
    case BarSetUp::Text:
        SendMessage(button, RRB_SETFACECOLOR, RGB(0, 0, 0), kRedraw);
        SendMessage(button, RRB_SETTEXTCOLOR, RGB(0, 255, 255), kRedraw);
        SendMessage(button, RRB_SETTEXTCOLORHOT, RGB(255, 255, 0), kRedraw);
        SendMessage(button, RRB_SETTEXTCOLORDOWN, RGB(255, 255, 255), kRedraw);
        SendMessage(button, RRB_SETCORNER, 2, 0);
        break;
    default:
        break;
    }
}

// Shown again, the display shows the clock as it is now, not as it was
// when the panel went.
void ToggleTimePanel() {
    if (TimeDlgShown != SW_SHOW) UpdateTimeDisplay();
    TogglePanel(hTimeDlg, TimeDlgShown);
}

// Commands by control id; an id missing here has no command.
struct BarCommand {
    int id;
    void (*run)();
};
const BarCommand kBarCommands[] = {
    {kBarStart, StartRunCommand},
    {kBarStop, StopRunCommand},
    {kBarData, [] { TogglePanel(hDataDlg, DataDlgShown); }},
    {kBarImpulse, [] { TogglePanel(hImpulseDlg, ImpulseDlgShown); }},
    {kBarTime, ToggleTimePanel},
    {kBarView, [] { TogglePanel(hViewDlg, ViewDlgShown); }},
    {kBarLookOrigin, LookToOrigin},
    {kBarLookBody1, [] { LookToBody(1); }},
    {kBarLookBody2, [] { LookToBody(2); }},
    {kBarFps, NextFrameRate},
    {kBarTheme, ChangeTheme},
    {kBarFullScreen, ToggleFullScreen},
    {kBarEnd, EndProgram},
    {kBarOrbit, ToggleOrbitPanel},
    {kBarTimeline, [] { TogglePanel(TimelinePanel.Window, TimelinePanel.Shown); }},
    {kBarManoeuvre, ToggleManoeuvrePanel},
};

struct FrameRate {
    unsigned interval;  // ms; 0: no timer
    const char* label;
};
constexpr FrameRate kFrameRates[] = {
    {0, "0 FPS (OFF)"}, {1000, "1 FPS"}, {500, "2 FPS"}, {200, "5 FPS"}, {100, "10 FPS"}, {50, "20 FPS"},
};
constexpr int kFrameRateCount = static_cast<int>(std::size(kFrameRates));

// True from a START that started a run until the next STOP: what the bar
// shows, whatever the thread has done since.
bool gRunOnBar = false;

void EnableIn(HWND panel, int id, bool enable) {
    if (HWND control = IsWindow(panel) ? GetDlgItem(panel, id) : nullptr) EnableWindow(control, enable);
}

void SetRunControls(bool enable) {
    EnableIn(hMainBar, kBarStart, enable);
    EnableIn(hMainBar, kBarEnd, enable);
    EnableIn(hDataDlg, kDataLoad, enable);
    EnableIn(hDataDlg, kDataSave, enable);
    EnableIn(hDataDlg, kDataUpdate, enable);
}

void SetDataFields(bool enable) {
    for (int first : {kDataBody1, kDataBody2})
        for (int k = 0; k < kDataFieldsPerBody; ++k) EnableIn(hDataDlg, first + k, enable);
    EnableIn(hDataDlg, kDataViewer, enable);
    EnableIn(hDataDlg, kDataDt, enable);
}

void Redraw() {
    BuildScene();
    UpdateCamera();
    RenderFrame();
}

// ShutdownGL destroys the render window: its handle goes with it.
void ShutDownView() {
    ShutdownGL(hInstance);
    hGLWnd = nullptr;
}

void ReadHostOuterSize() {
    RECT r;
    if (!GetWindowRect(hRenderHost, &r)) return;
    RenderWidth = r.right - r.left;
    RenderHeight = r.bottom - r.top;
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
        SetTimer(hGLWnd, kFrameTimerId, ms);
    else
        KillTimer(hGLWnd, kFrameTimerId);
}

namespace {

// While the bar shows a run, this timer looks a few times a second whether
// the run ended by itself: without frame ticks (0 FPS) or between slow ones
// nothing else would notice.
constexpr WPARAM kRunWatchTimerId = 501;
constexpr unsigned kRunWatchMs = 250;

void WatchRun() {
    if (!gRunOnBar) {
        KillTimer(hMainBar, kRunWatchTimerId);
        return;
    }
    if (SimulationRunning()) {
        // Without frame ticks the clock and the run's figures are shown
        // from here; the view and the DATA fields wait for STOP.
        if (FrameInterval(FpsIndex) == 0) {
            if (TimeDlgShown == SW_SHOW) UpdateTimeDisplay();
            RefreshOrbitRunFigures();
            TimelineFollowRun();
        }
        return;
    }
    // With frames on, the last samples are shown first; the tick then
    // notices the end itself.
    if (FrameInterval(FpsIndex) != 0)
        FrameTick();
    else
        NoticeRunEnd();
}

}  // namespace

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
    gRunOnBar = true;
    OrbitRunStarted();
    TimelineRunStarted(goingOn);
    SetFrameTimer(FpsIndex);
    SetTimer(hMainBar, kRunWatchTimerId, kRunWatchMs);
    SetFocus(hRenderHost);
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
    const bool ran = gRunOnBar;
    gRunOnBar = false;
    KillTimer(hMainBar, kRunWatchTimerId);
    EnableRunControls();
    KillTimer(hGLWnd, kFrameTimerId);
    Sim.StopFlag = 1;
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
        if (FrameInterval(FpsIndex) == 0)
            ResetTrails();  // nothing was sampled: a trail would be one chord across the run
        FollowRecordedBodies();
        Redraw();
        OrbitRunStopped();
        TimelineRunStopped();
    }
    EnableDataFields();
}

void NoticeRunEnd() {
    if (!gRunOnBar || SimulationRunning()) return;
    const std::string reason = LastRunEndReason();
    if (reason.empty()) return;
    StopRunCommand();
    MessageBox(nullptr, reason, "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
}

void LookToOrigin() {
    LookTo = 0;
    LookAtX = LookAtY = LookAtZ = 0;
    SetWindowText(GetDlgItem(hMainBar, kBarLookLabel), "LOOK TO (0,0,0)");
    InitGL(RenderWidth, RenderHeight);
    Redraw();
}

void LookToBody(int body) {
    if (body < 1 || body > Sim.BodyCount) return;
    LookTo = body;
    SetWindowText(GetDlgItem(hMainBar, kBarLookLabel), "LOOK TO OBJECT :" + FormatLabel(body));
    {
        SimulationAccess access;
        LookAtX = static_cast<double>(Sim.X[body]);
        LookAtY = static_cast<double>(Sim.Y[body]);
        LookAtZ = static_cast<double>(Sim.Z[body]);
    }
    Redraw();
}

void NextFrameRate() {
    KillTimer(hGLWnd, kFrameTimerId);
    if (++FpsIndex >= kFrameRateCount || FpsIndex < 0) FpsIndex = 0;
    SetWindowText(GetDlgItem(hMainBar, kBarFpsLabel), FrameRateLabel(FpsIndex));
    // Stopped, the new rate waits for the next START.
    if (Sim.StopFlag == 0) SetFrameTimer(FpsIndex);
}

void ChangeTheme() {
    Theme = static_cast<std::int16_t>(~Theme);
    ShowOrbitTheme();
    ShowTimelineTheme();
    InitGL(RenderWidth, RenderHeight);
    Redraw();
}

namespace {
// The host's outer rectangle when the full-screen layout was chosen.
RECT gHostBeforeFullScreen{};
}  // namespace

bool RememberedHighContrast() { return GetUserSetting(kHighContrastSetting, "0") == "1"; }

void SetHighContrastLook(bool on) {
    HighContrast = on ? -1 : 0;
    // The system colours first: every window hears of them.
    SetHighContrast(on);
    ShowOrbitTheme();
    ShowTimelineTheme();
    if (IsWindow(hGLWnd)) {
        InitGL(RenderWidth, RenderHeight);
        Redraw();
    }
}

void ToggleHighContrast() {
    const bool on = HighContrast == 0;
    SetHighContrastLook(on);
    SetUserSetting(kHighContrastSetting, on ? "1" : "0");
}

void ToggleFullScreen() {
    FullScreen = static_cast<std::int16_t>(~FullScreen);
    RECT& before = gHostBeforeFullScreen;
    if (FullScreen != 0) {
        if (!GetWindowRect(hRenderHost, &before)) before = RECT{};
        MoveWindow(hRenderHost, 0, 0, WorkAreaWidth, WorkAreaHeight - 1, true);
    } else if (before.right > before.left && before.bottom > before.top) {
        // Back where it was and as large, the view filling it as before: a
        // fixed centred 1030 x 500 would move the host away from the user's
        // place and slip it under the DATA panel.
        MoveWindow(hRenderHost, before.left, before.top, before.right - before.left, before.bottom - before.top,
                   true);
        before = RECT{};
        LayOutRenderWindow(hRenderHost);
        return;
    } else {
        MoveWindow(hRenderHost, RoundHalfEven(WorkAreaWidth / 2.0 - 512), RoundHalfEven(WorkAreaHeight / 2.0 - 250),
                   1030, 500, true);
    }
    ReadHostOuterSize();
    // The host's own re-layout gave the view the full height; one less here.
    MoveWindow(hGLWnd, 0, 0, RenderWidth, RenderHeight - 1, true);
    InitGL(RenderWidth, RenderHeight);
    Redraw();
}

void BuildControlBar() {
    gRunOnBar = false;
    for (const BarControl& c : kBarControls) {
        switch (c.setUp) {
        case BarSetUp::Background:
            CreateBackground(hMainBar, c.width, c.height, true);
            break;
        case BarSetUp::Label:
            SetLiveLabelColours(CreateLabel(hMainBar, c.id, c.text, c.x, c.y, c.width, c.height, SS_CENTER));
            break;
        default:
            SetUpButton(CreateSkinnedButton(hMainBar, c.id, c.text, c.x, c.y, c.width, c.height,
                                            WS_CHILD | WS_VISIBLE, 0, 1),
                        c);
            break;
        }
    }
    for (int i = 1; i < kBarTabOrderCount; ++i)
        SetTabOrder(GetDlgItem(hMainBar, kBarTabOrder[i - 1]), GetDlgItem(hMainBar, kBarTabOrder[i]));
    for (const BarShortcut& k : kBarShortcuts) SetKeyShortcut(k.key, k.modifiers, GetDlgItem(hMainBar, k.id));
}

void InitialiseControlBar() {
    for (const BarTip& t : kBarTips) AttachTooltip(hMainBar, t.id, t.text);
    AppPath = GetAppPath();
    Sim.TexFile[1] = AppPath + "def_1.bmp";
    Sim.TexFile[2] = AppPath + "def_2.bmp";
    LoadAllTextures();
}

void RunBarCommand(int id) {
    for (const BarCommand& c : kBarCommands)
        if (c.id == id) {
            c.run();
            return;
        }
}

void EndProgram() {
    Sim.StopFlag = 1;  // a running thread stops after its step; nothing waits for it
    EndWindow(hRenderHost);
    EndWindow(hDataDlg);
    EndWindow(hImpulseDlg);
    EndWindow(hTimeDlg);
    EndWindow(hViewDlg);
    ShutDownView();
    SendMessage(hGLWnd, WM_DESTROY, 0, 0);
    EndWindow(hMainBar);
}

std::int32_t ControlBarProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        InitialiseControlBar();
        return 0;
    case WM_COMMAND: {
        const unsigned notification = HIWORD(wParam);
        if (notification == BN_CLICKED || notification == 1) RunBarCommand(static_cast<int>(LOWORD(wParam)));
        return 0;
    }
    case WM_SYSCOMMAND:
        if (wParam == SC_MINIMIZE) ShowWindow(hRenderHost, SW_MINIMIZE);
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) ShowWindow(hRenderHost, SW_MINIMIZE);
        return 0;
    case WM_TIMER:
        if (wParam == kRunWatchTimerId) WatchRun();
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        ShutDownView();
        EndWindow(hRenderHost);
        SendMessage(hGLWnd, WM_DESTROY, 0, 0);
        return 1;
    default:
        return 0;
    }
}
