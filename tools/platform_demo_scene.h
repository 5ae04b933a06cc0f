// A window of each kind the program uses, built through the window layer
// alone: a caption-less host with its sizing border holding a GL view, and a
// captioned panel with the background image, coloured and plain labels,
// group frames, text boxes, custom-class windows painted with the drawing
// API (a skinned-button look), a larger font and tooltips. Used by the demo
// (tools/platform_demo.cpp) and by the idle benchmark (bench/platform_bench.cpp).
#pragma once

#include <GL/gl.h>

#include <string>

#include "platform/platform.h"

namespace demo {

// Build creates the windows and stores their handles in one shared Scene, which the window
// procedures then read, since a procedure receives nothing but its own handle and the message. The
// view's WM_CREATE fills in dc and rc, so the drawing context exists before the view is first
// shown. Size changes run from host to view and end in a repaint. RunLoop then dispatches messages
// until the view is destroyed or something else posts a quit. Build has to come before RunLoop.
struct Scene {
    HWND host = nullptr, view = nullptr, panel = nullptr;
    HWND buttons[4] = {};
    HDC dc = nullptr;
    HGLRC rc = nullptr;
};

// An inline variable, so every source file that includes this header shares the same instance.
inline Scene g_scene;

// Flat and Text are drawn without an edge. Text also ignores the mouse, while the other looks
// change on a press.
enum Look { Flat, Raised, Sunken, Text };

// What ButtonProc needs to paint one button. Here caption is the text's colour; the words come
// from the window text. corner rounds both the clip region and the drawn shapes, and a null icon
// means none is drawn.
struct ButtonData {
    Look look;
    COLORREF face, caption;
    int corner;
    const char* icon;
};

// The window data is null until Build attaches it after creation, so each use checks it first. A
// paint without data still runs BeginPaint and EndPaint, which mark the area as painted; otherwise
// WM_PAINT would keep coming.
inline LRESULT ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* data = static_cast<ButtonData*>(GetWindowData(h));
    switch (m) {
    // Claims the erase as done, so no background flashes up before the finished picture is copied
    // over.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        HDC paint = BeginPaint(h);
        RECT r;
        GetClientRect(h, &r);
        if (data) {
            // Off-screen, clipped to the rounded shape, then copied in one step.
            HDC mem = CreateMemoryDC(r.right, r.bottom);
            FillRect(mem, r, GetSysColor(COLOR_BTNFACE));
            // The shape reaches one pixel past the client size because a region leaves out its
            // right and bottom edges. The same clip on both contexts keeps the copy from touching
            // the window outside the rounded corners.
            HRGN shape = CreateRoundRectRgn(0, 0, r.right + 1, r.bottom + 1, data->corner);
            SelectClipRgn(mem, shape);
            SelectClipRgn(paint, shape);
            const int W = r.right, H = r.bottom, c = data->corner;
            switch (data->look) {
            // Two outlines one pixel apart are overlaid, then the face covers their common inside.
            // At width 120 they span 0 to 119 and 1 to 120, and the face 1 to 119, which leaves a
            // light line at the left and a dark one at the right. The top and bottom work the same
            // way, so the order of the three calls matters.
            case Raised:
                RoundRect(mem, 0, 0, W - 1, H - 1, c, GetSysColor(COLOR_BTNHIGHLIGHT), data->face);
                RoundRect(mem, 1, 1, W, H, c, GetSysColor(COLOR_BTNSHADOW), data->face);
                RoundRect(mem, 1, 1, W - 1, H - 1, c, data->face, data->face);
                break;
            // The same overlay with the colours exchanged: the dark line ends up at the top and
            // left, the light one at the bottom and right.
            case Sunken:
                RoundRect(mem, 1, 1, W, H, c, GetSysColor(COLOR_BTNHIGHLIGHT), data->face);
                RoundRect(mem, 0, 0, W - 1, H - 1, c, GetSysColor(COLOR_BTNSHADOW), data->face);
                RoundRect(mem, 1, 1, W - 1, H - 1, c, data->face, data->face);
                break;
            default: RoundRect(mem, 0, 0, W - 1, H - 1, c, data->face, data->face); break;
            }
            const std::string caption = GetWindowText(h);
            // A pressed button moves its caption and icon one pixel right and down. In a button 42
            // high the icon's top goes from (42 - 32) / 2 = 5 to 6.
            const int shift = data->look == Sunken ? 1 : 0;
            DrawText(mem, caption, RECT{shift, shift, W + shift, H + shift}, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     data->caption, TRANSPARENT, 0, nullptr);
            if (data->icon) {
                // The icon is loaded for each paint and freed straight after, so repeated paints
                // hold no extra images. If loading fails, the button shows its caption alone.
                if (HICON icon = LoadIconResource(data->icon, 32, 32)) {
                    DrawIconEx(mem, 4 + shift, (H - 32) / 2 + shift, icon, 32, 32);
                    DeleteImage(icon, IMAGE_ICON);
                }
            }
            BitBlt(paint, 0, 0, mem);
            SelectClipRgn(paint, nullptr);
            DeleteRegion(shape);
            DeleteMemoryDC(mem);
        }
        EndPaint(h, paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (data && data->look != Text) {
            data->look = Sunken;
            InvalidateRect(h, nullptr, false);
        }
        return 0;
    // The look from before the press is not remembered: a Flat button is Raised after its first
    // click.
    case WM_LBUTTONUP:
        if (data && data->look != Text) {
            data->look = Raised;
            InvalidateRect(h, nullptr, false);
        }
        return 0;
    default: return DefWindowProc(h, m, w, l);
    }
}

// Needs the view's context to be current, which WM_CREATE arranges. The client size is scaled to
// device pixels for the viewport: 480 x 240 at a ratio of 1.5 gives 720 x 360. With both matrices
// at identity the vertices are plain -1 to 1 coordinates, so the triangle stretches with the
// window.
inline void DrawView(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    const double ratio = GetDevicePixelRatio(h);
    glViewport(0, 0, int(r.right * ratio), int(r.bottom * ratio));
    glClearColor(0.05f, 0.07f, 0.22f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.3f, 0.2f);
    glVertex2f(-0.6f, -0.6f);
    glColor3f(0.2f, 1.0f, 0.3f);
    glVertex2f(0.6f, -0.6f);
    glColor3f(0.3f, 0.4f, 1.0f);
    glVertex2f(0.0f, 0.7f);
    glEnd();
    glFinish();
    SwapBuffers(g_scene.dc);
}

inline LRESULT ViewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_CREATE: {
        const PixelFormatRequest request{0x25, 24, 24};
        g_scene.dc = GetDC(h);
        const int format = ChoosePixelFormat(g_scene.dc, request);
        // If any step fails, rc stays null and WM_PAINT completes without drawing.
        if (format && SetPixelFormat(g_scene.dc, format, request)) {
            g_scene.rc = CreateRenderingContext(g_scene.dc);
            if (g_scene.rc) MakeCurrent(g_scene.dc, g_scene.rc);
        }
        return 0;
    }
    case WM_PAINT: {
        HDC dc = BeginPaint(h);
        if (g_scene.rc) DrawView(h);
        EndPaint(h, dc);
        return 0;
    }
    case WM_SIZE: InvalidateRect(h, nullptr, false); return 0;
    // Passes the click to the host as a press on a title bar, so the caption-less host can be
    // dragged by its picture.
    case WM_LBUTTONDOWN: PostMessage(g_scene.host, WM_NCLBUTTONDOWN, HTCAPTION, 0); return 0;
    case WM_DESTROY:
        // The context is released from the thread before it is deleted, and rc is cleared so that
        // a later paint skips DrawView. The quit message then ends RunLoop with exit code 0.
        MakeCurrent(g_scene.dc, nullptr);
        if (g_scene.rc) DeleteRenderingContext(g_scene.rc);
        g_scene.rc = nullptr;
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProc(h, m, w, l);
    }
}

// Keeps the view filling the host's client area. The view's own WM_SIZE then asks for a repaint,
// which sets the new viewport.
inline std::int32_t HostProc(HWND h, UINT m, WPARAM, LPARAM) {
    if (m == WM_SIZE && g_scene.view) {
        RECT r;
        GetClientRect(h, &r);
        MoveWindow(g_scene.view, 0, 0, r.right, r.bottom, true);
    }
    return 0;
}

inline std::int32_t PanelProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Classes are registered before windows of them are created, and parents are created before their
// children. The panels are shown last, when their controls exist. The result refers to g_scene
// itself.
inline Scene& Build(HINSTANCE instance, int x = 40, int y = 40) {
    RegisterWindowClass("DemoButton", ButtonProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, instance);
    // CS_OWNDC gives the view a device context of its own, so the one stored at creation stays
    // usable for later frames.
    RegisterWindowClass("DemoView", ViewProc, CS_HREDRAW | CS_VREDRAW | CS_OWNDC, instance);
    SetClassCursor("DemoView", Cursor::Cross);
    Scene& s = g_scene;

    s.host = CreatePanel(nullptr, "ZORVANT demo host", x, y + 360, 480, 240, WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX,
                         0, false);
    s.view = CreateCustomWindow("DemoView", "OpenGl", WS_CHILD | WS_BORDER, 0, 0, 0, 480, 240, s.host, 0, instance);

    // Above the host: measured from the host's client area, as the bar is.
    s.panel =
        CreatePanel(s.host, "Platform demo", -4, -364, 700, 300, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, true);
    HWND p = s.panel;
    CreateImageControl(p, 600, "IMG_BACK", 0, 0, 700, 100, true);
    HWND look = CreateLabel(p, 210, "LOOK TO (0,0,0)", 250, 8, 118, 15, SS_CENTER);
    SetLabelColors(look, RGB(255, 255, 0), RGB(0, 0, 0));
    HWND fps = CreateLabel(p, 200, "1 FPS", 400, 8, 80, 15, SS_CENTER);
    SetLabelColors(fps, RGB(255, 255, 0), RGB(0, 0, 0));
    HWND time = CreateLabel(p, 331, "12.345", 500, 40, 100, 20, SS_RIGHT);
    SetLabelColors(time, RGB(255, 255, 0), RGB(0, 0, 0));
    // Static because the label goes on using the font after Build returns. The negative height
    // asks for a character height in pixels, here 14 points: at 96 DPI, 96 * 14 / 72 gives 18.
    // Multiplying first matters, as 14 / 72 alone is 0 in whole numbers.
    static HFONT timeFont = CreateFontByFace("FONT_MAIN", -(GetScreenDpiY() * 14 / 72), 400);
    SendMessage(time, WM_SETFONT, WPARAM(timeFont), 0);

    CreateGroupBox(p, -1, "PROJECT DATA", 10, 110, 240, 80, WS_CHILD | WS_VISIBLE | BS_CENTER);
    CreateLabel(p, -1, "dt (s)", 20, 130, 100, 20, SS_CENTER);
    CreateLabel(p, -1, "Viewer Distance (m)", 140, 130, 100, 20, SS_CENTER);
    CreateEditBox(p, 337, "1", 20, 150, 100, 20, WS_CHILD | WS_VISIBLE | ES_RIGHT, WS_EX_CLIENTEDGE);
    CreateEditBox(p, 339, "4.500000e+11", 140, 150, 100, 20, WS_CHILD | WS_VISIBLE | ES_RIGHT, WS_EX_CLIENTEDGE);

    CreateGroupBox(p, -1, "OBJECT DATA", 260, 110, 430, 80, WS_CHILD | WS_VISIBLE | BS_CENTER);
    CreateLabel(p, -1, "OBJ", 270, 130, 30, 20, SS_LEFT);
    CreateLabel(p, -1, "1", 270, 150, 30, 20, SS_LEFT);
    const char* heads[] = {"X (m)", "VX (m/s)", "m (kg)", "RO (kg/m3)"};
    const char* values[] = {"1.496000e+11", "-2.978000e+04", "5.972000e+24", "5510"};
    // Columns are 70 wide and start at 300, 370, 440 and 510, so the last ends at 580, inside the
    // group frame. The edit boxes get ids 201 to 204.
    for (int i = 0; i < 4; ++i) {
        CreateLabel(p, -1, heads[i], 300 + 70 * i, 130, 70, 20, SS_CENTER);
        CreateEditBox(p, 201 + i, values[i], 300 + 70 * i, 150, 70, 20, WS_CHILD | WS_VISIBLE | ES_RIGHT,
                      WS_EX_CLIENTEDGE);
    }
    CreateLabel(p, -1, "0", 10, 200, 100, 20, SS_RIGHT);

    // Static because the buttons keep pointers to these entries, and ButtonProc changes their look
    // long after Build has returned.
    static ButtonData data[4] = {
        {Flat, RGB(200, 220, 220), RGB(0, 0, 0), 10, "ICON_START"},
        {Raised, RGB(220, 200, 200), RGB(0, 0, 0), 10, "ICON_STOP"},
        {Sunken, RGB(200, 220, 200), RGB(0, 0, 0), 10, "ICON_PROJECT"},
        {Text, RGB(0, 0, 0), RGB(0, 255, 255), 2, nullptr},
    };
    const char* captions[] = {"START", "STOP", "PROJECT", "UPDATE PROJECT DATA"};
    // These hold x, y, width and height: right and bottom are passed on as sizes, not as corners.
    const RECT places[] = {{10, 230, 120, 42}, {140, 230, 120, 42}, {270, 230, 120, 42}, {420, 240, 220, 18}};
    HWND tip = CreateTooltipWindow(p, 0x41);
    TooltipSetMaxWidth(tip, 300);
    TooltipSetAutoPop(tip, 15000);
    for (int i = 0; i < 4; ++i) {
        s.buttons[i] = CreateCustomWindow("DemoButton", captions[i], WS_CHILD | WS_VISIBLE, 0, places[i].left,
                                          places[i].top, places[i].right, places[i].bottom, p, 105 + i, instance);
        SetWindowData(s.buttons[i], &data[i]);
        TooltipAddTool(tip, s.buttons[i], captions[i]);
    }
    TooltipAddTool(tip, p, "Platform demo panel");

    if (HICON large = LoadIconResource("ICON_app", 32, 32))
        SetWindowIcons(p, large, LoadIconResource("ICON_app", 16, 16));
    ShowPanel(p, PanelProc);
    ShowPanel(s.host, HostProc);
    // The view was created without WS_VISIBLE, so it needs showing by itself. UpdateWindow then
    // paints it at once instead of leaving the first frame to the message loop.
    ShowWindow(s.view, SW_SHOW);
    UpdateWindow(s.view);
    return s;
}

// The program's loop: look, take and dispatch, or wait for the next message.
inline int RunLoop() {
    MSG m;
    for (;;) {
        // This look leaves the message in the queue for GetMessage to take. GetMessage returns
        // false on the quit message, and the exit code is then asked for separately.
        if (PeekMessage(&m, PM_NOREMOVE)) {
            if (!GetMessage(&m)) return QuitExitCode();
            TranslateMessage(&m);
            // Reached when the first look found nothing, so it catches a message that arrived in
            // between. It removes the message itself and therefore has to recognise WM_QUIT here.
            DispatchMessage(&m);
        } else if (PeekMessage(&m, PM_REMOVE)) {
            if (m.message == WM_QUIT) return int(m.wParam);
            DispatchMessage(&m);
        } else {
            // Sleeps until something arrives, so an idle window does not keep the processor busy.
            WaitMessage();
        }
    }
}

}  // namespace demo
