// Small helpers shared by the simulation tests.
#pragma once

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "simulation/simulation.h"
#include "simulation/step.h"

struct BodyValues {
    long double x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0, m = 0, ro = 0;
};

// Waits (bounded) until no integration thread exists. False on time-out.
inline bool WaitForRunEnd(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return AwaitRunEnd(std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count());
}

inline void StopRunAndWait() {
    Sim.StopFlag.RequestStop();
    ASSERT_TRUE(WaitForRunEnd()) << "the integration thread did not end";
}

// Start-up state: fresh arrays, dt 0, clock 0, no run.
inline void FreshRecord() {
    if (SimulationRunning()) StopRunAndWait();
    CreateStateArrays();
    {
        SimulationAccess sim;
        sim->dt = 0;
        sim->ElapsedTime = 0;
    }
    Sim.StopFlag.RequestStop();
}

inline void SetBody(int b, const BodyValues& v) {
    {
        SimulationAccess sim;
        sim->X[b] = v.x;
        sim->Y[b] = v.y;
        sim->Z[b] = v.z;
        sim->VX[b] = v.vx;
        sim->VY[b] = v.vy;
        sim->VZ[b] = v.vz;
        sim->M[b] = v.m;
        sim->RO[b] = v.ro;
    }
}

inline void SetInitialCopy(int b, const BodyValues& v) {
    {
        SimulationAccess sim;
        sim->X0[b] = v.x;
        sim->Y0[b] = v.y;
        sim->Z0[b] = v.z;
        sim->VX0[b] = v.vx;
        sim->VY0[b] = v.vy;
        sim->VZ0[b] = v.vz;
        sim->M0[b] = v.m;
        sim->RO0[b] = v.ro;
    }
}

// Locals as a run would start from the record (coefficients from the masses).
inline SimLocals LocalsFromRecord() {
    SimLocals s;
    {
        SimulationAccess sim;
        s.X1 = sim->X[1];
        s.Y1 = sim->Y[1];
        s.Z1 = sim->Z[1];
        s.VX1 = sim->VX[1];
        s.VY1 = sim->VY[1];
        s.VZ1 = sim->VZ[1];
        s.X2 = sim->X[2];
        s.Y2 = sim->Y[2];
        s.Z2 = sim->Z[2];
        s.VX2 = sim->VX[2];
        s.VY2 = sim->VY[2];
        s.VZ2 = sim->VZ[2];
    }
    const ForceCoefficients k = ComputeForceCoefficients(SimulationAccess()->M[1], SimulationAccess()->M[2]);
    s.K1 = k.K1;
    s.K2 = k.K2;
    {
        SimulationAccess sim;
        s.dt = sim->dt;
        s.ElapsedTime = sim->ElapsedTime;
    }
    return s;
}

// The 80 value bits of a long double (the rest of its storage is padding).
inline bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

inline std::string Hex(long double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%La (%.20Lg)", v, v);
    return buf;
}

// Compares the twelve body values and the clock of the record with locals, bit for bit.
inline void ExpectRecordEquals(const SimLocals& s) {
    const long double want[13] = {s.X1, s.Y1, s.Z1,  s.VX1, s.VY1, s.VZ1,        s.X2,
                                  s.Y2, s.Z2, s.VX2, s.VY2, s.VZ2, s.ElapsedTime};
    const long double got[13] = {SimulationAccess()->X[1],       SimulationAccess()->Y[1],  SimulationAccess()->Z[1],
                                 SimulationAccess()->VX[1],      SimulationAccess()->VY[1], SimulationAccess()->VZ[1],
                                 SimulationAccess()->X[2],       SimulationAccess()->Y[2],  SimulationAccess()->Z[2],
                                 SimulationAccess()->VX[2],      SimulationAccess()->VY[2], SimulationAccess()->VZ[2],
                                 SimulationAccess()->ElapsedTime};
    const char* names[13] = {"X1", "Y1", "Z1",  "VX1", "VY1", "VZ1",        "X2",
                             "Y2", "Z2", "VX2", "VY2", "VZ2", "ElapsedTime"};
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(SameBits(got[i], want[i]))
            << names[i] << ": record " << Hex(got[i]) << ", expected " << Hex(want[i]);
}

inline std::array<long double, 16> Fields(const SimLocals& s) {
    return {s.X1, s.Y1,  s.Z1,  s.VX1, s.VY1, s.VZ1, s.X2, s.Y2,
            s.Z2, s.VX2, s.VY2, s.VZ2, s.K1,  s.K2,  s.dt, s.ElapsedTime};
}

// Runs n steps of the shared step function.
inline void StepN(SimLocals& s, long long n) {
    for (long long i = 0; i < n; ++i)
        if (!SimulationStep(s)) break;
}

// Keeps a test's run from outliving it.
class RunFixture : public ::testing::Test {
protected:
    void SetUp() override { FreshRecord(); }
    void TearDown() override {
        if (SimulationRunning()) StopRunAndWait();
    }
};
