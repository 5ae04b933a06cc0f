// The timeline of runs of the real integration thread: changes made through
// SimulationAccess during a run are events at the steps they took effect,
// any step of the run comes back to the bit (massless bodies for the
// bookkeeping, a real orbit for the bits), while the run goes on too, free
// or paced; go on from here keeps the history; START begins afresh.
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "hang_watch.h"
#include "sim_test_util.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "timeline_test_util.h"

namespace {

class RunTimelines : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        ASSERT_TRUE(SetRunPace(kAsFastAsPossible));
        ASSERT_TRUE(SetRunKeyframePolicy(KeyframePolicy::Program()));
    }
    void TearDown() override {
        RunFixture::TearDown();
        SetRunPace(kAsFastAsPossible);
        SetRunKeyframePolicy(KeyframePolicy::Program());
    }
};
using RunTimelineStress = RunTimelines;

// The policies of the thread tests: the program's, and small ones that
// thin many times within a short run.
const KeyframePolicy kThreadPolicies[] = {KeyframePolicy::Program(), {1, 16, 4096}, {64, 32, 4096}};

// Massless bodies: body 2 moves 1 m a step from 10^6 and so counts the
// steps; body 1 moves only by the impulses it is given.
void PutCounter() {
    SetBody(1, {.m = 0, .ro = 1});
    SetBody(2, {.x = 1e6L, .vx = 1, .m = 0, .ro = 1});
    {
        SimulationAccess sim;
        sim->dt = 1;
        sim->ElapsedTime = 0;
    }
}

TimelineState RecordState() {
    TimelineState t;
    t.Locals = LocalsFromRecord();
    {
        SimulationAccess sim;
        t.M1 = sim->M[1];
        t.M2 = sim->M[2];
        t.RO1 = sim->RO[1];
        t.RO2 = sim->RO[2];
    }
    return t;
}

// What the test did to the record during a run, at the run's step count.
struct Made {
    std::uint64_t step;
    TimelineEventKind kind;
    TimelineState after;  // the record's bodies, clock, masses, densities after it (coefficients not)
};

// The bookkeeping of the counter run at step k, from what was made: body 2
// has moved k m, the clock counts from its last reset, body 1's velocity is
// the sum of the impulses and its mass the last one written.
void ExpectCounterAt(const TimelineMoment& m, const std::vector<Made>& made, const char* when) {
    const std::uint64_t k = m.Step;
    long double vx1 = 0, m1 = 0, clockSet = 0;
    std::uint64_t clockFrom = 0;
    for (const Made& c : made) {
        if (c.step > k) break;
        if (c.kind == TimelineEventKind::Impulse) vx1 = c.after.Locals.VX1;
        if (c.kind == TimelineEventKind::Clock) {
            clockFrom = c.step;
            clockSet = c.after.Locals.ElapsedTime;
        }
        if (c.kind == TimelineEventKind::Edit) m1 = c.after.M1;
    }
    const SimLocals& s = m.State.Locals;
    ASSERT_EQ(s.X2, 1e6L + static_cast<long double>(k)) << when << ": step " << k << " is not that step";
    ASSERT_EQ(s.ElapsedTime, clockSet + static_cast<long double>(k - clockFrom)) << when << ": the clock at step " << k;
    ASSERT_EQ(s.VX1, vx1) << when << ": the impulses up to step " << k;
    ASSERT_EQ(m.State.M1, m1) << when << ": the mass shown at step " << k;
    ASSERT_EQ(s.dt, 1);
}

// One change of the counter run through an access, of a kind chosen by i;
// nullopt when it happened to change nothing (the thread need not have
// stepped since the last access: then the clock may already be what it is
// set to), which must then be no event.
std::optional<Made> MakeCounterChange(int i, std::mt19937_64& rng) {
    SimulationAccess access;
    const TimelineState before = RecordState();
    Made c{RunStepCount(), TimelineEventKind::Impulse, {}};
    switch (i % 3) {
    case 0: access->VX[1] += 0.0009765625L * static_cast<long double>(1 + rng() % 8); break;
    case 1:
        access->ElapsedTime = -static_cast<long double>(rng() % 4);
        c.kind = TimelineEventKind::Clock;
        break;
    default: access->M[1] = static_cast<long double>(1 + rng() % 4); c.kind = TimelineEventKind::Edit;
    }
    c.after = RecordState();
    if (SameState(before, c.after)) return std::nullopt;
    return c;
}

void ExpectMarks(const std::vector<Made>& made) {
    const RunTimelineOverview o = ReadRunTimelineOverview();
    ASSERT_EQ(o.Marks.size(), made.size()) << "a change was not logged, or one was logged twice";
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(o.Marks[i].Step, made[i].step) << "change " << i;
        EXPECT_EQ(o.Marks[i].Kind, made[i].kind) << "change " << i;
    }
}

// Random changes through the real thread and SimulationAccess, then every
// change's step, the steps around it and random steps scrubbed after the
// run: each is exactly that step of the run.
TEST_F(RunTimelines, ChangesDuringARunAreEventsAtTheirStepsAndEveryStepComesBack) {
    std::mt19937_64 rng(2501);
    for (const KeyframePolicy& policy : kThreadPolicies) {
        SCOPED_TRACE(policy.Capacity);
        FreshRecord();
        PutCounter();
        ASSERT_TRUE(SetRunKeyframePolicy(policy));
        ASSERT_EQ(StartSimulation(), "");
        std::vector<Made> made;
        for (int i = 0; i < 60; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 900));
            if (auto c = MakeCounterChange(i, rng)) made.push_back(*c);
        }
        StopRunAndWait();
        const std::uint64_t last = RunStepCount();
        ExpectMarks(made);
        const RunTimelineOverview o = ReadRunTimelineOverview();
        EXPECT_EQ(o.FirstStep, 0u);
        EXPECT_EQ(o.LastStep, last);
        EXPECT_LE(o.Keyframes, policy.Capacity);

        std::vector<std::uint64_t> targets = {0, last};
        for (const Made& c : made)
            for (std::uint64_t d : {0, 1, 2}) {
                targets.push_back(std::min(last, c.step + d));
                targets.push_back(c.step - std::min<std::uint64_t>(d, c.step));
            }
        for (int i = 0; i < 200; ++i) targets.push_back(rng() % (last + 1));
        for (const std::uint64_t k : targets) {
            const auto m = RunMomentAt(k);
            ASSERT_TRUE(m) << "step " << k << " of " << last;
            ExpectCounterAt(*m, made, "after the run");
        }
        EXPECT_FALSE(RunMomentAt(last + 1));
        // The last step is what the record holds after STOP.
        const auto end = RunMomentAt(last);
        ExpectRecordEquals(end->State.Locals);
    }
}

// A real orbit, so that a replay off by one step or one change differs in
// every later bit: impulses, clock resets and resets of the bodies made
// through the panels' own operations, scrubbed afterwards against the plain
// steps of SimulationStep with the same changes.
TEST_F(RunTimelines, AnOrbitsStepsComeBackBitForBitWithItsChanges) {
    std::mt19937_64 rng(77);
    for (const KeyframePolicy& policy : kThreadPolicies) {
        SCOPED_TRACE(policy.Capacity);
        FreshRecord();
        const TimelineState orbit = EarthAndMoon(30);
        SetBody(1, {.vy = -12.5L, .m = orbit.M1, .ro = orbit.RO1});
        SetBody(2, {.x = 3.844e8L, .z = 1e6L, .vy = 1022, .vz = 3, .m = orbit.M2, .ro = orbit.RO2});
        SetInitialCopy(1, {.x = -1e7L, .vy = -10, .m = 1e24L, .ro = 1000});
        SetInitialCopy(2, {.x = 4e8L, .vy = 990, .m = 1e23L, .ro = 2000});
        SimulationAccess()->dt = 30;
        ASSERT_TRUE(SetRunKeyframePolicy(policy));
        const SimLocals start = LocalsFromRecord();
        ASSERT_EQ(StartSimulation(), "");
        std::vector<Made> made;
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 2000));
            SimulationAccess access;
            const TimelineState before = RecordState();
            Made c{RunStepCount(), TimelineEventKind::Impulse, {}};
            switch (rng() % 4) {
            case 0: access->VY[2] += 0.5L; break;
            case 1: access->VX[1] -= 1e-3L; break;
            case 2:
                access->ElapsedTime = 0;
                c.kind = TimelineEventKind::Clock;
                break;
            default: ResetState(); c.kind = TimelineEventKind::Reset;
            }
            c.after = RecordState();
            // A reset or clock reset with no step since the last one changes nothing.
            if (!SameState(before, c.after)) made.push_back(c);
        }
        StopRunAndWait();
        ExpectMarks(made);
        const std::uint64_t last = RunStepCount();

        std::vector<std::uint64_t> targets = {0, last};
        for (const Made& c : made) targets.push_back(c.step);
        for (int i = 0; i < 100; ++i) targets.push_back(rng() % (last + 1));
        std::sort(targets.begin(), targets.end());
        // The plain run: the steps, and the record's values after each change.
        TimelineState plain{start, orbit.M1, orbit.M2, orbit.RO1, orbit.RO2};
        std::uint64_t at = 0;
        std::size_t next = 0;
        for (const std::uint64_t k : targets) {
            for (;; ++at) {
                while (next < made.size() && made[next].step == at) {
                    const SimLocals kept = plain.Locals;
                    plain = made[next++].after;
                    plain.Locals.K1 = kept.K1;  // the run keeps the coefficients of its start
                    plain.Locals.K2 = kept.K2;
                }
                if (at == k) break;
                ASSERT_TRUE(SimulationStep(plain.Locals));
            }
            const auto m = RunMomentAt(k);
            ASSERT_TRUE(m) << k;
            ASSERT_EQ(StateDifference(m->State, plain), "") << "step " << k << " of " << last;
        }
        ExpectRecordEquals(plain.Locals);
    }
}

// What a change is called: from what changed, or from the kind its access
// gave. A pace change, or an access that changes nothing, is no event.
TEST_F(RunTimelines, EachChangeIsMarkedWithItsKind) {
    struct Row {
        const char* name;
        std::function<void()> change;
        std::optional<TimelineEventKind> kind;
    } rows[] = {
        {"a velocity", [] { SimulationAccess()->VZ[2] -= 2; }, TimelineEventKind::Impulse},
        {"both bodies' velocities",
         [] {
             SimulationAccess()->VX[1] += 1;
             SimulationAccess()->VY[2] += 1;
         },
         TimelineEventKind::Impulse},
        {"the clock", [] { SimulationAccess()->ElapsedTime = 0; }, TimelineEventKind::Clock},
        {"the clock to another time", [] { SimulationAccess()->ElapsedTime = -5; }, TimelineEventKind::Clock},
        {"the bodies to their initial copy", [] { ResetState(); }, TimelineEventKind::Reset},
        {"a position", [] { SimulationAccess()->Y[1] += 1; }, TimelineEventKind::Edit},
        {"a density", [] { SimulationAccess()->RO[2] = 9; }, TimelineEventKind::Edit},
        {"a velocity and the clock",
         [] {
             SimulationAccess()->VX[1] += 1;
             SimulationAccess()->ElapsedTime = 0.5L;
         },
         TimelineEventKind::Edit},
        {"a velocity, named a burn",
         [] {
             SimulationAccess()->VX[1] += 1;
             TagRunChange(TimelineEventKind::Burn);
         },
         TimelineEventKind::Burn},
        {"nothing", [] {}, std::nullopt},
        {"the same value written again", [] { SimulationAccess()->VX[2] = SimulationAccess()->VX[2]; }, std::nullopt},
        {"a kind but no change", [] { TagRunChange(TimelineEventKind::Impulse); }, std::nullopt},
        {"the pace", [] { SetRunPace(1e30); }, std::nullopt},
    };
    PutCounter();
    SetInitialCopy(1, {.x = -3, .m = 0, .ro = 1});
    SetInitialCopy(2, {.x = 2e6L, .vx = 1, .m = 0, .ro = 1});
    ASSERT_EQ(StartSimulation(), "");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::size_t before = ReadRunTimelineOverview().Marks.size();
        std::uint64_t step;
        {
            SimulationAccess access;
            step = RunStepCount();
            r.change();
        }
        const RunTimelineOverview o = ReadRunTimelineOverview();
        ASSERT_TRUE(o.Running);
        if (!r.kind) {
            EXPECT_EQ(o.Marks.size(), before);
            continue;
        }
        ASSERT_EQ(o.Marks.size(), before + 1);
        EXPECT_EQ(o.Marks.back().Step, step);
        EXPECT_EQ(o.Marks.back().Kind, *r.kind);
    }
}

// START begins a new timeline at step 0 from what it starts from; the marks
// of the last run are gone.
TEST_F(RunTimelines, StartBeginsANewTimeline) {
    PutCounter();
    ASSERT_EQ(StartSimulation(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
        SimulationAccess access;
        access->VX[1] = 1;
    }
    StopRunAndWait();
    ASSERT_EQ(ReadRunTimelineOverview().Marks.size(), 1u);
    // A Reset between the runs names no change of the next run.
    SetInitialCopy(1, {.x = -7, .m = 0, .ro = 1});
    SetInitialCopy(2, {.x = 3e6L, .vx = 1, .m = 0, .ro = 1});
    ResetState();
    const TimelineState second = RecordState();
    ASSERT_EQ(StartSimulation(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
        SimulationAccess access;
        access->VY[2] = 5;
    }
    StopRunAndWait();
    const RunTimelineOverview o = ReadRunTimelineOverview();
    EXPECT_EQ(o.FirstStep, 0u);
    EXPECT_EQ(o.LastStep, RunStepCount());
    ASSERT_EQ(o.Marks.size(), 1u) << "the marks of the last run are gone";
    EXPECT_EQ(o.Marks[0].Kind, TimelineEventKind::Impulse);
    const auto m = RunMomentAt(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(StateDifference(m->State, second), "");
}

// Go on from here: the timeline up to the step stays as it was, what came
// after it is dropped, the run goes on from the step's state with its
// coefficients (not those of the record's masses, which a Reset changed),
// and its steps count on from it.
TEST_F(RunTimelines, GoingOnFromAStepKeepsTheHistoryUpToItAndContinuesFromIt) {
    std::mt19937_64 rng(5);
    const TimelineState orbit = EarthAndMoon(30);
    SetBody(1, {.vy = -12.5L, .m = orbit.M1, .ro = orbit.RO1});
    SetBody(2, {.x = 3.844e8L, .z = 1e6L, .vy = 1022, .vz = 3, .m = orbit.M2, .ro = orbit.RO2});
    SetInitialCopy(1, {.x = -1e7L, .vy = -10, .m = 1e24L, .ro = 1000});
    SetInitialCopy(2, {.x = 4e8L, .vy = 990, .m = 1e23L, .ro = 2000});
    SimulationAccess()->dt = 30;
    ASSERT_EQ(StartSimulation(), "");
    for (int i = 0; i < 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SimulationAccess access;
        if (i == 2)
            ResetState();
        else
            access->VY[2] += 0.25L;
    }
    StopRunAndWait();
    const RunTimelineOverview first = ReadRunTimelineOverview();
    ASSERT_EQ(first.Marks.size(), 8u);
    const std::uint64_t cut = first.Marks[5].Step + (first.Marks[6].Step - first.Marks[5].Step) / 2;
    std::vector<std::pair<std::uint64_t, TimelineMoment>> before;
    for (int i = 0; i < 30; ++i) {
        const std::uint64_t k = rng() % (cut + 1);
        before.push_back({k, *RunMomentAt(k)});
    }
    const TimelineMoment here = *RunMomentAt(cut);

    // Refused, dropping nothing: a step the timeline does not hold.
    EXPECT_NE(GoOnFromStep(first.LastStep + 1), "");
    EXPECT_EQ(ReadRunTimelineOverview().LastStep, first.LastStep);

    EXPECT_EQ(RunTimelineStartStep(), 0u) << "START's run starts at step 0";
    ASSERT_EQ(GoOnFromStep(cut), "");
    EXPECT_EQ(RunTimelineStartStep(), cut) << "a run gone on starts at its step";
    EXPECT_NE(GoOnFromStep(cut), "") << "a run is in progress";
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::uint64_t impulseAt;
    {
        SimulationAccess access;
        impulseAt = RunStepCount();
        access->VX[2] += 7;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    StopRunAndWait();

    const RunTimelineOverview o = ReadRunTimelineOverview();
    EXPECT_EQ(o.FirstStep, 0u);
    EXPECT_EQ(o.LastStep, cut + RunStepCount()) << "the steps count on from the step gone on from";
    // (Two changes may come at one step when the thread made none between.)
    std::size_t kept = 0;
    while (kept < first.Marks.size() && first.Marks[kept].Step <= cut) ++kept;
    ASSERT_EQ(o.Marks.size(), kept + 1) << "the marks up to the step, and the new one";
    for (std::size_t i = 0; i < kept; ++i) EXPECT_EQ(o.Marks[i].Step, first.Marks[i].Step);
    EXPECT_EQ(o.Marks[kept].Step, cut + impulseAt);
    for (const auto& [k, m] : before) EXPECT_EQ(StateDifference(RunMomentAt(k)->State, m.State), "") << k;

    // After the step: its state stepped on with its own coefficients.
    TimelineState plain = here.State;
    for (std::uint64_t k = cut; k < o.LastStep; ++k) {
        if (k == cut + impulseAt) plain.Locals.VX2 += 7;
        ASSERT_TRUE(SimulationStep(plain.Locals));
    }
    ExpectRecordEquals(plain.Locals);
    EXPECT_EQ(StateDifference(RunMomentAt(o.LastStep)->State, plain), "");
}

// The figures of a step are measured against the last change at or before
// it that moved or sped the bodies (a setting of the clock alone is none),
// or the start; the overview without marks counts them all the same.
TEST_F(RunTimelines, AStepsFiguresAreMeasuredFromTheLastChangeOfTheBodies) {
    const auto impulse = [](TimelineState& t) { t.Locals.VX2 += 3; };
    const auto clock = [](TimelineState& t) { t.Locals.ElapsedTime = 0; };
    const auto reset = [](TimelineState& t) { t.Locals.X1 -= 1e5L; };
    const RecordedRun r = RecordRun({64, 64, 64}, EarthAndMoon(), 600,
                                    {{100, TimelineEventKind::Impulse, impulse},
                                     {200, TimelineEventKind::Clock, clock},
                                     {300, TimelineEventKind::Reset, reset},
                                     {300, TimelineEventKind::Clock, clock},
                                     {450, TimelineEventKind::Clock, clock}});
    ASSERT_EQ(ReplaceRunTimeline(r.timeline), "");
    const struct {
        std::uint64_t step, from;
    } rows[] = {{0, 0}, {99, 0}, {100, 100}, {150, 100}, {200, 100}, {299, 100}, {300, 300}, {450, 300}, {600, 300}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        const auto m = RunMeasureReference(row.step);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Step, row.from);
        // The state just after every change at that step.
        EXPECT_EQ(StateDifference(m->State, r.direct[row.from]), "");
    }
    EXPECT_FALSE(RunMeasureReference(601)) << "a step the timeline does not hold";
    const RunTimelineOverview bare = ReadRunTimelineOverview(false);
    EXPECT_TRUE(bare.Marks.empty());
    EXPECT_EQ(bare.EventCount, 5u);
    EXPECT_EQ(ReadRunTimelineOverview().Marks.size(), 5u);
}

// A run that ended by itself: its last step comes back, and going on from
// it is refused with the reason a START would give, dropping nothing.
TEST_F(RunTimelines, ARunThatEndedByItselfCannotGoOnFromItsLastStep) {
    SetBody(1, {.vx = 1, .m = 0});
    SetBody(2, {.x = 50000, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_EQ(StartSimulation(), "");
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_NE(LastRunEndReason(), "");
    const RunTimelineOverview o = ReadRunTimelineOverview();
    EXPECT_EQ(o.LastStep, 50000u);
    const auto m = RunMomentAt(o.LastStep);
    ASSERT_TRUE(m);
    ExpectRecordEquals(m->State.Locals);
    EXPECT_NE(GoOnFromStep(o.LastStep).find("same position"), std::string::npos);
    EXPECT_FALSE(SimulationRunning());
    EXPECT_EQ(ReadRunTimelineOverview().LastStep, o.LastStep);
    // One step before it, the run can go on (and meets again at once).
    EXPECT_EQ(GoOnFromStep(o.LastStep - 1), "");
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(ReadRunTimelineOverview().LastStep, o.LastStep);
}

// A timeline put in place (Open run...) replaces the last run's, only
// outside a run; a moment put into the record is what the DATA panel and
// the view then show.
TEST_F(RunTimelines, AnOpenedTimelineReplacesTheLastRunsOutsideARun) {
    const RecordedRun r =
        RecordRun({8, 64, 64}, EarthAndMoon(), 500, {{100, TimelineEventKind::Edit, [](TimelineState& t) {
                                                          t.M1 = 3;
                                                          t.RO1 = 4;
                                                      }}});
    PutCounter();
    ASSERT_EQ(StartSimulation(), "");
    EXPECT_NE(ReplaceRunTimeline(r.timeline), "");
    EXPECT_FALSE(PutMomentInRecord(*r.timeline.MomentAt(300)));
    StopRunAndWait();
    EXPECT_NE(ReplaceRunTimeline(RunTimeline()), "") << "an empty timeline";
    ASSERT_EQ(ReplaceRunTimeline(r.timeline), "");
    EXPECT_EQ(ReadRunTimelineOverview().LastStep, 500u);
    const auto m = RunMomentAt(300);
    ASSERT_TRUE(m);
    ASSERT_TRUE(PutMomentInRecord(*m));
    ExpectRecordEquals(r.direct[300].Locals);
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->M[1], 3);
        EXPECT_EQ(sim->RO[1], 4);
        EXPECT_EQ(sim->dt, r.direct[300].Locals.dt);
    }
}

// ---- stress: scrubbing while the run goes on (these run in several
// processes at once as a test of their own, see handover_stress.sh)

// Scrubs from two threads while the run goes on and changes come in, free
// and at a pace slow enough that the thread sleeps between its steps: each
// scrub is exactly its step, and the run keeps going.
TEST_F(RunTimelineStress, ScrubbingWhileARunGoesOnFreeOrPaced) {
    for (const double pace : {kAsFastAsPossible, 20000.0}) {
        for (const KeyframePolicy& policy : kThreadPolicies) {
            SCOPED_TRACE(pace);
            FreshRecord();
            PutCounter();
            ASSERT_TRUE(SetRunPace(pace));
            ASSERT_TRUE(SetRunKeyframePolicy(policy));
            ASSERT_EQ(StartSimulation(), "");
            std::vector<Made> made;
            std::mutex madeMutex;
            std::atomic<bool> done{false};
            std::atomic<int> scrubs{0}, finished{0};
            auto scrubber = [&](std::uint64_t seed) {
                std::mt19937_64 rng(seed);
                for (RoundBudget budget; budget.More(scrubs.load()) && !done.load();) {
                    std::vector<Made> known;
                    {
                        std::lock_guard lock(madeMutex);
                        known = made;
                    }
                    const RunTimelineOverview o = ReadRunTimelineOverview();
                    ASSERT_TRUE(o.Running);
                    // Steps before the last known change: a change made later
                    // comes at a later step, so the bookkeeping is complete there.
                    const std::uint64_t upTo = known.empty() ? 0 : known.back().step;
                    if (upTo == 0) continue;
                    const std::uint64_t k =
                        rng() % 2 ? upTo - 1 - std::min<std::uint64_t>(upTo - 1, rng() % 5000) : rng() % upTo;
                    const auto m = RunMomentAt(k);
                    ASSERT_TRUE(m) << "step " << k << " of " << o.LastStep;
                    ExpectCounterAt(*m, known, "during the run");
                    ++scrubs;
                }
                ++finished;
            };
            std::thread a(scrubber, 1), b(scrubber, 2);
            std::mt19937_64 rng(9);
            for (int i = 0; i < 40; ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                std::optional<Made> c = MakeCounterChange(i, rng);
                std::lock_guard lock(madeMutex);
                if (c) made.push_back(*c);
            }
            // The scrubbers stop after their budget, or after a fair number here.
            while (scrubs.load() < 200 && finished.load() < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            done = true;
            a.join();
            b.join();
            // The run goes on after the scrubs (a bound that only a stuck run misses).
            const std::uint64_t before = ReadRunTimelineOverview().LastStep;
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (ReadRunTimelineOverview().LastStep == before && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(SimulationRunning());
            EXPECT_GT(ReadRunTimelineOverview().LastStep, before) << "the run stopped going on";
            StopRunAndWait();
            ExpectMarks(made);
            // No keyframe was stepped over, at a pace or not.
            const RunTimelineOverview o = ReadRunTimelineOverview();
            EXPECT_EQ(o.Keyframes, o.LastStep / o.Spacing + 1);
        }
    }
}

}  // namespace
