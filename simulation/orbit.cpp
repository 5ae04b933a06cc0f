/*
 * Computes the physical figures of a two-body state: its conserved sums, the Kepler elements of
 * body 2 about body 1, and whether a later state has strayed suspiciously far from the start.
 * MeasureOrbit chooses the energy that suits the masses and gathers the figures of one state;
 * TimeStepSuspect compares two such results. Figures without a meaning for a state come back as
 * NaN or infinity, or with Defined false.
 */
#include "simulation/orbit.h"

#include <cmath>
#include <limits>

#include "simulation/vector.h"

using namespace simvec;

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

}  // namespace

EnergyKind EnergyKindFor(long double m1, long double m2) {
    if (m1 == 0 && m2 == 0) return EnergyKind::None;
    // With one mass 0 the total would hold only the other body's kinetic energy and say nothing
    // about the orbit, so the energy per unit mass of the relative motion is used.
    if (m1 == 0 || m2 == 0) return EnergyKind::TestParticle;
    return EnergyKind::Total;
}

Invariants MeasureInvariants(const SimLocals& s, long double m1, long double m2, EnergyKind kind) {
    Invariants inv;
    const Vec v1 = Velocity1(s), v2 = Velocity2(s);
    const long double r = Norm(Position2(s) - Position1(s));
    switch (kind) {
    case EnergyKind::Total: inv.Energy = m1 * Dot(v1, v1) / 2 + m2 * Dot(v2, v2) / 2 - (kGravity * m1 * m2) / r; break;
    case EnergyKind::TestParticle: {
        const Vec dv = v2 - v1;
        inv.Energy = Dot(dv, dv) / 2 - (kGravity * (m1 + m2)) / r;
        break;
    }
    case EnergyKind::None: inv.Energy = kNaN; break;
    }
    inv.Px = m1 * v1.x + m2 * v2.x;
    inv.Py = m1 * v1.y + m2 * v2.y;
    inv.Pz = m1 * v1.z + m2 * v2.z;
    // Angular momentum is taken about the origin of the coordinates, not about the centre of mass.
    inv.Lz = m1 * (s.X1 * s.VY1 - s.Y1 * s.VX1) + m2 * (s.X2 * s.VY2 - s.Y2 * s.VX2);
    inv.Lx = m1 * (s.Y1 * s.VZ1 - s.Z1 * s.VY1) + m2 * (s.Y2 * s.VZ2 - s.Z2 * s.VY2);
    inv.Ly = m1 * (s.Z1 * s.VX1 - s.X1 * s.VZ1) + m2 * (s.Z2 * s.VX2 - s.X2 * s.VZ2);
    return inv;
}

long double RelativeEnergyError(long double e, long double e0) {
    if (!(e0 != 0) || !std::isfinite(e0) || !std::isfinite(e)) return kNaN;
    // Dividing by |e0| keeps the direction: from -2 to -1.9 gives +0.05, a rise, although both
    // energies are negative.
    return (e - e0) / fabsl(e0);
}

KeplerOrbit KeplerFromState(const SimLocals& s, long double m1, long double m2) {
    KeplerOrbit k;
    const Vec r = Position2(s) - Position1(s);
    const Vec v = Velocity2(s) - Velocity1(s);
    const long double rr = Norm(r), v2 = Dot(v, v);
    k.Mu = kGravity * (m1 + m2);
    const Vec h = Cross(r, v);
    k.AngularMomentum = Norm(h);
    if (!(k.Mu > 0) || !(rr > 0) || !std::isfinite(rr) || !std::isfinite(v2)) return k;
    k.Defined = true;
    k.Energy = v2 / 2 - k.Mu / rr;
    k.Bound = k.Energy < 0;
    // Negative on a hyperbola, and infinite at an energy of exactly 0, which counts as not Bound.
    k.SemiMajorAxis = -k.Mu / (2 * k.Energy);
    const Vec ecc = (1 / k.Mu) * ((v2 - k.Mu / rr) * r - Dot(r, v) * v);
    k.Eccentricity = Norm(ecc);
    // atan2 keeps the angle exact near 0 and 180 degrees, where acos of hz/|h| would not.
    k.Inclination = k.AngularMomentum > 0 ? atan2l(sqrtl(h.x * h.x + h.y * h.y), h.z) * (180 / kPi) : kNaN;
    // h^2 / (mu (1 + e)) holds for every conic and, unlike a (1 - e), keeps its
    // digits on a nearly radial ellipse.
    k.Periapsis = k.AngularMomentum * k.AngularMomentum / (k.Mu * (1 + k.Eccentricity));
    if (k.Bound) {
        // With mu = 1, r = 1 and a speed of 1.2 across r: energy -0.28, a = 1.786, e = 0.44,
        // apoapsis 2.57.
        k.Apoapsis = k.SemiMajorAxis * (1 + k.Eccentricity);
        k.Period = 2 * kPi * sqrtl(k.SemiMajorAxis * k.SemiMajorAxis * k.SemiMajorAxis / k.Mu);
    } else {
        k.Apoapsis = kInfinity;
        k.ExcessSpeed = sqrtl(2 * k.Energy);
    }
    return k;
}

OrbitFigures MeasureOrbit(const SimLocals& s, long double m1, long double m2) {
    OrbitFigures f;
    f.Kind = EnergyKindFor(m1, m2);
    f.Sums = MeasureInvariants(s, m1, m2, f.Kind);
    const Invariants& i = f.Sums;
    f.Momentum = sqrtl(i.Px * i.Px + i.Py * i.Py + i.Pz * i.Pz);
    f.AngularMomentum = sqrtl(i.Lx * i.Lx + i.Ly * i.Ly + i.Lz * i.Lz);
    f.Separation = Norm(Position2(s) - Position1(s));
    f.RelativeSpeed = Norm(Velocity2(s) - Velocity1(s));
    f.Orbit = KeplerFromState(s, m1, m2);
    return f;
}

bool TimeStepSuspect(const OrbitFigures& start, const OrbitFigures& now) {
    const long double e0 = start.Sums.Energy;
    if (e0 != 0 && std::isfinite(e0)) {
        // Tested first because the error would be NaN, and NaN > limit is false.
        if (!std::isfinite(now.Sums.Energy)) return true;
        if (fabsl(RelativeEnergyError(now.Sums.Energy, e0)) > kSuspectEnergyDrift) return true;
    }
    const long double r0 = start.Separation;
    // The negated comparison also reports a NaN separation.
    if (r0 > 0 && std::isfinite(r0) && !(now.Separation <= kSuspectSeparationGrowth * r0)) return true;
    return false;
}
