// Sweeps in process: the grid's values and order, the shards' parts, the
// worker pool's delivery, start values given at full precision, exact number
// texts, the progress line and the summary's rows.
#include <gtest/gtest.h>

#include <map>

#include <cfloat>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "batch/batch_run.h"
#include "batch/command.h"
#include "batch/summary.h"
#include "batch/sweep.h"
#include "batch_test_util.h"

namespace {

using namespace batchtest;

// Checks AxisValue one position at a time against values written out by hand. It covers rising,
// falling, logarithmic, single-value and constant axes; a count of 1 must yield FROM and ignore
// TO.
TEST(SweepAxis, EndsAreExactAndTheStepsEven) {
    struct Case {
        // Initialised in the order Field, From, To, Count, Geometric. With Geometric the quotient
        // of neighbours is constant instead of their difference: -1 to -16 in 3 values has the
        // ratio 4 and so gives -1, -4, -16, the sign being kept.
        SweepAxis axis;
        std::vector<long double> values;
        // False where From and To are themselves rounded decimals; the values between them are
        // then compared with a tolerance instead of bit for bit.
        bool exactInside = true;
    };
    const Case cases[] = {
        {{StartField::VY2, 1, 2, 1, false}, {1}},
        {{StartField::VY2, 1, 2, 2, false}, {1, 2}},
        {{StartField::VY2, 0, 1, 5, false}, {0, 0.25L, 0.5L, 0.75L, 1}},
        {{StartField::VY2, 5, -5, 3, false}, {5, 0, -5}},
        // Not representable: the last is still TO itself, not FROM + 10 * 0.1.
        {{StartField::Dt, 0, 1, 11, false}, {0, 0.1L, 0.2L, 0.3L, 0.4L, 0.5L, 0.6L, 0.7L, 0.8L, 0.9L, 1}},
        {{StartField::M2, 1e20L, 1e26L, 7, true}, {1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L}},
        {{StartField::M2, -1, -16, 3, true}, {-1, -4, -16}},
        {{StartField::X1, 2, 2, 4, true}, {2, 2, 2, 2}},
        {{StartField::M1, 1.9e30L, 2.1e30L, 3, false}, {1.9e30L, 2e30L, 2.1e30L}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(StartFieldName(c.axis.Field)) + " " + ExactShortest(c.axis.From) + ":" +
                     ExactShortest(c.axis.To) + ":" + std::to_string(c.axis.Count) + (c.axis.Geometric ? " log" : ""));
        // Stops here on a table row of the wrong length, since the loop below indexes values by
        // every j under Count.
        ASSERT_EQ(c.values.size(), std::size_t(c.axis.Count));
        for (long long j = 0; j < c.axis.Count; ++j) {
            const long double got = AxisValue(c.axis, j), want = c.values[std::size_t(j)];
            // Ends exact; from ends that are exact, every value rounded once
            // (0.1 is 0.1L, not 0.1L plus an error). FROM and TO themselves
            // rounded put the values inside within a rounding or two of theirs.
            if (j == 0 || j == c.axis.Count - 1 || c.exactInside)
                EXPECT_TRUE(SameBits(got, want)) << j << ": " << Hex(got) << " wanted " << Hex(want);
            else
                EXPECT_NEAR(double(got), double(want), 2 * LDBL_EPSILON * fabsl(want)) << j;
        }
    }
}

// A run's number works like a number with mixed digits, the last axis being the lowest digit. Here
// i = 3 has the coordinates 3 / 2 = 1 and 3 % 2 = 1, so it is the pair 1 and 20.
TEST(SweepGrid, TheLastAxisChangesFastest) {
    const SweepGrid grid({{StartField::VY2, 0, 2, 3, false}, {StartField::M2, 10, 20, 2, false}});
    ASSERT_EQ(grid.Runs(), 6);
    const long double want[6][2] = {{0, 10}, {0, 20}, {1, 10}, {1, 20}, {2, 10}, {2, 20}};
    for (long long i = 0; i < 6; ++i) {
        const auto p = grid.Point(i);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].Field, StartField::VY2);
        EXPECT_EQ(p[1].Field, StartField::M2);
        EXPECT_EQ(double(p[0].Value), double(want[i][0])) << i;
        EXPECT_EQ(double(p[1].Value), double(want[i][1])) << i;
        EXPECT_EQ(grid.Coordinate(i, 0), i / 2);
        EXPECT_EQ(grid.Coordinate(i, 1), i % 2);
    }
    // Counting the runs at each position agrees with looking at every run.
    const SweepGrid three(
        {{StartField::VY2, 0, 1, 3, false}, {StartField::Dt, 1, 4, 4, false}, {StartField::M2, 1, 2, 5, false}});
    // The three axes have 3 * 4 * 5 = 60 runs, and one position lasts 20, 5 and 1 runs on them.
    // RunsAt counts the runs below end at position j: on axis 1, position 2 holds the runs 10 to
    // 14 and 30 to 34, so end 33 gives 5 + 3 = 8. The ends 0 and Runs() cover the empty and the
    // whole grid.
    for (std::size_t axis = 0; axis < 3; ++axis)
        for (long long j = 0; j < three.Axes()[axis].Count; ++j)
            for (long long end = 0; end <= three.Runs(); ++end) {
                long long n = 0;
                for (long long i = 0; i < end; ++i) n += three.Coordinate(i, axis) == j;
                ASSERT_EQ(three.RunsAt(axis, j, end), n) << "axis " << axis << ", position " << j << ", end " << end;
            }
    // Without axes the product of the counts is the empty product, 1: a single run whose point
    // overrides nothing.
    EXPECT_EQ(SweepGrid({}).Runs(), 1);
    EXPECT_TRUE(SweepGrid({}).Point(0).empty());
}

// Walks the parts in order, numbered from 1, and requires each to begin where the one before
// ended. Together with the check that the last one ends at the number of runs, this shows that no
// run is lost or done by two parts.
TEST(Shards, PartsFollowEachOtherAndDifferByOneRunAtMost) {
    struct Case {
        long long runs, parts;
    };
    // Ten runs in 4 parts need two parts of 3 and two of 2. With 3 runs in 4 parts, or none in 3,
    // some parts must come out empty rather than fail.
    const Case cases[] = {
        {10, 4}, {1000, 4}, {3, 4},        {1, 1},
        {0, 3},  {7, 7},    {1000003, 16}, {4611686018427387904LL, 3}};  // runs * part would overflow a long long
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.runs) + " runs in " + std::to_string(c.parts));
        // The starting values are the extremes the other way round, so the first part replaces
        // both: no part can hold more than all the runs or fewer than none.
        long long expectFirst = 0, smallest = c.runs, largest = 0;
        for (long long k = 1; k <= c.parts; ++k) {
            const RunRange r = ShardRange(c.runs, k, c.parts);
            EXPECT_EQ(r.First, expectFirst) << "part " << k;
            EXPECT_GE(r.Count(), 0);
            smallest = std::min(smallest, r.Count());
            largest = std::max(largest, r.Count());
            // Last is one past the part's final run, so it is also the next part's First.
            expectFirst = r.Last;
        }
        EXPECT_EQ(expectFirst, c.runs);
        EXPECT_LE(largest - smallest, 1);
    }
}

// A range's runs by their place on one axis, counted without visiting
// each run, agree with a count of each run; past the limit the shares
// still add up to the range.
TEST(SweepGrid, RunsOfARangeByAxisPositionWithoutVisitingThem) {
    const SweepGrid grid(
        {SweepAxis{StartField::VY2, 0, 1, 3}, SweepAxis{StartField::Dt, 1, 2, 4}, SweepAxis{StartField::M1, 1, 2, 5}});
    // The steps of 7 and 5 make the ranges begin and end at many different offsets within an axis
    // position's block of 20, 5 or 1 runs. Each inner loop begins with last equal to first, the
    // empty range.
    for (std::size_t axis = 0; axis < 3; ++axis)
        for (long long first = 0; first < grid.Runs(); first += 7)
            for (long long last = first; last <= grid.Runs(); last += 5) {
                SCOPED_TRACE("axis " + std::to_string(axis) + ", runs " + std::to_string(first) + " to " +
                             std::to_string(last));
                // What the visitor reported, and what a plain walk over the runs finds; the two
                // maps must end up equal.
                std::map<long long, long double> seen, counted;
                for (long long i = first; i < last; ++i) counted[grid.Coordinate(i, axis)] += 1;
                // The limit of 1000 is far above the axes' 3, 4 and 5 positions, so the visit must
                // return true and give each position its exact number of runs, in one call.
                EXPECT_TRUE(VisitAxisPositions(grid, axis, {first, last}, 1000, [&](long long j, long double runs) {
                    EXPECT_EQ(seen.count(j), 0u) << "position " << j << " twice";
                    seen[j] += runs;
                }));
                // The visitor may report a position with no runs, while the plain count has
                // entries only for positions that occur. Such zeros are dropped before the maps
                // are compared.
                for (auto it = seen.begin(); it != seen.end();) it = it->second == 0 ? seen.erase(it) : ++it;
                EXPECT_EQ(seen, counted);
                long double shares = 0;
                // A limit of 2 is below every axis's count, so the positions passed are ignored
                // here and only the sum of the shares is checked. It must be the exact length of
                // the range, 0 for an empty one.
                VisitAxisPositions(grid, axis, {first, last}, 2, [&](long long, long double runs) { shares += runs; });
                EXPECT_EQ(shares, static_cast<long double>(last - first));
            }
}

// Compares SmallestNonZero with a search through all the values. The comparison is exact, so the
// function has to arrive at the same rounded value that AxisValue gives, not merely one close to
// it.
TEST(SweepAxis, SmallestValueOtherThanZeroWithoutVisitingThem) {
    // From -1 to 1, 2001 values include 0 at j = 1000 with neighbours 0.001 away, while 2000
    // values step over it and come nearest at 1/1999 on either side. From 7 to -0.3 in 101 values
    // the step is -0.073, so the nearest is j = 96, at about -0.008.
    const struct {
        SweepAxis axis;
    } cases[] = {
        {{StartField::Dt, 1, 2, 5}},
        {{StartField::Dt, -3, 5, 9}},
        {{StartField::Dt, -1, 1, 2001}},
        {{StartField::Dt, -1, 1, 2000}},
        {{StartField::Dt, 7, -0.3L, 101}},
        {{StartField::Dt, 0, 0, 3}},
        {{StartField::Dt, 0, 4, 5}},
        {{StartField::Dt, 1e-3L, 1e3L, 7, true}},
        {{StartField::Dt, -1e3L, -1e-3L, 13, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(double(c.axis.From)) + " to " + std::to_string(double(c.axis.To)) + " in " +
                     std::to_string(c.axis.Count));
        // Zero stands for nothing found yet. It is also the result expected when every value is
        // zero, as on the axis from 0 to 0.
        long double best = 0;
        bool zero = false;
        for (long long j = 0; j < c.axis.Count; ++j) {
            const long double v = fabsl(AxisValue(c.axis, j));
            if (v == 0)
                zero = true;
            else if (best == 0 || v < best)
                best = v;
        }
        bool hasZero = false;
        EXPECT_EQ(SmallestNonZero(c.axis, &hasZero), best);
        EXPECT_EQ(hasZero, zero);
    }
}

// Runs jobs of uneven length and checks that the results still arrive in index order, each with
// its own index, on no more threads than asked for.
TEST(ParallelRuns, EveryIndexOnceInOrderWithinTheWindow) {
    struct Case {
        int jobs;
        long long first, last, window;
    };
    // The cases include a window much shorter than the range, a range that does not begin at 0, a
    // single run, and more threads than runs.
    const Case cases[] = {{8, 0, 300, 4096}, {3, 17, 117, 8}, {1, 5, 6, 4096}, {16, 0, 4, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.jobs) + " jobs, window " + std::to_string(c.window));
        // delivered holds the first index not yet delivered. It begins at the range's first index,
        // so that a range from 17 does not count as 17 runs ahead.
        std::atomic<long long> inFlightMax{0}, delivered{c.first};
        std::vector<long long> order;
        std::set<std::thread::id> threads;
        // Guards only threads, which the workers fill at the same time. order has no lock, so this
        // test depends on Deliver calls not overlapping.
        std::mutex m;
        ParallelRuns<long long> p;
        p.Work = [&](long long i) {
            // The worker never runs further ahead of the last delivery than the window.
            const long long ahead = i - delivered.load();
            long long seen = inFlightMax.load();
            // Raises the shared maximum without a lock. A failed exchange reloads seen with the
            // current maximum, so the loop ends as soon as this thread has stored its value or
            // another has stored one at least as large.
            while (ahead > seen && !inFlightMax.compare_exchange_weak(seen, ahead)) {
            }
            {
                std::lock_guard lock(m);
                threads.insert(std::this_thread::get_id());
            }
            // Makes runs finish out of order: indices 1, 2 and 3 sleep 319, 238 and 157
            // microseconds, so started together the third is likely done first and has to wait for
            // its turn.
            std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 400));
            // A result that depends on the index lets Deliver notice a result handed over with the
            // wrong run.
            return i * i;
        };
        p.Deliver = [&](long long i, long long&& r) {
            EXPECT_EQ(r, i * i);
            order.push_back(i);
            delivered.store(i + 1);
        };
        RunInParallel<long long>({c.first, c.last}, c.jobs, nullptr, p, c.window);
        ASSERT_EQ(order.size(), std::size_t(c.last - c.first));
        // With the size already right, this equality also rules out missing and repeated indices.
        for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], c.first + (long long)k);
        // (seen from Deliver, which learns of a delivery just after the pool)
        EXPECT_LE(inFlightMax.load(), std::max<long long>(c.window, c.jobs));
        EXPECT_LE(threads.size(), std::size_t(c.jobs));
    }
}

// Sets the stop flag from inside a run. Runs already begun must still be finished and delivered,
// and the other indices must not begin.
TEST(ParallelRuns, AStopBeginsNoFurtherRun) {
    std::atomic<int> stop{0};
    std::atomic<long long> begun{0};
    std::vector<long long> order;
    ParallelRuns<int> p;
    p.Work = [&](long long i) {
        // fetch_add returns the count before adding, so the 21st run to begin sets the flag. Any
        // value other than 0 would do for a stop; a signal number is stored here.
        if (begun.fetch_add(1) == 20) stop.store(SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return int(i);
    };
    p.Deliver = [&](long long i, int&&) { order.push_back(i); };
    RunInParallel<int>({0, 100000}, 4, &stop, p);
    // The runs begun before the stop (a few more on other threads) all arrive, in order.
    EXPECT_EQ(static_cast<long long>(order.size()), begun.load());
    // 21 runs begin up to the stop, and the other three threads can add only a few before they see
    // it. The bound leaves room for that, yet is far below the 100000 runs asked for.
    EXPECT_LT(order.size(), 40u);
    // The delivered indices are 0, 1, 2 and so on without a gap, so a stopped sweep leaves a
    // complete beginning of the range.
    for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], (long long)k);
}

TEST(StartValues, GivenValuesAreTakenAtFullPrecisionAfterTheProject) {
    const ProjectValues p = CircularSunEarth(3600);
    // The same project with nothing overridden, the reference for the values that must not change.
    const BatchStart plain = StartFromProject(p, std::nullopt);
    // Twelve digits: the data panel would keep seven.
    const long double vy2 = ReadExact("29784.6918273645").value();
    const long double m1 = 2.5e30L;
    // Each entry replaces one field. The zeros for RO2 and Dt check that a given value passes
    // through the same rules as a project's: both must come out as 1.
    const std::vector<StartOverride> given = {
        {StartField::VY2, vy2}, {StartField::M1, m1}, {StartField::X1, -3}, {StartField::RO2, 0}, {StartField::Dt, 0}};
    const BatchStart b = StartFromProject(p, std::nullopt, given);
    ASSERT_EQ(b.Error, "");
    EXPECT_TRUE(SameBits(b.Locals.VY2, vy2)) << Hex(b.Locals.VY2);
    EXPECT_TRUE(SameBits(b.Locals.X1, -3));
    EXPECT_TRUE(SameBits(b.M1, m1));
    // The force coefficients depend on both masses. They must come from the given M1 and the
    // project's M2, so the override has to be applied before they are computed.
    const ForceCoefficients k = ComputeForceCoefficients(m1, plain.M2);
    EXPECT_TRUE(SameBits(b.Locals.K1, k.K1));
    EXPECT_TRUE(SameBits(b.Locals.K2, k.K2));
    EXPECT_EQ(double(b.Locals.dt), 1.0);  // 0 still means 1 s
    EXPECT_EQ(double(b.RO2), 1.0);
    // One warning in all, and it concerns body 2: replacing the dt of 0 by 1 adds none.
    ASSERT_EQ(b.Warnings.size(), 1u);
    EXPECT_EQ(b.Warnings[0].substr(0, 7), "body 2:");
    // What is not given stays the project's, through the panel's digits.
    EXPECT_TRUE(SameBits(b.Locals.X2, plain.Locals.X2));
    EXPECT_TRUE(SameBits(b.Locals.VY1, plain.Locals.VY1));
    // A given dt wins over --dt; a given position can make the bodies meet.
    EXPECT_EQ(double(StartFromProject(p, 60, std::vector<StartOverride>{{StartField::Dt, 7}}).Locals.dt), 7.0);
    // All six coordinates are given, so nothing of the project's positions is left to keep the
    // bodies apart.
    const std::vector<StartOverride> meet = {{StartField::X1, 0}, {StartField::Y1, 0}, {StartField::Z1, 0},
                                             {StartField::X2, 0}, {StartField::Y2, 0}, {StartField::Z2, 0}};
    EXPECT_EQ(StartFromProject(p, std::nullopt, meet).Error,
              "the two bodies are at the same position; the run cannot start");
}

TEST(StartValues, NamesAndExactTexts) {
    // Relies on the fields being numbered from 0 to kStartFields - 1 without gaps; a new field is
    // covered as soon as that constant counts it.
    for (int i = 0; i < kStartFields; ++i) {
        const auto f = static_cast<StartField>(i);
        EXPECT_EQ(StartFieldByName(StartFieldName(f)), f);
    }
    // Names are matched whatever their case, but only whole: V2 is not taken as short for a
    // velocity.
    EXPECT_EQ(StartFieldByName("vy2"), StartField::VY2);
    EXPECT_EQ(StartFieldByName("DT"), StartField::Dt);
    EXPECT_FALSE(StartFieldByName("V2").has_value());
    EXPECT_FALSE(StartFieldByName("X3").has_value());

    struct Case {
        const char* text;
        bool ok;
    };
    // The refusals go beyond what strtold does: it would accept nan, inf and a leading space, and
    // would read 12abc as 12. Values too large for the type, or so small that they would become 0,
    // are refused too, not replaced by infinity or zero.
    const Case cases[] = {{"1", true},
                          {"-2.5e-3", true},
                          {"+7", true},
                          {"0x8p-3", true},
                          {"-0xc.8p+1", true},
                          {"1.2345678901234567890123456", true},
                          {"", false},
                          {"nan", false},
                          {"inf", false},
                          {"1,5", false},
                          {"0x", false},
                          {"--1", false},
                          {"1e99999", false},
                          {"12abc", false},
                          {" 1", false},
                          {"0x1p99999", false},
                          // Below the normal range values are still held, down to 2^-16445.
                          {"1e-4940", true},
                          {"-3.7e-4951", true},
                          {"0x1p-16440", true},
                          {"1e-5000", false},
                          {"0x1p-16500", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = ReadExact(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        if (!c.ok) continue;
        // Rounded once from all the digits, as strtold in the C locale does.
        const long double want = std::strtold(c.text, nullptr);
        EXPECT_TRUE(SameBits(*v, want)) << Hex(*v) << " wanted " << Hex(want);
    }
    // Every text written for a value reads back as that value, to the bit;
    // every tenth value is one below the normal range.
    std::mt19937_64 random(17);
    for (int i = 0; i < 2000; ++i) {
        long double v;
        // The two words hold the parts of an 80-bit extended value: the 64-bit mantissa, then sign
        // and exponent. The exponent field runs from 1 to 0x7ffe, because 0 means zero or
        // subnormal and 0x7fff means infinity or NaN.
        std::uint64_t bits[2] = {random(), random() % 0x7ffe + 1};  // a finite, normal value
        // This format stores the leading 1 of the mantissa explicitly, so a normal value must have
        // its top bit set.
        bits[0] |= 1ULL << 63;
        if (i % 10 == 3) {
            // A subnormal value has exponent 0 and a clear top bit. The random shift of 0 to 62
            // places spreads the values over the whole subnormal range instead of leaving nearly
            // all close to its upper end.
            bits[0] = (bits[0] & ~(1ULL << 63)) >> (random() % 63);
            bits[1] = 0;
            if (bits[0] == 0) bits[0] = 1;
        }
        // Only 10 of the bytes of a long double carry the value; the rest is padding.
        std::memcpy(&v, bits, 10);
        if (i % 2) v = -v;
        for (const std::string& text : {ExactShortest(v), HexLongDouble(v), TwentyOneDigits(v)}) {
            const auto back = ReadExact(text);
            ASSERT_TRUE(back.has_value()) << text;
            EXPECT_TRUE(SameBits(*back, v)) << text << " for " << Hex(v);
        }
    }
}

// The time left is the remaining steps divided by the average speed so far. With 9e9 of 1e10 steps
// done in 1000 s, the speed is 9e6 steps/s and the remaining 1e9 steps take 111 s, shown as 1 min
// 51 s.
TEST(Progress, TheLineSaysWhatIsDoneAndWhatIsLeft) {
    struct Case {
        long long runsDone, runs;
        long double steps, total;
        double seconds;
        const char* line;
    };
    // With runs at 0 the line has no part about runs and gives the steps in full; otherwise they
    // are shortened to four digits. Times are cut, not rounded: 1799 s reads 29 min. Without any
    // step done there is no speed to divide by, so the time is unknown.
    const Case cases[] = {
        {0, 0, 5000000, 9000000000LL, 1, "5000000/9000000000 steps (0.1%), 5.000e6 steps/s, 29 min left"},
        {0, 0, 9e9L, 1e10L, 1000, "9000000000/10000000000 steps (90.0%), 9.000e6 steps/s, 1 min 51 s left"},
        {0, 0, 1e9L, 1e11L, 10, "1000000000/100000000000 steps (1.0%), 1.000e8 steps/s, 16 min left"},
        {0, 0, 1e9L, 1e13L, 10, "1000000000/10000000000000 steps (0.0%), 1.000e8 steps/s, 27 h 46 min left"},
        {0, 0, 30000000, 60000000, 2, "30000000/60000000 steps (50.0%), 1.500e7 steps/s, 2 s left"},
        {0, 0, 0, 100, 1, "0/100 steps (0.0%), 0.000e0 steps/s, time left unknown"},
        {12, 1000, 1.2e9L, 1e10L, 10, "runs 12/1000, 1.200e9/1.000e10 steps (12.0%), 1.200e8 steps/s, 1 min 13 s left"},
        {999, 1000, 9.99e8L, 1e9L, 1, "runs 999/1000, 9.990e8/1.000e9 steps (99.9%), 9.990e8 steps/s, 0 s left"},
        {1, 4, 1e9L, 4e9L, 100, "runs 1/4, 1.000e9/4.000e9 steps (25.0%), 1.000e7 steps/s, 5 min"},
    };
    for (const Case& c : cases) {
        const std::string line = ProgressLine(c.runsDone, c.runs, c.steps, c.total, c.seconds);
        // Compares only as much as the expected text holds, so the last case leaves open what
        // follows the minutes.
        EXPECT_EQ(line.substr(0, std::strlen(c.line)), c.line) << line;
        EXPECT_LT(line.size(), 80u) << line;
    }
}

// A row's fields, split at commas (the summary's texts hold none).
std::vector<std::string> Fields(const std::string& row) {
    EXPECT_FALSE(row.empty());
    EXPECT_EQ(row.back(), '\n');
    // The newline is cut off first, as it would otherwise remain part of the last field.
    return Split(row.substr(0, row.size() - 1), ',');
}

TEST(SummaryRows, EveryRowHasTheHeadersColumnsWhateverTheEnd) {
    const BatchStart start = StartFromProject(CircularSunEarth(3600), std::nullopt);
    RunSettings settings;
    settings.Steps = 5000;  // less than a turn
    const RunReport ran = Integrate(start, settings, nullptr);
    // A report as it stands for a run that never began: the start values as final values, no
    // steps, and NaN for the measures that do not exist. The rows must turn those NaNs into empty
    // fields.
    RunReport notStarted;
    notStarted.Final = start.Locals;
    notStarted.LargestEnergyError = notStarted.LargestMomentumDrift = std::numeric_limits<long double>::quiet_NaN();

    const std::vector<StartOverride> point = {{StartField::VY2, 29780.5L}, {StartField::Dt, 3600}};
    for (bool exact : {false, true}) {
        SummaryFormat f;
        f.Exact = exact;
        f.Varied = {StartField::VY2, StartField::Dt};
        const std::vector<std::string> header = Fields(SummaryHeader(f));
        // The 23 columns include the two varied fields, so this number changes with Varied; the
        // exact format adds 26 more.
        EXPECT_EQ(header.size(), (exact ? 26u : 0u) + 23u);
        EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 6),
                  (std::vector<std::string>{"index", "VY2", "dt", "steps", "end", "time"}));
        for (RunEnd end : {RunEnd::Complete, RunEnd::CannotStart}) {
            SCOPED_TRACE(std::string(RunEndName(end)) + (exact ? ", exact" : ""));
            // The entry only points to its report, so ran and notStarted must outlive it.
            SummaryEntry e{41, point, end, end == RunEnd::Complete ? &ran : &notStarted};
            const std::vector<std::string> row = Fields(SummaryRow(f, e));
            ASSERT_EQ(row.size(), header.size());
            // Finds a field through the header, so the checks do not depend on the order of the
            // columns. The name must be one of the header's.
            auto at = [&](const std::string& name) {
                return row[std::size_t(std::find(header.begin(), header.end(), name) - header.begin())];
            };
            EXPECT_EQ(at("index"), "41");
            EXPECT_EQ(at("VY2"), "29780.5");
            EXPECT_EQ(at("end"), RunEndName(end));
            // The plain column is rounded to double; the hex column below keeps every bit of the
            // long double.
            EXPECT_EQ(at("x2"), ShortestDouble(double(e.Report->Final.X2)));
            if (exact) {
                EXPECT_EQ(at("x2_hex"), HexLongDouble(e.Report->Final.X2));
            }
            // No full turn: the period is empty, Kepler's is there.
            EXPECT_EQ(at("period"), "");
            // No turns in a finished run is a count and is written as 0, while a run that could
            // not start has no count and leaves the field empty.
            if (end == RunEnd::Complete) {
                EXPECT_EQ(at("steps"), "5000");
                EXPECT_EQ(at("turns"), "0");
                EXPECT_EQ(at("energy_rel_error_max"), ShortestDouble(double(ran.LargestEnergyError)));
                EXPECT_NE(at("kepler_period"), "");
            } else {
                EXPECT_EQ(at("steps"), "0");
                for (const char* empty : {"energy_rel_error_max", "momentum_drift_max", "turns", "kepler_period"})
                    EXPECT_EQ(at(empty), "") << empty;
            }
        }
    }
    // JSON lines: the same members, null where CSV is empty.
    SummaryFormat json;
    json.JsonLines = true;
    json.Varied = {StartField::VY2};
    // Each JSON line names its own members, so there is no header line.
    EXPECT_EQ(SummaryHeader(json), "");
    // The point is cut to its first entry, to match the one field in Varied.
    SummaryEntry e{3, std::span(point).first(1), RunEnd::CannotStart, &notStarted};
    const std::string line = SummaryRow(json, e);
    // The first 45 characters end inside the name of the run's end. Numbers stand without quotes,
    // the end with them.
    EXPECT_EQ(line.substr(0, 45), "{\"index\":3,\"VY2\":29780.5,\"steps\":0,\"end\":\"can");
    EXPECT_NE(line.find("\"period\":null,\"kepler_period\":null}\n"), std::string::npos) << line;
}

}  // namespace
