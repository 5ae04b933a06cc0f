#include "tests/panels/tool_panel_support.h"

#include <chrono>
#include <cstdlib>

#include "shell/control_bar.h"
#include "shell/globals.h"
#include "shell/skin.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "view/scene.h"
#include "view/scene_calls.h"

namespace pt {

HINSTANCE g_instance = nullptr;

int Modals::AnswerBox(const ModalRecord& record) {
    if (onBox) onBox(record);
    records.push_back(record);
    return IDOK;
}

bool Modals::AnswerDialog(const ModalRecord& record, std::string& path) {
    records.push_back(record);
    if (answers.empty()) return false;
    path = answers.front();
    answers.pop_front();
    return !path.empty();
}

void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) PumpMessages(1);
}

bool PumpUntil(const std::function<bool()>& condition, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        PumpMessages(1);
    }
    return true;
}

void Press(HWND panel, int id) {
    HWND button = GetDlgItem(panel, id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    SendMessage(button, WM_KEYDOWN, VK_RETURN, 0);
}

void Type(HWND panel, int id, const std::string& text) {
    HWND field = GetDlgItem(panel, id);
    ASSERT_NE(field, nullptr) << "no control " << id;
    SetWindowText(field, text);
}

std::string TextOf(HWND panel, int id) { return GetWindowText(GetDlgItem(panel, id)); }

bool XDo(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool WaitSettled(HWND top) {
    if (!PumpUntil([&] { return IsWindowVisible(top); })) return false;
    RECT last{};
    GetWindowRect(top, &last);
    auto stableSince = std::chrono::steady_clock::now();
    return PumpUntil([&] {
        RECT now{};
        GetWindowRect(top, &now);
        const auto t = std::chrono::steady_clock::now();
        if (now.left != last.left || now.top != last.top || now.right != last.right ||
            now.bottom != last.bottom) {
            last = now;
            stableSince = t;
        }
        return t - stableSince > std::chrono::milliseconds(300);
    });
}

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

bool StopRun() {
    Sim.StopFlag = 1;
    return PumpUntil([] { return !SimulationRunning(); });
}

void PanelsTest::SetUp() {
    SetModalResponder(&modals);
    // Values no start-up gives again: the view flags and the camera's
    // distance start at 0 once per process.
    HideAxes = HideLines = HideTrails = HideSpheres = 0;
    ViewerDistance = 0;
    {
        SimulationAccess access;
        Sim.ElapsedTime = 0;
        Sim.dt = 0;
    }
    ASSERT_TRUE(StartUp(g_instance));
}

void PanelsTest::TearDown() {
    if (SimulationRunning()) StopRun();
    SetSceneCalls(nullptr);
    if (IsWindow(hMainBar) || IsWindow(hRenderHost)) EndProgram();
    // Take the quit message, so that the next test starts from nothing.
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessage(&msg, PM_REMOVE); ++i)
        if (msg.message != WM_QUIT) DispatchMessage(&msg);
    SetModalResponder(nullptr);
}

}  // namespace pt

namespace {
class LayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "panels_tool_tests";
        static char* argv[] = {name, nullptr};
        pt::g_instance = InitPlatform(argc, argv);
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment);
    return RUN_ALL_TESTS();
}
