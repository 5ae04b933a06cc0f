// The figures the window program shows of its own run (simulation/orbit.h,
// measured on the record after the integration thread stopped) and the CSV
// it exports of its samples, against what zorvant-batch writes for the same
// project and steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "batch/batch_run.h"
#include "batch_test_util.h"
#include "simulation/orbit.h"
#include "simulation/simulation.h"
#include "simulation/trajectory_csv.h"

namespace {

using namespace batchtest;

// Compares what the window program computes in its own process with the CSV the command-line tool
// writes for the same project, time step and step count. One test runs the integration thread for
// a moment, derives the step count from the stopped clock and asks the tool for just that many
// steps; another steps a copy itself and compares the exported text line by line; the last
// measures the shipped projects. The simulation record is shared: RecordState copies it out
// through SimulationAccess, and that copy has to be taken before the next load overwrites the
// record.
SimLocals RecordState() {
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
        s.ElapsedTime = sim->ElapsedTime;
    }
    return s;
}

// Runs the integration thread from the project for a moment; the steps done.
long long RunTheProgramBriefly(const ProjectValues& p, long double dt) {
    // Works on a copy, so the caller's project keeps its own dt while the run uses the
    // whole-number one the step count below depends on.
    ProjectValues q = p;
    q.dt = dt;
    LoadAsTheWindowProgramStarts(q);
    EXPECT_EQ(StartSimulation(), "");
    // How many steps fit in this sleep differs from run to run, so the count is read back from the
    // clock afterwards instead of being fixed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Sim.StopFlag.RequestStop();
    // The wait has a deadline, so a thread that does not stop fails the test instead of hanging
    // it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (SimulationRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(SimulationRunning()) << "the integration thread did not stop";
    // dt is a whole number, so the clock counts the steps exactly.
    SimulationAccess sim;
    // With dt = 60 a clock of 1234560 s gives 20576 steps. The cast drops a fraction, so the
    // product on the next line has to come back to the clock exactly.
    const long long steps = static_cast<long long>(sim->ElapsedTime / dt);
    EXPECT_EQ(static_cast<long double>(steps) * dt, sim->ElapsedTime);
    return steps;
}

TEST(SharedFigures, TheProgramsRunAgreesWithTheBatchCsv) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string project;
    };
    std::vector<Case> cases;
    for (const char* example : {"Sun-Earth", "Comet", "Flyby"})
        cases.push_back({example, std::string(ZV_PROJECTS_DIR) + "/" + example + ".txt"});
    // A second body of mass 0 brings in the test-particle kind, for which the energy column is
    // named specific_energy.
    cases.push_back({"test particle", WriteProject(dir, "satellite.txt", Orbit(kEarthMass, 0, 7e6L, 0.2L, 1))});
    const long double dt = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectValues p;
        ASSERT_EQ(LoadProjectFile(c.project, p), "") << c.project;
        const long long steps = RunTheProgramBriefly(p, dt);
        ASSERT_GT(steps, 0);
        const SimLocals now = RecordState();
        const long double m1 = SimulationAccess()->M[1], m2 = SimulationAccess()->M[2];

        const std::string csvPath = dir / "run.csv";
        // With --every equal to --steps the file holds two rows, the start and the last step,
        // hence rows[1] below.
        const Outcome o = RunTool({c.project, "--dt", "60", "--steps", std::to_string(steps), "--every",
                                   std::to_string(steps), "--csv", csvPath});
        ASSERT_EQ(o.status, 0) << o.err;
        const Csv csv = ParseCsv(ReadAll(csvPath));
        ASSERT_TRUE(csv.problems.empty()) << csv.problems.front();
        ASSERT_EQ(csv.rows.size(), 2u);
        const std::vector<double>& row = csv.rows[1];
        // Step, 13 state values, then energy, its relative error, Px, Py, Pz and Lz: 1 + 13 + 6 =
        // 20 columns.
        ASSERT_EQ(row.size(), 20u);
        ASSERT_EQ(row[0], double(steps));

        // Start of the run, as the program keeps it for the drift.
        LoadAsTheWindowProgramStarts(p);
        const OrbitFigures start = MeasureOrbit(RecordState(), m1, m2);
        const OrbitFigures f = MeasureOrbit(now, m1, m2);
        // In the order of the CSV's columns 1 to 13, so state[i] belongs to row[1 + i]; for
        // example state[7] is X2, column 8.
        const long double state[13] = {now.ElapsedTime, now.X1, now.Y1, now.Z1,  now.VX1, now.VY1, now.VZ1,
                                       now.X2,          now.Y2, now.Z2, now.VX2, now.VY2, now.VZ2};
        for (int i = 0; i < 13; ++i) EXPECT_EQ(row[1 + i], double(state[i])) << csv.header[1 + i];
        EXPECT_EQ(csv.header[14], f.Kind == EnergyKind::TestParticle ? "specific_energy" : "energy");
        EXPECT_EQ(row[14], double(f.Sums.Energy));
        EXPECT_EQ(row[15], double(RelativeEnergyError(f.Sums.Energy, start.Sums.Energy)));
        EXPECT_EQ(row[16], double(f.Sums.Px));
        EXPECT_EQ(row[17], double(f.Sums.Py));
        EXPECT_EQ(row[18], double(f.Sums.Pz));
        EXPECT_EQ(row[19], double(f.Sums.Lz));
        // r and v from the row's own positions and velocities.
        const double r = std::hypot(row[8] - row[2], row[9] - row[3], row[10] - row[4]);
        const double v = std::hypot(row[11] - row[5], row[12] - row[6], row[13] - row[7]);
        EXPECT_NEAR(double(f.Separation) / r, 1.0, 1e-12);
        EXPECT_NEAR(double(f.RelativeSpeed) / v, 1.0, 1e-12);
    }
}

TEST(SharedFigures, ExportedSamplesAreTheBatchCsvLinesWithRAndV) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string project;
    };
    const Case cases[] = {
        {"Comet", std::string(ZV_PROJECTS_DIR) + "/Comet.txt"},
        {"test particle", WriteProject(dir, "satellite.txt", Orbit(kEarthMass, 0, 7e6L, 0.2L, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string csvPath = dir / "run.csv";
        const Outcome o = RunTool({c.project, "--dt", "60", "--steps", "5000", "--every", "1000", "--csv", csvPath});
        ASSERT_EQ(o.status, 0) << o.err;
        const std::vector<std::string> batch = Split(ReadAll(csvPath), '\n');

        // The same run stepped here, a sample at each of the batch's rows.
        ProjectValues p;
        ASSERT_EQ(LoadProjectFile(c.project, p), "");
        const BatchStart start = StartFromProject(p, 60.0L);
        SimLocals s = start.Locals;
        const OrbitFigures first = MeasureOrbit(s, start.M1, start.M2);
        std::vector<RunSample> samples;
        // Samples before stepping and breaks after the sample, so steps 0, 1000, ... 5000 give six
        // samples and no step 5001 is taken.
        for (long long step = 0;; ++step) {
            if (step % 1000 == 0) {
                const OrbitFigures f = MeasureOrbit(s, start.M1, start.M2);
                samples.push_back(MakeRunSample(step, s, f, RelativeEnergyError(f.Sums.Energy, first.Sums.Energy)));
            }
            if (step == 5000) break;
            ASSERT_TRUE(SimulationStep(s));
        }
        const std::vector<std::string> ours = Split(RunSamplesCsv(first.Kind, samples), '\n');
        ASSERT_EQ(ours.size(), batch.size());
        ASSERT_EQ(ours.size(), 8u);  // header, steps 0 to 5000, and the empty piece after the last line end
        EXPECT_EQ(ours[0], batch[0] + ",r,v");
        for (std::size_t i = 1; i < ours.size() - 1; ++i) {
            SCOPED_TRACE(batch[i]);
            // The comma after the batch line is part of the match, so a last number with extra
            // digits does not pass as the same one.
            ASSERT_EQ(ours[i].substr(0, batch[i].size() + 1), batch[i] + ",");
            const std::vector<std::string> rv = Split(ours[i].substr(batch[i].size() + 1), ',');
            ASSERT_EQ(rv.size(), 2u);
            const RunSample& r = samples[i - 1];
            // The texts of r and v have to read back as the very doubles in the sample, so the
            // export must print enough digits.
            EXPECT_EQ(ParseCsv("r,v\n" + rv[0] + "," + rv[1] + "\n").rows.at(0), (std::vector<double>{r.R, r.V}));
        }
    }
}

// The shipped examples as their README describes them, each in a plane tilted
// 30 degrees from the x-y plane (what the view's starting camera sees open).
TEST(SharedFigures, TheShippedExamplesAreTheOrbitsTheirReadmeDescribes) {
    constexpr double kAuM = 1.495978707e11, kDay = 86400, kYear = 365.25 * kDay;
    struct Case {
        const char* name;
        bool bound;
        double e, eTolerance;
        double period;     // s, when bound
        double periapsis;  // m
        double excess;     // m/s, when unbound
    };
    // A tolerance of -1 skips the eccentricity comparison for Flyby, which is only required to
    // exceed 1. Comet's numbers hang together: a periapsis of 0.6 au at e = 0.9 means a = 0.6 /
    // 0.1 = 6 au, and 6 to the power 1.5 is 14.7 years.
    const Case cases[] = {
        {"Sun-Earth", true, 0, 1e-4, 365.2 * kDay, 1.496e11, 0},
        {"Earth-Moon", true, 0.0549, 1e-3, 27.29 * kDay, 384400e3 * (1 - 0.0549), 0},
        {"Binary-Star", true, 0, 1e-4, 4.463 * kDay, 1e10, 0},
        {"Comet", true, 0.9, 1e-3, 14.7 * kYear, 0.6 * kAuM, 0},
        {"Satellite", true, 0, 1e-4, 11.97 * 3600, 26560e3, 0},
        {"Flyby", false, 0, -1, 0, 0.25 * kAuM, 30e3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectValues p;
        ASSERT_EQ(LoadProjectFile(std::string(ZV_PROJECTS_DIR) + "/" + c.name + ".txt", p), "");
        const BatchStart start = StartFromProject(p, std::nullopt);
        const KeplerOrbit k = MeasureOrbit(start.Locals, start.M1, start.M2).Orbit;
        ASSERT_TRUE(k.Defined);
        EXPECT_NEAR(double(k.Inclination), 30, 0.01);
        EXPECT_EQ(k.Bound, c.bound);
        if (c.eTolerance >= 0) {
            EXPECT_NEAR(double(k.Eccentricity), c.e, c.eTolerance);
        }
        EXPECT_NEAR(double(k.Periapsis) / c.periapsis, 1, 0.01);
        if (c.bound) {
            EXPECT_NEAR(double(k.Period) / c.period, 1, 0.002);
        } else {
            EXPECT_GT(double(k.Eccentricity), 1);
            EXPECT_NEAR(double(k.ExcessSpeed) / c.excess, 1, 0.01);
        }
    }
}

}  // namespace
