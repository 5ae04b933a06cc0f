#include "shell/startup.h"

#include <algorithm>
#include <cmath>

#include "panels/manoeuvre_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "panels/study_window.h"
#include "panels/timeline_panel.h"
#include "shell/control_bar.h"
#include "shell/panel_windows.h"
#include "shell/render_window.h"
#include "shell/run.h"
#include "simulation/simulation.h"
#include "ui/message_loop.h"
#include "ui/pace.h"
#include "ui/redraw.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/ghost.h"
#include "view/gl.h"

void GiveStartValues() {
    ResetWindowState();
    ResetPanelState();
    ResetViewState();
    ResetTimelinePanel();
    ResetExactOrbitState();
    ResetAccuracyStudy();
    ResetPreviewGhostState();
    ResetManoeuvrePanelState();
    Sim.StopFlag.RequestStop();
    *SimulationAccess() = SimulationRecord{};
    SetPace(0);
    // As the user left it: the windows are made in the look chosen.
    View.Settings.HighContrast = RememberedHighContrast() ? -1 : 0;
    SetHighContrast(View.Settings.HighContrast != 0);
}

std::int32_t RenderHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SIZE: LayOutRenderWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
        if (wParam == SC_MINIMIZE)
            ShowWindow(Ui.Windows.hRenderHost, SW_MINIMIZE);
        else if (wParam == SC_RESTORE)
            ShowWindow(Ui.Windows.hMainBar, SW_RESTORE);
        // 0 leaves a close command to the panel's default: the host ends.
        return 0;
    case WM_CLOSE:
    case WM_DESTROY: SendMessage(Ui.Windows.hGLWnd, WM_DESTROY, 0, 0); return 1;
    default: return 0;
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

    Ui.Windows.hInstance = instance;
    const RECT work = GetWorkArea();
    Ui.Layout.WorkAreaWidth = work.right - work.left;
    Ui.Layout.WorkAreaHeight = work.bottom - work.top;

    // Only the 14-point font is used (the time display).
    Panels.Time.hTimeFont = CreateUiFont("FONT_MAIN", 14);

    Ui.Windows.hRenderHost = CreatePanel(nullptr, "ZORVANT", HostScreenX(Ui.Layout.WorkAreaWidth), kHostScreenY,
                                         kHostClientWidth, kHostClientHeight, kHostStyle, 0, false);
    // The host is the program's one entry in the desktop's task list.
    SetWindowIcons(Ui.Windows.hRenderHost, LoadIconResource("ICON_app", 32, 32), LoadIconResource("ICON_app", 16, 16));
    ReadHostSize();

    Ui.Windows.hMainBar = CreatePanel(Ui.Windows.hRenderHost, "ZORVANT MAIN dialog", BarHostX(Ui.Layout.RenderWidth),
                                      kBarHostY, kBarClientWidth, kBarClientHeight, kBarStyle, 0, true);
    SetWindowIcons(Ui.Windows.hMainBar, LoadIconResource("ICON_app", 32, 32), LoadIconResource("ICON_app", 16, 16));
    BuildControlBar();
    // No context yet: the textures are read, none is made.
    ShowPanel(Ui.Windows.hMainBar, ControlBarProc);

    ReadHostSize();
    Ui.Windows.hGLWnd =
        CreateCustomWindow(kRenderWindowClass, "OpenGl", WS_CHILD | WS_BORDER, 0, 0, 0, Ui.Layout.RenderWidth,
                           Ui.Layout.RenderHeight, Ui.Windows.hRenderHost, 0, Ui.Windows.hInstance);
    if (Ui.Windows.hGLWnd == nullptr) {
        MessageBox(nullptr, "Window Creation Error.", "Error", MB_OK);
        return false;
    }

    POINT hostClient{0, 0};
    ClientToScreen(Ui.Windows.hRenderHost, &hostClient);
    for (int i = 0; i < kToolPanelCount; ++i) {
        const ToolPanel& p = kToolPanels[i];
        // On a narrow screen the ORBIT panel's place would reach past its edge.
        *p.handle = CreatePanel(Ui.Windows.hRenderHost, p.caption,
                                PanelHostX(p.x, p.width, hostClient.x, Ui.Layout.WorkAreaWidth), p.y, p.width, p.height,
                                WS_CAPTION, 0, true);
        if (i > 0) ShowWindow(*p.handle, SW_HIDE);
        p.build();
    }
    Ui.Bar.ImpulseDlgShown = Ui.Bar.TimeDlgShown = Ui.Bar.ViewDlgShown = Ui.Bar.OrbitDlgShown = SW_HIDE;
    TimelinePanel.Shown = SW_HIDE;
    // What the TIMELINE panel asks of the bar.
    TimelinePanel.StopRun = StopRunCommand;
    TimelinePanel.GoOn = GoOnRunCommand;

    // Each with its callback, through the one every tool panel shares.
    ShowPanel(Ui.Windows.hDataDlg, ToolPanelProc);
    Ui.Bar.DataDlgShown = SW_SHOW;
    ShowPanel(Ui.Windows.hImpulseDlg, ToolPanelProc);
    ShowPanel(Ui.Windows.hTimeDlg, ToolPanelProc);
    ShowPanel(Ui.Windows.hViewDlg, ToolPanelProc);
    ShowPanel(Ui.Windows.hOrbitDlg, ToolPanelProc);
    ShowPanel(TimelinePanel.Window, ToolPanelProc);
    ShowPanel(AccuracyStudyState().hStudyDlg, ToolPanelProc);
    ShowPanel(ManoeuvrePanelState().Window, ToolPanelProc);
    // The context is current now: this time the textures are made.
    ShowPanel(Ui.Windows.hMainBar, ControlBarProc);
    // Its size message lays the render window out and draws the first frame.
    ShowPanel(Ui.Windows.hRenderHost, RenderHostProc);

    ShowWindow(Ui.Windows.hGLWnd, SW_SHOW);
    UpdateWindow(Ui.Windows.hGLWnd);
    SetFocus(Ui.Windows.hGLWnd);
    MakeCurrent(View.GL.hDC, View.GL.hRC);
    return true;
}

int RunProgram() {
    const int code = RunMessageLoop();
    Sim.StopFlag.RequestStop();
    AwaitRunEnd(std::int64_t{kExitWaitMs} * 1000000);
    return code;
}
