// The skin and the message pump on a bare panel: fonts by point size, the
// tooltip window, the background picture, and PumpMessages/RunMessageLoop.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/shell/support.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/window_state.h"

namespace {

// Exercises the skin helpers and the message pump on a small panel with two labels, without
// starting the program. The tooltip tests share one global window handle, which SetUp clears so
// that each test begins without a tooltip window. The pump tests first show the panel with a small
// procedure that notes what arrives in a global, then post messages or set a timer and compare
// what was noted. TearDown destroys the panel and empties the queue, because messages left there
// would reach the next test.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ui.Windows.hTooltip = nullptr;
        panel = CreatePanel(nullptr, "skin test", 100, 100, 300, 80, WS_CAPTION, 0, false);
        ASSERT_TRUE(IsWindow(panel));
        a = CreateLabel(panel, 11, "a", 10, 10, 50, 15, SS_LEFT);
        b = CreateLabel(panel, 12, "b", 70, 10, 50, 15, SS_LEFT);
    }
    void TearDown() override {
        // The panel may not exist if SetUp failed.
        if (IsWindow(panel)) DestroyWindow(panel);
        MSG msg;
        while (PeekMessage(&msg, PM_REMOVE)) DispatchMessage(&msg);
    }
    HWND panel = nullptr, a = nullptr, b = nullptr;
};

TEST_F(SkinTest, TimeFontIsEighteenPixelsAtNinetySixDots) {
    // The pixel heights below hold only at this resolution, so any other display stops the test
    // here.
    ASSERT_EQ(GetScreenDpiY(), 96) << "the virtual display runs at 96 dpi";
    HFONT font = CreateUiFont("FONT_MAIN", 14);
    ASSERT_NE(font, nullptr);
    // 14 points at 96 dpi are 18.67 pixels, cut to 18; 10 points are 13.33, cut to 13.
    EXPECT_EQ(GetFontPixelHeight(font), 18);
    EXPECT_EQ(GetFontPixelHeight(CreateUiFont("FONT_MAIN", 10)), 13);
}

TEST_F(SkinTest, FirstTooltipMakesTheWindowOwnedByThatPanel) {
    EXPECT_NE(AttachTooltip(panel, 11, "first"), 0);
    ASSERT_TRUE(IsWindow(Ui.Windows.hTooltip));
    EXPECT_EQ(GetParent(Ui.Windows.hTooltip), panel);
    // Later tools share it, also from another panel.
    const HWND tip = Ui.Windows.hTooltip;
    // A second panel with a control of its own shows that the tool is added to the existing
    // window, which stays owned by the first panel.
    HWND other = CreatePanel(nullptr, "other", 100, 300, 100, 50, WS_CAPTION, 0, false);
    HWND c = CreateLabel(other, 5, "c", 0, 0, 20, 15, SS_LEFT);
    EXPECT_NE(AttachTooltip(other, 5, "on other"), 0);
    EXPECT_EQ(Ui.Windows.hTooltip, tip);
    EXPECT_EQ(TooltipToolText(Ui.Windows.hTooltip, c), "on other");
    // This panel does not own the tooltip window, so destroying it does not take the shared window
    // away.
    DestroyWindow(other);
}

TEST_F(SkinTest, AttachingAgainReplacesTheText) {
    AttachTooltip(panel, 11, "first");
    AttachTooltip(panel, 12, "other control");
    // The second text for control 11 replaces the first, and the text of control 12 added in
    // between must survive.
    EXPECT_NE(AttachTooltip(panel, 11, "second"), 0);
    EXPECT_EQ(TooltipToolText(Ui.Windows.hTooltip, a), "second");
    EXPECT_EQ(TooltipToolText(Ui.Windows.hTooltip, b), "other control");
    // One tool: deleting it once leaves none.
    EXPECT_TRUE(TooltipDeleteTool(Ui.Windows.hTooltip, a));
    EXPECT_FALSE(TooltipHasTool(Ui.Windows.hTooltip, a));
}

TEST_F(SkinTest, IdZeroCoversThePanelItself) {
    EXPECT_NE(AttachTooltip(panel, 0, "whole panel"), 0);
    EXPECT_TRUE(TooltipHasTool(Ui.Windows.hTooltip, panel));
    EXPECT_EQ(TooltipToolText(Ui.Windows.hTooltip, panel), "whole panel");
    // The tool belongs to the panel's own handle; the labels on it do not get one as well.
    EXPECT_FALSE(TooltipHasTool(Ui.Windows.hTooltip, a));
}

TEST_F(SkinTest, UnknownControlAddsNoTool) {
    // With no control 99 the result is 0, and the tool must not land on the panel instead.
    EXPECT_EQ(AttachTooltip(panel, 99, "nobody"), 0);
    EXPECT_FALSE(TooltipHasTool(Ui.Windows.hTooltip, panel));
}

TEST_F(SkinTest, TooltipWindowGoneWithItsOwnerIsMadeAgain) {
    HWND first = CreatePanel(nullptr, "first owner", 0, 0, 50, 50, WS_CAPTION, 0, false);
    AttachTooltip(first, 0, "x");
    // Kept in a local, since the global is given a new handle further down.
    const HWND old = Ui.Windows.hTooltip;
    // An owned window is destroyed together with its owner. The global handle may then be stale
    // without being null, so the next attach must still end up with a live window.
    DestroyWindow(first);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_NE(AttachTooltip(panel, 11, "after"), 0);
    EXPECT_TRUE(IsWindow(Ui.Windows.hTooltip));
    EXPECT_EQ(GetParent(Ui.Windows.hTooltip), panel);
}

TEST_F(SkinTest, BackgroundScaledOrNatural) {
    // Both ways of drawing the picture must give a child that can be found under the fixed
    // background id.
    for (bool scaled : {true, false}) {
        HWND p = CreatePanel(nullptr, "back", 0, 0, 320, 65, WS_CAPTION, 0, false);
        HWND back = CreateBackground(p, 320, 65, scaled);
        ASSERT_TRUE(IsWindow(back));
        EXPECT_EQ(GetDlgCtrlID(back), kBackgroundId);
        EXPECT_EQ(GetDlgItem(p, kBackgroundId), back);
        DestroyWindow(p);
    }
}

TEST_F(SkinTest, AppPathIsTheProgramFolder) {
    const std::string path = GetAppPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // File names are appended directly to this path, so it has to end in a slash.
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(path, GetModuleFolder());
}

// ---- the pump and the loop

std::vector<UINT> g_seen;
// Notes only messages from WM_USER upwards, so those that come from showing the panel do not mix
// with the posted ones.
std::int32_t Recorder(HWND, UINT message, WPARAM, LPARAM) {
    if (message >= WM_USER) g_seen.push_back(message);
    return 0;
}

TEST_F(SkinTest, PumpDispatchesPostedMessagesInOrder) {
    ShowPanel(panel, Recorder);
    g_seen.clear();
    for (UINT m = 0; m < 5; ++m) PostMessage(panel, WM_USER + m, 0, 0);
    // One call need not dispatch all five, so the pump is called until they are in. The limit of
    // 50 calls ends the loop if some never come.
    for (int i = 0; i < 50 && g_seen.size() < 5; ++i) PumpMessages(0);
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
}

int g_timers = 0;
std::int32_t TimerCounter(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_TIMER) ++g_timers;
    return 0;
}

TEST_F(SkinTest, IdlePumpWaitsForTheNextTimer) {
    ShowPanel(panel, TimerCounter);
    // The queue is emptied first, as a message left from showing the panel would wake the pump
    // before the timer does.
    MSG msg;
    while (PeekMessage(&msg, PM_REMOVE)) DispatchMessage(&msg);
    g_timers = 0;
    // Nothing is waiting: the pump blocks until the timer is due instead of
    // coming round again and again, and then dispatches it.
    ASSERT_TRUE(SetTimer(panel, 1, 150));
    const auto start = std::chrono::steady_clock::now();
    int calls = 0;
    // The limit keeps a pump that never delivers the timer from looping here for good.
    while (g_timers == 0 && calls < 1000) {
        PumpMessages(0);
        ++calls;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    KillTimer(panel, 1);
    // The timer repeats, but the loop stops at its first message and the timer is killed before
    // another can be counted.
    EXPECT_EQ(g_timers, 1);
    // A pump that returned at once when idle would run through its calls long before 150 ms are
    // over.
    EXPECT_LT(calls, 500);
    // 10 ms less than the timer's period, to allow for a slightly early tick.
    EXPECT_GE(waited, std::chrono::milliseconds(140));
}

TEST_F(SkinTest, TimedPumpReturnsWhenNothingComes) {
    MSG msg;
    while (PeekMessage(&msg, PM_REMOVE)) DispatchMessage(&msg);
    const auto start = std::chrono::steady_clock::now();
    // The argument 1 asks for a pump that does not wait, unlike the 0 used above. No timer is set
    // here, so a waiting pump could block.
    for (int i = 0; i < 5; ++i) PumpMessages(1);
    // It sleeps a little each time; it never waits for an event.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(SkinTest, QuitTakenByThePumpStillEndsTheLoop) {
    ShowPanel(panel, Recorder);
    g_seen.clear();
    PostQuitMessage(0);
    PumpMessages(1);  // as STOP's wait would
    PumpMessages(0);
    // Posted after the pump has already taken the quit, so the loop must still deliver it before
    // it ends.
    PostMessage(panel, WM_USER + 7, 0, 0);
    // The loop must end although no second quit is posted. Its result is 1, even though the quit
    // was posted with 0.
    EXPECT_EQ(st::RunLoopWithin(RunMessageLoop, "the quit message taken by the pump"), 1);
    // Posted messages still go out before the quit ends the loop.
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_USER + 7}));
}

}  // namespace
