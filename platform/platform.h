// The program's window layer: the small set of desktop services that the
// shell, the panels and the skinned button need, named as the program names
// them (ShowWindow, SetTimer, WM_COMMAND ...). Implemented on Qt 6 in
// platform/qt/. Nothing outside platform/ includes Qt; everything above it
// includes only this header.
//
// All functions are for the user-interface thread only.
//
// Coordinates are in pixels. Window rectangles (GetWindowRect) are the outer
// frame in screen coordinates; client rectangles start at (0, 0).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------- basic types

struct PlatformWindow;  // opaque
using HWND = PlatformWindow*;
using HINSTANCE = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = unsigned int;
using COLORREF = std::uint32_t;  // red in the low byte

// Window procedure of a custom window class.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// Callback of a panel window; non-zero means handled.
using DLGPROC = std::int32_t (*)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct POINT {
    int x = 0, y = 0;
};
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

constexpr COLORREF RGB(int r, int g, int b) {
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

// WCAG contrast of two colours, 1 (the same) to 21 (black and white).
inline double ContrastRatio(COLORREF a, COLORREF b) {
    auto luminance = [](COLORREF c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr unsigned LOWORD(std::uintptr_t v) { return unsigned(v & 0xFFFF); }
constexpr unsigned HIWORD(std::uintptr_t v) { return unsigned((v >> 16) & 0xFFFF); }
constexpr std::uintptr_t MAKEWPARAM(unsigned lo, unsigned hi) {
    return std::uintptr_t(lo & 0xFFFF) | (std::uintptr_t(hi & 0xFFFF) << 16);
}
constexpr std::intptr_t MAKELPARAM(unsigned lo, unsigned hi) { return std::intptr_t(MAKEWPARAM(lo, hi)); }

// ------------------------------------------------------------------- messages

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;  // lParam: 0
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;  // wParam: SIZE_*; lParam: client w | h << 16
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;  // wParam: 1 enabled, 0 disabled
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;  // the system colours changed: sent by the layer
                                            // itself to every custom window and panel
                                            // (top-level windows before their children)
constexpr UINT WM_SETFONT = 0x0030;         // wParam: HFONT; lParam: redraw
constexpr UINT WM_GETFONT = 0x0031;         // result: the control's HFONT (0: the panel's own)
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_GETDLGCODE = 0x0087;     // lParam: MSG* of the key, or 0
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;  // wParam: HTCAPTION starts a window move
constexpr UINT WM_KEYDOWN = 0x0100;        // wParam: VK_*; lParam bit 30: key was down (repeat)
                                           // A held key: key-downs, bit 30 set on all but the
                                           // first, then one WM_KEYUP.
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;     // wParam: id | notification << 16; lParam: control
constexpr UINT WM_SYSCOMMAND = 0x0112;  // wParam: SC_*
constexpr UINT WM_TIMER = 0x0113;       // wParam: timer id
constexpr UINT WM_MOUSEMOVE = 0x0200;   // wParam: MK_*; lParam: x | y << 16 (client)
                                        // Also when the pointer arrives without moving
                                        // (a window shown under it, a return from outside
                                        // the program to the same pixel). Moves that the
                                        // X server and Qt merge are not reported singly: a
                                        // quick round trip inside one window that ends on
                                        // the pixel it saw last gives no message.
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;  // wParam: MK_* | signed delta << 16 (+ away from user);
                                        // lParam: pointer x | y << 16 in SCREEN coordinates
constexpr UINT WM_USER = 0x0400;        // private messages reach the procedure untouched

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

constexpr WPARAM HTCAPTION = 2;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr WPARAM VK_RETURN = 13;
constexpr WPARAM VK_SPACE = 32;

constexpr unsigned BN_CLICKED = 0;
constexpr unsigned EN_KILLFOCUS = 0x0200;  // a text box lost the keyboard focus

constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// -------------------------------------------------------------------- styles

constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000u;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr std::uint32_t WS_TABSTOP = 0x00010000u;  // child controls: Tab and Shift+Tab stop here
constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200u;

constexpr std::uint32_t SS_LEFT = 0x0;
constexpr std::uint32_t SS_CENTER = 0x1;
constexpr std::uint32_t SS_RIGHT = 0x2;
constexpr std::uint32_t ES_RIGHT = 0x2;
constexpr std::uint32_t BS_CENTER = 0x300;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;  // the window gets an OpenGL surface (see GL below)

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// ------------------------------------------------------------- the instance

// Starts the layer (the Qt application). Must come first. Picks the X11
// backend (XWayland on a Wayland session) unless QT_QPA_PLATFORM names
// another; when no X server can be reached there, says so in one line on
// standard error and ends the process with exit code 2. Returns the
// program's instance handle.
HINSTANCE InitPlatform(int& argc, char** argv);

// The program's own folder with a trailing "/", from /proc/self/exe; "" when
// it cannot be read.
std::string GetModuleFolder();

// The user's own folders, each with a trailing "/": the home folder, and the
// desktop's folders for pictures and documents (xdg-user-dirs, else
// ~/Pictures and ~/Documents). "" for a folder that does not exist.
enum class UserFolder { Home, Pictures, Documents };
std::string GetUserFolder(UserFolder which);

// The user's own choices, kept between runs in the user's configuration
// folder ($XDG_CONFIG_HOME/zorvant/zorvant.conf, else ~/.config/...), one
// file per user. A key never set, or a file that cannot be read, gives
// `fallback`; a value that cannot be stored is dropped without a word (a
// choice is a convenience, never data).
std::string GetUserSetting(const std::string& key, const std::string& fallback = {});
void SetUserSetting(const std::string& key, const std::string& value);

// The primary screen's work area (screen less panels/task bars).
RECT GetWorkArea();
// The screen's vertical resolution in dots per inch (logical).
int GetScreenDpiY();

void Sleep(unsigned milliseconds);

// ------------------------------------------------------- classes and windows

// Registers a custom window class. Fails (false) when the name is taken.
bool RegisterWindowClass(const char* className, WNDPROC proc, UINT classStyle, HINSTANCE instance);
bool UnregisterWindowClass(const char* className, HINSTANCE instance);
bool IsWindowClassRegistered(const char* className);
// True for a live window of that custom class (whose window data is then
// what that class put there).
bool IsWindowOfClass(HWND hwnd, const char* className);

// Creates a window of a registered custom class. With WS_CHILD, parent is the
// parent and (x, y) are relative to its client area; otherwise the window is a
// top-level window owned by parent. The procedure receives WM_CREATE before
// this returns; a result of -1 destroys the window and gives 0. id is the
// control id (GetDlgItem).
HWND CreateCustomWindow(const char* className, const char* title, std::uint32_t style, std::uint32_t exStyle, int x,
                        int y, int width, int height, HWND parent, int id, HINSTANCE instance);

// Panel windows (the render host, the control bar, the four tool panels).
// Created invisible; width x height is the client size, the frame for the
// style is added around it. With ownerRelative, (x, y) is measured from the
// top-left of owner's client area and turned into a screen position now;
// otherwise it is a screen position. owner 0: an unowned top-level window with
// a task-bar entry; otherwise owned: no task-bar entry, minimised and
// destroyed with its owner. The window manager is told the title-bar buttons
// of the style: none for WS_CAPTION alone, close with WS_SYSMENU, minimise
// with WS_MINIMIZEBOX, never maximise (openbox draws its own set whatever it
// is told, and minimises an owned panel together with its owner); a close
// request from it (Alt+F4) is WM_SYSCOMMAND SC_CLOSE for every panel.
HWND CreatePanel(HWND owner, const char* caption, int x, int y, int width, int height, std::uint32_t style,
                 std::uint32_t exStyle, bool ownerRelative);
// Showing: attaches the callback, sends WM_INITDIALOG, then WM_SIZE (client
// size, size type), then shows with the recorded show state (SW_HIDE given
// before the first showing keeps it hidden). Showing again repeats all three.
void ShowPanel(HWND panel, DLGPROC callback);
// Ends a panel or window: WM_CLOSE to the callback/procedure, then the window
// and everything it owns or contains is destroyed (WM_DESTROY to each).
// Ending a window that no longer exists does nothing.
void EndWindow(HWND hwnd);
// Destroys a window (WM_DESTROY, children first-to-last) without WM_CLOSE.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// Standard controls on a panel. Each returns the control, 0 on failure.
// Background image: the bitmap resource at the control's size (scaled) or at
// its own size.
HWND CreateImageControl(HWND panel, int id, const char* resourceName, int x, int y, int width, int height, bool scaled);
// Label (static text): SS_LEFT, SS_CENTER or SS_RIGHT in style.
HWND CreateLabel(HWND panel, int id, const char* text, int x, int y, int width, int height, std::uint32_t style);
// Group frame with its caption centred (BS_CENTER) or left.
HWND CreateGroupBox(HWND panel, int id, const char* caption, int x, int y, int width, int height, std::uint32_t style);
// Single-line text box: ES_RIGHT aligns right, WS_EX_CLIENTEDGE gives the
// sunken edge, WS_TABSTOP puts it in its panel's Tab order (the order the
// tab stops were made in; Shift+Tab goes back). A text wider than the box
// scrolls inside it, so nothing typed is lost; it holds at most
// kEditBoxMaxText characters. Disabled, its text stays readable (grey, with
// a contrast of at least 4.5:1 to its background). When it loses the
// keyboard focus its panel receives WM_COMMAND with EN_KILLFOCUS (wParam:
// id | EN_KILLFOCUS << 16; lParam: the box).
constexpr int kEditBoxMaxText = 255;
HWND CreateEditBox(HWND panel, int id, const char* text, int x, int y, int width, int height, std::uint32_t style,
                   std::uint32_t exStyle);
// A marked text box draws its text and its edge in red: it holds something
// the program cannot take. Not marked, it looks as any other.
void SetEditBoxMarked(HWND edit, bool marked);
bool IsEditBoxMarked(HWND edit);

// Own label colours; the label paints text and background with them.
void SetLabelColors(HWND label, COLORREF text, COLORREF background);

HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetParent(HWND hwnd);  // parent of a child, owner of an owned window, else 0
HINSTANCE GetWindowInstance(HWND hwnd);

bool SetWindowText(HWND hwnd, const std::string& text);  // also panel captions
std::string GetWindowText(HWND hwnd);

// Sends WM_ENABLE when the state changes. Returns true when the window was
// disabled before the call (as the desktop's EnableWindow does).
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
bool ShowWindow(HWND hwnd, int showCommand);  // SW_*; for a panel also its recorded state
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
// Moves and resizes: outer size for top-level windows (x, y screen); for
// children the window's own size (its client plus its border, if WS_BORDER)
// and a position relative to the parent's client area. Sends WM_SIZE when the
// client size changes.
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
bool GetWindowRect(HWND hwnd, RECT* rect);  // outer frame, screen coordinates
bool GetClientRect(HWND hwnd, RECT* rect);
bool ScreenToClient(HWND hwnd, POINT* point);
bool ClientToScreen(HWND hwnd, POINT* point);
bool GetCursorPos(POINT* point);  // pointer position, screen coordinates

HWND SetFocus(HWND hwnd);  // returns the previous focus window
HWND GetFocus();
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();

// Starts moving a top-level window with the pointer, as a caption drag does
// (the window manager's move where there is one; otherwise the layer follows
// the pointer until the left button is released).
void BeginWindowMove(HWND topLevel);

// Per-window pointer-sized value for the window's own use (the button record).
void SetWindowData(HWND hwnd, void* data);
void* GetWindowData(HWND hwnd);

// Pointer shapes.
enum class Cursor { Arrow, Cross };
void SetClassCursor(const char* className, Cursor cursor);
void SetWindowCursor(HWND hwnd, Cursor cursor);  // the shape shown over this window

// The X window id of a top-level window or of a child window with a surface
// of its own (the OpenGL surface), for tests and scripts that reach it from outside
// (xdotool, xprop); 0 when it has none yet (a top-level window gets one when
// first shown) or there is no X server.
std::uintptr_t GetNativeWindowId(HWND hwnd);

// Device pixels per layout pixel of the screen the window is on (1 on an
// ordinary screen); a GL viewport covering the whole view needs it.
double GetDevicePixelRatio(HWND hwnd);

// Timers per window and id: setting the same id again replaces the interval.
// WM_TIMER is produced only when nothing else is waiting, never as a backlog.
bool SetTimer(HWND hwnd, WPARAM id, unsigned milliseconds);
bool KillTimer(HWND hwnd, WPARAM id);

// Repainting: WM_PAINT comes when the window is shown, exposed or
// invalidated; its BeginPaint first sends WM_ERASEBKGND (wParam: the context)
// when the area was invalidated with erase. A custom window keeps what was
// drawn on it: only the invalid area is clipped for repainting. UpdateWindow
// delivers a pending WM_PAINT at once.
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool UpdateWindow(HWND hwnd);

// --------------------------------------------------------------- messages

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
// Whether a message (input, posted, quit or a due timer) is waiting; with
// PM_REMOVE it is taken out. Never blocks.
bool PeekMessage(MSG* msg, UINT removeFlag);
// Takes the next message, waiting for one. Returns 0 for WM_QUIT (msg->wParam
// holds the exit code), otherwise non-zero.
int GetMessage(MSG* msg);
// Input never waits in the queue: PeekMessage, GetMessage and WaitMessage
// deliver it to the windows as it comes (WM_CHAR right after its WM_KEYDOWN;
// before a dialog key - Enter, Escape, Tab, arrows - reaches a custom window
// on a panel, the window is asked with WM_GETDLGCODE, and a key it does not
// want becomes the panel's IDOK / IDCANCEL command or nothing). So
// TranslateMessage has nothing to do (false) and IsDialogMessage never finds
// a key among the queued messages (false).
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
bool IsDialogMessage(HWND panel, const MSG* msg);
HWND GetActiveWindow();
// Blocks until an event, a posted message or a timer is due (an idle
// program uses no processor time). Timers and posted messages are also
// delivered while a message box or file dialog is open.
void WaitMessage();
// The exit code given to PostQuitMessage, once the quit message was taken.
int QuitExitCode();

// ------------------------------------------------------------ message boxes

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Modal, without an owner window (owner is not used). MB_OK or MB_OKCANCEL,
// MB_DEFBUTTON2 makes Cancel the default; Escape and the close button answer
// IDCANCEL, or IDOK when there is no Cancel button.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);

// ------------------------------------------------------------- file dialogs

constexpr std::uint32_t OFN_HIDEREADONLY = 0x4;
constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
constexpr std::uint32_t OFN_EXPLORER = 0x80000;
constexpr std::uint32_t OFN_LONGNAMES = 0x200000;

struct FileDialogRequest {
    HWND owner = nullptr;
    std::string title;
    std::string fileName;  // in: proposed name; out: chosen full path
    std::string initialFolder;
    std::string filterText;        // e.g. "TXT(*.TXT)"
    std::string filterPattern;     // e.g. "*.TXT", matched case-insensitively
    std::string defaultExtension;  // appended (with ".") when the user types none
    std::uint32_t flags = 0;
};
// Non-zero when the user confirmed (fileName holds the full path); 0 when
// cancelled (fileName unchanged). The dialogs are Qt's own; the filter
// matches case-insensitively; a missing initial folder falls back to the
// user's documents folder, then the home folder; the save dialog asks
// nothing about overwriting.
int GetOpenFileName(FileDialogRequest& request);
int GetSaveFileName(FileDialogRequest& request);

// ------------------------------------------------------------- popup menus

// A menu shown at the pointer (the view's context menu): items that give a
// command id, submenus, checks, greyed items and separators. Texts are shown
// as given ("&" is no mnemonic).
struct PlatformMenu;
using HMENU = PlatformMenu*;

constexpr UINT MF_STRING = 0x0;   // an item: a text and a command id (1..0xFFFF)
constexpr UINT MF_GRAYED = 0x1;   // shown but not chosen
constexpr UINT MF_CHECKED = 0x8;  // with a check mark
constexpr UINT MF_POPUP = 0x10;   // a submenu: idOrSubmenu is its HMENU
constexpr UINT MF_SEPARATOR = 0x800;

HMENU CreatePopupMenu();
// Adds an entry at the end. A submenu given with MF_POPUP belongs to this
// menu from then on (DestroyMenu ends it too). False for a menu or submenu
// that does not exist, or an item without a command id.
bool AppendMenu(HMENU menu, UINT flags, std::uintptr_t idOrSubmenu, const std::string& text);
bool DestroyMenu(HMENU menu);

// An entry of a menu, as appended.
struct MenuEntry {
    UINT flags = 0;
    UINT id = 0;  // 0 for separators and submenus
    std::string text;
    std::vector<MenuEntry> submenu;  // MF_POPUP
};
std::vector<MenuEntry> GetMenuEntries(HMENU menu);

// Shows the menu with its top-left corner at screen point (x, y) (moved to
// stay on the screen) and waits until the user chooses or dismisses it
// (Escape, a click elsewhere). Returns the chosen item's command id, or 0.
// Like a box, it runs its own loop: timers and posted messages are still
// delivered meanwhile.
int TrackPopupMenu(HMENU menu, int x, int y, HWND owner);

// ------------------------------------------------------------- accessibility

// What a screen reader (over AT-SPI) is told of a window. From what the
// layer knows already: a panel by its caption, a label by its text, a text
// box by its text, any window's tooltip as its description, and whether it
// is disabled or has the keyboard focus. What the program adds:
enum class AccessibleRole {
    None,        // a custom window of no particular kind (a filler)
    PushButton,  // named by its accessible name, else its tooltip, else its
                 // text; its press action posts it BM_CLICK
    Chart,       // a drawing of figures, named by its accessible name
    Slider,      // a value in a range, named by its accessible name; its
                 // value is what SetAccessibleValue gave it, and a reader
                 // that sets it posts the window WM_READERSETVALUE
};
// Custom windows: what the window is.
void SetAccessibleRole(HWND hwnd, AccessibleRole role);
// The name a reader gives the window (a text box: what it holds, "OBJECT 2
// X (m)"; a label that shows a value: what the value is, "Elapsed TIME",
// its text then read as the value). "" gives the window its own name back.
void SetAccessibleName(HWND hwnd, const std::string& name);
// What a reader is told, as the layer gives it: its name (as above), its
// description (the tooltip's text, unbroken) and its role.
std::string GetAccessibleName(HWND hwnd);
std::string GetAccessibleDescription(HWND hwnd);
AccessibleRole GetAccessibleRole(HWND hwnd);

// A slider's value as a reader is told it: a number within minimum..maximum
// and the words for it ("step 1200, 3.600e3 s"). Readers that follow it are
// told of each change.
struct AccessibleValue {
    double value = 0, minimum = 0, maximum = 0;
    std::string text;
};
void SetAccessibleValue(HWND hwnd, const AccessibleValue& value);
AccessibleValue GetAccessibleValue(HWND hwnd);
// A reader asks a slider to take a value: lParam the value, rounded to a
// whole number and kept within its range (posted; wParam 0).
constexpr UINT WM_READERSETVALUE = 0x03F0;
// Tests: does what a reader's change of the value does. False for a window
// whose value a reader cannot set.
bool DoAccessibleSetValueForTest(HWND hwnd, double value);

// A push button: do what a click does (nothing while it is disabled).
constexpr UINT BM_CLICK = 0x00F5;

// ---------------------------------------------------------------- keyboard

// The keyboard alone reaches every control:
// - Tab and Shift+Tab move through a panel's tab stops (WS_TABSTOP, in the
//   order they were made, or as SetTabOrder put them), and so do the arrow
//   keys from a custom window (Right and Down on, Left and Up back); text
//   boxes keep their arrows.
// - F6 and Shift+F6 move the focus to the next or previous shown window of
//   the program (in the order they were made), onto its first tab stop, or
//   its first custom window where it has none.
// - Shift+F10 and the menu key send the focused custom window
//   WM_CONTEXTMENU (wParam: the window; lParam: -1, from the keyboard).
constexpr UINT WM_CONTEXTMENU = 0x007B;
// Puts second right after first in their panel's Tab order.
void SetTabOrder(HWND first, HWND second);
// Whether the keyboard is in use: from a key pressed in any of the
// program's windows until the next press of a mouse button there. Controls
// mark the keyboard's focus only then, as browsers do (a click shows no
// mark); the window with the focus is repainted when it changes.
bool IsKeyboardInUse();

// Modifier keys of a shortcut.
constexpr UINT MOD_ALT = 0x1;
constexpr UINT MOD_CONTROL = 0x2;
constexpr UINT MOD_SHIFT = 0x4;
constexpr WPARAM VK_F5 = 0x74;
constexpr WPARAM VK_F6 = 0x75;
constexpr WPARAM VK_F10 = 0x79;
constexpr WPARAM VK_APPS = 0x5D;
// A key pressed in any window of the program, with exactly these modifiers,
// while no box, dialog or menu is open, presses the button: it gets
// BM_CLICK (posted), so it does what its click does and nothing while it is
// disabled. The key does nothing else. Pressing it again replaces the
// button; 0 removes the shortcut. Keys the layer itself moves the focus
// with (Tab, F6, the arrows, Enter, Space, Escape) cannot be taken.
bool SetKeyShortcut(WPARAM virtualKey, UINT modifiers, HWND button);
// The shortcut of a button as a reader announces it ("F5", "Alt+D"); "" for none.
std::string GetKeyShortcutText(HWND button);

// ------------------------------------------------------------ fonts

struct PlatformFont;
using HFONT = PlatformFont*;
// A font by face name and height in pixels: a negative height (as the program
// passes it) is the character height, a positive one the cell height. Unknown
// faces ("FONT_MAIN", "MS Sans Serif") map to Liberation Sans, else the
// system's sans-serif face; "MS Sans Serif" keeps its narrow widths (drawn at
// 85 %). Weight 400 is normal, 700 bold.
HFONT CreateFontByFace(const std::string& face, int height, int weight);
int GetFontPixelHeight(HFONT font);  // the character height it was made with
// Width in pixels of one line of text drawn in the font (0 for no font).
int GetTextWidth(HFONT font, const std::string& text);
// Controls take their font with WM_SETFONT (wParam HFONT, lParam redraw).

// ------------------------------------------------------------ tooltips

// The one tooltip window of the program (owned by owner). style: 0x2 plain,
// 0x41 balloon.
HWND CreateTooltipWindow(HWND owner, std::uint32_t style);
// A tool is a window (a control, or a whole panel) that shows the text when
// the pointer rests on it, whether or not its panel is the active window.
bool TooltipHasTool(HWND tooltip, HWND tool);
bool TooltipDeleteTool(HWND tooltip, HWND tool);
bool TooltipAddTool(HWND tooltip, HWND tool, const std::string& text);
std::string TooltipToolText(HWND tooltip, HWND tool);  // "" when it has no such tool
void TooltipSetMaxWidth(HWND tooltip, int pixels);
// Colours of a balloon tooltip's text (and outline) and of its face. A
// balloon (style 0x40) is a rounded window with a pointer toward its tool.
void TooltipSetColors(HWND tooltip, COLORREF text, COLORREF back);
void TooltipSetAutoPop(HWND tooltip, int milliseconds);

// ------------------------------------------------------------ drawing

struct PlatformDC;
struct PlatformBitmap;
struct PlatformIcon;
struct PlatformRegion;
using HDC = PlatformDC*;
using HBITMAP = PlatformBitmap*;
using HICON = PlatformIcon*;
using HRGN = PlatformRegion*;

// System colours.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_INFOBK = 24;
COLORREF GetSysColor(int index);
// The high-contrast scheme of the system colours, on or off: white text on
// black windows and buttons, black text in white boxes, a light and a grey
// edge, a strong blue for selections (every text 4.5:1 or more, every edge
// 3:1 or more against what it stands on). Background pictures are not
// shown meanwhile, only the window colour. Every custom window and panel
// gets WM_SYSCOLORCHANGE when it changes.
void SetHighContrast(bool on);
bool IsHighContrast();

// Painting a window: only inside WM_PAINT.
HDC BeginPaint(HWND hwnd);
void EndPaint(HWND hwnd, HDC dc);
// A device context on a window outside painting (drawn at once).
HDC GetWindowDC(HWND hwnd);
void ReleaseWindowDC(HWND hwnd, HDC dc);
// An off-screen bitmap of the given size with its own context.
HDC CreateMemoryDC(int width, int height);
void DeleteMemoryDC(HDC dc);
// Copies src's whole bitmap to dst at (x, y) in one step.
void BitBlt(HDC dst, int x, int y, HDC src);

// Rectangles exclude their right and bottom edges.
void FillRect(HDC dc, const RECT& rect, COLORREF color);
// Rounded rectangle outlined by a 1-pixel pen and filled with a brush colour;
// corner is the ellipse diameter for both axes.
void RoundRect(HDC dc, int left, int top, int right, int bottom, int corner, COLORREF pen, COLORREF brush);
// The outline alone: a band penWidth pixels wide just inside the rounded
// rectangle (what is inside it is left as it is).
void FrameRoundRect(HDC dc, int left, int top, int right, int bottom, int corner, COLORREF pen, int penWidth);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int corner);
void DeleteRegion(HRGN region);
bool PtInRegion(HRGN region, int x, int y);
void SelectClipRgn(HDC dc, HRGN region);  // 0 removes the clip
// Straight 1-pixel lines from each point to the next, in the pen colour.
void Polyline(HDC dc, const POINT* points, int count, COLORREF pen);

constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
void DrawText(HDC dc, const std::string& text, const RECT& rect, UINT format, COLORREF color, int backgroundMode,
              COLORREF backgroundColor, HFONT font);

// Images. A missing resource or file loads as 0, never a crash.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_LOADFROMFILE = 0x10;
constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
// A built-in resource by name ("IMG_BACK", "ICON_START_H" ...), or with
// LR_LOADFROMFILE a file; width/height 0 keep the image's own size.
void* LoadImage(HINSTANCE instance, const std::string& name, UINT type, int width, int height, UINT flags);
void DeleteImage(void* image, UINT type);
HICON LoadIconResource(const std::string& name, int width, int height);
void DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height);
void DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap);  // at its own size
void GetImageSize(void* image, UINT type, int* width, int* height);
// Window icons (large 32 x 32, small 16 x 16).
void SetWindowIcons(HWND hwnd, HICON large, HICON small);

// The bytes of a PNG file of an image of width x height pixels given as
// rows from the top, 3 bytes (red, green, blue) a pixel, without padding.
// "" when it cannot be made (no pixels, or too few bytes given).
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

// The whole bitmap of a memory context in device pixels, rows from the top,
// 3 bytes (red, green, blue) a pixel, for EncodePng; false (nothing set)
// for any other context.
bool ReadMemoryDC(HDC dc, int* width, int* height, std::vector<std::uint8_t>* rgb);

// ------------------------------------------------------------ OpenGL surface

// A window of a class registered with CS_OWNDC carries an OpenGL surface
// filling it (RGB 24, depth 24, double-buffered, compatibility profile).
struct PlatformGLContext;
using HGLRC = PlatformGLContext*;

struct PixelFormatRequest {
    std::uint32_t flags = 0;  // 0x25: OpenGL, window, double buffer
    int colorBits = 24;
    int depthBits = 24;
};
HDC GetDC(HWND hwnd);  // the window's own context; 0 when it has no GL surface
int ReleaseDC(HWND hwnd, HDC dc);
int ChoosePixelFormat(HDC dc, const PixelFormatRequest& request);  // 0: none suitable
bool SetPixelFormat(HDC dc, int format, const PixelFormatRequest& request);
HGLRC CreateRenderingContext(HDC dc);     // 0 on failure
bool MakeCurrent(HDC dc, HGLRC context);  // (0, 0) makes none current
bool DeleteRenderingContext(HGLRC context);
bool SwapBuffers(HDC dc);
// The part of a GL surface that shows, in client coordinates: the surface
// is cut to its parents' client areas, as a child window is. SIMPLEREGION
// with the rectangle, NULLREGION when none of it shows, 0 for a context
// that is no GL surface.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
int GetClipBox(HDC dc, RECT* rect);
