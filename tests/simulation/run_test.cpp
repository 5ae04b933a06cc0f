// Runs of the integration thread: start, stop, refusals and runs that end by themselves.
#include <fenv.h>

#include <cmath>
#include <limits>

#include "sim_test_util.h"
#include "simulation/simulation.h"
#include "simulation/testing.h"

namespace {

using namespace std::chrono_literals;

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

using Runs = RunFixture;

void LetItRun(std::chrono::milliseconds t) { std::this_thread::sleep_for(t); }

// The thread and the bare step function give the same state, bit for bit,
// after the same number of steps (dt 1 and 0.25 keep the clock an exact count).
TEST_F(Runs, ThreadMatchesTheBareStepBitForBit) {
    struct Row {
        const char* name;
        BodyValues b1, b2;
        long double dt;
    } rows[] = {
        {"earth and moon",
         {.vy = -12.5L, .m = 5.972e24L},
         {.x = 3.844e8L, .z = 1e6L, .vy = 1022, .vz = 3, .m = 7.342e22L},
         1},
        {"close pair, quarter second", {.x = -0.5L, .vy = 0.1L, .m = 1e9L}, {.x = 0.5L, .vy = -0.3L, .m = 3e8L}, 0.25L},
        {"test particle", {.x = 7e6L, .vx = 1, .vy = 7500, .m = 0}, {.m = 5.972e24L}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FreshRecord();
        SetBody(1, r.b1);
        SetBody(2, r.b2);
        {
            SimulationAccess sim;
            sim->dt = r.dt;
            sim->ElapsedTime = 0;
        }
        const SimLocals start = LocalsFromRecord();

        ASSERT_EQ(StartSimulation(), "");
        LetItRun(30ms);
        StopRunAndWait();

        const long double steps = SimulationAccess()->ElapsedTime / r.dt;
        ASSERT_GE(steps, 1);
        ASSERT_EQ(steps, std::floor(steps));
        SimLocals bare = start;
        StepN(bare, static_cast<long long>(steps));
        ExpectRecordEquals(bare);
        EXPECT_EQ(RunStepCount(), steps) << "the count is this run's";
        EXPECT_EQ(LastRunEndReason(), "");
    }
}

TEST_F(Runs, ZeroTimeStepBecomesOneAndStaysOne) {
    SetBody(1, {.vx = 1, .m = 0});
    SetBody(2, {.x = 1e9L, .m = 0});
    SimulationAccess()->dt = 0;
    ASSERT_EQ(StartSimulation(), "");
    EXPECT_EQ(SimulationAccess()->dt, 1);  // set before the thread exists
    LetItRun(5ms);
    StopRunAndWait();
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->dt, 1);
        EXPECT_GE(sim->ElapsedTime, 1);
        EXPECT_EQ(sim->X[1], sim->ElapsedTime) << "each step moved body 1 by 1 m at 1 m/s";
    }
}

TEST_F(Runs, NegativeTimeStepRunsBackwards) {
    SetBody(1, {.vx = 2, .m = 0});
    SetBody(2, {.x = 1e9L, .m = 0});
    SimulationAccess()->dt = -0.5L;
    ASSERT_EQ(StartSimulation(), "");
    LetItRun(5ms);
    StopRunAndWait();
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->dt, -0.5L);
        EXPECT_LE(sim->ElapsedTime, -0.5L);
        EXPECT_EQ(sim->X[1], 2 * sim->ElapsedTime);
    }
}

TEST_F(Runs, StopRightAfterStartStillMakesAStep) {
    SetBody(1, {.m = 1});
    SetBody(2, {.x = 1, .m = 1});
    SimulationAccess()->dt = 1;
    for (int i = 0; i < 20; ++i) {
        const long double before = SimulationAccess()->ElapsedTime;
        ASSERT_EQ(StartSimulation(), "");
        Sim.StopFlag.RequestStop();
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_GE(SimulationAccess()->ElapsedTime, before + 1) << "run " << i;
    }
}

TEST_F(Runs, StartWhileRunningIsRefused) {
    SetBody(1, {.m = 0});
    SetBody(2, {.x = 1, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");
    const RunCounter h = Sim.hSimThread.load();
    EXPECT_NE(h, 0u);
    EXPECT_NE(StartSimulation(), "");
    EXPECT_EQ(Sim.hSimThread.load(), h);
    EXPECT_FALSE(Sim.StopFlag.StopRequested());
    StopRunAndWait();
    EXPECT_EQ(Sim.hSimThread.load(), 0u);
    EXPECT_TRUE(Sim.StopFlag.StopRequested());
}

// A refused start changes nothing: not dt, not StopFlag, not the bodies.
TEST_F(Runs, StartIsRefusedForCoincidentOrNonFiniteBodies) {
    struct Row {
        const char* name;
        BodyValues b1, b2;
        bool coincident;
    } rows[] = {
        {"both at the origin", {.m = 1}, {.m = 1}, true},
        {"both at the same point, moving",
         {.x = 3, .y = 4, .z = -5, .vx = 1, .m = 1},
         {.x = 3, .y = 4, .z = -5, .vy = 2, .m = 2},
         true},
        {"massless and coincident", {.x = 1}, {.x = 1}, true},
        {"a NaN position", {.y = kNaN, .m = 1}, {.x = 1, .m = 1}, false},
        {"an infinite position", {.m = 1}, {.z = kInf, .m = 1}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FreshRecord();
        SetBody(1, r.b1);
        SetBody(2, r.b2);
        {
            SimulationAccess sim;
            sim->dt = 0;
            sim->ElapsedTime = 3;
        }
        const SimLocals before = LocalsFromRecord();

        const std::string why = StartSimulation();
        if (r.coincident)
            EXPECT_EQ(why, "The two bodies are at the same position; a run cannot start.");
        else
            EXPECT_NE(why.find("not a number"), std::string::npos) << why;
        EXPECT_FALSE(SimulationRunning());
        EXPECT_EQ(SimulationAccess()->dt, 0);
        EXPECT_TRUE(Sim.StopFlag.StopRequested());
        ExpectRecordEquals(before);
    }
}

TEST_F(Runs, ThreadThatCannotBeCreatedLeavesNoHandle) {
    SetBody(1, {.m = 1});
    SetBody(2, {.x = 1, .m = 1});
    SimulationAccess()->dt = 0;
    FailNextThreadStartForTesting();
    EXPECT_EQ(StartSimulation(), "");  // nothing is reported
    EXPECT_FALSE(SimulationRunning());
    EXPECT_EQ(Sim.hSimThread.load(), 0u);
    EXPECT_EQ(SimulationAccess()->ElapsedTime, 0) << "no step was made";
    // STOP then returns at once, and a later START works.
    StopRunAndWait();
    ASSERT_EQ(StartSimulation(), "");
    StopRunAndWait();
    EXPECT_GE(SimulationAccess()->ElapsedTime, 1);
}

// Without gravity the bodies meet exactly; the step that would divide by a
// zero distance is never made.
TEST_F(Runs, RunEndsByItselfWhenTheBodiesMeet) {
    struct Row {
        BodyValues b1, b2;
        long double meetX, steps;
    } rows[] = {
        {{.vx = 1}, {.x = 10}, 10, 10},
        {{.vx = 1}, {.x = 12, .vx = -2}, 4, 4},
        {{.x = 5, .y = 1, .vy = -0.5L}, {.x = 5, .y = -1, .vy = 0.5L}, 5, 2},
    };
    for (const Row& r : rows) {
        FreshRecord();
        SetBody(1, r.b1);
        SetBody(2, r.b2);
        SimulationAccess()->dt = 1;
        ASSERT_EQ(StartSimulation(), "");
        ASSERT_TRUE(WaitForRunEnd()) << "the run did not end by itself";
        EXPECT_EQ(SimulationAccess()->ElapsedTime, r.steps);
        EXPECT_EQ(RunStepCount(), r.steps);
        {
            SimulationAccess sim;
            EXPECT_EQ(sim->X[1], r.meetX);
            EXPECT_EQ(sim->X[2], r.meetX);
            EXPECT_EQ(sim->Y[1], sim->Y[2]);
        }
        EXPECT_NE(LastRunEndReason().find("same position"), std::string::npos) << LastRunEndReason();
        EXPECT_TRUE(Sim.StopFlag.StopRequested()) << "no run is left";
        // The next start from there is refused, and says so.
        EXPECT_EQ(StartSimulation(), "The two bodies are at the same position; a run cannot start.");
    }
}

// A run that overflows to infinity ends by itself, and nothing traps even when
// the thread that starts it has traps enabled.
TEST_F(Runs, RunEndsByItselfWhenTheDistanceOverflowsWithoutTrapping) {
    SetBody(1, {.vx = 1e4931L});  // LDBL_MAX is about 1.19e4932
    SetBody(2, {.x = -1});
    SimulationAccess()->dt = 100;  // dt * VX overflows in the first step
    // Flags left raised by earlier tests in this process would trap here, on
    // the first x87 instruction after the unmasking.
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    const std::string why = StartSimulation();
    fedisableexcept(FE_ALL_EXCEPT);
    ASSERT_EQ(why, "");
    ASSERT_TRUE(WaitForRunEnd());
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->ElapsedTime, 100) << "one step, the one that overflowed";
        EXPECT_TRUE(std::isinf(sim->X[1]));
        EXPECT_EQ(sim->VX[1], 1e4931L);
        EXPECT_EQ(sim->X[2], -1);
    }
    EXPECT_NE(LastRunEndReason().find("infinite or not a number"), std::string::npos) << LastRunEndReason();
    // A new start knows why it cannot go on.
    EXPECT_NE(StartSimulation(), "");
    EXPECT_FALSE(SimulationRunning());
}

TEST_F(Runs, EndReasonIsClearedByTheNextStartAndEmptyAfterStop) {
    SetBody(1, {.vx = 1});
    SetBody(2, {.x = 2});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_NE(LastRunEndReason(), "");
    SetBody(1, {.m = 1});
    SetBody(2, {.x = 1, .m = 1});
    ASSERT_EQ(StartSimulation(), "");
    EXPECT_EQ(LastRunEndReason(), "") << "nothing to say while running";
    StopRunAndWait();
    EXPECT_EQ(LastRunEndReason(), "");
}

}  // namespace
