// The ways the program ends: each ends the message loop with code 1, lets go
// of the GL context and the device context exactly once and leaves no
// window behind, also in the middle of a run.
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <string>

#include "shell/control_bar.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "tests/common/command.h"
#include "tests/shell/support.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/view_state.h"

namespace {

enum class Way { EndProgramButton, BarClose, HostSystemClose };

struct EndCase {
    const char* name;
    Way way;
    bool duringRun;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

using st::ProgramTest;
using st::RealInputTest;

class EndTest : public ProgramTest, public ::testing::WithParamInterface<EndCase> {};

void StartRun() {
    {
        SimulationAccess sim;
        sim->X[1] = -1e7;
        sim->X[2] = 1e7;
        sim->M[1] = sim->M[2] = 1e24;
        sim->VY[1] = 100;
        sim->VY[2] = -100;
        sim->dt = 1;
        sim->ElapsedTime = 0;
    }
    ASSERT_EQ(StartSimulation(), "");
}

TEST_P(EndTest, EndsTheLoopOnceWithEverythingReleased) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(Start());
    const HGLRC context = View.GL.hRC;
    ASSERT_NE(context, nullptr);
    const HWND windows[] = {Ui.Windows.hRenderHost, Ui.Windows.hMainBar, Ui.Windows.hGLWnd,  Ui.Windows.hDataDlg,
                            Ui.Windows.hImpulseDlg, Ui.Windows.hTimeDlg, Ui.Windows.hViewDlg};
    if (c.duringRun) StartRun();

    switch (c.way) {
    case Way::EndProgramButton:
        SendMessage(Ui.Windows.hMainBar, WM_COMMAND, MAKEWPARAM(kBarEnd, BN_CLICKED),
                    LPARAM(GetDlgItem(Ui.Windows.hMainBar, kBarEnd)));
        break;
    case Way::BarClose: SendMessage(Ui.Windows.hMainBar, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case Way::HostSystemClose: SendMessage(Ui.Windows.hRenderHost, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
    EXPECT_EQ(st::RunLoopWithin(RunMessageLoop, std::string("the quit message after ") + c.name), 1);

    EXPECT_EQ(st::g_gl.deleteContext, 1);
    ASSERT_EQ(st::g_gl.deleted.size(), 1u);
    EXPECT_EQ(st::g_gl.deleted[0], context);
    EXPECT_EQ(st::g_gl.releaseDC, 1);
    EXPECT_LE(st::g_gl.makeNoneCurrent, 1);
    EXPECT_GE(st::g_gl.quitPosted, 1);
    EXPECT_EQ(View.GL.hRC, nullptr);
    EXPECT_EQ(View.GL.hDC, nullptr);
    for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindowClassRegistered(kRenderWindowClass));
    // Only END PROGRAM asks a running thread to stop; nothing waits for it.
    if (c.duringRun) {
        EXPECT_EQ(Sim.StopFlag.StopRequested(), c.way == Way::EndProgramButton);
    }
    // Nothing is left queued for windows that are gone.
    MSG msg;
    while (PeekMessage(&msg, PM_REMOVE)) EXPECT_EQ(msg.message, UINT(WM_QUIT));
    if (c.duringRun) {
        Sim.StopFlag.RequestStop();
        st::PumpUntil([] { return !SimulationRunning(); });
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EndTest,
                         ::testing::Values(EndCase{"EndProgram", Way::EndProgramButton, false},
                                           EndCase{"BarClose", Way::BarClose, false},
                                           EndCase{"HostClose", Way::HostSystemClose, false},
                                           EndCase{"EndProgramDuringRun", Way::EndProgramButton, true},
                                           EndCase{"BarCloseDuringRun", Way::BarClose, true},
                                           EndCase{"HostCloseDuringRun", Way::HostSystemClose, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// All of the program's end, as main runs it: however the loop ends during a
// run, the program leaves only once the integration thread has gone, with
// the run's last step in the record.
TEST_F(ProgramTest, TheProgramLeavesOnlyAfterTheRunHasEnded) {
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"END PROGRAM", Way::EndProgramButton},
                {"the bar's close", Way::BarClose},
                {"the host's close", Way::HostSystemClose}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(Start());
        StartRun();
        ASSERT_TRUE(SimulationRunning());
        switch (w.way) {
        case Way::EndProgramButton:
            PostMessage(Ui.Windows.hMainBar, WM_COMMAND, MAKEWPARAM(kBarEnd, BN_CLICKED),
                        LPARAM(GetDlgItem(Ui.Windows.hMainBar, kBarEnd)));
            break;
        case Way::BarClose: PostMessage(Ui.Windows.hMainBar, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case Way::HostSystemClose: PostMessage(Ui.Windows.hRenderHost, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        }
        EXPECT_EQ(st::RunLoopWithin(RunProgram, std::string("the program's end after ") + w.name), 1);
        EXPECT_FALSE(SimulationRunning()) << "the thread still runs when the program leaves";
        EXPECT_TRUE(Sim.StopFlag.StopRequested());
        {
            SimulationAccess sim;
            EXPECT_GT(sim->ElapsedTime, 0) << "the run's steps are in the record";
            EXPECT_NE(sim->X[1], -1e7L);
        }
        EXPECT_FALSE(IsWindow(Ui.Windows.hRenderHost));
    }
}

TEST_F(ProgramTest, BarCommandsActOnClickNotificationsOnly) {
    ASSERT_TRUE(Start());
    for (unsigned notification : {2u, 5u, 0x100u}) {
        SendMessage(Ui.Windows.hMainBar, WM_COMMAND, MAKEWPARAM(kBarEnd, notification), 0);
        EXPECT_TRUE(IsWindow(Ui.Windows.hRenderHost)) << notification;
    }
    // Notification 1 counts as a click as well.
    SendMessage(Ui.Windows.hMainBar, WM_COMMAND, MAKEWPARAM(kBarEnd, 1), 0);
    EXPECT_FALSE(IsWindow(Ui.Windows.hRenderHost));
    EXPECT_EQ(st::RunLoopWithin(RunMessageLoop, "the quit message after END PROGRAM"), 1);
}

// Counts what reaches the program from the X server, for a failure's
// message: whether the keys came to the program instead of the window
// manager, and whether the window manager sent anything (its close request
// is a client message).
class XEventCounter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t") {
            const unsigned kind = static_cast<const unsigned char*>(message)[0] & 0x7f;
            if (kind == 2) ++keyPresses;
            if (kind == 33) ++clientMessages;
        }
        return false;
    }
    int keyPresses = 0, clientMessages = 0;
    XEventCounter() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~XEventCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
};

// The same from outside: the window manager's close on the host (Alt+F4, as
// the task bar's close does) and a real click on END PROGRAM.
TEST_F(RealInputTest, RealCloseOfTheHostEndsTheProgram) {
    ASSERT_TRUE(Start());
    // Alt+F4 closes the active window: wait (pumping, since the window
    // manager may ask the host to take the focus itself) until that is the
    // host, so the key cannot go to the bar or the DATA panel instead.
    ASSERT_TRUE(st::XDoOnHost("windowactivate %1"));
    const unsigned long host = GetNativeWindowId(Ui.Windows.hRenderHost);
    ASSERT_TRUE(st::PumpUntil([&] {
        return GetActiveWindow() == Ui.Windows.hRenderHost && zt::WindowManagerActiveWindow() == host;
    })) << "the host never became the active window";
    XEventCounter seen;
    ASSERT_TRUE(st::XDo("key alt+F4"));
    EXPECT_EQ(st::RunLoopWithin(RunMessageLoop, "the quit message after Alt+F4 on the host"), 1)
        << "key presses that reached the program: " << seen.keyPresses << ", client messages: " << seen.clientMessages
        << "; active window now " << zt::WindowManagerActiveWindow() << ", the host is " << host;
    EXPECT_FALSE(IsWindow(Ui.Windows.hMainBar));
    EXPECT_EQ(st::g_gl.deleteContext, 1);
}

TEST_F(RealInputTest, RealClickOnEndProgramEndsTheProgram) {
    ASSERT_TRUE(Start());
    HWND button = GetDlgItem(Ui.Windows.hMainBar, kBarEnd);
    ASSERT_TRUE(IsWindow(button));
    POINT p{15, 15};
    ClientToScreen(button, &p);
    ASSERT_TRUE(st::MovePointer(p.x, p.y));
    st::Pump(100);
    ASSERT_TRUE(st::XDo("click 1"));
    EXPECT_EQ(st::RunLoopWithin(RunMessageLoop, "the quit message after a click on END PROGRAM"), 1);
    EXPECT_FALSE(IsWindow(Ui.Windows.hRenderHost));
    EXPECT_EQ(st::g_gl.deleteContext, 1);
    EXPECT_EQ(st::g_gl.releaseDC, 1);
}

}  // namespace
