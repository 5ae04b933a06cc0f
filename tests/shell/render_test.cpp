// The render window and the render host in the running program: layout on
// resize, minimise and restore, the mouse and keys, the frame tick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell/control_bar.h"
#include "shell/render_window.h"
#include "shell/run.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "simulation/state.h"
#include "tests/shell/support.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

using st::ProgramTest;
using st::RealInputTest;

// Drives the running program through its render host and the view window inside it, then checks
// the state that the program's code and these tests share in Ui, View and the simulation. Each
// test calls Start() first, since the window handles it uses come from there. Some tests send a
// message straight to a window and read the result as soon as SendMessage returns. The
// RealInputTest cases mostly go through the X server instead, so they pump messages until the
// effect shows. The frame tests move the bodies, fire a timer message and look at the trails, the
// look-at point and the panel calls.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

TEST_F(ProgramTest, ResizedHostLaysTheViewOutAgainAtEverySize) {
    ASSERT_TRUE(Start());
    View.Camera.ViewerDistance = 100;
    RECT host;
    // The screen position is read once and passed back with every resize, so only the size changes
    // between rounds.
    GetWindowRect(Ui.Windows.hRenderHost, &host);
    // The three sizes give clearly different aspects, 2, 4 and 1, so a value left from the round
    // before cannot pass.
    const struct { int width, height; } sizes[] = {{800, 400}, {1200, 300}, {640, 640}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        ASSERT_TRUE(MoveWindow(Ui.Windows.hRenderHost, host.left, host.top, s.width, s.height, true));
        // Width and height must both match before the checks below run; a layout that never
        // arrives ends the test here.
        ASSERT_TRUE(
            st::PumpUntil([&] { return Ui.Layout.RenderWidth == s.width && Ui.Layout.RenderHeight == s.height; }));
        RECT view;
        GetWindowRect(Ui.Windows.hGLWnd, &view);
        // The view is as large as the host's outer rectangle, the size given to MoveWindow, and
        // not as its client area.
        EXPECT_EQ(Width(view), s.width);
        EXPECT_EQ(Height(view), s.height);
        // InitGL ran with the new outer size.
        EXPECT_DOUBLE_EQ(View.GL.Aspect, double(s.width) / s.height);
        // The near plane does not depend on the size, unlike the aspect.
        EXPECT_DOUBLE_EQ(View.GL.NearPlane, 0.1);
    }
}

TEST_F(RealInputTest, WindowManagerResizeReachesTheView) {
    ASSERT_TRUE(Start());
    // The host's window as the X server knows it, sized from outside.
    ASSERT_TRUE(st::XDoOnHost("windowsize --sync %1 900 420"));
    // The resize starts outside the program, so its effect is waited for rather than read straight
    // after the command.
    ASSERT_TRUE(st::PumpUntil([] { return Ui.Layout.RenderWidth == 900 && Ui.Layout.RenderHeight == 420; }));
    // 900 / 420 is about 2.143, which differs from the 1024 x 500 client area the host starts
    // with.
    EXPECT_DOUBLE_EQ(View.GL.Aspect, 900.0 / 420.0);
    RECT view;
    GetWindowRect(Ui.Windows.hGLWnd, &view);
    EXPECT_EQ(Width(view), 900);
}

TEST_F(RealInputTest, MinimisingTheBarTakesHostAndPanelsAlong) {
    ASSERT_TRUE(Start());
    // Both found while on screen.
    ASSERT_TRUE(st::XDoOnHost("getwindowname %1"));
    // The bar is found by its caption, so this also proves that the name resolves before the same
    // search is used to minimise it.
    ASSERT_TRUE(st::XDoOn("ZORVANT MAIN dialog", "getwindowname %1"));
    // The bar's minimise button, through the window manager.
    ASSERT_TRUE(st::XDoOn("ZORVANT MAIN dialog", "windowminimize %1"));
    // The host goes to an icon; the bar does too (a minimised owned window
    // is not on screen) and the panels are hidden with their owner.
    auto gone = [](HWND w) { return !IsWindowVisible(w) || IsIconic(w); };
    // All three windows must be gone at the same moment. The text after the check prints each
    // state separately, to show which one stayed behind.
    EXPECT_TRUE(st::PumpUntil([&] {
        return IsIconic(Ui.Windows.hRenderHost) && gone(Ui.Windows.hMainBar) && gone(Ui.Windows.hDataDlg);
    })) << "host iconic "
        << IsIconic(Ui.Windows.hRenderHost) << ", bar visible " << IsWindowVisible(Ui.Windows.hMainBar) << " iconic "
        << IsIconic(Ui.Windows.hMainBar) << ", data visible " << IsWindowVisible(Ui.Windows.hDataDlg);
    // The host's restore command brings the bar back from its icon.
    SendMessage(Ui.Windows.hRenderHost, WM_SYSCOMMAND, SC_RESTORE, 0);
    // Both conditions are needed, because a minimised window can still count as visible to
    // IsWindowVisible.
    EXPECT_TRUE(st::PumpUntil([] { return IsWindowVisible(Ui.Windows.hMainBar) && !IsIconic(Ui.Windows.hMainBar); }));
}

TEST_F(RealInputTest, BarMinimisedBySizeMessageTakesTheHost) {
    ASSERT_TRUE(Start());
    // Only the notification is sent and the window manager is not asked to minimise anything, so
    // the host has to follow from the bar's handling of WM_SIZE alone. 640 x 64 is the bar's
    // normal client size.
    SendMessage(Ui.Windows.hMainBar, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(640, 64));
    EXPECT_TRUE(st::PumpUntil([] { return IsIconic(Ui.Windows.hRenderHost); }));
}

TEST_F(ProgramTest, MiddleDragTurnsTheViewOnlyWithTheMiddleButtonAlone) {
    ASSERT_TRUE(Start());
    // Start-up leaves the distance at 0. The test sets a real one because it also checks that the
    // eye moves when the angles change.
    View.Camera.ViewerDistance = 100;
    const struct {
        WPARAM keys;
        bool turns;
    } cases[] = {
        {MK_MBUTTON, true},
        {MK_MBUTTON | MK_SHIFT, false},
        {MK_MBUTTON | MK_CONTROL, false},
        {MK_MBUTTON | MK_LBUTTON, false},
        {MK_MBUTTON | MK_RBUTTON, false},
        {0, false},
        {MK_LBUTTON, false},
    };
    // The cases share one running program and the first one turns the camera, so each round takes
    // its own starting values instead of comparing with fixed angles.
    for (const auto& c : cases) {
        SCOPED_TRACE("keys " + std::to_string(c.keys));
        SendMessage(Ui.Windows.hGLWnd, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(100, 100));
        // This move stays on the spot where the button went down. It gives the program a last
        // pointer position with these keys, so the next move is a known step of 60 right and 30
        // down.
        SendMessage(Ui.Windows.hGLWnd, WM_MOUSEMOVE, c.keys, MAKELPARAM(100, 100));
        // Taken after the first move, so that only the second one can count as turning.
        const double azimuth = View.Camera.CamAzimuth, elevation = View.Camera.CamElevation;
        const double eyeX = View.Camera.EyeX, eyeY = View.Camera.EyeY, eyeZ = View.Camera.EyeZ;
        SendMessage(Ui.Windows.hGLWnd, WM_MOUSEMOVE, c.keys, MAKELPARAM(160, 130));
        // Keys and position are recorded on every move, also in the cases that must not turn the
        // view.
        EXPECT_EQ(Ui.Pointer.MouseKeys, std::int32_t(c.keys));
        EXPECT_EQ(Ui.Pointer.MouseX, 160);
        EXPECT_EQ(Ui.Pointer.MouseY, 130);
        const bool turned = View.Camera.CamAzimuth != azimuth || View.Camera.CamElevation != elevation;
        // Either angle changing counts as a turn; how far it turns is not checked here.
        EXPECT_EQ(turned, c.turns);
        // The camera was placed again for the new angles.
        const bool eyeMoved = View.Camera.EyeX != eyeX || View.Camera.EyeY != eyeY || View.Camera.EyeZ != eyeZ;
        EXPECT_EQ(eyeMoved, c.turns);
    }
}

TEST_F(ProgramTest, PointerCoordinatesAreUnsignedWords) {
    ASSERT_TRUE(Start());
    // Read as signed words these would be -1 and -2; the program is expected to keep 65535 and
    // 65534.
    SendMessage(Ui.Windows.hGLWnd, WM_MOUSEMOVE, 0, MAKELPARAM(0xFFFF, 0xFFFE));
    EXPECT_EQ(Ui.Pointer.MouseX, 65535);
    EXPECT_EQ(Ui.Pointer.MouseY, 65534);
}

TEST_F(RealInputTest, KeysInTheViewChangeNothing) {
    ASSERT_TRUE(Start());
    View.Camera.ViewerDistance = 100;
    // Start-up leaves the keyboard focus on the view.
    EXPECT_EQ(GetFocus(), Ui.Windows.hGLWnd);
    // A snapshot of what a key could plausibly alter, compared after both the sent and the typed
    // keys.
    const double azimuth = View.Camera.CamAzimuth, elevation = View.Camera.CamElevation,
                 distance = View.Camera.ViewerDistance;
    const std::int16_t theme = View.Settings.Theme, axes = View.Settings.HideAxes;
    for (WPARAM key : {WPARAM('A'), VK_RETURN, VK_SPACE, WPARAM(0x70), WPARAM(27)}) {
        // SendMessage returns the window procedure's own result, so 0 is checked for every key,
        // down and up.
        EXPECT_EQ(SendMessage(Ui.Windows.hGLWnd, WM_KEYDOWN, key, 0), 0);
        EXPECT_EQ(SendMessage(Ui.Windows.hGLWnd, WM_KEYUP, key, 0), 0);
    }
    // And real keys typed at the focused view.
    ASSERT_TRUE(st::XDo("key --delay 20 a Return space plus minus Escape"));
    // No change is expected, so there is no condition to wait for. The fixed time lets the typed
    // keys travel through the X server and be handled before the state is compared.
    st::Pump(200);
    EXPECT_TRUE(IsWindow(Ui.Windows.hGLWnd));
    EXPECT_EQ(View.Camera.CamAzimuth, azimuth);
    EXPECT_EQ(View.Camera.CamElevation, elevation);
    EXPECT_EQ(View.Camera.ViewerDistance, distance);
    EXPECT_EQ(View.Settings.Theme, theme);
    EXPECT_EQ(View.Settings.HideAxes, axes);
    // Escape was among the keys, and no quit may have been posted for it.
    EXPECT_EQ(st::g_gl.quitPosted, 0);
}

TEST_F(ProgramTest, WheelZoomsByTheSignedHighWord) {
    ASSERT_TRUE(Start());
    View.Camera.ViewerDistance = 1000;
    // A step towards the user (negative) goes farther, away goes nearer.
    SendMessage(Ui.Windows.hGLWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 0x10000 - 120), 0);
    // 0x10000 - 120 is 65416 as an unsigned word and -120 as a signed one. One such step
    // multiplies the distance by 1.2: 1000 becomes 1200.
    EXPECT_NEAR(View.Camera.ViewerDistance, 1200, 1e-3);
    SendMessage(Ui.Windows.hGLWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    SendMessage(Ui.Windows.hGLWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    // Two steps the other way divide by 1.2 twice: 1200 to 1000, then to about 833.33.
    EXPECT_NEAR(View.Camera.ViewerDistance, 1000 / 1.2, 1e-3);
}

TEST_F(RealInputTest, LeftDragInTheViewMovesTheHostButNotTheBar) {
    ASSERT_TRUE(Start());
    RECT host, bar;
    GetWindowRect(Ui.Windows.hRenderHost, &host);
    GetWindowRect(Ui.Windows.hMainBar, &bar);
    // A point well inside the host, so the button goes down over the view and not on the frame.
    const int x = host.left + 300, y = host.top + 200;
    ASSERT_TRUE(st::MovePointer(x, y));
    st::Pump(100);
    ASSERT_TRUE(st::XDo("mousedown 1"));
    st::Pump(200);
    // Ten small steps of 8 across and 5 down add up to 80 and 50. Pumping after each lets the
    // program follow the drag while the button is still held.
    for (int step = 1; step <= 10; ++step) {
        st::XDo("mousemove " + std::to_string(x + 8 * step) + " " + std::to_string(y + 5 * step));
        st::Pump(30);
    }
    ASSERT_TRUE(st::XDo("mouseup 1"));
    // Declared outside the lambda so that the failure text can print the last position read.
    RECT moved{};
    EXPECT_TRUE(st::PumpUntil([&] {
        GetWindowRect(Ui.Windows.hRenderHost, &moved);
        return moved.left == host.left + 80 && moved.top == host.top + 50;
    })) << "host at "
        << moved.left << "," << moved.top;
    RECT barNow;
    GetWindowRect(Ui.Windows.hMainBar, &barNow);
    // The bar is owned by the host, yet it must stay where it was when the host is dragged.
    EXPECT_EQ(barNow.left, bar.left);
    EXPECT_EQ(barNow.top, bar.top);
}

TEST_F(ProgramTest, FrameTickSamplesTheBodiesAndFollowsTheLookedAtOne) {
    ASSERT_TRUE(Start());
    {
        // The access object lives only inside this block, so it is gone before ResetTrails and the
        // tick get to the bodies.
        SimulationAccess sim;
        sim->X[1] = 5;
        sim->Y[1] = -6;
        sim->Z[1] = 7;
        sim->X[2] = 1;
    }
    // The reset takes the bodies' present positions into the trails. That is why 5 is found one
    // place behind the head after the next tick.
    ResetTrails();
    View.Camera.LookTo = 1;
    {
        SimulationAccess sim;
        sim->X[1] = 50;
        sim->Y[1] = 60;
        sim->Z[1] = -70;
    }
    SendMessage(Ui.Windows.hGLWnd, WM_TIMER, kFrameTimerId, 0);
    // Index 0 is the newest sample. The tick puts 50 there and the earlier 5 moves on to index 1.
    EXPECT_EQ(View.Trails.TrailX1.At(0), 50);
    EXPECT_EQ(View.Trails.TrailY1.At(0), 60);
    EXPECT_EQ(View.Trails.TrailZ1.At(0), -70);
    EXPECT_EQ(View.Trails.TrailX1.At(1), 5);
    // LookTo is 1, so the look-at point takes the position of body 1 just sampled.
    EXPECT_EQ(View.Camera.LookAtX, 50);
    EXPECT_EQ(View.Camera.LookAtY, 60);
    EXPECT_EQ(View.Camera.LookAtZ, -70);
    // Any timer id is a tick.
    SimulationAccess()->X[1] = 51;
    SendMessage(Ui.Windows.hGLWnd, WM_TIMER, 7, 0);
    EXPECT_EQ(View.Trails.TrailX1.At(0), 51);
}

TEST_F(ProgramTest, FrameTickRefreshesOnlyThePanelsRecordedAsShown) {
    ASSERT_TRUE(Start());
    const struct {
        int data, time;
        // The order counts: with both panels shown, the time display is refreshed before the data
        // panel.
        std::vector<std::string> calls;
    } cases[] = {
        {SW_SHOW, SW_HIDE, {"ShowDataBodies"}},
        {SW_HIDE, SW_SHOW, {"UpdateTimeDisplay"}},
        {SW_SHOW, SW_SHOW, {"UpdateTimeDisplay", "ShowDataBodies"}},
        {SW_HIDE, SW_HIDE, {}},
    };
    View.Camera.LookTo = 1;
    View.Settings.HideTrails = 0;
    ResetTrails();
    double x = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE("data " + std::to_string(c.data) + ", time " + std::to_string(c.time));
        // Only the records are changed and no window is shown or hidden, so the tick must decide
        // by these values.
        Ui.Bar.DataDlgShown = c.data;
        Ui.Bar.TimeDlgShown = c.time;
        // Put back to 0 each round, so a panel call that still sees 0 must have come before the
        // look-at point followed the body.
        View.Camera.LookAtX = 0;
        // Each round has its own position, 11 to 14, so a trail head left from the previous tick
        // cannot pass for the new one.
        SimulationAccess()->X[1] = ++x;
        st::g_panelCalls.clear();
        SendMessage(Ui.Windows.hGLWnd, WM_TIMER, kFrameTimerId, 0);
        std::vector<std::string> names;
        for (const st::PanelCall& p : st::g_panelCalls) {
            names.push_back(p.name);
            // After the trail sample, before the look-at point follows it.
            EXPECT_EQ(p.trailHead, x) << p.name;
            EXPECT_EQ(p.lookAtX, 0) << p.name;
        }
        EXPECT_EQ(names, c.calls);
        EXPECT_EQ(View.Camera.LookAtX, x);
    }
}

TEST_F(ProgramTest, FrameTimerDrivesTicksThroughTheLoop) {
    ASSERT_TRUE(Start());
    ResetTrails();
    // Set after the reset, so 42 can only reach the head of the trail through a later tick.
    SimulationAccess()->X[1] = 42;
    ASSERT_TRUE(SetTimer(Ui.Windows.hGLWnd, kFrameTimerId, 50));
    EXPECT_TRUE(st::PumpUntil([] { return View.Trails.TrailX1.At(0) == 42; }, 3000));
    // Stopped here so that no further ticks come from this timer while the fixture shuts down.
    KillTimer(Ui.Windows.hGLWnd, kFrameTimerId);
}

}  // namespace
