// Run archives with the real binary: random runs with random burns written
// with --archive and brought back at random steps with --from-archive equal
// a direct run to that step, to the bit, and so does every step of an
// archive with the window program's changes; --at-time finds the first step
// whose clock reaches it; the keyframes kept are the window program's or
// those --keyframe-every asks for; a run stopped by a signal leaves the
// archive of its steps; damaged archives and steps an archive does not hold
// are refused with the reason.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "batch/batch_run.h"
#include "batch_test_util.h"
#include "project/output_file.h"
#include "project/run_archive.h"
#include "simulation/exact_orbit.h"

namespace {

using namespace batchtest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads from a report the step at which burn n was made. Gives -2 if the report has no line for
// that burn, and -1 if the text after "): " does not begin with "step ", so a caller takes only
// results from 0 up as steps. A line "  burn 2 (...): step 120" gives 120.
long long BurnStep(const std::string& report, int n) {
    const std::string head = "  burn " + std::to_string(n) + " (";
    const std::size_t at = report.find(head);
    if (at == std::string::npos) return -2;
    const std::size_t colon = report.find("): ", at);
    // The 3 skips "): " itself, at the front and again in the length, so rest runs up to the end
    // of the line and does not take in the next one.
    const std::string rest = report.substr(colon + 3, report.find('\n', colon) - colon - 3);
    return rest.rfind("step ", 0) == 0 ? std::stoll(rest.substr(5)) : -1;
}

// The exact block of a direct run to `step` and of the archive's state there.
struct Pair {
    Outcome direct, restored;
};
// Only the direct run is given the burns. The archive has to supply them from its own events, so a
// burn lost there shows up as a difference between the two blocks.
Pair BothWays(const std::string& project, const std::vector<std::string>& burns, const std::string& archive,
              long long step) {
    std::vector<std::string> args = {project, "--steps", std::to_string(step), "--exact"};
    args.insert(args.end(), burns.begin(), burns.end());
    return {RunTool(args), RunTool({"--from-archive", archive, "--at-step", std::to_string(step), "--exact"})};
}

TEST(Archive, RandomRunsWithBurnsComeBackAtRandomStepsAsADirectRunToTheBit) {
    // A fixed seed gives the same orbits, burns and steps on each run with the same standard
    // library, so a failure can be repeated from its trace.
    std::mt19937_64 random(20270425);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    auto integer = [&](long long a, long long b) { return std::uniform_int_distribution<long long>(a, b)(random); };
    const char* moments[] = {"now", "periapsis", "apoapsis", "ascending", "descending", "time"};
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ScratchDir dir;
        const long double dt = uniform(9000, 40000);
        const std::string project =
            WriteProject(dir, "orbit.txt", Orbit(kSunMass, kEarthMass, kAU, uniform(0.05, 0.6), dt, uniform(0.1, 0.8)));
        const long long steps = integer(2500, 6000);
        std::vector<std::string> burns;
        for (long long b = integer(1, 4); b > 0; --b) {
            std::string at = moments[integer(0, 5)];
            // Some moment between the start and the end of the run, in seconds of its clock: with
            // dt 10000 and 3000 steps, from 0 up to 30000000.
            if (at == "time") at = std::to_string(double(dt) * uniform(0, double(steps)));
            // Each burn adds two arguments, the option and its value, which is why the count of
            // burns further down is half the size of this vector.
            burns.insert(burns.end(), {"--burn", "at=" + at + ",prograde=" + std::to_string(uniform(-900, 900)) +
                                                     ",normal=" + std::to_string(uniform(-300, 300)) +
                                                     ",radial=" + std::to_string(uniform(-300, 300))});
        }
        const std::string archive = dir / "run.zva";
        std::vector<std::string> args = {project, "--steps", std::to_string(steps), "--archive", archive};
        // Odd runs ask for a spacing of their own and even runs leave the option out, so both ways
        // of placing keyframes are replayed.
        const long long every = run % 2 ? integer(40, 900) : 0;  // 0: as the window program keeps them
        if (every) args.insert(args.end(), {"--keyframe-every", std::to_string(every)});
        args.insert(args.end(), burns.begin(), burns.end());
        const Outcome o = RunTool(args);
        ASSERT_EQ(o.status, 0) << o.err;

        // Random steps, the steps of the burns and next to them, and next to
        // the kept states, where a replay starts or could be off by one.
        std::set<long long> at = {0, steps};
        for (int i = 0; i < 5; ++i) at.insert(integer(0, steps));
        // A burn the report gives no step for is passed over. The clamp keeps the neighbours
        // inside the run: a burn at step 0 asks for -1, 0 and 1, which become 0, 0 and 1, and the
        // set drops the duplicate.
        for (int b = 1; b <= int(burns.size() / 2); ++b)
            if (const long long s = BurnStep(o.out, b); s >= 0)
                for (long long k : {s - 1, s, s + 1}) at.insert(std::clamp(k, 0LL, steps));
        const long long spacing = every ? every : 4096;
        // A spacing may be longer than the run, so steps past its end are left out. With the
        // default 4096 and a run of 3000 steps none of these four is added.
        for (long long k : {spacing - 1, spacing, spacing + 1, 2 * spacing})
            if (k <= steps) at.insert(k);
        for (long long step : at) {
            SCOPED_TRACE("step " + std::to_string(step));
            const Pair p = BothWays(project, burns, archive, step);
            // Both statuses are settled before the blocks are compared, since two failed runs
            // could otherwise agree by both having nothing to show.
            ASSERT_EQ(p.direct.status, 0) << p.direct.err;
            ASSERT_EQ(p.restored.status, 0) << p.restored.err;
            EXPECT_EQ(p.restored.err, "");
            EXPECT_EQ(ExactBlock(p.restored.out), ExactBlock(p.direct.out));
            EXPECT_TRUE(Contains(p.restored.out,
                                 "step          " + std::to_string(step) + " of 0 to " + std::to_string(steps) + "\n"))
                << p.restored.out;
        }
    }
}

// An archive of the window program's kind of run, with every kind of change
// it logs (an impulse, TIME=0, a Reset, an edit of the masses and bodies),
// recorded here step by step: each step comes back from it as the run had
// it, the changes at that step made.
TEST(Archive, TheWindowProgramsEventsComeBackToo) {
    ScratchDir dir;
    const BatchStart start =
        StartFromProject(AsSaved(Orbit(kSunMass, kEarthMass, kAU, 0.2L, 3600, 0.3L)), std::nullopt);
    const TimelineState first{start.Locals, start.M1, start.M2, start.RO1, start.RO2};
    // A change works on the whole TimelineState and not just on its locals, because an edit also
    // alters the masses and densities kept beside them.
    struct Change {
        long long step;
        TimelineEventKind kind;
        std::function<void(TimelineState&)> make;
    };
    // Ordered by step, with two changes at step 1000, so that an archive must bring back more than
    // one event at a single step. The Reset puts back the bodies only, by way of BodiesOf, and
    // reads start by reference, so start has to outlive this list.
    const std::vector<Change> changes = {
        {1000, TimelineEventKind::Impulse, [](TimelineState& t) { t.Locals.VY2 += 2500; }},
        {1000, TimelineEventKind::Impulse, [](TimelineState& t) { t.Locals.VZ1 -= 0.01L; }},
        {2200, TimelineEventKind::Clock, [](TimelineState& t) { t.Locals.ElapsedTime = 0; }},
        {3001, TimelineEventKind::Reset, [&](TimelineState& t) { PutBodies(t.Locals, BodiesOf(start.Locals)); }},
        {4500, TimelineEventKind::Edit, [](TimelineState& t) { t.M2 *= 2, t.RO2 = 3000, t.Locals.X2 *= 1.01L; }},
    };
    const long long steps = 6000;
    // The run, and each of its states (after the changes at its step).
    RunTimeline timeline(KeyframePolicy::Every(700));
    timeline.Begin(first);
    // Indexed by step number: entry 0 is the start and the loop adds exactly one entry for each
    // step, whether or not anything changed there.
    std::vector<TimelineState> states = {first};
    TimelineState t = first;
    // Comes before the first step because the states made in this process are compared to the bit
    // with those another process computes.
    PrepareFloatingPoint();
    // The order within a step matters. The timeline first hears of the state the step produced,
    // then of each change with the state after it, and only then is the state stored. An expected
    // state therefore includes the changes of its own step, as the archive's state must.
    for (long long n = 1; n <= steps; ++n) {
        ASSERT_TRUE(SimulationStep(t.Locals));
        timeline.Reached(std::uint64_t(n), t.Locals);
        for (const Change& c : changes)
            if (c.step == n) {
                c.make(t);
                timeline.Change(std::uint64_t(n), t, c.kind);
            }
        states.push_back(t);
    }
    const std::string archive = dir / "window.zva";
    ASSERT_EQ(SaveRunArchive(archive, timeline), "");
    // Picked around the places where a replay could slip: just before and at the keyframe of step
    // 700, around the changes at 1000, 2200, 3001 and 4500, on the later multiples 2800, 3500 and
    // 4900, and at the two ends.
    for (long long step : {0LL, 699LL, 700LL, 999LL, 1000LL, 1001LL, 2200LL, 2201LL, 2800LL, 3001LL, 3500LL, 4499LL,
                           4500LL, 4900LL, 6000LL}) {
        SCOPED_TRACE("step " + std::to_string(step));
        const Outcome o = RunTool({"--from-archive", archive, "--at-step", std::to_string(step), "--exact"});
        ASSERT_EQ(o.status, 0) << o.err;
        const auto block = ExactBlock(o.out);
        const SimLocals got = ExactLocals(block);
        const TimelineState& want = states[std::size_t(step)];
        const long double pairs[][2] = {{got.X1, want.Locals.X1},
                                        {got.VY1, want.Locals.VY1},
                                        {got.VZ1, want.Locals.VZ1},
                                        {got.X2, want.Locals.X2},
                                        {got.VY2, want.Locals.VY2},
                                        {got.Z2, want.Locals.Z2},
                                        {got.ElapsedTime, want.Locals.ElapsedTime}};
        // Compares bits and not values, since == would take 0 and -0 as equal and would let a
        // difference between them through.
        for (const auto& [a, b] : pairs) EXPECT_TRUE(SameBits(a, b)) << Hex(a) << " " << Hex(b);
        // The mass lies outside the locals, so it is checked by itself. From step 4500 on it must
        // be twice the starting one, which shows that the edit came back and not just the motion.
        EXPECT_EQ(block.at("m2"), Hex(want.M2));
    }
}

TEST(Archive, AtTimeIsTheFirstStepWhoseClockReachesIt) {
    ScratchDir dir;
    struct Case {
        long double dt;
        std::string time;
        long long step;  // -1: none reaches it
    };
    // With dt 3600 the clock after n steps reads 3600 n. A time of 36000.5 is past step 10 at
    // 36000, so step 11 at 39600 is the first to reach it, and 3600001 is one second past step
    // 1000. Backwards, -17999 is not reached by step 4 at -14400 but is by step 5 at -18000, while
    // 1 already holds at step 0.
    const Case cases[] = {
        {3600, "0", 0},
        {3600, "-5", 0},
        {3600, "1", 1},
        {3600, "36000", 10},
        {3600, "36000.5", 11},
        {3600, "3.6e6", 1000},
        {3600, "3600001", -1},
        // Backwards the clock falls: reaching is at or below.
        {-3600, "-18000", 5},
        {-3600, "-17999", 5},
        {-3600, "1", 0},
        {-3600, "-3600000.5", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(double(c.dt)) + ", at " + c.time);
        const std::string project = WriteProject(dir, "p.txt", CircularSunEarth(c.dt));
        const std::string archive = dir / "run.zva";
        ASSERT_EQ(RunTool({project, "--steps", "1000", "--archive", archive}).status, 0);
        const Outcome o = RunTool({"--from-archive", archive, "--at-time", c.time, "--exact"});
        // When no step reaches the time the command must fail and name the range held, and there
        // is no state left to compare.
        if (c.step < 0) {
            EXPECT_EQ(o.status, 2);
            EXPECT_EQ(o.err, "zorvant-batch: the run archive '" + archive +
                                 "' holds steps 0 to 1000; the clock of none of them reaches " + c.time + " s\n");
            continue;
        }
        ASSERT_EQ(o.status, 0) << o.err;
        // The time is expected back as it was typed, so 3.6e6 must not turn into 3600000 in the
        // report.
        EXPECT_TRUE(Contains(o.out, "step          " + std::to_string(c.step) +
                                        " of 0 to 1000 (the first whose clock reaches " + c.time + " s)\n"))
            << o.out;
        const Outcome direct = RunTool({project, "--steps", std::to_string(c.step), "--exact"});
        EXPECT_EQ(ExactBlock(o.out), ExactBlock(direct.out));
    }
}

TEST(Archive, KeepsTheWindowProgramsKeyframesOrThoseAskedFor) {
    ScratchDir dir;
    const std::string project = WriteProject(dir, "p.txt", CircularSunEarth(3600));
    struct Case {
        std::vector<std::string> options;
        long long steps;
        std::vector<std::uint64_t> keyframes;  // empty: not checked one by one
        std::uint64_t spacing;
        bool doubled;  // the report says the spacing had to grow
    };
    // 10000 steps at 4096 keep 0, 4096 and 8192, as the next would be 12288. A run of 4095 steps
    // ends one short of its second keyframe and keeps only the start. For 40000 steps kept one by
    // one the spacing must become 2, which needs no more than 20001 states.
    const Case cases[] = {
        {{}, 10000, {0, 4096, 8192}, 4096, false},
        {{}, 4095, {0}, 4096, false},
        {{"--keyframe-every", "100"}, 1000, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 100, false},
        {{"--keyframe-every=333"}, 1000, {0, 333, 666, 999}, 333, false},
        // More than the 32768 kept states it has room for: every other one goes.
        {{"--keyframe-every", "1"}, 40000, {}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, " + (c.options.empty() ? "default" : c.options[0]));
        const std::string archive = dir / "run.zva";
        std::vector<std::string> args = {project, "--steps", std::to_string(c.steps), "--archive", archive};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = RunTool(args);
        ASSERT_EQ(o.status, 0) << o.err;
        // Loads the file through the library as well, so the keyframes in it are checked directly
        // and not just the report's account of them.
        RunTimeline t;
        const ArchiveRead read = LoadRunArchive(archive, &t);
        ASSERT_EQ(read.Fault, ArchiveFault::None) << read.Reason;
        EXPECT_EQ(t.LastStep(), std::uint64_t(c.steps));
        EXPECT_EQ(t.Spacing(), c.spacing);
        std::vector<std::uint64_t> kept;
        for (const TimelineMoment& k : t.Keyframes()) kept.push_back(k.Step);
        if (!c.keyframes.empty()) {
            EXPECT_EQ(kept, c.keyframes);
        }
        // Holds for each case, and is what checks the positions in the one whose keyframes are not
        // listed: after doubling, no odd step may remain.
        for (std::uint64_t k : kept) EXPECT_EQ(k % c.spacing, 0u);
        EXPECT_TRUE(Contains(o.out, "archive       " + archive + ": steps 0 to " + std::to_string(c.steps) + ", " +
                                        std::to_string(kept.size()) + " kept states (every " +
                                        std::to_string(c.spacing) + " steps), 0 events\n"))
            << o.out;
        // Compared with the flag and not merely expected, so the remark must also be absent where
        // the spacing stayed as asked.
        EXPECT_EQ(Contains(o.out, "the spacing doubled as the run grew"), c.doubled) << o.out;
    }
}

TEST(Archive, ARunStoppedBySignalLeavesTheArchiveOfItsSteps) {
    ScratchDir dir;
    const std::string project = WriteProject(dir, "p.txt", CircularSunEarth(3600));
    const std::string archive = dir / "run.zva";
    const std::string out = dir / "out.txt", err = dir / "err.txt";
    // Far more steps than the machine makes before the signal.
    const pid_t pid =
        Spawn({project, "--steps", "9000000000000", "--archive", archive, "--burn", "at=now,prograde=10", "--exact"},
              out, err);
    // The signal may only be sent once the program handles it. Before that SIGINT's default action
    // would end the process with no report and no archive.
    ASSERT_TRUE(CatchesSignals(pid));
    // Leaves time for some steps, as the test needs more than zero of them done.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGINT);
    // 130 is 128 plus 2, the number of SIGINT, the usual exit status of a program ended by that
    // signal.
    ASSERT_EQ(Wait(pid), 130) << ReadAll(err);
    const std::string report = ReadAll(out);
    const std::size_t at = report.find("steps         ");
    ASSERT_NE(at, std::string::npos) << report;
    // The label with its padding is 14 characters long, so the number of steps made starts right
    // behind it. How far the run got differs each time, so everything below is measured against
    // this number.
    const long long done = std::stoll(report.substr(at + 14));
    ASSERT_GT(done, 0);
    RunTimeline t;
    ASSERT_EQ(LoadRunArchive(archive, &t).Fault, ArchiveFault::None);
    EXPECT_EQ(t.LastStep(), std::uint64_t(done));
    // The burn at "now" is the one event, so it must have reached the archive although the run was
    // cut short.
    ASSERT_EQ(t.Events().size(), 1u);
    const Outcome restored = RunTool({"--from-archive", archive, "--at-step", std::to_string(done), "--exact"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(ExactBlock(restored.out), ExactBlock(report));
    // The archive has to be in place under its own name, with no temporary file left behind by the
    // interrupted run.
    for (const std::string& name : dir.Entries()) EXPECT_FALSE(IsOwnTemporaryName(name)) << name;
}

TEST(Archive, DamagedArchivesAndStepsNotHeldAreRefusedWithTheReason) {
    ScratchDir dir;
    const std::string project = WriteProject(dir, "p.txt", CircularSunEarth(3600));
    const std::string good = dir / "good.zva";
    ASSERT_EQ(RunTool({project, "--steps", "10000", "--archive", good, "--burn", "at=apoapsis,prograde=5"}).status, 0);
    const std::string bytes = ReadAll(good);
    // The blocks: header 16 bytes, then each block's 16-byte head, payload and checksum.
    const std::size_t keys = 16 + 16 + 240 + 4;
    // Changes one bit in a copy, so bytes stays whole for the other cases and the length of the
    // file does not change.
    auto flipped = [&](std::size_t at) {
        std::string b = bytes;
        b[at] = char(b[at] ^ 0x10);
        return b;
    };
    std::string otherVersion = bytes;
    otherVersion[8] = 2;
    // The header's own checksum covers its first 12 bytes and follows them, lowest byte first. It
    // is made to match the changed version, so that the refusal must come from the version number
    // and not from a broken header.
    const std::uint32_t crc = Crc32(std::string_view(otherVersion).substr(0, 12));
    for (int i = 0; i < 4; ++i) otherVersion[12 + i] = char(crc >> (8 * i));
    struct Case {
        const char* name;
        std::string content;  // "" with missing: no file at all
        bool missing;
        std::string reason;
    };
    // Offsets from the end count back over the end block, a 16-byte head and a 4-byte checksum
    // with no payload. Cutting 20 bytes removes exactly that block, and going back 2 more lands in
    // the events block's checksum. The keyframe case skips the block's 16-byte head and goes 58
    // bytes into the payload. The text-mode case has one extra \r before the first \n.
    const Case cases[] = {
        {"a start value changed", flipped(16 + 16 + 100), false,
         "damaged: the checksum of the start block does not match"},
        {"a keyframe changed", flipped(keys + 16 + 8 + 50), false,
         "damaged: the checksum of the keyframes block does not match"},
        {"an event's checksum changed", flipped(bytes.size() - 16 - 4 - 2), false,
         "damaged: the checksum of the events block does not match"},
        {"cut in the keyframes", bytes.substr(0, keys + 30), false, "truncated: it ends inside the keyframes block"},
        {"cut before the end block", bytes.substr(0, bytes.size() - 20), false,
         "truncated: it ends before the end block"},
        {"a project file", ReadAll(project), false, "not a ZORVANT run archive"},
        {"copied in text mode", "\x89ZVA\r\r\n\x1a\n" + bytes.substr(8), false, "not a ZORVANT run archive"},
        {"another version", otherVersion, false,
         "a run archive of version 2, which this ZORVANT cannot read (it reads version 1)"},
        {"no file", "", true, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "bad.zva";
        // Clears away the file of the case before, or the case without a file would find that one.
        // On the first pass there is nothing to remove, which is no error here.
        std::filesystem::remove(path);
        if (!c.missing) WriteAll(path, c.content);
        const Outcome o = RunTool({"--from-archive", path, "--at-step", "5"});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "zorvant-batch: cannot read run archive '" + path + "': " + c.reason + "\n");
    }
    // One past the last step, the nearest one that must be refused, while 10000 itself is accepted
    // below.
    const Outcome beyond = RunTool({"--from-archive", good, "--at-step", "10001"});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.err,
              "zorvant-batch: the run archive '" + good + "' holds steps 0 to 10000; step 10001 is not among them\n");
    // The good one still reads.
    EXPECT_EQ(RunTool({"--from-archive", good, "--at-step", "10000"}).status, 0);
}

TEST(Archive, AnArchiveThatWouldReplaceAnotherOutputOrCannotBeWrittenIsRefusedBeforeTheRun) {
    ScratchDir dir;
    const std::string project = WriteProject(dir, "p.txt", CircularSunEarth(3600));
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // The first entry of options is the archive option and the second its file name, which the
    // loop uses as the trace. The first case points at the project file, which must not be
    // overwritten.
    const Case cases[] = {
        {{"--archive", project}, "the run archive would replace the project file '" + project + "'"},
        {{"--archive", dir / "same.csv", "--csv", dir / "same.csv"},
         "--archive '" + (dir / "same.csv") + "' and --csv '" + (dir / "same.csv") +
             "' name the same file; one would replace the other"},
        {{"--archive", dir / "no/such/folder.zva"},
         "cannot write run archive '" + (dir / "no/such/folder.zva") + "': No such file or directory"},
        {{"--archive", "-"}, "--archive needs a file name: a run archive does not go to standard output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        std::vector<std::string> args = {project, "--steps", "10"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = RunTool(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "zorvant-batch: " + c.message + "\n");
        // Only the project file may be there afterwards: a refused command leaves no archive, no
        // CSV and no temporary file. Each case relies on this, as they share one folder.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"p.txt"});
    }
}

}  // namespace
