/*
 * Makes the control bar out of constant tables and turns presses on it into commands. The control
 * id ties the tables together: BuildControlBar makes each control from its row, then finds it
 * again by id for the Tab order and the shortcut keys. A press reaches ControlBarProc, which
 * passes the id to RunBarCommand, and that calls the function in the matching row. The commands
 * keep no state of their own; they work on the shared Ui, View and Sim records. A new button
 * therefore needs a row in the control, command and Tab order tables. Shutdown comes through
 * EndProgram or the bar's own close and destroy messages, and both run ShutDownView.
 */
#include "shell/control_bar.h"

#include <iterator>
#include <string>

#include "controls/skinned_button.h"
#include "panels/orbit_panel.h"
#include "panels/panels.h"
#include "panels/timeline_panel.h"
#include "project/numbers.h"
#include "shell/host_layout.h"
#include "shell/panel_windows.h"
#include "shell/run.h"
#include "simulation/simulation.h"
#include "ui/redraw.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/textures.h"
#include "view/view_state.h"

// The last column counts only for BarSetUp::Icon; the 0 in other rows means unused, not black, so
// the IconGrey buttons still come out as RGB(200, 200, 200). Positions are pixels on the bar and
// nothing checks for overlap: ORBIT covers x 226 to 248, between the VIEW button's end at 224 and
// the look-to group's first control at 250.
const BarControl kBarControls[] = {
    {kBackgroundId, "", 0, 0, kBarBackgroundWidth, kBarBackgroundHeight, BarSetUp::Background, nullptr, 0},
    {kBarStart, "PROCESS", 6, 10, 32, 32, BarSetUp::Icon, "ICON_START", RGB(200, 220, 200)},
    {kBarStop, "STOP", 40, 10, 32, 32, BarSetUp::Icon, "ICON_STOP", RGB(220, 200, 200)},
    {kBarData, "Load", 90, 10, 32, 32, BarSetUp::Icon, "ICON_PROJECT", RGB(220, 220, 200)},
    {kBarImpulse, "IMPULSE", 124, 10, 32, 32, BarSetUp::Icon, "ICON_IMPULSE", RGB(220, 220, 200)},
    {kBarTime, "0", 158, 10, 32, 32, BarSetUp::IconBlack, "ICON_TIME", 0},
    {kBarView, "0", 192, 10, 32, 32, BarSetUp::IconBlack, "ICON_VIEW", 0},
    {kBarTheme, "THEME", 506, 10, 31, 31, BarSetUp::IconGrey, "ICON_THEME", 0},
    {kBarFullScreen, "EXIT", 540, 10, 31, 31, BarSetUp::IconGrey, "ICON_FULL_SCREEN", 0},
    {kBarEnd, "EXIT", 600, 10, 31, 31, BarSetUp::IconGrey, "ICON_EXIT", 0},
    // The look-to group from a base x of 245.
    {kBarLookLabel, "LOOK TO (0,0,0)", 245 + 5, 8, 118, 15, BarSetUp::Label, nullptr, 0},
    {kBarLookOrigin, "(0,0,0)", 245 + 5, 30, 38, 20, BarSetUp::Text, nullptr, 0},
    {kBarLookBody1, "OBJ 1", 245 + 45, 30, 38, 20, BarSetUp::Text, nullptr, 0},
    {kBarLookBody2, "OBJ 2", 245 + 85, 30, 38, 20, BarSetUp::Text, nullptr, 0},
    {kBarFpsLabel, "1 FPS", 400, 8, 80, 15, BarSetUp::Label, nullptr, 0},
    {kBarFps, "CHANGE FPS", 400, 30, 80, 20, BarSetUp::Text, nullptr, 0},
    // In the gap beside the other panels' buttons: nothing else moves.
    {kBarOrbit, "ORBIT", 226, 15, 22, 22, BarSetUp::IconSmall, "ICON_ORBIT", 0},
    // In the gap between the look-to group and the frame rate.
    {kBarTimeline, "TIMELINE", 373, 15, 22, 22, BarSetUp::IconSmall, "ICON_TIMELINE", 0},
    // In the gap between FULL SCREEN and END PROGRAM.
    {kBarManoeuvre, "MANOEUVRE", 575, 15, 22, 22, BarSetUp::IconSmall, "ICON_MANOEUVRE", 0},
};
// The header declares the array without a bound, so std::size works only here and other files need
// this count. The header's extern also gives these constants external linkage, which a const at
// file scope would not have by itself.
const int kBarControlCount = static_cast<int>(std::size(kBarControls));

const BarTip kBarTips[] = {
    {kBarStart, "START"},
    {kBarStop, "STOP/PAUSE"},
    {kBarData, "Show DATA dialog"},
    {kBarImpulse, "Show IMPULSE dialog"},
    {kBarTime, "Show TIME dialog"},
    {kBarView, "Show VIEW dialog"},
    {kBarFps, "Change FPS (frames per second)"},
    {kBarTheme, "THEME CHANGE"},
    {kBarFullScreen, "FULL SCREEN"},
    {kBarEnd, "END PROGRAM"},
    {kBarLookOrigin, "Look to (0,0,0)"},
    {kBarLookBody2, "Look to OBJECT 2"},
    {kBarLookBody1, "Look to OBJECT 1"},
    {kBarOrbit, "Show ORBIT dialog"},
    {kBarTimeline, "Show TIMELINE dialog"},
    {kBarManoeuvre, "Show MANOEUVRE dialog"},
};
const int kBarTipCount = static_cast<int>(std::size(kBarTips));

// Sorted by x, not by the control table: OBJ 1 at 290, OBJ 2 at 330, TIMELINE at 373, CHANGE FPS
// at 400. Its 16 ids are the 19 controls less the background and the two labels. When a button
// moves past another, its place here has to move too.
const int kBarTabOrder[] = {
    kBarStart,     kBarStop,      kBarData,     kBarImpulse, kBarTime,  kBarView,       kBarOrbit,     kBarLookOrigin,
    kBarLookBody1, kBarLookBody2, kBarTimeline, kBarFps,     kBarTheme, kBarFullScreen, kBarManoeuvre, kBarEnd,
};
const int kBarTabOrderCount = static_cast<int>(std::size(kBarTabOrder));

// A key may appear twice if the modifiers differ, as F5 does for START and STOP. A letter's
// virtual key code is its capital letter, so write 'D', not 'd'.
const BarShortcut kBarShortcuts[] = {
    {VK_F5, 0, kBarStart},       {VK_F5, MOD_SHIFT, kBarStop}, {'D', MOD_ALT, kBarData},
    {'I', MOD_ALT, kBarImpulse}, {'T', MOD_ALT, kBarTime},     {'V', MOD_ALT, kBarView},
    {'O', MOD_ALT, kBarOrbit},   {'L', MOD_ALT, kBarTimeline}, {'M', MOD_ALT, kBarManoeuvre},
    {'Q', MOD_CONTROL, kBarEnd},
};
const int kBarShortcutCount = static_cast<int>(std::size(kBarShortcuts));

namespace {

constexpr WPARAM kIconImage = 1;
constexpr LPARAM kRedraw = 0x80;
constexpr WPARAM kIconCentred = static_cast<WPARAM>(-5);

// The result is only a pointer into the string, good while that string lives unchanged.
// SetIconImages therefore keeps its derived names in locals until its messages have returned.
LPARAM Name(const std::string& name) { return reinterpret_cast<LPARAM>(name.c_str()); }

// Needs an icon name: the Text, Label and Background rows carry nullptr, and making a std::string
// from that is undefined. ICON_STOP, for example, gives ICON_STOP_H for hover and ICON_STOP_D for
// disabled.
void SetIconImages(HWND button, const std::string& icon, int size = 32) {
    const std::string hot = icon + "_H", disabled = icon + "_D";
    SendMessage(button, RRB_SETIMAGE, kIconImage, Name(icon));
    SendMessage(button, RRB_SETIMAGEHOT, kIconImage, Name(hot));
    SendMessage(button, RRB_SETIMAGEDISABLED, kIconImage, Name(disabled));
    // The image messages reset the icon size: it comes after them.
    SendMessage(button, RRB_SETICONSIZE, static_cast<WPARAM>(size), size);
}

void SetUpButton(HWND button, const BarControl& c) {
    switch (c.setUp) {
    case BarSetUp::Icon:
        SetIconImages(button, c.icon);
        SendMessage(button, RRB_SETFACECOLOR, c.face, 0);
        SendMessage(button, RRB_SETICONPOS, kIconCentred, 5);
        SendMessage(button, RRB_SETCORNER, 10, 0);
        break;
    case BarSetUp::IconBlack:
        SetIconImages(button, c.icon);
        SendMessage(button, RRB_SETICONPOS, kIconCentred, static_cast<LPARAM>(-5));
        SendMessage(button, RRB_SETFACECOLOR, RGB(0, 0, 0), 0);
        SendMessage(button, RRB_SETCORNER, 10, 0);
        break;
    case BarSetUp::IconGrey:
        SetIconImages(button, c.icon);
        SendMessage(button, RRB_SETFACECOLOR, RGB(200, 200, 200), 0);
        SendMessage(button, RRB_SETICONPOS, kIconCentred, 0);
        SendMessage(button, RRB_SETCORNER, 10, 0);
        break;
    case BarSetUp::IconSmall:
        // The icon is asked for at the button's own width, 22 px here, instead of the default 32,
        // which would not fit.
        SetIconImages(button, c.icon, c.width);
        SendMessage(button, RRB_SETICONPOS, kIconCentred, static_cast<LPARAM>(-5));
        SendMessage(button, RRB_SETFACECOLOR, RGB(0, 0, 0), 0);
        SendMessage(button, RRB_SETCORNER, 8, 0);
        break;
    case BarSetUp::Text:
        SendMessage(button, RRB_SETFACECOLOR, RGB(0, 0, 0), kRedraw);
        SendMessage(button, RRB_SETTEXTCOLOR, RGB(0, 255, 255), kRedraw);
        SendMessage(button, RRB_SETTEXTCOLORHOT, RGB(255, 255, 0), kRedraw);
        SendMessage(button, RRB_SETTEXTCOLORDOWN, RGB(255, 255, 255), kRedraw);
        SendMessage(button, RRB_SETCORNER, 2, 0);
        break;
    // Label and Background rows never get here, because BuildControlBar handles them before it
    // makes a button.
    default: break;
    }
}

// Shown again, the display shows the clock as it is now, not as it was
// when the panel went.
void ToggleTimePanel() {
    // The flag still tells the state before the toggle, so anything but SW_SHOW means the panel is
    // about to appear. The test has to stay ahead of TogglePanel.
    if (Ui.Bar.TimeDlgShown != SW_SHOW) UpdateTimeDisplay();
    TogglePanel(Ui.Windows.hTimeDlg, Ui.Bar.TimeDlgShown);
}

// Commands by control id; an id missing here has no command.
struct BarCommand {
    int id;
    void (*run)();
};
// The lambdas capture nothing, so they convert to plain function pointers. They read the panel's
// handle and flag when the button is pressed, so the table does not depend on the panels existing
// yet.
const BarCommand kBarCommands[] = {
    {kBarStart, StartRunCommand},
    {kBarStop, StopRunCommand},
    {kBarData, [] { TogglePanel(Ui.Windows.hDataDlg, Ui.Bar.DataDlgShown); }},
    {kBarImpulse, [] { TogglePanel(Ui.Windows.hImpulseDlg, Ui.Bar.ImpulseDlgShown); }},
    {kBarTime, ToggleTimePanel},
    {kBarView, [] { TogglePanel(Ui.Windows.hViewDlg, Ui.Bar.ViewDlgShown); }},
    {kBarLookOrigin, LookToOrigin},
    {kBarLookBody1, [] { LookToBody(1); }},
    {kBarLookBody2, [] { LookToBody(2); }},
    {kBarFps, NextFrameRate},
    {kBarTheme, ChangeTheme},
    {kBarFullScreen, ToggleFullScreen},
    {kBarEnd, EndProgram},
    {kBarOrbit, ToggleOrbitPanel},
    {kBarTimeline, [] { TogglePanel(TimelinePanel.Window, TimelinePanel.Shown); }},
    {kBarManoeuvre, ToggleManoeuvrePanel},
};

// ShutdownGL destroys the render window, if the host's end has not yet; its
// WM_DESTROY releases the context and posts the quit message
// (RenderWndProc). The handle goes with it.
void ShutDownView() {
    // Can run more than once in a shutdown, from EndProgram and from the bar's close and destroy
    // messages; a later call finds hGLWnd already null.
    ShutdownGL(Ui.Windows.hInstance);
    Ui.Windows.hGLWnd = nullptr;
}

}  // namespace

void LookToOrigin() {
    View.Camera.LookTo = 0;
    View.Camera.LookAtX = View.Camera.LookAtY = View.Camera.LookAtZ = 0;
    SetWindowText(GetDlgItem(Ui.Windows.hMainBar, kBarLookLabel), "LOOK TO (0,0,0)");
    RefreshView();
}

void LookToBody(int body) {
    // Bodies count from 1. Any other number leaves the camera and the label as they were; 0, the
    // origin, goes through LookToOrigin.
    if (body < 1 || body > Sim.BodyCount) return;
    View.Camera.LookTo = body;
    SetWindowText(GetDlgItem(Ui.Windows.hMainBar, kBarLookLabel), "LOOK TO OBJECT :" + FormatLabel(body));
    {
        // The braces end the access to the simulation before RedrawView is called, so the redraw
        // does not run while this function still holds it.
        SimulationAccess sim;
        View.Camera.LookAtX = static_cast<double>(sim->X[body]);
        View.Camera.LookAtY = static_cast<double>(sim->Y[body]);
        View.Camera.LookAtZ = static_cast<double>(sim->Z[body]);
    }
    RedrawView();
}

void ChangeTheme() {
    // The complement switches between 0 and -1, so the setting must start as one of these: 1 would
    // become -2, which still counts as on.
    View.Settings.Theme = static_cast<std::int16_t>(~View.Settings.Theme);
    ShowOrbitTheme();
    ShowTimelineTheme();
    RefreshView();
}

// Only the exact text "1" counts as on; with nothing stored the default "0" gives false.
bool RememberedHighContrast() { return GetUserSetting(kHighContrastSetting, "0") == "1"; }

// Applies the look without storing it; ToggleHighContrast is the one that saves the choice. So a
// remembered choice can be applied without writing it back.
void SetHighContrastLook(bool on) {
    View.Settings.HighContrast = on ? -1 : 0;
    // The system colours first: every window hears of them.
    SetHighContrast(on);
    ShowOrbitTheme();
    ShowTimelineTheme();
    // The look may be set while there is no render window; the view is then left alone.
    if (IsWindow(Ui.Windows.hGLWnd)) {
        RefreshView();
    }
}

void ToggleHighContrast() {
    const bool on = View.Settings.HighContrast == 0;
    SetHighContrastLook(on);
    SetUserSetting(kHighContrastSetting, on ? "1" : "0");
}

void ToggleOrbitPanel() { TogglePanel(Ui.Windows.hOrbitDlg, Ui.Bar.OrbitDlgShown); }

void ToggleFullScreen() {
    Ui.Layout.FullScreen = static_cast<std::int16_t>(~Ui.Layout.FullScreen);
    // A reference into the shared layout, so the rectangle saved on entering is still there for
    // the call that leaves full screen.
    RECT& before = Ui.Layout.BeforeFullScreen;
    if (Ui.Layout.FullScreen != 0) {
        // If the rectangle cannot be read it is left empty, and leaving full screen then takes the
        // default 1030 x 500 branch below.
        if (!GetWindowRect(Ui.Windows.hRenderHost, &before)) before = RECT{};
        MoveWindow(Ui.Windows.hRenderHost, 0, 0, Ui.Layout.WorkAreaWidth, Ui.Layout.WorkAreaHeight - 1, true);
    } else if (before.right > before.left && before.bottom > before.top) {
        // Back where it was and as large, the view filling it as before: a
        // fixed centred 1030 x 500 would move the host away from the user's
        // place and slip it under the DATA panel.
        MoveWindow(Ui.Windows.hRenderHost, before.left, before.top, before.right - before.left,
                   before.bottom - before.top, true);
        // Emptied once used, so an old place is not restored later. LayOutRenderWindow sizes the
        // view here, hence the return before the shared sizing below.
        before = RECT{};
        LayOutRenderWindow(Ui.Windows.hRenderHost);
        return;
    } else {
        // On a 1920 x 1040 work area this puts the host at 448, 270. Dividing by 2.0 keeps the
        // half of an odd size for RoundHalfEven to settle.
        MoveWindow(Ui.Windows.hRenderHost, RoundHalfEven(Ui.Layout.WorkAreaWidth / 2.0 - 512),
                   RoundHalfEven(Ui.Layout.WorkAreaHeight / 2.0 - 250), 1030, 500, true);
    }
    // Belongs after the host's move and before the view is sized from RenderWidth and
    // RenderHeight.
    ReadHostSize();
    // The host's own re-layout gave the view the full height; one less here.
    MoveWindow(Ui.Windows.hGLWnd, 0, 0, Ui.Layout.RenderWidth, Ui.Layout.RenderHeight - 1, true);
    RefreshView();
}

void BuildControlBar() {
    Ui.Bar.RunOnBar = false;
    for (const BarControl& c : kBarControls) {
        switch (c.setUp) {
        case BarSetUp::Background: CreateBackground(Ui.Windows.hMainBar, c.width, c.height, true); break;
        case BarSetUp::Label:
            SetLiveLabelColours(CreateLabel(Ui.Windows.hMainBar, c.id, c.text, c.x, c.y, c.width, c.height, SS_CENTER));
            break;
        default:
            SetUpButton(CreateSkinnedButton(Ui.Windows.hMainBar, c.id, c.text, c.x, c.y, c.width, c.height,
                                            WS_CHILD | WS_VISIBLE, 0, 1),
                        c);
            break;
        }
    }
    // Starts at 1 because each step links a button to the one before it: START to STOP, STOP to
    // DATA, 15 links for 16 buttons. The lookups need the controls to exist, so this and the
    // shortcuts follow the loop that makes them.
    for (int i = 1; i < kBarTabOrderCount; ++i)
        SetTabOrder(GetDlgItem(Ui.Windows.hMainBar, kBarTabOrder[i - 1]),
                    GetDlgItem(Ui.Windows.hMainBar, kBarTabOrder[i]));
    for (const BarShortcut& k : kBarShortcuts)
        SetKeyShortcut(k.key, k.modifiers, GetDlgItem(Ui.Windows.hMainBar, k.id));
}

void InitialiseControlBar() {
    for (const BarTip& t : kBarTips) AttachTooltip(Ui.Windows.hMainBar, t.id, t.text);
    // The file names are appended directly, so the folder must end in a separator. Both paths are
    // set before LoadAllTextures, and indexes 1 and 2 are the body numbers. Each run puts the
    // default files back in these two places.
    Ui.AppPath = GetAppPath();
    View.Looks.TexFile[1] = Ui.AppPath + "def_1.bmp";
    View.Looks.TexFile[2] = Ui.AppPath + "def_2.bmp";
    LoadAllTextures();
}

void RunBarCommand(int id) {
    for (const BarCommand& c : kBarCommands)
        if (c.id == id) {
            c.run();
            return;
        }
}

// The bar goes last. If its destroy message arrives, ControlBarProc calls ShutDownView and ends
// the host again, so both steps have to bear repeating.
void EndProgram() {
    Sim.StopFlag.RequestStop();  // a running thread stops after its step; nothing waits for it
    EndWindow(Ui.Windows.hRenderHost);
    // The host took the panels it owns with it; each row ends its own all
    // the same, so no panel depends on who owns it.
    for (int i = 0; i < kToolPanelCount; ++i) EndWindow(*kToolPanels[i].handle);
    ShutDownView();
    EndWindow(Ui.Windows.hMainBar);
}

std::int32_t ControlBarProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: InitialiseControlBar(); return 0;
    case WM_COMMAND: {
        const unsigned notification = HIWORD(wParam);
        // The high word is 0 (BN_CLICKED) for a click and 1 for an accelerator key in Win32; other
        // notifications from the controls run nothing.
        if (notification == BN_CLICKED || notification == 1) RunBarCommand(static_cast<int>(LOWORD(wParam)));
        return 0;
    }
    case WM_SYSCOMMAND:
        if (wParam == SC_MINIMIZE) ShowWindow(Ui.Windows.hRenderHost, SW_MINIMIZE);
        return 0;
    case WM_SIZE:
        // Also catches a minimise that did not come as a system command, so the render host goes
        // down together with the bar.
        if (wParam == SIZE_MINIMIZED) ShowWindow(Ui.Windows.hRenderHost, SW_MINIMIZE);
        return 0;
    case WM_TIMER:
        if (wParam == kRunWatchTimerId) WatchRun();
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        ShutDownView();
        EndWindow(Ui.Windows.hRenderHost);
        return 1;
    default: return 0;
    }
}
