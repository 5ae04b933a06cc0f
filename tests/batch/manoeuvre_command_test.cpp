// Burns with the real binary: a burn at now is exactly its vector in the
// orbit's frame, from the first row on; each kind of moment comes after the
// step the rules name (checked against the run's own states, stepped here)
// and changes only the burning body's velocity there; a Hohmann transfer
// costs the textbook dv and ends on the circle; specs that are wrong are
// refused, naming their part.
#include <gtest/gtest.h>

#include <functional>

#include "batch/batch_run.h"
#include "batch_test_util.h"
#include "project/run_archive.h"
#include "simulation/vector.h"

namespace {

using namespace batchtest;
using simvec::Vec;

// Runs the batch tool with burn options and holds its report, final state, CSV and archive against
// a run stepped here with SimulationStep. StartOf loads a project into the start state, FirstStep
// walks it to the step where a moment should come, and FrameOf builds the directions the burn
// should push in. BurnStep reads the step the tool reported, and the fixture's Final reads the
// exact state after a number of steps, so runs with and without a burn to the same step show what
// the burn changed. The last tests pin exit codes and messages.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The step reported for burn n ("  burn 2 (at=apoapsis): step 3011, ..."),
// -1 when it did not come, -2 when the report has no such line.
long long BurnStep(const std::string& report, int n) {
    // The blank and bracket after the number keep burn 1 from matching the line of burn 10.
    const std::string head = "  burn " + std::to_string(n) + " (";
    const std::size_t at = report.find(head);
    if (at == std::string::npos) return -2;
    // The text after the bracket and colon is the outcome: "step 3011, ..." passes the prefix test
    // and stoll stops at the comma, giving 3011. Other wording, such as "refused after step 100",
    // gives -1.
    const std::size_t colon = report.find("): ", at);
    const std::string rest = report.substr(colon + 3, report.find('\n', colon) - colon - 3);
    if (rest.rfind("step ", 0) != 0) return -1;
    return std::stoll(rest.substr(5));
}

// The frame of body `body` about the other, as the burn is given in it.
struct Frame {
    // Three perpendicular unit vectors. On a circular orbit Radial points away from the other
    // body: with r along x and v along y, Normal is z, and y cross z is x.
    Vec Prograde, Normal, Radial;
};
// Needs a relative velocity that is not zero and not along r, as both norms are divided by.
Frame FrameOf(const SimLocals& s, int body) {
    Vec r = simvec::Position2(s) - simvec::Position1(s), v = simvec::Velocity2(s) - simvec::Velocity1(s);
    // Seen from body 1 both vectors flip, which turns Prograde and Radial round but leaves Normal
    // as it was, since the two signs cancel in the cross product.
    if (body == 1) r = -1.0L * r, v = -1.0L * v;
    Frame f;
    f.Prograde = (1 / simvec::Norm(v)) * v;
    const Vec h = simvec::Cross(r, v);
    f.Normal = (1 / simvec::Norm(h)) * h;
    f.Radial = simvec::Cross(f.Prograde, f.Normal);
    return f;
}

Vec Velocity(const SimLocals& s, int body) { return body == 1 ? simvec::Velocity1(s) : simvec::Velocity2(s); }
Vec Position(const SimLocals& s, int body) { return body == 1 ? simvec::Position1(s) : simvec::Position2(s); }

SimLocals StartOf(const std::string& project) {
    ProjectValues p;
    // EXPECT, because the fatal ASSERT macros need a function returning void; after a failed load
    // the test goes on with whatever p holds.
    EXPECT_EQ(LoadProjectFile(project, p), "");
    return StartFromProject(p, std::nullopt).Locals;
}

class Burns : public ::testing::Test {
protected:
    std::string Project(const std::string& name, const ProjectValues& p) { return WriteProject(dir_, name, p); }
    // The final state of a run, from its exact block.
    SimLocals Final(std::vector<std::string> args) {
        args.push_back("--exact");
        const Outcome o = RunTool(args);
        EXPECT_EQ(o.status, 0) << o.err;
        return ExactLocals(ExactBlock(o.out));
    }
    ScratchDir dir_;
};

TEST_F(Burns, ABurnAtNowIsExactlyItsVectorInTheOrbitsFrameFromTheFirstRow) {
    const std::string project = Project("orbit.txt", Orbit(kSunMass, kEarthMass, kAU, 0.3L, 3600, 0.4L));
    const SimLocals start = StartOf(project);
    struct Case {
        const char* spec;
        int body;
        long double prograde, normal, radial;
    };
    // Body 2 burns unless body=1 is given. The fourth spec has its parts in another order and with
    // negative values, and must still come to the vector its three numbers describe.
    const Case cases[] = {
        {"at=now,prograde=250", 2, 250, 0, 0},         {"at=now,normal=-40", 2, 0, -40, 0},
        {"at=now,radial=12.5", 2, 0, 0, 12.5L},        {"radial=-3,normal=7,at=now,prograde=-1000", 2, -1000, 7, -3},
        {"at=now,prograde=0.5,body=1", 1, 0.5L, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const std::string csv = dir_ / "burn.csv";
        const Outcome o = RunTool({project, "--steps", "10", "--every", "5", "--burn", c.spec, "--csv", csv});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(BurnStep(o.out, 1), 0) << o.out;
        // Zero steps: the state right after the burn, before any integration, so the difference
        // from start is the burn alone.
        const SimLocals after = Final({project, "--steps", "0", "--burn", c.spec});
        const Frame f = FrameOf(start, c.body);
        const Vec dv = (c.prograde * f.Prograde + c.normal * f.Normal) + c.radial * f.Radial;
        const Vec change = Velocity(after, c.body) - Velocity(start, c.body);
        // Within a tolerance, because the subtraction of two large velocities rounds; what the
        // burn must not touch is compared bit for bit below.
        EXPECT_LT(simvec::Norm(change - dv), 1e-11L) << "the velocity change is not the burn's vector";
        const int other = 3 - c.body;
        for (const auto& [got, want] :
             {std::pair{Velocity(after, other), Velocity(start, other)},
              std::pair{Position(after, 1), Position(start, 1)}, std::pair{Position(after, 2), Position(start, 2)}})
            EXPECT_TRUE(SameBits(got.x, want.x) && SameBits(got.y, want.y) && SameBits(got.z, want.z));
        EXPECT_TRUE(SameBits(after.ElapsedTime, 0));
        // The first row is the state after the burn.
        const Csv rows = ParseCsv(ReadAll(csv));
        ASSERT_FALSE(rows.rows.empty());
        const Vec v = Velocity(after, c.body);
        const std::size_t col = c.body == 1 ? 5 : 11;  // vx1 or vx2
        EXPECT_EQ(rows.rows[0][0], 0.0);
        EXPECT_EQ(rows.rows[0][col], double(v.x));
        EXPECT_EQ(rows.rows[0][col + 1], double(v.y));
        EXPECT_EQ(rows.rows[0][col + 2], double(v.z));
    }
}

// The first step k >= 1 of the run from `start` for which turned(before, after) holds.
using Turn = std::function<bool(const SimLocals& before, const SimLocals& after)>;
// s is a copy and is stepped in place. The result is -1 both when a step fails and when the turn
// does not come within `most` steps.
long long FirstStep(SimLocals s, long long most, const Turn& turned) {
    PrepareFloatingPoint();
    for (long long k = 1; k <= most; ++k) {
        const SimLocals before = s;
        if (!SimulationStep(s)) return -1;
        if (turned(before, s)) return k;
    }
    return -1;
}

// This is r.v, not divided by the distance, as just its sign is used: negative while the bodies
// approach, positive while they part, zero at an apsis.
long double RadialVelocity(const SimLocals& s) {
    return simvec::Dot(simvec::Position2(s) - simvec::Position1(s), simvec::Velocity2(s) - simvec::Velocity1(s));
}

TEST_F(Burns, EachMomentComesAfterTheStepThatReachesItAndChangesOnlyTheVelocity) {
    // Six hours a step on an eccentric, inclined orbit started at apoapsis
    // on a node (r.v = 0 and z = 0 there): a moment that is now is not a turn.
    const long double dt = 21600;
    ProjectValues tilted = Orbit(kSunMass, kEarthMass, kAU, 0.3L, dt, 0.4L);
    ProjectValues below = tilted;
    below.Body[2].Z = -3e9L;  // below the plane, rising
    ProjectValues backwards = tilted;
    backwards.dt = -dt;
    // The left side is strict, so a start at exactly 0 does not count; going -5, 0, 3 counts once,
    // at the step that reaches 0.
    auto rising = [](auto f) {
        return Turn([f](const SimLocals& a, const SimLocals& b) { return f(a) < 0 && f(b) >= 0; });
    };
    auto falling = [](auto f) {
        return Turn([f](const SimLocals& a, const SimLocals& b) { return f(a) > 0 && f(b) <= 0; });
    };
    auto height2 = [](const SimLocals& s) { return s.Z2 - s.Z1; };
    // Body 1's height over body 2 is the negative of body 2's, so body 1 descends at the step
    // where body 2 ascends.
    auto height1 = [](const SimLocals& s) { return s.Z1 - s.Z2; };
    // Looks at the later state alone: with a positive dt the clock passes t from below, with a
    // negative one from above. For t = 0 the first step, at 21600 s, already qualifies.
    auto clockAt = [](long double t, bool back) {
        return Turn(
            [t, back](const SimLocals&, const SimLocals& b) { return back ? b.ElapsedTime <= t : b.ElapsedTime >= t; });
    };
    struct Case {
        const char* name;
        const ProjectValues* orbit;
        std::string spec;
        int body;
        Turn turned;  // nullptr: before the first step
    };
    // Worked through with dt = 21600: 10.5 steps is 226800 s, first passed by step 11 at 237600 s;
    // 151200 s is step 7 exactly and counts as reached there. Running backwards the recorded
    // velocities keep their sense, so r.v goes from positive to negative at periapsis, which is
    // why that case uses falling.
    const Case cases[] = {
        {"now", &tilted, "at=now,prograde=5", 2, nullptr},
        {"periapsis", &tilted, "at=periapsis,prograde=5", 2, rising(RadialVelocity)},
        {"apoapsis, started there: one turn later", &tilted, "at=apoapsis,prograde=5", 2, falling(RadialVelocity)},
        {"ascending, started there: one turn later", &tilted, "at=ascending,prograde=5", 2, rising(height2)},
        {"descending", &tilted, "at=descending,prograde=5", 2, falling(height2)},
        {"ascending from below", &below, "at=ascending,normal=5", 2, rising(height2)},
        {"descending of body 1", &tilted, "at=descending,radial=5,body=1", 1, falling(height1)},
        {"a time between steps", &tilted, "at=" + std::to_string(10.5 * double(dt)) + ",prograde=5", 2,
         clockAt(10.5L * dt, false)},
        {"a time on a step", &tilted, "at=151200,prograde=5", 2, clockAt(7 * dt, false)},
        {"time 0: after the first step", &tilted, "at=0,prograde=5", 2, clockAt(0, false)},
        {"periapsis running backwards", &backwards, "at=periapsis,prograde=5", 2, falling(RadialVelocity)},
        {"a time running backwards", &backwards, "at=-226800,prograde=5", 2, clockAt(-10.5L * dt, true)},
    };
    // More than one turn is needed, as the apoapsis and ascending cases on the tilted orbit start
    // on their moment and wait for the next.
    const long long steps = 2500;  // 1.7 turns
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = Project("orbit.txt", *c.orbit);
        const SimLocals start = StartOf(project);
        const long long want = c.turned ? FirstStep(start, steps, c.turned) : 0;
        // Without this check a moment missing from both runs would pass, as FirstStep and BurnStep
        // both say -1 for it.
        ASSERT_GE(want, 0) << "the moment does not come in the run";
        const Outcome o = RunTool({project, "--steps", std::to_string(steps), "--burn", c.spec});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(BurnStep(o.out, 1), want) << o.out;

        // At that step the positions are those of the run without the burn:
        // it came after the step, and only the burning body's velocity moved,
        // by the burn's vector in the frame of that state.
        const std::string n = std::to_string(want);
        // Both runs end at the burn's own step, so no later step carries the changed velocity into
        // the positions.
        const SimLocals plain = Final({project, "--steps", n});
        const SimLocals burnt = Final({project, "--steps", n, "--burn", c.spec});
        for (const auto& [got, was] :
             {std::pair{Position(burnt, 1), Position(plain, 1)}, std::pair{Position(burnt, 2), Position(plain, 2)},
              std::pair{Velocity(burnt, 3 - c.body), Velocity(plain, 3 - c.body)}})
            EXPECT_TRUE(SameBits(got.x, was.x) && SameBits(got.y, was.y) && SameBits(got.z, was.z));
        // The frame comes from the run without the burn, whose state at that step is the one the
        // burn was applied to.
        const Frame f = FrameOf(plain, c.body);
        const Vec want5 = c.spec.find("normal=5") != std::string::npos   ? 5.0L * f.Normal
                          : c.spec.find("radial=5") != std::string::npos ? 5.0L * f.Radial
                                                                         : 5.0L * f.Prograde;
        EXPECT_LT(simvec::Norm((Velocity(burnt, c.body) - Velocity(plain, c.body)) - want5), 1e-11L);
    }
}

TEST_F(Burns, SeveralBurnsComeEachAtItsMomentInTheOrderGivenAndAMomentNotReachedIsSaid) {
    const std::string project = Project("orbit.txt", Orbit(kSunMass, kEarthMass, kAU, 0.3L, 21600, 0.4L));
    // Numbered as given, not as they come: burn 4 is first in time, then 2 and 3 at one clock
    // time, then 1; burn 5 is not reached.
    const std::vector<std::string> burns = {"--burn", "at=periapsis,prograde=1", "--burn", "at=4e6,normal=2",
                                            "--burn", "at=4e6,radial=3",         "--burn", "at=now,prograde=400",
                                            "--burn", "at=apoapsis,prograde=1"};
    std::vector<std::string> args = {project, "--steps", "1000", "--archive", dir_ / "run.zva"};
    args.insert(args.end(), burns.begin(), burns.end());
    const Outcome o = RunTool(args);
    ASSERT_EQ(o.status, 0) << o.err;
    // 4e6 / 21600 = 185.2, so step 185 stops short at 3996000 s and step 186 reaches 4017600 s.
    const long long fourMillion = 186;  // the first step whose clock reaches 4e6 s
    EXPECT_EQ(BurnStep(o.out, 4), 0);
    EXPECT_EQ(BurnStep(o.out, 2), fourMillion);
    EXPECT_EQ(BurnStep(o.out, 3), fourMillion);
    const long long periapsis = BurnStep(o.out, 1);
    EXPECT_GT(periapsis, fourMillion) << o.out;
    // Started at the apoapsis: the next one is a turn away, past the run.
    EXPECT_EQ(BurnStep(o.out, 5), -1) << o.out;
    EXPECT_TRUE(Contains(o.err, "note: burn 5 (at=apoapsis) did not come in the 1000 steps")) << o.err;

    // The archive holds them as burns, in the order they came: of the two at
    // one step the first is the state after the first given alone.
    RunTimeline t;
    ASSERT_EQ(LoadRunArchive(dir_ / "run.zva", &t).Fault, ArchiveFault::None);
    std::vector<std::uint64_t> steps;
    for (const TimelineEvent& e : t.Events()) {
        EXPECT_EQ(e.Kind, TimelineEventKind::Burn);
        steps.push_back(e.Step);
    }
    // Burns 4, 2, 3 and 1 in that order; the two at step 186 stay separate events.
    ASSERT_EQ(steps, (std::vector<std::uint64_t>{0, 186, 186, std::uint64_t(periapsis)}));
    // Leaves out burn 3, so its end state is what the archive should hold between the two burns of
    // step 186. The later event adds the 3 m/s radial part, so its VX2 has to differ.
    const SimLocals firstAlone =
        Final({project, "--steps", "186", "--burn", "at=now,prograde=400", "--burn", "at=4e6,normal=2"});
    const SimLocals& kept = t.Events()[1].State.Locals;
    EXPECT_TRUE(SameBits(kept.VX2, firstAlone.VX2) && SameBits(kept.VY2, firstAlone.VY2) &&
                SameBits(kept.VZ2, firstAlone.VZ2));
    EXPECT_FALSE(SameBits(t.Events()[2].State.Locals.VX2, firstAlone.VX2));
}

TEST_F(Burns, AHohmannTransferCostsTheTextbookDvAndEndsOnTheCircle) {
    const long double R = 2.279e11L;  // Mars's orbit
    const SimLocals circle = ExactCircle(kSunMass, kEarthMass, kAU);
    // 4e7 s leaves room for both burns, the transfer itself taking about 2.24e7 s.
    std::vector<std::string> args = {Project("earth.txt", CircularSunEarth(3600)),
                                     "--dt",
                                     "3600",
                                     "--time",
                                     "4e7",
                                     "--hohmann",
                                     "2.279e11",
                                     "--exact"};
    // Puts the state of `circle` over the project's bodies, so the tool and the sums below start
    // from one and the same state.
    for (const std::string& a : SetBodies(circle)) args.push_back(a);
    const Outcome o = RunTool(args);
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.out.rfind("hohmann: ", 0), 0u) << o.out;
    long double dv1 = 0, dv2 = 0, transfer = 0;
    ASSERT_EQ(std::sscanf(o.out.c_str(), "hohmann: dv1=%Lf dv2=%Lf transfer_time=%Lf", &dv1, &dv2, &transfer), 3);

    const long double mu = kGravity * (kSunMass + kEarthMass);
    const long double r1 = simvec::Norm(simvec::Position2(circle) - simvec::Position1(circle));
    // The gap between the circular speed and the transfer ellipse's speed at each end: about 29.8
    // km/s * 0.099 = 2.9 km/s at r1 and 24.1 km/s * 0.110 = 2.6 km/s at R.
    const long double wantDv1 = sqrtl(mu / r1) * (sqrtl(2 * R / (r1 + R)) - 1);
    const long double wantDv2 = sqrtl(mu / R) * (1 - sqrtl(2 * r1 / (r1 + R)));
    // Half the period of an ellipse with a = (r1 + R) / 2; cubing that half is where the 8 comes
    // from.
    const long double wantTime = kPi * sqrtl((r1 + R) * (r1 + R) * (r1 + R) / (8 * mu));
    EXPECT_NEAR(double(dv1 / wantDv1), 1.0, 1e-9);
    EXPECT_NEAR(double(dv2 / wantDv2), 1.0, 1e-9);
    EXPECT_NEAR(double(transfer / wantTime), 1.0, 1e-9);
    EXPECT_EQ(BurnStep(o.out, 1), 0);
    // The second burn at the run's own far apsis, which dt = 3600 s puts a
    // few steps past the exact one.
    SimLocals transfer0 = circle;
    const ForceCoefficients k = ComputeForceCoefficients(kSunMass, kEarthMass);
    transfer0.K1 = k.K1, transfer0.K2 = k.K2, transfer0.dt = 3600;
    const Vec out = dv1 * FrameOf(circle, 2).Prograde;
    transfer0.VX2 += out.x, transfer0.VY2 += out.y, transfer0.VZ2 += out.z;
    const long long apoapsis = FirstStep(transfer0, 20000, [](const SimLocals& a, const SimLocals& b) {
        return RadialVelocity(a) > 0 && RadialVelocity(b) <= 0;
    });
    EXPECT_EQ(BurnStep(o.out, 2), apoapsis);
    EXPECT_NEAR(double(apoapsis), double(wantTime / 3600), 10);

    // After both: a circle of radius R, within what dt = 3600 s allows.
    const SimLocals s = ExactLocals(ExactBlock(o.out));
    const Vec r = simvec::Position2(s) - simvec::Position1(s), v = simvec::Velocity2(s) - simvec::Velocity1(s);
    // From the orbital energy: on a circle v.v = mu / r, so this comes to 1 / (2/r - 1/r) = r.
    const long double a = 1 / (2 / simvec::Norm(r) - simvec::Dot(v, v) / mu);
    // The eccentricity vector, whose length is 0 on a circle; its norm catches an orbit that has
    // the right a but is still oval.
    const Vec e = (1 / mu) * ((simvec::Dot(v, v) - mu / simvec::Norm(r)) * r - simvec::Dot(r, v) * v);
    EXPECT_NEAR(double(a / R), 1.0, 1e-3);
    EXPECT_LT(double(simvec::Norm(e)), 5e-3);
}

TEST_F(Burns, ABurnWhoseFrameIsGoneWhenItsMomentComesEndsTheRunThere) {
    // Two bodies of 1 kg flying apart almost along the line between them:
    // r and v are 2e-10 rad apart at the start, and ever less as r grows.
    ProjectValues p;
    p.dt = 1000;
    p.Body[1].M = p.Body[2].M = 1;
    p.Body[1].RO = p.Body[2].RO = 1000;
    const std::string project = Project("apart.txt", p);
    const std::string csv = dir_ / "apart.csv";
    // With dt = 1000 the clock reaches 1e5 s at step 100. |r x v| stays near 1e9 * 2e-5 = 2e4
    // while |r||v| grows from 1e14 to about 1.1e15, so the angle between r and v shrinks from
    // 2e-10 to about 2e-11 rad by the time of the burn.
    const Outcome o = RunTool({project, "--steps", "500", "--set", "X2=1e9", "--set", "VX2=1e5", "--set", "VY2=2e-5",
                               "--burn", "at=1e5,normal=1", "--csv", csv});
    // 3, not the 2 of a refused command: the run had begun, and its first 100 steps stand.
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err,
              "zorvant-batch: burn 1 (at=100000) could not be applied after step 100 of 500: the body moves straight "
              "toward or away from the other one: the orbit has no plane, so there is no normal direction; the run "
              "ended there; the CSV holds the rows up to step 100\n");
    EXPECT_TRUE(Contains(o.out, "steps         100 of 500\n")) << o.out;
    EXPECT_TRUE(Contains(o.out, "  burn 1 (at=100000): refused after step 100: the body moves straight")) << o.out;
    const Csv rows = ParseCsv(ReadAll(csv));
    ASSERT_FALSE(rows.rows.empty());
    EXPECT_EQ(rows.rows.back()[0], 100.0);
}

TEST_F(Burns, BadSpecsAndBurnsWithoutAFrameAreRefusedNamingTheirPart) {
    const std::string project = Project("orbit.txt", Orbit(kSunMass, kEarthMass, kAU, 0.3L, 3600));
    ProjectValues still = Orbit(kSunMass, kEarthMass, kAU, 0.3L, 3600);
    for (int b = 1; b <= 2; ++b) still.Body[b].VY = still.Body[b].VZ = 0;
    const std::string atRest = Project("rest.txt", still);
    ProjectValues fall = still;
    fall.Body[2].VX = -1000;  // straight at body 1
    const std::string radial = Project("radial.txt", fall);
    struct Case {
        std::string project;
        std::vector<std::string> options;
        std::string message;  // all of standard error after "zorvant-batch: "
    };
    // 1e5000 overflows even an 80-bit long double, whose largest value is near 1.2e4932, so it
    // counts as not finite. In the radial project a purely prograde burn is refused for want of a
    // normal: the whole frame has to exist, not just the direction used. A fault in the spec's
    // text is reported without a burn number; a frame that does not exist is reported with one.
    const Case cases[] = {
        {project,
         {"--burn", "prograde=10"},
         "--burn: the part at= is missing in 'prograde=10' (at=now, periapsis, apoapsis, ascending, descending or a "
         "clock time in seconds)"},
        {project,
         {"--burn", "at=soon,prograde=1"},
         "--burn: at= needs now, periapsis, apoapsis, ascending, descending or a clock time in seconds (got 'soon')"},
        {project, {"--burn", "at=now,prograde=fast"}, "--burn: prograde= needs a finite number of m/s (got 'fast')"},
        {project, {"--burn", "at=now,normal="}, "--burn: normal= needs a finite number of m/s (got '')"},
        {project, {"--burn", "at=now,radial=1e5000"}, "--burn: radial= needs a finite number of m/s (got '1e5000')"},
        {project, {"--burn", "at=now,radial=nan"}, "--burn: radial= needs a finite number of m/s (got 'nan')"},
        {project, {"--burn", "at=now,body=3"}, "--burn: body= needs 1 or 2 (got '3')"},
        {project,
         {"--burn", "at=now,,prograde=1"},
         "--burn: an empty part in 'at=now,,prograde=1' (parts: at=, prograde=, normal=, radial=, body=)"},
        {project,
         {"--burn", "at=now,thrust=5"},
         "--burn: unknown part 'thrust=5' (parts: at=, prograde=, normal=, radial=, body=)"},
        {project,
         {"--burn", "at=now,prograde"},
         "--burn: the part 'prograde' needs NAME=VALUE (parts: at=, prograde=, normal=, radial=, body=)"},
        {project, {"--burn", "at=now,at=apoapsis"}, "--burn: at= is given twice"},
        {project, {"--burn", "at=now,prograde=1,prograde=2"}, "--burn: prograde= is given twice"},
        {project, {"--burn"}, "--burn needs a value"},
        {project,
         {"--burn", "at=now,prograde=1", "--burn", "at=apoapsis,x=1"},
         "--burn: unknown part 'x=1' (parts: at=, prograde=, normal=, radial=, body=)"},
        {atRest,
         {"--burn", "at=now,prograde=1"},
         "--burn 1 (at=now): the bodies have no velocity relative to each other: there is no prograde direction"},
        {radial,
         {"--burn", "at=now,prograde=1", "--burn", "at=apoapsis,normal=1"},
         "--burn 1 (at=now): the body moves straight toward or away from the other one: the orbit has no plane, so "
         "there is no normal direction"},
        {project, {"--hohmann", "0"}, "--hohmann needs a radius above 0 m (got '0')"},
        {project, {"--hohmann", "far"}, "--hohmann needs a radius above 0 m (got 'far')"},
        {project,
         {"--hohmann", "2.279e11"},
         "--hohmann 2.279e+11: the orbit is not near circular (e = 0.3, at most 0.05): circularise it first"},
        {project,
         {"--hohmann", "2e11", "--vary", "VY2=1:2:2"},
         "--hohmann plans the transfer from one start: not with --vary"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.options) shown += a + " ";
        SCOPED_TRACE(shown);
        // The CSV is asked for with each bad command, so that its absence at the end shows the
        // refusal left no output behind.
        std::vector<std::string> args = {c.project, "--steps", "100", "--csv", dir_ / "out.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = RunTool(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "zorvant-batch: " + c.message + "\n");
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(fs::exists(dir_ / "out.csv")) << "a refused command wrote its CSV";
    }
}

}  // namespace
