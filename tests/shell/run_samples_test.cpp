// The run's measurements and sample log, on the record with no run going (no
// display): what the log keeps when it fills, the drift's reference and the
// warning's latch, and what a stopped state keeps of the last run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <chrono>
#include <thread>

#include "panels/run_samples.h"
#include "simulation/run_burns.h"
#include "simulation/simulation.h"

namespace {

class RunSamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStateArrays();
        // Two equal masses 1e7 m apart, body 2 moving across.
        {
            SimulationAccess sim;
            sim->M[1] = sim->M[2] = 1e24L;
            sim->X[2] = 1e7L;
            sim->VY[2] = 100;
            sim->ElapsedTime = 0;
        }
        ResetRunSamples();
    }
    void TearDown() override { SetRunSampleCapacityForTesting(0); }

    static void Begin() {
        PrepareRunSamples();
        BeginRunSamples();
    }
    // A tick that finds the bodies moved on.
    static const RunFigures& TickAt(long double time) {
        {
            SimulationAccess sim;
            sim->ElapsedTime = time;
            sim->Y[2] = time;
        }
        return SampleRun();
    }
    static std::vector<double> LoggedTimes() {
        std::vector<double> times;
        for (const RunSample& s : RunSamples().Samples) times.push_back(s.Time);
        return times;
    }
};

TEST_F(RunSamplesTest, AFullLogKeepsTheStartAndEverySecondSampleThenLogsEverySecondTick) {
    SetRunSampleCapacityForTesting(8);
    Begin();
    for (int tick = 1; tick <= 20; ++tick) TickAt(tick);
    // Full at tick 8 and again at tick 16.
    EXPECT_EQ(LoggedTimes(), (std::vector<double>{0, 4, 8, 12, 16, 20}));
    SimulationAccess()->ElapsedTime = 21.5L;
    EndRunSamples();
    EXPECT_EQ(LoggedTimes().back(), 21.5);
    // The next run logs every tick again, from its own start.
    Begin();
    for (int tick = 22; tick <= 24; ++tick) TickAt(tick);
    EXPECT_EQ(LoggedTimes(), (std::vector<double>{21.5, 22, 23, 24}));
}

TEST_F(RunSamplesTest, ATickThatFindsTheSameStateLogsNothing) {
    Begin();
    TickAt(1);
    SampleRun();  // nothing moved: a slow pace, or a run that had ended
    EndRunSamples();
    EXPECT_EQ(LoggedTimes(), (std::vector<double>{0, 1}));
}

TEST_F(RunSamplesTest, DriftIsAgainstTheStartAndTheWarningStaysUpUntilARebase) {
    Begin();
    const long double e0 = LastRunFigures().Now.Sums.Energy;
    ASSERT_LT(e0, 0);
    EXPECT_EQ(LastRunFigures().Drift, 0);
    EXPECT_FALSE(LastRunFigures().Suspect);

    // Thrown out past 1000 times the start separation ...
    SimulationAccess()->X[2] = 2e10L;
    const RunFigures& out = SampleRun();
    EXPECT_TRUE(out.Suspect);
    EXPECT_NEAR(static_cast<double>(out.Drift), static_cast<double>(RelativeEnergyError(out.Now.Sums.Energy, e0)),
                1e-15);
    // ... and back: the warning stays.
    {
        SimulationAccess sim;
        sim->X[2] = 1e7L;
        sim->ElapsedTime = 1;
    }
    EXPECT_TRUE(SampleRun().Suspect);

    // The user changes the bodies: measured from there on, the warning down.
    SimulationAccess()->VY[2] = 50;
    RebaseRunSamples();
    SimulationAccess()->ElapsedTime = 2;
    const RunFigures& after = SampleRun();
    EXPECT_FALSE(after.Suspect);
    EXPECT_EQ(after.Drift, 0);
}

// A burn the run applies changes the energy by the user's plan, not by the
// integration: the drift is measured from the state just after it, and it
// raises no time-step warning.
TEST_F(RunSamplesTest, ABurnTheRunAppliesIsANewStartForTheDrift) {
    // The sun and the earth on a circle, an hour a step; a large prograde
    // burn after ten days. Paced at 500 steps a second, the run makes few
    // steps after the burn before it is stopped, however busy the machine.
    {
        SimulationAccess sim;
        sim->M[1] = 1.989e30L;
        sim->M[2] = 5.972e24L;
        sim->X[2] = 1.496e11L;
        sim->VY[2] = 29785;
        sim->dt = 3600;
    }
    RemoveAllBurns();
    ASSERT_TRUE(SetRunPace(500 * 3600));
    ASSERT_EQ(ScheduleBurn({BurnMoment::AtTime, 864000, 2, {9000, 0, 0}}).Why, "");
    PrepareRunSamples();
    ASSERT_EQ(StartSimulation(), "");
    BeginRunSamples();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!LastBurnCame() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::optional<BurnCame> b = LastBurnCame();
    Sim.StopFlag.RequestStop();
    ASSERT_TRUE(AwaitRunEnd(std::chrono::nanoseconds(std::chrono::seconds(30)).count()));
    ASSERT_TRUE(b && b->Applied && b->DuringRun);
    const RunFigures& f = EndRunSamples();
    long double m1, m2;
    {
        SimulationAccess sim;
        m1 = sim->M[1];
        m2 = sim->M[2];
    }
    const long double afterBurn = MeasureOrbit(b->After, m1, m2).Sums.Energy;
    EXPECT_EQ(f.Drift, RelativeEnergyError(f.Now.Sums.Energy, afterBurn));
    EXPECT_LT(fabsl(f.Drift), 1e-3L);
    EXPECT_FALSE(f.Suspect) << "the burn was taken for a time step too large";
    RemoveAllBurns();
    SetRunPace(kAsFastAsPossible);
}

TEST_F(RunSamplesTest, AStoppedStateKeepsTheRunsFiguresUntilTheBodiesChange) {
    Begin();
    TickAt(1);
    EndRunSamples();
    ASSERT_TRUE(LastRunFigures().OfRun);
    bool changed = true;
    EXPECT_TRUE(MeasureStoppedState(&changed).OfRun);
    EXPECT_FALSE(changed);
    // The clock alone moved.
    SimulationAccess()->ElapsedTime = 0;
    EXPECT_TRUE(MeasureStoppedState(&changed).OfRun);
    EXPECT_FALSE(changed);
    EXPECT_EQ(LastRunFigures().Time, 0);
    // A body moved: its own figures, none of the run's.
    SimulationAccess()->Z[1] = 5;
    const RunFigures& f = MeasureStoppedState(&changed);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(f.OfRun);
    EXPECT_TRUE(std::isnan(f.Drift));
    EXPECT_TRUE(std::isnan(f.StepsPerSecond));
    EXPECT_FALSE(f.Suspect);
}

}  // namespace
