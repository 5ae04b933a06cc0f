// The integration thread's loop (RunSteps) against the step function, bit for
// bit after every step, from many random states: ordinary orbits at every
// scale, values from the whole exponent range, near-coincident bodies, NaN
// and infinity in every field, R^3 underflowing and overflowing, dt 0 and
// negative, masses 0.
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "sim_test_util.h"
#include "simulation/kernel.h"

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr std::uint64_t kFreeRun = std::numeric_limits<std::uint64_t>::max();

class Kernel : public ::testing::Test {
protected:
    void SetUp() override { PrepareFloatingPoint(); }
    std::atomic<std::uint32_t> idle{0};  // a control word nobody sets
};

// Which field of the sixteen differs first, or -1.
int FirstDifference(const SimLocals& a, const SimLocals& b) {
    const auto x = Fields(a), y = Fields(b);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!SameBits(x[i], y[i])) return static_cast<int>(i);
    return -1;
}

std::string Describe(const SimLocals& s) {
    static const char* names[16] = {"X1", "Y1",  "Z1",  "VX1", "VY1", "VZ1", "X2", "Y2",
                                    "Z2", "VX2", "VY2", "VZ2", "K1",  "K2",  "dt", "ElapsedTime"};
    const auto f = Fields(s);
    std::string out;
    for (int i = 0; i < 16; ++i) out += std::string(i ? ", " : "") + names[i] + " " + Hex(f[i]);
    return out;
}

// Random states of the kinds the loop must get right.
class StateMaker {
public:
    explicit StateMaker(std::uint64_t seed) : rng_(seed) {}

    SimLocals Next() {
        switch (Pick(6)) {
        case 0: return Orbit();
        case 1: return Wide();
        case 2: return NearCoincident();
        case 3: return Poked(Orbit());
        case 4: return FarApart();
        default: return MassZero();
        }
    }

    // A bound orbit at a random scale, a small fraction of a period a step,
    // forwards or backwards.
    SimLocals Orbit() {
        const long double L = std::pow(10.0L, Uniform(-20, 25));
        const long double m1 = std::pow(10.0L, Uniform(-5, 35)), m2 = m1 * std::pow(10.0L, Uniform(-8, 1));
        SimLocals s = Bodies(m1, m2);
        s.X2 = L * Uniform(-1, 1);
        s.Y2 = L * Uniform(-1, 1);
        s.Z2 = L * Uniform(-1, 1);
        s.X1 = L * Uniform(-0.1L, 0.1L);
        const long double R = std::sqrt(Square(s.X2 - s.X1) + Square(s.Y2) + Square(s.Z2));
        const long double speed = std::sqrt(kGravity * (m1 + m2) / R) * Uniform(0.3L, 1.2L);
        s.VY2 = speed * Uniform(-1, 1);
        s.VZ2 = speed * Uniform(-1, 1);
        s.VX1 = -s.VY2 * (m2 / m1);
        s.dt = (Pick(2) ? 1 : -1) * R / speed * std::pow(10.0L, Uniform(-4, -1));
        return s;
    }

private:
    // Every field anywhere in the exponent range, denormals and zeros included.
    SimLocals Wide() {
        SimLocals s = Bodies(Any(), Any());
        for (long double* v :
             {&s.X1, &s.Y1, &s.Z1, &s.VX1, &s.VY1, &s.VZ1, &s.X2, &s.Y2, &s.Z2, &s.VX2, &s.VY2, &s.VZ2, &s.dt})
            *v = Any();
        return s;
    }

    // Body 2 a few units of the last place from body 1, or closer than
    // anything R^3 can hold, or on a collision course that meets exactly.
    SimLocals NearCoincident() {
        SimLocals s = Bodies(std::pow(10.0L, Uniform(-3, 30)), std::pow(10.0L, Uniform(-3, 30)));
        s.X1 = Any();
        s.Y1 = Any();
        s.Z1 = Any();
        s.X2 = s.X1;
        s.Y2 = s.Y1;
        s.Z2 = s.Z1;
        switch (Pick(3)) {
        case 0:
            for (int i = 0, n = Pick(4); i < n; ++i) s.X2 = std::nextafter(s.X2, kInf);
            break;
        case 1: s.Z2 = s.Z1 + std::ldexp(1.0L, -static_cast<int>(Uniform(5400, 16440))); break;
        default:  // massless, so the meeting is exact
            s.K1 = s.K2 = 0;
            s.X1 = 0;
            s.X2 = Pick(50) + 1;
            s.VX1 = 1;
            s.dt = 1;
        }
        return s;
    }

    // One field of an orbit replaced by a value that spreads: NaN, infinity,
    // zero, a denormal, or a negated step.
    SimLocals Poked(SimLocals s) {
        const long double odd[] = {kNaN, -kNaN, kInf, -kInf, 0.0L, -0.0L, LDBL_TRUE_MIN, LDBL_MAX, -s.dt};
        const long double v = odd[Pick(sizeof odd / sizeof odd[0])];
        long double* f[] = {&s.X1, &s.Y1,  &s.Z1,  &s.VX1, &s.VY1, &s.VZ1, &s.X2, &s.Y2,
                            &s.Z2, &s.VX2, &s.VY2, &s.VZ2, &s.K1,  &s.K2,  &s.dt, &s.ElapsedTime};
        *f[Pick(16)] = v;
        return s;
    }

    // A distance whose cube overflows (R finite) or is below the smallest
    // denormal, around the edges of both.
    SimLocals FarApart() {
        SimLocals s = Bodies(std::pow(10.0L, Uniform(-10, 4000)), std::pow(10.0L, Uniform(-10, 4000)));
        const int e = Pick(2) ? static_cast<int>(Uniform(5455, 5462)) : -static_cast<int>(Uniform(5478, 5484));
        s.X2 = std::ldexp(Uniform(1, 2), e);
        s.Y2 = std::ldexp(Uniform(0, 1), e);
        s.VX1 = Any();
        s.dt = Uniform(-2, 2);
        return s;
    }

    SimLocals MassZero() {
        SimLocals s = Orbit();
        const long double m = std::pow(10.0L, Uniform(-5, 35));
        const ForceCoefficients k = Pick(3) == 0 ? ComputeForceCoefficients(0, 0)
                                    : Pick(2)    ? ComputeForceCoefficients(0, m)
                                                 : ComputeForceCoefficients(m, 0);
        s.K1 = k.K1;
        s.K2 = k.K2;
        if (Pick(4) == 0) s.dt = 0;
        return s;
    }

    SimLocals Bodies(long double m1, long double m2) {
        SimLocals s;
        const ForceCoefficients k = ComputeForceCoefficients(m1, m2);
        s.K1 = k.K1;
        s.K2 = k.K2;
        s.dt = 1;
        s.ElapsedTime = Pick(2) ? 0 : Uniform(-1e9L, 1e9L);
        return s;
    }

    long double Any() {
        switch (Pick(12)) {
        case 0: return 0;
        case 1: return std::ldexp(Uniform(0, 1), -16382) * (Pick(2) ? 1 : -1);  // denormal
        default: return std::ldexp(Uniform(1, 2), static_cast<int>(Uniform(-16382, 16384))) * (Pick(2) ? 1 : -1);
        }
    }

    long double Uniform(long double lo, long double hi) {
        return lo + (hi - lo) * std::uniform_real_distribution<long double>(0, 1)(rng_);
    }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    static long double Square(long double v) { return v * v; }

    std::mt19937_64 rng_;
};

// What the reference did with one state, for the coverage checks.
struct Seen {
    int states = 0, ranToTheEnd = 0, coincident = 0, notFinite = 0;
    long long steps = 0, stepsWithNaN = 0, stepsWithR3Infinite = 0, stepsWithR3Denormal = 0;
};

bool AnyNaN(const SimLocals& s) {
    for (long double v : Fields(s))
        if (std::isnan(v)) return true;
    return false;
}

// One step at a time: after each, the loop and SimulationStep hold the same
// bits, and both refuse the same step.
TEST_F(Kernel, EveryStepMatchesTheStepFunctionFromRandomStates) {
    StateMaker make(20240611);
    Seen seen;
    for (int n = 0; n < 4000; ++n) {
        const SimLocals start = make.Next();
        SimLocals ref = start, fast = start;
        ++seen.states;
        bool ended = false;
        for (int step = 0; step < 100 && !ended; ++step) {
            const Separation q = MeasureSeparation(ref);
            const bool stepped = SimulationStep(ref);
            const StepsDone r = RunSteps(fast, 1, idle);
            const int diff = FirstDifference(ref, fast);
            ASSERT_EQ(diff, -1) << "state " << n << ", step " << step << ", field " << diff << "\nfrom "
                                << Describe(start) << "\nwant " << Describe(ref) << "\ngot  " << Describe(fast);
            ASSERT_EQ(r.steps, stepped ? 1u : 0u) << "state " << n << ", step " << step << ": " << Describe(start);
            ASSERT_EQ(r.end, stepped ? StepsEnd::Count : StepsEnd::Unusable) << "state " << n << ", step " << step;
            if (stepped) {
                ++seen.steps;
                if (AnyNaN(ref)) ++seen.stepsWithNaN;
                if (std::isinf(q.R3)) ++seen.stepsWithR3Infinite;
                if (q.R3 > 0 && q.R3 < LDBL_MIN) ++seen.stepsWithR3Denormal;
            } else {
                ended = true;
                (ClassifySeparation(MeasureSeparation(ref)) == SeparationFault::Coincident ? seen.coincident
                                                                                           : seen.notFinite)++;
            }
        }
        if (!ended) ++seen.ranToTheEnd;
    }
    // The states reached every case this test is about.
    EXPECT_GT(seen.ranToTheEnd, 500);
    EXPECT_GT(seen.coincident, 100);
    EXPECT_GT(seen.notFinite, 100);
    EXPECT_GT(seen.stepsWithNaN, 1000);
    EXPECT_GT(seen.stepsWithR3Infinite, 100);
    EXPECT_GT(seen.stepsWithR3Denormal, 10);
    std::printf(
        "%d states, %lld steps (%lld with a NaN, %lld with R^3 infinite, %lld with R^3 denormal); "
        "%d ran 100 steps, %d ended coincident, %d not finite\n",
        seen.states, seen.steps, seen.stepsWithNaN, seen.stepsWithR3Infinite, seen.stepsWithR3Denormal,
        seen.ranToTheEnd, seen.coincident, seen.notFinite);
}

// Many steps a call: the loop carries the separation from one step to the
// next, so it must also agree when it runs on, in chunks of every size and
// in one free run that ends by itself.
TEST_F(Kernel, ChunksOfStepsMatchTheStepFunction) {
    StateMaker make(77);
    std::mt19937_64 rng(5);
    for (int n = 0; n < 2000; ++n) {
        const SimLocals start = make.Next();
        SimLocals ref = start, fast = start;
        long long total = 0;
        bool ended = false;
        for (int chunk = 0; chunk < 10 && !ended; ++chunk) {
            const std::uint64_t ask = 1 + rng() % (chunk % 3 == 0 ? 3 : 60);
            std::uint64_t did = 0;
            while (did < ask && SimulationStep(ref)) ++did;
            ended = did < ask;
            const StepsDone r = RunSteps(fast, ask, idle);
            ASSERT_EQ(r.steps, did) << "state " << n << " after " << total << " steps: " << Describe(start);
            ASSERT_EQ(r.end, ended ? StepsEnd::Unusable : StepsEnd::Count) << "state " << n;
            const int diff = FirstDifference(ref, fast);
            ASSERT_EQ(diff, -1) << "state " << n << " after " << total + did << " steps, field " << diff << "\nfrom "
                                << Describe(start) << "\nwant " << Describe(ref) << "\ngot  " << Describe(fast);
            total += did;
        }
    }
    // Free runs that end by themselves: bodies that meet, and a distance
    // whose square overflows.
    struct Row {
        const char* name;
        SimLocals s;
    } rows[] = {
        {"meet",
         [] {
             SimLocals s;
             s.X2 = 1000;
             s.VX1 = 1;
             s.VX2 = -3;
             s.dt = 0.5L;
             return s;
         }()},
        {"overflow",
         [] {
             SimLocals s;
             s.X2 = 1;
             s.VX1 = std::ldexp(1.0L, 8184);  // R * R overflows after 256 steps
             s.dt = 1;
             s.K1 = s.K2 = 1e-30L;
             return s;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimLocals ref = row.s, fast = row.s;
        std::uint64_t did = 0;
        while (SimulationStep(ref)) ++did;
        ASSERT_GT(did, 10u);
        const StepsDone r = RunSteps(fast, kFreeRun, idle);
        EXPECT_EQ(r.steps, did);
        EXPECT_EQ(r.end, StepsEnd::Unusable);
        EXPECT_EQ(FirstDifference(ref, fast), -1) << "want " << Describe(ref) << "\ngot  " << Describe(fast);
    }
}

// A long orbit in chunks of a few thousand steps ends on the same bits.
TEST_F(Kernel, LongOrbitEndsOnTheSameBits) {
    SimLocals ref;
    ref.X2 = 3.844e8L;
    ref.Z2 = 1e6L;
    ref.VY1 = -12.6L;
    ref.VY2 = 1022;
    ref.VZ2 = 10;
    const ForceCoefficients k = ComputeForceCoefficients(5.972e24L, 7.342e22L);
    ref.K1 = k.K1;
    ref.K2 = k.K2;
    ref.dt = 60;
    SimLocals fast = ref;
    for (int chunk = 0; chunk < 100; ++chunk) {
        const std::uint64_t n = 1000 + 37 * chunk;
        StepN(ref, static_cast<long long>(n));
        const StepsDone r = RunSteps(fast, n, idle);
        ASSERT_EQ(r.steps, n);
        ASSERT_EQ(FirstDifference(ref, fast), -1)
            << "after chunk " << chunk << "\nwant " << Describe(ref) << "\ngot  " << Describe(fast);
    }
}

// Any bit of the control word ends the call after the step it follows; a
// step that cannot be made is never made, control or not; no steps asked,
// nothing done.
TEST_F(Kernel, ControlWordAndCountEndTheCall) {
    SimLocals orbit = StateMaker(3).Orbit();
    SimLocals coincident;
    coincident.X1 = coincident.X2 = 4;
    coincident.K1 = coincident.K2 = 1;
    coincident.dt = 1;
    struct Row {
        const char* name;
        const SimLocals* start;
        std::uint32_t word;
        std::uint64_t ask;
        std::uint64_t steps;
        StepsEnd end;
    } rows[] = {
        {"stop bit", &orbit, RunControl::kStop, kFreeRun, 1, StepsEnd::Control},
        {"park bit", &orbit, RunControl::kPark, 1000, 1, StepsEnd::Control},
        {"both", &orbit, RunControl::kStop | RunControl::kPark, 1, 1, StepsEnd::Control},
        {"a high bit", &orbit, 0x80000000u, 5, 1, StepsEnd::Control},
        {"count", &orbit, 0, 17, 17, StepsEnd::Count},
        {"nothing asked", &orbit, 1, 0, 0, StepsEnd::Count},
        {"coincident, word set", &coincident, 1, 9, 0, StepsEnd::Unusable},
        {"coincident", &coincident, 0, kFreeRun, 0, StepsEnd::Unusable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<std::uint32_t> word{row.word};
        SimLocals ref = *row.start, fast = *row.start;
        StepN(ref, static_cast<long long>(row.steps));
        const StepsDone r = RunSteps(fast, row.ask, word);
        EXPECT_EQ(r.steps, row.steps);
        EXPECT_EQ(r.end, row.end);
        EXPECT_EQ(FirstDifference(ref, fast), -1) << Describe(fast);
    }
}

// A free run on another thread ends soon after the word is set there, at a
// whole step.
TEST_F(Kernel, FreeRunEndsWhenAnotherThreadSetsTheWord) {
    const SimLocals start = StateMaker(11).Orbit();
    SimLocals fast = start;
    std::atomic<std::uint32_t> word{0};
    constexpr std::uint64_t kAsk = 100000000;  // minutes of steps: far more than the wait
    StepsDone r{};
    std::thread runner([&] {
        PrepareFloatingPoint();
        r = RunSteps(fast, kAsk, word);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    word.store(RunControl::kStop);
    runner.join();
    ASSERT_EQ(r.end, StepsEnd::Control) << "the run did not see the word";
    ASSERT_LT(r.steps, kAsk);
    SimLocals ref = start;
    StepN(ref, static_cast<long long>(r.steps));
    EXPECT_EQ(FirstDifference(ref, fast), -1)
        << "after " << r.steps << " steps\nwant " << Describe(ref) << "\ngot  " << Describe(fast);
}

}  // namespace
