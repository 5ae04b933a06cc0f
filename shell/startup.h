// Start-up: the start values, the render window's class, the fonts and every
// window of the program in its fixed order; and the render host's callback.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Nearest integer, a half to the even neighbour.
int RoundHalfEven(double value);

// The host's screen x on a work area of this width (centred on a 1024-pixel
// client).
int HostScreenX(int workAreaWidth);
// The bar's x in the host's client area for a host of this outer width
// (centred on its 640-pixel client).
int BarHostX(int renderWidth);
// A tool panel's x in the host's client area: its place in the panels'
// table, unless the panel (client width, with room for a window manager's
// frame) would then reach past the right edge of a work area this wide; it
// then opens as far right as it fits, never left of the screen. The host's
// client area starts at hostClientScreenX.
int PanelHostX(int tableX, int clientWidth, int hostClientScreenX, int workAreaWidth);
inline constexpr int kPanelFrameRoom = 10;  // a frame's two sides (xfwm4's are 5 pixels)

// Layout of the windows made at start-up.
inline constexpr int kHostClientWidth = 1024, kHostClientHeight = 500, kHostScreenY = 100;
inline constexpr std::uint32_t kHostStyle = WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX;
inline constexpr int kBarClientWidth = 640, kBarClientHeight = 64, kBarHostY = -100;
inline constexpr std::uint32_t kBarStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Every record of the program back to its start values, as a fresh process
// has them: the window values (Ui), the panels' (Panels), the view's (View),
// and the simulation record's step and clock; then the pace of runs and the
// look the user chose applied. The first step of StartUp; tests start each
// program from it too.
void GiveStartValues();

// The program up to its message loop. False when it must end at once (exit
// code 0): the render window's class or the render window could not be made.
bool StartUp(HINSTANCE instance);

// The started program's message loop to its end, then the run, if one is
// still going (the host or the bar closed by the window manager), asked to
// stop and its thread waited for, at most kExitWaitMs: the process does not
// leave while the simulation is stepping. Returns the loop's exit code.
inline constexpr int kExitWaitMs = 5000;
int RunProgram();

// The render host's callback: keeps the render window filling the host,
// follows minimise and restore, and ends the view when the host goes.
std::int32_t RenderHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Reads the host's outer size into RenderWidth, RenderHeight, gives the
// render window that size at the host's client origin, sets GL up for it and
// draws.
void LayOutRenderWindow(HWND host);
