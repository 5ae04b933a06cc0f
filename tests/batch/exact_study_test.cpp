// The exact two-body motion beside a run and accuracy studies, with the real
// binary: the exact columns against a circle's closed form, taken afresh
// after a burn; the Sun-Earth figures measured independently of this code;
// a study's lines, its summary and the order fitted to them; and the fit
// itself on errors of known order.
#include <gtest/gtest.h>

#include "batch/study.h"
#include "batch_test_util.h"

namespace {

using namespace batchtest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A function that returns a value can't use ASSERT_NE, so a missing name is recorded with
// EXPECT_NE and the result is then header.size(), one past the last column.
std::size_t Column(const Csv& csv, const std::string& name) {
    const auto it = std::find(csv.header.begin(), csv.header.end(), name);
    EXPECT_NE(it, csv.header.end()) << name;
    return std::size_t(it - csv.header.begin());
}

// 4383 steps of 7200 s are 31557600 s, or 365.25 days, so the run covers about one full turn. The
// exact columns are held against sines and cosines, and position_error against a distance worked
// out from the same row.
TEST(ExactOrbit, TheColumnsFollowTheCircleAndTheErrorIsTheSeparationsDistance) {
    ScratchDir dir;
    const long double m1 = kSunMass, m2 = kEarthMass, r = kAU;
    std::vector<std::string> args = {WriteProject(dir, "p.txt", CircularSunEarth(3600)),
                                     "--dt",
                                     "7200",
                                     "--steps",
                                     "4383",
                                     "--every",
                                     "100",
                                     "--exact-orbit",
                                     "--csv",
                                     dir / "e.csv"};
    for (const std::string& a : SetBodies(ExactCircle(m1, m2, r))) args.push_back(a);
    const Outcome o = RunTool(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const Csv csv = ParseCsv(ReadAll(dir / "e.csv"));
    ASSERT_TRUE(csv.problems.empty()) << csv.problems.front();
    // The seven exact-orbit columns must stand last and in this order. Below, the code steps
    // through them by offset from exact_x1, so a change of order would break those sums too.
    const std::vector<std::string> tail(csv.header.end() - 7, csv.header.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"exact_x1", "exact_y1", "exact_z1", "exact_x2", "exact_y2", "exact_z2",
                                              "position_error"}));
    EXPECT_EQ(csv.header[csv.header.size() - 8], "lz");  // after the columns a run always has
    // Rows fall at steps 0, 100, ..., 4300, which makes 44, and the last step, 4383, gets a row
    // although it is no multiple of 100.
    ASSERT_EQ(csv.rows.size(), 45u);
    // For a circular orbit the square of the angular rate times r cubed is G times the sum of the
    // masses.
    const long double w = sqrtl(kGravity * (m1 + m2) / (r * r * r));
    const std::size_t ex = Column(csv, "exact_x1"), err = Column(csv, "position_error"), x1 = Column(csv, "x1");
    double largest = 0;
    for (const std::vector<double>& row : csv.rows) {
        const long double t = row[1];
        SCOPED_TRACE("t = " + std::to_string(double(t)));
        // The closed form: both bodies on circles about the barycentre at rest.
        const long double c = cosl(w * t) * r, s = sinl(w * t) * r;
        // The bodies stand on opposite sides of the barycentre, at distances in inverse proportion
        // to their masses. The two shares of r add up to r, so the separation stays r throughout.
        const long double want[6] = {-m2 / (m1 + m2) * c, -m2 / (m1 + m2) * s, 0,
                                     m1 / (m1 + m2) * c,  m1 / (m1 + m2) * s,  0};
        // The tolerance is relative to the orbit's size: 2e-9 of an astronomical unit is about 300
        // m.
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(row[ex + k], double(want[k]), 2e-9 * double(r)) << csv.header[ex + k];
        double d[3];
        // In the run's columns body 2's position starts six after body 1's, in the exact ones
        // three after. What is compared is body 2 relative to body 1, so a shift common to both
        // bodies does not count as error.
        for (int k = 0; k < 3; ++k) d[k] = (row[x1 + 6 + k] - row[x1 + k]) - (row[ex + 3 + k] - row[ex + k]);
        // Coordinates near 1.5e11 m are about 3e-5 m apart as doubles, so a millimetre leaves room
        // for the rounding in these subtractions.
        EXPECT_NEAR(row[err], std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-3);
        largest = std::max(largest, row[err]);
    }
    EXPECT_EQ(csv.rows.front()[err], 0.0);
    // This lower bound keeps the test from passing on a column that stays near zero.
    EXPECT_GT(largest, 1e3) << "the run drifts from the exact circle at dt 7200 s";
    EXPECT_TRUE(Contains(o.out, "  position error    " + RenderMasked(csv.rows.back()[err], "0.000e-##") +
                                    " m at the end, from the exact two-body motion since the start\n"))
        << o.out;
}

TEST(ExactOrbit, IsTakenAfreshFromTheStateAfterEachBurn) {
    ScratchDir dir;
    const std::string project = WriteProject(dir, "p.txt", Orbit(kSunMass, kEarthMass, kAU, 0.3L, 21600, 0.4L));
    const Outcome o = RunTool({project, "--steps", "2000", "--every", "50", "--exact-orbit", "--csv", dir / "e.csv",
                               "--burn", "at=periapsis,prograde=300"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The text searched for is 30 characters long, so at + 30 below is where the step number
    // starts; stod stops at the first character that is no part of it.
    const std::size_t at = o.out.find("  burn 1 (at=periapsis): step ");
    ASSERT_NE(at, std::string::npos) << o.out;
    const double burnStep = std::stod(o.out.substr(at + 30));
    const Csv csv = ParseCsv(ReadAll(dir / "e.csv"));
    const std::size_t err = Column(csv, "position_error");
    bool seen = false;
    double before = 0;
    for (std::size_t i = 0; i < csv.rows.size(); ++i) {
        // Column 0 is the step number. The rows on both sides of the burn's row are read as well,
        // so the burn must fall on neither the first row nor the last.
        if (csv.rows[i][0] != burnStep) continue;
        seen = true;
        before = csv.rows[i - 1][err];
        // The row at the burn is the state just after it, and the exact
        // motion starts there.
        EXPECT_LT(csv.rows[i][err], 1e-3);
        // One row later the error is above zero again, which shows that the comparison goes on
        // after the restart.
        EXPECT_GT(csv.rows[i + 1][err], 0.0);
    }
    ASSERT_TRUE(seen) << "no row at the burn's step";
    EXPECT_GT(before, 1e6) << "before the burn the run was measured against the orbit of the start";
    EXPECT_TRUE(Contains(o.out, "from the exact two-body motion since the last burn\n")) << o.out;
}

// The Sun-Earth example at hour, half-hour and quarter-hour steps, against
// figures measured with an integrator and Kepler solver of their own, to
// their digits: the error after 365 days, and after 365 1/3 days (where the
// error's part that comes and goes with the orbit is near its smallest, so
// the figures fall close to dt^2), by the study and by the CSV alike.
TEST(ExactOrbit, TheSunEarthFiguresAreThoseMeasuredIndependently) {
    const std::string project = std::string(ZV_PROJECTS_DIR) + "/Sun-Earth.txt";
    struct Case {
        const char* time;
        // The order is that of the study's output, smallest dt first, although the command gives
        // the range from 3600 down to 900.
        double km[3];  // at dt 900, 1800, 3600 s
        double within;
    };
    // The tolerance is half a unit of the last digit given. From dt 1800 to 3600 the error grows
    // 394.8 / 130.7 = 3.0 times after 365 days but 359 / 101 = 3.6 times after 365 1/3 days,
    // nearer to the 4 of a dt^2 law.
    const Case cases[] = {{"31536000", {53.9, 130.7, 394.8}, 0.05}, {"31564800", {35, 101, 359}, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ScratchDir dir;
        const Outcome study =
            RunTool({project, "--study", "dt=log:3600:900:3", "--time", c.time, "--summary", dir / "s.csv"});
        ASSERT_EQ(study.status, 0) << study.err;
        const std::vector<Row> rows = CsvRows(ReadAll(dir / "s.csv"));
        ASSERT_EQ(rows.size(), 3u);
        const char* dts[3] = {"900", "1800", "3600"};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(dts[i]);
            EXPECT_EQ(rows[i].at("dt"), dts[i]);
            const double error = std::stod(rows[i].at("position_error"));
            EXPECT_NEAR(error / 1e3, c.km[i], c.within);
            // The runs take at most 31564800 / 900 = 35072 steps, far below 1000000, so --every
            // keeps the CSV short; its last row is the end of the run.
            const Outcome one = RunTool({project, "--dt", dts[i], "--time", c.time, "--exact-orbit", "--every",
                                         "1000000", "--csv", dir / "one.csv"});
            ASSERT_EQ(one.status, 0) << one.err;
            const Csv trajectory = ParseCsv(ReadAll(dir / "one.csv"));
            // This is exact equality, not a tolerance: both texts must read back as the same
            // double, so the summary and the CSV must carry enough digits and the two ways of
            // running must do the same arithmetic.
            EXPECT_EQ(trajectory.rows.back()[Column(trajectory, "position_error")], error)
                << "the study and a run with --exact-orbit measure the same";
        }
    }
}

TEST(Study, PrintsALineForEachDtAndTheOrderFittedToThem) {
    ScratchDir dir;
    const std::string project = WriteProject(dir, "p.txt", Orbit(kSunMass, kEarthMass, kAU, 0.2L, 3600));
    const Outcome o = RunTool(
        {project, "--study", "dt=log:8000:500:5", "--time", "3.2e7", "--summary", dir / "s.jsonl", "--jobs", "3"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> lines = Split(o.out, '\n');
    ASSERT_EQ(lines.size(), 7u) << o.out;  // five runs, the order, and the last line's end
    const std::vector<std::string> rows = Split(ReadAll(dir / "s.jsonl"), '\n');
    // The five JSON lines are followed by an empty piece after the last newline.
    ASSERT_EQ(rows.size(), 6u);
    std::vector<StudyPoint> points;
    // The range is given from 8000 to 500, yet the lines run upwards: 500 * 16^(i/4) gives 500,
    // 1000, 2000, 4000 and 8000.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(lines[i]);
        // From the smallest dt to the largest, each over the same time.
        const long double dt = 500 * powl(16, i / 4.0L);
        long double shownDt = 0, error = 0, energy = 0;
        long long steps = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "dt=%Lg steps=%lld position_error=%Lg energy_error=%Lg", &shownDt,
                              &steps, &error, &energy),
                  4);
        EXPECT_NEAR(double(shownDt / dt), 1.0, 1e-15);
        // The quotient is rounded up so that the steps cover the whole time, as 3.2e7 / 500 =
        // 64000. Taking off 1e-9 first keeps a rounding error just above a whole number from
        // adding a step.
        EXPECT_EQ(steps, (long long)ceill(3.2e7L / shownDt - 1e-9L));
        // The summary holds the same run at full precision.
        const std::size_t at = rows[i].find("\"position_error\":");
        ASSERT_NE(at, std::string::npos) << rows[i];
        // 17 is the length of the quoted key with its colon, and 15 below that of
        // "position_error=".
        const long double full = std::strtold(rows[i].c_str() + at + 17, nullptr);
        const std::size_t from = lines[i].find("position_error=") + 15;
        EXPECT_EQ(RenderMasked(full, "0.000e-##"), lines[i].substr(from, lines[i].find(" energy") - from));
        // The fit gets the full-precision error from the summary, since the four digits on the
        // printed line could alter the third decimal of the order.
        points.push_back({shownDt, steps, RunEnd::Complete, full, energy});
    }
    // The least-squares slope of ln error over ln dt, worked out here.
    long double mx = 0, my = 0, sxy = 0, sxx = 0;
    // An error of C * dt^p gives ln error = ln C + p * ln dt, a straight line whose slope is the
    // order p. These are the means of both logarithms over the five runs.
    for (const StudyPoint& p : points) mx += logl(p.Dt) / 5, my += logl(p.PositionError) / 5;
    for (const StudyPoint& p : points) {
        sxy += (logl(p.Dt) - mx) * (logl(p.PositionError) - my);
        sxx += (logl(p.Dt) - mx) * (logl(p.Dt) - mx);
    }
    char want[32];
    std::snprintf(want, sizeof want, "order: %.3f", double(sxy / sxx));
    EXPECT_EQ(lines[5], want);
    EXPECT_GT(sxy / sxx, 0.5) << "a smaller step has the smaller error";
}

TEST(Study, StepsMeanTheCoarsestStepsAndEveryDtRunsTheSameTime) {
    ScratchDir dir;
    const std::string project = WriteProject(dir, "p.txt", Orbit(kSunMass, kEarthMass, kAU, 0.2L, 3600));
    // The 500 steps count for the largest dt, so the common time is 500 * 6000 = 3e6 s, and dt
    // 1000 needs 3000 steps to cover it.
    const Outcome o = RunTool({project, "--study", "dt=6000:1000:3", "--steps", "500"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Split(o.out, '\n')[0].substr(0, 21), "dt=1000 steps=3000 po");
    EXPECT_EQ(Split(o.out, '\n')[1].substr(0, 21), "dt=3500 steps=858 pos");  // ceil(3e6 / 3500)
    EXPECT_EQ(Split(o.out, '\n')[2].substr(0, 21), "dt=6000 steps=500 pos");
}

TEST(Study, TheFitLeavesOutRunsWithoutAnErrorAndNeedsTwoTimeSteps) {
    // Makes points whose error follows the given order exactly. The factor 3e4 moves the line but
    // not its slope, and fabsl is needed because a negative dt to the power 1.5 would be NaN.
    auto power = [](long double order, std::vector<long double> dts) {
        std::vector<StudyPoint> p;
        for (long double dt : dts) p.push_back({dt, 100, RunEnd::Complete, 3e4L * powl(fabsl(dt), order), 1e-7L});
        return p;
    };
    struct Case {
        const char* name;
        std::vector<StudyPoint> points;
        long double order;  // NaN: none
    };
    const long double none = std::numeric_limits<long double>::quiet_NaN();
    // Four points of order 2 are joined by three that must not count: a run that ended early, an
    // error of NaN, and an error of 0, whose logarithm is minus infinity. Letting one in would
    // move the slope away from 2 or spoil it.
    std::vector<StudyPoint> withBad = power(2, {100, 200, 400, 800});
    withBad.push_back({50, 7, RunEnd::Coincident, 1, 0});
    withBad.push_back({25, 100, RunEnd::Complete, none, 0});
    withBad.push_back({12.5L, 100, RunEnd::Complete, 0, 0});
    const Case cases[] = {
        {"first order", power(1, {10, 20, 40}), 1},
        {"second order, uneven steps", power(2, {3, 7, 100, 2500}), 2},
        {"order 1.5, backwards", power(1.5L, {-100, -300}), 1.5L},
        {"runs that did not complete or have no error are left out", withBad, 2},
        {"one time step", power(2, {100}), none},
        {"one size of time step twice", power(2, {100, -100}), none},
        {"none", {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto order = FittedOrder(c.points);
        // NaN marks the cases without an order. 100 and -100 are the same size of step, so ln |dt|
        // has no spread and a slope would be 0 / 0.
        if (std::isnan(c.order)) {
            EXPECT_FALSE(order.has_value());
            EXPECT_EQ(OrderLine(c.points).rfind("order: - (", 0), 0u);
        } else {
            ASSERT_TRUE(order.has_value());
            EXPECT_NEAR(double(*order), double(c.order), 1e-12);
        }
    }
    // The error is shown to four digits, 357012.5 as 3.570e5, and end= appears just for a run that
    // did not complete.
    EXPECT_EQ(StudyLine({3600, 8766, RunEnd::Complete, 357012.5L, 5.139e-7L}),
              "dt=3600 steps=8766 position_error=3.570e5 energy_error=5.139e-7\n");
    EXPECT_EQ(StudyLine({0.25L, 12, RunEnd::Coincident, none, none}),
              "dt=0.25 steps=12 position_error=nan energy_error=nan end=coincident\n");
}

}  // namespace

namespace {

TEST(ExactOrbit, AStartWithoutAnExactMotionIsRefusedBeforeAnyRun) {
    ScratchDir dir;
    ProjectValues none = CircularSunEarth(3600);
    // With both masses at zero there is no gravity and so no Kepler motion to measure against,
    // which both --exact-orbit and --study need.
    none.Body[1].M = none.Body[2].M = 0;
    const std::string project = WriteProject(dir, "p.txt", none);
    const std::string earth = WriteProject(dir, "earth.txt", CircularSunEarth(3600));
    const std::string why =
        "the masses add up to 0 kg, not more than 0: no gravity holds the bodies, so there is "
        "no Kepler orbit";
    struct Case {
        std::string project;
        std::vector<std::string> options;
        std::string message;
    };
    // In the last case the largest dt is 1 s, so the length is 9e18 s; in steps of 1e-300 s that
    // is 9e318, beyond the range of a 64-bit count and even of a double.
    const Case cases[] = {
        {project, {"--steps", "10", "--exact-orbit"}, "--exact-orbit: " + why},
        {project, {"--steps", "10", "--study", "dt=1:2:2"}, "--study: " + why},
        // N steps of the largest dt are too many of the smallest.
        {earth,
         {"--steps", "9000000000000000000", "--study", "dt=log:1e-300:1:2"},
         "the study's length, 9.000e18 s, is too many steps of 1.000e-300 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {c.project, "--csv", dir / "c{i}.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = RunTool(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "zorvant-batch: " + c.message + "\n");
        // The folder must still hold just the two projects: the refusal comes before a file for
        // --csv is made.
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"earth.txt", "p.txt"}));
    }
}

}  // namespace
