// Inside the Qt adapter: the window records behind the opaque handles, the
// widget classes that turn Qt events into messages, and the few functions
// the adapter's files share. Only platform/qt/*.cpp and the platform tests
// include this header.
//
// Checklist (what lives where):
//   app.cpp        InitPlatform, program folder, work area, screen DPI, Sleep
//   windows.cpp    handle registry, classes, creation and destruction, panels,
//                  geometry, show/enable/text, focus, capture, cursors, moving
//   widgets.cpp    the QWidget subclasses: event -> message translation
//   loop.cpp       SendMessage/PostMessage, the queue, timers, Peek/Get/Wait,
//                  DefWindowProc, modal-time delivery
//   controls.cpp   image control, label, group box, edit box, fonts
//   tooltips.cpp   the tooltip window and its tools
//   painting.cpp   device contexts, drawing, regions, system colours, pixels
//   resources.cpp  bitmaps and icons from the resources or files
//   dialogs.cpp    message boxes, file dialogs, the scripted responder
//   menus.cpp      popup menus
//   gl.cpp         the OpenGL surface of CS_OWNDC windows
//   accessibility.cpp  what screen readers are told (Qt's accessible interfaces)
//   keyboard.cpp   shortcuts, F6 between windows, Tab order
//   x11.cpp        requests to the X server itself (detectable auto-repeat)
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"

class QOpenGLContext;
class QWindow;

namespace zv {

enum class Kind { Custom, Panel, Image, Label, Group, Edit, Tooltip };

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    Cursor cursor = Cursor::Arrow;
};

class GLWindow;  // gl.cpp

}  // namespace zv

struct PlatformFont {
    QFont font;
    int height = 0;  // character height in pixels
};

struct PlatformDC {
    enum Kind { Window, Memory, GL } kind = Window;
    HWND hwnd = nullptr;
    QImage own;                // memory contexts: their bitmap
    QImage* target = nullptr;  // what the painter draws on (own or a window surface)
    std::unique_ptr<QPainter> painter;
    QRegion systemClip;  // the update region inside BeginPaint
    bool hasSystemClip = false;
    QRegion userClip;        // SelectClipRgn
    QPainterPath userShape;  // its rounded shape, for screens of more device pixels
    bool hasUserClip = false;
    bool fromBeginPaint = false;
    PlatformGLContext* current = nullptr;  // GL contexts: the context made current on it
};

struct PlatformGLContext {
    std::unique_ptr<QOpenGLContext> context;
    HWND hwnd = nullptr;
};

struct PlatformWindow {
    zv::Kind kind = zv::Kind::Custom;
    std::shared_ptr<zv::WindowClass> cls;  // custom windows
    DLGPROC dlgProc = nullptr;             // panels, once shown
    QPointer<QWidget> widget;              // the whole window (top-level for panels)
    QPointer<QWidget> client;              // where children go; client coordinates
    int border = 0;                        // own border drawn around the client (px)
    int id = -1;
    HWND parent = nullptr;       // parent of a child window
    HWND owner = nullptr;        // owner of a top-level window
    std::vector<HWND> children;  // creation order
    std::vector<HWND> owned;     // creation order
    std::string text;
    std::uint32_t style = 0, exStyle = 0;
    void* userData = nullptr;
    HFONT font = nullptr;
    bool enabled = true;
    bool destroying = false;
    // Panels: the show command that the next showing applies.
    int recordedShow = SW_SHOW;
    bool hiddenWithOwner = false;
    // Painting of custom windows: the retained client pixels.
    QImage surface;
    QRegion invalid;
    bool eraseNeeded = false;
    int activeDCs = 0;
    QSize lastReportedSize{-1, -1};
    QPoint framePos;  // top-level: the outer top-left last asked for
    int wheelRemainder = 0;
    // Labels with their own colours.
    bool ownColors = false;
    COLORREF textColor = 0, backColor = 0;
    // Tooltip windows.
    std::vector<std::pair<HWND, std::string>> tools;
    int tipMaxWidth = 0;
    int tipAutoPop = -1;
    COLORREF tipText = 0, tipBack = RGB(255, 255, 225);
    // What screen readers are told (accessibility.cpp).
    AccessibleRole role = AccessibleRole::None;
    std::string accessibleName;       // "" for the window's own
    AccessibleValue accessibleValue;  // sliders
    // CS_OWNDC windows.
    zv::GLWindow* glWindow = nullptr;
    QPointer<QWidget> glContainer;
    std::unique_ptr<PlatformDC> glDC;
    bool pixelFormatSet = false;
};

namespace zv {

// ---- instance (app.cpp)
HINSTANCE Instance();

// ---- registry (windows.cpp)
HWND NewRecord(Kind kind);
bool IsLive(HWND hwnd);
HWND RecordOf(const QObject* object);  // the record whose widget this is, or 0
HWND RecordAt(const QWidget* widget);  // the nearest record up the widget tree
void Attach(HWND hwnd, QObject* object);
void Detach(QObject* object);
HWND TopLevelOf(HWND hwnd);
bool IsTopLevel(HWND hwnd);
QWidget* ClientWidget(HWND hwnd);  // where children of hwnd are placed
QSize ClientSize(HWND hwnd);
// The layer's default font for controls on panels ("MS Sans Serif" 8 pt).
HFONT PanelFont();
// Sends WM_SIZE when the client size differs from the last one reported.
void ReportSize(HWND hwnd, bool force = false);
WPARAM SizeType(HWND hwnd);
// Deletes the widgets of destroyed windows once no message is being handled.
void FlushGraveyard();
// Owned windows follow their owner's minimise and restore.
void OwnerStateChanged(HWND owner, bool minimized);
// WM_SYSCOLORCHANGE to every custom window and panel, each top-level window
// before its children, shown or not.
void BroadcastColorChange();
// Keyboard focus. Disabling the focus window leaves the focus on it, as on
// the desktop (Qt would move it and report the loss): the layer keeps it
// there itself until another window takes the focus.
extern HWND g_keptFocus;      // the disabled window that still has the focus
extern HWND g_quietFocus;     // focus changes of this window are not reported
extern HWND g_lastFocusLost;  // the window that lost the focus last
// Where the left button last went down, in screen coordinates.
extern QPoint g_leftPressAt;
// State changes the layer makes itself are not reported as system commands.
extern HWND g_selfStateChange;
extern HWND g_silentStateChange;

// ---- messages (loop.cpp)
// Depth of window-procedure calls on the stack (widgets are never deleted
// while it is above 0).
extern int g_dispatchDepth;
extern int g_modalDepth;
void InitLoop();
void RemoveWindowMessages(HWND hwnd);  // timers and posted messages of a dead window
// Called when a modal box or dialog runs its own loop.
struct ModalScope {
    ModalScope();
    ~ModalScope();
};
LRESULT DefaultPanelMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- resources (resources.cpp)
QImage BitmapImage(void* bitmap);  // the pixels of a LoadImage bitmap
QImage IconImage(HICON icon);
// The icon's drawing that best fills width x height device pixels (a
// screen of more device pixels than layout pixels).
QImage IconDrawingFor(HICON icon, int width, int height);

// ---- widgets (widgets.cpp)
bool InPaintEvent(HWND hwnd);
QWidget* MakeCustomWidget(HWND hwnd, QWidget* parent);
QWidget* MakePanelWidget(HWND hwnd, int border);
QWidget* MakeClientArea(HWND hwnd, QWidget* parent);
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
LPARAM PointParam(int x, int y);
// Mouse event of a custom window in client coordinates.
void DeliverMouse(HWND hwnd, class QMouseEvent* event, QPoint clientPos);
void DeliverWheel(HWND hwnd, class QWheelEvent* event);
void DeliverPaint(HWND hwnd);
WPARAM VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// ---- painting (painting.cpp)
QColor ToQColor(COLORREF color);
COLORREF ToColorRef(QColor color);
void EnsureSurface(HWND hwnd);
void PaintSurface(HWND hwnd, class QPainter& painter, const QRegion& region);

// ---- controls (controls.cpp)
QFont FontFor(HFONT font);
bool IsFont(HFONT font);
void ApplyLabelColors(HWND label);

// ---- tooltips (tooltips.cpp)
void ForgetTool(HWND tool);  // a tool window was destroyed
// The text of the tip on the screen (a balloon or Qt's plain tip); empty
// when none is shown.
QString ShownTipText();

// ---- keys (widgets.cpp, x11.cpp)
// A key released anywhere in the program is no longer held (auto-repeat
// releases are not releases).
void KeyReleased(const class QKeyEvent* event);
// Keys released outside the program are never seen: forget them all.
void ForgetHeldKeys();
// Asks the X server to send a held key as presses only (false when there is
// no X server or it cannot); and whether it does so for this program.
bool EnableDetectableAutoRepeat();
bool DetectableAutoRepeat();
// Writes window's owner hint (WM_TRANSIENT_FOR) again, so that the window
// manager links it to owner now (nothing without an X server).
void AnnounceOwner(std::uintptr_t window, std::uintptr_t owner);
// Makes window transient for the program's group instead of one owner: the
// window manager keeps it above the program's windows but minimises it alone.
void AnnounceGroupOwner(std::uintptr_t window);
// Asks for no entry in task lists and pagers; for a window not mapped (the
// window manager keeps the state of a mapped one).
void KeepOffTaskList(std::uintptr_t window);
// Gives window exactly this title, an empty one too (Qt puts the program's
// name in place of an empty title).
void SetExactTitle(std::uintptr_t window, const std::string& title);
// The windows the window manager manages, from the bottom to the top
// (_NET_CLIENT_LIST_STACKING); empty without a window manager that says.
std::vector<std::uintptr_t> ManagedStackingOrder();

// ---- accessibility (accessibility.cpp)
// Installs the interfaces that tell screen readers what the windows are.
void InitAccessibility();
// A label's text changed: readers that follow a named value are told.
void AccessibleTextChanged(HWND hwnd, const QString& before, const QString& after);
// The text of the tooltip tool h is, unbroken; "" for none.
std::string ToolText(HWND hwnd);

// ---- keyboard (keyboard.cpp)
void InitKeyboard();
// Moves the focus from the custom window h to the next (or previous) tab
// stop of its window; false when there is none to go to.
bool MoveFocusInWindow(HWND h, bool next);
// The program's panels in the order they were made (windows.cpp).
std::vector<HWND> PanelsInOrder();

// ---- modals (dialogs.cpp)
// The responder tests installed, or 0 when the real modals are shown.
ModalResponder* ScriptedResponder();

// ---- GL (gl.cpp)
void MakeGLSurface(HWND hwnd);
void LayoutGLSurface(HWND hwnd);
void DestroyGLSurface(HWND hwnd);
void RequestGLPaint(HWND hwnd);
COLORREF ReadGLPixel(HWND hwnd, int x, int y);
bool GLSurfaceExposed(HWND hwnd);
std::uintptr_t GLSurfaceWindowId(HWND hwnd);  // 0 until the surface's window exists

}  // namespace zv
