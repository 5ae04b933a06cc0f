// Burns: when a pending burn's moment has come (cheap tests of the states
// before and after one step, for the integration thread and zorvant-batch's
// runs), how far ahead that moment is on the exact orbit, the burn's effect
// (the conic after it, for the preview), and the planned transfers (Hohmann
// to a radius, circularising at an apsis). No window code. Units: m, m/s, s.
//
//   BurnSpec b{BurnMoment::Apoapsis, 0, 2, {150, 0, 0}};
//   after each step:  if (MomentReached(b, before, s)) ApplyBurn(s, b);
//   preview:          const BurnPreview p = PreviewBurn(s, m1, m2, b);  // p.Orbit.Eccentricity ...
//   transfer:         const HohmannPlan h = PlanHohmann(s, m1, m2, 2.279e11L);  // h.First, h.Second
#pragma once

#include <string>
#include <vector>

#include "simulation/orbit.h"
#include "simulation/orbit_frame.h"
#include "simulation/step.h"
#include "simulation/vector.h"

enum class BurnMoment {
    Now,             // before the next step
    Periapsis,       // after the step on which r.v turns from negative to 0 or positive
    Apoapsis,        // ... from positive to 0 or negative
    AscendingNode,   // after the step on which z (relative) turns from negative to 0 or positive
    DescendingNode,  // ... from positive to 0 or negative
    AtTime,          // after the first step whose clock reaches Time
};

// r, v and z are the burning body's position, velocity and height above the
// other one. A run with dt < 0 goes through the same points the other way
// round, so there every sense is reversed (its periapsis is still where r is
// least, its clock reaches Time from above): a moment is one point of the
// orbit whichever way the run goes.
struct BurnSpec {
    BurnMoment At = BurnMoment::Now;
    long double Time = 0;  // AtTime: the clock value (ElapsedTime), s
    int Body = 2;          // the body that burns, 1 or 2; its frame is its orbit about the other
    BurnComponents Dv;     // m/s along prograde, normal, radial
};

// The sign of r.v (-1, 0, +1) where the state settles it: within what the
// rounding of the stored positions and velocities (each to its last place,
// however far from the origin) and of the sum can make of r.v, it counts
// as 0. So a circular orbit's rounding never looks like a periapsis or
// apoapsis; a turn counts only from a clear sign. (Body 1 about body 2 has
// the same r.v.) The bound assumes the x87's 64-bit significand
// (PrepareFloatingPoint).
int RadialVelocitySign(const SimLocals& s);
// The sign of the burning body's z minus the other's: always exact.
int HeightSign(const SimLocals& s, int body);

// What a moment watches in one state, as -1, 0 or +1: the two signs above,
// or for AtTime +1 once the clock has reached Time (-1 before), for Now +1.
// A thread can keep this from step to step instead of the whole state.
int MomentSign(const BurnSpec& b, const SimLocals& s);
// Whether the step from a state of sign `before` to one of sign `after`
// reached the moment; `backwards`: the step's dt is negative. Starting
// exactly at the moment (sign 0, e.g. at periapsis) is not a turn: the burn
// waits for the next one. A time already reached when the burn is scheduled
// (or again after the clock is set back) comes at the first step after.
bool MomentCrossed(BurnMoment m, int before, int after, bool backwards);
// Both together, for the step from `before` to `after`.
bool MomentReached(const BurnSpec& b, const SimLocals& before, const SimLocals& after);

// Applies the burn to s: its frame in s, the velocity change added to the
// burning body. Returns the change (x, y, z, m/s) or, when the frame is not
// defined there, Applied false and the reason (s unchanged).
struct AppliedBurn {
    bool Applied = false;
    std::string Why;
    simvec::Vec DeltaV{};
};
AppliedBurn ApplyBurn(SimLocals& s, const BurnSpec& b);

// The time from the state s to the burn's moment on the exact orbit, s
// (negative when dt < 0, the run going backwards): for an apsis or node the
// next one strictly ahead (a full period ahead when s is at it now), for
// AtTime Time - clock, or 0 when the clock has already passed it. Not
// Defined, with the reason, when the moment never comes: an apsis of a
// circular orbit (e below kCircular), an apoapsis on an open orbit, a
// periapsis or node an open orbit has passed, nodes of an orbit in the x-y
// plane, and every apsis and node of a radial orbit (no plane).
struct MomentAhead {
    bool Defined = false;
    std::string Why;
    long double Seconds = 0;
};
inline constexpr long double kCircular = 1e-9L;
MomentAhead TimeToMoment(const SimLocals& s, long double m1, long double m2, const BurnSpec& b);

// The preview: the state at the burn's moment (by the exact orbit), the
// burn applied there, and the orbit after it (elements of body 2 about body
// 1, as orbit.h gives them: a, e, i, periapsis, apoapsis, period or the
// excess speed).
struct BurnPreview {
    bool Defined = false;
    std::string Why;
    long double SecondsAhead = 0;     // from s to the burn, s
    SimLocals Before;                 // at the moment, before the burn
    SimLocals After;                  // just after it
    simvec::Vec DeltaV{};             // m/s, x y z
    long double DeltaVMagnitude = 0;  // |DeltaV|, m/s
    KeplerOrbit Orbit;                // after the burn
};
BurnPreview PreviewBurn(const SimLocals& s, long double m1, long double m2, const BurnSpec& b);

// The conic after the burn for drawing: n points of body 2 relative to body
// 1 (m) from the point of the burn on (exact_orbit.h ConicPoints). Empty
// when the preview is not Defined or has no orbit.
std::vector<simvec::Vec> PreviewPoints(const BurnPreview& p, long double m1, long double m2, int n, long double reach);

// The two burns from a near-circular orbit (e at most kHohmannMaxE) to a
// circle of radius R about the other body: the first (prograde Dv1 at the
// moment `first`, by default now) puts the body on the ellipse touching
// both radii, the second (Dv2 at its far apsis: the apoapsis going out, the
// periapsis going in) makes it circular there. Dv1 is what takes the speed
// the body has at the first burn to the transfer speed (vis-viva at the
// radius it is at), so that on a circle it is the textbook
// sqrt(mu/r1) (sqrt(2R/(r1+R)) - 1); Dv2 = sqrt(mu/R) (1 - sqrt(2 r1/(r1+R))),
// and the transfer takes pi sqrt((r1+R)^3 / (8 mu)). Negative dv: retrograde.
struct HohmannPlan {
    bool Defined = false;
    std::string Why;
    long double R1 = 0, R2 = 0;      // the radius at the first burn and the target, m
    long double Dv1 = 0, Dv2 = 0;    // m/s
    long double TransferTime = 0;    // s, first burn to second
    long double SecondsToFirst = 0;  // s from the state to the first burn
    BurnSpec First, Second;          // ready to schedule
};
inline constexpr long double kHohmannMaxE = 0.05L;
HohmannPlan PlanHohmann(const SimLocals& s, long double m1, long double m2, long double R, int body = 2,
                        BurnMoment first = BurnMoment::Now, long double firstTime = 0);

// One prograde burn at the next periapsis or apoapsis that makes the orbit
// circular at that radius: Dv = sqrt(mu / r) - (speed there).
struct CircularisePlan {
    bool Defined = false;
    std::string Why;
    long double Radius = 0;        // m
    long double SecondsAhead = 0;  // s to the apsis
    BurnSpec Burn;
};
CircularisePlan PlanCircularise(const SimLocals& s, long double m1, long double m2, BurnMoment apsis, int body = 2);
