// The timeline of a run on its own (no thread): every step replays to the
// bit from the kept keyframes and events, thinning keeps what it keeps
// exact and the memory bounded, go on from here keeps the history before
// the step, and the first step whose clock reaches a time is found.
#include <cmath>
#include <limits>
#include <random>

#include "timeline_test_util.h"

namespace {

struct PolicyRow {
    const char* name;
    KeyframePolicy policy;
};

// From a keyframe at every step to none at all; the small capacities thin
// many times within the run, and the small event capacity forgets.
const PolicyRow kPolicies[] = {
    {"every step, two kept", {1, 2, 64}},
    {"every step, four kept", {1, 4, 64}},
    {"every 3, eight kept", {3, 8, 64}},
    {"every 64, never thinned", {64, 65536, 64}},
    {"no keyframes", KeyframePolicy::NoKeyframes()},
    {"the program's", KeyframePolicy::Program()},
};

void ExpectEveryStepReplays(const RecordedRun& r, const char* what) {
    const RunTimeline& t = r.timeline;
    ASSERT_EQ(t.LastStep() + 1, r.direct.size()) << what;
    for (std::uint64_t k = t.FirstStep(); k <= t.LastStep(); ++k) {
        const std::optional<TimelineMoment> m = t.MomentAt(k);
        ASSERT_TRUE(m) << what << ": step " << k;
        ASSERT_EQ(m->Step, k);
        const std::string d = StateDifference(m->State, r.direct[k]);
        ASSERT_EQ(d, "") << what << ": step " << k;
    }
    EXPECT_FALSE(t.MomentAt(t.LastStep() + 1)) << what << ": a step the run never made";
}

// The whole point: random changes of every kind, at random steps (some at
// one step, some at keyframes, some at the start or the end), every step
// of the run replayed and compared with the plain run, under every policy.
TEST(Timeline, EveryStepReplaysToTheBitUnderEveryPolicy) {
    std::mt19937_64 rng(25);
    for (const PolicyRow& p : kPolicies) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(p.name) + ", round " + std::to_string(round));
            const TimelineState start = EarthAndMoon(round % 2 ? 60 : -45);
            const std::uint64_t steps = 1500 + rng() % 1500;
            std::vector<TimelineChange> changes = RandomChanges(rng, steps, 12, start);
            if (round == 0) {
                changes.insert(changes.begin(),
                               {0, TimelineEventKind::Impulse, [](TimelineState& t) { t.Locals.VX1 += 1; }});
                changes.push_back(
                    {steps, TimelineEventKind::Clock, [](TimelineState& t) { t.Locals.ElapsedTime = 7; }});
            }
            const RecordedRun r = RecordRun(p.policy, start, steps, changes);
            // Forgetting aside, every change is an event, in order.
            if (p.policy.EventCapacity >= changes.size()) {
                ASSERT_EQ(r.timeline.Events().size(), changes.size());
                for (std::size_t i = 0; i < changes.size(); ++i) {
                    EXPECT_EQ(r.timeline.Events()[i].Step, changes[i].step);
                    EXPECT_EQ(r.timeline.Events()[i].Kind, changes[i].kind);
                }
            }
            ExpectEveryStepReplays(r, p.name);
        }
    }
}

// A keyframe is the state at its step after every change at that step: a
// change at a keyframe's step, several at one step, one right after.
TEST(Timeline, AChangeAtAKeyframesStepIsPartOfThatKeyframe) {
    const TimelineState start = EarthAndMoon();
    struct Row {
        const char* name;
        std::vector<std::uint64_t> at;
    } rows[] = {
        {"at a keyframe", {8}},
        {"three at a keyframe", {8, 8, 8}},
        {"at a keyframe and the step after", {16, 17}},
        {"at the start", {0, 0}},
        {"at the last step, a keyframe", {40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TimelineChange> changes;
        int i = 0;
        for (std::uint64_t s : row.at)
            changes.push_back({s, TimelineEventKind::Impulse, [v = ++i](TimelineState& t) { t.Locals.VY2 += v; }});
        const RecordedRun r = RecordRun({8, 65536, 64}, start, 40, changes);
        for (const TimelineMoment& k : r.timeline.Keyframes())
            EXPECT_EQ(StateDifference(k.State, r.direct[k.Step]), "") << "keyframe at " << k.Step;
        ExpectEveryStepReplays(r, row.name);
    }
}

// Thinning: however long the run, at most Capacity keyframes, evenly
// spaced at the multiples of a spacing that only doubles, the start always
// among them, each still the exact state of its step.
TEST(Timeline, ThinningKeepsEachRemainingKeyframeExactAndTheCountBounded) {
    struct Row {
        KeyframePolicy policy;
        std::uint64_t steps;
    } rows[] = {{{1, 2, 8}, 3000}, {{1, 5, 8}, 3000}, {{3, 16, 8}, 9000}, {{7, 64, 8}, 20000}};
    std::mt19937_64 rng(7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.policy.Capacity);
        const TimelineState start = EarthAndMoon();
        const RecordedRun r = RecordRun(row.policy, start, row.steps, RandomChanges(rng, row.steps, 6, start));
        const RunTimeline& t = r.timeline;
        const auto keys = t.Keyframes();
        ASSERT_LE(keys.size(), row.policy.Capacity);
        ASSERT_EQ(keys.front().Step, 0u);
        // The spacing is the first one doubled, and no wider than needed.
        std::uint64_t spacing = row.policy.FirstSpacing;
        while (spacing < t.Spacing()) spacing *= 2;
        EXPECT_EQ(spacing, t.Spacing());
        EXPECT_LE(t.Spacing(), 2 * row.steps / row.policy.Capacity + 2 * row.policy.FirstSpacing);
        for (std::size_t i = 1; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].Step % t.Spacing(), 0u) << keys[i].Step;
            EXPECT_EQ(keys[i].Step, keys[i - 1].Step + t.Spacing()) << "a gap in the keyframes";
        }
        for (const TimelineMoment& k : keys) EXPECT_EQ(StateDifference(k.State, r.direct[k.Step]), "") << k.Step;
        EXPECT_LE(t.MemoryBytes(), row.policy.MaxMemoryBytes());
    }
}

// The program's policy over a billion steps (the states do not matter for
// the count, so none is stepped): the keyframes stay within the capacity
// and the bound, a scrub never replays more than 2 x steps / capacity, and
// a run that is long enough never stops keeping keyframes.
TEST(Timeline, TheProgramsKeyframesForABillionStepsStayWithinTheMemoryBound) {
    const KeyframePolicy p = KeyframePolicy::Program();
    ASSERT_TRUE(p.Valid());
    ASSERT_LE(p.MaxMemoryBytes(), std::size_t(64) << 20);
    RunTimeline t(p);
    t.Begin(EarthAndMoon());
    const SimLocals any = EarthAndMoon().Locals;
    const std::uint64_t steps = 1000000000;
    std::uint64_t n = 0;
    while (n < steps) {
        n += std::min(t.StepsToNextKeyframe(n), steps - n);
        t.Reached(n, any);
    }
    EXPECT_EQ(t.LastStep(), steps);
    EXPECT_LE(t.Keyframes().size(), p.Capacity);
    EXPECT_GT(t.Keyframes().size(), p.Capacity / 2) << "thinned more than once at a time";
    EXPECT_LE(t.Spacing(), 2 * steps / p.Capacity);
    EXPECT_EQ(t.Keyframes().size(), steps / t.Spacing() + 1) << "a multiple of the spacing has no keyframe";
    EXPECT_LE(t.MemoryBytes(), p.MaxMemoryBytes());
    // The widest replay: from the last keyframe before the next one.
    std::uint64_t widest = 0;
    for (std::size_t i = 1; i < t.Keyframes().size(); ++i)
        widest = std::max(widest, t.Keyframes()[i].Step - t.Keyframes()[i - 1].Step);
    EXPECT_EQ(widest, t.Spacing());
}

TEST(Timeline, PoliciesOutsideTheBoundsAreRefused) {
    struct Row {
        KeyframePolicy p;
        bool valid;
    } rows[] = {
        {KeyframePolicy::Program(), true},
        {KeyframePolicy::NoKeyframes(), true},
        {KeyframePolicy::Every(1), true},
        {{1, 2, 2}, true},
        {{1, 1, 64}, false},
        {{1, 64, 1}, false},
        {{1, 1u << 20, 64}, false},  // beyond the memory bound
        {{1, 64, 1u << 20}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.p.Capacity);
        EXPECT_EQ(r.p.Valid(), r.valid);
        if (r.valid) {
            EXPECT_LE(r.p.MaxMemoryBytes(), KeyframePolicy::kMaxMemoryBytes);
        }
    }
    // --keyframe-every N: whether N fits a run of so many steps unthinned,
    // against a run of that length itself.
    for (const KeyframePolicy& p : {KeyframePolicy::Every(1000), KeyframePolicy{3, 7, 8}}) {
        for (const std::uint64_t steps : {p.FirstSpacing * (p.Capacity - 1), p.FirstSpacing * p.Capacity,
                                          p.FirstSpacing * (p.Capacity - 1) + p.FirstSpacing - 1}) {
            RunTimeline t(p);
            t.Begin(EarthAndMoon());
            for (std::uint64_t n = 0; n < steps;) {
                n += std::min(t.StepsToNextKeyframe(n), steps - n);
                t.Reached(n, EarthAndMoon().Locals);
            }
            EXPECT_EQ(p.KeyframesFit(steps), t.Spacing() == p.FirstSpacing) << steps;
        }
    }
}

// When the events fill their capacity, the older half of the history is
// forgotten: the timeline starts later, and every step it still holds
// replays exactly; the new start is the state after every change at its
// step, also when the half ends inside a group of changes at one step.
TEST(Timeline, AFullEventLogForgetsTheOlderHalfAndStaysExact) {
    std::mt19937_64 rng(3);
    const TimelineState start = EarthAndMoon();
    auto impulses = [](std::vector<std::uint64_t> steps) {
        std::vector<TimelineChange> c;
        int i = 0;
        for (std::uint64_t s : steps)
            c.push_back({s, TimelineEventKind::Impulse, [v = ++i](TimelineState& t) { t.Locals.VX2 += v; }});
        return c;
    };
    struct Row {
        const char* name;
        KeyframePolicy policy;
        std::vector<TimelineChange> changes;
    } rows[] = {
        {"random", {4, 64, 8}, RandomChanges(rng, 4000, 40, start)},
        {"the half ends inside a group", {4, 64, 4}, impulses({10, 20, 20, 20, 30, 40})},
        {"all at one step", {4, 64, 4}, impulses({25, 25, 25, 25, 25, 25, 25})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordedRun r = RecordRun(row.policy, start, 4000, row.changes);
        const RunTimeline& t = r.timeline;
        EXPECT_LE(t.Events().size(), row.policy.EventCapacity);
        EXPECT_GT(t.FirstStep(), 0u);
        EXPECT_FALSE(t.Holds(t.FirstStep() - 1));
        EXPECT_FALSE(t.MomentAt(0));
        EXPECT_EQ(t.Events().back().Step, row.changes.back().step);
        for (const TimelineEvent& e : t.Events()) EXPECT_GE(e.Step, t.FirstStep());
        ExpectEveryStepReplays(r, row.name);
    }
}

// Go on from here: the timeline truncated at a step, then the run goes on
// from the state there with changes of its own. Steps up to it replay as
// before, the later ones as the new branch made them.
TEST(Timeline, GoingOnFromAStepKeepsTheHistoryBeforeItAndDropsWhatCameAfter) {
    std::mt19937_64 rng(11);
    for (const PolicyRow& p : kPolicies) {
        SCOPED_TRACE(p.name);
        const TimelineState start = EarthAndMoon();
        const std::uint64_t steps = 2500;
        const RecordedRun first = RecordRun(p.policy, start, steps, RandomChanges(rng, steps, 10, start));
        const std::uint64_t cut = first.timeline.FirstStep() + rng() % (steps - first.timeline.FirstStep());

        RunTimeline t = first.timeline;
        t.TruncateAfter(cut);
        EXPECT_EQ(t.LastStep(), cut);
        for (const TimelineEvent& e : t.Events()) EXPECT_LE(e.Step, cut);
        for (const TimelineMoment& k : t.Keyframes()) EXPECT_LE(k.Step, cut);

        // The new branch, recorded on the truncated timeline as a run that
        // goes on records it.
        TimelineState here = t.MomentAt(cut)->State;
        std::vector<TimelineState> direct(first.direct.begin(), first.direct.begin() + cut + 1);
        const std::atomic<std::uint32_t> idle{0};
        std::uint64_t n = cut;
        SimLocals s = here.Locals;
        TimelineState d = here;
        const std::uint64_t more = 1200;
        const std::uint64_t changeAt = cut + 1 + rng() % more;
        while (n < cut + more) {
            std::uint64_t ask = std::min(t.StepsToNextKeyframe(n), cut + more - n);
            if (n < changeAt) ask = std::min(ask, changeAt - n);
            n += RunSteps(s, ask, idle).steps;
            t.Reached(n, s);
            if (n == changeAt) {
                TimelineState c = t.StateWith(s);
                c.Locals.VX2 -= 3;
                s = c.Locals;
                t.Change(n, c, TimelineEventKind::Impulse);
            }
        }
        for (std::uint64_t k = cut + 1; k <= cut + more; ++k) {
            ASSERT_TRUE(SimulationStep(d.Locals));
            if (k == changeAt) d.Locals.VX2 -= 3;
            direct.push_back(d);
        }
        for (std::uint64_t k = t.FirstStep(); k <= t.LastStep(); ++k) {
            const auto m = t.MomentAt(k);
            ASSERT_TRUE(m) << k;
            ASSERT_EQ(StateDifference(m->State, direct[k]), "") << "step " << k << " (cut at " << cut << ")";
        }
    }
}

// The first step whose clock reaches a time, against a scan of the plain
// run's states: forwards and backwards in time, with clock resets (so the
// clock reaches a time more than once), at a keyframe, between, never.
TEST(Timeline, TheFirstStepWhoseClockReachesATimeIsFound) {
    for (const long double dt : {60.0L, -45.0L}) {
        SCOPED_TRACE(static_cast<double>(dt));
        const TimelineState start = EarthAndMoon(dt);
        const std::vector<TimelineChange> changes = {
            {700, TimelineEventKind::Clock, [](TimelineState& t) { t.Locals.ElapsedTime = 0; }},
            {1300, TimelineEventKind::Clock, [](TimelineState& t) { t.Locals.ElapsedTime = 0; }},
            {1500, TimelineEventKind::Impulse, [](TimelineState& t) { t.Locals.VX1 += 1; }},
        };
        for (const KeyframePolicy& p :
             {KeyframePolicy{16, 65536, 64}, KeyframePolicy{5, 4, 64}, KeyframePolicy::NoKeyframes()}) {
            const RecordedRun r = RecordRun(p, start, 2000, changes);
            const long double times[] = {0,           dt,       0.5L * dt, 100 * dt,  650 * dt, 699 * dt,
                                         699.5L * dt, 700 * dt, 900 * dt,  2000 * dt, -dt,      1e30L * dt};
            for (const long double seconds : times) {
                SCOPED_TRACE(static_cast<double>(seconds));
                std::optional<std::uint64_t> want;
                for (std::uint64_t k = 0; k < r.direct.size() && !want; ++k) {
                    const long double c = r.direct[k].Locals.ElapsedTime;
                    if (dt < 0 ? c <= seconds : c >= seconds) want = k;
                }
                EXPECT_EQ(r.timeline.FirstStepReaching(seconds), want);
            }
        }
    }
}

// The replay puts the caller's floating point back as it found it.
TEST(Timeline, ReplayLeavesTheCallersFloatingPointAsItWas) {
    const RecordedRun r = RecordRun({16, 64, 8}, EarthAndMoon(), 100, {});
    fenv_t before;
    std::fegetenv(&before);
    std::fesetround(FE_UPWARD);
    const auto m = r.timeline.MomentAt(77);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetenv(&before);
    ASSERT_TRUE(m);
    EXPECT_EQ(StateDifference(m->State, r.direct[77]), "") << "the replay ran with the caller's rounding";
}

}  // namespace
