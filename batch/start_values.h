// The start values a command line may set or vary: the time step and each
// body's position, velocity, mass and density.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class StartField { Dt, X1, Y1, Z1, VX1, VY1, VZ1, M1, RO1, X2, Y2, Z2, VX2, VY2, VZ2, M2, RO2 };
inline constexpr int kStartFields = 17;

// "dt", "X1" .. "RO2".
std::string_view StartFieldName(StartField f);
// The field of a name, upper or lower case alike; empty when there is none.
std::optional<StartField> StartFieldByName(std::string_view name);

// One value given with --set: replaces the project's after it is read.
struct StartOverride {
    StartField Field = StartField::Dt;
    long double Value = 0;
};

// One axis of a sweep: Count values from From to To, both included, evenly
// spaced or (Geometric) in a constant ratio.
struct SweepAxis {
    StartField Field = StartField::Dt;
    long double From = 0, To = 0;
    long long Count = 1;
    bool Geometric = false;
};
// The axis's j-th value, 0 <= j < Count; the first is From and the last To exactly.
long double AxisValue(const SweepAxis& axis, long long j);

// The fewest digits that read back as the same long double (all 64 bits).
std::string ExactShortest(long double v);
// Reads a whole text as a finite long double, rounded once from all its
// digits: a decimal number or a hexadecimal one ("0xc.8p-2", as %La writes
// it). Empty when the text is anything else.
std::optional<long double> ReadExact(std::string_view text);
