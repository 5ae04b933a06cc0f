// Sweeps with the real binary: runs spread over threads end as the same runs
// made alone, to the bit; summaries as CSV and JSON lines; one trajectory a
// run; shards under GNU parallel give the whole grid's rows; a stop keeps
// the rows begun; a summary that cannot be written leaves no file; the
// progress line on a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include <poll.h>
#include <pty.h>

#include "batch/batch_run.h"
#include "batch/summary.h"
#include "batch_test_util.h"

namespace {

using namespace batchtest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char* kState[13] = {"time", "x1", "y1", "z1", "vx1", "vy1", "vz1", "x2", "y2", "z2", "vx2", "vy2", "vz2"};

class Sweep : public ::testing::Test {
protected:
    void SetUp() override {
        // An eccentric orbit at a coarse step, so small changes of the start show.
        project_ = WriteProject(dir_, "orbit.txt", Orbit(kSunMass, kEarthMass, kAU, 0.4L, 7200));
    }
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> a = {project_, "--steps", "20000"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    ScratchDir dir_;
    std::string project_;
};

TEST_F(Sweep, EveryRunEndsAsTheSameRunMadeAlone) {
    const std::string summary = dir_ / "s.jsonl";
    const Outcome o = RunTool(Args({"--vary", "VY2=log:20000:30000:3", "--vary", "M1=1.9e30:2.1e30:3", "--vary",
                                    "dt=3600:7200:2", "--jobs", "5", "--exact", "--summary", summary}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::vector<Row> rows = JsonRows(ReadAll(summary));
    ASSERT_EQ(rows.size(), 18u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("run " + r.at("index"));
        EXPECT_EQ(r.at("index"), std::to_string(i));
        EXPECT_EQ(r.at("end"), "complete");
        EXPECT_EQ(r.at("steps"), "20000");
        // The same start values given one by one, in one run on its own.
        const Outcome alone = RunTool(
            Args({"--exact", "--set", "VY2=" + r.at("VY2"), "--set", "M1=" + r.at("M1"), "--set", "dt=" + r.at("dt")}));
        ASSERT_EQ(alone.status, 0) << alone.err;
        const Row hex = ExactBlock(alone.out);
        for (const char* name : kState) EXPECT_EQ(r.at(std::string(name) + "_hex"), hex.at(name)) << name;
        EXPECT_EQ(hex.at("m1"), HexLongDouble(std::strtold(r.at("M1").c_str(), nullptr)));
    }
    // The last axis changes fastest, and the ends of each axis are as typed.
    EXPECT_EQ(rows[0].at("VY2"), "20000");
    EXPECT_EQ(rows[17].at("VY2"), "30000");
    EXPECT_EQ(rows[0].at("dt"), "3600");
    EXPECT_EQ(rows[1].at("dt"), "7200");
    EXPECT_EQ(rows[0].at("M1"), "1.9e+30");
    EXPECT_EQ(rows[4].at("M1"), "2.1e+30");
    for (const char* line : {"runs          18 of 18, 5 threads\n", "ended         18 complete\n",
                             "steps done    360000\n", "summary       "})
        EXPECT_TRUE(Contains(o.out, line)) << line << "\n" << o.out;
}

TEST_F(Sweep, ExactStateIsTheLibrarysAndGivenValuesAreTakenInFull) {
    // 25 digits, and a value as %La writes it: both read to the last bit.
    const std::string vy2 = "26712.34567890123456789012", x1 = "-0xb.6e0a5c4b2a3f1e7p+12";
    const Outcome o = RunTool(Args({"--exact", "--set", "VY2=" + vy2, "--set", "X1=" + x1, "--summary", "-"}));
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<StartOverride> given = {{StartField::VY2, std::strtold(vy2.c_str(), nullptr)},
                                              {StartField::X1, std::strtold(x1.c_str(), nullptr)}};
    RunSettings settings;
    settings.Steps = 20000;
    const RunReport r =
        Integrate(StartFromProject(AsSaved(Orbit(kSunMass, kEarthMass, kAU, 0.4L, 7200)), std::nullopt, given),
                  settings, nullptr);
    const Row hex = ExactBlock(o.err);  // the summary took standard output
    const long double want[13] = {r.Final.ElapsedTime, r.Final.X1,  r.Final.Y1, r.Final.Z1, r.Final.VX1,
                                  r.Final.VY1,         r.Final.VZ1, r.Final.X2, r.Final.Y2, r.Final.Z2,
                                  r.Final.VX2,         r.Final.VY2, r.Final.VZ2};
    const std::vector<Row> rows = CsvRows(o.out);
    ASSERT_EQ(rows.size(), 1u);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(hex.at(kState[i]), HexLongDouble(want[i])) << kState[i];
        EXPECT_EQ(rows[0].at(std::string(kState[i]) + "_hex"), HexLongDouble(want[i])) << kState[i];
        EXPECT_EQ(rows[0].at(std::string(kState[i]) + "_exact"), TwentyOneDigits(want[i])) << kState[i];
    }
    EXPECT_EQ(rows[0].at("index"), "0");
}

TEST_F(Sweep, SummaryAsCsvOrJsonLinesAndATrajectoryPerRun) {
    const std::vector<std::string> sweep = {"--vary", "VY2=25000:29000:4", "--every", "5000"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = sweep;
        a.insert(a.end(), more.begin(), more.end());
        return Args(a);
    };
    const Outcome csv = RunTool(with({"--summary", dir_ / "s.csv", "--csv", dir_ / "run-{i}.csv"}));
    ASSERT_EQ(csv.status, 0) << csv.err;
    const Outcome json = RunTool(with({"--summary", dir_ / "s.jsonl"}));
    ASSERT_EQ(json.status, 0) << json.err;
    // Without --summary the rows go to standard output, the report to standard error.
    const Outcome out = RunTool(with({}));
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(Contains(out.err, "summary       standard output\n")) << out.err;
    EXPECT_EQ(out.out, ReadAll(dir_ / "s.csv"));

    const std::vector<Row> a = CsvRows(ReadAll(dir_ / "s.csv")), b = JsonRows(ReadAll(dir_ / "s.jsonl"));
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].size(), b[i].size());
        for (const auto& [key, value] : a[i]) EXPECT_EQ(b[i].at(key), value.empty() ? "null" : value) << key;
        // Each run's trajectory ends in the summary's final state.
        const Csv t = ParseCsv(ReadAll(dir_ / ("run-" + std::to_string(i) + ".csv")));
        ASSERT_TRUE(t.problems.empty()) << t.problems.front();
        ASSERT_EQ(t.rows.size(), 5u);
        EXPECT_EQ(t.rows.back()[0], 20000.0);
        EXPECT_EQ(ShortestDouble(t.rows.back()[8]), a[i].at("x2"));
        EXPECT_EQ(ShortestDouble(t.rows.back()[12]), a[i].at("vy2"));
    }
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"orbit.txt", "run-0.csv", "run-1.csv", "run-2.csv", "run-3.csv",
                                                        "s.csv", "s.jsonl"}));
}

TEST_F(Sweep, ShardsUnderGnuParallelGiveTheWholeGridsRows) {
    ASSERT_EQ(std::system("parallel --version >/dev/null 2>&1"), 0)
        << "GNU parallel is missing (tools/install-deps.sh installs it)";
    // 10 runs in 4 parts of 2 or 3.
    const std::vector<std::string> grid = {"--vary", "VY2=24000:30000:5", "--vary", "M2=log:1e22:1e26:2", "--exact"};
    std::vector<std::string> whole = Args(grid);
    whole.insert(whole.end(), {"--summary", dir_ / "whole.jsonl"});
    ASSERT_EQ(RunTool(whole).status, 0);

    std::string command = "cd '" + dir_.path().string() +
                          "' && timeout -k 5 90 parallel --will-cite --halt now,fail=1 '" +
                          std::string(ZV_BATCH_BINARY) + "' orbit.txt --steps 20000";
    for (const std::string& g : grid) command += " " + g;
    command += " --jobs 2 --shard {}/4 --summary part-{}.jsonl ::: 1 2 3 4 >parallel.out 2>parallel.err";
    const int status = std::system(command.c_str());
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 124) << "waited 90 s for GNU parallel; it was killed";
    ASSERT_EQ(status, 0) << ReadAll(dir_ / "parallel.err");
    std::string joined;
    for (int k = 1; k <= 4; ++k) {
        const std::string part = ReadAll(dir_ / ("part-" + std::to_string(k) + ".jsonl"));
        EXPECT_GE(CountLines(part), 2) << k;
        EXPECT_LE(CountLines(part), 3) << k;
        joined += part;
    }
    // Same rows, same indices, same bits.
    EXPECT_EQ(joined, ReadAll(dir_ / "whole.jsonl"));
    EXPECT_EQ(CountLines(joined), 10);
    const std::string report = ReadAll(dir_ / "parallel.out");
    EXPECT_TRUE(Contains(report, "(shard 3/4: runs 5 to 6 of 10)")) << report;
}

TEST_F(Sweep, PointsWhoseBodiesMeetAreRowsOfTheirOwn) {
    // Body 2 starts at body 1's place in the middle one of three runs.
    const BatchStart b = StartFromProject(AsSaved(Orbit(kSunMass, kEarthMass, kAU, 0.4L, 7200)), std::nullopt);
    const std::string x1 = ExactShortest(b.Locals.X1);
    const Outcome o = RunTool(
        Args({"--set", "Y2=" + ExactShortest(b.Locals.Y1), "--set", "Z2=" + ExactShortest(b.Locals.Z1), "--vary",
              "X2=" + x1 + ":" + x1 + ":1", "--vary", "VY2=1000:3000:3", "--summary", dir_ / "s.csv"}));
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err,
              "zorvant-batch: 3 runs did not complete: the bodies met or their distance became infinite (see the "
              "summary's end column)\n");
    const std::vector<Row> rows = CsvRows(ReadAll(dir_ / "s.csv"));
    ASSERT_EQ(rows.size(), 3u);
    for (const Row& r : rows) {
        EXPECT_EQ(r.at("end"), "cannot_start");
        EXPECT_EQ(r.at("steps"), "0");
        EXPECT_EQ(r.at("period"), "");
    }
    // Without a varied position the same start is refused at once.
    const Outcome refused = RunTool(Args({"--set", "X2=" + x1, "--set", "Y2=" + ExactShortest(b.Locals.Y1), "--set",
                                          "Z2=" + ExactShortest(b.Locals.Z1), "--vary", "VY2=1:2:2"}));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "zorvant-batch: the two bodies are at the same position; the run cannot start\n");
}

TEST_F(Sweep, ASummaryThatCannotBeWrittenLeavesNoFile) {
    const std::string summary = dir_ / "s.csv";
    WriteAll(summary, "older\n");
    // 400 rows of some 400 bytes each against a limit of 16 kB.
    const Outcome o = RunTool(Args({"--steps", "10", "--vary", "VY2=1:400:400", "--summary", summary}), Limits{16384});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "cannot write summary '" + summary + "': File too large; no summary was written\n"))
        << o.err;
    EXPECT_EQ(ReadAll(summary), "older\n");
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"orbit.txt", "s.csv"}));
}

// A summary that fills the disk part-way (a file-size limit here) stops the
// runs; the report says that, and no stop request that never came.
TEST_F(Sweep, ASummaryThatFailsPartWayStopsTheRunsAndSaysWhy) {
    const std::string summary = dir_ / "s.csv";
    WriteAll(summary, "older\n");
    const Outcome o = RunTool(
        Args({"--steps", "200000", "--vary", "VY2=1:1000:1000", "--jobs", "2", "--summary", summary}), Limits{16384});
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(Contains(o.err, "stop request")) << o.err;
    EXPECT_FALSE(Contains(o.err, "the summary holds a row")) << o.err;
    const std::string last =
        "zorvant-batch: cannot write summary '" + summary + "': File too large; no summary was written\n";
    ASSERT_GE(o.err.size(), last.size());
    EXPECT_EQ(o.err.substr(o.err.size() - last.size()), last) << o.err;
    // When runs were left, the line before says they stopped, and why.
    if (o.err.size() > last.size()) {
        const std::string why = "zorvant-batch: the runs stopped after beginning ";
        EXPECT_EQ(o.err.rfind(why, 0), 0u) << o.err;
        EXPECT_TRUE(Contains(o.err, " of 1000 runs (")) << o.err;
        EXPECT_TRUE(Contains(o.err, " complete) because the summary could not be written\n")) << o.err;
    }
    EXPECT_EQ(ReadAll(summary), "older\n");
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"orbit.txt", "s.csv"}));
}

TEST_F(Sweep, AStopKeepsARowForEachRunBegun) {
    const std::string summary = dir_ / "s.jsonl";
    const std::string outPath = dir_ / "stdout.txt", errPath = dir_ / "stderr.txt";
    const pid_t pid = Spawn(Args({"--steps", "3000000000", "--vary", "VY2=20000:30000:50", "--jobs", "3", "--summary",
                                  summary, "--csv", dir_ / "t-{i}.csv", "--every", "100000000"}),
                            outPath, errPath);
    // The runs' trajectories appear under temporary names once they begin.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int begun = 0;
    while (begun < 3 && std::chrono::steady_clock::now() < until) {
        begun = 0;
        for (const auto& name : dir_.Entries()) begun += name.rfind(".t-", 0) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(begun, 3) << "three runs never began";
    ::kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 130);
    EXPECT_EQ(ReadAll(errPath),
              "zorvant-batch: stopped by SIGINT after beginning 3 of 50 runs (0 complete); the summary holds a row "
              "for each run begun\n");
    const std::vector<Row> rows = JsonRows(ReadAll(summary));
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at("index"), std::to_string(i));
        EXPECT_EQ(rows[i].at("end"), "stopped");
        // The trajectory holds the rows up to the step the run reached.
        const Csv t = ParseCsv(ReadAll(dir_ / ("t-" + std::to_string(i) + ".csv")));
        ASSERT_FALSE(t.rows.empty());
        EXPECT_EQ(t.rows.back()[0], std::stod(rows[i].at("steps")));
    }
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"orbit.txt", "s.jsonl", "stderr.txt", "stdout.txt", "t-0.csv",
                                                        "t-1.csv", "t-2.csv"}));
}

// Runs the binary with standard error on a pseudo-terminal until it ends,
// `stopAfter` in-place updates were seen or `seconds` passed (then it is
// stopped with SIGINT); returns what the terminal showed.
std::string OnATerminal(const std::vector<std::string>& args, int stopAfter, double seconds, int* status) {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);  // standard error stays on the terminal
        std::vector<std::string> copy = args;
        std::vector<char*> argv = {const_cast<char*>(ZV_BATCH_BINARY)};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(ZV_BATCH_BINARY, argv.data());
        ::_exit(127);
    }
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until && std::count(seen.begin(), seen.end(), '\r') < stopAfter) {
        struct pollfd p {
            master, POLLIN, 0
        };
        if (::poll(&p, 1, 50) == 0) continue;
        char buf[512];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // the program ended and closed the terminal
        seen.append(buf, std::size_t(n));
    }
    ::kill(pid, SIGINT);
    *status = Wait(pid);
    ::close(master);
    return seen;
}

TEST_F(Sweep, ProgressOnATerminalOnlyForLongWorkAndNotWhenQuiet) {
    int status = 0;
    const std::string seen = OnATerminal(
        Args({"--steps", "1000000000", "--vary", "VY2=20000:30000:40", "--jobs", "2", "--summary", dir_ / "s.csv"}), 3,
        30, &status);
    EXPECT_EQ(status, 130);
    EXPECT_GE(std::count(seen.begin(), seen.end(), '\r'), 3) << seen;
    EXPECT_EQ(CountLines(seen), 0) << seen;  // updated in place, no line ends
    for (const char* part : {"\rruns 0/40, ", "/4.000e10 steps (", "%), ", " steps/s, ", " left"})
        EXPECT_TRUE(Contains(seen, part)) << part << "\n" << seen;

    // Work of well under 2 s shows nothing (the report goes to standard
    // output here); --quiet shows nothing in 3 s of a long run.
    const std::string shortWork =
        OnATerminal(Args({"--steps", "100000", "--vary", "VY2=1:2:3", "--summary", dir_ / "s.csv"}), 1, 30, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shortWork, "");
    const std::string quiet = OnATerminal(Args({"--steps", "1000000000", "--quiet"}), 1, 3, &status);
    EXPECT_EQ(status, 130);
    EXPECT_EQ(quiet, "");
}

}  // namespace
