/*
 * Counts and records selected calls the program makes by standing in for them at link time, and
 * starts, ends and drives the program for each test. Each wrapper writes to the shared g_gl or
 * g_panelCalls, then forwards its arguments to the real function, so behaviour is unchanged. SetUp
 * empties both records, Start brings the windows up, and TearDown ends the program. XDoOn sends
 * xdotool commands to a window found by its title.
 */
#include "tests/shell/support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include <unistd.h>

#include "platform/testing.h"
#include "shell/control_bar.h"
#include "shell/startup.h"
#include "tests/common/command.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace st {

GLCalls g_gl;
std::vector<PanelCall> g_panelCalls;

}  // namespace st

// The layer's GL release functions, wrapped at link time (-Wl,--wrap) so that
// every call the program makes is counted before it goes on.
extern "C" {
// The names carry the mangled C++ signatures, so a changed parameter type needs a new name here
// and in the link options.
bool __real__Z22DeleteRenderingContextP17PlatformGLContext(HGLRC);
int __real__Z9ReleaseDCP14PlatformWindowP10PlatformDC(HWND, HDC);
bool __real__Z11MakeCurrentP10PlatformDCP17PlatformGLContext(HDC, HGLRC);
void __real__Z15PostQuitMessagei(int);

bool __wrap__Z22DeleteRenderingContextP17PlatformGLContext(HGLRC context) {
    if (context) {
        ++st::g_gl.deleteContext;
        st::g_gl.deleted.push_back(context);
    }
    return __real__Z22DeleteRenderingContextP17PlatformGLContext(context);
}
int __wrap__Z9ReleaseDCP14PlatformWindowP10PlatformDC(HWND hwnd, HDC dc) {
    if (dc) ++st::g_gl.releaseDC;
    return __real__Z9ReleaseDCP14PlatformWindowP10PlatformDC(hwnd, dc);
}
bool __wrap__Z11MakeCurrentP10PlatformDCP17PlatformGLContext(HDC dc, HGLRC context) {
    // Only letting go of a context counts; binding one, or passing no device context, just goes
    // through.
    if (dc && !context) ++st::g_gl.makeNoneCurrent;
    return __real__Z11MakeCurrentP10PlatformDCP17PlatformGLContext(dc, context);
}
// The panels' operations that the frame tick calls.
void __real__Z17UpdateTimeDisplayv();
void __real__Z14ShowDataBodiesv();
void __wrap__Z17UpdateTimeDisplayv() {
    // Recorded before the real call, so the values are those the panel is about to work from.
    st::g_panelCalls.push_back({"UpdateTimeDisplay", View.Trails.TrailX1.At(0), View.Camera.LookAtX});
    __real__Z17UpdateTimeDisplayv();
}
void __wrap__Z14ShowDataBodiesv() {
    st::g_panelCalls.push_back({"ShowDataBodies", View.Trails.TrailX1.At(0), View.Camera.LookAtX});
    __real__Z14ShowDataBodiesv();
}

void __wrap__Z15PostQuitMessagei(int code) {
    ++st::g_gl.quitPosted;
    __real__Z15PostQuitMessagei(code);
}
}

namespace st {

void ProgramTest::SetUp() {
    g_gl = GLCalls{};
    g_panelCalls.clear();
    ForceGLFailureForTest(0);
    SetModalResponder(&boxes);
}

bool ProgramTest::Start() {
    prog::ResetProcessState();
    if (!StartUp(g_instance)) return false;
    for (HWND w : {Ui.Windows.hRenderHost, Ui.Windows.hMainBar, Ui.Windows.hDataDlg})
        if (!WaitSettled(w)) return false;
    return true;
}

void ProgramTest::TearDown() {
    prog::EndProgramAndDrain();
    ForceGLFailureForTest(0);
}

bool XDoOn(const std::string& title, const std::string& command) {
    // Qt's hidden group leader is called "zorvant", and names match without
    // regard to case: only a mapped window counts.
    static std::map<std::string, std::string> ids;
    static HWND idsOf = nullptr;
    // Ids belong to one run's windows, so a new host handle discards them all.
    if (idsOf != Ui.Windows.hRenderHost) ids.clear();
    idsOf = Ui.Windows.hRenderHost;
    std::string& id = ids[title];
    if (id.empty()) {
        const std::string find = "xdotool search --all --onlyvisible --pid " + std::to_string(getpid()) + " --name '^" +
                                 title + "$' 2>/dev/null";
        // strtoull stops at the first newline: "4194311\n4194320" gives 4194311, and no output
        // gives 0.
        id = std::to_string(std::strtoull(zt::CommandOutput(find).c_str(), nullptr, 10));
        if (id.empty() || id == "0") {
            // Left empty, the entry makes the next call search again.
            id.clear();
            return false;
        }
    }
    std::string c = command;
    // Ends because the id is all digits and cannot bring in another "%1".
    for (std::size_t at; (at = c.find("%1")) != std::string::npos;) c.replace(at, 2, id);
    return XDo(c);
}

}  // namespace st
