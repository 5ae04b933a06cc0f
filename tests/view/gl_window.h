// A render window for the view's GL tests: the real window layer on the
// virtual display, a host panel holding a child of the render window class
// whose creation makes the context, as the program's render window does.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/view_state.h"

namespace gltest {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

inline LRESULT RenderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        CreateGLContext(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
inline std::int32_t HostProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

inline void RegisterRenderClass() {
    if (!IsWindowClassRegistered(kRenderWindowClass))
        RegisterWindowClass(kRenderWindowClass, RenderProc, CS_HREDRAW | CS_VREDRAW | CS_OWNDC, Ui.Windows.hInstance);
}

// The host and the render window (hGLWnd), made once; the context is current.
inline void OpenRenderWindow(int width = kWidth, int height = kHeight) {
    if (IsWindow(Ui.Windows.hGLWnd)) return;
    RegisterRenderClass();
    if (Ui.Windows.hRenderHost == nullptr) {
        // Down in a corner of the virtual screen, out of the way of the
        // windows other tests read back from the screen.
        const RECT area = GetWorkArea();
        Ui.Windows.hRenderHost = CreatePanel(nullptr, "view test", area.right - width - 20, area.bottom - height - 20,
                                             width, height, WS_POPUP, 0, false);
        ShowPanel(Ui.Windows.hRenderHost, HostProc);
        ShowWindow(Ui.Windows.hRenderHost, SW_SHOW);
    }
    Ui.Windows.hGLWnd = CreateCustomWindow(kRenderWindowClass, "OpenGl", WS_CHILD | WS_VISIBLE, 0, 0, 0, width, height,
                                           Ui.Windows.hRenderHost, 0, Ui.Windows.hInstance);
    Ui.Layout.RenderWidth = width;
    Ui.Layout.RenderHeight = height;
}

// Delivers what is waiting (showing, exposure); a quit message is kept out.
inline void Pump() {
    MSG msg;
    for (int i = 0; i < 50 && PeekMessage(&msg, PM_NOREMOVE) && msg.message != WM_QUIT; ++i) {
        PeekMessage(&msg, PM_REMOVE);
        DispatchMessage(&msg);
    }
}

// Waits until the window is on the screen, then presents one frame: Mesa's
// software path sizes the window's buffers anew only at a swap, so the
// buffers follow the window's final size from the next frame on.
inline void Settle() {
    static HWND settled = nullptr;
    if (settled == Ui.Windows.hGLWnd) return;
    for (int i = 0; i < 400 && ReadWindowPixel(Ui.Windows.hGLWnd, 0, 0) == 0xFFFFFFFFu; ++i) {
        Pump();
        usleep(5000);
    }
    SwapBuffers(View.GL.hDC);
    settled = Ui.Windows.hGLWnd;
}

inline bool ContextCurrent() { return glGetString(GL_VERSION) != nullptr; }

// The colour of one pixel of the back buffer, (0, 0) the top-left.
inline std::array<int, 3> BackPixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, Ui.Layout.RenderHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// Where a world point lands on the window, (0, 0) the top-left, with the
// projection of the last InitGL and the camera of the last UpdateCamera.
inline std::array<double, 2> Project(double x, double y, double z, double eye[3], double look[3]) {
    GLdouble model[16], proj[16];
    GLint viewport[4];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], look[0], look[1], look[2], 0, 0, 1);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glPopMatrix();
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(x, y, z, model, proj, viewport, &wx, &wy, &wz);
    return {wx, Ui.Layout.RenderHeight - wy};
}

// Records every box and dialog; boxes answer OK, dialogs from a queue.
class Responder : public ModalResponder {
public:
    std::vector<ModalRecord> records;
    std::vector<std::string> answers;  // "" cancels
    int AnswerBox(const ModalRecord& r) override {
        records.push_back(r);
        return IDOK;
    }
    bool AnswerDialog(const ModalRecord& r, std::string& path) override {
        records.push_back(r);
        if (answers.empty() || answers.front().empty()) {
            if (!answers.empty()) answers.erase(answers.begin());
            return false;
        }
        path = answers.front();
        answers.erase(answers.begin());
        return true;
    }
};

}  // namespace gltest
