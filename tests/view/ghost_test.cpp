// Ghost orbits in the compiled scene, through the recorder of the scene's
// GL calls: drawn only while shown, after the trails, as one line strip
// through the conic's points and a dot at each body's exact place, in a
// faint colour in the themes and 3:1 in high contrast, unlit; and the conic
// of a state, placed about its body 1.
#include <gtest/gtest.h>

#include <cmath>

#include "simulation/orbit.h"
#include "simulation/simulation.h"
#include "tests/view/scene_recorder.h"
#include "view/ghost.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/view_state.h"

using scenetest::Event;
using scenetest::Events;

namespace {

class GhostTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStateArrays();
        View.Camera.ViewerDistance = 10;
        View.Settings.HideAxes = View.Settings.HideLines = View.Settings.HideTrails = View.Settings.HideSpheres = 0;
        View.Settings.AlwaysShowBodies = 0;
        View.Settings.TrailPoints = 100;
        View.Settings.Theme = 0;
        View.Settings.HighContrast = 0;
        View.GL.ViewPixelRatio = 1;
        ResetExactOrbitState();
        SetSceneCalls(&scenetest::kRecorder);
        Events().clear();
    }
    void TearDown() override {
        SetSceneCalls(nullptr);
        ResetExactOrbitState();
    }
};

// The vertices of each line strip compiled, with the colour current at its first.
struct Strip {
    std::vector<std::array<double, 3>> points;
    std::array<double, 4> colour;
    bool single = false;
    std::size_t begin = 0;  // index of its Begin among the events
};
std::vector<Strip> Strips() {
    std::vector<Strip> strips;
    std::array<double, 4> colour{1, 1, 1, 1};
    bool open = false;
    const auto& ev = Events();
    for (std::size_t i = 0; i < ev.size(); ++i) {
        const Event& e = ev[i];
        if (e.op == Event::Color) colour = e.v;
        if (e.op == Event::Begin && e.a == unsigned(GL_LINE_STRIP)) {
            strips.push_back({{}, {}, false, i});
            open = true;
        } else if (e.op == Event::End) {
            open = false;
        } else if (e.op == Event::Vertex && open) {
            if (strips.back().points.empty()) strips.back().colour = colour;
            strips.back().points.push_back({e.v[0], e.v[1], e.v[2]});
            strips.back().single = strips.back().single || e.single;
        }
    }
    return strips;
}

COLORREF Ref(const std::array<float, 3>& c) {
    return RGB(int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255)));
}

GhostConic SomeGhost() {
    GhostConic g;
    for (int i = 0; i < 5; ++i) g.Points.push_back({1e11 + i * 1.25, -2.5 * i, 0.125 * i});
    g.HasMarkers = true;
    g.Body1 = {0.5, -0.25, 3};
    g.Body2 = {1e11, 7.75, -1};
    return g;
}

std::size_t FirstIndex(Event::Op op, unsigned a, std::size_t from = 0) {
    const auto& ev = Events();
    for (std::size_t i = from; i < ev.size(); ++i)
        if (ev[i].op == op && ev[i].a == a) return i;
    return ev.size();
}

TEST_F(GhostTest, IsDrawnOnlyWhileShownAfterTheTrailsInTheGhostsColourUnlit) {
    SimulationAccess()->X[1] = 1;
    SimulationAccess()->X[2] = 2;
    ResetTrails();
    for (int t = 1; t < 5; ++t) {
        SimulationAccess()->X[2] = 2 + t;
        RecordTrails();
    }
    ExactOrbitState().Ghost = SomeGhost();
    const struct {
        std::int16_t theme, highContrast;
        COLORREF background;
    } looks[] = {
        {0, 0, RGB(0, 0, 0)}, {-1, 0, RGB(230, 242, 242)}, {0, -1, RGB(0, 0, 0)}, {-1, -1, RGB(255, 255, 255)}};
    for (const auto& look : looks) {
        SCOPED_TRACE(testing::Message() << "theme " << look.theme << ", high contrast " << look.highContrast);
        View.Settings.Theme = look.theme;
        View.Settings.HighContrast = look.highContrast;

        ExactOrbitState().ShowExactOrbit = 0;
        Events().clear();
        BuildScene();
        EXPECT_TRUE(Strips().empty()) << "a ghost drawn while hidden";
        EXPECT_TRUE(scenetest::Markers().empty());

        ExactOrbitState().ShowExactOrbit = -1;
        Events().clear();
        BuildScene();
        const std::vector<Strip> strips = Strips();
        ASSERT_EQ(strips.size(), 1u);
        const GhostConic g = SomeGhost();
        EXPECT_EQ(strips[0].points, g.Points);
        EXPECT_FALSE(strips[0].single) << "the conic's points were rounded to floats";
        const std::array<float, 3> c = GhostColour(View.Settings.Theme, View.Settings.HighContrast);
        EXPECT_EQ(strips[0].colour, (std::array<double, 4>{c[0], c[1], c[2], 1}));
        const double ratio = ContrastRatio(Ref(c), look.background);
        if (look.highContrast != 0)
            EXPECT_GE(ratio, 3.0);
        else
            EXPECT_TRUE(ratio > 1.3 && ratio < 4.5) << "not faint but seen: " << ratio;

        // Where each body would be, in the ghost's colour, nearer than its place.
        const std::vector<scenetest::MarkerDraw> markers = scenetest::Markers();
        ASSERT_EQ(markers.size(), 2u);
        EXPECT_EQ(markers[0].at, g.Body1);
        EXPECT_EQ(markers[1].at, g.Body2);
        EXPECT_EQ(markers[0].size, kGhostMarkerPixels);
        EXPECT_EQ(markers[0].colour[0], double(c[0]));

        // After both trails (GL_LINES blocks), before the origin lines.
        const std::size_t trail2 = FirstIndex(Event::Begin, GL_LINES, FirstIndex(Event::Begin, GL_LINES) + 1);
        std::size_t lines = strips[0].begin;
        for (int i = 0; i < 2; ++i) lines = FirstIndex(Event::Begin, GL_LINES, lines + 1);
        EXPECT_LT(trail2, strips[0].begin);
        EXPECT_LT(strips[0].begin, lines);
        // Unlit: off before it and back on after it in the themes; in high
        // contrast every line is unlit already and the ghost leaves it so.
        const std::size_t off = FirstIndex(Event::Disable, GL_LIGHTING);
        const std::size_t on = FirstIndex(Event::Enable, GL_LIGHTING, strips[0].begin);
        EXPECT_LT(off, strips[0].begin);
        if (look.highContrast == 0)
            EXPECT_LT(on, lines) << "lighting was not put back after the ghost";
        else
            EXPECT_GT(on, lines) << "lighting was turned on before the origin lines";
    }
}

// The conic of a state about its body 1: from body 2's place round once
// (an ellipse) between the periapsis and the apoapsis, or out to the reach
// (a hyperbola); the markers at the bodies; none where there is no conic.
TEST_F(GhostTest, TheConicOfAStateLiesOnItsOrbitAboutBody1) {
    constexpr long double m1 = 1.989e30L, m2 = 5.972e24L, au = 1.496e11L;
    const struct {
        const char* what;
        long double vy, vz;
        bool closed;
    } cases[] = {{"an ellipse", 29780, 3000, true}, {"a hyperbola", 60000, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimLocals s;
        s.X1 = 1e9L, s.Y1 = -2e8L, s.VX1 = 12, s.VY1 = -3;
        s.X2 = s.X1 + au, s.Y2 = s.Y1, s.VX2 = s.VX1, s.VY2 = s.VY1 + c.vy, s.VZ2 = c.vz;
        const long double reach = 3 * au;
        const GhostConic g = GhostOfState(s, m1, m2, reach);
        ASSERT_EQ(g.Points.size(), std::size_t(kGhostConicPoints));
        ASSERT_TRUE(g.HasMarkers);
        EXPECT_EQ(g.Body1, (std::array<double, 3>{double(s.X1), double(s.Y1), double(s.Z1)}));
        EXPECT_EQ(g.Body2, (std::array<double, 3>{double(s.X2), double(s.Y2), double(s.Z2)}));
        EXPECT_NEAR(g.Points.front()[0], double(s.X2), 1e-3);
        const KeplerOrbit k = KeplerFromState(s, m1, m2);
        const double far = c.closed ? double(k.Apoapsis) : double(reach);
        for (const auto& p : g.Points) {
            const double r = std::hypot(p[0] - double(s.X1), p[1] - double(s.Y1), p[2] - double(s.Z1));
            EXPECT_GE(r, double(k.Periapsis) * (1 - 1e-12));
            EXPECT_LE(r, far * (1 + 1e-9));
        }
        const auto& last = g.Points.back();
        const double lastR = std::hypot(last[0] - double(s.X1), last[1] - double(s.Y1), last[2] - double(s.Z1));
        if (c.closed)
            EXPECT_NEAR(lastR, double(au), 1e-3) << "the ellipse is not closed";
        else
            EXPECT_GE(lastR, double(reach) * (1 - 1e-9)) << "the hyperbola ends short of the reach";
    }
    SimLocals together;  // both bodies at the origin: no conic
    const GhostConic none = GhostOfState(together, m1, m2, au);
    EXPECT_TRUE(none.Points.empty());
    EXPECT_FALSE(none.HasMarkers);
    ExactOrbitState().ShowExactOrbit = -1;
    ExactOrbitState().Ghost = none;
    Events().clear();
    EmitGhosts(scenetest::kRecorder, true);
    EXPECT_TRUE(Events().empty()) << "an empty ghost emitted calls";
}

}  // namespace
