// The exact two-body motion from a state, at any time after (or before) it:
// the centre of mass moving uniformly and the relative orbit by Kepler's
// equation in the universal variable (Stumpff functions), which serves every
// conic alike: ellipse, parabola, hyperbola and the radial (straight-line)
// orbits. The window program (the ghost orbit, the error figures) and
// zorvant-batch (the exact columns, the accuracy study) both use it. No
// window code. Units: m, m/s, kg, s; G and mu = G (m1 + m2) as in orbit.h.
//
// Prepare once from the start state, then ask for as many times as needed:
//   const ExactOrbit o = PrepareExactOrbit(start, m1, m2);
//   if (!o.Usable) show(o.Why);
//   const ExactState e = ExactAfter(o, clock - startClock);
//   if (e.Fault == ExactFault::None) draw(e.Bodies.R2);
//   else show(DescribeExactFault(o, e.Fault));
#pragma once

#include <string>
#include <vector>

#include "simulation/step.h"
#include "simulation/vector.h"

// Why there is no exact state.
enum class ExactFault {
    None,
    NotFinite,      // a position, velocity or mass of the start, or the time asked, is not finite
    Coincident,     // the bodies start at one point (as a run refuses to start)
    NoKeplerOrbit,  // m1 + m2 is not above 0: nothing holds the bodies on a conic
    Collision,      // a radial orbit meets the other body at or before the time asked
    NoSolution,     // the time is too far out for the numbers (a hyperbola's anomaly overflows)
};

// The universal functions of the anomaly chi (m^(1/2)) on a conic of
// alpha = 1/a (1/m), z = alpha chi^2: U0 = 1 - z c2(z), U1 = chi c1(z),
// U2 = chi^2 c2(z), U3 = chi^3 c3(z) with the Stumpff functions
// c_k(z) = sum over j of (-z)^j / (k + 2j)!; on an ellipse chi sqrt(alpha)
// is the change of the eccentric anomaly. sqrtAbsAlpha = sqrt(|alpha|).
struct UniversalFunctions {
    long double U0, U1, U2, U3;
};
UniversalFunctions UniversalAt(long double chi, long double alpha, long double sqrtAbsAlpha);

// A conic by its periapsis: mu (m^3/s^2), alpha = 1/a (1/m), eccentricity,
// periapsis distance (m).
struct ConicShape {
    long double Mu, Alpha, Eccentricity, Periapsis;
};
// The time from periapsis to the true anomaly nu (rad, in -pi..pi), s: in
// -P/2..P/2 on an ellipse. False where an open orbit never is (beyond its
// asymptotes).
bool TimeSincePeriapsis(const ConicShape& c, long double nu, long double* t);

// Both bodies' positions (m) and velocities (m/s).
struct BodyPair {
    simvec::Vec R1{}, V1{}, R2{}, V2{};
};
BodyPair BodiesOf(const SimLocals& s);
void PutBodies(SimLocals& s, const BodyPair& b);  // positions and velocities only

// What ExactAfter needs of the start, worked out once.
struct ExactOrbit {
    bool Usable = false;
    ExactFault Fault = ExactFault::NotFinite;  // None when Usable
    std::string Why;                           // "" when Usable, else a sentence for the user

    BodyPair Start;
    long double M1 = 0, M2 = 0;    // kg
    long double W1 = 0, W2 = 0;    // m1 / (m1 + m2), m2 / (m1 + m2)
    simvec::Vec Centre{};          // the centre of mass at the start, m
    simvec::Vec CentreVelocity{};  // its velocity, m/s (constant)
    simvec::Vec R0{}, V0{};        // body 2 relative to body 1 at the start, m and m/s
    long double Mu = 0;            // G (m1 + m2), m^3/s^2
    long double SqrtMu = 0;
    long double Distance0 = 0;  // |R0|, m
    long double Alpha = 0;      // 1/a = 2/r0 - v0^2/mu, 1/m: above 0 bound, 0 parabola, below 0 hyperbola
    long double SqrtAlpha = 0;  // sqrt(|Alpha|)
    long double Sigma0 = 0;     // R0.V0 / sqrt(mu), m^(1/2)
    long double Period = 0;     // bound: 2 pi / (sqrt(mu) Alpha^(3/2)), s; else 0

    // A radial orbit has no angular momentum (|R0 x V0| at the rounding of
    // its own terms): the bodies move on one line through each other and meet.
    // The collisions nearest to the start, s after it (-inf / +inf: none).
    bool Radial = false;
    long double LastCollision = 0;  // at or before 0
    long double NextCollision = 0;  // at or after 0

    // A start 8 periapsis distances out or more is worked from the
    // periapsis: the formulas from the start would lose digits near it.
    bool FromPeriapsis = false;
    long double PeriapsisTime = 0;           // s after the start (negative: passed)
    simvec::Vec PeriapsisR{}, PeriapsisV{};  // relative state there
};

// Refuses (Usable false, Fault and Why set) a start that is not finite,
// bodies that coincide, and masses that add up to 0 or less. A body of mass
// 0 is a test particle: the other moves uniformly. Both at rest is a radial
// fall.
ExactOrbit PrepareExactOrbit(const SimLocals& start, long double m1, long double m2);

struct ExactState {
    ExactFault Fault = ExactFault::None;  // None: everything below holds
    BodyPair Bodies;
    simvec::Vec Separation{};        // body 2 - body 1, m
    simvec::Vec RelativeVelocity{};  // body 2 - body 1, m/s
};

// The exact state t seconds after the start (t < 0: before it). A bound
// orbit is first brought back by whole periods, so many periods out cost no
// more and lose only the period's own rounding. A radial orbit has no state
// at or past its collision (Fault Collision): the bodies meet there with
// infinite speed and the two-body motion does not go on; the step of the
// program cannot pass it either.
ExactState ExactAfter(const ExactOrbit& o, long double t);

// One sentence for the user on why there is no orbit or no state (the
// collision with its time).
std::string DescribeExactFault(const ExactOrbit& o, ExactFault fault);

// |separation simulated - separation exact|, m: how far the integrated
// relative position is from the exact one, whatever the frame.
long double PositionError(const SimLocals& simulated, const ExactState& exact);

// How far ahead (s, negative: behind) the simulated body 2 is of the exact
// one along the exact orbit at t: the time shift that brings the exact
// relative position nearest to the simulated one (projected on the exact
// velocity and refined, a few evaluations). NaN without an exact state.
long double PhaseOffset(const ExactOrbit& o, long double t, const SimLocals& simulated);

// Points of the exact relative orbit (body 2 - body 1, m) for drawing, from
// the start point on: a bound orbit once round (the last point is the first
// again), an unbound one out to the separation `reach` (at least twice the
// start separation). The points are even in the orbit's anomaly, so they are
// close where the orbit bends most. A radial orbit gives its line, out to the
// farthest point it reaches (bound) or to `reach`. n below 2: none.
std::vector<simvec::Vec> ConicPoints(const ExactOrbit& o, int n, long double reach);
