/*
 * Gives the render window an OpenGL context, loads the fixed state that scene drawing starts from,
 * and takes it all down again. CreateGLContext must succeed before InitGL, whose gl calls act on
 * the current context. The handles, projection figures and viewport height are kept in View.GL,
 * where the camera and marker code reads them. InitGL runs again whenever zooming carries the
 * viewer outside the depth range it chose.
 */
#include "view/gl.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

// OpenGL, drawing to a window, double buffered.
constexpr std::uint32_t kPixelFormatFlags = 0x25;

double DevicePixelRatio() {
    // A ratio of zero, below zero, 16 or more, or NaN fails this test and becomes 1, so the
    // viewport is never scaled by nonsense.
    const double ratio = View.GL.Window != nullptr ? GetDevicePixelRatio(View.GL.Window) : 1.0;
    return ratio > 0 && ratio < 16 ? ratio : 1.0;
}

// Posting the quit message does not stop the caller, so each failed step must return by itself.
// Handles already stored stay in View.GL for ShutdownGL to release.
void FailGLSetUp(const char* text) {
    MessageBox(nullptr, text, "Error", MB_OK);
    PostQuitMessage(0);
}

}  // namespace

HWND ViewWindow() { return View.GL.Window; }

void CreateGLContext(HWND window) {
    View.GL.Window = window;
    View.GL.hDC = GetDC(window);

    PixelFormatRequest request;
    request.flags = kPixelFormatFlags;
    request.colorBits = 24;
    request.depthBits = 24;

    const int format = ChoosePixelFormat(View.GL.hDC, request);
    if (format == 0) {
        FailGLSetUp("Can't Find A Suitable PixelFormat.");
        return;
    }
    if (!SetPixelFormat(View.GL.hDC, format, request)) {
        FailGLSetUp("Can't Set The PixelFormat.");
        return;
    }
    View.GL.hRC = CreateRenderingContext(View.GL.hDC);
    if (View.GL.hRC == nullptr) {
        FailGLSetUp("Can't Create A GL Rendering Context.");
        return;
    }
    if (!MakeCurrent(View.GL.hDC, View.GL.hRC)) {
        FailGLSetUp("Can't activate GLRC.");
        return;
    }
}

void InitGL(int width, int height) {
    View.GL.SetUpWidth = width;
    View.GL.SetUpHeight = height;
    View.GL.FieldOfView = 15;
    // A minimised host reports a height of 0; any finite aspect will do until
    // the next resize.
    View.GL.Aspect = height != 0 ? static_cast<double>(width) / static_cast<double>(height) : 1.0;
    // The planes lie a factor of 1000 either side of the viewer: a distance of 1e9 gives 1e6 to
    // 1e12. At 1.2 a wheel step, ZoomCamera leaves that range after 38 steps one way and calls
    // InitGL again.
    View.GL.NearPlane = View.Camera.ViewerDistance / 1000;
    View.GL.FarPlane = View.Camera.ViewerDistance * 1000;

    if (View.Settings.Theme == 0)
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else if (View.Settings.HighContrast != 0)
        glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    else
        glClearColor(0.9f, 0.95f, 0.95f, 0.0f);

    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(View.GL.FieldOfView, View.GL.Aspect, View.GL.NearPlane, View.GL.FarPlane);

    // The sizes are layout pixels; on a scaled (high-DPI) screen the surface
    // has more device pixels, and the viewport must cover all of them.
    const double ratio = DevicePixelRatio();
    View.GL.ViewPixelRatio = ratio;
    View.GL.ViewportHeight = static_cast<int>(std::lround(height * ratio));
    glViewport(0, 0, static_cast<GLsizei>(std::lround(width * ratio)), static_cast<GLsizei>(View.GL.ViewportHeight));
    // The model-view matrix is selected but not reset, so drawing code must pop whatever it pushes
    // or the light below moves.
    glMatrixMode(GL_MODELVIEW);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // EmitMarker and EmitGhost restore this blend function by hand; change all three together.
    glBlendFunc(GL_SRC_COLOR, GL_ONE);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);

    glEnable(GL_COLOR_MATERIAL);
    const GLfloat material[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);

    // Given while the model-view matrix is the identity: a light at the eye.
    const GLfloat position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
}

int ShutdownGL(HINSTANCE instance) {
    // A context is released from the thread before it is deleted, and the device context goes back
    // while its window still exists. Clearing each handle lets a second run skip that step.
    MakeCurrent(nullptr, nullptr);
    if (View.GL.hRC != nullptr) {
        DeleteRenderingContext(View.GL.hRC);
        View.GL.hRC = nullptr;
    }
    if (View.GL.hDC != nullptr) {
        ReleaseDC(View.GL.Window, View.GL.hDC);
        View.GL.hDC = nullptr;
    }
    if (View.GL.Window != nullptr) {
        DestroyWindow(View.GL.Window);
        View.GL.Window = nullptr;
    }
    UnregisterWindowClass(kRenderWindowClass, instance);
    return 1;
}
