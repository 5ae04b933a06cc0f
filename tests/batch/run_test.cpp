// The batch run in process: its start is the window program's start, its
// steps are the window program's steps to the bit, its figures hold for
// known orbits, and it ends as asked.
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <csignal>
#include <thread>

#include "batch_test_util.h"
#include "project/numbers.h"
#include "simulation/simulation.h"

namespace {

using namespace batchtest;

SimLocals LocalsFromRecord() {
    SimLocals s;
    {
        SimulationAccess sim;
        s.X1 = sim->X[1];
        s.Y1 = sim->Y[1];
        s.Z1 = sim->Z[1];
        s.VX1 = sim->VX[1];
        s.VY1 = sim->VY[1];
        s.VZ1 = sim->VZ[1];
        s.X2 = sim->X[2];
        s.Y2 = sim->Y[2];
        s.Z2 = sim->Z[2];
        s.VX2 = sim->VX[2];
        s.VY2 = sim->VY[2];
        s.VZ2 = sim->VZ[2];
    }
    const ForceCoefficients k = ComputeForceCoefficients(SimulationAccess()->M[1], SimulationAccess()->M[2]);
    s.K1 = k.K1;
    s.K2 = k.K2;
    {
        SimulationAccess sim;
        s.dt = sim->dt == 0 ? 1 : sim->dt;
        s.ElapsedTime = sim->ElapsedTime;
    }
    return s;
}

void ExpectSameBits(const SimLocals& got, const SimLocals& want) {
    const long double g[13] = {got.X1, got.Y1, got.Z1,  got.VX1, got.VY1, got.VZ1,        got.X2,
                               got.Y2, got.Z2, got.VX2, got.VY2, got.VZ2, got.ElapsedTime};
    const long double w[13] = {want.X1, want.Y1, want.Z1,  want.VX1, want.VY1, want.VZ1,        want.X2,
                               want.Y2, want.Z2, want.VX2, want.VY2, want.VZ2, want.ElapsedTime};
    const char* names[13] = {"X1", "Y1", "Z1", "VX1", "VY1", "VZ1", "X2", "Y2", "Z2", "VX2", "VY2", "VZ2", "time"};
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(SameBits(g[i], w[i])) << names[i] << ": batch " << Hex(g[i]) << ", library " << Hex(w[i]);
}

RunReport RunSteps(const BatchStart& start, long long steps, long long every = 1000, CsvOutput* csv = nullptr) {
    RunSettings settings;
    settings.Steps = steps;
    settings.Every = every;
    return Integrate(start, settings, csv);
}

// Projects with digits the data panel drops, a body of mass 0, a density of
// 0, a dt the panel rounds, and a negative dt.
std::vector<std::pair<const char*, ProjectValues>> Projects() {
    std::vector<std::pair<const char*, ProjectValues>> list;
    list.emplace_back("Sun-Earth", CircularSunEarth(3600));
    ProjectValues raw;  // as a hand-written file may hold them
    raw.dt = 1234.5678L;
    raw.Body[1] = {-1.23456789e9L, 2.2e8L, -0.00000035L, 1.11111111L, -2.5e-3L, 0, 6.0123456789e29L, 0};
    raw.Body[2] = {7.7777777e10L, -3.3e9L, 1e-16L, 0.5L, 31234.56789L, -7.5L, 3.3333333e28L, 1000};
    list.emplace_back("hand-written digits", raw);
    ProjectValues satellite = Orbit(5.972e24L, 0, 7e6L, 0.05L, 10);
    list.emplace_back("massless satellite", satellite);
    ProjectValues backwards = Orbit(2e30L, 1e30L, 3e11L, 0.6L, -7200);
    list.emplace_back("negative dt", backwards);
    ProjectValues zeroDt = Orbit(1e3L, 1e3L, 10, 0.1L, 0);
    list.emplace_back("dt 0", zeroDt);
    return list;
}

TEST(BatchStart, IsTheWindowProgramsStart) {
    for (const auto& [name, p] : Projects()) {
        SCOPED_TRACE(name);
        LoadAsTheWindowProgramStarts(p);
        const BatchStart b = StartFromProject(p, std::nullopt);
        ASSERT_EQ(b.Error, "");
        ExpectSameBits(b.Locals, LocalsFromRecord());
        EXPECT_TRUE(SameBits(b.Locals.K1, LocalsFromRecord().K1));
        EXPECT_TRUE(SameBits(b.Locals.K2, LocalsFromRecord().K2));
        EXPECT_TRUE(SameBits(b.Locals.dt, LocalsFromRecord().dt));
        {
            SimulationAccess sim;
            EXPECT_TRUE(SameBits(b.M1, sim->M[1]));
            EXPECT_TRUE(SameBits(b.M2, sim->M[2]));
        }
    }
}

TEST(BatchStart, DensityZeroBecomesOneWithAWarning) {
    ProjectValues p = CircularSunEarth(3600);
    p.Body[2].RO = 0;
    BatchStart b = StartFromProject(p, std::nullopt);
    EXPECT_EQ(b.Error, "");
    EXPECT_EQ(double(b.RO1), 1408.0);
    EXPECT_EQ(double(b.RO2), 1.0);
    ASSERT_EQ(b.Warnings.size(), 1u);
    EXPECT_EQ(b.Warnings[0], "body 2: Density cannot be 0 (zero) ; changed to : 1 kg/m3");

    p.Body[1].RO = 0;
    b = StartFromProject(p, std::nullopt);
    ASSERT_EQ(b.Warnings.size(), 2u);
    EXPECT_EQ(b.Warnings[0].substr(0, 7), "body 1:");
    EXPECT_EQ(b.Warnings[1].substr(0, 7), "body 2:");
}

TEST(BatchStart, GivenDtReplacesTheProjectsAndZeroMeansOne) {
    const ProjectValues p = CircularSunEarth(3600);
    EXPECT_EQ(double(StartFromProject(p, 0.012345678L).Locals.dt), double(0.012345678L));  // not rounded
    EXPECT_EQ(double(StartFromProject(p, -60).Locals.dt), -60.0);
    EXPECT_EQ(double(StartFromProject(p, 0).Locals.dt), 1.0);
}

TEST(BatchStart, CoincidentOrUnmeasurableBodiesCannotStart) {
    ProjectValues p;
    p.Body[1] = {5, 5, 5, 1, 0, 0, 1, 1};
    p.Body[2] = {5, 5, 5, 0, 1, 0, 1, 1};
    EXPECT_EQ(StartFromProject(p, std::nullopt).Error, "the two bodies are at the same position; the run cannot start");
    // A file may hold numbers up to about 1e4932; the square of their
    // difference overflows.
    p.Body[1].X = -1e4900L;
    p.Body[2].X = 1e4900L;
    EXPECT_EQ(StartFromProject(p, std::nullopt).Error,
              "the distance between the two bodies is infinite or not a number; the run cannot start");
}

TEST(BatchRun, FinalStateIsTheLibrarysStepToTheBit) {
    for (const auto& [name, p] : Projects()) {
        for (long long steps : {0LL, 1LL, 2LL, 999LL, 54321LL}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(steps) + " steps");
            LoadAsTheWindowProgramStarts(p);
            SimLocals direct = LocalsFromRecord();
            for (long long i = 0; i < steps; ++i) ASSERT_TRUE(SimulationStep(direct));
            const RunReport r = RunSteps(StartFromProject(p, std::nullopt), steps, 7);
            EXPECT_EQ(r.End, RunEnd::Complete);
            EXPECT_EQ(r.StepsDone, steps);
            ExpectSameBits(r.Final, direct);
        }
    }
}

// The window program's own integration thread, stopped after some steps,
// and the batch run of that many steps end in the same state.
TEST(BatchRun, FinalStateIsTheIntegrationThreadsToTheBit) {
    const ProjectValues p = Orbit(kSunMass, kEarthMass, kAU, 0.3L, 3600);
    LoadAsTheWindowProgramStarts(p);
    ASSERT_EQ(StartSimulation(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Sim.StopFlag.RequestStop();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (SimulationRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(SimulationRunning());
    // dt is a whole number, so the clock counts the steps exactly.
    const long long steps = static_cast<long long>(SimulationAccess()->ElapsedTime / 3600);
    ASSERT_GT(steps, 0);
    ASSERT_EQ(static_cast<long double>(steps) * 3600, SimulationAccess()->ElapsedTime);
    SimLocals thread;
    {
        SimulationAccess sim;
        thread.X1 = sim->X[1];
        thread.Y1 = sim->Y[1];
        thread.Z1 = sim->Z[1];
        thread.VX1 = sim->VX[1];
        thread.VY1 = sim->VY[1];
        thread.VZ1 = sim->VZ[1];
        thread.X2 = sim->X[2];
        thread.Y2 = sim->Y[2];
        thread.Z2 = sim->Z[2];
        thread.VX2 = sim->VX[2];
        thread.VY2 = sim->VY[2];
        thread.VZ2 = sim->VZ[2];
        thread.ElapsedTime = sim->ElapsedTime;
    }

    const RunReport r = RunSteps(StartFromProject(p, std::nullopt), steps);
    ExpectSameBits(r.Final, thread);
}

TEST(BatchRun, CircularOrbitPeriodMatchesKepler) {
    // Semi-implicit Euler reads the start velocity as the one half a step
    // back, so the orbit it follows is a little wider than the start state's
    // Kepler orbit: the measured period exceeds Kepler's by about
    // 0.7 (w dt)^2, w = 2 pi / T (here 3.6e-7 at dt = 3600 s, 8766 steps a
    // turn). The bound is (w dt)^2, and the period is longer, never shorter.
    struct Case {
        long double dt;
        int orbits;
    };
    const Case cases[] = {{600, 3}, {3600, 10}, {6 * 3600, 40}, {24 * 3600, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(double(c.dt)));
        const BatchStart b = StartFromProject(CircularSunEarth(c.dt), std::nullopt);
        const long double T = KeplerPeriod(kSunMass, kEarthMass, kAU);
        const RunReport r = RunSteps(b, static_cast<long long>(c.orbits * T / c.dt) + 10);
        ASSERT_TRUE(r.Period && r.Period->Active());
        EXPECT_EQ(r.Period->Turns(), c.orbits);
        // The file keeps 7 digits, so the start orbit differs a little from the construction.
        EXPECT_NEAR(double(r.Kepler.Period / T), 1.0, 3e-6);
        const long double wdt = 2 * kPi / r.Kepler.Period * c.dt;
        const long double relative = (r.Period->MeanPeriod() - r.Kepler.Period) / r.Kepler.Period;
        EXPECT_GT(relative, 0);
        EXPECT_LT(relative, wdt * wdt);
        EXPECT_LE(r.Period->LongestPeriod() - r.Period->ShortestPeriod(), 1e-6L * T);
    }
}

TEST(BatchRun, EndsAsAskedOrWhenTheStepCannotGoOn) {
    ScratchDir dir;
    struct Case {
        const char* name;
        BatchStart start;
        long long steps;
        int stop;  // the flag's value from the start
        RunEnd end;
        long long doneAtMost;
    };
    const BatchStart orbit = StartFromProject(CircularSunEarth(3600), std::nullopt);
    // Massless bodies meeting after one step.
    ProjectValues meet;
    meet.dt = 1;
    meet.Body[1] = {0, 0, 0, 1, 0, 0, 0, 1};
    meet.Body[2] = {2, 0, 0, -1, 0, 0, 0, 1};
    // A separation whose square overflows after the first step.
    BatchStart runaway = StartFromProject(meet, std::nullopt);
    runaway.Locals.X2 = 1e2400L;
    runaway.Locals.VX2 = 1e4931L;
    const Case cases[] = {
        {"complete", orbit, 10000, 0, RunEnd::Complete, 10000},
        {"stopped", orbit, 1000000000, SIGINT, RunEnd::Stopped, 4096},
        {"meet", StartFromProject(meet, std::nullopt), 50, 0, RunEnd::Coincident, 1},
        {"runaway", runaway, 50, 0, RunEnd::NotFinite, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> stop{c.stop};
        CsvOutput csv;
        ASSERT_EQ(csv.Open(dir / "out.csv"), "");
        csv.Header(EnergyKind::Total);
        RunSettings settings;
        settings.Steps = c.steps;
        settings.Every = 1000;
        settings.Stop = &stop;
        const RunReport r = Integrate(c.start, settings, &csv);
        EXPECT_EQ(r.End, c.end);
        EXPECT_GE(r.StepsDone, 1);
        EXPECT_LE(r.StepsDone, c.doneAtMost);
        if (c.end == RunEnd::Complete) {
            EXPECT_EQ(r.StepsDone, c.steps);
        }
        // The state is the last step that could be computed, and is the last row.
        SimLocals direct = c.start.Locals;
        for (long long i = 0; i < r.StepsDone; ++i) ASSERT_TRUE(SimulationStep(direct));
        ExpectSameBits(r.Final, direct);
        ASSERT_EQ(csv.Commit(), "");
        const Csv rows = ParseCsv(ReadAll(dir / "out.csv"));
        ASSERT_FALSE(rows.rows.empty());
        EXPECT_EQ(rows.rows.back()[0], double(r.StepsDone));
        EXPECT_EQ(r.Rows, static_cast<long long>(rows.rows.size()));
    }
}

}  // namespace
