// The whole frame tick of the real program at 20 ticks a second, as a
// fraction of its 50 ms budget, on the software renderer at the start-up
// window size. The program starts in-process as it does for a user (the
// default pictures, the DATA panel shown), loads an example through the
// DATA panel's Load, shows the TIME panel, and runs it from the bar's START;
// the frame rate is set to off so that the bench itself calls the tick every
// 50 ms: trail samples, the time display, the DATA fields, the look-at
// point, the scene compiled and drawn with the swap. Between ticks the loop
// dispatches what comes, as the program's own loop does.
//
// Two figures: the tick itself (median), and the tick together with the
// repaints it causes (the panels' fields and labels), measured until the
// queue is empty again. Then the same two with the ORBIT panel shown too
// (its figures, labels and chart).
//
//   bench_frame_tick [--seconds=S] [--project=PATH]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "controls/strip_chart.h"
#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "shell/control_bar.h"
#include "shell/render_window.h"
#include "shell/run.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/window_state.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBudgetMs = 50;

// Boxes are answered OK and counted; the open dialog gets the project.
class Responder : public ModalResponder {
public:
    int AnswerBox(const ModalRecord& r) override {
        std::printf("box: %s\n", r.text.c_str());
        ++boxes;
        return IDOK;
    }
    bool AnswerDialog(const ModalRecord&, std::string& path) override {
        path = project;
        return true;
    }
    std::string project;
    int boxes = 0;
};

void Press(HWND panel, int id) { SendMessage(GetDlgItem(panel, id), WM_KEYDOWN, VK_RETURN, 0); }

void PumpFor(double ms) {
    const auto end = Clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (Clock::now() < end) PumpMessages(1);
}

// Dispatches until nothing is waiting.
void Drain() {
    MSG msg;
    while (PeekMessage(&msg, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Ticks {
    std::vector<double> tick, busy;  // ms: the tick; the tick and its repaints
};

// Ticks every 50 ms for `seconds`, dispatching what comes between them.
Ticks Measure(double seconds) {
    Ticks t;
    auto next = Clock::now();
    const auto end = next + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        next += std::chrono::milliseconds(50);
        while (Clock::now() < next) PumpMessages(1);
        const auto t0 = Clock::now();
        FrameTick();
        const auto t1 = Clock::now();
        Drain();
        const auto t2 = Clock::now();
        t.tick.push_back(Ms(t1 - t0));
        t.busy.push_back(Ms(t2 - t0));
    }
    return t;
}

void Report(const char* what, const Ticks& t) {
    std::printf("%s: %zu ticks; tick median %.2f ms, slowest %.2f ms; with its repaints median %.2f ms\n", what,
                t.tick.size(), Median(t.tick), t.tick.empty() ? 0.0 : *std::max_element(t.tick.begin(), t.tick.end()),
                Median(t.busy));
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 8;
    Responder responder;
    responder.project = std::string(ZV_EXAMPLES_DIR) + "/Sun-Earth.txt";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atof(argv[i] + 10);
        else if (std::strncmp(argv[i], "--project=", 10) == 0)
            responder.project = argv[i] + 10;
        else if (std::strncmp(argv[i], "--benchmark_", 12) == 0)
            continue;  // bench/run gives every binary these
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    HINSTANCE instance = InitPlatform(argc, argv);
    SetModalResponder(&responder);
    if (!StartUp(instance)) {
        std::fprintf(stderr, "frame tick bench: the program did not start\n");
        return 1;
    }
    PumpFor(500);  // shown and settled
    Press(Ui.Windows.hDataDlg, kDataLoad);
    if (Panels.Project.ProjectFileName != responder.project) {
        std::fprintf(stderr, "frame tick bench: %s did not load\n", responder.project.c_str());
        return 1;
    }
    Press(Ui.Windows.hMainBar, kBarTime);                                  // TIME shown; DATA is shown from the start
    while (Ui.Choices.FpsIndex != 0) Press(Ui.Windows.hMainBar, kBarFps);  // no frame timer: the bench ticks
    Press(Ui.Windows.hMainBar, kBarStart);
    if (!SimulationRunning()) {
        std::fprintf(stderr, "frame tick bench: START did not start the run\n");
        return 1;
    }
    RECT host{};
    GetWindowRect(Ui.Windows.hRenderHost, &host);
    std::printf("project %s, view %d x %d, DATA and TIME shown, run going\n", responder.project.c_str(),
                host.right - host.left, host.bottom - host.top);

    const Ticks plain = Measure(seconds);
    Press(Ui.Windows.hMainBar, kBarOrbit);
    PumpFor(300);  // shown and settled
    // Its chart as full as it gets (the last 1200 ticks, a minute of a run),
    // where drawing it costs most.
    HWND chart = GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitChart);
    while (StripChartSamples(chart).size() < StripChartCapacity(chart) && SimulationRunning()) {
        FrameTick();
        Drain();
    }
    const Ticks orbit = Measure(seconds);
    const bool stillRunning = SimulationRunning();
    Press(Ui.Windows.hMainBar, kBarStop);
    EndProgram();
    Drain();

    Report("DATA and TIME", plain);
    Report("DATA, TIME and ORBIT (its chart full)", orbit);
    if (!stillRunning || plain.tick.empty() || orbit.tick.empty() || responder.boxes != 0) {
        std::fprintf(stderr, "frame tick bench: the run ended early or a box came up\n");
        return 1;
    }
    zvbench::PrintFigure("frame_tick_budget", Median(plain.tick) / kBudgetMs, "budget", "<0.10");
    zvbench::PrintFigure("frame_tick_with_repaints_budget", Median(plain.busy) / kBudgetMs, "budget");
    zvbench::PrintFigure("frame_tick_orbit_budget", Median(orbit.tick) / kBudgetMs, "budget", "<0.10");
    zvbench::PrintFigure("frame_tick_orbit_with_repaints_budget", Median(orbit.busy) / kBudgetMs, "budget");
    return 0;
}
