// The universal-variable solution. With chi the universal anomaly since the
// start and z = alpha chi^2, the functions U0..U3 of (chi, alpha) give
//   sqrt(mu) t = r0 U1 + sigma0 U2 + U3          (Kepler's equation)
//   r         = r0 U0 + sigma0 U1 + U2          (= sqrt(mu) dt/dchi > 0)
//   f = 1 - U2 / r0,   g = (r0 U1 + sigma0 U2) / sqrt(mu)
//   fdot = -sqrt(mu) U1 / (r r0),   gdot = 1 - U2 / r
// for every conic, so one solver serves them all. t(chi) only rises, so a
// Newton iteration kept inside a bracket (bisection where Newton would leave
// it) converges whatever the orbit.
#include "simulation/exact_orbit.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace simvec;

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// |R0 x V0| at or below this many units of rounding of R0 V0 is no angular
// momentum at all: its direction and size would be the rounding's.
constexpr long double kRadialNoise = 16 * LDBL_EPSILON;

bool Finite(Vec v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// sqrt(mu) t(chi) and its slope r(chi). Past the number range (a hyperbola's
// sinh overflows) the time is taken as infinite on chi's side.
struct TimeAt {
    long double time, slope, noise;
};
TimeAt KeplerTime(const ExactOrbit& o, long double chi, UniversalFunctions* out = nullptr) {
    const UniversalFunctions u = UniversalAt(chi, o.Alpha, o.SqrtAlpha);
    if (out) *out = u;
    const long double a = o.Distance0 * u.U1, b = o.Sigma0 * u.U2;
    TimeAt t;
    t.time = a + b + u.U3;
    t.slope = o.Distance0 * u.U0 + o.Sigma0 * u.U1 + u.U2;
    t.noise = 8 * LDBL_EPSILON * (fabsl(a) + fabsl(b) + fabsl(u.U3));
    if (!std::isfinite(t.time) || !std::isfinite(t.slope)) t.time = copysignl(kInf, chi);
    return t;
}

// The chi at which sqrt(mu) t(chi) = target. False when no finite chi gives it.
bool SolveAnomaly(const ExactOrbit& o, long double target, long double* chiOut) {
    if (target == 0) {
        *chiOut = 0;
        return true;
    }
    long double lo, hi, guess;
    if (o.Alpha > 0) {
        // One revolution either way spans +-sqrt(mu) P, and the target is
        // within half of it (the caller removed whole periods).
        hi = 2 * kPi / o.SqrtAlpha;
        lo = -hi;
        guess = target * o.Alpha;  // the mean motion's guess: chi = n t / sqrt(alpha)
    } else {
        // t(chi) grows at least as fast as chi times the periapsis distance:
        // double the far end until it passes the target.
        guess = target / o.Distance0;
        long double far = guess;
        long double near = 0;
        for (int i = 0;; ++i) {
            const long double t = KeplerTime(o, far).time;
            if (target > 0 ? t >= target : t <= target) break;
            if (i > 20000 || !std::isfinite(far)) return false;
            near = far;
            far *= 2;
        }
        lo = target > 0 ? near : far;
        hi = target > 0 ? far : near;
        if (o.Alpha < 0) {
            // On a hyperbola far out, t grows as exp(chi sqrt(-alpha)): start
            // from the logarithm (the usual guess) when it is in the bracket.
            const long double a = 1 / o.Alpha;
            const long double den = o.Sigma0 * o.SqrtMu + copysignl(sqrtl(-o.Mu * a), target) * (1 - o.Distance0 * o.Alpha);
            const long double g = copysignl(sqrtl(-a), target) * logl(-2 * o.Mu * o.Alpha * (target / o.SqrtMu) / den);
            if (g > lo && g < hi) guess = g;
        }
    }
    long double x = (guess > lo && guess < hi) ? guess : lo / 2 + hi / 2;
    for (int i = 0; i < 400; ++i) {
        const TimeAt t = KeplerTime(o, x);
        const long double d = t.time - target;
        if (d == 0 || fabsl(d) <= t.noise) break;
        if (d < 0) lo = x;
        else hi = x;
        long double next = x - d / t.slope;
        if (!(next > lo && next < hi)) next = lo / 2 + hi / 2;
        const bool done = fabsl(next - x) <= 2 * LDBL_EPSILON * fabsl(x) || !(next != lo && next != hi);
        x = next;
        if (done) break;
    }
    if (!std::isfinite(x)) return false;
    *chiOut = x;
    return true;
}

// The universal anomaly s from the point of collision (r = 0) out to the
// start, on a radial orbit: s^2 c2(alpha s^2) = r0, s of the sign of r.v (0
// counts as going out). In the half-angle forms that keep the digits as
// alpha goes to 0 (s = sqrt(2 r0) there).
long double AnomalySinceCollision(const ExactOrbit& o) {
    const long double x2 = fabsl(o.Alpha) * o.Distance0 / 2;
    const long double x = sqrtl(x2);
    long double ratio;  // asin(x)/x or asinh(x)/x
    if (x < 1e-4L) ratio = o.Alpha > 0 ? 1 + x2 / 6 + 3 * x2 * x2 / 40 : 1 - x2 / 6 + 3 * x2 * x2 / 40;
    else ratio = o.Alpha > 0 ? asinl(fminl(x, 1)) / x : asinhl(x) / x;
    const long double s = sqrtl(2 * o.Distance0) * ratio;
    return o.Sigma0 < 0 ? -s : s;
}

std::string Seconds(long double t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6Lg s", t);
    return buf;
}

}  // namespace

// Near z = 0 by the series (the closed forms lose their digits there, and at
// alpha = 0 they are 0/0); else by the closed forms with 1 - cos y =
// 2 sin^2(y/2), which keeps the digits.
UniversalFunctions UniversalAt(long double chi, long double alpha, long double sqrtAlpha) {
    const long double z = alpha * chi * chi;
    UniversalFunctions u;
    if (fabsl(z) < 1) {
        // c_k(z) = sum over j of (-z)^j / (k + 2j)!; 14 terms reach 1/29! < 1e-30.
        long double t1 = 1, t2 = 0.5L, t3 = 1.0L / 6;
        long double c1 = 0, c2 = 0, c3 = 0;
        for (int j = 0; j < 14; ++j) {
            c1 += t1;
            c2 += t2;
            c3 += t3;
            const long double k = 2 * j;
            t1 *= -z / ((k + 2) * (k + 3));
            t2 *= -z / ((k + 3) * (k + 4));
            t3 *= -z / ((k + 4) * (k + 5));
        }
        u.U1 = chi * c1;
        u.U2 = chi * chi * c2;
        u.U3 = chi * chi * chi * c3;
        u.U0 = 1 - z * c2;
    } else if (z > 0) {
        const long double y = chi * sqrtAlpha;
        const long double s = sinl(y), h = sinl(y / 2);
        u.U0 = cosl(y);
        u.U1 = s / sqrtAlpha;
        u.U2 = 2 * h * h / alpha;
        u.U3 = (y - s) / (alpha * sqrtAlpha);
    } else {
        const long double y = chi * sqrtAlpha;
        const long double s = sinhl(y), h = sinhl(y / 2);
        u.U0 = coshl(y);
        u.U1 = s / sqrtAlpha;
        u.U2 = -2 * h * h / alpha;
        u.U3 = (s - y) / (-alpha * sqrtAlpha);
    }
    return u;
}

BodyPair BodiesOf(const SimLocals& s) {
    return {Position1(s), Velocity1(s), Position2(s), Velocity2(s)};
}

void PutBodies(SimLocals& s, const BodyPair& b) {
    s.X1 = b.R1.x, s.Y1 = b.R1.y, s.Z1 = b.R1.z;
    s.VX1 = b.V1.x, s.VY1 = b.V1.y, s.VZ1 = b.V1.z;
    s.X2 = b.R2.x, s.Y2 = b.R2.y, s.Z2 = b.R2.z;
    s.VX2 = b.V2.x, s.VY2 = b.V2.y, s.VZ2 = b.V2.z;
}

ExactOrbit PrepareExactOrbit(const SimLocals& start, long double m1, long double m2) {
    ExactOrbit o;
    o.Start = BodiesOf(start);
    o.M1 = m1;
    o.M2 = m2;
    const BodyPair& b = o.Start;
    if (!Finite(b.R1) || !Finite(b.V1) || !Finite(b.R2) || !Finite(b.V2) || !std::isfinite(m1) ||
        !std::isfinite(m2)) {
        o.Fault = ExactFault::NotFinite;
        o.Why = DescribeExactFault(o, o.Fault);
        return o;
    }
    // The same test of the separation as the step's, so what a run refuses
    // to start from has no exact orbit either.
    const Separation q = MeasureSeparation(start);
    if (ClassifySeparation(q) != SeparationFault::None) {
        o.Fault = ClassifySeparation(q) == SeparationFault::Coincident ? ExactFault::Coincident : ExactFault::NotFinite;
        o.Why = DescribeExactFault(o, o.Fault);
        return o;
    }
    const long double total = m1 + m2;
    o.Mu = kGravity * total;
    if (!(total > 0) || !(o.Mu > 0) || !std::isfinite(o.Mu)) {
        o.Fault = ExactFault::NoKeplerOrbit;
        o.Why = DescribeExactFault(o, o.Fault);
        return o;
    }
    o.W1 = m1 / total;
    o.W2 = m2 / total;
    // Weighted this way a test particle's partner keeps its place and
    // velocity to the bit.
    o.Centre = o.W1 * b.R1 + o.W2 * b.R2;
    o.CentreVelocity = o.W1 * b.V1 + o.W2 * b.V2;
    o.R0 = b.R2 - b.R1;
    o.V0 = b.V2 - b.V1;
    o.SqrtMu = sqrtl(o.Mu);
    o.Distance0 = Norm(o.R0);
    const long double v2 = Dot(o.V0, o.V0);
    o.Alpha = 2 / o.Distance0 - v2 / o.Mu;
    o.SqrtAlpha = sqrtl(fabsl(o.Alpha));
    o.Sigma0 = Dot(o.R0, o.V0) / o.SqrtMu;
    if (!std::isfinite(o.Alpha) || !std::isfinite(o.Sigma0)) {
        o.Fault = ExactFault::NotFinite;
        o.Why = DescribeExactFault(o, o.Fault);
        return o;
    }
    if (o.Alpha > 0) o.Period = 2 * kPi / (o.SqrtMu * o.Alpha * o.SqrtAlpha);

    o.LastCollision = -kInf;
    o.NextCollision = kInf;
    o.Radial = Norm(Cross(o.R0, o.V0)) <= kRadialNoise * o.Distance0 * sqrtl(v2);
    if (o.Radial) {
        // The time since the collision that the radial motion comes from
        // (negative: the time until the one it falls into).
        const long double s = AnomalySinceCollision(o);
        const long double since = UniversalAt(s, o.Alpha, o.SqrtAlpha).U3 / o.SqrtMu;
        if (s >= 0) {
            o.LastCollision = -since;
            if (o.Alpha > 0) o.NextCollision = o.Period - since;
        } else {
            o.NextCollision = -since;
            if (o.Alpha > 0) o.LastCollision = -since - o.Period;
        }
    }
    o.Usable = true;
    o.Fault = ExactFault::None;
    return o;
}

ExactState ExactAfter(const ExactOrbit& o, long double t) {
    ExactState e;
    if (!o.Usable) {
        e.Fault = o.Fault;
        return e;
    }
    if (!std::isfinite(t)) {
        e.Fault = ExactFault::NotFinite;
        return e;
    }
    if (o.Radial && (t >= o.NextCollision || t <= o.LastCollision)) {
        e.Fault = ExactFault::Collision;
        return e;
    }
    if (t == 0) {  // the start itself, to the bit
        e.Bodies = o.Start;
        e.Separation = o.R0;
        e.RelativeVelocity = o.V0;
        return e;
    }
    // Whole periods change nothing on a bound orbit (the remainder is exact).
    long double within = t;
    if (o.Alpha > 0 && std::isfinite(o.Period) && fabsl(t) > o.Period / 2) within = remainderl(t, o.Period);

    long double chi;
    if (!SolveAnomaly(o, o.SqrtMu * within, &chi)) {
        e.Fault = o.Radial ? ExactFault::Collision : ExactFault::NoSolution;
        return e;
    }
    UniversalFunctions u;
    const TimeAt at = KeplerTime(o, chi, &u);
    const long double r = at.slope;
    const long double f = 1 - u.U2 / o.Distance0;
    const long double g = (o.Distance0 * u.U1 + o.Sigma0 * u.U2) / o.SqrtMu;
    const long double fdot = -o.SqrtMu * u.U1 / (r * o.Distance0);
    // (r - U2) / r rather than 1 - U2 / r: where U2 is nearly r (the far
    // end of an orbit started near periapsis) the difference would lose the
    // digits that gdot v0, large there, needs.
    const long double gdot = (o.Distance0 * u.U0 + o.Sigma0 * u.U1) / r;
    e.Separation = f * o.R0 + g * o.V0;
    e.RelativeVelocity = fdot * o.R0 + gdot * o.V0;
    if (!Finite(e.Separation) || !Finite(e.RelativeVelocity) || !(r > 0)) {
        // On a radial orbit that is the collision, within the rounding of its time.
        e.Fault = o.Radial ? ExactFault::Collision : ExactFault::NoSolution;
        return e;
    }
    // The bodies about their centre of mass, each its share of the relative
    // position away from it: the digits follow the state asked for, even
    // where it is much smaller or slower than the start.
    const Vec centre = o.Centre + t * o.CentreVelocity;
    e.Bodies.R1 = centre - o.W2 * e.Separation;
    e.Bodies.R2 = centre + o.W1 * e.Separation;
    e.Bodies.V1 = o.CentreVelocity - o.W2 * e.RelativeVelocity;
    e.Bodies.V2 = o.CentreVelocity + o.W1 * e.RelativeVelocity;
    return e;
}

std::string DescribeExactFault(const ExactOrbit& o, ExactFault fault) {
    switch (fault) {
    case ExactFault::None:
        return "";
    case ExactFault::NotFinite:
        return "A position, velocity, mass or the time asked is not a finite number: there is no exact orbit.";
    case ExactFault::Coincident:
        return "The two bodies start at the same place: there is no orbit to follow.";
    case ExactFault::NoKeplerOrbit: {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "The masses add up to %.6Lg kg, not more than 0: no gravity holds the bodies, so there is no "
                      "Kepler orbit.",
                      o.M1 + o.M2);
        return buf;
    }
    case ExactFault::Collision: {
        std::string s = "The bodies move straight toward each other and meet";
        if (std::isfinite(o.NextCollision)) s += " " + Seconds(o.NextCollision) + " after the start state";
        if (std::isfinite(o.NextCollision) && std::isfinite(o.LastCollision)) s += " (and";
        if (std::isfinite(o.LastCollision)) s += " " + Seconds(-o.LastCollision) + " before it";
        if (std::isfinite(o.NextCollision) && std::isfinite(o.LastCollision)) s += ")";
        return s + ": the motion does not go on past the collision.";
    }
    case ExactFault::NoSolution:
        return "The time asked is too far from the start state for the numbers of the exact orbit.";
    }
    return "";
}

long double PositionError(const SimLocals& simulated, const ExactState& exact) {
    if (exact.Fault != ExactFault::None) return kNaN;
    return Norm((Position2(simulated) - Position1(simulated)) - exact.Separation);
}

long double PhaseOffset(const ExactOrbit& o, long double t, const SimLocals& simulated) {
    const Vec r = Position2(simulated) - Position1(simulated);
    long double shift = 0;
    for (int i = 0; i < 6; ++i) {
        const ExactState e = ExactAfter(o, t + shift);
        if (e.Fault != ExactFault::None) return kNaN;
        const long double speed2 = Dot(e.RelativeVelocity, e.RelativeVelocity);
        if (!(speed2 > 0)) return kNaN;
        const long double step = Dot(r - e.Separation, e.RelativeVelocity) / speed2;
        shift += step;
        if (fabsl(step) <= 1e-12L * (fabsl(shift) + fabsl(t)) || step == 0) break;
    }
    return shift;
}

std::vector<Vec> ConicPoints(const ExactOrbit& o, int n, long double reach) {
    std::vector<Vec> points;
    if (!o.Usable || n < 2) return points;
    long double span;  // of chi
    if (o.Alpha > 0) {
        span = 2 * kPi / o.SqrtAlpha;
    } else {
        // Out to the first chi past which r stays beyond reach: r only rises
        // once past periapsis, so find it by doubling and then halving.
        const long double limit = fmaxl(reach, 2 * o.Distance0);
        auto distance = [&](long double chi) {
            const UniversalFunctions u = UniversalAt(chi, o.Alpha, o.SqrtAlpha);
            return o.Distance0 * u.U0 + o.Sigma0 * u.U1 + u.U2;
        };
        long double near = 0, far = sqrtl(o.Distance0);
        int guard = 0;
        while (!(distance(far) >= limit) && guard++ < 20000) {
            near = far;
            far *= 2;
        }
        for (int i = 0; i < 80; ++i) {
            const long double mid = near / 2 + far / 2;
            if (distance(mid) >= limit && far - near > 0) far = mid;
            else near = mid;
        }
        span = far;
    }
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        const long double chi = span * i / (n - 1);
        const UniversalFunctions u = UniversalAt(chi, o.Alpha, o.SqrtAlpha);
        const long double f = 1 - u.U2 / o.Distance0;
        const long double g = (o.Distance0 * u.U1 + o.Sigma0 * u.U2) / o.SqrtMu;
        points.push_back(f * o.R0 + g * o.V0);
    }
    if (o.Alpha > 0) points.back() = o.R0;  // once round is back at the start
    return points;
}
