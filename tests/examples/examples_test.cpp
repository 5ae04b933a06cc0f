// The example projects shipped in Projects/: the files are exactly what the
// writer gives, they start on the orbits their README states, their time step
// makes an orbit last the intended number of steps, and the program's step
// carries them for 100 orbits (the fly-by: through its one passage) without
// leaving them, in view of the starting camera.
//
// The files' own steps make an orbit some 165 million steps, far too many
// for 100 orbits in a test. The 100-orbit runs use a coarser test step
// instead (thousands of times the file's; the fly-by's 1 s, 14 times, gives
// its passage as many steps as the comet's 100 orbits): the semi-implicit
// Euler step's energy error shrinks in proportion to the step, so an orbit
// kept at the coarse step is kept at least as well at the fine one. At the
// file's own step a bounded run checks that claim (its energy error is the
// coarse bound scaled down by the ratio of the steps) and that the motion
// follows the exact two-body orbit.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "project/project_file.h"
#include "simulation/step.h"
#include "tools/examples/example_projects.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceFolder = ZV_PROJECTS_SOURCE;    // data/Projects in the source tree
const fs::path kShippedFolder = ZV_PROJECTS_SHIPPED;  // Projects/ beside the built program

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kAU = 1.495979e11L;
constexpr int kOrbits = 100;
constexpr long long kOwnStepRun = 1000000;  // steps at the file's own step

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool EndsInTxt(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".txt";
}

// What each example's README paragraph says, and the bounds its run must keep.
struct Example {
    const char* File;
    bool Bound;                   // false: one passage, then it escapes
    long double Separation;       // at the start, m
    long double Eccentricity;     // bound orbits
    long double Periapsis;        // m
    long double ExcessSpeed;      // m/s far away, fly-by only
    bool Body2Massless;           // body 2 is a test particle of mass 0
    long double BarycentreY;      // m: the barycentre is at rest at (0, this, 0)
    long double EnergyBound;      // largest relative error of the orbital energy
    long double BarycentreBound;  // m, farthest the barycentre may get from there
    long double TestStep;         // s: the coarse step of the 100-orbit run
};

constexpr long double kMoonA = 3.844e8L, kMoonE = 0.0549L;
// The comet's ellipse is centred on the origin: the Sun is a * e = 5.4 au
// out along +y, which the file keeps to 7 digits.
constexpr long double kCometFocus = 8.078287e11L;

// Energy bounds are about twice what the test step gives (symplectic Euler:
// the error swings within each orbit, largest at periapsis, and does not
// grow).
// Barycentre bounds allow the drift that 7-digit velocities leave over the
// run; a body without its share of the momentum drifts by millions of metres.
const Example kExamples[] = {
    {"Sun-Earth.txt", true, kAU, 0, kAU, 0, false, 0, 1e-6L, 20, 3600},
    {"Earth-Moon.txt", true, kMoonA*(1 - kMoonE), kMoonE, kMoonA*(1 - kMoonE), 0, false, 0, 2e-5L, 5000, 60},
    {"Binary-Star.txt", true, 1e10L, 0, 1e10L, 0, false, 0, 2e-6L, 1, 60},
    {"Comet.txt", true, 11.4L * kAU, 0.9L, 0.6L * kAU, 0, false, kCometFocus, 1e-2L, 1, 3600},
    {"Flyby.txt", false, 2 * kAU, 0, 0.25L * kAU, 3e4L, false, 0, 1e-5L, 1, 1},
    {"Satellite.txt", true, 2.656e7L, 0, 2.656e7L, 0, true, 0, 2e-7L, 0, 2},
};

void PrintTo(const Example& ex, std::ostream* os) { *os << ex.File; }

std::string TestName(const testing::TestParamInfo<Example>& info) {
    std::string name = fs::path(info.param.File).stem().string();
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// ---- Orbit arithmetic (the relative motion of body 2 about body 1) ----------

struct V3 {
    long double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(long double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
long double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
long double Length(V3 a) { return sqrtl(Dot(a, a)); }

V3 Separation(const SimLocals& s) { return {s.X2 - s.X1, s.Y2 - s.Y1, s.Z2 - s.Z1}; }
V3 RelativeVelocity(const SimLocals& s) { return {s.VX2 - s.VX1, s.VY2 - s.VY1, s.VZ2 - s.VZ1}; }

struct Orbit {
    long double mu;      // G (M1 + M2)
    long double energy;  // per unit reduced mass
    long double a;       // semi-major axis (negative: hyperbola)
    long double e;       // eccentricity
    long double periapsis, apoapsis;
    long double period;  // bound orbits
    V3 normal;           // direction of the angular momentum
};

long double OrbitalEnergy(const SimLocals& s, long double mu) {
    const V3 w = RelativeVelocity(s);
    return Dot(w, w) / 2 - mu / Length(Separation(s));
}

Orbit OrbitOf(const SimLocals& s, long double m1, long double m2) {
    Orbit o;
    const V3 r = Separation(s), w = RelativeVelocity(s);
    const V3 h = Cross(r, w);
    o.mu = kGravity * (m1 + m2);
    o.energy = OrbitalEnergy(s, o.mu);
    o.a = -o.mu / (2 * o.energy);
    o.e = Length((1 / o.mu) * Cross(w, h) - (1 / Length(r)) * r);
    const long double p = Dot(h, h) / o.mu;
    o.periapsis = p / (1 + o.e);
    o.apoapsis = o.e < 1 ? p / (1 - o.e) : std::numeric_limits<long double>::infinity();
    o.period = o.e < 1 ? 2 * kPi * sqrtl(o.a * o.a * o.a / o.mu) : 0;
    o.normal = (1 / Length(h)) * h;
    return o;
}

// Time from separation r on the way in to periapsis on a hyperbola (Kepler).
long double HyperbolicTimeToPeriapsis(const Orbit& o, long double r) {
    const long double a = -o.a;
    const long double F = acoshl((1 + r / a) / o.e);
    return sqrtl(a * a * a / o.mu) * (o.e * sinhl(F) - F);
}

// The exact two-body motion: body 2's separation and relative velocity t
// seconds after (r0, w0), by Kepler's equation written in the change of the
// eccentric (hyperbola: hyperbolic) anomaly, which stays well conditioned
// on a circle, and the Lagrange coefficients f, g.
struct Relative {
    V3 r, w;
};
Relative KeplerAfter(V3 r0, V3 w0, long double mu, long double t) {
    const long double R0 = Length(r0);
    const long double a = 1 / (2 / R0 - Dot(w0, w0) / mu);
    const long double A = fabsl(a);
    const long double n = sqrtl(mu / (A * A * A));
    const long double sigma = Dot(r0, w0) / sqrtl(mu * A);
    const bool bound = a > 0;
    // Kepler's equation in the change x of the anomaly; its slope is r / |a|.
    auto mean = [&](long double x) {
        return bound ? x + sigma * (1 - cosl(x)) - (1 - R0 / a) * sinl(x)
                     : -x + sigma * (coshl(x) - 1) + (1 + R0 / A) * sinhl(x);
    };
    auto slope = [&](long double x) {
        return bound ? 1 + sigma * sinl(x) - (1 - R0 / a) * cosl(x) : -1 + sigma * sinhl(x) + (1 + R0 / A) * coshl(x);
    };
    long double x = n * t;
    for (int i = 0; i < 50; ++i) {
        const long double dx = (mean(x) - n * t) / slope(x);
        x -= dx;
        if (fabsl(dx) <= 1e-18L * (1 + fabsl(x))) break;
    }
    const long double c = bound ? 1 - cosl(x) : coshl(x) - 1;  // 1 - cos or cosh - 1
    const long double s = bound ? sinl(x) : sinhl(x);
    const long double f = 1 - A / R0 * c;
    const long double g = bound ? t - (x - s) / n : t - (s - x) / n;
    const V3 r = f * r0 + g * w0;
    const long double R = Length(r);
    const long double fdot = -sqrtl(mu * A) / (R * R0) * s;
    const long double gdot = 1 - A / R * c;
    return {r, fdot * r0 + gdot * w0};
}

SimLocals StartOf(const ProjectValues& v) {
    const ProjectBody& b1 = v.Body[1];
    const ProjectBody& b2 = v.Body[2];
    SimLocals s;
    s.X1 = b1.X, s.Y1 = b1.Y, s.Z1 = b1.Z, s.VX1 = b1.VX, s.VY1 = b1.VY, s.VZ1 = b1.VZ;
    s.X2 = b2.X, s.Y2 = b2.Y, s.Z2 = b2.Z, s.VX2 = b2.VX, s.VY2 = b2.VY, s.VZ2 = b2.VZ;
    const ForceCoefficients k = ComputeForceCoefficients(b1.M, b2.M);
    s.K1 = k.K1;
    s.K2 = k.K2;
    s.dt = v.dt;
    return s;
}

// ---- The starting view -----------------------------------------------------

// Where a point lands in the picture the program draws at the start (camera
// angles 0: the eye at ViewerDistance on +x, looking at the origin, z up;
// 15-degree vertical field of view; a 1024 x 500 picture), as |x| and |y| in
// normalised device coordinates: up to 1 is inside. A point outside the
// clipping range counts as far outside.
struct Reach {
    double across = 0, up = 0;
};
Reach ReachInPicture(double D, long double px, long double py, long double pz) {
    // gluLookAt(eye, centre, up).
    const V3 eye = {D, 0, 0}, centre = {0, 0, 0}, up = {0, 0, 1};
    const V3 f = (1 / Length(centre - eye)) * (centre - eye);
    V3 side = Cross(f, up);
    side = (1 / Length(side)) * side;
    const V3 u = Cross(side, f);
    const V3 d = V3{px, py, pz} - eye;
    const long double ex = Dot(side, d), ey = Dot(u, d), ez = -Dot(f, d);
    // gluPerspective(15, 1024 / 500, D / 1000, D * 1000).
    const long double cot = 1 / tanl(7.5L * kPi / 180);
    const long double aspect = 1024.0L / 500;
    const long double w = -ez;
    if (w < D / 1000 || w > D * 1000) return {1e9, 1e9};
    return {double(fabsl(cot / aspect * ex / w)), double(fabsl(cot * ey / w))};
}

// ---- A run under the program's step ----------------------------------------

struct RunFigures {
    long long steps = 0;
    long double maxEnergyError = 0;  // relative
    long double minEnergy = std::numeric_limits<long double>::infinity();
    long double minSeparation = std::numeric_limits<long double>::infinity();
    long double maxSeparation = 0;
    long double maxBarycentre = 0;  // m from where the barycentre should stay
    long double revolutions = 0;    // about the orbit's normal, from the start direction
    Reach reach;                    // farthest out in the picture while framed
    bool stepFailed = false;
    SimLocals end;
};

// Runs until `steps` steps are done or, with `untilOutbound`, until body 2
// is moving away again at least as far out as it started. The barycentre is
// measured from (0, centreY, 0).
RunFigures RunExample(const ProjectValues& v, long double centreY, long long steps, long long framedSteps,
                      bool untilOutbound) {
    PrepareFloatingPoint();
    SimLocals s = StartOf(v);
    const long double m1 = v.Body[1].M, m2 = v.Body[2].M;
    const Orbit o = OrbitOf(s, m1, m2);
    const long double e0 = o.energy;
    const V3 along = (1 / Length(Separation(s))) * Separation(s);  // start direction
    const V3 ahead = Cross(o.normal, along);                       // a quarter turn on
    const long double r0 = Length(Separation(s));
    long long turns = 0;
    long double lastAhead = 0;

    RunFigures f;
    const long double perMass = 1 / (m1 + m2);
    const long long frameStride = 8 * (framedSteps / 32000 + 1);  // some 800 points or more
    long double maxBarycentre2 = 0;
    bool outbound = false;
    // Kept lean: it runs after each of millions of steps. The energy and the
    // separation are watched at every step (the energy error peaks briefly at
    // periapsis); the slow-moving rest at every 8th.
    auto observe = [&](long long i) {
        const V3 r = Separation(s), w = RelativeVelocity(s);
        const long double sep = sqrtl(Dot(r, r));
        const long double energy = Dot(w, w) / 2 - o.mu / sep;
        // Written so that a NaN, once seen, stays and fails the bounds.
        const long double error = fabsl((energy - e0) / e0);
        if (!(error <= f.maxEnergyError) && !std::isnan(f.maxEnergyError)) f.maxEnergyError = error;
        if (!(energy >= f.minEnergy) && !std::isnan(f.minEnergy)) f.minEnergy = energy;
        f.minSeparation = std::min(f.minSeparation, sep);
        f.maxSeparation = std::max(f.maxSeparation, sep);
        outbound = untilOutbound && Dot(r, w) > 0 && sep >= r0;
        if (i % 8 != 0 && !outbound && i != steps) return;

        const V3 c =
            perMass * V3{m1 * s.X1 + m2 * s.X2, m1 * s.Y1 + m2 * s.Y2, m1 * s.Z1 + m2 * s.Z2} - V3{0, centreY, 0};
        maxBarycentre2 = std::max(maxBarycentre2, Dot(c, c));
        // A turn is complete when the body crosses its start direction going on.
        const long double q = Dot(r, ahead);
        if (lastAhead < 0 && q >= 0 && Dot(r, along) > 0) ++turns;
        lastAhead = q;
        if (i <= framedSteps && i % frameStride == 0) {
            for (const Reach& body : {ReachInPicture(v.ViewerDistance, s.X1, s.Y1, s.Z1),
                                      ReachInPicture(v.ViewerDistance, s.X2, s.Y2, s.Z2)}) {
                f.reach.across = std::max(f.reach.across, body.across);
                f.reach.up = std::max(f.reach.up, body.up);
            }
        }
    };
    observe(0);
    for (long long i = 1; i <= steps && !outbound; ++i) {
        if (!SimulationStep(s)) {
            f.stepFailed = true;
            break;
        }
        f.steps = i;
        observe(i);
    }
    f.maxBarycentre = sqrtl(maxBarycentre2);
    const V3 r = Separation(s);
    long double part = atan2l(Dot(r, ahead), Dot(r, along)) / (2 * kPi);
    if (part < 0) part += 1;
    f.revolutions = turns + part;
    f.end = s;
    return f;
}

// The viewer distance frames the whole path and fills a good part of the
// picture, and the starting camera does not see the orbit edge-on.
void ExpectFramed(const Reach& r) {
    std::printf("  reach across %.3f, up %.3f\n", r.across, r.up);
    EXPECT_LE(std::max(r.across, r.up), 0.95) << "across " << r.across << ", up " << r.up;
    EXPECT_GE(std::max(r.across, r.up), 0.5) << "across " << r.across << ", up " << r.up;
    EXPECT_GE(std::min(r.across, r.up), 0.3) << "across " << r.across << ", up " << r.up;
}

class ExampleTest : public testing::TestWithParam<Example> {
protected:
    fs::path Path() const { return kSourceFolder / GetParam().File; }

    ProjectValues Load() const {
        ProjectValues v;
        const std::string reason = LoadProjectFile(Path().string(), v);
        EXPECT_EQ(reason, "") << Path();
        return v;
    }
};

// ---- The folder --------------------------------------------------------------

TEST(ExampleFolder, HoldsTheListedProjectsAndAReadmeNamingEach) {
    std::set<std::string> projects, others;
    for (const auto& entry : fs::directory_iterator(kSourceFolder))
        (EndsInTxt(entry.path()) ? projects : others).insert(entry.path().filename().string());
    std::set<std::string> listed;
    for (const Example& ex : kExamples) listed.insert(ex.File);
    EXPECT_EQ(projects, listed);
    // The README must not end in .txt: the open dialog would offer it as a project.
    EXPECT_EQ(others, std::set<std::string>{"README"});

    const std::string readme = ReadBytes(kSourceFolder / "README");
    for (const Example& ex : kExamples) EXPECT_NE(readme.find(ex.File), std::string::npos) << ex.File;
}

TEST(ExampleFolder, IsExactlyWhatTheGeneratorWrites) {
    const std::vector<ExampleProject> made = MakeExampleProjects();
    ASSERT_EQ(made.size(), std::size(kExamples));
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].FileName);
        EXPECT_EQ(made[i].FileName, kExamples[i].File);
        EXPECT_EQ(made[i].Bound, kExamples[i].Bound);
        EXPECT_EQ(ReadBytes(kSourceFolder / made[i].FileName), WriteProjectBytes(made[i].Values))
            << "run zv_make_projects into data/Projects and commit the result";
    }
    EXPECT_EQ(ReadBytes(kSourceFolder / "README"), MakeExampleReadme(made));
}

TEST(ExampleFolder, IsCopiedBesideTheProgram) {
    ASSERT_TRUE(fs::is_directory(kShippedFolder)) << kShippedFolder;
    for (const auto& entry : fs::directory_iterator(kSourceFolder)) {
        const fs::path copy = kShippedFolder / entry.path().filename();
        ASSERT_TRUE(fs::exists(copy)) << copy;
        EXPECT_EQ(ReadBytes(copy), ReadBytes(entry.path())) << copy;
    }
}

// ---- Each example -------------------------------------------------------------

TEST_P(ExampleTest, LoadsAndSavesToTheSameBytes) {
    const std::string bytes = ReadBytes(Path());
    ASSERT_FALSE(bytes.empty()) << Path();
    const ProjectValues v = Load();
    EXPECT_EQ(WriteProjectBytes(v), bytes);
    // Loading shows no message: no density of 0, and a time step of its own.
    EXPECT_NE(v.Body[1].RO, 0);
    EXPECT_NE(v.Body[2].RO, 0);
    EXPECT_GT(v.dt, 0);
    EXPECT_GT(v.ViewerDistance, 0);
}

TEST_P(ExampleTest, LoadsTheSameWithLinuxLineEnds) {
    std::string lf = ReadBytes(Path());
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    const fs::path copy = fs::temp_directory_path() / ("zv-lf-" + std::to_string(::getpid()) + "-" + GetParam().File);
    {
        std::ofstream out(copy, std::ios::binary);
        out << lf;
    }
    ProjectValues got;
    const std::string reason = LoadProjectFile(copy.string(), got);
    fs::remove(copy);
    ASSERT_EQ(reason, "");
    const ProjectValues want = Load();
    EXPECT_EQ(got.dt, want.dt);
    EXPECT_EQ(got.ViewerDistance, want.ViewerDistance);
    for (int b = 1; b <= ProjectValues::kBodies; ++b) {
        const ProjectBody &g = got.Body[std::size_t(b)], &w = want.Body[std::size_t(b)];
        const long double gv[8] = {g.X, g.Y, g.Z, g.VX, g.VY, g.VZ, g.M, g.RO};
        const long double wv[8] = {w.X, w.Y, w.Z, w.VX, w.VY, w.VZ, w.M, w.RO};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(gv[k], wv[k]) << "body " << b << " value " << k;
    }
}

TEST_P(ExampleTest, StartsOnTheStatedOrbit) {
    const Example& ex = GetParam();
    const ProjectValues v = Load();
    const SimLocals s = StartOf(v);
    const Orbit o = OrbitOf(s, v.Body[1].M, v.Body[2].M);
    const long double r = Length(Separation(s));

    EXPECT_NEAR(r / ex.Separation, 1, 1e-6) << "separation " << double(r);
    EXPECT_NEAR(o.periapsis / ex.Periapsis, 1, 1e-6) << "periapsis " << double(o.periapsis);
    if (ex.Bound) {
        EXPECT_LT(o.energy, 0);
        EXPECT_NEAR(o.e, ex.Eccentricity, 1e-6);
    } else {
        ASSERT_GT(o.energy, 0);
        EXPECT_NEAR(sqrtl(2 * o.energy) / ex.ExcessSpeed, 1, 1e-6) << "excess speed " << double(sqrtl(2 * o.energy));
        EXPECT_LT(Dot(Separation(s), RelativeVelocity(s)), 0) << "it must start on its way in";
    }
    // The barycentre at the origin and at rest: by the end of the run it may
    // have drifted only as far as the bound allows.
    const long double m1 = v.Body[1].M, m2 = v.Body[2].M;
    const V3 at = (1 / (m1 + m2)) * V3{m1 * s.X1 + m2 * s.X2, m1 * s.Y1 + m2 * s.Y2, m1 * s.Z1 + m2 * s.Z2} -
                  V3{0, ex.BarycentreY, 0};
    const V3 moving = (1 / (m1 + m2)) * V3{m1 * s.VX1 + m2 * s.VX2, m1 * s.VY1 + m2 * s.VY2, m1 * s.VZ1 + m2 * s.VZ2};
    const long double motion = ex.Bound ? o.period : 2 * HyperbolicTimeToPeriapsis(o, r);
    EXPECT_LE(Length(at) + Length(moving) * (ex.Bound ? kOrbits : 1) * motion, ex.BarycentreBound)
        << "barycentre at " << double(Length(at)) << " m, moving at " << double(Length(moving)) << " m/s";
    // The file's step paces the run: an orbit (the passage) takes the intended
    // number of steps, to the 4 digits the file keeps of the step.
    EXPECT_NEAR(double(motion / v.dt / kExampleStepsPerOrbit), 1, 1e-3)
        << "dt " << double(v.dt) << " s, " << double(motion / v.dt) << " steps";
    if (ex.Body2Massless) {
        EXPECT_EQ(m2, 0);
        EXPECT_EQ(Length({s.X1, s.Y1, s.Z1}), 0);
        EXPECT_EQ(Length({s.VX1, s.VY1, s.VZ1}), 0);
    } else {
        EXPECT_GT(m2, 0);
    }
}

TEST_P(ExampleTest, KeepsItsOrbitFor100OrbitsAtTheTestStep) {
    const Example& ex = GetParam();
    ProjectValues v = Load();
    // Only a coarser step makes this a conservative check of the file's own.
    ASSERT_GE(ex.TestStep, 10 * v.dt) << "the test step must stay far coarser than the file's";
    v.dt = ex.TestStep;
    const SimLocals start = StartOf(v);
    const Orbit o = OrbitOf(start, v.Body[1].M, v.Body[2].M);
    const long double dt = v.dt;

    if (ex.Bound) {
        const long long perOrbit = llroundl(o.period / dt);
        const RunFigures f = RunExample(v, ex.BarycentreY, kOrbits * perOrbit, perOrbit, false);
        ASSERT_FALSE(f.stepFailed) << "after " << f.steps << " steps";
        std::printf("%s: test step %g s, period %.6g s, %lld steps per orbit, energy error %.3Le over %d orbits\n",
                    ex.File, double(dt), double(o.period), perOrbit, f.maxEnergyError, kOrbits);
        EXPECT_LE(f.maxEnergyError, ex.EnergyBound);
        EXPECT_LT(f.minEnergy, 0);
        // Still bound and on the same ellipse: never closer than its
        // periapsis, never farther than its apoapsis, beyond a small margin.
        EXPECT_GE(f.minSeparation, o.periapsis * (1 - 1e-3L));
        EXPECT_LE(f.maxSeparation, o.apoapsis * (1 + 1e-3L));
        // The orbits take the time Kepler says.
        EXPECT_NEAR(double(f.revolutions), kOrbits, 0.01);
        EXPECT_LE(f.maxBarycentre, ex.BarycentreBound);
        if (ex.Body2Massless) {
            // A test particle does not pull: body 1 never moves at all.
            EXPECT_EQ(f.end.X1, 0);
            EXPECT_EQ(f.end.Y1, 0);
            EXPECT_EQ(f.end.Z1, 0);
        }
        ExpectFramed(f.reach);
    } else {
        const long double r0 = Length(Separation(start));
        const long double passage = 2 * HyperbolicTimeToPeriapsis(o, r0);
        const long long expected = llroundl(passage / dt);
        const RunFigures f = RunExample(v, ex.BarycentreY, expected + expected / 10, expected + expected / 10, true);
        ASSERT_FALSE(f.stepFailed) << "after " << f.steps << " steps";
        std::printf("%s: test step %g s, passage %.6g s, %lld steps, energy error %.3Le\n", ex.File, double(dt),
                    double(passage), f.steps, f.maxEnergyError);
        EXPECT_LE(f.maxEnergyError, ex.EnergyBound);
        // Never captured, out again after the time Kepler says, and leaving.
        EXPECT_GT(f.minEnergy, 0);
        EXPECT_NEAR(double(f.steps) / double(expected), 1, 1e-3) << "steps " << f.steps;
        EXPECT_GT(Dot(Separation(f.end), RelativeVelocity(f.end)), 0);
        EXPECT_GT(OrbitalEnergy(f.end, o.mu), 0);
        // It came as close as stated, no closer.
        EXPECT_NEAR(double(f.minSeparation / ex.Periapsis), 1, 1e-4);
        EXPECT_LE(f.maxBarycentre, ex.BarycentreBound);
        ExpectFramed(f.reach);
    }
}

// At the file's own step, over a bounded run from the start: the energy error
// is at most the 100-orbit bound scaled down with the step (what makes the
// coarse runs conservative), and body 2 moves as the exact orbit says, the
// same way round and at the same pace.
TEST_P(ExampleTest, FollowsTheExactOrbitAtItsOwnStep) {
    const Example& ex = GetParam();
    const ProjectValues v = Load();
    const SimLocals start = StartOf(v);
    const Orbit o = OrbitOf(start, v.Body[1].M, v.Body[2].M);
    const RunFigures f = RunExample(v, ex.BarycentreY, kOwnStepRun, 0, false);
    ASSERT_FALSE(f.stepFailed) << "after " << f.steps << " steps";
    ASSERT_EQ(f.steps, kOwnStepRun);

    const long double bound = ex.EnergyBound * (v.dt / ex.TestStep);
    const long double t = kOwnStepRun * v.dt;
    const Relative exact = KeplerAfter(Separation(start), RelativeVelocity(start), o.mu, t);
    const V3 r = Separation(f.end), w = RelativeVelocity(f.end);
    // Measured against how far the body went and how much its velocity turned.
    const long double travelled = Length(exact.r - Separation(start));
    const long double turned = Length(exact.w - RelativeVelocity(start));
    const long double offPath = Length(r - exact.r) / travelled;
    const long double offVelocity = Length(w - exact.w) / turned;
    std::printf(
        "%s: dt %g s, %lld steps, %.4Lg s: energy error %.3Le (bound %.3Le), "
        "off the exact path by %.3Le of the %.4Lg m travelled, velocity by %.3Le\n",
        ex.File, double(v.dt), kOwnStepRun, t, f.maxEnergyError, bound, offPath, travelled, offVelocity);
    EXPECT_LE(f.maxEnergyError, bound);
    // Every example takes the same number of steps an orbit, so the step's
    // own error is the same fraction for all: about 2e-8 here.
    EXPECT_LE(offPath, 1e-7L);
    EXPECT_LE(offVelocity, 1e-7L);
    EXPECT_NEAR(double(t), double(f.end.ElapsedTime), 1e-9 * double(t));
    EXPECT_LE(f.maxBarycentre, ex.BarycentreBound);
    if (ex.Body2Massless) {
        EXPECT_EQ(f.end.X1, 0);
        EXPECT_EQ(f.end.Y1, 0);
        EXPECT_EQ(f.end.Z1, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ExampleTest, testing::ValuesIn(kExamples), TestName);

}  // namespace
