#include "view/gl.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

#include "view/scene.h"

HDC hDC = nullptr;
HGLRC hRC = nullptr;

double FieldOfView = 15;
double Aspect = 0;
double NearPlane = 0;
double FarPlane = 0;
std::int16_t Theme = 0;
std::int16_t HighContrast = 0;
int ViewportHeight = 0;
int SetUpWidth = 0, SetUpHeight = 0;
double ViewPixelRatio = 1;

namespace {

HWND gWindow = nullptr;  // the render window the context belongs to

// OpenGL, drawing to a window, double buffered.
constexpr std::uint32_t kPixelFormatFlags = 0x25;

double DevicePixelRatio() {
    const double ratio = gWindow != nullptr ? GetDevicePixelRatio(gWindow) : 1.0;
    return ratio > 0 && ratio < 16 ? ratio : 1.0;
}

void FailGLSetUp(const char* text) {
    MessageBox(nullptr, text, "Error", MB_OK);
    PostQuitMessage(0);
}

}  // namespace

HWND ViewWindow() { return gWindow; }

void CreateGLContext(HWND window) {
    gWindow = window;
    hDC = GetDC(window);

    PixelFormatRequest request;
    request.flags = kPixelFormatFlags;
    request.colorBits = 24;
    request.depthBits = 24;

    const int format = ChoosePixelFormat(hDC, request);
    if (format == 0) {
        FailGLSetUp("Can't Find A Suitable PixelFormat.");
        return;
    }
    if (!SetPixelFormat(hDC, format, request)) {
        FailGLSetUp("Can't Set The PixelFormat.");
        return;
    }
    hRC = CreateGLContext(hDC);
    if (hRC == nullptr) {
        FailGLSetUp("Can't Create A GL Rendering Context.");
        return;
    }
    if (!MakeCurrent(hDC, hRC)) {
        FailGLSetUp("Can't activate GLRC.");
        return;
    }
}

void InitGL(int width, int height) {
    SetUpWidth = width;
    SetUpHeight = height;
    FieldOfView = 15;
    // A minimised host reports a height of 0; any finite aspect will do until
    // the next resize.
    Aspect = height != 0 ? static_cast<double>(width) / static_cast<double>(height) : 1.0;
    NearPlane = ViewerDistance / 1000;
    FarPlane = ViewerDistance * 1000;

    if (Theme == 0)
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else if (HighContrast != 0)
        glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    else
        glClearColor(0.9f, 0.95f, 0.95f, 0.0f);

    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FieldOfView, Aspect, NearPlane, FarPlane);

    // The sizes are layout pixels; on a scaled (high-DPI) screen the surface
    // has more device pixels, and the viewport must cover all of them.
    const double ratio = DevicePixelRatio();
    ViewPixelRatio = ratio;
    ViewportHeight = static_cast<int>(std::lround(height * ratio));
    glViewport(0, 0, static_cast<GLsizei>(std::lround(width * ratio)),
               static_cast<GLsizei>(ViewportHeight));
    glMatrixMode(GL_MODELVIEW);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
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
    MakeCurrent(nullptr, nullptr);
    if (hRC != nullptr) {
        DeleteGLContext(hRC);
        hRC = nullptr;
    }
    if (hDC != nullptr) {
        ReleaseDC(gWindow, hDC);
        hDC = nullptr;
    }
    if (gWindow != nullptr) {
        DestroyWindow(gWindow);
        gWindow = nullptr;
    }
    UnregisterWindowClass(kRenderWindowClass, instance);
    return 1;
}
