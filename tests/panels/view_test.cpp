// The VIEW panel on the running program: what each button changes and that
// each one draws the view afresh (the scene compiled into a recorder in
// place of GL), the trail length's rounding and bounds, the sphere scale,
// the image choice, and the panel's controls.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "controls/testing.h"
#include "panels/tool_panels.h"
#include "platform/testing.h"
#include "simulation/simulation.h"
#include "tests/panels/tool_panel_support.h"
#include "tests/view/scene_recorder.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/scene_calls.h"
#include "view/view_state.h"

namespace {

using scenetest::Event;

// What the last compiled scene holds.
struct Scene {
    bool compiled = false;
    bool axes = false;
    int lines = 0;        // origin-to-body lines
    int trailBlocks = 0;  // one per body while trails are shown
    std::vector<scenetest::SphereDraw> spheres;
};

Scene Recorded() {
    Scene s;
    s.compiled = scenetest::IndexOf(Event::NewList) != std::size_t(-1);
    for (const scenetest::Block& b : scenetest::Blocks()) {
        if (b.segments.empty()) {
            ++s.trailBlocks;
            continue;
        }
        const auto& c = b.segments[0].colour;
        if (c[0] == 0 && c[1] == 1 && c[2] == 0)
            s.axes = true;
        else if ((c[0] == 1 && c[1] == 0 && c[2] == 0) || (c[0] == 0 && c[1] == 0 && c[2] == 1))
            ++s.lines;
        else
            ++s.trailBlocks;
    }
    s.spheres = scenetest::Spheres();
    return s;
}

class ViewPanelTest : public pt::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        if (HasFatalFailure()) return;
        SetSceneCalls(&scenetest::kRecorder);
        scenetest::Events().clear();
        View.Settings.AlwaysShowBodies = 0;  // every body as its sphere; the markers are the view's own tests
        ShowWindow(Ui.Windows.hViewDlg, SW_SHOW);
    }
    // Presses a button with a fresh record, a new viewer distance and a
    // turned camera, so that what the press set up and drew shows.
    void PressAndRecord(int id) {
        scenetest::Events().clear();
        View.Camera.ViewerDistance += 10;
        View.Camera.CamAzimuth += 7;
        pt::Press(Ui.Windows.hViewDlg, id);
    }
    // The press ran the GL set-up for the host's size and the redraw.
    static ::testing::AssertionResult Refreshed() {
        if (View.GL.NearPlane != View.Camera.ViewerDistance / 1000)
            return ::testing::AssertionFailure() << "no InitGL with the new distance";
        if (View.GL.Aspect != static_cast<double>(Ui.Layout.RenderWidth) / Ui.Layout.RenderHeight)
            return ::testing::AssertionFailure() << "InitGL not given the host's size";
        if (!Recorded().compiled) return ::testing::AssertionFailure() << "no scene compiled";
        // The eye already sits where the turned camera puts it.
        const double eye[3] = {View.Camera.EyeX, View.Camera.EyeY, View.Camera.EyeZ};
        UpdateCamera();
        if (eye[0] != View.Camera.EyeX || eye[1] != View.Camera.EyeY || eye[2] != View.Camera.EyeZ)
            return ::testing::AssertionFailure() << "camera not updated";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ViewPanelTest, EveryButtonDrawsTheViewAfresh) {
    const int buttons[] = {kViewTrailPoints, kViewSphereScale, kViewAxes,   kViewLines,
                           kViewTrails,      kViewSpheres,     kViewImage1, kViewImage2};
    Ui.Layout.RenderWidth = 900;
    Ui.Layout.RenderHeight = 300;
    for (int id : buttons) {
        SCOPED_TRACE(id);
        PressAndRecord(id);
        EXPECT_TRUE(Refreshed());
    }
}

TEST_F(ViewPanelTest, ShowButtonsToggleTheirItemAndTwoPressesRestoreIt) {
    struct Item {
        int button;
        std::int16_t* flag;
        bool (*shown)(const Scene&);
    };
    const Item items[] = {
        {kViewAxes, &View.Settings.HideAxes, [](const Scene& s) { return s.axes; }},
        {kViewLines, &View.Settings.HideLines, [](const Scene& s) { return s.lines == 2; }},
        {kViewTrails, &View.Settings.HideTrails, [](const Scene& s) { return s.trailBlocks == 2; }},
        {kViewSpheres, &View.Settings.HideSpheres, [](const Scene& s) { return s.spheres.size() == 2; }},
    };
    {
        SimulationAccess access;
        access->X[1] = 1;
        access->Y[2] = 2;
    }
    ResetTrails();
    for (const Item& item : items) {
        SCOPED_TRACE(item.button);
        ASSERT_EQ(*item.flag, 0);
        PressAndRecord(item.button);
        EXPECT_EQ(*item.flag, -1);
        Scene s = Recorded();
        EXPECT_FALSE(item.shown(s));
        // Only this item went.
        for (const Item& other : items)
            if (other.flag != item.flag) {
                EXPECT_TRUE(other.shown(s)) << "lost " << other.button;
            }

        PressAndRecord(item.button);
        EXPECT_EQ(*item.flag, 0);
        s = Recorded();
        for (const Item& other : items) EXPECT_TRUE(other.shown(s)) << "missing " << other.button;
    }
}

TEST_F(ViewPanelTest, TrailPointsRoundsHalvesToEvenAndStaysWithinTheBuffers) {
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* typed;
        std::int32_t points;
    } cases[] = {
        {"250.5", 250},
        {"251.5", 252},
        {"250.6", 251},
        {"249.4", 249},
        {"0", 0},
        {"-3", -3},
        {"1e12", kMaxTrailPoints},
        {"1e5000", kMaxTrailPoints},
        {"-1e12", kLowest},
        {"2147483648", kMaxTrailPoints},
        {"100", 100},  // after the hostile ones, a valid value works again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        pt::Type(Ui.Windows.hViewDlg, kViewTrailField, c.typed);
        PressAndRecord(kViewTrailPoints);
        EXPECT_EQ(View.Settings.TrailPoints, c.points);
        EXPECT_TRUE(Refreshed());
        // The buffers made for it hold what can be drawn, never more.
        ResetTrails();
        const std::int64_t want = c.points < 0 ? 0 : c.points;
        EXPECT_EQ(View.Trails.TrailX1.Capacity(), want);
        EXPECT_EQ(View.Trails.TrailZ2.Capacity(), want);
        for (int i = 0; i < 3; ++i) RecordTrails();
        scenetest::Events().clear();
        BuildScene();
        EXPECT_TRUE(Recorded().compiled);
        EXPECT_EQ(pt::TextOf(Ui.Windows.hViewDlg, kViewTrailField), c.typed);
    }
}

TEST_F(ViewPanelTest, SphereScaleSizesBothSpheres) {
    View.Looks.Radius[1] = 2;
    View.Looks.Radius[2] = 0.5;
    const struct {
        const char* typed;
        double scale;
    } cases[] = {
        {"1000", 1000}, {"0.1", 0.1}, {"0", 0}, {"-0", 0}, {"2 x", 2}, {"1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        pt::Type(Ui.Windows.hViewDlg, kViewScaleField, c.typed);
        PressAndRecord(kViewSphereScale);
        EXPECT_EQ(View.Settings.SphereScale, c.scale);
        EXPECT_TRUE(Refreshed());
        const Scene s = Recorded();
        ASSERT_EQ(s.spheres.size(), 2u);
        EXPECT_EQ(s.spheres[0].radius, c.scale * 2);
        EXPECT_EQ(s.spheres[1].radius, c.scale * 0.5);
    }
}

// A text that is not a number, or a scale below 0, is refused as the DATA
// panel refuses: one box naming the field, nothing changed, nothing drawn,
// and the field marked; a good value afterwards is taken and clears it.
TEST_F(ViewPanelTest, FieldsThatCannotBeTakenAreMarkedAndRefused) {
    const struct {
        int field, button;
        const char* typed;
        const char* box;
        const char* good;
    } cases[] = {
        {kViewTrailField, kViewTrailPoints, "abc",
         "TRAIL POINTS: nothing was changed.\nTRAIL POINTS: \"abc\" is not a number", "250"},
        {kViewTrailField, kViewTrailPoints, "",
         "TRAIL POINTS: nothing was changed.\nTRAIL POINTS: \"\" is not a number", "90"},
        {kViewTrailField, kViewTrailPoints, "1,5",
         "TRAIL POINTS: nothing was changed.\nTRAIL POINTS: \"1,5\" is not a number (it would be read as 1: "
         "a comma ends a number)",
         "100"},
        {kViewScaleField, kViewSphereScale, "abc",
         "SPHERE SCALE: nothing was changed.\nSPHERE SCALE: \"abc\" is not a number", "3"},
        {kViewScaleField, kViewSphereScale, "-5",
         "SPHERE SCALE: nothing was changed.\nSPHERE SCALE: \"-5\" is below 0 (it must be 0 or more)", "0"},
        {kViewScaleField, kViewSphereScale, "-1e-300",
         "SPHERE SCALE: nothing was changed.\nSPHERE SCALE: \"-1e-300\" is below 0 (it must be 0 or more)", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::int32_t points = View.Settings.TrailPoints;
        const double scale = View.Settings.SphereScale;
        pt::Type(Ui.Windows.hViewDlg, c.field, c.typed);
        modals.records.clear();
        PressAndRecord(c.button);
        EXPECT_EQ(modals.BoxTexts(), std::vector<std::string>{c.box});
        ASSERT_EQ(modals.records.size(), 1u);
        EXPECT_EQ(modals.records[0].caption, "ZORVANT");
        EXPECT_EQ(View.Settings.TrailPoints, points);
        EXPECT_EQ(View.Settings.SphereScale, scale);
        EXPECT_FALSE(Recorded().compiled) << "drawn although nothing changed";
        EXPECT_TRUE(IsEditBoxMarked(GetDlgItem(Ui.Windows.hViewDlg, c.field)));
        EXPECT_EQ(pt::TextOf(Ui.Windows.hViewDlg, c.field), c.typed);

        pt::Type(Ui.Windows.hViewDlg, c.field, c.good);
        modals.records.clear();
        PressAndRecord(c.button);
        EXPECT_TRUE(modals.records.empty());
        EXPECT_FALSE(IsEditBoxMarked(GetDlgItem(Ui.Windows.hViewDlg, c.field)));
        EXPECT_TRUE(Refreshed());
    }
}

// Leaving a field marks it at once when its text would be refused, and
// clears the mark when it would be taken; the tip says which.
TEST_F(ViewPanelTest, LeavingAFieldMarksWhatWouldBeRefused) {
    const struct {
        int field;
        const char* typed;
        bool marked;
    } cases[] = {
        {kViewTrailField, "abc", true}, {kViewTrailField, "-3", false},  {kViewScaleField, "-5", true},
        {kViewScaleField, "x", true},   {kViewScaleField, "2.5", false}, {kViewTrailField, "100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        pt::Type(Ui.Windows.hViewDlg, c.field, c.typed);
        HWND field = GetDlgItem(Ui.Windows.hViewDlg, c.field);
        SendMessage(Ui.Windows.hViewDlg, WM_COMMAND, MAKEWPARAM(c.field, EN_KILLFOCUS),
                    reinterpret_cast<LPARAM>(field));
        EXPECT_EQ(IsEditBoxMarked(field), c.marked);
        EXPECT_EQ(IsWindow(Ui.Windows.hTooltip) && TooltipHasTool(Ui.Windows.hTooltip, field), c.marked);
    }
}

// Each SHOW button shows whether its item is on: lit while shown, dark with
// a grey caption while hidden, through any number of presses.
TEST_F(ViewPanelTest, ShowButtonsShowWhetherTheirItemIsOn) {
    const struct {
        int button;
        std::int16_t* flag;
    } items[] = {{kViewAxes, &View.Settings.HideAxes},
                 {kViewLines, &View.Settings.HideLines},
                 {kViewTrails, &View.Settings.HideTrails},
                 {kViewSpheres, &View.Settings.HideSpheres}};
    auto look = [](int id) {
        const SkinnedButton* b = SkinnedButtonRecord(GetDlgItem(Ui.Windows.hViewDlg, id));
        return b ? std::make_pair(b->face, b->textNormal) : std::make_pair(COLORREF(1), COLORREF(1));
    };
    const auto lit = look(kViewAxes);
    for (const auto& item : items) EXPECT_EQ(look(item.button), lit) << "all start shown";
    // Hovered and pressed it looks as every text button does.
    const SkinnedButton* axes = SkinnedButtonRecord(GetDlgItem(Ui.Windows.hViewDlg, kViewAxes));
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->textHot, RGB(255, 255, 0));
    EXPECT_EQ(axes->textDown, RGB(255, 255, 255));
    std::pair<COLORREF, COLORREF> dark{};
    for (int round = 0; round < 3; ++round)
        for (const auto& item : items) {
            SCOPED_TRACE(item.button);
            PressAndRecord(item.button);
            const auto now = look(item.button);
            if (*item.flag == 0) {
                EXPECT_EQ(now, lit);
            } else {
                EXPECT_NE(now.first, lit.first);
                EXPECT_NE(now.second, lit.second);
                if (dark.first == 0 && dark.second == 0) dark = now;
                EXPECT_EQ(now, dark) << "every hidden item looks alike";
            }
            // The look is the item's own: the others keep theirs.
            for (const auto& other : items)
                if (other.button != item.button) {
                    EXPECT_EQ(look(other.button) == lit, *other.flag == 0);
                }
        }
}

TEST_F(ViewPanelTest, ImageButtonsChooseAFileAndReloadBothTextures) {
    // Start-up found both default pictures.
    ASSERT_TRUE(modals.records.empty());
    ASSERT_NE(View.Looks.TexId[1], 0u);
    ASSERT_NE(View.Looks.TexId[2], 0u);
    const std::string moon = Ui.AppPath + "texture/moon.bmp";
    const std::string ice = Ui.AppPath + "texture/ice.bmp";
    const struct {
        int button;
        std::string answer;  // "" cancels
        std::string file1, file2;
    } cases[] = {
        {kViewImage2, "", Ui.AppPath + "def_1.bmp", Ui.AppPath + "def_2.bmp"},
        {kViewImage1, moon, moon, Ui.AppPath + "def_2.bmp"},
        {kViewImage2, ice, moon, ice},
        {kViewImage1, "", moon, ice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        SCOPED_TRACE(c.answer);
        modals.records.clear();
        modals.paths = {c.answer};
        const unsigned before1 = View.Looks.TexId[1], before2 = View.Looks.TexId[2];
        PressAndRecord(c.button);

        ASSERT_GE(modals.records.size(), 1u);
        EXPECT_EQ(modals.records[0].kind, ModalRecord::OpenDialog);
        EXPECT_EQ(modals.records[0].caption, "Open texture image");
        if (c.answer.empty()) {
            ASSERT_EQ(modals.records.size(), 2u);
            EXPECT_EQ(modals.records[1].text, "Nothing changed !");
            EXPECT_EQ(modals.records[1].caption, "ZORVANT");
        } else {
            EXPECT_EQ(modals.records.size(), 1u);
        }
        EXPECT_EQ(View.Looks.TexFile[1], c.file1);
        EXPECT_EQ(View.Looks.TexFile[2], c.file2);
        // Both bodies' textures are made afresh, after a cancel too.
        EXPECT_NE(View.Looks.TexId[1], 0u);
        EXPECT_NE(View.Looks.TexId[2], 0u);
        EXPECT_NE(View.Looks.TexId[1], before1);
        EXPECT_NE(View.Looks.TexId[2], before2);
        EXPECT_TRUE(Refreshed());
        // The spheres are drawn with the new textures.
        const Scene s = Recorded();
        ASSERT_EQ(s.spheres.size(), 2u);
        EXPECT_EQ(s.spheres[0].texture, View.Looks.TexId[1]);
        EXPECT_EQ(s.spheres[1].texture, View.Looks.TexId[2]);
    }
}

TEST_F(ViewPanelTest, ControlsTooltipsExitAndCloseRequest) {
    const std::vector<prog::PlacedControl> controls = {
        {kViewImage1, "OBJECT 1", 11, 30, 60, 20, "Load Image"},
        {kViewImage2, "OBJECT 2", 71, 30, 60, 20, "Load Image"},
        {kViewTrailPoints, "TRAIL POINTS", 155, 30, 90, 20, "Update TRAIL POINTS"},
        {kViewSphereScale, "SPHERE SCALE", 275, 30, 90, 20, "Update SPHERE SCALE"},
        {kViewTrailField, "100", 245, 30, 30, 20, nullptr},
        {kViewScaleField, "1", 365, 30, 30, 20, nullptr},
        {kViewAxes, "AXIS", 420, 30, 38, 20, "Show AXIS"},
        {kViewLines, "LINE", 460, 30, 38, 20, "Show LINES from (0,0,0,) to OBJECTS"},
        {kViewTrails, "TRAIL", 500, 30, 38, 20, "Show TRAILS"},
        {kViewSpheres, "OBJ", 540, 30, 38, 20, "Show SPHERE"},
        {kPanelExit, "EXIT", 600, 10, 31, 31, "Hide VIEW Dialog"},
    };
    prog::ExpectControls(Ui.Windows.hViewDlg, controls);
    RECT client;
    GetClientRect(Ui.Windows.hViewDlg, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 65);

    ASSERT_TRUE(IsWindowVisible(Ui.Windows.hViewDlg));
    // A close request is consumed: the panel stays, and stays shown.
    EXPECT_EQ(SendMessage(Ui.Windows.hViewDlg, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(IsWindow(Ui.Windows.hViewDlg));
    EXPECT_TRUE(IsWindowVisible(Ui.Windows.hViewDlg));
    Ui.Bar.ViewDlgShown = SW_SHOW;  // as the bar records it after showing the panel
    pt::Press(Ui.Windows.hViewDlg, kPanelExit);
    EXPECT_FALSE(IsWindowVisible(Ui.Windows.hViewDlg));
    EXPECT_TRUE(IsWindow(Ui.Windows.hViewDlg));
    EXPECT_EQ(Ui.Bar.ViewDlgShown, SW_SHOW);  // the bar's record is the bar's own
}

}  // namespace
