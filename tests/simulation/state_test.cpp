// The record's creation and the reset of the bodies to their initial copy.
#include "sim_test_util.h"

namespace {

std::vector<std::vector<long double>*> BodyArrays() {
    return {&Sim.X, &Sim.Y, &Sim.Z, &Sim.VX, &Sim.VY, &Sim.VZ, &Sim.M, &Sim.RO,
            &Sim.X0, &Sim.Y0, &Sim.Z0, &Sim.VX0, &Sim.VY0, &Sim.VZ0, &Sim.M0, &Sim.RO0};
}

TEST(State, CreateStateArraysGivesZeroedArraysForEveryBody) {
    CreateStateArrays();
    // Dirty everything, then create again: nothing may survive.
    for (auto* v : BodyArrays()) v->assign(v->size(), 7.5L);

    CreateStateArrays();
    const std::size_t n = static_cast<std::size_t>(Sim.BodyCount) + 1;
    EXPECT_EQ(Sim.BodyCount, 2);
    for (auto* v : BodyArrays()) {
        ASSERT_EQ(v->size(), n);
        for (long double x : *v) EXPECT_EQ(x, 0);
    }
}

TEST(State, StartUpValues) {
    // The record's values before anything runs.
    SimulationState fresh;
    EXPECT_EQ(fresh.dt, 0);
    EXPECT_EQ(fresh.ElapsedTime, 0);
    EXPECT_EQ(double(fresh.StopFlag), 1.0);
    EXPECT_EQ(fresh.hSimThread.load(), 0u);
    EXPECT_EQ(fresh.Pi, 3.141592653589793);
    EXPECT_FALSE(SimulationRunning());
}

TEST(State, ResetStateCopiesEveryBodyValueFromTheInitialCopy) {
    CreateStateArrays();
    SetBody(1, {1, 2, 3, 4, 5, 6, 7, 8});
    SetBody(2, {-1, -2, -3, -4, -5, -6, -7, -8});
    SetInitialCopy(1, {1.5L, 2.5L, 3.5L, 4.5L, 5.5L, 6.5L, 7.5L, 8.5L});
    SetInitialCopy(2, {-10, -20, -30, -40, -50, -60, 70, 80});
    Sim.dt = 0.125L;
    Sim.ElapsedTime = 12345.5L;

    ResetState();

    for (int b = 1; b <= 2; ++b) {
        SCOPED_TRACE("body " + std::to_string(b));
        EXPECT_EQ(Sim.X[b], Sim.X0[b]);
        EXPECT_EQ(Sim.Y[b], Sim.Y0[b]);
        EXPECT_EQ(Sim.Z[b], Sim.Z0[b]);
        EXPECT_EQ(Sim.VX[b], Sim.VX0[b]);
        EXPECT_EQ(Sim.VY[b], Sim.VY0[b]);
        EXPECT_EQ(Sim.VZ[b], Sim.VZ0[b]);
        EXPECT_EQ(Sim.M[b], Sim.M0[b]);
        EXPECT_EQ(Sim.RO[b], Sim.RO0[b]);
    }
    EXPECT_EQ(Sim.X[1], 1.5L);
    EXPECT_EQ(Sim.RO[2], 80);
    // Nothing else moves: not the step or the clock (nor the view's radii,
    // which follow at the next load: tests/view).
    EXPECT_EQ(Sim.dt, 0.125L);
    EXPECT_EQ(Sim.ElapsedTime, 12345.5L);
    // The initial copy itself is untouched.
    EXPECT_EQ(Sim.X0[2], -10);
    EXPECT_EQ(Sim.M0[1], 7.5L);
}

TEST(State, ResetStateBeforeAnyLoadZeroesTheBodies) {
    CreateStateArrays();
    SetBody(1, {1, 2, 3, 4, 5, 6, 7, 8});
    SetBody(2, {9, 10, 11, 12, 13, 14, 15, 16});
    Sim.ElapsedTime = 99;
    ResetState();
    for (int b = 1; b <= 2; ++b)
        for (auto* v : {&Sim.X, &Sim.Y, &Sim.Z, &Sim.VX, &Sim.VY, &Sim.VZ, &Sim.M, &Sim.RO})
            EXPECT_EQ((*v)[b], 0) << "body " << b;
    EXPECT_EQ(Sim.ElapsedTime, 99);
}

TEST(State, OperationsOnUncreatedArraysDoNothing) {
    // Before CreateStateArrays the arrays are empty: nothing may index them.
    SimulationState& s = Sim;
    for (auto* v : BodyArrays()) v->clear();
    ResetState();
    EXPECT_NE(StartSimulation(), "");
    EXPECT_FALSE(SimulationRunning());
    EXPECT_TRUE(s.X.empty());
}

// One array short of body 2, whichever: no operation on the bodies may
// index it, and no run starts (the run reads the current values of both
// bodies).
TEST(State, AnyPerBodyArrayShortOfABodyStopsEveryOperationOnTheBodies) {
    std::vector<std::vector<long double>*> arrays = BodyArrays();
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        SCOPED_TRACE("array " + std::to_string(i));
        FreshRecord();
        SetBody(1, {.x = 1, .m = 1, .ro = 1});
        SetBody(2, {.x = 2, .m = 1, .ro = 1});
        SetInitialCopy(1, {.x = 10, .m = 5, .ro = 5});
        SetInitialCopy(2, {.x = 20, .m = 5, .ro = 5});
        EXPECT_TRUE(BodyArraysHold(2));
        arrays[i]->resize(2);

        EXPECT_FALSE(BodyArraysHold(2));
        EXPECT_TRUE(BodyArraysHold(1));
        ResetState();
        EXPECT_EQ(Sim.X[1], 1) << "ResetState changed a body";
        EXPECT_NE(StartSimulation(), "");
        EXPECT_FALSE(SimulationRunning());
    }
    FreshRecord();
    EXPECT_FALSE(BodyArraysHold(3));
    EXPECT_FALSE(BodyArraysHold(-1));
}

}  // namespace
