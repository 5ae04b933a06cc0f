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
    kBarOrbit = 165,
    kBarTimeline = 170,
    kBarManoeuvre = 175,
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
    IconSmall,  // black face, its small icon centred at its own size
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

// END PROGRAM: the stop request, then every window ended and the GL view
// shut down; the render window's release posts the quit message.
void EndProgram();

// The bar's commands.
// START: only while no integration thread exists. The run controls and the
// DATA fields are disabled, the fields taken into the state (a time step of
// 0 becomes 1, with a box), the run started and the frame timer armed. A start the simulation refuses (bodies at one
// place) is reported in a box and leaves everything as before.
void StartRunCommand();
// GO ON FROM HERE on the bar: as START, but the run goes on from `step` of
// its timeline (simulation/run_timeline.h GoOnFromStep) instead of taking
// the fields; the record already holds that moment. False, with a box, when
// it did not start.
bool GoOnRunCommand(std::uint64_t step);
// STOP: the run controls enabled, the frame timer off, the stop request,
// messages dispatched until the thread has ended; after a run the DATA
// fields, the time display, the view and the ORBIT panel show the state it
// ended in; then the DATA fields enabled. Also when no run is going.
void StopRunCommand();
// The camera on the origin (0) or on body 1 or 2, with the label saying so.
void LookToOrigin();
void LookToBody(int body);
// The next frame rate: 1, 2, 5, 10, 20 a second, off, 1 ...
void NextFrameRate();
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

// Frame timer 500 on the render window for a frame-rate choice (0 kills it).
void SetFrameTimer(int fpsIndex);
// Interval in ms of a frame-rate choice; 0 for off (and for an unknown one).
unsigned FrameInterval(int fpsIndex);
// Text of the frame-rate label for a choice.
const char* FrameRateLabel(int fpsIndex);

// Bar START and END PROGRAM, DATA Load, Save and UPDATE: off during a run.
void DisableRunControls();
void EnableRunControls();
// The DATA panel's sixteen body fields, its time step and viewer distance.
void DisableDataFields();
void EnableDataFields();

// Called by the frame tick, and by the bar's watch a few times a second
// whatever the frame rate: a run that ended by itself (the bodies met, or a
// distance stopped being finite) gets STOP's steps and one box with the
// reason, so the bar does not go on looking like a run.
void NoticeRunEnd();
