#include "shell/panel_windows.h"

#include <iterator>

#include "panels/data_panel.h"
#include "panels/manoeuvre_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panels.h"
#include "panels/study_window.h"
#include "panels/timeline_panel.h"
#include "panels/tool_panels.h"
#include "ui/window_state.h"

const ToolPanel kToolPanels[] = {
    // x centres each panel on the host's 1024-pixel client, less the frame.
    {&Ui.Windows.hDataDlg, &Ui.Bar.DataDlgShown, "DATA dialog", 1024 / 2 - 1024 / 2 - 4, 510, 1024, 100, BuildDataPanel,
     DataPanelProc},
    {&Ui.Windows.hImpulseDlg, &Ui.Bar.ImpulseDlgShown, "IMPULSE dialog", 1024 / 2 - 480 / 2 - 6, 250, 480, 65,
     BuildImpulsePanel, ImpulsePanelProc},
    {&Ui.Windows.hTimeDlg, &Ui.Bar.TimeDlgShown, "TIME dialog", 1024 / 2 - 320 / 2 - 6, 0, 320, 65, BuildTimePanel,
     TimePanelProc},
    {&Ui.Windows.hViewDlg, &Ui.Bar.ViewDlgShown, "VIEW dialog", 1024 / 2 - 640 / 2 - 6, 400, 640, 65, BuildViewPanel,
     ViewPanelProc},
    // Level with TIME and right of VIEW (the widest panel over the view),
    // with room for a window manager's frame: with the host at its start-up
    // place on a 1920 x 1080 screen it hides no other panel and no bar
    // control, only the view's right side.
    {&Ui.Windows.hOrbitDlg, &Ui.Bar.OrbitDlgShown, "ORBIT dialog", 1024 / 2 + 640 / 2 + 14, 0, kOrbitPanelWidth,
     kOrbitPanelHeight, BuildOrbitPanel, OrbitPanelProc},
    // Under the DATA panel, as wide: the moments of the run below the
    // fields that show them.
    {&TimelinePanel.Window, &TimelinePanel.Shown, "TIMELINE dialog", 1024 / 2 - 1024 / 2 - 4, 650, kTimelinePanelWidth,
     kTimelinePanelHeight, BuildTimelinePanel, TimelinePanelProc},
    // Left of the host, where nothing else is (the view's menu opens it).
    {&AccuracyStudyState().hStudyDlg, &AccuracyStudyState().StudyDlgShown, "ACCURACY STUDY", kStudyHostX, kStudyHostY,
     kStudyWidth, kStudyHeight, BuildStudyWindow, StudyWindowProc},
    // Under the study's place, left of the DATA and TIMELINE panels.
    {&ManoeuvrePanelState().Window, &ManoeuvrePanelState().Shown, "MANOEUVRE dialog", kManoeuvreHostX, kManoeuvreHostY,
     kManoeuvrePanelWidth, kManoeuvrePanelHeight, BuildManoeuvrePanel, ManoeuvrePanelProc},
};
const int kToolPanelCount = static_cast<int>(std::size(kToolPanels));

namespace {

// What the bar's button does to hide it: the next press shows it again.
void PutAway(const ToolPanel& panel) {
    ShowWindow(*panel.handle, SW_HIDE);
    *panel.shown = SW_HIDE;
}

// A command that moves the bodies themselves during a run: the energy
// changes by the user's hand, not by the integration.
bool MovesBodies(HWND panel, int id) {
    return (panel == Ui.Windows.hImpulseDlg && (id == kImpulseToBody1 || id == kImpulseToBody2)) ||
           (panel == Ui.Windows.hDataDlg && id == kDataReset);
}

}  // namespace

const ToolPanel* FindToolPanel(HWND panel) {
    if (panel == nullptr) return nullptr;
    for (const ToolPanel& p : kToolPanels)
        if (*p.handle == panel) return &p;
    return nullptr;
}

std::int32_t ToolPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const ToolPanel* panel = FindToolPanel(hwnd);
    if (panel == nullptr) return 0;
    if (message == WM_SYSCOMMAND) {
        switch (wParam) {
        case SC_CLOSE:
            // Ending it would take its fields and their values with it.
            PutAway(*panel);
            return 1;
        case SC_MINIMIZE:
            // Minimised with the host, the host's restore brings it back.
            if (!IsIconic(Ui.Windows.hRenderHost)) PutAway(*panel);
            return 1;
        default: break;
        }
    }
    const std::int32_t result = panel->callback(hwnd, message, wParam, lParam);
    // Load, Reset, UPDATE and impulses change the bodies: the ORBIT panel
    // never shows figures of a state that is gone.
    if (message == WM_COMMAND) {
        const int id = ButtonCommandId(wParam);
        if (id >= 0) RefreshOrbitPanel(MovesBodies(hwnd, id));
    }
    return result;
}

void ToggleManoeuvrePanel() { TogglePanel(ManoeuvrePanelState().Window, ManoeuvrePanelState().Shown); }

void TogglePanel(HWND panel, int& record) {
    if (record == SW_SHOW) {
        ShowWindow(panel, SW_HIDE);
        record = SW_HIDE;
    } else {
        ShowWindow(panel, IsIconic(panel) ? SW_RESTORE : SW_SHOW);
        record = SW_SHOW;
    }
}
