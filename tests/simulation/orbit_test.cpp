// Energy, momentum and the Kepler elements of a state, against hand-worked
// states and orbits built from known elements.
#include "simulation/orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kSunMass = 1.989e30L;
constexpr long double kEarthMass = 5.972e24L;
constexpr long double kAU = 1.496e11L;
// In the case tables this value means "the result must be NaN". NaN never equals itself, so the
// tests branch on isnan before they compare.
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// The tilts given to the state builders are in radians, but KeplerFromState reports the
// inclination in degrees, so expected values pass through here.
long double Degrees(long double radians) { return radians * 180 / kPi; }

// Two bodies about their barycentre at rest at the origin, body 2 at
// separation r on +x moving with relative speed v along (0, cos tilt, sin
// tilt): tilt is the inclination to the x-y plane (pi - tilt runs backwards).
SimLocals Pair(long double m1, long double m2, long double r, long double v, long double tilt) {
    // Each body's share of the separation and speed is the other body's mass fraction, which keeps
    // m1 * X1 + m2 * X2 and the total momentum at zero. Masses 2 and 1 at r = 3 give f1 = 1/3 and
    // f2 = 2/3, so the bodies sit at -1 and +2. A massless body 2 leaves body 1 at rest at the
    // origin. The masses must not both be 0, or the fractions are 0/0.
    const long double f1 = m2 / (m1 + m2), f2 = m1 / (m1 + m2);
    // The fields not set below keep their defaults. The expected elements hold only if the
    // remaining positions and velocities start at zero.
    SimLocals s;
    s.X1 = -f1 * r;
    s.X2 = f2 * r;
    s.VY1 = -f1 * v * cosl(tilt);
    s.VZ1 = -f1 * v * sinl(tilt);
    s.VY2 = f2 * v * cosl(tilt);
    s.VZ2 = f2 * v * sinl(tilt);
    return s;
}

// The relative orbit is governed by the sum of the masses; with one mass 0 this is the usual G
// times the central mass.
long double Mu(long double m1, long double m2) { return kGravity * (m1 + m2); }

// Started at apoapsis of an ellipse (a, e): vis-viva gives the speed.
SimLocals Ellipse(long double m1, long double m2, long double a, long double e, long double tilt) {
    // At apoapsis the velocity is at right angles to the separation, which is the geometry Pair
    // builds. For e = 0.6, r = 1.6 a and 2/r - 1/a = 0.25/a, so the speed is half that of a circle
    // of radius a. At e = 1 the speed would be 0 and the motion a plain fall.
    const long double r = a * (1 + e);
    return Pair(m1, m2, r, sqrtl(Mu(m1, m2) * (2 / r - 1 / a)), tilt);
}

// Started at periapsis q of a hyperbola with excess speed vinf.
SimLocals Hyperbola(long double m1, long double m2, long double q, long double vinf, long double tilt) {
    // Energy conservation gives v^2 = vinf^2 + 2 mu / q. As at an apoapsis, the velocity at
    // periapsis is at right angles to the separation, so Pair fits here too.
    return Pair(m1, m2, q, sqrtl(vinf * vinf + 2 * Mu(m1, m2) / q), tilt);
}

// Compares by ratio, so that one tolerance serves metres, seconds and pure numbers alike. Wanted
// values with no usable ratio (NaN, infinity, zero) are handled first.
void ExpectClose(const char* what, long double got, long double want, long double relative) {
    SCOPED_TRACE(what);
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << double(got);
    } else if (std::isinf(want) || want == 0) {
        // inf/inf is NaN and a division by 0 is no better, so these values must match exactly once
        // rounded to double.
        EXPECT_EQ(double(got), double(want));
    } else {
        // The quotient is formed in long double and only then narrowed, so a tolerance of 1e-15 is
        // not used up by rounding the two operands to double first.
        EXPECT_NEAR(double(got / want), 1.0, double(relative)) << double(got) << " against " << double(want);
    }
}

TEST(Invariants, HandWorkedStates) {
    struct Case {
        const char* name;
        SimLocals s;
        long double m1, m2;
        EnergyKind kind;
        // Momentum and angular momentum are sums over both bodies in the frame of the state, with
        // L taken about the origin, not the barycentre. They do not have to vanish for a pair that
        // moves as a whole.
        long double energy, px, py, pz, lx, ly, lz;
    };
    // Takes no z positions: these cases all lie in the plane z = 0, while vz may differ from 0 and
    // tilt L out of the z axis.
    auto state = [](long double x1, long double y1, long double vx1, long double vy1, long double vz1, long double x2,
                    long double y2, long double vx2, long double vy2, long double vz2) {
        SimLocals s;
        s.X1 = x1;
        s.Y1 = y1;
        s.VX1 = vx1;
        s.VY1 = vy1;
        s.VZ1 = vz1;
        s.X2 = x2;
        s.Y2 = y2;
        s.VX2 = vx2;
        s.VY2 = vy2;
        s.VZ2 = vz2;
        return s;
    };
    const long double G = kGravity;
    const Case cases[] = {
        // 1 kg each, 1 m apart, at rest: only the potential, -G.
        {"at rest", state(0, 0, 0, 0, 0, 1, 0, 0, 0, 0), 1, 1, EnergyKind::Total, -G, 0, 0, 0, 0, 0, 0},
        // 2 kg at (1, 0, 0) moving (3, 4, 0) and 1 kg at (1, 2, 0) moving (0, 0, -2):
        // KE 25 + 2, PE -G*2/2; P = (6, 8, -2);
        // L = 2 (1, 0, 0) x (3, 4, 0) + 1 (1, 2, 0) x (0, 0, -2) = (0, 0, 8) + (-4, 2, 0).
        {"moving", state(1, 0, 3, 4, 0, 1, 2, 0, 0, -2), 2, 1, EnergyKind::Total, 27 - G, 6, 8, -2, -4, 2, 8},
        // Body 1 massless: the test particle's energy relative to body 2,
        // |v2 - v1|^2/2 - G m2 / r = (1 + 1)/2 - 10 G / 4; momentum from body 2 alone.
        {"test particle 1", state(4, 0, 1, 1, 0, 0, 0, 0, 0, 0), 0, 10, EnergyKind::TestParticle, 1 - G * 10 / 4, 0, 0,
         0, 0, 0, 0},
        {"test particle 2", state(0, 0, 0, 0, 0, 0, 3, 2, 0, 0), 5, 0, EnergyKind::TestParticle, 2 - G * 5 / 3, 0, 0, 0,
         0, 0, 0},
        {"no mass", state(0, 0, 1, 0, 0, 1, 0, 0, 0, 0), 0, 0, EnergyKind::None, kNaN, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EnergyKindFor(c.m1, c.m2), c.kind);
        // The kind is passed in from the table, so a wrong choice by EnergyKindFor shows up in the
        // check above and not as a puzzling energy here.
        const Invariants inv = MeasureInvariants(c.s, c.m1, c.m2, c.kind);
        if (std::isnan(c.energy))
            EXPECT_TRUE(std::isnan(inv.Energy));
        else
            EXPECT_NEAR(double(inv.Energy), double(c.energy), 1e-12 * std::fabs(double(c.energy)));
        // Exact equality works because masses, positions and velocities are small whole numbers,
        // whose products and sums carry no rounding. The energy contains G and needs a tolerance.
        EXPECT_EQ(double(inv.Px), double(c.px));
        EXPECT_EQ(double(inv.Py), double(c.py));
        EXPECT_EQ(double(inv.Pz), double(c.pz));
        EXPECT_EQ(double(inv.Lx), double(c.lx));
        EXPECT_EQ(double(inv.Ly), double(c.ly));
        EXPECT_EQ(double(inv.Lz), double(c.lz));

        // MeasureOrbit picks the kind by itself and reports magnitudes instead of components: the
        // moving case must give sqrt(36 + 64 + 4) and sqrt(16 + 4 + 64).
        const OrbitFigures f = MeasureOrbit(c.s, c.m1, c.m2);
        EXPECT_EQ(f.Kind, c.kind);
        EXPECT_EQ(double(f.Momentum), std::sqrt(double(c.px * c.px + c.py * c.py + c.pz * c.pz)));
        EXPECT_EQ(double(f.AngularMomentum), std::sqrt(double(c.lx * c.lx + c.ly * c.ly + c.lz * c.lz)));
    }
}

TEST(Invariants, RelativeErrorIsNotMeaningfulFromZeroOrNonFinite) {
    // The difference is divided by the magnitude of the second argument, so the sign still tells a
    // rise from a fall when energies are negative: (-3 + 2) / 2 = -0.5, but (-1 + 2) / 2 = 0.5.
    EXPECT_EQ(double(RelativeEnergyError(-3, -2)), -0.5);
    EXPECT_EQ(double(RelativeEnergyError(-1, -2)), 0.5);
    EXPECT_EQ(double(RelativeEnergyError(3, 2)), 0.5);
    EXPECT_TRUE(std::isnan(RelativeEnergyError(1, 0)));
    EXPECT_TRUE(std::isnan(RelativeEnergyError(1, kInf)));
    EXPECT_TRUE(std::isnan(RelativeEnergyError(kNaN, 1)));
}

TEST(Kepler, ElementsOfKnownOrbits) {
    struct Case {
        const char* name;
        SimLocals s;
        long double m1, m2;
        bool bound;
        // Conventions the rows rely on: a bound orbit has excess speed 0; an unbound one has
        // period 0, an infinite apoapsis and a negative a. Motion along a straight line has no
        // plane, so its inclination is NaN.
        long double a, e, inclination, periapsis, apoapsis, period, excess;
        long double tolerance;
    };
    const long double muSE = Mu(kSunMass, kEarthMass);
    const long double periodSE = 2 * kPi * sqrtl(kAU * kAU * kAU / muSE);
    const long double muBin = Mu(2e30L, 1e30L);
    const long double periodBin = 2 * kPi * sqrtl(3e11L * 3e11L * 3e11L / muBin);
    const long double muEarth = Mu(kEarthMass, 0);
    const long double periodSat = 2 * kPi * sqrtl(7e6L * 7e6L * 7e6L / muEarth);
    // Falling from rest at r: the degenerate ellipse of a = r/2, e = 1.
    const long double fallPeriod = 2 * kPi * sqrtl((kAU / 2) * (kAU / 2) * (kAU / 2) / muSE);
    const long double vinf = 3e4L, q = 0.5L * kAU;
    // Straight out at more than escape speed: no plane, a = -mu / vinf^2.
    SimLocals escape = Pair(kSunMass, kEarthMass, kAU, 0, 0);
    // Only body 2 gets a velocity, so the barycentre drifts. That does not matter, since the
    // elements come from the relative motion, which points straight out along +x.
    escape.VX2 = sqrtl(vinf * vinf + 2 * muSE / kAU);
    const Case cases[] = {
        {"circle, in the x-y plane", Pair(kSunMass, kEarthMass, kAU, sqrtl(muSE / kAU), 0), kSunMass, kEarthMass, true,
         kAU, 0, 0, kAU, kAU, periodSE, 0, 1e-15L},
        {"circle, the examples' 30 degree tilt", Pair(kSunMass, kEarthMass, kAU, sqrtl(muSE / kAU), kPi / 6), kSunMass,
         kEarthMass, true, kAU, 0, 30, kAU, kAU, periodSE, 0, 1e-15L},
        {"ellipse e 0.6", Ellipse(2e30L, 1e30L, 3e11L, 0.6L, 0.7L), 2e30L, 1e30L, true, 3e11L, 0.6L, Degrees(0.7L),
         3e11L * 0.4L, 3e11L * 1.6L, periodBin, 0, 1e-15L},
        {"retrograde ellipse", Ellipse(2e30L, 1e30L, 3e11L, 0.6L, kPi - 0.7L), 2e30L, 1e30L, true, 3e11L, 0.6L,
         180 - Degrees(0.7L), 3e11L * 0.4L, 3e11L * 1.6L, periodBin, 0, 1e-15L},
        {"polar orbit", Ellipse(2e30L, 1e30L, 3e11L, 0.2L, kPi / 2), 2e30L, 1e30L, true, 3e11L, 0.2L, 90, 3e11L * 0.8L,
         3e11L * 1.2L, periodBin, 0, 1e-15L},
        {"comet e 0.9", Ellipse(kSunMass, 2.2e14L, 2.7e12L, 0.9L, 0), kSunMass, 2.2e14L, true, 2.7e12L, 0.9L, 0,
         2.7e12L * 0.1L, 2.7e12L * 1.9L, 2 * kPi * sqrtl(2.7e12L * 2.7e12L * 2.7e12L / Mu(kSunMass, 2.2e14L)), 0,
         1e-15L},
        {"test particle, body 2 massless", Ellipse(kEarthMass, 0, 7e6L, 0.1L, 0), kEarthMass, 0, true, 7e6L, 0.1L, 0,
         7e6L * 0.9L, 7e6L * 1.1L, periodSat, 0, 1e-15L},
        {"radial fall from rest", Pair(kSunMass, kEarthMass, kAU, 0, 0), kSunMass, kEarthMass, true, kAU / 2, 1, kNaN,
         0, kAU, fallPeriod, 0, 1e-15L},
        {"hyperbola", Hyperbola(kSunMass, kEarthMass, q, vinf, 0.3L), kSunMass, kEarthMass, false,
         -muSE / (vinf * vinf), 1 + q * vinf * vinf / muSE, Degrees(0.3L), q, kInf, 0, vinf, 1e-15L},
        {"radial escape", escape, kSunMass, kEarthMass, false, -muSE / (vinf * vinf), 1, kNaN, 0, kInf, 0, vinf,
         1e-14L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeplerOrbit k = KeplerFromState(c.s, c.m1, c.m2);
        ASSERT_TRUE(k.Defined);
        EXPECT_EQ(k.Bound, c.bound);
        EXPECT_EQ(double(k.Mu), double(Mu(c.m1, c.m2)));
        ExpectClose("a", k.SemiMajorAxis, c.a, c.tolerance);
        // Rounding leaves a circle with a tiny eccentricity instead of an exact 0, so this case
        // gets an absolute bound.
        if (c.e == 0)
            EXPECT_LT(double(k.Eccentricity), 1e-15);
        else
            ExpectClose("e", k.Eccentricity, c.e, c.tolerance);
        // An exact 0 can be asked for here: with tilt 0 every z component is exactly 0, and L lies
        // precisely on the z axis.
        if (c.inclination == 0)
            EXPECT_EQ(double(k.Inclination), 0.0);
        else
            ExpectClose("i", k.Inclination, c.inclination, c.tolerance);
        // On a radial orbit the periapsis is what remains when e = 1 cancels a, so it is bounded
        // in metres: 1e-9 against an a of about 1e11.
        if (c.periapsis == 0)
            EXPECT_LT(double(k.Periapsis), 1e-9);
        else
            ExpectClose("periapsis", k.Periapsis, c.periapsis, 1e-14L);
        ExpectClose("apoapsis", k.Apoapsis, c.apoapsis, c.tolerance);
        ExpectClose("period", k.Period, c.period, c.tolerance);
        ExpectClose("excess speed", k.ExcessSpeed, c.excess, 1e-14L);
        // The energy of the relative orbit: -mu / 2a on every conic.
        ExpectClose("energy", k.Energy, -k.Mu / (2 * c.a), 1e-14L);
    }
}

TEST(Kepler, ThirdLaw) {
    // T^2 / a^3 = 4 pi^2 / mu for every bound orbit, whatever its eccentricity.
    struct Case {
        long double m1, m2, a, e;
    };
    const Case cases[] = {
        {kSunMass, kEarthMass, kAU, 0.0167L}, {kSunMass, kEarthMass, 5.2L * kAU, 0.5L},
        {kSunMass, 2.2e14L, 6e12L, 0.9L},     {kEarthMass, 7.342e22L, 3.844e8L, 0.0549L},
        {1.989e30L, 1.989e30L, 1e10L, 0.99L}, {kEarthMass, 0, 4.2e7L, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a " << double(c.a) << " e " << double(c.e));
        const KeplerOrbit k = KeplerFromState(Ellipse(c.m1, c.m2, c.a, c.e, 0.4L), c.m1, c.m2);
        // Must hold before the period is used, since an unbound orbit reports a period of 0.
        ASSERT_TRUE(k.Bound);
        // Dividing out mu and a^3 makes the wanted value 1 for each row, so one tolerance covers
        // axes from 4.2e7 m to 6e12 m.
        const long double ratio = k.Period * k.Period * Mu(c.m1, c.m2) / (4 * kPi * kPi * c.a * c.a * c.a);
        EXPECT_NEAR(double(ratio), 1.0, 1e-14);
    }
}

TEST(Kepler, NoOrbitWithoutMassOrSeparation) {
    SimLocals apart;
    apart.X2 = kAU;
    apart.VY2 = 1000;
    EXPECT_FALSE(KeplerFromState(apart, 0, 0).Defined);
    // Bound must be false as well when there is no orbit, so code that looks at Bound alone does
    // not take undefined elements for an ellipse.
    EXPECT_FALSE(KeplerFromState(apart, 0, 0).Bound);
    // Both positions keep their equal defaults, so the separation is 0 although the masses and the
    // relative speed are fine.
    SimLocals together;
    together.VY2 = 1000;
    EXPECT_FALSE(KeplerFromState(together, kSunMass, kEarthMass).Defined);
    SimLocals far = apart;
    far.X2 = kInf;
    EXPECT_FALSE(KeplerFromState(far, kSunMass, kEarthMass).Defined);
}

TEST(Kepler, BoundOrNotFollowsTheRelativeOrbitNotTheFrame) {
    // A bound pair sailing past at 100 km/s: the total energy in the view's
    // frame is positive, but the orbit is the same ellipse as at rest.
    const SimLocals still = Ellipse(kSunMass, kEarthMass, kAU, 0.3L, 0.5L);
    SimLocals sailing = still;
    // Both VX are 0 beforehand, so their difference stays exactly 0 after the shift. That is why
    // the elements below can be compared for equality.
    for (long double* v : {&sailing.VX1, &sailing.VX2}) *v += 1e5L;
    const OrbitFigures f = MeasureOrbit(sailing, kSunMass, kEarthMass);
    // Makes sure the case tests something: the drift adds about 1e40 J, far more than the binding
    // energy of the pair, so a bound test based on the total energy would fail here.
    EXPECT_GT(double(f.Sums.Energy), 0.0);
    EXPECT_TRUE(f.Orbit.Bound);
    const KeplerOrbit k = KeplerFromState(still, kSunMass, kEarthMass);
    EXPECT_EQ(double(f.Orbit.SemiMajorAxis), double(k.SemiMajorAxis));
    EXPECT_EQ(double(f.Orbit.Eccentricity), double(k.Eccentricity));
    EXPECT_EQ(double(f.Orbit.Period), double(k.Period));
}

TEST(OrbitFigures, SeparationSpeedAndTestParticleEnergy) {
    SimLocals s;
    s.X1 = 1;
    s.Y1 = 2;
    s.Z1 = 3;
    s.X2 = 4;
    s.Y2 = 6;
    s.Z2 = 15;  // (3, 4, 12): 13 m
    s.VX1 = 1;
    s.VX2 = 1;
    s.VY2 = 2;
    s.VZ2 = 2;  // (0, 2, 2) relative; body 1 moving changes nothing
    for (long double m2 : {0.0L, 1e10L}) {
        SCOPED_TRACE(double(m2));
        const OrbitFigures f = MeasureOrbit(s, 5e12L, m2);
        EXPECT_EQ(double(f.Separation), 13.0);
        EXPECT_EQ(double(f.RelativeSpeed), std::sqrt(8.0));
        ASSERT_TRUE(f.Orbit.Defined);
        // Relative speed squared is 8, hence the 4 for v^2 / 2. Both masses enter the potential,
        // even though the separation and speed do not depend on them.
        ExpectClose("orbit energy", f.Orbit.Energy, 4 - kGravity * (5e12L + m2) / 13, 1e-15L);
    }
    // With a mass 0 the shown energy is the specific energy of the orbit.
    const OrbitFigures t = MeasureOrbit(s, 5e12L, 0);
    EXPECT_EQ(t.Kind, EnergyKind::TestParticle);
    ExpectClose("specific energy", t.Sums.Energy, t.Orbit.Energy, 1e-15L);
}

TEST(TimeStepSuspect, DriftOrSeparationPastTheLimits) {
    const OrbitFigures start = MeasureOrbit(Pair(kSunMass, kEarthMass, kAU, 3e4L, 0.5L), kSunMass, kEarthMass);
    // Because this is negative, the rows below scale the drift by its magnitude; otherwise "up"
    // and "down" would trade places.
    const long double e0 = start.Sums.Energy;  // negative
    const long double r0 = start.Separation;
    struct Case {
        const char* name;
        long double energy, separation;
        bool suspect;
    };
    // The rows sit just either side of the two limits, a relative energy drift of 1e-3 and 1000
    // times the starting separation. The NaN rows matter because a plain "greater than" is false
    // for NaN and would let a broken state pass.
    const Case cases[] = {
        {"as at the start", e0, r0, false},
        {"drift just under 1e-3 up", e0 + 0.999e-3L * fabsl(e0), r0, false},
        {"drift past 1e-3 up", e0 + 1.001e-3L * fabsl(e0), r0, true},
        {"drift past 1e-3 down", e0 - 1.001e-3L * fabsl(e0), r0, true},
        {"energy no longer finite", kInf, r0, true},
        {"energy not a number", kNaN, r0, true},
        {"999 times apart", e0, 999 * r0, false},
        {"1001 times apart", e0, 1001 * r0, true},
        {"separation no longer finite", e0, kInf, true},
        {"separation not a number", e0, kNaN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies the start and replaces two fields, so the verdict can come from nothing but the
        // energy and the separation.
        OrbitFigures now = start;
        now.Sums.Energy = c.energy;
        now.Separation = c.separation;
        EXPECT_EQ(TimeStepSuspect(start, now), c.suspect);
    }
}

TEST(TimeStepSuspect, RealStates) {
    // A pair that drifts away from the origin as a whole is not suspect.
    const SimLocals s0 = Pair(kSunMass, kEarthMass, kAU, sqrtl(Mu(kSunMass, kEarthMass) / kAU), 0.5L);
    SimLocals moved = s0;
    // The shift of about 1.5e17 m costs some low digits of the separation, far too few to reach
    // either limit.
    for (long double* x : {&moved.X1, &moved.X2}) *x += 1e6L * kAU;
    const OrbitFigures start = MeasureOrbit(s0, kSunMass, kEarthMass);
    EXPECT_FALSE(TimeStepSuspect(start, MeasureOrbit(moved, kSunMass, kEarthMass)));

    // A huge step flings the Earth out: the energy leaves its start at once.
    SimLocals flung = s0;
    const ForceCoefficients k = ComputeForceCoefficients(kSunMass, kEarthMass);
    // SimulationStep works from the coefficients and dt stored in the state, so they have to be
    // filled in before the call.
    flung.K1 = k.K1;
    flung.K2 = k.K2;
    flung.dt = 1e7L;
    // The step itself succeeds with finite numbers; the trouble can be seen only by comparing the
    // new figures with those of the start.
    ASSERT_TRUE(SimulationStep(flung));
    EXPECT_TRUE(TimeStepSuspect(start, MeasureOrbit(flung, kSunMass, kEarthMass)));

    // Energy 0 at the start (no drift to speak of) leaves the separation test.
    SimLocals still;
    still.X2 = 1;
    // Two massless bodies have the kind None, for which MeasureInvariants gives no finite energy,
    // so the separation alone decides: 10 times the start passes and 1001 times does not.
    const OrbitFigures none = MeasureOrbit(still, 0, 0);
    SimLocals apart = still;
    apart.X2 = 10;
    EXPECT_FALSE(TimeStepSuspect(none, MeasureOrbit(apart, 0, 0)));
    apart.X2 = 1001;
    EXPECT_TRUE(TimeStepSuspect(none, MeasureOrbit(apart, 0, 0)));
}

}  // namespace
