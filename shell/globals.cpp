/*
 * Holds the one definition of each window value the shell shares, and a function that assigns the
 * same start values again.
 */
#include "shell/globals.h"

HINSTANCE hInstance = nullptr;
HWND hRenderHost = nullptr;
HWND hMainBar = nullptr;
HWND hGLWnd = nullptr;
HWND hDataDlg = nullptr;
HWND hImpulseDlg = nullptr;
HWND hTimeDlg = nullptr;
HWND hViewDlg = nullptr;
HWND hOrbitDlg = nullptr;

int WorkAreaWidth = 0, WorkAreaHeight = 0;
int RenderWidth = 0, RenderHeight = 0;
std::string AppPath;

// Zero equals SW_HIDE, so the first TogglePanel on a record shows its panel.
int DataDlgShown = 0, ImpulseDlgShown = 0, TimeDlgShown = 0, ViewDlgShown = 0, OrbitDlgShown = 0;
int FpsIndex = 1;
std::int16_t FullScreen = 0;

HWND hTooltip = nullptr;
HFONT hTimeFont = nullptr;

// Only forgets the handles: no window is destroyed and no font deleted here.
void ResetWindowValues() {
    hInstance = nullptr;
    hRenderHost = hMainBar = hGLWnd = nullptr;
    hDataDlg = hImpulseDlg = hTimeDlg = hViewDlg = hOrbitDlg = nullptr;
    WorkAreaWidth = WorkAreaHeight = 0;
    RenderWidth = RenderHeight = 0;
    AppPath.clear();
    DataDlgShown = ImpulseDlgShown = TimeDlgShown = ViewDlgShown = OrbitDlgShown = 0;
    FpsIndex = 1;
    FullScreen = 0;
    hTooltip = nullptr;
    hTimeFont = nullptr;
}
