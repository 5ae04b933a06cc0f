// The window layer's costs: a message through SendMessage, one through the
// queue, a timer's round trip (how late its message comes; informative), and
// the goal that matters most: an idle program (the demo's windows shown, GL
// view included, the program's loop waiting) uses under 1 % of one core.
//   ZV_BENCH_IDLE_SECONDS  how long the idle loop is measured (10)
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/figures.h"
#include "tools/platform_demo_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

HWND g_window = nullptr;

LRESULT EchoProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return LRESULT(w + 1);
    return DefWindowProc(h, m, w, l);
}

void BM_SendMessage(benchmark::State& state) {
    WPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(g_window, WM_USER, i++, 0));
}
BENCHMARK(BM_SendMessage);

void BM_PostAndDispatch(benchmark::State& state) {
    MSG m;
    for (auto _ : state) {
        PostMessage(g_window, WM_USER, 1, 0);
        PeekMessage(&m, PM_REMOVE);
        benchmark::DoNotOptimize(DispatchMessage(&m));
    }
}
BENCHMARK(BM_PostAndDispatch);

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// How much later than its interval a 10 ms timer's message arrives.
double TimerLatenessMs() {
    MSG m;
    double total = 0;
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        SetTimer(g_window, 1, 10);
        const auto start = Clock::now();
        while (GetMessage(&m) && !(m.message == WM_TIMER && m.hwnd == g_window)) DispatchMessage(&m);
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count() - 10.0;
        KillTimer(g_window, 1);
    }
    return total / rounds;
}

LRESULT QuitProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_TIMER) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
}

// Runs the program's loop for the given time and returns the share of one
// core the process used meanwhile, in percent.
double IdlePercent(double seconds) {
    RegisterWindowClass("BenchQuit", QuitProc, 0, nullptr);
    HWND quit = CreateCustomWindow("BenchQuit", "", 0, 0, 0, 0, 1, 1, nullptr, 0, nullptr);
    SetTimer(quit, 1, unsigned(seconds * 1000));
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    demo::RunLoop();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    DestroyWindow(quit);
    return 100.0 * (CpuSeconds() - cpu) / wall;
}

}  // namespace

int main(int argc, char** argv) {
    HINSTANCE instance = InitPlatform(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterWindowClass("BenchEcho", EchoProc, 0, instance);
    g_window = CreateCustomWindow("BenchEcho", "", 0, 0, 0, 0, 1, 1, nullptr, 0, instance);

    zvbench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeFigures();
    zvbench::PrintFigure("platform_timer_lateness", TimerLatenessMs(), "ms");

    demo::Build(instance);
    // The first showing paints everything; then the program sits idle.
    IdlePercent(1.0);
    double seconds = 10.0;
    if (const char* s = std::getenv("ZV_BENCH_IDLE_SECONDS")) seconds = std::max(1.0, std::atof(s));
    zvbench::PrintFigure("platform_idle_cpu", IdlePercent(seconds), "%", "<=1");
    benchmark::Shutdown();
    return 0;
}
