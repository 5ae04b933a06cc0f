// The MANOEUVRE panel driven through its controls in the real program:
// while a burn is typed the preview shows manoeuvre.h's figures for it and
// the view's preview ghost is its conic from the point of the burn; APPLY
// schedules exactly the typed burn, REMOVE takes it out; a field that is
// not a number is refused by a box naming it; HOHMANN shows its plan first
// and then schedules both burns.
#include <gtest/gtest.h>

#include <string>

#include "panels/manoeuvre_panel.h"
#include "panels/tool_panels.h"
#include "simulation/exact_orbit.h"
#include "simulation/run_burns.h"
#include "simulation/simulation.h"
#include "tests/panels/tool_panel_support.h"
#include "view/ghost.h"

namespace {

using pt::PanelsTest;

HWND Panel() { return ManoeuvrePanelState().Window; }

// An eccentric orbit inclined to the x-y plane, the sun and the earth.
SimLocals PutOrbit(long double e) {
    const long double m1 = 1.989e30L, m2 = 5.972e24L, a = 1.496e11L, G = 6.6743e-11L;
    const long double r = a * (1 + e), v = sqrtl(G * (m1 + m2) * (2 / r - 1 / a));
    SimulationAccess access;
    access->M[1] = m1;
    access->M[2] = m2;
    access->X[1] = 0;
    access->Y[1] = 0;
    access->Z[1] = 0;
    access->VX[1] = 0;
    access->VY[1] = 0;
    access->VZ[1] = 0;
    access->X[2] = r;
    access->Y[2] = 0;
    access->Z[2] = 0;
    access->VX[2] = 0;
    access->VY[2] = v * cosl(0.3L);
    access->VZ[2] = v * sinl(0.3L);
    access->dt = 3600;
    access->ElapsedTime = 0;
    SimLocals s;
    s.X2 = r;
    s.VY2 = access->VY[2];
    s.VZ2 = access->VZ[2];
    s.dt = 3600;
    return s;
}

class ManoeuvrePanel : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        RemoveAllBurns();
        ShowWindow(Panel(), SW_SHOW);
        ManoeuvrePanelState().Shown = SW_SHOW;
    }
    void TearDown() override {
        RemoveAllBurns();
        PanelsTest::TearDown();
    }
    static std::string Preview() { return pt::TextOf(Panel(), kManPreview); }
};

TEST_F(ManoeuvrePanel, ThePreviewFollowsTheTypedBurnAndApplySchedulesExactlyIt) {
    const SimLocals s = PutOrbit(0.2L);
    pt::Press(Panel(), kManApoapsis);
    pt::Type(Panel(), kManPrograde, "750");
    pt::Type(Panel(), kManNormal, "-20");
    pt::Type(Panel(), kManRadial, "5");
    const BurnSpec b{BurnMoment::Apoapsis, 0, 2, {750, -20, 5}};
    const std::string want = ManoeuvrePreviewText(s, SimulationAccess()->M[1], SimulationAccess()->M[2], b);
    ASSERT_TRUE(pt::PumpUntil([&] { return Preview() == want; })) << Preview() << "\nnot\n" << want;
    EXPECT_NE(want.find("|dv| 7.5028e2 m/s, at the next apoapsis, in 3.1557e7 s"), std::string::npos) << want;
    // The ghost: the conic after the burn, from where the burn is.
    const BurnPreview p = PreviewBurn(s, SimulationAccess()->M[1], SimulationAccess()->M[2], b);
    ASSERT_TRUE(p.Defined);
    const PreviewGhostRecord& g = PreviewGhostState();
    ASSERT_TRUE(g.Shown);
    ASSERT_EQ(g.Ghost.Points.size(), static_cast<std::size_t>(kGhostConicPoints));
    const BodyPair at = BodiesOf(p.After);
    EXPECT_EQ(g.Ghost.Body2[0], static_cast<double>(at.R2.x));
    EXPECT_EQ(g.Ghost.Body2[2], static_cast<double>(at.R2.z));
    EXPECT_NEAR(g.Ghost.Points[0][0], static_cast<double>(at.R2.x), 1e-6 * static_cast<double>(fabsl(at.R2.x)))
        << "the conic does not start at the point of the burn";

    pt::Press(Panel(), kManApply);
    const std::vector<PendingBurn> pending = PendingBurns();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].Spec.At, BurnMoment::Apoapsis);
    EXPECT_EQ(pending[0].Spec.Dv.Prograde, 750);
    EXPECT_EQ(pending[0].Spec.Dv.Normal, -20);
    EXPECT_EQ(pending[0].Spec.Dv.Radial, 5);
    EXPECT_EQ(pt::TextOf(Panel(), kManRow).rfind("#" + std::to_string(pending[0].Id) + " at the next apoapsis", 0), 0u)
        << pt::TextOf(Panel(), kManRow);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Panel(), kManRemove)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Panel(), kManRemove + 1)));
    pt::Press(Panel(), kManRemove);
    EXPECT_TRUE(PendingBurns().empty());
    EXPECT_EQ(pt::TextOf(Panel(), kManRow), "No burns scheduled.");

    // Hidden, the view draws no preview.
    pt::Press(Panel(), kPanelExit);
    EXPECT_FALSE(PreviewGhostState().Shown);
}

// OBJ 1 chosen, the burn is OBJECT 1's in its own frame (its orbit about
// OBJECT 2): the preview is that burn's, APPLY at now changes OBJECT 1's
// velocity exactly as the burn does and leaves OBJECT 2's alone, a burn
// listed says whose it is; OBJ 2 gives the burn back to OBJECT 2.
TEST_F(ManoeuvrePanel, TheChosenBodyBurnsInItsOwnFrame) {
    const SimLocals s = PutOrbit(0.2L);
    const long double m1 = SimulationAccess()->M[1], m2 = SimulationAccess()->M[2];
    pt::Press(Panel(), kManBody1);
    pt::Press(Panel(), kManNow);
    pt::Type(Panel(), kManPrograde, "500");
    pt::Type(Panel(), kManNormal, "400");
    pt::Type(Panel(), kManRadial, "30");
    const BurnSpec b{BurnMoment::Now, 0, 1, {500, 400, 30}};
    const std::string want = ManoeuvrePreviewText(s, m1, m2, b);
    // The two frames share their normal, so a normal burn tilts the
    // relative orbit the other way when OBJECT 1 makes it.
    ASSERT_NE(want, ManoeuvrePreviewText(s, m1, m2, BurnSpec{BurnMoment::Now, 0, 2, {500, 400, 30}}));
    ASSERT_TRUE(pt::PumpUntil([&] { return Preview() == want; })) << Preview() << "\nnot\n" << want;

    SimLocals expected = s;
    ASSERT_TRUE(ApplyBurn(expected, b).Applied);
    pt::Press(Panel(), kManApply);
    {
        SimulationAccess access;
        EXPECT_EQ(access->VX[1], expected.VX1);
        EXPECT_EQ(access->VY[1], expected.VY1);
        EXPECT_EQ(access->VZ[1], expected.VZ1);
        EXPECT_NE(access->VY[1], 0);
        EXPECT_EQ(access->VX[2], s.VX2);
        EXPECT_EQ(access->VY[2], s.VY2);
        EXPECT_EQ(access->VZ[2], s.VZ2);
    }

    pt::Press(Panel(), kManApoapsis);
    pt::Press(Panel(), kManApply);
    std::vector<PendingBurn> pending = PendingBurns();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].Spec.Body, 1);
    EXPECT_NE(pt::TextOf(Panel(), kManRow).find("OBJ 1 at the next apoapsis"), std::string::npos)
        << pt::TextOf(Panel(), kManRow);
    pt::Press(Panel(), kManBody2);
    pt::Press(Panel(), kManApply);
    pending = PendingBurns();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].Spec.Body, 2);
}

TEST_F(ManoeuvrePanel, AFieldThatIsNotANumberIsRefusedNamingItAndNothingIsScheduled) {
    PutOrbit(0.2L);
    pt::Type(Panel(), kManPrograde, "abc");
    ASSERT_TRUE(pt::PumpUntil([] {
        return Preview().rfind("No preview: PROGRADE (m/s): \"abc\" is not a number", 0) == 0;
    })) << Preview();
    EXPECT_FALSE(PreviewGhostState().Shown);
    modals.records.clear();
    pt::Press(Panel(), kManApply);
    ASSERT_EQ(modals.records.size(), 1u);
    EXPECT_EQ(modals.records[0].text,
              "APPLY: no burn was scheduled.\nMANOEUVRE PROGRADE (m/s): \"abc\" is not a number");
    EXPECT_EQ(modals.records[0].caption, "ZORVANT");
    EXPECT_TRUE(PendingBurns().empty());
    EXPECT_TRUE(IsEditBoxMarked(GetDlgItem(Panel(), kManPrograde)));

    // A time is read only when the burn is at a time.
    pt::Type(Panel(), kManPrograde, "1");
    pt::Type(Panel(), kManTime, "soon");
    pt::Press(Panel(), kManAtTime);
    modals.records.clear();
    pt::Press(Panel(), kManApply);
    ASSERT_EQ(modals.records.size(), 1u);
    EXPECT_EQ(modals.records[0].text, "APPLY: no burn was scheduled.\nMANOEUVRE AT TIME (s): \"soon\" is not a number");
    EXPECT_TRUE(PendingBurns().empty());
}

TEST_F(ManoeuvrePanel, HohmannShowsItsPlanAndSchedulesBothBurns) {
    const SimLocals s = PutOrbit(0);
    pt::Type(Panel(), kManRadius, "2.279e11");
    const HohmannPlan h = PlanHohmann(s, SimulationAccess()->M[1], SimulationAccess()->M[2], 2.279e11L);
    ASSERT_TRUE(h.Defined) << h.Why;
    ASSERT_TRUE(pt::PumpUntil([] { return pt::TextOf(Panel(), kManPlan).rfind("Hohmann: dv1 2.94", 0) == 0; }))
        << pt::TextOf(Panel(), kManPlan);
    const long double vy = SimulationAccess()->VY[2], vz = SimulationAccess()->VZ[2];
    pt::Press(Panel(), kManHohmann);
    // The first now: along the motion by dv1; the second waits for the apoapsis.
    EXPECT_NEAR(static_cast<double>(SimulationAccess()->VY[2] - vy), static_cast<double>(h.Dv1 * cosl(0.3L)), 1e-6);
    EXPECT_NEAR(static_cast<double>(SimulationAccess()->VZ[2] - vz), static_cast<double>(h.Dv1 * sinl(0.3L)), 1e-6);
    const std::vector<PendingBurn> pending = PendingBurns();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].Spec.At, BurnMoment::Apoapsis);
    EXPECT_EQ(pending[0].Spec.Dv.Prograde, h.Dv2);

    // With a moment chosen, the first burn waits for it and the second for the first.
    RemoveAllBurns();
    const SimLocals tilted = PutOrbit(0.01L);
    pt::Press(Panel(), kManPeriapsis);
    const HohmannPlan later =
        PlanHohmann(tilted, SimulationAccess()->M[1], SimulationAccess()->M[2], 2.279e11L, 2, BurnMoment::Periapsis);
    ASSERT_TRUE(later.Defined) << later.Why;
    ASSERT_TRUE(pt::PumpUntil([] {
        const std::string t = pt::TextOf(Panel(), kManPlan);
        return t.find(", first at the next periapsis") != std::string::npos;
    })) << pt::TextOf(Panel(), kManPlan);
    const long double vyBefore = SimulationAccess()->VY[2];
    pt::Press(Panel(), kManHohmann);
    EXPECT_EQ(SimulationAccess()->VY[2], vyBefore) << "nothing burns now";
    const std::vector<PendingBurn> both = PendingBurns();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].Spec.At, BurnMoment::Periapsis);
    EXPECT_EQ(both[0].Spec.Dv.Prograde, later.Dv1);
    EXPECT_EQ(both[1].After, both[0].Id);
    EXPECT_EQ(both[1].Spec.Dv.Prograde, later.Dv2);
}

}  // namespace
