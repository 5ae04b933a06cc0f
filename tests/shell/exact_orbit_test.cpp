// The exact orbit in the running program: the ORBIT panel's position and
// phase errors and the ghost's places against zorvant-batch's --exact-orbit
// columns for the same project and step; the ghost where the exact motion
// from START is at the run's clock, taken afresh after an impulse, its clock
// kept through TIME=0; the accuracy study window's lines and CSV against
// zorvant-batch's --study, its cancel, and its exports.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "batch/start_values.h"
#include "controls/log_chart.h"
#include "controls/strip_chart.h"
#include "panels/data_panel.h"
#include "panels/exact_run.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "panels/panels.h"
#include "panels/run_samples.h"
#include "panels/study_window.h"
#include "panels/timeline_panel.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "shell/control_bar.h"
#include "shell/run.h"
#include "shell/view_menu.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "tests/common/command.h"
#include "tests/shell/support.h"
#include "tests/view/scene_recorder.h"
#include "ui/pace.h"
#include "ui/window_state.h"
#include "view/ghost.h"
#include "view/scene.h"
#include "view/scene_calls.h"
#include "view/view_state.h"

namespace {

using st::ProgramTest;

const std::string kProjects = ZV_PROJECTS_DIR;

std::string Shown(int id) { return GetWindowText(GetDlgItem(Ui.Windows.hOrbitDlg, id)); }
void PressBar(int id) { prog::Press(Ui.Windows.hMainBar, id); }

void LoadExample(st::Boxes& boxes, const std::string& name) {
    boxes.paths.push_back(kProjects + "/" + name);
    prog::Press(Ui.Windows.hDataDlg, kDataLoad);
    ASSERT_EQ(Panels.Project.ProjectFileName, kProjects + "/" + name) << "the example did not load";
}

void FramesAt20PerSecond() {
    while (Ui.Choices.FpsIndex != 5) PressBar(kBarFps);
}

// Waits for `ticks` more frame ticks of the run in progress.
void WaitTicks(std::size_t ticks) {
    const std::size_t before = RunSamples().Samples.size();
    ASSERT_TRUE(st::PumpUntil([&] { return RunSamples().Samples.size() >= before + ticks; }))
        << "waited for " << ticks << " frame ticks";
}

void RunForTicks(std::size_t ticks) {
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning()) << "START did not start a run";
    ASSERT_NO_FATAL_FAILURE(WaitTicks(ticks));
    PressBar(kBarStop);
    ASSERT_FALSE(SimulationRunning());
}

std::vector<std::string> Split(const std::string& line, char by) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, by);) cells.push_back(cell);
    return cells;
}

double Number(const std::string& cell) {
    double v = NAN;
    if (cell != "nan") std::from_chars(cell.data(), cell.data() + cell.size(), v);
    return v;
}

// The last row of zorvant-batch's CSV with the exact columns, by name.
std::vector<std::pair<std::string, double>> BatchExactEnd(const std::string& project, std::uint64_t steps,
                                                          const std::string& options = "") {
    const std::string n = std::to_string(steps);
    const zt::CommandRun run =
        zt::RunCommand(std::string(ZV_BATCH_BINARY) + " '" + project + "' " + options + " --steps " + n + " --every " +
                           n + " --exact-orbit --csv - --quiet 2>/dev/null",
                       120000);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = Split(run.output, '\n');
    std::vector<std::pair<std::string, double>> row;
    if (lines.size() < 3) return row;
    const std::vector<std::string> names = Split(lines[0], ','), cells = Split(lines.back(), ',');
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) row.push_back({names[i], Number(cells[i])});
    return row;
}
double Column(const std::vector<std::pair<std::string, double>>& row, const std::string& name) {
    for (const auto& [n, v] : row)
        if (n == name) return v;
    ADD_FAILURE() << "no column " << name;
    return NAN;
}

std::array<double, 3> Place(const simvec::Vec& v) { return {double(v.x), double(v.y), double(v.z)}; }

// The exact motion from the run's START, worked out here from the timeline's
// first state.
ExactOrbit OrbitFromStart(long double* startClock) {
    const std::optional<TimelineMoment> start = RunMomentAt(ReadRunTimelineOverview().FirstStep);
    EXPECT_TRUE(start.has_value());
    if (!start) return {};
    *startClock = start->State.Locals.ElapsedTime;
    return PrepareExactOrbit(start->State.Locals, start->State.M1, start->State.M2);
}

// The ORBIT panel's figures against the exact motion, the chart's third
// series and the ghost's places after a run are zorvant-batch's for the
// same project and step, to the bit: a pair of masses, a test particle, a
// fly-by.
TEST_F(ProgramTest, ExactOrbitFiguresAgreeWithZorvantBatchForTheSameProjectAndStep) {
    ASSERT_TRUE(Start());
    FramesAt20PerSecond();
    for (const char* project : {"Sun-Earth.txt", "Satellite.txt", "Flyby.txt"}) {
        SCOPED_TRACE(project);
        LoadExample(boxes, project);
        prog::Press(Ui.Windows.hTimeDlg, kTimeReset);  // zorvant-batch starts from 0
        ASSERT_NO_FATAL_FAILURE(RunForTicks(4));
        const std::uint64_t steps = RunStepCount();
        const auto row = BatchExactEnd(kProjects + "/" + project, steps);
        ASSERT_FALSE(row.empty());
        ASSERT_EQ(Column(row, "step"), double(steps));

        const ExactFigures& f = ExactRunFigures();
        ASSERT_TRUE(f.Defined) << f.Why;
        EXPECT_EQ(double(f.PositionError), Column(row, "position_error"));
        EXPECT_EQ(Shown(kOrbitPositionError), RenderMasked(Column(row, "position_error"), "0.000000e-##"));
        const double r = std::hypot(Column(row, "x2") - Column(row, "x1"), Column(row, "y2") - Column(row, "y1"),
                                    Column(row, "z2") - Column(row, "z1"));
        EXPECT_NEAR(ReadNumber(Shown(kOrbitRelativeError)), Column(row, "position_error") / r,
                    1e-3 * Column(row, "position_error") / r + 1e-300);
        const GhostConic& g = ExactOrbitState().Ghost;
        EXPECT_EQ(g.Body1,
                  (std::array<double, 3>{Column(row, "exact_x1"), Column(row, "exact_y1"), Column(row, "exact_z1")}));
        EXPECT_EQ(g.Body2,
                  (std::array<double, 3>{Column(row, "exact_x2"), Column(row, "exact_y2"), Column(row, "exact_z2")}));
        const std::vector<ChartSample> chart = StripChartSamples(GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitChart));
        ASSERT_FALSE(chart.empty());
        EXPECT_EQ(chart.back().value[2], Column(row, "position_error"));
        // The phase in the TIME panel's unit: days.
        prog::Press(Ui.Windows.hTimeDlg, kTimeDays);
        EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitPhaseCaption)), "phase (d)");
        EXPECT_EQ(Shown(kOrbitPhaseError),
                  RenderMasked(f.PhaseOffset * static_cast<long double>(Panels.Time.TimeScale), "0.000e-##"));
        prog::Press(Ui.Windows.hTimeDlg, kTimeSeconds);
        EXPECT_EQ(GetWindowText(GetDlgItem(Ui.Windows.hOrbitDlg, kOrbitPhaseCaption)), "phase (s)");
    }
}

// A moment shown again on the TIMELINE is measured against the exact motion
// from START with the changes up to that moment: before a later impulse the
// figures are zorvant-batch's for the plain run to that step, not those of
// the last moment shown nor of the motion after the impulse; back at the
// end they are what STOP showed.
TEST_F(ProgramTest, AMomentShownOnTheTimelineIsMeasuredAsTheRunMeasuredIt) {
    ASSERT_TRUE(Start());
    const std::string project = kProjects + "/Sun-Earth.txt";
    LoadExample(boxes, "Sun-Earth.txt");
    prog::Press(Ui.Windows.hTimeDlg, kTimeReset);  // zorvant-batch starts from 0
    FramesAt20PerSecond();
    PressBar(kBarStart);
    ASSERT_NO_FATAL_FAILURE(WaitTicks(3));
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVX, "0");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVY, "3000");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVZ, "0");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseMassField, "5.972e24");
    prog::Press(Ui.Windows.hImpulseDlg, kImpulseToBody2);
    ASSERT_NO_FATAL_FAILURE(WaitTicks(3));
    PressBar(kBarStop);
    const long double atStop = ExactRunFigures().PositionError;
    const std::string shownAtStop = Shown(kOrbitPositionError);
    const RunTimelineOverview overview = ReadRunTimelineOverview();
    ASSERT_EQ(overview.Marks.size(), 1u);
    const std::uint64_t impulse = overview.Marks[0].Step;
    ASSERT_GT(impulse, overview.FirstStep + 2);

    for (const std::uint64_t step : {impulse / 2, impulse - 1}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(ShowTimelineMoment(step));
        const auto row = BatchExactEnd(project, step);
        ASSERT_FALSE(row.empty());
        const ExactFigures& f = ExactRunFigures();
        ASSERT_TRUE(f.Defined) << f.Why;
        EXPECT_EQ(double(f.PositionError), Column(row, "position_error"));
        EXPECT_EQ(Shown(kOrbitPositionError), RenderMasked(Column(row, "position_error"), "0.000000e-##"));
        EXPECT_EQ(ExactOrbitState().Ghost.Body2,
                  (std::array<double, 3>{Column(row, "exact_x2"), Column(row, "exact_y2"), Column(row, "exact_z2")}));
        // Another unit measures the moment again: the same error.
        prog::Press(Ui.Windows.hTimeDlg, kTimeDays);
        prog::Press(Ui.Windows.hTimeDlg, kTimeSeconds);
        EXPECT_EQ(double(ExactRunFigures().PositionError), Column(row, "position_error"));
    }
    ASSERT_TRUE(ShowTimelineMoment(overview.LastStep));
    EXPECT_EQ(ExactRunFigures().PositionError, atStop);
    EXPECT_EQ(Shown(kOrbitPositionError), shownAtStop);
}

// During the run the ghost's markers stand where the exact motion from
// START is at the run's clock (as drawn: doubles), at every tick looked at
// and after STOP, and the compiled scene draws them there.
TEST_F(ProgramTest, TheGhostStandsWhereTheExactMotionFromStartIsAtTheRunsClock) {
    ASSERT_TRUE(Start());
    LoadExample(boxes, "Sun-Earth.txt");
    FramesAt20PerSecond();
    ToggleExactOrbit();
    ASSERT_NE(ExactOrbitState().ShowExactOrbit, 0);
    SetPace(6);  // a year a second: a few thousand steps a tick
    PressBar(kBarStart);
    ASSERT_TRUE(SimulationRunning());
    long double startClock = 0;
    const ExactOrbit orbit = OrbitFromStart(&startClock);
    ASSERT_TRUE(orbit.Usable);
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_NO_FATAL_FAILURE(WaitTicks(1));
        const RunFigures& f = LastRunFigures();
        const ExactState e = ExactAfter(orbit, f.Time - startClock);
        const GhostConic& g = ExactOrbitState().Ghost;
        ASSERT_TRUE(g.HasMarkers);
        EXPECT_EQ(g.Body1, Place(e.Bodies.R1)) << "tick " << tick;
        EXPECT_EQ(g.Body2, Place(e.Bodies.R2)) << "tick " << tick;
    }
    PressBar(kBarStop);
    SetPace(0);
    const RunFigures& f = LastRunFigures();
    const ExactState e = ExactAfter(orbit, f.Time - startClock);
    const GhostConic& g = ExactOrbitState().Ghost;
    EXPECT_EQ(g.Body2, Place(e.Bodies.R2));
    // The conic about the exact body 1: once round the START orbit (the
    // Earth's, within a tenth of its distance).
    ASSERT_EQ(g.Points.size(), std::size_t(kGhostConicPoints));
    const double periapsis = double(orbit.Distance0) * 0.9, apoapsis = double(orbit.Distance0) * 1.1;
    for (const auto& p : g.Points) {
        const double r = std::hypot(p[0] - g.Body1[0], p[1] - g.Body1[1], p[2] - g.Body1[2]);
        EXPECT_GT(r, periapsis);
        EXPECT_LT(r, apoapsis);
    }

    // The scene compiled now draws the markers at those places.
    scenetest::Events().clear();
    SetSceneCalls(&scenetest::kRecorder);
    BuildScene();
    SetSceneCalls(nullptr);
    bool found1 = false, found2 = false;
    for (const scenetest::MarkerDraw& m : scenetest::Markers()) {
        found1 = found1 || m.at == g.Body1;
        found2 = found2 || m.at == g.Body2;
    }
    EXPECT_TRUE(found1 && found2) << "the compiled scene has no ghost marker at the exact places";
}

// An impulse during the run is no error of the time step: the ghost is the
// exact motion from the state just after it (the timeline's event), its
// conic the new orbit's.
TEST_F(ProgramTest, TheGhostIsTakenAfreshAfterAnImpulseDuringTheRun) {
    ASSERT_TRUE(Start());
    LoadExample(boxes, "Sun-Earth.txt");
    FramesAt20PerSecond();
    SetPace(6);
    PressBar(kBarStart);
    ASSERT_NO_FATAL_FAILURE(WaitTicks(3));
    const GhostConic before = ExactOrbitState().Ghost;
    ASSERT_FALSE(before.Points.empty());
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVX, "0");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVY, "3000");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseVZ, "0");
    prog::Type(Ui.Windows.hImpulseDlg, kImpulseMassField, "5.972e24");
    prog::Press(Ui.Windows.hImpulseDlg, kImpulseToBody2);
    ASSERT_NO_FATAL_FAILURE(WaitTicks(3));
    PressBar(kBarStop);
    SetPace(0);

    const RunTimelineOverview overview = ReadRunTimelineOverview();
    ASSERT_EQ(overview.Marks.size(), 1u);
    EXPECT_EQ(overview.Marks[0].Kind, TimelineEventKind::Impulse);
    const std::optional<TimelineMoment> after = RunMomentAt(overview.Marks[0].Step);
    ASSERT_TRUE(after.has_value());
    const TimelineState& s = after->State;
    const ExactOrbit orbit = PrepareExactOrbit(s.Locals, s.M1, s.M2);
    const ExactReference& ref = ExactOrbitState().Reference;
    EXPECT_EQ(ref.Step, overview.Marks[0].Step);
    EXPECT_EQ(ref.Clock, s.Locals.ElapsedTime);
    const RunFigures& f = LastRunFigures();
    const ExactState e = ExactAfter(orbit, f.Time - s.Locals.ElapsedTime);
    EXPECT_EQ(ExactOrbitState().Ghost.Body2, Place(e.Bodies.R2));
    EXPECT_EQ(ExactRunFigures().PositionError, PositionError(f.State, e));
    // The new orbit is larger: its conic reaches farther than the old one's.
    const auto farthest = [](const std::vector<std::array<double, 3>>& points, const std::array<double, 3>& c) {
        double r = 0;
        for (const auto& p : points) r = std::max(r, std::hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]));
        return r;
    };
    const GhostConic& g = ExactOrbitState().Ghost;
    EXPECT_GT(farthest(g.Points, g.Body1), 1.05 * farthest(before.Points, before.Body1));
}

// TIME=0 during the run moves only the clock: the error goes on as it was,
// so after STOP it is zorvant-batch's for the same steps from 0 (the clock
// sums differ in their last bits only), not the small error of a motion
// taken afresh at TIME=0.
TEST_F(ProgramTest, TimeZeroDuringTheRunKeepsTheErrorGoingOn) {
    ASSERT_TRUE(Start());
    LoadExample(boxes, "Sun-Earth.txt");
    prog::Press(Ui.Windows.hTimeDlg, kTimeReset);
    prog::Type(Ui.Windows.hDataDlg, kDataDt, "86400");  // a day a step: the error grows fast
    FramesAt20PerSecond();
    SetPace(6);
    PressBar(kBarStart);
    ASSERT_NO_FATAL_FAILURE(WaitTicks(4));
    prog::Press(Ui.Windows.hTimeDlg, kTimeReset);
    ASSERT_NO_FATAL_FAILURE(WaitTicks(4));
    PressBar(kBarStop);
    SetPace(0);
    ASSERT_EQ(ReadRunTimelineOverview().Marks.size(), 1u);
    const std::uint64_t steps = RunStepCount();

    const auto row = BatchExactEnd(kProjects + "/Sun-Earth.txt", steps, "--dt 86400");
    ASSERT_FALSE(row.empty());
    const double batch = Column(row, "position_error");
    ASSERT_GT(batch, 1e6);
    EXPECT_NEAR(double(ExactRunFigures().PositionError) / batch, 1, 1e-6);
}

// ---------------------------------------------------------------- the study

HWND StudyDlg() { return AccuracyStudyState().hStudyDlg; }
std::string Field(int id) { return GetWindowText(GetDlgItem(StudyDlg(), id)); }

struct BatchStudy {
    std::string lines, csv;
};
BatchStudy RunBatchStudy(const std::string& project, const std::string& from, const std::string& to,
                         const std::string& count, const std::string& time, const std::string& folder) {
    const std::string summary = folder + "/batch-study.csv";
    const zt::CommandRun run =
        zt::RunCommand(std::string(ZV_BATCH_BINARY) + " '" + project + "' --study dt=log:" + from + ":" + to + ":" +
                           count + " --time " + time + " --summary '" + summary + "' --quiet 2>/dev/null",
                       300000);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    return {run.output, prog::ReadFile(summary)};
}

// The window's lines and CSV are zorvant-batch's --study of the same
// project, time steps and time: with no run (one orbit of the loaded
// project) and after a run (the run's START over the steps it made).
TEST_F(ProgramTest, TheStudyWindowsLinesAreZorvantBatchsForTheSameProject) {
    ASSERT_TRUE(Start());
    const std::string folder = prog::MakeScratchFolder("study");
    ASSERT_FALSE(folder.empty());
    FramesAt20PerSecond();
    for (const bool afterRun : {false, true}) {
        SCOPED_TRACE(afterRun ? "after a run" : "no run");
        LoadExample(boxes, "Sun-Earth.txt");
        // An hour a step (the example's is a fifth of a second): a study
        // from 450 s to 8 hours.
        prog::Type(Ui.Windows.hDataDlg, kDataDt, "3600");
        if (afterRun) {
            prog::Press(Ui.Windows.hTimeDlg, kTimeReset);
            SetPace(6);
            ASSERT_NO_FATAL_FAILURE(RunForTicks(3));
            SetPace(0);
        } else {
            prog::Press(Ui.Windows.hDataDlg, kDataUpdate);
        }
        RunViewMenuCommand(kViewMenuAccuracyStudy);
        ASSERT_TRUE(IsWindowVisible(StudyDlg()));
        ASSERT_TRUE(AwaitAccuracyStudy(120000)) << "the study did not end";
        EXPECT_EQ(Field(kStudyFrom), "450");
        EXPECT_EQ(Field(kStudyTo), "28800");
        EXPECT_EQ(Field(kStudyCount), "13");
        if (afterRun) {
            // Exactly the run's length.
            EXPECT_EQ(ReadExact(Field(kStudyTime)), static_cast<long double>(RunStepCount()) * 3600);
        }
        const BatchStudy batch = RunBatchStudy(kProjects + "/Sun-Earth.txt", Field(kStudyFrom), Field(kStudyTo),
                                               Field(kStudyCount), Field(kStudyTime), folder);
        EXPECT_EQ(AccuracyStudyLines(), batch.lines);
        EXPECT_EQ(AccuracyStudyCsv(), batch.csv);

        // Other values typed, RUN: the same again.
        prog::Type(StudyDlg(), kStudyFrom, "900");
        prog::Type(StudyDlg(), kStudyTo, "3600");
        prog::Type(StudyDlg(), kStudyCount, "3");
        prog::Press(StudyDlg(), kStudyRun);
        ASSERT_TRUE(AwaitAccuracyStudy(120000));
        const BatchStudy three =
            RunBatchStudy(kProjects + "/Sun-Earth.txt", "900", "3600", "3", Field(kStudyTime), folder);
        EXPECT_EQ(AccuracyStudyLines(), three.lines);
        EXPECT_EQ(AccuracyStudyCsv(), three.csv);
        // The chart holds what the lines say.
        const std::vector<LogChartSeries> series = LogChartSeriesOf(GetDlgItem(StudyDlg(), kStudyChart));
        ASSERT_EQ(series.size(), 2u);
        ASSERT_EQ(series[0].Points.size(), 3u);
        EXPECT_EQ(series[0].Points[0].first, 900);
        EXPECT_NE(three.lines.find(series[0].Note), std::string::npos) << series[0].Note;
        EXPECT_EQ(series[0].Note.rfind("order: ", 0), 0u) << series[0].Note;
    }
    // A step of 1e6 s: 8 dt has the exponent the program's fields write,
    // and zorvant-batch reads the fields as they stand to the same study.
    LoadExample(boxes, "Sun-Earth.txt");
    prog::Type(Ui.Windows.hDataDlg, kDataDt, "1e6");
    prog::Press(Ui.Windows.hDataDlg, kDataUpdate);
    RunViewMenuCommand(kViewMenuAccuracyStudy);
    ASSERT_TRUE(AwaitAccuracyStudy(120000));
    EXPECT_EQ(Field(kStudyFrom), "125000");
    EXPECT_EQ(Field(kStudyTo), "8e6");
    const BatchStudy large = RunBatchStudy(kProjects + "/Sun-Earth.txt", Field(kStudyFrom), Field(kStudyTo),
                                           Field(kStudyCount), Field(kStudyTime), folder);
    EXPECT_EQ(AccuracyStudyLines(), large.lines);
    prog::RemoveScratchFolder(folder);
}

// The study runs in the background: the window answers while it goes on,
// shows how far it is, and CANCEL ends it with the runs that were done.
TEST_F(ProgramTest, TheStudyGoesOnInTheBackgroundAndCanBeCancelled) {
    ASSERT_TRUE(Start());
    LoadExample(boxes, "Sun-Earth.txt");
    prog::Type(Ui.Windows.hDataDlg, kDataDt, "3600");
    prog::Press(Ui.Windows.hDataDlg, kDataUpdate);
    RunViewMenuCommand(kViewMenuAccuracyStudy);
    ASSERT_TRUE(AwaitAccuracyStudy(120000));
    prog::Type(StudyDlg(), kStudyTime, "1e13");  // 2.8e9 steps of 3600 s: hours
    prog::Press(StudyDlg(), kStudyRun);
    ASSERT_TRUE(AccuracyStudyRunning());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(StudyDlg(), kStudyRun)));
    ASSERT_TRUE(st::PumpUntil([] {
        return GetWindowText(GetDlgItem(StudyDlg(), kStudyStatus)).find("% of the steps") != std::string::npos;
    })) << GetWindowText(GetDlgItem(StudyDlg(), kStudyStatus));
    // The program answers meanwhile: a panel command does what it does.
    prog::Press(Ui.Windows.hTimeDlg, kTimeHours);
    EXPECT_EQ(Panels.Time.TimeUnit, 2);
    prog::Press(StudyDlg(), kStudyCancel);
    ASSERT_TRUE(AwaitAccuracyStudy(60000)) << "the study did not end within 60 s of CANCEL";
    EXPECT_EQ(GetWindowText(GetDlgItem(StudyDlg(), kStudyStatus)).rfind("stopped: ", 0), 0u)
        << GetWindowText(GetDlgItem(StudyDlg(), kStudyStatus));
    EXPECT_EQ(AccuracyStudyLines().find("order:"), std::string::npos) << "a cancelled study has an order";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(StudyDlg(), kStudyRun)));
}

// Export CSV and Save PNG go through the save dialogs with the project's
// name proposed, write the study's CSV and the chart's picture at its size.
TEST_F(ProgramTest, TheStudyExportsItsCsvAndItsChart) {
    ASSERT_TRUE(Start());
    const std::string folder = prog::MakeScratchFolder("exports");
    LoadExample(boxes, "Sun-Earth.txt");
    prog::Type(Ui.Windows.hDataDlg, kDataDt, "3600");
    prog::Press(Ui.Windows.hDataDlg, kDataUpdate);
    RunViewMenuCommand(kViewMenuAccuracyStudy);
    ASSERT_TRUE(AwaitAccuracyStudy(120000));
    boxes.records.clear();
    boxes.paths = {folder + "/study.csv", folder + "/study.png"};
    prog::Press(StudyDlg(), kStudyCsv);
    prog::Press(StudyDlg(), kStudyPng);
    std::vector<ModalRecord> dialogs;
    for (const ModalRecord& r : boxes.records)
        if (r.kind == ModalRecord::SaveDialog) dialogs.push_back(r);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].caption, "Export Study");
    EXPECT_EQ(dialogs[0].request.fileName, "Sun-Earth-study.csv");
    EXPECT_EQ(dialogs[1].request.fileName, "Sun-Earth-study.png");
    EXPECT_EQ(prog::ReadFile(folder + "/study.csv"), AccuracyStudyCsv());
    const std::string png = prog::ReadFile(folder + "/study.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
        return (unsigned(std::uint8_t(png[at])) << 24) | (unsigned(std::uint8_t(png[at + 1])) << 16) |
               (unsigned(std::uint8_t(png[at + 2])) << 8) | unsigned(std::uint8_t(png[at + 3]));
    };
    RECT chart;
    GetClientRect(GetDlgItem(StudyDlg(), kStudyChart), &chart);
    const double ratio = GetDevicePixelRatio(StudyDlg());
    EXPECT_EQ(be32(16), unsigned(std::ceil(chart.right * ratio)));
    EXPECT_EQ(be32(20), unsigned(std::ceil(chart.bottom * ratio)));
    prog::RemoveScratchFolder(folder);
}

}  // namespace
