#include "shell/render_window.h"

#include <cstdlib>

#include "panels/panels.h"
#include "panels/timeline_panel.h"
#include "shell/control_bar.h"
#include "shell/globals.h"
#include "shell/orbit_panel.h"
#include "shell/view_menu.h"
#include "view/gl.h"
#include "view/scene.h"

std::int32_t MouseKeys = 0;
std::int32_t MouseX = 0, MouseY = 0;

namespace {

// A right-button press in the view. Dragged, it turns the camera as the
// middle button does, so a touchpad without a middle button can turn it;
// released where it went down, it opens the view's menu.
struct RightPress {
    bool down = false;
    bool dragging = false;  // it moved kRightDragPixels or more
    std::int32_t x = 0, y = 0;
};
RightPress gRightPress;

// Less than this much movement is a click (a touchpad's tap wobbles).
constexpr std::int32_t kRightDragPixels = 4;

constexpr WPARAM kOtherButtons = MK_LBUTTON | MK_MBUTTON;

constexpr LRESULT kDlgcWantArrows = 0x1;

// The keyboard's turn and zoom: an arrow turns the view as a drag of fifty
// pixels does, Page Up and Page Down are a wheel step nearer and farther.
// No other key does anything in the view.
constexpr double kKeyTurnDegrees = 5;
constexpr WPARAM kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

void ViewKey(WPARAM key) {
    switch (key) {
    case kLeft: TurnCamera(kKeyTurnDegrees, 0); break;
    case kRight: TurnCamera(-kKeyTurnDegrees, 0); break;
    case kUp: TurnCamera(0, kKeyTurnDegrees); break;
    case kDown: TurnCamera(0, -kKeyTurnDegrees); break;
    case kPageUp: ZoomCamera(120); return;
    case kPageDown: ZoomCamera(-120); return;
    default: return;
    }
    UpdateCamera();
    RenderFrame();
}

void TurnView(HWND hwnd) {
    SetFocus(hwnd);
    // The middle button's turn, whichever button drags.
    OrbitCamera(static_cast<std::int32_t>(MK_MBUTTON), MouseX, MouseY);
    UpdateCamera();
    RenderFrame();
}

}  // namespace

void FrameTick() {
    RecordTrails();
    if (TimeDlgShown == SW_SHOW) UpdateTimeDisplay();
    if (DataDlgShown == SW_SHOW) ShowDataBodies();
    // Always: the run's samples are kept for export whether it is shown or not.
    UpdateOrbitPanel();
    TimelineFrameTick();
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
    case WM_RBUTTONDOWN:
        // Alone: with another button held it is neither a drag nor a click.
        gRightPress = {};
        if ((wParam & kOtherButtons) == 0) {
            gRightPress.down = true;
            gRightPress.x = static_cast<std::int32_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            gRightPress.y = static_cast<std::int32_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            BeginOrbit();
        }
        return 0;
    case WM_RBUTTONUP: {
        const bool click = gRightPress.down && !gRightPress.dragging && (wParam & kOtherButtons) == 0;
        gRightPress = {};
        if (click) {
            POINT at{static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                     static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
            ClientToScreen(hwnd, &at);
            ShowViewMenu(at.x, at.y);
        }
        return 0;
    }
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
        if (gRightPress.down && !(wParam & MK_RBUTTON)) gRightPress = {};  // its release went elsewhere
        if (gRightPress.down && !gRightPress.dragging &&
            (std::abs(MouseX - gRightPress.x) >= kRightDragPixels ||
             std::abs(MouseY - gRightPress.y) >= kRightDragPixels))
            gRightPress.dragging = true;
        // Like the middle button's: the right button alone, no Shift, no Ctrl.
        if (gRightPress.dragging && MouseKeys == static_cast<std::int32_t>(MK_RBUTTON)) TurnView(hwnd);
        return 0;
    case WM_MOUSEWHEEL:
        ZoomCamera(static_cast<std::int16_t>(HIWORD(wParam)));
        return 0;
    case WM_GETDLGCODE:
        return kDlgcWantArrows;  // the arrows turn the view
    case WM_KEYDOWN:
        ViewKey(wParam);
        return 0;
    case WM_KEYUP:
        return 0;
    case WM_CONTEXTMENU:
        // From the keyboard (Shift+F10, the menu key): at the view's middle.
        if (lParam == -1) {
            RECT r;
            GetClientRect(hwnd, &r);
            POINT at{r.right / 2, r.bottom / 2};
            ClientToScreen(hwnd, &at);
            ShowViewMenu(at.x, at.y);
        }
        return 0;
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
