// The exact motion a run is measured against: taken afresh from the state
// after every change of the bodies in the run's timeline, its clock moved
// by a change of the clock alone; a state measured against it (position
// error, over r, phase); no figures where there is no exact motion.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "orbit_cases.h"
#include "simulation/exact_reference.h"
#include "timeline_test_util.h"

namespace {

using simvec::Vec;

std::vector<TimelineMark> MarksOf(const RunTimeline& t) {
    std::vector<TimelineMark> marks;
    for (const TimelineEvent& e : t.Events()) marks.push_back({e.Step, e.Kind});
    return marks;
}

bool SameBodies(const BodyPair& a, const BodyPair& b) {
    auto same = [](Vec p, Vec q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    return same(a.R1, b.R1) && same(a.V1, b.V1) && same(a.R2, b.R2) && same(a.V2, b.V2);
}

// Random runs with every kind of change, followed mark by mark as a run's
// samples follow them (a sample at each step): at each step the reference
// is the motion from the state just after the last change of the bodies,
// at that state the error is 0, and the exact time since it is the time the
// run has made since (a TIME=0 between changes none the less), so the
// exact place at any later step is that motion at the steps made times dt.
TEST(ExactReference, FollowsEveryChangeOfTheBodiesAndKeepsTheTimeThroughClockChanges) {
    std::mt19937_64 rng(2626);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const TimelineState start = EarthAndMoon(600);
        const std::uint64_t steps = 400;
        const RecordedRun run =
            RecordRun(KeyframePolicy{16, 64, 4096}, start, steps, RandomChanges(rng, steps, 1 + round, start));
        const std::vector<TimelineMark> marks = MarksOf(run.timeline);
        const auto momentAt = [&](std::uint64_t step) { return run.timeline.MomentAt(step); };

        ExactReference ref = ExactReferenceFrom(start.Locals, start.M1, start.M2, 0);
        std::size_t seen = 0;
        std::uint64_t lastChange = 0;  // the step of the last change of the bodies
        for (std::uint64_t k = 0; k <= steps && k < run.direct.size(); ++k) {
            ASSERT_TRUE(FollowTimeline(ref, seen, marks, k, momentAt));
            std::size_t due = 0;
            bool bodies = false;
            for (const TimelineMark& m : marks) {
                due += m.Step <= k;
                bodies = bodies || (m.Step == k && m.Kind != TimelineEventKind::Clock);
            }
            ASSERT_EQ(seen, due) << "at step " << k;
            if (bodies) lastChange = k;
            const TimelineState& now = run.direct[k];
            const TimelineState& from = run.direct[lastChange];
            ASSERT_TRUE(SameBodies(ref.Orbit.Start, BodiesOf(from.Locals))) << "step " << k;
            EXPECT_EQ(ref.Orbit.M1, from.M1);

            const ExactFigures f = MeasureAgainstExact(ref, now.Locals);
            ASSERT_TRUE(f.Defined) << f.Why;
            if (k == lastChange) {
                EXPECT_EQ(f.PositionError, 0) << "step " << k;
            }
            const long double since = static_cast<long double>(k - lastChange) * start.Locals.dt;
            const ExactState want = ExactAfter(PrepareExactOrbit(from.Locals, from.M1, from.M2), since);
            const long double off = simvec::Norm(f.Exact.Separation - want.Separation);
            EXPECT_LT(off, 1e-6L) << "step " << k << ": the exact motion is " << off << " m from where it should be";
        }
    }
}

// Marks after the sample's step wait for a later sample; a clock-only mark
// at the reference's own step moves the clock from the reference's.
TEST(ExactReference, FollowsOnlyTheMarksUpToTheSamplesStep) {
    const TimelineState start = EarthAndMoon(600);
    const std::vector<TimelineChange> changes = {
        {0, TimelineEventKind::Clock, [](TimelineState& t) { t.Locals.ElapsedTime = 5000; }},
        {10, TimelineEventKind::Impulse, [](TimelineState& t) { t.Locals.VY2 += 30; }},
        {20, TimelineEventKind::Clock, [](TimelineState& t) { t.Locals.ElapsedTime = 0; }},
        {20, TimelineEventKind::Clock, [](TimelineState& t) { t.Locals.ElapsedTime = -100; }},
    };
    const RecordedRun run = RecordRun(KeyframePolicy{8, 64, 4096}, start, 30, changes);
    const std::vector<TimelineMark> marks = MarksOf(run.timeline);
    ASSERT_EQ(marks.size(), 4u);
    const auto momentAt = [&](std::uint64_t step) { return run.timeline.MomentAt(step); };

    ExactReference ref = ExactReferenceFrom(start.Locals, start.M1, start.M2, 0);
    std::size_t seen = 0;
    ASSERT_TRUE(FollowTimeline(ref, seen, marks, 0, momentAt));
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(ref.Clock, 5000);  // moved by the jump from 0
    ASSERT_TRUE(FollowTimeline(ref, seen, marks, 9, momentAt));
    EXPECT_EQ(seen, 1u) << "the impulse after step 10 was followed at step 9";
    ASSERT_TRUE(FollowTimeline(ref, seen, marks, 19, momentAt));
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(ref.Step, 10u);
    EXPECT_EQ(ref.Clock, run.direct[10].Locals.ElapsedTime);
    // Two clock marks at one step are one change: from the clock before both
    // to the clock after both.
    const long double before = run.direct[19].Locals.ElapsedTime + start.Locals.dt;
    const long double sinceBefore = before - ref.Clock;
    ASSERT_TRUE(FollowTimeline(ref, seen, marks, 30, momentAt));
    EXPECT_EQ(seen, 4u);
    EXPECT_EQ(ref.Step, 20u);
    EXPECT_EQ(run.direct[20].Locals.ElapsedTime - ref.Clock, sinceBefore);
}

// A state the exact motion reaches later (or earlier) by delta is delta
// ahead (behind); the position error is the separations' distance and its
// ratio to the simulated separation.
TEST(ExactReference, MeasuresAStateByItsDistanceFromTheExactOneAndItsPhase) {
    using namespace orbitcases;
    const SimLocals start = PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 29780, 900});
    const ExactReference ref = ExactReferenceFrom(start, kSunMass, kEarthMass, 0);
    const long double t = 4e6L;
    for (long double delta : {3600.0L, -3600.0L, 86400.0L, -1.0L}) {
        SCOPED_TRACE(static_cast<double>(delta));
        SimLocals s = start;
        PutBodies(s, ExactAfter(ref.Orbit, t + delta).Bodies);
        s.ElapsedTime = t;
        const ExactFigures f = MeasureAgainstExact(ref, s);
        ASSERT_TRUE(f.Defined);
        const ExactState e = ExactAfter(ref.Orbit, t);
        const Vec sep = RelativePosition(s);
        EXPECT_EQ(f.PositionError, simvec::Norm(sep - e.Separation));
        EXPECT_EQ(f.RelativeError, f.PositionError / MeasureSeparation(s).R);
        EXPECT_NEAR(static_cast<double>(f.PhaseOffset), static_cast<double>(delta), 1e-6 * std::fabs(double(delta)));
    }
}

// Where there is no exact motion the figures say why and show nothing.
TEST(ExactReference, HasNoFiguresWhereThereIsNoExactMotion) {
    using namespace orbitcases;
    const struct {
        const char* what;
        SimLocals start;
        long double m1, m2, at;
    } cases[] = {
        {"bodies at one place", PairState(kSunMass, kEarthMass, {0, 0, 0}, {1, 0, 0}), kSunMass, kEarthMass, 10},
        {"no total mass", PairState(1, -1, {kAU, 0, 0}, {0, 1, 0}), 1, -1, 10},
        {"past the collision of a fall", PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 0, 0}), kSunMass, kEarthMass,
         1e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ExactReference ref = ExactReferenceFrom(c.start, c.m1, c.m2, 0);
        SimLocals now = c.start;
        now.ElapsedTime = c.at;
        const ExactFigures f = MeasureAgainstExact(ref, now);
        EXPECT_FALSE(f.Defined);
        EXPECT_FALSE(f.Why.empty());
        EXPECT_TRUE(std::isnan(f.PositionError));
        EXPECT_TRUE(std::isnan(f.PhaseOffset));
        EXPECT_NE(ExactAtClock(ref, c.at).Fault, ExactFault::None);
    }
}

}  // namespace
