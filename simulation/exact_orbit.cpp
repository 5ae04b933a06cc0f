// The universal-variable solution. With chi the universal anomaly from a
// reference state (r0, v0) and z = alpha chi^2, the functions U0..U3 of
// (chi, alpha) give
//   sqrt(mu) t = r0 U1 + sigma0 U2 + U3          (Kepler's equation)
//   r         = r0 U0 + sigma0 U1 + U2          (= sqrt(mu) dt/dchi > 0)
//   f = 1 - U2 / r0,   g = (r0 U1 + sigma0 U2) / sqrt(mu)
//   fdot = -sqrt(mu) U1 / (r r0),   gdot = (r0 U0 + sigma0 U1) / r
// for every conic, so one solver serves them all. t(chi) only rises, so a
// Newton iteration kept inside a bracket (halving it where Newton would
// leave it or crawl) converges whatever the orbit. The reference state is
// the start, or the periapsis for a start far from it, or for a radial
// orbit the collision (r0 = 0): from there no sum above is a difference of
// terms much larger than itself.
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

// The relative state the formulas run from: the start, or the periapsis.
struct Leg {
    Vec R, V;
    long double distance, sigma;  // |R|, R.V / sqrt(mu)
};

Leg StartLeg(const ExactOrbit& o) { return {o.R0, o.V0, o.Distance0, o.Sigma0}; }

// sqrt(mu) t(chi) and its slope r(chi). Past the number range (a hyperbola's
// sinh overflows) the time is taken as infinite on chi's side.
struct TimeAt {
    long double time, slope, noise;
};
TimeAt KeplerTime(const ExactOrbit& o, const Leg& leg, long double chi, UniversalFunctions* out = nullptr) {
    const UniversalFunctions u = UniversalAt(chi, o.Alpha, o.SqrtAlpha);
    if (out) *out = u;
    const long double a = leg.distance * u.U1, b = leg.sigma * u.U2;
    TimeAt t;
    t.time = a + b + u.U3;
    t.slope = leg.distance * u.U0 + leg.sigma * u.U1 + u.U2;
    t.noise = 8 * LDBL_EPSILON * (fabsl(a) + fabsl(b) + fabsl(u.U3));
    if (!std::isfinite(t.time) || !std::isfinite(t.slope)) t.time = copysignl(kInf, chi);
    return t;
}

// The chi at which sqrt(mu) t(chi) = target. False when no finite chi gives
// it or the iteration does not settle.
bool SolveAnomaly(const ExactOrbit& o, const Leg& leg, long double target, long double* chiOut) {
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
        // Near the start t grows as r0 chi, far out as chi^3 / 6 on a
        // parabola and as exp(chi sqrt(-alpha)) on a hyperbola (whose usual
        // guess is the logarithm): start from the smallest of the three
        // guesses, then double or halve it until one step brackets the target.
        const long double size = fabsl(target);
        long double start = fminl(size / leg.distance, cbrtl(6 * size));
        if (o.Alpha < 0) {
            const long double a = 1 / o.Alpha;
            const long double den =
                leg.sigma * o.SqrtMu + copysignl(sqrtl(-o.Mu * a), target) * (1 - leg.distance * o.Alpha);
            const long double g = sqrtl(-a) * logl(-2 * o.Mu * o.Alpha * (size / o.SqrtMu) / fabsl(den));
            if (g > 0 && std::isfinite(g)) start = fminl(start, g);
        }
        auto reaches = [&](long double chi) {
            const long double t = KeplerTime(o, leg, chi).time;
            return target > 0 ? t >= target : t <= target;
        };
        long double far = copysignl(start, target), near = 0;
        int i = 0;
        if (reaches(far)) {
            while (reaches(far / 2) && far / 2 != 0 && ++i < 20000) far /= 2;
            near = far / 2;
        } else {
            while (!reaches(far) && ++i < 20000) {
                near = far;
                far *= 2;
            }
        }
        if (i >= 20000 || !std::isfinite(far)) return false;
        lo = target > 0 ? near : far;
        hi = target > 0 ? far : near;
        guess = lo / 2 + hi / 2;
    }
    // Newton's steps while they stay in the bracket and shrink fast enough,
    // else halving it: far above the root of an exponential Newton crawls.
    long double x = (guess > lo && guess < hi) ? guess : lo / 2 + hi / 2;
    long double step = hi - lo, before = step;
    for (int i = 0; i < 300; ++i) {
        const TimeAt t = KeplerTime(o, leg, x);
        const long double d = t.time - target;
        if (d == 0 || fabsl(d) <= t.noise) {
            *chiOut = x;
            return true;
        }
        if (d < 0)
            lo = x;
        else
            hi = x;
        long double next = x - d / t.slope;
        if (!(next > lo && next < hi) || fabsl(2 * d) > fabsl(before * t.slope)) next = lo / 2 + hi / 2;
        before = step;
        step = next - x;
        if (fabsl(step) <= 2 * LDBL_EPSILON * fabsl(x) || next == lo || next == hi) {
            *chiOut = next;
            return std::isfinite(next);
        }
        x = next;
    }
    return false;
}

// The universal anomaly s from the point of collision (r = 0) out to the
// start, on a radial orbit: s^2 c2(alpha s^2) = r0, s of the sign of r.v (0
// counts as going out). In the half-angle forms that keep the digits as
// alpha goes to 0 (s = sqrt(2 r0) there).
long double AnomalySinceCollision(const ExactOrbit& o) {
    const long double x2 = fabsl(o.Alpha) * o.Distance0 / 2;
    const long double x = sqrtl(x2);
    long double ratio;  // asin(x)/x or asinh(x)/x
    if (x < 1e-4L)
        ratio = o.Alpha > 0 ? 1 + x2 / 6 + 3 * x2 * x2 / 40 : 1 - x2 / 6 + 3 * x2 * x2 / 40;
    else
        ratio = o.Alpha > 0 ? asinl(fminl(x, 1)) / x : asinhl(x) / x;
    const long double s = sqrtl(2 * o.Distance0) * ratio;
    return o.Sigma0 < 0 ? -s : s;
}

// The bodies about their centre of mass, each its share of the relative
// position away from it: the digits follow the state asked for, even where
// it is much smaller or slower than the start.
void PlaceBodies(const ExactOrbit& o, long double t, ExactState& e) {
    const Vec centre = o.Centre + t * o.CentreVelocity;
    e.Bodies.R1 = centre - o.W2 * e.Separation;
    e.Bodies.R2 = centre + o.W1 * e.Separation;
    e.Bodies.V1 = o.CentreVelocity - o.W2 * e.RelativeVelocity;
    e.Bodies.V2 = o.CentreVelocity + o.W1 * e.RelativeVelocity;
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

bool TimeSincePeriapsis(const ConicShape& c, long double nu, long double* t) {
    long double chi;
    if (c.Alpha > 0) {
        // tan(E/2) = sqrt((1-e)/(1+e)) tan(nu/2); chi = E / sqrt(alpha).
        const long double E =
            2 * atan2l(sqrtl((1 - c.Eccentricity) / (1 + c.Eccentricity)) * sinl(nu / 2), cosl(nu / 2));
        chi = E / sqrtl(c.Alpha);
    } else {
        // tanh(F/2) = sqrt((e-1)/(e+1)) tan(nu/2); chi = F / sqrt(-alpha),
        // written so that it goes smoothly to the parabola's sqrt(p) tan(nu/2).
        const long double half = cosl(nu / 2);
        if (!(half > 0)) return false;
        const long double D = sinl(nu / 2) / half;
        const long double x = sqrtl((c.Eccentricity - 1) / (c.Eccentricity + 1)) * D;
        if (!(fabsl(x) < 1)) return false;
        const long double ratio = fabsl(x) < 1e-4L ? 1 + x * x / 3 + x * x * x * x / 5 : atanhl(x) / x;
        chi = 2 * sqrtl(c.Periapsis / (1 + c.Eccentricity)) * D * ratio;
    }
    const UniversalFunctions u = UniversalAt(chi, c.Alpha, sqrtl(fabsl(c.Alpha)));
    *t = (c.Periapsis * u.U1 + u.U3) / sqrtl(c.Mu);  // from periapsis every term has chi's sign
    return std::isfinite(*t);
}

BodyPair BodiesOf(const SimLocals& s) { return {Position1(s), Velocity1(s), Position2(s), Velocity2(s)}; }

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
    if (!Finite(b.R1) || !Finite(b.V1) || !Finite(b.R2) || !Finite(b.V2) || !std::isfinite(m1) || !std::isfinite(m2)) {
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
    } else {
        // Far from periapsis (8 periapsis distances or more) the formulas
        // from the start are differences of terms some r0 / r times the
        // result wherever the orbit comes near periapsis; from the periapsis
        // itself every term has one sign. Its time and place come from
        // quantities worked out without such differences.
        const Vec h = Cross(o.R0, o.V0);
        const long double hn = Norm(h), energy = v2 / 2 - o.Mu / o.Distance0;
        const long double e = sqrtl(fmaxl(0, 1 + 2 * energy * hn * hn / (o.Mu * o.Mu)));
        const long double p = hn * hn / o.Mu, periapsis = p / (1 + e);
        if (o.Distance0 >= 8 * periapsis) {
            // The universal anomaly from periapsis to the start: the eccentric
            // (hyperbolic) anomaly over sqrt(|alpha|), from tan E = e sin E /
            // e cos E with e cancelled out, so the start's own terms give it.
            const long double across = 1 - o.Alpha * o.Distance0;  // e cos E, or e cosh F
            long double chi;
            if (o.Alpha > 0) {
                chi = atan2l(o.Sigma0 * o.SqrtAlpha, across) / o.SqrtAlpha;
            } else {
                // F from tanh F near periapsis (it goes smoothly to the
                // parabola's chi = sigma0), from e^|F| = e cosh F + e |sinh F|
                // over e further out, where tanh F is too near 1 to tell.
                const long double w = o.Sigma0 * o.SqrtAlpha / across;  // tanh F
                if (fabsl(w) < 0.5L) {
                    chi = o.Sigma0 / across * (fabsl(w) < 1e-4L ? 1 + w * w / 3 + w * w * w * w / 5 : atanhl(w) / w);
                } else {
                    chi = copysignl(logl((across + fabsl(o.Sigma0) * o.SqrtAlpha) / e), o.Sigma0) / o.SqrtAlpha;
                }
            }
            const UniversalFunctions u = UniversalAt(chi, o.Alpha, o.SqrtAlpha);
            // The periapsis lies back along the orbit by the true anomaly nu.
            const long double nu = atan2l(hn * Dot(o.R0, o.V0) / o.Mu, p - o.Distance0);
            const Vec hh = (1 / hn) * h, rr = (1 / o.Distance0) * o.R0;
            const Vec toPeriapsis = cosl(nu) * rr - sinl(nu) * Cross(hh, rr);
            o.PeriapsisTime = -(periapsis * u.U1 + u.U3) / o.SqrtMu;
            o.PeriapsisR = periapsis * toPeriapsis;
            o.PeriapsisV = (o.Mu * (1 + e) / hn) * Cross(hh, toPeriapsis);
            o.FromPeriapsis = std::isfinite(o.PeriapsisTime) && Finite(o.PeriapsisR) && Finite(o.PeriapsisV);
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
    auto wrapped = [&](long double dt) {
        return o.Alpha > 0 && std::isfinite(o.Period) && fabsl(dt) > o.Period / 2 ? remainderl(dt, o.Period) : dt;
    };
    long double within = wrapped(t);
    if (o.Radial) {
        // From the collision, along the line: r = U2(s) and sqrt(mu) t =
        // U3(s) with s the anomaly since the collision, every term of one
        // sign however far out the start is.
        const long double since = wrapped(t - (std::isfinite(o.LastCollision) ? o.LastCollision : o.NextCollision));
        const Leg collision{{0, 0, 0}, {0, 0, 0}, 0, 0};
        long double s;
        if (!SolveAnomaly(o, collision, o.SqrtMu * since, &s)) {
            e.Fault = ExactFault::Collision;
            return e;
        }
        const UniversalFunctions u = UniversalAt(s, o.Alpha, o.SqrtAlpha);
        const Vec line = (1 / o.Distance0) * o.R0;
        e.Separation = u.U2 * line;
        e.RelativeVelocity = (o.SqrtMu * u.U1 / u.U2) * line;
        if (!(u.U2 > 0) || !Finite(e.Separation) || !Finite(e.RelativeVelocity)) {
            e.Fault = ExactFault::Collision;  // at it, within the rounding of its time
            return e;
        }
        PlaceBodies(o, t, e);
        return e;
    }
    if (o.FromPeriapsis) within = wrapped(t - o.PeriapsisTime);
    const Leg leg = o.FromPeriapsis ? Leg{o.PeriapsisR, o.PeriapsisV, Norm(o.PeriapsisR), 0} : StartLeg(o);

    long double chi;
    if (!SolveAnomaly(o, leg, o.SqrtMu * within, &chi)) {
        e.Fault = ExactFault::NoSolution;
        return e;
    }
    UniversalFunctions u;
    const TimeAt at = KeplerTime(o, leg, chi, &u);
    const long double r = at.slope;
    const long double f = 1 - u.U2 / leg.distance;
    const long double g = (leg.distance * u.U1 + leg.sigma * u.U2) / o.SqrtMu;
    const long double fdot = -o.SqrtMu * u.U1 / (r * leg.distance);
    // (r - U2) / r rather than 1 - U2 / r: where U2 is nearly r (the far
    // end of an orbit started near periapsis) the difference would lose the
    // digits that gdot v0, large there, needs.
    const long double gdot = (leg.distance * u.U0 + leg.sigma * u.U1) / r;
    e.Separation = f * leg.R + g * leg.V;
    e.RelativeVelocity = fdot * leg.R + gdot * leg.V;
    if (!Finite(e.Separation) || !Finite(e.RelativeVelocity) || !(r > 0)) {
        e.Fault = ExactFault::NoSolution;
        return e;
    }
    PlaceBodies(o, t, e);
    return e;
}

std::string DescribeExactFault(const ExactOrbit& o, ExactFault fault) {
    switch (fault) {
    case ExactFault::None: return "";
    case ExactFault::NotFinite:
        return "A position, velocity, mass or the time asked is not a finite number: there is no exact orbit.";
    case ExactFault::Coincident: return "The two bodies start at the same place: there is no orbit to follow.";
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
            if (distance(mid) >= limit && far - near > 0)
                far = mid;
            else
                near = mid;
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
