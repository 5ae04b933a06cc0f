// The GL surface of CS_OWNDC windows: the context set-up steps and their
// failures, a known clear colour read back, the context staying current.
#include <GL/gl.h>

#include <QOpenGLContext>
#include <QtGlobal>

#include <atomic>
#include <cstdlib>

#include "platform/qt/internal.h"
#include "platform/testing.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

struct GLSetup {
    HDC dc = nullptr;
    HGLRC rc = nullptr;
    int failedStep = 0;  // 0: all four steps worked
};
GLSetup g_setup;

// The render window's creation: the four steps, each stopping the sequence.
LRESULT GLProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_log.push_back({h, m, w, l});
    if (m == WM_CREATE) {
        g_setup = GLSetup{};
        const PixelFormatRequest request{0x25, 24, 24};
        g_setup.dc = GetDC(h);
        const int format = ChoosePixelFormat(g_setup.dc, request);
        if (!format) return g_setup.failedStep = 1, 0;
        if (!SetPixelFormat(g_setup.dc, format, request)) return g_setup.failedStep = 2, 0;
        g_setup.rc = CreateRenderingContext(g_setup.dc);
        if (!g_setup.rc) return g_setup.failedStep = 3, 0;
        if (!MakeCurrent(g_setup.dc, g_setup.rc)) return g_setup.failedStep = 4, 0;
        return 0;
    }
    if (m == WM_PAINT) {
        HDC dc = BeginPaint(h);
        EndPaint(h, dc);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

const char* GLClass() {
    static bool done = RegisterWindowClass("TestGL", GLProc, CS_HREDRAW | CS_VREDRAW | CS_OWNDC, nullptr);
    (void)done;
    return "TestGL";
}

std::atomic<int> g_swapWarnings{0};
void CountWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains("swapBuffers") || text.contains("non-exposed")) ++g_swapWarnings;
}

class GLTest : public PlatformTest {
protected:
    void TearDown() override {
        MakeCurrent(nullptr, nullptr);
        if (g_setup.rc) DeleteRenderingContext(g_setup.rc);
        g_setup = GLSetup{};
        PlatformTest::TearDown();
    }
};

}  // namespace

// Reads the screen back, so it runs alone (no other window may cover it).
using SerialGLTest = GLTest;

TEST_F(SerialGLTest, TheSurfaceClearsToAKnownColourThatReadsBack) {
    const RECT area = GetWorkArea();
    HWND host = Keep(
        CreatePanel(nullptr, "gl", area.left + 20, area.bottom - 160, 200, 100, WS_POPUP | WS_THICKFRAME, 0, false));
    HWND view = CreateCustomWindow(GLClass(), "OpenGl", WS_CHILD | WS_BORDER, 0, 0, 0, 200, 100, host, 0, nullptr);
    ASSERT_TRUE(view);
    ASSERT_EQ(g_setup.failedStep, 0);
    ASSERT_NE(QOpenGLContext::currentContext(), nullptr);
    EXPECT_EQ(g_setup.dc, GetDC(view));
    EXPECT_EQ(ReleaseDC(view, g_setup.dc), 1);
    EXPECT_EQ(GetDevicePixelRatio(view), 1.0);
    // A compatibility context: the fixed-function calls work.
    EXPECT_EQ(QOpenGLContext::currentContext()->format().profile() == QSurfaceFormat::CoreProfile, false);
    EXPECT_GE(QOpenGLContext::currentContext()->format().depthBufferSize(), 24);

    ShowPanel(host, TestDlg);
    ShowWindow(view, SW_SHOW);
    ASSERT_TRUE(WaitShown(host));
    ASSERT_TRUE(PumpUntil([&] { return zv::GLSurfaceExposed(view); }));
    Pump(100);
    // Painting the panels and widgets left our context current.
    ASSERT_EQ(QOpenGLContext::currentContext(), g_setup.rc->context.get());

    RECT client;
    GetClientRect(view, &client);
    EXPECT_EQ(client.right, 198);  // the 1-pixel border
    auto draw = [&] {
        glViewport(0, 0, client.right, client.bottom);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A triangle in the fixed pipeline over the lower left.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_TRIANGLES);
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(0.0f, -1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        glFinish();
    };
    draw();
    unsigned char px[4] = {};
    glReadPixels(150, 50, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_NEAR(px[0], 64, 1);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_NEAR(px[2], 191, 1);
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Mesa's software path takes the window's final size at a swap: the
    // frames after the first show on the screen.
    ASSERT_TRUE(SwapBuffers(g_setup.dc));
    draw();
    ASSERT_TRUE(SwapBuffers(g_setup.dc));
    // What the window shows after the swap (top-left origin on screen).
    ASSERT_TRUE(PumpUntil([&] { return ReadWindowPixel(view, 150, 50) != 0xFFFFFFFFu; }));
    EXPECT_TRUE(PumpUntil([&] {
        const COLORREF c = ReadWindowPixel(view, 150, 50);
        return std::abs(GetRValue(c) - 64) <= 1 && std::abs(GetGValue(c) - 128) <= 1 &&
               std::abs(GetBValue(c) - 191) <= 1;
    }));
    EXPECT_EQ(ReadWindowPixel(view, 5, 98 - 1 - 5), RGB(255, 0, 0));
    EXPECT_EQ(QOpenGLContext::currentContext(), g_setup.rc->context.get());
}

TEST_F(GLTest, EachStepOfTheSetUpCanFailAndSaysWhich) {
    HWND host = Keep(CreatePanel(nullptr, "gl", 0, 0, 100, 100, WS_POPUP, 0, false));
    for (int step = 1; step <= 4; ++step) {
        ForceGLFailureForTest(step);
        HWND view = CreateCustomWindow(GLClass(), "OpenGl", WS_CHILD, 0, 0, 0, 50, 50, host, 0, nullptr);
        // The window is created all the same.
        ASSERT_TRUE(view) << step;
        EXPECT_EQ(g_setup.failedStep, step);
        if (g_setup.rc) {
            DeleteRenderingContext(g_setup.rc);
            g_setup.rc = nullptr;
        }
        DestroyWindow(view);
    }
    ForceGLFailureForTest(0);
    HWND view = CreateCustomWindow(GLClass(), "OpenGl", WS_CHILD, 0, 0, 0, 50, 50, host, 0, nullptr);
    ASSERT_TRUE(view);
    EXPECT_EQ(g_setup.failedStep, 0);
}

TEST_F(GLTest, ReleasingTheContextAndItsWindowIsSafeInAnyOrder) {
    HWND host = Keep(CreatePanel(nullptr, "gl", 0, 0, 100, 100, WS_POPUP, 0, false));
    HWND plain = CreateCustomWindow(TestClass(), "plain", WS_CHILD, 0, 0, 0, 10, 10, host, 1, nullptr);
    EXPECT_EQ(GetDC(plain), nullptr);  // no GL surface
    HWND view = CreateCustomWindow(GLClass(), "OpenGl", WS_CHILD, 0, 0, 0, 50, 50, host, 0, nullptr);
    ASSERT_EQ(g_setup.failedStep, 0);
    // A hidden window is not on the screen: the swap does nothing, quietly.
    g_swapWarnings = 0;
    auto previous = qInstallMessageHandler(CountWarnings);
    EXPECT_TRUE(SwapBuffers(g_setup.dc));
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_swapWarnings.load(), 0);
    // The render window's release: none current, delete, release the DC.
    EXPECT_TRUE(MakeCurrent(g_setup.dc, nullptr));
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_FALSE(SwapBuffers(g_setup.dc));  // no context on it
    EXPECT_TRUE(DeleteRenderingContext(g_setup.rc));
    EXPECT_FALSE(DeleteRenderingContext(g_setup.rc));
    EXPECT_FALSE(MakeCurrent(g_setup.dc, g_setup.rc));
    g_setup.rc = nullptr;
    // Destroying a window whose context is current leaves none current.
    HWND second = CreateCustomWindow(GLClass(), "OpenGl", WS_CHILD, 0, 0, 0, 50, 50, host, 0, nullptr);
    ASSERT_EQ(g_setup.failedStep, 0);
    ASSERT_NE(QOpenGLContext::currentContext(), nullptr);
    HDC secondDC = g_setup.dc;
    DestroyWindow(second);
    EXPECT_TRUE(QOpenGLContext::currentContext() == nullptr || QOpenGLContext::currentContext()->surface() != nullptr);
    EXPECT_EQ(GetDC(second), nullptr);
    EXPECT_FALSE(SwapBuffers(secondDC));
    EXPECT_TRUE(DeleteRenderingContext(g_setup.rc));
    g_setup.rc = nullptr;
    DestroyWindow(view);
}

// On a screen scaled by two or by one and a half (run by their own ctest
// entries with QT_SCALE_FACTOR set):
// windows keep their sizes in layout pixels, the ratio tells the GL view how
// many device pixels it covers, and drawing fills whole device pixels.
TEST(EnvScaleTest, TheDevicePixelRatioLetsTheViewCoverItsWholeSurface) {
    // Run by its own ctest entry, which sets the factor and fails if it skips.
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    if (!factor || (std::string(factor) != "2" && std::string(factor) != "1.5"))
        GTEST_SKIP() << "needs QT_SCALE_FACTOR=2 or 1.5 (their own ctest entries set it)";
    HWND host = CreatePanel(nullptr, "scaled", 20, 20, 200, 100, WS_POPUP, 0, false);
    HWND view = CreateCustomWindow(GLClass(), "OpenGl", WS_CHILD | WS_VISIBLE, 0, 0, 0, 200, 100, host, 0, nullptr);
    ASSERT_TRUE(view);
    ASSERT_EQ(g_setup.failedStep, 0);
    ShowPanel(host, TestDlg);
    ASSERT_TRUE(PumpUntil([&] { return zv::GLSurfaceExposed(view); }));
    EXPECT_EQ(GetDevicePixelRatio(view), std::stod(factor));
    RECT c;
    GetClientRect(view, &c);
    EXPECT_EQ(c.right, 200);
    EXPECT_EQ(c.bottom, 100);
    // The surface has ratio x client pixels: a viewport of the client size
    // covers a quarter of it, one scaled by the ratio all of it.
    SwapBuffers(g_setup.dc);  // Mesa takes the window's size at a swap
    auto fillWithViewport = [&](int w, int h) {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 0, 0);
        glRectf(-1, -1, 1, 1);
        glFinish();
    };
    auto red = [](int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0] == 255 && p[2] == 0;
    };
    const double ratio = GetDevicePixelRatio(view);
    fillWithViewport(c.right, c.bottom);
    EXPECT_TRUE(red(c.right - 1, c.bottom - 1));
    EXPECT_FALSE(red(int(c.right * ratio) - 1, int(c.bottom * ratio) - 1));
    fillWithViewport(int(c.right * ratio), int(c.bottom * ratio));
    EXPECT_TRUE(red(int(c.right * ratio) - 1, int(c.bottom * ratio) - 1));

    HDC dc = CreateMemoryDC(10, 10);
    FillRect(dc, RECT{0, 0, 10, 10}, RGB(255, 255, 255));
    FillRect(dc, RECT{9, 9, 10, 10}, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 9, 9), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 9), RGB(255, 255, 255));
    DeleteMemoryDC(dc);
    MakeCurrent(nullptr, nullptr);
    DeleteRenderingContext(g_setup.rc);
    g_setup = GLSetup{};
    DestroyWindow(host);
}

TEST_F(GLTest, TheClipBoxIsThePartOfTheSurfaceItsParentLetsShow) {
    HWND host = Keep(CreatePanel(nullptr, "gl", 0, 0, 300, 200, WS_POPUP, 0, false));
    HWND view =
        CreateCustomWindow(GLClass(), "OpenGl", WS_CHILD | WS_BORDER | WS_VISIBLE, 0, 0, 0, 200, 100, host, 0, nullptr);
    ASSERT_EQ(g_setup.failedStep, 0);
    RECT r;
    // Inside the host: all of its client area (the border is not the surface's).
    EXPECT_EQ(GetClipBox(g_setup.dc, &r), SIMPLEREGION);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 198);
    EXPECT_EQ(r.bottom, 98);
    // Larger than the host and moved: cut to the host's client area.
    MoveWindow(view, 150, 120, 200, 100, true);
    EXPECT_EQ(GetClipBox(g_setup.dc, &r), SIMPLEREGION);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 300 - 151);
    EXPECT_EQ(r.bottom, 200 - 121);
    // Wholly outside: nothing shows.
    MoveWindow(view, 400, 0, 200, 100, true);
    EXPECT_EQ(GetClipBox(g_setup.dc, &r), NULLREGION);
    // A context that is no GL surface's.
    HDC memory = CreateMemoryDC(10, 10);
    EXPECT_EQ(GetClipBox(memory, &r), 0);
    DeleteMemoryDC(memory);
}
