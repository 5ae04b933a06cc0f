// The DATA panel on the running program: its controls, the fields taken into
// the state by UPDATE PROJECT DATA, the fields refreshed by Reset and by the
// wheel zoom, Reset during a run, and the density box kept out of the run's
// hold.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "controls/skinned_button.h"
#include "controls/testing.h"
#include "panels/data_panel.h"
#include "panels/panel_state.h"
#include "panels/panels.h"
#include "platform/testing.h"
#include "project/numbers.h"
#include "project/project_file.h"
#include "shell/control_bar.h"
#include "shell/render_window.h"
#include "shell/run.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "simulation/testing.h"
#include "tests/panels/data_support.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

using dp::DataTest;
using dp::Press;
using dp::RealInputTest;
using dp::TextOf;

constexpr const char* kDensityBox = "Density cannot be 0 (zero) ; changed to : 1 kg/m3";

void Type(int id, const std::string& text) { dp::Type(Ui.Windows.hDataDlg, id, text); }
std::string Field(int id) { return TextOf(Ui.Windows.hDataDlg, id); }

POINT ClientOrigin(HWND panel) {
    POINT p{0, 0};
    ClientToScreen(panel, &p);
    return p;
}

TEST_F(DataTest, ControlsStandWhereTheyAreMadeWithTheirLooksAndTexts) {
    EXPECT_EQ(GetWindowText(Ui.Windows.hDataDlg), "DATA dialog");
    const POINT origin = ClientOrigin(Ui.Windows.hDataDlg);
    enum Kind { Background, IconButton, TextButton, Exit, Field };
    const struct {
        int id;
        Kind kind;
        const char* text;
        int x, y, w, h;
        COLORREF face;
        const char* tip;
    } controls[] = {
        {600, Background, "", 0, 0, 1024, 100, 0, nullptr},
        {kDataLoad, IconButton, "Load", 10, 10, 32, 32, RGB(200, 220, 220), "Load Project"},
        {kDataSave, IconButton, "Save", 50, 10, 32, 32, RGB(200, 220, 200), "Save Project"},
        {kDataReset, IconButton, "Reset", 29, 50, 32, 32, RGB(200, 220, 200), "Reset Project"},
        {kDataUpdate, TextButton, "UPDATE PROJECT DATA", 115, 68, 220, 18, RGB(0, 0, 0), "Update"},
        {kDataDt, Field, "1", 115, 45, 100, 20, 0, nullptr},
        {kDataViewer, Field, "1", 235, 45, 100, 20, 0, nullptr},
        {kDataBody1 + 0, Field, "0", 400, 45, 70, 20, 0, nullptr},
        {kDataBody1 + 3, Field, "0", 610, 45, 70, 20, 0, nullptr},
        {kDataBody1 + 7, Field, "0", 890, 45, 70, 20, 0, nullptr},
        {kDataBody2 + 0, Field, "0", 400, 65, 70, 20, 0, nullptr},
        {kDataBody2 + 5, Field, "0", 750, 65, 70, 20, 0, nullptr},
        {kDataBody2 + 7, Field, "0", 890, 65, 70, 20, 0, nullptr},
        {kDataExit, Exit, "EXIT", 982, 10, 31, 31, RGB(200, 200, 200), "Hide DATA Dialog"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        HWND h = GetDlgItem(Ui.Windows.hDataDlg, c.id);
        ASSERT_TRUE(IsWindow(h));
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_EQ(r.left - origin.x, c.x);
        EXPECT_EQ(r.top - origin.y, c.y);
        EXPECT_EQ(r.right - r.left, c.w);
        EXPECT_EQ(r.bottom - r.top, c.h);
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_TRUE(IsWindowEnabled(h));
        if (c.tip) {
            EXPECT_EQ(TooltipToolText(Ui.Windows.hTooltip, h), c.tip);
        }
        const SkinnedButton* b = SkinnedButtonRecord(h);
        if (c.kind == Background || c.kind == Field) {
            EXPECT_EQ(b, nullptr);
            if (c.kind == Field) {
                EXPECT_EQ(GetWindowText(h), c.text);
            }
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(GetWindowText(h), c.text);
        EXPECT_EQ(b->face, c.face);
        if (c.kind == TextButton)
            prog::ExpectTextButtonLook(*b);
        else
            prog::ExpectIconButtonLook(*b);
    }
    // Every body field exists, in its column, with its start text.
    for (int first : {kDataBody1, kDataBody2})
        for (int k = 0; k < kDataFieldsPerBody; ++k) {
            HWND h = GetDlgItem(Ui.Windows.hDataDlg, first + k);
            ASSERT_TRUE(IsWindow(h)) << first + k;
            RECT r;
            GetWindowRect(h, &r);
            EXPECT_EQ(r.left - origin.x, 400 + 70 * k) << first + k;
            EXPECT_EQ(GetWindowText(h), "0");
        }
    // The wheel zoom refreshes this panel's settings.
    EXPECT_EQ(View.AfterZoomHook, &ShowDataSettings);
}

TEST_F(DataTest, UpdateTakesTheFieldsIntoTheStateAndRestartsTheTrails) {
    const struct {
        const char* viewer;
        double distance;
    } viewers[] = {{"0 m", 0}, {"4.5e11", 4.5e11}, {"   12", 12}, {"&H1F", 31}, {"1.5e3 m", 1500}, {"-3", -3}};
    for (const auto& v : viewers) {
        SCOPED_TRACE(std::string("339: '") + v.viewer + "'");
        Type(kDataViewer, v.viewer);
        Type(kDataDt, "60");
        Type(kDataBody1 + 0, "1.5e11");
        Type(kDataBody1 + 4, "-2.5");
        Type(kDataBody1 + 6, "2e30");
        Type(kDataBody1 + 7, "1000");
        Type(kDataBody2 + 2, "7");
        Type(kDataBody2 + 7, "2");
        View.Camera.ViewerDistance = 99;
        View.Camera.LookAtX = View.Camera.LookAtY = View.Camera.LookAtZ = 5;
        script.records.clear();
        Press(Ui.Windows.hDataDlg, kDataUpdate);
        EXPECT_EQ(View.Camera.ViewerDistance, v.distance);
        {
            SimulationAccess sim;
            EXPECT_EQ(sim->dt, 60);
            EXPECT_EQ(sim->X[1], 1.5e11L);
            EXPECT_EQ(sim->VY[1], -2.5L);
            EXPECT_EQ(sim->M[1], 2e30L);
            EXPECT_EQ(sim->RO[1], 1000);
            EXPECT_EQ(sim->Z[2], 7);
            EXPECT_EQ(sim->M[2], 0);
            EXPECT_EQ(sim->RO[2], 2);
        }
        // The radius follows the mass and density just taken.
        EXPECT_NEAR(View.Looks.Radius[1], 7.8159e8, 1e5);
        EXPECT_EQ(View.Looks.Radius[2], 0);
        EXPECT_EQ(View.Camera.LookAtX, 0);
        EXPECT_EQ(View.Camera.LookAtY, 0);
        EXPECT_EQ(View.Camera.LookAtZ, 0);
        // The trails start again at the new positions.
        EXPECT_EQ(View.Trails.TrailX1.At(0), 1.5e11);
        EXPECT_EQ(View.Trails.TrailZ2.At(0), 7);
        EXPECT_EQ(View.Trails.TrailX1.At(1), 0);
        // The fields keep what was typed; no box for non-zero densities.
        EXPECT_EQ(Field(kDataBody1), "1.5e11");
        EXPECT_EQ(Field(kDataViewer), v.viewer);
        EXPECT_TRUE(script.records.empty());
        // The initial copy is not touched.
        EXPECT_EQ(SimulationAccess()->X0[1], 0);
    }
}

TEST_F(DataTest, DensityOfZeroTypedBecomesOneWithOneBoxPerBody) {
    const struct {
        const char* ro1;
        const char* ro2;
        int boxes;
    } cases[] = {{"0", "0", 2}, {"0", "5", 1}, {"5", "0 kg/m3", 1}, {"5", "5", 0}, {"-0", "1e-5000", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ro1) + " / " + c.ro2);
        Type(kDataBody1 + 7, c.ro1);
        Type(kDataBody2 + 7, c.ro2);
        script.records.clear();
        Press(Ui.Windows.hDataDlg, kDataUpdate);
        ASSERT_EQ(static_cast<int>(script.records.size()), c.boxes);
        for (const ModalRecord& r : script.records) {
            EXPECT_EQ(r.text, kDensityBox);
            EXPECT_EQ(r.caption, "Zorvant");
            EXPECT_EQ(r.flags, MB_OK | MB_ICONHAND);
        }
        {
            SimulationAccess sim;
            EXPECT_NE(sim->RO[1], 0);
            EXPECT_NE(sim->RO[2], 0);
        }
        // The fields keep showing what was typed.
        EXPECT_EQ(Field(kDataBody1 + 7), c.ro1);
        EXPECT_EQ(Field(kDataBody2 + 7), c.ro2);
    }
}

TEST_F(DataTest, ResetBeforeAnyLoadZeroesTheBodiesAndFixesBothDensities) {
    {
        {
            SimulationAccess sim;
            sim->X[1] = 4;
            sim->VZ[2] = -3;
            sim->M[1] = 10;
            sim->RO[2] = 9;
            sim->dt = 5;
        }
    }
    View.Camera.ViewerDistance = 250;
    Press(Ui.Windows.hDataDlg, kDataReset);
    EXPECT_EQ(script.BoxTexts(), (std::vector<std::string>{kDensityBox, kDensityBox}));
    for (int b = 1; b <= 2; ++b) {
        SCOPED_TRACE(b);
        {
            SimulationAccess sim;
            EXPECT_EQ(sim->X[b], 0);
            EXPECT_EQ(sim->VZ[b], 0);
            EXPECT_EQ(sim->M[b], 0);
            EXPECT_EQ(sim->RO[b], 1);
        }
        const int first = b == 1 ? kDataBody1 : kDataBody2;
        for (int k = 0; k < kDataFieldsPerBody; ++k)
            EXPECT_EQ(Field(first + k), "0.000000e0") << first + k;  // the density as it was before the fix
    }
    // dt and the distance are not reset, only shown.
    EXPECT_EQ(SimulationAccess()->dt, 5);
    EXPECT_EQ(Field(kDataDt), "5.000e0");
    EXPECT_EQ(Field(kDataViewer), "2.500e2");
}

TEST_F(DataTest, WheelZoomRefreshesTheSettingFields) {
    Type(kDataViewer, "100");
    Type(kDataBody1 + 7, "1");
    Type(kDataBody2 + 7, "1");
    Press(Ui.Windows.hDataDlg, kDataUpdate);
    ASSERT_EQ(View.Camera.ViewerDistance, 100);
    const struct {
        int delta;
        const char* shown;
    } steps[] = {{-120, "1.200e2"}, {-120, "1.440e2"}, {120, "1.200e2"}, {240, "1.000e2"}};
    for (const auto& s : steps) {
        SendMessage(Ui.Windows.hGLWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<unsigned>(s.delta)), 0);
        EXPECT_EQ(Field(kDataViewer), s.shown) << s.delta;
        EXPECT_EQ(Field(kDataDt), "1.000e0");
    }
}

TEST_F(DataTest, ExitHidesThePanelButLeavesTheBarsRecord) {
    ASSERT_TRUE(IsWindowVisible(Ui.Windows.hDataDlg));
    Press(Ui.Windows.hDataDlg, kDataExit);
    EXPECT_FALSE(IsWindowVisible(Ui.Windows.hDataDlg));
    EXPECT_EQ(Ui.Bar.DataDlgShown, SW_SHOW);
    // The frame tick still refreshes the hidden fields, by the record.
    SimulationAccess()->X[1] = 2.5;
    SendMessage(Ui.Windows.hGLWnd, WM_TIMER, kFrameTimerId, 0);
    EXPECT_EQ(Field(kDataBody1), "2.500000e0");
}

// Two bodies 2e7 m apart on the x axis, as a project file; body 2's
// density is 0.
std::string TwoBodyProject(const std::string& mass, const std::string& speed) {
    return dp::Lines({"\"PROJECT NAME\",\"\"",
                      "\"dt\",1",
                      "\"VIEWER POS\",100000000",
                      "\"OBJECT \",1",
                      "\"X POS\",-10000000",
                      "\"Y POS\",0",
                      "\"Z POS\",0",
                      "\"X VELOCITY\",0",
                      "\"Y VELOCITY\"," + speed,
                      "\"Z VELOCITY\",0",
                      "\"MASS\"," + mass,
                      "\"DENSITY\",5000",
                      "\"OBJECT \",2",
                      "\"X POS\",10000000",
                      "\"Y POS\",0",
                      "\"Z POS\",0",
                      "\"X VELOCITY\",0",
                      "\"Y VELOCITY\",-" + speed,
                      "\"Z VELOCITY\",0",
                      "\"MASS\"," + mass,
                      "\"DENSITY\",0"});
}
std::string OrbitProject() { return TwoBodyProject("1E+24", "100"); }
// Bodies of 1 kg at rest: in a test's time they do not move to 7 digits.
std::string RestProject() { return TwoBodyProject("1", "0"); }

long double Read(const std::vector<long double>& v, int b) {
    SimulationAccess access;
    return v[static_cast<std::size_t>(b)];
}

long double Clock() {
    SimulationAccess access;
    return access->ElapsedTime;
}

TEST_F(DataTest, ResetDuringARunChangesTheBodiesWhileTheRunGoesOn) {
    const std::string path = Scratch("rest.txt");
    dp::WriteFile(path, RestProject());
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, path);
    // The run starts from other values than the loaded ones.
    Type(kDataBody1 + 0, "-3e7");
    Type(kDataBody2 + 2, "5e6");

    Press(Ui.Windows.hMainBar, kBarStart);
    ASSERT_TRUE(SimulationRunning());
    ASSERT_TRUE(dp::PumpUntil([] { return Clock() > 1000; }));
    const long double elapsed = Clock();
    ASSERT_EQ(Read(SimulationAccess()->X, 1), -3e7L);

    const double head = View.Trails.TrailX1.At(0);
    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataReset);
    // The trails are the frame ticks' to follow: the next one takes the
    // bodies where the reset put them.
    EXPECT_EQ(View.Trails.TrailX1.At(0), head);
    // The fields show the initial copy at once (body 2's density 0 as it
    // came back, with its box) ...
    EXPECT_EQ(Field(kDataBody1 + 0), "-1.000000e7");
    EXPECT_EQ(Field(kDataBody2 + 2), "0.000000e0");
    EXPECT_EQ(Field(kDataBody2 + 7), "0.000000e0");
    EXPECT_EQ(script.BoxTexts(), std::vector<std::string>{kDensityBox});
    // ... the run goes on from there, with the clock not reset ...
    EXPECT_TRUE(SimulationRunning());
    EXPECT_GE(Clock(), elapsed);
    EXPECT_TRUE(dp::PumpUntil([&] { return Clock() > elapsed + 1000; }));
    {
        SimulationAccess sim;
        EXPECT_EQ(Read(sim->RO, 2), 1);
        EXPECT_EQ(Read(sim->RO0, 2), 0);
    }
    // ... and the steps after the reset kept it.
    Press(Ui.Windows.hMainBar, kBarStop);
    EXPECT_FALSE(SimulationRunning());
    {
        SimulationAccess sim;
        EXPECT_NEAR(static_cast<double>(sim->X[1]), -1e7, 1);
        EXPECT_NEAR(static_cast<double>(sim->Z[2]), 0, 1);
    }
}

// Outside a run, Reset draws the bodies where the record now has them: the
// trails start afresh there (a trail of the bodies' moved places would lead
// nowhere), the camera follows the body it looks at, and the spheres take
// the sizes of the masses and densities they are back to.
TEST_F(DataTest, ResetOutsideARunDrawsTheBodiesWhereTheyAreBackTo) {
    const std::string path = Scratch("orbit.txt");
    dp::WriteFile(path, OrbitProject());
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, path);
    const double radius1 = View.Looks.Radius[1];
    for (int lookTo : {0, 1, 2}) {
        SCOPED_TRACE(lookTo);
        // Moved, made heavier and sampled as a run's ticks would.
        Type(kDataBody1 + 0, "-2e7");
        Type(kDataBody2 + 1, "5e10");
        Type(kDataBody1 + 6, "8e24");
        Press(Ui.Windows.hDataDlg, kDataUpdate);
        ASSERT_EQ(View.Trails.TrailY2.At(0), 5e10);
        ASSERT_NE(View.Looks.Radius[1], radius1);
        for (int i = 0; i < 3; ++i) RecordTrails();
        View.Camera.LookTo = lookTo;

        script.records.clear();
        Press(Ui.Windows.hDataDlg, kDataReset);
        EXPECT_EQ(script.BoxTexts(), std::vector<std::string>{kDensityBox});  // body 2's density 0
        EXPECT_EQ(Field(kDataBody2 + 1), "0.000000e0");
        EXPECT_EQ(View.Trails.TrailX1.At(0), -1e7);
        EXPECT_EQ(View.Trails.TrailX2.At(0), 1e7);
        EXPECT_EQ(View.Trails.TrailY2.At(0), 0);
        EXPECT_EQ(View.Trails.TrailX1.At(1), 0) << "the trail of the moved bodies is still drawn";
        EXPECT_EQ(View.Looks.Radius[1], radius1);
        EXPECT_TRUE(std::isfinite(View.Looks.Radius[2])) << "the radius was taken before the density became 1";
        const double lookX[] = {0, -1e7, 1e7};
        EXPECT_EQ(View.Camera.LookAtX, lookX[lookTo]);
        EXPECT_EQ(View.Camera.LookAtY, 0);
    }
}

TEST_F(DataTest, DensityBoxDuringARunIsShownWhileTheRunSteps) {
    const std::string path = Scratch("orbit.txt");
    dp::WriteFile(path, OrbitProject());
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    Press(Ui.Windows.hMainBar, kBarStart);
    ASSERT_TRUE(SimulationRunning());

    // Inside the box, the run must keep stepping: the fields were read in
    // one hold, and the box comes after it.
    bool stepped = false;
    script.onBox = [&](const ModalRecord&) {
        const long double before = Clock();
        for (int i = 0; i < 200 && !stepped; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stepped = Clock() > before;
        }
    };
    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataReset);  // body 2's density comes back as 0
    ASSERT_EQ(script.BoxTexts(), std::vector<std::string>{kDensityBox});
    EXPECT_TRUE(stepped);
    Press(Ui.Windows.hMainBar, kBarStop);
}

TEST_F(DataTest, FrameTicksOfARunShowTheRunningBodies) {
    const std::string path = Scratch("orbit.txt");
    dp::WriteFile(path, OrbitProject());
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    Press(Ui.Windows.hMainBar, kBarStart);
    ASSERT_TRUE(SimulationRunning());
    SendMessage(Ui.Windows.hGLWnd, WM_TIMER, kFrameTimerId, 0);
    Press(Ui.Windows.hMainBar, kBarStop);
    // After STOP the record holds the last step; the fields showed an
    // earlier moment of the same run, so only what has not changed matches.
    EXPECT_NE(Field(kDataBody1 + 1), "0.000000e0");
    EXPECT_EQ(Field(kDataBody1 + 6), "1.000000e24");
    EXPECT_EQ(Field(kDataBody2 + 7), "1.000000e0");
    // One more tick, now idle, shows the record to seven digits.
    SendMessage(Ui.Windows.hGLWnd, WM_TIMER, kFrameTimerId, 0);
    const double y = static_cast<double>(SimulationAccess()->Y[1]);
    EXPECT_NEAR(static_cast<double>(ReadNumber(Field(kDataBody1 + 1))), y, std::fabs(y) * 1e-6);
}

// ---- fields that are not numbers

// What the state holds, to compare "nothing changed".
struct Snapshot {
    long double dt;
    double viewer;
    long double body[3][8];
    long double elapsed;
};

Snapshot Snap() {
    SimulationAccess access;
    Snapshot s{access->dt, View.Camera.ViewerDistance, {}, access->ElapsedTime};
    for (int b = 1; b <= 2; ++b) {
        const long double v[8] = {access->X[b],  access->Y[b],  access->Z[b], access->VX[b],
                                  access->VY[b], access->VZ[b], access->M[b], access->RO[b]};
        for (int k = 0; k < 8; ++k) s.body[b][k] = v[k];
    }
    return s;
}

// Bit for bit: the ten bytes of an x87 value.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

void ExpectSameState(const Snapshot& got, const Snapshot& want) {
    EXPECT_TRUE(SameBits(got.dt, want.dt)) << "dt";
    EXPECT_EQ(got.viewer, want.viewer);
    EXPECT_TRUE(SameBits(got.elapsed, want.elapsed)) << "clock";
    for (int b = 1; b <= 2; ++b)
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(SameBits(got.body[b][k], want.body[b][k]))
                << "body " << b << " value " << k << ": " << static_cast<double>(got.body[b][k]) << " want "
                << static_cast<double>(want.body[b][k]);
}

bool Marked(int id) { return IsEditBoxMarked(GetDlgItem(Ui.Windows.hDataDlg, id)); }
std::string Tip(int id) { return TooltipToolText(Ui.Windows.hTooltip, GetDlgItem(Ui.Windows.hDataDlg, id)); }

TEST_F(DataTest, FieldsThatAreNotNumbersAreMarkedAndEveryCommandReadingThemRefuses) {
    // Good values everywhere, so that only the bad fields stand out.
    Type(kDataBody1 + 6, "1e24");
    Type(kDataBody1 + 7, "1");
    Type(kDataBody2 + 0, "1e7");
    Type(kDataBody2 + 6, "1e24");
    Type(kDataBody2 + 7, "1");
    const struct {
        int id;
        const char* text;
    } bad[] = {{kDataBody2 + 6, "5,97e24"}, {kDataDt, "abc"}, {kDataViewer, ""}, {kDataBody1 + 3, "-"}};
    const std::string lines =
        "\ndt (s): \"abc\" is not a number"
        "\nViewer Distance (m): \"\" is not a number"
        "\nOBJECT 1 VX (m/s): \"-\" is not a number"
        "\nOBJECT 2 m (kg): \"5,97e24\" is not a number (it would be read as 5: a comma ends a number)";
    const struct {
        const char* name;
        HWND* panel;
        int button;
        std::string box;
    } commands[] = {
        {"START", &Ui.Windows.hMainBar, kBarStart, "START: nothing was started." + lines},
        {"UPDATE PROJECT DATA", &Ui.Windows.hDataDlg, kDataUpdate, "UPDATE PROJECT DATA: nothing was changed." + lines},
        {"Save", &Ui.Windows.hDataDlg, kDataSave, "Save: nothing was saved." + lines},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        for (const auto& b : bad) Type(b.id, b.text);
        {
            SimulationAccess access;
            access->X[1] = 3;
            access->M[2] = 4;
            access->dt = 5;
        }
        View.Camera.ViewerDistance = 6;
        View.Camera.LookAtX = 7;
        const Snapshot before = Snap();
        script.records.clear();
        Press(*c.panel, c.button);
        // One box naming every such field, in the panel's reading order;
        // no density box, no dialog, no run.
        ASSERT_EQ(script.records.size(), 1u);
        EXPECT_EQ(script.records[0].kind, ModalRecord::Box);
        EXPECT_EQ(script.records[0].text, c.box);
        EXPECT_EQ(script.records[0].caption, "ZORVANT");
        EXPECT_EQ(script.records[0].flags, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_FALSE(SimulationRunning());
        ExpectSameState(Snap(), before);
        EXPECT_EQ(View.Camera.LookAtX, 7);
        EXPECT_EQ(Panels.Project.ProjectFileName, "");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Ui.Windows.hMainBar, kBarStart)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Ui.Windows.hDataDlg, kDataBody1)));
        // The bad fields are marked and keep their text; the others are not.
        for (const auto& b : bad) {
            EXPECT_TRUE(Marked(b.id)) << b.id;
            EXPECT_EQ(Field(b.id), b.text);
        }
        EXPECT_EQ(Tip(kDataDt), "not a number");
        EXPECT_EQ(Tip(kDataBody2 + 6), "not a number (it would be read as 5: a comma ends a number)");
        EXPECT_FALSE(Marked(kDataBody1 + 0));
        EXPECT_EQ(Tip(kDataBody1 + 0), "");
    }

    // Put right, the same commands work and the marks go.
    Type(kDataDt, "1.5e0 s");  // text after a number is the reading rule's
    Type(kDataViewer, "1e8");
    Type(kDataBody1 + 3, "0");
    Type(kDataBody2 + 6, "5.97e24");
    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataUpdate);
    EXPECT_TRUE(script.records.empty()) << script.records[0].text;
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->dt, 1.5L);
        EXPECT_EQ(sim->M[2], 5.97e24L);
    }
    for (const auto& b : bad) {
        EXPECT_FALSE(Marked(b.id)) << b.id;
        EXPECT_EQ(Tip(b.id), "") << b.id;
    }
    Press(Ui.Windows.hMainBar, kBarStart);
    EXPECT_TRUE(SimulationRunning());
    Press(Ui.Windows.hMainBar, kBarStop);
}

// Gives the field the keyboard focus; asked again until the window manager
// has made its panel the active window (start-up may still be activating
// another one).
bool FocusOn(HWND field) {
    return dp::PumpUntil([&] {
        if (GetFocus() != field) SetFocus(field);
        return GetFocus() == field;
    });
}

TEST_F(DataTest, AFieldIsMarkedAsItLosesTheFocusAndClearedWhenWrittenAgain) {
    HWND dt = GetDlgItem(Ui.Windows.hDataDlg, kDataDt), mass = GetDlgItem(Ui.Windows.hDataDlg, kDataBody1 + 6);
    ASSERT_TRUE(FocusOn(dt));
    Type(kDataDt, "abc");
    EXPECT_FALSE(Marked(kDataDt)) << "marked before the user left it";
    ASSERT_TRUE(FocusOn(mass));
    EXPECT_TRUE(Marked(kDataDt));
    EXPECT_EQ(Tip(kDataDt), "not a number");
    // Still not a number, still marked; now a number, cleared.
    Type(kDataBody1 + 6, "1,5");
    ASSERT_TRUE(FocusOn(dt));
    EXPECT_TRUE(Marked(kDataBody1 + 6));
    Type(kDataDt, "2");
    ASSERT_TRUE(FocusOn(mass));
    EXPECT_FALSE(Marked(kDataDt));
    EXPECT_EQ(Tip(kDataDt), "");
    // The program's own writing clears a mark: Reset shows the state.
    Press(Ui.Windows.hDataDlg, kDataReset);
    EXPECT_FALSE(Marked(kDataBody1 + 6));
    EXPECT_EQ(Field(kDataBody1 + 6), "0.000000e0");
    EXPECT_TRUE(script.BoxTexts().size() == 2u);  // the two density boxes of Reset
}

TEST_F(RealInputTest, TabAndShiftTabWalkTheFieldsInReadingOrderAndMarkWhatIsLeftWrong) {
    ASSERT_TRUE(dp::WaitSettled(Ui.Windows.hDataDlg));
    ASSERT_TRUE(FocusOn(GetDlgItem(Ui.Windows.hDataDlg, kDataDt)));
    // The fields in reading order, then the panel's buttons as they were
    // made (EXIT last of all), and round again.
    std::vector<int> want = {kDataViewer};
    for (int first : {kDataBody1, kDataBody2})
        for (int k = 0; k < kDataFieldsPerBody; ++k) want.push_back(first + k);
    const std::vector<int> buttons = {kDataExit, kDataLoad, kDataSave, kDataReset, kDataUpdate};
    want.insert(want.end(), buttons.begin(), buttons.end());
    want.push_back(kDataDt);
    auto focused = [] { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; };
    for (int id : want) {
        ASSERT_TRUE(dp::XDo("key Tab"));
        ASSERT_TRUE(dp::PumpUntil([&] { return focused() == id; })) << "want " << id << ", focus on " << focused();
    }
    // Shift+Tab walks the same way back, over the buttons to the last field.
    for (auto id = buttons.rbegin(); id != buttons.rend(); ++id) {
        ASSERT_TRUE(dp::XDo("key shift+Tab"));
        ASSERT_TRUE(dp::PumpUntil([&] { return focused() == *id; })) << "want " << *id << ", focus on " << focused();
    }
    ASSERT_TRUE(dp::XDo("key shift+Tab"));
    ASSERT_TRUE(dp::PumpUntil([&] { return focused() == kDataBody2 + 7; })) << focused();
    // Typed over (Tab selects the text) and left with Tab: marked.
    ASSERT_TRUE(dp::XDo("type --delay 25 5,5"));
    ASSERT_TRUE(dp::PumpUntil([] { return Field(kDataBody2 + 7) == "5,5"; })) << Field(kDataBody2 + 7);
    ASSERT_TRUE(dp::XDo("key Tab"));
    ASSERT_TRUE(dp::PumpUntil([&] { return focused() == kDataExit; }));
    EXPECT_TRUE(Marked(kDataBody2 + 7));
    EXPECT_FALSE(Marked(kDataDt));
}

// ---- a pause keeps the state

// A project whose start values have their digits: a clock step of .3 s
// that sums with rounding, and bodies that pull each other into an orbit.
std::string PauseProject() {
    return dp::Lines({"\"PROJECT NAME\",\"\"", "\"dt\",.3",           "\"VIEWER POS\",100000000",
                      "\"OBJECT \",1",         "\"X POS\",-10000000", "\"Y POS\",1234.567",
                      "\"Z POS\",0",           "\"X VELOCITY\",.1",   "\"Y VELOCITY\",93.75",
                      "\"Z VELOCITY\",1.5",    "\"MASS\",1.3E+24",    "\"DENSITY\",5000",
                      "\"OBJECT \",2",         "\"X POS\",10000000",  "\"Y POS\",0",
                      "\"Z POS\",-3.25",       "\"X VELOCITY\",0",    "\"Y VELOCITY\",-100",
                      "\"Z VELOCITY\",0",      "\"MASS\",1E+24",      "\"DENSITY\",3000"});
}

// The run without pauses: the same steps from the project's start.
SimLocals Replay(const ProjectValues& p, long long steps) {
    SimLocals s;
    const ProjectBody &a = p.Body[1], &b = p.Body[2];
    s.X1 = a.X, s.Y1 = a.Y, s.Z1 = a.Z, s.VX1 = a.VX, s.VY1 = a.VY, s.VZ1 = a.VZ;
    s.X2 = b.X, s.Y2 = b.Y, s.Z2 = b.Z, s.VX2 = b.VX, s.VY2 = b.VY, s.VZ2 = b.VZ;
    const ForceCoefficients k = ComputeForceCoefficients(a.M, b.M);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.dt = p.dt;
    PrepareFloatingPoint();
    for (long long i = 0; i < steps; ++i) EXPECT_TRUE(SimulationStep(s));
    return s;
}

TEST_F(DataTest, ARunPausedAHundredTimesEndsBitForBitAsOneWithoutPauses) {
    const std::string path = Scratch("pause.txt");
    dp::WriteFile(path, PauseProject());
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, path);
    ASSERT_EQ(SimulationAccess()->ElapsedTime, 0);
    for (int i = 0; i < 4; ++i) Press(Ui.Windows.hMainBar, kBarFps);  // 20 frames a second, so ticks write the fields
    ASSERT_EQ(Ui.Choices.FpsIndex, 5);
    script.records.clear();

    for (int pause = 0; pause < 100; ++pause) {
        const long double before = Clock();
        Press(Ui.Windows.hMainBar, kBarStart);
        ASSERT_TRUE(SimulationRunning()) << "pause " << pause;
        ASSERT_TRUE(dp::PumpUntil([&] { return Clock() > before + 3000; })) << "pause " << pause;
        // Now and then a frame tick in the middle of the run, too.
        if (pause % 3 == 0) SendMessage(Ui.Windows.hGLWnd, WM_TIMER, kFrameTimerId, 0);
        Press(Ui.Windows.hMainBar, kBarStop);
        ASSERT_FALSE(SimulationRunning());
    }
    EXPECT_TRUE(script.records.empty());

    const ProjectValues project = ReadProjectBytes(PauseProject());
    const long long steps = std::llround(static_cast<double>(SimulationAccess()->ElapsedTime / project.dt));
    ASSERT_GT(steps, 100 * 10000);
    const SimLocals s = Replay(project, steps);
    const Snapshot got = Snap();
    const long double want1[6] = {s.X1, s.Y1, s.Z1, s.VX1, s.VY1, s.VZ1};
    const long double want2[6] = {s.X2, s.Y2, s.Z2, s.VX2, s.VY2, s.VZ2};
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(SameBits(got.body[1][k], want1[k])) << "body 1 value " << k << " after " << steps << " steps";
        EXPECT_TRUE(SameBits(got.body[2][k], want2[k])) << "body 2 value " << k << " after " << steps << " steps";
    }
    EXPECT_TRUE(SameBits(got.elapsed, s.ElapsedTime)) << "the clock";
    EXPECT_TRUE(SameBits(got.dt, project.dt));
    // STOP showed where the run ended.
    EXPECT_EQ(Field(kDataBody1 + 1), RenderMasked(got.body[1][1], "0.000000e-##"));
}

TEST_F(DataTest, AfterARunStartUpdateAndSaveKeepTheStateAndAnEditedFieldApplies) {
    const std::string path = Scratch("pause.txt");
    dp::WriteFile(path, PauseProject());
    script.paths.push_back(path);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    Press(Ui.Windows.hMainBar, kBarStart);
    ASSERT_TRUE(dp::PumpUntil([] { return Clock() > 3000; }));
    Press(Ui.Windows.hMainBar, kBarStop);
    const Snapshot stopped = Snap();
    // Seven digits are shown, the state has all of its own.
    ASSERT_NE(ReadNumber(Field(kDataBody1 + 0)), stopped.body[1][0]);

    script.records.clear();
    Press(Ui.Windows.hDataDlg, kDataUpdate);
    ExpectSameState(Snap(), stopped);

    // Save writes what the fields show, byte for byte as it always has, and
    // leaves the state as it was.
    const std::string saved = Scratch("saved.TXT");
    script.paths = {saved};
    Press(Ui.Windows.hDataDlg, kDataSave);
    ASSERT_EQ(script.BoxTexts(), std::vector<std::string>{"PROJECT SAVED OK"});
    ProjectValues shown;
    shown.dt = ReadNumber(Field(kDataDt));
    shown.ViewerDistance = static_cast<double>(ReadNumber(Field(kDataViewer)));
    for (int b = 1; b <= 2; ++b) {
        ProjectBody& p = shown.Body[static_cast<std::size_t>(b)];
        long double* v[8] = {&p.X, &p.Y, &p.Z, &p.VX, &p.VY, &p.VZ, &p.M, &p.RO};
        for (int k = 0; k < 8; ++k) *v[k] = ReadNumber(Field((b == 1 ? kDataBody1 : kDataBody2) + k));
    }
    EXPECT_EQ(dp::ReadFile(saved), WriteProjectBytes(shown));
    ExpectSameState(Snap(), stopped);

    // START takes the fields (no thread is made here, so nothing steps
    // on): an impulse given while stopped is replaced by its field's value,
    // an edited field applies, and everything else is kept bit for bit.
    {
        SimulationAccess access;
        access->VX[1] += 1000;
    }
    Type(kDataBody2 + 4, "123.5");
    FailNextThreadStartForTesting();
    Press(Ui.Windows.hMainBar, kBarStart);
    Snapshot want = stopped;
    want.body[2][4] = 123.5;
    ExpectSameState(Snap(), want);
    Press(Ui.Windows.hMainBar, kBarStop);
}

}  // namespace
