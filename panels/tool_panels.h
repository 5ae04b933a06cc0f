// What the IMPULSE, TIME and VIEW panels share: their control ids, the two
// skinned-button set-ups they all use, and the operations behind their
// buttons. User-interface thread only.
#pragma once

#include <cstdint>

#include "controls/skinned_button.h"
#include "platform/platform.h"

// Ids every tool panel uses.
inline constexpr int kPanelExit = 199;
inline constexpr int kNoId = -1;  // labels and frames nothing addresses

// IMPULSE panel.
enum ImpulseId : int {
    kImpulseToBody1 = 119,
    kImpulseToBody2 = 120,
    kImpulseVX = 204,
    kImpulseVY = 205,
    kImpulseVZ = 206,
    kImpulseMassField = 207,
};

// TIME panel.
enum TimeId : int {
    kTimeDisplay = 331,
    kTimeMicroseconds = 125,  // the unit buttons 125..129 in unit order
    kTimeSeconds = 126,
    kTimeHours = 127,
    kTimeDays = 128,
    kTimeYears = 129,
    kTimeReset = 118,
};

// VIEW panel.
enum ViewId : int {
    kViewImage1 = 139,
    kViewImage2 = 140,
    kViewTrailPoints = 123,
    kViewSphereScale = 122,
    kViewTrailField = 335,
    kViewScaleField = 336,
    kViewAxes = 138,
    kViewLines = 135,
    kViewTrails = 136,
    kViewSpheres = 137,
    kViewExact = 141,  // Show exact orbit, below EXIT
};

// Reads the object from the IMPULSE panel's fields and adds its momentum to
// body's velocity (body 1 or 2), between two steps when a run is going;
// outside a run the DATA panel's velocity fields of the body show the new
// velocity and the view is drawn again. A body of mass 0 is left as it is
// and a box says why; so is every body when a field is not a number (the
// box names each such field).
void ApplyImpulse(int body);

// TIME panel: the unit (0 us, 1 s, 2 h, 3 d, 4 y) and its scale from seconds;
// the display shows the clock in it at once.
void SetTimeUnit(int unit);
// TIME panel: the clock back to 0, between two steps when a run is going;
// the display shows it at once.
void ResetElapsedTime();

// VIEW panel's EXACT and the view menu's Show exact orbit: the ghost of the
// exact orbit shown or hidden (ShowExactOrbit, view/ghost.h), the button
// lit while it is shown, the view redrawn.
void ToggleExactOrbit();

// The panels' button set-ups, sent right after each button is made.
// Text buttons: black face, cyan caption, yellow hovered, white pressed.
inline void SetUpTextButton(HWND button) {
    constexpr LPARAM kRedraw = 0x80;
    SendMessage(button, RRB_SETFACECOLOR, RGB(0, 0, 0), kRedraw);
    SendMessage(button, RRB_SETTEXTCOLOR, RGB(0, 255, 255), kRedraw);
    SendMessage(button, RRB_SETTEXTCOLORHOT, RGB(255, 255, 0), kRedraw);
    SendMessage(button, RRB_SETTEXTCOLORDOWN, RGB(255, 255, 255), kRedraw);
    SendMessage(button, RRB_SETCORNER, 2, 0);
}

// The EXIT icon button on a grey face.
inline void SetUpExitButton(HWND button) {
    constexpr WPARAM kIcon = 1;
    SendMessage(button, RRB_SETIMAGE, kIcon, reinterpret_cast<LPARAM>("ICON_EXIT"));
    SendMessage(button, RRB_SETIMAGEHOT, kIcon, reinterpret_cast<LPARAM>("ICON_EXIT_H"));
    SendMessage(button, RRB_SETIMAGEDISABLED, kIcon, reinterpret_cast<LPARAM>("ICON_EXIT_D"));
    // RRB_SETIMAGE resets the icon size: the size comes after the images.
    SendMessage(button, RRB_SETICONSIZE, 32, 32);
    SendMessage(button, RRB_SETFACECOLOR, RGB(200, 200, 200), 0);
    SendMessage(button, RRB_SETICONPOS, static_cast<WPARAM>(-5), 0);  // centred
    SendMessage(button, RRB_SETCORNER, 10, 0);
}

inline HWND CreatePanelButton(HWND panel, int id, const char* caption, int x, int y, int width, int height) {
    return CreateSkinnedButton(panel, id, caption, x, y, width, height, WS_CHILD | WS_VISIBLE, 0, 1);
}

// A command from a button: notification 0 (clicked) or 1; the control id, or
// -1 for any other notification.
inline int ButtonCommandId(WPARAM wParam) { return HIWORD(wParam) <= 1 ? static_cast<int>(LOWORD(wParam)) : -1; }
