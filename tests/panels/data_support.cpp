#include "tests/panels/data_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "panels/data_panel.h"
#include "shell/control_bar.h"
#include "shell/globals.h"
#include "shell/skin.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "view/scene.h"

namespace dp {

HINSTANCE g_instance = nullptr;

int Script::AnswerBox(const ModalRecord& record) {
    if (onBox) onBox(record);
    records.push_back(record);
    if (boxAnswers.empty()) return IDOK;
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

bool Script::AnswerDialog(const ModalRecord& record, std::string& path) {
    records.push_back(record);
    if (paths.empty()) return false;
    path = paths.front();
    paths.pop_front();
    return !path.empty();
}

std::vector<std::string> Script::BoxTexts() const {
    std::vector<std::string> texts;
    for (const ModalRecord& r : records)
        if (r.kind == ModalRecord::Box) texts.push_back(r.text);
    return texts;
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

std::string ReadFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << bytes;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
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
        if (now.left != last.left || now.top != last.top || now.right != last.right || now.bottom != last.bottom) {
            last = now;
            stableSince = t;
        }
        return t - stableSince > std::chrono::milliseconds(300);
    });
}

bool XDo(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool WaitForWindowTitled(const std::string& title, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        if (XDo("search --onlyvisible --name '^" + title + "$'")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

void DataTest::SetUp() {
    // A folder name as users write them: blanks and letters beyond ASCII.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvant données ω XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;

    SetModalResponder(&script);
    // Values no start-up gives again: they start empty or 0 once per process.
    ProjectFileName.clear();
    HideAxes = HideLines = HideTrails = HideSpheres = 0;
    ViewerDistance = 0;
    {
        SimulationAccess access;
        Sim.ElapsedTime = 0;
        Sim.dt = 0;
    }
    ASSERT_TRUE(StartUp(g_instance));
    // Start-up's own boxes (none are expected) are not the test's.
    script.records.clear();
}

void DataTest::TearDown() {
    if (SimulationRunning()) {
        Sim.StopFlag = 1;
        PumpUntil([] { return !SimulationRunning(); });
    }
    if (IsWindow(hMainBar) || IsWindow(hRenderHost)) EndProgram();
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessage(&msg, PM_REMOVE); ++i)
        if (msg.message != WM_QUIT) DispatchMessage(&msg);
    SetModalResponder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
}

}  // namespace dp

namespace {
class LayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "panels_data_tests";
        static char* argv[] = {name, nullptr};
        dp::g_instance = InitPlatform(argc, argv);
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment);
    return RUN_ALL_TESTS();
}
