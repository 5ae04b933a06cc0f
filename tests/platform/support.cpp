/*
 * Records the messages that test windows and panels receive, lets each test script the answers,
 * and runs the loop that delivers what is queued. TestProc and TestDlg append to one shared log
 * before consulting their hooks, and Messages and Kinds read that log back through filters. Queued
 * messages and the window manager's replies are taken in while Pump or PumpUntil runs, so a test
 * acts, pumps, then looks. The log and hooks are globals that outlive a test, so PlatformTest
 * resets them on both sides of it.
 */
#include "tests/platform/support.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <map>
#include <thread>

#include "platform/qt/internal.h"
#include "platform/testing.h"
#include "tests/common/command.h"
#include "tests/common/pointer.h"

namespace pt {

std::vector<Logged> g_log;
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_proc;
std::function<std::int32_t(HWND, UINT, WPARAM, LPARAM)> g_dlg;

LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Logged before the hook runs, so messages the hook itself sends stand after the one that
    // caused them.
    g_log.push_back({h, m, w, l});
    if (g_proc) return g_proc(h, m, w, l);
    return DefWindowProc(h, m, w, l);
}

std::int32_t TestDlg(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_log.push_back({h, m, w, l});
    if (g_dlg) return g_dlg(h, m, w, l);
    return 0;
}

const char* TestClass(UINT classStyle) {
    static std::map<UINT, std::string> names;
    auto it = names.find(classStyle);
    if (it != names.end()) return it->second.c_str();
    std::string name = "TestClass" + std::to_string(classStyle);
    RegisterWindowClass(name.c_str(), TestProc, classStyle, nullptr);
    // The pointer stays good for the whole process: the map is static and its nodes do not move
    // when other styles are added. Style 8, for example, gives "TestClass8".
    return names.emplace(classStyle, name).first->second.c_str();
}

std::vector<Logged> Messages(HWND hwnd, UINT message) {
    std::vector<Logged> out;
    for (const Logged& l : g_log)
        if ((!hwnd || l.hwnd == hwnd) && (!message || l.message == message)) out.push_back(l);
    return out;
}

std::vector<UINT> Kinds(HWND hwnd, bool skipNoise) {
    std::vector<UINT> out;
    for (const Logged& l : g_log) {
        if (hwnd && l.hwnd != hwnd) continue;
        // These come when the display, pointer or focus changes, so their number and place would
        // make an exact comparison of sequences unsteady.
        if (skipNoise && (l.message == WM_PAINT || l.message == WM_ERASEBKGND || l.message == WM_SETFOCUS ||
                          l.message == WM_KILLFOCUS || l.message == WM_MOUSEMOVE || l.message == WM_SYSCOLORCHANGE))
            continue;
        out.push_back(l.message);
    }
    return out;
}

void ClearLog() { g_log.clear(); }

void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MSG m;
    // The full time is spent even when nothing arrives, which lets a test show that a message did
    // not come.
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool PumpUntil(const std::function<bool()>& condition, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MSG m;
    // The condition is tested before the clock, so one that already holds returns true without
    // dispatching anything, even with a time of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool WaitShown(HWND top) {
    // The whole mask is compared, so a style holding only some of WS_CAPTION's bits does not wait
    // for a frame.
    const bool decorated = (top->style & WS_CAPTION) == WS_CAPTION;
    // Looked up afresh at each check, because pumping can create the native window or destroy the
    // whole one.
    const auto window = [&]() -> QWindow* {
        return IsWindow(top) && top->widget ? top->widget->windowHandle() : nullptr;
    };
    // A window manager just started on a busy machine can take its time.
    if (PumpUntil(
            [&] {
                QWindow* w = window();
                return w && w->isExposed() && (!decorated || !w->frameMargins().isNull());
            },
            10000))
        return true;
    QWindow* w = window();
    // The failure is not fatal, so callers must still check the result. Asking xprop tells a
    // window manager that is absent from one that is slow.
    ADD_FAILURE() << "waited 10 s for \"" << GetWindowText(top) << "\" to be shown" << (decorated ? " and framed" : "")
                  << ": " << (w && w->isExposed() ? "exposed" : "not exposed")
                  << (decorated ? (w && !w->frameMargins().isNull() ? ", framed" : ", no frame") : "")
                  << "; window manager: "
                  << (zt::CommandOutput("xprop -root _NET_SUPPORTING_WM_CHECK 2>&1", 5000).find("window id") !=
                              std::string::npos
                          ? "announced"
                          : "none announced");
    return false;
}

bool MovePointerTo(int x, int y) { return zt::MovePointer(x, y, zt::LayerPointer); }

bool ActivateByWindowManager(HWND top) {
    if (!IsWindow(top) || !top->widget) return false;
    const unsigned long id = top->widget->winId();
    if (!zt::Xdotool("windowactivate " + std::to_string(id))) return false;
    // Both the window manager (whose keys act on its active window) and the
    // layer must have it so.
    return PumpUntil([&] { return top->widget->isActiveWindow() && zt::WindowManagerActiveWindow() == id; }, 10000);
}

void PlatformTest::SetUp() {
    // Keys a test pressed and never let go of must not count as held in the next.
    zv::ForgetHeldKeys();
    g_proc = nullptr;
    g_dlg = nullptr;
    ClearLog();
    SetModalResponder(nullptr);
    ForceGLFailureForTest(0);
}

void PlatformTest::TearDown() {
    // The hooks go first: they may hold references to the test body's locals, which are gone by
    // now, and destroying windows sends messages.
    g_proc = nullptr;
    g_dlg = nullptr;
    // Newest first, so a window made on top of an earlier one goes before it. Those the test
    // destroyed itself are skipped.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (IsWindow(*it)) DestroyWindow(*it);
    // Takes in what the destruction left queued, so that it does not land in the next test's log.
    Pump(10);
    ClearLog();
    SetModalResponder(nullptr);
    ForceGLFailureForTest(0);
}

}  // namespace pt
