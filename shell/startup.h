// Start-up: the start values, the render window's class, the fonts and every
// window of the program in its fixed order; and the render host's callback.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "shell/host_layout.h"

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
