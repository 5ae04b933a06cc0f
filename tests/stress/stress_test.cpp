// START and STOP a thousand times through the bar's buttons, with impulses
// (IMPULSE panel), clock resets (TIME=0) and body resets (DATA Reset)
// pressed at random moments of the runs and between them, frames ticking
// at 20 a second. Meant for ThreadSanitizer as much as for the normal build.
//
// The set-up keeps the arithmetic exact, so that every change can be
// accounted for: body 1 has 1 kg, body 2 none and is 10^15 m away, so body 1
// feels no force at all (its coefficient is exactly 0) and moves only by
// what the user gives it. Its y velocity is 1 m/s and no impulse has a y
// part, so its y position counts the steps (dt is 1 s) just as the clock
// does; impulses are multiples of 1/16 m/s. Then:
//  - after STOP, body 1's x and z velocities are exactly what START took
//    from the DATA fields plus every impulse given since, or since the last
//    DATA Reset;
//  - y position and clock move together: their difference changes only at
//    a reset, and a reset is seen to have taken effect at once;
//  - a START continues from the fields as they show at that moment.
// A watchdog ends the process if a cycle hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "panels/data_panel.h"
#include "panels/panel_state.h"
#include "panels/run_samples.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "shell/control_bar.h"
#include "simulation/simulation.h"
#include "tests/fault/support.h"
#include "ui/window_state.h"

namespace {

using ft::Press;
using ft::ProgramTest;

constexpr int kCycles = 1000;

// The watchdog: the process ends with a message when no step of the test
// has been taken for this long.
constexpr int kHangSeconds = 120;

std::atomic<int> gCycle{-1};
std::atomic<std::int64_t> gProgressAt{0};
std::atomic<bool> gDone{false};

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
void Progress() { gProgressAt.store(NowSeconds(), std::memory_order_relaxed); }

class Watchdog {
public:
    Watchdog() {
        gDone = false;
        Progress();
        thread_ = std::thread([] {
            while (!gDone.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (NowSeconds() - gProgressAt.load(std::memory_order_relaxed) > kHangSeconds) {
                    std::fprintf(stderr, "stress: no progress for %d s in cycle %d: hung\n", kHangSeconds,
                                 gCycle.load());
                    std::fflush(stderr);
                    std::abort();
                }
            }
        });
    }
    ~Watchdog() {
        gDone = true;
        thread_.join();
    }

private:
    std::thread thread_;
};

struct Reading {
    long double y, t, vx, vy, vz;
};

// Body 1's y position, the clock and body 1's velocity at one moment.
Reading Read() {
    SimulationAccess access;
    return {access->Y[1], access->ElapsedTime, access->VX[1], access->VY[1], access->VZ[1]};
}

long double FieldValue(HWND panel, int id) { return ReadNumber(ft::TextOf(panel, id)); }

std::string Sixteenths(int k) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", k / 16.0);
    return text;
}

const std::string kProject = ft::Lines({
    "\"PROJECT NAME\",\"\"", "\"dt\",1",         "\"VIEWER POS\",1000", "\"OBJECT \",1",
    "\"X POS\",0",           "\"Y POS\",0",      "\"Z POS\",0",         "\"X VELOCITY\",0",
    "\"Y VELOCITY\",1",      "\"Z VELOCITY\",0", "\"MASS\",1",          "\"DENSITY\",1",
    "\"OBJECT \",2",         "\"X POS\",1E+15",  "\"Y POS\",0",         "\"Z POS\",0",
    "\"X VELOCITY\",0",      "\"Y VELOCITY\",0", "\"Z VELOCITY\",0",    "\"MASS\",0",
    "\"DENSITY\",1",
});

TEST_F(ProgramTest, ThousandRunsWithChangesAtRandomMomentsLoseNothing) {
    const std::string project = Scratch("exact.txt");
    ft::WriteFile(project, kProject);
    script.paths.push_back(project);
    Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, project);
    // TIME and IMPULSE shown, 20 frames a second (from 1: 2, 5, 10, 20).
    Press(Ui.Windows.hMainBar, kBarTime);
    Press(Ui.Windows.hMainBar, kBarImpulse);
    for (int i = 0; i < 4; ++i) Press(Ui.Windows.hMainBar, kBarFps);
    ASSERT_EQ(Ui.Choices.FpsIndex, 5);
    ft::Type(Ui.Windows.hImpulseDlg, kImpulseVY, "0");
    ft::Type(Ui.Windows.hImpulseDlg, kImpulseMassField, "1");
    script.records.clear();

    const char* seedText = std::getenv("ZV_STRESS_SEED");
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 20261219u;
    std::printf("seed %u (ZV_STRESS_SEED repeats a run)\n", seed);
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return int(rng() % 100) < percent; };
    // Mostly a few milliseconds; now and then long enough for a frame tick.
    auto pause = [&] { ft::Pump(chance(6) ? 55 + int(rng() % 60) : int(rng() % 7)); };

    Watchdog watchdog;
    long double vx = 0, vz = 0;  // body 1's velocity as the changes make it
    long double lastT = Read().t;
    int impulses = 0, clockResets = 0, bodyResets = 0, refusals = 0, runsWithFrames = 0;

    // One impulse on body 1 through the panel's button.
    auto strike = [&] {
        const int kx = int(rng() % 8193) - 4096, kz = int(rng() % 8193) - 4096;
        ft::Type(Ui.Windows.hImpulseDlg, kImpulseVX, Sixteenths(kx));
        ft::Type(Ui.Windows.hImpulseDlg, kImpulseVZ, Sixteenths(kz));
        Press(Ui.Windows.hImpulseDlg, kImpulseToBody1);
        // Product, then the division by the body's mass of 1 kg, then the sum.
        vx = vx + (1.0L * (kx / 16.0)) / 1.0L;
        vz = vz + (1.0L * (kz / 16.0)) / 1.0L;
        ++impulses;
    };

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        gCycle = cycle;
        Progress();
        SCOPED_TRACE("cycle " + std::to_string(cycle) + ", seed " + std::to_string(seed));

        // The fields show the bodies as the last run (or the load) left
        // them, and stand for exactly those values.
        const Reading shown = Read();
        ASSERT_EQ(ft::TextOf(Ui.Windows.hDataDlg, kDataBody1 + 1), RenderMasked(shown.y, "0.000000e-##"));
        ASSERT_EQ(ft::TextOf(Ui.Windows.hDataDlg, kDataBody1 + 3), RenderMasked(shown.vx, "0.000000e-##"));

        // Between runs: an impulse applies at once, the fields show it and
        // stand for it, so START goes on from it.
        vx = shown.vx;
        vz = shown.vz;
        if (chance(10)) {
            strike();
            const Reading after = Read();
            ASSERT_EQ(after.vx, vx);
            ASSERT_EQ(after.vz, vz);
            ASSERT_EQ(ft::TextOf(Ui.Windows.hDataDlg, kDataBody1 + 3), RenderMasked(vx, "0.000000e-##"));
        }

        // START: the fields become the bodies, to the last bit.
        const long double fieldY = shown.y;
        ASSERT_EQ(FieldValue(Ui.Windows.hDataDlg, kDataBody1 + 4), 1.0L);
        Press(Ui.Windows.hMainBar, kBarStart);
        ASSERT_TRUE(SimulationRunning()) << "START did not start a run";
        Reading prev = Read();
        ASSERT_EQ(prev.y - fieldY, prev.t - lastT) << "the run did not start from the fields";
        long double steps = prev.t - lastT;    // steps of this run so far
        long double offset = prev.y - prev.t;  // y minus clock, fixed between resets

        const int events = int(rng() % 4);
        for (int e = 0; e < events; ++e) {
            if (chance(60)) pause();
            const int kind = int(rng() % 100);
            if (kind < 55) {
                strike();
            } else if (kind < 75) {
                const Reading before = Read();
                Press(Ui.Windows.hTimeDlg, kTimeReset);
                const Reading after = Read();
                // Only the steps since the reset count; without it the clock
                // would show at least what it showed before, plus these.
                ASSERT_GE(after.t, 0);
                ASSERT_LE(after.t, after.y - before.y) << "TIME=0 did not take effect";
                steps += (before.t - prev.t) + (after.y - before.y);
                prev = after;
                offset = after.y - after.t;
                ++clockResets;
            } else if (kind < 95) {
                const Reading before = Read();
                Press(Ui.Windows.hDataDlg, kDataReset);
                const Reading after = Read();
                ASSERT_GE(after.y, 0);
                ASSERT_LE(after.y, after.t - before.t) << "Reset did not bring body 1 back to its start";
                steps += after.t - prev.t;
                prev = after;
                vx = 0;
                vz = 0;
                offset = after.y - after.t;
                ++bodyResets;
            } else {
                // A body without mass cannot be struck: a box, nothing else.
                const std::size_t boxes = script.BoxTexts().size();
                Press(Ui.Windows.hImpulseDlg, kImpulseToBody2);
                ASSERT_EQ(script.BoxTexts().size(), boxes + 1);
                ++refusals;
            }
        }
        if (chance(50)) pause();
        // The start's sample and at least one of a frame tick.
        runsWithFrames += RunSamples().Samples.size() > 1;

        Press(Ui.Windows.hMainBar, kBarStop);
        ASSERT_FALSE(SimulationRunning()) << "STOP returned with the thread still there";
        const Reading last = Read();
        ASSERT_EQ(last.vx, vx) << "an impulse or a reset of the x velocity was lost";
        ASSERT_EQ(last.vz, vz) << "an impulse or a reset of the z velocity was lost";
        ASSERT_EQ(last.vy, 1.0L);
        ASSERT_EQ(last.y - last.t, offset) << "position and clock stepped apart";
        steps += last.t - prev.t;
        ASSERT_GE(steps, 1) << "a run without a single step";
        lastT = last.t;
    }
    Progress();
    std::printf("%d cycles: %d impulses, %d clock resets, %d body resets, %d refusals, %d runs with frames\n", kCycles,
                impulses, clockResets, bodyResets, refusals, runsWithFrames);
    EXPECT_GT(impulses, kCycles / 2);
    EXPECT_GT(clockResets, 0);
    EXPECT_GT(bodyResets, 0);
    EXPECT_GT(refusals, 0);
    // Some runs lasted long enough for frame ticks to read the bodies.
    EXPECT_GT(runsWithFrames, 0);
}

}  // namespace
