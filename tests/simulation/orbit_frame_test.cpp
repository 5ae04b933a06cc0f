// The orbit's own frame on a table of orbits, its refusals, and burns
// turned into velocity changes.
#include "simulation/orbit_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "simulation/orbit.h"
#include "tests/simulation/orbit_cases.h"

namespace {

using namespace orbitcases;
using simvec::Cross;
using simvec::Dot;
using simvec::Norm;

void ExpectVec(const char* what, Vec got, Vec want, long double tolerance) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(double(got.x), double(want.x), double(tolerance));
    EXPECT_NEAR(double(got.y), double(want.y), double(tolerance));
    EXPECT_NEAR(double(got.z), double(want.z), double(tolerance));
}

TEST(OrbitFrame, DirectionsOnATableOfOrbits) {
    const long double mu = Mu(kSunMass, kEarthMass), vc = sqrtl(mu / kAU);
    const long double i30 = kPi / 6, iRetro = kPi - kPi / 6;
    // An ellipse of e 0.5 at true anomaly 60 degrees: r from the conic, v
    // from the perifocal formulas; its flight path angle gamma has
    // tan gamma = e sin nu / (1 + e cos nu), and radial . r^ = cos gamma.
    const long double a = kAU, e = 0.5L, p = a * (1 - e * e), nu = kPi / 3;
    const long double r = p / (1 + e * cosl(nu)), k = sqrtl(mu / p);
    const Vec er{r * cosl(nu), r * sinl(nu), 0}, ev{-k * sinl(nu), k * (e + cosl(nu)), 0};
    const long double gamma = atan2l(e * sinl(nu), 1 + e * cosl(nu));
    struct Case {
        const char* name;
        Vec r, v;
        int body;
        Vec prograde, normal, radial;
        long double radialDotR;  // radial . r/|r| of the burning body
    };
    const Case cases[] = {
        {"circle in the x-y plane", {kAU, 0, 0}, {0, vc, 0}, 2, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1},
        {"circle, body 1 about body 2", {kAU, 0, 0}, {0, vc, 0}, 1, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, 1},
        {"circle inclined 30 degrees",
         {kAU, 0, 0},
         {0, vc * cosl(i30), vc * sinl(i30)},
         2,
         {0, cosl(i30), sinl(i30)},
         {0, -sinl(i30), cosl(i30)},
         {1, 0, 0},
         1},
        {"retrograde circle, 150 degrees",
         {kAU, 0, 0},
         {0, vc * cosl(iRetro), vc * sinl(iRetro)},
         2,
         {0, cosl(iRetro), sinl(iRetro)},
         {0, -sinl(iRetro), cosl(iRetro)},
         {1, 0, 0},
         1},
        {"ellipse at periapsis, going round clockwise",
         {0, -0.4L * kAU, 0},
         {-1.5L * vc, 0, 0},
         2,
         {-1, 0, 0},
         {0, 0, -1},
         {0, -1, 0},
         1},
        {"ellipse e 0.5 at 60 degrees",
         er,
         ev,
         2,
         (1 / Norm(ev)) * ev,
         {0, 0, 1},
         {cosl(nu - gamma), sinl(nu - gamma), 0},
         cosl(gamma)},
        {"hyperbola, moving fast",
         {0, 0, 2 * kAU},
         {3 * vc, 0, -vc},
         2,
         (1 / sqrtl(10.0L)) * Vec{3, 0, -1},
         {0, 1, 0},
         (1 / sqrtl(10.0L)) * Vec{1, 0, 3},
         3 / sqrtl(10.0L)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bodies drift as a whole and sit far from the origin: only the
        // relative motion matters.
        const SimLocals s = PairState(kSunMass, kEarthMass, c.r, c.v, {3e12L, -4e12L, 1e11L}, {5e4L, 0, -1e4L});
        const OrbitFrame f = OrbitFrameOf(s, c.body);
        ASSERT_TRUE(f.Defined) << f.Why;
        EXPECT_TRUE(f.Why.empty());
        ExpectVec("prograde", f.Prograde, c.prograde, 1e-15L);
        ExpectVec("normal", f.Normal, c.normal, 1e-15L);
        ExpectVec("radial", f.Radial, c.radial, 1e-15L);
        // A right-handed set of unit vectors.
        EXPECT_NEAR(double(Norm(f.Prograde)), 1.0, 1e-18);
        EXPECT_NEAR(double(Norm(f.Normal)), 1.0, 1e-18);
        EXPECT_NEAR(double(Norm(f.Radial)), 1.0, 1e-18);
        EXPECT_NEAR(double(Dot(f.Prograde, f.Normal)), 0.0, 1e-18);
        EXPECT_NEAR(double(Dot(Cross(f.Normal, f.Radial), f.Prograde)), 1.0, 1e-18);
        const Vec own = c.body == 2 ? c.r : (-1.0L) * c.r;
        EXPECT_NEAR(double(Dot(f.Radial, own) / Norm(own)), double(c.radialDotR), 1e-15);
    }
}

TEST(OrbitFrame, RefusesWhereThereIsNoFrame) {
    const long double vc = 3e4L;
    const long double tiny = 1e-11L, small = 1e-9L;  // angles between r and v, rad
    struct Case {
        const char* name;
        Vec r, v;
        int body;
        bool defined;
        const char* says;
    };
    const Case cases[] = {
        {"no relative velocity", {kAU, 0, 0}, {0, 0, 0}, 2, false, "no prograde"},
        {"straight away", {kAU, 0, 0}, {vc, 0, 0}, 2, false, "no normal"},
        {"straight in, tilted", {kAU, kAU, kAU}, {-vc, -vc, -vc}, 2, false, "no normal"},
        {"straight in, body 1", {kAU, 0, 0}, {-vc, 0, 0}, 1, false, "no normal"},
        {"within 1e-11 rad of straight", {kAU, 0, 0}, {vc * cosl(tiny), vc * sinl(tiny), 0}, 2, false, "no normal"},
        {"1e-9 rad off straight", {kAU, 0, 0}, {vc * cosl(small), vc * sinl(small), 0}, 2, true, ""},
        {"the bodies at one place", {0, 0, 0}, {0, vc, 0}, 2, false, "same place"},
        {"a body 3", {kAU, 0, 0}, {0, vc, 0}, 3, false, "body 1 or body 2"},
        {"a separation not finite",
         {std::numeric_limits<long double>::infinity(), 0, 0},
         {0, vc, 0},
         2,
         false,
         "not a finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both bodies moving alike: the velocity that counts is the relative one.
        const SimLocals s = PairState(kSunMass, kEarthMass, c.r, c.v, {0, 0, 0}, {1e4L, 2e4L, 0});
        const OrbitFrame f = OrbitFrameOf(s, c.body);
        EXPECT_EQ(f.Defined, c.defined);
        if (!c.defined) {
            EXPECT_NE(f.Why.find(c.says), std::string::npos) << f.Why;
        }
    }
}

TEST(OrbitFrame, BurnsBecomeVelocityChanges) {
    // On the inclined circle: prograde (0, cos i, sin i), normal (0, -sin i,
    // cos i), radial (1, 0, 0).
    const long double mu = Mu(kSunMass, kEarthMass), vc = sqrtl(mu / kAU), i = kPi / 6;
    const long double c = cosl(i), s = sinl(i);
    const SimLocals start = PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, vc * c, vc * s});
    const OrbitFrame f = OrbitFrameOf(start, 2);
    ASSERT_TRUE(f.Defined);
    struct Case {
        BurnComponents burn;
        Vec want;
    };
    const Case cases[] = {
        {{100, 0, 0}, {0, 100 * c, 100 * s}},   {{-100, 0, 0}, {0, -100 * c, -100 * s}},
        {{0, 5, 0}, {0, -5 * s, 5 * c}},        {{0, 0, -7}, {-7, 0, 0}},
        {{1, 2, 3}, {3, c - 2 * s, s + 2 * c}}, {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << double(k.burn.Prograde) << ", " << double(k.burn.Normal) << ", "
                                        << double(k.burn.Radial));
        const Vec dv = BurnVelocityChange(f, k.burn);
        ExpectVec("dv", dv, k.want, 1e-13L);
        // Applied to body 2 it changes exactly its velocity, by that vector.
        SimLocals after = start;
        AddVelocity(after, 2, dv);
        EXPECT_EQ(after.VX2, start.VX2 + dv.x);
        EXPECT_EQ(after.VY2, start.VY2 + dv.y);
        EXPECT_EQ(after.VZ2, start.VZ2 + dv.z);
        EXPECT_EQ(after.VX1, start.VX1);
        EXPECT_EQ(after.VY1, start.VY1);
        EXPECT_EQ(after.VZ1, start.VZ1);
        EXPECT_EQ(after.X2, start.X2);
    }
}

TEST(OrbitFrame, EachDirectionDoesWhatItsNameSays) {
    const long double mu = Mu(kSunMass, kEarthMass), vc = sqrtl(mu / kAU);
    const SimLocals start =
        PairState(kSunMass, kEarthMass, Tilt{0.4L, 1.0L}(Vec{kAU, 0, 0}), Tilt{0.4L, 1.0L}(Vec{0, vc, 0}));
    const KeplerOrbit k0 = KeplerFromState(start, kSunMass, kEarthMass);
    for (int body : {1, 2}) {
        SCOPED_TRACE(body);
        const OrbitFrame f = OrbitFrameOf(start, body);
        ASSERT_TRUE(f.Defined);
        auto after = [&](BurnComponents b) {
            SimLocals s = start;
            AddVelocity(s, body, BurnVelocityChange(f, b));
            return KeplerFromState(s, kSunMass, kEarthMass);
        };
        // Prograde on a circle: faster, so the far side climbs; the burn
        // point stays the periapsis. Retrograde: the other way round.
        const long double dv = 1000;
        const KeplerOrbit up = after({dv, 0, 0});
        EXPECT_NEAR(double(up.Periapsis / kAU), 1.0, 1e-14);
        const long double a = 1 / (2 / kAU - (vc + dv) * (vc + dv) / mu);
        EXPECT_NEAR(double(up.Apoapsis / (2 * a - kAU)), 1.0, 1e-14);
        const KeplerOrbit down = after({-dv, 0, 0});
        EXPECT_NEAR(double(down.Apoapsis / kAU), 1.0, 1e-14);
        // Normal: the plane turns by atan(dv / v) and the speed grows only
        // by the sum of squares.
        const KeplerOrbit turned = after({0, dv, 0});
        const long double plane =
            acosl(Dot(Cross(RelativePosition(start), RelativeVelocity(start)),
                      Cross(RelativePosition(start),
                            RelativeVelocity(start) + (body == 2 ? 1.0L : -1.0L) * BurnVelocityChange(f, {0, dv, 0}))) /
                  (k0.AngularMomentum * turned.AngularMomentum));
        EXPECT_NEAR(double(plane), double(atanl(dv / vc)), 1e-12);
        EXPECT_NEAR(double(turned.Energy - k0.Energy), double(dv * dv / 2), 1e-6);
        // Radial: along r, so r x v and with it the angular momentum do not change.
        const KeplerOrbit pushed = after({0, 0, dv});
        EXPECT_NEAR(double(pushed.AngularMomentum / k0.AngularMomentum), 1.0, 1e-18);
        EXPECT_NEAR(double(pushed.Inclination), double(k0.Inclination), 1e-13);
        EXPECT_GT(double(pushed.Eccentricity), 0.03);
    }
}

}  // namespace
