// The real zorvant-batch binary: its output, its CSV, its messages and exit
// codes, and how it ends when stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <pty.h>

#include "batch/batch_run.h"
#include "batch_test_util.h"
#include "project/numbers.h"
#include "project/output_file.h"

namespace {

using namespace batchtest;

// Several tests pick columns by position, so a column added or moved here shifts their indexes: 0
// is the step, 1 the time, 2 to 7 body 1, 8 to 13 body 2, 14 the energy and 15 its relative error.
// The name at 14 is the one for two bodies with mass; a test particle's file has another there.
const std::vector<std::string> kColumns = {"step", "time", "x1", "y1",  "z1",  "vx1", "vy1",    "vz1",
                                           "x2",   "y2",   "z2", "vx2", "vy2", "vz2", "energy", "energy_rel_error",
                                           "px",   "py",   "pz", "lz"};

// An empty part is found in any text, so a check through this helper needs a non-empty part to
// mean anything.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The state the library reaches from the project's start in n steps.
SimLocals Reference(const std::string& path, long long steps) {
    // The start is read back from the file, not taken from the values it was written from. The
    // file keeps fewer digits than a long double, and only the rounded start can match the
    // binary's results exactly.
    ProjectValues p;
    EXPECT_EQ(LoadProjectFile(path, p), "");
    RunSettings settings;
    settings.Steps = steps;
    // The integration runs in this process, in long double. Tests narrow or render the result the
    // way the binary does before they compare it.
    return Integrate(StartFromProject(p, std::nullopt), settings, nullptr).Final;
}

// Each test gets its own folder holding one circular orbit project. The usual pattern is to run
// the binary on it, read its outputs back, and compare them with the state Reference reaches from
// the same file. RunTool keeps the captured output in a separate scratch folder, so tests can
// compare the complete list of entries here to find leftovers.
class Command : public ::testing::Test {
protected:
    // The file name is part of the folder listings that tests compare, and the step of 3600 s is
    // part of the times and texts they expect. Changing either means changing those checks too.
    void SetUp() override { project_ = WriteProject(dir_, "Sun-Earth.txt", CircularSunEarth(3600)); }
    ScratchDir dir_;
    std::string project_;
};

// The expected table rows are rebuilt here with the project's own number formatter, from a state
// integrated in this process. The test therefore checks the columns' order, spacing and values
// together.
TEST_F(Command, PrintsTheFinalStateInTheDataPanelsFormat) {
    const Outcome o = RunTool({project_, "--steps", "5000"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");  // no progress line when standard error is not a terminal
    const SimLocals s = Reference(project_, 5000);
    auto row = [](std::initializer_list<long double> values) {
        std::string line;
        for (long double v : values) {
            std::string t = RenderMasked(v, "0.000000e-##");
            // Pads to 13 characters: "1.000000e0" has 10 and gets 3 blanks. The size test comes
            // first because the subtraction is unsigned and would wrap to a huge count for a
            // longer text.
            t.append(t.size() < 13 ? 13 - t.size() : 0, ' ');
            line += "  " + t;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Trailing blanks are gone by now, since the checks below put a line end straight after
        // the last number.
        return line;
    };
    // Masses and densities can come from the values in memory: they have at most four significant
    // digits, so the file's seven lose nothing. The positions and velocities do not have that
    // property and come from Reference.
    const BatchStart b = StartFromProject(CircularSunEarth(3600), std::nullopt);
    // The line end in front ties the body number to the start of a line, and the one behind shows
    // that nothing follows the density.
    EXPECT_TRUE(Contains(o.out, "\n1   " + row({s.X1, s.Y1, s.Z1, s.VX1, s.VY1, s.VZ1, b.M1, b.RO1}) + "\n")) << o.out;
    EXPECT_TRUE(Contains(o.out, "\n2   " + row({s.X2, s.Y2, s.Z2, s.VX2, s.VY2, s.VZ2, b.M2, b.RO2}) + "\n")) << o.out;
    EXPECT_TRUE(Contains(o.out, "dt            3.600e3 s\n")) << o.out;
    EXPECT_TRUE(Contains(o.out, "elapsed time  " + RenderMasked(s.ElapsedTime, "0.000000e-##") + " s\n")) << o.out;
    EXPECT_TRUE(Contains(o.out, "steps         5000 of 5000\n")) << o.out;
    // Only the fixed parts of these lines are compared, because the speed depends on the machine
    // and the error figures are tested elsewhere. Five thousand hours are about 208 days, short of
    // a full turn.
    for (const char* line :
         {"  steps done        5000\n", "  steps per second  ", "  energy error      largest relative ",
          "  momentum drift    largest ", "  period            no full turn in the run; Kepler "})
        EXPECT_TRUE(Contains(o.out, line)) << line << "\n" << o.out;
}

// One table covers no steps at all, a run shorter than the interval, an exact multiple, a
// remainder, and the default interval. For each case the expected list of steps is worked out
// independently of the binary.
TEST_F(Command, CsvHasAHeaderAndARowPerSample) {
    struct Case {
        long long steps;
        const char* every;  // nullptr: the default
        long long interval;
    };
    // The defaults expected here fit steps / 1000 rounded to the nearest whole number, but at
    // least 1: 1499 gives 1, 1500 gives 2 and 123456 gives 123. The pair 1499 and 1500 pins the
    // rounding point.
    const Case cases[] = {
        {0, "5", 5},       {1, "5", 5},        {10, "5", 5},       {12, "5", 5},           {7, "1", 1},
        {100, nullptr, 1}, {1499, nullptr, 1}, {1500, nullptr, 2}, {123456, nullptr, 123}, {30, "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, every " + (c.every ? c.every : "(default)"));
        // The name is the same in each round, so from the second case on the run also has to
        // replace an existing CSV.
        const std::string csvPath = dir_ / "out.csv";
        std::vector<std::string> args = {project_, "--steps", std::to_string(c.steps), "--csv", csvPath};
        if (c.every) args.insert(args.end(), {"--every", c.every});
        const Outcome o = RunTool(args);
        ASSERT_EQ(o.status, 0) << o.err;
        const Csv csv = ParseCsv(ReadAll(csvPath));
        // Calling front() on the list is fine even though it is normally empty: the macro
        // evaluates the streamed message only when the check fails, and then there is an entry.
        EXPECT_TRUE(csv.problems.empty()) << csv.problems.front();
        EXPECT_EQ(csv.header, kColumns);

        // Step 0, every interval, and the final step once.
        std::vector<double> steps;
        // For 12 steps every 5 this gives 0, 5, 10, and the next line adds 12. For 10 steps the
        // loop already ends on 10 and nothing is added. Step 0 is put in even for an empty run, so
        // back() has an element.
        for (long long n = 0; n <= c.steps; n += c.interval) steps.push_back(double(n));
        if (steps.back() != double(c.steps)) steps.push_back(double(c.steps));
        // This must stop the test on a mismatch, because the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(csv.rows.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            ASSERT_EQ(csv.rows[i].size(), kColumns.size()) << "row " << i;
            EXPECT_EQ(csv.rows[i][0], steps[i]);
            EXPECT_EQ(csv.rows[i][1], steps[i] * 3600);  // the clock, exact for a whole dt
        }
        // The last row is the final state, read back to the same doubles.
        const SimLocals s = Reference(project_, c.steps);
        // The CSV is read as doubles, so the long double state is rounded to double first. Exact
        // equality then requires the file to carry enough digits to give back the same double.
        const double want[12] = {double(s.X1), double(s.Y1), double(s.Z1), double(s.VX1), double(s.VY1), double(s.VZ1),
                                 double(s.X2), double(s.Y2), double(s.Z2), double(s.VX2), double(s.VY2), double(s.VZ2)};
        // The offset of 2 skips the step and time columns.
        for (int k = 0; k < 12; ++k) EXPECT_EQ(csv.rows.back()[2 + k], want[k]) << kColumns[2 + k];
        EXPECT_EQ(csv.rows.front()[15], 0.0);  // no energy error at the start
        // The exact listing also shows that no temporary file stayed behind. Names are sorted by
        // byte value, which puts the capital S before the small o.
        EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"Sun-Earth.txt", "out.csv"}));
    }
}

// A decimal comma would also break the file's structure, since "1,5" splits into two fields. Both
// the CSV and the printed summary are checked.
TEST_F(Command, CsvNumbersAreLocaleIndependentAndRoundTrip) {
    // A German locale would write "1,5" with printf; the file must not change.
    const std::string csvPath = dir_ / "out.csv";
    // The child inherits the environment at the fork, so the variable has to be set before the
    // run. It is cleared before the first ASSERT, which could otherwise leave the test early with
    // the setting still in place for later tests.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const Outcome o = RunTool({project_, "--steps", "10", "--every", "1", "--csv", csvPath});
    unsetenv("LC_ALL");
    ASSERT_EQ(o.status, 0) << o.err;
    const Csv csv = ParseCsv(ReadAll(csvPath));
    ASSERT_TRUE(csv.problems.empty()) << csv.problems.front();
    ASSERT_EQ(csv.rows.size(), 11u);
    // AsSaved passes the values through the writer and the reader, giving the rounded start the
    // binary loaded. The position of body 1 is a computed product with more digits than the file
    // holds, so the unrounded one could differ.
    EXPECT_EQ(csv.rows[0][2], double(StartFromProject(AsSaved(CircularSunEarth(3600)), std::nullopt).Locals.X1));
    EXPECT_TRUE(Contains(o.out, "3.600e3 s")) << o.out;
}

// The entire standard output is parsed as CSV. A summary line that strayed into it would show up
// as a bad number or an extra row. Samples at 0, 10, up to 100 make 11 rows.
TEST_F(Command, CsvToStandardOutputMovesTheSummaryToStandardError) {
    const Outcome o = RunTool({project_, "--steps", "100", "--every", "10", "--csv", "-"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Csv csv = ParseCsv(o.out);
    EXPECT_TRUE(csv.problems.empty()) << csv.problems.front();
    EXPECT_EQ(csv.header, kColumns);
    EXPECT_EQ(csv.rows.size(), 11u);
    EXPECT_TRUE(Contains(o.err, "steps done        100\n")) << o.err;
}

// With one massless body the energy column becomes energy per kilogram and changes its name. With
// two massless bodies it keeps the plain name and holds no number.
TEST_F(Command, TestParticleAndMasslessColumns) {
    struct Case {
        const char* name;
        long double m1, m2;
        const char* column;
    };
    const Case cases[] = {{"satellite", 5.972e24L, 0, "specific_energy"}, {"nothing", 0, 0, "energy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The orbit is made with a non-zero mass first, and the case's masses are put in
        // afterwards. Orbit divides by the total mass, so calling it with two zeros would give
        // positions that are not numbers. Here body 1 rests at the origin and body 2 starts at
        // apoapsis, 7e6 * 1.1 = 7.7e6 m away.
        ProjectValues p = Orbit(5.972e24L, 0, 7e6L, 0.1L, 2);
        p.Body[1].M = c.m1;
        p.Body[2].M = c.m2;
        const std::string path = WriteProject(dir_, std::string(c.name) + ".txt", p);
        const std::string csvPath = dir_ / "out.csv";
        const Outcome o = RunTool({path, "--steps", "600", "--every", "100", "--csv", csvPath});
        ASSERT_EQ(o.status, 0) << o.err;
        const Csv csv = ParseCsv(ReadAll(csvPath));
        ASSERT_TRUE(csv.problems.empty()) << csv.problems.front();
        ASSERT_EQ(csv.header.size(), kColumns.size());
        EXPECT_EQ(csv.header[14], c.column);
        // Samples at 0, 100, up to 600 make seven rows.
        ASSERT_EQ(csv.rows.size(), 7u);
        for (const auto& row : csv.rows) {
            if (c.m1 == 0 && c.m2 == 0) {
                // The missing energy is written in a form the number parser accepts as NaN. NaN
                // equals nothing, itself included, so isnan is needed here.
                EXPECT_TRUE(std::isnan(row[14]) && std::isnan(row[15]));
                continue;
            }
            // |v2 - v1|^2 / 2 - G M / r, from the row's own numbers.
            const double dx = row[8] - row[2], dy = row[9] - row[3], dz = row[10] - row[4];
            const double dvx = row[11] - row[5], dvy = row[12] - row[6], dvz = row[13] - row[7];
            // Energy per kilogram of the massless body: half the squared relative speed minus G M
            // over the distance. It is negative on a bound orbit, which is why the tolerance below
            // uses the absolute value.
            const double e = (dvx * dvx + dvy * dvy + dvz * dvz) / 2 -
                             double(kGravity) * double(c.m1 + c.m2) / std::sqrt(dx * dx + dy * dy + dz * dz);
            // The tolerance is relative and not zero, because this sum uses the row's rounded
            // doubles while the simulation keeps its state in long double.
            EXPECT_NEAR(row[14], e, 1e-9 * std::fabs(e));
            EXPECT_LT(std::fabs(row[15]), 1e-3);
        }
        if (c.m1 == 0 && c.m2 == 0)
            EXPECT_TRUE(Contains(o.out, "energy error      not meaningful: both masses are 0"));
        else
            EXPECT_TRUE(Contains(o.out, "J/kg, test particle)")) << o.out;
    }
}

// A negative mass may be meant, and a file may hold one: it runs, and where
// the total mass is not above 0 the summary says there is no Kepler orbit.
TEST_F(Command, ATotalMassNotAboveZeroHasNoKeplerOrbitInTheSummary) {
    // The sign of the total decides, not that of a single mass. The first total is negative, the
    // second exactly 0, and the third stays positive although body 2 is negative, so it still gets
    // a Kepler period.
    const struct {
        long double m1, m2;
        const char* period;
    } cases[] = {
        {-1.989e30L, 5.972e24L, "  period            none: no Kepler orbit: total mass not positive\n"},
        {5.972e24L, -5.972e24L, "  period            none: no Kepler orbit: total mass not positive\n"},
        {1.989e30L, -5.972e24L, "  period            no full turn in the run; Kepler "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        // Positions and velocities stay those of the ordinary orbit and only the masses change.
        // Ten steps are enough, as only the summary's wording is compared.
        ProjectValues p = CircularSunEarth(3600);
        p.Body[1].M = c.m1;
        p.Body[2].M = c.m2;
        const std::string path = WriteProject(dir_, "negative.txt", p);
        const Outcome o = RunTool({path, "--steps", "10"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(Contains(o.out, c.period)) << o.out;
    }
}

// A zero density is replaced by 1 and the run goes on with status 0. Comparing the whole of
// standard error shows there is one warning, and none for body 1.
TEST_F(Command, DensityZeroIsWarnedOnStandardError) {
    ProjectValues p = CircularSunEarth(3600);
    p.Body[2].RO = 0;
    const std::string path = WriteProject(dir_, "dense.txt", p);
    const Outcome o = RunTool({path, "--steps", "3"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "zorvant-batch: body 2: Density cannot be 0 (zero) ; changed to : 1 kg/m3\n");
    EXPECT_TRUE(Contains(o.out, "1.000000e0\n")) << o.out;  // the density column of body 2
}

TEST_F(Command, HelpAndVersion) {
    for (const char* flag : {"--help", "-h"}) {
        const Outcome o = RunTool({flag});
        EXPECT_EQ(o.status, 0);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(o.out.rfind("Usage: zorvant-batch PROJECT", 0), 0u) << o.out;
        for (const char* part :
             {"--steps N", "--time SECONDS", "--dt SECONDS", "--every K", "--csv FILE", "--set NAME=VALUE",
              "at full precision", "--vary NAME=FROM:TO:COUNT", "log:", "--jobs N", "--summary FILE", "--shard K/N",
              "--exact", "--quiet", "{i}", "specific_energy", "Exit status", "130"})
            EXPECT_TRUE(Contains(o.out, part)) << part;
        EXPECT_EQ(o.err, "");
    }
    const Outcome v = RunTool({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("zorvant-batch ") + ZV_VERSION + "\n");
}

// Each case expects its exact message, nothing on standard output, and an unchanged folder. The
// cases share that folder, so a file left by one would also fail the ones after it.
TEST_F(Command, BadInputIsOneLineAndStatusTwo) {
    // The function is called on the spot to build the project. Both bodies sit at (1, 2, 3) and
    // differ only in velocity, so the start is refused because of the position alone.
    WriteProject(dir_, "same.txt", [] {
        ProjectValues p;
        p.dt = 1;
        p.Body[1] = {1, 2, 3, 0, 0, 0, 5, 1};
        p.Body[2] = {1, 2, 3, 1, 0, 0, 5, 1};
        return p;
    }());
    std::filesystem::create_directory(dir_ / "folder");
    // The name ends in an accepted summary suffix, so its case passes the check of the name and
    // gets as far as finding a directory.
    std::filesystem::create_directory(dir_ / "folder.jsonl");
    const std::string csvPath = dir_ / "out.csv";
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the whole line after "zorvant-batch: "
    };
    const std::string missing = dir_ / "missing.txt";
    const std::string folder = dir_ / "folder";
    const std::string same = dir_ / "same.txt";
    // Kept to prove that the case naming the project itself as the CSV did not touch it.
    const std::string projectBytes = ReadAll(project_);
    // The long names sit just past the usual Linux limit of 255 bytes: 252 letters and ".csv" make
    // 256. In the sweep, runs count from 0 to 10, so 250 letters with "9.csv" make 255 and fit,
    // while "10.csv" makes 256. The pair M2 and m2 shows that names are matched without regard to
    // case.
    const Case cases[] = {
        {{}, "no project file given (see --help)"},
        {{project_}, "say how far to run: --steps N or --time SECONDS"},
        {{missing, "--steps", "10"}, "cannot read project '" + missing + "': No such file or directory"},
        {{folder, "--steps", "10"}, "cannot read project '" + folder + "': Is a directory"},
        {{project_, "--steps", "10", "--bogus"}, "unknown option '--bogus' (see --help)"},
        {{project_, "-x", "--steps", "10"}, "unknown option '-x' (see --help)"},
        {{project_, "--steps", "ten"}, "--steps needs a whole number (got 'ten')"},
        {{project_, "--steps", "1.5"}, "--steps needs a whole number (got '1.5')"},
        {{project_, "--steps", "-5"}, "--steps must not be negative (got '-5')"},
        {{project_, "--steps=-5"}, "--steps must not be negative (got '-5')"},
        {{project_, "--steps", ""}, "--steps needs a whole number (got '')"},
        {{project_, "--steps", "99999999999999999999"}, "--steps is too large (got '99999999999999999999')"},
        {{project_, "--steps"}, "--steps needs a value"},
        {{project_, "--steps", "5", "--time", "60"}, "give --steps or --time, not both"},
        {{project_, "--time", "-1"}, "--time must not be negative (got '-1')"},
        {{project_, "--time", "1e99999"}, "--time is out of range (got '1e99999')"},
        {{project_, "--time", "1e300", "--dt", "1e-300"}, "--time 1.000e300 s is too many steps of 1.000e-300 s"},
        {{project_, "--steps", "5", "--dt", "nan"}, "--dt needs a number of seconds (got 'nan')"},
        {{project_, "--steps", "5", "--dt", "1,5"}, "--dt needs a number of seconds (got '1,5')"},
        {{project_, "--steps", "5", "--every", "0"}, "--every must be at least 1 (got '0')"},
        {{project_, "other.txt", "--steps", "5"}, "only one project file may be given (extra 'other.txt')"},
        {{same, "--steps", "5", "--csv", csvPath}, "the two bodies are at the same position; the run cannot start"},
        {{project_, "--steps", "5", "--csv", folder}, "cannot write CSV '" + folder + "': Is a directory"},
        {{project_, "--steps", "5", "--csv", project_}, "the CSV would replace the project file '" + project_ + "'"},
        {{project_, "--steps", "5", "--csv", dir_ / "no/such/out.csv"},
         "cannot write CSV '" + (dir_ / "no/such/out.csv") + "': No such file or directory"},
        // A name longer than a name may be, refused before the run.
        {{project_, "--steps", "5", "--csv", dir_ / std::string(256, 'n')},
         "cannot write CSV '" + (dir_ / std::string(256, 'n')) + "': File name too long"},
        {{project_, "--steps", "5", "--summary", dir_ / (std::string(252, 's') + ".csv")},
         "cannot write summary '" + (dir_ / (std::string(252, 's') + ".csv")) + "': File name too long"},
        // In a sweep the last run's name is the longest: 251 + "10.csv".
        {{project_, "--steps", "5", "--vary", "M2=1:2:11", "--csv", dir_ / (std::string(250, 'r') + "{i}.csv")},
         "cannot write CSV '" + (dir_ / (std::string(250, 'r') + "10.csv")) + "': File name too long"},
        // Start values and sweeps.
        {{project_, "--steps", "5", "--set", "W1=3"},
         "--set: unknown name 'W1' (names: dt, X1, Y1, Z1, VX1, VY1, VZ1, M1, RO1 and the same with 2)"},
        {{project_, "--steps", "5", "--set", "VX1"}, "--set needs NAME=VALUE (got 'VX1')"},
        {{project_, "--steps", "5", "--set", "M2=1e99999"}, "--set M2 needs a finite number (got '1e99999')"},
        {{project_, "--steps", "5", "--vary", "RO3=1:2:3"},
         "--vary: unknown name 'RO3' (names: dt, X1, Y1, Z1, VX1, VY1, VZ1, M1, RO1 and the same with 2)"},
        {{project_, "--steps", "5", "--vary", "VY2=1:2:0"}, "--vary VY2: COUNT must be at least 1 (got '0')"},
        {{project_, "--steps", "5", "--vary", "VY2=1:2:-3"}, "--vary VY2: COUNT must be at least 1 (got '-3')"},
        {{project_, "--steps", "5", "--vary", "VY2=1:2:2.5"}, "--vary VY2: COUNT needs a whole number (got '2.5')"},
        {{project_, "--steps", "5", "--vary", "VY2=one:2:3"}, "--vary VY2: FROM needs a finite number (got 'one')"},
        {{project_, "--steps", "5", "--vary", "VY2=1:nan:3"}, "--vary VY2: TO needs a finite number (got 'nan')"},
        {{project_, "--steps", "5", "--vary", "VY2=1:2"}, "--vary VY2 needs FROM:TO:COUNT (got '1:2')"},
        {{project_, "--steps", "5", "--vary", "M2=log:0:2:3"},
         "--vary M2: log: needs FROM and TO of the same sign, neither 0"},
        {{project_, "--steps", "5", "--vary", "M2=1:2:3", "--vary", "m2=1:2:3"}, "--vary M2 is given twice"},
        {{project_, "--steps", "5", "--vary", "M2=1:2:3", "--set", "M2=4"}, "--set and --vary both give M2"},
        {{project_, "--steps", "5", "--vary", "M2=1:2:3", "--csv", csvPath},
         "--csv needs {i} in its name for a sweep, one file a run (got '" + csvPath + "')"},
        {{project_, "--steps", "5", "--vary", "M2=1:2:3", "--csv", "-"},
         "--csv needs {i} in its name for a sweep, one file a run (got '-')"},
        {{project_, "--steps", "5", "--vary", "M2=1:2:3", "--csv", folder + "/no/{i}.csv"},
         "cannot write CSV '" + folder + "/no/0.csv': No such file or directory"},
        {{project_, "--steps", "5", "--shard", "5/4"}, "--shard needs 1 <= K <= N (got '5/4')"},
        {{project_, "--steps", "5", "--shard", "0/4"}, "--shard needs 1 <= K <= N (got '0/4')"},
        {{project_, "--steps", "5", "--shard", "1-4"}, "--shard needs K/N, two whole numbers (got '1-4')"},
        {{project_, "--steps", "5", "--jobs", "0"}, "--jobs must be at least 1 (got '0')"},
        {{project_, "--steps", "5", "--summary", dir_ / "s.txt"},
         "--summary needs a name ending in .csv or .jsonl, or - for standard output (got '" + (dir_ / "s.txt") + "')"},
        {{project_, "--steps", "5", "--summary", dir_ / "no/s.csv"},
         "cannot write summary '" + (dir_ / "no/s.csv") + "': No such file or directory"},
        {{project_, "--steps", "5", "--summary", folder + ".jsonl", "--vary", "M2=1:2:2"},
         "cannot write summary '" + folder + ".jsonl': Is a directory"},
        {{project_, "--steps", "5", "--summary", "-", "--csv", "-"},
         "--csv and --summary cannot both go to standard output"},
        {{project_, "--steps", "5", "--exact=yes"}, "--exact takes no value"},
        {{project_, "--steps", "5", "--shard", "1/2", "--csv", "-"},
         "--csv - needs --summary FILE: a sweep's summary goes to standard output"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        const Outcome o = RunTool(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "zorvant-batch: " + c.message + "\n");
        EXPECT_EQ(o.out, "");
        // Nothing written, nothing left behind.
        EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"Sun-Earth.txt", "folder", "folder.jsonl", "same.txt"}));
        EXPECT_EQ(ReadAll(project_), projectBytes);
    }
}

// The tool reads projects with the window program's reader: LF line ends
// read as CR LF ones, and a file that holds no project is refused.
TEST_F(Command, ReadsLinuxLineEndsAndRefusesFilesThatAreNoProjects) {
    std::string lf = ReadAll(project_);
    // Remove only shifts the kept characters forward; erase then cuts the rest off.
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    const std::string lfPath = dir_ / "lf.txt";
    WriteAll(lfPath, lf);
    const Outcome crlfRun = RunTool({project_, "--steps", "100"});
    const Outcome lfRun = RunTool({lfPath, "--steps", "100"});
    ASSERT_EQ(lfRun.status, 0) << lfRun.err;
    // The same run: everything after the line naming the file is alike.
    auto afterName = [](const std::string& out) { return out.substr(out.find('\n')); };
    // The speed is wall-clock dependent and differs between two equal runs, so it is cut out up to
    // the line end. The phrase has to be present, because erasing from a position past the end
    // throws.
    auto withoutSpeed = [](std::string out) {
        const std::size_t at = out.find("steps per second");
        return out.erase(at, out.find('\n', at) - at);
    };
    EXPECT_EQ(withoutSpeed(afterName(lfRun.out)), withoutSpeed(afterName(crlfRun.out)));

    // The length of 16 is given because the bytes contain zeros. Without it the string would end
    // at the first zero, after 8 bytes.
    const struct {
        const char* name;
        std::string bytes;
    } notProjects[] = {
        {"empty.txt", ""},
        {"picture.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"letter.txt", "Dear Ann,\nthe orbit is round.\n"},
    };
    for (const auto& n : notProjects) {
        const std::string path = dir_ / n.name;
        WriteAll(path, n.bytes);
        const Outcome o = RunTool({path, "--steps", "10"});
        EXPECT_EQ(o.status, 2) << n.name;
        EXPECT_EQ(o.err, "zorvant-batch: cannot read project '" + path + "': not a project file\n");
        EXPECT_EQ(o.out, "");
    }
}

// Leaving the old file whole requires that new rows do not go into it before the run has
// succeeded. The listing at the end shows that the partial output was removed too.
TEST_F(Command, AFailedRunLeavesAnOlderCsvAlone) {
    const std::string csvPath = dir_ / "out.csv";
    WriteAll(csvPath, "older\n");
    // A write that fails part-way: the file-size limit refuses the bytes.
    const Outcome o = RunTool({project_, "--steps", "200000", "--every", "1", "--csv", csvPath}, Limits{4096});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "cannot write CSV '" + csvPath + "': File too large; no CSV was written\n")) << o.err;
    EXPECT_EQ(ReadAll(csvPath), "older\n");
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"Sun-Earth.txt", "out.csv"}));
}

TEST_F(Command, AWriteFailureIsNotReportedAsSuccess) {
    // /dev/full takes nothing; it is not a regular file, so it is written
    // directly (and never replaced).
    const Outcome o = RunTool({project_, "--steps", "100", "--every", "1", "--csv", "/dev/full"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "cannot write CSV '/dev/full': No space left on device")) << o.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

    // The final state and summary on a full standard output.
    const std::string errPath = dir_ / "stderr.txt";
    // Spawn is used directly because RunTool always sends standard output to an ordinary scratch
    // file.
    EXPECT_EQ(Wait(Spawn({project_, "--steps", "10"}, "/dev/full", errPath)), 1);
    EXPECT_EQ(ReadAll(errPath), "zorvant-batch: cannot write standard output: No space left on device\n");
}

TEST_F(Command, BodiesThatMeetEndTheRunWithStatusThree) {
    // Massless bodies moving towards each other meet after one step exactly.
    ProjectValues p;
    // After one step of 1 s the bodies at 0 and 2 are both at exactly 1. Small whole numbers
    // survive the file and the arithmetic without rounding, which an exact meeting needs. The
    // densities are 1 because 0 would add a warning to the standard error compared below.
    p.dt = 1;
    p.Body[1] = {0, 0, 0, 1, 0, 0, 0, 1};
    p.Body[2] = {2, 0, 0, -1, 0, 0, 0, 1};
    const std::string path = WriteProject(dir_, "meet.txt", p);
    const std::string csvPath = dir_ / "out.csv";
    const Outcome o = RunTool({path, "--steps", "10", "--every", "1", "--csv", csvPath});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err,
              "zorvant-batch: the two bodies reached the same position after step 1 of 10; the run ended there; "
              "the CSV holds the rows up to step 1\n");
    // The early end still leaves a complete CSV with the start and the step of the meeting.
    const Csv csv = ParseCsv(ReadAll(csvPath));
    ASSERT_EQ(csv.rows.size(), 2u);
    EXPECT_EQ(csv.rows[1][0], 1.0);
    EXPECT_EQ(csv.rows[1][2], 1.0);  // x1
    EXPECT_EQ(csv.rows[1][8], 1.0);  // x2
    EXPECT_TRUE(Contains(o.out, "steps         1 of 10\n")) << o.out;
}

// The number after `key` in text, 0 when absent.
double NumberAfter(const std::string& text, const std::string& key) {
    // The key must include all blanks up to the number, because from_chars does not skip them. A
    // missing key or an unreadable number gives 0, so callers check for a positive value or
    // compare with a known one.
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return 0;
    const char* p = text.data() + at + key.size();
    double v = 0;
    std::from_chars(p, text.data() + text.size(), v);
    return v;
}

TEST(ShippedExample, SunEarthKeepsItsEnergyAndPeriodOverAHundredOrbits) {
    // The shipped Sun-Earth start (a circular orbit of one astronomical unit)
    // at dt 3600 s, 8766 steps a turn, w dt = 2 pi dt / T = 7.2e-4: the
    // shipped time step is far finer, too many steps for a test. Semi-implicit
    // Euler keeps the energy within about (w dt)^2 of the start and makes the
    // period about 0.7 (w dt)^2 longer than Kepler's (see the in-process
    // test); the bounds are 2 (w dt)^2 and (w dt)^2.
    const std::string project = std::string(ZV_PROJECTS_DIR) + "/Sun-Earth.txt";
    ASSERT_TRUE(std::filesystem::exists(project)) << project;
    ScratchDir dir;
    const std::string csvPath = dir / "sun-earth.csv";
    // 100 turns of 8766 steps each.
    const long long steps = 876600;
    const Outcome o = RunTool({project, "--dt", "3600", "--steps", std::to_string(steps), "--csv", csvPath});
    ASSERT_EQ(o.status, 0) << o.err;
    const double kepler = NumberAfter(o.out, ", Kepler ");
    ASSERT_NEAR(kepler / 3.1558e7, 1.0, 1e-3) << o.out;  // a year: the orbit is the one described
    // Uses the period the summary printed, so the bounds follow the orbit that was really run.
    // About 7.2e-4 squared is 5.1e-7, which limits the energy error to roughly 1.0e-6.
    const double wdt = 2 * M_PI / kepler * 3600;

    const double largest = NumberAfter(o.out, "energy error      largest relative ");
    EXPECT_GT(largest, 0) << o.out;
    EXPECT_LT(largest, 2 * wdt * wdt) << o.out;
    // The rows are among the states the summary looked at.
    const Csv csv = ParseCsv(ReadAll(csvPath));
    ASSERT_TRUE(csv.problems.empty()) << csv.problems.front();
    // The rows are only a sample, by default every 877 steps here, or about ten a turn. Their
    // largest error may therefore be below the summary's, but not by more than half.
    double rowsLargest = 0;
    for (const auto& row : csv.rows) rowsLargest = std::max(rowsLargest, std::fabs(row[15]));
    EXPECT_GT(rowsLargest, 0.5 * largest);
    // Rounding to four digits can lower the printed value by up to 5 in 10000, hence the small
    // allowance.
    EXPECT_LE(rowsLargest, largest * (1 + 1e-3));  // the summary shows four digits

    const long long turns = static_cast<long long>(NumberAfter(o.out, "(mean of "));
    // Only complete turns count, so the quotient is cut to a whole number. The period is stretched
    // by (w dt)^2, the upper bound of the integrator's lengthening.
    EXPECT_EQ(turns, static_cast<long long>(double(steps) * 3600 / (kepler * (1 + wdt * wdt)))) << o.out;
    // A positive difference means the measured period is longer than Kepler's, as the method
    // predicts; the next check bounds it from above.
    const double difference = NumberAfter(o.out, "relative difference ");
    EXPECT_GT(difference, 0) << o.out;
    EXPECT_LT(difference, wdt * wdt) << o.out;
}

// Starts a long run writing a CSV, waits until it is under way, sends sig.
Outcome StopWith(int sig, const ScratchDir& dir, const std::string& project, const std::string& csvPath) {
    // These files lie in the caller's folder and are removed before returning, so the caller's
    // listing shows only the project and the CSV.
    const std::string outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
    // The step count is far beyond what can finish during the test, so the signal always ends the
    // run.
    const pid_t pid = Spawn({project, "--steps", "9000000000", "--csv", csvPath}, outPath, errPath);
    // The temporary file appears when the run begins.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool started = false;
    while (!started && std::chrono::steady_clock::now() < until) {
        // The prefix is fixed, so csvPath has to be named out.csv in this folder, or the wait runs
        // to its 20 s limit.
        for (const auto& name : dir.Entries())
            started = started || (name.rfind(".out.csv.", 0) == 0 && IsOwnTemporaryName(name));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A failed start is recorded without leaving the function, since the child still has to be
    // signalled and collected.
    EXPECT_TRUE(started);
    // Gives the run time to get past step 0, which callers rely on when they expect some steps
    // done and at least two rows.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, sig);
    Outcome o;
    o.status = Wait(pid);
    o.out = ReadAll(outPath);
    o.err = ReadAll(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return o;
}

// The statuses are 128 plus the signal number, such as 128 + 2 = 130 for SIGINT. Wait reports the
// same number for a child the signal killed outright, so the status alone does not show an orderly
// stop. The message and the complete CSV do.
TEST_F(Command, StopSignalsKeepTheRowsSoFar) {
    struct Case {
        int sig;
        const char* name;
        int status;
    };
    // A closed terminal and a reader gone from a pipe stop it as Ctrl-C does.
    for (const Case& c : {Case{SIGINT, "SIGINT", 130}, Case{SIGTERM, "SIGTERM", 143}, Case{SIGHUP, "SIGHUP", 129},
                          Case{SIGPIPE, "SIGPIPE", 141}}) {
        SCOPED_TRACE(c.name);
        const std::string csvPath = dir_ / "out.csv";
        const Outcome o = StopWith(c.sig, dir_, project_, csvPath);
        EXPECT_EQ(o.status, c.status) << o.err;
        // "steps         N of 9000000000": N steps were done.
        const std::string key = "steps         ";
        const std::size_t at = o.out.find(key);
        ASSERT_NE(at, std::string::npos) << o.out;
        // The conversion stops at the blank before "of". This count ties together the message, the
        // last row and the reference state.
        const long long done = std::stoll(o.out.substr(at + key.size()));
        EXPECT_GT(done, 0);
        EXPECT_LT(done, 9000000000LL);
        EXPECT_EQ(o.err, "zorvant-batch: stopped by " + std::string(c.name) + " after " + std::to_string(done) +
                             " of 9000000000 steps; the CSV holds the rows up to step " + std::to_string(done) + "\n");
        const Csv csv = ParseCsv(ReadAll(csvPath));
        EXPECT_TRUE(csv.problems.empty()) << csv.problems.front();
        EXPECT_EQ(csv.header, kColumns);
        ASSERT_GE(csv.rows.size(), 2u);
        EXPECT_EQ(csv.rows.back()[0], double(done));
        // Repeats exactly as many steps in this process, so the last row must be the true state at
        // the stop and not an earlier sample.
        EXPECT_EQ(csv.rows.back()[2], double(Reference(project_, done).X1));
        EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"Sun-Earth.txt", "out.csv"}));
        // Without this, the next signal's checks could read the file left from this one.
        std::filesystem::remove(csvPath);
    }
}

// The other tests send standard error to a file. Here the child gets a pseudo-terminal, and what
// it writes there is read from the master side.
TEST_F(Command, ProgressLineOnlyOnATerminal) {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Standard output goes to /dev/null so that only standard error reaches the terminal and
        // the summary cannot mix with the progress line.
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);  // standard error stays on the terminal
        ::execl(ZV_BATCH_BINARY, ZV_BATCH_BINARY, project_.c_str(), "--steps", "9000000000", nullptr);
        ::_exit(127);
    }
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Stops after three refreshes, or at the first line end, which means something other than the
    // progress line was printed. An early error message thus ends the loop and fails the checks
    // below.
    while (std::chrono::steady_clock::now() < until && CountLines(seen) == 0 &&
           std::count(seen.begin(), seen.end(), '\r') < 3) {
        char buf[512];
        const ssize_t n = ::read(master, buf, sizeof buf);
        // On Linux, reading the master side fails once the child has ended and its side is closed,
        // so this also ends the loop if the binary exits early.
        if (n <= 0) break;
        seen.append(buf, std::size_t(n));
    }
    ::kill(pid, SIGINT);
    // Nothing is read after the signal, so the text checked below holds only what was printed
    // while the run was going.
    EXPECT_EQ(Wait(pid), 130);
    ::close(master);
    // Refreshed in place: at least three "\r...steps/s" lines, no line end.
    EXPECT_GE(std::count(seen.begin(), seen.end(), '\r'), 3) << seen;
    EXPECT_EQ(CountLines(seen), 0) << seen;
    EXPECT_TRUE(Contains(seen, "/9000000000 steps (")) << seen;
    EXPECT_TRUE(Contains(seen, "%), ")) << seen;
    EXPECT_TRUE(Contains(seen, " steps/s")) << seen;
}

}  // namespace
