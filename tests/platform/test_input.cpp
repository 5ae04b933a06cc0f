// Input on custom-class windows: mouse buttons, flags and coordinates,
// double clicks, the wheel, keys and the dialog-key query, capture, enabling.
// Events go through Qt (QTest and Qt events), as the X server's would.
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

#include <functional>

#include "platform/qt/internal.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

// The fixture puts two child windows side by side in one panel: plain at (20, 30), 200 by 100, and
// dbl at (240, 30), 100 by 100. Their tops are level and dbl's left edge is 240 - 20 = 220 pixels
// right of plain's; the capture tests depend on that distance. Tests send Qt events straight to a
// child's widget, then read what the window procedures logged through Messages().
class InputTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        panel = Keep(CreatePanel(nullptr, "input", 200, 200, 400, 200, WS_CAPTION, 0, false));
        plain = CreateCustomWindow(TestClass(), "plain", WS_CHILD | WS_VISIBLE, 0, 20, 30, 200, 100, panel, 1, nullptr);
        // Takes the class with the double-click style; plain's class is asked for without it,
        // which is the difference DoubleClicksNeedTheClassStyle compares.
        dbl = CreateCustomWindow(TestClass(CS_DBLCLKS), "dbl", WS_CHILD | WS_VISIBLE, 0, 240, 30, 100, 100, panel, 2,
                                 nullptr);
        ShowPanel(panel, TestDlg);
        ASSERT_TRUE(WaitShown(panel));
        // Drops whatever creating and showing the windows logged, so that a test starts with an
        // empty log.
        ClearLog();
    }
    // Sending to this widget directly means that neither the real pointer nor the keyboard focus
    // has to be on the window.
    QWidget* W(HWND h) { return h->widget; }

    HWND panel = nullptr, plain = nullptr, dbl = nullptr;
};

// Filters by number: button and double-click messages lie between WM_MOUSEMOVE and WM_MOUSEWHEEL,
// so the range takes them all in, moves included. The order of the log is kept.
std::vector<Logged> MouseMessages(HWND h) {
    std::vector<Logged> out;
    for (const Logged& l : Messages(h))
        if (l.message >= WM_MOUSEMOVE && l.message <= WM_MOUSEWHEEL) out.push_back(l);
    return out;
}

// Pointer events as Qt's window layer hands them to a widget: the position,
// the button that changed and the buttons held after the event.
void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers mods = {}) {
    // The position goes in twice, relative to the widget and mapped to the screen. It may lie
    // outside the widget, as in a drag that leaves the window. sendEvent returns after delivery,
    // so the event can live on the stack and the log can be read right after the call.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, mods);
    QApplication::sendEvent(w, &e);
}

// The cast to short brings the sign back: -5 is packed as 0xFFFB, which would read as 65531
// without it.
short X(LPARAM l) { return short(LOWORD(WPARAM(l))); }
// The same for the high word: -300 is packed as 0xFED4 and comes back as -300.
short Y(LPARAM l) { return short(HIWORD(WPARAM(l))); }

}  // namespace

// The cases read like one drag, but each passes its own set of held buttons. The expected flags
// follow the state after the event: a press includes its own button, a release no longer does.
TEST_F(InputTest, ButtonsGiveTheirMessagesWithKeyFlagsAndClientCoordinates) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        UINT message;
        WPARAM flags;
        int x, y;
    };
    using QE = QEvent;
    // N is also the button that changed in a move, since a Qt move event names none.
    const Qt::MouseButton L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton, N = Qt::NoButton;
    const std::vector<Case> cases{
        {"left down with Shift",
         [&](QWidget* w) {
             Mouse(w, QE::MouseButtonPress, {5, 6}, L, L, Qt::ShiftModifier);
         },
         WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 5, 6},
        {"right down while left held, Ctrl",
         [&](QWidget* w) {
             // Held is L | R because the right button counts as down already in its own press,
             // hence both button flags in the expected value.
             Mouse(w, QE::MouseButtonPress, {7, 8}, R, L | R, Qt::ControlModifier);
         },
         WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_CONTROL, 7, 8},
        {"move with both held",
         [&](QWidget* w) {
             Mouse(w, QE::MouseMove, {9, 10}, N, L | R);
         },
         WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 9, 10},
        {"right up",
         [&](QWidget* w) {
             // Only L is still held after this release, so MK_RBUTTON must be gone from the flags.
             Mouse(w, QE::MouseButtonRelease, {11, 12}, R, L);
         },
         WM_RBUTTONUP, MK_LBUTTON, 11, 12},
        {"move left of and above the window while held: negative coordinates",
         [&](QWidget* w) {
             Mouse(w, QE::MouseMove, {-5, -300}, N, L);
         },
         WM_MOUSEMOVE, MK_LBUTTON, -5, -300},
        {"left up",
         [&](QWidget* w) {
             Mouse(w, QE::MouseButtonRelease, {13, 14}, L, N);
         },
         WM_LBUTTONUP, 0, 13, 14},
        {"middle down with Shift and Ctrl",
         [&](QWidget* w) {
             Mouse(w, QE::MouseButtonPress, {150, 90}, M, M, Qt::ShiftModifier | Qt::ControlModifier);
         },
         WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT | MK_CONTROL, 150, 90},
        {"middle up",
         [&](QWidget* w) {
             Mouse(w, QE::MouseButtonRelease, {150, 90}, M, N);
         },
         WM_MBUTTONUP, 0, 150, 90},
        {"plain move",
         [&](QWidget* w) {
             // (199, 99) is the last pixel of the 200 by 100 window.
             Mouse(w, QE::MouseMove, {199, 99}, N, N);
         },
         WM_MOUSEMOVE, 0, 199, 99},
    };
    for (const Case& c : cases) {
        ClearLog();
        c.act(W(plain));  // delivered at once: nothing else can come in between
        const auto msgs = MouseMessages(plain);
        // Has to stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(msgs.empty()) << c.name;
        // Only the last mouse message is compared, so a move logged ahead of the button message
        // does not fail the case.
        const Logged& m = msgs.back();
        EXPECT_EQ(m.message, c.message) << c.name;
        EXPECT_EQ(m.wParam, c.flags) << c.name;
        EXPECT_EQ(X(m.lParam), c.x) << c.name;
        EXPECT_EQ(Y(m.lParam), c.y) << c.name;
        // The negative case matters here: -5 and -300 make 0xFED4FFFB, and widening that as a
        // signed 32-bit value would fill the upper half with ones. The conversion to WPARAM makes
        // the shift bring in zeros.
        EXPECT_EQ(WPARAM(m.lParam) >> 32, 0u) << c.name << ": only the low 32 bits carry the point";
    }
}

TEST_F(InputTest, ThePointerArrivingIsAMoveForTheWindowUnderIt) {
    // Covers x 50 to 79 and y 40 to 59 of plain, so the point (55, 45) used below lies over inner
    // while Qt enters plain.
    HWND inner = CreateCustomWindow(TestClass(), "inner", WS_CHILD | WS_VISIBLE, 0, 50, 40, 30, 20, plain, 3, nullptr);
    // The widget's coordinates include the 1-pixel border and the client's do not: (11, 21) on the
    // widget is (10, 20) for the window.
    HWND framed = CreateCustomWindow(TestClass(), "framed", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 240, 140, 60, 40,
                                     panel, 4, nullptr);
    HWND off = CreateCustomWindow(TestClass(), "off", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 320, 140, 40, 40, panel,
                                  5, nullptr);
    ASSERT_TRUE(inner && framed && off);
    struct Case {
        const char* name;
        HWND entered;  // the window Qt enters
        QPoint at;     // in its widget's coordinates
        HWND hears;    // 0: nobody hears a move
        int x, y;      // in the hearer's client coordinates
    };
    const std::vector<Case> cases{
        {"onto a window", plain, {5, 6}, plain, 5, 6},
        {"onto a window inside another: the outer one is only passed through", plain, {55, 45}, nullptr, 0, 0},
        {"the inner one", inner, {5, 5}, inner, 5, 5},
        {"inside the border", framed, {11, 21}, framed, 10, 20},
        {"onto the border: not the client area", framed, {0, 5}, nullptr, 0, 0},
        {"onto a disabled window", off, {5, 5}, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        ClearLog();
        QWidget* w = W(c.entered);
        QEnterEvent e(QPointF(c.at), QPointF(c.at), QPointF(w->mapToGlobal(c.at)));
        QApplication::sendEvent(w, &e);
        // Asks without naming a window, so a move that went to the wrong one is found too.
        const auto moves = Messages(nullptr, WM_MOUSEMOVE);
        if (!c.hears) {
            EXPECT_TRUE(moves.empty()) << c.name;
            continue;
        }
        // Exactly one: an arrival must not be reported twice.
        ASSERT_EQ(moves.size(), 1u) << c.name;
        EXPECT_EQ(moves[0].hwnd, c.hears) << c.name;
        EXPECT_EQ(X(moves[0].lParam), c.x) << c.name;
        EXPECT_EQ(Y(moves[0].lParam), c.y) << c.name;
        EXPECT_EQ(moves[0].wParam, 0u) << c.name << ": no button or key held";
    }
    // With the capture taken, the arrival goes to the capturing window.
    SetCapture(dbl);
    ClearLog();
    QEnterEvent e(QPointF(5, 6), QPointF(5, 6), QPointF(W(plain)->mapToGlobal(QPoint(5, 6))));
    QApplication::sendEvent(W(plain), &e);
    // Released before the checks, because a failing ASSERT leaves the test at once and would skip
    // a later release.
    ReleaseCapture();
    const auto moves = Messages(nullptr, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, dbl);
    // The point lies left of dbl's origin, so x is negative, -215; the tops are level, so y stays
    // 6.
    EXPECT_EQ(X(moves[0].lParam), 5 - 220);  // dbl sits 220 pixels right of plain
    EXPECT_EQ(Y(moves[0].lParam), 6);
}

// Both windows get the same four Qt events. Without the style the second press must arrive as an
// ordinary WM_LBUTTONDOWN, not get lost.
TEST_F(InputTest, DoubleClicksNeedTheClassStyle) {
    struct Case {
        HWND h;
        std::vector<UINT> expected;
    };
    for (const Case& c : {Case{plain, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
                          Case{dbl, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}}}) {
        ClearLog();
        // What Qt delivers for a double click on the X server.
        QWidget* w = W(c.h);
        Mouse(w, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
        // Qt sends this in place of the second press, so no MouseButtonPress goes with it.
        Mouse(w, QEvent::MouseButtonDblClick, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
        // Moves are left out, as only the order of the button messages is under test.
        std::vector<UINT> got;
        for (const Logged& l : MouseMessages(c.h))
            if (l.message != WM_MOUSEMOVE) got.push_back(l.message);
        EXPECT_EQ(got, c.expected) << GetWindowText(c.h);
    }
}

TEST_F(InputTest, TheWheelGivesOneMessagePerNotchWithItsSignAndFlags) {
    struct Case {
        const char* name;
        std::vector<int> deltas;  // the Qt events, in eighths of a degree
        Qt::KeyboardModifiers mods;
        std::vector<int> expected;  // the deltas of the messages
        WPARAM flags;
    };
    const std::vector<Case> cases{
        {"one notch away from the user", {120}, {}, {120}, 0},
        {"one notch towards", {-120}, {}, {-120}, 0},
        {"two notches at once", {240}, {}, {120, 120}, 0},
        {"half notches add up", {60, 60}, {}, {120}, 0},
        {"with Ctrl", {-120}, Qt::ControlModifier, {-120}, MK_CONTROL},
    };
    for (const Case& c : cases) {
        // The window carries over the part of a turn that is short of a notch. Zeroing it keeps
        // one case from adding to the next. In the half-notch case the first 60 gives no message
        // and the second makes up 120, which gives one.
        plain->wheelRemainder = 0;
        ClearLog();
        const QPoint local(30, 40);
        const QPoint global = W(plain)->mapToGlobal(local);
        for (int d : c.deltas) {
            // The empty point is the pixel delta; the turn is in the angle delta, whose y is the
            // vertical wheel.
            QWheelEvent e(local, global, QPoint(), QPoint(0, d), Qt::NoButton, c.mods, Qt::NoScrollPhase, false);
            QApplication::sendEvent(W(plain), &e);
        }
        const auto msgs = Messages(plain, WM_MOUSEWHEEL);
        std::vector<int> got;
        for (const Logged& m : msgs) {
            // The delta is the signed high word of wParam, so -120 is packed as 0xFF88 and needs
            // the cast; the low word holds the key flags.
            got.push_back(short(HIWORD(m.wParam)));
            EXPECT_EQ(LOWORD(m.wParam), c.flags) << c.name;
            // The wheel's point is on the screen.
            EXPECT_EQ(X(m.lParam), global.x()) << c.name;
            EXPECT_EQ(Y(m.lParam), global.y()) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The key messages name the key, WM_CHAR the text. Shift+1 reaches Qt as Key_Exclam with "!", yet
// must give the key '1' and the character '!'. A key with empty text gives no WM_CHAR.
TEST_F(InputTest, KeysGiveVirtualKeysAndCharacters) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        WPARAM vk;
        int ch;  // -1: no WM_CHAR
    };
    const std::vector<Case> cases{
        {"letter a", Qt::Key_A, {}, "a", 'A', 'a'},
        {"digit 7", Qt::Key_7, {}, "7", '7', '7'},
        {"Enter", Qt::Key_Return, {}, "\r", VK_RETURN, 13},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", VK_RETURN, 13},
        {"space", Qt::Key_Space, {}, " ", VK_SPACE, ' '},
        {"keypad 5", Qt::Key_5, Qt::KeypadModifier, "5", 0x65, '5'},
        {"F5", Qt::Key_F5, {}, "", 0x74, -1},
        {"left arrow", Qt::Key_Left, {}, "", 37, -1},
        {"Shift+1 is the 1 key", Qt::Key_Exclam, Qt::ShiftModifier, "!", '1', '!'},
    };
    // The window takes every key (a dialog would otherwise keep Enter).
    g_proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_GETDLGCODE ? DLGC_WANTALLKEYS : DefWindowProc(h, m, w, l);
    };
    for (const Case& c : cases) {
        ClearLog();
        QKeyEvent down(QEvent::KeyPress, c.key, c.mods, c.text);
        QKeyEvent up(QEvent::KeyRelease, c.key, c.mods, c.text);
        QApplication::sendEvent(W(plain), &down);
        QApplication::sendEvent(W(plain), &up);
        const auto downs = Messages(plain, WM_KEYDOWN);
        const auto chars = Messages(plain, WM_CHAR);
        const auto ups = Messages(plain, WM_KEYUP);
        ASSERT_EQ(downs.size(), 1u) << c.name;
        EXPECT_EQ(downs[0].wParam, c.vk) << c.name;
        // Bit 30 tells a repeat from a first press, so it must be clear here.
        EXPECT_EQ(downs[0].lParam & (LPARAM(1) << 30), 0) << c.name;
        ASSERT_EQ(ups.size(), 1u) << c.name;
        EXPECT_EQ(ups[0].wParam, c.vk) << c.name;
        if (c.ch < 0) {
            EXPECT_TRUE(chars.empty()) << c.name;
        } else {
            ASSERT_EQ(chars.size(), 1u) << c.name;
            EXPECT_EQ(chars[0].wParam, WPARAM(c.ch)) << c.name;
        }
    }
}

TEST_F(InputTest, AHeldKeyRepeatsItsKeyDownWithTheRepeatBitAndNoKeyUps) {
    ClearLog();
    // One real press and two repeats: three key-downs are expected, with bit 30 clear, set, set.
    for (bool repeat : {false, true, true}) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, {}, " ", repeat);
        QApplication::sendEvent(W(plain), &down);
        if (repeat) {
            // X reports each repeat as a release and a press.
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, {}, " ", true);
            QApplication::sendEvent(W(plain), &up);
        }
    }
    // The one release not marked as a repeat, and so the only one that may become a WM_KEYUP.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, {}, " ", false);
    QApplication::sendEvent(W(plain), &up);
    const auto downs = Messages(plain, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].lParam & (LPARAM(1) << 30), 0);
    EXPECT_NE(downs[1].lParam & (LPARAM(1) << 30), 0);
    EXPECT_NE(downs[2].lParam & (LPARAM(1) << 30), 0);
    EXPECT_EQ(Messages(plain, WM_KEYUP).size(), 1u);
}

// The answer to WM_GETDLGCODE decides who gets the key. Wanted, it reaches the control and the
// panel hears nothing. Not wanted, Enter becomes the panel's IDOK and Escape its IDCANCEL, while
// Tab gives neither a key-down nor a command.
TEST_F(InputTest, DialogKeysAskTheControlFirst) {
    struct Case {
        const char* name;
        Qt::Key key;
        QString text;
        LRESULT answer;  // to WM_GETDLGCODE
        bool reachesControl;
        int command;  // the panel's WM_COMMAND id, 0 for none
    };
    const std::vector<Case> cases{
        {"Enter wanted", Qt::Key_Return, "\r", DLGC_WANTALLKEYS, true, 0},
        {"Enter not wanted", Qt::Key_Return, "\r", DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, false, IDOK},
        {"Escape not wanted", Qt::Key_Escape, "\x1b", 0, false, IDCANCEL},
        {"Tab not wanted: no tab stops", Qt::Key_Tab, "\t", 0, false, 0},
        {"a letter is not a dialog key", Qt::Key_B, "b", 0, true, 0},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since it answers with that case's value.
        g_proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_GETDLGCODE) {
                // The query carries the key message itself.
                const MSG* msg = reinterpret_cast<const MSG*>(l);
                EXPECT_TRUE(msg && msg->message == WM_KEYDOWN && msg->wParam == w) << c.name;
                return c.answer;
            }
            return DefWindowProc(h, m, w, l);
        };
        ClearLog();
        QKeyEvent down(QEvent::KeyPress, c.key, {}, c.text);
        QApplication::sendEvent(W(plain), &down);
        const bool asked = !Messages(plain, WM_GETDLGCODE).empty();
        // The letter B must go to the control without the query; the other keys must cause it.
        EXPECT_EQ(asked, c.key != Qt::Key_B) << c.name;
        EXPECT_EQ(!Messages(plain, WM_KEYDOWN).empty(), c.reachesControl) << c.name;
        const auto commands = Messages(panel, WM_COMMAND);
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u) << c.name;
            // The command's id is in the low word of wParam.
            EXPECT_EQ(LOWORD(commands[0].wParam), unsigned(c.command)) << c.name;
        } else {
            EXPECT_TRUE(commands.empty()) << c.name;
        }
    }
}

TEST_F(InputTest, ADisabledWindowGetsNoInput) {
    EnableWindow(plain, false);
    ClearLog();
    Mouse(W(plain), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    Mouse(W(plain), QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_A, {}, "a");
    QApplication::sendEvent(W(plain), &down);
    EXPECT_TRUE(MouseMessages(plain).empty());
    EXPECT_TRUE(Messages(plain, WM_KEYDOWN).empty());
    // The same press after enabling shows that the silence came from the disabled state and not
    // from events that never arrive.
    EnableWindow(plain, true);
    ClearLog();
    Mouse(W(plain), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(Messages(plain, WM_LBUTTONDOWN).empty());
}

TEST_F(InputTest, TheCaptureTakesThePointerMessagesOfOtherWindows) {
    // SetCapture returns the previous holder, and there is none yet.
    EXPECT_EQ(SetCapture(plain), nullptr);
    EXPECT_EQ(GetCapture(), plain);
    ClearLog();
    // No button is held: the capture alone redirects the move.
    Mouse(W(dbl), QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(MouseMessages(dbl).empty());
    const auto moves = Messages(plain, WM_MOUSEMOVE);
    ASSERT_FALSE(moves.empty());
    // dbl sits 220 pixels right of plain's client origin.
    EXPECT_EQ(X(moves.back().lParam), 230);
    EXPECT_EQ(Y(moves.back().lParam), 10);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    ClearLog();
    // With the capture gone, dbl hears its own moves again.
    Mouse(W(dbl), QEvent::MouseMove, {12, 12}, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(MouseMessages(dbl).empty());
    // The capture ends with its window.
    SetCapture(dbl);
    DestroyWindow(dbl);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, CursorShapesFollowTheClassAndTheWindow) {
    // plain exists already, so the change has to reach open windows as well as those created
    // later.
    SetClassCursor(TestClass(), Cursor::Cross);
    EXPECT_EQ(W(plain)->cursor().shape(), Qt::CrossCursor);
    HWND later = CreateCustomWindow(TestClass(), "later", WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, panel, 3, nullptr);
    EXPECT_EQ(W(later)->cursor().shape(), Qt::CrossCursor);
    // A window's own cursor wins over its class's, and for that window alone: later keeps the
    // cross.
    SetWindowCursor(plain, Cursor::Arrow);
    EXPECT_EQ(W(plain)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(W(later)->cursor().shape(), Qt::CrossCursor);
    // Other tests use the same class, so its cursor is set to the arrow before leaving.
    SetClassCursor(TestClass(), Cursor::Arrow);
}
