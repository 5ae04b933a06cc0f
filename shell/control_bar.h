// The control bar: its controls, its callback and its commands.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Control ids of the bar.
enum BarId : int {
    kBarStart = 105,
    kBarStop = 110,
    kBarData = 115,
    kBarImpulse = 120,
    kBarTime = 125,
    kBarView = 130,
    kBarLookOrigin = 135,
    kBarLookBody2 = 140,
    kBarLookBody1 = 145,
    kBarTheme = 150,
    kBarFullScreen = 155,
    kBarFps = 160,
    kBarEnd = 199,
    kBarFpsLabel = 200,
    kBarLookLabel = 210,
};

// Client size of the bar's background (one row taller than its client area).
inline constexpr int kBarBackgroundWidth = 640;
inline constexpr int kBarBackgroundHeight = 65;

// How a bar button is set up right after it is made.
enum class BarSetUp {
    Icon,       // A: pale face of its own colour, icon centred 5 px down
    IconBlack,  // B: black face, icon centred
    IconGrey,   // C: grey face, icon centred
    Text,       // D: black face, cyan caption, yellow hovered, white pressed
    Label,      // a centred label, yellow on black
    Background, // the background picture, scaled
};

struct BarControl {
    int id;
    const char* text;
    int x, y, width, height;
    BarSetUp setUp;
    const char* icon;  // icon buttons: the resource name (its _H and _D beside it)
    COLORREF face;     // set-up A: the face colour
};

// Every control of the bar in the order it is made.
extern const BarControl kBarControls[];
extern const int kBarControlCount;

// Tooltips the bar's initialisation attaches, in this order.
struct BarTip {
    int id;
    const char* text;
};
extern const BarTip kBarTips[];
extern const int kBarTipCount;

// Makes the bar's controls on hMainBar.
void BuildControlBar();

// The bar's callback.
std::int32_t ControlBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The bar's initialisation, run at each showing: tooltips, the program
// folder, the default textures of both bodies, then the textures loaded.
void InitialiseControlBar();

// The command of a bar control id; ids without a command do nothing.
void RunBarCommand(int id);

// END PROGRAM: the stop request, then every window ended and the GL view
// shut down; the render window's release posts the quit message.
void EndProgram();
