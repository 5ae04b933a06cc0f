// Test support for the shell: the program started and ended in-process, the
// GL release calls counted at the window layer (the test program is linked
// with those functions wrapped), and the shared support (tests/program)
// under this folder's names.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/program/support.h"

namespace st {

// Calls that reached the window layer's GL functions.
struct GLCalls {
    int deleteContext = 0;    // DeleteRenderingContext with a context
    int releaseDC = 0;        // ReleaseDC with a device context
    int makeNoneCurrent = 0;  // MakeCurrent(dc, 0) with a device context
    int quitPosted = 0;       // PostQuitMessage
    std::vector<HGLRC> deleted;
};
extern GLCalls g_gl;

// Calls of the panels' live-value operations, in order, each with what the
// first trail slot of body 1 and the look-at x were at that moment.
struct PanelCall {
    const char* name;
    double trailHead;
    double lookAtX;
};
extern std::vector<PanelCall> g_panelCalls;

// Records every box and dialog; boxes are answered OK, dialogs cancelled.
using Boxes = prog::Script;
using prog::g_instance;
using prog::MovePointer;
using prog::Pump;
using prog::PumpUntil;
using prog::RunLoopWithin;
using prog::WaitSettled;
using prog::XDo;

// Runs the real start-up with boxes answered by `boxes`; the program is
// ended (if still running) and its loop drained at the end of the test.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // StartUp, with the windows settled on screen when it succeeds.
    bool Start();
    Boxes boxes;
};

// Tests that drive the program with real X input (pointer, keys, the window
// manager); they run alone, so no other test's window is in the way.
class RealInputTest : public ProgramTest {};

// xdotool on one of this process's top-level windows, by its exact title
// ("%1" in the command stands for it); the window is looked up while it is
// on screen and remembered for the rest of the program's run.
bool XDoOn(const std::string& title, const std::string& command);
inline bool XDoOnHost(const std::string& command) { return XDoOn("ZORVANT", command); }

}  // namespace st
