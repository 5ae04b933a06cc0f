// Test support for the window layer: a logging window class and panel
// callback whose behaviour each test sets, and loops that pump messages.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace pt {

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message to a window of a test class or to a test panel, in order.
extern std::vector<Logged> g_log;
// What the test class's procedure does after logging (default: DefWindowProc).
extern std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_proc;
// What the test panels' callback returns after logging (default: 0).
extern std::function<std::int32_t(HWND, UINT, WPARAM, LPARAM)> g_dlg;

LRESULT TestProc(HWND, UINT, WPARAM, LPARAM);
std::int32_t TestDlg(HWND, UINT, WPARAM, LPARAM);

// Registers (once) a class with TestProc and the given class style.
const char* TestClass(UINT classStyle = 0);

// Messages of the log for one window (or all when 0), optionally one kind.
std::vector<Logged> Messages(HWND hwnd, UINT message = 0);
std::vector<UINT> Kinds(HWND hwnd, bool skipNoise = true);
void ClearLog();

// Dispatches everything that comes for the given time.
void Pump(int milliseconds);
// Pumps until the condition holds or the time is up; returns the condition.
// The default bound allows for a busy machine: window manager and X server
// round trips can then take seconds.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);
// Waits until the top-level window is mapped and framed by the window manager.
bool WaitShown(HWND topLevel);
// Moves the X pointer to screen point (x, y) and waits, without pumping,
// until the server has it there (xdotool's own --sync never returns when the
// pointer is already at the place). False when it did not get there.
bool MovePointerTo(int x, int y);
// Asks the window manager to activate the top-level window and pumps until
// it is the active one for the window manager and for the layer (the window
// manager may ask the window to take the focus itself, so the wait must
// pump). False when it did not become active within 10 s.
bool ActivateByWindowManager(HWND topLevel);

// Resets the hooks and destroys windows a test left behind.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Windows created through these are destroyed at the end of the test.
    HWND Keep(HWND h) {
        made_.push_back(h);
        return h;
    }

private:
    std::vector<HWND> made_;
};

}  // namespace pt
