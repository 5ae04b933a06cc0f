#include "shell/startup.h"

#include <algorithm>
#include <cmath>

#include "panels/manoeuvre_panel.h"
#include "panels/panels.h"
#include "panels/timeline_panel.h"
#include "panels/study_window.h"
#include "shell/control_bar.h"
#include "shell/globals.h"
#include "shell/orbit_panel.h"
#include "shell/pace.h"
#include "shell/panel_windows.h"
#include "shell/render_window.h"
#include "shell/skin.h"
#include "simulation/simulation.h"
#include "view/ghost.h"
#include "view/gl.h"
#include "view/scene.h"

// The program keeps the default rounding to nearest (halves to even).
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

int HostScreenX(int workAreaWidth) {
    return RoundHalfEven(static_cast<double>(workAreaWidth) / 2 - kHostClientWidth / 2.0);
}

int BarHostX(int renderWidth) {
    return RoundHalfEven(static_cast<double>(renderWidth) / 2 - kBarClientWidth / 2.0);
}

int PanelHostX(int tableX, int clientWidth, int hostClientScreenX, int workAreaWidth) {
    const int overhang = hostClientScreenX + tableX + clientWidth + kPanelFrameRoom - workAreaWidth;
    return overhang <= 0 ? tableX : std::max(tableX - overhang, -hostClientScreenX);
}

namespace {

void ReadHostSize() {
    RECT r;
    GetWindowRect(hRenderHost, &r);
    RenderWidth = r.right - r.left;
    RenderHeight = r.bottom - r.top;
}

void GiveStartValues() {
    ResetWindowValues();
    ResetTimelinePanel();
    ResetExactOrbitState();
    ResetAccuracyStudy();
    ResetPreviewGhostState();
    ResetManoeuvrePanelState();
    SphereScale = 1.0;
    Sim.TimeUnit = 1;
    Sim.TimeScale = 1.0;
    FpsIndex = 1;
    Sim.Pi = 3.141592653589793;
    TrailPoints = 100;
    Sim.StopFlag = 1;
    Sim.BodyCount = 2;
    Theme = 0;
    LookTo = 0;
    SetPace(0);
    // As the user left it: the windows are made in the look chosen.
    HighContrast = RememberedHighContrast() ? -1 : 0;
    SetHighContrast(HighContrast != 0);
}

}  // namespace

void LayOutRenderWindow(HWND host) {
    RECT r;
    GetWindowRect(host, &r);
    RenderWidth = r.right - r.left;
    RenderHeight = r.bottom - r.top;
    MoveWindow(hGLWnd, 0, 0, RenderWidth, RenderHeight, true);
    InitGL(RenderWidth, RenderHeight);
    BuildScene();
    UpdateCamera();
    RenderFrame();
}

std::int32_t RenderHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SIZE:
        LayOutRenderWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        if (wParam == SC_MINIMIZE)
            ShowWindow(hRenderHost, SW_MINIMIZE);
        else if (wParam == SC_RESTORE)
            ShowWindow(hMainBar, SW_RESTORE);
        // 0 leaves a close command to the panel's default: the host ends.
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        SendMessage(hGLWnd, WM_DESTROY, 0, 0);
        return 1;
    default:
        return 0;
    }
}

bool StartUp(HINSTANCE instance) {
    GiveStartValues();
    CreateStateArrays();

    if (!RegisterWindowClass(kRenderWindowClass, RenderWndProc, kRenderWindowClassStyle, instance)) {
        MessageBox(nullptr, "Failed To Register The Window Class.", "Error", MB_OK);
        return false;
    }
    SetClassCursor(kRenderWindowClass, Cursor::Cross);

    hInstance = instance;
    const RECT work = GetWorkArea();
    WorkAreaWidth = work.right - work.left;
    WorkAreaHeight = work.bottom - work.top;

    // Only the 14-point font is used (the time display).
    hTimeFont = CreateUiFont("FONT_MAIN", 14);

    hRenderHost = CreatePanel(nullptr, "ZORVANT", HostScreenX(WorkAreaWidth), kHostScreenY,
                              kHostClientWidth, kHostClientHeight, kHostStyle, 0, false);
    // The host is the program's one entry in the desktop's task list.
    SetWindowIcons(hRenderHost, LoadIconResource("ICON_app", 32, 32), LoadIconResource("ICON_app", 16, 16));
    ReadHostSize();

    hMainBar = CreatePanel(hRenderHost, "ZORVANT MAIN dialog", BarHostX(RenderWidth), kBarHostY,
                           kBarClientWidth, kBarClientHeight, kBarStyle, 0, true);
    SetWindowIcons(hMainBar, LoadIconResource("ICON_app", 32, 32), LoadIconResource("ICON_app", 16, 16));
    BuildControlBar();
    // No context yet: the textures are read, none is made.
    ShowPanel(hMainBar, ControlBarProc);

    ReadHostSize();
    hGLWnd = CreateCustomWindow(kRenderWindowClass, "OpenGl", WS_CHILD | WS_BORDER, 0, 0, 0,
                                RenderWidth, RenderHeight, hRenderHost, 0, hInstance);
    if (hGLWnd == nullptr) {
        MessageBox(nullptr, "Window Creation Error.", "Error", MB_OK);
        return false;
    }

    POINT hostClient{0, 0};
    ClientToScreen(hRenderHost, &hostClient);
    for (int i = 0; i < kToolPanelCount; ++i) {
        const ToolPanel& p = kToolPanels[i];
        // On a narrow screen the ORBIT panel's place would reach past its edge.
        *p.handle = CreatePanel(hRenderHost, p.caption, PanelHostX(p.x, p.width, hostClient.x, WorkAreaWidth), p.y,
                                p.width, p.height, WS_CAPTION, 0, true);
        if (i > 0) ShowWindow(*p.handle, SW_HIDE);
        p.build();
    }
    ImpulseDlgShown = TimeDlgShown = ViewDlgShown = OrbitDlgShown = SW_HIDE;
    TimelinePanel.Shown = SW_HIDE;
    // What the TIMELINE panel asks of the bar and the ORBIT panel.
    TimelinePanel.StopRun = StopRunCommand;
    TimelinePanel.GoOn = GoOnRunCommand;
    TimelinePanel.ShowOrbitMoment = ShowOrbitMoment;

    // Each with its callback, through the one every tool panel shares.
    ShowPanel(hDataDlg, ToolPanelProc);
    DataDlgShown = SW_SHOW;
    ShowPanel(hImpulseDlg, ToolPanelProc);
    ShowPanel(hTimeDlg, ToolPanelProc);
    ShowPanel(hViewDlg, ToolPanelProc);
    ShowPanel(hOrbitDlg, ToolPanelProc);
    ShowPanel(TimelinePanel.Window, ToolPanelProc);
    ShowPanel(AccuracyStudyState().hStudyDlg, ToolPanelProc);
    ShowPanel(ManoeuvrePanelState().Window, ToolPanelProc);
    // The context is current now: this time the textures are made.
    ShowPanel(hMainBar, ControlBarProc);
    // Its size message lays the render window out and draws the first frame.
    ShowPanel(hRenderHost, RenderHostProc);

    ShowWindow(hGLWnd, SW_SHOW);
    UpdateWindow(hGLWnd);
    SetFocus(hGLWnd);
    MakeCurrent(hDC, hRC);
    return true;
}

int RunProgram() {
    const int code = RunMessageLoop();
    Sim.StopFlag = 1;
    AwaitRunEnd(std::int64_t{kExitWaitMs} * 1000000);
    return code;
}
