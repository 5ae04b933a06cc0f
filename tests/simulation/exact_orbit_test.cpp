// The exact two-body motion against closed forms of every kind of conic,
// its conservation laws, time reversal, an independent numerical reference
// and the program's own step.
#include "simulation/exact_orbit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "simulation/kernel.h"
#include "simulation/orbit.h"
#include "tests/simulation/orbit_cases.h"

namespace {

using namespace orbitcases;
using simvec::Cross;
using simvec::Dot;
using simvec::Norm;

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

long double Distance(Vec a, Vec b) { return Norm(a - b); }

std::string Show(Vec v) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "(%.19Lg, %.19Lg, %.19Lg)", v.x, v.y, v.z);
    return buf;
}

// ---- The universal functions --------------------------------------------

TEST(UniversalFunctions, MatchTheirClosedFormsOnBothSidesOfTheSeries) {
    // U1..U3 from sin/cos (sinh/cosh) written out here, at z on both sides
    // of where the code turns from its series to the closed forms, and at
    // z = 0 (the parabola: chi, chi^2/2, chi^3/6).
    struct Case {
        long double chi, alpha;
    };
    const Case cases[] = {{3, 0.5L / 9},  {3, 0.999999L / 9}, {3, 1.000001L / 9},  {3, 4.0L / 9},
                          {2, 9.0L},      {3, -0.5L / 9},     {3, -0.999999L / 9}, {3, -1.000001L / 9},
                          {3, -4.0L / 9}, {5, -3.0L},         {-2, 0.7L},          {-2, -0.7L},
                          {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chi " << double(c.chi) << " alpha " << double(c.alpha));
        const long double sa = sqrtl(fabsl(c.alpha));
        const UniversalFunctions u = UniversalAt(c.chi, c.alpha, sa);
        long double u0, u1, u2, u3;
        if (c.alpha > 0) {
            const long double y = c.chi * sa;
            u0 = cosl(y), u1 = sinl(y) / sa, u2 = (1 - cosl(y)) / c.alpha, u3 = (y - sinl(y)) / (c.alpha * sa);
        } else if (c.alpha < 0) {
            const long double y = c.chi * sa;
            u0 = coshl(y), u1 = sinhl(y) / sa, u2 = (coshl(y) - 1) / -c.alpha, u3 = (sinhl(y) - y) / (-c.alpha * sa);
        } else {
            u0 = 1, u1 = c.chi, u2 = c.chi * c.chi / 2, u3 = c.chi * c.chi * c.chi / 6;
        }
        // The written-out forms lose a digit or two to cancellation at these z.
        EXPECT_NEAR(double(u.U0), double(u0), 1e-16);
        EXPECT_NEAR(double(u.U1 / u1), 1.0, 1e-16);
        EXPECT_NEAR(double(u.U2 / u2), 1.0, 1e-15);
        EXPECT_NEAR(double(u.U3 / u3), 1.0, 1e-15);
        // U0 + alpha U2 = 1 and U1 + alpha U3 = chi, to the rounding of the terms.
        EXPECT_NEAR(double(u.U0 + c.alpha * u.U2), 1.0, 4e-19 * (1 + fabsl(u.U0)));
        EXPECT_NEAR(double((u.U1 + c.alpha * u.U3) / c.chi), 1.0, 4e-19 * (1 + fabsl(u.U1 / c.chi)));
    }
}

// ---- Closed-form positions ----------------------------------------------

struct Expected {
    Vec r, v;  // body 2 relative to body 1
};

// An ellipse in the x-y plane with periapsis q on +x, at eccentric anomaly E.
struct EllipseCase {
    long double mu, a, e;
    SimLocals Start(long double m1, long double m2) const {
        const long double q = a * (1 - e);
        return PairState(m1, m2, {q, 0, 0}, {0, sqrtl(mu / a * (1 + e) / (1 - e)), 0});
    }
    long double Time(long double E) const { return (E - e * sinl(E)) / sqrtl(mu / (a * a * a)); }
    Expected At(long double E) const {
        const long double n = sqrtl(mu / (a * a * a)), b = a * sqrtl(1 - e * e), d = 1 - e * cosl(E);
        return {{a * (cosl(E) - e), b * sinl(E), 0}, {-a * n * sinl(E) / d, b * n * cosl(E) / d, 0}};
    }
};

// A hyperbola with periapsis q on +x, at hyperbolic anomaly F.
struct HyperbolaCase {
    long double mu, q, e;
    long double A() const { return q / (e - 1); }  // |a|
    SimLocals Start(long double m1, long double m2) const {
        return PairState(m1, m2, {q, 0, 0}, {0, sqrtl(mu * (e + 1) / q), 0});
    }
    long double Time(long double F) const { return (e * sinhl(F) - F) / sqrtl(mu / (A() * A() * A())); }
    Expected At(long double F) const {
        const long double a = A(), n = sqrtl(mu / (a * a * a)), b = a * sqrtl(e * e - 1), d = e * coshl(F) - 1;
        return {{a * (e - coshl(F)), b * sinhl(F), 0}, {-a * n * sinhl(F) / d, b * n * coshl(F) / d, 0}};
    }
};

// A parabola with periapsis q on +x, at D = tan(nu/2) (Barker's equation).
struct ParabolaCase {
    long double mu, q;
    SimLocals Start(long double m1, long double m2) const {
        return PairState(m1, m2, {q, 0, 0}, {0, sqrtl(2 * mu / q), 0});
    }
    long double Time(long double D) const { return sqrtl(2 * q * q * q / mu) * (D + D * D * D / 3); }
    Expected At(long double D) const {
        const long double k = sqrtl(mu / (2 * q)) / (1 + D * D);  // mu / h over (1 + D^2)
        return {{q * (1 - D * D), 2 * q * D, 0}, {-2 * D * k, 2 * k, 0}};
    }
};

// Falling from rest at R: r = R/2 (1 + cos eta), t = sqrt(R^3 / 8 mu) (eta + sin eta).
struct FallCase {
    long double mu, R;
    SimLocals Start(long double m1, long double m2) const { return PairState(m1, m2, {R, 0, 0}, {0, 0, 0}); }
    long double Time(long double eta) const { return sqrtl(R * R * R / (8 * mu)) * (eta + sinl(eta)); }
    long double CollisionTime() const { return Time(kPi); }
    Expected At(long double eta) const {
        const long double r = R / 2 * (1 + cosl(eta));
        return {{r, 0, 0}, {-sqrtl(2 * mu * (1 / r - 1 / R)), 0, 0}};
    }
};

// Straight out at more than escape speed from the collision it came from:
// r = |a| (cosh F - 1), t since the collision = sqrt(|a|^3/mu) (sinh F - F).
struct EscapeCase {
    long double mu, a;  // |a|
    long double Distance(long double F) const { return a * (coshl(F) - 1); }
    long double Since(long double F) const { return sqrtl(a * a * a / mu) * (sinhl(F) - F); }
    long double Speed(long double F) const { return sqrtl(mu / a) * sinhl(F) / (coshl(F) - 1); }
    SimLocals Start(long double m1, long double m2, long double F) const {
        return PairState(m1, m2, {Distance(F), 0, 0}, {Speed(F), 0, 0});
    }
    Expected At(long double F) const { return {{Distance(F), 0, 0}, {Speed(F), 0, 0}}; }
};

TEST(ExactOrbit, ClosedFormPositionsOfEveryKindOfOrbit) {
    struct Case {
        std::string name;
        long double m1, m2;
        SimLocals start;
        long double t;
        Expected want;
        long double tolerance;  // relative to |r| and |v|
        Tilt tilt{};            // the same orbit in a tilted plane
        Vec centre{}, drift{};  // and its centre of mass moving
    };
    const long double mSE = Mu(kSunMass, kEarthMass);
    const long double vc = sqrtl(mSE / kAU), P = 2 * kPi * sqrtl(kAU * kAU * kAU / mSE);
    const SimLocals circle = PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, vc, 0});
    const EllipseCase e6{mSE, kAU, 0.6L}, e999{mSE, kAU, 0.999999L};
    const HyperbolaCase h15{mSE, 0.3L * kAU, 1.5L}, h3{mSE, kAU, 3}, hVery{mSE, 1e9L, 1e4L};
    const ParabolaCase par{mSE, 0.5L * kAU};
    const FallCase fall{mSE, kAU};
    const EscapeCase esc{mSE, 2 * kAU};
    const Tilt tilted{0.5L, 1.1L}, retro{kPi - 0.3L, -0.4L};
    std::vector<Case> cases = {
        {"circle, a quarter period", kSunMass, kEarthMass, circle, P / 4, {{0, kAU, 0}, {-vc, 0, 0}}, 1e-16L},
        {"circle, half a period", kSunMass, kEarthMass, circle, P / 2, {{-kAU, 0, 0}, {0, -vc, 0}}, 1e-16L},
        {"circle, a quarter period back", kSunMass, kEarthMass, circle, -P / 4, {{0, -kAU, 0}, {vc, 0, 0}}, 1e-16L},
        {"circle, 1000 periods and a quarter",
         kSunMass,
         kEarthMass,
         circle,
         1000.25L * P,
         {{0, kAU, 0}, {-vc, 0, 0}},
         1e-15L},
        {"circle, a million periods and a quarter",
         kSunMass,
         kEarthMass,
         circle,
         1000000.25L * P,
         {{0, kAU, 0}, {-vc, 0, 0}},
         1e-12L},
        {"circle tilted, its centre sailing",
         kSunMass,
         kEarthMass,
         circle,
         P / 4,
         {{0, kAU, 0}, {-vc, 0, 0}},
         1e-16L,
         tilted,
         {3e12L, -1e11L, 7e10L},
         {4e4L, 1e3L, -2e4L}},
        {"ellipse e 0.6 at E = 1", kSunMass, kEarthMass, e6.Start(kSunMass, kEarthMass), e6.Time(1), e6.At(1), 1e-16L},
        {"ellipse e 0.6 at apoapsis", kSunMass, kEarthMass, e6.Start(kSunMass, kEarthMass), e6.Time(kPi), e6.At(kPi),
         1e-16L},
        {"ellipse e 0.6 at E = -2 (before the start)", kSunMass, kEarthMass, e6.Start(kSunMass, kEarthMass),
         e6.Time(-2), e6.At(-2), 1e-16L, retro},
        {"ellipse e 0.6, 37 periods on", kSunMass, kEarthMass, e6.Start(kSunMass, kEarthMass),
         e6.Time(5) + 37 * 2 * kPi * sqrtl(kAU * kAU * kAU / mSE), e6.At(5), 1e-15L},
        // Started at periapsis, 1/a is a difference of terms 2e6 times its
        // size, so the start's own rounding moves the orbit by some 1e-13.
        {"ellipse e 0.999999 just past periapsis", kSunMass, kEarthMass, e999.Start(kSunMass, kEarthMass),
         e999.Time(0.01L), e999.At(0.01L), 1e-12L},
        // ... and there the speed is a thousandth of the start's.
        {"ellipse e 0.999999 near apoapsis", kSunMass, kEarthMass, e999.Start(kSunMass, kEarthMass), e999.Time(3),
         e999.At(3), 1e-11L, tilted},
        {"parabola at D = 1", kSunMass, kEarthMass, par.Start(kSunMass, kEarthMass), par.Time(1), par.At(1), 1e-16L},
        {"parabola at D = -3 (before)", kSunMass, kEarthMass, par.Start(kSunMass, kEarthMass), par.Time(-3), par.At(-3),
         1e-16L, tilted},
        {"parabola far out at D = 1000", kSunMass, kEarthMass, par.Start(kSunMass, kEarthMass), par.Time(1000),
         par.At(1000), 1e-12L},
        {"hyperbola e 1.5 at F = 1", kSunMass, kEarthMass, h15.Start(kSunMass, kEarthMass), h15.Time(1), h15.At(1),
         1e-16L},
        {"hyperbola e 3 at F = -2", kSunMass, kEarthMass, h3.Start(kSunMass, kEarthMass), h3.Time(-2), h3.At(-2),
         1e-16L, retro},
        {"hyperbola e 3 far out at F = 15", kSunMass, kEarthMass, h3.Start(kSunMass, kEarthMass), h3.Time(15),
         h3.At(15), 1e-15L},
        // Some 1e1300 s on: the anomaly's functions near their range, and
        // Newton's steps from above are one unit of F each.
        {"hyperbola e 3 absurdly far out at F = 3000", kSunMass, kEarthMass, h3.Start(kSunMass, kEarthMass),
         h3.Time(3000), h3.At(3000), 1e-14L},
        {"hyperbola e 1.5 absurdly far out at F = 3000", kSunMass, kEarthMass, h15.Start(kSunMass, kEarthMass),
         h15.Time(3000), h15.At(3000), 1e-14L},
        {"hyperbola e 1.5 far back at F = -60", kSunMass, kEarthMass, h15.Start(kSunMass, kEarthMass), h15.Time(-60),
         h15.At(-60), 1e-15L},
        {"very hyperbolic, e 1e4, at F = 3", kSunMass, kEarthMass, hVery.Start(kSunMass, kEarthMass), hVery.Time(3),
         hVery.At(3), 1e-15L},
        {"very hyperbolic, e 1e4, far back at F = -12", kSunMass, kEarthMass, hVery.Start(kSunMass, kEarthMass),
         hVery.Time(-12), hVery.At(-12), 1e-15L},
        {"falling from rest, half way in angle", kSunMass, kEarthMass, fall.Start(kSunMass, kEarthMass),
         fall.Time(kPi / 2), fall.At(kPi / 2), 1e-16L},
        {"falling from rest, close to the collision", kSunMass, kEarthMass, fall.Start(kSunMass, kEarthMass),
         fall.Time(3), fall.At(3), 1e-16L, tilted},
        {"radial escape, on from F = 0.5 to 2", kSunMass, kEarthMass, esc.Start(kSunMass, kEarthMass, 0.5L),
         esc.Since(2) - esc.Since(0.5L), esc.At(2), 1e-16L},
        {"radial escape, back from F = 2 to 0.5", kSunMass, kEarthMass, esc.Start(kSunMass, kEarthMass, 2),
         esc.Since(0.5L) - esc.Since(2), esc.At(0.5L), 1e-15L},
        // The start's rounding in place and in speed both come home: 4 m of
        // its 2.4e16 m.
        {"radial escape, from far out back to near its collision", kSunMass, kEarthMass,
         esc.Start(kSunMass, kEarthMass, 12), esc.Since(0.01L) - esc.Since(12), esc.At(0.01L), 5e-16L},
    };
    // From one point of a conic to another: starts far from periapsis whose
    // way passes it (the formulas from such a start lose digits there), and
    // a nearly parabolic hyperbola over a long time (Newton crawls there
    // from a guess far above).
    auto leg = [&](const char* name, const auto& conic, long double from, long double to, long double tolerance) {
        const Expected a = conic.At(from);
        cases.push_back({name, kSunMass, kEarthMass, PairState(kSunMass, kEarthMass, a.r, a.v),
                         conic.Time(to) - conic.Time(from), conic.At(to), tolerance, tilted});
    };
    const HyperbolaCase nearParabola{mSE, 0.1L * kAU, 1.000001L};
    leg("e 1e4 hyperbola from far in (F = -15) to F = 2", hVery, -15, 2, 1e-15L);
    leg("e 1e4 hyperbola from far out (F = 15) back to F = -0.5", hVery, 15, -0.5L, 1e-15L);
    leg("e 1.5 hyperbola from F = -9 through periapsis", h15, -9, 0.2L, 1e-15L);
    leg("e 0.999999 from near apoapsis through periapsis", e999, 3, 2 * kPi + 0.01L, 1e-12L);
    leg("hyperbola e 1 + 1e-6 from F = -0.3 far out to F = 6", nearParabola, -0.3L, 6, 1e-12L);
    leg("hyperbola e 1 + 1e-6 from F = 0.4 far back to F = -7", nearParabola, 0.4L, -7, 1e-12L);
    // The same ellipse for other masses (so another mu), its centre drifting.
    for (auto [name, m1, m2] : {std::tuple{"test particle as body 2", kEarthMass, 0.0L},
                                {"test particle as body 1", 0.0L, kEarthMass},
                                {"a binary of 1e30 and 2e30 kg", 1e30L, 2e30L}}) {
        const EllipseCase own{Mu(m1, m2), kAU, 0.6L};
        cases.push_back(
            {name, m1, m2, own.Start(m1, m2), own.Time(2.5L), own.At(2.5L), 1e-16L, {}, {}, {1e3L, 2e3L, -5e2L}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tilt the start and the expectation alike, and set the centre moving.
        const Vec r0 = c.tilt(RelativePosition(c.start)), v0 = c.tilt(RelativeVelocity(c.start));
        const SimLocals start = PairState(c.m1, c.m2, r0, v0, c.centre, c.drift);
        const Expected want{c.tilt(c.want.r), c.tilt(c.want.v)};

        const ExactOrbit o = PrepareExactOrbit(start, c.m1, c.m2);
        ASSERT_TRUE(o.Usable) << o.Why;
        const ExactState e = ExactAfter(o, c.t);
        ASSERT_EQ(e.Fault, ExactFault::None) << DescribeExactFault(o, e.Fault);
        // Relative to the larger of the start's and the end's distance
        // (speed): a start far out carries the rounding of its own digits,
        // some 1e-19 of its distance, to the end, and there the velocity
        // turns with the position, by that much over the distance then. A
        // few units of rounding more: the expectation has its own.
        const long double slack = 8 * LDBL_EPSILON;
        const long double rScale = fmaxl(Norm(want.r), Norm(r0));
        const long double vScale = fmaxl(Norm(want.v), Norm(v0)) * fmaxl(1, Norm(r0) / Norm(want.r));
        EXPECT_LE(Distance(e.Separation, want.r), (c.tolerance + slack) * rScale)
            << "got " << Show(e.Separation) << ", want " << Show(want.r);
        EXPECT_LE(Distance(e.RelativeVelocity, want.v), (c.tolerance + slack) * vScale)
            << "got " << Show(e.RelativeVelocity) << ", want " << Show(want.v);

        // The bodies: the centre of mass moved uniformly, each body its share
        // of the relative position away from it.
        const long double w1 = c.m1 / (c.m1 + c.m2), w2 = c.m2 / (c.m1 + c.m2);
        const Vec centre = c.centre + c.t * c.drift;
        const long double scale = Norm(centre) + rScale;
        EXPECT_LE(Distance(e.Bodies.R1, centre - w2 * want.r), (c.tolerance + slack) * scale);
        EXPECT_LE(Distance(e.Bodies.R2, centre + w1 * want.r), (c.tolerance + slack) * scale);
        const long double vscale = Norm(c.drift) + vScale;
        EXPECT_LE(Distance(e.Bodies.V1, c.drift - w2 * want.v), (c.tolerance + slack) * vscale);
        EXPECT_LE(Distance(e.Bodies.V2, c.drift + w1 * want.v), (c.tolerance + slack) * vscale);
    }
}

TEST(ExactOrbit, TheStartComesBackToTheBitAtTimeZero) {
    const SimLocals s =
        PairState(kSunMass, kEarthMass, {kAU, 2e10L, -3e9L}, {-1e3L, 2.9e4L, 4e3L}, {5e11L, 0, 0}, {1e4L, 0, 0});
    const ExactOrbit o = PrepareExactOrbit(s, kSunMass, kEarthMass);
    ASSERT_TRUE(o.Usable);
    const ExactState e = ExactAfter(o, 0);
    ASSERT_EQ(e.Fault, ExactFault::None);
    const BodyPair b = BodiesOf(s);
    for (auto [got, want] :
         {std::pair{e.Bodies.R1, b.R1}, {e.Bodies.V1, b.V1}, {e.Bodies.R2, b.R2}, {e.Bodies.V2, b.V2}}) {
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
    }
}

TEST(ExactOrbit, ATestParticlesPartnerMovesUniformly) {
    // Mass 0 on either side: the massive body goes straight on at its own
    // velocity, as the program's step moves it (its coefficient is 0).
    const EllipseCase e{Mu(kEarthMass, 0), 4.2e7L, 0.3L};
    for (int massless : {1, 2}) {
        SCOPED_TRACE(massless);
        const long double m1 = massless == 1 ? 0 : kEarthMass, m2 = massless == 1 ? kEarthMass : 0;
        SimLocals s = e.Start(m1, m2);
        const Vec drift{300, -200, 50};
        for (long double* v : {&s.VX1, &s.VX2}) *v += drift.x;
        for (long double* v : {&s.VY1, &s.VY2}) *v += drift.y;
        for (long double* v : {&s.VZ1, &s.VZ2}) *v += drift.z;
        const ExactOrbit o = PrepareExactOrbit(s, m1, m2);
        ASSERT_TRUE(o.Usable);
        const long double t = 123456.75L;
        const ExactState x = ExactAfter(o, t);
        ASSERT_EQ(x.Fault, ExactFault::None);
        const BodyPair b = BodiesOf(s);
        const Vec massive = massless == 1 ? x.Bodies.R2 : x.Bodies.R1;
        const Vec massiveV = massless == 1 ? x.Bodies.V2 : x.Bodies.V1;
        const Vec from = massless == 1 ? b.R2 : b.R1;
        const Vec fromV = massless == 1 ? b.V2 : b.V1;
        EXPECT_LE(Distance(massive, from + t * fromV), 1e-18L * Norm(from + t * fromV));
        EXPECT_EQ(massiveV.x, fromV.x);
        EXPECT_EQ(massiveV.y, fromV.y);
        EXPECT_EQ(massiveV.z, fromV.z);
    }
}

// ---- Refusals and the collision -------------------------------------------

TEST(ExactOrbit, StartsWithoutAnOrbitAreRefusedWithTheirReason) {
    const SimLocals ok = PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 3e4L, 0});
    SimLocals together = ok;
    together.X2 = together.X1, together.Y2 = together.Y1, together.Z2 = together.Z1;
    SimLocals nanPosition = ok;
    nanPosition.Y2 = kNaN;
    SimLocals infVelocity = ok;
    infVelocity.VZ1 = kInf;
    struct Case {
        const char* name;
        SimLocals s;
        long double m1, m2;
        ExactFault fault;
        const char* says;  // part of the reason given
    };
    const Case cases[] = {
        {"coincident bodies", together, kSunMass, kEarthMass, ExactFault::Coincident, "same place"},
        {"both masses 0", ok, 0, 0, ExactFault::NoKeplerOrbit, "no Kepler orbit"},
        {"masses adding up to below 0", ok, -5e30L, kEarthMass, ExactFault::NoKeplerOrbit, "not more than 0"},
        {"a position not a number", nanPosition, kSunMass, kEarthMass, ExactFault::NotFinite, "not a finite number"},
        {"an infinite velocity", infVelocity, kSunMass, kEarthMass, ExactFault::NotFinite, "not a finite number"},
        {"an infinite mass", ok, kInf, kEarthMass, ExactFault::NotFinite, "not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactOrbit o = PrepareExactOrbit(c.s, c.m1, c.m2);
        EXPECT_FALSE(o.Usable);
        EXPECT_EQ(o.Fault, c.fault);
        EXPECT_NE(o.Why.find(c.says), std::string::npos) << o.Why;
        EXPECT_EQ(ExactAfter(o, 100).Fault, c.fault);
        EXPECT_TRUE(std::isnan(PositionError(ok, ExactAfter(o, 100))));
    }
    // A usable orbit asked for a time that is not a number.
    const ExactOrbit o = PrepareExactOrbit(ok, kSunMass, kEarthMass);
    ASSERT_TRUE(o.Usable);
    EXPECT_EQ(ExactAfter(o, kNaN).Fault, ExactFault::NotFinite);
    EXPECT_EQ(ExactAfter(o, kInf).Fault, ExactFault::NotFinite);
}

TEST(ExactOrbit, RadialOrbitsStopAtTheirCollision) {
    const long double mu = Mu(kSunMass, kEarthMass);
    const FallCase fall{mu, kAU};
    const long double tc = fall.CollisionTime();  // pi sqrt(R^3 / 8 mu)
    // Thrown straight out below escape speed: it came from a collision and
    // falls back into the next; the bound radial orbit of a = R / (2 - R v^2/mu).
    const long double R = kAU, v = 0.5L * sqrtl(2 * mu / R), a = R / (2 - R * v * v / mu);
    const long double E0 = 2 * asinl(sqrtl(R / (2 * a)));  // 1 - cos E = R / a
    const long double sinceUp = sqrtl(a * a * a / mu) * (E0 - sinl(E0)), period = 2 * kPi * sqrtl(a * a * a / mu);
    const EscapeCase esc{mu, 2 * kAU};
    struct Case {
        const char* name;
        SimLocals s;
        long double last, next;  // collisions, s after the start
    };
    SimLocals thrownUp = PairState(kSunMass, kEarthMass, {R, 0, 0}, {v, 0, 0});
    SimLocals fallingIn = PairState(kSunMass, kEarthMass, {R, 0, 0}, {-v, 0, 0});
    // Along a tilted line the rounding of the components leaves r x v a
    // little off 0: still radial.
    const Tilt tilt{0.8L, 2.3L};
    const SimLocals tiltedUp =
        PairState(kSunMass, kEarthMass, tilt(Vec{0.6L * R, 0.8L * R, 0}), tilt(Vec{0.6L * v, 0.8L * v, 0}));
    ASSERT_GT(double(Norm(Cross(RelativePosition(tiltedUp), RelativeVelocity(tiltedUp)))), 0.0);
    SimLocals escapingInward = esc.Start(kSunMass, kEarthMass, 1.5L);
    escapingInward.VX1 = -escapingInward.VX1, escapingInward.VX2 = -escapingInward.VX2;
    const Case cases[] = {
        {"at rest", fall.Start(kSunMass, kEarthMass), -tc, tc},
        {"thrown up", thrownUp, -sinceUp, period - sinceUp},
        {"thrown up along a tilted line", tiltedUp, -sinceUp, period - sinceUp},
        {"falling in", fallingIn, sinceUp - period, sinceUp},
        {"escaping", esc.Start(kSunMass, kEarthMass, 1.5L), -esc.Since(1.5L), kInf},
        {"coming in from infinity", escapingInward, -kInf, esc.Since(1.5L)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactOrbit o = PrepareExactOrbit(c.s, kSunMass, kEarthMass);
        ASSERT_TRUE(o.Usable);
        EXPECT_TRUE(o.Radial);
        if (std::isinf(c.last))
            EXPECT_EQ(double(o.LastCollision), double(c.last));
        else
            EXPECT_NEAR(double(o.LastCollision / c.last), 1.0, 1e-15);
        if (std::isinf(c.next))
            EXPECT_EQ(double(o.NextCollision), double(c.next));
        else
            EXPECT_NEAR(double(o.NextCollision / c.next), 1.0, 1e-15);
        // Just before a collision the bodies are close and fast, closing at
        // the speed the energy gives there; at it and past it there is no
        // state, and the reason says when it comes.
        for (long double t : {o.LastCollision, o.NextCollision}) {
            if (std::isinf(t)) continue;
            SCOPED_TRACE(double(t));
            const ExactState near = ExactAfter(o, t * (1 - 1e-9L));
            ASSERT_EQ(near.Fault, ExactFault::None);
            const long double r = Norm(near.Separation), speed = Norm(near.RelativeVelocity);
            EXPECT_LT(double(r), 1e-5 * double(R));
            EXPECT_GT(double(r), 0.0);
            const SimLocals& start = c.s;
            const long double e0 = Dot(RelativeVelocity(start), RelativeVelocity(start)) / 2 -
                                   Mu(kSunMass, kEarthMass) / Norm(RelativePosition(start));
            EXPECT_NEAR(double(speed * speed / 2 - Mu(kSunMass, kEarthMass) / r), double(e0),
                        1e-14 * double(Mu(kSunMass, kEarthMass) / r));
            // Toward each other before the next collision, apart after the last.
            EXPECT_EQ(Dot(near.Separation, near.RelativeVelocity) < 0, t > 0);
            EXPECT_EQ(ExactAfter(o, t).Fault, ExactFault::Collision);
            EXPECT_EQ(ExactAfter(o, 2 * t).Fault, ExactFault::Collision);
        }
        const std::string why = DescribeExactFault(o, ExactFault::Collision);
        EXPECT_NE(why.find("meet"), std::string::npos) << why;
        if (std::isfinite(c.next)) {
            char when[48];
            std::snprintf(when, sizeof when, "%.6Lg s after", o.NextCollision);
            EXPECT_NE(why.find(when), std::string::npos) << why;
        }
    }
    // A grazing orbit with a little angular momentum is no collision: it
    // swings round the other body and has no collision times.
    const ExactOrbit graze =
        PrepareExactOrbit(PairState(kSunMass, kEarthMass, {R, 0, 0}, {-v, 1e-3L, 0}), kSunMass, kEarthMass);
    EXPECT_FALSE(graze.Radial);
    EXPECT_EQ(ExactAfter(graze, 2 * sinceUp).Fault, ExactFault::None);
}

// ---- Conservation and time reversal --------------------------------------

// A time to go to, and how closely coming back from there finds the start:
// relative to the orbit's scale at both ends. Over many periods the period
// of each end's state differs in its last digits; coming back to a
// periapsis where the speed changes fast, a time off in its last digits
// moves the speed there by more.
struct Span {
    long double t, reversal;
};

struct Orbit {
    const char* name;
    long double m1, m2;
    SimLocals s;
    std::vector<Span> spans;
};

std::vector<Orbit> HardOrbits() {
    const long double mSE = Mu(kSunMass, kEarthMass);
    const long double P = 2 * kPi * sqrtl(kAU * kAU * kAU / mSE);
    const Tilt tilt{0.7L, 0.2L};
    auto tilted = [&](SimLocals s, long double m1, long double m2, Vec drift = {0, 0, 0}) {
        return PairState(m1, m2, tilt(RelativePosition(s)), tilt(RelativeVelocity(s)), {1e11L, -2e11L, 3e10L}, drift);
    };
    // e 0.999999 from E = 1, on its way out (its periapsis passage comes
    // within the spans, and its start keeps 1/a well conditioned).
    const EllipseCase e999{mSE, kAU, 0.999999L};
    const Expected at1 = e999.At(1);
    const HyperbolaCase hVery{mSE, 1e9L, 1e4L};
    const ParabolaCase par{mSE, 0.5L * kAU};
    const long double aTest = 2.6e7L, PTest = 2 * kPi * sqrtl(aTest * aTest * aTest / Mu(kEarthMass, 0));
    return {
        {"circle",
         kSunMass,
         kEarthMass,
         tilted(PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, sqrtl(mSE / kAU), 0}), kSunMass, kEarthMass),
         {{0.3L * P, 1e-15L}, {10.7L * P, 1e-15L}, {1e5L * P + 1e6L, 1e-15L}, {-3.3L * P, 1e-15L}}},
        {"e 0.999999",
         kSunMass,
         kEarthMass,
         tilted(PairState(kSunMass, kEarthMass, at1.r, at1.v), kSunMass, kEarthMass),
         {{1e3L, 1e-15L}, {0.5L * P, 1e-15L}, {0.99L * P, 1e-15L}, {7.25L * P, 1e-15L}, {-1e4L, 1e-15L}}},
        // From its periapsis the far end is slow and the start fast: the
        // velocity there must not be a difference of start-sized terms. Back
        // at that periapsis (the pull there is 1e12 times the far end's) the
        // speed comes back to some 1e-9.
        {"e 0.999999 from periapsis",
         kSunMass,
         kEarthMass,
         tilted(e999.Start(kSunMass, kEarthMass), kSunMass, kEarthMass),
         {{1e3L, 2e-12L}, {0.5L * P, 2e-9L}, {3.4L * P, 1e-8L}}},
        {"parabola",
         kSunMass,
         kEarthMass,
         tilted(par.Start(kSunMass, kEarthMass), kSunMass, kEarthMass),
         {{1e5L, 1e-15L}, {1e8L, 1e-15L}, {-1e7L, 1e-15L}}},
        {"e 1e4 hyperbola, moving",
         kSunMass,
         kEarthMass,
         tilted(hVery.Start(kSunMass, kEarthMass), kSunMass, kEarthMass, {3e4L, 0, 1e4L}),
         {{10, 1e-15L}, {1e4L, 1e-15L}, {-1e6L, 1e-15L}, {1e9L, 1e-12L}}},
        {"equal masses, e 0.3",
         1e30L,
         1e30L,
         tilted(EllipseCase{Mu(1e30L, 1e30L), 1e10L, 0.3L}.Start(1e30L, 1e30L), 1e30L, 1e30L),
         {{1e5L, 1e-15L}, {3e7L, 1e-14L}, {-2e6L, 1e-15L}}},
        {"test particle",
         kEarthMass,
         0,
         tilted(EllipseCase{Mu(kEarthMass, 0), aTest, 0.7L}.Start(kEarthMass, 0), kEarthMass, 0),
         {{5e3L, 1e-15L}, {240.3L * PTest, 2e-12L}}},
    };
}

// The sizes of the terms that energy, momentum and angular momentum are sums
// of: a sum cannot be known better than its largest terms' rounding (near
// periapsis of an e 0.999999 orbit the energy is a difference of terms
// 2e6 times as large, far out on a hyperbola r and v are nearly parallel).
struct Terms {
    long double energy, momentum, angular, orbitEnergy, orbitAngular;
};
Terms TermsOf(const BodyPair& b, long double m1, long double m2) {
    const Vec dv = b.V2 - b.V1;
    const long double r = Norm(b.R2 - b.R1), mu = kGravity * (m1 + m2);
    Terms t;
    t.orbitEnergy = Dot(dv, dv) / 2 + mu / r;
    t.orbitAngular = r * Norm(dv);
    t.energy = EnergyKindFor(m1, m2) == EnergyKind::TestParticle
                   ? t.orbitEnergy
                   : m1 * Dot(b.V1, b.V1) / 2 + m2 * Dot(b.V2, b.V2) / 2 + kGravity * m1 * m2 / r;
    t.momentum = m1 * Norm(b.V1) + m2 * Norm(b.V2);
    t.angular = m1 * Norm(b.R1) * Norm(b.V1) + m2 * Norm(b.R2) * Norm(b.V2);
    return t;
}

// |change| within `relative` of the larger of the two scales; a scale of 0
// (a sum of no terms) allows no change at all.
void ExpectKept(const char* what, long double change, long double scale0, long double scale, long double relative) {
    SCOPED_TRACE(what);
    const long double s = fmaxl(scale0, scale);
    if (s == 0)
        EXPECT_EQ(double(change), 0.0);
    else
        EXPECT_LE(double(fabsl(change) / s), double(relative));
}

TEST(ExactOrbit, ConservesEnergyMomentumAndAngularMomentum) {
    // Measured by orbit.h, the figures the program shows, relative to the
    // size of the terms of each sum at the start or then.
    for (const Orbit& c : HardOrbits()) {
        SCOPED_TRACE(c.name);
        const EnergyKind kind = EnergyKindFor(c.m1, c.m2);
        const Invariants i0 = MeasureInvariants(c.s, c.m1, c.m2, kind);
        const KeplerOrbit k0 = KeplerFromState(c.s, c.m1, c.m2);
        const Terms t0 = TermsOf(BodiesOf(c.s), c.m1, c.m2);
        const ExactOrbit o = PrepareExactOrbit(c.s, c.m1, c.m2);
        ASSERT_TRUE(o.Usable);
        for (const Span& span : c.spans) {
            const long double t = span.t;
            SCOPED_TRACE(double(t));
            const ExactState e = ExactAfter(o, t);
            ASSERT_EQ(e.Fault, ExactFault::None);
            SimLocals s = c.s;
            PutBodies(s, e.Bodies);
            const Invariants i = MeasureInvariants(s, c.m1, c.m2, kind);
            const KeplerOrbit k = KeplerFromState(s, c.m1, c.m2);
            const Terms tt = TermsOf(e.Bodies, c.m1, c.m2);
            ExpectKept("energy", i.Energy - i0.Energy, t0.energy, tt.energy, 1e-15L);
            ExpectKept("momentum", Norm(Vec{i.Px - i0.Px, i.Py - i0.Py, i.Pz - i0.Pz}), t0.momentum, tt.momentum,
                       1e-15L);
            ExpectKept("angular momentum", Norm(Vec{i.Lx - i0.Lx, i.Ly - i0.Ly, i.Lz - i0.Lz}), t0.angular, tt.angular,
                       1e-15L);
            ExpectKept("orbit energy", k.Energy - k0.Energy, t0.orbitEnergy, tt.orbitEnergy, 1e-15L);
            ExpectKept("orbit angular momentum", k.AngularMomentum - k0.AngularMomentum, t0.orbitAngular,
                       tt.orbitAngular, 1e-15L);
        }
    }
}

TEST(ExactOrbit, ForwardThenBackReturnsToTheStart) {
    for (const Orbit& c : HardOrbits()) {
        SCOPED_TRACE(c.name);
        const ExactOrbit o = PrepareExactOrbit(c.s, c.m1, c.m2);
        ASSERT_TRUE(o.Usable);
        const BodyPair b0 = BodiesOf(c.s);
        for (const Span& span : c.spans) {
            const long double t = span.t;
            SCOPED_TRACE(double(t));
            const ExactState there = ExactAfter(o, t);
            ASSERT_EQ(there.Fault, ExactFault::None);
            SimLocals s = c.s;
            PutBodies(s, there.Bodies);
            const ExactOrbit back = PrepareExactOrbit(s, c.m1, c.m2);
            ASSERT_TRUE(back.Usable);
            const ExactState home = ExactAfter(back, -t);
            ASSERT_EQ(home.Fault, ExactFault::None);
            // Against the relative orbit's own scale: the start separation
            // and the farthest it went (a far hyperbola brings its rounding
            // home), and likewise the speeds.
            const long double rs = Norm(o.R0) + Norm(there.Separation);
            const long double vs = Norm(o.V0) + Norm(there.RelativeVelocity);
            EXPECT_LE(double(Distance(home.Separation, o.R0) / rs), double(span.reversal));
            EXPECT_LE(double(Distance(home.RelativeVelocity, o.V0) / vs), double(span.reversal));
            EXPECT_LE(double(Distance(home.Bodies.R2, b0.R2) / (rs + Norm(b0.R2))), double(span.reversal));
        }
    }
}

// ---- Errors against the program's step ------------------------------------

TEST(ExactOrbit, PositionErrorIsTheDistanceBetweenTheSeparations) {
    const SimLocals s = PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 3e4L, 0});
    const ExactOrbit o = PrepareExactOrbit(s, kSunMass, kEarthMass);
    const ExactState e = ExactAfter(o, 86400);
    ASSERT_EQ(e.Fault, ExactFault::None);
    SimLocals sim = s;
    PutBodies(sim, e.Bodies);
    EXPECT_EQ(double(PositionError(sim, e)), 0.0);
    // Both bodies moved alike: the separation is the same.
    for (long double* x : {&sim.X1, &sim.X2}) *x += 5e9L;
    EXPECT_LE(double(PositionError(sim, e)), 1e-4);
    // Body 2 off by (3, 4, 12) km, body 1 by (0, 0, 0): 13 km.
    sim.X2 += 3000, sim.Y2 += 4000, sim.Z2 += 12000;
    EXPECT_NEAR(double(PositionError(sim, e)), 13000.0, 1e-4);
    // Body 1 off the same way instead: the same 13 km.
    SimLocals other = s;
    PutBodies(other, e.Bodies);
    other.X1 -= 3000, other.Y1 -= 4000, other.Z1 -= 12000;
    EXPECT_NEAR(double(PositionError(other, e)), 13000.0, 1e-4);
}

TEST(ExactOrbit, PhaseOffsetIsTheTimeAheadOnTheOrbit) {
    const long double mSE = Mu(kSunMass, kEarthMass);
    struct Case {
        const char* name;
        SimLocals s;
        long double t, ahead;
    };
    const Case cases[] = {
        {"circle, ahead", PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, sqrtl(mSE / kAU), 0}), 1e7L, 300},
        {"circle, behind", PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, sqrtl(mSE / kAU), 0}), 1e7L, -86400},
        {"ellipse, near periapsis", EllipseCase{mSE, kAU, 0.6L}.Start(kSunMass, kEarthMass), 2e5L, 3600},
        {"hyperbola", HyperbolaCase{mSE, kAU, 2}.Start(kSunMass, kEarthMass), -5e6L, -7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactOrbit o = PrepareExactOrbit(c.s, kSunMass, kEarthMass);
        SimLocals sim = c.s;
        PutBodies(sim, ExactAfter(o, c.t + c.ahead).Bodies);
        EXPECT_NEAR(double(PhaseOffset(o, c.t, sim)), double(c.ahead), 1e-6 * fabs(double(c.ahead)));
    }
}

// RK4 on the relative motion: an integrator with nothing in common with the
// exact solution or the program's step.
struct Rk4 {
    Vec r, v;
    long double mu;
    Vec Acc(Vec x) const {
        const long double d = Norm(x);
        return (-mu / (d * d * d)) * x;
    }
    void Run(long double h, long long n) {
        for (long long i = 0; i < n; ++i) {
            const Vec k1r = v, k1v = Acc(r);
            const Vec k2r = v + (h / 2) * k1v, k2v = Acc(r + (h / 2) * k1r);
            const Vec k3r = v + (h / 2) * k2v, k3v = Acc(r + (h / 2) * k2r);
            const Vec k4r = v + h * k3v, k4v = Acc(r + h * k3r);
            r = r + (h / 6) * (k1r + 2 * k2r + 2 * k3r + k4r);
            v = v + (h / 6) * (k1v + 2 * k2v + 2 * k3v + k4v);
        }
    }
};

TEST(ExactOrbit, SunEarthYearErrorOfTheStep) {
    // The Sun-Earth example run for a year of 365 days with the program's
    // own step loop at three steps, against the exact orbit; the exact orbit
    // itself against RK4 at 300 s, whose own error is far below a metre.
    const SimLocals start = SunEarthExample(0);
    const ExactOrbit o = PrepareExactOrbit(start, kSunMass, kEarthMass);
    ASSERT_TRUE(o.Usable);
    const long double year = 365 * 86400.0L;
    Rk4 rk{o.R0, o.V0, o.Mu};
    rk.Run(300, static_cast<long long>(year / 300));
    const ExactState atYear = ExactAfter(o, year);
    EXPECT_LT(double(Distance(rk.r, atYear.Separation)), 1.0);

    PrepareFloatingPoint();
    const long double steps[] = {3600, 1800, 900};
    long double error[3], phase[3];
    for (int i = 0; i < 3; ++i) {
        SimLocals s = SunEarthExample(steps[i]);
        const std::atomic<std::uint32_t> control{0};
        const StepsDone done = RunSteps(s, static_cast<std::uint64_t>(year / steps[i]), control);
        ASSERT_EQ(done.end, StepsEnd::Count);
        ASSERT_EQ(double(s.ElapsedTime), double(year));
        error[i] = PositionError(s, ExactAfter(o, s.ElapsedTime));
        phase[i] = PhaseOffset(o, s.ElapsedTime, s);
        std::printf("Sun-Earth, a year at dt %.0Lf s: position error %.1Lf km, phase %.3Lf s\n", steps[i],
                    error[i] / 1000, phase[i]);
    }
    // The error falls faster than the step: the phase error, most of it,
    // falls with dt^2 (the scheme's drift along the orbit), the rest with dt.
    EXPECT_GT(double(error[0] / error[1]), 2.5);
    EXPECT_GT(double(error[1] / error[2]), 2.2);
    EXPECT_NEAR(double(phase[0] / phase[1]), 4.0, 0.05);
    EXPECT_NEAR(double(phase[1] / phase[2]), 4.0, 0.05);
    EXPECT_LT(double(phase[0]), 0.0);  // the simulated Earth lags
    // What a year's drift along the orbit is at this speed: the phase error
    // accounts for the bulk of the 3600 s figure.
    EXPECT_GT(double(fabsl(phase[0]) * Norm(o.V0)), 0.8 * double(error[0]));
}

TEST(ExactOrbit, TheStepConvergesToItAsTheStepShrinks) {
    // A short stretch of several orbits at halving steps: the step's error
    // against the exact orbit halves with it (first order), so the exact
    // orbit is the step's limit.
    const long double mSE = Mu(kSunMass, kEarthMass);
    struct Case {
        const char* name;
        long double m1, m2;
        SimLocals s;
        long double span, dt;  // time run, the largest step
    };
    auto run = [](long double m1, long double m2, const SimLocals& s) {
        SimLocals r = s;
        const ForceCoefficients k = ComputeForceCoefficients(m1, m2);
        r.K1 = k.K1;
        r.K2 = k.K2;
        return r;
    };
    const Case cases[] = {
        {"circle, tilted and sailing", kSunMass, kEarthMass,
         run(kSunMass, kEarthMass,
             PairState(kSunMass, kEarthMass, Tilt{0.5L, 0}(Vec{kAU, 0, 0}), Tilt{0.5L, 0}(Vec{0, sqrtl(mSE / kAU), 0}),
                       {0, 0, 0}, {2e4L, 0, 0})),
         30 * 86400.0L, 2400},
        {"ellipse e 0.6 through periapsis", kSunMass, kEarthMass,
         run(kSunMass, kEarthMass, EllipseCase{mSE, kAU, 0.6L}.Start(kSunMass, kEarthMass)), 20 * 86400.0L, 1200},
        {"hyperbola", kSunMass, kEarthMass,
         run(kSunMass, kEarthMass, HyperbolaCase{mSE, 0.3L * kAU, 1.5L}.Start(kSunMass, kEarthMass)), 40 * 86400.0L,
         2400},
        {"test particle", kEarthMass, 0,
         run(kEarthMass, 0, EllipseCase{Mu(kEarthMass, 0), 2.6e7L, 0.1L}.Start(kEarthMass, 0)), 86400, 60},
    };
    PrepareFloatingPoint();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactOrbit o = PrepareExactOrbit(c.s, c.m1, c.m2);
        ASSERT_TRUE(o.Usable);
        long double last = 0;
        for (int halving = 0; halving < 4; ++halving) {
            SimLocals s = c.s;
            s.dt = c.dt / (1 << halving);
            const std::atomic<std::uint32_t> control{0};
            RunSteps(s, static_cast<std::uint64_t>(llroundl(c.span / s.dt)), control);
            const long double error = PositionError(s, ExactAfter(o, s.ElapsedTime));
            if (halving > 0) {
                EXPECT_GT(double(last / error), 1.7) << "dt " << double(s.dt);
                EXPECT_LT(double(last / error), 4.3) << "dt " << double(s.dt);
            }
            last = error;
        }
        // At the finest step, a small part of the orbit's size.
        EXPECT_LT(double(last / Norm(o.R0)), 1e-3);
    }
}

// ---- Points for drawing ----------------------------------------------------

TEST(ExactOrbit, ConicPointsLieOnTheOrbitInItsOrder) {
    const long double mSE = Mu(kSunMass, kEarthMass);
    const Tilt tilt{1.0L, 0.4L};
    auto tilted = [&](SimLocals s) {
        return PairState(kSunMass, kEarthMass, tilt(RelativePosition(s)), tilt(RelativeVelocity(s)), {7e11L, 0, 0});
    };
    struct Case {
        const char* name;
        SimLocals s;
        bool bound;
    };
    SimLocals midEllipse = EllipseCase{mSE, kAU, 0.9L}.Start(kSunMass, kEarthMass);
    {
        const ExactOrbit o = PrepareExactOrbit(midEllipse, kSunMass, kEarthMass);
        PutBodies(midEllipse, ExactAfter(o, 3e6L).Bodies);  // off the apsides
    }
    SimLocals incoming = HyperbolaCase{mSE, 0.2L * kAU, 1.2L}.Start(kSunMass, kEarthMass);
    {
        const ExactOrbit o = PrepareExactOrbit(incoming, kSunMass, kEarthMass);
        PutBodies(incoming, ExactAfter(o, -3e6L).Bodies);  // on the way in
    }
    const Case cases[] = {
        {"circle", tilted(PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, sqrtl(mSE / kAU), 0})), true},
        {"ellipse e 0.9", tilted(midEllipse), true},
        {"parabola", tilted(ParabolaCase{mSE, kAU}.Start(kSunMass, kEarthMass)), false},
        {"hyperbola on the way in", tilted(incoming), false},
    };
    const long double reach = 20 * kAU;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactOrbit o = PrepareExactOrbit(c.s, kSunMass, kEarthMass);
        const std::vector<Vec> p = ConicPoints(o, 200, reach);
        ASSERT_EQ(p.size(), 200u);
        EXPECT_EQ(p.front().x, o.R0.x);
        EXPECT_EQ(p.front().y, o.R0.y);
        EXPECT_EQ(p.front().z, o.R0.z);
        // Every point on the conic: r + e.r = h^2 / mu.
        const Vec h = Cross(o.R0, o.V0);
        const Vec ev = (1 / o.Mu) * ((Dot(o.V0, o.V0) - o.Mu / Norm(o.R0)) * o.R0 - Dot(o.R0, o.V0) * o.V0);
        const long double semiLatus = Dot(h, h) / o.Mu;
        long double turned = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(double((Norm(p[i]) + Dot(ev, p[i])) / semiLatus), 1.0, 1e-15) << i;
            EXPECT_NEAR(double(Dot(p[i], h) / (Norm(p[i]) * Norm(h))), 0.0, 1e-15) << i;  // in the plane
            if (i > 0) {
                const Vec c2 = Cross(p[i - 1], p[i]);
                const long double step = atan2l(Dot(c2, h) / Norm(h), Dot(p[i - 1], p[i]));
                EXPECT_GT(double(step), 0.0) << "point " << i << " turns back";
                turned += step;
            }
        }
        if (c.bound) {
            EXPECT_NEAR(double(turned), double(2 * kPi), 1e-12);
        } else {
            EXPECT_NEAR(double(Norm(p.back()) / reach), 1.0, 1e-9);
            for (size_t i = 0; i + 1 < p.size(); ++i) EXPECT_LT(double(Norm(p[i])), double(reach) * (1 + 1e-9));
        }
    }
    // A radial orbit gives points on its line, within its farthest reach.
    const ExactOrbit fall = PrepareExactOrbit(FallCase{mSE, kAU}.Start(kSunMass, kEarthMass), kSunMass, kEarthMass);
    for (const Vec& q : ConicPoints(fall, 50, reach)) {
        EXPECT_LE(double(fabsl(q.y) + fabsl(q.z)), 1e-6);
        EXPECT_GE(double(q.x), -1e-6);
        EXPECT_LE(double(q.x), double(kAU) * (1 + 1e-15));
    }
    EXPECT_TRUE(ConicPoints(fall, 1, reach).empty());
    EXPECT_TRUE(ConicPoints(PrepareExactOrbit(SimLocals{}, 1, 1), 10, reach).empty());  // coincident: none
}

}  // namespace
