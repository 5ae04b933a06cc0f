#include "shell/render_window.h"

#include "panels/panels.h"
#include "shell/control_bar.h"
#include "shell/globals.h"
#include "shell/orbit_panel.h"
#include "view/gl.h"
#include "view/scene.h"

std::int32_t MouseKeys = 0;
std::int32_t MouseX = 0, MouseY = 0;

void FrameTick() {
    RecordTrails();
    if (TimeDlgShown == SW_SHOW) UpdateTimeDisplay();
    if (DataDlgShown == SW_SHOW) ShowDataBodies();
    // Always: the run's samples are kept for export whether it is shown or not.
    UpdateOrbitPanel();
    UpdateLookAt();
    BuildScene();
    UpdateCamera();
    RenderFrame();
    // After the last samples are shown: a run that ended by itself is
    // stopped on the bar too.
    NoticeRunEnd();
}

void ReleaseRenderContext(HWND window) {
    if (hDC != nullptr) MakeCurrent(hDC, nullptr);
    if (hRC != nullptr) {
        DeleteGLContext(hRC);
        hRC = nullptr;
    }
    if (hDC != nullptr) {
        ReleaseDC(window, hDC);
        hDC = nullptr;
    }
    PostQuitMessage(0);
}

LRESULT RenderWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        CreateGLContext(hwnd);
        return 0;
    case WM_TIMER:
        FrameTick();
        return 0;
    case WM_PAINT: {
        HDC paint = BeginPaint(hwnd);
        UpdateCamera();
        RenderFrame();
        EndPaint(hwnd, paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // The host has no caption: a press in the view moves it instead.
        PostMessage(hRenderHost, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
    case WM_MBUTTONDOWN:
        BeginOrbit();
        return 0;
    case WM_MOUSEMOVE:
        MouseKeys = static_cast<std::int32_t>(LOWORD(wParam));
        MouseX = static_cast<std::int32_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        MouseY = static_cast<std::int32_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        if (MouseKeys == static_cast<std::int32_t>(MK_MBUTTON)) {
            SetFocus(hwnd);
            OrbitCamera(MouseKeys, MouseX, MouseY);
            UpdateCamera();
            RenderFrame();
        }
        return 0;
    case WM_MOUSEWHEEL:
        ZoomCamera(static_cast<std::int16_t>(HIWORD(wParam)));
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        return 0;  // no keyboard commands
    case WM_SIZE:
        return 0;  // the host lays the view out
    case WM_CLOSE:
    case WM_DESTROY:
        ReleaseRenderContext(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
