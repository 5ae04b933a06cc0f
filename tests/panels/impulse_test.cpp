// The IMPULSE panel on the running program: what a press adds to the struck
// body, the refusal for a body without mass, presses during a run, and the
// panel's controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "panels/panel_state.h"
#include "panels/tool_panels.h"
#include "platform/testing.h"
#include "simulation/simulation.h"
#include "tests/panels/tool_panel_support.h"
#include "ui/window_state.h"

namespace {

using pt::PanelsTest;
using pt::RealInputTest;

using Vec = std::array<long double, 3>;

Vec Velocity(int body) {
    SimulationAccess access;
    return {access->VX[body], access->VY[body], access->VZ[body]};
}

void SetBody(int body, long double mass, const Vec& v) {
    SimulationAccess access;
    access->M[body] = mass;
    access->VX[body] = v[0];
    access->VY[body] = v[1];
    access->VZ[body] = v[2];
    access->X[body] = 100.0L * body;
    access->Y[body] = -3;
    access->Z[body] = 0.5;
}

void TypeObject(const std::array<const char*, 4>& texts) {
    const int fields[] = {kImpulseVX, kImpulseVY, kImpulseVZ, kImpulseMassField};
    for (int i = 0; i < 4; ++i) pt::Type(Ui.Windows.hImpulseDlg, fields[i], texts[i]);
}

std::string Show(const Vec& v) {
    // 21 significant digits tell any two 80-bit long doubles apart, so a failure in the last bit
    // still prints as two different numbers.
    char text[160];
    std::snprintf(text, sizeof text, "(%.21Lg, %.21Lg, %.21Lg)", v[0], v[1], v[2]);
    return text;
}

struct PressCase {
    const char* what;
    int body;
    long double mass;  // the struck body's
    Vec before;
    std::array<const char*, 4> typed;  // VX, VY, VZ, m
    std::array<double, 4> read;        // what the press keeps of them
    Vec afterOne, afterTwo;
};

TEST_F(PanelsTest, ImpulseAddsTheObjectsMomentumToTheStruckBodyOnly) {
    const long double tenth = static_cast<long double>(0.1);  // a typed 0.1 is kept as a double
    ASSERT_NE(tenth, 0.1L);
    const PressCase cases[] = {
        {"1000 kg at rest, 2 kg at 10 m/s",
         1,
         1000,
         {0, 0, 0},
         {"10", "0", "0", "2"},
         {10, 0, 0, 2},
         {0.02L, 0, 0},
         {0.04L, 0, 0}},
        {"all four fields 0", 2, 5, {1.5L, -2, 3}, {"0", "0", "0", "0"}, {0, 0, 0, 0}, {1.5L, -2, 3}, {1.5L, -2, 3}},
        {"negative components reverse the change",
         2,
         4,
         {0, 0, 0},
         {"-10", "4", "-6", "2"},
         {-10, 4, -6, 2},
         {-5, 2, -3},
         {-10, 4, -6}},
        {"a negative mass reverses it too",
         1,
         4,
         {1, 1, 1},
         {"10", "0", "-2", "-2"},
         {10, 0, -2, -2},
         {-4, 1, 2},
         {-9, 1, 3}},
        {"text after a number is not read",
         1,
         2,
         {0, 0, 0},
         {"0 m/s", "3abc", "1.", "4 kg"},
         {0, 3, 1, 4},
         {0, 6, 2},
         {0, 12, 4}},
        {"a mass of 0 makes the whole change 0",
         2,
         2,
         {1, 2, 3},
         {"10", "20", "30", "0 kg"},
         {10, 20, 30, 0},
         {1, 2, 3},
         {1, 2, 3}},
        {"leading blanks and an exponent",
         1,
         100,
         {0, 0, 0},
         {"  2.5e1", "0", "0", "4"},
         {25, 0, 0, 4},
         {1, 0, 0},
         {2, 0, 0}},
        {"typed values are rounded to double before use",
         1,
         1,
         {0, 0, 0},
         {"0.1", "0", "0", "1"},
         {0.1, 0, 0, 1},
         {tenth, 0, 0},
         {2 * tenth, 0, 0}},
    };
    ShowWindow(Ui.Windows.hImpulseDlg, SW_SHOW);
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int other = 3 - c.body;
        SetBody(c.body, c.mass, c.before);
        SetBody(other, 7, {7, 8, 9});
        TypeObject(c.typed);
        const int button = c.body == 1 ? kImpulseToBody1 : kImpulseToBody2;

        pt::Press(Ui.Windows.hImpulseDlg, button);
        EXPECT_EQ(Velocity(c.body), c.afterOne) << Show(Velocity(c.body));
        EXPECT_EQ(Panels.Impulse.ImpulseVX, c.read[0]);
        EXPECT_EQ(Panels.Impulse.ImpulseVY, c.read[1]);
        EXPECT_EQ(Panels.Impulse.ImpulseVZ, c.read[2]);
        EXPECT_EQ(Panels.Impulse.ImpulseMass, c.read[3]);
        pt::Press(Ui.Windows.hImpulseDlg, button);
        EXPECT_EQ(Velocity(c.body), c.afterTwo) << Show(Velocity(c.body));

        // The body keeps its mass and place; the other body is untouched.
        {
            SimulationAccess sim;
            EXPECT_EQ(sim->M[c.body], c.mass);
            EXPECT_EQ(sim->X[c.body], 100.0L * c.body);
            EXPECT_EQ(sim->Y[c.body], -3);
            EXPECT_EQ(sim->Z[c.body], 0.5L);
        }
        EXPECT_EQ(Velocity(other), (Vec{7, 8, 9}));
        EXPECT_EQ(SimulationAccess()->M[other], 7);
        // The fields keep what was typed.
        EXPECT_EQ(pt::TextOf(Ui.Windows.hImpulseDlg, kImpulseMassField), c.typed[3]);
    }
    EXPECT_TRUE(modals.records.empty());
}

TEST_F(PanelsTest, ImpulseWithAFieldThatIsNotANumberIsRefusedNamingEachSuchField) {
    const struct {
        int button;
        std::array<const char*, 4> typed;
        std::string box;
        std::vector<int> marked;
    } cases[] = {
        {kImpulseToBody1,
         {"abc", "3", "1,5", "4"},
         "TO OBJECT 1: no impulse was given.\nIMPACT OBJECT VX (m/s): \"abc\" is not a number"
         "\nIMPACT OBJECT VZ (m/s): \"1,5\" is not a number (it would be read as 1: a comma ends a number)",
         {kImpulseVX, kImpulseVZ}},
        {kImpulseToBody2,
         {"10", "20", "30", "kg"},
         "TO OBJECT 2: no impulse was given.\nIMPACT OBJECT m (kg): \"kg\" is not a number",
         {kImpulseMassField}},
        {kImpulseToBody2,
         {"", "0", "0", "1"},
         "TO OBJECT 2: no impulse was given.\nIMPACT OBJECT VX (m/s): \"\" is not a number",
         {kImpulseVX}},
    };
    ShowWindow(Ui.Windows.hImpulseDlg, SW_SHOW);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        SetBody(1, 5, {1, 2, 3});
        SetBody(2, 5, {4, 5, 6});
        Panels.Impulse.ImpulseVX = Panels.Impulse.ImpulseVY = Panels.Impulse.ImpulseVZ = Panels.Impulse.ImpulseMass =
            99;
        TypeObject(c.typed);
        modals.records.clear();
        pt::Press(Ui.Windows.hImpulseDlg, c.button);
        ASSERT_EQ(modals.records.size(), 1u);
        EXPECT_EQ(modals.records[0].text, c.box);
        EXPECT_EQ(modals.records[0].caption, "ZORVANT");
        EXPECT_EQ(modals.records[0].flags, MB_OK | MB_ICONEXCLAMATION);
        // Nothing changed: neither body, nor what the last press read.
        EXPECT_EQ(Velocity(1), (Vec{1, 2, 3}));
        EXPECT_EQ(Velocity(2), (Vec{4, 5, 6}));
        EXPECT_EQ(Panels.Impulse.ImpulseVX, 99);
        EXPECT_EQ(Panels.Impulse.ImpulseMass, 99);
        for (int id : {kImpulseVX, kImpulseVY, kImpulseVZ, kImpulseMassField}) {
            const bool marked = std::find(c.marked.begin(), c.marked.end(), id) != c.marked.end();
            HWND field = GetDlgItem(Ui.Windows.hImpulseDlg, id);
            EXPECT_EQ(IsEditBoxMarked(field), marked) << id;
            EXPECT_EQ(TooltipToolText(Ui.Windows.hTooltip, field).rfind("not a number", 0) == 0, marked) << id;
        }
    }
    // Put right, the press strikes and the marks go.
    TypeObject({"10", "0", "0", "1"});
    pt::Press(Ui.Windows.hImpulseDlg, kImpulseToBody1);
    EXPECT_EQ(Velocity(1), (Vec{3, 2, 3}));
    for (int id : {kImpulseVX, kImpulseVY, kImpulseVZ, kImpulseMassField})
        EXPECT_FALSE(IsEditBoxMarked(GetDlgItem(Ui.Windows.hImpulseDlg, id))) << id;
}

TEST_F(PanelsTest, ImpulseOnABodyWithoutMassIsRefusedWithAMessage) {
    const struct {
        int body, button;
        const char* text;
    } cases[] = {
        {1, kImpulseToBody1, "OBJECT 1 has no mass; an impulse cannot move it."},
        {2, kImpulseToBody2, "OBJECT 2 has no mass; an impulse cannot move it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        modals.records.clear();
        SetBody(c.body, 0, {1, -1, 0});
        SetBody(3 - c.body, 3, {0, 0, 0});
        TypeObject({"10", "5", "1", "2"});
        pt::Press(Ui.Windows.hImpulseDlg, c.button);
        EXPECT_EQ(Velocity(c.body), (Vec{1, -1, 0}));
        EXPECT_EQ(Velocity(3 - c.body), (Vec{0, 0, 0}));
        ASSERT_EQ(modals.records.size(), 1u);
        EXPECT_EQ(modals.records[0].kind, ModalRecord::Box);
        EXPECT_EQ(modals.records[0].text, c.text);
        EXPECT_EQ(modals.records[0].caption, "ZORVANT");
        EXPECT_EQ(modals.records[0].flags, MB_OK | MB_ICONEXCLAMATION);
    }
}

// Two bodies far apart, body 2 without mass: body 1 feels no pull at all, so
// its velocity is exactly the sum of the presses, however many steps ran.
class ImpulseRunTest : public PanelsTest {
protected:
    void StartFarApart() {
        SetBody(1, 1, {0, 0, 0});
        SetBody(2, 0, {0, 0, 0});
        {
            SimulationAccess sim;
            sim->X[1] = 0;
            sim->X[2] = 1e9;
            sim->dt = 1;
        }
        ASSERT_EQ(pt::StartRun(), "");
        ASSERT_TRUE(SimulationRunning());
    }
};

TEST_F(ImpulseRunTest, EveryPressDuringARunArrivesBetweenTwoSteps) {
    StartFarApart();
    TypeObject({"0.25", "-0.5", "0.125", "1"});
    constexpr int kPresses = 40;
    for (int i = 1; i <= kPresses; ++i) {
        pt::Press(Ui.Windows.hImpulseDlg, kImpulseToBody1);
        // The change is in at once: the next look at the bodies sees it.
        ASSERT_EQ(Velocity(1), (Vec{0.25L * i, -0.5L * i, 0.125L * i})) << "press " << i;
        pt::Pump(1);
    }
    long double elapsed;
    {
        SimulationAccess access;
        elapsed = access->ElapsedTime;
    }
    ASSERT_TRUE(pt::StopRun());
    // The thread stepped on in between and wrote back its last step.
    EXPECT_GT(elapsed, 0);
    EXPECT_GE(SimulationAccess()->ElapsedTime, elapsed);
    EXPECT_EQ(Velocity(1), (Vec{0.25L * kPresses, -0.5L * kPresses, 0.125L * kPresses}));
    EXPECT_GT(SimulationAccess()->X[1], 0);  // the body moved with its new speed
}

TEST_F(ImpulseRunTest, RefusalDuringARunDoesNotHoldTheRunWhileTheBoxIsUp) {
    StartFarApart();
    long double before = -1, after = -1;
    modals.onBox = [&](const ModalRecord&) {
        {
            SimulationAccess access;
            before = access->ElapsedTime;
        }
        pt::PumpUntil(
            [&] {
                SimulationAccess access;
                return access->ElapsedTime > before;
            },
            5000);
        SimulationAccess access;
        after = access->ElapsedTime;
    };
    TypeObject({"1", "0", "0", "1"});
    pt::Press(Ui.Windows.hImpulseDlg, kImpulseToBody2);
    ASSERT_EQ(modals.records.size(), 1u);
    EXPECT_EQ(modals.records[0].text, "OBJECT 2 has no mass; an impulse cannot move it.");
    EXPECT_GT(after, before) << "the run stood still while the box was up";
    ASSERT_TRUE(pt::StopRun());
    // Only the pull of body 1 moved it, no impulse and nothing undefined.
    for (long double v : Velocity(2)) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_LT(std::fabs(v), 1e-9L);
    }
}

TEST_F(PanelsTest, ImpulsePanelControlsAndTooltips) {
    const std::vector<prog::PlacedControl> controls = {
        {kImpulseToBody1, "TO OBJECT 1", 10, 10, 80, 20, "Apply Impulse to OBJECT 1"},
        {kImpulseToBody2, "TO OBJECT 2", 10, 35, 80, 20, "Apply Impulse to OBJECT 2"},
        {kImpulseVX, "0", 120, 36, 70, 20, nullptr},
        {kImpulseVY, "0", 190, 36, 70, 20, nullptr},
        {kImpulseVZ, "0", 260, 36, 70, 20, nullptr},
        {kImpulseMassField, "0", 330, 36, 70, 20, nullptr},
        {kPanelExit, "EXIT", 442, 10, 31, 31, "Hide IMPULSE Dialog"},
    };
    ShowWindow(Ui.Windows.hImpulseDlg, SW_SHOW);
    ASSERT_TRUE(pt::PumpUntil([] { return IsWindowVisible(Ui.Windows.hImpulseDlg); }));
    prog::ExpectControls(Ui.Windows.hImpulseDlg, controls);
    EXPECT_NE(GetDlgItem(Ui.Windows.hImpulseDlg, 600), nullptr);
    RECT client;
    GetClientRect(Ui.Windows.hImpulseDlg, &client);
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 65);
}

TEST_F(PanelsTest, ImpulseExitHidesAndCloseRequestsAreConsumed) {
    ShowWindow(Ui.Windows.hImpulseDlg, SW_SHOW);
    ASSERT_TRUE(IsWindowVisible(Ui.Windows.hImpulseDlg));
    pt::Press(Ui.Windows.hImpulseDlg, kPanelExit);
    EXPECT_FALSE(IsWindowVisible(Ui.Windows.hImpulseDlg));
    EXPECT_TRUE(IsWindow(Ui.Windows.hImpulseDlg));
    EXPECT_EQ(SendMessage(Ui.Windows.hImpulseDlg, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(IsWindow(Ui.Windows.hImpulseDlg));
    // A command with another notification code does nothing.
    SetBody(1, 1, {0, 0, 0});
    TypeObject({"1", "0", "0", "1"});
    SendMessage(Ui.Windows.hImpulseDlg, WM_COMMAND, MAKEWPARAM(kImpulseToBody1, 5),
                LPARAM(GetDlgItem(Ui.Windows.hImpulseDlg, kImpulseToBody1)));
    EXPECT_EQ(Velocity(1), (Vec{0, 0, 0}));
    SendMessage(Ui.Windows.hImpulseDlg, WM_COMMAND, MAKEWPARAM(kImpulseToBody1, 1),
                LPARAM(GetDlgItem(Ui.Windows.hImpulseDlg, kImpulseToBody1)));
    EXPECT_EQ(Velocity(1), (Vec{1, 0, 0}));
}

}  // namespace

namespace {

TEST_F(RealInputTest, TypedObjectAndAClickOnTheButtonStrikeTheBody) {
    ShowWindow(Ui.Windows.hImpulseDlg, SW_SHOW);
    ASSERT_TRUE(pt::WaitSettled(Ui.Windows.hImpulseDlg));
    SetBody(1, 1000, {0, 0, 0});
    SetBody(2, 1000, {0, 0, 0});
    ASSERT_TRUE(pt::TypeInto(GetDlgItem(Ui.Windows.hImpulseDlg, kImpulseVX), "10"));
    ASSERT_TRUE(pt::TypeInto(GetDlgItem(Ui.Windows.hImpulseDlg, kImpulseMassField), "2"));
    ASSERT_EQ(pt::TextOf(Ui.Windows.hImpulseDlg, kImpulseVX), "10");
    ASSERT_EQ(pt::TextOf(Ui.Windows.hImpulseDlg, kImpulseMassField), "2");

    ASSERT_TRUE(pt::ClickOn(GetDlgItem(Ui.Windows.hImpulseDlg, kImpulseToBody1)));
    ASSERT_TRUE(pt::PumpUntil([] { return Velocity(1)[0] != 0; }, 3000));
    EXPECT_EQ(Velocity(1), (Vec{0.02L, 0, 0}));
    EXPECT_EQ(Velocity(2), (Vec{0, 0, 0}));
}

}  // namespace

namespace {

// Stopped, an impulse shows in the struck body's velocity fields as the
// program writes them, so START (which takes untouched fields at their
// full value) goes on from it; the other fields, and a field the user is
// editing when a press changes nothing, keep their texts.
TEST_F(PanelsTest, ImpulseWhileStoppedShowsInTheFieldsAndLastsThroughStart) {
    const struct {
        int id;
        const char* text;
    } fields[] = {
        {201, "0"},    {204, "0"}, {207, "3"}, {208, "1"},  // body 1 of 3 kg at rest at the origin
        {211, "1000"}, {214, "0"}, {217, "0"}, {218, "1"},  // body 2 without mass: no pull on body 1
    };
    for (const auto& f : fields) pt::Type(Ui.Windows.hDataDlg, f.id, f.text);
    pt::Press(Ui.Windows.hDataDlg, 121);  // UPDATE PROJECT DATA: the fields into the state
    ASSERT_EQ(SimulationAccess()->M[1], 3);
    pt::Type(Ui.Windows.hDataDlg, 201, "5");  // edited, not yet taken

    const struct {
        const char* what;
        std::array<const char*, 4> object;
        Vec velocity;                      // body 1's after the press
        std::array<const char*, 3> shown;  // its fields 204..206
    } presses[] = {
        {"a third of 10 m/s along x",
         {"10", "0", "0", "1"},
         {10.0L / 3, 0, 0},
         {"3.333333e0", "0.000000e0", "0.000000e0"}},
        {"then 2 m/s along z", {"0", "0", "6", "1"}, {10.0L / 3, 0, 2}, {"3.333333e0", "0.000000e0", "2.000000e0"}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        TypeObject(p.object);
        pt::Press(Ui.Windows.hImpulseDlg, kImpulseToBody1);
        EXPECT_EQ(Velocity(1), p.velocity);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(pt::TextOf(Ui.Windows.hDataDlg, 204 + k), p.shown[k]) << 204 + k;
        EXPECT_EQ(pt::TextOf(Ui.Windows.hDataDlg, 201), "5");  // the user's edit stays
        EXPECT_EQ(pt::TextOf(Ui.Windows.hDataDlg, 214), "0");  // body 2's, as typed
    }
    // A press that changes nothing leaves a velocity the user is typing alone.
    pt::Type(Ui.Windows.hDataDlg, 205, "7");
    TypeObject({"0", "0", "0", "1"});
    pt::Press(Ui.Windows.hImpulseDlg, kImpulseToBody1);
    EXPECT_EQ(pt::TextOf(Ui.Windows.hDataDlg, 205), "7");
    // Typed back as the program wrote it, the field again stands for that value.
    pt::Type(Ui.Windows.hDataDlg, 205, "0.000000e0");

    pt::Press(Ui.Windows.hMainBar, 105);  // START
    ASSERT_TRUE(SimulationRunning());
    pt::Press(Ui.Windows.hMainBar, 110);  // STOP, which waits for the thread's end
    ASSERT_FALSE(SimulationRunning());
    // Nothing pulls body 1: its velocity is the impulses' to the last bit,
    // not the 7 digits its field shows.
    EXPECT_EQ(Velocity(1), (Vec{10.0L / 3, 0, 2}));
    EXPECT_TRUE(modals.records.empty());
}

}  // namespace
