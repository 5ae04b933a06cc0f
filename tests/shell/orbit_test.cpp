// The ORBIT panel in the running program: its button, its figures against
// zorvant-batch's for the same project and step, the sample log, the warning
// of a time step too large, the refresh outside a run, the pace choice and
// the chart's theme.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "controls/strip_chart.h"
#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "panels/run_samples.h"
#include "panels/tool_panels.h"
#include "platform/testing.h"
#include "project/numbers.h"
#include "shell/control_bar.h"
#include "shell/view_menu.h"
#include "simulation/simulation.h"
#include "tests/common/command.h"
#include "tests/shell/support.h"
#include "ui/pace.h"
#include "ui/skin.h"
#include "ui/window_state.h"

namespace {

using st::ProgramTest;

const std::string kProjects = ZV_PROJECTS_DIR;

std::string Shown(int id) { return GetWindowText(GetDlgItem(Ui.Windows.hOrbitDlg, id)); }
bool WarningShown() { return IsWindowVisible(GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitWarning)); }

void PressBar(int id) { prog::Press(Ui.Windows.hMainBar, id); }

// Loads an example through the DATA panel's Load and its (scripted) dialog.
void LoadExample(st::Boxes& boxes, const std::string& name) {
    boxes.paths.push_back(kProjects + "/" + name);
    prog::Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, kProjects + "/" + name) << "the example did not load";
}

void FramesAt20PerSecond() {
    while (Ui.Choices.FpsIndex != 5) PressBar(kBarFps);
}

// START, at least `ticks` frame ticks of the run, STOP.
void RunForTicks(int ticks) {
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning()) << "START did not start a run";
    const std::size_t before = RunSamples().Samples.size();
    ASSERT_TRUE(st::PumpUntil([&] { return RunSamples().Samples.size() >= before + ticks; }))
        << "waited for " << ticks << " frame ticks";
    PressBar(kBarStop);
    ASSERT_FALSE(SimulationRunning());
}

// One row of zorvant-batch's CSV, by column name.
struct CsvRow {
    std::vector<std::string> names;
    std::vector<double> values;
    double operator[](const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return values[i];
        ADD_FAILURE() << "no column " << name;
        return NAN;
    }
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    return cells;
}

// zorvant-batch's rows for the project run `steps` steps: the start and the end.
std::vector<CsvRow> BatchRows(const std::string& project, std::uint64_t steps) {
    const std::string n = std::to_string(steps);
    const zt::CommandRun run = zt::RunCommand(std::string(ZV_BATCH_BINARY) + " '" + project + "' --steps " + n +
                                                  " --every " + n + " --csv - --quiet 2>/dev/null",
                                              120000);
    EXPECT_TRUE(run.ended) << "zorvant-batch did not end within 120 s";
    EXPECT_EQ(run.exitCode, 0);
    std::vector<CsvRow> rows;
    std::stringstream in(run.output);
    std::string header;
    std::getline(in, header);
    const std::vector<std::string> names = Split(header);
    for (std::string line; std::getline(in, line);) {
        CsvRow row{names, {}};
        for (const std::string& cell : Split(line)) {
            double v = NAN;
            if (cell != "nan") std::from_chars(cell.data(), cell.data() + cell.size(), v);
            row.values.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

// The log's sample against zorvant-batch's row of the same step: every
// column the same double.
void ExpectSameSample(const RunSample& s, const CsvRow& row, const char* energyColumn) {
    EXPECT_EQ(s.Step, static_cast<long long>(row["step"]));
    const struct {
        const char* column;
        double value;
    } columns[] = {
        {"time", s.Time},
        {"x1", s.X1},
        {"y1", s.Y1},
        {"z1", s.Z1},
        {"vx1", s.VX1},
        {"vy1", s.VY1},
        {"vz1", s.VZ1},
        {"x2", s.X2},
        {"y2", s.Y2},
        {"z2", s.Z2},
        {"vx2", s.VX2},
        {"vy2", s.VY2},
        {"vz2", s.VZ2},
        {energyColumn, s.Energy},
        {"energy_rel_error", s.Drift},
        {"px", s.Px},
        {"py", s.Py},
        {"pz", s.Pz},
        {"lz", s.Lz},
    };
    for (const auto& c : columns) EXPECT_EQ(c.value, row[c.column]) << c.column << " at step " << s.Step;
}

// A project with more digits than the DATA fields show: START takes the
// loaded values whole (the fields stand for them until they are edited),
// and so does zorvant-batch; both reach the same state, to the bit.
TEST_F(ProgramTest, AProjectWithMoreDigitsThanTheFieldsRunsAlikeInBothPrograms) {
    ASSERT_TRUE(Start());
    const std::string folder = prog::MakeScratchFolder("digits");
    ASSERT_FALSE(folder.empty());
    const std::string project = folder + "/long-digits.txt";
    prog::WriteFile(project, prog::Lines({
                                 "\"PROJECT NAME\",\"\"",
                                 "\"dt\",1234.5678",
                                 "\"VIEWER POS\",800000000000",
                                 "\"OBJECT \",1",
                                 "\"X POS\",1234.56789",
                                 "\"Y POS\",-449168.4123",
                                 "\"Z POS\",0",
                                 "\"X VELOCITY\",.0774564277",
                                 "\"Y VELOCITY\",0",
                                 "\"Z VELOCITY\",-.0447194711",
                                 "\"MASS\",1.98912345678E+30",
                                 "\"DENSITY\",1408.123",
                                 "\"OBJECT \",2",
                                 "\"X POS\",0",
                                 "\"Y POS\",149597870700.125",
                                 "\"Z POS\",0",
                                 "\"X VELOCITY\",-25797.1912345",
                                 "\"Y VELOCITY\",0",
                                 "\"Z VELOCITY\",14894.0123456",
                                 "\"MASS\",5.97219876E+24",
                                 "\"DENSITY\",5514.4321",
                             }));
    boxes.paths.push_back(project);
    prog::Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, project);
    FramesAt20PerSecond();
    ASSERT_NO_FATAL_FAILURE(RunForTicks(2));
    const std::vector<CsvRow> rows = BatchRows(project, RunStepCount());
    ASSERT_EQ(rows.size(), 2u);
    const RunSampleLog log = RunSamples();
    ExpectSameSample(log.Samples.front(), rows[0], "energy");
    ExpectSameSample(log.Samples.back(), rows[1], "energy");
    prog::RemoveScratchFolder(folder);
}

TEST_F(ProgramTest, OrbitButtonSitsInAGapOfTheBar) {
    ASSERT_TRUE(Start());
    RECT orbit;
    ASSERT_TRUE(GetWindowRect(GetDlgItem(Ui.Windows.hMainBar, kBarOrbit), &orbit));
    RECT bar;
    GetClientRect(Ui.Windows.hMainBar, &bar);
    POINT origin{0, 0};
    ClientToScreen(Ui.Windows.hMainBar, &origin);
    EXPECT_GE(orbit.left, origin.x);
    EXPECT_LE(orbit.right, origin.x + bar.right);
    EXPECT_LE(orbit.bottom, origin.y + bar.bottom);
    for (int i = 0; i < kBarControlCount; ++i) {
        const int id = kBarControls[i].id;
        if (id == kBarOrbit || id == kBackgroundId) continue;
        RECT other;
        ASSERT_TRUE(GetWindowRect(GetDlgItem(Ui.Windows.hMainBar, id), &other));
        const bool apart = other.right <= orbit.left || orbit.right <= other.left || other.bottom <= orbit.top ||
                           orbit.bottom <= other.top;
        EXPECT_TRUE(apart) << "overlaps control " << id;
    }
}

// The panel after a run shows the state zorvant-batch reaches in as many
// steps, and the log holds its first and last rows to the bit: a pair of
// masses, a test particle (its specific energy) and an unbound fly-by.
TEST_F(ProgramTest, OrbitFiguresAgreeWithZorvantBatchForTheSameProjectAndStep) {
    ASSERT_TRUE(Start());
    FramesAt20PerSecond();
    const struct {
        const char* project;
        EnergyKind kind;
        const char* energyColumn;
        const char* energyCaption;
    } cases[] = {
        {"Sun-Earth.txt", EnergyKind::Total, "energy", "E (J)"},
        {"Satellite.txt", EnergyKind::TestParticle, "specific_energy", "E/m (J/kg)"},
        {"Flyby.txt", EnergyKind::Total, "energy", "E (J)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        LoadExample(boxes, c.project);
        // A load keeps the clock; zorvant-batch starts from 0.
        prog::Press(Ui.Windows.hTimeDlg, kTimeReset);
        ASSERT_NO_FATAL_FAILURE(RunForTicks(4));
        const std::uint64_t steps = RunStepCount();
        ASSERT_GT(steps, 0u);

        const std::vector<CsvRow> rows = BatchRows(kProjects + "/" + c.project, steps);
        ASSERT_EQ(rows.size(), 2u);
        const RunSampleLog log = RunSamples();
        ASSERT_GE(log.Samples.size(), 6u);  // the start, four ticks, the stop
        EXPECT_EQ(log.Kind, c.kind);
        ExpectSameSample(log.Samples.front(), rows[0], c.energyColumn);
        ExpectSameSample(log.Samples.back(), rows[1], c.energyColumn);

        const CsvRow& end = rows[1];
        auto full = [](double v) { return RenderMasked(v, "0.000000e-##"); };
        EXPECT_EQ(Shown(kOrbitSteps), std::to_string(steps));
        EXPECT_EQ(Shown(kOrbitEnergyCaption), c.energyCaption);
        EXPECT_EQ(Shown(kOrbitEnergy), full(end[c.energyColumn]));
        EXPECT_EQ(Shown(kOrbitDrift), RenderMasked(end["energy_rel_error"], "0.000e-##"));
        EXPECT_EQ(Shown(kOrbitMomentum), full(std::hypot(end["px"], end["py"], end["pz"])));
        EXPECT_EQ(Shown(kOrbitSeparation),
                  full(std::hypot(end["x2"] - end["x1"], end["y2"] - end["y1"], end["z2"] - end["z1"])));
        EXPECT_EQ(Shown(kOrbitSpeed),
                  full(std::hypot(end["vx2"] - end["vx1"], end["vy2"] - end["vy1"], end["vz2"] - end["vz1"])));
        // The rate is the run's own, whatever the machine makes: its steps
        // over its wall time (measured from the run's first sample, a moment
        // after START, hence the margin).
        const RunProgress run = ReadRunProgress();
        const double rate = static_cast<double>(ReadNumber(Shown(kOrbitStepRate)));
        ASSERT_GT(run.seconds, 0);
        EXPECT_GT(rate, 0.5 * static_cast<double>(run.steps) / run.seconds) << Shown(kOrbitStepRate);
        EXPECT_LT(rate, 2 * static_cast<double>(run.steps) / run.seconds) << Shown(kOrbitStepRate);
        EXPECT_FALSE(WarningShown());
    }
}

// The examples' orbits as their README gives them, on the panel after a
// short run: Kepler's third law for the period, a circle's eccentricity of
// 0, each orbit 30 degrees to the x-y plane.
TEST_F(ProgramTest, OrbitPanelShowsTheExamplesOrbits) {
    ASSERT_TRUE(Start());
    FramesAt20PerSecond();
    const double au = 1.495978707e11, day = 86400;
    const struct {
        const char* project;
        double periodDays;  // 0: unbound
        const char* eccentricity;
        double periapsis, apoapsis;  // m; 0: not looked at
        double excessSpeed;          // m/s, unbound
    } cases[] = {
        {"Sun-Earth.txt", 365.2, "0.000", 0, 0, 0},
        {"Comet.txt", 14.7 * 365.25, "0.900", 0.6 * au, 11.4 * au, 0},
        {"Flyby.txt", 0, nullptr, 0.25 * au, 0, 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        LoadExample(boxes, c.project);
        ASSERT_NO_FATAL_FAILURE(RunForTicks(2));
        EXPECT_EQ(Shown(kOrbitInclination), "30.000 deg");
        if (c.eccentricity) {
            EXPECT_EQ(Shown(kOrbitEccentricity), c.eccentricity);
        }
        if (c.periapsis > 0) {
            EXPECT_NEAR(ReadNumber(Shown(kOrbitPeriapsis)) / c.periapsis, 1, 0.01);
        }
        if (c.periodDays > 0) {
            EXPECT_EQ(Shown(kOrbitBound), "bound");
            EXPECT_NEAR(ReadNumber(Shown(kOrbitPeriod)) / day / c.periodDays, 1, 0.002) << Shown(kOrbitPeriod);
            EXPECT_EQ(Shown(kOrbitExcessSpeed), "-");
            if (c.apoapsis > 0) {
                EXPECT_NEAR(ReadNumber(Shown(kOrbitApoapsis)) / c.apoapsis, 1, 0.01);
            }
        } else {
            EXPECT_EQ(Shown(kOrbitBound), "unbound");
            EXPECT_EQ(Shown(kOrbitPeriod), "unbound");
            EXPECT_EQ(Shown(kOrbitApoapsis), "unbound");
            EXPECT_NEAR(ReadNumber(Shown(kOrbitExcessSpeed)) / c.excessSpeed, 1, 0.001);
            EXPECT_GT(ReadNumber(Shown(kOrbitEccentricity)), 1);
        }
    }
}

// A project loaded and not yet run shows its own figures, none of a run's:
// a test particle's energy is its specific orbital energy.
TEST_F(ProgramTest, OrbitPanelShowsALoadedProjectBeforeItRuns) {
    ASSERT_TRUE(Start());
    const struct {
        const char* project;
        const char* energyCaption;
        const char* bound;
    } cases[] = {
        {"Satellite.txt", "E/m (J/kg)", "bound"},
        {"Flyby.txt", "E (J)", "unbound"},
        {"Comet.txt", "E (J)", "bound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        LoadExample(boxes, c.project);
        EXPECT_EQ(Shown(kOrbitEnergyCaption), c.energyCaption);
        EXPECT_NE(Shown(kOrbitEnergy), "-");
        EXPECT_EQ(Shown(kOrbitBound), c.bound);
        EXPECT_EQ(Shown(kOrbitSteps), "-");
        EXPECT_EQ(Shown(kOrbitDrift), "-");
        EXPECT_EQ(Shown(kOrbitStepRate), "-");
    }
}

TEST_F(ProgramTest, OrbitPanelShowsDashesForTwoBodiesWithoutMass) {
    ASSERT_TRUE(Start());
    // Start-up's bodies: all zero. No energy, no orbit.
    for (int id : {kOrbitEnergy, kOrbitDrift, kOrbitSemiMajorAxis, kOrbitEccentricity, kOrbitInclination, kOrbitPeriod,
                   kOrbitBound, kOrbitSteps})
        EXPECT_EQ(Shown(id), "-") << id;
}

// Where G (m1 + m2) is not above 0 the relative motion has no Kepler orbit:
// its elements show "-" and the line under them says why. A negative mass
// with a positive total still has one (and a bound one here, although the
// total energy is above 0).
TEST_F(ProgramTest, OrbitPanelSaysWhyANonPositiveTotalMassHasNoOrbit) {
    ASSERT_TRUE(Start());
    PressBar(kBarOrbit);
    const struct {
        const char* what;
        long double m1, m2;
        const char* bound;  // "-": no orbit, and the line says why
    } cases[] = {
        {"the Sun and the Earth", 1.989e30L, 5.972e24L, "bound"},
        {"a Sun of negative mass", -1.989e30L, 5.972e24L, "-"},
        {"masses that cancel", 5.972e24L, -5.972e24L, "-"},
        {"both negative", -1.989e30L, -5.972e24L, "-"},
        {"an Earth of negative mass", 1.989e30L, -5.972e24L, "bound"},
        {"a test particle", 1.989e30L, 0, "bound"},
        {"both without mass", 0, 0, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SimulationAccess access;
            access->X[1] = access->Y[1] = access->Z[1] = 0;
            access->VX[1] = access->VY[1] = access->VZ[1] = 0;
            access->X[2] = 1.496e11L, access->Y[2] = 0, access->Z[2] = 0;
            access->VX[2] = 0, access->VY[2] = 29780, access->VZ[2] = 0;
            access->M[1] = c.m1, access->M[2] = c.m2;
        }
        RefreshOrbitPanel();
        EXPECT_EQ(Shown(kOrbitBound), c.bound);
        const bool none = std::string(c.bound) == "-";
        for (int id : {kOrbitSemiMajorAxis, kOrbitEccentricity, kOrbitInclination, kOrbitPeriod, kOrbitPeriapsis,
                       kOrbitApoapsis})
            EXPECT_EQ(Shown(id) == "-", none) << id << ": " << Shown(id);
        EXPECT_EQ(WarningShown(), none);
        if (none) {
            EXPECT_EQ(Shown(kOrbitWarning), "no Kepler orbit: total mass not positive");
        }
    }
}

// Figures too large for a long double say "infinite" instead of the masks'
// finite-looking 1e999; a figure that is still finite keeps its number.
TEST_F(ProgramTest, OrbitPanelNamesInfiniteFigures) {
    ASSERT_TRUE(Start());
    {
        SimulationAccess sim;
        sim->X[1] = 0, sim->Y[1] = 0, sim->Z[1] = 0;
        sim->X[2] = 1e11L, sim->Y[2] = 0, sim->Z[2] = 0;
        sim->VX[1] = 0, sim->VY[1] = 0, sim->VZ[1] = 0;
        sim->VX[2] = 0, sim->VY[2] = 1e3000L, sim->VZ[2] = 0;
        sim->M[1] = 2e30L, sim->M[2] = 1e3000L;
    }
    RefreshOrbitPanel();
    EXPECT_EQ(Shown(kOrbitMomentum), "infinite");
    EXPECT_EQ(Shown(kOrbitEnergy), "infinite");
    EXPECT_EQ(Shown(kOrbitSeparation), "1.000000e11");
}

// The issue's own case: dt = 1e7 s flings the Earth out. The warning comes
// up and the run goes on; a sound dt at the next START takes it down.
TEST_F(ProgramTest, TimeStepTooLargeShowsTheWarningWithoutStoppingTheRun) {
    ASSERT_TRUE(Start());
    PressBar(kBarOrbit);
    LoadExample(boxes, "Sun-Earth.txt");
    FramesAt20PerSecond();
    prog::Type(Ui.Windows.hDataDlg, kDataDt, "1e7");
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning());
    EXPECT_TRUE(st::PumpUntil(WarningShown)) << "no warning";
    EXPECT_EQ(Shown(kOrbitWarning), kOrbitWarningText);
    EXPECT_TRUE(SimulationRunning());
    PressBar(kBarStop);
    EXPECT_TRUE(WarningShown()) << "the warning went with STOP";

    LoadExample(boxes, "Sun-Earth.txt");
    ASSERT_NO_FATAL_FAILURE(RunForTicks(3));
    EXPECT_FALSE(WarningShown());
}

// An impulse changes the energy by the user's hand: the drift is measured
// from the state after it, and no warning blames dt. How many steps the run
// makes around the impulse depends on the machine; nothing here does.
TEST_F(ProgramTest, ImpulseDuringARunIsNoDriftOfTheIntegration) {
    ASSERT_TRUE(Start());
    PressBar(kBarOrbit);
    LoadExample(boxes, "Sun-Earth.txt");
    FramesAt20PerSecond();
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning());
    ASSERT_TRUE(st::PumpUntil([] { return RunSamples().Samples.size() >= 3; }));
    // 5 km/s more for the Earth: its orbital energy changes by a third.
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVX, "5000");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVY, "0");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVZ, "0");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseMassField, "5.972e24");
    const std::size_t before = RunSamples().Samples.size();
    prog::Press(Ui.Windows.hImpulseDlg, kImpulseToBody2);
    const std::size_t after = RunSamples().Samples.size();
    ASSERT_TRUE(st::PumpUntil([&] { return RunSamples().Samples.size() >= after + 3; }));
    PressBar(kBarStop);
    EXPECT_FALSE(WarningShown());

    // Each sample's drift is (E - Eref) / |Eref|, so the reference it was
    // measured against follows from it (E < 0: Eref = E / (1 - drift)).
    const RunSampleLog log = RunSamples();
    const auto reference = [](const RunSample& r) { return r.Energy / (1 - r.Drift); };
    const double startEnergy = log.Samples.front().Energy;
    ASSERT_LT(startEnergy, 0);
    for (std::size_t i = 0; i < before; ++i)
        EXPECT_NEAR(reference(log.Samples[i]) / startEnergy, 1, 1e-12) << "sample " << i << " before the impulse";
    const double rebased = reference(log.Samples.back());
    EXPECT_GT(std::fabs(rebased / startEnergy - 1), 0.1) << "the drift is still measured against START";
    for (std::size_t i = after; i < log.Samples.size(); ++i)
        EXPECT_NEAR(reference(log.Samples[i]) / rebased, 1, 1e-12) << "sample " << i << " after the impulse";
    // The reference is the state just after the impulse: semi-implicit Euler
    // keeps the energy of this orbit at this dt within a band of about 2e-8
    // (zorvant-batch over one and a half turns), however many steps it makes.
    EXPECT_LT(std::fabs(ReadNumber(Shown(kOrbitDrift))), 1e-6) << Shown(kOrbitDrift);
    EXPECT_GT(std::fabs(log.Samples.back().Energy / startEnergy - 1), 0.1) << "the energy did not change";
}

// START begins a new log and chart from the run's first state; the old run's
// samples are gone. STOP adds the last state.
TEST_F(ProgramTest, StartBeginsTheLogAndTheChartAfresh) {
    ASSERT_TRUE(Start());
    LoadExample(boxes, "Earth-Moon.txt");
    FramesAt20PerSecond();
    ASSERT_NO_FATAL_FAILURE(RunForTicks(5));
    HWND chart = GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitChart);
    const std::size_t firstRun = RunSamples().Samples.size();
    EXPECT_EQ(StripChartSamples(chart).size(), firstRun);
    const RunSample lastOfFirst = RunSamples().Samples.back();

    ASSERT_NO_FATAL_FAILURE(RunForTicks(2));
    const RunSampleLog log = RunSamples();
    // The second run started where the first ended.
    EXPECT_EQ(log.Samples.front().Step, 0);
    EXPECT_EQ(log.Samples.front().X2, lastOfFirst.X2);
    EXPECT_EQ(log.Samples.front().Drift, 0);
    EXPECT_EQ(log.Samples.back().Step, static_cast<long long>(RunStepCount()));
    for (std::size_t i = 1; i < log.Samples.size(); ++i) EXPECT_GT(log.Samples[i].Step, log.Samples[i - 1].Step);
    const std::vector<ChartSample> points = StripChartSamples(chart);
    ASSERT_EQ(points.size(), log.Samples.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].time, log.Samples[i].Time);
        EXPECT_EQ(points[i].value[0], log.Samples[i].Drift);
        EXPECT_EQ(points[i].value[1], log.Samples[i].R);
    }
}

// Outside a run a command that changes the bodies shows their figures at
// once; one that does not keeps the run's.
TEST_F(ProgramTest, OrbitPanelFollowsTheBodiesOutsideARun) {
    ASSERT_TRUE(Start());
    LoadExample(boxes, "Sun-Earth.txt");
    FramesAt20PerSecond();
    ASSERT_NO_FATAL_FAILURE(RunForTicks(2));
    const std::string steps = Shown(kOrbitSteps);
    ASSERT_NE(steps, "-");
    // A unit of the TIME panel moves nothing.
    prog::Press(Ui.Windows.hTimeDlg, kTimeHours);
    EXPECT_EQ(Shown(kOrbitSteps), steps);
    // Reset puts the loaded bodies back: their figures, no run's.
    const std::string energy = Shown(kOrbitEnergy);
    prog::Press(Ui.Windows.hDataDlg, kDataReset);
    EXPECT_EQ(Shown(kOrbitSteps), "-");
    EXPECT_EQ(Shown(kOrbitSeparation), RenderMasked(149597500000.0L + 449168.4L, "0.000000e-##"));
    // Another project.
    LoadExample(boxes, "Binary-Star.txt");
    EXPECT_EQ(Shown(kOrbitSeparation), RenderMasked(1e10L, "0.000000e-##"));
    EXPECT_NE(Shown(kOrbitEnergy), energy);
}

TEST_F(ProgramTest, PaceButtonsStepThroughTheChoices) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Ui.Choices.PaceIndex, 0);
    EXPECT_EQ(RunPace(), kAsFastAsPossible);
    EXPECT_EQ(Shown(kOrbitPace), "as fast as possible");
    // As fast as possible is the fastest; from it SLOWER goes to the slowest
    // of the others, and the slowest is as slow as it gets.
    const struct {
        int button;
        int index;
    } presses[] = {
        {kOrbitFaster, 0}, {kOrbitSlower, 6}, {kOrbitSlower, 5}, {kOrbitSlower, 4}, {kOrbitSlower, 3},
        {kOrbitSlower, 2}, {kOrbitSlower, 1}, {kOrbitSlower, 1}, {kOrbitFaster, 2}, {kOrbitFaster, 3},
        {kOrbitFaster, 4}, {kOrbitFaster, 5}, {kOrbitFaster, 6}, {kOrbitFaster, 0},
    };
    const double seconds[] = {0, 1, 60, 3600, 86400, 30 * 86400, 365.25 * 86400};
    for (const auto& p : presses) {
        prog::Press(Ui.Windows.hOrbitDlg, p.button);
        SCOPED_TRACE(p.index);
        EXPECT_EQ(Ui.Choices.PaceIndex, p.index);
        EXPECT_EQ(RunPace(), seconds[p.index]);
        EXPECT_EQ(Shown(kOrbitPace), kPaceChoices[static_cast<std::size_t>(p.index)].Label);
    }
    // The context menu's way in.
    RunViewMenuCommand(kViewMenuPace + 3);
    EXPECT_EQ(RunPace(), 3600);
    EXPECT_EQ(Shown(kOrbitPace), "1 hour a second");
    SetPace(kPaceChoiceCount);
    EXPECT_EQ(Ui.Choices.PaceIndex, 3) << "an index outside the table changes nothing";
}

// A second a second: the run's clock keeps to the wall clock, never ahead
// of it, far from the millions of steps a second of a free run. How far it
// may fall behind depends on how soon the thread wakes, so only its going
// on is asked.
TEST_F(ProgramTest, PaceChosenOnThePanelHoldsTheRun) {
    ASSERT_TRUE(Start());
    LoadExample(boxes, "Sun-Earth.txt");
    FramesAt20PerSecond();
    SetPace(1);
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning());
    st::Pump(600);
    PressBar(kBarStop);
    const RunProgress run = ReadRunProgress();
    const double simulated = static_cast<double>(run.steps) * 0.1912;
    // Its first step comes at START, the others as the wall clock goes.
    EXPECT_LE(simulated, run.seconds + 2 * 0.1912) << run.steps << " steps in " << run.seconds << " s";
    EXPECT_GE(run.steps, 2u) << "the run did not go on after its first step";
    EXPECT_LT(ReadNumber(Shown(kOrbitStepRate)), 20) << Shown(kOrbitStepRate);
}

TEST_F(ProgramTest, ThemeChangesTheChartsColours) {
    ASSERT_TRUE(Start());
    PressBar(kBarOrbit);
    HWND chart = GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitChart);
    st::Pump(100);
    const COLORREF dark = ChartColoursForTheme(0).back, light = ChartColoursForTheme(-1).back;
    ASSERT_NE(dark, light);
    EXPECT_EQ(ReadWindowPixel(chart, 1, 1), dark);
    PressBar(kBarTheme);
    st::Pump(100);
    EXPECT_EQ(ReadWindowPixel(chart, 1, 1), light);
    PressBar(kBarTheme);
    st::Pump(100);
    EXPECT_EQ(ReadWindowPixel(chart, 1, 1), dark);
}

}  // namespace
