/*
 * Builds unit axes from the bodies' relative position and velocity, then turns burn components
 * along them into an x, y, z change and adds that to one body. Each refusal returns early with
 * only Why set. Defined must therefore be tested before the axes are used.
 */
#include "simulation/orbit_frame.h"

#include <cmath>

using namespace simvec;

namespace {

OrbitFrame Refused(const char* why) {
    OrbitFrame f;
    f.Why = why;
    return f;
}

}  // namespace

OrbitFrame OrbitFrameOf(const SimLocals& s, int body) {
    if (body != 1 && body != 2) return Refused("The burning body must be body 1 or body 2.");
    Vec r = Position2(s) - Position1(s), v = Velocity2(s) - Velocity1(s);
    if (body == 1) {
        r = Position1(s) - Position2(s);
        v = Velocity1(s) - Velocity2(s);
    }
    if (!Finite(r) || !Finite(v))
        return Refused("A position or velocity is not a finite number: the orbit has no frame.");
    const long double rr = Norm(r), vv = Norm(v);
    if (!(rr > 0)) return Refused("The two bodies are at the same place: the orbit has no frame.");
    if (!(vv > 0))
        return Refused("The bodies have no velocity relative to each other: there is no prograde direction.");
    const Vec h = Cross(r, v);
    const long double hh = Norm(h);
    // |r x v| is |r||v| sin(angle), so this bounds the sine, practically the angle when this
    // small, at any distance or speed.
    if (!(hh > kParallelAngle * rr * vv))
        return Refused(
            "The body moves straight toward or away from the other one: the orbit has no plane, so there is no "
            "normal direction.");
    OrbitFrame f;
    f.Defined = true;
    f.Prograde = (1 / vv) * v;
    f.Normal = (1 / hh) * h;
    // Already of unit length: r = (1,0,0), v = (0,2,0) give p = (0,1,0), n = (0,0,1), radial
    // (1,0,0).
    f.Radial = Cross(f.Prograde, f.Normal);
    return f;
}

Vec BurnVelocityChange(const OrbitFrame& f, const BurnComponents& burn) {
    return burn.Prograde * f.Prograde + burn.Normal * f.Normal + burn.Radial * f.Radial;
}

// Any other body number leaves s unchanged.
void AddVelocity(SimLocals& s, int body, Vec dv) {
    if (body == 1) {
        s.VX1 += dv.x;
        s.VY1 += dv.y;
        s.VZ1 += dv.z;
    } else if (body == 2) {
        s.VX2 += dv.x;
        s.VY2 += dv.y;
        s.VZ2 += dv.z;
    }
}
