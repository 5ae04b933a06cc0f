/*
 * Drives the panels through real pointer and keyboard input, and starts and ends the program
 * around each test. The input helpers pump messages after each step so the program can react
 * before the next one, and a failed command skips the commands after it.
 */
#include "tests/panels/tool_panel_support.h"

#include "shell/control_bar.h"
#include "simulation/simulation.h"
#include "view/scene_calls.h"

namespace pt {

bool ClickOn(HWND control) {
    RECT r;
    if (!GetWindowRect(control, &r)) return false;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // Arrive in two moves, so the control sees the pointer enter.
    bool ok = XDo("mousemove " + std::to_string(x - 2) + " " + std::to_string(y));
    Pump(50);
    ok = ok && XDo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    Pump(150);
    return ok;
}

bool TypeInto(HWND field, const std::string& text) {
    if (!ClickOn(field)) return false;
    bool ok = XDo("key --clearmodifiers ctrl+a BackSpace");
    Pump(50);
    ok = ok && XDo("type --delay 20 '" + text + "'");
    Pump(150);
    return ok;
}

std::string StartRun() { return StartSimulation(); }

void PanelsTest::SetUp() { ASSERT_TRUE(prog::StartProgram(modals)); }

void PanelsTest::TearDown() {
    // Takes out any recorder a test put in place of the scene calls, before the program is ended.
    SetSceneCalls(nullptr);
    prog::EndProgramAndDrain();
}

}  // namespace pt
