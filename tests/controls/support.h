// Test support for the skinned button: a shown panel as the parent that logs
// what the buttons send it, message pumps, real X input through xdotool and
// pixel readback.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/skinned_button.h"
#include "platform/platform.h"

namespace bt {

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Dispatches everything that comes for the given time.
void Pump(int milliseconds);
// Pumps until the condition holds or the time is up; returns the condition.
// The default bound allows for a busy machine: window manager and X server
// round trips can then take seconds.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);

// Runs xdotool with the arguments; false when it failed.
bool Xdo(const std::string& args);

// The pixels a window shows, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> at;
    COLORREF operator()(int x, int y) const { return at[std::size_t(y) * width + x]; }
};
Pixels Grab(HWND hwnd);

std::string Hex(COLORREF c);

// Path of a test image file (BTN_*.png) in the source tree.
std::string ImageFile(const std::string& name);

// A visible, active panel at a fixed place; the buttons of a test go on it.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND Make(int id, const char* caption, int x, int y, int w, int h);
    // Messages of one kind that reached the panel (all kinds for 0).
    std::vector<Sent> ToPanel(UINT message = 0) const;
    int Clicks(HWND button) const;  // WM_COMMAND BN_CLICKED from this button
    void ClearLog();

    // Real pointer: to a client point of a window, or well away from the panel.
    void PointAt(HWND hwnd, int x, int y);
    void PointAway();

    ButtonState State(HWND button) const;
    // Waits for the button's state (pumping).
    bool WaitState(HWND button, ButtonState state, int milliseconds = 2000);

    HWND panel = nullptr;

public:
    // The panel's callback reaches the running test through these.
    static ButtonTest* current;
    std::vector<Sent> log;
    // What the panel does on WM_COMMAND after logging it.
    std::function<void(WPARAM, LPARAM)> onCommand;
};

}  // namespace bt
