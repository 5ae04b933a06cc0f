// Paced runs: the same steps as a free run, bit for bit, only spread over
// wall time; a paced thread that sleeps still answers a park, a stop and a
// change of pace.
#include <cfloat>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <vector>

#include "sim_test_util.h"
#include "simulation/simulation.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kInfD = std::numeric_limits<double>::infinity();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

class Pace : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        ASSERT_TRUE(SetRunPace(kAsFastAsPossible));
    }
    void TearDown() override {
        RunFixture::TearDown();
        SetRunPace(kAsFastAsPossible);
    }
};

// The earth and the moon, as in the other run tests.
void PutEarthAndMoon(long double dt) {
    SetBody(1, {.vy = -12.5L, .m = 5.972e24L});
    SetBody(2, {.x = 3.844e8L, .z = 1e6L, .vy = 1022, .vz = 3, .m = 7.342e22L});
    {
        SimulationAccess sim;
        sim->dt = dt;
        sim->ElapsedTime = 0;
    }
}

// Massless bodies far apart: body 1 moves 1 m a step and so counts them.
void PutCounter() {
    SetBody(1, {.vx = 1, .m = 0});
    SetBody(2, {.x = 1e12L, .m = 0});
    {
        SimulationAccess sim;
        sim->dt = 1;
        sim->ElapsedTime = 0;
    }
}

// A park made on another thread, waited for at most `limit`: a thread that
// sleeps through the request leaves it unanswered instead of hanging the test.
struct Park {
    bool answered = false;
    RunProgress progress;
};

Park ParkWithin(std::chrono::milliseconds limit) {
    auto result = std::make_shared<std::promise<RunProgress>>();
    std::future<RunProgress> answer = result->get_future();
    std::thread parker([result] {
        SimulationAccess access;
        result->set_value(ReadRunProgress());
    });
    Park p;
    if (answer.wait_for(limit) != std::future_status::ready) {
        parker.detach();  // still waiting; the test has failed
        return p;
    }
    parker.join();
    p.answered = true;
    p.progress = answer.get();
    return p;
}

// Waits (bounded) until the run has made more than `steps` steps.
bool StepsPassWithin(std::uint64_t steps, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (!SimulationRunning() || RunStepCount() > steps) return RunStepCount() > steps;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// A pace at which the next step is due in a million seconds.
double Glacial(long double dt) { return static_cast<double>(1e-6L * fabsl(dt)); }

TEST_F(Pace, SettingTakesZeroAndPositiveFiniteValuesOnly) {
    struct Row {
        double pace;
        bool taken;
    } rows[] = {
        {0, true},
        {-0.0, true},
        {1, true},
        {60, true},
        {3600, true},
        {86400, true},
        {30 * 86400.0, true},
        {365.25 * 86400, true},
        {std::numeric_limits<double>::denorm_min(), true},
        {DBL_MAX, true},
        {-1, false},
        {-std::numeric_limits<double>::denorm_min(), false},
        {kInfD, false},
        {-kInfD, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pace);
        ASSERT_TRUE(SetRunPace(7));
        EXPECT_EQ(SetRunPace(r.pace), r.taken);
        EXPECT_EQ(RunPace(), r.taken ? (r.pace == 0 ? 0 : r.pace) : 7);
        EXPECT_FALSE(std::signbit(RunPace())) << "0 reads as the free pace";
    }
}

// The whole point: pace changes (free, paced, flat out, all but stopped),
// parks with impulses and clock resets, all during one run; the record after
// it equals the step function's states with the same changes at the same
// step counts, bit for bit, forwards and backwards in time.
TEST_F(Pace, PacedRunsMakeTheStepsOfAFreeRunBitForBit) {
    for (const long double dt : {1.0L, -0.5L}) {
        SCOPED_TRACE(static_cast<double>(dt));
        FreshRecord();
        PutEarthAndMoon(dt);
        const SimLocals start = LocalsFromRecord();
        const double paces[] = {20000 * static_cast<double>(fabsl(dt)), kAsFastAsPossible, 1e300,
                                5000 * static_cast<double>(fabsl(dt)), Glacial(dt)};
        ASSERT_TRUE(SetRunPace(paces[0]));

        struct Change {
            std::uint64_t atStep;
            long double dvx;  // added to VX of body 2
            bool resetClock;
        };
        std::vector<Change> changes;
        ASSERT_EQ(StartSimulation(), "");
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(1500us);
            if (i % 3 == 1) {
                ASSERT_TRUE(SetRunPace(paces[(i / 3) % 5]));
            }
            SimulationAccess access;
            ASSERT_TRUE(SimulationRunning());
            Change c{RunStepCount(), 1e-3L * (i % 4), i % 5 == 2};
            access->VX[2] += c.dvx;
            if (c.resetClock) access->ElapsedTime = 0;
            // A change taken while parked comes after the release.
            if (i % 7 == 3) {
                ASSERT_TRUE(SetRunPace(paces[(i + 1) % 5]));
            }
            changes.push_back(c);
        }
        StopRunAndWait();

        const std::uint64_t total = RunStepCount();
        ASSERT_GT(total, changes.front().atStep) << "the run hardly moved";
        SimLocals replay = start;
        std::uint64_t done = 0;
        for (const Change& c : changes) {
            ASSERT_GE(c.atStep, done);
            StepN(replay, static_cast<long long>(c.atStep - done));
            done = c.atStep;
            replay.VX2 += c.dvx;
            if (c.resetClock) replay.ElapsedTime = 0;
        }
        StepN(replay, static_cast<long long>(total - done));
        ExpectRecordEquals(replay);
        EXPECT_EQ(LastRunEndReason(), "");
    }
}

// At every park the step count is within the pace, counted from START, whose
// step comes at once; and the run does go on at that pace.
TEST_F(Pace, APacedRunNeverGetsAheadOfItsPace) {
    PutCounter();
    const double rate = 2000;  // steps a second at dt 1
    ASSERT_TRUE(SetRunPace(rate));
    const auto before = Clock::now();
    ASSERT_EQ(StartSimulation(), "");
    std::uint64_t last = 0;
    const auto until = Clock::now() + 20s;
    while (last < 100) {
        ASSERT_LT(Clock::now(), until) << "the paced run made only " << last << " steps";
        std::this_thread::sleep_for(2ms);
        SimulationAccess access;
        const RunProgress p = ReadRunProgress();
        ASSERT_EQ(p.steps, RunStepCount());
        ASSERT_GE(p.steps, 1u) << "the first step comes at START";
        ASSERT_LE(p.steps, 2 + std::floor(p.seconds * rate)) << "ahead of the pace after " << p.seconds << " s";
        ASSERT_EQ(access->X[1], p.steps) << "each step moved body 1 by 1 m";
        ASSERT_GE(p.steps, last);
        last = p.steps;
    }
    StopRunAndWait();
    const double measured = std::chrono::duration<double>(Clock::now() - before).count();

    // After the run its length stays as it was.
    const RunProgress end = ReadRunProgress();
    EXPECT_EQ(end.steps, RunStepCount());
    EXPECT_LE(end.seconds, measured);
    EXPECT_LE(end.steps, 2 + std::floor(end.seconds * rate));
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(ReadRunProgress().seconds, end.seconds);
}

// A run far below its next step sleeps; a park, a change of pace and a stop
// must each wake it. Without the wake-up the thread would sleep a minute at
// a time, and each wait here gives up after ten seconds. The free pace is
// seen without a park (which would wake the thread itself): it lets the
// bodies meet, and the run ends by itself.
TEST_F(Pace, ALongWaitAnswersAParkAPaceChangeAndAStop) {
    SetBody(1, {.vx = 1, .m = 0});
    SetBody(2, {.x = 1000, .m = 0});
    SimulationAccess()->dt = 1;
    ASSERT_TRUE(SetRunPace(Glacial(1)));
    ASSERT_EQ(StartSimulation(), "");
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 5)));
        const Park p = ParkWithin(10s);
        ASSERT_TRUE(p.answered) << "park " << i << " was not answered while the run waited for its next step";
        ASSERT_EQ(p.progress.steps, 1u) << "one step at START, the next only in a million seconds";
    }
    std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(SetRunPace(kAsFastAsPossible));
    ASSERT_TRUE(WaitForRunEnd(10s)) << "the free pace was not taken while the run waited";
    EXPECT_EQ(RunStepCount(), 1000u);
    EXPECT_NE(LastRunEndReason().find("same position"), std::string::npos) << LastRunEndReason();

    // From free to all but stopped, then a stop during the wait.
    PutCounter();
    ASSERT_EQ(StartSimulation(), "");
    ASSERT_TRUE(StepsPassWithin(1000, 10s));
    ASSERT_TRUE(SetRunPace(Glacial(1)));
    const Park settled = ParkWithin(10s);
    ASSERT_TRUE(settled.answered);
    std::this_thread::sleep_for(20ms);
    const Park later = ParkWithin(10s);
    ASSERT_TRUE(later.answered);
    EXPECT_EQ(later.progress.steps, settled.progress.steps) << "the slow pace was not taken";
    std::this_thread::sleep_for(2ms);
    Sim.StopFlag.RequestStop();
    ASSERT_TRUE(WaitForRunEnd(10s)) << "the stop was not seen while the run waited for its next step";
    EXPECT_EQ(SimulationAccess()->ElapsedTime, later.progress.steps);

    // The setting stays for the next run.
    ASSERT_EQ(StartSimulation(), "");
    std::this_thread::sleep_for(20ms);
    const Park next = ParkWithin(10s);
    ASSERT_TRUE(next.answered);
    EXPECT_EQ(next.progress.steps, 1u) << "the count is this run's";
}

// A new pace counts from its change: the time spent at the old one (here
// all but stopped) is not made up in a burst.
TEST_F(Pace, ChangingThePaceDoesNotMakeUpTheTimeAtTheOldPace) {
    PutCounter();
    ASSERT_TRUE(SetRunPace(Glacial(1)));
    ASSERT_EQ(StartSimulation(), "");
    std::this_thread::sleep_for(200ms);
    const double rate = 1000;
    const auto changed = Clock::now();
    ASSERT_TRUE(SetRunPace(rate));
    const Park p = ParkWithin(10s);
    const double since = std::chrono::duration<double>(Clock::now() - changed).count();
    ASSERT_TRUE(p.answered);
    EXPECT_LE(p.progress.steps, 2 + std::floor(since * rate)) << "a burst after the change, " << since << " s after it";
    EXPECT_TRUE(StepsPassWithin(p.progress.steps + 5, 10s)) << "the new pace did not go on";
}

// Every run makes its first step at START, whatever the pace, so STOP right
// after START still gives a step; at a pace this slow, only that one.
TEST_F(Pace, StopRightAfterStartMakesTheFirstStep) {
    PutCounter();
    SimulationAccess()->dt = 3600;
    for (const double pace : {Glacial(3600), 1.0, 86400.0, 365.25 * 86400}) {
        SCOPED_TRACE(pace);
        ASSERT_TRUE(SetRunPace(pace));
        const long double before = SimulationAccess()->ElapsedTime;
        ASSERT_EQ(StartSimulation(), "");
        Sim.StopFlag.RequestStop();
        ASSERT_TRUE(WaitForRunEnd(10s));
        EXPECT_GE(SimulationAccess()->ElapsedTime, before + 3600);
        if (pace == Glacial(3600)) {
            EXPECT_EQ(SimulationAccess()->ElapsedTime, before + 3600);
        }
    }
}

// A pace no processor can follow (the step rate beyond reach, or not even
// a number) runs flat out instead of stalling.
TEST_F(Pace, PacesBeyondTheProcessorRunFlatOut) {
    struct Row {
        double pace;
        long double dt;
    } rows[] = {
        {1e300, 1},     // rate 1e300
        {1, 1e-4000L},  // rate beyond the range of a double
        {1e11, 1},      // paced, but far beyond the processor
        {DBL_MAX, 1e-300L},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pace);
        FreshRecord();
        PutCounter();
        SimulationAccess()->dt = r.dt;
        ASSERT_TRUE(SetRunPace(r.pace));
        ASSERT_EQ(StartSimulation(), "");
        EXPECT_TRUE(StepsPassWithin(200000, 10s)) << "the run stalled at " << RunStepCount() << " steps";
        StopRunAndWait();
    }
}

// A paced run whose state cannot be stepped any more ends at once, as a
// free run does, not when its next step would have been due: with an
// infinite dt that is never.
TEST_F(Pace, APacedRunThatCannotGoOnEndsAtOnce) {
    PutCounter();
    SimulationAccess()->dt = kInf;
    ASSERT_TRUE(SetRunPace(1));
    ASSERT_EQ(StartSimulation(), "");
    ASSERT_TRUE(WaitForRunEnd(10s)) << "the run did not end by itself";
    EXPECT_EQ(RunStepCount(), 1u);
    EXPECT_NE(LastRunEndReason().find("infinite or not a number"), std::string::npos) << LastRunEndReason();
}

}  // namespace
