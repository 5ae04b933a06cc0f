// The control bar: its controls, its callback and its commands.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "shell/bar_ids.h"

// Client size of the bar's background (one row taller than its client area).
inline constexpr int kBarBackgroundWidth = 640;
inline constexpr int kBarBackgroundHeight = 65;

// How a bar button is set up right after it is made.
enum class BarSetUp {
    Icon,        // A: pale face of its own colour, icon centred 5 px down
    IconBlack,   // B: black face, icon centred
    IconGrey,    // C: grey face, icon centred
    IconSmall,   // black face, its small icon centred at its own size
    Text,        // D: black face, cyan caption, yellow hovered, white pressed
    Label,       // a centred label, yellow on black
    Background,  // the background picture, scaled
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

// The keyboard's way along the bar's buttons (Tab and the arrows): left to
// right as they stand, whatever the order they are made in.
extern const int kBarTabOrder[];
extern const int kBarTabOrderCount;

// Keys that press a bar button from any window of the program (README,
// "Keyboard"). None is a key the view or a text box uses.
struct BarShortcut {
    WPARAM key;      // virtual key
    UINT modifiers;  // MOD_*
    int id;          // the button pressed
};
extern const BarShortcut kBarShortcuts[];
extern const int kBarShortcutCount;

// Makes the bar's controls on hMainBar, with their Tab order and shortcuts.
void BuildControlBar();

// The bar's callback.
std::int32_t ControlBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The bar's initialisation, run at each showing: tooltips, the program
// folder, the default textures of both bodies, then the textures loaded.
void InitialiseControlBar();

// The command of a bar control id; ids without a command do nothing.
void RunBarCommand(int id);

// END PROGRAM: the stop request, then the host and every tool panel ended
// and the GL view shut down; the render window's release posts the quit
// message.
void EndProgram();

// The bar's commands (START and STOP: shell/run.h).
// The camera on the origin (0) or on body 1 or 2, with the label saying so.
void LookToOrigin();
void LookToBody(int body);
void ChangeTheme();
// The high-contrast look of the bar, the panels and the view on or off,
// beside the theme (THEME CHANGE goes on choosing the view's dark or light
// form); the choice is kept for the next run of the program.
void ToggleHighContrast();
void SetHighContrastLook(bool on);
// The choice the last run kept (off when none was).
bool RememberedHighContrast();
inline constexpr const char* kHighContrastSetting = "high-contrast";
// The host over the whole work area, or back to the place and size it had
// before (1030 x 500 centred on the work area when there is none).
void ToggleFullScreen();
// The ORBIT button and the view menu's "Show ORBIT dialog": shows or hides
// the panel by its record, as the other panels' buttons do.
void ToggleOrbitPanel();
