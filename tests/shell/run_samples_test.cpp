// The run's measurements and sample log, on the record with no run going (no
// display): what the log keeps when it fills, the drift's reference and the
// warning's latch, and what a stopped state keeps of the last run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "panels/run_samples.h"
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
    EXPECT_NEAR(static_cast<double>(out.Drift),
                static_cast<double>(RelativeEnergyError(out.Now.Sums.Energy, e0)), 1e-15);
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
