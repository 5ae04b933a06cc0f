// Two-body states built from a relative orbit, shared by the exact-orbit,
// frame and manoeuvre tests.
#pragma once

#include <cmath>

#include "simulation/step.h"
#include "simulation/vector.h"

namespace orbitcases {

using simvec::Vec;

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kSunMass = 1.989e30L;
constexpr long double kEarthMass = 5.972e24L;
constexpr long double kAU = 1.496e11L;
constexpr long double kMarsRadius = 2.279e11L;

inline long double Mu(long double m1, long double m2) { return kGravity * (m1 + m2); }

// Turns a vector of the x-y plane into an orbit plane tilted by `incl` about
// the x axis and then turned by `node` about z.
struct Tilt {
    long double incl = 0, node = 0;
    Vec operator()(Vec a) const {
        const Vec b{a.x, a.y * cosl(incl) - a.z * sinl(incl), a.y * sinl(incl) + a.z * cosl(incl)};
        return {b.x * cosl(node) - b.y * sinl(node), b.x * sinl(node) + b.y * cosl(node), b.z};
    }
};

// Bodies of masses m1, m2 with body 2 at r relative to body 1 moving at v
// relative, their centre of mass at `centre` moving at `drift`.
inline SimLocals PairState(long double m1, long double m2, Vec r, Vec v, Vec centre = {0, 0, 0},
                           Vec drift = {0, 0, 0}) {
    const long double w1 = m1 / (m1 + m2), w2 = m2 / (m1 + m2);
    SimLocals s;
    s.X1 = centre.x - w2 * r.x, s.Y1 = centre.y - w2 * r.y, s.Z1 = centre.z - w2 * r.z;
    s.X2 = centre.x + w1 * r.x, s.Y2 = centre.y + w1 * r.y, s.Z2 = centre.z + w1 * r.z;
    s.VX1 = drift.x - w2 * v.x, s.VY1 = drift.y - w2 * v.y, s.VZ1 = drift.z - w2 * v.z;
    s.VX2 = drift.x + w1 * v.x, s.VY2 = drift.y + w1 * v.y, s.VZ2 = drift.z + w1 * v.z;
    return s;
}

// The same with the force coefficients and step a run would have.
inline SimLocals RunState(long double m1, long double m2, Vec r, Vec v, long double dt) {
    SimLocals s = PairState(m1, m2, r, v);
    const ForceCoefficients k = ComputeForceCoefficients(m1, m2);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.dt = dt;
    return s;
}

inline Vec RelativePosition(const SimLocals& s) { return simvec::Position2(s) - simvec::Position1(s); }
inline Vec RelativeVelocity(const SimLocals& s) { return simvec::Velocity2(s) - simvec::Velocity1(s); }

// The Sun-Earth example project's start, as its file keeps it.
inline SimLocals SunEarthExample(long double dt) {
    SimLocals s;
    s.Y1 = -449168.4L;
    s.VX1 = .07745642L;
    s.VZ1 = -.04471947L;
    s.Y2 = 149597500000.0L;
    s.VX2 = -25797.19L;
    s.VZ2 = 14894.01L;
    const ForceCoefficients k = ComputeForceCoefficients(kSunMass, kEarthMass);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.dt = dt;
    return s;
}

}  // namespace orbitcases
