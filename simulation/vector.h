// Three-vectors of long doubles for the figures of a state (orbit.cpp, the
// exact orbit, the orbit frame and burns, and zorvant-batch's period meter):
// the bodies' positions and velocities as vectors, and the few operations
// the formulas use.
#pragma once

#include <cmath>

#include "simulation/step.h"

namespace simvec {

struct Vec {
    long double x, y, z;
};
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator*(long double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
inline long double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline long double Norm(Vec a) { return sqrtl(Dot(a, a)); }
inline bool Finite(Vec a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

inline Vec Position1(const SimLocals& s) { return {s.X1, s.Y1, s.Z1}; }
inline Vec Position2(const SimLocals& s) { return {s.X2, s.Y2, s.Z2}; }
inline Vec Velocity1(const SimLocals& s) { return {s.VX1, s.VY1, s.VZ1}; }
inline Vec Velocity2(const SimLocals& s) { return {s.VX2, s.VY2, s.VZ2}; }

}  // namespace simvec
