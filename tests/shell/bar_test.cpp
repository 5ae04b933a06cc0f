// The control bar's commands on the running program: START and STOP with the
// controls they disable and enable, a refused start, a run that ends by
// itself, the frame rates and their timer, the panel toggles by record, the
// look-to buttons, the theme and the full-screen layout.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/run_samples.h"
#include "panels/tool_panels.h"
#include "platform/testing.h"
#include "project/numbers.h"
#include "shell/control_bar.h"
#include "shell/render_window.h"
#include "shell/run.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "tests/shell/support.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

using st::ProgramTest;

// A press of a bar button, the way its keyboard gives it (its own click).
void Press(HWND panel, int id) {
    HWND button = GetDlgItem(panel, id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    SendMessage(button, WM_KEYDOWN, VK_RETURN, 0);
}
void PressBar(int id) { Press(Ui.Windows.hMainBar, id); }

void Type(int id, const std::string& text) { SetWindowText(GetDlgItem(Ui.Windows.hDataDlg, id), text); }

// Two bodies that orbit each other slowly, typed into the DATA panel.
void TypeOrbitingBodies() {
    Type(kDataDt, "1");
    Type(kDataViewer, "1e8");
    Type(kDataBody1 + 0, "-1e7");
    Type(kDataBody1 + 4, "100");
    Type(kDataBody1 + 6, "1e24");
    Type(kDataBody1 + 7, "5000");
    Type(kDataBody2 + 0, "1e7");
    Type(kDataBody2 + 4, "-100");
    Type(kDataBody2 + 6, "1e24");
    Type(kDataBody2 + 7, "5000");
}

int TickCount() {
    int n = 0;
    for (const st::PanelCall& c : st::g_panelCalls) n += std::string(c.name) == "ShowDataBodies";
    return n;
}

std::string Label(int id) { return GetWindowText(GetDlgItem(Ui.Windows.hMainBar, id)); }

struct Control {
    HWND* panel;
    int id;
};

// Every control a run could touch, with whether a run disables it.
struct RunControlCase {
    Control control;
    bool offDuringRun;
};
std::vector<RunControlCase> AllControls() {
    std::vector<RunControlCase> all;
    const int offOnBar[] = {kBarStart, kBarEnd};
    for (int i = 0; i < kBarControlCount; ++i) {
        const int id = kBarControls[i].id;
        if (id == kBackgroundId) continue;
        bool off = false;
        for (int o : offOnBar) off = off || o == id;
        all.push_back({{&Ui.Windows.hMainBar, id}, off});
    }
    for (int id : {int(kDataLoad), int(kDataSave), int(kDataUpdate)}) all.push_back({{&Ui.Windows.hDataDlg, id}, true});
    for (int id : {int(kDataReset), int(kDataExit)}) all.push_back({{&Ui.Windows.hDataDlg, id}, false});
    for (int first : {int(kDataBody1), int(kDataBody2)})
        for (int k = 0; k < kDataFieldsPerBody; ++k) all.push_back({{&Ui.Windows.hDataDlg, first + k}, true});
    for (int id : {int(kDataDt), int(kDataViewer)}) all.push_back({{&Ui.Windows.hDataDlg, id}, true});
    for (int id : {119, 120, 204, 205, 206, 207, 199}) all.push_back({{&Ui.Windows.hImpulseDlg, id}, false});
    for (int id : {118, 125, 126, 127, 128, 129, 199}) all.push_back({{&Ui.Windows.hTimeDlg, id}, false});
    for (int id : {122, 123, 135, 136, 137, 138, 139, 140, 335, 336, 199})
        all.push_back({{&Ui.Windows.hViewDlg, id}, false});
    return all;
}

void ExpectEnabled(bool running) {
    for (const RunControlCase& c : AllControls()) {
        HWND control = GetDlgItem(*c.control.panel, c.control.id);
        ASSERT_NE(control, nullptr) << "no control " << c.control.id;
        const bool expected = running ? !c.offDuringRun : true;
        EXPECT_EQ(IsWindowEnabled(control), expected)
            << (*c.control.panel == Ui.Windows.hMainBar ? "bar " : GetWindowText(*c.control.panel) + " ")
            << c.control.id << (running ? " during the run" : " after it");
    }
}

TEST_F(ProgramTest, StartDisablesExactlyTheRunControlsAndStopGivesThemBack) {
    ASSERT_TRUE(Start());
    TypeOrbitingBodies();
    Type(kDataDt, "2");
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning());
    EXPECT_FALSE(Sim.StopFlag.StopRequested());
    // START took the fields first.
    EXPECT_EQ(SimulationAccess()->dt, 2);
    EXPECT_EQ(View.Camera.ViewerDistance, 1e8);
    EXPECT_EQ(SimulationAccess()->M[2], 1e24L);
    ExpectEnabled(true);

    // A second START during the run does nothing.
    const RunCounter thread = Sim.hSimThread;
    Type(kDataBody1 + 6, "5");
    SendMessage(Ui.Windows.hMainBar, WM_COMMAND, MAKEWPARAM(kBarStart, BN_CLICKED), 0);
    EXPECT_EQ(Sim.hSimThread.load(), thread);
    EXPECT_EQ(SimulationAccess()->M[1], 1e24L);

    PressBar(kBarStop);
    EXPECT_FALSE(SimulationRunning());
    EXPECT_TRUE(Sim.StopFlag.StopRequested());
    ExpectEnabled(false);
    // The bodies moved, and the record holds the last step.
    {
        SimulationAccess sim;
        EXPECT_GT(sim->ElapsedTime, 0);
        EXPECT_NE(sim->Y[1], 0);
    }
}

// A time step of 0 runs at 1 s: its field shows that 1 (standing for it, as
// the program writes it) and a box says so, as for a density of 0.
TEST_F(ProgramTest, StartWithATimeStepOf0ShowsThe1ItRunsAt) {
    const struct {
        const char* typed;
        bool replaced;
    } cases[] = {{"0", true}, {"-0", true}, {"0 s", true}, {"1e-5000", true}, {"0.5", false}, {"-2", false}};
    ASSERT_TRUE(Start());
    TypeOrbitingBodies();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(kDataDt, c.typed);
        boxes.records.clear();
        PressBar(kBarStart);
        ASSERT_TRUE(SimulationRunning());
        if (c.replaced) {
            ASSERT_EQ(boxes.records.size(), 1u);
            EXPECT_EQ(boxes.records[0].text, "dt cannot be 0 (zero) ; changed to : 1 s");
            EXPECT_EQ(boxes.records[0].caption, "Zorvant");
            EXPECT_EQ(boxes.records[0].flags, MB_OK | MB_ICONHAND);
            EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataDt)), "1.000e0");
            EXPECT_EQ(SimulationAccess()->dt, 1);
        } else {
            EXPECT_TRUE(boxes.records.empty());
            EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataDt)), c.typed);
            EXPECT_EQ(SimulationAccess()->dt, ReadNumber(c.typed));
        }
        PressBar(kBarStop);
        // The next START takes the field as it stands: no second box.
        boxes.records.clear();
        PressBar(kBarStart);
        EXPECT_TRUE(boxes.records.empty());
        EXPECT_EQ(SimulationAccess()->dt, c.replaced ? 1 : ReadNumber(c.typed));
        PressBar(kBarStop);
    }
}

TEST_F(ProgramTest, StopWhileIdleOnlyEnablesAndRaisesTheFlag) {
    ASSERT_TRUE(Start());
    DisableRunControls();
    DisableDataFields();
    Type(kDataBody1, "123");
    SimulationAccess()->X[1] = 7;
    const auto boxesBefore = boxes.records.size();
    PressBar(kBarStop);
    ExpectEnabled(false);
    EXPECT_TRUE(Sim.StopFlag.StopRequested());
    EXPECT_FALSE(SimulationRunning());
    // Nothing was taken or shown, and no frame timer started.
    EXPECT_EQ(SimulationAccess()->X[1], 7);
    EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataBody1)), "123");
    EXPECT_EQ(boxes.records.size(), boxesBefore);
    st::g_panelCalls.clear();
    st::Pump(1300);
    EXPECT_EQ(TickCount(), 0);
}

TEST_F(ProgramTest, StartRefusedForBodiesAtOnePlaceSaysWhyAndLeavesTheBarIdle) {
    ASSERT_TRUE(Start());
    // The fields as at start-up: both bodies at the origin, densities 0.
    for (int i = 0; i < 4; ++i) PressBar(kBarFps);
    ASSERT_EQ(Label(kBarFpsLabel), "20 FPS");
    boxes.records.clear();
    PressBar(kBarStart);
    ASSERT_EQ(boxes.records.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes.records[i].text, "Density cannot be 0 (zero) ; changed to : 1 kg/m3");
        EXPECT_EQ(boxes.records[i].caption, "Zorvant");
    }
    const ModalRecord& refusal = boxes.records[2];
    EXPECT_EQ(refusal.kind, ModalRecord::Box);
    EXPECT_NE(refusal.text.find("same position"), std::string::npos) << refusal.text;
    EXPECT_EQ(refusal.caption, "ZORVANT");
    EXPECT_EQ(refusal.flags, MB_OK | MB_ICONEXCLAMATION);

    EXPECT_FALSE(SimulationRunning());
    EXPECT_TRUE(Sim.StopFlag.StopRequested());
    ExpectEnabled(false);
    st::g_panelCalls.clear();
    st::Pump(500);
    EXPECT_EQ(TickCount(), 0) << "no frame timer after a refused start";
}

// A run whose distance overflows ends by itself after its first step.
void TypeRunAway() {
    Type(kDataDt, "1");
    Type(kDataBody1 + 6, "1");
    Type(kDataBody1 + 7, "1");
    Type(kDataBody2 + 0, "1e2000");
    Type(kDataBody2 + 3, "1e4931");
    Type(kDataBody2 + 6, "1");
    Type(kDataBody2 + 7, "1");
}

TEST_F(ProgramTest, RunThatEndsByItselfIsStoppedOnTheBarAtTheNextTick) {
    ASSERT_TRUE(Start());
    for (int i = 0; i < 4; ++i) PressBar(kBarFps);  // 20 FPS
    TypeRunAway();
    boxes.records.clear();
    PressBar(kBarStart);
    ASSERT_TRUE(st::PumpUntil([&] { return !boxes.records.empty(); }, 5000));
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_NE(boxes.records[0].text.find("infinite"), std::string::npos) << boxes.records[0].text;
    EXPECT_EQ(boxes.records[0].caption, "ZORVANT");
    EXPECT_EQ(boxes.records[0].flags, MB_OK | MB_ICONEXCLAMATION);
    ExpectEnabled(false);
    // The fields show the last step that could be computed.
    EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataBody2)), "1.000000e4931");
    // The timer is off, and no second box comes.
    st::g_panelCalls.clear();
    st::Pump(400);
    EXPECT_EQ(TickCount(), 0);
    EXPECT_EQ(boxes.records.size(), 1u);
}

TEST_F(ProgramTest, RunThatEndsByItselfWithoutFrameTicksIsStoppedOnTheBarAllTheSame) {
    ASSERT_TRUE(Start());
    for (int i = 0; i < 5; ++i) PressBar(kBarFps);
    ASSERT_EQ(Label(kBarFpsLabel), "0 FPS (OFF)");
    // A run that goes on is left alone.
    TypeOrbitingBodies();
    boxes.records.clear();
    PressBar(kBarStart);
    st::Pump(600);
    EXPECT_TRUE(SimulationRunning());
    EXPECT_TRUE(boxes.records.empty());
    PressBar(kBarStop);

    TypeRunAway();
    st::g_panelCalls.clear();
    PressBar(kBarStart);
    ASSERT_TRUE(st::PumpUntil([&] { return !boxes.records.empty(); }, 5000));
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_NE(boxes.records[0].text.find("infinite"), std::string::npos) << boxes.records[0].text;
    EXPECT_EQ(boxes.records[0].caption, "ZORVANT");
    ExpectEnabled(false);
    // No frame was drawn for it (the rate is off): STOP's own refresh of the
    // fields is the one call.
    EXPECT_EQ(TickCount(), 1);
    st::Pump(600);
    EXPECT_EQ(boxes.records.size(), 1u);
}

TEST_F(ProgramTest, ChangeFpsCyclesItsLabelsAndArmsTheTimerOnlyDuringARun) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Label(kBarFpsLabel), "1 FPS");
    const struct {
        int index;
        const char* label;
    } cycle[] = {{2, "2 FPS"},       {3, "5 FPS"}, {4, "10 FPS"}, {5, "20 FPS"},
                 {0, "0 FPS (OFF)"}, {1, "1 FPS"}, {2, "2 FPS"}};
    st::g_panelCalls.clear();
    for (const auto& c : cycle) {
        PressBar(kBarFps);
        EXPECT_EQ(Ui.Choices.FpsIndex, c.index);
        EXPECT_EQ(Label(kBarFpsLabel), c.label);
    }
    // Stopped, a rate of 20 a second changes only the label.
    while (Ui.Choices.FpsIndex != 5) PressBar(kBarFps);
    st::Pump(600);
    EXPECT_EQ(TickCount(), 0);

    // The next START takes it: ticks come at once, several within a second.
    TypeOrbitingBodies();
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning());
    EXPECT_TRUE(st::PumpUntil([] { return TickCount() >= 4; }, 4000)) << TickCount();
    PressBar(kBarStop);
    st::g_panelCalls.clear();
    st::Pump(300);
    EXPECT_EQ(TickCount(), 0) << "STOP kills the frame timer";
}

int TimeDisplayCount() {
    int n = 0;
    for (const st::PanelCall& c : st::g_panelCalls) n += std::string(c.name) == "UpdateTimeDisplay";
    return n;
}

std::string Orbit(int id) { return GetWindowText(GetDlgItem(Ui.Windows.hOrbitDlg, id)); }

// With the rate off nothing is sampled or drawn and the DATA fields wait,
// but the clock and the ORBIT panel's figures are shown a few times a
// second: the run is not mistaken for one that stands still.
TEST_F(ProgramTest, WithTheRateOffARunShowsOnlyItsClockAndFiguresUntilTheRateChanges) {
    ASSERT_TRUE(Start());
    Ui.Bar.TimeDlgShown = SW_SHOW;
    for (int i = 0; i < 5; ++i) PressBar(kBarFps);
    ASSERT_EQ(Ui.Choices.FpsIndex, 0);
    TypeOrbitingBodies();
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning());
    const std::string shownX = GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataBody1));
    st::g_panelCalls.clear();
    ASSERT_TRUE(st::PumpUntil([] { return TimeDisplayCount() >= 2 && Orbit(kOrbitSteps) != "0"; }, 5000))
        << TimeDisplayCount() << " time displays, steps " << Orbit(kOrbitSteps);
    EXPECT_EQ(TickCount(), 0) << "the DATA fields were refreshed";
    const std::string clock = GetWindowText(GetDlgItem(Ui.Windows.hTimeDlg, kTimeDisplay));
    EXPECT_GT(ReadNumber(clock), 0) << clock;
    EXPECT_GT(ReadNumber(Orbit(kOrbitSteps)), 0);
    // Only the sample START's trail restart made; the log has the start alone.
    EXPECT_EQ(View.Trails.TrailX1.At(0), -1e7);
    EXPECT_EQ(View.Trails.TrailX1.At(1), 0);
    EXPECT_EQ(RunSamples().Samples.size(), 1u);
    EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataBody1)), shownX);

    // A new rate during the run arms the timer: one a second.
    PressBar(kBarFps);
    EXPECT_EQ(Label(kBarFpsLabel), "1 FPS");
    ASSERT_TRUE(st::PumpUntil([] { return TickCount() >= 1; }, 3000));
    EXPECT_NE(View.Trails.TrailX1.At(1), 0);
    EXPECT_NE(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataBody1)), shownX);
    PressBar(kBarStop);
}

// After STOP the DATA fields, the time display, the view's bodies (where
// they are drawn and where the camera looks) and the ORBIT panel show the
// state the run ended in, whatever the last frame tick saw; at 1 frame a
// second the run goes on well past its last tick. Without any tick (rate
// off) the trails start afresh there instead of drawing one chord across
// the run.
TEST_F(ProgramTest, StopShowsTheStateTheRunEndedIn) {
    const struct {
        const char* name;
        int presses;  // of CHANGE FPS from 1 a second
        bool ticks;
    } cases[] = {{"1 FPS", 0, true}, {"0 FPS (OFF)", 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetModalResponder(&boxes);  // the end of the case before took it away
        ASSERT_TRUE(Start());
        st::g_panelCalls.clear();
        Ui.Bar.TimeDlgShown = SW_SHOW;
        for (int i = 0; i < c.presses; ++i) PressBar(kBarFps);
        ASSERT_EQ(Label(kBarFpsLabel), c.name);
        TypeOrbitingBodies();
        View.Camera.LookTo = 2;
        PressBar(kBarStart);
        ASSERT_TRUE(SimulationRunning());
        if (c.ticks) {
            ASSERT_TRUE(st::PumpUntil([] { return TickCount() >= 1; }, 5000));
        } else {
            st::Pump(300);
        }
        ASSERT_TRUE(st::PumpUntil([] {
            SimulationAccess access;
            return static_cast<double>(access->X[2]) != View.Trails.TrailX2.At(0);
        }));
        const double lastSeen = View.Trails.TrailX2.At(0);
        PressBar(kBarStop);  // at once: no tick comes in between
        ASSERT_FALSE(SimulationRunning());

        EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataBody2)),
                  RenderMasked(SimulationAccess()->X[2], "0.000000e-##"));
        EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hTimeDlg, kTimeDisplay)),
                  RenderMasked(static_cast<double>(SimulationAccess()->ElapsedTime),
                               SimulationAccess()->ElapsedTime < 1000 ? "0.000" : "0.000e-##") +
                      " s");
        {
            SimulationAccess sim;
            EXPECT_EQ(View.Trails.TrailX2.At(0), static_cast<double>(sim->X[2]));
            EXPECT_EQ(View.Trails.TrailY1.At(0), static_cast<double>(sim->Y[1]));
        }
        // The camera follows body 2 to there.
        {
            SimulationAccess sim;
            EXPECT_EQ(View.Camera.LookAtX, static_cast<double>(sim->X[2]));
            EXPECT_EQ(View.Camera.LookAtY, static_cast<double>(sim->Y[2]));
        }
        if (c.ticks)
            EXPECT_EQ(View.Trails.TrailX2.At(1), lastSeen) << "the trail goes on from the last tick's sample";
        else
            EXPECT_EQ(View.Trails.TrailX2.At(1), 0) << "a trail that was never sampled starts afresh";
        EXPECT_EQ(Orbit(kOrbitSteps), FormatNumber(static_cast<long double>(RunStepCount())));
        prog::EndProgramAndDrain();
    }
}

// Shown again by its bar button, the TIME panel's display shows the clock
// as it is then, not as it was when the panel went.
TEST_F(ProgramTest, TheTimeDisplayShownAgainShowsTheClockAsItIsNow) {
    ASSERT_TRUE(Start());
    auto display = [] { return GetWindowText(GetDlgItem(Ui.Windows.hTimeDlg, kTimeDisplay)); };
    PressBar(kBarTime);
    ASSERT_EQ(Ui.Bar.TimeDlgShown, SW_SHOW);
    EXPECT_EQ(display(), "0.000 s");
    PressBar(kBarTime);
    ASSERT_EQ(Ui.Bar.TimeDlgShown, SW_HIDE);
    SimulationAccess()->ElapsedTime = 5000;  // as a run leaves it
    PressBar(kBarTime);
    EXPECT_EQ(display(), "5.000e3 s");

    // During a run without frame ticks too.
    for (int i = 0; i < 5; ++i) PressBar(kBarFps);
    ASSERT_EQ(Ui.Choices.FpsIndex, 0);
    TypeOrbitingBodies();
    PressBar(kBarTime);
    ASSERT_EQ(Ui.Bar.TimeDlgShown, SW_HIDE);
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning());
    ASSERT_TRUE(st::PumpUntil([] {
        SimulationAccess access;
        return access->ElapsedTime > 6000;
    }));
    PressBar(kBarTime);
    EXPECT_GT(ReadNumber(display()), 6000) << display();
    PressBar(kBarStop);
}

struct ToggleCase {
    const char* name;
    int button;
    HWND* panel;
    int* record;
    bool shownAtStart;
};
const ToggleCase kToggles[] = {
    {"DATA", kBarData, &Ui.Windows.hDataDlg, &Ui.Bar.DataDlgShown, true},
    {"IMPULSE", kBarImpulse, &Ui.Windows.hImpulseDlg, &Ui.Bar.ImpulseDlgShown, false},
    {"TIME", kBarTime, &Ui.Windows.hTimeDlg, &Ui.Bar.TimeDlgShown, false},
    {"VIEW", kBarView, &Ui.Windows.hViewDlg, &Ui.Bar.ViewDlgShown, false},
    {"ORBIT", kBarOrbit, &Ui.Windows.hOrbitDlg, &Ui.Bar.OrbitDlgShown, false},
};

TEST_F(ProgramTest, PanelTogglesGoByTheRecordNotByWhatIsShown) {
    ASSERT_TRUE(Start());
    for (const ToggleCase& t : kToggles) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(IsWindowVisible(*t.panel), t.shownAtStart);
        EXPECT_EQ(*t.record, t.shownAtStart ? SW_SHOW : SW_HIDE);
        PressBar(t.button);
        EXPECT_EQ(IsWindowVisible(*t.panel), !t.shownAtStart);
        EXPECT_EQ(*t.record, t.shownAtStart ? SW_HIDE : SW_SHOW);
        PressBar(t.button);
        EXPECT_EQ(IsWindowVisible(*t.panel), t.shownAtStart);
        EXPECT_EQ(*t.record, t.shownAtStart ? SW_SHOW : SW_HIDE);
    }
    // Hidden by its own EXIT, a panel needs two presses to come back.
    for (const ToggleCase& t : kToggles) {
        SCOPED_TRACE(t.name);
        if (*t.record != SW_SHOW) PressBar(t.button);
        ASSERT_TRUE(IsWindowVisible(*t.panel));
        Press(*t.panel, kPanelExit);
        EXPECT_FALSE(IsWindowVisible(*t.panel));
        EXPECT_EQ(*t.record, SW_SHOW);
        PressBar(t.button);
        EXPECT_FALSE(IsWindowVisible(*t.panel));
        EXPECT_EQ(*t.record, SW_HIDE);
        PressBar(t.button);
        EXPECT_TRUE(IsWindowVisible(*t.panel));
        EXPECT_EQ(*t.record, SW_SHOW);
    }
}

// The window manager's close and minimise reach a panel as system commands.
TEST_F(ProgramTest, WindowManagerCloseOrMinimiseHidesAPanelForTheBarsNextPress) {
    ASSERT_TRUE(Start());
    for (const ToggleCase& t : kToggles) {
        SCOPED_TRACE(t.name);
        if (*t.record != SW_SHOW) PressBar(t.button);
        ASSERT_TRUE(IsWindowVisible(*t.panel));
        const std::string exitText = GetWindowText(GetDlgItem(*t.panel, kPanelExit));
        for (WPARAM command : {SC_CLOSE, SC_MINIMIZE}) {
            SCOPED_TRACE(command == SC_CLOSE ? "close" : "minimise");
            SendMessage(*t.panel, WM_SYSCOMMAND, command, 0);
            ASSERT_TRUE(IsWindow(*t.panel));
            EXPECT_FALSE(IsWindowVisible(*t.panel));
            EXPECT_EQ(*t.record, SW_HIDE);
            // Its controls are the same ones, with what they held.
            EXPECT_EQ(GetWindowText(GetDlgItem(*t.panel, kPanelExit)), exitText);
            PressBar(t.button);
            EXPECT_TRUE(IsWindowVisible(*t.panel));
            EXPECT_EQ(*t.record, SW_SHOW);
        }
    }
    // DATA's fields keep what was typed.
    Type(kDataBody1, "123");
    SendMessage(Ui.Windows.hDataDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    PressBar(kBarData);
    EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, kDataBody1)), "123");
}

TEST_F(ProgramTest, PanelMinimisedWithTheHostComesBackWithTheHost) {
    ASSERT_TRUE(Start());
    ShowWindow(Ui.Windows.hRenderHost, SW_MINIMIZE);
    ASSERT_TRUE(st::PumpUntil([] { return IsIconic(Ui.Windows.hRenderHost); }));
    EXPECT_FALSE(IsWindowVisible(Ui.Windows.hDataDlg));
    // The window manager's minimise of the panel itself on the way.
    SendMessage(Ui.Windows.hDataDlg, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(Ui.Bar.DataDlgShown, SW_SHOW);
    ShowWindow(Ui.Windows.hRenderHost, SW_RESTORE);
    EXPECT_TRUE(
        st::PumpUntil([] { return IsWindowVisible(Ui.Windows.hDataDlg) && IsWindowVisible(Ui.Windows.hMainBar); }));
    EXPECT_EQ(Ui.Bar.DataDlgShown, SW_SHOW);
}

TEST_F(ProgramTest, LookToButtonsAimTheCameraAndSayWhere) {
    ASSERT_TRUE(Start());
    {
        SimulationAccess sim;
        sim->X[1] = 5.5L;
        sim->Y[1] = -6;
        sim->Z[1] = 7;
        sim->X[2] = -1e11L;
        sim->Y[2] = 2e11L;
        sim->Z[2] = 0.25L;
    }
    const struct {
        int button;
        int lookTo;
        const char* label;
        double x, y, z;
    } cases[] = {
        {kBarLookBody1, 1, "LOOK TO OBJECT : 1", 5.5, -6, 7},
        {kBarLookBody2, 2, "LOOK TO OBJECT : 2", -1e11, 2e11, 0.25},
        {kBarLookOrigin, 0, "LOOK TO (0,0,0)", 0, 0, 0},
        {kBarLookBody2, 2, "LOOK TO OBJECT : 2", -1e11, 2e11, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PressBar(c.button);
        EXPECT_EQ(View.Camera.LookTo, c.lookTo);
        EXPECT_EQ(Label(kBarLookLabel), c.label);
        EXPECT_EQ(View.Camera.LookAtX, c.x);
        EXPECT_EQ(View.Camera.LookAtY, c.y);
        EXPECT_EQ(View.Camera.LookAtZ, c.z);
    }
}

// The colour the view is cleared to, as the GL set-up left it.
int ClearBrightness() {
    GLfloat c[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    return static_cast<int>(255 * (c[0] + c[1] + c[2]) + 0.5f);
}

TEST_F(ProgramTest, ThemeFlipsAndSetsTheViewUpAgain) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(View.Settings.Theme, 0);
    const int dark = ClearBrightness();
    PressBar(kBarTheme);
    EXPECT_EQ(View.Settings.Theme, -1);
    EXPECT_GT(ClearBrightness(), dark + 300);
    PressBar(kBarTheme);
    EXPECT_EQ(View.Settings.Theme, 0);
    EXPECT_EQ(ClearBrightness(), dark);
}

TEST_F(ProgramTest, FullScreenTwiceLeavesTheHostWhereAndAsLargeAsItWas) {
    ASSERT_TRUE(Start());
    // rows: how much shorter than the host the view is.
    const auto expectLayout = [](const RECT& want, int rows) {
        ASSERT_TRUE(st::WaitSettled(Ui.Windows.hRenderHost));
        RECT host;
        GetWindowRect(Ui.Windows.hRenderHost, &host);
        EXPECT_EQ(host.left, want.left);
        EXPECT_EQ(host.top, want.top);
        EXPECT_EQ(host.right, want.right);
        EXPECT_EQ(host.bottom, want.bottom);
        const int width = want.right - want.left, height = want.bottom - want.top;
        EXPECT_EQ(Ui.Layout.RenderWidth, width);
        EXPECT_EQ(Ui.Layout.RenderHeight, height);
        RECT view;
        GetWindowRect(Ui.Windows.hGLWnd, &view);
        EXPECT_EQ(view.right - view.left, width);
        EXPECT_EQ(view.bottom - view.top, height - rows);
        EXPECT_EQ(View.GL.Aspect, double(width) / height);
    };
    const RECT full{0, 0, Ui.Layout.WorkAreaWidth, Ui.Layout.WorkAreaHeight - 1};
    // From the start-up place, and from one the user chose.
    for (const RECT& placed : {RECT{}, RECT{300, 160, 300 + 900, 160 + 420}}) {
        if (placed.right > 0) {
            MoveWindow(Ui.Windows.hRenderHost, placed.left, placed.top, placed.right - placed.left,
                       placed.bottom - placed.top, true);
            ASSERT_TRUE(st::WaitSettled(Ui.Windows.hRenderHost));
        }
        RECT before;
        GetWindowRect(Ui.Windows.hRenderHost, &before);
        SCOPED_TRACE(testing::Message() << "from " << before.left << "," << before.top);
        PressBar(kBarFullScreen);
        EXPECT_EQ(Ui.Layout.FullScreen, -1);
        // The view one pixel shorter than the host's outer height.
        expectLayout(full, 1);
        PressBar(kBarFullScreen);
        EXPECT_EQ(Ui.Layout.FullScreen, 0);
        expectLayout(before, 0);
    }
}

}  // namespace
