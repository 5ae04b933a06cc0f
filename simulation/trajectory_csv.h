// The CSV form of a run's samples: zorvant-batch's trajectory file and the
// window program's export of its frame-tick samples share the header names
// and the number form (the fewest digits that read back as the same double,
// locale-independent). No window code.
#pragma once

#include <span>
#include <string>

#include "simulation/orbit.h"
#include "simulation/step.h"

// zorvant-batch's header line (with its "\n") for these masses: step, time,
// x1 .. vz1, x2 .. vz2, energy (specific_energy for a test particle),
// energy_rel_error, px, py, pz, lz.
std::string TrajectoryCsvHeader(EnergyKind kind);
// Appends one row of those columns (with its "\n").
void AppendTrajectoryCsvRow(std::string& out, long long step, const SimLocals& s, const Invariants& inv,
                            long double relativeEnergyError);

// One sample of a run as the window program keeps it, in doubles (what the
// CSV writes): the state, its energy and drift, momentum, r and v.
struct RunSample {
    long long Step = 0;
    double Time = 0;                                           // s
    double X1 = 0, Y1 = 0, Z1 = 0, VX1 = 0, VY1 = 0, VZ1 = 0;  // body 1, m and m/s
    double X2 = 0, Y2 = 0, Z2 = 0, VX2 = 0, VY2 = 0, VZ2 = 0;  // body 2
    double Energy = 0;                                         // by the masses' EnergyKind, J or J/kg
    double Drift = 0;                                          // (E - E0) / |E0| since the run's start
    double Px = 0, Py = 0, Pz = 0;                             // total momentum, kg m/s
    double Lz = 0;                                             // z of the total angular momentum, kg m^2/s
    double R = 0, V = 0;                                       // separation, m; relative speed, m/s
};
RunSample MakeRunSample(long long step, const SimLocals& s, const OrbitFigures& f, long double drift);

// The samples as one CSV text: zorvant-batch's columns, then r and v.
std::string RunSamplesCsv(EnergyKind kind, std::span<const RunSample> samples);
