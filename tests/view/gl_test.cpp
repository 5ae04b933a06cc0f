// The GL view on a real context (the window layer on the virtual display):
// the fixed state, the picture of the scene, textures and the context's
// set-up and release.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/testing.h"
#include "simulation/simulation.h"
#include "tests/view/bmp_builder.h"
#include "tests/view/gl_window.h"
#include "ui/window_state.h"
#include "view/scene.h"
#include "view/textures.h"
#include "view/view_state.h"

using gltest::BackPixel;
using gltest::kHeight;
using gltest::kWidth;

namespace {

using Rgb = std::array<int, 3>;

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << ", " << got[1] << ", " << got[2] << "), want (" << want[0] << ", " << want[1]
                   << ", " << want[2] << ") +-" << tolerance;
    return ::testing::AssertionSuccess();
}

std::string TempDir() {
    static std::string dir = [] {
        char name[] = "/tmp/zv_view_test_XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp") + "/";
    }();
    return dir;
}

std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = TempDir() + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// A 4 x 4 24-bit bitmap of one colour.
std::string OneColourBitmap(const std::string& name, int r, int g, int b) {
    bmptest::Fixture f;
    auto bytes = bmptest::Build(f);
    for (std::size_t i = bmptest::PixelOffset(f); i + 2 < bytes.size(); i += 3) {
        bytes[i] = std::uint8_t(b);
        bytes[i + 1] = std::uint8_t(g);
        bytes[i + 2] = std::uint8_t(r);
    }
    return WriteFile(name, bytes);
}

class GLViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (SimulationAccess()->X.size() < 3) CreateStateArrays();
        gltest::OpenRenderWindow();
        ASSERT_NE(Ui.Windows.hGLWnd, nullptr);
        ASSERT_NE(View.GL.hRC, nullptr);
        MakeCurrent(View.GL.hDC, View.GL.hRC);
        gltest::Settle();
        ASSERT_TRUE(gltest::ContextCurrent());
        SetModalResponder(&responder_);

        View.Settings.Theme = 0;
        View.Camera.ViewerDistance = 10;
        View.Camera.LookTo = 0;
        View.Camera.LookAtX = View.Camera.LookAtY = View.Camera.LookAtZ = 0;
        View.Camera.CamAzimuth = 0;
        View.Camera.CamElevation = -89;  // looking down on the xy plane
        View.Settings.HideAxes = View.Settings.HideLines = View.Settings.HideTrails = View.Settings.HideSpheres = -1;
        View.Settings.TrailPoints = 100;
        View.Settings.SphereScale = 1;
        View.Settings.AlwaysShowBodies = -1;
        for (int b = 1; b <= 2; ++b) {
            {
                SimulationAccess sim;
                sim->X[b] = sim->Y[b] = sim->Z[b] = 0;
            }
            View.Looks.Radius[b] = 0;
            View.Looks.TexId[b] = 0;
        }
        ResetTrails();
        InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
    }
    void TearDown() override { SetModalResponder(nullptr); }

    // The full redraw without the swap, so the back buffer can be read.
    static void Draw() {
        BuildScene();
        UpdateCamera();
        glNormal3f(0, 0, 1);  // lines are lit with the current normal: make it face the eye
        HDC keep = View.GL.hDC;
        View.GL.hDC = nullptr;  // RenderFrame swaps only with a device context
        RenderFrame();
        View.GL.hDC = keep;
    }
    static std::array<double, 2> At(double x, double y, double z) {
        double eye[3] = {View.Camera.EyeX, View.Camera.EyeY, View.Camera.EyeZ};
        double look[3] = {View.Camera.LookAtX, View.Camera.LookAtY, View.Camera.LookAtZ};
        return gltest::Project(x, y, z, eye, look);
    }
    // Whether a world point shows a colour. A one-pixel line may sit half a
    // pixel off its projection, so the 3 x 3 pixels around it are tried and
    // the nearest to the colour wanted is reported.
    static ::testing::AssertionResult Shows(double x, double y, double z, const Rgb& want, int tolerance) {
        const auto p = At(x, y, z);
        Rgb best{-999, -999, -999};
        auto distance = [&](const Rgb& c) {
            int d = 0;
            for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(c[i] - want[i]));
            return d;
        };
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb c = BackPixel(int(std::lround(p[0])) + dx, int(std::lround(p[1])) + dy);
                if (distance(c) < distance(best)) best = c;
            }
        return Near(best, want, tolerance) << " at (" << x << ", " << y << ", " << z << ")";
    }
    // Whether all of the 3 x 3 pixels around a world point show a colour.
    static ::testing::AssertionResult ShowsOnly(double x, double y, double z, const Rgb& want, int tolerance) {
        const auto p = At(x, y, z);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto r = Near(BackPixel(int(std::lround(p[0])) + dx, int(std::lround(p[1])) + dy), want, tolerance);
                if (!r) return r << " at (" << x << ", " << y << ", " << z << ")";
            }
        return ::testing::AssertionSuccess();
    }

    gltest::Responder responder_;
};

// ------------------------------------------------------------ fixed state

TEST_F(GLViewTest, ClearColourFollowsTheTheme) {
    struct Case {
        std::int16_t theme;
        Rgb colour;
    } cases[] = {
        {0, {0, 0, 0}}, {std::int16_t(~0), {230, 242, 242}}, {std::int16_t(~~0), {0, 0, 0}}, {3, {230, 242, 242}}};
    for (const Case& c : cases) {
        View.Settings.Theme = c.theme;
        InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
        Draw();
        for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}})
            EXPECT_TRUE(Near(BackPixel(x, y), c.colour, 1)) << "theme " << c.theme;
    }
}

TEST_F(GLViewTest, ProjectionAndViewportComeFromTheLastInitGL) {
    struct Case {
        double distance;
        int width, height;
        double near, far;
    } cases[] = {
        {1, kWidth, kHeight, 0.001, 1000}, {1.2, kWidth, kHeight, 0.0012, 1200}, {250, 200, 100, 0.25, 250000}};
    const double cot = 1 / std::tan(7.5 * std::acos(-1.0) / 180);
    for (const Case& c : cases) {
        View.Camera.ViewerDistance = c.distance;
        InitGL(c.width, c.height);
        GLdouble m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        // Perspective: m10 = (f + n) / (n - f), m14 = 2 f n / (n - f).
        const double near = m[14] / (m[10] - 1);
        const double far = m[14] / (m[10] + 1);
        EXPECT_NEAR(near, c.near, c.near * 1e-5) << c.distance;
        EXPECT_NEAR(far, c.far, c.far * 0.1) << c.distance;  // the matrix is single precision
        EXPECT_NEAR(m[5], cot, 1e-5);                        // 15 degrees vertically
        EXPECT_NEAR(m[0], cot * c.height / c.width, 1e-5);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}

TEST_F(GLViewTest, HeightZeroDoesNotFaultAndTheNextSizeRestoresTheView) {
    InitGL(kWidth, 0);
    Draw();
    EXPECT_TRUE(std::isfinite(View.GL.Aspect));
    while (glGetError() != GL_NO_ERROR) {
    }
    View.Settings.Theme = -1;
    InitGL(kWidth, kHeight);
    Draw();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], kHeight);
    EXPECT_TRUE(Near(BackPixel(kWidth / 2, kHeight / 2), {230, 242, 242}, 1));
}

// Also run on a screen scaled by two (see gl_tests.cmake).
TEST_F(GLViewTest, ViewportCoversTheWholeScaledSurface) {
    const double ratio = GetDevicePixelRatio(Ui.Windows.hGLWnd);
    const int w = int(std::lround(kWidth * ratio)), h = int(std::lround(kHeight * ratio));
    View.Settings.Theme = -1;
    InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], w) << "ratio " << ratio;
    EXPECT_EQ(viewport[3], h) << "ratio " << ratio;

    // A sphere at the centre must sit at the centre of the whole surface.
    View.Settings.HideSpheres = 0;
    View.Looks.Radius[1] = 0.2;
    SimulationAccess()->X[2] = 50;
    ResetTrails();
    Draw();
    auto pixel = [](int x, int y) {  // device pixels, (0, 0) the bottom-left
        unsigned char p[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_TRUE(Near(pixel(w / 2, h / 2), {255, 255, 255}, 2));
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w - 1, 0}, {0, h - 1}})
        EXPECT_TRUE(Near(pixel(x, y), {230, 242, 242}, 1)) << x << ", " << y;
    // The sphere's radius in device pixels grows with the ratio: 0.2 m at
    // 10 m with 15 degrees is about 18 layout pixels.
    const int inside = int(16 * ratio);
    EXPECT_TRUE(Near(pixel(w / 2 + inside, h / 2), {255, 255, 255}, 110));
    EXPECT_TRUE(Near(pixel(w / 2 + int(22 * ratio), h / 2), {230, 242, 242}, 1));
}

TEST_F(GLViewTest, InitGLSetsDepthLightsAndMaterial) {
    // Spoil the state first, as other drawing might.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    InitGL(kWidth, kHeight);

    struct Cap {
        GLenum cap;
        bool on;
    } caps[] = {{GL_DEPTH_TEST, true},     {GL_LIGHTING, true}, {GL_LIGHT0, true},
                {GL_COLOR_MATERIAL, true}, {GL_BLEND, false},   {GL_TEXTURE_2D, false}};
    for (const Cap& c : caps) EXPECT_EQ(glIsEnabled(c.cap) == GL_TRUE, c.on) << "cap " << c.cap;

    struct Int {
        GLenum name;
        GLint value;
    } ints[] = {{GL_DEPTH_FUNC, GL_LESS},
                {GL_SHADE_MODEL, GL_SMOOTH},
                {GL_BLEND_SRC, GL_SRC_COLOR},
                {GL_BLEND_DST, GL_ONE},
                {GL_LINE_SMOOTH_HINT, GL_DONT_CARE},
                {GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE},
                {GL_COLOR_MATERIAL_FACE, GL_FRONT_AND_BACK},
                {GL_COLOR_MATERIAL_PARAMETER, GL_AMBIENT_AND_DIFFUSE}};
    for (const Int& i : ints) {
        GLint v = -1;
        glGetIntegerv(i.name, &v);
        EXPECT_EQ(v, i.value) << "state " << i.name;
    }
    GLdouble depth = 0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 1.0);

    struct Vec {
        GLenum name;
        std::array<float, 4> value;
    } light[] = {{GL_POSITION, {0, 0, 0, 1}},
                 {GL_AMBIENT, {0.4f, 0.4f, 0.4f, 1}},
                 {GL_DIFFUSE, {0.8f, 0.8f, 0.8f, 1}},
                 {GL_SPECULAR, {1, 1, 1, 1}}};  // light 0's own default, untouched
    for (const Vec& v : light) {
        std::array<float, 4> got{};
        glGetLightfv(GL_LIGHT0, v.name, got.data());
        EXPECT_EQ(got, v.value) << "light " << v.name;
    }
}

// ------------------------------------------------------------ the picture

TEST_F(GLViewTest, NewestTrailSegmentIsYellowAndTheTrailFadesByTheme) {
    View.Settings.TrailPoints = 10;
    View.Settings.HideTrails = 0;
    ResetTrails();
    // Eleven samples along y, x never 0: segment i runs from y = -i to -(i + 1).
    const double step = 0.1;
    for (int i = 10; i >= 0; --i) {
        {
            SimulationAccess sim;
            sim->X[1] = 1e-3;
            sim->Y[1] = -i * step;
            sim->X[2] = 1e-3;
            sim->Y[2] = -i * step;
        }
        RecordTrails();
    }
    struct Case {
        std::int16_t theme;
        Rgb newest, middle;
        int tolerance;
    } cases[] = {
        // Lit by the light at the eye: the colour times about 1.4, clamped.
        {0, {255, 255, 0}, {178, 178, 0}, 6},
        {-1, {255, 255, 0}, {255, 255, 178}, 6},
    };
    for (const Case& c : cases) {
        View.Settings.Theme = c.theme;
        InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
        Draw();
        EXPECT_TRUE(Shows(1e-3, -0.5 * step, 0, c.newest, 1)) << "theme " << c.theme;
        EXPECT_TRUE(Shows(1e-3, -5.5 * step, 0, c.middle, c.tolerance)) << "theme " << c.theme;
        // Beyond the last sample nothing is drawn.
        const Rgb background = c.theme == 0 ? Rgb{0, 0, 0} : Rgb{230, 242, 242};
        EXPECT_TRUE(Near(BackPixel(int(At(1e-3, -12 * step, 0)[0]), int(At(1e-3, -12 * step, 0)[1])), background, 1));
    }
}

TEST_F(GLViewTest, AxesAreGreenAndOriginLinesRedAndBlue) {
    View.Settings.HideAxes = 0;
    Draw();
    EXPECT_TRUE(Shows(0, 0.1, 0, {0, 255, 0}, 1));
    EXPECT_TRUE(Shows(0.1, 0, 0, {0, 255, 0}, 1));
    // Only the positive half-axes.
    EXPECT_TRUE(ShowsOnly(0, -0.1, 0, {0, 0, 0}, 0));

    View.Settings.HideAxes = -1;
    View.Settings.HideLines = 0;
    {
        SimulationAccess sim;
        sim->X[1] = 0.5;
        sim->Y[1] = 0.5;
        sim->X[2] = -0.5;
        sim->Y[2] = 0.5;
    }
    ResetTrails();
    Draw();
    EXPECT_TRUE(Shows(0.25, 0.25, 0, {255, 0, 0}, 1));
    EXPECT_TRUE(Shows(-0.25, 0.25, 0, {0, 0, 255}, 1));
    EXPECT_TRUE(ShowsOnly(0, 0.25, 0, {0, 0, 0}, 0));  // between them: nothing
}

TEST_F(GLViewTest, SphereWithoutTextureIsWhiteAndLitAndATextureShowsItsColour) {
    View.Settings.HideSpheres = 0;
    View.Looks.Radius[1] = 0.3;
    SimulationAccess()->X[2] = 50;  // body 2 far out of the picture
    View.Looks.Radius[2] = 0.01;
    ResetTrails();
    Draw();
    EXPECT_TRUE(ShowsOnly(0, 0, 0.3, {255, 255, 255}, 2));
    // Towards the rim the surface turns from the light: grey, still lit
    // (unlit it would be white to the edge).
    const auto rim = At(0, 0.28, 0);
    const Rgb edge = BackPixel(int(std::lround(rim[0])), int(std::lround(rim[1])));
    EXPECT_LT(edge[0], 235);
    EXPECT_GT(edge[0], 140);
    EXPECT_NEAR(edge[0], edge[1], 2);
    EXPECT_NEAR(edge[1], edge[2], 2);
    // Outside the sphere: the background.
    EXPECT_TRUE(Near(BackPixel(0, 0), {0, 0, 0}, 0));

    // A one-colour picture is modulated by the (clamped) white light.
    View.Looks.TexFile[1] = OneColourBitmap("one.bmp", 200, 100, 50);
    View.Looks.TexFile[2] = OneColourBitmap("two.bmp", 10, 20, 30);
    LoadAllTextures();
    ASSERT_NE(View.Looks.TexId[1], 0u);
    Draw();
    EXPECT_TRUE(ShowsOnly(0, 0, 0.3, {200, 100, 50}, 2));

    // SphereScale scales the drawn radius: a thousandth leaves a dot.
    View.Settings.SphereScale = 0.001;
    Draw();
    const auto off = At(0.1, 0, 0);
    EXPECT_TRUE(Near(BackPixel(int(off[0]), int(off[1])), {0, 0, 0}, 0));
}

TEST_F(GLViewTest, SubPixelBodiesShowAsRoundMarkersInTheirPicturesMeanColour) {
    // The Sun-Earth example's bodies at its viewer distance: the Sun's sphere
    // would be 3.3 pixels across in a 500 pixel view, here 1.6 in 240; the
    // Earth's 0.02.
    View.Camera.ViewerDistance = 8e11;
    InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
    View.Settings.HideSpheres = 0;
    View.Looks.Radius[1] = 6.96e8;
    View.Looks.Radius[2] = 6.37e6;
    {
        SimulationAccess sim;
        sim->X[2] = 5e10;
        sim->Y[2] = 3e10;
    }
    ResetTrails();
    // Body 1's picture is the bitmap fixture, of mean colour (41.5, 179, 57);
    // body 2 has none: white.
    View.Looks.TexFile[1] = WriteFile("mixed.bmp", bmptest::Build(bmptest::Fixture{}));
    View.Looks.TexFile[2] = TempDir() + "missing.bmp";
    LoadAllTextures();
    ASSERT_NE(View.Looks.TexId[1], 0u);
    ASSERT_EQ(View.Looks.TexId[2], 0u);

    for (std::int16_t theme : {std::int16_t(0), std::int16_t(-1)}) {
        SCOPED_TRACE(theme == 0 ? "dark" : "light");
        View.Settings.Theme = theme;
        InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
        const Rgb background = theme == 0 ? Rgb{0, 0, 0} : Rgb{230, 242, 242};
        struct Body {
            double x, y;
            Rgb colour;
        };
        for (const Body& b : {Body{0, 0, {42, 179, 57}}, Body{5e10, 3e10, {255, 255, 255}}}) {
            SCOPED_TRACE(b.x);
            View.Settings.AlwaysShowBodies = -1;
            Draw();
            const auto p = At(b.x, b.y, 0);
            const int cx = int(std::floor(p[0])), cy = int(std::floor(p[1]));
            // Flat, unlit: the picture's mean colour at the centre ...
            EXPECT_TRUE(Near(BackPixel(cx, cy), b.colour, 3));
            // ... four pixels across: the pixel centres within 2 of the point
            // are covered, the row and column three pixels out are not.
            int across = 0, down = 0;
            for (int d = -4; d <= 4; ++d) {
                across += !Near(BackPixel(cx + d, cy), background, 8);
                down += !Near(BackPixel(cx, cy + d), background, 8);
            }
            EXPECT_GE(across, 3);
            EXPECT_LE(across, 5);
            EXPECT_GE(down, 3);
            EXPECT_LE(down, 5);
            // ... and round: the corners of its 4 x 4 square stay background.
            int corners = 0;
            for (int dy : {-2, 2})
                for (int dx : {-2, 2}) corners += Near(BackPixel(cx + dx, cy + dy), background, 8) ? 1 : 0;
            EXPECT_GE(corners, 3);

            // Switched off, the spheres alone: nothing a pixel wide shows for the Earth.
            View.Settings.AlwaysShowBodies = 0;
            Draw();
            if (b.x != 0) {
                EXPECT_TRUE(ShowsOnly(b.x, b.y, 0, background, 0));
            }
        }
    }
}

TEST_F(GLViewTest, AMarkerCoversItsOwnLineButNotASphereInFrontOfIt) {
    View.Camera.ViewerDistance = 8e11;
    InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
    View.Settings.HideSpheres = 0;
    View.Settings.HideLines = 0;
    View.Looks.TexFile[1] = TempDir() + "missing.bmp";
    View.Looks.TexFile[2] = WriteFile("mixed.bmp", bmptest::Build(bmptest::Fixture{}));  // mean (41.5, 179, 57)
    LoadAllTextures();
    ASSERT_NE(View.Looks.TexId[2], 0u);
    const Rgb green{42, 179, 57};

    // The blue origin line ends at body 2: the marker lies over its end.
    View.Looks.Radius[1] = 0;
    SimulationAccess()->X[1] = 1e9;  // a white marker out of the way
    View.Looks.Radius[2] = 6.37e6;
    {
        SimulationAccess sim;
        sim->X[2] = 5e10;
        sim->Y[2] = 3e10;
    }
    ResetTrails();
    Draw();
    const auto p = At(5e10, 3e10, 0);
    const int cx = int(std::floor(p[0])), cy = int(std::floor(p[1]));
    EXPECT_TRUE(Near(BackPixel(cx, cy), green, 3));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            EXPECT_FALSE(Near(BackPixel(cx + dx, cy + dy), {0, 0, 255}, 60)) << dx << ", " << dy;

    // Straight below a large white sphere, as the camera looks down: hidden.
    View.Settings.HideLines = -1;
    SimulationAccess()->X[1] = 0;
    View.Looks.Radius[1] = 1e10;  // 23 pixels across
    {
        SimulationAccess sim;
        sim->X[2] = sim->Y[2] = 0;
        sim->Z[2] = -1e11;
    }
    ResetTrails();
    Draw();
    const auto q = At(0, 0, 0);
    const Rgb seen = BackPixel(int(q[0]), int(q[1]));
    EXPECT_FALSE(Near(seen, green, 40));
    EXPECT_NEAR(seen[0], seen[2], 3);  // the sphere's lit white or grey
    EXPECT_GT(seen[0], 120);
}

TEST_F(GLViewTest, SpheresFourPixelsAndWiderAreDrawnAsBefore) {
    // 0.3 m at 10 m in 240 pixels: 55 pixels across, lit and white.
    View.Settings.HideSpheres = 0;
    View.Looks.Radius[1] = 0.3;
    SimulationAccess()->X[2] = 50;
    ResetTrails();
    Draw();
    const auto centre = At(0, 0, 0);
    for (int off : {0, 10, 20})
        EXPECT_GT(BackPixel(int(centre[0]) + off, int(centre[1]))[0], 120) << off << " pixels out";
    EXPECT_TRUE(Near(BackPixel(int(centre[0]) + 32, int(centre[1])), {0, 0, 0}, 0));
    // Just over the limit, in device pixels: a sphere, not a flat marker.
    const double radius = 10 * std::sin(std::atan(4.5 / View.GL.ViewportHeight * std::tan(7.5 * M_PI / 180)));
    View.Looks.Radius[1] = radius;
    ResetTrails();
    Draw();
    View.Settings.HideSpheres = -1;
    GLint points = -1;
    glGetIntegerv(GL_POINT_SMOOTH, &points);
    EXPECT_EQ(points, GL_FALSE);  // what the list left behind
    EXPECT_GT(SpherePixelDiameter(radius, 10), 4.0);
}

TEST_F(GLViewTest, FrameIsPresentedBySwapping) {
    // Through the real swap, read back from what the window shows.
    struct Case {
        std::int16_t theme;
        COLORREF shown;
    } cases[] = {{-1, RGB(230, 242, 242)}, {0, RGB(0, 0, 0)}};
    for (const Case& c : cases) {
        View.Settings.Theme = c.theme;
        InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
        BuildScene();
        UpdateCamera();
        RenderFrame();
        COLORREF got = 0xFFFFFFFFu;
        for (int i = 0; i < 100; ++i) {  // the screen catches up with the swap
            got = ReadWindowPixel(Ui.Windows.hGLWnd, kWidth / 2, kHeight / 2);
            if (got == c.shown) break;
            gltest::Pump();
            usleep(5000);
        }
        EXPECT_EQ(got, c.shown) << "theme " << c.theme;
    }
}

TEST_F(GLViewTest, FrameLeavesTheModelViewIdentity) {
    View.Settings.HideAxes = View.Settings.HideSpheres = View.Settings.HideLines = 0;
    View.Looks.Radius[1] = 0.2;
    SimulationAccess()->X[1] = 1;
    ResetTrails();
    BuildScene();
    UpdateCamera();
    RenderFrame();
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0 : 0.0) << "element " << i;
    GLint depth = -1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ------------------------------------------------------------ textures

TEST_F(GLViewTest, TextureHoldsTheBitmapRowsAsStored) {
    struct Case {
        const char* name;
        bmptest::Fixture fixture;
    } cases[] = {{"rgb24.bmp", {}}, {"indexed8.bmp", [] {
                                         bmptest::Fixture f;
                                         f.bits = 8;
                                         return f;
                                     }()}};
    for (const Case& c : cases) {
        const std::string path = WriteFile(c.name, bmptest::Build(c.fixture));
        const unsigned name = LoadTexture(path);
        ASSERT_NE(name, 0u) << c.name;
        EXPECT_TRUE(glIsTexture(name));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));  // enabled only while it is made
        glBindTexture(GL_TEXTURE_2D, name);
        GLint w = 0, h = 0, mag = 0, min = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 4);
        EXPECT_EQ(mag, GL_LINEAR);
        EXPECT_EQ(min, GL_LINEAR);
        GLfloat env = 0;
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        EXPECT_EQ(GLint(env), GL_MODULATE);
        std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(pixels, bmptest::Expected(c.fixture)) << c.name;
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name);
    }
    EXPECT_TRUE(responder_.records.empty());
}

TEST_F(GLViewTest, UnreadableFilesGiveNoTexture) {
    struct Case {
        std::string path;
        bool reported;
    } cases[] = {
        {TempDir() + "missing.bmp", true},
        {WriteFile("text.bmp", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'}),
         false},
        {WriteFile("four.bmp",
                   [&] {
                       auto b = bmptest::Build(bmptest::Fixture{});
                       b[28] = 4;  // claims 4 bits a pixel
                       return b;
                   }()),
         false},
        {WriteFile("empty.bmp", {}), false},
        {TempDir(), false},  // a folder exists but is no bitmap
    };
    for (const Case& c : cases) {
        responder_.records.clear();
        EXPECT_EQ(LoadTexture(c.path), 0u) << c.path;
        if (c.reported) {
            ASSERT_EQ(responder_.records.size(), 1u);
            const ModalRecord& r = responder_.records[0];
            EXPECT_EQ(r.kind, ModalRecord::Box);
            EXPECT_EQ(r.text, "File not found - Unable to find texture " + c.path);
            EXPECT_EQ(r.caption, "");
            EXPECT_EQ(r.flags, MB_OK);
        } else {
            EXPECT_TRUE(responder_.records.empty()) << c.path;
        }
    }
}

TEST_F(GLViewTest, WithoutACurrentContextTheFileIsReadButNoTextureMade) {
    const std::string good = WriteFile("good.bmp", bmptest::Build(bmptest::Fixture{}));
    MakeCurrent(nullptr, nullptr);
    ASSERT_FALSE(gltest::ContextCurrent());
    EXPECT_EQ(LoadTexture(good), 0u);
    EXPECT_TRUE(responder_.records.empty());
    EXPECT_EQ(LoadTexture(TempDir() + "absent.bmp"), 0u);  // still reported
    EXPECT_EQ(responder_.records.size(), 1u);

    View.Looks.TexFile[1] = good;
    View.Looks.TexFile[2] = good;
    LoadAllTextures();
    EXPECT_EQ(View.Looks.TexId[1], 0u);
    EXPECT_EQ(View.Looks.TexId[2], 0u);

    MakeCurrent(View.GL.hDC, View.GL.hRC);
    LoadAllTextures();
    EXPECT_NE(View.Looks.TexId[1], 0u);
    EXPECT_NE(View.Looks.TexId[2], 0u);
}

TEST_F(GLViewTest, LoadAllTexturesMakesNewNamesForBothBodiesAndDropsTheOld) {
    View.Looks.TexFile[1] = OneColourBitmap("a.bmp", 1, 2, 3);
    View.Looks.TexFile[2] = TempDir() + "nowhere.bmp";
    LoadAllTextures();
    EXPECT_NE(View.Looks.TexId[1], 0u);
    EXPECT_EQ(View.Looks.TexId[2], 0u);  // missing: drawn white
    ASSERT_EQ(responder_.records.size(), 1u);

    View.Looks.TexFile[2] = OneColourBitmap("b.bmp", 4, 5, 6);
    const unsigned old1 = View.Looks.TexId[1];
    LoadAllTextures();
    const unsigned new1 = View.Looks.TexId[1], new2 = View.Looks.TexId[2];
    EXPECT_NE(new1, 0u);
    EXPECT_NE(new2, 0u);
    EXPECT_NE(new1, old1);  // a new texture even though body 1's file did not change
    EXPECT_NE(new1, new2);
    EXPECT_FALSE(glIsTexture(old1));
    EXPECT_TRUE(glIsTexture(new1));

    LoadAllTextures();
    EXPECT_NE(View.Looks.TexId[1], new1);
    EXPECT_NE(View.Looks.TexId[2], new2);
    EXPECT_NE(View.Looks.TexId[1], new2);
    EXPECT_NE(View.Looks.TexId[2], new1);
    EXPECT_FALSE(glIsTexture(new1));
    EXPECT_FALSE(glIsTexture(new2));
}

TEST_F(GLViewTest, ChooseTextureImageAsksAndKeepsThePathOrSaysNothingChanged) {
    const HWND owner = Ui.Windows.hRenderHost;  // stands in for the view panel
    const std::string folder = "/opt/zorvant/";
    View.Looks.TexFile[1] = "old1.bmp";
    View.Looks.TexFile[2] = "old2.bmp";
    responder_.answers = {"/pics/moon.bmp", "", "/pics/sun.bmp"};

    EXPECT_EQ(ChooseTextureImage(2, owner, folder), 1);
    EXPECT_EQ(View.Looks.TexFile[2], "/pics/moon.bmp");
    EXPECT_EQ(View.Looks.TexFile[1], "old1.bmp");
    ASSERT_EQ(responder_.records.size(), 1u);
    const ModalRecord& d = responder_.records[0];
    EXPECT_EQ(d.kind, ModalRecord::OpenDialog);
    EXPECT_EQ(d.request.owner, owner);
    EXPECT_EQ(d.request.title, "Open texture image");
    EXPECT_EQ(d.request.initialFolder, "/opt/zorvant/texture/");
    EXPECT_EQ(d.request.filterText, "BITMAP(*.bmp)");
    EXPECT_EQ(d.request.filterPattern, "*.bmp");
    EXPECT_EQ(d.request.defaultExtension, "BITMAP");
    EXPECT_EQ(d.request.fileName, "");
    EXPECT_EQ(d.request.flags, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES);

    EXPECT_EQ(ChooseTextureImage(1, owner, folder), 1);  // cancelled
    EXPECT_EQ(View.Looks.TexFile[1], "old1.bmp");
    ASSERT_EQ(responder_.records.size(), 3u);
    EXPECT_EQ(responder_.records[2].kind, ModalRecord::Box);
    EXPECT_EQ(responder_.records[2].text, "Nothing changed !");
    EXPECT_EQ(responder_.records[2].caption, "ZORVANT");
    EXPECT_EQ(responder_.records[2].flags, MB_OK);

    EXPECT_EQ(ChooseTextureImage(1, owner, folder), 1);
    EXPECT_EQ(View.Looks.TexFile[1], "/pics/sun.bmp");
    EXPECT_EQ(responder_.records.size(), 4u);
}

// ------------------------------------------------------------ context life

// Takes every waiting message; true when the quit message was among them.
bool QuitWasPosted() {
    bool quit = false;
    MSG msg;
    for (int i = 0; i < 100 && PeekMessage(&msg, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            quit = true;
        else
            DispatchMessage(&msg);
    }
    return quit;
}

TEST(GLContextTest, EachFailedStepShowsItsTextAndPostsQuit) {
    ShutdownGL(Ui.Windows.hInstance);  // a window of an earlier test in this process
    gltest::Responder responder;
    SetModalResponder(&responder);
    struct Case {
        int step;
        const char* text;
    } cases[] = {{1, "Can't Find A Suitable PixelFormat."},
                 {2, "Can't Set The PixelFormat."},
                 {3, "Can't Create A GL Rendering Context."},
                 {4, "Can't activate GLRC."},
                 {0, nullptr}};
    for (const Case& c : cases) {
        responder.records.clear();
        ForceGLFailureForTest(c.step);
        gltest::OpenRenderWindow();
        ForceGLFailureForTest(0);
        EXPECT_NE(Ui.Windows.hGLWnd, nullptr) << "the window is created all the same";
        if (c.text) {
            ASSERT_EQ(responder.records.size(), 1u) << "step " << c.step;
            EXPECT_EQ(responder.records[0].text, c.text);
            EXPECT_EQ(responder.records[0].caption, "Error");
            EXPECT_EQ(responder.records[0].flags, MB_OK);
            EXPECT_TRUE(QuitWasPosted()) << "step " << c.step;
            EXPECT_EQ(QuitExitCode(), 0);
        } else {
            EXPECT_TRUE(responder.records.empty());
            EXPECT_FALSE(QuitWasPosted());
            EXPECT_NE(View.GL.hRC, nullptr);
            EXPECT_TRUE(gltest::ContextCurrent());
        }
        EXPECT_EQ(ShutdownGL(Ui.Windows.hInstance), 1);
    }
    SetModalResponder(nullptr);
}

TEST(GLContextTest, ShutdownReleasesEverythingOnceAndMayRunAgain) {
    ShutdownGL(Ui.Windows.hInstance);
    gltest::OpenRenderWindow();
    ASSERT_NE(View.GL.hRC, nullptr);
    ASSERT_NE(View.GL.hDC, nullptr);
    const HWND window = Ui.Windows.hGLWnd;
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(ViewWindow(), window);

    EXPECT_EQ(ShutdownGL(Ui.Windows.hInstance), 1);
    EXPECT_EQ(View.GL.hRC, nullptr);
    EXPECT_EQ(View.GL.hDC, nullptr);
    EXPECT_EQ(ViewWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindowClassRegistered(kRenderWindowClass));
    EXPECT_FALSE(gltest::ContextCurrent());

    EXPECT_EQ(ShutdownGL(Ui.Windows.hInstance), 1);  // the second end of the program
    EXPECT_EQ(View.GL.hRC, nullptr);
    EXPECT_FALSE(IsWindowClassRegistered(kRenderWindowClass));

    // Drawing and loading after the release do nothing and do not fault.
    BuildScene();
    UpdateCamera();
    RenderFrame();
    gltest::Responder responder;
    SetModalResponder(&responder);
    const std::string good = WriteFile("late.bmp", bmptest::Build(bmptest::Fixture{}));
    EXPECT_EQ(LoadTexture(good), 0u);
    EXPECT_TRUE(responder.records.empty());
    SetModalResponder(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time) needs no display.
    if (!GTEST_FLAG_GET(list_tests)) Ui.Windows.hInstance = InitPlatform(argc, argv);
    return RUN_ALL_TESTS();
}
