// Figures of a two-body state that the integrator itself never looks at:
// energy, momentum, angular momentum and the Kepler orbit of the relative
// motion. zorvant-batch reports them and the window program shows them, so
// both take them from here. No window code.
#pragma once

#include "simulation/step.h"

// What the energy figure means for these masses.
enum class EnergyKind {
    Total,         // E = m1 v1^2/2 + m2 v2^2/2 - G m1 m2 / r, J
    TestParticle,  // one mass is 0: |v2 - v1|^2/2 - G (m1 + m2) / r, J/kg
    None,          // both masses are 0: no energy is meaningful (NaN)
};
EnergyKind EnergyKindFor(long double m1, long double m2);

struct Invariants {
    long double Energy = 0;              // by EnergyKind
    long double Px = 0, Py = 0, Pz = 0;  // total momentum, kg m/s
    long double Lz = 0;                  // z of the total angular momentum about the origin, kg m^2/s
    long double Lx = 0, Ly = 0;          // its x and y, kg m^2/s
};
Invariants MeasureInvariants(const SimLocals& s, long double m1, long double m2, EnergyKind kind);

// (E - E0) / |E0|; NaN when E0 is 0 or either is not finite.
long double RelativeEnergyError(long double e, long double e0);

// The osculating Kepler orbit of the relative motion (body 2 about body 1)
// with mu = G (m1 + m2). The axes are the view's: z is up, so the reference
// plane of the inclination is the horizontal x-y plane.
struct KeplerOrbit {
    bool Defined = false;             // mu > 0 and a finite separation above 0; else only Mu is set
    bool Bound = false;               // Defined and specific energy < 0
    long double Mu = 0;               // m^3/s^2
    long double Energy = 0;           // specific orbital energy v^2/2 - mu/r, J/kg
    long double SemiMajorAxis = 0;    // -mu / (2 Energy), m: negative on a hyperbola, infinite on a parabola
    long double Eccentricity = 0;     // 0 circle, below 1 ellipse, 1 radial or parabola, above 1 hyperbola
    long double AngularMomentum = 0;  // |r x v|, m^2/s
    long double Period = 0;           // 2 pi sqrt(a^3 / mu) when bound, else 0, s
    long double Inclination = 0;      // angle of the orbit plane to the x-y plane, 0..180 degrees (above 90:
                                      // turning clockwise seen from +z); NaN with no plane (h = 0)
    long double Periapsis = 0;        // nearest separation, m (0 on a radial orbit)
    long double Apoapsis = 0;         // farthest separation when bound, m; infinite when unbound
    long double ExcessSpeed = 0;      // relative speed left at infinity when unbound, sqrt(2 Energy), m/s
};
KeplerOrbit KeplerFromState(const SimLocals& s, long double m1, long double m2);

// What the window program and zorvant-batch say where G (m1 + m2) is not
// above 0 (a negative mass, which a project may hold): the relative motion
// then has no Kepler orbit, and no element of one means anything.
inline constexpr const char* kNoOrbitTotalMass = "no Kepler orbit: total mass not positive";

// Everything the window program shows of one state, in one measurement.
struct OrbitFigures {
    EnergyKind Kind = EnergyKind::Total;
    Invariants Sums;                  // energy by Kind, momentum and angular momentum components
    long double Momentum = 0;         // |P|, kg m/s
    long double AngularMomentum = 0;  // |L| about the origin, kg m^2/s
    long double Separation = 0;       // r = |r2 - r1|, m
    long double RelativeSpeed = 0;    // v = |v2 - v1|, m/s
    KeplerOrbit Orbit;
};
OrbitFigures MeasureOrbit(const SimLocals& s, long double m1, long double m2);

// The limits past which a run's time step is suspect: the energy has
// drifted by more than this fraction of its start value ...
inline constexpr long double kSuspectEnergyDrift = 1e-3L;
// ... or the bodies are more than this many times their start separation apart.
inline constexpr long double kSuspectSeparationGrowth = 1000;

// True when the run from `start` to `now` shows a time step too large for its
// orbit: |drift| past kSuspectEnergyDrift (an energy that was meaningful at
// the start and is no longer finite counts too), or a separation beyond
// kSuspectSeparationGrowth times the start one (or no longer finite). The
// separation is between the bodies, not from the origin, so a pair that
// drifts away as a whole is not suspect.
bool TimeStepSuspect(const OrbitFigures& start, const OrbitFigures& now);
