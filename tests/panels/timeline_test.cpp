// The TIMELINE panel on the running program: runs with impulses, resets and
// clock resets made through the panels' own buttons, scrubbed to random
// steps during and after the run; every moment shown (the record, the DATA
// fields' texts, the time display, the ORBIT figures, the trail heads) is
// checked against the run made the plain way from its start, one step at a
// time. A move during a run pauses it there; GO ON FROM HERE drops the
// later part only after its question and goes on as a run that never went
// past; Save run... and Open run... through the scripted dialogs, and every
// damaged, cut or foreign file refused with nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "panels/panels.h"
#include "panels/recent_folders.h"
#include "panels/timeline_panel.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "project/run_archive.h"
#include "shell/control_bar.h"
#include "shell/run.h"
#include "shell/view_menu.h"
#include "simulation/orbit.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "tests/panels/tool_panel_support.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

HWND Panel() { return TimelinePanel.Window; }
HWND Slider() { return GetDlgItem(Panel(), kTimelineSlider); }
std::string TimelineText(int id) { return pt::TextOf(Panel(), id); }

// The example with a time step of a minute: a real orbit, so that a wrong
// step or a lost change shows in every later digit.
std::string WriteEarthMoon(const std::string& folder) {
    const std::string path = folder + "/earth moon.txt";
    prog::WriteFile(path, prog::Lines({"\"PROJECT NAME\",\"\"",
                                       "\"dt\",60",
                                       "\"VIEWER POS\",2100000000",
                                       "\"OBJECT \",1",
                                       "\"X POS\",0",
                                       "\"Y POS\",-4412138",
                                       "\"Z POS\",0",
                                       "\"X VELOCITY\",11.384",
                                       "\"Y VELOCITY\",0",
                                       "\"Z VELOCITY\",-6.572553",
                                       "\"MASS\",5.972E+24",
                                       "\"DENSITY\",5514",
                                       "\"OBJECT \",2",
                                       "\"X POS\",0",
                                       "\"Y POS\",358884300",
                                       "\"Z POS\",0",
                                       "\"X VELOCITY\",-925.9769",
                                       "\"Y VELOCITY\",0",
                                       "\"Z VELOCITY\",534.613",
                                       "\"MASS\",7.342E+22",
                                       "\"DENSITY\",3344"}));
    return path;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

std::string Show(long double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", v);
    return text;
}

// What differs between the record and the state; "" when every value holds
// the same bits (the coefficients are the run's own, not the record's).
std::string RecordDifference(const TimelineState& t) {
    SimulationAccess access;
    const SimLocals& s = t.Locals;
    const struct {
        const char* name;
        long double have, want;
    } values[] = {
        {"X1", access->X[1], s.X1},
        {"Y1", access->Y[1], s.Y1},
        {"Z1", access->Z[1], s.Z1},
        {"VX1", access->VX[1], s.VX1},
        {"VY1", access->VY[1], s.VY1},
        {"VZ1", access->VZ[1], s.VZ1},
        {"X2", access->X[2], s.X2},
        {"Y2", access->Y[2], s.Y2},
        {"Z2", access->Z[2], s.Z2},
        {"VX2", access->VX[2], s.VX2},
        {"VY2", access->VY[2], s.VY2},
        {"VZ2", access->VZ[2], s.VZ2},
        {"M1", access->M[1], t.M1},
        {"M2", access->M[2], t.M2},
        {"RO1", access->RO[1], t.RO1},
        {"RO2", access->RO[2], t.RO2},
        {"clock", access->ElapsedTime, s.ElapsedTime},
        {"dt", access->dt, s.dt},
    };
    for (const auto& v : values)
        if (!SameBits(v.have, v.want)) return std::string(v.name) + " " + Show(v.have) + " is not " + Show(v.want);
    return "";
}

// The run of a timeline made the plain way: from its start, one step at a
// time, each change taking the state it logged at its step. The states at
// the steps asked for, in one pass.
std::map<std::uint64_t, TimelineState> Direct(const RunTimeline& t, std::set<std::uint64_t> steps) {
    PrepareFloatingPoint();
    std::map<std::uint64_t, TimelineState> out;
    TimelineState s = t.Keyframes()[0].State;
    std::uint64_t n = t.FirstStep();
    const auto events = t.Events();
    std::size_t next = 0;
    for (std::uint64_t target : steps) {
        for (;;) {
            while (next < events.size() && events[next].Step == n) s = events[next++].State;
            if (n == target) break;
            EXPECT_TRUE(SimulationStep(s.Locals)) << "the plain run ended at step " << n;
            ++n;
        }
        out[target] = s;
    }
    return out;
}

// The step whose state the figures at `step` are measured against: the last
// change at or before it that moved or sped the bodies, else the start.
std::uint64_t ReferenceStep(const RunTimeline& t, std::uint64_t step) {
    std::uint64_t from = t.FirstStep();
    for (const TimelineEvent& e : t.Events())
        if (e.Step <= step && e.Kind != TimelineEventKind::Clock) from = e.Step;
    return from;
}

// The time display's text for seconds, as its masks say.
std::string SecondsText(long double clock) {
    const double shown = static_cast<double>(clock);
    return RenderMasked(shown, std::fabs(shown) < 1000 ? "0.000" : "0.000e-##") + " s";
}

std::string Full(long double v) { return RenderMasked(v, kSevenDigitMask); }

// Everything the program shows of the moment at `step` is the state `t`
// (measured against `from`).
void ExpectShows(std::uint64_t step, const TimelineState& t, const TimelineState& from, const char* when) {
    SCOPED_TRACE(std::string(when) + ", step " + std::to_string(step));
    EXPECT_EQ(RecordDifference(t), "");
    const SimLocals& s = t.Locals;
    const long double body[2][8] = {{s.X1, s.Y1, s.Z1, s.VX1, s.VY1, s.VZ1, t.M1, t.RO1},
                                    {s.X2, s.Y2, s.Z2, s.VX2, s.VY2, s.VZ2, t.M2, t.RO2}};
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < kDataFieldsPerBody; ++k)
            EXPECT_EQ(pt::TextOf(Ui.Windows.hDataDlg, (b == 0 ? kDataBody1 : kDataBody2) + k), Full(body[b][k]))
                << "DATA field of body " << b + 1 << ", column " << k;
    EXPECT_EQ(pt::TextOf(Ui.Windows.hTimeDlg, kTimeDisplay), SecondsText(s.ElapsedTime));
    const OrbitFigures now = MeasureOrbit(s, t.M1, t.M2), start = MeasureOrbit(from.Locals, from.M1, from.M2);
    EXPECT_EQ(pt::TextOf(Ui.Windows.hOrbitDlg, kOrbitEnergy), Full(now.Sums.Energy));
    EXPECT_EQ(pt::TextOf(Ui.Windows.hOrbitDlg, kOrbitSeparation), Full(now.Separation));
    EXPECT_EQ(pt::TextOf(Ui.Windows.hOrbitDlg, kOrbitSpeed), Full(now.RelativeSpeed));
    EXPECT_EQ(pt::TextOf(Ui.Windows.hOrbitDlg, kOrbitSemiMajorAxis), Full(now.Orbit.SemiMajorAxis));
    EXPECT_EQ(pt::TextOf(Ui.Windows.hOrbitDlg, kOrbitSteps), FormatNumber(static_cast<long double>(step)));
    const long double drift = RelativeEnergyError(now.Sums.Energy, start.Sums.Energy);
    EXPECT_EQ(pt::TextOf(Ui.Windows.hOrbitDlg, kOrbitDrift), RenderMasked(drift, kFourDigitMask));
    EXPECT_EQ(TimelineText(kTimelineStep), "step " + std::to_string(step));
    EXPECT_EQ(TimelineText(kTimelineTime), SecondsText(s.ElapsedTime));
    EXPECT_EQ(SliderPosition(Slider()), step);
    // The view draws the bodies where the moment has them.
    EXPECT_EQ(View.Trails.TrailX1.At(0), static_cast<double>(s.X1));
    EXPECT_EQ(View.Trails.TrailZ2.At(0), static_cast<double>(s.Z2));
}

// Scrubs to `step` the way a screen reader sets the slider (the user's own
// move, to any step).
void ScrubTo(std::uint64_t step) {
    ASSERT_TRUE(DoAccessibleSetValueForTest(Slider(), static_cast<double>(step)));
    ASSERT_TRUE(pt::PumpUntil([&] { return SliderPosition(Slider()) == step && !TimelinePanel.Busy; }))
        << "the slider did not go to step " << step;
}

class TimelineTest : public pt::PanelsTest {
protected:
    void SetUp() override {
        pt::PanelsTest::SetUp();
        if (HasFatalFailure()) return;
        scratch = prog::MakeScratchFolder("timeline test");
        ASSERT_FALSE(scratch.empty());
        project = WriteEarthMoon(scratch);
        modals.paths.push_back(project);
        pt::Press(Ui.Windows.hDataDlg, kDataLoad);
        ASSERT_EQ(Panels.Project.ProjectFileName, project);
        ASSERT_TRUE(SetRunPace(kAsFastAsPossible));
        // The object the IMPULSE panel strikes with.
        pt::Type(Ui.Windows.hImpulseDlg, kImpulseVX, "300");
        pt::Type(Ui.Windows.hImpulseDlg, kImpulseVY, "-120");
        pt::Type(Ui.Windows.hImpulseDlg, kImpulseVZ, "40");
        pt::Type(Ui.Windows.hImpulseDlg, kImpulseMassField, "4e20");
        pt::Press(Ui.Windows.hMainBar, kBarTimeline);
        ASSERT_TRUE(pt::PumpUntil([] { return IsWindowVisible(Panel()); }));
    }
    void TearDown() override {
        pt::PanelsTest::TearDown();
        SetRunPace(kAsFastAsPossible);
        SetRunKeyframePolicy(KeyframePolicy::Program());
        prog::RemoveScratchFolder(scratch);
    }

    void Start() {
        pt::Press(Ui.Windows.hMainBar, kBarStart);
        ASSERT_TRUE(SimulationRunning()) << "START started no run";
    }
    void Stop() {
        pt::Press(Ui.Windows.hMainBar, kBarStop);
        ASSERT_FALSE(SimulationRunning());
    }
    // Impulses on either body, resets of the bodies and of the clock, made
    // with the panels' buttons at random moments of the run.
    void MakeChanges(std::mt19937_64& rng, int count) {
        for (int i = 0; i < count; ++i) {
            pt::Pump(2 + static_cast<int>(rng() % 25));
            switch (rng() % 4) {
            case 0: pt::Press(Ui.Windows.hImpulseDlg, kImpulseToBody1); break;
            case 1: pt::Press(Ui.Windows.hImpulseDlg, kImpulseToBody2); break;
            case 2: pt::Press(Ui.Windows.hDataDlg, kDataReset); break;
            default: pt::Press(Ui.Windows.hTimeDlg, kTimeReset); break;
            }
        }
        pt::Pump(2 + static_cast<int>(rng() % 25));
    }
    // Every step of interest of the timeline: its ends, each change and the
    // steps beside it, and random ones.
    std::vector<std::uint64_t> StepsToScrub(const RunTimeline& t, std::mt19937_64& rng, int random) {
        std::set<std::uint64_t> steps = {t.FirstStep(), t.LastStep()};
        for (const TimelineEvent& e : t.Events())
            for (std::uint64_t k : {e.Step - std::min<std::uint64_t>(e.Step, 1), e.Step, e.Step + 1})
                if (k <= t.LastStep()) steps.insert(k);
        for (int i = 0; i < random; ++i) steps.insert(t.FirstStep() + rng() % (t.LastStep() - t.FirstStep() + 1));
        std::vector<std::uint64_t> order(steps.begin(), steps.end());
        std::shuffle(order.begin(), order.end(), rng);  // back and forth
        return order;
    }
    void ExpectEveryMoment(const RunTimeline& t, const std::vector<std::uint64_t>& steps, const char* when) {
        std::set<std::uint64_t> wanted(steps.begin(), steps.end());
        for (std::uint64_t k : steps) wanted.insert(ReferenceStep(t, k));
        const auto direct = Direct(t, wanted);
        for (std::uint64_t k : steps) {
            ASSERT_NO_FATAL_FAILURE(ScrubTo(k));
            ExpectShows(k, direct.at(k), direct.at(ReferenceStep(t, k)), when);
            if (HasFailure()) return;
        }
    }

    std::string scratch, project;
};

// A few runs, paced and flat out, with a small keyframe policy (many
// keyframes, thinned) and the program's: after STOP every step scrubbed to
// shows the plain run's state there, and START from a scrubbed moment
// starts from its exact values, not the fields' seven digits.
TEST_F(TimelineTest, ScrubbingAfterARunShowsEachStepAsThePlainRunHasIt) {
    const struct {
        const char* name;
        double pace;  // simulated seconds a second; 0 flat out
        KeyframePolicy policy;
    } cases[] = {
        {"paced, keyframes every 16 steps, thinned", 60 * 40000.0, {16, 32, 4096}},
        {"flat out, the program's keyframes", 0, KeyframePolicy::Program()},
    };
    std::mt19937_64 rng(2501);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetRunPace(c.pace));
        ASSERT_TRUE(SetRunKeyframePolicy(c.policy));
        pt::Press(Ui.Windows.hDataDlg, kDataReset);
        ASSERT_NO_FATAL_FAILURE(Start());
        MakeChanges(rng, 8);
        ASSERT_NO_FATAL_FAILURE(Stop());
        const RunTimeline t = CopyRunTimeline();
        ASSERT_FALSE(t.Events().empty());
        ASSERT_GT(t.LastStep(), 0u);
        for (const TimelineEvent& e : t.Events())
            EXPECT_TRUE(e.Kind == TimelineEventKind::Impulse || e.Kind == TimelineEventKind::Reset ||
                        e.Kind == TimelineEventKind::Clock)
                << EventKindName(e.Kind);
        ExpectEveryMoment(t, StepsToScrub(t, rng, 12), "after the run");
        if (HasFailure()) return;

        // START from a moment: the new run starts from its exact state.
        const std::uint64_t m = t.LastStep() / 3;
        ASSERT_NO_FATAL_FAILURE(ScrubTo(m));
        const TimelineState at = Direct(t, {m}).at(m);
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Stop());
        const RunTimeline next = CopyRunTimeline();
        EXPECT_EQ(next.FirstStep(), 0u) << "START begins a timeline of its own";
        TimelineState started = next.Keyframes()[0].State;
        started.Locals.K1 = at.Locals.K1;
        started.Locals.K2 = at.Locals.K2;
        EXPECT_TRUE(SameState(started, at)) << "START did not start from the moment shown";
    }
}

// A move of the slider during a run, by each of its ways, pauses the run as
// STOP does, at the moment chosen: the bar and the DATA fields are given
// back, the timeline keeps what came after it, and the moment is shown.
TEST_F(TimelineTest, AMoveDuringARunPausesItThereAndShowsThatMoment) {
    const struct {
        const char* name;
        std::function<void()> move;
    } cases[] = {
        {"Home", [] { SendMessage(Slider(), WM_KEYDOWN, 36, 1); }},
        {"Page Down", [] { SendMessage(Slider(), WM_KEYDOWN, 34, 1); }},
        {"a press on the track",
         [] {
             RECT r;
             GetClientRect(Slider(), &r);
             const LPARAM at = MAKELPARAM(unsigned(r.right / 3), 25u);
             SendMessage(Slider(), WM_LBUTTONDOWN, MK_LBUTTON, at);
             SendMessage(Slider(), WM_LBUTTONUP, 0, at);
         }},
        {"a reader's value", [] { DoAccessibleSetValueForTest(Slider(), double(SliderLast(Slider()) / 2)); }},
    };
    std::mt19937_64 rng(77);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pt::Press(Ui.Windows.hDataDlg, kDataReset);
        ASSERT_NO_FATAL_FAILURE(Start());
        MakeChanges(rng, 3);
        // Until the slider has followed the run past its start.
        ASSERT_TRUE(pt::PumpUntil([] { return SliderLast(Slider()) > 40; }));
        c.move();
        ASSERT_TRUE(pt::PumpUntil([] { return !SimulationRunning() && !TimelinePanel.Busy; }))
            << "the move did not pause the run";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Ui.Windows.hMainBar, kBarStart)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Ui.Windows.hDataDlg, kDataBody1)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Panel(), kTimelineGoOn)));
        const std::uint64_t chosen = SliderPosition(Slider());
        const RunTimeline t = CopyRunTimeline();
        EXPECT_GE(t.LastStep(), chosen);
        EXPECT_LT(chosen, t.LastStep()) << "the run went on past the moment chosen";
        EXPECT_EQ(TimelinePanel.ShownStep, chosen);
        const std::uint64_t from = ReferenceStep(t, chosen);
        const auto direct = Direct(t, {chosen, from});
        ExpectShows(chosen, direct.at(chosen), direct.at(from), "paused");
        if (HasFailure()) return;
    }
}

// During a run the slider follows it: at each frame its end is the run's
// step and the thumb is there; GO ON FROM HERE is greyed until STOP.
TEST_F(TimelineTest, TheSliderFollowsTheRun) {
    while (Ui.Choices.FpsIndex != 5) pt::Press(Ui.Windows.hMainBar, kBarFps);  // 20 frames a second
    ASSERT_TRUE(SetRunPace(60 * 20000.0));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Panel(), kTimelineGoOn)));
    EXPECT_TRUE(IsWindowEnabled(Slider()));
    std::uint64_t last = 0;
    for (int frames = 0; frames < 4;) {
        const std::size_t seen = TimelinePanel.Trail.size();
        ASSERT_TRUE(pt::PumpUntil([&] { return TimelinePanel.Trail.size() > seen; })) << "no frame";
        // Just after a frame: the slider as that frame left it.
        EXPECT_EQ(SliderPosition(Slider()), SliderLast(Slider()));
        EXPECT_EQ(SliderLast(Slider()), TimelinePanel.Trail.back().Step);
        EXPECT_GE(SliderLast(Slider()), last);
        EXPECT_EQ(TimelineText(kTimelineStep), "step " + std::to_string(SliderLast(Slider())));
        last = SliderLast(Slider());
        ++frames;
    }
    ASSERT_NO_FATAL_FAILURE(Stop());
    EXPECT_EQ(SliderLast(Slider()), RunTimelineStartStep() + RunStepCount());
    EXPECT_EQ(SliderPosition(Slider()), SliderLast(Slider()));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Panel(), kTimelineGoOn)));
    while (Ui.Choices.FpsIndex != 1) pt::Press(Ui.Windows.hMainBar, kBarFps);
}

// GO ON FROM HERE: refused by Cancel, it drops nothing; with OK the later
// part goes and the run goes on as one that never went past the moment,
// to the bit; at the last step there is nothing to drop and nothing to ask.
TEST_F(TimelineTest, GoOnDropsTheLaterPartOnlyAfterTheQuestionAndGoesOnAsIfNeverPast) {
    std::mt19937_64 rng(9);
    ASSERT_TRUE(SetRunPace(60 * 40000.0));
    ASSERT_NO_FATAL_FAILURE(Start());
    MakeChanges(rng, 6);
    ASSERT_NO_FATAL_FAILURE(Stop());
    const RunTimeline before = CopyRunTimeline();
    ASSERT_GE(before.Events().size(), 2u);
    // Between two changes, so that one is kept and one goes.
    const std::uint64_t m =
        before.Events().front().Step + 1 + (before.Events().back().Step - before.Events().front().Step) / 2;
    ASSERT_LT(m, before.LastStep());
    const std::size_t later = static_cast<std::size_t>(std::count_if(
        before.Events().begin(), before.Events().end(), [&](const TimelineEvent& e) { return e.Step > m; }));
    ASSERT_NO_FATAL_FAILURE(ScrubTo(m));

    modals.records.clear();
    modals.boxAnswers = {IDCANCEL};
    pt::Press(Panel(), kTimelineGoOn);
    ASSERT_EQ(modals.BoxTexts(), std::vector<std::string>{GoOnQuestion(m, before.LastStep() - m, later)});
    EXPECT_EQ(modals.records[0].caption, "ZORVANT");
    EXPECT_NE(modals.records[0].text.find(std::to_string(before.LastStep() - m) + " steps after it"),
              std::string::npos);
    EXPECT_FALSE(SimulationRunning()) << "cancelled, nothing starts";
    EXPECT_EQ(ReadRunTimelineOverview(false).LastStep, before.LastStep()) << "cancelled, nothing is dropped";
    EXPECT_EQ(ReadRunTimelineOverview(false).EventCount, before.Events().size());

    modals.records.clear();
    modals.boxAnswers = {IDOK};
    pt::Press(Panel(), kTimelineGoOn);
    ASSERT_EQ(modals.BoxTexts().size(), 1u);
    ASSERT_TRUE(SimulationRunning());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Ui.Windows.hMainBar, kBarStart)));
    ASSERT_TRUE(pt::PumpUntil([&] { return RunStepCount() > 50; }));
    ASSERT_NO_FATAL_FAILURE(Stop());

    const RunTimeline after = CopyRunTimeline();
    const std::uint64_t k = after.LastStep();
    ASSERT_GT(k, m);
    EXPECT_EQ(RunTimelineStartStep(), m);
    ASSERT_EQ(after.Events().size(), before.Events().size() - later) << "the changes after the moment went";
    for (std::size_t i = 0; i < after.Events().size(); ++i) {
        EXPECT_EQ(after.Events()[i].Step, before.Events()[i].Step);
        EXPECT_TRUE(SameState(after.Events()[i].State, before.Events()[i].State));
    }
    // The run that never went past m: the plain run to m, then on with no change.
    TimelineState plain = Direct(before, {m}).at(m);
    for (std::uint64_t n = m; n < k; ++n) ASSERT_TRUE(SimulationStep(plain.Locals));
    EXPECT_EQ(RecordDifference(plain), "") << "the run at its STOP";
    EXPECT_EQ(pt::TextOf(Ui.Windows.hDataDlg, kDataBody2 + 1), Full(plain.Locals.Y2));
    EXPECT_EQ(pt::TextOf(Ui.Windows.hOrbitDlg, kOrbitSteps), FormatNumber(static_cast<long double>(k)))
        << "the steps count on from the moment gone on from";
    // And every moment of it, before the moment and after.
    ExpectEveryMoment(after, StepsToScrub(after, rng, 8), "after going on");
    if (HasFailure()) return;

    // At the last step: no question, nothing dropped.
    ASSERT_NO_FATAL_FAILURE(ScrubTo(k));
    modals.records.clear();
    pt::Press(Panel(), kTimelineGoOn);
    EXPECT_TRUE(modals.BoxTexts().empty());
    ASSERT_TRUE(SimulationRunning());
    ASSERT_NO_FATAL_FAILURE(Stop());
    EXPECT_EQ(CopyRunTimeline().Events().size(), after.Events().size());
}

// The trails at a moment are those the run drew then: the frame samples
// before it, newest first, back to where the trails were shown again, each
// the plain run's state at its step; the moment itself is their head.
TEST_F(TimelineTest, TrailsAtAMomentAreTheFrameSamplesTakenBeforeIt) {
    while (Ui.Choices.FpsIndex != 5) pt::Press(Ui.Windows.hMainBar, kBarFps);
    ASSERT_TRUE(SetRunPace(60 * 20000.0));
    ASSERT_NO_FATAL_FAILURE(Start());
    auto frames = [](std::size_t n) {
        const std::size_t seen = TimelinePanel.Trail.size();
        return pt::PumpUntil([&] { return TimelinePanel.Trail.size() >= seen + n; });
    };
    ASSERT_TRUE(frames(5));
    View.Settings.HideTrails = -1;  // hidden for a frame or two: the live trails lose their history
    ASSERT_TRUE(frames(2));
    View.Settings.HideTrails = 0;
    ASSERT_TRUE(frames(6));
    ASSERT_NO_FATAL_FAILURE(Stop());
    while (Ui.Choices.FpsIndex != 1) pt::Press(Ui.Windows.hMainBar, kBarFps);

    const RunTimeline t = CopyRunTimeline();
    const std::vector<TimelineTrailSample> log = TimelinePanel.Trail;
    std::set<std::uint64_t> steps;
    for (const TimelineTrailSample& s : log) steps.insert(s.Step);
    const auto direct = Direct(t, steps);
    for (const TimelineTrailSample& s : log) {
        SCOPED_TRACE(s.Step);
        const SimLocals& d = direct.at(s.Step).Locals;
        EXPECT_EQ(s.Places.X1, static_cast<double>(d.X1));
        EXPECT_EQ(s.Places.Y2, static_cast<double>(d.Y2));
        EXPECT_EQ(s.Places.Z2, static_cast<double>(d.Z2));
    }
    const auto lastCut = std::find_if(log.rbegin(), log.rend(), [](const TimelineTrailSample& s) { return s.Cut; });
    ASSERT_NE(lastCut, log.rend()) << "no frame saw the trails hidden";
    ASSERT_GE(log.size(), 6u);
    for (std::size_t i : {log.size() - 2, log.size() - 4}) {
        const std::uint64_t m = log[i].Step + 1;
        ASSERT_NO_FATAL_FAILURE(ScrubTo(m));
        // Slot 0 the moment, then the samples before it back to the last cut.
        EXPECT_EQ(View.Trails.TrailY2.At(0), static_cast<double>(Direct(t, {m}).at(m).Locals.Y2));
        std::int64_t slot = 1;
        for (std::size_t j = i + 1; j-- > 0;) {
            EXPECT_EQ(View.Trails.TrailX2.At(slot), log[j].Places.X2) << "slot " << slot;
            EXPECT_EQ(View.Trails.TrailY1.At(slot), log[j].Places.Y1) << "slot " << slot;
            ++slot;
            if (log[j].Cut) break;
        }
        EXPECT_EQ(View.Trails.TrailX1.At(slot), 0.0) << "the trail goes on past the hidden frames";
    }
    // With the trails hidden, the heads alone.
    View.Settings.HideTrails = -1;
    ASSERT_NO_FATAL_FAILURE(ScrubTo(log[2].Step));
    EXPECT_EQ(View.Trails.TrailX1.At(1), 0.0);
    View.Settings.HideTrails = 0;
}

// Save run... writes the timeline through the save dialog, in the archive
// format; Open run... brings it back, its last moment shown; the folder is
// remembered for both. Every damaged, cut, foreign or missing file is
// refused with its reason and changes nothing.
TEST_F(TimelineTest, SaveRunAndOpenRunAndEveryBadFileRefusedChangingNothing) {
    std::mt19937_64 rng(31);
    ASSERT_TRUE(SetRunPace(60 * 40000.0));
    ASSERT_TRUE(SetRunKeyframePolicy({64, 64, 4096}));
    ASSERT_NO_FATAL_FAILURE(Start());
    MakeChanges(rng, 4);
    ASSERT_NO_FATAL_FAILURE(Stop());
    const RunTimeline saved = CopyRunTimeline();
    ASSERT_GT(saved.Keyframes().size(), 1u);

    const std::string file = scratch + "/the run.zva";
    modals.records.clear();
    modals.paths = {file};
    RunViewMenuCommand(kViewMenuSaveRun);
    ASSERT_EQ(modals.records.size(), 2u);
    EXPECT_EQ(modals.records[0].kind, ModalRecord::SaveDialog);
    EXPECT_EQ(modals.records[0].caption, "Save Run");
    EXPECT_EQ(modals.records[0].request.filterPattern, "*.zva");
    EXPECT_EQ(modals.records[0].request.fileName, RunFileName());
    EXPECT_EQ(modals.records[1].text, "RUN SAVED OK");
    EXPECT_EQ(prog::ReadFile(file), EncodeRunArchive(saved));

    // Another run takes the timeline's place; the saved one comes back.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Stop());
    modals.records.clear();
    modals.paths = {file};
    RunViewMenuCommand(kViewMenuOpenRun);
    ASSERT_EQ(modals.records.size(), 1u) << "no box after a good file";
    EXPECT_EQ(modals.records[0].caption, "Open Run");
    EXPECT_EQ(modals.records[0].request.initialFolder, scratch + "/") << "where the run was saved";
    const RunTimeline opened = CopyRunTimeline();
    ASSERT_EQ(opened.LastStep(), saved.LastStep());
    ASSERT_EQ(opened.Events().size(), saved.Events().size());
    EXPECT_EQ(SliderLast(Slider()), saved.LastStep());
    {
        const std::uint64_t last = saved.LastStep(), from = ReferenceStep(saved, last);
        const auto direct = Direct(saved, {last, from});
        ExpectShows(last, direct.at(last), direct.at(from), "opened");
    }
    EXPECT_EQ(View.Trails.TrailX1.At(1), 0.0)
        << "no frame of an opened run was sampled: its trails start at the moment";
    ExpectEveryMoment(opened, StepsToScrub(opened, rng, 4), "opened");
    if (HasFailure()) return;

    // Each block's boundaries, from the file itself.
    const std::string bytes = prog::ReadFile(file);
    std::vector<std::size_t> ends = {16};
    while (ends.back() + 16 <= bytes.size()) {
        std::uint64_t length = 0;
        std::memcpy(&length, bytes.data() + ends.back() + 4, 8);
        ends.push_back(ends.back() + 16 + static_cast<std::size_t>(length) + 4);
    }
    ASSERT_EQ(ends.size(), 5u) << "a header and its four blocks";
    ASSERT_EQ(ends.back(), bytes.size());
    struct Bad {
        std::string name, bytes, word;  // what the reason must say
    };
    std::vector<Bad> bad = {
        {"a project file", prog::ReadFile(project), "not a ZORVANT run archive"},
        {"an empty file", "", "truncated"},
        {"another version",
         [&] {
             std::string b = bytes;
             b[8] = 2;
             const std::uint32_t crc = Crc32(std::string_view(b.data(), 12));
             std::memcpy(b.data() + 12, &crc, 4);
             return b;
         }(),
         "version 2"},
        {"a byte of the header changed",
         [&] {
             std::string b = bytes;
             b[10] = static_cast<char>(b[10] ^ 1);
             return b;
         }(),
         "damaged"},
        {"cut inside the header", bytes.substr(0, 9), "truncated"},
        {"a byte after its end", bytes + std::string(1, '\0'), "damaged"},
    };
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        // Cut at each block's start, and in the middle of it.
        bad.push_back({"cut at " + std::to_string(ends[i]), bytes.substr(0, ends[i]), "truncated"});
        bad.push_back(
            {"cut inside block " + std::to_string(i), bytes.substr(0, (ends[i] + ends[i + 1]) / 2), "truncated"});
        // A byte of each block's head and of its payload changed.
        for (std::size_t at : {ends[i] + 5, ends[i] + 16 + (ends[i + 1] - ends[i] - 20) / 2}) {
            if (at >= ends[i + 1]) continue;
            std::string b = bytes;
            b[at] = static_cast<char>(b[at] ^ 0x10);
            bad.push_back({"byte " + std::to_string(at) + " changed", b, "damaged"});
        }
    }
    // Where the program stands: what every refusal must leave as it is.
    ASSERT_NO_FATAL_FAILURE(ScrubTo(saved.LastStep() / 2));
    auto where = [] {
        std::vector<std::string> texts;
        for (int id = kDataBody1; id < kDataBody1 + 8; ++id) texts.push_back(pt::TextOf(Ui.Windows.hDataDlg, id));
        for (int id = kDataBody2; id < kDataBody2 + 8; ++id) texts.push_back(pt::TextOf(Ui.Windows.hDataDlg, id));
        texts.push_back(pt::TextOf(Ui.Windows.hTimeDlg, kTimeDisplay));
        texts.push_back(pt::TextOf(Ui.Windows.hOrbitDlg, kOrbitEnergy));
        texts.push_back(TimelineText(kTimelineStep));
        const RunTimelineOverview o = ReadRunTimelineOverview();
        texts.push_back(std::to_string(o.FirstStep) + " " + std::to_string(o.LastStep) + " " +
                        std::to_string(o.Marks.size()) + " " + std::to_string(SliderPosition(Slider())));
        SimulationAccess access;
        texts.push_back(Show(access->X[1]) + Show(access->VY[2]) + Show(access->ElapsedTime));
        return texts;
    };
    const std::vector<std::string> before = where();
    bad.push_back({"a file that is not there", "", "No such file"});
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        const std::string path = scratch + "/bad.zva";
        std::remove(path.c_str());
        if (b.name != "a file that is not there") prog::WriteFile(path, b.bytes);
        modals.records.clear();
        modals.paths = {path};
        RunViewMenuCommand(kViewMenuOpenRun);
        const std::vector<std::string> boxes = modals.BoxTexts();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("The run could not be opened: " + path + "\n", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(b.word), std::string::npos) << boxes[0];
        EXPECT_EQ(modals.records.back().caption, "Error");
        EXPECT_EQ(where(), before) << "a refused file changed what is shown";
    }

    // During a run the menu greys Open run..., and it is refused all the same.
    ASSERT_NO_FATAL_FAILURE(Start());
    HMENU menu = BuildViewMenu();
    for (const MenuEntry& e : GetMenuEntries(menu))
        if (e.id == UINT(kViewMenuOpenRun)) {
            EXPECT_TRUE(e.flags & MF_GRAYED);
        }
    DestroyMenu(menu);
    modals.records.clear();
    modals.paths = {file};
    EXPECT_EQ(OpenRun(), 1);
    ASSERT_EQ(modals.BoxTexts().size(), 1u);
    EXPECT_NE(modals.BoxTexts()[0].find("already in progress"), std::string::npos);
    EXPECT_TRUE(SimulationRunning());
    ASSERT_NO_FATAL_FAILURE(Stop());
}

// With no run, Save run... is greyed and says so; the panel says how to get one.
TEST_F(TimelineTest, WithoutARunThereIsNothingToScrubOrSave) {
    EXPECT_FALSE(IsWindowEnabled(Slider()));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Panel(), kTimelineGoOn)));
    EXPECT_NE(TimelineText(kTimelineNote).find("No run yet"), std::string::npos);
    HMENU menu = BuildViewMenu();
    for (const MenuEntry& e : GetMenuEntries(menu)) {
        if (e.id == UINT(kViewMenuSaveRun)) {
            EXPECT_TRUE(e.flags & MF_GRAYED);
        }
        if (e.id == UINT(kViewMenuShowTimeline)) {
            EXPECT_TRUE(e.flags & MF_CHECKED);
        }
    }
    DestroyMenu(menu);
    modals.records.clear();
    EXPECT_EQ(SaveRun(), 1);
    ASSERT_EQ(modals.records.size(), 1u) << "a box, and no dialog";
    EXPECT_EQ(modals.records[0].kind, ModalRecord::Box);
    EXPECT_FALSE(GoOnFromShownMoment());
}

// A reader hears the slider with its value, the buttons by their commands;
// the panel's tips; the bar's button and the menu's item show and hide it.
TEST_F(TimelineTest, ReadersHearTheSliderAndButtonsAndTheBarAndMenuToggleThePanel) {
    EXPECT_EQ(GetAccessibleRole(Slider()), AccessibleRole::Slider);
    EXPECT_EQ(GetAccessibleName(Slider()), "TIMELINE");
    EXPECT_EQ(GetAccessibleRole(GetDlgItem(Panel(), kTimelineGoOn)), AccessibleRole::PushButton);
    EXPECT_EQ(GetAccessibleName(GetDlgItem(Panel(), kTimelineGoOn)), "GO ON FROM HERE");
    EXPECT_EQ(GetAccessibleName(GetDlgItem(Panel(), kPanelExit)), "Hide TIMELINE Dialog");
    EXPECT_EQ(GetAccessibleName(GetDlgItem(Panel(), kTimelineStep)), "TIMELINE step");
    EXPECT_EQ(GetAccessibleName(GetDlgItem(Ui.Windows.hMainBar, kBarTimeline)), "Show TIMELINE dialog");
    EXPECT_EQ(GetKeyShortcutText(GetDlgItem(Ui.Windows.hMainBar, kBarTimeline)), "Alt+L");
    ASSERT_TRUE(SetRunPace(60 * 40000.0));
    ASSERT_NO_FATAL_FAILURE(Start());
    pt::Pump(30);
    ASSERT_NO_FATAL_FAILURE(Stop());
    const AccessibleValue v = GetAccessibleValue(Slider());
    EXPECT_EQ(v.value, double(SliderLast(Slider())));
    EXPECT_EQ(v.maximum, double(SliderLast(Slider())));
    EXPECT_EQ(v.text, "step " + std::to_string(SliderLast(Slider())) + " of " + std::to_string(SliderLast(Slider())) +
                          ", " + TimelineText(kTimelineTime));

    // The bar's button and the menu's item, by the bar's record.
    EXPECT_EQ(TimelinePanel.Shown, SW_SHOW);
    pt::Press(Ui.Windows.hMainBar, kBarTimeline);
    EXPECT_EQ(TimelinePanel.Shown, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(Panel()));
    RunViewMenuCommand(kViewMenuShowTimeline);
    EXPECT_EQ(TimelinePanel.Shown, SW_SHOW);
    EXPECT_TRUE(pt::PumpUntil([] { return IsWindowVisible(Panel()); }));
}

// The slider's colours in both themes, plain and high contrast: the marks,
// the track and the thumb stand out from its background, 4.5:1 in high
// contrast; the panel draws in them at once when the look changes.
TEST_F(TimelineTest, TheSlidersColoursStandOutInBothThemesAndInHighContrast) {
    for (std::int16_t theme : {std::int16_t(0), std::int16_t(-1)})
        for (std::int16_t hc : {std::int16_t(0), std::int16_t(-1)}) {
            SCOPED_TRACE("theme " + std::to_string(theme) + ", high contrast " + std::to_string(hc));
            const SliderColours c = TimelineSliderColours(theme, hc);
            const double least = hc ? 4.5 : 3.0;
            for (COLORREF mark : c.marks) EXPECT_GE(ContrastRatio(mark, c.back), least);
            EXPECT_GE(ContrastRatio(c.done, c.back), least);
            EXPECT_GE(ContrastRatio(c.track, c.back), 3.0);
            EXPECT_GE(ContrastRatio(c.focus, c.back), 3.0);
            std::set<COLORREF> kinds(c.marks.begin(), c.marks.end());
            EXPECT_EQ(kinds.size(), std::size_t(kSliderMarkKinds)) << "each kind a colour of its own";
        }
    // Drawn in them: the background of the slider as the look is now.
    auto back = [] { return ReadWindowPixel(Slider(), 2, 2); };
    ASSERT_TRUE(pt::PumpUntil(
        [&] { return back() == TimelineSliderColours(View.Settings.Theme, View.Settings.HighContrast).back; }));
    ChangeTheme();
    EXPECT_TRUE(pt::PumpUntil(
        [&] { return back() == TimelineSliderColours(View.Settings.Theme, View.Settings.HighContrast).back; }));
    SetHighContrastLook(true);
    EXPECT_TRUE(pt::PumpUntil([&] { return back() == TimelineSliderColours(View.Settings.Theme, -1).back; }));
    SetHighContrastLook(false);
    ChangeTheme();
}

// Real keys: Tab goes from the slider to GO ON FROM HERE and EXIT and
// back; the slider's own keys move it and show the moment.
class RealInputTimelineTest : public TimelineTest {};

TEST_F(RealInputTimelineTest, TabWalksThePanelAndTheKeysMoveTheSlider) {
    ASSERT_TRUE(SetRunPace(60 * 40000.0));
    ASSERT_NO_FATAL_FAILURE(Start());
    pt::Pump(40);
    ASSERT_NO_FATAL_FAILURE(Stop());
    ASSERT_TRUE(prog::WaitSettled(Panel()));
    ASSERT_TRUE(pt::ClickOn(GetDlgItem(Panel(), kTimelineNote)));
    SetFocus(Slider());
    ASSERT_TRUE(pt::PumpUntil([] { return GetFocus() == Slider(); }));
    static const auto Page = [] { return (SliderLast(Slider()) - SliderFirst(Slider())) / 10; };
    ASSERT_GT(Page(), 1u);
    const struct {
        const char* keys;
        std::function<bool()> done;
    } steps[] = {
        {"Home", [] { return SliderPosition(Slider()) == SliderFirst(Slider()); }},
        {"Right Right Right", [] { return SliderPosition(Slider()) == SliderFirst(Slider()) + 3; }},
        {"End", [] { return SliderPosition(Slider()) == SliderLast(Slider()); }},
        {"Left", [] { return SliderPosition(Slider()) == SliderLast(Slider()) - 1; }},
        // A page is a tenth of the run: down goes back, up goes on.
        {"Page_Down", [] { return SliderPosition(Slider()) == SliderLast(Slider()) - 1 - Page(); }},
        {"Page_Down", [] { return SliderPosition(Slider()) == SliderLast(Slider()) - 1 - 2 * Page(); }},
        {"Page_Up", [] { return SliderPosition(Slider()) == SliderLast(Slider()) - 1 - Page(); }},
        {"Tab", [] { return GetFocus() == GetDlgItem(Panel(), kTimelineGoOn); }},
        {"Tab", [] { return GetFocus() == GetDlgItem(Panel(), kPanelExit); }},
        {"shift+Tab shift+Tab", [] { return GetFocus() == Slider(); }},
    };
    for (const auto& k : steps) {
        SCOPED_TRACE(k.keys);
        ASSERT_TRUE(pt::XDo(std::string("key --delay 30 ") + k.keys));
        EXPECT_TRUE(pt::PumpUntil(k.done));
    }
    // The moment a key chose is shown.
    EXPECT_EQ(TimelineText(kTimelineStep), "step " + std::to_string(SliderLast(Slider()) - 1 - Page()));
}

}  // namespace
