// RunSteps: the operations of SimulationStep, each with the same operands in
// the same roles, in an order that fits the x87 register stack.
//
// The eight x87 registers cannot hold a whole step, so what stays in them
// decides the speed. Here K1, dt and the separation live in registers across
// steps and each axis is finished for both bodies before the next, so that
// the new separation along it is taken from the two new positions while they
// are still in registers (the same values SimulationStep would load back);
// only K2 is loaded once per axis. Per step: 16 loads and 13 stores of
// 80-bit values, 6 divisions, 1 square root (the loop around SimulationStep
// loads K1 three times, loads LDBL_MAX for its test and tests every square
// root for the errno path).
//
// The results of different axes never meet, so this order changes no bit;
// the kernel tests compare every step with SimulationStep.
#include "simulation/kernel.h"

#include <cfloat>
#include <cmath>

namespace {

// The square root without the errno path of sqrtl: its argument is a sum of
// squares, never below 0, and fsqrt is what sqrtl computes for it.
inline long double SquareRoot(long double v) {
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    __asm__("fsqrt" : "+t"(v));
    return v;
#else
    return sqrtl(v);
#endif
}

}  // namespace

StepsDone RunSteps(SimLocals& io, std::uint64_t maxSteps, const std::atomic<std::uint32_t>& control) {
    if (maxSteps == 0) return {0, StepsEnd::Count};
    SimLocals s = io;
    const long double K1 = s.K1, K2 = s.K2, dt = s.dt;
    long double dx = s.X2 - s.X1, dy = s.Y2 - s.Y1, dz = s.Z2 - s.Z1;
    std::uint64_t left = maxSteps;
    StepsEnd end = StepsEnd::Count;
    for (;;) {
        const long double R = SquareRoot((dx * dx + dy * dy) + dz * dz);
        const long double R3 = R * R * R;
        // SeparationUsable in one comparison: R - R is 0 for a finite R and
        // NaN for an infinite or NaN one, and no comparison with NaN holds.
        if (!(R3 > R - R)) [[unlikely]] {
            end = StepsEnd::Unusable;
            break;
        }
        long double a;
        a = (K1 * dx) / R3;
        s.VX1 = s.VX1 + dt * a;
        s.X1 = s.X1 + dt * s.VX1;
        a = ((-dx) * K2) / R3;
        s.VX2 = s.VX2 + dt * a;
        s.X2 = s.X2 + dt * s.VX2;
        dx = s.X2 - s.X1;

        a = (K1 * dy) / R3;
        s.VY1 = s.VY1 + dt * a;
        s.Y1 = s.Y1 + dt * s.VY1;
        a = ((-dy) * K2) / R3;
        s.VY2 = s.VY2 + dt * a;
        s.Y2 = s.Y2 + dt * s.VY2;
        dy = s.Y2 - s.Y1;

        a = (K1 * dz) / R3;
        s.VZ1 = s.VZ1 + dt * a;
        s.Z1 = s.Z1 + dt * s.VZ1;
        a = ((-dz) * K2) / R3;
        s.VZ2 = s.VZ2 + dt * a;
        s.Z2 = s.Z2 + dt * s.VZ2;
        dz = s.Z2 - s.Z1;

        s.ElapsedTime = s.ElapsedTime + dt;
        --left;
        if (control.load(std::memory_order_relaxed) != 0) [[unlikely]] {
            end = StepsEnd::Control;
            break;
        }
        if (left == 0) [[unlikely]]
            break;
    }
    io = s;
    return {maxSteps - left, end};
}
