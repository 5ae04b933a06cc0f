// The record outlives every static object of the process: a run still
// stepping while the process exits stores its last step into a record that
// exists. Under AddressSanitizer a record whose arrays exit had freed fails
// this at the thread's first write.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim_test_util.h"
#include "simulation/simulation.h"

namespace {

std::atomic<bool> gStopAfterExit{false};

void Say(const char* text) {
    const ssize_t ignored = write(2, text, std::strlen(text));
    (void)ignored;
}

// A finaliser of the test program itself: exit runs it after the destructors
// of the static objects, which were registered at start-up.
__attribute__((destructor)) void StopTheRunLeftGoingAtExit() {
    if (!gStopAfterExit.load()) return;
    Sim.StopFlag.RequestStop();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SimulationRunning()) {
        if (std::chrono::steady_clock::now() > until) {
            Say("the integration thread did not end within 10 s of the stop request\n");
            _exit(3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SimulationAccess sim;
    if (sim->X.size() != 3 || !(sim->ElapsedTime > 0) || sim->Y[1] == 0) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the record does not hold the run's last step: %zu bodies, clock %Lg, y1 %Lg\n", sim->X.size(),
                      sim->ElapsedTime, sim->X.size() == 3 ? sim->Y[1] : 0.0L);
        Say(text);
        _exit(4);
    }
    _exit(0);
}

TEST(Lifetime, ARunStillSteppingWhenTheProcessExitsStoresIntoALiveRecord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FreshRecord();
            SetBody(1, {.x = -1e7L, .vy = 100, .m = 1e24L});
            SetBody(2, {.x = 1e7L, .vy = -100, .m = 1e24L});
            SimulationAccess()->dt = 1;
            if (StartSimulation() != "") _exit(5);
            gStopAfterExit = true;
            std::exit(6);  // ends with the finaliser's code, or with 6 if it never ran
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
