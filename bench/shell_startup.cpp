// Start-up to the first frame on screen, measured from the start of the
// process: each run starts this program again as a child that goes through
// the whole start-up (the Qt layer, the windows, the GL context, the default
// textures) and reports when the render window first presents a frame while
// it is exposed. Informative; the goal is below half a second on the
// virtual display.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "shell/control_bar.h"
#include "shell/startup.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/window_state.h"

namespace {

std::int64_t NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t g_firstFrameNs = 0;

class OkBoxes : public ModalResponder {
public:
    int AnswerBox(const ModalRecord&) override {
        ++boxes;
        return IDOK;
    }
    bool AnswerDialog(const ModalRecord&, std::string&) override { return false; }
    int boxes = 0;
};

}  // namespace

// The layer's buffer swap, wrapped at link time: the first swap of the
// render window while it is on screen is the first drawn frame.
extern "C" {
bool __real__Z11SwapBuffersP10PlatformDC(HDC);
bool __wrap__Z11SwapBuffersP10PlatformDC(HDC dc) {
    const bool ok = __real__Z11SwapBuffersP10PlatformDC(dc);
    if (ok && g_firstFrameNs == 0 && IsWindow(Ui.Windows.hGLWnd) && IsWindowVisible(Ui.Windows.hGLWnd) &&
        ReadWindowPixel(Ui.Windows.hGLWnd, 4, 4) != 0xFFFFFFFFu)
        g_firstFrameNs = NowNs();
    return ok;
}
}

namespace {

// The child: start-up, wait for the first frame, end as END PROGRAM does.
int RunChild(int argc, char** argv, std::int64_t startNs, int reportFd) {
    OkBoxes boxes;
    HINSTANCE instance = InitPlatform(argc, argv);
    SetModalResponder(&boxes);
    if (!StartUp(instance)) return 2;
    const std::int64_t deadline = NowNs() + std::int64_t(20) * 1000000000;
    while (g_firstFrameNs == 0 && NowNs() < deadline) PumpMessages(1);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%lld %d\n",
                                static_cast<long long>(g_firstFrameNs ? g_firstFrameNs - startNs : -1), boxes.boxes);
    if (write(reportFd, line, std::size_t(n)) != n) return 3;
    EndProgram();
    return RunMessageLoop() == 1 ? 0 : 4;
}

std::string g_self;
std::vector<double> g_ms;
int g_boxes = 0;

// One start of the program as a child process; milliseconds to its first
// frame, or a negative value when it failed.
double StartOnce() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const std::int64_t start = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string startText = std::to_string(start), fdText = std::to_string(fds[1]);
        execl(g_self.c_str(), g_self.c_str(), "--startup-child", startText.c_str(), fdText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[128];
    for (ssize_t r; (r = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(r));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long ns = -1;
    int boxes = 0;
    if (std::sscanf(out.c_str(), "%lld %d", &ns, &boxes) != 2 || ns < 0) return -1;
    g_boxes += boxes;
    return double(ns) / 1e6;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = StartOnce();
        if (ms < 0) {
            state.SkipWithError("the program did not draw a frame");
            return;
        }
        g_ms.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0) {
        int childArgc = 1;
        return RunChild(childArgc, argv, std::atoll(argv[2]), std::atoi(argv[3]));
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    g_self.assign(self, std::size_t(n));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ms.empty()) {
        std::sort(g_ms.begin(), g_ms.end());
        zvbench::PrintFigure("shell_startup_first_frame", g_ms[g_ms.size() / 2], "ms", "<=500");
    }
    if (g_boxes != 0) std::printf("note: %d message boxes came up during start-up\n", g_boxes);
    return g_ms.empty() ? 1 : 0;
}
