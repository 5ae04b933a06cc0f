/*
 * Turns simulation states into CSV text, either row by row onto a caller's string or all at once
 * from a span of kept samples. Both paths write the step first and then each value with its comma
 * before it, so a row ends in a bare newline. The column order stands in the header text and again
 * in the lists of values, and these must change together.
 */
#include "simulation/trajectory_csv.h"

#include <charconv>

namespace {

// The comma goes into the buffer ahead of the digits, so one append adds both. The shortest form
// of a double needs at most 24 characters, as in -2.2250738585072014e-308, and 39 are left for it.
void PutNumber(std::string& out, double value) {
    char buf[40];
    buf[0] = ',';
    auto r = std::to_chars(buf + 1, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void PutStep(std::string& out, long long step) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, step);
    out.append(buf, r.ptr);
}

}  // namespace

std::string TrajectoryCsvHeader(EnergyKind kind) {
    std::string h = "step,time,x1,y1,z1,vx1,vy1,vz1,x2,y2,z2,vx2,vy2,vz2,";
    h += kind == EnergyKind::TestParticle ? "specific_energy" : "energy";
    h += ",energy_rel_error,px,py,pz,lz\n";
    return h;
}

void AppendTrajectoryCsvRow(std::string& out, long long step, const SimLocals& s, const Invariants& inv,
                            long double relativeEnergyError) {
    PutStep(out, step);
    for (long double v : {s.ElapsedTime, s.X1, s.Y1, s.Z1, s.VX1, s.VY1, s.VZ1, s.X2, s.Y2, s.Z2, s.VX2, s.VY2, s.VZ2,
                          inv.Energy, relativeEnergyError, inv.Px, inv.Py, inv.Pz, inv.Lz})
        PutNumber(out, static_cast<double>(v));
    out += '\n';
}

RunSample MakeRunSample(long long step, const SimLocals& s, const OrbitFigures& f, long double drift) {
    RunSample r;
    r.Step = step;
    r.Time = static_cast<double>(s.ElapsedTime);
    r.X1 = static_cast<double>(s.X1);
    r.Y1 = static_cast<double>(s.Y1);
    r.Z1 = static_cast<double>(s.Z1);
    r.VX1 = static_cast<double>(s.VX1);
    r.VY1 = static_cast<double>(s.VY1);
    r.VZ1 = static_cast<double>(s.VZ1);
    r.X2 = static_cast<double>(s.X2);
    r.Y2 = static_cast<double>(s.Y2);
    r.Z2 = static_cast<double>(s.Z2);
    r.VX2 = static_cast<double>(s.VX2);
    r.VY2 = static_cast<double>(s.VY2);
    r.VZ2 = static_cast<double>(s.VZ2);
    r.Energy = static_cast<double>(f.Sums.Energy);
    r.Drift = static_cast<double>(drift);
    r.Px = static_cast<double>(f.Sums.Px);
    r.Py = static_cast<double>(f.Sums.Py);
    r.Pz = static_cast<double>(f.Sums.Pz);
    r.Lz = static_cast<double>(f.Sums.Lz);
    r.R = static_cast<double>(f.Separation);
    r.V = static_cast<double>(f.RelativeSpeed);
    return r;
}

std::string RunSamplesCsv(EnergyKind kind, std::span<const RunSample> samples) {
    std::string out = TrajectoryCsvHeader(kind);
    // Takes off the header's newline so that the two further columns follow lz on the same line.
    out.pop_back();
    out += ",r,v\n";
    // An estimate that spares regrowth, not a limit: longer rows make the string grow as usual.
    out.reserve(out.size() + samples.size() * 400);
    for (const RunSample& r : samples) {
        PutStep(out, r.Step);
        for (double v : {r.Time, r.X1,  r.Y1,     r.Z1,    r.VX1, r.VY1, r.VZ1, r.X2, r.Y2, r.Z2, r.VX2,
                         r.VY2,  r.VZ2, r.Energy, r.Drift, r.Px,  r.Py,  r.Pz,  r.Lz, r.R,  r.V})
            PutNumber(out, v);
        out += '\n';
    }
    return out;
}
