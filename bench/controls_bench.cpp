// One repaint of a skinned button: the whole off-screen draw (body, caption,
// image) and the one copy to the window, as every state change costs it.
// Informative: a repaint should stay far below a millisecond, since the
// pointer's moves over a row of buttons repaint them one after the other.
// And one sample added to a full strip chart with its repaint, as each frame
// tick of a run will cost it: a small share of the tick's 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "controls/skinned_button.h"
#include "controls/strip_chart.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

HWND gPanel = nullptr;
std::map<std::string, double> gFigures;  // median milliseconds per case

std::int32_t PanelProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

void Pump(int ms) {
    for (int i = 0; i < ms; ++i) {
        MSG m;
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
        Sleep(1);
    }
}

// The control bar's START button and a text button, as the program sets them up.
HWND IconButton() {
    HWND b = CreateSkinnedButton(gPanel, 105, "PROCESS", 6, 10, 32, 32, WS_CHILD | WS_VISIBLE, 0, 1);
    SendMessage(b, RRB_SETIMAGE, 1, LPARAM("ICON_START"));
    SendMessage(b, RRB_SETIMAGEHOT, 1, LPARAM("ICON_START_H"));
    SendMessage(b, RRB_SETIMAGEDISABLED, 1, LPARAM("ICON_START_D"));
    SendMessage(b, RRB_SETICONSIZE, 32, 32);
    SendMessage(b, RRB_SETFACECOLOR, RGB(200, 220, 200), 0);
    SendMessage(b, RRB_SETICONPOS, WPARAM(-5), 5);
    SendMessage(b, RRB_SETCORNER, 10, 0);
    return b;
}

HWND TextButton() {
    HWND b = CreateSkinnedButton(gPanel, 160, "CHANGE FPS", 60, 10, 80, 20, WS_CHILD | WS_VISIBLE, 0, 1);
    SendMessage(b, RRB_SETFACECOLOR, RGB(0, 0, 0), 0x80);
    SendMessage(b, RRB_SETTEXTCOLOR, RGB(0, 255, 255), 0x80);
    SendMessage(b, RRB_SETTEXTCOLORHOT, RGB(255, 255, 0), 0x80);
    SendMessage(b, RRB_SETTEXTCOLORDOWN, RGB(255, 255, 255), 0x80);
    SendMessage(b, RRB_SETCORNER, 2, 0);
    return b;
}

void Repaint(benchmark::State& state, HWND (*make)(), const char* name, bool pressed) {
    HWND b = make();
    Pump(50);
    if (pressed) SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);  // the sunken look
    std::vector<double> ms;
    ms.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SendMessage(b, RRB_REDRAW, 0, 0);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    gFigures[name] = median;
    DestroyWindow(b);
}

void BM_RepaintIconButton(benchmark::State& s) { Repaint(s, IconButton, "controls_repaint_icon_ms", false); }
void BM_RepaintIconButtonPressed(benchmark::State& s) {
    Repaint(s, IconButton, "controls_repaint_icon_pressed_ms", true);
}
void BM_RepaintTextButton(benchmark::State& s) { Repaint(s, TextButton, "controls_repaint_text_ms", false); }
// A chart of the size a panel gives it, full of a wavy orbit's samples.
void BM_StripChartTick(benchmark::State& state) {
    HWND chart = CreateStripChart(gPanel, 300, 0, 0, 420, 160);
    StripChartSetCaptions(chart, "dE/E0", "r (m)", "t (s)");
    const std::size_t n = kDefaultChartSamples;
    double t = 0;
    auto add = [&] {
        t += 3600;
        StripChartAdd(chart, t, 1e-6 * std::sin(t / 4e5), 1.496e11 * (1 + 0.2 * std::cos(t / 5e6)));
    };
    for (std::size_t i = 0; i < n; ++i) add();
    Pump(50);
    std::vector<double> ms;
    ms.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        add();  // repaints
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    gFigures["controls_strip_chart_tick_ms"] = median;
    DestroyWindow(chart);
}

BENCHMARK(BM_RepaintIconButton)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintIconButtonPressed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintTextButton)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripChartTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    InitPlatform(argc, argv);
    if (!RegisterBuiltInImages()) {
        std::fprintf(stderr, "controls bench: no built-in images\n");
        return 1;
    }
    gPanel = CreatePanel(nullptr, "controls bench", 100, 100, 420, 160, WS_CAPTION, 0, false);
    ShowPanel(gPanel, PanelProc);
    Pump(300);
    if (!IsWindowVisible(gPanel)) {
        std::fprintf(stderr, "controls bench: the panel is not shown (no display?)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Median time of one repaint in milliseconds (goal: far below 1).
    for (const auto& [name, value] : gFigures) std::printf("FIGURE %s %.4f\n", name.c_str(), value);
    DestroyWindow(gPanel);
    return 0;
}
