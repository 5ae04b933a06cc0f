// A long run of the real program (not part of the ordinary bench run:
// bench/run --long). The program starts in-process, loads an example through
// the DATA panel, and runs it from the bar's START at 20 frames a second
// until the thread has made a billion steps (or the time given is up); then
// STOP. Afterwards:
//  - the steps are counted back from the clock, and the same number of steps
//    is replayed from the values START took (the DATA fields) with the same
//    step function: the record after STOP must equal the replay to the bit,
//    the clock included (a lost or repeated step, or a value torn by the
//    twenty snapshots a second, would show), and the clock must lie within
//    the accumulated rounding of steps x dt;
//  - the gaps between frame ticks (the trail samples, timed at the call)
//    stay near 50 ms while the thread runs flat out.
//
//   bench_long_run [--steps=N] [--minutes=M] [--project=PATH]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "panels/data_panel.h"
#include "panels/panel_state.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "project/numbers.h"
#include "shell/control_bar.h"
#include "shell/startup.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/window_state.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<Clock::time_point> gTicks;

}  // namespace

// The trail sample opens every frame tick; wrapped at link time to time it.
extern "C" {
void __real__Z12RecordTrailsv();
void __wrap__Z12RecordTrailsv() {
    gTicks.push_back(Clock::now());
    __real__Z12RecordTrailsv();
}
}

namespace {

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

long double Field(int id) { return ReadNumber(GetWindowText(GetDlgItem(Ui.Windows.hDataDlg, id))); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    long double targetSteps = 1e9L;
    double minutes = 10;
    Responder responder;
    responder.project = std::string(ZV_EXAMPLES_DIR) + "/Sun-Earth.txt";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps=", 8) == 0)
            targetSteps = std::strtold(argv[i] + 8, nullptr);
        else if (std::strncmp(argv[i], "--minutes=", 10) == 0)
            minutes = std::atof(argv[i] + 10);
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
    if (!StartUp(instance)) return 1;
    for (int i = 0; i < 300; ++i) PumpMessages(1);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    if (Panels.Project.ProjectFileName != responder.project) {
        std::fprintf(stderr, "long run: %s did not load\n", responder.project.c_str());
        return 1;
    }
    Press(Ui.Windows.hMainBar, kBarTime);
    while (Ui.Choices.FpsIndex != 5) Press(Ui.Windows.hMainBar, kBarFps);  // 20 frames a second

    // What START will take: the time step and the body fields as they show.
    SimLocals start;
    const long double dt = Field(kDataDt) == 0 ? 1 : Field(kDataDt);
    long double body[2][8];
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < kDataFieldsPerBody; ++k) body[b][k] = Field((b ? kDataBody2 : kDataBody1) + k);
    start.X1 = body[0][0];
    start.Y1 = body[0][1];
    start.Z1 = body[0][2];
    start.VX1 = body[0][3];
    start.VY1 = body[0][4];
    start.VZ1 = body[0][5];
    start.X2 = body[1][0];
    start.Y2 = body[1][1];
    start.Z2 = body[1][2];
    start.VX2 = body[1][3];
    start.VY2 = body[1][4];
    start.VZ2 = body[1][5];
    const ForceCoefficients k = ComputeForceCoefficients(body[0][6], body[1][6]);
    start.K1 = k.K1;
    start.K2 = k.K2;
    start.dt = dt;
    start.ElapsedTime = SimulationAccess()->ElapsedTime;

    Press(Ui.Windows.hMainBar, kBarStart);
    if (!SimulationRunning()) {
        std::fprintf(stderr, "long run: START did not start the run\n");
        return 1;
    }
    gTicks.clear();
    const auto t0 = Clock::now();
    const auto deadline = t0 + std::chrono::duration<double>(minutes * 60);
    const long double until = start.ElapsedTime + targetSteps * dt;
    auto nextLook = t0;
    std::printf("running %s until %.0Lf steps or %.1f minutes\n", responder.project.c_str(), targetSteps, minutes);
    std::fflush(stdout);
    for (bool done = false; !done;) {
        PumpMessages(0);  // the program's own idle wait: woken by the frame timer
        const auto now = Clock::now();
        if (now < nextLook) continue;
        nextLook = now + std::chrono::seconds(1);
        long double t;
        {
            SimulationAccess access;
            t = access->ElapsedTime;
        }
        done = t >= until || now >= deadline || !SimulationRunning();
    }
    const bool ranToTheEnd = SimulationRunning();
    const std::size_t ticksWhileRunning = gTicks.size();
    const double runSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    Press(Ui.Windows.hMainBar, kBarStop);

    const long double elapsed = SimulationAccess()->ElapsedTime;
    const long double steps = std::round((elapsed - start.ElapsedTime) / dt);
    std::printf("%.0Lf steps in %.1f s (%.3g steps a second), %zu frame ticks; replaying ...\n", steps, runSeconds,
                double(steps) / runSeconds, ticksWhileRunning);
    std::fflush(stdout);

    // The replay, on this thread with the integration thread's arithmetic.
    PrepareFloatingPoint();
    SimLocals s = start;
    bool stepped = true;
    for (long double n = 0; n < steps && stepped; n += 1) stepped = SimulationStep(s);
    const bool same =
        stepped && s.X1 == SimulationAccess()->X[1] && s.Y1 == SimulationAccess()->Y[1] &&
        s.Z1 == SimulationAccess()->Z[1] && s.VX1 == SimulationAccess()->VX[1] && s.VY1 == SimulationAccess()->VY[1] &&
        s.VZ1 == SimulationAccess()->VZ[1] && s.X2 == SimulationAccess()->X[2] && s.Y2 == SimulationAccess()->Y[2] &&
        s.Z2 == SimulationAccess()->Z[2] && s.VX2 == SimulationAccess()->VX[2] && s.VY2 == SimulationAccess()->VY[2] &&
        s.VZ2 == SimulationAccess()->VZ[2] && s.ElapsedTime == elapsed;
    // Each addition rounds by at most half a unit in the last place of the
    // clock, which never exceeds that of the final value.
    const long double bound = steps * std::fabs(elapsed) * std::ldexp(1.0L, -64);
    const long double clockError = std::fabs(elapsed - (start.ElapsedTime + steps * dt));

    std::vector<double> gaps;
    for (std::size_t i = 1; i < ticksWhileRunning; ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(gTicks[i] - gTicks[i - 1]).count());
    EndProgram();
    std::printf("record %s the replay; clock %.17Lg s, steps x dt %.17Lg s, difference %.3Lg s (bound %.3Lg s)\n",
                same ? "equals" : "DIFFERS FROM", elapsed, start.ElapsedTime + steps * dt, clockError, bound);
    std::printf("tick gaps: median %.2f ms, 99%% %.2f ms, largest %.2f ms over %zu gaps\n", Percentile(gaps, 0.5),
                Percentile(gaps, 0.99), Percentile(gaps, 1.0), gaps.size());

    zvbench::PrintFigure("long_run_steps", double(steps), "steps");
    zvbench::PrintFigure("long_run_record_equals_replay", same ? 1 : 0, "bool", ">=1");
    char boundGoal[32];
    std::snprintf(boundGoal, sizeof boundGoal, "<=%.3g", double(bound));
    zvbench::PrintFigure("long_run_clock_error", double(clockError), "s", boundGoal);
    zvbench::PrintFigure("long_run_tick_gap_median", Percentile(gaps, 0.5), "ms", "<=55");
    zvbench::PrintFigure("long_run_tick_gap_p99", Percentile(gaps, 0.99), "ms", "<=100");
    if (!ranToTheEnd) std::fprintf(stderr, "long run: the run ended by itself\n");
    return same && ranToTheEnd && responder.boxes == 0 ? 0 : 1;
}
