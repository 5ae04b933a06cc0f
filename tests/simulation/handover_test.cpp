// Changes and reads made by the user-interface side while a run goes on:
// none may be lost, none may be torn.
#include <atomic>
#include <cmath>
#include <cstdio>

#include "hang_watch.h"
#include "sim_test_util.h"
#include "simulation/simulation.h"

namespace {

using Handover = RunFixture;

// Without masses nothing accelerates, so every value is exact: body 2 moves
// 1 m per step and counts the steps, the clock must equal the steps since its
// last reset, and the velocities must equal the sum of the impulses given.
// A lost impulse or clock reset (the thread writing back a value computed
// before the change) breaks one of these equalities.
TEST_F(Handover, ImpulsesAndClockResetsDuringARunAreNeverLost) {
    SetBody(1, {.m = 0});
    SetBody(2, {.x = 1e6L, .vx = 1, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");

    long double vx1 = 0, vy2 = 0;
    long double clockBase = 1e6L;  // X(2) when the clock was last 0
    long double lastX2 = 1e6L;
    int resets = 0, rounds = 0;
    for (RoundBudget budget; budget.More(rounds); ++rounds) {
        const int i = rounds;
        {
            SimulationAccess access;
            ASSERT_TRUE(SimulationRunning());
            ASSERT_EQ(access->VX[1], vx1) << "impulse lost before round " << i;
            ASSERT_EQ(access->VY[2], vy2) << "impulse lost before round " << i;
            ASSERT_EQ(access->ElapsedTime, access->X[2] - clockBase) << "clock reset lost before round " << i;
            ASSERT_EQ(RunStepCount(), access->X[2] - 1e6L) << "the step count is not that of the park, round " << i;
            ASSERT_GE(access->X[2], lastX2);
            lastX2 = access->X[2];

            access->VX[1] += 0.0009765625L;  // 2^-10
            vx1 += 0.0009765625L;
            if (i % 3 == 0) {
                access->VY[2] -= 0.25L;
                vy2 -= 0.25L;
            }
            if (i % 7 == 0) {
                access->ElapsedTime = 0;
                clockBase = access->X[2];
                ++resets;
            }
        }
        Pause(i);
    }
    StopRunAndWait();
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->VX[1], vx1);
        EXPECT_EQ(sim->VY[2], vy2);
        EXPECT_EQ(sim->ElapsedTime, sim->X[2] - clockBase);
        EXPECT_EQ(RunStepCount(), sim->X[2] - 1e6L) << "every step counts, clock resets or not";
    }
    // The thread really stepped between the changes.
    EXPECT_GT(SimulationAccess()->X[2] - 1e6L, rounds);
    EXPECT_GT(resets, 0);
}

// Both bodies massless with the same velocity: at every step X(2) - X(1) is
// 1000 exactly and X(1) is VX times the clock. A torn snapshot (one body from
// one step, the other or the clock from another) breaks that.
TEST_F(Handover, SnapshotsAreNeverTorn) {
    SetBody(1, {.vx = 0.5L, .vy = -0.25L, .vz = 2, .m = 0});
    SetBody(2, {.x = 1000, .vx = 0.5L, .vy = -0.25L, .vz = 2, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");
    long double lastClock = 0;
    int advanced = 0, rounds = 0;
    for (RoundBudget budget; budget.More(rounds); ++rounds) {
        const int i = rounds;
        long double x1, x2, y1, y2, z2, t;
        {
            SimulationAccess access;
            x1 = access->X[1];
            x2 = access->X[2];
            y1 = access->Y[1];
            y2 = access->Y[2];
            z2 = access->Z[2];
            t = access->ElapsedTime;
        }
        ASSERT_EQ(x2 - x1, 1000) << "round " << i;
        ASSERT_EQ(x1, 0.5L * t) << "round " << i;
        ASSERT_EQ(y1, y2) << "round " << i;
        ASSERT_EQ(z2, 2 * t) << "round " << i;
        ASSERT_GE(t, lastClock);
        if (t > lastClock) ++advanced;
        lastClock = t;
        Pause(i);
    }
    StopRunAndWait();
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->X[2] - sim->X[1], 1000);
    }
    EXPECT_GT(advanced, 10) << "the thread hardly ran between the snapshots";
}

// After a reset of the bodies the run goes on from the initial copy with the
// coefficients of its start, even though the reset also changed the masses.
TEST_F(Handover, ResetDuringARunContinuesFromTheInitialCopyWithTheStartCoefficients) {
    SetBody(1, {.x = -50, .vy = -0.01L, .m = 1e12L});
    SetBody(2, {.x = 50, .vy = 0.02L, .m = 5e11L});
    SetInitialCopy(1, {.x = 10, .y = 3, .vz = 0.05L, .m = 0, .ro = 2});
    SetInitialCopy(2, {.x = -30, .y = -7, .vx = 0.01L, .m = 0, .ro = 3});
    SimulationAccess()->dt = 1;
    const ForceCoefficients startK = ComputeForceCoefficients(SimulationAccess()->M[1], SimulationAccess()->M[2]);
    ASSERT_EQ(StartSimulation(), "");
    std::this_thread::sleep_for(5ms);

    long double clockAtReset;
    SimLocals fromCopy;
    {
        SimulationAccess outer;
        clockAtReset = outer->ElapsedTime;
        ResetState();  // takes its own (nested) access
        fromCopy = LocalsFromRecord();
    }
    std::this_thread::sleep_for(10ms);
    StopRunAndWait();

    {
        SimulationAccess sim;
        EXPECT_EQ(sim->M[1], 0);
        EXPECT_EQ(sim->RO[2], 3);
    }
    fromCopy.K1 = startK.K1;
    fromCopy.K2 = startK.K2;
    fromCopy.ElapsedTime = clockAtReset;
    const long double steps = SimulationAccess()->ElapsedTime - clockAtReset;
    ASSERT_GE(steps, 1);
    StepN(fromCopy, static_cast<long long>(steps));
    ExpectRecordEquals(fromCopy);
    // And the bodies did feel gravity (coefficients of mass 0 would give none).
    EXPECT_NE(SimulationAccess()->VX[1], 0);
}

// An inner scope must not release the thread that the outer scope parked: a
// change made after the inner scope closed would otherwise be lost.
TEST_F(Handover, NestedAccessKeepsTheThreadParkedUntilTheOuterScopeEnds) {
    SetBody(1, {.m = 0});
    SetBody(2, {.x = 1e6L, .vx = 1, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");
    for (int i = 1; i <= 50; ++i) {
        {
            SimulationAccess outer;
            const long double clock = outer->ElapsedTime;
            { SimulationAccess inner; }
            std::this_thread::sleep_for(200us);
            EXPECT_EQ(outer->ElapsedTime, clock);
            outer->VX[1] += 1;
        }
        std::this_thread::sleep_for(100us);
        SimulationAccess check;
        ASSERT_EQ(check->VX[1], i) << "the change after the inner scope was lost";
    }
}

// The run ends by itself while the user-interface side keeps asking for
// snapshots: no wait may hang, and the record holds the last step.
TEST_F(Handover, AccessNeverHangsWhenTheRunEndsByItself) {
    SetBody(1, {.vx = 1, .m = 0});
    SetBody(2, {.x = 200000, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");
    const auto until = std::chrono::steady_clock::now() + 60s;
    long snapshots = 0;
    while (SimulationRunning()) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the run did not end";
        SimulationAccess access;
        ASSERT_EQ(access->X[1], access->ElapsedTime);
        ++snapshots;
    }
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->X[1], 200000);
        EXPECT_EQ(sim->ElapsedTime, 200000);
    }
    EXPECT_NE(LastRunEndReason(), "");
    EXPECT_GT(snapshots, 0);
}

// A stop requested while the thread is parked ends the run without the
// thread overwriting what the user-interface side wrote meanwhile.
TEST_F(Handover, StopWhileParkedEndsTheRunAndKeepsTheChanges) {
    SetBody(1, {.m = 0});
    SetBody(2, {.x = 1e6L, .vx = 1, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");
    std::this_thread::sleep_for(2ms);
    long double clock;
    {
        SimulationAccess access;
        access->VX[1] = 42;
        clock = access->ElapsedTime;
        Sim.StopFlag.RequestStop();
        ASSERT_TRUE(WaitForRunEnd(10s)) << "a parked thread must still see the stop";
    }
    EXPECT_FALSE(SimulationRunning());
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->VX[1], 42);
        EXPECT_EQ(sim->ElapsedTime, clock);
        EXPECT_EQ(sim->X[2] - 1e6L, clock);
    }
}

// Outside a run an access does nothing and changes apply at once.
TEST_F(Handover, AccessOutsideARunIsFree) {
    SetBody(1, {.vx = 3});
    {
        SimulationAccess access;
        access->VX[1] = 5;
    }
    EXPECT_EQ(SimulationAccess()->VX[1], 5);
    EXPECT_TRUE(Sim.StopFlag.StopRequested());
    EXPECT_EQ(Sim.StopFlag.word.load() & RunControl::kPark, 0u);
}

// Two threads giving impulses at the same time lose none of them.
TEST_F(Handover, AccessFromTwoThreadsLosesNothing) {
    SetBody(1, {.m = 0});
    SetBody(2, {.x = 1e6L, .vx = 1, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");
    auto give = [] {
        int n = 0;
        for (RoundBudget budget; budget.More(n) && n < 1000; ++n) {
            {
                SimulationAccess access;
                access->VY[1] += 0.5L;
            }
            Pause(n);
        }
        return n;
    };
    int given = 0;
    std::thread other([&] { given = give(); });
    const int mine = give();
    other.join();
    StopRunAndWait();
    EXPECT_EQ(SimulationAccess()->VY[1], 0.5L * (mine + given));
}

}  // namespace
