#include "simulation/burn_watch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

bool IsApsis(BurnMoment m) { return m == BurnMoment::Periapsis || m == BurnMoment::Apoapsis; }
bool IsNode(BurnMoment m) { return m == BurnMoment::AscendingNode || m == BurnMoment::DescendingNode; }

int PlainSign(long double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The square root without the errno path of sqrtl, as RunSteps takes it:
// the argument is a sum of squares, and fsqrt is what sqrtl computes for it.
inline long double SquareRoot(long double v) {
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    __asm__("fsqrt" : "+t"(v));
    return v;
#else
    return sqrtl(v);
#endif
}

// RadialVelocitySign's rounding band, bounded over a stretch of steps.
//
// Over n steps from s in which every step's separation R is at least Rmin,
// each acceleration component of either body is at most |K| / Rmin^2 (the
// step divides K d by R^3 with |d| <= R), so each velocity component stays
// within V = (the largest now) + n |dt| |K| / Rmin^2 and each position
// component within P = (the largest now) + n |dt| V; the rounding of those
// sums (below n units of the last place) is far inside the margin. The band
// is 4 eps (|a| + |b| + |c|) plus eps times the stored part, each product
// at most (2P)(2V): at most 24 eps (Px Vx + Py Vy + Pz Vz). T is 128 eps
// times that sum, so wherever |r.v| > T the plain sign is the banded one.
// A T that is not finite, or so small that the band could be subnormal,
// answers nothing (every step then takes the banded test).
struct Band {
    long double T = 0;     // |r.v| above it: the plain sign
    long double Rmin = 0;  // the stretch ends before a step whose R is below it
};

constexpr std::uint64_t kBandSteps = 256;  // the stretch one bound holds for
constexpr long double kSmallestBand = LDBL_MIN * 0x1p70L;

Band BandOver(const SimLocals& s, std::uint64_t n) {
    Band b;
    const long double all[] = {s.X1, s.Y1,  s.Z1,  s.VX1, s.VY1, s.VZ1, s.X2, s.Y2,
                               s.Z2, s.VX2, s.VY2, s.VZ2, s.K1,  s.K2,  s.dt};
    if (!std::all_of(std::begin(all), std::end(all), [](long double v) { return std::isfinite(v); })) {
        b.T = std::numeric_limits<long double>::infinity();
        return b;
    }
    const long double dx = s.X2 - s.X1, dy = s.Y2 - s.Y1, dz = s.Z2 - s.Z1;
    b.Rmin = SquareRoot((dx * dx + dy * dy) + dz * dz) * 0.5L;  // below this step's R: the first step is made
    const long double reach = static_cast<long double>(n) * fabsl(s.dt);
    const long double accel = fmaxl(fabsl(s.K1), fabsl(s.K2)) / (b.Rmin * b.Rmin);
    const long double vx = fmaxl(fabsl(s.VX1), fabsl(s.VX2)) + reach * accel;
    const long double vy = fmaxl(fabsl(s.VY1), fabsl(s.VY2)) + reach * accel;
    const long double vz = fmaxl(fabsl(s.VZ1), fabsl(s.VZ2)) + reach * accel;
    const long double px = fmaxl(fabsl(s.X1), fabsl(s.X2)) + reach * vx;
    const long double py = fmaxl(fabsl(s.Y1), fabsl(s.Y2)) + reach * vy;
    const long double pz = fmaxl(fabsl(s.Z1), fabsl(s.Z2)) + reach * vz;
    b.T = 128 * LDBL_EPSILON * ((px * vx + py * vy) + pz * vz);
    if (!(b.T >= kSmallestBand && b.T <= LDBL_MAX)) b.T = std::numeric_limits<long double>::infinity();
    return b;
}

// What the loop compares the clock with: the earliest time a watched burn
// waits for (the latest going backwards).
struct Watching {
    long double First;
    bool Backwards;
};

// The step loop while burns wait: RunSteps's arrangement of the step (the
// same operations on the same operands, so SimulationStep's states, bit for
// bit), plus what the watched moments need from the new state while it is
// still in registers: the height dz, r.v summed as RadialVelocitySign sums
// it (dx ux, then (a + b) + c), and the clock. Only a change of a watched
// sign, or the clock at the first time, goes to `look`, which tests every
// burn; between changes no burn's sign moves, so none can fire.
template <bool kHeight, bool kRadial, bool kClock, class Look>
[[gnu::noinline]] WatchedSteps WatchLoop(SimLocals& io, std::uint64_t most, const std::atomic<std::uint32_t>& control,
                                         const Watching& w, const Look& look) {
    WatchedSteps r;
    SimLocals s = io;
    const long double K1 = s.K1, K2 = s.K2, dt = s.dt;
    long double dx = s.X2 - s.X1, dy = s.Y2 - s.Y1, dz = s.Z2 - s.Z1;
    int z = PlainSign(dz);
    int rv = kRadial ? RadialVelocitySign(s) : 0;
    while (r.Steps < most) {
        std::uint64_t left = most - r.Steps;
        Band band;
        if (kRadial) {
            left = std::min(left, kBandSteps);
            band = BandOver(s, left);
        }
        for (;;) {
            const long double R = SquareRoot((dx * dx + dy * dy) + dz * dz);
            const long double R3 = R * R * R;
            if (!(R3 > R - R)) [[unlikely]] {  // SeparationUsable, as RunSteps tests it
                r.End = StepsEnd::Unusable;
                io = s;
                return r;
            }
            if (kRadial && !(R >= band.Rmin)) [[unlikely]]
                break;  // the bound's stretch ends here: a new one from this state
            long double a, radial = 0;
            a = (K1 * dx) / R3;
            s.VX1 = s.VX1 + dt * a;
            s.X1 = s.X1 + dt * s.VX1;
            a = ((-dx) * K2) / R3;
            s.VX2 = s.VX2 + dt * a;
            s.X2 = s.X2 + dt * s.VX2;
            dx = s.X2 - s.X1;
            if (kRadial) radial = dx * (s.VX2 - s.VX1);

            a = (K1 * dy) / R3;
            s.VY1 = s.VY1 + dt * a;
            s.Y1 = s.Y1 + dt * s.VY1;
            a = ((-dy) * K2) / R3;
            s.VY2 = s.VY2 + dt * a;
            s.Y2 = s.Y2 + dt * s.VY2;
            dy = s.Y2 - s.Y1;
            if (kRadial) radial = radial + dy * (s.VY2 - s.VY1);

            a = (K1 * dz) / R3;
            s.VZ1 = s.VZ1 + dt * a;
            s.Z1 = s.Z1 + dt * s.VZ1;
            a = ((-dz) * K2) / R3;
            s.VZ2 = s.VZ2 + dt * a;
            s.Z2 = s.Z2 + dt * s.VZ2;
            dz = s.Z2 - s.Z1;
            if (kRadial) radial = radial + dz * (s.VZ2 - s.VZ1);

            s.ElapsedTime = s.ElapsedTime + dt;
            ++r.Steps;

            bool changed = false;
            if (kHeight) {
                const int now = PlainSign(dz);
                changed = now != z;
                z = now;
            }
            if (kRadial) {
                const int now = fabsl(radial) > band.T ? (radial > 0 ? 1 : -1) : RadialVelocitySign(s);
                changed = changed || now != rv;
                rv = now;
            }
            if (kClock) changed = changed || (w.Backwards ? s.ElapsedTime <= w.First : s.ElapsedTime >= w.First);
            if (changed) [[unlikely]]
                r.Reached = look(s, rv);
            if (control.load(std::memory_order_relaxed) != 0) [[unlikely]] {
                r.End = StepsEnd::Control;
                io = s;
                return r;
            }
            if (r.Reached) {
                io = s;
                return r;
            }
            if (--left == 0) break;
        }
    }
    io = s;
    return r;
}

}  // namespace

void BurnWatch::Add(std::uint64_t id, const BurnSpec& b, std::uint64_t after) {
    WaitingBurn w;
    w.Id = id;
    w.Spec = b;
    w.After = after;
    burns_.push_back(w);
}

std::size_t BurnWatch::Remove(std::uint64_t id) {
    const std::size_t was = burns_.size();
    std::vector<std::uint64_t> gone = {id};
    auto isGone = [&](std::uint64_t b) { return std::find(gone.begin(), gone.end(), b) != gone.end(); };
    // Those waiting for a burn that goes go too, and those waiting for them.
    for (std::size_t i = 0; i < gone.size(); ++i)
        for (const WaitingBurn& b : burns_)
            if (b.After == gone[i] && !isGone(b.Id)) gone.push_back(b.Id);
    std::erase_if(burns_, [&](const WaitingBurn& b) { return isGone(b.Id); });
    return was - burns_.size();
}

void BurnWatch::Arm(const SimLocals& s) {
    for (WaitingBurn& b : burns_) {
        if (!Watched(b)) continue;
        b.Sign = MomentSign(b.Spec, s);
        b.Due = b.Spec.At == BurnMoment::Now;
    }
}

bool BurnWatch::AnyDue() const {
    return std::any_of(burns_.begin(), burns_.end(), [](const WaitingBurn& b) { return b.Due; });
}

bool BurnWatch::ApplyDue(SimLocals& s, const Came& came) {
    // A burn that waited for one that came may be at now: then it is due at
    // the next Arm and goes with them.
    while (AnyDue()) {
        for (auto b = burns_.begin(); b != burns_.end();) {
            if (!b->Due) {
                ++b;
                continue;
            }
            const AppliedBurn a = ApplyBurn(s, b->Spec);
            const WaitingBurn done = *b;
            b = burns_.erase(b);
            came(done, a);
            if (!a.Applied) return false;
            for (WaitingBurn& w : burns_)
                if (w.After == done.Id) w.After = 0;
        }
        Arm(s);
    }
    return true;
}

bool BurnWatch::Look(const SimLocals& s, int radial) {
    const bool backwards = s.dt < 0;
    bool reached = false;
    for (WaitingBurn& b : burns_) {
        if (!Watched(b)) continue;
        const int sign = IsApsis(b.Spec.At) ? radial : MomentSign(b.Spec, s);
        b.Due = MomentCrossed(b.Spec.At, b.Sign, sign, backwards);
        b.Sign = sign;
        reached = reached || b.Due;
    }
    return reached;
}

WatchedSteps BurnWatch::Step(SimLocals& s, std::uint64_t most, const std::atomic<std::uint32_t>& control) {
    if (most == 0) return {};
    // What the watched burns look at, in one place: the height's sign (a
    // node of either body), r.v's sign with its band (an apsis), and the
    // clock (the earliest time, or the latest going backwards).
    const bool backwards = s.dt < 0;
    bool height = false, radial = false, clock = false;
    long double first = 0;
    for (const WaitingBurn& b : burns_) {
        if (!Watched(b)) continue;
        height = height || IsNode(b.Spec.At);
        radial = radial || IsApsis(b.Spec.At);
        if (b.Spec.At == BurnMoment::AtTime && !std::isnan(b.Spec.Time)) {  // a NaN time never comes
            first = !clock ? b.Spec.Time : backwards ? std::max(first, b.Spec.Time) : std::min(first, b.Spec.Time);
            clock = true;
        }
    }
    const Watching w{first, backwards};
    auto look = [this](const SimLocals& at, int rv) { return Look(at, rv); };
    switch ((height ? 1 : 0) | (radial ? 2 : 0) | (clock ? 4 : 0)) {
    case 0: return WatchLoop<false, false, false>(s, most, control, w, look);
    case 1: return WatchLoop<true, false, false>(s, most, control, w, look);
    case 2: return WatchLoop<false, true, false>(s, most, control, w, look);
    case 3: return WatchLoop<true, true, false>(s, most, control, w, look);
    case 4: return WatchLoop<false, false, true>(s, most, control, w, look);
    case 5: return WatchLoop<true, false, true>(s, most, control, w, look);
    case 6: return WatchLoop<false, true, true>(s, most, control, w, look);
    default: return WatchLoop<true, true, true>(s, most, control, w, look);
    }
}
