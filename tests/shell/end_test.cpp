// The ways the program ends: each ends the message loop with code 1, lets go
// of the GL context and the device context exactly once and leaves no
// window behind, also in the middle of a run.
#include <gtest/gtest.h>

#include <string>

#include "shell/control_bar.h"
#include "shell/globals.h"
#include "shell/skin.h"
#include "simulation/simulation.h"
#include "tests/shell/support.h"
#include "view/gl.h"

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
    Sim.X[1] = -1e7;
    Sim.X[2] = 1e7;
    Sim.M[1] = Sim.M[2] = 1e24;
    Sim.VY[1] = 100;
    Sim.VY[2] = -100;
    Sim.dt = 1;
    ASSERT_EQ(StartSimulation(), "");
}

TEST_P(EndTest, EndsTheLoopOnceWithEverythingReleased) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(Start());
    const HGLRC context = hRC;
    ASSERT_NE(context, nullptr);
    const HWND windows[] = {hRenderHost, hMainBar, hGLWnd, hDataDlg, hImpulseDlg, hTimeDlg, hViewDlg};
    if (c.duringRun) StartRun();

    switch (c.way) {
    case Way::EndProgramButton:
        SendMessage(hMainBar, WM_COMMAND, MAKEWPARAM(kBarEnd, BN_CLICKED),
                    LPARAM(GetDlgItem(hMainBar, kBarEnd)));
        break;
    case Way::BarClose:
        SendMessage(hMainBar, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Way::HostSystemClose:
        SendMessage(hRenderHost, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    EXPECT_EQ(RunMessageLoop(), 1);

    EXPECT_EQ(st::g_gl.deleteContext, 1);
    ASSERT_EQ(st::g_gl.deleted.size(), 1u);
    EXPECT_EQ(st::g_gl.deleted[0], context);
    EXPECT_EQ(st::g_gl.releaseDC, 1);
    EXPECT_LE(st::g_gl.makeNoneCurrent, 1);
    EXPECT_GE(st::g_gl.quitPosted, 1);
    EXPECT_EQ(hRC, nullptr);
    EXPECT_EQ(hDC, nullptr);
    for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindowClassRegistered(kRenderWindowClass));
    // Only END PROGRAM asks a running thread to stop; nothing waits for it.
    if (c.duringRun) {
        EXPECT_EQ(double(Sim.StopFlag), c.way == Way::EndProgramButton ? 1.0 : 0.0);
    }
    // Nothing is left queued for windows that are gone.
    MSG msg;
    while (PeekMessage(&msg, PM_REMOVE)) EXPECT_EQ(msg.message, UINT(WM_QUIT));
    if (c.duringRun) {
        Sim.StopFlag = 1;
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

TEST_F(ProgramTest, BarCommandsActOnClickNotificationsOnly) {
    ASSERT_TRUE(Start());
    for (unsigned notification : {2u, 5u, 0x100u}) {
        SendMessage(hMainBar, WM_COMMAND, MAKEWPARAM(kBarEnd, notification), 0);
        EXPECT_TRUE(IsWindow(hRenderHost)) << notification;
    }
    // Notification 1 counts as a click as well.
    SendMessage(hMainBar, WM_COMMAND, MAKEWPARAM(kBarEnd, 1), 0);
    EXPECT_FALSE(IsWindow(hRenderHost));
    EXPECT_EQ(RunMessageLoop(), 1);
}

// The same from outside: the window manager's close on the host (Alt+F4, as
// the task bar's close does) and a real click on END PROGRAM.
TEST_F(RealInputTest, RealCloseOfTheHostEndsTheProgram) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(st::XDoOnHost("windowactivate --sync %1 key alt+F4"));
    EXPECT_EQ(RunMessageLoop(), 1);
    EXPECT_FALSE(IsWindow(hMainBar));
    EXPECT_EQ(st::g_gl.deleteContext, 1);
}

TEST_F(RealInputTest, RealClickOnEndProgramEndsTheProgram) {
    ASSERT_TRUE(Start());
    HWND button = GetDlgItem(hMainBar, kBarEnd);
    ASSERT_TRUE(IsWindow(button));
    POINT p{15, 15};
    ClientToScreen(button, &p);
    ASSERT_TRUE(st::XDo("mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y)));
    st::Pump(100);
    ASSERT_TRUE(st::XDo("click 1"));
    EXPECT_EQ(RunMessageLoop(), 1);
    EXPECT_FALSE(IsWindow(hRenderHost));
    EXPECT_EQ(st::g_gl.deleteContext, 1);
    EXPECT_EQ(st::g_gl.releaseDC, 1);
}

}  // namespace
