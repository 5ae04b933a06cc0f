// The message loop: timers, posted and quit messages, waiting.
#include <sys/resource.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/qt/internal.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

using Clock = std::chrono::steady_clock;

// Runs timers, posted messages and the quit message through the loop on the test's own thread,
// then checks what came out and in what order. The window procedure logs what it receives, and the
// tests read that log back, so ClearLog has to come before any stretch whose messages are counted.
// The waiting tests measure wall time with MsSince and processor time with ThreadCpuMs: a wait
// must last long enough and also cost little.
double ThreadCpuMs() {
    rusage u{};
    // Counts the calling thread alone, so work done by other threads of the process does not spoil
    // the limits below.
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3;
}

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

class LoopTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        h = Keep(CreateCustomWindow(TestClass(), "timers", 0, 0, 0, 0, 10, 10, nullptr, 0, nullptr));
        // Drops what the creation of the window logged, so each test starts from an empty log.
        ClearLog();
    }
    // Callers index the result with [], so the id of a timer that never fired reads as 0.
    std::map<WPARAM, int> TimerCounts() {
        std::map<WPARAM, int> n;
        for (const Logged& l : Messages(h, WM_TIMER)) ++n[l.wParam];
        return n;
    }
    HWND h = nullptr;
};

}  // namespace

TEST_F(LoopTest, TimersFireByIdAndSettingAgainReplacesTheInterval) {
    ASSERT_TRUE(SetTimer(h, 7, 20));
    ASSERT_TRUE(SetTimer(h, 9, 80));
    Pump(500);
    auto n = TimerCounts();
    // 500 ms holds 25 intervals of 20 ms and 6 of 80 ms. The upper limits allow one more, the
    // lower ones leave room for a slow machine.
    EXPECT_GE(n[7], 10);
    EXPECT_LE(n[7], 26);
    EXPECT_GE(n[9], 3);
    EXPECT_LE(n[9], 7);
    for (const Logged& l : Messages(h, WM_TIMER)) EXPECT_EQ(l.lParam, 0);

    ClearLog();
    ASSERT_TRUE(SetTimer(h, 7, 2000));  // replaces, does not add
    // Far shorter than the new 2000 ms, so any message for id 7 would come from the old 20 ms
    // interval.
    Pump(300);
    n = TimerCounts();
    EXPECT_EQ(n[7], 0);
    EXPECT_GE(n[9], 2);

    EXPECT_TRUE(KillTimer(h, 9));
    EXPECT_FALSE(KillTimer(h, 9));
    ClearLog();
    Pump(200);
    EXPECT_EQ(TimerCounts()[9], 0);
}

TEST_F(LoopTest, ABusyThreadFindsOneTimerMessageNotABacklog) {
    ASSERT_TRUE(SetTimer(h, 1, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // busy, not pumping
    MSG m;
    int timers = 0;
    while (PeekMessage(&m, PM_REMOVE)) {
        if (m.message == WM_TIMER && m.hwnd == h) ++timers;
        DispatchMessage(&m);
    }
    // About 50 intervals of 10 ms passed during the sleep, yet they merge into one message.
    EXPECT_EQ(timers, 1);
    // The next one comes a whole interval after that one was taken.
    const auto t = Clock::now();
    // The log already holds the message dispatched above, so a size of 2 means the next one has
    // come.
    ASSERT_TRUE(PumpUntil([&] { return Messages(h, WM_TIMER).size() >= 2; }));
    EXPECT_GE(MsSince(t), 8.0);
}

TEST_F(LoopTest, PostedMessagesComeFirstAndReachTheProcedureUntouched) {
    ASSERT_TRUE(SetTimer(h, 1, 10));
    // Lets the timer fall due before the post; otherwise the order seen below would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // More than 32 bits here and a negative value below, so a cut to 32 bits or a lost sign would
    // show.
    const WPARAM w = WPARAM(0x123456789ABCull);
    const LPARAM l = -5;
    ASSERT_TRUE(PostMessage(h, WM_USER + 7, w, l));
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 7);
    ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));  // still there after a look
    EXPECT_EQ(m.message, WM_USER + 7);
    EXPECT_EQ(m.hwnd, h);
    DispatchMessage(&m);
    ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    const auto got = Messages(h, WM_USER + 7);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, w);
    EXPECT_EQ(got[0].lParam, l);
    // A private message sent gets the procedure's own result.
    g_proc = [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT { return m == WM_USER + 9 ? LRESULT(w * 2) : 0; };
    EXPECT_EQ(SendMessage(h, WM_USER + 9, 21, 0), 42);
}

TEST_F(LoopTest, AQuitMessageEndsTheLoopWithItsCodeAfterThePostedOnes) {
    PostMessage(h, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    // Posted after the quit and still delivered: the quit message waits until the posted ones have
    // been taken.
    PostMessage(h, WM_USER + 2, 0, 0);
    MSG m;
    int loops = 0;
    while (GetMessage(&m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
        // A loop that keeps turning without seeing the quit fails here instead of running on.
        ASSERT_LT(++loops, 1000);
    }
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(QuitExitCode(), 3);
    EXPECT_EQ(Kinds(h), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // Other messages may still be waiting; only a second quit is a failure.
    EXPECT_FALSE(PeekMessage(&m, PM_REMOVE) && m.message == WM_QUIT);
}

TEST_F(LoopTest, GetMessageAndWaitMessageBlockWithoutUsingTheProcessor) {
    ASSERT_TRUE(SetTimer(h, 5, 300));
    MSG m;
    auto t = Clock::now();
    double cpu = ThreadCpuMs();
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_GE(MsSince(t), 280.0);
    EXPECT_LT(ThreadCpuMs() - cpu, 60.0) << "the wait spun";

    // WaitMessage also returns for events of the display (other clients'
    // windows come and go); waiting until the timer is due stays cheap.
    t = Clock::now();
    cpu = ThreadCpuMs();
    int waits = 0;
    // The look leaves the timer message in place, so the loop ends once it is due and the
    // PM_REMOVE call further down takes it. Without that, the last wait would return for the timer
    // and not for the posted message.
    while (!PeekMessage(&m, PM_NOREMOVE)) {
        WaitMessage();
        ++waits;
    }
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_GE(MsSince(t), 250.0);
    EXPECT_LT(ThreadCpuMs() - cpu, 60.0) << "the wait spun, " << waits << " wake-ups";
    ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));

    // Something waiting: no wait at all.
    PostMessage(h, WM_USER, 0, 0);
    t = Clock::now();
    WaitMessage();
    EXPECT_LT(MsSince(t), 100.0);
}

TEST_F(LoopTest, TheShellsIdleLoopSleepsUntilTheNextMessage) {
    // The loop the program runs: look, take and dispatch, or pump and wait.
    HWND p = Keep(CreatePanel(nullptr, "idle", 100, 100, 300, 100, WS_CAPTION, 0, false));
    ShowPanel(p, TestDlg);
    ASSERT_TRUE(WaitShown(p));
    Pump(100);
    g_proc = [](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER) PostQuitMessage(1);
        return DefWindowProc(hw, m, w, l);
    };
    SetTimer(h, 1, 800);
    const auto t = Clock::now();
    const double cpu = ThreadCpuMs();
    MSG m;
    int turns = 0;
    for (;;) {
        ++turns;
        // As a message is known to be there, GetMessage does not block; it returns 0 for the quit
        // message, which is the way out of the loop.
        if (PeekMessage(&m, PM_NOREMOVE)) {
            if (!GetMessage(&m)) break;
            TranslateMessage(&m);
            DispatchMessage(&m);
        } else if (PeekMessage(&m, PM_REMOVE)) {
            DispatchMessage(&m);
        } else {
            WaitMessage();
        }
    }
    EXPECT_GE(MsSince(t), 750.0);
    // Each turn waited for something: a display event or the timer.
    EXPECT_LT(ThreadCpuMs() - cpu, 100.0) << "the idle loop used the processor in " << turns << " turns";
}

TEST_F(LoopTest, ADestroyedWindowLeavesNoTimersOrPostedMessages) {
    // Not handed to Keep, because the test destroys it itself.
    HWND other = CreateCustomWindow(TestClass(), "other", 0, 0, 0, 0, 10, 10, nullptr, 0, nullptr);
    SetTimer(other, 1, 10);
    PostMessage(other, WM_USER, 0, 0);
    DestroyWindow(other);
    // Removes what creation and destruction logged; the 60 ms that follow would hold six intervals
    // of a surviving timer.
    ClearLog();
    Pump(60);
    EXPECT_TRUE(Messages(other).empty());
}

TEST_F(LoopTest, ShortIntervalsAreRaisedToTheShortestTimer) {
    ASSERT_TRUE(SetTimer(h, 2, 0));
    Pump(200);
    const int n = TimerCounts()[2];
    EXPECT_GE(n, 5);
    // 200 ms at 10 ms each gives 20 messages, plus one for the edge.
    EXPECT_LE(n, 21);  // 10 ms at the least, not a busy stream
}
