// The view's share of one frame tick: sampling the trails, following the
// look-at point, recompiling the scene, placing the camera and drawing with
// the swap, at the start-up view size on the software renderer. The budget
// of a tick at 20 ticks a second is 50 ms.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "platform/platform.h"
#include "simulation/simulation.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/textures.h"
#include "view/view_state.h"

namespace {

constexpr int kViewWidth = 1024;  // the host's client size at start-up
constexpr int kViewHeight = 500;
constexpr double kBudgetMs = 50;

LRESULT RenderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        CreateGLContext(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
std::int32_t HostProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A 256 x 128 24-bit bitmap with a pattern, the size of a typical body texture.
std::string WriteTexture(const std::string& path, int seed) {
    const int w = 256, h = 128;
    std::vector<unsigned char> b(54 + std::size_t(w) * h * 3, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, std::uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &b[54 + (std::size_t(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(x * 3 + seed);
            p[1] = static_cast<unsigned char>(y * 5);
            p[2] = static_cast<unsigned char>((x ^ y) + seed * 7);
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
}

bool OpenView() {
    RegisterWindowClass(kRenderWindowClass, RenderProc, CS_HREDRAW | CS_VREDRAW | CS_OWNDC, Ui.Windows.hInstance);
    Ui.Windows.hRenderHost = CreatePanel(nullptr, "view bench", 0, 0, kViewWidth, kViewHeight, WS_POPUP, 0, false);
    ShowPanel(Ui.Windows.hRenderHost, HostProc);
    ShowWindow(Ui.Windows.hRenderHost, SW_SHOW);
    Ui.Windows.hGLWnd = CreateCustomWindow(kRenderWindowClass, "OpenGl", WS_CHILD | WS_VISIBLE, 0, 0, 0, kViewWidth,
                                           kViewHeight, Ui.Windows.hRenderHost, 0, Ui.Windows.hInstance);
    if (View.GL.hRC == nullptr) return false;
    Ui.Layout.RenderWidth = kViewWidth;
    Ui.Layout.RenderHeight = kViewHeight;
    MSG msg;
    for (int i = 0; i < 100 && PeekMessage(&msg, PM_REMOVE); ++i) DispatchMessage(&msg);

    CreateStateArrays();
    const std::string dir = "/tmp/";
    View.Looks.TexFile[1] = WriteTexture(dir + "zv_bench_tex1.bmp", 1);
    View.Looks.TexFile[2] = WriteTexture(dir + "zv_bench_tex2.bmp", 2);
    LoadAllTextures();
    return View.Looks.TexId[1] != 0 && View.Looks.TexId[2] != 0;
}

// Two bodies on circles around the origin, as a run would move them.
void MoveBodies(long tick) {
    const double a = tick * 0.01;
    {
        SimulationAccess sim;
        sim->X[1] = 1.5e7 * std::cos(a);
        sim->Y[1] = 1.5e7 * std::sin(a);
        sim->Z[1] = 1e6 * std::sin(3 * a);
        sim->X[2] = -4e6 * std::cos(a);
        sim->Y[2] = -4e6 * std::sin(a);
        sim->Z[2] = 0;
    }
}

std::map<std::string, double> gFigures;  // the last run of each case

// arg: the trail length.
void BM_ViewFrameTick(benchmark::State& state) {
    View.Settings.TrailPoints = static_cast<std::int32_t>(state.range(0));
    View.Camera.ViewerDistance = 8e7;
    View.Camera.CamElevation = -30;
    View.Camera.CamAzimuth = 20;
    View.Camera.LookTo = 1;
    View.Looks.Radius[1] = 1.2e6;
    View.Looks.Radius[2] = 3e6;
    View.Settings.Theme = 0;
    InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
    long tick = 0;
    MoveBodies(tick);
    ResetTrails();
    // A full trail, as after a while of a run.
    for (long i = 0; i <= View.Settings.TrailPoints; ++i) {
        MoveBodies(++tick);
        RecordTrails();
    }
    std::vector<double> ms;
    ms.reserve(4096);
    for (auto _ : state) {
        MoveBodies(++tick);
        const auto start = std::chrono::steady_clock::now();
        RecordTrails();
        UpdateLookAt();
        BuildScene();
        UpdateCamera();
        RenderFrame();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["budget_fraction"] = median / kBudgetMs;
    gFigures["view_tick_budget_trail" + std::to_string(state.range(0))] = median / kBudgetMs;
}
BENCHMARK(BM_ViewFrameTick)->Arg(100)->Arg(kMaxTrailPoints)->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Ui.Windows.hInstance = InitPlatform(argc, argv);
    if (!OpenView()) {
        std::fprintf(stderr, "view bench: no GL view could be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Median tick time as a fraction of the 50 ms budget: the default trail
    // must stay under a tenth; the longest one must still fit the budget.
    for (const auto& [name, value] : gFigures)
        zvbench::PrintFigure(name, value, "budget", name == "view_tick_budget_trail100" ? "<0.10" : "<1");
    ShutdownGL(Ui.Windows.hInstance);
    return 0;
}
