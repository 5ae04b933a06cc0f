// Mouse, keyboard, focus and the hover timer. Pointer and buttons come from
// the X server (xdotool), keys either from the X server or as the key
// messages the window layer makes of them (with the repeat bit).
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>
#include <thread>

#include "controls/testing.h"
#include "platform/testing.h"
#include "tests/controls/support.h"

using namespace bt;

namespace {

constexpr LPARAM kRepeat = LPARAM(1) << 30;

class InputTest : public ButtonTest {
protected:
    // A plain 60 x 30 button with the default corner.
    HWND Plain(int id) {
        HWND b = Make(id, "OK", 40, 40, 60, 30);
        SendMessage(b, RRB_SETFACECOLOR, RGB(40, 90, 160), 0);
        return b;
    }
    void Centre(HWND b) { PointAt(b, 30, 15); }
    void Outside(HWND b) { PointAt(b, 30, 60); }  // below, still on the panel
};

// ------------------------------------------------------------------ mouse

TEST_F(InputTest, APressClicksOnlyWhenReleasedWhileTheButtonShowsPressed) {
    enum Step { In, Out };
    struct Row {
        const char* what;
        std::vector<Step> drag;  // where the pointer goes between press and release
        int clicks;
        ButtonState after;
    };
    const Row rows[] = {
        {"release inside", {}, 1, ButtonState::Hover},
        {"drag out, release outside", {Out}, 0, ButtonState::Normal},
        {"drag out and back in", {Out, In}, 1, ButtonState::Hover},
        {"out, in, out again", {Out, In, Out}, 0, ButtonState::Normal},
    };
    int id = 500;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HWND b = Plain(++id);
        Centre(b);
        ASSERT_TRUE(WaitState(b, ButtonState::Hover));
        ASSERT_TRUE(Xdo("mousedown 1"));
        ASSERT_TRUE(WaitState(b, ButtonState::Pressed));
        EXPECT_EQ(GetCapture(), b);
        for (Step s : row.drag) {
            ClearLog();
            if (s == Out) {
                Outside(b);
                ASSERT_TRUE(WaitState(b, ButtonState::Normal));
                // Flat while the pointer is away.
                EXPECT_FALSE(ToPanel(RRBN_FLAT).empty());
                EXPECT_EQ(Hex(ReadWindowPixel(b, 59, 15)), Hex(GetSysColor(COLOR_BTNFACE)));
            } else {
                Centre(b);
                ASSERT_TRUE(WaitState(b, ButtonState::Pressed));
                EXPECT_FALSE(ToPanel(RRBN_SUNKEN).empty());
            }
        }
        ClearLog();
        ASSERT_TRUE(Xdo("mouseup 1"));
        ASSERT_TRUE(PumpUntil([&] { return SkinnedButtonRecord(b)->press == ButtonPress::None; }));
        Pump(20);
        EXPECT_EQ(Clicks(b), row.clicks);
        EXPECT_EQ(State(b), row.after);
        EXPECT_EQ(GetCapture(), nullptr);
        PointAway();
        DestroyWindow(b);
    }
}

TEST_F(InputTest, ARoundedCornerOutsideTheRegionDoesNotReact) {
    HWND b = Plain(510);
    // The corner pixel of a 20-pixel corner is inside the window but not the region.
    PointAt(b, 1, 1);
    ASSERT_TRUE(Xdo("click 1"));
    Pump(60);
    EXPECT_EQ(Clicks(b), 0);
    EXPECT_EQ(State(b), ButtonState::Normal);
    EXPECT_FALSE(SkinnedButtonRecord(b)->hoverTimer);
    EXPECT_TRUE(ToPanel(RRBN_SUNKEN).empty());
    EXPECT_NE(GetFocus(), b);
    // A step inside the curve works.
    PointAt(b, 6, 6);
    ASSERT_TRUE(Xdo("click 1"));
    ASSERT_TRUE(PumpUntil([&] { return Clicks(b) == 1; }));
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(InputTest, ADoubleClickIsTwoClicks) {
    HWND b = Plain(515);
    Centre(b);
    ASSERT_TRUE(Xdo("click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(PumpUntil([&] { return Clicks(b) == 2; }));
    Pump(50);
    EXPECT_EQ(Clicks(b), 2);
}

TEST_F(InputTest, TheHoverTimerNoticesThatThePointerLeft) {
    HWND b = Plain(520);
    Centre(b);
    ASSERT_TRUE(WaitState(b, ButtonState::Hover));
    EXPECT_TRUE(SkinnedButtonRecord(b)->hoverTimer);
    // Somewhere the button gets no pointer message at all.
    PointAway();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitState(b, ButtonState::Normal));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(SkinnedButtonRecord(b)->hoverTimer);
    // Only its own timer id counts.
    Centre(b);
    ASSERT_TRUE(WaitState(b, ButtonState::Hover));
    SendMessage(b, WM_TIMER, 7, 0);
    EXPECT_EQ(State(b), ButtonState::Hover);
}

// Disabled while the pointer is over it, the button keeps its hover look:
// a disabled window gets no pointer messages, so only the hover timer can
// see the pointer go and switch it to the flat look with the disabled image.
TEST_F(InputTest, AButtonDisabledUnderThePointerKeepsItsHoverLookUntilThePointerLeaves) {
    enum How { ByItsOwnClick, WhileHovered };
    for (How how : {WhileHovered, ByItsOwnClick}) {
        SCOPED_TRACE(how == ByItsOwnClick ? "by its own click" : "while hovered");
        HWND b = Make(530, "", 40, 40, 60, 44);
        SendMessage(b, RRB_SETIMAGE, 1, LPARAM("BTN_N"));
        SendMessage(b, RRB_SETIMAGEHOT, 1, LPARAM("BTN_H"));
        SendMessage(b, RRB_SETIMAGEDISABLED, 1, LPARAM("BTN_D"));
        SendMessage(b, RRB_SETICONSIZE, 32, 32);
        SendMessage(b, RRB_SETFACECOLOR, RGB(250, 250, 120), 0);
        SendMessage(b, RRB_SETICONPOS, WPARAM(-5), 0);
        SendMessage(b, RRB_SETCORNER, 10, 0);
        ButtonState atClick = ButtonState::Pressed;
        bool focusKept = true;
        onCommand = [&](WPARAM, LPARAM from) {
            atClick = State(HWND(from));
            EnableWindow(HWND(from), false);
            focusKept = GetFocus() == HWND(from);
        };
        Centre(b);
        ASSERT_TRUE(WaitState(b, ButtonState::Hover));
        if (how == ByItsOwnClick) {
            ASSERT_TRUE(Xdo("click 1"));
            ASSERT_TRUE(PumpUntil([&] { return Clicks(b) == 1; }));
            EXPECT_EQ(atClick, ButtonState::Hover) << "released inside: hover before the click is sent";
            // The press gave it the focus, and disabling it leaves the focus
            // there (no WM_KILLFOCUS to reset the look).
            EXPECT_TRUE(focusKept);
            EXPECT_EQ(GetFocus(), b);
        } else {
            EnableWindow(b, false);
        }
        Pump(60);  // several hover-timer periods with the pointer still over it
        EXPECT_FALSE(IsWindowEnabled(b));
        EXPECT_EQ(State(b), ButtonState::Hover);
        EXPECT_EQ(Hex(ReadWindowPixel(b, 30, 22)), Hex(RGB(30, 200, 30))) << "hover image";
        EXPECT_EQ(Hex(ReadWindowPixel(b, 30, 0)), Hex(GetSysColor(COLOR_BTNHIGHLIGHT))) << "raised";

        PointAway();
        ASSERT_TRUE(WaitState(b, ButtonState::Normal));
        Pump(10);
        EXPECT_EQ(Hex(ReadWindowPixel(b, 30, 22)), Hex(RGB(200, 30, 200))) << "disabled image";
        // Flat; a button that still has the focus wears the focus outline.
        const COLORREF edge = how == ByItsOwnClick ? GetSysColor(COLOR_INFOBK) : RGB(250, 250, 120);
        EXPECT_EQ(Hex(ReadWindowPixel(b, 30, 0)), Hex(edge)) << "flat";
        EXPECT_EQ(Hex(ReadWindowPixel(b, 30, 1)), Hex(RGB(250, 250, 120))) << "face inside the edge";
        // A disabled button does not click.
        ClearLog();
        Centre(b);
        ASSERT_TRUE(Xdo("click 1"));
        Pump(60);
        EXPECT_EQ(Clicks(b), 0);
        onCommand = nullptr;
        DestroyWindow(b);
        PointAway();
    }
}

// The first click on a panel that is not the active window still counts.
TEST_F(InputTest, ClickingIntoAnInactivePanelClicks) {
    HWND b = Plain(540);
    HWND other = CreatePanel(nullptr, "other panel", 900, 200, 200, 100, WS_CAPTION | WS_SYSMENU, 0, false);
    ShowPanel(other, [](HWND, UINT, WPARAM, LPARAM) -> std::int32_t { return 0; });
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == other; }));
    Centre(b);
    ASSERT_TRUE(Xdo("click 1"));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == panel; }));
    Pump(100);
    EXPECT_EQ(Clicks(b), 1);
    DestroyWindow(other);
}

// Under X the window manager's activation of the clicked panel can reach the
// program after the press (a busy machine); its focus notice must not end
// the press the button took the focus with.
TEST_F(InputTest, AnActivationThatComesAfterThePressKeepsTheClick) {
    HWND b = Plain(545);
    Centre(b);
    ASSERT_TRUE(WaitState(b, ButtonState::Hover));
    ASSERT_TRUE(Xdo("mousedown 1"));
    ASSERT_TRUE(WaitState(b, ButtonState::Pressed));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QFocusEvent activation(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(focused, &activation);
    EXPECT_EQ(State(b), ButtonState::Pressed);
    ASSERT_TRUE(Xdo("mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return Clicks(b) == 1; }));
    // Once no press is held, an activation resets the look as before.
    ASSERT_TRUE(WaitState(b, ButtonState::Hover));
    QApplication::sendEvent(focused, &activation);
    EXPECT_EQ(State(b), ButtonState::Normal);
    EXPECT_EQ(Clicks(b), 1);
    PointAway();
}

// --------------------------------------------------------------- keyboard

TEST_F(InputTest, EnterClicksOnEveryKeyDownAndSpaceOnceOnRelease) {
    struct Row {
        const char* what;
        WPARAM key;
        int repeats;  // auto-repeated key-downs after the first
        int clicksWhileHeld;
        int clicksAfterRelease;
    };
    const Row rows[] = {
        {"Enter tapped", VK_RETURN, 0, 1, 1}, {"Enter held", VK_RETURN, 6, 7, 7}, {"space tapped", VK_SPACE, 0, 0, 1},
        {"space held", VK_SPACE, 6, 0, 1},    {"other key", 'A', 3, 0, 0},
    };
    int id = 550;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HWND b = Plain(++id);
        ClearLog();
        SendMessage(b, WM_KEYDOWN, row.key, 1);
        for (int i = 0; i < row.repeats; ++i) SendMessage(b, WM_KEYDOWN, row.key, 1 | kRepeat);
        EXPECT_EQ(Clicks(b), row.clicksWhileHeld);
        EXPECT_EQ(State(b), row.key == VK_SPACE ? ButtonState::Pressed : ButtonState::Normal);
        SendMessage(b, WM_KEYUP, row.key, LPARAM(0xC0000001u));
        EXPECT_EQ(Clicks(b), row.clicksAfterRelease);
        EXPECT_EQ(State(b), ButtonState::Normal);
        EXPECT_EQ(SkinnedButtonRecord(b)->press, ButtonPress::None);
        DestroyWindow(b);
    }
}

TEST_F(InputTest, ASpacePressIgnoresEnterAndThePointerAndEndsOnAnyKeyUp) {
    HWND b = Plain(560);
    SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);
    SendMessage(b, WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(Clicks(b), 0);
    Centre(b);  // a real pointer move over it changes nothing
    EXPECT_EQ(State(b), ButtonState::Pressed);
    EXPECT_FALSE(SkinnedButtonRecord(b)->hoverTimer);
    SendMessage(b, WM_KEYUP, 'A', 0);
    EXPECT_EQ(Clicks(b), 1);
    EXPECT_EQ(State(b), ButtonState::Normal);
    // Losing the focus ends a press without a click.
    SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);
    SendMessage(b, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(SkinnedButtonRecord(b)->press, ButtonPress::None);
    SendMessage(b, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(Clicks(b), 1);
    // A disabled button shows the press but does not click.
    EnableWindow(b, false);
    SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);
    SendMessage(b, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(Clicks(b), 1);
}

// The keys of the X server through the layer's dialog-key handling (Enter
// reaches the button because it asks for it): Enter held past the X server's
// auto-repeat delay (660 ms, then 25 a second) clicks again and again, and
// not on release; the space bar, held for less than that, clicks once, on
// release. (Holding the space bar into the auto-repeat is left to the
// message table above: the layer may see a repeat's release as a real one
// when the X server is slow.) Each click is told by whether the key's real
// release had reached the program by then: a repeat may still come between
// looking and letting go.
TEST_F(InputTest, HeldKeysOfTheXServer) {
    struct ReleaseWatch : QObject {
        bool released = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) released = true;
            return false;
        }
    } watch;
    int whileHeld = 0, afterRelease = 0;
    onCommand = [&](WPARAM w, LPARAM) {
        if (HIWORD(w) == BN_CLICKED) ++(watch.released ? afterRelease : whileHeld);
    };
    QApplication::instance()->installEventFilter(&watch);
    // Also when an assertion ends the test early.
    struct Unhook {
        ButtonTest* test;
        ReleaseWatch* watch;
        ~Unhook() {
            QApplication::instance()->removeEventFilter(watch);
            test->onCommand = nullptr;
        }
    } unhook{this, &watch};
    struct Row {
        const char* key;
        int holdMs;
        bool everyRepeat;
    };
    for (const Row row : {Row{"Return", 900, true}, Row{"space", 300, false}}) {
        SCOPED_TRACE(row.key);
        HWND b = Plain(row.everyRepeat ? 570 : 571);
        SetFocus(b);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == b; }));
        ClearLog();
        whileHeld = afterRelease = 0;
        watch.released = false;
        ASSERT_TRUE(Xdo(std::string("keydown ") + row.key));
        Pump(row.holdMs);
        const ButtonState heldState = State(b);
        ASSERT_TRUE(Xdo(std::string("keyup ") + row.key));
        ASSERT_TRUE(PumpUntil([&] { return watch.released; })) << "the release never came";
        Pump(50);
        if (row.everyRepeat) {
            EXPECT_GT(whileHeld, 1) << "auto-repeats click";
            EXPECT_EQ(afterRelease, 0);
        } else {
            EXPECT_EQ(whileHeld, 0);
            EXPECT_EQ(heldState, ButtonState::Pressed);
            EXPECT_EQ(afterRelease, 1);
        }
        DestroyWindow(b);
    }
}

// The parent may destroy the button from its click (an EXIT button ends the
// panel); the button must not touch its freed record afterwards.
TEST_F(InputTest, AClickThatDestroysTheButtonIsSafe) {
    enum How { Mouse, Enter, Space };
    for (How how : {Mouse, Enter, Space}) {
        SCOPED_TRACE(int(how));
        HWND b = Plain(580);
        onCommand = [](WPARAM, LPARAM from) { DestroyWindow(HWND(from)); };
        switch (how) {
        case Mouse:
            Centre(b);
            ASSERT_TRUE(WaitState(b, ButtonState::Hover));
            ASSERT_TRUE(Xdo("click 1"));
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(b); }));
            break;
        case Enter: SendMessage(b, WM_KEYDOWN, VK_RETURN, 1); break;
        case Space:
            SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);
            SendMessage(b, WM_KEYUP, VK_SPACE, 0);
            break;
        }
        EXPECT_FALSE(IsWindow(b));
        EXPECT_EQ(ToPanel(WM_COMMAND).size(), 1u);
        onCommand = nullptr;
        ClearLog();
        PointAway();
        Pump(20);
    }
}

TEST_F(InputTest, FocusComesWithAPressAndResetsTheLook) {
    HWND b = Plain(590);
    HWND other = Plain(591);
    MoveWindow(other, 200, 40, 60, 30, true);
    Centre(b);
    ASSERT_TRUE(Xdo("mousedown 1"));
    ASSERT_TRUE(WaitState(b, ButtonState::Pressed));
    EXPECT_EQ(GetFocus(), b);
    // The focus moving away ends the mouse press: the release does not click.
    SetFocus(other);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == other; }));
    EXPECT_EQ(State(b), ButtonState::Normal);
    EXPECT_EQ(SkinnedButtonRecord(b)->press, ButtonPress::None);
    ASSERT_TRUE(Xdo("mouseup 1"));
    Pump(50);
    EXPECT_EQ(Clicks(b), 0);
    // The focused, flat button wears the focus outline; the other does not.
    PointAway();
    ASSERT_TRUE(WaitState(b, ButtonState::Normal));
    SendMessage(other, RRB_REDRAW, 0, 0);
    SendMessage(b, RRB_REDRAW, 0, 0);
    EXPECT_EQ(Hex(ReadWindowPixel(other, 30, 0)), Hex(GetSysColor(COLOR_INFOBK)));
    EXPECT_EQ(Hex(ReadWindowPixel(b, 30, 0)), Hex(RGB(40, 90, 160)));
}

}  // namespace

// --------------------------------------------- the keyboard's and readers' ways

TEST_F(InputTest, BmClickDoesWhatAClickDoesOnlyWhileEnabled) {
    HWND b = Plain(460);
    EXPECT_EQ(GetAccessibleRole(b), AccessibleRole::PushButton);
    SendMessage(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Clicks(b), 1);
    EnableWindow(b, false);
    SendMessage(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Clicks(b), 1);
    EnableWindow(b, true);
    // A screen reader's press comes the same way, posted.
    ASSERT_TRUE(DoAccessiblePressForTest(b));
    ASSERT_TRUE(PumpUntil([&] { return Clicks(b) == 2; }));
}

// The band of the keyboard's focus: two pixels just inside the edge, in
// black or white, whichever stands out more from the face, while the
// keyboard is in use (from a key until the next click).
TEST_F(InputTest, TheKeyboardsFocusShowsAsABandThatStandsOutFromAnyFace) {
    const COLORREF faces[] = {RGB(200, 220, 200), RGB(0, 0, 0), RGB(200, 200, 200), RGB(40, 90, 160), RGB(255, 255, 0)};
    PointAway();
    ASSERT_TRUE(Xdo("key shift"));  // the keyboard is in use
    ASSERT_TRUE(PumpUntil([] { return IsKeyboardInUse(); }));
    int id = 470;
    for (COLORREF face : faces) {
        SCOPED_TRACE(Hex(face));
        HWND b = Make(++id, "", 40, 40, 60, 30);
        SendMessage(b, RRB_SETFACECOLOR, face, 0);
        SendMessage(b, RRB_SETCORNER, 10, 0);
        SetFocus(b);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == b; }));
        SendMessage(b, RRB_REDRAW, 0, 0);
        const Pixels p = Grab(b);
        for (const POINT at : {POINT{30, 2}, POINT{30, 3}, POINT{2, 15}, POINT{57, 15}, POINT{30, 27}}) {
            const COLORREF band = p(at.x, at.y);
            EXPECT_GE(ContrastRatio(band, face), 4.5) << at.x << ", " << at.y << ": " << Hex(band);
            EXPECT_TRUE(band == RGB(0, 0, 0) || band == RGB(255, 255, 255)) << Hex(band);
        }
        // Inside the band the face is untouched.
        EXPECT_EQ(Hex(p(30, 5)), Hex(face));
        // Unfocused, no band.
        SetFocus(nullptr);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() != b; }));
        SendMessage(b, RRB_REDRAW, 0, 0);
        EXPECT_EQ(Hex(Grab(b)(30, 2)), Hex(face));
        DestroyWindow(b);
    }
}

TEST_F(InputTest, AClickHidesTheBandUntilAKeyIsUsed) {
    HWND b = Plain(480);
    const COLORREF face = RGB(40, 90, 160);
    Centre(b);
    ASSERT_TRUE(Xdo("mousedown 1"));
    ASSERT_TRUE(WaitState(b, ButtonState::Pressed));
    ASSERT_TRUE(Xdo("mouseup 1"));
    ASSERT_TRUE(WaitState(b, ButtonState::Hover));
    ASSERT_EQ(GetFocus(), b);
    EXPECT_FALSE(IsKeyboardInUse());
    PointAway();
    ASSERT_TRUE(WaitState(b, ButtonState::Normal));
    EXPECT_EQ(Hex(Grab(b)(30, 2)), Hex(face)) << "a click leaves no band";
    // A key: the keyboard is in use, the focused button shows its band
    // without a further message of its own.
    ASSERT_TRUE(Xdo("key shift"));
    EXPECT_TRUE(PumpUntil([&] { return Grab(b)(30, 2) == RGB(255, 255, 255); })) << Hex(Grab(b)(30, 2));
    // The next click hides it again.
    Centre(b);
    ASSERT_TRUE(Xdo("click 1"));
    EXPECT_TRUE(PumpUntil([&] { return !IsKeyboardInUse(); }));
    PointAway();
    ASSERT_TRUE(WaitState(b, ButtonState::Normal));
    EXPECT_EQ(Hex(Grab(b)(30, 2)), Hex(face));
}
