/*
 * Turns the relative motion of two bodies into an unwrapped angle and times each full turn of it.
 * The constructor accepts a bound, non-radial orbit with a nonzero step, then fixes the plane axes
 * and the check stride; otherwise it leaves a reason and the meter stays inactive. Each
 * observation extends the angle from the previous sample, and a turn completed in between is timed
 * by interpolation, so samples must arrive in time order.
 */
#include "batch/orbit.h"

#include <cmath>

#include "simulation/vector.h"

using namespace simvec;

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Cubic Hermite on [0, 1] through (0, p0) and (1, p1) with slopes m0 and m1.
long double Hermite(long double s, long double p0, long double p1, long double m0, long double m1) {
    // At s = 0 the four weights are 1, 0, 0, 0 and at s = 1 only p1 keeps weight 1, so the curve
    // meets both samples exactly.
    const long double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * m1;
}

}  // namespace

PeriodMeter::PeriodMeter(const SimLocals& start, long double m1, long double m2) {
    const KeplerOrbit k = KeplerFromState(start, m1, m2);
    // Written as a negated comparison so that NaN is rejected too.
    if (!(k.Mu > 0)) {
        why_ = m1 == 0 && m2 == 0 ? "both masses are 0" : kNoOrbitTotalMass;
        return;
    }
    if (!k.Bound) {
        why_ = "the orbit is not bound";
        return;
    }
    stepLength_ = fabsl(start.dt);
    sign_ = start.dt < 0 ? -1 : 1;
    mu_ = k.Mu;
    const Vec r = Position2(start) - Position1(start);
    // Flipping the velocity for a negative dt lets the angle grow and time count upwards in both
    // directions.
    const Vec v = sign_ * (Velocity2(start) - Velocity1(start));
    const long double rr = Norm(r);
    const long double periapsis = k.SemiMajorAxis * (1 - k.Eccentricity);
    // A relative velocity along the line of the bodies turns no angle.
    if (!(k.AngularMomentum > rr * sqrtl(Dot(v, v)) * 1e-12L) || !(periapsis > 0)) {
        why_ = "the bodies move along the line between them";
        return;
    }
    if (!(stepLength_ > 0)) {
        why_ = "the time step is 0";
        return;
    }
    const long double fastestRate = k.AngularMomentum / (periapsis * periapsis);  // rad/s at periapsis
    const long double stride = (kPi / 16) / (fastestRate * stepLength_);
    // At 0.001 rad/s and a 1 s step the quotient is about 196.3, giving 196. The limits keep the
    // stride at least 1 and the cast within range.
    stride_ = stride >= 1 ? (stride < 1e15L ? static_cast<long long>(stride) : 1000000000000000LL) : 1;

    const Vec e1 = (1 / rr) * r;
    const Vec n = (1 / k.AngularMomentum) * Cross(r, v);
    const Vec e2 = Cross(n, e1);
    e1_[0] = e1.x;
    e1_[1] = e1.y;
    e1_[2] = e1.z;
    e2_[0] = e2.x;
    e2_[1] = e2.y;
    e2_[2] = e2.z;
    n_[0] = n.x;
    n_[1] = n.y;
    n_[2] = n.z;
    active_ = true;
}

void PeriodMeter::Observe(const SimLocals& s, long long step) {
    if (!active_) return;
    const Vec r = Position2(s) - Position1(s);
    const long double rr = Norm(r);
    // Returning before any state changes makes the next usable sample span the gap.
    if (!(rr > 0) || !std::isfinite(rr)) return;
    // The stored velocity belongs half a step back; bring it to the step's time.
    const Vec accel = (-mu_ / (rr * rr * rr)) * r;
    const Vec v = sign_ * (Velocity2(s) - Velocity1(s)) + (stepLength_ / 2) * accel;

    const Vec e1{e1_[0], e1_[1], e1_[2]}, e2{e2_[0], e2_[1], e2_[2]}, n{n_[0], n_[1], n_[2]};
    // The angle needs no more than double precision; atan2l costs far more.
    const long double wrapped = std::atan2(static_cast<double>(Dot(r, e2)), static_cast<double>(Dot(r, e1)));
    const long double rate = Dot(Cross(r, v), n) / (rr * rr);  // rad/s
    const long double time = static_cast<long double>(step) * stepLength_;

    if (!havePrev_) {
        havePrev_ = true;
        prevTime_ = time;
        prevAngle_ = wrapped;
        prevWrapped_ = wrapped;
        prevRate_ = rate;
        lastCrossing_ = 0;
        firstTime_ = time;
        return;
    }

    // From 3.1 to -3.1 delta is -6.2, so wraps_ goes up and delta becomes about 0.083.
    long double delta = wrapped - prevWrapped_;
    if (delta > kPi) {
        --wraps_;
        delta -= 2 * kPi;
    } else if (delta < -kPi) {
        ++wraps_;
        delta += 2 * kPi;
    }
    if (fabsl(delta) > kPi / 2) unreliable_ = true;
    const long double angle = 2 * kPi * static_cast<long double>(wraps_) + wrapped;

    const long double span = time - prevTime_;
    for (;;) {
        const long double level = 2 * kPi * static_cast<long double>(turns_ + 1);
        // The half-open test counts a sample exactly on the level once: next time prevAngle_
        // equals it and fails.
        if (!(prevAngle_ < level && angle >= level)) break;
        // Bisection on the Hermite angle: it starts below the level and ends on or above it.
        long double lo = 0, hi = 1;
        for (int i = 0; i < 80; ++i) {
            const long double mid = (lo + hi) / 2;
            // Slopes are scaled by span because Hermite's parameter runs from 0 to 1, not in
            // seconds.
            if (Hermite(mid, prevAngle_, angle, prevRate_ * span, rate * span) < level)
                lo = mid;
            else
                hi = mid;
        }
        const long double crossing = prevTime_ + hi * span - firstTime_;
        const long double period = crossing - lastCrossing_;
        // The first turn seeds both extremes, which start at 0.
        if (turns_ == 0 || period < shortest_) shortest_ = period;
        if (turns_ == 0 || period > longest_) longest_ = period;
        lastCrossing_ = crossing;
        ++turns_;
    }

    prevTime_ = time;
    prevAngle_ = angle;
    prevWrapped_ = wrapped;
    prevRate_ = rate;
}
