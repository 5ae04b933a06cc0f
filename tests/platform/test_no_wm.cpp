// Without a window manager (a bare X server): windows have no frames, and
// the layer moves and sizes windows itself. Run by their own ctest entry on a
// display of their own without one.
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "platform/qt/internal.h"
#include "tests/common/command.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

// Drives panels with real pointer input on a display that has no window manager, and reads back
// where they end up. Each test waits until its window is exposed before it measures or presses
// anything. The two drag tests share one course: press, move in five small steps with a Pump after
// each so that this thread can handle the motion, release, then wait for the final rectangle.
bool Xdo(const std::string& args) { return zt::Xdotool(args); }

RECT Rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
}

// The native window may not exist yet, so its handle is checked before it is asked.
bool Exposed(HWND h) { return h->widget->windowHandle() && h->widget->windowHandle()->isExposed(); }

class NoWmTest : public PlatformTest {
protected:
    void SetUp() override {
        // Run whole, the test program has a window manager: these are for
        // their own ctest entry, which fails if they skip.
        if (zt::CommandOutput("xprop -root _NET_SUPPORTING_WM_CHECK 2>&1").find("window id") != std::string::npos)
            GTEST_SKIP() << "a window manager is running (these run on a display without one)";
        PlatformTest::SetUp();
    }
};

}  // namespace

TEST_F(NoWmTest, ACaptionedPanelIsJustItsClientArea) {
    HWND p = Keep(CreatePanel(nullptr, "bare", 100, 120, 300, 100, WS_CAPTION | WS_SYSMENU, 0, false));
    ShowPanel(p, TestDlg);
    ASSERT_TRUE(PumpUntil([&] { return Exposed(p); }));
    Pump(50);
    const RECT r = Rect(p);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 100);
    // The client origin falls on the window's own corner, so the caption takes up no space.
    POINT o{0, 0};
    ClientToScreen(p, &o);
    EXPECT_EQ(o.x, 100);
    EXPECT_EQ(o.y, 120);
}

TEST_F(NoWmTest, TheCaptionDragIsFollowedByTheLayer) {
    HWND p = Keep(CreatePanel(nullptr, "drag", 200, 200, 300, 150, WS_POPUP | WS_THICKFRAME, 0, false));
    HWND view = CreateCustomWindow(TestClass(), "view", WS_CHILD | WS_VISIBLE, 0, 0, 0, 300, 150, p, 1, nullptr);
    g_proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // The view covers the whole panel and gets the press itself; it passes it on to the panel
        // as a press on the caption, which starts the drag.
        if (h == view && m == WM_LBUTTONDOWN) PostMessage(p, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return DefWindowProc(h, m, w, l);
    };
    ShowPanel(p, TestDlg);
    ASSERT_TRUE(PumpUntil([&] { return Exposed(p); }));
    const RECT before = Rect(p);
    POINT at{100, 70};
    ClientToScreen(view, &at);
    ASSERT_TRUE(MovePointerTo(at.x, at.y));
    Pump(50);
    ASSERT_TRUE(Xdo("mousedown 1"));
    // The drag begins with this message. Moves sent before it arrived could be missed, and the
    // total would fall short.
    ASSERT_TRUE(PumpUntil([&] { return !Messages(p, WM_NCLBUTTONDOWN).empty(); }));
    for (int i = 0; i < 5; ++i) {
        // Five steps of 8, -6 add up to 40, -30, so a panel at 200, 200 ends at 240, 170. With
        // --sync xdotool waits until the pointer has moved.
        ASSERT_TRUE(Xdo("mousemove_relative --sync 8 -6"));
        Pump(20);
    }
    ASSERT_TRUE(Xdo("mouseup 1"));
    RECT after{};
    EXPECT_TRUE(PumpUntil([&] {
        // Stored outside the lambda so that a failure prints the last position seen.
        after = Rect(p);
        return after.left == before.left + 40 && after.top == before.top - 30;
    })) << after.left
        << "," << after.top;
    // Released: further moves leave it alone.
    ASSERT_TRUE(Xdo("mousemove_relative --sync 30 30"));
    Pump(50);
    EXPECT_EQ(Rect(p).left, before.left + 40);
}

TEST_F(NoWmTest, TheHostsBorderSizesItWithoutAWindowManager) {
    HWND host = Keep(CreatePanel(nullptr, "host", 300, 300, 200, 100, WS_POPUP | WS_THICKFRAME, 0, false));
    ShowPanel(host, TestDlg);
    ASSERT_TRUE(PumpUntil([&] { return Exposed(host); }));
    const RECT before = Rect(host);
    // The middle of the right border.
    ASSERT_TRUE(MovePointerTo(before.right - 2, (before.top + before.bottom) / 2));
    Pump(50);
    // Leaves only the sizes reported during the drag in the log.
    ClearLog();
    ASSERT_TRUE(Xdo("mousedown 1"));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Xdo("mousemove_relative --sync 10 0"));
        Pump(20);
    }
    ASSERT_TRUE(Xdo("mouseup 1"));
    RECT after{};
    EXPECT_TRUE(PumpUntil([&] {
        after = Rect(host);
        // Five steps of 10 widen the panel from 200 to 250, while its left edge must stay where it
        // was.
        return after.right - after.left == before.right - before.left + 50;
    })) << after.right - after.left;
    EXPECT_EQ(after.left, before.left);
    const auto sizes = Messages(host, WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    RECT c;
    GetClientRect(host, &c);
    EXPECT_EQ(c.right, 250);
    // The last WM_SIZE must agree with the final client area: width 250 in the low word, the
    // unchanged height 100 in the high one.
    EXPECT_EQ(sizes.back().lParam, MAKELPARAM(250, 100));
}
