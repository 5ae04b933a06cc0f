// One integration step of the two bodies, over plain locals.
//
// The integration thread, the benchmarks and batch tools all run this same
// inline code, so they produce bit-identical states from the same start.
// Everything is long double (x87 extended, 64-bit significand on x86-64) and
// evaluated in exactly the order written: do not simplify the expressions.
#pragma once

#include <cfenv>
#include <cfloat>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

// G as the program has always held it: a single-precision constant, widened.
inline constexpr long double kGravity = static_cast<long double>(6.67384e-11f);

// The bodies of a run as the integration thread keeps them, plus the
// coefficients, the step and the clock.
struct SimLocals {
    long double X1 = 0, Y1 = 0, Z1 = 0, VX1 = 0, VY1 = 0, VZ1 = 0;  // body 1
    long double X2 = 0, Y2 = 0, Z2 = 0, VX2 = 0, VY2 = 0, VZ2 = 0;  // body 2
    long double K1 = 0, K2 = 0;                                     // force coefficients of body 1 and body 2
    long double dt = 0;                                             // s
    long double ElapsedTime = 0;                                    // s
};

struct ForceCoefficients {
    long double K1, K2;
};

// K = (M2 * M1 * G) / (mass of the body it accelerates), product first. A body
// of mass 0 is a test particle pulled by the other one: its coefficient is
// G * (other mass) instead of 0/0 (both 0: both coefficients 0).
inline ForceCoefficients ComputeForceCoefficients(long double m1, long double m2) {
    ForceCoefficients k;
    k.K1 = (m1 == 0) ? kGravity * m2 : (m2 * m1 * kGravity) / m1;
    k.K2 = (m2 == 0) ? kGravity * m1 : (m2 * m1 * kGravity) / m2;
    return k;
}

// Separation of the bodies at the start of a step.
struct Separation {
    long double dx, dy, dz;
    long double R, R3;
};

inline Separation MeasureSeparation(const SimLocals& s) {
    Separation q;
    q.dx = s.X2 - s.X1;
    q.dy = s.Y2 - s.Y1;
    q.dz = s.Z2 - s.Z1;
    q.R = sqrtl((q.dx * q.dx + q.dy * q.dy) + q.dz * q.dz);
    q.R3 = q.R * q.R * q.R;
    return q;
}

// A separation the step can use: finite, and R^3 not 0 (the bodies coincide,
// or are so close that R^3 underflows). NaN fails both tests.
inline bool SeparationUsable(const Separation& q) { return q.R3 > 0 && q.R <= LDBL_MAX; }

enum class SeparationFault { None, Coincident, NotFinite };

inline SeparationFault ClassifySeparation(const Separation& q) {
    if (!(q.R <= LDBL_MAX)) return SeparationFault::NotFinite;
    if (!(q.R3 > 0)) return SeparationFault::Coincident;
    return SeparationFault::None;
}

// Semi-implicit Euler: per axis velocity first, then position with the new
// velocity; both bodies use the separation from the start of the step.
// Returns false, changing nothing, when the separation is not usable.
inline bool SimulationStep(SimLocals& s) {
    const Separation q = MeasureSeparation(s);
    if (!SeparationUsable(q)) [[unlikely]]
        return false;

    long double a;
    a = (s.K1 * q.dx) / q.R3;
    s.VX1 = s.VX1 + s.dt * a;
    s.X1 = s.X1 + s.dt * s.VX1;
    a = (s.K1 * q.dy) / q.R3;
    s.VY1 = s.VY1 + s.dt * a;
    s.Y1 = s.Y1 + s.dt * s.VY1;
    a = (s.K1 * q.dz) / q.R3;
    s.VZ1 = s.VZ1 + s.dt * a;
    s.Z1 = s.Z1 + s.dt * s.VZ1;

    a = ((-q.dx) * s.K2) / q.R3;
    s.VX2 = s.VX2 + s.dt * a;
    s.X2 = s.X2 + s.dt * s.VX2;
    a = ((-q.dy) * s.K2) / q.R3;
    s.VY2 = s.VY2 + s.dt * a;
    s.Y2 = s.Y2 + s.dt * s.VY2;
    a = ((-q.dz) * s.K2) / q.R3;
    s.VZ2 = s.VZ2 + s.dt * a;
    s.Z2 = s.Z2 + s.dt * s.VZ2;

    s.ElapsedTime = s.ElapsedTime + s.dt;
    return true;
}

// Puts the calling thread's floating point into the state the step assumes:
// every exception masked (an invalid operation or an overflow gives NaN or
// infinity, never a trap), rounding to nearest, and on x87 the full 64-bit
// significand. Threads inherit their creator's settings, which need not be
// these, so every thread that steps calls this first.
inline void PrepareFloatingPoint() {
    std::fenv_t held;
    std::feholdexcept(&held);  // clears the flags and masks every exception
    std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t cw;
    _FPU_GETCW(cw);
    cw |= _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM | _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;
    cw = (cw & ~static_cast<fpu_control_t>(0x300)) | _FPU_EXTENDED;  // precision field
    cw &= ~static_cast<fpu_control_t>(0xC00);                        // rounding: nearest
    _FPU_SETCW(cw);
#endif
}
