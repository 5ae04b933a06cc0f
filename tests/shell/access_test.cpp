// The program for everyone: what a screen reader is told of the bar's and
// the panels' controls, the press a reader makes, the keyboard's shortcuts
// and Tab order, the view's keys, and the high-contrast look (its colours
// measured from the pixels, kept between runs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/testing.h"
#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "panels/tool_panels.h"
#include "platform/testing.h"
#include "shell/control_bar.h"
#include "simulation/simulation.h"
#include "tests/shell/support.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

using st::ProgramTest;
using st::RealInputTest;

void LoadSunEarth(st::Boxes& boxes) {
    const std::string path = std::string(ZV_PROJECTS_DIR) + "/Sun-Earth.txt";
    boxes.paths.push_back(path);
    prog::Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, path) << "the example did not load";
}

}  // namespace

TEST_F(ProgramTest, EveryBarButtonIsAPushButtonNamedByItsCommandWithItsTipAsDescription) {
    ASSERT_TRUE(Start());
    int buttons = 0;
    for (int i = 0; i < kBarControlCount; ++i) {
        const BarControl& c = kBarControls[i];
        if (c.setUp == BarSetUp::Background || c.setUp == BarSetUp::Label) continue;
        SCOPED_TRACE(c.id);
        HWND b = GetDlgItem(Ui.Windows.hMainBar, c.id);
        ASSERT_NE(b, nullptr);
        const auto tip = std::find_if(kBarTips, kBarTips + kBarTipCount, [&](const BarTip& t) { return t.id == c.id; });
        ASSERT_NE(tip, kBarTips + kBarTipCount) << "every button has its tip";
        EXPECT_EQ(GetAccessibleRole(b), AccessibleRole::PushButton);
        // Named by the command its tip states, whatever its caption ("PROCESS", "EXIT", "0").
        EXPECT_EQ(GetAccessibleName(b), tip->text);
        EXPECT_EQ(GetAccessibleDescription(b), tip->text);
        ++buttons;
    }
    EXPECT_EQ(buttons, 16);
    // The two EXIT captions are told apart.
    EXPECT_EQ(GetAccessibleName(GetDlgItem(Ui.Windows.hMainBar, kBarFullScreen)), "FULL SCREEN");
    EXPECT_EQ(GetAccessibleName(GetDlgItem(Ui.Windows.hMainBar, kBarEnd)), "END PROGRAM");
}

TEST_F(ProgramTest, EveryPanelButtonHasAUniqueNameAndTheFieldsTheirRowAndColumn) {
    ASSERT_TRUE(Start());
    struct Named {
        HWND* panel;
        int id;
        const char* name;
    };
    const Named named[] = {
        {&Ui.Windows.hDataDlg, kDataDt, "dt (s)"},
        {&Ui.Windows.hDataDlg, kDataViewer, "Viewer Distance (m)"},
        {&Ui.Windows.hDataDlg, kDataBody1, "OBJECT 1 X (m)"},
        {&Ui.Windows.hDataDlg, kDataBody2 + 7, "OBJECT 2 RO (kg/m3)"},
        {&Ui.Windows.hDataDlg, kDataBody2 + 3, "OBJECT 2 VX (m/s)"},
        {&Ui.Windows.hDataDlg, kDataUpdate, "UPDATE PROJECT DATA"},
        {&Ui.Windows.hImpulseDlg, kImpulseVX, "IMPULSE VX (m/s)"},
        {&Ui.Windows.hImpulseDlg, kImpulseMassField, "IMPULSE m (kg)"},
        {&Ui.Windows.hViewDlg, kViewTrailField, "TRAIL POINTS"},
        {&Ui.Windows.hViewDlg, kViewScaleField, "SPHERE SCALE"},
        {&Ui.Windows.hViewDlg, kViewImage2, "Load Image OBJECT 2"},
        {&Ui.Windows.hTimeDlg, kTimeDisplay, "Elapsed TIME"},
        {&Ui.Windows.hOrbitDlg, kOrbitPeriod, "T (s)"},
        {&Ui.Windows.hOrbitDlg, kOrbitEnergy, "E (J)"},
    };
    for (const Named& n : named) EXPECT_EQ(GetAccessibleName(GetDlgItem(*n.panel, n.id)), n.name) << n.name;
    // Every field of the DATA panel has a name of its own.
    std::set<std::string> names;
    for (int id : {int(kDataDt), int(kDataViewer)})
        names.insert(GetAccessibleName(GetDlgItem(Ui.Windows.hDataDlg, id)));
    for (int first : {kDataBody1, kDataBody2})
        for (int k = 0; k < kDataFieldsPerBody; ++k)
            names.insert(GetAccessibleName(GetDlgItem(Ui.Windows.hDataDlg, first + k)));
    EXPECT_EQ(names.size(), 18u);
    // No two push buttons of a panel share a name; each panel names all of them.
    for (HWND* panel : {&Ui.Windows.hDataDlg, &Ui.Windows.hImpulseDlg, &Ui.Windows.hTimeDlg, &Ui.Windows.hViewDlg,
                        &Ui.Windows.hOrbitDlg}) {
        std::map<std::string, int> seen;
        for (int id = 100; id < 400; ++id)
            if (HWND b = GetDlgItem(*panel, id); b && GetAccessibleRole(b) == AccessibleRole::PushButton) {
                const std::string name = GetAccessibleName(b);
                EXPECT_FALSE(name.empty()) << GetWindowText(*panel) << " " << id;
                EXPECT_EQ(++seen[name], 1) << GetWindowText(*panel) << ": \"" << name << "\" twice";
            }
        EXPECT_GE(seen.size(), 3u) << GetWindowText(*panel);
    }
    // A value label's name stays when its figure changes (the energy's
    // caption follows the kind of state).
    EXPECT_EQ(GetAccessibleName(GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitEnergy)),
              GetWindowText(GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitEnergyCaption)));
}

TEST_F(ProgramTest, AReadersPressStartsTheRunAndDoesNothingWhereTheButtonIsGreyed) {
    ASSERT_TRUE(Start());
    ASSERT_NO_FATAL_FAILURE(LoadSunEarth(boxes));
    HWND start = GetDlgItem(Ui.Windows.hMainBar, kBarStart), end = GetDlgItem(Ui.Windows.hMainBar, kBarEnd);
    ASSERT_TRUE(DoAccessiblePressForTest(start));
    ASSERT_TRUE(st::PumpUntil([] { return SimulationRunning(); })) << "the press started no run";
    EXPECT_FALSE(IsWindowEnabled(start));
    // END PROGRAM is greyed during a run: its press is no end.
    ASSERT_TRUE(DoAccessiblePressForTest(end));
    st::Pump(100);
    EXPECT_TRUE(IsWindow(Ui.Windows.hMainBar));
    EXPECT_EQ(st::g_gl.quitPosted, 0);
    ASSERT_TRUE(DoAccessiblePressForTest(GetDlgItem(Ui.Windows.hMainBar, kBarStop)));
    ASSERT_TRUE(st::PumpUntil([&] { return !SimulationRunning() && IsWindowEnabled(start); }));
}

// ------------------------------------------------------------------ keyboard

TEST_F(ProgramTest, TheBarsTabOrderGoesLeftToRightOverEveryButtonOnce) {
    ASSERT_TRUE(Start());
    std::set<int> buttons;
    for (int i = 0; i < kBarControlCount; ++i)
        if (kBarControls[i].setUp != BarSetUp::Background && kBarControls[i].setUp != BarSetUp::Label)
            buttons.insert(kBarControls[i].id);
    std::set<int> ordered(kBarTabOrder, kBarTabOrder + kBarTabOrderCount);
    EXPECT_EQ(ordered, buttons);
    EXPECT_EQ(int(ordered.size()), kBarTabOrderCount) << "none twice";
    int lastX = -1;
    for (int i = 0; i < kBarTabOrderCount; ++i) {
        RECT r;
        HWND b = GetDlgItem(Ui.Windows.hMainBar, kBarTabOrder[i]);
        GetWindowRect(b, &r);
        EXPECT_GT(r.left, lastX) << kBarTabOrder[i];
        lastX = r.left;
    }
}

TEST_F(ProgramTest, NoShortcutIsAKeyTheViewOrATextBoxTakes) {
    ASSERT_TRUE(Start());
    std::set<std::pair<WPARAM, UINT>> keys;
    for (int i = 0; i < kBarShortcutCount; ++i) {
        const BarShortcut& k = kBarShortcuts[i];
        SCOPED_TRACE(k.id);
        EXPECT_TRUE(keys.insert({k.key, k.modifiers}).second) << "a key twice";
        // The view's own keys (the arrows, Page Up and Down) and typing.
        EXPECT_FALSE(k.key >= 33 && k.key <= 40);
        if (k.key >= 'A' && k.key <= 'Z') {
            EXPECT_TRUE(k.modifiers & (MOD_ALT | MOD_CONTROL));
        }
        EXPECT_FALSE(GetKeyShortcutText(GetDlgItem(Ui.Windows.hMainBar, k.id)).empty());
    }
    EXPECT_EQ(GetKeyShortcutText(GetDlgItem(Ui.Windows.hMainBar, kBarStart)), "F5");
    EXPECT_EQ(GetKeyShortcutText(GetDlgItem(Ui.Windows.hMainBar, kBarStop)), "Shift+F5");
    EXPECT_EQ(GetKeyShortcutText(GetDlgItem(Ui.Windows.hMainBar, kBarEnd)), "Ctrl+Q");
}

// Each shortcut, typed on the X server's keyboard into the program's view,
// does what its button does.
TEST_F(RealInputTest, EachShortcutPressesItsButtonFromTheView) {
    ASSERT_TRUE(Start());
    ASSERT_NO_FATAL_FAILURE(LoadSunEarth(boxes));
    ASSERT_TRUE(st::XDoOnHost("windowactivate --sync %1"));
    ASSERT_TRUE(st::PumpUntil([] { return GetActiveWindow() == Ui.Windows.hRenderHost; }));
    SetFocus(Ui.Windows.hGLWnd);
    struct Case {
        const char* keys;
        std::function<bool()> done;
    };
    const int data = Ui.Bar.DataDlgShown, impulse = Ui.Bar.ImpulseDlgShown, time = Ui.Bar.TimeDlgShown,
              view = Ui.Bar.ViewDlgShown, orbit = Ui.Bar.OrbitDlgShown;
    const std::vector<Case> cases = {
        {"F5", [] { return SimulationRunning(); }},
        {"ctrl+q", [] { return SimulationRunning() && IsWindow(Ui.Windows.hMainBar); }},  // greyed in a run: nothing
        {"shift+F5",
         [] { return !SimulationRunning() && IsWindowEnabled(GetDlgItem(Ui.Windows.hMainBar, kBarStart)); }},
        {"alt+d", [&] { return Ui.Bar.DataDlgShown != data; }},
        {"alt+i", [&] { return Ui.Bar.ImpulseDlgShown != impulse; }},
        {"alt+t", [&] { return Ui.Bar.TimeDlgShown != time; }},
        {"alt+v", [&] { return Ui.Bar.ViewDlgShown != view; }},
        {"alt+o", [&] { return Ui.Bar.OrbitDlgShown != orbit; }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(st::XDo(std::string("key --clearmodifiers ") + c.keys));
        EXPECT_TRUE(st::PumpUntil(c.done)) << c.keys;
        st::Pump(50);
        EXPECT_TRUE(c.done()) << c.keys;
    }
    EXPECT_EQ(st::g_gl.quitPosted, 0);
    // Idle, Ctrl+Q ends the program as END PROGRAM does.
    ASSERT_TRUE(st::XDoOnHost("windowactivate --sync %1"));
    ASSERT_TRUE(st::XDo("key --clearmodifiers ctrl+q"));
    EXPECT_TRUE(st::PumpUntil([] { return st::g_gl.quitPosted > 0; }));
}

TEST_F(ProgramTest, TheViewTurnsWithTheArrowsAndZoomsWithThePageKeysAndNothingElse) {
    ASSERT_TRUE(Start());
    View.Camera.ViewerDistance = 1000;
    View.Camera.CamAzimuth = 0;
    View.Camera.CamElevation = 0;
    struct Case {
        WPARAM key;
        double azimuth, elevation, distance;
    };
    const Case cases[] = {
        {37, 5, 0, 1000},                 // Left: as a drag to the left of 50 pixels
        {39, 0, 0, 1000},                 // Right: back
        {38, 0, 5, 1000},                 // Up: raised, as a drag upwards
        {40, 0, 0, 1000},                 // Down
        {33, 0, 0, 1000 / double(1.2f)},  // Page Up: a wheel step nearer
        {34, 0, 0, 1000},                 // Page Down: and farther again
        {'A', 0, 0, 1000},                // anything else: nothing
    };
    for (const Case& c : cases) {
        SendMessage(Ui.Windows.hGLWnd, WM_KEYDOWN, c.key, 1);
        SendMessage(Ui.Windows.hGLWnd, WM_KEYUP, c.key, LPARAM(0xC0000001u));
        EXPECT_DOUBLE_EQ(View.Camera.CamAzimuth, c.azimuth) << c.key;
        EXPECT_DOUBLE_EQ(View.Camera.CamElevation, c.elevation) << c.key;
        EXPECT_NEAR(View.Camera.ViewerDistance, c.distance, 1e-9) << c.key;
    }
    // The elevation stops at 89 degrees, as a drag's does.
    for (int i = 0; i < 30; ++i) SendMessage(Ui.Windows.hGLWnd, WM_KEYDOWN, 38, 1);
    EXPECT_EQ(View.Camera.CamElevation, 89);
    // The arrows are the view's own: a panel does not take them to move the focus.
    EXPECT_NE(SendMessage(Ui.Windows.hGLWnd, WM_GETDLGCODE, 37, 0) & 0x1, 0);
    // The keyboard's menu opens at the view's middle.
    boxes.records.clear();
    SendMessage(Ui.Windows.hGLWnd, WM_CONTEXTMENU, WPARAM(Ui.Windows.hGLWnd), -1);
    ASSERT_EQ(boxes.records.size(), 1u);
    ASSERT_EQ(boxes.records[0].kind, ModalRecord::Menu);
    POINT middle{0, 0};
    RECT c;
    GetClientRect(Ui.Windows.hGLWnd, &c);
    middle = {c.right / 2, c.bottom / 2};
    ClientToScreen(Ui.Windows.hGLWnd, &middle);
    EXPECT_EQ(boxes.records[0].at.x, middle.x);
    EXPECT_EQ(boxes.records[0].at.y, middle.y);
}

// -------------------------------------------------------------- high contrast

namespace {

class HighContrastTest : public ProgramTest {
protected:
    void TearDown() override {
        // The next test starts as the user would find it: off.
        SetUserSetting(kHighContrastSetting, "0");
        SetHighContrastLook(false);
        ProgramTest::TearDown();
    }
};

// The colour a window shows most inside a rectangle of its client area
// (its background) and the one farthest from it in contrast (its ink).
struct Colours {
    COLORREF back, ink;
};
Colours BackAndInk(HWND w, RECT r) {
    std::map<COLORREF, int> count;
    for (COLORREF c : ReadWindowPixels(w, r)) ++count[c];
    COLORREF back = 0;
    int most = 0;
    for (auto [c, n] : count)
        if (n > most) back = c, most = n;
    COLORREF ink = back;
    for (auto [c, n] : count)
        if (ContrastRatio(c, back) > ContrastRatio(ink, back)) ink = c;
    return {back, ink};
}

}  // namespace

TEST_F(HighContrastTest, TheLookMeetsTheContrastsMeasuredFromThePixelsAndIsKeptForTheNextRun) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(IsHighContrast()) << "the process's own configuration starts empty";
    const std::int16_t theme = View.Settings.Theme;
    ToggleHighContrast();
    EXPECT_TRUE(IsHighContrast());
    EXPECT_EQ(View.Settings.HighContrast, -1);
    EXPECT_EQ(View.Settings.Theme, theme) << "THEME CHANGE's choice is its own";
    EXPECT_EQ(GetUserSetting(kHighContrastSetting), "1");
    for (HWND* p : {&Ui.Windows.hMainBar, &Ui.Windows.hDataDlg}) ASSERT_TRUE(st::WaitSettled(*p));
    st::Pump(200);

    // Text: 4.5:1 or more against what it is drawn on.
    struct Text {
        const char* what;
        HWND window;
        RECT at;
    };
    auto label = [](HWND panel, int id) { return GetDlgItem(panel, id); };
    const Text texts[] = {
        {"the look-to label", label(Ui.Windows.hMainBar, kBarLookLabel), {2, 1, 116, 14}},
        {"CHANGE FPS", label(Ui.Windows.hMainBar, kBarFps), {3, 3, 77, 17}},
        {"UPDATE PROJECT DATA", label(Ui.Windows.hDataDlg, kDataUpdate), {3, 3, 217, 15}},
        {"a field", label(Ui.Windows.hDataDlg, kDataDt), {3, 3, 97, 17}},
    };
    for (const Text& t : texts) {
        const Colours c = BackAndInk(t.window, t.at);
        EXPECT_GE(ContrastRatio(c.ink, c.back), 4.5) << t.what << ": ink " << std::hex << c.ink << " on " << c.back;
    }
    // A field's text, disabled during a run, still 4.5:1.
    SetWindowText(label(Ui.Windows.hDataDlg, kDataDt), "3.600e3");
    EnableWindow(label(Ui.Windows.hDataDlg, kDataDt), false);
    st::Pump(50);
    const Colours off = BackAndInk(label(Ui.Windows.hDataDlg, kDataDt), {3, 3, 97, 17});
    EXPECT_GE(ContrastRatio(off.ink, off.back), 4.5) << "disabled field";
    EnableWindow(label(Ui.Windows.hDataDlg, kDataDt), true);

    // Controls: a button's edge 3:1 or more against the panel around it,
    // black faces on the black panel included.
    const COLORREF panel = ReadWindowPixel(Ui.Windows.hMainBar, 320, 60);
    EXPECT_EQ(panel, RGB(0, 0, 0)) << "no picture behind the bar";
    for (int id : {int(kBarFps), int(kBarLookOrigin), int(kBarTime), int(kBarStart)}) {
        HWND b = GetDlgItem(Ui.Windows.hMainBar, id);
        RECT r;
        GetClientRect(b, &r);
        const COLORREF edge = ReadWindowPixel(b, r.right / 2, 0);
        EXPECT_GE(ContrastRatio(edge, panel), 3.0) << id << ": edge " << std::hex << edge;
    }

    // The view: black, and the lines and trails 3:1 against it to their ends.
    EXPECT_EQ(ChartColoursForTheme(View.Settings.Theme, View.Settings.HighContrast).back, RGB(0, 0, 0));
    for (std::int16_t t : {std::int16_t(0), std::int16_t(-1)}) {
        const StripChartColours c = ChartColoursForTheme(t, -1);
        for (COLORREF ink : {c.text, c.frame, c.series[0], c.series[1], c.series[2]})
            EXPECT_GE(ContrastRatio(ink, c.back), 4.5) << "chart, theme " << t << ": " << std::hex << ink;
    }

    // The next run starts as this one was left; off again, it stays off.
    prog::EndProgramAndDrain();
    SetModalResponder(&boxes);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(IsHighContrast());
    EXPECT_EQ(View.Settings.HighContrast, -1);
    ToggleHighContrast();
    EXPECT_FALSE(IsHighContrast());
    EXPECT_EQ(GetUserSetting(kHighContrastSetting), "0");
    EXPECT_NE(ReadWindowPixel(Ui.Windows.hMainBar, 320, 60), RGB(0, 0, 0)) << "the picture is back";
    // The buttons have their own colours back: cyan on black, a pale face.
    EXPECT_EQ(SkinnedButtonRecord(GetDlgItem(Ui.Windows.hMainBar, kBarFps))->textNormal, RGB(0, 255, 255));
    EXPECT_EQ(SkinnedButtonRecord(GetDlgItem(Ui.Windows.hMainBar, kBarStart))->face, RGB(200, 220, 200));
}
