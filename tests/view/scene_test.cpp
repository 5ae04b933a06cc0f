// Trails, the compiled scene and the camera, checked through the recorder of
// the scene's GL calls: no display or context is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "simulation/simulation.h"
#include "tests/view/scene_recorder.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/view_state.h"

using scenetest::Block;
using scenetest::Blocks;
using scenetest::Event;
using scenetest::Events;

namespace {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStateArrays();
        ResetViewState();
        View.Camera.ViewerDistance = 10;
        View.Settings.AlwaysShowBodies = 0;  // the markers have tests of their own
        SetSceneCalls(&scenetest::kRecorder);
        Events().clear();
    }
    void TearDown() override { SetSceneCalls(nullptr); }

    static void Place(int body, long double x, long double y, long double z) {
        {
            SimulationAccess sim;
            sim->X[body] = x;
            sim->Y[body] = y;
            sim->Z[body] = z;
        }
    }
    // n frame ticks with the bodies moving along x (never through x = 0).
    static void Ticks(int n, int from = 1) {
        for (int t = from; t < from + n; ++t) {
            Place(1, t, 2.0L * t, 3);
            Place(2, -t, 5, 0.5L * t);
            RecordTrails();
        }
    }
    static std::vector<Block> Build() {
        Events().clear();
        BuildScene();
        return Blocks();
    }
    // The two trail blocks, when axes and lines are hidden.
    static std::vector<Block> TrailBlocks() {
        View.Settings.HideAxes = View.Settings.HideLines = -1;
        View.Settings.HideSpheres = -1;
        auto blocks = Build();
        EXPECT_EQ(blocks.size(), 2u);
        return blocks;
    }
};

// ------------------------------------------------------------ trail length

TEST(TrailPointsFromNumberTest, RoundsHalfToEvenAndClamps) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    struct Case {
        long double typed;
        std::int32_t expected;
    } cases[] = {
        {100, 100},
        {250.5L, 250},
        {251.5L, 252},
        {250.6L, 251},
        {250.4999L, 250},
        {0.5L, 0},
        {1.5L, 2},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.6L, -3},
        {0, 0},
        {9998.5L, 9998},
        {9999.5L, 10000},
        {10000, kMaxTrailPoints},
        {10000.4L, kMaxTrailPoints},
        {12345, kMaxTrailPoints},
        {2147483648.0L, kMaxTrailPoints},
        {1e30L, kMaxTrailPoints},
        {inf, kMaxTrailPoints},
        {-1e30L, lowest},
        {-inf, lowest},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
        {-2147483648.0L, lowest},
        {-2147483647.4L, -2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(TrailPointsFromNumber(c.typed), c.expected) << "typed " << double(c.typed);
}

// ------------------------------------------------------------ trail buffers

TEST(TrailBufferTest, NewestFirstAndOldestDropsOut) {
    TrailBuffer t;
    EXPECT_EQ(t.Capacity(), -1);
    t.Insert(5);  // no buffer yet: nothing to record into
    EXPECT_EQ(t.At(0), 0.0);

    t.Reset(3);
    EXPECT_EQ(t.Capacity(), 3);
    for (int s = 0; s <= 3; ++s) EXPECT_EQ(t.At(s), 0.0);
    for (int v = 1; v <= 6; ++v) t.Insert(v);
    const double expected[] = {6, 5, 4, 3};
    for (int s = 0; s <= 3; ++s) EXPECT_EQ(t.At(s), expected[s]) << "slot " << s;
    EXPECT_EQ(t.At(4), 0.0);
    EXPECT_EQ(t.At(-1), 0.0);

    t.SetNewest(9);
    EXPECT_EQ(t.At(0), 9.0);
    EXPECT_EQ(t.At(1), 5.0);

    t.Reset(0);  // slot 0 only: each sample replaces the last
    t.Insert(1);
    t.Insert(2);
    EXPECT_EQ(t.Capacity(), 0);
    EXPECT_EQ(t.At(0), 2.0);
}

TEST_F(SceneTest, ResetTrailsSizesFromTrailPointsAndPutsBodiesInSlotZero) {
    struct Case {
        std::int32_t points;
        std::int64_t capacity;
    } cases[] = {{100, 100},
                 {1, 1},
                 {0, 0},
                 {-7, 0},
                 {std::numeric_limits<std::int32_t>::min(), 0},
                 {kMaxTrailPoints, kMaxTrailPoints},
                 {std::numeric_limits<std::int32_t>::max(), kMaxTrailPoints}};
    for (const Case& c : cases) {
        View.Settings.TrailPoints = c.points;
        Place(1, 1.25L, -2.5L, 3.75L);
        Place(2, 1e11L, 0, -4);
        ResetTrails();
        for (const TrailBuffer* t : {&View.Trails.TrailX1, &View.Trails.TrailY1, &View.Trails.TrailZ1,
                                     &View.Trails.TrailX2, &View.Trails.TrailY2, &View.Trails.TrailZ2})
            EXPECT_EQ(t->Capacity(), c.capacity) << "TrailPoints " << c.points;
        EXPECT_EQ(View.Trails.TrailX1.At(0), 1.25);
        EXPECT_EQ(View.Trails.TrailY1.At(0), -2.5);
        EXPECT_EQ(View.Trails.TrailZ1.At(0), 3.75);
        EXPECT_EQ(View.Trails.TrailX2.At(0), 1e11);
        EXPECT_EQ(View.Trails.TrailY2.At(0), 0.0);
        EXPECT_EQ(View.Trails.TrailZ2.At(0), -4.0);
        if (c.capacity > 0) {
            EXPECT_EQ(View.Trails.TrailX1.At(1), 0.0);
        }
    }
}

TEST_F(SceneTest, RecordTrailsRoundsToDouble) {
    ResetTrails();
    Place(1, 1.0L + 1e-18L, 2, 3);  // the extended digits drop off
    Place(2, 4, 5, 6);
    RecordTrails();
    EXPECT_EQ(View.Trails.TrailX1.At(0), 1.0);
    EXPECT_EQ(View.Trails.TrailZ2.At(0), 6.0);
    EXPECT_EQ(View.Trails.TrailX1.At(1), 0.0);  // the reset's sample: body 1 was at 0
}

TEST_F(SceneTest, HiddenTrailsStillFollowTheBodiesAndResumeWithoutAChord) {
    ResetTrails();
    for (int x = 1; x <= 3; ++x) {
        Place(1, x, 10, 0);
        Place(2, -x, 20, 0);
        RecordTrails();
    }
    ASSERT_EQ(View.Trails.TrailX1.At(2), 1.0);

    View.Settings.HideTrails = -1;
    View.Camera.LookTo = 2;
    for (int x = 50; x <= 52; ++x) {
        Place(1, x, 10, 0);
        Place(2, -x, 20, 0);
        RecordTrails();
        UpdateLookAt();
        // What the spheres, the lines and the camera use moves on ...
        EXPECT_EQ(View.Trails.TrailX1.At(0), x);
        EXPECT_EQ(View.Trails.TrailX2.At(0), -x);
        EXPECT_EQ(View.Camera.LookAtX, -x);
        // ... and no history is kept behind it.
        EXPECT_EQ(View.Trails.TrailX1.At(1), 0.0);
        EXPECT_EQ(View.Trails.TrailX2.At(1), 0.0);
    }
    EXPECT_EQ(View.Trails.TrailX1.Capacity(), 100);

    View.Settings.HideTrails = 0;
    Place(1, 53, 10, 0);
    Place(2, -53, 20, 0);
    RecordTrails();
    // The trail starts again where the bodies were at the last hidden tick:
    // one segment, none back to where they were before.
    EXPECT_EQ(View.Trails.TrailX1.At(0), 53.0);
    EXPECT_EQ(View.Trails.TrailX1.At(1), 52.0);
    EXPECT_EQ(View.Trails.TrailX1.At(2), 0.0);
    EXPECT_EQ(View.Trails.TrailX2.At(1), -52.0);
    EXPECT_EQ(View.Trails.TrailY2.At(1), 20.0);

    // Hidden and shown again with no tick between: nothing is lost.
    View.Settings.HideTrails = -1;
    View.Settings.HideTrails = 0;
    RecordTrails();
    EXPECT_EQ(View.Trails.TrailX1.At(2), 52.0);
}

TEST_F(SceneTest, UpdateLookAtFollowsTheChosenTrailHead) {
    Place(1, 1, 2, 3);
    Place(2, 4, 5, 6);
    ResetTrails();
    struct Case {
        std::int32_t lookTo;
        double x, y, z;
    } cases[] = {{1, 1, 2, 3}, {2, 4, 5, 6}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        View.Camera.LookAtX = View.Camera.LookAtY = View.Camera.LookAtZ = 99;
        View.Camera.LookTo = c.lookTo;
        UpdateLookAt();
        EXPECT_EQ(View.Camera.LookAtX, c.x) << "LookTo " << c.lookTo;
        EXPECT_EQ(View.Camera.LookAtY, c.y);
        EXPECT_EQ(View.Camera.LookAtZ, c.z);
    }
}

// ------------------------------------------------------------ the view's record

TEST_F(SceneTest, ResetGivesEveryStartValueBack) {
    View.Settings.SphereScale = 3;
    View.Settings.TrailPoints = 7;
    View.Settings.Theme = -1;
    View.Settings.AlwaysShowBodies = 0;
    View.Camera.LookTo = 2;
    View.Camera.CamElevation = 40;
    View.GL.FieldOfView = 30;
    View.Looks.TexFile[1] = "old.bmp";
    View.Looks.TexId[2] = 9;
    View.Looks.Radius.assign(View.Looks.Radius.size(), 3.0);
    View.AfterZoomHook = [] {};
    ResetViewState();
    EXPECT_EQ(View.Settings.SphereScale, 1.0);
    EXPECT_EQ(View.Settings.TrailPoints, 100);
    EXPECT_EQ(View.Settings.Theme, 0);
    EXPECT_EQ(View.Settings.AlwaysShowBodies, -1);
    EXPECT_EQ(View.Camera.LookTo, 0);
    EXPECT_EQ(View.Camera.CamElevation, 0);
    EXPECT_EQ(View.Camera.ViewerDistance, 0);
    EXPECT_EQ(View.GL.FieldOfView, 15);
    EXPECT_EQ(View.AfterZoomHook, nullptr);
    // A slot for each body, empty: the bar's initialisation names the files.
    const std::size_t n = static_cast<std::size_t>(Sim.BodyCount) + 1;
    ASSERT_EQ(View.Looks.TexFile.size(), n);
    ASSERT_EQ(View.Looks.TexId.size(), n);
    ASSERT_EQ(View.Looks.Radius.size(), n);
    for (std::size_t b = 0; b < n; ++b) {
        EXPECT_EQ(View.Looks.TexFile[b], "");
        EXPECT_EQ(View.Looks.TexId[b], 0u);
        EXPECT_EQ(View.Looks.Radius[b], 0);
    }
}

TEST_F(SceneTest, ComputeRadiusGivesTheNamedBodyItsSphere) {
    {
        SimulationAccess sim;
        sim->M[1] = 4.0L / 3.0L * 3.141592653589793L * 1000.0L;
        sim->RO[1] = 1;
        sim->M[2] = 8;
        sim->RO[2] = 1;
    }
    ComputeRadius(1);
    EXPECT_NEAR(View.Looks.Radius[1], 10.0, 2e-3);
    {
        SimulationAccess sim;
        EXPECT_EQ(View.Looks.Radius[1], SphereRadius(sim->M[1], sim->RO[1]));
    }
    EXPECT_EQ(View.Looks.Radius[2], 0) << "only the named body changes";
    for (int body : {-1, 0, 3, 1000}) ComputeRadius(body);
    EXPECT_EQ(View.Looks.Radius[0], 0);
    EXPECT_EQ(View.Looks.Radius[2], 0);
    // ResetState moves the bodies, never their spheres: those follow at the
    // next load or update.
    ResetState();
    EXPECT_NEAR(View.Looks.Radius[1], 10.0, 2e-3);
}

// An array short of body 2, the record's or the view's own: nothing indexes it.
TEST_F(SceneTest, ComputeRadiusLeavesArraysShortOfTheBodyAlone) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "the record's masses" : "the view's radii");
        CreateStateArrays();
        ResetViewState();
        {
            SimulationAccess sim;
            sim->M[2] = 8;
            sim->RO[2] = 1;
            if (which == 0) sim->M.resize(2);
        }
        if (which == 1) View.Looks.Radius.resize(2);
        ComputeRadius(2);
        if (which == 0)
            EXPECT_EQ(View.Looks.Radius[2], 0);
        else
            EXPECT_EQ(View.Looks.Radius.size(), 2u);
    }
    CreateStateArrays();
}

// ------------------------------------------------------------ the compiled scene

TEST_F(SceneTest, SceneIsOneListInTheFixedOrder) {
    Place(1, 1, 2, 3);
    Place(2, 4, 5, 6);
    ResetTrails();
    Ticks(3);
    View.Camera.ViewerDistance = 7.5;
    const auto blocks = Build();
    const auto& ev = Events();

    // The matrix is pushed around the compilation, list 1 is replaced whole.
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(ev.front().op, Event::PushMatrix);
    EXPECT_EQ(ev[1].op, Event::NewList);
    EXPECT_EQ(ev[1].a, 1u);
    EXPECT_EQ(ev[1].b, unsigned(GL_COMPILE));
    EXPECT_EQ(ev[2].op, Event::PolygonMode);
    EXPECT_EQ(ev[2].b, unsigned(GL_LINE));
    EXPECT_EQ(ev.back().op, Event::PopMatrix);

    // Axes, trail 1, trail 2, red line, blue line: all line blocks.
    ASSERT_EQ(blocks.size(), 5u);
    for (const Block& b : blocks) EXPECT_EQ(b.mode, unsigned(GL_LINES));

    const double d = 7.5;
    const std::array<double, 3> ends[] = {{d, 0, 0}, {0, d, 0}, {0, 0, d}};
    ASSERT_EQ(blocks[0].segments.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& s = blocks[0].segments[i];
        EXPECT_EQ(s.from, (std::array<double, 3>{0, 0, 0}));
        EXPECT_EQ(s.to, ends[i]);
        EXPECT_EQ(s.colour, (std::array<double, 4>{0, 1, 0, 0})) << "axis " << i;
    }
    EXPECT_EQ(blocks[1].segments.size(), 3u);
    EXPECT_EQ(blocks[2].segments.size(), 3u);
    EXPECT_EQ(blocks[1].segments[0].from, (std::array<double, 3>{3, 6, 3}));
    EXPECT_EQ(blocks[2].segments[0].from, (std::array<double, 3>{-3, 5, 1.5}));
    EXPECT_TRUE(blocks[1].segments[0].single);  // trail points as floats

    ASSERT_EQ(blocks[3].segments.size(), 1u);
    EXPECT_EQ(blocks[3].segments[0].from, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(blocks[3].segments[0].to, (std::array<double, 3>{3, 6, 3}));
    EXPECT_EQ(blocks[3].segments[0].colour, (std::array<double, 4>{1, 0, 0, 1}));
    ASSERT_EQ(blocks[4].segments.size(), 1u);
    EXPECT_EQ(blocks[4].segments[0].to, (std::array<double, 3>{-3, 5, 1.5}));
    EXPECT_EQ(blocks[4].segments[0].colour, (std::array<double, 4>{0, 0, 1, 1}));

    // The spheres come after every line block and before the list ends.
    const std::size_t lastEnd = [&] {
        std::size_t at = 0;
        for (std::size_t i = 0; i < ev.size(); ++i)
            if (ev[i].op == Event::End) at = i;
        return at;
    }();
    const std::size_t sphere = scenetest::IndexOf(Event::Sphere);
    const std::size_t endList = scenetest::IndexOf(Event::EndList);
    EXPECT_LT(lastEnd, sphere);
    EXPECT_LT(sphere, endList);
}

TEST_F(SceneTest, HideFlagsLeaveOutTheirBlocks) {
    ResetTrails();
    Ticks(5);
    struct Case {
        std::int16_t axes, trails, lines, spheres;
        std::size_t blocks;
        std::size_t spheresDrawn;
    } cases[] = {
        {0, 0, 0, 0, 5, 2},  {-1, 0, 0, 0, 4, 2},    {0, -1, 0, 0, 3, 2}, {0, 0, -1, 0, 3, 2},
        {0, 0, 0, -1, 5, 0}, {-1, -1, -1, -1, 0, 0}, {1, 0, 0, 0, 4, 2},  // any value other than 0 hides
    };
    for (const Case& c : cases) {
        View.Settings.HideAxes = c.axes;
        View.Settings.HideTrails = c.trails;
        View.Settings.HideLines = c.lines;
        View.Settings.HideSpheres = c.spheres;
        const auto blocks = Build();
        EXPECT_EQ(blocks.size(), c.blocks) << c.axes << " " << c.trails << " " << c.lines << " " << c.spheres;
        EXPECT_EQ(scenetest::Spheres().size(), c.spheresDrawn);
        // The list is opened and closed whatever is hidden.
        EXPECT_NE(scenetest::IndexOf(Event::NewList), std::size_t(-1));
        EXPECT_NE(scenetest::IndexOf(Event::EndList), std::size_t(-1));
    }
}

TEST_F(SceneTest, TrailSegmentCountsFollowLengthCapacityAndEmptySlots) {
    // Right after a reset only slot 0 is filled: nothing to join.
    Place(1, 1, 1, 1);
    Place(2, 2, 2, 2);
    ResetTrails();
    auto blocks = TrailBlocks();
    EXPECT_EQ(blocks[0].segments.size(), 0u);
    EXPECT_EQ(blocks[1].segments.size(), 0u);

    // 101 samples hold 100 segments; 150 ticks still show exactly 100.
    Ticks(50);
    blocks = TrailBlocks();
    EXPECT_EQ(blocks[0].segments.size(), 50u);
    Ticks(100, 51);
    blocks = TrailBlocks();
    EXPECT_EQ(blocks[0].segments.size(), 100u);
    EXPECT_EQ(blocks[1].segments.size(), 100u);
    // Newest first: segment 0 runs from the last tick to the one before.
    EXPECT_EQ(blocks[0].segments[0].from, (std::array<double, 3>{150, 300, 3}));
    EXPECT_EQ(blocks[0].segments[0].to, (std::array<double, 3>{149, 298, 3}));
    EXPECT_EQ(blocks[0].segments[99].to, (std::array<double, 3>{50, 100, 3}));
}

TEST_F(SceneTest, SampleWithXExactlyZeroEndsTheTrail) {
    ResetTrails();
    Ticks(10);
    Place(1, 0, 7, 7);      // body 1 crosses x = 0 exactly
    Place(2, -0.0L, 7, 7);  // negative zero is zero too
    RecordTrails();
    Ticks(4, 20);
    const auto blocks = TrailBlocks();
    // Four newer samples, then the zero: three segments, the older ones unused.
    EXPECT_EQ(blocks[0].segments.size(), 3u);
    EXPECT_EQ(blocks[1].segments.size(), 3u);
    // A zero in y or z does not end it.
    ResetTrails();
    for (int t = 1; t <= 5; ++t) {
        Place(1, t, 0, 0);
        Place(2, t, 0, 0);
        RecordTrails();
    }
    EXPECT_EQ(TrailBlocks()[0].segments.size(), 5u);
}

TEST_F(SceneTest, ChangedTrailPointsDrawsWithinTheOldCapacityUntilReset) {
    ResetTrails();
    Ticks(150);
    View.Settings.TrailPoints = 500;  // raised without a reset
    auto blocks = TrailBlocks();
    EXPECT_EQ(blocks[0].segments.size(), 100u);
    // The fade already uses the new length.
    EXPECT_FLOAT_EQ(float(blocks[0].segments[99].colour[0]), float(1 - 99.0 / 500));

    ResetTrails();  // a project load or a data update
    Ticks(600);
    blocks = TrailBlocks();
    EXPECT_EQ(blocks[0].segments.size(), 500u);
    EXPECT_EQ(blocks[1].segments.size(), 500u);

    // Lowered to 50 without a reset: i = 0..50, the last in the end colour.
    struct Case {
        std::int16_t theme;
        std::array<double, 4> end;
    } cases[] = {{0, {0, 0, 0, 1}}, {-1, {1, 1, 1, 1}}};
    View.Settings.TrailPoints = 50;
    for (const Case& c : cases) {
        View.Settings.Theme = c.theme;
        blocks = TrailBlocks();
        ASSERT_EQ(blocks[0].segments.size(), 51u);
        EXPECT_EQ(blocks[1].segments.size(), 51u);
        EXPECT_EQ(blocks[0].segments[50].colour, c.end) << "theme " << c.theme;
        EXPECT_EQ(blocks[1].segments[50].colour, c.end);
    }
}

TEST_F(SceneTest, TrailFadesByTheme) {
    ResetTrails();
    Ticks(150);
    const int n = 100;
    View.Settings.Theme = 0;
    auto dark = TrailBlocks();
    View.Settings.Theme = -1;
    auto light = TrailBlocks();
    View.Settings.Theme = 5;  // any non-zero theme is the light one
    auto other = TrailBlocks();
    for (int body = 0; body < 2; ++body) {
        ASSERT_EQ(dark[body].segments.size(), 100u);
        ASSERT_EQ(light[body].segments.size(), 100u);
        for (int i = 0; i < n; ++i) {
            const float f = float(double(i) / n);
            const float g = float(1 - double(i) / n);
            const auto& cd = dark[body].segments[i].colour;
            const auto& cl = light[body].segments[i].colour;
            EXPECT_EQ(cd, (std::array<double, 4>{g, g, 0, 1})) << "dark segment " << i;
            EXPECT_EQ(cl, (std::array<double, 4>{1, 1, f, 1})) << "light segment " << i;
            EXPECT_EQ(other[body].segments[i].colour, cl);
        }
    }
    // The newest segment is pure yellow in both themes.
    EXPECT_EQ(dark[0].segments[0].colour, (std::array<double, 4>{1, 1, 0, 1}));
    EXPECT_EQ(light[0].segments[0].colour, (std::array<double, 4>{1, 1, 0, 1}));
}

TEST_F(SceneTest, TrailLengthBelowOneDrawsNoTrailAndRecovers) {
    ResetTrails();
    Ticks(150);
    for (std::int32_t points : {0, -1, -100000, std::numeric_limits<std::int32_t>::min()}) {
        View.Settings.TrailPoints = points;
        auto blocks = TrailBlocks();  // over a buffer that still holds 100
        EXPECT_EQ(blocks[0].segments.size(), 0u) << points;
        EXPECT_EQ(blocks[1].segments.size(), 0u) << points;
        for (const auto& b : blocks)
            for (const auto& s : b.segments)
                for (double c : s.colour) EXPECT_FALSE(std::isnan(c));

        // A reset keeps slot 0, so the bodies and their lines still have a place.
        Place(1, 3, 4, 5);
        Place(2, 6, 7, 8);
        ResetTrails();
        Ticks(3, 40);
        EXPECT_EQ(View.Trails.TrailX1.Capacity(), 0);
        EXPECT_EQ(View.Trails.TrailX1.At(0), 42.0);
        View.Settings.HideAxes = View.Settings.HideTrails = 0;
        View.Settings.HideLines = View.Settings.HideSpheres = 0;
        Events().clear();
        BuildScene();
        blocks = Blocks();
        ASSERT_EQ(blocks.size(), 5u);
        EXPECT_EQ(blocks[3].segments[0].to, (std::array<double, 3>{42, 84, 3}));
        ASSERT_EQ(scenetest::Spheres().size(), 2u);
        EXPECT_EQ(scenetest::Spheres()[0].at, (std::array<double, 3>{42, 84, 3}));

        // A later valid value works again.
        View.Settings.TrailPoints = 20;
        ResetTrails();
        Ticks(30);
        EXPECT_EQ(TrailBlocks()[0].segments.size(), 20u);
    }
}

TEST_F(SceneTest, CapLimitsTheDrawnTrailOfAHugeLength) {
    View.Settings.TrailPoints = std::numeric_limits<std::int32_t>::max();
    ResetTrails();
    EXPECT_EQ(View.Trails.TrailX1.Capacity(), kMaxTrailPoints);
    Ticks(kMaxTrailPoints + 5);
    const auto blocks = TrailBlocks();
    EXPECT_EQ(blocks[0].segments.size(), std::size_t(kMaxTrailPoints));
}

TEST_F(SceneTest, SpheresSitAtTheTrailHeadsWithTheirTexturesAndScaledRadii) {
    View.Looks.Radius[1] = 2.0;
    View.Looks.Radius[2] = 0.5;
    View.Looks.TexId[1] = 11;
    View.Looks.TexId[2] = 22;
    View.Settings.SphereScale = 1000;
    Place(1, 10, 20, 30);
    Place(2, -1, -2, -3);
    ResetTrails();
    Build();
    const auto spheres = scenetest::Spheres();
    ASSERT_EQ(spheres.size(), 2u);
    EXPECT_EQ(spheres[0].texture, 11u);
    EXPECT_EQ(spheres[0].at, (std::array<double, 3>{10, 20, 30}));
    EXPECT_EQ(spheres[0].radius, 2000.0);
    EXPECT_EQ(spheres[1].texture, 22u);
    // The second translation is relative to the first.
    EXPECT_EQ(spheres[1].at, (std::array<double, 3>{-1, -2, -3}));
    EXPECT_EQ(spheres[1].radius, 500.0);
    for (const auto& s : spheres) {
        EXPECT_EQ(s.slices, 32);
        EXPECT_EQ(s.stacks, 32);
    }

    // State around the spheres: white, diffuse tracking, filled, textured,
    // and everything put back for the next compile.
    const auto& ev = Events();
    const std::size_t first = scenetest::IndexOf(Event::Sphere);
    std::size_t color = 0, fill = 0, tex = 0, diffuse = 0;
    for (std::size_t i = 0; i < first; ++i) {
        const Event& e = ev[i];
        if (e.op == Event::Color) color = i;
        if (e.op == Event::PolygonMode && e.b == unsigned(GL_FILL)) fill = i;
        if (e.op == Event::Enable && e.a == unsigned(GL_TEXTURE_2D)) tex = i;
        if (e.op == Event::ColorMaterial && e.b == unsigned(GL_DIFFUSE)) diffuse = i;
    }
    EXPECT_EQ(ev[color].v, (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(ev[color].a, 3u);
    EXPECT_GT(fill, 0u);
    EXPECT_GT(tex, 0u);
    EXPECT_GT(diffuse, 0u);
    EXPECT_EQ(ev[diffuse].a, unsigned(GL_FRONT_AND_BACK));

    const std::size_t endList = scenetest::IndexOf(Event::EndList);
    bool texOff = false, lineMode = false, bothTracked = false;
    for (std::size_t i = first; i < endList; ++i) {
        const Event& e = ev[i];
        if (e.op == Event::Disable && e.a == unsigned(GL_TEXTURE_2D)) texOff = true;
        if (e.op == Event::PolygonMode && e.b == unsigned(GL_LINE)) lineMode = true;
        if (e.op == Event::ColorMaterial && e.b == unsigned(GL_AMBIENT_AND_DIFFUSE)) bothTracked = true;
    }
    EXPECT_TRUE(texOff);
    EXPECT_TRUE(lineMode);
    EXPECT_TRUE(bothTracked);

    // Two quadrics, each filled, textured and smooth, deleted after the list.
    std::vector<const void*> made;
    for (const Event& e : ev)
        if (e.op == Event::NewQuadric) made.push_back(e.quadric);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0], made[1]);
    for (const void* q : made) {
        int style = 0, texture = 0, normals = 0, deleted = 0;
        for (std::size_t i = 0; i < ev.size(); ++i) {
            const Event& e = ev[i];
            if (e.quadric != q) continue;
            if (e.op == Event::DrawStyle && e.a == unsigned(GLU_FILL)) ++style;
            if (e.op == Event::QuadricTexture && e.a == unsigned(GL_TRUE)) ++texture;
            if (e.op == Event::Normals && e.a == unsigned(GLU_SMOOTH)) ++normals;
            if (e.op == Event::DeleteQuadric) {
                ++deleted;
                EXPECT_GT(i, endList);
            }
        }
        EXPECT_EQ(style, 1);
        EXPECT_EQ(texture, 1);
        EXPECT_EQ(normals, 1);
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(ev[first].quadric, made[0]);
}

// ------------------------------------------------------------ body markers

// The Sun-Earth example as the starting camera sees it: 8e11 m away, level on
// +x, 15 degrees over a viewport 500 pixels high.
class MarkerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        View.Settings.HideAxes = View.Settings.HideLines = View.Settings.HideTrails = -1;
        View.Settings.AlwaysShowBodies = -1;
        View.Camera.ViewerDistance = 8e11;
        View.GL.FieldOfView = 15;
        View.GL.ViewportHeight = 500;
        View.GL.ViewPixelRatio = 1;
        Place(1, 2.343999e3L, -4.491593e5L, -1.352944e3L);
        Place(2, -7.806417e8L, 1.495945e11L, 4.507036e8L);
        ResetTrails();
    }
    // The radius that comes out `pixels` across at `distance`.
    static double RadiusFor(double pixels, double distance) {
        const double half =
            std::atan(pixels / View.GL.ViewportHeight * std::tan(View.GL.FieldOfView * std::numbers::pi / 360));
        return distance * std::sin(half);
    }
    static double DistanceOf(int body) {
        const double eye = View.Camera.ViewerDistance;  // the eye is on +x at the viewer distance
        const TrailBuffer* t = body == 1 ? &View.Trails.TrailX1 : &View.Trails.TrailX2;
        const TrailBuffer* y = body == 1 ? &View.Trails.TrailY1 : &View.Trails.TrailY2;
        const TrailBuffer* z = body == 1 ? &View.Trails.TrailZ1 : &View.Trails.TrailZ2;
        return std::hypot(t->At(0) - eye, y->At(0), z->At(0));
    }
};

TEST_F(MarkerTest, BodiesSmallerThanFourPixelsBecomeMarkersAtTheirPlaces) {
    const double sun = 6.96e8, earth = 6.37e6;  // the example's radii: 3.3 and 0.03 pixels across
    struct Case {
        const char* name;
        double r1, r2;
        std::int16_t always, hideSpheres;
        double ratio;
        bool marker1, marker2;
    };
    const double d1 = DistanceOf(1), d2 = DistanceOf(2);
    const Case cases[] = {
        {"Sun-Earth", sun, earth, -1, 0, 1, true, true},
        {"switched off", sun, earth, 0, 0, 1, false, false},
        {"spheres hidden", sun, earth, -1, -1, 1, false, false},
        {"4.01 pixels stays a sphere", RadiusFor(4.01, d1), RadiusFor(3.99, d2), -1, 0, 1, false, true},
        {"large spheres", 1e10, 3e9, -1, 0, 1, false, false},
        {"radius 0, a test particle", 0, 3e9, -1, 0, 1, true, false},
        // On a screen scaled by two the marker and the limit are 8 device pixels.
        {"scaled screen", RadiusFor(7.9, d1), RadiusFor(8.1, d2), -1, 0, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View.Looks.Radius[1] = c.r1;
        View.Looks.Radius[2] = c.r2;
        View.Settings.AlwaysShowBodies = c.always;
        View.Settings.HideSpheres = c.hideSpheres;
        View.GL.ViewPixelRatio = c.ratio;
        Build();
        const auto markers = scenetest::Markers();
        const auto spheres = scenetest::Spheres();
        std::vector<std::array<double, 3>> markedAt, sphereAt;
        for (const auto& m : markers) {
            markedAt.push_back(m.at);
            EXPECT_EQ(m.size, 4 * c.ratio);
            EXPECT_EQ(m.colour, (std::array<double, 4>{1, 1, 1, 1}));  // no texture: white
        }
        for (const auto& s : spheres) sphereAt.push_back(s.at);
        std::vector<std::array<double, 3>> wantMarked, wantSphere;
        for (int b = 1; b <= 2; ++b) {
            if (c.hideSpheres != 0) continue;
            const std::array<double, 3> at =
                b == 1 ? std::array<double, 3>{View.Trails.TrailX1.At(0), View.Trails.TrailY1.At(0),
                                               View.Trails.TrailZ1.At(0)}
                       : std::array<double, 3>{View.Trails.TrailX2.At(0), View.Trails.TrailY2.At(0),
                                               View.Trails.TrailZ2.At(0)};
            ((b == 1 ? c.marker1 : c.marker2) ? wantMarked : wantSphere).push_back(at);
        }
        EXPECT_EQ(markedAt, wantMarked);
        EXPECT_EQ(sphereAt, wantSphere);
    }
}

TEST_F(MarkerTest, AMarkerLeavesTheSphereStateAsItFoundIt) {
    View.Looks.Radius[1] = 0;    // a marker
    View.Looks.Radius[2] = 3e9;  // then a sphere
    View.Looks.TexId[2] = 22;
    Build();
    const auto& ev = Events();
    const std::size_t begin = scenetest::IndexOf(Event::Begin);
    ASSERT_NE(begin, std::size_t(-1));
    ASSERT_EQ(ev[begin].a, unsigned(GL_POINTS));
    const std::size_t sphere = scenetest::IndexOf(Event::Sphere);
    ASSERT_NE(sphere, std::size_t(-1));
    ASSERT_GT(sphere, begin);
    // Flat and round while the point is drawn ...
    std::map<unsigned, bool> on;
    std::array<double, 4> colour{};
    unsigned source = 0, destination = 0;
    double size = 0, depthFar = 1;
    auto replay = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Event& e = ev[i];
            if (e.op == Event::Enable) on[e.a] = true;
            if (e.op == Event::Disable) on[e.a] = false;
            if (e.op == Event::Color) colour = e.v;
            if (e.op == Event::PointSize) size = e.v[0];
            if (e.op == Event::DepthRange) {
                EXPECT_EQ(e.v[0], 0.0);
                depthFar = e.v[1];
            }
            if (e.op == Event::BlendFunc) {
                source = e.a;
                destination = e.b;
            }
        }
    };
    replay(0, begin);
    EXPECT_FALSE(on[GL_LIGHTING]);
    EXPECT_FALSE(on[GL_TEXTURE_2D]);
    EXPECT_TRUE(on[GL_POINT_SMOOTH]);
    EXPECT_TRUE(on[GL_BLEND]);
    EXPECT_EQ(source, unsigned(GL_SRC_ALPHA));
    EXPECT_EQ(destination, unsigned(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(size, 4.0);
    // (a hair nearer than its place, so it covers its own trail and line ends)
    EXPECT_LT(depthFar, 1.0);
    EXPECT_GT(depthFar, 0.9999);
    // ... and the next sphere is white, lit and textured as ever, with the
    // blending InitGL set up.
    replay(begin, sphere);
    EXPECT_TRUE(on[GL_LIGHTING]);
    EXPECT_TRUE(on[GL_TEXTURE_2D]);
    EXPECT_FALSE(on[GL_POINT_SMOOTH]);
    EXPECT_FALSE(on[GL_BLEND]);
    EXPECT_EQ(source, unsigned(GL_SRC_COLOR));
    EXPECT_EQ(destination, unsigned(GL_ONE));
    EXPECT_EQ(size, 1.0);
    EXPECT_EQ(depthFar, 1.0);
    EXPECT_EQ(colour, (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(scenetest::Spheres().at(0).texture, 22u);
}

TEST_F(MarkerTest, SphereWidthFollowsTheViewport) {
    // A sphere of radius 3 whose centre is 5 away spans tan(asin(3/5)) = 3/4
    // of the half field on either side; with 90 degrees, 3/4 of the height.
    View.GL.FieldOfView = 90;
    View.GL.ViewportHeight = 400;
    EXPECT_NEAR(SpherePixelDiameter(3, 5), 300, 1e-9);
    View.GL.ViewportHeight = 800;
    EXPECT_NEAR(SpherePixelDiameter(3, 5), 600, 1e-9);
    EXPECT_EQ(SpherePixelDiameter(0, 5), 0);
    EXPECT_EQ(SpherePixelDiameter(3, 3), std::numeric_limits<double>::infinity());  // the eye on its surface
    EXPECT_EQ(SpherePixelDiameter(3, 1), std::numeric_limits<double>::infinity());  // or inside
}

// ------------------------------------------------------------ camera

TEST_F(SceneTest, UpdateCameraPutsTheEyeOnASphereAroundTheLookAtPoint) {
    const double r45 = std::sqrt(0.5);
    const double s60 = std::sqrt(3.0) / 2;
    const double c89 = std::cos(89 * std::numbers::pi / 180), s89 = std::sin(89 * std::numbers::pi / 180);
    struct Case {
        double azimuth, elevation, distance;
        double lookX, lookY, lookZ;
        double x, y, z;
    } cases[] = {
        {0, 0, 10, 0, 0, 0, 10, 0, 0},  // on the +x side, at the look-at height
        {90, 0, 10, 0, 0, 0, 0, 10, 0},
        {180, 0, 2, 1, 1, 1, -1, 1, 1},
        {0, 89, 1, 0, 0, 0, c89, 0, -s89},  // positive elevation: below
        {0, -30, 4, 0, 0, 0, 4 * std::cos(std::numbers::pi / 6), 0, 2},
        {45, 60, 8, 5, -5, 2, 5 + 8 * 0.5 * r45, -5 + 8 * 0.5 * r45, 2 - 8 * s60},
        {720 + 90, 0, 3, 0, 0, 0, 0, 3, 0},
        {-90, -89, 2, 0, 0, 0, 0, -2 * c89, 2 * s89},
        {30, 20, 0, 7, 8, 9, 7, 8, 9},  // distance 0: the eye is the look-at point
    };
    for (const Case& c : cases) {
        View.Camera.CamAzimuth = c.azimuth;
        View.Camera.CamElevation = c.elevation;
        View.Camera.ViewerDistance = c.distance;
        View.Camera.LookAtX = c.lookX;
        View.Camera.LookAtY = c.lookY;
        View.Camera.LookAtZ = c.lookZ;
        UpdateCamera();
        const double tol = 1e-12 * (1 + c.distance);
        EXPECT_NEAR(View.Camera.EyeX, c.x, tol) << c.azimuth << "/" << c.elevation;
        EXPECT_NEAR(View.Camera.EyeY, c.y, tol) << c.azimuth << "/" << c.elevation;
        EXPECT_NEAR(View.Camera.EyeZ, c.z, tol) << c.azimuth << "/" << c.elevation;
    }
}

TEST_F(SceneTest, OrbitTurnsOnlyWithTheMiddleButtonAlone) {
    struct Case {
        std::int32_t keys;
        bool turns;
    } cases[] = {
        {0x10, true},         {0x10 | 0x01, false}, {0x10 | 0x02, false}, {0x10 | 0x04, false},
        {0x10 | 0x08, false}, {0x00, false},        {0x01, false},        {0x20 | 0x10, false},
    };
    for (const Case& c : cases) {
        View.Camera.CamAzimuth = View.Camera.CamElevation = 0;
        View.Camera.DragRestart = 0;
        View.Camera.DragLastX = 100;
        View.Camera.DragLastY = 100;
        OrbitCamera(c.keys, 50, 80);
        if (c.turns) {
            EXPECT_DOUBLE_EQ(View.Camera.CamAzimuth, 5.0) << c.keys;    // 50 pixels left: +5 degrees
            EXPECT_DOUBLE_EQ(View.Camera.CamElevation, 2.0) << c.keys;  // 20 pixels up: +2 degrees
        } else {
            EXPECT_EQ(View.Camera.CamAzimuth, 0.0) << c.keys;
            EXPECT_EQ(View.Camera.CamElevation, 0.0) << c.keys;
        }
        // The last position is kept in every case.
        EXPECT_EQ(View.Camera.DragLastX, 50.0);
        EXPECT_EQ(View.Camera.DragLastY, 80.0);
    }
}

TEST_F(SceneTest, FirstMoveOfANewDragNeverTurns) {
    OrbitCamera(0x10, 0, 0);
    OrbitCamera(0x10, 30, 0);  // an ordinary move turns
    EXPECT_DOUBLE_EQ(View.Camera.CamAzimuth, -3.0);
    BeginOrbit();
    EXPECT_EQ(View.Camera.DragRestart, 1);
    OrbitCamera(0x10, 65000, 60000);  // far from the last drag
    EXPECT_DOUBLE_EQ(View.Camera.CamAzimuth, -3.0);
    EXPECT_EQ(View.Camera.CamElevation, 0.0);
    EXPECT_EQ(View.Camera.DragRestart, 0);
    OrbitCamera(0x10, 64990, 60000);
    EXPECT_DOUBLE_EQ(View.Camera.CamAzimuth, -2.0);

    // A move with other keys between press and drag keeps the restart pending.
    BeginOrbit();
    OrbitCamera(0x10 | 0x04, 0, 0);
    EXPECT_EQ(View.Camera.DragRestart, 1);
    OrbitCamera(0x10, 1000, 1000);
    EXPECT_DOUBLE_EQ(View.Camera.CamAzimuth, -2.0);
}

TEST_F(SceneTest, ElevationStaysWithinLimitsAzimuthDoesNot) {
    // One move of dy pixels from a given elevation (pointer up: dy < 0).
    struct Case {
        double from;
        int dy;
        double to;
    } cases[] = {
        {0, -2000, 89}, {0, 2000, -89}, {88, -5, 88.5}, {88.5, -20, 89}, {-88, 30, -89},
        {89, -1, 89},   {-89, 1, -89},  {89, 10, 88},   {0, -60000, 89}, {0, 60000, -89},
    };
    for (const Case& c : cases) {
        View.Camera.CamElevation = c.from;
        View.Camera.DragRestart = 0;
        View.Camera.DragLastX = 0;
        View.Camera.DragLastY = 30000;
        OrbitCamera(0x10, 0, 30000 + c.dy);
        EXPECT_DOUBLE_EQ(View.Camera.CamElevation, c.to) << c.from << " by " << c.dy;
    }

    // A long wild drag never leaves the range.
    View.Camera.CamElevation = 0;
    for (int i = 0; i < 200; ++i) {
        OrbitCamera(0x10, 0, (i * 7919) % 65536);
        ASSERT_GE(View.Camera.CamElevation, -89.0);
        ASSERT_LE(View.Camera.CamElevation, 89.0);
    }

    View.Camera.CamAzimuth = 0;
    View.Camera.DragLastX = 0;
    for (int i = 0; i < 10; ++i) OrbitCamera(0x10, -(i + 1) * 6000, 0);
    EXPECT_DOUBLE_EQ(View.Camera.CamAzimuth, 6000.0);  // 60000 pixels: no wrap, no limit
}

class ZoomTest : public SceneTest {
protected:
    static constexpr int kWidth = 1024, kHeight = 500;
};

TEST_F(ZoomTest, StepsBySinglePrecisionOnePointTwo) {
    struct Case {
        double from;
        std::int32_t delta;
        double to;
    } cases[] = {
        {1, -120, 1.2000000476837158},
        {1.2000000476837158, 120, 1},
        {1, 120, 1 / 1.2000000476837158},
        {1, -1, 1.2000000476837158},  // one message is one step
        {1, -32768, 1.2000000476837158},
        {1, 32767, 1 / 1.2000000476837158},
        {3.5, 0, 3.5},
        {0, -120, 0},
        {0, 120, 0},
    };
    for (const Case& c : cases) {
        View.Camera.ViewerDistance = c.from;
        InitGL(kWidth, kHeight);
        ZoomCamera(c.delta);
        EXPECT_EQ(View.Camera.ViewerDistance, c.to) << c.from << " delta " << c.delta;
    }
}

TEST_F(ZoomTest, PlanesFollowOnlyOnceTheDistanceLeavesTheirRange) {
    for (std::int32_t delta : {-120, 120}) {
        View.Camera.ViewerDistance = 1;
        InitGL(kWidth, kHeight);
        EXPECT_EQ(View.GL.NearPlane, 0.001);
        EXPECT_EQ(View.GL.FarPlane, 1000.0);
        int firstChange = 0;
        for (int step = 1; step <= 40 && firstChange == 0; ++step) {
            const double near = View.GL.NearPlane, far = View.GL.FarPlane;
            ZoomCamera(delta);
            if (View.GL.NearPlane != near || View.GL.FarPlane != far) firstChange = step;
        }
        EXPECT_EQ(firstChange, 38) << "delta " << delta;
        EXPECT_EQ(View.GL.NearPlane, View.Camera.ViewerDistance / 1000);
        EXPECT_EQ(View.GL.FarPlane, View.Camera.ViewerDistance * 1000);
        // Set up again for the size it had.
        EXPECT_EQ(View.GL.Aspect, double(kWidth) / kHeight);
    }
}

TEST_F(ZoomTest, HookRunsBeforeTheRedraw) {
    static std::size_t eventsAtHook;
    static int calls;
    calls = 0;
    eventsAtHook = 99;
    View.AfterZoomHook = [] {
        ++calls;
        eventsAtHook = Events().size();
    };
    View.Camera.ViewerDistance = 5;
    InitGL(kWidth, kHeight);
    Events().clear();
    ZoomCamera(-120);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(eventsAtHook, 0u);                                     // nothing compiled yet when the panel refreshes
    EXPECT_NE(scenetest::IndexOf(Event::NewList), std::size_t(-1));  // then the scene
    // The redraw aimed the camera at the new distance.
    EXPECT_NEAR(std::hypot(View.Camera.EyeX, View.Camera.EyeY, View.Camera.EyeZ), View.Camera.ViewerDistance, 1e-12);
}

TEST(InitGLValuesTest, PlanesAndAspectFromDistanceAndSize) {
    struct Case {
        double distance;
        int width, height;
        double near, far, aspect;
    } cases[] = {
        {1, 1024, 500, 0.001, 1000, 1024.0 / 500},
        {1.2, 800, 600, 0.0012, 1200, 800.0 / 600},
        {0, 640, 480, 0, 0, 640.0 / 480},
        {2e11, 300, 300, 2e8, 2e14, 1},
        {5, 1024, 0, 0.005, 5000, 1},  // a minimised host: no fault, a finite aspect
        {5, 0, 0, 0.005, 5000, 1},
    };
    for (const Case& c : cases) {
        View.Camera.ViewerDistance = c.distance;
        InitGL(c.width, c.height);
        EXPECT_EQ(View.GL.FieldOfView, 15.0);
        EXPECT_DOUBLE_EQ(View.GL.NearPlane, c.near) << c.distance;
        EXPECT_DOUBLE_EQ(View.GL.FarPlane, c.far) << c.distance;
        EXPECT_DOUBLE_EQ(View.GL.Aspect, c.aspect) << c.width << "x" << c.height;
        EXPECT_TRUE(std::isfinite(View.GL.Aspect));
    }
}

}  // namespace

// In high contrast every line of the view stands out from its background
// by 3:1 or more, in both themes: the trails to their oldest segment, the
// axes and the origin lines. The trail still fades from its newest segment.
TEST_F(SceneTest, HighContrastKeepsEveryLineThreeToOneFromTheBackground) {
    ResetTrails();
    Ticks(150);
    auto colourRef = [](const std::array<double, 4>& c) {
        return RGB(int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255)));
    };
    struct Case {
        std::int16_t theme;
        COLORREF background;
    };
    for (const Case c : {Case{0, RGB(0, 0, 0)}, Case{-1, RGB(255, 255, 255)}}) {
        SCOPED_TRACE(c.theme);
        View.Settings.Theme = c.theme;
        View.Settings.HighContrast = -1;
        const auto trails = TrailBlocks();
        for (const Block& b : trails) {
            ASSERT_EQ(b.segments.size(), 100u);
            for (const auto& s : b.segments) EXPECT_GE(ContrastRatio(colourRef(s.colour), c.background), 3.0);
            // Still a fade: the newest segment stands out most.
            EXPECT_GT(ContrastRatio(colourRef(b.segments.front().colour), c.background),
                      ContrastRatio(colourRef(b.segments.back().colour), c.background) + 1);
        }
        View.Settings.HideTrails = -1;
        View.Settings.HideAxes = View.Settings.HideLines = View.Settings.HideSpheres = 0;
        const auto lines = Build();
        ASSERT_GE(lines.size(), 3u);  // the axes, then the two origin lines
        for (const Block& b : lines)
            for (const auto& s : b.segments) EXPECT_GE(ContrastRatio(colourRef(s.colour), c.background), 3.0);
        // Unlit: the light does not dim them where they turn from it; the
        // spheres after them are lit again.
        const auto& ev = Events();
        auto first = [&](Event::Op op, unsigned a) {
            for (std::size_t i = 0; i < ev.size(); ++i)
                if (ev[i].op == op && (a == 0 || ev[i].a == a)) return i;
            return ev.size();
        };
        const std::size_t off = first(Event::Disable, GL_LIGHTING), lines0 = first(Event::Begin, GL_LINES),
                          on = first(Event::Enable, GL_LIGHTING), sphere = first(Event::Sphere, 0);
        EXPECT_LT(off, lines0);
        EXPECT_LT(on, sphere);
        EXPECT_GT(on, off);
        View.Settings.HideTrails = 0;
    }
    // Without it, the themes' own colours (the light theme's trail ends in
    // white), lit as they always were.
    View.Settings.HighContrast = 0;
    View.Settings.Theme = -1;
    EXPECT_FLOAT_EQ(float(TrailBlocks()[0].segments.back().colour[2]), 0.99f);
    for (const Event& e : Events()) EXPECT_FALSE(e.op == Event::Disable && e.a == GL_LIGHTING);
}
