/*
 * Starts and ends the real program inside a test process and drives it in between. A Script
 * answers the modals from queues and keeps a record of them, so a test fills the queues first and
 * looks at the records afterwards. Waiting is done by pumping messages on the test's own thread,
 * except in WaitForWindowTitled, which only sleeps between searches. StartProgram and
 * EndProgramAndDrain belong around each test: the first installs the responder that the second
 * takes away again.
 */
#include "tests/program/support.h"

#include "panels/recent_folders.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "panels/data_panel.h"
#include "platform/testing.h"
#include "shell/control_bar.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "simulation/testing.h"
#include "tests/common/command.h"
#include "tests/common/pointer.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/scene.h"

namespace prog {

HINSTANCE g_instance = nullptr;

int Script::AnswerBox(const ModalRecord& record) {
    if (onBox) onBox(record);
    records.push_back(record);
    if (boxAnswers.empty()) return IDOK;
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

// A queued "" is used up like any other entry. With paths {"", "a"} the first dialog cancels and
// the second gets "a". When the queue is empty, path keeps what the caller had in it.
bool Script::AnswerDialog(const ModalRecord& record, std::string& path) {
    records.push_back(record);
    if (paths.empty()) return false;
    path = paths.front();
    paths.pop_front();
    return !path.empty();
}

int Script::AnswerMenu(const ModalRecord& record) {
    records.push_back(record);
    if (menuAnswers.empty()) return 0;
    const int answer = menuAnswers.front();
    menuAnswers.pop_front();
    return answer;
}

// The records hold boxes, dialogs and menus mixed in the order they came, hence the filter. During
// onBox the current box is not yet among them.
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
    // The condition is tested before the clock, so one that already holds gives true without any
    // pumping, even with 0 milliseconds, and one that comes true in the last round still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        PumpMessages(1);
    }
    return true;
}

bool WaitSettled(HWND top) {
    if (!PumpUntil([&] { return IsWindowVisible(top); })) return false;
    RECT last{};
    GetWindowRect(top, &last);
    auto stableSince = std::chrono::steady_clock::now();
    // Each change of the rectangle restarts the 300 ms. This wait has its own default limit,
    // separate from the one for becoming visible, so the two together can take about 20 seconds.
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

void Press(HWND panel, int id) {
    HWND button = GetDlgItem(panel, id);
    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_NE(button, nullptr) << "no control " << id;
    SendMessage(button, WM_KEYDOWN, VK_RETURN, 0);
}

void Type(HWND panel, int id, const std::string& text) {
    HWND field = GetDlgItem(panel, id);
    ASSERT_NE(field, nullptr) << "no control " << id;
    SetWindowText(field, text);
}

std::string TextOf(HWND panel, int id) { return GetWindowText(GetDlgItem(panel, id)); }

void ExpectControls(HWND panel, const std::vector<PlacedControl>& controls) {
    // GetWindowRect gives screen coordinates, so the panel's client origin is subtracted: with the
    // origin at x 100, a control whose left edge is at 110 is at x 10.
    POINT origin{0, 0};
    ClientToScreen(panel, &origin);
    for (const PlacedControl& c : controls) {
        SCOPED_TRACE(c.text);
        HWND h = GetDlgItem(panel, c.id);
        ASSERT_NE(h, nullptr) << c.id;
        EXPECT_EQ(GetWindowText(h), c.text);
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_EQ(r.left - origin.x, c.x);
        EXPECT_EQ(r.top - origin.y, c.y);
        EXPECT_EQ(r.right - r.left, c.w);
        EXPECT_EQ(r.bottom - r.top, c.h);
        if (c.tip) {
            EXPECT_EQ(TooltipToolText(Ui.Windows.hTooltip, h), c.tip);
        }
    }
}

void ExpectTextButtonLook(const SkinnedButton& b) {
    EXPECT_EQ(b.textNormal, RGB(0, 255, 255));
    EXPECT_EQ(b.textHot, RGB(255, 255, 0));
    EXPECT_EQ(b.textDown, RGB(255, 255, 255));
    EXPECT_EQ(b.corner, 2);
    EXPECT_EQ(b.images[ImgNormal], nullptr);
}

void ExpectIconButtonLook(const SkinnedButton& b) {
    EXPECT_NE(b.images[ImgNormal], nullptr);
    EXPECT_NE(b.images[ImgHot], nullptr);
    EXPECT_NE(b.images[ImgDisabled], nullptr);
    EXPECT_EQ(b.images[ImgDown], nullptr);
    EXPECT_EQ(b.imageType, IMAGE_ICON);
    EXPECT_EQ(b.iconWidth, 32);
    EXPECT_EQ(b.iconHeight, 32);
    EXPECT_EQ(b.iconCode, -5);
    EXPECT_EQ(b.corner, 10);
}

bool XDo(const std::string& arguments) { return zt::Xdotool(arguments); }

bool MovePointer(int x, int y) { return zt::MovePointer(x, y, zt::LayerPointer); }

int RunLoopWithin(const std::function<int()>& loop, const std::string& waitingFor, int milliseconds) {
    // Tells the timer's quit from a loop that ends with -1 by itself. Declared before the timer
    // whose handler writes to it, so it outlives that timer. If the loop ends in time, the timer
    // dies on return and posts no late quit.
    bool late = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        late = true;
        PostQuitMessage(-1);
    });
    bound.start(milliseconds);
    const int code = loop();
    if (late) {
        ADD_FAILURE() << "waited " << zt::Seconds(milliseconds) << " for " << waitingFor;
        return -1;
    }
    return code;
}

bool WaitForWindowTitled(const std::string& title, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Searches at least once, even with no time given. The title is a pattern anchored at both
    // ends, so "Open" does not find "Open file".
    do {
        if (XDo("search --onlyvisible --name '^" + title + "$'")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as "", the same as an empty one.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Replaces any earlier content. The stream closes on return, so the program can read the bytes
    // right after the call.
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
    // A folder that cannot be opened gives an empty list instead of an exception.
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(folder), ignored))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, so tests can compare lists only after sorting. The order is
    // by bytes: "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::string MakeScratchFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + " XXXXXX")).string();
    // mkdtemp writes the chosen letters over the six X in place, so pattern then holds the real
    // path.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void RemoveScratchFolder(const std::string& folder) {
    if (folder.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    // The top folder gets its rights back first, or it could not be listed. In the loop a
    // subfolder gets them before the iterator steps into it, and remove_all needs write permission
    // on each folder it empties.
    fs::permissions(fs::path(folder), fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& e : fs::recursive_directory_iterator(fs::path(folder), ignored))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(fs::path(folder), ignored);
}

void ResetProcessState() {
    // The folders the dialogs remember live in the settings, which last
    // between tests of one process too. Everything else goes back to its
    // start value at StartUp's first step (GiveStartValues).
    ForgetRememberedFolders();
    // No run yet: the TIMELINE panel starts empty (the run's timeline, like
    // the settings, outlives a program started afresh in one process).
    ForgetRunTimelineForTesting();
}

bool StartProgram(ModalResponder& script) {
    // Installed before StartUp so that boxes raised during start-up are answered too. It is passed
    // by address: script must live until EndProgramAndDrain.
    SetModalResponder(&script);
    ResetProcessState();
    return StartUp(g_instance);
}

bool StopRun() {
    Sim.StopFlag.RequestStop();
    // False means the run was still going after PumpUntil's default 10 seconds.
    return PumpUntil([] { return !SimulationRunning(); });
}

void EndProgramAndDrain() {
    if (SimulationRunning()) StopRun();
    // Either window is enough to need an ending; a test that already ended the program has
    // neither, and EndProgram is not called again.
    if (IsWindow(Ui.Windows.hMainBar) || IsWindow(Ui.Windows.hRenderHost)) EndProgram();
    MSG msg;
    // The count bounds the drain in case handlers keep posting new messages. A WM_QUIT is taken
    // but not dispatched; left in the queue, it would end the next test's message loop at once.
    for (int i = 0; i < 10000 && PeekMessage(&msg, PM_REMOVE); ++i)
        if (msg.message != WM_QUIT) DispatchMessage(&msg);
    // Last, so a box raised while ending or draining still gets a scripted answer.
    SetModalResponder(nullptr);
}

}  // namespace prog
