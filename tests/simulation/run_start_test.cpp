// The start of a run as both programs make it: the density and time-step
// rules, the coefficients, the refusals and their two forms of text.
#include <cmath>
#include <limits>

#include "sim_test_util.h"
#include "simulation/run_start.h"
#include "simulation/simulation.h"

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

RunStartValues Values(const BodyValues& b1, const BodyValues& b2, long double dt, long double clock = 0) {
    RunStartValues v;
    v.Bodies = {b1.x, b1.y, b1.z, b1.vx, b1.vy, b1.vz, b2.x, b2.y, b2.z, b2.vx, b2.vy, b2.vz};
    v.Bodies.dt = dt;
    v.Bodies.ElapsedTime = clock;
    v.M1 = b1.m;
    v.M2 = b2.m;
    v.RO1 = b1.ro;
    v.RO2 = b2.ro;
    return v;
}

TEST(PrepareRun, TakesTheValuesWithTheDtAndDensityRules) {
    struct Row {
        const char* name;
        BodyValues b1, b2;
        long double dt;
        long double wantDt;
        long double wantRO1, wantRO2;
        bool mended1, mended2;
    } rows[] = {
        {"dt 0 runs at 1 s", {.x = -1, .vy = 2, .m = 3, .ro = 5}, {.x = 1, .m = 4, .ro = 6}, 0, 1, 5, 6, false, false},
        {"a negative dt runs backwards",
         {.m = 1, .ro = 1},
         {.x = 1.5e11L, .m = 1, .ro = 1},
         -7200,
         -7200,
         1,
         1,
         false,
         false},
        {"a tiny dt is kept", {.m = 1, .ro = 1}, {.z = 2, .m = 1, .ro = 1}, 1e-4000L, 1e-4000L, 1, 1, false, false},
        {"both densities 0", {.y = 1, .m = 2e30L}, {.m = 6e24L}, 60, 60, 1, 1, true, true},
        {"body 2's density 0, body 1's negative", {.x = 1, .m = 1, .ro = -5}, {.m = 1}, 1, 1, -5, 1, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const RunStartValues given = Values(r.b1, r.b2, r.dt, 12.5L);
        const PreparedRun run = PrepareRun(given);
        EXPECT_EQ(run.Refusal, SeparationFault::None);
        const SimLocals& s = run.Values.Bodies;
        EXPECT_TRUE(SameBits(s.dt, r.wantDt)) << Hex(s.dt);
        EXPECT_EQ(run.Values.RO1, r.wantRO1);
        EXPECT_EQ(run.Values.RO2, r.wantRO2);
        EXPECT_EQ(run.DensityMended[1], r.mended1);
        EXPECT_EQ(run.DensityMended[2], r.mended2);
        // Bodies, masses and the clock as given, to the bit.
        const long double got[15] = {s.X1, s.Y1,  s.Z1,  s.VX1, s.VY1,         s.VZ1,         s.X2,         s.Y2,
                                     s.Z2, s.VX2, s.VY2, s.VZ2, s.ElapsedTime, run.Values.M1, run.Values.M2};
        const SimLocals& g = given.Bodies;
        const long double want[15] = {g.X1, g.Y1,  g.Z1,  g.VX1, g.VY1,         g.VZ1,    g.X2,    g.Y2,
                                      g.Z2, g.VX2, g.VY2, g.VZ2, g.ElapsedTime, given.M1, given.M2};
        for (int i = 0; i < 15; ++i) EXPECT_TRUE(SameBits(got[i], want[i])) << "value " << i;
        const ForceCoefficients k = ComputeForceCoefficients(given.M1, given.M2);
        EXPECT_TRUE(SameBits(s.K1, k.K1)) << Hex(s.K1);
        EXPECT_TRUE(SameBits(s.K2, k.K2)) << Hex(s.K2);
    }
}

TEST(PrepareRun, RefusesWhatTheStepCannotStartFromInBothProgramsWords) {
    struct Row {
        const char* name;
        BodyValues b1, b2;
        SeparationFault refusal;
        const char* sentence;  // the window program's box
        const char* message;   // zorvant-batch's line
    } rows[] = {
        {"one place",
         {.x = 5, .y = 5, .vx = 1, .m = 1, .ro = 1},
         {.x = 5, .y = 5, .vy = 1, .m = 1, .ro = 1},
         SeparationFault::Coincident,
         "The two bodies are at the same position; a run cannot start.",
         "the two bodies are at the same position; the run cannot start"},
        {"so close that R^3 is 0",
         {.m = 1},
         {.x = 1e-2000L, .m = 1},
         SeparationFault::Coincident,
         "The two bodies are at the same position; a run cannot start.",
         "the two bodies are at the same position; the run cannot start"},
        {"a distance that overflows",
         {.x = -1e4900L},
         {.x = 1e4900L},
         SeparationFault::NotFinite,
         "The distance between the two bodies is infinite or not a number; a run cannot start.",
         "the distance between the two bodies is infinite or not a number; the run cannot start"},
        {"an infinite position",
         {.z = kInf},
         {},
         SeparationFault::NotFinite,
         "The distance between the two bodies is infinite or not a number; a run cannot start.",
         "the distance between the two bodies is infinite or not a number; the run cannot start"},
        {"a NaN velocity does not refuse", {.vx = kNaN}, {.x = 1}, SeparationFault::None, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PreparedRun run = PrepareRun(Values(r.b1, r.b2, 1));
        EXPECT_EQ(run.Refusal, r.refusal);
        EXPECT_EQ(StartRefusalSentence(run.Refusal), r.sentence);
        EXPECT_EQ(StartRefusalMessage(run.Refusal), r.message);
    }
}

// The window program's START goes through the same start: a dt of 0 in the
// record becomes 1 there too, and a refusal is PrepareRun's, word for word.
TEST(PrepareRun, IsTheStartOfTheIntegrationThread) {
    FreshRecord();
    SetBody(1, {.x = 2, .y = 3, .z = 4, .m = 1, .ro = 1});
    SetBody(2, {.x = 2, .y = 3, .z = 4, .m = 1, .ro = 1});
    EXPECT_EQ(StartSimulation(), StartRefusalSentence(SeparationFault::Coincident));
    SetBody(2, {.x = kNaN, .m = 1, .ro = 1});
    EXPECT_EQ(StartSimulation(), StartRefusalSentence(SeparationFault::NotFinite));
    EXPECT_EQ(SimulationAccess()->dt, 0) << "a refused start changes nothing";

    SetBody(2, {.x = 7, .m = 1, .ro = 1});
    ASSERT_EQ(StartSimulation(), "");
    StopRunAndWait();
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->dt, RunTimeStep(0));
        EXPECT_EQ(sim->dt, 1);
    }
}

}  // namespace
