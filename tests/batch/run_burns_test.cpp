// Burns scheduled on the window program's run (simulation/run_burns.h,
// applied by the real integration thread) against zorvant-batch's run of
// the same project with the same burns: the step each comes after, its
// velocity change and every state after it are the same to the bit, and the
// run's timeline (and its archive) replays them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "batch/batch_run.h"
#include "batch_test_util.h"
#include "project/run_archive.h"
#include "simulation/run_burns.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"

namespace {

using namespace batchtest;
using namespace std::chrono_literals;

// Copies the positions, velocities and clock of the shared record into the structure the batch
// code works on. K1, K2 and dt are not filled in, so a caller that wants to step the result
// further has to set them first.
SimLocals RecordLocals() {
    SimulationAccess sim;  // one park for all of them (nested: joins the open one)
    SimLocals s;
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
    return s;
}

// Compares 13 values, listed in the same order in both arrays; an entry added to one must be added
// to the other at the same place. The index in a failure message reads as 0 to 5 for body 1's
// position and velocity, 6 to 11 for body 2's, and 12 for the clock.
void ExpectSameBodies(const SimLocals& got, const SimLocals& want, const std::string& where) {
    const long double g[] = {got.X1, got.Y1, got.Z1,  got.VX1, got.VY1, got.VZ1,        got.X2,
                             got.Y2, got.Z2, got.VX2, got.VY2, got.VZ2, got.ElapsedTime};
    const long double w[] = {want.X1, want.Y1, want.Z1,  want.VX1, want.VY1, want.VZ1,        want.X2,
                             want.Y2, want.Z2, want.VX2, want.VY2, want.VZ2, want.ElapsedTime};
    for (std::size_t i = 0; i < std::size(g); ++i)
        EXPECT_TRUE(SameBits(g[i], w[i]))
            << where << ": value " << i << " is " << Hex(g[i]) << ", zorvant-batch " << Hex(w[i]);
}

// Goes component by component, since a memory compare of whole vectors could trip over the padding
// bytes of a long double.
bool SameVec(const simvec::Vec& a, const simvec::Vec& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// The reference the window's run is held against. It starts from the project each time, so asking
// for step k integrates again from step 0. With 0 steps, what remains is the start state with any
// burn at now already made.
RunReport Batch(const ProjectValues& p, long long steps, const std::vector<BurnSpec>& burns) {
    RunSettings settings;
    settings.Steps = steps;
    settings.Burns = burns;
    return Integrate(StartFromProject(p, std::nullopt), settings, nullptr);
}

// The run, its pace and the list of scheduled burns are shared by the whole process, so each test
// starts and ends by stopping the run and emptying the list. Otherwise a burn left over from one
// test could come in the next.
class WindowRunBurns : public ::testing::Test {
protected:
    void SetUp() override {
        Stop();
        RemoveAllBurns();
        // One of the tests slows the pace to 1. If it fails before setting it back, this still
        // gives the next test a fast run.
        ASSERT_TRUE(SetRunPace(kAsFastAsPossible));
    }
    // Also runs after a failed ASSERT has left a test early, so that the integration thread does
    // not go on into the next test.
    void TearDown() override {
        Stop();
        RemoveAllBurns();
    }
    static void Stop() {
        if (!SimulationRunning()) return;
        // This only asks the run to stop; the thread ends in its own time. The wait below is
        // needed before the final state and step count can be read as settled.
        Sim.StopFlag.RequestStop();
        ASSERT_TRUE(AwaitRunEnd(std::chrono::nanoseconds(60s).count())) << "the run did not end";
    }
    // Waits until `count` burns came and the run is `beyond` steps past the
    // last, then stops it; false when they did not come in time.
    static bool RunUntilCame(std::size_t count, std::uint64_t beyond) {
        // The limit is on real time, taken from a clock that does not jump when the system time is
        // set.
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < until) {
            const std::vector<BurnCame> came = BurnsCame();
            // The size is tested first, because came[count - 1] would lie past the end of a
            // shorter list. The run goes on while this loop sleeps, so it may stop well past the
            // wanted step, and callers read the step count afterwards.
            if (came.size() >= count && RunStepCount() >= came[count - 1].Step + beyond) {
                Stop();
                return true;
            }
            // A run that has ended by itself brings no more burns, so waiting out the minute would
            // be pointless. This comes after the test above, so burns that did come still count.
            if (!SimulationRunning()) return false;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

// Six hours a step on an eccentric orbit inclined to the x-y plane, started
// at apoapsis on a node; another below the plane, and one going backwards.
ProjectValues Tilted(long double dt) { return Orbit(kSunMass, kEarthMass, kAU, 0.3L, dt, 0.4L); }
// Body 2 is set 3e9 m below the plane with its velocity unchanged. From there its next crossing of
// the plane goes upwards, which is the ascending node the test waits for.
ProjectValues Below() {
    ProjectValues p = Tilted(21600);
    p.Body[2].Z = -3e9L;
    return p;
}

TEST_F(WindowRunBurns, EachMomentComesAtZorvantBatchsStepWithItsStatesToTheBit) {
    struct Case {
        const char* name;
        ProjectValues project;
        std::vector<BurnSpec> burns;
    };
    // None of the three parts is zero, so a part that was dropped or had its sign turned would
    // show in the states compared below.
    const BurnComponents dv{420, -75, 33.5L};
    // The time 1.5e7 s lies between two steps of 21600 s, at about 694.4, so both programs must
    // also agree on which step a moment between steps belongs to. The last row works only if the
    // apoapsis is looked for on the orbit the first burn left behind.
    const Case cases[] = {
        {"apoapsis", Tilted(21600), {{BurnMoment::Apoapsis, 0, 2, dv}}},
        {"periapsis", Tilted(21600), {{BurnMoment::Periapsis, 0, 2, dv}}},
        {"ascending node", Below(), {{BurnMoment::AscendingNode, 0, 2, dv}}},
        {"descending node", Tilted(21600), {{BurnMoment::DescendingNode, 0, 2, dv}}},
        {"at a time", Tilted(21600), {{BurnMoment::AtTime, 1.5e7L, 2, dv}}},
        {"body 1 at periapsis", Tilted(21600), {{BurnMoment::Periapsis, 0, 1, {0.25L, 0, 0}}}},
        {"backwards, apoapsis", Tilted(-21600), {{BurnMoment::Apoapsis, 0, 2, dv}}},
        {"two, the second on the first's orbit",
         Tilted(21600),
         {{BurnMoment::Periapsis, 0, 2, {-900, 0, 0}}, {BurnMoment::Apoapsis, 0, 2, {300, 10, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadAsTheWindowProgramStarts(c.project);
        for (const BurnSpec& b : c.burns) {
            // Scheduled before the run starts, so the burns are watched for from the first step,
            // as in the batch run. An empty Why means accepted, and AppliedNow must be false
            // because the moment still lies ahead.
            const BurnScheduled s = ScheduleBurn(b);
            ASSERT_EQ(s.Why, "");
            EXPECT_FALSE(s.AppliedNow);
        }
        ASSERT_EQ(PendingBurns().size(), c.burns.size());
        ASSERT_EQ(StartSimulation(), "");
        ASSERT_TRUE(RunUntilCame(c.burns.size(), 50)) << "the burns did not come";
        EXPECT_TRUE(PendingBurns().empty());
        // Read after the run has stopped. The number depends on the machine's speed and differs
        // from one execution to the next, so the batch run is given exactly this many steps.
        const std::uint64_t n = RunStepCount();
        const std::vector<BurnCame> came = BurnsCame();
        // This case's burns are the last ones in the list. Counting from its end skips anything
        // listed before them.
        const std::size_t first = came.size() - c.burns.size();

        const RunReport batch = Batch(c.project, static_cast<long long>(n), c.burns);
        ASSERT_EQ(batch.Burns.size(), c.burns.size());
        ExpectSameBodies(RecordLocals(), batch.Final, "the state the run stopped at");
        for (std::size_t i = 0; i < c.burns.size(); ++i) {
            const BurnCame& w = came[first + i];
            EXPECT_TRUE(w.Applied && w.DuringRun) << w.Why;
            EXPECT_EQ(static_cast<long long>(w.Step), batch.Burns[i].Step) << "burn " << i;
            EXPECT_TRUE(SameVec(w.DeltaV, batch.Burns[i].DeltaV)) << "burn " << i;
            EXPECT_TRUE(SameBits(w.Clock, batch.Burns[i].Clock)) << "burn " << i;
        }

        // Each burn an event at its step; the timeline, and an archive of it,
        // replay the run around each burn as zorvant-batch has it.
        const RunTimelineOverview o = ReadRunTimelineOverview();
        // Marks of other kinds are left out, so entry i here belongs to burn i of the case.
        std::vector<std::uint64_t> burnMarks;
        for (const TimelineMark& m : o.Marks)
            if (m.Kind == TimelineEventKind::Burn) burnMarks.push_back(m.Step);
        ASSERT_EQ(burnMarks.size(), c.burns.size());
        RunTimeline copy;
        // Encoded and decoded before the timeline is replaced below, so the copy has been through
        // the archive format and stands on its own.
        ASSERT_EQ(DecodeRunArchive(EncodeRunArchive(CopyRunTimeline()), &copy).Fault, ArchiveFault::None);
        // The first pass reads the timeline the run itself recorded. The second puts the decoded
        // copy in its place and asks the same questions again.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                ASSERT_EQ(ReplaceRunTimeline(copy), "");
            }
            for (std::size_t i = 0; i < c.burns.size(); ++i) {
                EXPECT_EQ(burnMarks[i], came[first + i].Step);
                // The step before the burn, its own step, the one after and the end of the run.
                // The numbers are unsigned, so the first needs a burn later than step 0. Each
                // reference state is integrated anew, which makes 2 * 2 * 4 = 16 batch runs for
                // the case with two burns.
                for (const std::uint64_t k : {burnMarks[i] - 1, burnMarks[i], burnMarks[i] + 1, n}) {
                    const std::optional<TimelineMoment> m = RunMomentAt(k);
                    ASSERT_TRUE(m) << "step " << k;
                    ExpectSameBodies(
                        m->State.Locals, Batch(c.project, static_cast<long long>(k), c.burns).Final,
                        std::string(pass ? "the archive's" : "the timeline's") + " step " + std::to_string(k));
                }
            }
        }
    }
}

TEST_F(WindowRunBurns, ABurnAtNowChangesTheVelocityByExactlyItsVectorOutsideAndDuringARun) {
    const ProjectValues p = Tilted(3600);
    const BurnSpec b{BurnMoment::Now, 0, 2, {250, -40, 12.5L}};

    // Stopped: the record at once, as zorvant-batch's --burn at=now before its first step.
    LoadAsTheWindowProgramStarts(p);
    SimLocals before = RecordLocals();
    const BurnScheduled out = ScheduleBurn(b);
    ASSERT_EQ(out.Why, "");
    ASSERT_TRUE(out.AppliedNow);
    EXPECT_TRUE(PendingBurns().empty());
    // The frame is taken from the state before the burn; once the velocity has changed, the
    // prograde direction may be another one.
    const simvec::Vec want = BurnVelocityChange(OrbitFrameOf(before, 2), b.Dv);
    EXPECT_TRUE(SameVec(out.DeltaV, want));
    SimLocals expected = before;
    AddVelocity(expected, 2, want);
    ExpectSameBodies(RecordLocals(), expected, "after the burn at now");
    ExpectSameBodies(RecordLocals(), Batch(p, 0, {b}).Final, "against --burn at=now");

    // During a run: before the next step, on the state of the park; an event there.
    LoadAsTheWindowProgramStarts(p);
    ASSERT_EQ(StartSimulation(), "");
    while (RunStepCount() < 500) std::this_thread::sleep_for(1ms);
    BurnScheduled during;
    std::uint64_t at = 0;
    {
        // Holds the run parked until the block ends, so the step count, the state and the burn
        // belong to the same step. Without it the run could move on between these lines and the
        // copy would not be the state the burn acted on.
        SimulationAccess access;
        at = RunStepCount();
        before = RecordLocals();
        during = ScheduleBurn(b);
    }
    ASSERT_EQ(during.Why, "");
    ASSERT_TRUE(during.AppliedNow);
    while (RunStepCount() < at + 300) std::this_thread::sleep_for(1ms);
    Stop();
    const std::uint64_t n = RunStepCount();
    // Up to the parked step no burn has been made, so the state must be that of a plain batch run
    // of as many steps.
    ExpectSameBodies(before, Batch(p, static_cast<long long>(at), {}).Final, "the park's state");
    SimLocals direct = before;
    AddVelocity(direct, 2, BurnVelocityChange(OrbitFrameOf(before, 2), b.Dv));
    // Kept apart because direct is stepped on to the end of the run below, while the timeline is
    // asked for the state right after the burn.
    const SimLocals afterBurn = direct;
    // RecordLocals leaves these out, and the steps below need the force coefficients and the time
    // step of the same run.
    const ForceCoefficients k = ComputeForceCoefficients(SimulationAccess()->M[1], SimulationAccess()->M[2]);
    direct.K1 = k.K1;
    direct.K2 = k.K2;
    direct.dt = SimulationAccess()->dt;
    // The floating-point control state belongs to each thread, so this one is set up before it
    // takes steps that must match the integration thread's to the bit.
    PrepareFloatingPoint();
    // Takes the n - at steps, at least 300, that the run made after the burn.
    for (std::uint64_t i = at; i < n; ++i) ASSERT_TRUE(SimulationStep(direct));
    ExpectSameBodies(RecordLocals(), direct, "the run on from the burn");
    const std::vector<BurnCame> came = BurnsCame();
    ASSERT_FALSE(came.empty());
    EXPECT_EQ(came.back().Step, at);
    EXPECT_TRUE(came.back().DuringRun);
    const RunTimelineOverview o = ReadRunTimelineOverview();
    ASSERT_EQ(o.Marks.size(), 1u);
    EXPECT_EQ(o.Marks[0].Step, at);
    EXPECT_EQ(o.Marks[0].Kind, TimelineEventKind::Burn);
    // The moment at a burn's step is the state after the burn, not before it.
    const std::optional<TimelineMoment> m = RunMomentAt(at);
    ASSERT_TRUE(m);
    ExpectSameBodies(m->State.Locals, afterBurn, "the timeline at the burn");
}

TEST_F(WindowRunBurns, RemovedBurnsNeverComeAndRefusalsChangeNothing) {
    const ProjectValues p = Tilted(21600);
    LoadAsTheWindowProgramStarts(p);
    const BurnScheduled a = ScheduleBurn({BurnMoment::Apoapsis, 0, 2, {100, 0, 0}});
    const BurnScheduled t = ScheduleBurn({BurnMoment::AtTime, 1e6L, 2, {0, 5, 0}});
    // The joined text is empty only if both burns were accepted.
    ASSERT_EQ(a.Why + t.Why, "");
    EXPECT_EQ(RemoveBurn(a.Id), 1u);
    // The return value is the number of burns removed, so a second call with the same Id finds
    // nothing and gives 0.
    EXPECT_EQ(RemoveBurn(a.Id), 0u);
    ASSERT_EQ(PendingBurns().size(), 1u);
    EXPECT_EQ(PendingBurns()[0].Id, t.Id);
    // A pace of a second a second holds the run at its first step while the
    // burn is removed, however fast the machine is.
    ASSERT_TRUE(SetRunPace(1));
    ASSERT_EQ(StartSimulation(), "");
    EXPECT_EQ(RemoveBurn(t.Id), 1u);  // during the run, before its time
    // Shows that the removal came in time: the burn at 1e6 s is due after about 46 steps of 21600
    // s.
    EXPECT_LE(RunStepCount(), 1u);
    // The 3000 steps waited for below cover 6.48e7 s, about two orbits, so both the apoapsis and
    // the time 1e6 s go by and either burn would have come if it were still listed.
    ASSERT_TRUE(SetRunPace(kAsFastAsPossible));
    while (RunStepCount() < 3000) std::this_thread::sleep_for(1ms);
    Stop();
    // An entry with a smaller Id was scheduled before both of this test's burns, so it does not
    // count against them.
    EXPECT_TRUE(BurnsCame().empty() || BurnsCame().back().Id < a.Id) << "a removed burn came";
    ExpectSameBodies(RecordLocals(), Batch(p, static_cast<long long>(RunStepCount()), {}).Final, "no burn");

    // Refused, the record and the list unchanged.
    const SimLocals was = RecordLocals();
    struct Refused {
        BurnSpec spec;
        const char* why;
    };
    // One row each for a body that does not exist, a velocity part that is not a number and an
    // infinite time. A refused burn gets the Id 0.
    const Refused refused[] = {
        {{BurnMoment::Now, 0, 3, {1, 0, 0}}, "A burn is made by body 1 or body 2."},
        {{BurnMoment::Now, 0, 2, {std::numeric_limits<long double>::quiet_NaN(), 0, 0}},
         "The burn's prograde, normal and radial parts must be finite numbers (m/s)."},
        {{BurnMoment::AtTime, std::numeric_limits<long double>::infinity(), 2, {1, 0, 0}},
         "The burn's time must be a finite number (s)."},
    };
    for (const Refused& r : refused) {
        const BurnScheduled s = ScheduleBurn(r.spec);
        EXPECT_EQ(s.Why, r.why);
        EXPECT_EQ(s.Id, 0u);
    }
    // With equal velocities the relative velocity is zero and gives no prograde direction, so even
    // a well-formed burn has to be refused. The record is changed directly, which is why the
    // expected state below carries body 1's velocity for body 2.
    SimulationAccess()->VX[2] = SimulationAccess()->VX[1];
    SimulationAccess()->VY[2] = SimulationAccess()->VY[1];
    SimulationAccess()->VZ[2] = SimulationAccess()->VZ[1];
    const BurnScheduled still = ScheduleBurn({BurnMoment::Apoapsis, 0, 2, {1, 0, 0}});
    EXPECT_NE(still.Why, "") << "no relative velocity: no frame";
    EXPECT_TRUE(PendingBurns().empty());
    ExpectSameBodies(
        RecordLocals(),
        [&] {
            SimLocals s = was;
            s.VX2 = was.VX1, s.VY2 = was.VY1, s.VZ2 = was.VZ1;
            return s;
        }(),
        "after the refusals");
}

TEST_F(WindowRunBurns, AHohmannTransferIsZorvantBatchsTwoBurns) {
    const ProjectValues p = CircularSunEarth(3600);
    LoadAsTheWindowProgramStarts(p);
    const HohmannScheduled h = ScheduleHohmann(2.279e11L);
    ASSERT_EQ(h.Why, "");
    // With no run going, the first burn changes the record at once and only the second is left
    // pending, for the apoapsis of the transfer orbit.
    EXPECT_TRUE(h.First.AppliedNow);
    ASSERT_EQ(PendingBurns().size(), 1u);
    EXPECT_EQ(PendingBurns()[0].Spec.At, BurnMoment::Apoapsis);
    ASSERT_EQ(StartSimulation(), "");
    // The count of 2 includes the first burn, which was made before the run started.
    ASSERT_TRUE(RunUntilCame(2, 10));
    const std::uint64_t n = RunStepCount();
    // The batch run gets both burns from the plan, because it starts from the project as it was
    // before the first one.
    const RunReport batch = Batch(p, static_cast<long long>(n), {h.Plan.First, h.Plan.Second});
    ASSERT_EQ(batch.Burns.size(), 2u);
    EXPECT_EQ(static_cast<long long>(BurnsCame().back().Step), batch.Burns[1].Step);
    ExpectSameBodies(RecordLocals(), batch.Final, "after the transfer");
}

}  // namespace
