// Energy, momentum and the Kepler orbit of a state, and the period meter
// against a brute-force search of every step.
#include "batch/orbit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "batch/batch_run.h"
#include "batch_test_util.h"

namespace {

using namespace batchtest;

SimLocals Locals(const ProjectValues& p) {
    return StartFromProject(p, std::nullopt).Locals;
}

TEST(Invariants, HandWorkedStates) {
    struct Case {
        const char* name;
        SimLocals s;
        long double m1, m2;
        EnergyKind kind;
        long double energy, px, py, pz, lz;
    };
    auto state = [](long double x1, long double y1, long double vx1, long double vy1, long double vz1,
                    long double x2, long double y2, long double vx2, long double vy2, long double vz2) {
        SimLocals s;
        s.X1 = x1; s.Y1 = y1; s.VX1 = vx1; s.VY1 = vy1; s.VZ1 = vz1;
        s.X2 = x2; s.Y2 = y2; s.VX2 = vx2; s.VY2 = vy2; s.VZ2 = vz2;
        return s;
    };
    const long double G = kGravity;
    const Case cases[] = {
        // 1 kg each, 1 m apart, at rest: only the potential, -G.
        {"at rest", state(0, 0, 0, 0, 0, 1, 0, 0, 0, 0), 1, 1, EnergyKind::Total, -G, 0, 0, 0, 0},
        // 2 kg moving (3, 4, 0) and 1 kg moving (0, 0, -2), 2 m apart on y:
        // KE 25 + 2, PE -G*2/2; P = (6, 8, -2); Lz = 2*(1*4 - 0*3) + 1*(0 - 2*0).
        {"moving", state(1, 0, 3, 4, 0, 1, 2, 0, 0, -2), 2, 1, EnergyKind::Total, 27 - G, 6, 8, -2, 8},
        // Body 1 massless: the test particle's energy relative to body 2,
        // |v2 - v1|^2/2 - G m2 / r = (1 + 1)/2 - 10 G / 4; momentum from body 2 alone.
        {"test particle 1", state(4, 0, 1, 1, 0, 0, 0, 0, 0, 0), 0, 10, EnergyKind::TestParticle,
         1 - G * 10 / 4, 0, 0, 0, 0},
        {"test particle 2", state(0, 0, 0, 0, 0, 0, 3, 2, 0, 0), 5, 0, EnergyKind::TestParticle,
         2 - G * 5 / 3, 0, 0, 0, 0},
        {"no mass", state(0, 0, 1, 0, 0, 1, 0, 0, 0, 0), 0, 0, EnergyKind::None,
         std::numeric_limits<long double>::quiet_NaN(), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EnergyKindFor(c.m1, c.m2), c.kind);
        const Invariants inv = MeasureInvariants(c.s, c.m1, c.m2, c.kind);
        if (std::isnan(c.energy)) EXPECT_TRUE(std::isnan(inv.Energy));
        else EXPECT_NEAR(double(inv.Energy), double(c.energy), 1e-12 * std::fabs(double(c.energy)));
        EXPECT_EQ(double(inv.Px), double(c.px));
        EXPECT_EQ(double(inv.Py), double(c.py));
        EXPECT_EQ(double(inv.Pz), double(c.pz));
        EXPECT_EQ(double(inv.Lz), double(c.lz));
    }
}

TEST(Invariants, RelativeErrorIsNotMeaningfulFromZeroOrNonFinite) {
    EXPECT_EQ(double(RelativeEnergyError(-3, -2)), -0.5);
    EXPECT_EQ(double(RelativeEnergyError(-1, -2)), 0.5);
    EXPECT_EQ(double(RelativeEnergyError(3, 2)), 0.5);
    EXPECT_TRUE(std::isnan(RelativeEnergyError(1, 0)));
    EXPECT_TRUE(std::isnan(RelativeEnergyError(1, std::numeric_limits<long double>::infinity())));
    EXPECT_TRUE(std::isnan(RelativeEnergyError(std::numeric_limits<long double>::quiet_NaN(), 1)));
}

TEST(Kepler, OrbitOfTheStartState) {
    struct Case {
        const char* name;
        long double m1, m2, a, e;
    };
    const Case cases[] = {
        {"circular Sun-Earth", kSunMass, kEarthMass, kAU, 0},
        {"eccentric binary", 2e30L, 1e30L, 3e11L, 0.6L},
        {"comet", kSunMass, 1e14L, 2.7e12L, 0.9L},
        {"test particle", 5.972e24L, 0, 7e6L, 0.1L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Straight from the construction, without the file's rounding.
        ProjectValues p = Orbit(c.m1, c.m2, c.a, c.e, 60);
        SimLocals s;
        s.X1 = p.Body[1].X; s.VY1 = p.Body[1].VY;
        s.X2 = p.Body[2].X; s.VY2 = p.Body[2].VY;
        const KeplerOrbit k = KeplerFromState(s, c.m1, c.m2);
        ASSERT_TRUE(k.Bound);
        EXPECT_NEAR(double(k.SemiMajorAxis / c.a), 1.0, 1e-15);
        EXPECT_NEAR(double(k.Eccentricity), double(c.e), 1e-15);
        EXPECT_NEAR(double(k.Period / KeplerPeriod(c.m1, c.m2, c.a)), 1.0, 1e-15);
    }
}

TEST(Kepler, UnboundAndMasslessStatesHaveNoPeriod) {
    SimLocals s;
    s.X2 = kAU;
    s.VY2 = 1.5L * sqrtl(2 * kGravity * kSunMass / kAU);  // above escape speed
    EXPECT_FALSE(KeplerFromState(s, kSunMass, 0).Bound);
    const PeriodMeter hyperbolic(s, kSunMass, 0);
    EXPECT_FALSE(hyperbolic.Active());
    EXPECT_EQ(hyperbolic.Why(), "the orbit is not bound");

    EXPECT_FALSE(PeriodMeter(s, 0, 0).Active());
    EXPECT_EQ(PeriodMeter(s, 0, 0).Why(), "both masses are 0");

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
    long double last = 0, shortest = 0, longest = 0;
};

BruteForce SearchEveryStep(SimLocals s, long long steps) {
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
    long double before = across(s);
    for (long long n = 1; n <= steps; ++n) {
        if (!SimulationStep(s)) break;
        const long double now = across(s);
        if (before < 0 && now >= 0 && ahead(s) > 0) {
            const long double t = (static_cast<long double>(n - 1) + before / (before - now)) * fabsl(s.dt);
            const long double period = t - b.last;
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
            if (n % meter.CheckStride() == 0 || n == steps) meter.Observe(run, n);
        }
        const BruteForce b = SearchEveryStep(s, steps);
        EXPECT_FALSE(meter.Unreliable());
        ASSERT_EQ(meter.Turns(), b.turns);
        ASSERT_GT(b.turns, 2);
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
    EXPECT_EQ(meter.CheckStride(), 1);
    meter.Observe(s, 0);
    for (int n = 1; n <= 20 && SimulationStep(s); ++n) meter.Observe(s, n);
    EXPECT_TRUE(meter.Unreliable());
}

}  // namespace
