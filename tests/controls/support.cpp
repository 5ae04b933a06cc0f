/*
 * Runs the window that the control tests work on: it shows a panel, logs the messages that reach
 * it, and drives the X pointer and keys through xdotool. SetUp publishes the fixture in
 * ButtonTest::current and then shows the panel; from there PanelProc finds the fixture, fills its
 * log and calls its command hook, and ToPanel and Clicks read that log back. Queued messages are
 * handled only while something pumps them, so waiting here means dispatching in a loop until a
 * time or a condition is reached. With a single current pointer, only one fixture can be live at a
 * time.
 */
#include "tests/controls/support.h"

#include "tests/common/command.h"
#include "tests/common/pointer.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include "controls/testing.h"
#include "platform/testing.h"

namespace bt {

namespace {

constexpr int kPanelX = 300, kPanelY = 200, kPanelW = 420, kPanelH = 220;
// Also the key by which PanelWidget finds the window, so no other visible top-level window may
// carry this title.
constexpr const char* kPanelCaption = "button tests";

// A plain function with no context argument, so it reaches the test through current, and answers 0
// when no test is running. The range check needs the RRBN_ codes from RRBN_RAISED to RRBN_FLAT to
// be consecutive.
std::int32_t PanelProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonTest* t = ButtonTest::current;
    if (!t) return 0;
    if (message == WM_COMMAND || (message >= RRBN_RAISED && message <= RRBN_FLAT) || message == WM_NOTIFY)
        t->log.push_back({message, wParam, lParam});
    // Runs after the message is logged, so a hook that reads the log finds its own command there.
    if (message == WM_COMMAND && t->onCommand) t->onCommand(wParam, lParam);
    return message == WM_NOTIFY ? 0x5151 : 0;  // an answer the button must hand back
}

QWidget* PanelWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String(kPanelCaption)) return w;
    return nullptr;
}

}  // namespace

ButtonTest* ButtonTest::current = nullptr;

// Takes the whole time even when the queue is empty, and Pump(0) dispatches nothing.
void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MSG m;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The condition is tested before the deadline, so one that already holds succeeds at once, and one
// that comes true during the last sleep still counts.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MSG m;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool Xdo(const std::string& args) { return zt::Xdotool(args); }

// Stored row by row: in a window 40 wide, pixel (3, 2) is at index 2 * 40 + 3 = 83. A client
// rectangle starts at 0, 0, so right and bottom are its width and height.
Pixels Grab(HWND hwnd) {
    Pixels p;
    RECT r;
    GetClientRect(hwnd, &r);
    p.width = r.right;
    p.height = r.bottom;
    p.at.reserve(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.at.push_back(ReadWindowPixel(hwnd, x, y));
    return p;
}

// Prints red first, although red is the low byte of a COLORREF: 0x030201 gives "(1, 2, 3)".
std::string Hex(COLORREF c) {
    char b[32];
    std::snprintf(b, sizeof b, "(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return b;
}

std::string ImageFile(const std::string& name) { return std::string(ZV_CONTROLS_TEST_IMAGES) + "/" + name + ".png"; }

void ButtonTest::SetUp() {
    // Set before the panel exists, because PanelProc drops every message while this is null.
    current = this;
    panel = CreatePanel(nullptr, kPanelCaption, kPanelX, kPanelY, kPanelW, kPanelH, WS_CAPTION | WS_SYSMENU, 0, false);
    ASSERT_NE(panel, nullptr);
    ShowPanel(panel, PanelProc);
    ASSERT_TRUE(PumpUntil([] {
        QWidget* w = PanelWidget();
        return w && w->windowHandle() && w->windowHandle()->isExposed();
    })) << "waited 10 s for the test panel to be shown";
    if (QWidget* w = PanelWidget()) w->activateWindow();
    // Unlike the wait above, this result is not checked: a panel that never becomes active does
    // not fail the test.
    PumpUntil([] {
        QWidget* w = PanelWidget();
        return w && w->isActiveWindow();
    });
    PointAway();
    Pump(20);
    // Last, so the test starts without the messages that showing the panel and moving the pointer
    // caused.
    log.clear();
}

void ButtonTest::TearDown() {
    // Let go of anything a failed test left pressed.
    Xdo("mouseup 1");
    Xdo("keyup space keyup Return");
    // The panel may be gone already, or may never have been made if SetUp failed.
    if (IsWindow(panel)) DestroyWindow(panel);
    Pump(10);
    // Cleared after the pump, so messages sent during the destruction still find the fixture.
    current = nullptr;
}

HWND ButtonTest::Make(int id, const char* caption, int x, int y, int w, int h) {
    HWND b = CreateSkinnedButton(panel, id, caption, x, y, w, h, WS_CHILD | WS_VISIBLE, 0, 1);
    // Does not end the test: the caller still gets the null and has to cope with it.
    EXPECT_NE(b, nullptr);
    Pump(5);
    return b;
}

std::vector<Sent> ButtonTest::ToPanel(UINT message) const {
    std::vector<Sent> out;
    for (const Sent& s : log)
        if (!message || s.message == message) out.push_back(s);
    return out;
}

// Matches the code, the id and the handle, so two buttons sharing an id are counted apart. The id
// travels in 16 bits; one above 65535 would never match.
int ButtonTest::Clicks(HWND button) const {
    int n = 0;
    for (const Sent& s : log)
        if (s.message == WM_COMMAND && HIWORD(s.wParam) == BN_CLICKED &&
            int(LOWORD(s.wParam)) == GetDlgCtrlID(button) && s.lParam == LPARAM(button))
            ++n;
    return n;
}

void ButtonTest::ClearLog() { log.clear(); }

namespace {
// Moves the pointer of the X server and waits until the layer sees it there
// (xdotool's own wait never ends when the pointer is already in place).
bool MovePointer(int x, int y) {
    MSG m;
    return zt::MovePointer(x, y, zt::LayerPointer, [&] {
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
    });
}
}  // namespace

// x and y count from the window's client area. A failed move ends only this helper, not the
// calling test.
void ButtonTest::PointAt(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    ASSERT_TRUE(MovePointer(p.x, p.y));
    Pump(15);  // the motion events
}

void ButtonTest::PointAway() {
    // Over the panel first: Qt drops a move to the place it last saw the
    // pointer at, so the next PointAt must find it somewhere else.
    POINT p{kPanelW - 3, kPanelH - 3};
    ClientToScreen(panel, &p);
    MovePointer(p.x, p.y);
    Pump(15);
    // Screen coordinates, well to the left of the panel, which is placed at x = 300.
    MovePointer(5, 1000);
    Pump(15);
}

// A window without a record reads as Normal, so waiting for Normal also succeeds on a button that
// is gone.
ButtonState ButtonTest::State(HWND button) const {
    const SkinnedButton* r = SkinnedButtonRecord(button);
    return r ? r->state : ButtonState::Normal;
}

bool ButtonTest::WaitState(HWND button, ButtonState state, int milliseconds) {
    return PumpUntil([&] { return State(button) == state; }, milliseconds);
}

}  // namespace bt
