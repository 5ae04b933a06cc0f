// The period meter against a brute-force search of every step. (The energy,
// momentum and Kepler figures it builds on are tested with the simulation.)
#include "batch/orbit.h"

#include <gtest/gtest.h>

#include <utility>

#include <cfloat>
#include <limits>

#include "batch/batch_run.h"
#include "batch_test_util.h"

namespace {

using namespace batchtest;

SimLocals Locals(const ProjectValues& p) { return StartFromProject(p, std::nullopt).Locals; }

TEST(PeriodMeter, UnboundMasslessOrRadialStatesHaveNoPeriod) {
    SimLocals s;
    s.X2 = kAU;
    s.VY2 = 1.5L * sqrtl(2 * kGravity * kSunMass / kAU);  // above escape speed
    EXPECT_FALSE(KeplerFromState(s, kSunMass, 0).Bound);
    const PeriodMeter hyperbolic(s, kSunMass, 0);
    EXPECT_FALSE(hyperbolic.Active());
    EXPECT_EQ(hyperbolic.Why(), "the orbit is not bound");

    EXPECT_FALSE(PeriodMeter(s, 0, 0).Active());
    EXPECT_EQ(PeriodMeter(s, 0, 0).Why(), "both masses are 0");
    // A total mass not above 0 (a negative mass) has no Kepler orbit at all.
    for (const auto& [m1, m2] :
         {std::pair{-kSunMass, kEarthMass}, std::pair{kEarthMass, -kEarthMass}, std::pair{-kSunMass, -kEarthMass}}) {
        const PeriodMeter none(s, m1, m2);
        EXPECT_FALSE(none.Active());
        EXPECT_EQ(none.Why(), "no Kepler orbit: total mass not positive") << m1 << " " << m2;
    }

    SimLocals radial;
    radial.X2 = kAU;
    radial.VX2 = -1000;  // straight at body 1: bound, but no angle to turn
    radial.dt = 3600;
    EXPECT_TRUE(KeplerFromState(radial, kSunMass, kEarthMass).Bound);
    EXPECT_FALSE(PeriodMeter(radial, kSunMass, kEarthMass).Active());
}

// Crossing times found by looking at every step: the direction from body 1 to
// body 2 passes its start direction when its component across it changes
// sign from negative to non-negative on the near side; linear in between.
struct BruteForce {
    long long turns = 0;
    // Seconds of run time, positive for a negative dt too. The first turn starts at time 0, so
    // last / turns is the mean period.
    long double last = 0, shortest = 0, longest = 0;
};

// Works on its own copy of the state, so the caller can hand over the same start it gave the
// meter. The start must not be radial, or the length divided by below would be 0.
BruteForce SearchEveryStep(SimLocals s, long long steps) {
    // Running backwards reverses the motion. Flipping the velocity makes e2 point the way the body
    // really moves, so the same sign test finds a completed turn in both directions.
    const long double sign = s.dt < 0 ? -1 : 1;
    const long double rx = s.X2 - s.X1, ry = s.Y2 - s.Y1, rz = s.Z2 - s.Z1;
    const long double rn = sqrtl(rx * rx + ry * ry + rz * rz);
    const long double e1[3] = {rx / rn, ry / rn, rz / rn};
    long double v[3] = {sign * (s.VX2 - s.VX1), sign * (s.VY2 - s.VY1), sign * (s.VZ2 - s.VZ1)};
    const long double along = v[0] * e1[0] + v[1] * e1[1] + v[2] * e1[2];
    for (int i = 0; i < 3; ++i) v[i] -= along * e1[i];  // Gram-Schmidt
    const long double vn = sqrtl(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const long double e2[3] = {v[0] / vn, v[1] / vn, v[2] / vn};
    auto across = [&](const SimLocals& q) {
        return (q.X2 - q.X1) * e2[0] + (q.Y2 - q.Y1) * e2[1] + (q.Z2 - q.Z1) * e2[2];
    };
    auto ahead = [&](const SimLocals& q) {
        return (q.X2 - q.X1) * e1[0] + (q.Y2 - q.Y1) * e1[1] + (q.Z2 - q.Z1) * e1[2];
    };
    BruteForce b;
    // Zero up to rounding, because e2 is perpendicular to the start separation.
    long double before = across(s);
    for (long long n = 1; n <= steps; ++n) {
        if (!SimulationStep(s)) break;
        const long double now = across(s);
        // Half a turn on, the component changes from positive to negative, which the first two
        // conditions pass over; the third accepts a crossing only on the start side.
        if (before < 0 && now >= 0 && ahead(s) > 0) {
            // The fraction of the step before the crossing: with before = -1 and now = 3 it is -1
            // / -4 = 0.25, so at n = 10 the crossing lies 9.25 steps from the start.
            const long double t = (static_cast<long double>(n - 1) + before / (before - now)) * fabsl(s.dt);
            const long double period = t - b.last;
            // The first period sets both extremes; compared with the initial 0, no period would
            // ever be the shortest.
            if (b.turns == 0 || period < b.shortest) b.shortest = period;
            if (b.turns == 0 || period > b.longest) b.longest = period;
            b.last = t;
            ++b.turns;
        }
        before = now;
    }
    return b;
}

TEST(PeriodMeter, AgreesWithASearchOfEveryStep) {
    struct Case {
        const char* name;
        long double m1, m2, e;
        long double stepsPerOrbit;
        long double tilt;
        int sign;
        // The half turn at the end keeps the last step well away from a crossing, so rounding
        // cannot change the number of turns.
        double orbits;
    };
    const Case cases[] = {
        {"circular", kSunMass, kEarthMass, 0, 5000, 0, 1, 6.5},
        {"circular, backwards", kSunMass, kEarthMass, 0, 5000, 0, -1, 6.5},
        {"retrograde tilted", kSunMass, kEarthMass, 0.2L, 4000, 2.5L, 1, 5.5},
        {"e 0.6, tilted", 2e30L, 1e30L, 0.6L, 20000, 0.7L, 1, 4.5},
        {"e 0.9", kSunMass, 1e20L, 0.9L, 100000, 0, 1, 3.5},
        {"test particle", 0, 5.972e24L, 0.3L, 3000, 0, 1, 5.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long double a = 1e11L;
        const long double T = KeplerPeriod(c.m1, c.m2, a);
        ProjectValues p = Orbit(c.m1, c.m2, a, c.e, 1, c.tilt);
        SimLocals s = Locals(p);
        // Replaces the project's dt of 1 directly in the state, so the fraction of the period is
        // used unrounded.
        s.dt = c.sign * T / c.stepsPerOrbit;
        const long long steps = static_cast<long long>(c.orbits * double(c.stepsPerOrbit));

        PeriodMeter meter(s, c.m1, c.m2);
        ASSERT_TRUE(meter.Active()) << meter.Why();
        // At least 32 looks per turn, and at periapsis no more than pi/16 apart.
        EXPECT_LE(meter.CheckStride(), static_cast<long long>(c.stepsPerOrbit / 32));
        SimLocals run = s;
        meter.Observe(run, 0);
        for (long long n = 1; n <= steps; ++n) {
            ASSERT_TRUE(SimulationStep(run));
            // The last step is observed even off the stride; otherwise a crossing after the last
            // multiple would go unseen.
            if (n % meter.CheckStride() == 0 || n == steps) meter.Observe(run, n);
        }
        const BruteForce b = SearchEveryStep(s, steps);
        EXPECT_FALSE(meter.Unreliable());
        ASSERT_EQ(meter.Turns(), b.turns);
        // At least three periods, so that shortest and longest are more than one value compared
        // with itself.
        ASSERT_GT(b.turns, 2);
        // Relative to the period: at 5000 steps a turn, 1e-8 is 0.00005 of a step, so the meter
        // has to place a crossing within a step and not merely name the step.
        const long double tol = 1e-8L;
        EXPECT_NEAR(double(meter.MeanPeriod() / (b.last / b.turns)), 1.0, double(tol));
        EXPECT_NEAR(double(meter.ShortestPeriod() / b.shortest), 1.0, double(tol));
        EXPECT_NEAR(double(meter.LongestPeriod() / b.longest), 1.0, double(tol));
    }
}

TEST(PeriodMeter, TooCoarseAStepIsFlagged) {
    // Five steps an orbit: the direction turns more than a quarter turn per step.
    ProjectValues p = Orbit(kSunMass, kEarthMass, kAU, 0, 1);
    SimLocals s = Locals(p);
    s.dt = KeplerPeriod(kSunMass, kEarthMass, kAU) / 5;
    PeriodMeter meter(s, kSunMass, kEarthMass);
    ASSERT_TRUE(meter.Active());
    // A stride cannot go below one step, so looking more often is no remedy here.
    EXPECT_EQ(meter.CheckStride(), 1);
    meter.Observe(s, 0);
    // Twenty steps cover four Kepler periods, and each one is observed.
    for (int n = 1; n <= 20 && SimulationStep(s); ++n) meter.Observe(s, n);
    EXPECT_TRUE(meter.Unreliable());
}

}  // namespace
