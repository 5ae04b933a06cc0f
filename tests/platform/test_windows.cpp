// Windows and panels: creation, showing, the windows-table geometry, ending,
// stale handles, classes, child geometry, minimising with the owner.
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/qt/internal.h"
#include "tests/common/command.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

// The host style has no WS_CAPTION, so the title bar test expects no title for it, while its
// minimise box still makes it minimisable from the task bar. The bar style adds a caption and a
// system menu. Panels made with WS_CAPTION alone are the third kind and get a close button but no
// minimise button.
constexpr std::uint32_t kHostStyle = WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr std::uint32_t kBarStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

RECT Rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
}

POINT ClientOrigin(HWND h) {
    POINT p;
    ClientToScreen(h, &p);
    return p;
}

// The output keeps its trailing newline, and callers count on it: the root window's id has its
// last character cut off, and the window name is compared with the newline included.
std::string Shell(const std::string& command) { return zt::CommandOutput(command); }

using WindowsTest = PlatformTest;
// Tests that activate windows or send keys to the active one run alone.
using SerialWindowManagerTest = PlatformTest;

// The fields of a window's _MOTIF_WM_HINTS as the X server holds them.
struct MotifHints {
    // Stays false until all three numbers have been read, so a missing property can be told from
    // one whose fields are zero.
    bool present = false;
    unsigned long flags = 0, functions = 0, decorations = 0;
};
// These bits of flags say whether the functions and the decorations field count at all. A field
// whose bit is clear carries no statement, whatever number it holds.
constexpr unsigned long kHasFunctions = 0x1, kHasDecorations = 0x2;
constexpr unsigned long kFuncAll = 0x1, kFuncMove = 0x4, kFuncMinimize = 0x8, kFuncMaximize = 0x10, kFuncClose = 0x20;
constexpr unsigned long kDecorTitle = 0x8, kDecorMinimize = 0x20, kDecorMaximize = 0x40;

// Asks xprop for the property and reads the first three hex numbers after "= ". An output ending
// in "= 0x3, 0x2c, 0x2a, 0x0, 0x0" gives flags 0x3, functions 0x2c and decorations 0x2a; the rest
// is ignored. The whole output, error text included, goes to raw so that a failing check can print
// it.
MotifHints ReadMotifHints(std::uintptr_t id, std::string* raw) {
    *raw = Shell("xprop -id " + std::to_string(id) + " _MOTIF_WM_HINTS 2>&1");
    MotifHints h;
    const auto eq = raw->find("= ");
    // With no "= " in the output the property is not set or xprop failed; the caller then sees
    // present as false.
    if (eq == std::string::npos) return h;
    // The + 2 steps over "= " to the first digit. sscanf returns how many numbers it converted, so
    // fewer than three leaves present false even if some fields were filled.
    h.present = std::sscanf(raw->c_str() + eq + 2, "%lx, %lx, %lx", &h.flags, &h.functions, &h.decorations) == 3;
    return h;
}

}  // namespace

TEST_F(WindowsTest, PanelIsCreatedHiddenAndShowingSendsInitThenSizeThenShows) {
    HWND p = Keep(CreatePanel(nullptr, "T", 100, 100, 300, 120, WS_CAPTION, 0, false));
    ASSERT_TRUE(p);
    EXPECT_FALSE(IsWindowVisible(p));
    std::vector<bool> visibleDuring;
    // Visibility has to be sampled while each message is being handled, because by the time
    // ShowPanel returns the panel is already visible and the log alone could not tell the order.
    g_dlg = [&](HWND h, UINT m, WPARAM, LPARAM) {
        if (m == WM_INITDIALOG || m == WM_SIZE) visibleDuring.push_back(IsWindowVisible(h));
        return 0;
    };
    // The second round shows a panel that is already visible and expects the same two messages
    // again, so a program can rely on them at each showing and not just the first.
    for (int showing = 0; showing < 2; ++showing) {
        ClearLog();
        visibleDuring.clear();
        ShowPanel(p, TestDlg);
        const auto kinds = Kinds(p);
        // An assertion, because the two lines after it index the vector.
        ASSERT_GE(kinds.size(), 2u) << "showing " << showing;
        EXPECT_EQ(kinds[0], WM_INITDIALOG);
        EXPECT_EQ(kinds[1], WM_SIZE);
        const auto sizes = Messages(p, WM_SIZE);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
        EXPECT_EQ(sizes[0].lParam, MAKELPARAM(300, 120));
        // In round 0 both samples are false: the panel appears after init and size. In round 1
        // both are true, since the panel is still on screen from the round before and is not
        // hidden for the messages.
        EXPECT_EQ(visibleDuring, (std::vector<bool>{showing == 1, showing == 1}));
        EXPECT_TRUE(IsWindowVisible(p));
    }
}

TEST_F(WindowsTest, ShowStateGivenBeforeFirstShowingDecidesVisibility) {
    struct Case {
        const char* name;
        // The value is passed on when it is 0 or more, so -1 can mean that ShowWindow is not
        // called at all and SW_HIDE remains usable as a case of its own.
        int before;  // -1: none
        bool visible;
    };
    for (const Case c : {Case{"none", -1, true}, Case{"SW_HIDE", SW_HIDE, false}, Case{"SW_SHOW", SW_SHOW, true}}) {
        HWND p = Keep(CreatePanel(nullptr, c.name, 50, 50, 200, 60, WS_CAPTION, 0, false));
        if (c.before >= 0) ShowWindow(p, c.before);
        ShowPanel(p, TestDlg);
        EXPECT_EQ(IsWindowVisible(p), c.visible) << c.name;
        // A second showing keeps the recorded state and repeats init and size.
        ClearLog();
        ShowPanel(p, TestDlg);
        EXPECT_EQ(IsWindowVisible(p), c.visible) << c.name;
        // Falls back to 0 when fewer than two messages came, which reports a failure with the
        // case's name instead of indexing a vector that is too short.
        EXPECT_EQ(Kinds(p).size() >= 2 ? Kinds(p)[0] : 0u, WM_INITDIALOG) << c.name;
        // The bar's show button then shows it.
        ShowWindow(p, SW_SHOW);
        EXPECT_TRUE(IsWindowVisible(p)) << c.name;
    }
}

TEST_F(WindowsTest, HostAndBarLandWhereTheWindowsTablePutsThem) {
    const RECT wa = GetWorkArea();
    const int workWidth = wa.right - wa.left;
    // Leaves room on both sides of the 1024 pixel client area, so that hostX below comes out
    // positive.
    ASSERT_GT(workWidth, 1100);
    // Centres 1024 pixels in the work area: a width of 1920 gives 960 - 512 = 448. An odd width
    // gives a half, which nearbyint rounds to the even neighbour in the default rounding mode:
    // 1367 gives 171.5 and so 172, 1365 gives 170.5 and so 170.
    const int hostX = int(std::nearbyint(workWidth / 2.0 - 512));
    HWND host = Keep(CreatePanel(nullptr, "ZORVANT", hostX, 100, 1024, 500, kHostStyle, 0, false));
    ASSERT_TRUE(host);

    // Before anything is mapped: the frame is the layer's own border.
    RECT r = Rect(host);
    EXPECT_EQ(r.left, hostX);
    EXPECT_EQ(r.top, 100);
    RECT c;
    GetClientRect(host, &c);
    EXPECT_EQ(c.right, 1024);
    EXPECT_EQ(c.bottom, 500);
    const int renderWidth = r.right - r.left;
    // The size passed to CreatePanel is the client's, so what the outer rectangle has beyond it is
    // border, half on each side. An outer width of 1030 means a border of 3, and the outer height
    // must then be 506.
    const int border = (renderWidth - 1024) / 2;
    EXPECT_EQ(r.bottom - r.top, 500 + 2 * border);
    EXPECT_GT(border, 0);
    const POINT hostClient = ClientOrigin(host);
    EXPECT_EQ(hostClient.x, hostX + border);
    EXPECT_EQ(hostClient.y, 100 + border);

    // An owned panel's position counts from the owner's client origin, not from the screen or the
    // owner's frame. The x here centres 640 pixels on the host's outer width: for 1030 it is 515 -
    // 320 = 195. The negative y puts the bar above the host.
    HWND bar = Keep(CreatePanel(host, "ZORVANT MAIN dialog", renderWidth / 2 - 320, -100, 640, 64, kBarStyle, 0, true));
    HWND data = Keep(CreatePanel(host, "DATA dialog", 1024 / 2 - 1024 / 2 - 4, 510, 1024, 100, WS_CAPTION, 0, true));
    const int barX = hostClient.x + renderWidth / 2 - 320;
    // The owned panels' places are checked before showing and again afterwards against the same
    // numbers, which separates an error in the layer's own arithmetic from a move made while the
    // windows were mapped.
    EXPECT_EQ(Rect(bar).left, barX);
    EXPECT_EQ(Rect(bar).top, hostClient.y - 100);
    EXPECT_EQ(Rect(data).left, hostClient.x - 4);
    EXPECT_EQ(Rect(data).top, hostClient.y + 510);

    ShowPanel(data, TestDlg);
    ShowPanel(bar, TestDlg);
    ShowPanel(host, TestDlg);
    ASSERT_TRUE(WaitShown(host));
    ASSERT_TRUE(WaitShown(bar));
    ASSERT_TRUE(WaitShown(data));
    // Setting ZV_PROBE in the environment raises the pumping from 50 to 3000, which leaves the
    // windows on screen long enough to look at.
    Pump(getenv("ZV_PROBE") ? 3000 : 50);

    // Mapped and framed by the window manager: the outer top-left corners
    // are still where the program asked, the client sizes unchanged.
    r = Rect(host);
    EXPECT_EQ(r.left, hostX);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, renderWidth);
    EXPECT_EQ(Rect(bar).left, barX);
    EXPECT_EQ(Rect(bar).top, hostClient.y - 100);
    EXPECT_EQ(Rect(data).left, hostClient.x - 4);
    EXPECT_EQ(Rect(data).top, hostClient.y + 510);
    GetClientRect(bar, &c);
    EXPECT_EQ(c.right, 640);
    EXPECT_EQ(c.bottom, 64);
    // The bar's client area sits inside the frame.
    const POINT barClient = ClientOrigin(bar);
    EXPECT_GE(barClient.x, barX);
    EXPECT_GT(barClient.y, hostClient.y - 100);
    // The frame must be equally wide left and right: if the client starts 4 pixels in from barX,
    // the outer width has to be 640 + 8 = 648.
    EXPECT_EQ(Rect(bar).right - Rect(bar).left, 640 + (barClient.x - barX) * 2);
}

TEST_F(WindowsTest, OwnedPanelsAreTransientDialogsOfTheirOwnerOrOfTheProgram) {
    HWND host = Keep(CreatePanel(nullptr, "owner", 200, 200, 400, 200, kHostStyle, 0, false));
    HWND bar = Keep(CreatePanel(host, "owned", 0, -90, 300, 50, kBarStyle, 0, true));
    HWND tool = Keep(CreatePanel(host, "tool", 0, 210, 300, 50, WS_CAPTION, 0, true));
    for (HWND h : {host, bar, tool}) ShowPanel(h, TestDlg);
    ASSERT_TRUE(WaitShown(bar));
    ASSERT_TRUE(WaitShown(tool));
    // Hidden and shown again: the hints go with every map.
    for (HWND h : {bar, tool}) ShowWindow(h, SW_HIDE);
    // Waits until the bar is really off the screen; showing it again earlier might not lead to a
    // new map, and the hints would then be those of the first one. The pumping after it gives the
    // tool panel time as well.
    ASSERT_TRUE(PumpUntil([&] { return !bar->widget->windowHandle()->isExposed(); }));
    Pump(100);
    for (HWND h : {bar, tool}) ShowWindow(h, SW_SHOW);
    ASSERT_TRUE(WaitShown(bar));
    ASSERT_TRUE(WaitShown(tool));
    Pump(50);
    EXPECT_EQ(GetParent(bar), host);
    EXPECT_EQ(GetParent(tool), host);
    EXPECT_EQ(GetParent(host), nullptr);
    // As the X server sees them: the owned windows are dialogs (not utility
    // windows, whose place XWayland's window manager would choose itself) with
    // no task-list entry, the bar transient for its owner (it stays above it
    // and is minimised with it), the panel without a minimise box for the
    // program as a whole (the root window: above all of the program's
    // windows, minimised alone); the owner is a normal window.
    const auto hex = [](std::uintptr_t id) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
        return std::string(text);
    };
    // sed prints nothing but the hex id from the "Window id:" line, followed by a newline.
    const std::string root = Shell("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
    ASSERT_FALSE(root.empty());
    struct Case {
        HWND h;
        std::string transientFor;  // empty: none
    };
    // The root id loses its newline here because the check below adds one itself. The empty string
    // for the host selects the branch that expects no owner.
    for (const Case& c :
         {Case{bar, hex(host->widget->winId())}, Case{tool, root.substr(0, root.size() - 1)}, Case{host, ""}}) {
        const std::string props = Shell("xprop -id " + std::to_string(c.h->widget->winId()) +
                                        " WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE 2>&1");
        SCOPED_TRACE(GetWindowText(c.h) + ": " + props);
        if (c.transientFor.empty()) {
            // The search stops at "0x", so it would find a transient hint naming whatever window,
            // not just one particular id.
            EXPECT_EQ(props.find("window id # 0x"), std::string::npos);
            EXPECT_EQ(props.find("UTILITY"), std::string::npos);
            EXPECT_EQ(props.find("SKIP_TASKBAR"), std::string::npos);
        } else {
            // The newline after the id makes the match exact; without it 0x1e0000 would also be
            // found at the start of 0x1e00007.
            EXPECT_NE(props.find("window id # " + c.transientFor + "\n"), std::string::npos);
            EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
            EXPECT_EQ(props.find("UTILITY"), std::string::npos);
            EXPECT_NE(props.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
        }
    }
}

TEST_F(WindowsTest, SystemCloseEndsThePanelUnlessTheCallbackHandlesIt) {
    for (const std::int32_t handled : {0, 1}) {
        HWND p = Keep(CreatePanel(nullptr, "close me", 80, 80, 200, 60, kBarStyle, 0, false));
        // Answers WM_SYSCOMMAND with the case's value and leaves other messages unhandled. The
        // lambda refers to the loop's variable, so it is valid for this round and is replaced in
        // the next.
        g_dlg = [&](HWND, UINT m, WPARAM, LPARAM) { return m == WM_SYSCOMMAND ? handled : 0; };
        ShowPanel(p, TestDlg);
        ASSERT_TRUE(WaitShown(p));
        ClearLog();
        // What the window manager's close button does.
        p->widget->windowHandle()->close();
        Pump(20);
        // Messages are looked up by handle value in the log, so this also works for a panel that
        // no longer exists.
        const auto kinds = Kinds(p);
        if (handled) {
            EXPECT_TRUE(IsWindow(p));
            // A handled command stops the chain at its first link. Left unhandled, it leads on to
            // WM_CLOSE, and that one, unhandled too, leads to WM_DESTROY.
            EXPECT_EQ(kinds, (std::vector<UINT>{WM_SYSCOMMAND}));
        } else {
            EXPECT_FALSE(IsWindow(p));
            EXPECT_EQ(kinds, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
        }
        ASSERT_FALSE(Messages(p, WM_SYSCOMMAND).empty());
        EXPECT_EQ(Messages(p, WM_SYSCOMMAND)[0].wParam, SC_CLOSE);
    }
}

TEST_F(WindowsTest, EndingAPanelClosesItThenDestroysWhatItOwnsAndContains) {
    // The tree under test: A owns panel B and contains C and E, and D lies inside C. Both
    // relations must be followed when A ends.
    HWND a = CreatePanel(nullptr, "A", 100, 100, 300, 100, kBarStyle, 0, false);
    HWND b = CreatePanel(a, "B owned", 0, 120, 200, 60, WS_CAPTION, 0, true);
    HWND c = CreateCustomWindow(TestClass(), "C", WS_CHILD | WS_VISIBLE, 0, 0, 0, 50, 50, a, 5, nullptr);
    HWND d = CreateCustomWindow(TestClass(), "D", WS_CHILD | WS_VISIBLE, 0, 0, 0, 20, 20, c, 6, nullptr);
    HWND e = CreateCustomWindow(TestClass(), "E", WS_CHILD | WS_VISIBLE, 0, 60, 0, 20, 20, a, 7, nullptr);
    ASSERT_TRUE(a && b && c && d && e);
    ShowPanel(a, TestDlg);
    ShowPanel(b, TestDlg);
    ClearLog();
    EndWindow(a);
    std::vector<std::pair<HWND, UINT>> seen;
    // Goes through the whole log instead of asking per window, because the order between different
    // windows is what matters here.
    for (const Logged& l : g_log)
        if (l.message == WM_CLOSE || l.message == WM_DESTROY) seen.emplace_back(l.hwnd, l.message);
    // WM_CLOSE goes to the ended panel alone. Owned panels are destroyed first, then the panel
    // itself, then its children depth first in order of creation, each parent before its own
    // children: C, D inside it, then E.
    const std::vector<std::pair<HWND, UINT>> expected{{a, WM_CLOSE},   {b, WM_DESTROY}, {a, WM_DESTROY},
                                                      {c, WM_DESTROY}, {d, WM_DESTROY}, {e, WM_DESTROY}};
    EXPECT_EQ(seen, expected);
    for (HWND h : {a, b, c, d, e}) EXPECT_FALSE(IsWindow(h));
    // Ending what no longer exists does nothing.
    ClearLog();
    EndWindow(a);
    EndWindow(b);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(WindowsTest, AWindowEndedFromItsOwnMessageIsSafe) {
    // The bar's END PROGRAM: a button's click ends the panel the button is on.
    HWND p = CreatePanel(nullptr, "P", 100, 100, 200, 80, WS_CAPTION, 0, false);
    HWND button = CreateCustomWindow(TestClass(), "b", WS_CHILD | WS_VISIBLE, 0, 10, 10, 40, 20, p, 9, nullptr);
    // The procedure ends the window it is running for, by way of its parent. Data belonging to the
    // button therefore has to outlast this call, even though the handle is dead from EndWindow on.
    g_proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (h == button && m == WM_USER + 5) {
            EndWindow(p);
            // The window is gone but its procedure is still running.
            EXPECT_FALSE(IsWindow(h));
            // A message to the dead handle is answered with 0 and must not enter this procedure
            // again, although it is still on the stack.
            EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
            return 7;
        }
        return DefWindowProc(h, m, w, l);
    };
    ShowPanel(p, TestDlg);
    // The 7 shows that the result of the running procedure still reaches the sender after its
    // window has gone.
    EXPECT_EQ(SendMessage(button, WM_USER + 5, 0, 0), 7);
    // Gives the event loop a turn, so that anything put off while the window was ending runs
    // inside this test.
    Pump(20);
    EXPECT_FALSE(IsWindow(p));
}

TEST_F(WindowsTest, StaleHandlesAreNeverReusedOrFollowed) {
    std::vector<HWND> dead;
    for (int i = 0; i < 40; ++i) {
        HWND h = CreateCustomWindow(TestClass(), "x", WS_VISIBLE, 0, 10, 10, 30, 30, nullptr, i, nullptr);
        ASSERT_TRUE(h);
        DestroyWindow(h);
        dead.push_back(h);
    }
    // The new windows stay alive while they are compared, and they are panels where the dead ones
    // were custom windows, so a handle must not come back through the other kind of creation
    // either.
    for (int i = 0; i < 40; ++i) {
        HWND h = Keep(CreatePanel(nullptr, "y", 10, 10, 30, 30, WS_CAPTION, 0, false));
        EXPECT_EQ(std::count(dead.begin(), dead.end(), h), 0);
    }
    // Creating and destroying the windows above filled the log. Emptying it here lets the last
    // check prove that none of the calls on dead handles reached a window procedure.
    ClearLog();
    for (HWND h : dead) {
        // Each call must recognise the dead handle and give its failure value: false, 0, an empty
        // text or a null handle.
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(SendMessage(h, WM_USER, 1, 2), 0);
        EXPECT_FALSE(PostMessage(h, WM_USER, 1, 2));
        EXPECT_FALSE(SetWindowText(h, "z"));
        EXPECT_EQ(GetWindowText(h), "");
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(MoveWindow(h, 0, 0, 5, 5, true));
        EXPECT_FALSE(SetTimer(h, 1, 10));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_EQ(GetDlgItem(h, 1), nullptr);
    }
    EXPECT_TRUE(g_log.empty());
}

TEST_F(WindowsTest, CreationFailsCleanly) {
    HWND panel = Keep(CreatePanel(nullptr, "p", 10, 10, 100, 100, WS_CAPTION, 0, false));
    // Returning -1 from WM_CREATE refuses the window, and the creation call then returns null.
    g_proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) return -1;
        return DefWindowProc(h, m, w, l);
    };
    EXPECT_EQ(CreateCustomWindow(TestClass(), "no", WS_CHILD, 0, 0, 0, 10, 10, panel, 1, nullptr), nullptr);
    // The refusing window still hears WM_DESTROY, as on the desktop.
    ASSERT_EQ(Kinds(nullptr), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    // The refused child must not stay registered with its parent under the id it asked for.
    EXPECT_EQ(GetDlgItem(panel, 1), nullptr);
    // With the refusing procedure still in place the null results below would prove nothing, as
    // each window would be turned down by WM_CREATE anyway.
    g_proc = nullptr;
    EXPECT_EQ(CreateCustomWindow("no such class", "", WS_CHILD, 0, 0, 0, 10, 10, panel, 1, nullptr), nullptr);
    HWND gone = CreatePanel(nullptr, "gone", 0, 0, 10, 10, WS_CAPTION, 0, false);
    DestroyWindow(gone);
    // A parent or an owner that has been destroyed makes creation fail; the new window does not
    // become a top-level one instead.
    EXPECT_EQ(CreateCustomWindow(TestClass(), "", WS_CHILD, 0, 0, 0, 10, 10, gone, 1, nullptr), nullptr);
    EXPECT_EQ(CreatePanel(gone, "", 0, 0, 10, 10, WS_CAPTION, 0, true), nullptr);
}

TEST_F(WindowsTest, ClassesRegisterOnceAndUnregisterOnlyWhenUnused) {
    EXPECT_TRUE(RegisterWindowClass("OnceClass", TestProc, CS_DBLCLKS, nullptr));
    // The name alone decides: a second registration is refused although its style differs from the
    // first.
    EXPECT_FALSE(RegisterWindowClass("OnceClass", TestProc, 0, nullptr));
    EXPECT_TRUE(IsWindowClassRegistered("OnceClass"));
    HWND h = CreateCustomWindow("OnceClass", "", 0, 0, 0, 0, 10, 10, nullptr, 0, nullptr);
    ASSERT_TRUE(h);
    // A living window of the class blocks this. After the window is destroyed the same call
    // succeeds once, and a repeat fails because the name is then unknown.
    EXPECT_FALSE(UnregisterWindowClass("OnceClass", nullptr));
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterWindowClass("OnceClass", nullptr));
    EXPECT_FALSE(UnregisterWindowClass("OnceClass", nullptr));
    EXPECT_FALSE(IsWindowClassRegistered("OnceClass"));
    EXPECT_EQ(CreateCustomWindow("OnceClass", "", 0, 0, 0, 0, 10, 10, nullptr, 0, nullptr), nullptr);
}

TEST_F(WindowsTest, ChildCreationMessagesGeometryAndSizeReports) {
    HWND p = Keep(CreatePanel(nullptr, "p", 300, 200, 400, 300, WS_CAPTION, 0, false));
    // The panel is shown first because a child counts as visible only while its parents are, as in
    // Win32.
    ShowPanel(p, TestDlg);
    ClearLog();
    HWND c = CreateCustomWindow(TestClass(), "c", WS_CHILD | WS_VISIBLE, 0, 10, 20, 100, 50, p, 42, nullptr);
    // Differs from the first child in two ways: it has a border, which shrinks its client area,
    // and it lacks WS_VISIBLE, so it must stay hidden.
    HWND b = CreateCustomWindow(TestClass(), "b", WS_CHILD | WS_BORDER, 0, 150, 20, 100, 50, p, 43, nullptr);
    ASSERT_TRUE(c && b);
    // Created, sized, then given the panel's font.
    const auto kinds = Kinds(c);
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], WM_CREATE);
    EXPECT_EQ(kinds[1], WM_SIZE);
    EXPECT_EQ(kinds[2], WM_SETFONT);
    EXPECT_EQ(Messages(c, WM_SIZE)[0].lParam, MAKELPARAM(100, 50));
    EXPECT_EQ(HFONT(Messages(c, WM_SETFONT)[0].wParam), p->font);
    EXPECT_EQ(GetDlgItem(p, 42), c);
    EXPECT_EQ(GetDlgCtrlID(b), 43);
    EXPECT_EQ(GetParent(c), p);
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_FALSE(IsWindowVisible(b));

    const POINT origin = ClientOrigin(p);
    RECT r = Rect(c);
    EXPECT_EQ(r.left, origin.x + 10);
    EXPECT_EQ(r.top, origin.y + 20);
    EXPECT_EQ(r.right - r.left, 100);
    RECT cr;
    GetClientRect(b, &cr);
    EXPECT_EQ(cr.right, 98);  // a 1-pixel border each side
    EXPECT_EQ(cr.bottom, 48);
    POINT pt{5, 6};
    ClientToScreen(b, &pt);
    // The sum is the child's x in the panel, its 1 pixel border, then the point's own 5.
    // Converting back must return the starting point exactly.
    EXPECT_EQ(pt.x, origin.x + 150 + 1 + 5);
    ScreenToClient(b, &pt);
    EXPECT_EQ(pt.x, 5);
    EXPECT_EQ(pt.y, 6);

    struct Move {
        int x, y, w, h;
        bool reports;
    };
    // Each case starts where the one before left the child, so their order matters. From 100x50
    // the first changes the size and reports; the second repeats it and the third just moves, so
    // neither reports; the last shrinks to 0x0, which is a change like others.
    for (const Move m : {Move{10, 20, 120, 60, true}, Move{10, 20, 120, 60, false}, Move{30, 40, 120, 60, false},
                         Move{30, 40, 0, 0, true}}) {
        ClearLog();
        MoveWindow(c, m.x, m.y, m.w, m.h, true);
        const auto sizes = Messages(c, WM_SIZE);
        ASSERT_EQ(sizes.size(), m.reports ? 1u : 0u) << m.w << "x" << m.h << " at " << m.x;
        if (m.reports) {
            EXPECT_EQ(sizes[0].lParam, MAKELPARAM(unsigned(m.w), unsigned(m.h)));
        }
    }
}

TEST_F(WindowsTest, ResizingTheHostReportsItsClientSize) {
    HWND host = Keep(CreatePanel(nullptr, "host", 100, 100, 1024, 500, kHostStyle, 0, false));
    ShowPanel(host, TestDlg);
    ASSERT_TRUE(WaitShown(host));
    const int border = (Rect(host).right - Rect(host).left - 1024) / 2;
    ClearLog();
    // MoveWindow takes the outer size, unlike CreatePanel, which takes the client's. With a border
    // of 3, an outer 1030x500 leaves a client of 1024x494, and that is what WM_SIZE has to carry.
    MoveWindow(host, 0, 0, 1030, 500, true);
    // Read before any pumping, so the report must come from within MoveWindow, and exactly once.
    const auto sizes = Messages(host, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(1030 - 2 * border, 500 - 2 * border));
    // During the size message the outer size is already the new one.
    RECT r = Rect(host);
    EXPECT_EQ(r.right - r.left, 1030);
    EXPECT_EQ(r.bottom - r.top, 500);
    // After this the window system has had time to answer, and its answer must not change the
    // position or size already reported.
    Pump(100);
    r = Rect(host);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 1030);
}

TEST_F(WindowsTest, MinimisingTheOwnerHidesOwnedWindowsAndRestoringShowsThem) {
    HWND host = Keep(CreatePanel(nullptr, "host", 300, 300, 400, 200, kHostStyle, 0, false));
    HWND bar = Keep(CreatePanel(host, "bar", 0, -90, 300, 50, kBarStyle, 0, true));
    HWND hidden = Keep(CreatePanel(host, "hidden", 0, 210, 300, 50, WS_CAPTION, 0, true));
    // Hidden before its first showing, this panel keeps that state through ShowPanel. It is the
    // counterpart to the bar: restoring the owner must bring back the windows that were visible
    // before and leave this one hidden.
    ShowWindow(hidden, SW_HIDE);
    ShowPanel(bar, TestDlg);
    ShowPanel(hidden, TestDlg);
    ShowPanel(host, TestDlg);
    ASSERT_TRUE(WaitShown(host));
    ClearLog();

    ShowWindow(host, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(host));
    // The window manager takes the window off the screen.
    EXPECT_TRUE(PumpUntil([&] { return !host->widget->windowHandle()->isExposed(); }));
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_FALSE(IsWindowVisible(hidden));
    // Minimised by the program: a size message, no system command.
    EXPECT_TRUE(Messages(host, WM_SYSCOMMAND).empty());
    const auto sizes = Messages(host, WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);

    ClearLog();
    ShowWindow(host, SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return host->widget->windowHandle()->isExposed(); }));
    Pump(50);
    EXPECT_FALSE(IsIconic(host));
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_FALSE(IsWindowVisible(hidden));
    ASSERT_FALSE(Messages(host, WM_SIZE).empty());
    // Takes the last size message, since the final state is what counts if several arrive during
    // the restore.
    EXPECT_EQ(Messages(host, WM_SIZE).back().wParam, SIZE_RESTORED);
}

TEST_F(WindowsTest, TheWindowManagersMinimiseAndRestoreArriveAsSystemCommands) {
    HWND host = Keep(CreatePanel(nullptr, "host", 300, 300, 400, 200, kHostStyle, 0, false));
    HWND bar = Keep(CreatePanel(host, "bar", 0, -90, 300, 50, kBarStyle, 0, true));
    ShowPanel(bar, TestDlg);
    ShowPanel(host, TestDlg);
    ASSERT_TRUE(WaitShown(host));
    ASSERT_TRUE(WaitShown(bar));
    ClearLog();
    const std::string id = std::to_string(host->widget->winId());
    // The request comes from another process through the X server, so the layer learns of it by
    // events and the result has to be waited for.
    Shell("xdotool windowminimize " + id);
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(host); }));
    Pump(50);
    auto cmds = Messages(host, WM_SYSCOMMAND);
    // An assertion, because the first element is read next.
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds[0].wParam, SC_MINIMIZE);
    ASSERT_FALSE(Messages(host, WM_SIZE).empty());
    EXPECT_EQ(Messages(host, WM_SIZE)[0].wParam, SIZE_MINIMIZED);
    EXPECT_FALSE(IsWindowVisible(bar));

    ClearLog();
    Shell("xdotool windowactivate " + id);
    ASSERT_TRUE(PumpUntil([&] { return !IsIconic(host); }));
    Pump(50);
    cmds = Messages(host, WM_SYSCOMMAND);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds[0].wParam, SC_RESTORE);
    EXPECT_TRUE(IsWindowVisible(bar));
}

TEST_F(WindowsTest, TextsIdsEnablingAndWindowData) {
    HWND p = Keep(CreatePanel(nullptr, "DATA dialog", 10, 10, 200, 100, WS_CAPTION, 0, false));
    EXPECT_EQ(GetWindowText(p), "DATA dialog");
    // The title holds slashes, spaces and a letter outside ASCII, and must come back byte for byte
    // both from the layer and from Qt's UTF-8 conversion.
    EXPECT_TRUE(SetWindowText(p, "DATA dialog - /tmp/a b é.TXT"));
    EXPECT_EQ(GetWindowText(p), "DATA dialog - /tmp/a b é.TXT");
    EXPECT_EQ(p->widget->windowTitle().toStdString(), "DATA dialog - /tmp/a b é.TXT");

    HWND c = CreateCustomWindow(TestClass(), "cap", WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10, p, 3, nullptr);
    EXPECT_EQ(GetWindowText(c), "cap");
    ClearLog();
    SetWindowText(c, "new");
    EXPECT_EQ(Kinds(c), (std::vector<UINT>{WM_SETTEXT}));
    EXPECT_EQ(GetWindowText(c), "new");

    ClearLog();
    // The return value tells whether the window was disabled before the call, not whether the call
    // worked.
    EXPECT_FALSE(EnableWindow(c, false));  // was enabled
    EXPECT_FALSE(IsWindowEnabled(c));
    EXPECT_TRUE(EnableWindow(c, false));  // was disabled: no change, no message
    EXPECT_TRUE(EnableWindow(c, true));
    EXPECT_TRUE(IsWindowEnabled(c));
    const auto enables = Messages(c, WM_ENABLE);
    // Three calls but two messages: the repeated disable changes nothing. wParam is the new state,
    // 0 for the disable and 1 for the enable.
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, 0u);
    EXPECT_EQ(enables[1].wParam, 1u);

    int record = 5;
    // The layer hands back the same pointer and not a copy of the record, so the record must live
    // as long as the data is in use.
    SetWindowData(c, &record);
    EXPECT_EQ(GetWindowData(c), &record);
    EXPECT_EQ(GetWindowInstance(c), GetWindowInstance(p));
    EXPECT_NE(GetWindowInstance(c), nullptr);
}

TEST_F(SerialWindowManagerTest, TheWindowManagerRestoresAMinimisedHostHoweverItWasMinimised) {
    struct Case {
        const char* name;
        const char* minimise;  // "program", or an xdotool command on the host or the bar
        // Used on the host in each case, even where the bar's button started the minimising.
        const char* restore;   // an xdotool command on the host
    };
    const std::vector<Case> cases{
        {"minimised by the program, activated from the task bar", "program", "windowactivate"},
        {"minimised by the program, mapped again", "program", "windowmap"},
        {"minimised by the window manager, activated", "host windowminimize", "windowactivate"},
        {"the bar's minimise button takes the host along, activated", "bar windowminimize", "windowactivate"},
        {"the bar's minimise button takes the host along, mapped again", "bar windowminimize", "windowmap"},
    };
    for (const Case& c : cases) {
        HWND host = Keep(CreatePanel(nullptr, "host", 300, 300, 400, 200, kHostStyle, 0, false));
        HWND bar = Keep(CreatePanel(host, "bar", 0, -90, 300, 50, kBarStyle, 0, true));
        // A child of a CS_OWNDC class has an X window of its own, so the host is minimised and
        // restored here with a native surface inside it.
        HWND view = CreateCustomWindow(TestClass(CS_OWNDC), "view", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 400,
                                       200, host, 1, nullptr);
        ASSERT_TRUE(view) << c.name;
        // What the program's host and bar do with these commands.
        g_dlg = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::int32_t {
            if (m == WM_SYSCOMMAND && w == SC_MINIMIZE) ShowWindow(host, SW_MINIMIZE);
            if (h == host && m == WM_SYSCOMMAND && w == SC_RESTORE) ShowWindow(bar, SW_RESTORE);
            if (h == bar && m == WM_SIZE && w == SIZE_MINIMIZED) ShowWindow(host, SW_MINIMIZE);
            return 0;
        };
        ShowPanel(bar, TestDlg);
        ShowPanel(host, TestDlg);
        ASSERT_TRUE(WaitShown(host)) << c.name;
        ASSERT_TRUE(WaitShown(bar)) << c.name;
        Pump(100);
        const std::string hostId = std::to_string(host->widget->winId());
        const std::string barId = std::to_string(bar->widget->winId());
        // Copied into a string so that == below compares the text and not the pointers.
        const std::string how = c.minimise;
        if (how == "program")
            ShowWindow(host, SW_MINIMIZE);
        else if (how == "host windowminimize")
            Shell("xdotool windowminimize " + hostId);
        else
            Shell("xdotool windowminimize " + barId);
        // Both conditions are needed: the iconic state and the removal from the screen can come at
        // different times, and a restore sent between them would test something else.
        ASSERT_TRUE(PumpUntil([&] { return IsIconic(host) && !host->widget->windowHandle()->isExposed(); })) << c.name;
        // Depending on the case the bar is hidden along with its owner or minimised in its own
        // right, and either will do.
        EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(bar) || IsIconic(bar); })) << c.name;
        // Lets late messages of the minimising arrive before the log is emptied, or they would be
        // counted as part of the restore.
        Pump(200);

        ClearLog();
        Shell("xdotool " + std::string(c.restore) + " " + hostId);
        EXPECT_TRUE(PumpUntil([&] { return !IsIconic(host) && host->widget->windowHandle()->isExposed(); }))
            << c.name << ": iconic " << IsIconic(host) << ", exposed " << host->widget->windowHandle()->isExposed();
        Pump(100);
        std::vector<std::pair<UINT, WPARAM>> seen;
        for (const Logged& l : Messages(host))
            if (l.message == WM_SYSCOMMAND || l.message == WM_SIZE) seen.emplace_back(l.message, l.wParam);
        // The comparison is exact, so a second restore command or an extra size message fails as
        // much as a missing one. The command must come before the size.
        const std::vector<std::pair<UINT, WPARAM>> expected{{WM_SYSCOMMAND, SC_RESTORE}, {WM_SIZE, SIZE_RESTORED}};
        EXPECT_EQ(seen, expected) << c.name;
        EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(bar) && !IsIconic(bar); })) << c.name;
        // The callback refers to this round's host and bar, so it is dropped before the host is
        // destroyed and the variables go out of scope.
        g_dlg = nullptr;
        DestroyWindow(host);
        Pump(100);
    }
}

TEST_F(WindowsTest, NativeIdsAreTheXWindowsOfTopLevelWindowsAndSurfaces) {
    EXPECT_EQ(GetNativeWindowId(nullptr), 0u);
    HWND gone = CreatePanel(nullptr, "gone", 10, 10, 50, 50, WS_CAPTION, 0, false);
    DestroyWindow(gone);
    // A destroyed window gives 0 just as a null handle does, so callers can treat 0 as "no X
    // window".
    EXPECT_EQ(GetNativeWindowId(gone), 0u);

    HWND host = Keep(CreatePanel(nullptr, "native host", 200, 200, 400, 200, kHostStyle, 0, false));
    // Made without WS_BORDER, so the X window is expected to have the full 400x200 asked for here.
    HWND view =
        CreateCustomWindow(TestClass(CS_OWNDC), "view", WS_CHILD | WS_VISIBLE, 0, 0, 0, 400, 200, host, 1, nullptr);
    HWND plain = CreateCustomWindow(TestClass(), "plain", WS_CHILD | WS_VISIBLE, 0, 10, 10, 40, 40, host, 2, nullptr);
    ASSERT_TRUE(view && plain);
    EXPECT_EQ(GetNativeWindowId(host), 0u) << "not shown yet: no X window asked for";
    ShowPanel(host, TestDlg);
    ASSERT_TRUE(WaitShown(host));
    // The surface can get its X window later than the host becomes exposed, so its id is waited
    // for and not read at once.
    ASSERT_TRUE(PumpUntil([&] { return GetNativeWindowId(view) != 0; }));

    const std::uintptr_t hostId = GetNativeWindowId(host), viewId = GetNativeWindowId(view);
    EXPECT_NE(hostId, 0u);
    EXPECT_NE(viewId, hostId);
    EXPECT_EQ(GetNativeWindowId(plain), 0u) << "drawn inside its parent: no X window of its own";
    // As the X server knows them: the host by its title, the surface by its size.
    EXPECT_EQ(Shell("xdotool getwindowname " + std::to_string(hostId)), "native host\n");
    // xwininfo describes the window in text; the whole answer is printed if a size is not found in
    // it.
    const std::string info = Shell("xwininfo -id " + std::to_string(viewId));
    EXPECT_NE(info.find("Width: 400"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 200"), std::string::npos) << info;
}

TEST_F(WindowsTest, TitleBarButtonsFollowTheStyle) {
    HWND host = Keep(CreatePanel(nullptr, "host", 100, 400, 400, 100, kHostStyle, 0, false));
    HWND bar = Keep(CreatePanel(host, "bar", 0, -90, 300, 50, kBarStyle, 0, true));
    HWND tool = Keep(CreatePanel(host, "tool panel", 0, 110, 300, 50, WS_CAPTION, 0, true));
    for (HWND h : {host, bar, tool}) ShowPanel(h, TestDlg);
    for (HWND h : {host, bar, tool}) ASSERT_TRUE(WaitShown(h)) << GetWindowText(h);
    struct Case {
        HWND h;
        bool title;                      // a title bar
        bool close, minimize, maximize;  // its buttons, as functions the window manager offers
    };
    // The tool panel has a caption alone and so closes but does not minimise. The host has no
    // title bar yet offers both functions, which is why title and functions are separate columns.
    for (const Case& c : {Case{tool, true, true, false, false}, Case{bar, true, true, true, false},
                          Case{host, false, true, true, false}}) {
        std::string raw;
        const MotifHints m = ReadMotifHints(GetNativeWindowId(c.h), &raw);
        const std::string name = GetWindowText(c.h) + ": " + raw;
        ASSERT_TRUE(m.present) << name;
        // Without the flag nothing is restricted, and with kFuncAll the test takes each function
        // as offered. Flags 0x3 with functions 0x2c restrict them: 0x2c is move, minimise and
        // close, without maximise, as expected for the bar.
        const bool allFunctions = !(m.flags & kHasFunctions) || (m.functions & kFuncAll);
        auto offers = [&](unsigned long f) { return allFunctions || (m.functions & f) != 0; };
        if (c.title) {
            // If no decorations are stated the window manager picks its own, which is accepted as
            // having a title; if they are stated, the title bit must be set.
            EXPECT_TRUE(!(m.flags & kHasDecorations) || (m.decorations & kDecorTitle)) << name;
            // Every button stated: no maximise anywhere, and a close alone on
            // a panel with a caption alone.
            EXPECT_FALSE(allFunctions) << name;
            EXPECT_TRUE(offers(kFuncMove)) << name;
            EXPECT_EQ(offers(kFuncClose), c.close) << name;
            EXPECT_EQ(offers(kFuncMinimize), c.minimize) << name;
            EXPECT_EQ(offers(kFuncMaximize), c.maximize) << name;
            // The decoration bits mean something only if flagged, so they are compared with the
            // expected buttons just in that case.
            if (m.flags & kHasDecorations) {
                EXPECT_EQ((m.decorations & kDecorMinimize) != 0, c.minimize) << name;
                EXPECT_FALSE(m.decorations & kDecorMaximize) << name;
            }
        } else {
            // No title bar; the task bar can still minimise and close it.
            EXPECT_TRUE(m.flags & kHasDecorations) << name;
            EXPECT_FALSE(m.decorations & kDecorTitle) << name;
            EXPECT_TRUE(offers(kFuncClose)) << name;
            EXPECT_TRUE(offers(kFuncMinimize)) << name;
        }
    }
}

TEST_F(SerialWindowManagerTest, AltF4IsACloseCommandForEveryPanel) {
    HWND host = Keep(CreatePanel(nullptr, "host", 100, 400, 400, 100, kHostStyle, 0, false));
    HWND bar = Keep(CreatePanel(host, "bar", 0, -90, 300, 50, kBarStyle, 0, true));
    HWND tool = Keep(CreatePanel(host, "tool panel", 0, 110, 300, 50, WS_CAPTION, 0, true));
    // Handled: the panels stay, so each can be asked in turn.
    g_dlg = [](HWND, UINT m, WPARAM, LPARAM) -> std::int32_t { return m == WM_SYSCOMMAND ? 1 : 0; };
    for (HWND h : {host, bar, tool}) ShowPanel(h, TestDlg);
    for (HWND h : {host, bar, tool}) ASSERT_TRUE(WaitShown(h)) << GetWindowText(h);
    Pump(200);
    for (HWND h : {tool, bar, host}) {
        ClearLog();
        // The window manager closes the active window: wait for it to be this one.
        ASSERT_TRUE(ActivateByWindowManager(h)) << GetWindowText(h) << " never became the active window";
        // The key press is sent without naming a window and goes to whichever has the focus, so
        // without the wait above another panel could receive the command.
        Shell("xdotool key alt+F4");
        EXPECT_TRUE(PumpUntil([&] { return !Messages(h, WM_SYSCOMMAND).empty(); }, 10000)) << GetWindowText(h);
        const auto cmds = Messages(h, WM_SYSCOMMAND);
        // Exactly one command per key press; the log was emptied at the start of the round, so
        // earlier panels do not count.
        ASSERT_EQ(cmds.size(), 1u) << GetWindowText(h);
        EXPECT_EQ(cmds[0].wParam, SC_CLOSE) << GetWindowText(h);
        EXPECT_TRUE(IsWindow(h));
    }
}
