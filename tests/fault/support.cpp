#include "tests/fault/support.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "panels/data_panel.h"
#include "shell/control_bar.h"
#include "shell/globals.h"
#include "shell/skin.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "view/scene.h"

namespace ft {

HINSTANCE g_instance = nullptr;

int Script::AnswerBox(const ModalRecord& record) {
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

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(folder), ignored))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool CapGet(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool CapSet(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // pid 0: this thread
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

WithoutOverride::WithoutOverride() {
    __user_cap_data_struct data[2] = {};
    if (!CapGet(data)) return;
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    if ((data[0].effective & kOverrides) == 0) {
        ok_ = true;  // nothing to drop: an ordinary user already
        return;
    }
    data[0].effective &= ~kOverrides;
    if (!CapSet(data)) return;
    dropped_ = true;
    ok_ = true;
}

WithoutOverride::~WithoutOverride() {
    if (!dropped_) return;
    __user_cap_data_struct data[2] = {};
    if (!CapGet(data)) return;
    data[0].effective = saved_[0];
    data[1].effective = saved_[1];
    CapSet(data);
}

void ProgramTest::SetUp() {
    // Blanks and letters beyond ASCII in the folder's name, as users have them.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvant fault é XXXXXX").string();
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

void ProgramTest::TearDown() {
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
    std::filesystem::permissions(std::filesystem::path(folder), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(folder), ignored))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
}

}  // namespace ft

namespace {
class LayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "fault_tests";
        static char* argv[] = {name, nullptr};
        ft::g_instance = InitPlatform(argc, argv);
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment);
    return RUN_ALL_TESTS();
}
