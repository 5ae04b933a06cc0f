// Real X input (xdotool) and keyboard focus. These move the one pointer and
// the focus of the display, so they run alone (the Serial suites).
#include <QApplication>
#include <QCursor>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/qt/internal.h"
#include "tests/common/command.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

void Xdo(const std::string& args) { ASSERT_TRUE(zt::Xdotool(args)) << "xdotool " << args; }

class SerialInputTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Off every window, wherever the last test left it: a move onto a
        // window must be a move.
        ASSERT_TRUE(MovePointerTo(3, 3));
        panel = Keep(CreatePanel(nullptr, "real input", 300, 250, 400, 200, WS_CAPTION, 0, false));
        view = CreateCustomWindow(TestClass(), "view", WS_CHILD | WS_VISIBLE, 0, 20, 30, 300, 150, panel, 1, nullptr);
        other = CreateCustomWindow(TestClass(), "other", WS_CHILD | WS_VISIBLE, 0, 330, 30, 50, 50, panel, 2, nullptr);
        g_proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            return m == WM_GETDLGCODE ? DLGC_WANTALLKEYS : DefWindowProc(h, m, w, l);
        };
        ShowPanel(panel, TestDlg);
        ASSERT_TRUE(WaitShown(panel));
        // The window manager may still be busy with the windows of earlier
        // tests: let it settle, then make this window the active one.
        Pump(300);
        ASSERT_TRUE(ActivateByWindowManager(panel)) << "the test panel never became the active window";
        Pump(100);
        ASSERT_TRUE(panel->widget->isActiveWindow());
        ClearLog();
    }
    // Moves the pointer to a client point of a window.
    void PointAt(HWND h, int x, int y) {
        POINT p{x, y};
        ClientToScreen(h, &p);
        ASSERT_TRUE(MovePointerTo(p.x, p.y));
    }
    HWND panel = nullptr, view = nullptr, other = nullptr;
};

std::string Shell(const std::string& command) { return zt::CommandOutput(command); }

short X(LPARAM l) { return short(LOWORD(WPARAM(l))); }
short Y(LPARAM l) { return short(HIWORD(WPARAM(l))); }

}  // namespace

TEST_F(SerialInputTest, ThePointerOfTheXServerGivesClientCoordinatesFlagsAndWheelSteps) {
    PointAt(view, 10, 20);
    ASSERT_TRUE(PumpUntil([&] {
        const auto m = Messages(view, WM_MOUSEMOVE);
        return !m.empty() && X(m.back().lParam) == 10 && Y(m.back().lParam) == 20;
    })) << "moves seen: "
        << Messages(view, WM_MOUSEMOVE).size() << ", all messages: " << g_log.size()
        << ", active: " << panel->widget->isActiveWindow()
        << ", pointer over: " << (QApplication::widgetAt(QCursor::pos()) ? "a widget of ours" : "nothing of ours")
        << "\n"
        << Shell(
               "xdotool getactivewindow getwindowname getwindowpid; xdotool getmouselocation; "
               "xwininfo -root -children | grep -v '(has no name)' | head -20");
    ClearLog();
    Xdo("click 1");
    ASSERT_TRUE(PumpUntil([&] { return !Messages(view, WM_LBUTTONUP).empty(); }));
    const auto down = Messages(view, WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].wParam, MK_LBUTTON);
    EXPECT_EQ(X(down[0].lParam), 10);
    EXPECT_EQ(Y(down[0].lParam), 20);

    ClearLog();
    Xdo("keydown shift click 2 keyup shift");
    ASSERT_TRUE(PumpUntil([&] { return !Messages(view, WM_MBUTTONUP).empty(); }));
    ASSERT_EQ(Messages(view, WM_MBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Messages(view, WM_MBUTTONDOWN)[0].wParam, MK_MBUTTON | MK_SHIFT);

    struct Wheel {
        int button;
        int delta;
    };
    for (const Wheel w : {Wheel{4, 120}, Wheel{5, -120}}) {
        ClearLog();
        Xdo("click " + std::to_string(w.button));
        ASSERT_TRUE(PumpUntil([&] { return !Messages(view, WM_MOUSEWHEEL).empty(); })) << w.button;
        const auto wheel = Messages(view, WM_MOUSEWHEEL);
        ASSERT_EQ(wheel.size(), 1u) << w.button;
        EXPECT_EQ(short(HIWORD(wheel[0].wParam)), w.delta) << w.button;
    }
}

TEST_F(SerialInputTest, TypedKeysReachTheFocusedWindow) {
    SetFocus(view);
    ASSERT_EQ(GetFocus(), view);
    ClearLog();
    Xdo("type --delay 20 a7");
    Xdo("key Return");
    ASSERT_TRUE(PumpUntil([&] { return Messages(view, WM_KEYUP).size() >= 3; }));
    std::vector<WPARAM> downs, chars;
    for (const Logged& l : Messages(view, WM_KEYDOWN)) downs.push_back(l.wParam);
    for (const Logged& l : Messages(view, WM_CHAR)) chars.push_back(l.wParam);
    EXPECT_EQ(downs, (std::vector<WPARAM>{'A', '7', VK_RETURN}));
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', '7', 13}));
    EXPECT_TRUE(Messages(other, WM_KEYDOWN).empty());
}

TEST_F(SerialInputTest, TabAndShiftTabMoveThroughTheTextBoxesThatAreTabStopsInTheOrderMade) {
    // Made out of their places' order; "skip" is no tab stop, "off" disabled.
    const struct {
        int id;
        int x;
        std::uint32_t style;
    } boxes[] = {
        {11, 20, WS_TABSTOP}, {12, 200, WS_TABSTOP}, {13, 290, 0}, {14, 110, WS_TABSTOP}, {15, 330, WS_TABSTOP}};
    for (const auto& b : boxes)
        ASSERT_TRUE(
            CreateEditBox(panel, b.id, "0", b.x, 10, 70, 20, WS_CHILD | WS_VISIBLE | b.style, WS_EX_CLIENTEDGE));
    EnableWindow(GetDlgItem(panel, 15), false);
    SetFocus(GetDlgItem(panel, 11));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == GetDlgItem(panel, 11); }));
    ClearLog();
    const struct {
        const char* key;
        int focus;
    } steps[] = {{"Tab", 12}, {"Tab", 14}, {"Tab", 11}, {"shift+Tab", 14}, {"shift+Tab", 12}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        const HWND before = GetFocus();
        Xdo(std::string("key ") + s.key);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == GetDlgItem(panel, s.focus); }))
            << "focus on " << (GetFocus() ? GetDlgCtrlID(GetFocus()) : 0);
        // The box left behind told its panel.
        std::vector<WPARAM> commands;
        for (const Logged& l : Messages(panel, WM_COMMAND)) commands.push_back(l.wParam);
        EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(unsigned(GetDlgCtrlID(before)), EN_KILLFOCUS)});
        ClearLog();
    }
    // Typing goes into the box with the focus; the others keep their text.
    Xdo("type --delay 20 5e3");
    ASSERT_TRUE(PumpUntil([&] { return GetWindowText(GetDlgItem(panel, 12)) != "0"; }));
    EXPECT_EQ(GetWindowText(GetDlgItem(panel, 12)), "5e3");  // Tab selected its text, typing replaced it
    for (int id : {11, 13, 14, 15}) EXPECT_EQ(GetWindowText(GetDlgItem(panel, id)), "0") << id;
}

TEST_F(SerialInputTest, MovingTheFocusTellsBothWindows) {
    SetFocus(view);
    ASSERT_TRUE(PumpUntil([&] { return !Messages(view, WM_SETFOCUS).empty(); }));
    ClearLog();
    EXPECT_EQ(SetFocus(other), view);
    const auto kill = Messages(view, WM_KILLFOCUS);
    const auto set = Messages(other, WM_SETFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(HWND(kill[0].wParam), other);
    EXPECT_EQ(HWND(set[0].wParam), view);
    EXPECT_EQ(GetFocus(), other);
    // Lost before gained, as on the desktop.
    std::vector<UINT> order;
    for (const Logged& l : g_log)
        if (l.message == WM_KILLFOCUS || l.message == WM_SETFOCUS) order.push_back(l.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
}

TEST_F(SerialInputTest, DraggingWithTheCaptionMessageMovesTheWindowByAllOfTheDrag) {
    // The render window's left button: the host moves as if its caption
    // had been grabbed. A busy program reads the press, and so starts the
    // move, only after the pointer has gone on: the window still ends up
    // moved by the whole drag.
    const struct {
        const char* name;
        int aheadX, aheadY;  // moved before the program reads the press
        int stepX, stepY, steps;
    } cases[] = {
        {"read at once", 0, 0, 10, 7, 6},
        {"read after the pointer has moved on", 30, 20, 10, -4, 5},
    };
    g_proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (h == view && m == WM_LBUTTONDOWN) PostMessage(panel, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return DefWindowProc(h, m, w, l);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        RECT before;
        GetWindowRect(panel, &before);
        PointAt(view, 50, 50);
        Pump(50);
        // Nothing is read while the button goes down and the pointer moves on.
        Xdo("mousedown 1");
        if (c.aheadX || c.aheadY)
            Xdo("mousemove_relative --sync -- " + std::to_string(c.aheadX) + " " + std::to_string(c.aheadY));
        ASSERT_TRUE(PumpUntil([&] { return !Messages(panel, WM_NCLBUTTONDOWN).empty(); }));
        Pump(100);
        for (int step = 1; step <= c.steps; ++step) {
            Xdo("mousemove_relative --sync -- " + std::to_string(c.stepX) + " " + std::to_string(c.stepY));
            Pump(30);
        }
        Xdo("mouseup 1");
        const int dx = c.aheadX + c.steps * c.stepX, dy = c.aheadY + c.steps * c.stepY;
        RECT after{};
        EXPECT_TRUE(PumpUntil([&] {
            GetWindowRect(panel, &after);
            return after.left == before.left + dx && after.top == before.top + dy;
        })) << "moved to "
            << after.left << "," << after.top << " from " << before.left << "," << before.top;
        // The button is let go here too, not only on the screen.
        EXPECT_TRUE(PumpUntil([] { return !(QGuiApplication::mouseButtons() & Qt::LeftButton); }));
    }
}

TEST_F(SerialInputTest, DisablingTheFocusWindowLeavesTheFocusOnIt) {
    SetFocus(view);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == view; }));
    ClearLog();
    EnableWindow(view, false);
    Pump(20);
    EXPECT_TRUE(Messages(view, WM_KILLFOCUS).empty());
    EXPECT_EQ(GetFocus(), view);
    // Enabled again: still the focus, nothing announced.
    EnableWindow(view, true);
    Pump(20);
    EXPECT_TRUE(Messages(view, WM_KILLFOCUS).empty());
    EXPECT_TRUE(Messages(view, WM_SETFOCUS).empty());
    EXPECT_EQ(GetFocus(), view);

    // Disabled, then the focus moves on: the loss is told first.
    EnableWindow(view, false);
    ClearLog();
    SetFocus(other);
    Pump(20);
    std::vector<std::pair<HWND, UINT>> order;
    for (const Logged& l : g_log)
        if (l.message == WM_KILLFOCUS || l.message == WM_SETFOCUS) order.emplace_back(l.hwnd, l.message);
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{view, WM_KILLFOCUS}, {other, WM_SETFOCUS}}));
    ASSERT_FALSE(Messages(view, WM_KILLFOCUS).empty());
    EXPECT_EQ(HWND(Messages(view, WM_KILLFOCUS)[0].wParam), other);
    EXPECT_EQ(GetFocus(), other);
}

TEST_F(SerialInputTest, APointerThatArrivesWithoutMovingStillGivesAMove) {
    // A window shown under the pointer where it rests: the move comes at
    // once, with the keys held, so hover looks need no further motion.
    HWND late = CreateCustomWindow(TestClass(), "late", WS_CHILD, 0, 330, 100, 60, 60, panel, 3, nullptr);
    ASSERT_TRUE(late);
    PointAt(panel, 350, 125);
    Pump(100);
    Xdo("keydown ctrl");
    Pump(50);
    ClearLog();
    ShowWindow(late, SW_SHOW);
    const bool arrived = PumpUntil([&] { return !Messages(late, WM_MOUSEMOVE).empty(); }, 2000);
    Xdo("keyup ctrl");
    ASSERT_TRUE(arrived) << "a child shown under the pointer";
    const Logged first = Messages(late, WM_MOUSEMOVE)[0];
    EXPECT_EQ(X(first.lParam), 20);
    EXPECT_EQ(Y(first.lParam), 25);
    EXPECT_EQ(first.wParam, MK_CONTROL);

    // A panel that appears under the pointer.
    HWND second = Keep(CreatePanel(nullptr, "appears", 700, 300, 200, 120, WS_CAPTION, 0, false));
    HWND inside =
        CreateCustomWindow(TestClass(), "inside", WS_CHILD | WS_VISIBLE, 0, 10, 10, 180, 100, second, 1, nullptr);
    PointAt(inside, 90, 50);
    Pump(50);
    ClearLog();
    ShowPanel(second, TestDlg);
    ASSERT_TRUE(PumpUntil([&] { return !Messages(inside, WM_MOUSEMOVE).empty(); }, 2000))
        << "a panel shown under the pointer";
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(inside, &cursor);
    const Logged m = Messages(inside, WM_MOUSEMOVE)[0];
    EXPECT_EQ(X(m.lParam), cursor.x);
    EXPECT_EQ(Y(m.lParam), cursor.y);
    EXPECT_EQ(m.wParam, 0u);
}

TEST_F(SerialInputTest, ComingBackToTheSamePixelGivesAMove) {
    PointAt(view, 10, 20);
    ASSERT_TRUE(PumpUntil([&] { return !Messages(view, WM_MOUSEMOVE).empty(); }));
    struct Away {
        const char* name;
        std::function<void()> go;
    };
    const std::vector<Away> aways{
        {"off every window of the program", [] { ASSERT_TRUE(MovePointerTo(3, 3)); }},
        {"onto another window of the panel", [&] { PointAt(other, 5, 5); }},
    };
    for (const Away& a : aways) {
        a.go();
        Pump(100);
        ClearLog();
        PointAt(view, 10, 20);
        ASSERT_TRUE(PumpUntil([&] { return !Messages(view, WM_MOUSEMOVE).empty(); }, 2000)) << a.name;
        const Logged m = Messages(view, WM_MOUSEMOVE).back();
        EXPECT_EQ(X(m.lParam), 10) << a.name;
        EXPECT_EQ(Y(m.lParam), 20) << a.name;
    }
}

TEST_F(SerialInputTest, AHeldRealKeyRepeatsItsKeyDownAndEndsWithOneKeyUp) {
    // The server sends a held key as presses alone, so no release-press pair
    // can be taken apart by a busy program.
    EXPECT_TRUE(zv::DetectableAutoRepeat());
    struct Case {
        const char* name;
        bool busy;  // the program does not look at its events while the key is held
    };
    for (const Case c : {Case{"handled as they come", false}, Case{"handled after a busy second", true}}) {
        SetFocus(view);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == view; })) << c.name;
        ClearLog();
        Xdo("keydown b");
        // Past the server's repeat delay (660 ms) by several repeats.
        if (c.busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        else
            Pump(1000);
        Xdo("keyup b");
        ASSERT_TRUE(PumpUntil([&] { return !Messages(view, WM_KEYUP).empty(); })) << c.name;
        Pump(50);
        std::vector<UINT> order;
        std::vector<bool> repeats;
        for (const Logged& l : Messages(view)) {
            if (l.message != WM_KEYDOWN && l.message != WM_KEYUP) continue;
            order.push_back(l.message);
            EXPECT_EQ(l.wParam, WPARAM('B')) << c.name;
            if (l.message == WM_KEYDOWN) repeats.push_back((l.lParam & (LPARAM(1) << 30)) != 0);
        }
        ASSERT_GE(repeats.size(), 3u) << c.name << ": the key repeated";
        EXPECT_FALSE(repeats[0]) << c.name;
        for (std::size_t i = 1; i < repeats.size(); ++i) EXPECT_TRUE(repeats[i]) << c.name << ", key-down " << i;
        // One key-up, after every key-down.
        EXPECT_EQ(std::count(order.begin(), order.end(), WM_KEYUP), 1) << c.name;
        EXPECT_EQ(order.back(), WM_KEYUP) << c.name;
        EXPECT_EQ(Messages(view, WM_CHAR).size(), repeats.size()) << c.name << ": a character per key-down";
    }
}

TEST_F(SerialInputTest, AnInactivePanelShowsItsTooltipsAndItsWindowsHearThePointer) {
    HWND idle = Keep(CreatePanel(nullptr, "not active", 300, 520, 300, 100, WS_CAPTION, 0, false));
    HWND button = CreateCustomWindow(TestClass(), "button", WS_CHILD | WS_VISIBLE, 0, 20, 20, 60, 40, idle, 1, nullptr);
    HWND tip = CreateTooltipWindow(idle, 0x41);
    ASSERT_TRUE(button && tip);
    ASSERT_TRUE(TooltipAddTool(tip, button, "the button's tip"));
    ASSERT_TRUE(TooltipAddTool(tip, idle, "the panel's tip"));
    ShowPanel(idle, TestDlg);
    ASSERT_TRUE(WaitShown(idle));
    // The other panel is the active window.
    Pump(200);
    ASSERT_TRUE(ActivateByWindowManager(panel)) << "the other panel never became the active window";
    ASSERT_FALSE(idle->widget->isActiveWindow());

    struct Case {
        const char* name;
        HWND over;  // the window the pointer rests on
        int x, y;
        const char* text;
    };
    for (const Case& c : {Case{"over a window with a tip", button, 30, 20, "the button's tip"},
                          Case{"over the panel itself", idle, 200, 60, "the panel's tip"}}) {
        ClearLog();
        PointAt(c.over, c.x, c.y);
        if (c.over == button) {
            EXPECT_TRUE(PumpUntil([&] { return !Messages(button, WM_MOUSEMOVE).empty(); })) << c.name;
        }
        EXPECT_TRUE(PumpUntil([&] { return zv::ShownTipText() == c.text; }, 4000))
            << c.name << ": shown \"" << zv::ShownTipText().toStdString() << "\"";
        EXPECT_FALSE(idle->widget->isActiveWindow()) << c.name;
        // Away again, so the next tip starts afresh.
        ASSERT_TRUE(MovePointerTo(3, 3));
        PumpUntil([] { return zv::ShownTipText().isEmpty(); }, 2000);
    }
}
