// Process-wide window values of the program: the handles of its windows, the
// host's outer size, the work area, the program folder and the control bar's
// records of the panels. All on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

extern HINSTANCE hInstance;
extern HWND hRenderHost;  // top-level host of the render view; owns the bar and the panels
extern HWND hMainBar;     // control bar
extern HWND hGLWnd;       // OpenGL render window, child of the host; 0 when not created
extern HWND hDataDlg;
extern HWND hImpulseDlg;
extern HWND hTimeDlg;
extern HWND hViewDlg;
extern HWND hOrbitDlg;  // the ORBIT panel: the run's energy, orbit, chart and pace

extern int WorkAreaWidth, WorkAreaHeight;  // read once at start-up
extern int RenderWidth, RenderHeight;      // OUTER size of the render host, frame included
extern std::string AppPath;                // program folder with a trailing "/"

// The bar's records of the panels: SW_SHOW (5) or SW_HIDE (0).
extern int DataDlgShown, ImpulseDlgShown, TimeDlgShown, ViewDlgShown, OrbitDlgShown;
extern int FpsIndex;             // 0..5, frame-rate choice
extern std::int16_t FullScreen;  // 0 normal layout, -1 full-screen layout

extern HWND hTooltip;   // the one tooltip window; 0 until the first AttachTooltip
extern HFONT hTimeFont; // font of the time display

// Start values of the window values (the table of start values).
void ResetWindowValues();
