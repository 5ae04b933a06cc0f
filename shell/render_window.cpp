#include "shell/render_window.h"

#include <cstdlib>

#include "shell/run.h"
#include "shell/view_menu.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"

namespace {

// A right-button press (Ui.Pointer.Right) dragged turns the camera as the
// middle button does, so a touchpad without a middle button can turn it.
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
    OrbitCamera(static_cast<std::int32_t>(MK_MBUTTON), Ui.Pointer.MouseX, Ui.Pointer.MouseY);
    UpdateCamera();
    RenderFrame();
}

}  // namespace

void ReleaseRenderContext(HWND window) {
    if (View.GL.hDC != nullptr) MakeCurrent(View.GL.hDC, nullptr);
    if (View.GL.hRC != nullptr) {
        DeleteRenderingContext(View.GL.hRC);
        View.GL.hRC = nullptr;
    }
    if (View.GL.hDC != nullptr) {
        ReleaseDC(window, View.GL.hDC);
        View.GL.hDC = nullptr;
    }
    PostQuitMessage(0);
}

LRESULT RenderWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: CreateGLContext(hwnd); return 0;
    case WM_TIMER: FrameTick(); return 0;
    case WM_PAINT: {
        HDC paint = BeginPaint(hwnd);
        UpdateCamera();
        RenderFrame();
        EndPaint(hwnd, paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // The host has no caption: a press in the view moves it instead.
        PostMessage(Ui.Windows.hRenderHost, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
    case WM_MBUTTONDOWN: BeginOrbit(); return 0;
    case WM_RBUTTONDOWN:
        // Alone: with another button held it is neither a drag nor a click.
        Ui.Pointer.Right = {};
        if ((wParam & kOtherButtons) == 0) {
            Ui.Pointer.Right.down = true;
            Ui.Pointer.Right.x = static_cast<std::int32_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            Ui.Pointer.Right.y = static_cast<std::int32_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            BeginOrbit();
        }
        return 0;
    case WM_RBUTTONUP: {
        const bool click = Ui.Pointer.Right.down && !Ui.Pointer.Right.dragging && (wParam & kOtherButtons) == 0;
        Ui.Pointer.Right = {};
        if (click) {
            POINT at{static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                     static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
            ClientToScreen(hwnd, &at);
            ShowViewMenu(at.x, at.y);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        Ui.Pointer.MouseKeys = static_cast<std::int32_t>(LOWORD(wParam));
        Ui.Pointer.MouseX = static_cast<std::int32_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        Ui.Pointer.MouseY = static_cast<std::int32_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        if (Ui.Pointer.MouseKeys == static_cast<std::int32_t>(MK_MBUTTON)) {
            SetFocus(hwnd);
            OrbitCamera(Ui.Pointer.MouseKeys, Ui.Pointer.MouseX, Ui.Pointer.MouseY);
            UpdateCamera();
            RenderFrame();
        }
        if (Ui.Pointer.Right.down && !(wParam & MK_RBUTTON)) Ui.Pointer.Right = {};  // its release went elsewhere
        if (Ui.Pointer.Right.down && !Ui.Pointer.Right.dragging &&
            (std::abs(Ui.Pointer.MouseX - Ui.Pointer.Right.x) >= kRightDragPixels ||
             std::abs(Ui.Pointer.MouseY - Ui.Pointer.Right.y) >= kRightDragPixels))
            Ui.Pointer.Right.dragging = true;
        // Like the middle button's: the right button alone, no Shift, no Ctrl.
        if (Ui.Pointer.Right.dragging && Ui.Pointer.MouseKeys == static_cast<std::int32_t>(MK_RBUTTON)) TurnView(hwnd);
        return 0;
    case WM_MOUSEWHEEL: ZoomCamera(static_cast<std::int16_t>(HIWORD(wParam))); return 0;
    case WM_GETDLGCODE: return kDlgcWantArrows;  // the arrows turn the view
    case WM_KEYDOWN: ViewKey(wParam); return 0;
    case WM_KEYUP: return 0;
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
    case WM_SIZE: return 0;  // the host lays the view out
    case WM_CLOSE:
    case WM_DESTROY: ReleaseRenderContext(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
