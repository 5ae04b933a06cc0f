// The record's creation and the reset of the bodies to their initial copy.
#include "sim_test_util.h"
#include "simulation/simulation.h"

namespace {

// The record's sixteen per-body arrays (outside a run, as these tests use them).
std::vector<std::vector<long double>*> BodyArrays() {
    SimulationAccess sim;
    return {&sim->X,  &sim->Y,  &sim->Z,  &sim->VX,  &sim->VY,  &sim->VZ,  &sim->M,  &sim->RO,
            &sim->X0, &sim->Y0, &sim->Z0, &sim->VX0, &sim->VY0, &sim->VZ0, &sim->M0, &sim->RO0};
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
    const SimulationRecord record;
    EXPECT_EQ(record.dt, 0);
    EXPECT_EQ(record.ElapsedTime, 0);
    EXPECT_TRUE(record.X.empty());
    EXPECT_TRUE(fresh.StopFlag.StopRequested());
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
    {
        SimulationAccess sim;
        sim->dt = 0.125L;
        sim->ElapsedTime = 12345.5L;
    }

    ResetState();

    for (int b = 1; b <= 2; ++b) {
        SCOPED_TRACE("body " + std::to_string(b));
        {
            SimulationAccess sim;
            EXPECT_EQ(sim->X[b], sim->X0[b]);
            EXPECT_EQ(sim->Y[b], sim->Y0[b]);
            EXPECT_EQ(sim->Z[b], sim->Z0[b]);
            EXPECT_EQ(sim->VX[b], sim->VX0[b]);
            EXPECT_EQ(sim->VY[b], sim->VY0[b]);
            EXPECT_EQ(sim->VZ[b], sim->VZ0[b]);
            EXPECT_EQ(sim->M[b], sim->M0[b]);
            EXPECT_EQ(sim->RO[b], sim->RO0[b]);
        }
    }
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->X[1], 1.5L);
        EXPECT_EQ(sim->RO[2], 80);
    }
    // Nothing else moves: not the step or the clock (nor the view's radii,
    // which follow at the next load: tests/view).
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->dt, 0.125L);
        EXPECT_EQ(sim->ElapsedTime, 12345.5L);
    }
    // The initial copy itself is untouched.
    {
        SimulationAccess sim;
        EXPECT_EQ(sim->X0[2], -10);
        EXPECT_EQ(sim->M0[1], 7.5L);
    }
}

TEST(State, ResetStateBeforeAnyLoadZeroesTheBodies) {
    CreateStateArrays();
    SetBody(1, {1, 2, 3, 4, 5, 6, 7, 8});
    SetBody(2, {9, 10, 11, 12, 13, 14, 15, 16});
    SimulationAccess()->ElapsedTime = 99;
    ResetState();
    for (int b = 1; b <= 2; ++b)
        for (auto* v :
             {&SimulationAccess()->X, &SimulationAccess()->Y, &SimulationAccess()->Z, &SimulationAccess()->VX,
              &SimulationAccess()->VY, &SimulationAccess()->VZ, &SimulationAccess()->M, &SimulationAccess()->RO})
            EXPECT_EQ((*v)[b], 0) << "body " << b;
    EXPECT_EQ(SimulationAccess()->ElapsedTime, 99);
}

TEST(State, OperationsOnUncreatedArraysDoNothing) {
    // Before CreateStateArrays the arrays are empty: nothing may index them.
    for (auto* v : BodyArrays()) v->clear();
    ResetState();
    EXPECT_NE(StartSimulation(), "");
    EXPECT_FALSE(SimulationRunning());
    EXPECT_TRUE(SimulationAccess()->X.empty());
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
        EXPECT_EQ(SimulationAccess()->X[1], 1) << "ResetState changed a body";
        EXPECT_NE(StartSimulation(), "");
        EXPECT_FALSE(SimulationRunning());
    }
    FreshRecord();
    EXPECT_FALSE(BodyArraysHold(3));
    EXPECT_FALSE(BodyArraysHold(-1));
}

}  // namespace
