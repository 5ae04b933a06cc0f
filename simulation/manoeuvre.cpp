/*
 * Decides when a scheduled burn is due, applies it, and works out beforehand what it will do.
 * During a run, MomentReached reduces the states before and after a step to signs and compares
 * them; ApplyBurn then changes one body's velocity. For planning, TimeToMoment finds the time to
 * the moment on the exact orbit, PreviewBurn moves a copy of the state there and burns it through
 * the same ApplyBurn, and the two planners build on these results. Nothing is kept between calls,
 * and a failure comes back as a flag left false with a sentence in Why.
 */
#include "simulation/manoeuvre.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "simulation/exact_orbit.h"

using namespace simvec;

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

MomentAhead NoMoment(const std::string& why) {
    MomentAhead m;
    m.Why = why;
    return m;
}

MomentAhead MomentIn(long double seconds) {
    MomentAhead m;
    m.Defined = true;
    m.Seconds = seconds;
    return m;
}

// The text is cut at 63 characters, and the format must hold exactly one long double conversion
// (an L length, as in %.3Lg).
std::string Number(const char* format, long double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

bool IsNode(BurnMoment m) { return m == BurnMoment::AscendingNode || m == BurnMoment::DescendingNode; }

BurnMoment OtherNode(BurnMoment m) {
    return m == BurnMoment::AscendingNode ? BurnMoment::DescendingNode : BurnMoment::AscendingNode;
}

// The orbit of body 2 about body 1 in the shape the timing needs.
struct Conic {
    // alpha is 1/a: above 0 on an ellipse, 0 on a parabola, below 0 on a hyperbola, so open orbits
    // need no infinite a. q is the periapsis distance.
    long double alpha, e, q;
    Vec ref, hhat;  // periapsis direction (or r on a circle), unit normal
    bool circular;
};

// Within this angle of the moment, a state whose watched sign is 0 is at it
// now; the burn then waits for the next one, as on the step.
constexpr long double kAtMomentAngle = 1e-6L;

// The next periapsis, apoapsis or node strictly ahead of (r, v) going
// forward in time, for body 2 about body 1. `atNow`: the watched sign is 0.
MomentAhead ForwardTime(Vec r, Vec v, long double mu, BurnMoment m, bool atNow) {
    const long double rr = Norm(r), v2 = Dot(v, v);
    if (!Finite(r) || !Finite(v) || !(rr > 0))
        return NoMoment("The bodies are at one place or not at finite places: there is no orbit to time the burn on.");
    const Vec h = Cross(r, v);
    const long double hn = Norm(h);
    // |h| is r v sin(angle between r and v), so this bounds the sine of that angle. Written as a
    // negated test, it also turns away a body at relative rest (0 > 0 is false) and NaN.
    if (!(hn > kParallelAngle * rr * sqrtl(v2)))
        return NoMoment(
            "The orbit is radial (the body moves straight toward or away from the other one): it has no "
            "plane and no apsis or node to burn at.");
    Conic c;
    c.alpha = 2 / rr - v2 / mu;
    // The eccentricity vector: it points from body 1 to the periapsis and its length is e.
    const Vec ev = (1 / mu) * ((v2 - mu / rr) * r - Dot(r, v) * v);
    c.e = Norm(ev);
    c.q = hn * hn / (mu * (1 + c.e));
    c.hhat = (1 / hn) * h;
    c.circular = c.e < kCircular;
    // Near e = 0 the direction of ev is mostly rounding, and dividing by e could divide by 0, so a
    // circle measures its angles from r.
    c.ref = c.circular ? (1 / rr) * r : (1 / c.e) * ev;
    // The signed angle from ref to d, within -pi to pi and growing the way the body moves, because
    // hhat is the normal of that motion.
    auto angle = [&](Vec d) { return atan2l(Dot(Cross(c.ref, d), c.hhat), Dot(c.ref, d)); };

    long double target;
    const char* what = "";
    switch (m) {
    case BurnMoment::Periapsis:
    case BurnMoment::Apoapsis:
        what = m == BurnMoment::Periapsis ? "periapsis" : "apoapsis";
        if (c.circular)
            return NoMoment("The orbit is circular (e = " + Number("%.3Lg", c.e) + "): it has no " + what +
                            " to burn at.");
        if (m == BurnMoment::Apoapsis && !(c.alpha > 0))
            return NoMoment("The orbit is open (e = " + Number("%.6Lg", c.e) + "): it has no apoapsis.");
        target = m == BurnMoment::Periapsis ? 0 : kPi;
        break;
    default: {
        what = m == BurnMoment::AscendingNode ? "ascending node" : "descending node";
        // The ascending node lies along z x h.
        const Vec node{-h.y, h.x, 0};
        // The node vector's length is |h| sin(inclination), so an orbit in the plane is refused
        // whether it runs at 0 or at 180 degrees.
        if (!(Norm(node) > kParallelAngle * hn))
            return NoMoment(std::string("The orbit lies in the x-y plane: it has no ") + what + ".");
        target = angle(m == BurnMoment::AscendingNode ? node : (-1.0L) * node);
        break;
    }
    }

    const long double nu0 = c.circular ? 0 : angle(r);  // a circle's reference is r itself
    // remainderl brings the difference into -pi to pi, so an apoapsis target of pi and a body at
    // -pi + 1e-8 count as 1e-8 apart, not as a whole turn.
    const bool now = atNow && fabsl(remainderl(target - nu0, 2 * kPi)) < kAtMomentAngle;
    if (c.circular) {
        // On a circle the angle grows evenly with time at sqrt(mu / a^3). A node a quarter turn
        // behind has turn = -pi/2, which becomes 3 pi/2: three quarters of a period ahead.
        const long double n = sqrtl(mu) * c.alpha * sqrtl(c.alpha);
        long double turn = remainderl(target, 2 * kPi);
        if (turn <= 0 || now) turn += 2 * kPi;
        return MomentIn(turn / n);
    }
    const ConicShape shape{mu, c.alpha, c.e, c.q};
    long double t0 = 0, t1 = 0;
    TimeSincePeriapsis(shape, nu0, &t0);  // the body is on its orbit: always reached
    if (c.alpha > 0) {
        TimeSincePeriapsis(shape, target, &t1);
        const long double period = 2 * kPi / (sqrtl(mu) * c.alpha * sqrtl(c.alpha));
        long double dt = t1 - t0;
        // A moment already behind comes one period later. When the body is at it now, rounding can
        // leave dt just above 0, which must also become a full period; a dt already close to a
        // whole period is the next pass and stays as it is.
        if (dt <= 0 || (now && dt < period / 2)) dt += period;
        return MomentIn(dt);
    }
    // On an open orbit the angle only grows, so a target not ahead of nu0 is never met. The order
    // matters: t1 is compared only after TimeSincePeriapsis has succeeded in setting it.
    if (now || !(target > nu0) || !TimeSincePeriapsis(shape, target, &t1) || !(t1 > t0))
        return NoMoment(std::string("The orbit is open and the body does not come to its ") + what +
                        " again: it leaves for good.");
    return MomentIn(t1 - t0);
}

bool BurnFinite(const BurnComponents& b) {
    return std::isfinite(b.Prograde) && std::isfinite(b.Normal) && std::isfinite(b.Radial);
}

}  // namespace

int RadialVelocitySign(const SimLocals& s) {
    const long double dx = s.X2 - s.X1, dy = s.Y2 - s.Y1, dz = s.Z2 - s.Z1;
    const long double ux = s.VX2 - s.VX1, uy = s.VY2 - s.VY1, uz = s.VZ2 - s.VZ1;
    const long double a = dx * ux, b = dy * uy, c = dz * uz;
    const long double rv = (a + b) + c;
    // What r.v can be off by: each difference, product and sum rounded once
    // (4 units of LDBL_EPSILON over the products), and each stored value
    // within half a unit of its last place, which far from the origin or
    // from rest is much more than the differences show (a unit over the
    // differences it moves).
    const long double computed = 4 * LDBL_EPSILON * (fabsl(a) + fabsl(b) + fabsl(c));
    // With X1 and X2 near 1.5e11 m and LDBL_EPSILON about 1.08e-19, the x positions alone add
    // about 3.3e-8 m times |ux|, however close together the bodies are.
    const long double stored =
        LDBL_EPSILON * (((fabsl(s.X1) + fabsl(s.X2)) * fabsl(ux) + fabsl(dx) * (fabsl(s.VX1) + fabsl(s.VX2))) +
                        ((fabsl(s.Y1) + fabsl(s.Y2)) * fabsl(uy) + fabsl(dy) * (fabsl(s.VY1) + fabsl(s.VY2))) +
                        ((fabsl(s.Z1) + fabsl(s.Z2)) * fabsl(uz) + fabsl(dz) * (fabsl(s.VZ1) + fabsl(s.VZ2))));
    const long double noise = computed + stored;
    // A NaN fails both comparisons and counts as 0, so it never looks like a clear sign.
    return rv > noise ? 1 : (rv < -noise ? -1 : 0);
}

int HeightSign(const SimLocals& s, int body) {
    // The sign of a rounded difference is the sign of the exact one.
    const long double z = body == 1 ? s.Z1 - s.Z2 : s.Z2 - s.Z1;
    return z > 0 ? 1 : (z < 0 ? -1 : 0);
}

int MomentSign(const BurnSpec& b, const SimLocals& s) {
    switch (b.At) {
    case BurnMoment::Now: return 1;
    case BurnMoment::Periapsis:
    case BurnMoment::Apoapsis: return RadialVelocitySign(s);
    case BurnMoment::AscendingNode:
    case BurnMoment::DescendingNode: return HeightSign(s, b.Body);
    // With Time 100 and dt = -10, a clock of 110 gives -1 and 100 gives 1. A NaN Time gives -1 at
    // every clock, so such a burn never comes due.
    case BurnMoment::AtTime: return (s.dt < 0 ? s.ElapsedTime <= b.Time : s.ElapsedTime >= b.Time) ? 1 : -1;
    }
    return 0;
}

bool MomentCrossed(BurnMoment m, int before, int after, bool backwards) {
    switch (m) {
    case BurnMoment::Now: return true;
    case BurnMoment::AtTime: return after > 0;
    case BurnMoment::Periapsis:
    // The earlier sign must be strict while the later one may be 0. Signs -1, 0, 1 over three
    // states therefore fire once, on the first step, and not again on the step from 0 to 1.
    case BurnMoment::AscendingNode: return backwards ? (before > 0 && after <= 0) : (before < 0 && after >= 0);
    case BurnMoment::Apoapsis:
    case BurnMoment::DescendingNode: return backwards ? (before < 0 && after >= 0) : (before > 0 && after <= 0);
    }
    return false;
}

bool MomentReached(const BurnSpec& b, const SimLocals& before, const SimLocals& after) {
    return MomentCrossed(b.At, MomentSign(b, before), MomentSign(b, after), after.dt < 0);
}

AppliedBurn ApplyBurn(SimLocals& s, const BurnSpec& b) {
    AppliedBurn a;
    if (!BurnFinite(b.Dv)) {
        a.Why = "A component of the burn is not a finite number.";
        return a;
    }
    // The frame is taken from the velocities before the burn; all three components refer to it, so
    // it must be read before AddVelocity changes them.
    const OrbitFrame f = OrbitFrameOf(s, b.Body);
    if (!f.Defined) {
        a.Why = f.Why;
        return a;
    }
    a.DeltaV = BurnVelocityChange(f, b.Dv);
    AddVelocity(s, b.Body, a.DeltaV);
    a.Applied = true;
    return a;
}

MomentAhead TimeToMoment(const SimLocals& s, long double m1, long double m2, const BurnSpec& b) {
    const bool backwards = s.dt < 0;
    if (b.At == BurnMoment::Now) return MomentIn(0);
    if (b.At == BurnMoment::AtTime) {
        if (!std::isfinite(b.Time)) return NoMoment("The time of the burn is not a finite number.");
        const long double left = b.Time - s.ElapsedTime;
        // With Time 50 and the clock at 80, a forward run gets 0 (already passed) and a backward
        // run gets -30, since it still has 30 s to go down.
        return MomentIn(backwards ? fminl(left, 0) : fmaxl(left, 0));
    }
    if (b.Body != 1 && b.Body != 2) return NoMoment("The burning body must be body 1 or body 2.");
    const long double mu = kGravity * (m1 + m2);
    if (!(mu > 0) || !std::isfinite(mu))
        return NoMoment("The masses add up to " + Number("%.6Lg", m1 + m2) +
                        " kg, not more than 0: there is no orbit to time the burn on.");
    // Everything is timed on body 2 about body 1: body 1 about body 2 has
    // the same apsides and the nodes the other way round. Going backwards is
    // going forwards with the velocities reversed, which swaps the nodes too.
    BurnMoment m = b.At;
    if (IsNode(m) && b.Body == 1) m = OtherNode(m);
    Vec v = Velocity2(s) - Velocity1(s);
    if (backwards) {
        v = (-1.0L) * v;
        // For body 1 in a backward run both swaps happen and cancel out, leaving the node that was
        // asked for.
        if (IsNode(m)) m = OtherNode(m);
    }
    // MomentSign takes the original b, not the swapped moment; only a sign of 0 matters here, and
    // neither swapping the bodies nor reversing time changes that.
    MomentAhead a = ForwardTime(Position2(s) - Position1(s), v, mu, m, MomentSign(b, s) == 0);
    if (backwards) a.Seconds = -a.Seconds;
    return a;
}

// Defined is set last, so an early return may leave SecondsAhead and Before filled in. Orbit has a
// Defined of its own: a burn now is previewed even without mass, where there is no conic.
BurnPreview PreviewBurn(const SimLocals& s, long double m1, long double m2, const BurnSpec& b) {
    BurnPreview p;
    const MomentAhead ahead = TimeToMoment(s, m1, m2, b);
    if (!ahead.Defined) {
        p.Why = ahead.Why;
        return p;
    }
    p.SecondsAhead = ahead.Seconds;
    p.Before = s;
    // At 0 seconds the state is used as it stands, so a burn now does not depend on the exact
    // orbit being usable.
    if (ahead.Seconds != 0) {
        const ExactOrbit o = PrepareExactOrbit(s, m1, m2);
        if (!o.Usable) {
            p.Why = o.Why;
            return p;
        }
        const ExactState e = ExactAfter(o, ahead.Seconds);
        if (e.Fault != ExactFault::None) {
            p.Why = DescribeExactFault(o, e.Fault);
            return p;
        }
        PutBodies(p.Before, e.Bodies);
        p.Before.ElapsedTime = s.ElapsedTime + ahead.Seconds;
    }
    p.After = p.Before;
    const AppliedBurn applied = ApplyBurn(p.After, b);
    if (!applied.Applied) {
        p.Why = applied.Why;
        return p;
    }
    p.DeltaV = applied.DeltaV;
    p.DeltaVMagnitude = Norm(applied.DeltaV);
    p.Orbit = KeplerFromState(p.After, m1, m2);
    p.Defined = true;
    return p;
}

std::vector<Vec> PreviewPoints(const BurnPreview& p, long double m1, long double m2, int n, long double reach) {
    if (!p.Defined) return {};
    return ConicPoints(PrepareExactOrbit(p.After, m1, m2), n, reach);
}

HohmannPlan PlanHohmann(const SimLocals& s, long double m1, long double m2, long double R, int body, BurnMoment first,
                        long double firstTime) {
    HohmannPlan h;
    if (!(R > 0) || !std::isfinite(R)) {
        h.Why = "The target radius must be a finite distance above 0 m.";
        return h;
    }
    if (first != BurnMoment::Now) {
        // The first burn later: plan it where the exact orbit has the body then.
        BurnSpec at;
        at.At = first;
        at.Time = firstTime;
        at.Body = body;
        const BurnPreview there = PreviewBurn(s, m1, m2, at);
        if (!there.Defined) {
            h.Why = there.Why;
            return h;
        }
        // This call leaves `first` at its default, Now, so the recursion ends after one level. Its
        // plan starts from the state at the first burn, and the lines below put the asked-for
        // moment back.
        HohmannPlan later = PlanHohmann(there.Before, m1, m2, R, body);
        later.SecondsToFirst = there.SecondsAhead;
        later.First.At = first;
        later.First.Time = firstTime;
        return later;
    }
    const KeplerOrbit k = KeplerFromState(s, m1, m2);
    if (!k.Defined) {
        h.Why = "There is no Kepler orbit to start the transfer from (no mass, or the bodies at one place).";
        return h;
    }
    const OrbitFrame f = OrbitFrameOf(s, body);
    if (!f.Defined) {
        h.Why = f.Why;
        return h;
    }
    if (!(k.Eccentricity <= kHohmannMaxE)) {
        h.Why = "The orbit is not near circular (e = " + Number("%.4Lg", k.Eccentricity) + ", at most " +
                Number("%.2Lg", kHohmannMaxE) + "): circularise it first.";
        return h;
    }
    const long double r1 = Norm(Position2(s) - Position1(s));
    // The tolerance is relative: at 1.5e11 m it is 150 m.
    if (fabsl(R - r1) <= 1e-9L * r1) {
        h.Why = "The body is already at that radius.";
        return h;
    }
    const long double mu = k.Mu, speed = Norm(Velocity2(s) - Velocity1(s));
    // With mu = 1, r1 = 1 and R = 4, a is 2.5: Dv1 = sqrt(1.6) - 1 = 0.265 from a circle, Dv2 =
    // 0.5 - sqrt(0.1) = 0.184, and the transfer takes pi * 2.5^1.5 = 12.4.
    const long double a = (r1 + R) / 2;
    h.R1 = r1;
    h.R2 = R;
    h.Dv1 = sqrtl(mu * (2 / r1 - 1 / a)) - speed;
    h.Dv2 = sqrtl(mu / R) - sqrtl(mu * (2 / R - 1 / a));
    h.TransferTime = kPi * sqrtl(a * a * a / mu);
    h.First.At = BurnMoment::Now;
    h.First.Body = body;
    h.First.Dv.Prograde = h.Dv1;
    // This apsis belongs to the transfer ellipse, so Second has its meaning only once First has
    // been applied; on the starting orbit the same moment is another point.
    h.Second.At = R > r1 ? BurnMoment::Apoapsis : BurnMoment::Periapsis;
    h.Second.Body = body;
    h.Second.Dv.Prograde = h.Dv2;
    h.Defined = true;
    return h;
}

CircularisePlan PlanCircularise(const SimLocals& s, long double m1, long double m2, BurnMoment apsis, int body) {
    CircularisePlan c;
    if (apsis != BurnMoment::Periapsis && apsis != BurnMoment::Apoapsis) {
        c.Why = "A circularising burn is at the periapsis or the apoapsis.";
        return c;
    }
    c.Burn.At = apsis;
    c.Burn.Body = body;
    const MomentAhead ahead = TimeToMoment(s, m1, m2, c.Burn);
    if (!ahead.Defined) {
        c.Why = ahead.Why;
        return c;
    }
    const KeplerOrbit k = KeplerFromState(s, m1, m2);
    // An open orbit cannot bring an infinite Apoapsis here, because TimeToMoment has already
    // refused it. With mu = 1, h = 1.2 and e = 0.44, the periapsis is 1 and the burn 1 - 1.2 =
    // -0.2 (braking); at the apoapsis, 2.57, it is 0.624 - 0.467 = 0.157.
    c.Radius = apsis == BurnMoment::Periapsis ? k.Periapsis : k.Apoapsis;
    c.SecondsAhead = ahead.Seconds;
    // At an apsis the velocity is across r: its speed is h / r.
    c.Burn.Dv.Prograde = sqrtl(k.Mu / c.Radius) - k.AngularMomentum / c.Radius;
    c.Defined = true;
    return c;
}
