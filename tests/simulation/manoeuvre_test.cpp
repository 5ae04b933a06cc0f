// Burns: the moments at which a pending burn comes (on the program's step
// and on the exact orbit), the time to them, the preview, the circularising
// burn and the Hohmann transfer.
#include "simulation/manoeuvre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "simulation/exact_orbit.h"
#include "tests/simulation/orbit_cases.h"

namespace {

using namespace orbitcases;
using simvec::Cross;
using simvec::Dot;
using simvec::Norm;

const char* Name(BurnMoment m) {
    switch (m) {
    case BurnMoment::Now: return "now";
    case BurnMoment::Periapsis: return "periapsis";
    case BurnMoment::Apoapsis: return "apoapsis";
    case BurnMoment::AscendingNode: return "ascending node";
    case BurnMoment::DescendingNode: return "descending node";
    case BurnMoment::AtTime: return "at a time";
    }
    return "?";
}

bool IsNode(BurnMoment m) { return m == BurnMoment::AscendingNode || m == BurnMoment::DescendingNode; }

BurnSpec At(BurnMoment m, int body = 2, long double time = 0) {
    BurnSpec b;
    b.At = m;
    b.Body = body;
    b.Time = time;
    return b;
}

// ---- The signs and their turns ----------------------------------------------

TEST(BurnMoments, TurnsOfTheSigns) {
    struct Case {
        BurnMoment m;
        int before, after;
        bool backwards, crossed;
    };
    using M = BurnMoment;
    const Case cases[] = {
        {M::Periapsis, -1, 1, false, true},
        {M::Periapsis, -1, 0, false, true},
        {M::Periapsis, 0, 1, false, false},
        {M::Periapsis, 1, -1, false, false},
        {M::Periapsis, -1, -1, false, false},
        {M::Periapsis, 1, -1, true, true},
        {M::Periapsis, 1, 0, true, true},
        {M::Periapsis, -1, 1, true, false},
        {M::Apoapsis, 1, -1, false, true},
        {M::Apoapsis, 1, 0, false, true},
        {M::Apoapsis, 0, -1, false, false},
        {M::Apoapsis, -1, 1, false, false},
        {M::Apoapsis, -1, 1, true, true},
        {M::Apoapsis, 1, -1, true, false},
        {M::AscendingNode, -1, 1, false, true},
        {M::AscendingNode, -1, 0, false, true},
        {M::AscendingNode, 0, 1, false, false},
        {M::AscendingNode, 1, -1, false, false},
        {M::AscendingNode, 1, -1, true, true},
        {M::DescendingNode, 1, -1, false, true},
        {M::DescendingNode, 1, 0, false, true},
        {M::DescendingNode, 0, -1, false, false},
        {M::DescendingNode, -1, 1, false, false},
        {M::DescendingNode, -1, 1, true, true},
        {M::AtTime, -1, 1, false, true},
        {M::AtTime, 1, 1, false, true},
        {M::AtTime, -1, -1, false, false},
        {M::AtTime, -1, 1, true, true},
        {M::Now, -1, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.m) << " " << c.before << " -> " << c.after
                                        << (c.backwards ? " backwards" : ""));
        EXPECT_EQ(MomentCrossed(c.m, c.before, c.after, c.backwards), c.crossed);
    }
}

TEST(BurnMoments, ACircularOrbitsRoundingIsNoApsis) {
    // Points of one exact circle, tilted, far from the origin: r.v is 0 but
    // its sum of products rounds to either sign. Those signs are the
    // rounding's, and a burn at periapsis must not take them for a turn.
    const long double vc = 29780;
    const Tilt tilt{0.9L, 2.1L};
    int positive = 0, negative = 0;
    for (int i = 0; i < 360; ++i) {
        const long double th = i * kPi / 180;
        const SimLocals s = PairState(kSunMass, kEarthMass, tilt(Vec{kAU * cosl(th), kAU * sinl(th), 0}),
                                      tilt(Vec{-vc * sinl(th), vc * cosl(th), 0}), {1e13L, 3e12L, -7e12L});
        const Vec r = RelativePosition(s), v = RelativeVelocity(s);
        const long double naive = r.x * v.x + r.y * v.y + r.z * v.z;
        positive += naive > 0;
        negative += naive < 0;
        EXPECT_EQ(RadialVelocitySign(s), 0) << "at " << i << " degrees, r.v " << double(naive);
    }
    // The test means something only if the rounding shows both signs.
    EXPECT_GT(positive, 10);
    EXPECT_GT(negative, 10);

    // A clear radial velocity of one part in 1e15 has its sign.
    for (long double k : {1e-15L, -1e-15L}) {
        const SimLocals s = PairState(kSunMass, kEarthMass, tilt(Vec{kAU, 0, 0}), tilt(Vec{k * vc, vc, 0}));
        EXPECT_EQ(RadialVelocitySign(s), k > 0 ? 1 : -1);
    }
}

TEST(BurnMoments, HeightSignIsOfTheBurningBody) {
    const SimLocals s = PairState(kSunMass, kEarthMass, {kAU, 0, 1}, {0, 3e4L, 0}, {0, 0, 1e12L});
    EXPECT_EQ(HeightSign(s, 2), 1);
    EXPECT_EQ(HeightSign(s, 1), -1);
    const SimLocals flat = PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 3e4L, 0});
    EXPECT_EQ(HeightSign(flat, 2), 0);
}

// Steps the orbit with the program's step until `b` comes (at most `limit`
// steps); the time of the state the burn would be applied to, or NaN.
long double StepUntil(SimLocals s, const BurnSpec& b, long long limit) {
    for (long long i = 0; i < limit; ++i) {
        const SimLocals before = s;
        if (!SimulationStep(s)) break;
        if (MomentReached(b, before, s)) return s.ElapsedTime;
    }
    return std::nanl("");
}

TEST(BurnMoments, OnTheStepEachMomentComesOnceAnOrbitAtItsTime) {
    // An ellipse of e 0.3 tilted 30 degrees with its periapsis 50 degrees past
    // the ascending node, started 20 degrees before periapsis: the moments in
    // the order descending node... worked out here from the elements.
    const long double m1 = kSunMass, m2 = kEarthMass, mu = Mu(m1, m2);
    const long double a = kAU, e = 0.3L, incl = kPi / 6, omega = 50 * kPi / 180, nu0 = -20 * kPi / 180;
    const long double n = sqrtl(mu / (a * a * a)), P = 2 * kPi / n, p = a * (1 - e * e);
    // Time from periapsis to true anomaly nu in [0, 2 pi), by Kepler's equation.
    auto since = [&](long double nu) {
        nu = fmodl(nu + 4 * kPi, 2 * kPi);
        const long double E = 2 * atan2l(sqrtl(1 - e) * sinl(nu / 2), sqrtl(1 + e) * cosl(nu / 2));
        const long double M = E - e * sinl(E);
        return fmodl(M + 2 * kPi, 2 * kPi) / n;
    };
    auto ahead = [&](long double nu) {
        long double t = since(nu) - since(nu0);
        if (t <= 0) t += P;
        return t;
    };
    // Position and velocity at nu0 in the orbit plane, the periapsis at omega
    // from the node line (x), the plane tilted about x.
    const long double r = p / (1 + e * cosl(nu0)), k = sqrtl(mu / p), u = omega + nu0;
    const Tilt tilt{incl, 0};
    const Vec rr = tilt(Vec{r * cosl(u), r * sinl(u), 0});
    const Vec vv = tilt(Vec{-k * (sinl(u) + e * sinl(omega)), k * (cosl(u) + e * cosl(omega)), 0});
    const long double dt = 600;
    const SimLocals s = RunState(m1, m2, rr, vv, dt);
    struct Case {
        BurnSpec b;
        long double when;  // from the elements
    };
    const Case cases[] = {
        {At(BurnMoment::Periapsis), ahead(0)},
        {At(BurnMoment::Apoapsis), ahead(kPi)},
        {At(BurnMoment::AscendingNode), ahead(-omega)},
        {At(BurnMoment::DescendingNode), ahead(kPi - omega)},
        // Body 1 about body 2: the same apsides, and its ascending node is
        // where body 2 descends.
        {At(BurnMoment::Periapsis, 1), ahead(0)},
        {At(BurnMoment::AscendingNode, 1), ahead(kPi - omega)},
        {At(BurnMoment::AtTime, 2, 1e7L), 1e7L},
    };
    const long long perOrbit = static_cast<long long>(P / dt) + 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.b.At) << ", body " << c.b.Body);
        // The step's orbit runs a little apart from the exact one: within a
        // few steps of the time the elements give.
        const long double t = StepUntil(s, c.b, perOrbit);
        ASSERT_FALSE(std::isnan(t)) << "never came";
        EXPECT_GE(double(t), double(c.when) - 10 * double(dt));
        EXPECT_LE(double(t), double(c.when) + 10 * double(dt));
        // The exact orbit's own time agrees with the elements closely.
        const MomentAhead m = TimeToMoment(s, m1, m2, c.b);
        ASSERT_TRUE(m.Defined) << m.Why;
        EXPECT_NEAR(double(m.Seconds), double(c.when), 1e-9 * double(P));
        if (c.b.At == BurnMoment::AtTime) continue;
        // Once an orbit: from the step after it, the next one is an orbit on.
        SimLocals later = s;
        while (later.ElapsedTime < t) SimulationStep(later);
        const long double next = StepUntil(later, c.b, perOrbit);
        EXPECT_NEAR(double(next - t), double(P), 20 * double(dt));
    }
}

TEST(BurnMoments, StartingExactlyAtTheMomentWaitsForTheNextOne) {
    // At periapsis (r.v 0, or within its rounding), in the plane (z = 0)
    // going up: the first step is no turn, so the burn comes an orbit later,
    // on the step and on the exact orbit alike. Turned about z the rounding
    // of r.v and of the angle from periapsis falls either way.
    const long double mu = Mu(kSunMass, kEarthMass), q = 0.7L * kAU, e = 0.3L;
    const long double a = q / (1 - e), P = 2 * kPi * sqrtl(a * a * a / mu), dt = 3600;
    const long double vq = sqrtl(mu * (1 + e) / q);
    for (long double node : {0.0L, 1.2L, 2.5L, -0.7L, 3.0L, -2.2L}) {
        SCOPED_TRACE(double(node));
        const Tilt tilt{0.3L, node};
        const SimLocals s = RunState(kSunMass, kEarthMass, tilt(Vec{q, 0, 0}), tilt(Vec{0, vq, 0}), dt);
        ASSERT_EQ(RadialVelocitySign(s), 0);
        ASSERT_EQ(HeightSign(s, 2), 0);
        for (BurnMoment m : {BurnMoment::Periapsis, BurnMoment::AscendingNode}) {
            SCOPED_TRACE(Name(m));
            const MomentAhead ahead = TimeToMoment(s, kSunMass, kEarthMass, At(m));
            ASSERT_TRUE(ahead.Defined);
            EXPECT_NEAR(double(ahead.Seconds / P), 1.0, 1e-12);
            if (node != 0) continue;  // the step's own timing once is enough
            const long double t = StepUntil(s, At(m), static_cast<long long>(2 * P / dt));
            EXPECT_NEAR(double(t), double(P), 20 * double(dt));
        }
    }
}

TEST(BurnMoments, ABackwardRunMeetsTheSamePoints) {
    // dt < 0: the periapsis is still where r is least, the ascending node
    // still where the forward motion goes up, a time is reached from above.
    const long double mu = Mu(kSunMass, kEarthMass), q = 0.7L * kAU, e = 0.3L;
    const long double a = q / (1 - e), P = 2 * kPi * sqrtl(a * a * a / mu);
    const long double vq = sqrtl(mu * (1 + e) / q);
    const ExactOrbit o = PrepareExactOrbit(
        PairState(kSunMass, kEarthMass, {q, 0, 0}, {0, vq * cosl(0.3L), vq * sinl(0.3L)}), kSunMass, kEarthMass);
    // A quarter period after periapsis, heading out and up; run backwards.
    const ExactState e4 = ExactAfter(o, P / 4);
    SimLocals s = RunState(kSunMass, kEarthMass, e4.Separation, e4.RelativeVelocity, -600);
    s.ElapsedTime = 5e7L;
    struct Case {
        BurnSpec b;
        long double when;  // the clock change to it (negative)
    };
    const Case cases[] = {
        {At(BurnMoment::Periapsis), -P / 4},
        {At(BurnMoment::AscendingNode), -P / 4},  // the periapsis is on the node
        {At(BurnMoment::Apoapsis), -P / 4 - P / 2},
        {At(BurnMoment::DescendingNode), -P / 4 - P / 2},
        {At(BurnMoment::AtTime, 2, 5e7L - 1e6L), -1e6L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.b.At));
        const long double t = StepUntil(s, c.b, static_cast<long long>(P / 600) + 2);
        ASSERT_FALSE(std::isnan(t));
        EXPECT_NEAR(double(t - s.ElapsedTime), double(c.when), 12 * 600.0);
        const MomentAhead m = TimeToMoment(s, kSunMass, kEarthMass, c.b);
        ASSERT_TRUE(m.Defined) << m.Why;
        EXPECT_NEAR(double(m.Seconds), double(c.when), 1e-9 * double(P));
    }
}

TEST(BurnMoments, ATimeAlreadyReachedComesAfterTheNextStep) {
    SimLocals s = RunState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 3e4L, 0}, 100);
    s.ElapsedTime = 5000;
    EXPECT_EQ(StepUntil(s, At(BurnMoment::AtTime, 2, 4000), 10), 5100);
    EXPECT_EQ(StepUntil(s, At(BurnMoment::AtTime, 2, 5000), 10), 5100);
    EXPECT_EQ(StepUntil(s, At(BurnMoment::AtTime, 2, 5250), 10), 5300);  // the first step whose clock reaches it
    EXPECT_EQ(double(TimeToMoment(s, kSunMass, kEarthMass, At(BurnMoment::AtTime, 2, 4000)).Seconds), 0.0);
    EXPECT_EQ(double(TimeToMoment(s, kSunMass, kEarthMass, At(BurnMoment::AtTime, 2, 5250)).Seconds), 250.0);
    // A clock set back (TIME=0) waits for it again.
    s.ElapsedTime = 0;
    EXPECT_EQ(StepUntil(s, At(BurnMoment::AtTime, 2, 250), 10), 300);
    // Now comes at once, whatever the state.
    EXPECT_TRUE(MomentReached(At(BurnMoment::Now), s, s));
}

// ---- The time to a moment on the exact orbit ----------------------------------

TEST(TimeToMoment, TheStateThereIsAtTheMomentAndNoneComesBefore) {
    const long double mu = Mu(kSunMass, kEarthMass);
    const Tilt tilt{0.6L, 0.9L}, retro{kPi - 0.5L, -0.3L};
    struct Orbit {
        const char* name;
        Vec r, v;
        std::vector<BurnMoment> moments;
    };
    const long double vc = sqrtl(mu / kAU);
    using M = BurnMoment;
    const std::vector<M> all = {M::Periapsis, M::Apoapsis, M::AscendingNode, M::DescendingNode};
    const Orbit orbits[] = {
        {"ellipse e 0.3, tilted", tilt(Vec{kAU, 2e10L, 0}), tilt(Vec{-2e3L, 1.2L * vc, 0}), all},
        {"retrograde ellipse", retro(Vec{kAU, 0, 0}), retro(Vec{4e3L, 0.8L * vc, 0}), all},
        {"e 0.99", tilt(Vec{0.5L * kAU, 0, 0}), tilt(Vec{-3e3L, 1.41L * sqrtl(mu / (0.5L * kAU)), 0}), all},
        {"nearly circular, e 1e-6", tilt(Vec{kAU, 0, 0}), tilt(Vec{1e-6L * vc, vc, 0}), all},
        {"hyperbola coming in",
         tilt(Vec{3 * kAU, 0, 0}),
         tilt(Vec{-5e4L, 1e4L, 0}),
         {M::Periapsis, M::AscendingNode, M::DescendingNode}},
    };
    for (const Orbit& c : orbits) {
        for (M m : c.moments) {
            for (int body : {2, 1}) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << Name(m) << ", body " << body);
                const SimLocals s = PairState(kSunMass, kEarthMass, c.r, c.v, {1e12L, 0, 0}, {0, 1e4L, 0});
                const BurnSpec b = At(m, body);
                const MomentAhead ahead = TimeToMoment(s, kSunMass, kEarthMass, b);
                if (!ahead.Defined) {
                    // The open orbit passes one of its nodes before the
                    // periapsis: only then may it say it never comes.
                    EXPECT_STREQ(c.name, "hyperbola coming in") << ahead.Why;
                    EXPECT_TRUE(IsNode(m)) << ahead.Why;
                    continue;
                }
                ASSERT_GT(double(ahead.Seconds), 0.0);
                const ExactOrbit o = PrepareExactOrbit(s, kSunMass, kEarthMass);
                // Around the moment, the watched sign turns the right way.
                const long double eps = 1e-6L * ahead.Seconds + 1;
                SimLocals before = s, after = s;
                PutBodies(before, ExactAfter(o, ahead.Seconds - eps).Bodies);
                PutBodies(after, ExactAfter(o, ahead.Seconds + eps).Bodies);
                before.dt = after.dt = 1;
                EXPECT_TRUE(MomentReached(b, before, after));
                // And no such turn comes earlier.
                SimLocals prev = s;
                prev.dt = 1;
                const int samples = 4000;
                for (int i = 1; i <= samples; ++i) {
                    SimLocals here = s;
                    here.dt = 1;
                    PutBodies(here, ExactAfter(o, (ahead.Seconds - eps) * i / samples).Bodies);
                    EXPECT_FALSE(MomentReached(b, prev, here)) << "an earlier one at sample " << i;
                    prev = here;
                }
            }
        }
    }
}

TEST(TimeToMoment, MomentsThatNeverComeAreRefused) {
    const long double mu = Mu(kSunMass, kEarthMass), vc = sqrtl(mu / kAU);
    struct Case {
        const char* name;
        Vec r, v;
        BurnMoment m;
        const char* says;
    };
    using M = BurnMoment;
    const Case cases[] = {
        {"the apsis of a circle", {kAU, 0, 0}, {0, vc, 0}, M::Periapsis, "circular"},
        {"the apoapsis of a hyperbola", {kAU, 0, 0}, {0, 2 * vc, 0}, M::Apoapsis, "open"},
        {"a periapsis passed on a hyperbola", {kAU, 0, 0}, {1e4L, 2 * vc, 0}, M::Periapsis, "leaves for good"},
        {"a node of an orbit in the x-y plane", {kAU, 0, 0}, {1e3L, vc, 0}, M::AscendingNode, "x-y plane"},
        {"an apsis of a radial orbit", {kAU, 0, 0}, {-1e3L, 0, 0}, M::Apoapsis, "radial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MomentAhead a = TimeToMoment(PairState(kSunMass, kEarthMass, c.r, c.v), kSunMass, kEarthMass, At(c.m));
        EXPECT_FALSE(a.Defined);
        EXPECT_NE(a.Why.find(c.says), std::string::npos) << a.Why;
    }
    const MomentAhead none = TimeToMoment(PairState(0, 0, {kAU, 0, 0}, {0, vc, 0}), 0, 0, At(M::Periapsis));
    EXPECT_FALSE(none.Defined);
    EXPECT_NE(none.Why.find("not more than 0"), std::string::npos) << none.Why;
}

// ---- Applying and previewing burns ----------------------------------------------

TEST(Burns, ApplyingNowChangesTheBodysVelocityByTheFramesVector) {
    const long double mu = Mu(kSunMass, kEarthMass), vc = sqrtl(mu / kAU);
    const SimLocals s = PairState(kSunMass, kEarthMass, Tilt{0.3L, 0}(Vec{kAU, 0, 0}), Tilt{0.3L, 0}(Vec{0, vc, 0}));
    for (int body : {1, 2}) {
        SCOPED_TRACE(body);
        BurnSpec b = At(BurnMoment::Now, body);
        b.Dv = {12, -3, 4};
        SimLocals after = s;
        const AppliedBurn a = ApplyBurn(after, b);
        ASSERT_TRUE(a.Applied) << a.Why;
        const Vec want = BurnVelocityChange(OrbitFrameOf(s, body), b.Dv);
        EXPECT_EQ(a.DeltaV.x, want.x);
        EXPECT_EQ(a.DeltaV.y, want.y);
        EXPECT_EQ(a.DeltaV.z, want.z);
        EXPECT_NEAR(double(Norm(a.DeltaV)), 13.0, 1e-12);
        const Vec v0 = body == 2 ? simvec::Velocity2(s) : simvec::Velocity1(s);
        const Vec v1 = body == 2 ? simvec::Velocity2(after) : simvec::Velocity1(after);
        const Vec other0 = body == 2 ? simvec::Velocity1(s) : simvec::Velocity2(s);
        const Vec other1 = body == 2 ? simvec::Velocity1(after) : simvec::Velocity2(after);
        EXPECT_EQ(v1.x, v0.x + want.x);
        EXPECT_EQ(v1.y, v0.y + want.y);
        EXPECT_EQ(v1.z, v0.z + want.z);
        EXPECT_EQ(other1.x, other0.x);
        EXPECT_EQ(other1.y, other0.y);
        EXPECT_EQ(other1.z, other0.z);
    }
    // No frame (at rest relative to each other): refused, nothing changed.
    SimLocals still = PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 0, 0});
    BurnSpec b = At(BurnMoment::Now);
    b.Dv.Prograde = 10;
    const AppliedBurn refused = ApplyBurn(still, b);
    EXPECT_FALSE(refused.Applied);
    EXPECT_NE(refused.Why.find("no prograde"), std::string::npos) << refused.Why;
    EXPECT_EQ(still.VX2, PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 0, 0}).VX2);
    b.Dv.Prograde = std::nanl("");
    SimLocals moving = s;
    EXPECT_FALSE(ApplyBurn(moving, b).Applied);
}

TEST(Burns, PreviewGivesTheOrbitAfterTheBurn) {
    const long double mu = Mu(kSunMass, kEarthMass), vc = sqrtl(mu / kAU);
    const SimLocals circle =
        PairState(kSunMass, kEarthMass, Tilt{0.5L, 0}(Vec{kAU, 0, 0}), Tilt{0.5L, 0}(Vec{0, vc, 0}));
    const long double incl = 0.5L * 180 / kPi;
    struct Case {
        const char* name;
        BurnComponents dv;
        bool bound;
        long double a, e, periapsis, apoapsis, excess;
    };
    auto aOf = [&](long double v) { return 1 / (2 / kAU - v * v / mu); };
    const long double up = 3000, down = -5000, out = 20000;
    const long double aUp = aOf(vc + up), aDown = aOf(vc + down);
    const Case cases[] = {
        {"prograde 3 km/s", {up, 0, 0}, true, aUp, 1 - kAU / aUp, kAU, 2 * aUp - kAU, 0},
        {"retrograde 5 km/s", {down, 0, 0}, true, aDown, kAU / aDown - 1, 2 * aDown - kAU, kAU, 0},
        {"prograde 20 km/s: away for good",
         {out, 0, 0},
         false,
         aOf(vc + out),
         0,
         kAU,
         0,
         sqrtl((vc + out) * (vc + out) - 2 * mu / kAU)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BurnSpec b = At(BurnMoment::Now);
        b.Dv = c.dv;
        const BurnPreview p = PreviewBurn(circle, kSunMass, kEarthMass, b);
        ASSERT_TRUE(p.Defined) << p.Why;
        EXPECT_EQ(double(p.SecondsAhead), 0.0);
        EXPECT_NEAR(double(p.DeltaVMagnitude), fabs(double(c.dv.Prograde)), 1e-9);
        EXPECT_EQ(p.Orbit.Bound, c.bound);
        EXPECT_NEAR(double(p.Orbit.SemiMajorAxis / c.a), 1.0, 1e-13);
        EXPECT_NEAR(double(p.Orbit.Inclination), double(incl), 1e-12);
        EXPECT_NEAR(double(p.Orbit.Periapsis / c.periapsis), 1.0, 1e-13);
        if (c.bound) {
            EXPECT_NEAR(double(p.Orbit.Eccentricity / c.e), 1.0, 1e-12);
            EXPECT_NEAR(double(p.Orbit.Apoapsis / c.apoapsis), 1.0, 1e-13);
            EXPECT_NEAR(double(p.Orbit.Period / (2 * kPi * sqrtl(c.a * c.a * c.a / mu))), 1.0, 1e-13);
        } else {
            EXPECT_NEAR(double(p.Orbit.ExcessSpeed / c.excess), 1.0, 1e-13);
        }
        // Points of the new orbit from the burn point on.
        const std::vector<Vec> pts = PreviewPoints(p, kSunMass, kEarthMass, 64, 10 * kAU);
        ASSERT_EQ(pts.size(), 64u);
        EXPECT_LE(double(Norm(pts.front() - RelativePosition(circle))), 1e-3);
        long double far = 0;
        for (const Vec& q : pts) far = fmaxl(far, Norm(q));
        EXPECT_NEAR(double(far / (c.bound ? fmaxl(c.apoapsis, kAU) : 10 * kAU)), 1.0, 2e-3);
    }
}

TEST(Burns, PreviewAtALaterMomentStartsWhereTheBodyWillBe) {
    // From periapsis of an ellipse, a burn at apoapsis is half a period on,
    // at the apoapsis distance, and there a prograde burn raises the periapsis.
    const long double mu = Mu(kSunMass, kEarthMass), q = 0.6L * kAU, Q = 1.4L * kAU, a = (q + Q) / 2;
    const long double e = (Q - q) / (Q + q), vq = sqrtl(mu * (1 + e) / q), vQ = sqrtl(mu * (2 / Q - 1 / a));
    const SimLocals s = PairState(kSunMass, kEarthMass, {q, 0, 0}, {0, vq, 0}, {0, 0, 0}, {1e3L, 0, 0});
    BurnSpec b = At(BurnMoment::Apoapsis);
    b.Dv.Prograde = 1000;
    const BurnPreview p = PreviewBurn(s, kSunMass, kEarthMass, b);
    ASSERT_TRUE(p.Defined) << p.Why;
    const long double P = 2 * kPi * sqrtl(a * a * a / mu);
    EXPECT_NEAR(double(p.SecondsAhead / (P / 2)), 1.0, 1e-12);
    EXPECT_NEAR(double(p.Before.ElapsedTime), double(P / 2), 1e-3);
    EXPECT_NEAR(double(Norm(RelativePosition(p.Before)) / Q), 1.0, 1e-13);
    const long double v = vQ + 1000, aNew = 1 / (2 / Q - v * v / mu);
    EXPECT_NEAR(double(p.Orbit.Apoapsis / Q), 1.0, 1e-12);
    EXPECT_NEAR(double(p.Orbit.Periapsis / (2 * aNew - Q)), 1.0, 1e-12);
    // A moment that never comes: no preview, and why.
    const BurnPreview none = PreviewBurn(PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, sqrtl(mu / kAU), 0}),
                                         kSunMass, kEarthMass, At(BurnMoment::Apoapsis));
    EXPECT_FALSE(none.Defined);
    EXPECT_NE(none.Why.find("circular"), std::string::npos) << none.Why;
}

// ---- Planned transfers ----------------------------------------------------------

TEST(Transfers, HohmannEqualsTheTextbook) {
    const long double mu = Mu(kSunMass, kEarthMass);
    struct Case {
        const char* name;
        long double r1, r2;
        int body;
        BurnMoment second;
    };
    const Case cases[] = {
        {"Earth to Mars", kAU, kMarsRadius, 2, BurnMoment::Apoapsis},
        {"Earth to Venus", kAU, 1.082e11L, 2, BurnMoment::Periapsis},
        {"Earth to Mars, burning body 1", kAU, kMarsRadius, 1, BurnMoment::Apoapsis},
        {"low orbit to far out", 7e9L, 4.5e12L, 2, BurnMoment::Apoapsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tilt tilt{0.4L, 0.2L};
        const SimLocals s = PairState(kSunMass, kEarthMass, tilt(Vec{c.r1, 0, 0}), tilt(Vec{0, sqrtl(mu / c.r1), 0}));
        const HohmannPlan h = PlanHohmann(s, kSunMass, kEarthMass, c.r2, c.body);
        ASSERT_TRUE(h.Defined) << h.Why;
        // Written as the textbooks write them.
        const long double dv1 = sqrtl(mu / c.r1) * (sqrtl(2 * c.r2 / (c.r1 + c.r2)) - 1);
        const long double dv2 = sqrtl(mu / c.r2) * (1 - sqrtl(2 * c.r1 / (c.r1 + c.r2)));
        const long double time = kPi * sqrtl((c.r1 + c.r2) * (c.r1 + c.r2) * (c.r1 + c.r2) / (8 * mu));
        EXPECT_NEAR(double(h.Dv1 / dv1), 1.0, 1e-9);
        EXPECT_NEAR(double(h.Dv2 / dv2), 1.0, 1e-9);
        EXPECT_NEAR(double(h.TransferTime / time), 1.0, 1e-9);
        EXPECT_EQ(double(h.SecondsToFirst), 0.0);
        EXPECT_EQ(h.First.At, BurnMoment::Now);
        EXPECT_EQ(h.Second.At, c.second);
        EXPECT_EQ(h.First.Body, c.body);
        EXPECT_EQ(h.Second.Body, c.body);
        EXPECT_EQ(double(h.First.Dv.Prograde), double(h.Dv1));
        EXPECT_EQ(double(h.Second.Dv.Prograde), double(h.Dv2));
        EXPECT_EQ(double(h.First.Dv.Normal + h.First.Dv.Radial + h.Second.Dv.Normal + h.Second.Dv.Radial), 0.0);
        // On the exact orbit: the first burn's orbit reaches R at the second
        // burn's moment, after the transfer time.
        BurnSpec first = h.First;
        SimLocals after = s;
        ASSERT_TRUE(ApplyBurn(after, first).Applied);
        const MomentAhead arrive = TimeToMoment(after, kSunMass, kEarthMass, h.Second);
        ASSERT_TRUE(arrive.Defined) << arrive.Why;
        EXPECT_NEAR(double(arrive.Seconds / h.TransferTime), 1.0, 1e-9);
        const BurnPreview second = PreviewBurn(after, kSunMass, kEarthMass, h.Second);
        ASSERT_TRUE(second.Defined) << second.Why;
        EXPECT_NEAR(double(Norm(RelativePosition(second.Before)) / c.r2), 1.0, 1e-12);
        EXPECT_LT(double(second.Orbit.Eccentricity), 1e-12);
        EXPECT_NEAR(double(second.Orbit.SemiMajorAxis / c.r2), 1.0, 1e-12);
    }
}

TEST(Transfers, HohmannOnTheStepEndsCircularAtTheTargetRadius) {
    // Earth-like circle to Mars's radius at dt = 3600 s with the program's
    // step: the first burn now, the second when the step reaches apoapsis.
    const long double mu = Mu(kSunMass, kEarthMass), dt = 3600;
    SimLocals s = RunState(kSunMass, kEarthMass, Tilt{kPi / 6, 0}(Vec{kAU, 0, 0}),
                           Tilt{kPi / 6, 0}(Vec{0, sqrtl(mu / kAU), 0}), dt);
    const HohmannPlan h = PlanHohmann(s, kSunMass, kEarthMass, kMarsRadius);
    ASSERT_TRUE(h.Defined) << h.Why;
    ASSERT_TRUE(ApplyBurn(s, h.First).Applied);
    bool arrived = false;
    for (long long i = 0; i < static_cast<long long>(2 * h.TransferTime / dt); ++i) {
        const SimLocals before = s;
        ASSERT_TRUE(SimulationStep(s));
        if (MomentReached(h.Second, before, s)) {
            arrived = true;
            break;
        }
    }
    ASSERT_TRUE(arrived);
    EXPECT_NEAR(double(s.ElapsedTime / h.TransferTime), 1.0, 2e-3);
    ASSERT_TRUE(ApplyBurn(s, h.Second).Applied);
    const KeplerOrbit k = KeplerFromState(s, kSunMass, kEarthMass);
    std::printf(
        "Hohmann to %.4Lg m at dt %.0Lf s: dv1 %.3Lf m/s, dv2 %.3Lf m/s, %.3Lf days; after: a %.6Lg m, e %.3Lg\n",
        kMarsRadius, dt, h.Dv1, h.Dv2, h.TransferTime / 86400, k.SemiMajorAxis, k.Eccentricity);
    EXPECT_NEAR(double(k.SemiMajorAxis / kMarsRadius), 1.0, 1e-3);
    EXPECT_LT(double(k.Eccentricity), 5e-3);
    // And it stays there: a further orbit keeps within the same bounds.
    long double nearest = 1e30L, farthest = 0;
    for (long long i = 0; i < static_cast<long long>(k.Period / dt); ++i) {
        ASSERT_TRUE(SimulationStep(s));
        const long double r = Norm(RelativePosition(s));
        nearest = fminl(nearest, r);
        farthest = fmaxl(farthest, r);
    }
    EXPECT_GT(double(nearest / kMarsRadius), 1 - 6e-3);
    EXPECT_LT(double(farthest / kMarsRadius), 1 + 6e-3);
}

TEST(Transfers, HohmannLaterAndItsRefusals) {
    const long double mu = Mu(kSunMass, kEarthMass), vc = sqrtl(mu / kAU);
    SimLocals circle = PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, vc, 0});
    circle.ElapsedTime = 1e6L;
    circle.dt = 60;
    // The first burn at a time: planned from where the body will be then.
    const HohmannPlan later = PlanHohmann(circle, kSunMass, kEarthMass, kMarsRadius, 2, BurnMoment::AtTime, 4e6L);
    ASSERT_TRUE(later.Defined) << later.Why;
    EXPECT_NEAR(double(later.SecondsToFirst), 3e6, 1e-6);
    EXPECT_EQ(later.First.At, BurnMoment::AtTime);
    EXPECT_EQ(double(later.First.Time), 4e6);
    const HohmannPlan now = PlanHohmann(circle, kSunMass, kEarthMass, kMarsRadius);
    EXPECT_NEAR(double(later.Dv1 / now.Dv1), 1.0, 1e-12);
    struct Case {
        const char* name;
        SimLocals s;
        long double R;
        const char* says;
    };
    const Case cases[] = {
        {"an eccentric orbit", PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 1.2L * vc, 0}), kMarsRadius,
         "not near circular"},
        {"a radius of 0", circle, 0, "above 0"},
        {"a radius not a number", circle, std::nanl(""), "above 0"},
        {"the radius it is at", circle, kAU, "already at that radius"},
        {"no orbit", PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 0, 0}), kMarsRadius, "no prograde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HohmannPlan h = PlanHohmann(c.s, kSunMass, kEarthMass, c.R);
        EXPECT_FALSE(h.Defined);
        EXPECT_NE(h.Why.find(c.says), std::string::npos) << h.Why;
    }
}

TEST(Transfers, CircularisingAtAnApsis) {
    const long double mu = Mu(kSunMass, kEarthMass), q = 0.6L * kAU, Q = 1.4L * kAU, a = (q + Q) / 2;
    const long double e = (Q - q) / (Q + q), vq = sqrtl(mu * (1 + e) / q);
    const long double P = 2 * kPi * sqrtl(a * a * a / mu);
    // A quarter period past periapsis, tilted.
    const Tilt tilt{0.7L, 0.1L};
    const ExactOrbit o =
        PrepareExactOrbit(PairState(kSunMass, kEarthMass, {q, 0, 0}, {0, vq, 0}), kSunMass, kEarthMass);
    const ExactState e4 = ExactAfter(o, P / 4);
    const SimLocals s = PairState(kSunMass, kEarthMass, tilt(e4.Separation), tilt(e4.RelativeVelocity));
    struct Case {
        BurnMoment apsis;
        long double radius, speed;  // vis-viva at the apsis
    };
    const Case cases[] = {
        {BurnMoment::Apoapsis, Q, sqrtl(mu * (2 / Q - 1 / a))},
        {BurnMoment::Periapsis, q, sqrtl(mu * (2 / q - 1 / a))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.apsis));
        const CircularisePlan plan = PlanCircularise(s, kSunMass, kEarthMass, c.apsis);
        ASSERT_TRUE(plan.Defined) << plan.Why;
        EXPECT_NEAR(double(plan.Radius / c.radius), 1.0, 1e-13);
        EXPECT_NEAR(double(plan.Burn.Dv.Prograde / (sqrtl(mu / c.radius) - c.speed)), 1.0, 1e-10);
        EXPECT_EQ(plan.Burn.At, c.apsis);
        // Applied at the exact apsis: a circle of that radius.
        const BurnPreview there = PreviewBurn(s, kSunMass, kEarthMass, plan.Burn);
        ASSERT_TRUE(there.Defined) << there.Why;
        EXPECT_NEAR(double(there.SecondsAhead), double(plan.SecondsAhead), 1e-6);
        EXPECT_LT(double(there.Orbit.Eccentricity), 1e-12);
        EXPECT_NEAR(double(there.Orbit.SemiMajorAxis / c.radius), 1.0, 1e-12);
    }
    const CircularisePlan none =
        PlanCircularise(PairState(kSunMass, kEarthMass, {kAU, 0, 0}, {0, 2 * sqrtl(mu / kAU), 0}), kSunMass, kEarthMass,
                        BurnMoment::Apoapsis);
    EXPECT_FALSE(none.Defined);
    EXPECT_NE(none.Why.find("open"), std::string::npos) << none.Why;
    EXPECT_FALSE(PlanCircularise(s, kSunMass, kEarthMass, BurnMoment::AscendingNode).Defined);
}

}  // namespace
