// The step function, the force coefficients and the radius rule, without a thread.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sim_test_util.h"

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// Builds the locals for one step by hand, without touching the shared record. The masses enter
// only through K1 and K2, and the density in ro is not read. ElapsedTime is not set here, so a
// test that needs a clock other than the starting one must set it after the call.
SimLocals TwoBodies(BodyValues b1, BodyValues b2, long double dt) {
    SimLocals s;
    s.X1 = b1.x;
    s.Y1 = b1.y;
    s.Z1 = b1.z;
    s.VX1 = b1.vx;
    s.VY1 = b1.vy;
    s.VZ1 = b1.vz;
    s.X2 = b2.x;
    s.Y2 = b2.y;
    s.Z2 = b2.z;
    s.VX2 = b2.vx;
    s.VY2 = b2.vy;
    s.VZ2 = b2.vz;
    const ForceCoefficients k = ComputeForceCoefficients(b1.m, b2.m);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.dt = dt;
    return s;
}

// With both masses 1, a distance of 1 and dt 1, the coefficient, R^3 and the step length drop out,
// so the new velocity is the gravity constant itself and can be checked to the last bit.
TEST(Step, FirstStepOfTwoUnitMassesOneMetreApart) {
    SimLocals s = TwoBodies({.m = 1}, {.x = 1, .m = 1}, 1);
    ASSERT_TRUE(SimulationStep(s));

    char text[64];
    std::snprintf(text, sizeof text, "%.16Le", s.VX1);
    EXPECT_STREQ(text, "6.6738399528976089e-11");
    // The f suffix matters: the constant is first rounded to a float's 24 bits and then widened
    // exactly. That is why the text above reads 6.67383995... and not 6.67384, and a double or
    // long double literal would not have the same bits.
    EXPECT_TRUE(SameBits(s.VX1, static_cast<long double>(6.67384e-11f))) << Hex(s.VX1);
    // The position already uses the new velocity.
    EXPECT_TRUE(SameBits(s.X1, s.VX1)) << Hex(s.X1);
    EXPECT_TRUE(SameBits(s.VX2, -s.VX1)) << Hex(s.VX2);
    EXPECT_TRUE(SameBits(s.X2, 1 - s.VX1)) << Hex(s.X2);
    EXPECT_EQ(s.ElapsedTime, 1);
    // Plain equality is used here because it accepts a zero of either sign, which SameBits would
    // tell apart.
    for (long double v : {s.Y1, s.Z1, s.VY1, s.VZ1, s.Y2, s.Z2, s.VY2, s.VZ2}) EXPECT_EQ(v, 0);
}

// One step from rest against Newton's law, in every direction and at other
// distances than 1: a = G * (other mass) * d / R^3 towards the other body.
TEST(Step, FirstStepFollowsTheInverseSquareLaw) {
    struct Row {
        long double x2, y2, z2, m1, m2, dt;
    } rows[] = {
        {2, 0, 0, 1, 1, 1},       {0, 0.5L, 0, 1, 4, 1},     {0, 0, -3, 5, 2, 0.5L},
        {3, 4, 0, 1e3L, 2e3L, 2}, {-1, 2, -2, 7, 0.25L, 10}, {1e7L, -2e7L, 5e6L, 5.972e24L, 7.342e22L, 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("body 2 at (" + Hex(r.x2) + ", " + Hex(r.y2) + ", " + Hex(r.z2) + ")");
        SimLocals s = TwoBodies({.m = r.m1}, {.x = r.x2, .y = r.y2, .z = r.z2, .m = r.m2}, r.dt);
        ASSERT_TRUE(SimulationStep(s));
        const long double R = sqrtl(r.x2 * r.x2 + r.y2 * r.y2 + r.z2 * r.z2);
        const long double d[3] = {r.x2, r.y2, r.z2};
        const long double v1[3] = {s.VX1, s.VY1, s.VZ1}, p1[3] = {s.X1, s.Y1, s.Z1};
        const long double v2[3] = {s.VX2, s.VY2, s.VZ2}, p2[3] = {s.X2, s.Y2, s.Z2};
        for (int axis = 0; axis < 3; ++axis) {
            // d points from body 1 to body 2, so body 1 gains velocity along d and body 2 against
            // it. For the row with y2 = 0.5, m1 = 1 and m2 = 4, d / R^3 is 0.5 / 0.125 = 4, which
            // gives 16 G for body 1 and -4 G for body 2.
            const long double want1 = r.dt * kGravity * r.m2 * d[axis] / (R * R * R);
            const long double want2 = -r.dt * kGravity * r.m1 * d[axis] / (R * R * R);
            // The tolerance scales with the expected value, so on an axis where the bodies do not
            // differ it is zero and the result must be exactly zero.
            const long double tol1 = 1e-17L * std::fabs(want1), tol2 = 1e-17L * std::fabs(want2);
            EXPECT_NEAR(v1[axis], want1, tol1) << "axis " << axis;
            EXPECT_NEAR(v2[axis], want2, tol2) << "axis " << axis;
            // The bodies start at rest and the position moves with the already updated velocity,
            // so the displacement is dt times the new velocity, without the factor 1/2 of the
            // constant-acceleration formula.
            EXPECT_NEAR(p1[axis], r.dt * want1, 1e-17L * std::fabs(r.dt * want1)) << "axis " << axis;
            // Body 2 starts at d, so its displacement has to be recovered by subtraction. The
            // rounding of that position grows with the distance rather than with the displacement,
            // hence the extra term in d.
            EXPECT_NEAR(p2[axis] - d[axis], r.dt * want2,
                        1e-15L * std::fabs(d[axis]) + 1e-17L * std::fabs(r.dt * want2))
                << "axis " << axis;
        }
        EXPECT_EQ(s.ElapsedTime, r.dt);
    }
}

struct MomentumCase {
    const char* name;
    BodyValues b1, b2;
    long double dt;
};

// Body 2 must be driven by the separation from the start of the step, not by
// body 1's new position: only then do the two momentum changes cancel.
TEST(Step, OneStepConservesMomentumForUnequalMasses) {
    const MomentumCase cases[] = {
        {"close and fast: body 1 moves most of the gap in one step",
         {.m = 1e10L},
         {.x = 1, .y = 0.5L, .z = -0.25L, .m = 3e9L},
         1},
        {"earth and moon, one minute",
         {.vy = 12.5L, .m = 5.972e24L},
         {.x = 3.844e8L, .y = 1.5e7L, .z = -2e6L, .vx = -3, .vy = 1022, .vz = 40, .m = 7.342e22L},
         60},
        {"sun and a comet, negative step",
         {.x = -1e9L, .vz = 3, .m = 1.989e30L},
         {.x = 4e10L, .y = -7e9L, .vx = 1e4L, .m = 2.2e14L},
         -3600},
    };
    for (const MomentumCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimLocals s = TwoBodies(c.b1, c.b2, c.dt);
        const long double m1 = c.b1.m, m2 = c.b2.m;
        const long double before[3] = {m1 * s.VX1 + m2 * s.VX2, m1 * s.VY1 + m2 * s.VY2, m1 * s.VZ1 + m2 * s.VZ2};
        // Sums of magnitudes, which cannot cancel as the momenta do. In the first case both bodies
        // start at rest and the total stays near 0 while each body ends with about 1.3e9 along x,
        // so a tolerance relative to the total would be useless.
        const long double scale0[3] = {std::fabs(m1 * s.VX1) + std::fabs(m2 * s.VX2),
                                       std::fabs(m1 * s.VY1) + std::fabs(m2 * s.VY2),
                                       std::fabs(m1 * s.VZ1) + std::fabs(m2 * s.VZ2)};
        ASSERT_TRUE(SimulationStep(s));
        const long double after[3] = {m1 * s.VX1 + m2 * s.VX2, m1 * s.VY1 + m2 * s.VY2, m1 * s.VZ1 + m2 * s.VZ2};
        const long double scale1[3] = {std::fabs(m1 * s.VX1) + std::fabs(m2 * s.VX2),
                                       std::fabs(m1 * s.VY1) + std::fabs(m2 * s.VY2),
                                       std::fabs(m1 * s.VZ1) + std::fabs(m2 * s.VZ2)};
        for (int axis = 0; axis < 3; ++axis) {
            // Allows a few rounding errors of the terms that were added, measured before and after
            // the step.
            const long double tol = 16 * LDBL_EPSILON * (scale0[axis] + scale1[axis]);
            EXPECT_LE(std::fabs(after[axis] - before[axis]), tol)
                << "axis " << axis << ": " << Hex(before[axis]) << " -> " << Hex(after[axis]);
        }
        // The step moved something, so the check above meant something.
        EXPECT_GT(scale1[0] + scale1[1] + scale1[2], 0);
    }
}

// A body of mass 0 is pulled as a test particle and does not pull back.
TEST(Step, MassZeroBodyIsATestParticle) {
    struct Row {
        const char* name;
        BodyValues b1, b2;
        long double vx1, vx2;  // after one step of 1 s, 1 m apart
    } rows[] = {
        {"body 1 massless", {.m = 0}, {.x = 1, .m = 1}, kGravity, 0},
        {"body 2 massless", {.m = 2}, {.x = 1, .m = 0}, 0, -2 * kGravity},
        {"both massless", {.m = 0}, {.x = 1, .m = 0}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SimLocals s = TwoBodies(r.b1, r.b2, 1);
        ASSERT_TRUE(SimulationStep(s));
        // At distance 1 the velocity change equals the coefficient. SameBits also compares the
        // sign bit, so a massless partner must leave exactly +0 here, not -0.
        EXPECT_TRUE(SameBits(s.VX1, r.vx1)) << Hex(s.VX1);
        EXPECT_TRUE(SameBits(s.VX2, r.vx2)) << Hex(s.VX2);
        EXPECT_TRUE(SameBits(s.X1, r.vx1)) << Hex(s.X1);
        EXPECT_TRUE(SameBits(s.X2, 1 + r.vx2)) << Hex(s.X2);
        // Dividing by a body's own zero mass would give 0/0, and the NaN would spread from the
        // coefficients into velocities and positions.
        for (long double v : Fields(s)) EXPECT_FALSE(std::isnan(v));
    }
}

// K1 belongs to body 1 but carries the mass of body 2, and the reverse for K2. With masses 2 and
// 3, K1 is 3 G and K2 is 2 G. A zero mass must still give G times the other mass, where
// product-then-division would yield 0/0.
TEST(Step, CoefficientsWithMassZeroAreFinite) {
    const long double G = kGravity;
    struct Row {
        long double m1, m2, k1, k2;
    } rows[] = {
        {1, 1, G, G},
        {2, 3, 3 * G, 2 * G},  // exact: G has a 24-bit significand
        {0, 1, G, 0},          // body 1 is a test particle
        {1, 0, 0, G},
        {0, 5.972e24L, G * 5.972e24L, 0},
        {7.342e22L, 0, 0, G * 7.342e22L},
        {0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const ForceCoefficients k = ComputeForceCoefficients(r.m1, r.m2);
        EXPECT_TRUE(SameBits(k.K1, r.k1)) << "M1 " << Hex(r.m1) << " M2 " << Hex(r.m2) << ": K1 " << Hex(k.K1);
        EXPECT_TRUE(SameBits(k.K2, r.k2)) << "M1 " << Hex(r.m1) << " M2 " << Hex(r.m2) << ": K2 " << Hex(k.K2);
    }
}

// The product comes first, then the division: for these masses that is not
// the same number as G times the other mass.
TEST(Step, CoefficientIsProductThenDivision) {
    const long double m1 = 3, m2 = 5.972e24L;
    const ForceCoefficients k = ComputeForceCoefficients(m1, m2);
    // Keep this operand order: each multiplication rounds, so another grouping can change the last
    // bit that the comparison below depends on.
    const long double productFirst = (m2 * m1 * kGravity) / m1;
    // Guards the test itself: if both orders rounded to the same number, the checks below could
    // not show which one was used.
    ASSERT_NE(productFirst, kGravity * m2) << "these masses no longer tell the two orders apart";
    EXPECT_TRUE(SameBits(k.K1, productFirst)) << Hex(k.K1);
    EXPECT_FALSE(SameBits(k.K1, kGravity * m2));
}

// A state the step cannot use is left exactly as it was.
TEST(Step, RefusesUnusableSeparationAndChangesNothing) {
    struct Row {
        const char* name;
        BodyValues b1, b2;
        // The expected class. A separation of 1e-2000 is not zero, but its cube, 1e-6000, is below
        // the smallest long double and becomes 0, so it counts as Coincident. Two equal infinities
        // subtract to NaN, and a gap of 2e4932 exceeds the largest long double, so both are
        // NotFinite.
        SeparationFault fault;
    } rows[] = {
        {"both at the origin", {.m = 1}, {.m = 1}, SeparationFault::Coincident},
        {"both at the same point",
         {.x = 1, .y = -2, .z = 3, .vx = 5, .m = 1},
         {.x = 1, .y = -2, .z = 3, .m = 2},
         SeparationFault::Coincident},
        {"so close that R^3 underflows", {.m = 1}, {.x = 1e-2000L, .m = 1}, SeparationFault::Coincident},
        {"a position is NaN", {.x = kNaN, .m = 1}, {.x = 1, .m = 1}, SeparationFault::NotFinite},
        {"a position is infinite", {.m = 1}, {.y = -kInf, .m = 1}, SeparationFault::NotFinite},
        {"both positions infinite", {.x = kInf, .m = 1}, {.x = kInf, .m = 1}, SeparationFault::NotFinite},
        {"the difference overflows", {.x = -1e4932L, .m = 1}, {.x = 1e4932L, .m = 1}, SeparationFault::NotFinite},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SimLocals s = TwoBodies(r.b1, r.b2, 1);
        // A non-zero clock lets the comparison below catch a refused step that advances or clears
        // the time.
        s.ElapsedTime = 5;
        const SimLocals before = s;
        EXPECT_EQ(ClassifySeparation(MeasureSeparation(s)), r.fault);
        EXPECT_FALSE(SimulationStep(s));
        const auto a = Fields(before), b = Fields(s);
        // Bits are compared because NaN is unequal to itself, so the row with a NaN position would
        // fail under ordinary equality even when nothing changed.
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(SameBits(a[i], b[i])) << "field " << i << " changed";
    }
    // A large but finite distance is fine.
    SimLocals far = TwoBodies({.m = 1}, {.x = 1e300L, .m = 1}, 1);
    EXPECT_EQ(ClassifySeparation(MeasureSeparation(far)), SeparationFault::None);
    // The cube of 1e300 is 1e900, beyond a double but well within a long double, so the step must
    // go through.
    EXPECT_TRUE(SimulationStep(far));
}

// The radius is the cube root of 3 m / (4 pi ro). In the second row the volume is 4/3 pi / 1000,
// so r^3 is 0.001 and the radius 0.1.
TEST(Radius, SphereOfTheMassAndDensity) {
    struct Row {
        long double m, ro;
        double radius;
    } rows[] = {
        {4.0L / 3.0L * 3.141592653589793L * 1000.0L, 1, 10.0},  // r 10 m at 1 kg/m^3
        {4.0L / 3.0L * 3.141592653589793L, 1000, 0.1},
        {5.972e24L, 5514, 6.371e6},  // the earth, to about a kilometre
        {1, 1, 0.62035049089940},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(SphereRadius(r.m, r.ro), r.radius, r.radius * 2e-4) << "M " << Hex(r.m) << " RO " << Hex(r.ro);
}

TEST(Radius, OddValuesGiveZeroInfinityOrNaNWithoutTrapping) {
    // Results are sorted into classes because a NaN expectation cannot be tested with EXPECT_EQ.
    enum Expect { kZero, kPosInf, kNotANumber };
    struct Row {
        long double m, ro;
        Expect expect;
    } rows[] = {
        {0, 1, kZero},        {1, 0, kPosInf},
        {0, 0, kNotANumber},  {-8, 1, kNotANumber},  // a negative base has no real power 1/3
        {8, -1, kNotANumber}, {kNaN, 1, kNotANumber},
    };
    for (const Row& r : rows) {
        const double v = SphereRadius(r.m, r.ro);
        const std::string what = "M " + Hex(r.m) + " RO " + Hex(r.ro) + ": " + std::to_string(v);
        switch (r.expect) {
        case kZero: EXPECT_EQ(v, 0) << what; break;
        // The sign is checked too, since isinf alone would also accept negative infinity.
        case kPosInf: EXPECT_TRUE(std::isinf(v) && v > 0) << what; break;
        case kNotANumber: EXPECT_TRUE(std::isnan(v)) << what; break;
        }
    }
}

}  // namespace
