// The orbit's own frame of one body about the other, and a burn given in it
// turned into a velocity change along x, y and z. For the MANOEUVRE panel and
// zorvant-batch's burns alike. No window code. Units: m/s.
//
//   const OrbitFrame f = OrbitFrameOf(s, 2);       // body 2 about body 1
//   if (!f.Defined) refuse(f.Why);
//   const simvec::Vec dv = BurnVelocityChange(f, {100, 0, 0});  // 100 m/s prograde
//   AddVelocity(s, 2, dv);
#pragma once

#include <string>

#include "simulation/step.h"
#include "simulation/vector.h"

// Of body `body` (1 or 2) relative to the other one, with r and v that
// body's position and velocity minus the other's:
//   prograde p = v / |v|, normal n = r x v / |r x v|, radial = p x n,
// a right-handed set of unit vectors; radial points away from the other body
// on a circular orbit. Body 1 about body 2 has the same normal and the
// opposite prograde and radial.
struct OrbitFrame {
    bool Defined = false;
    std::string Why;  // "" when Defined, else a sentence for the user
    simvec::Vec Prograde{}, Normal{}, Radial{};
};

// The angle between r and v below which they count as parallel (rad): the
// normal would then carry the rounding of r x v magnified past 1e-9 rad.
inline constexpr long double kParallelAngle = 1e-10L;

// Refused (Defined false): body not 1 or 2, values that are not finite, the
// bodies at one place, no relative velocity (no prograde), r and v parallel
// (no orbit plane, so no normal).
OrbitFrame OrbitFrameOf(const SimLocals& s, int body);

// A burn in the frame, m/s: negative values are retrograde, anti-normal and
// inward.
struct BurnComponents {
    long double Prograde = 0, Normal = 0, Radial = 0;
};

// The burn as a velocity change along x, y, z (m/s). The frame must be Defined.
simvec::Vec BurnVelocityChange(const OrbitFrame& f, const BurnComponents& burn);

// Adds dv to the velocity of body 1 or 2, component by component.
void AddVelocity(SimLocals& s, int body, simvec::Vec dv);
