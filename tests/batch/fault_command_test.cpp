// zorvant-batch under faults, with the real binary: outputs from many
// threads keep the user's umask (several processes at once); too few
// threads; a dt sweep's work counted without visiting its grid and a stop
// answered before the runs; outputs that name one file; signals and kills
// and what they leave; projects from pipes; damaged projects warned about.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "batch_test_util.h"
#include "project/output_file.h"

namespace {

using namespace batchtest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Shipped() { return std::string(ZV_PROJECTS_DIR) + "/Sun-Earth.txt"; }

// Opens a FIFO for writing once a reader has it open; -1 when none came in
// 20 s (a reader that came and went makes the writes fail, not hang).
int OpenForWriting(const std::string& fifo) {
    // A blocking open of a FIFO for writing would wait without end if the tool died before opening
    // it. With O_NONBLOCK the open fails at once while there is no reader, so it is tried again
    // every 2 ms until the time is up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // O_NONBLOCK served the open alone. It is cleared so that a write to a full pipe waits for
        // the reader instead of failing with EAGAIN.
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

// A write to a pipe whose reader is gone fails instead of ending the test.
struct IgnoreBrokenPipes {
    // The setting holds for the whole process, writer threads included, so an object of this type
    // must be made before those threads start and outlive them. The destructor puts back the
    // handler that signal() returned.
    IgnoreBrokenPipes() : old(::signal(SIGPIPE, SIG_IGN)) {}
    ~IgnoreBrokenPipes() { ::signal(SIGPIPE, old); }
    sighandler_t old;
};

// The temporary names in the folder, as judged by the program's own IsOwnTemporaryName. The tests
// use the list in two ways: to see that runs are under way, and to check that nothing is left
// behind.
std::vector<std::string> Hidden(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const std::string& n : dir.Entries())
        if (IsOwnTemporaryName(n)) names.push_back(n);
    return names;
}

// --------------------------------------------------------------- umask

// Three sweeps at once, each writing 2000 trajectories and a summary from 15
// threads: every file has the mode the user's umask gives.
TEST(Umask, EveryFileOfManyThreadsInSeveralProcessesKeepsIt) {
    for (int mask : {077, 022}) {
        // to_string writes decimal, so a failure shows umask 63 for 077 and 18 for 022.
        SCOPED_TRACE("umask " + std::to_string(mask));
        // The folders are held by pointer, so the reference d stays valid when the vector grows,
        // and they last until the files have been checked.
        std::vector<std::unique_ptr<ScratchDir>> dirs;
        std::vector<pid_t> pids;
        for (int p = 0; p < 3; ++p) {
            dirs.push_back(std::make_unique<ScratchDir>());
            const ScratchDir& d = *dirs.back();
            pids.push_back(Spawn({Shipped(), "--steps", "10", "-q", "--vary", "VX2=1:2:2000", "--jobs", "15", "--csv",
                                  d / "r{i}.csv", "--summary", d / "s.csv"},
                                 d / "out", d / "err", Limits{.umask = mask}));
        }
        // Waiting begins after the three processes have been started, so they write at the same
        // time.
        for (std::size_t p = 0; p < pids.size(); ++p) {
            EXPECT_EQ(Wait(pids[p]), 0) << ReadAll(*dirs[p] / "err");
            int files = 0, wrong = 0, worldWritable = 0;
            for (const std::string& n : dirs[p]->Entries()) {
                // These two take the tool's own output streams and are not among the files it was
                // asked to write.
                if (n == "out" || n == "err") continue;
                struct stat st;
                ASSERT_EQ(::stat((*dirs[p] / n).c_str(), &st), 0) << n;
                ++files;
                // New files ask for 0666 and the umask takes bits away: 077 leaves 0600 and 022
                // leaves 0644. The wrong ones are counted, so a failure gives one line instead of
                // up to 2001.
                wrong += (st.st_mode & 0777) != (0666 & ~mode_t(mask));
                worldWritable += (st.st_mode & S_IWOTH) != 0;
            }
            // 2000 trajectories and one summary.
            EXPECT_EQ(files, 2001);
            EXPECT_EQ(wrong, 0) << wrong << " of " << files << " files do not have mode 0" << std::oct << (0666 & ~mask)
                                << std::dec << "; " << worldWritable << " are world-writable";
        }
    }
}

// --------------------------------------------------------------- threads

// The user nobody, under a limit on its processes and threads (which root
// is not held to), with a folder it may write.
constexpr uid_t kNobody = 65534;

TEST(Threads, NoneToBeHadMeansNoRunAndNothingLeft) {
    ScratchDir dir;
    // The tool may run as nobody, who must be able to create files in a folder that belongs to
    // root.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string project = dir / "p.txt";
    WriteAll(project, ReadAll(Shipped()));
    const bool root = ::geteuid() == 0;
    // The process itself is the one the limit allows.
    const Limits none{.processes = 1, .user = root ? kNobody : 0};
    // A single run needs a thread of its own just as a sweep does, so both must end with the same
    // message.
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"a run", {project, "--steps", "1000", "--csv", dir / "t.csv", "--summary", dir / "s.csv"}},
        {"a sweep",
         {project, "--steps", "1000", "--vary", "VX2=1:2:20", "--jobs", "4", "--csv", dir / "t{i}.csv", "--summary",
          dir / "s.jsonl"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunTool(c.args, none);
        EXPECT_EQ(o.status, 4) << o.err;
        EXPECT_EQ(o.err,
                  "zorvant-batch: cannot start a thread for the runs: Resource temporarily unavailable; no run "
                  "was made (a limit on processes or threads?)\n");
        // The project copy is the one file put here, so a started CSV, a summary or a temporary
        // file would show up.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"p.txt"});
    }
}

TEST(Threads, FewerThanAskedForRunEveryRunOnThoseMade) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as nobody under an exact limit";
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string project = dir / "p.txt";
    WriteAll(project, ReadAll(Shipped()));
    // The process and three threads (fewer if nobody runs something else).
    const Outcome o =
        RunTool({project, "--steps", "1000", "--vary", "VX2=1:2:30", "--jobs", "15", "--summary", dir / "s.csv"},
                Limits{.processes = 4, .user = kNobody});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string head = "zorvant-batch: only ";
    ASSERT_EQ(o.err.rfind(head, 0), 0u) << o.err;
    // How many threads start depends on what else nobody is running, because the limit counts that
    // user's processes and threads together. The number is therefore read from the message, and
    // stoi stops at the space after it; the texts below must then agree with it.
    const int made = std::stoi(o.err.substr(head.size()));
    EXPECT_GE(made, 1);
    EXPECT_LT(made, 15);
    const std::string n = std::to_string(made);
    EXPECT_EQ(o.err, head + n +
                         " of 15 threads could be started (Resource temporarily unavailable); the runs go on "
                         "with " +
                         n + "\n");
    EXPECT_TRUE(Contains(o.out, "runs          30 of 30, " + n + (made == 1 ? " thread\n" : " threads\n"))) << o.out;
    EXPECT_TRUE(Contains(o.out, "ended         30 complete\n")) << o.out;
    // A header line and 30 rows: fewer threads must not mean fewer runs.
    EXPECT_EQ(CountLines(ReadAll(dir / "s.csv")), 31);
}

// --------------------------------------------------------------- work and stops

TEST(Work, ADtSweepOfAVastGridStartsItsShardAtOnce) {
    ScratchDir dir;
    // The shard is 1 of 10^18 over as many values, so it holds run 0 alone. A program that walked
    // the grid to add up its work would not finish in the life of this test.
    const Outcome o = RunTool({Shipped(), "--time", "10", "--vary", "dt=1:2:1000000000000000000", "--shard",
                               "1/1000000000000000000", "--summary", dir / "s.csv"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Contains(o.out,
                         "runs          1 of 1 (shard 1/1000000000000000000: runs 0 to 0 of "
                         "1000000000000000000), 1 thread\n"))
        << o.out;
    EXPECT_EQ(CountLines(ReadAll(dir / "s.csv")), 2);
    // The dt nearest 0 still decides whether the steps fit.
    const Outcome tooMany = RunTool({Shipped(), "--time", "1e10", "--vary", "dt=-1:1:2000000000000000001", "--shard",
                                     "1/1000000000000000000", "--summary", dir / "t.csv"});
    EXPECT_EQ(tooMany.status, 2);
    EXPECT_EQ(tooMany.err, "zorvant-batch: --time 1.000e10 s is too many steps of 1.000e-18 s\n");
}

// A stop that comes before the runs begin, while the grid is large or the
// project is still coming through a pipe, is answered: nothing runs and
// nothing is left.
TEST(Work, AStopBeforeTheRunsIsAnswered) {
    ScratchDir dir;
    const std::string fifo = dir / "p.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"a dt sweep of 10^18 values",
         {Shipped(), "--time", "10", "--vary", "dt=1:2:1000000000000000000", "--shard", "1/3", "--summary",
          dir / "s.csv", "--jobs", "2", "-q"},
         ""},
        {"a project from a pipe that sends nothing",
         {fifo, "--steps", "10"},
         "zorvant-batch: stopped by SIGINT while reading the project\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A writer that holds the pipe open and sends nothing.
        std::atomic<bool> done{false};
        std::thread writer([&] {
            // The pipe stays open while done is false: closing it would give the tool an end of
            // file, and it would no longer be waiting in its read when the signal comes.
            const int fd = OpenForWriting(fifo);
            while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (fd >= 0) ::close(fd);
        });
        const pid_t pid = Spawn(c.args, dir / "out", dir / "err");
        // A SIGINT sent before the tool has set its handler would end it by the default action,
        // without the message checked below.
        ASSERT_TRUE(CatchesSignals(pid));
        ::kill(pid, SIGINT);
        // 128 plus the signal's number, 2 for SIGINT.
        EXPECT_EQ(Wait(pid, 30), 130);
        done = true;
        writer.join();
        const std::string err = ReadAll(dir / "err");
        if (!c.message.empty()) {
            EXPECT_EQ(err, c.message);
        } else {
            // How many runs had begun depends on the moment the signal arrives, so the message is
            // checked just up to that number.
            EXPECT_EQ(err.rfind("zorvant-batch: stopped by SIGINT after beginning ", 0), 0u) << err;
        }
        EXPECT_EQ(Hidden(dir), std::vector<std::string>{});
    }
}

// --------------------------------------------------------------- outputs naming one file

TEST(SameFile, OutputsThatNameOneFileAreRefusedBeforeAnyRun) {
    ScratchDir dir;
    const std::string project = dir / "p.txt";
    WriteAll(project, ReadAll(Shipped()));
    std::filesystem::create_directory(dir / "d");
    // The link's target does not exist yet, so the clash can't be found by comparing two existing
    // files; the link itself has to be followed.
    std::filesystem::create_symlink(dir / "s.csv", dir / "to-summary.csv");
    // Run 5 of a sweep that writes to d/{i}.csv would reach the project through this link.
    std::filesystem::create_symlink(project, dir / "d/5.csv");
    const std::vector<std::string> before = dir.Entries();
    // Together these two spell --steps 5 in the cases below.
    const std::string one = "--steps", few = "5";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string stdoutTo;  // "" for a file of the test's own
        std::string message;
    } cases[] = {
        {"one name twice",
         {project, one, few, "--csv", dir / "same.csv", "--summary", dir / "same.csv"},
         "",
         "--summary '" + (dir / "same.csv") + "' and --csv '" + (dir / "same.csv") + "' name the same file"},
        {"two spellings of one name",
         {project, one, few, "--csv", dir / "same.csv", "--summary", dir.path().string() + "/./same.csv"},
         "",
         "--summary '" + dir.path().string() + "/./same.csv' and --csv '" + (dir / "same.csv") +
             "' name the same file"},
        {"a link to the summary",
         {project, one, few, "--csv", dir / "to-summary.csv", "--summary", dir / "s.csv"},
         "",
         "--summary '" + (dir / "s.csv") + "' and --csv '" + (dir / "to-summary.csv") + "' name the same file"},
        {"a run's CSV is the summary",
         {project, one, few, "--vary", "VX2=1:2:3", "--csv", dir / "{i}.csv", "--summary", dir / "1.csv"},
         "",
         "--summary '" + (dir / "1.csv") + "' and the CSV of run 1 ('" + (dir / "1.csv") + "') name the same file"},
        {"a run's CSV in a sweep too large to look at each run",
         {project, one, "1", "--vary", "VX2=1:2:100000", "--csv", dir / "{i}.csv", "--summary", dir / "77777.csv"},
         "",
         "--summary '" + (dir / "77777.csv") + "' and the CSV of run 77777 ('" + (dir / "77777.csv") +
             "') name the same file"},
        {"a link there to the project",
         {project, one, "1", "--vary", "VX2=1:2:100000", "--csv", dir / "d/{i}.csv", "--summary", dir / "s.csv"},
         "",
         "the project file '" + project + "' and the CSV of run 5 ('" + (dir / "d/5.csv") + "') name the same file"},
        {"the CSV is where standard output goes",
         {project, one, few, "--csv", dir / "o.csv"},
         dir / "o.csv",
         "standard output and --csv '" + (dir / "o.csv") + "' name the same file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tool's streams go to a folder of their own, so that the listing of dir can be
        // compared with the one taken before.
        ScratchDir io;
        const std::string outPath = c.stdoutTo.empty() ? io / "out" : c.stdoutTo;
        const int status = Wait(Spawn(c.args, outPath, io / "err"));
        EXPECT_EQ(status, 2);
        EXPECT_EQ(ReadAll(io / "err"), "zorvant-batch: " + c.message + "; one would replace the other\n");
        std::vector<std::string> now = dir.Entries();
        // Here the file for standard output was made in dir by starting the tool. It must have
        // stayed empty, and it is removed before the listings are compared.
        if (!c.stdoutTo.empty()) {
            EXPECT_EQ(ReadAll(c.stdoutTo), "");
            std::filesystem::remove(c.stdoutTo);
            now = dir.Entries();
        }
        EXPECT_EQ(now, before);
        EXPECT_EQ(Hidden(dir), std::vector<std::string>{});
        EXPECT_EQ(ReadAll(project), ReadAll(Shipped()));
    }
}

// --------------------------------------------------------------- signals and kills

// A sweep stopped by a signal keeps the summary's rows of every run begun,
// and leaves no temporary file.
TEST(Signals, ASweepStoppedBySignalKeepsItsSummary) {
    for (const auto& [sig, name, status] : {std::tuple{SIGHUP, "SIGHUP", 129}, std::tuple{SIGTERM, "SIGTERM", 143}}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        // 3000000000 steps keep the three runs from ending before the signal, and a row every
        // 100000000 steps keeps their files small.
        const pid_t pid = Spawn({Shipped(), "--steps", "3000000000", "--vary", "VY2=20000:30000:50", "--jobs", "3",
                                 "--summary", dir / "s.jsonl", "--csv", dir / "t-{i}.csv", "--every", "100000000"},
                                dir / "out", dir / "err");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Four temporary files mean that three trajectories and the summary are open. Signalling
        // earlier would make the count of begun runs in the message uncertain.
        while (Hidden(dir).size() < 4 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(Hidden(dir).size(), 4u) << "three runs and the summary never began";
        ::kill(pid, sig);
        EXPECT_EQ(Wait(pid), status);
        EXPECT_EQ(ReadAll(dir / "err"), "zorvant-batch: stopped by " + std::string(name) +
                                            " after beginning 3 of 50 runs (0 complete); the summary holds a row "
                                            "for each run begun\n");
        // JSON lines have no header, so three runs give three lines.
        EXPECT_EQ(CountLines(ReadAll(dir / "s.jsonl")), 3);
        // The trajectories of the stopped runs are kept too, under their final names.
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"err", "out", "s.jsonl", "t-0.csv", "t-1.csv", "t-2.csv"}));
    }
}

// The summary on standard output, read by a reader that goes away after 300
// bytes (| head -c 300): a SIGPIPE's stop, no temporary file left.
TEST(Signals, AReaderGoneFromThePipeStopsTheSweepCleanly) {
    ScratchDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Text still in a buffer at the fork would exist in both processes; emptying the buffers first
    // leaves the child no copy of it.
    std::fflush(nullptr);
    // The child closes its copy of the read end. If it kept one, the pipe would still have a
    // reader after the parent closes its own, and no write would fail. SIGPIPE is set back to its
    // default because an ignored signal stays ignored across exec.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 1);
        const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        ::signal(SIGPIPE, SIG_DFL);
        std::vector<std::string> args = {
            ZV_BATCH_BINARY, Shipped(), "--steps", "2000000",         "--vary",  "VY2=20000:30000:40",
            "--jobs",        "2",       "--csv",   dir / "t-{i}.csv", "--every", "1000"};
        std::vector<char*> argv;
        // execv wants an array of pointers that ends in null. The pointers lead into args, which
        // must not change after this.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string got;
    char buf[100];
    // One read may return less than asked for, so reading goes on until 300 bytes are there. The
    // parent has closed its write end, so read returns 0 if the tool ends early, instead of
    // waiting.
    while (got.size() < 300) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, std::size_t(n));
    }
    ::close(fds[0]);
    // 128 plus 13, the number of SIGPIPE.
    EXPECT_EQ(Wait(pid), 141) << ReadAll(dir / "err");
    EXPECT_GE(got.size(), 300u);
    const std::string err = ReadAll(dir / "err");
    EXPECT_TRUE(Contains(err, "zorvant-batch: stopped by SIGPIPE after beginning ")) << err;
    EXPECT_EQ(Hidden(dir), std::vector<std::string>{});
    // The runs that ended kept their trajectories; none is half-written.
    for (const std::string& n : dir.Entries()) {
        if (n == "err") continue;
        const Csv csv = ParseCsv(ReadAll(dir / n));
        EXPECT_TRUE(csv.problems.empty()) << n;
    }
}

// kill -9 leaves the temporary files of the runs under way; the next run
// into that folder removes them and says so.
TEST(Signals, TheNextRunRemovesTheTemporariesOfAKilledOne) {
    ScratchDir dir;
    const pid_t pid = Spawn({Shipped(), "--steps", "3000000000", "--vary", "VY2=20000:30000:50", "--jobs", "3",
                             "--summary", dir / "s.csv", "--csv", dir / "t-{i}.csv", "--every", "1"},
                            dir / "out", dir / "err");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Hidden(dir).size() < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGKILL);
    // SIGKILL can't be caught, so the tool has no chance to tidy up, and its four temporary files
    // must still be there for the next run to find.
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    ASSERT_EQ(Hidden(dir).size(), 4u);
    // This run writes one file and no summary, yet it must clear the temporary files of the other
    // trajectories and of the summary as well.
    const Outcome o = RunTool({Shipped(), "--steps", "10", "--csv", dir / "t-0.csv"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "zorvant-batch: removed 4 temporary files that earlier runs, killed, had left\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"err", "out", "t-0.csv"}));
}

// --------------------------------------------------------------- projects from pipes

TEST(Pipes, AProjectFromAPipeIsReadWhole) {
    ScratchDir dir;
    const std::string bytes = ReadAll(Shipped());
    const std::string fifo = dir / "p.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Outcome reference = RunTool({Shipped(), "--steps", "10"});
    ASSERT_EQ(reference.status, 0);
    // Keeps the text from the line that starts with dt up to the one that starts with summary, so
    // what is printed before and after does not enter the comparison. Without a dt line, substr
    // throws.
    auto finalState = [](const std::string& out) {
        return out.substr(0, out.find("\nsummary")).substr(out.find("\ndt "));
    };
    const struct {
        const char* name;
        bool asStandardInput;
        int delayMs;  // before the writer sends, and between its halves
    } cases[] = {
        {"a FIFO whose writer sends at once", false, 0},
        {"a FIFO whose writer waits before each half", false, 300},
        {"standard input from a pipe (/dev/stdin)", true, 300},
    };
    IgnoreBrokenPipes ignore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer needs its own thread because RunTool returns when the tool has ended, and the
        // tool can't end before it has been sent its project.
        std::thread writer([&] {
            const int fd = OpenForWriting(fifo);
            if (fd < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
            (void)!::write(fd, bytes.data(), bytes.size() / 2);
            // With a pause here the reader may get the first half alone and must read on until the
            // end of file. The second write takes what the division left, so an odd length loses
            // no byte.
            std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
            (void)!::write(fd, bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
            ::close(fd);
        });
        Limits limits;
        // The FIFO becomes the tool's standard input, and the project is then named /dev/stdin.
        if (c.asStandardInput) limits.input = fifo;
        const Outcome o = RunTool({c.asStandardInput ? "/dev/stdin" : fifo, "--steps", "10"}, limits);
        writer.join();
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(finalState(o.out), finalState(reference.out));
    }
}

// Forty at once, each from a pipe whose writer starts with it: every one
// reads its project.
TEST(Pipes, ManyAtOnceEachReadsItsProject) {
    IgnoreBrokenPipes ignore;
    ScratchDir dir;
    const std::string bytes = ReadAll(Shipped());
    constexpr int kRuns = 40;
    std::vector<pid_t> pids;
    std::vector<std::thread> writers;
    for (int i = 0; i < kRuns; ++i) {
        const std::string fifo = dir / ("p" + std::to_string(i));
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        pids.push_back(
            Spawn({fifo, "--steps", "10"}, dir / ("out" + std::to_string(i)), dir / ("err" + std::to_string(i))));
        // fifo is copied because it goes out of scope at the end of this round; bytes can be a
        // reference, since the threads are joined before it is destroyed.
        writers.emplace_back([fifo, &bytes] {
            const int fd = OpenForWriting(fifo);
            if (fd < 0) return;
            (void)!::write(fd, bytes.data(), bytes.size());
            ::close(fd);
        });
    }
    int failed = 0;
    std::string first;
    for (int i = 0; i < kRuns; ++i) {
        // The failures are counted and the first one's error text kept, so that the forty runs
        // give a single message.
        if (Wait(pids[std::size_t(i)]) != 0) {
            if (failed++ == 0) first = ReadAll(dir / ("err" + std::to_string(i)));
        }
    }
    // The writers are joined after the tools have ended. One whose tool failed before opening the
    // pipe gives up after the 20 s of OpenForWriting.
    for (std::thread& w : writers) w.join();
    EXPECT_EQ(failed, 0) << failed << " of " << kRuns << " runs failed, the first with: " << first;
}

// --------------------------------------------------------------- damaged projects

TEST(Damage, ADamagedProjectIsRunAsReadWithWarnings) {
    ScratchDir dir;
    std::string bytes = ReadAll(Shipped());
    // Body 2's lines end in LF alone, the others in CR LF.
    const std::size_t body2 = bytes.find("\"OBJECT \",2");
    ASSERT_NE(body2, std::string::npos);
    std::string mixed = bytes.substr(0, body2);
    // Dropping the CRs from here to the end leaves the values as they were and changes just the
    // line ends, yet it makes the reader see its records differently.
    for (char ch : bytes.substr(body2))
        if (ch != '\r') mixed += ch;
    const std::string path = dir / "mixed.txt";
    WriteAll(path, mixed);
    const Outcome o = RunTool({path, "--steps", "10"});
    // Damage is not an error: the run is made with the values as read, and the status stays 0.
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string warn = "zorvant-batch: warning: project '" + path + "': ";
    // rfind with position 0 tests for a beginning, so this warning must come first; others may
    // stand between it and the closing advice.
    EXPECT_EQ(o.err.rfind(warn + "record 14 holds \"0\"Y POS\"\" where \"X POS\" belongs\n", 0), 0u) << o.err;
    EXPECT_TRUE(Contains(o.err, warn + "the file may be damaged: it was read as the program reads it, so check its "
                                       "values\n"))
        << o.err;
    // The shipped project, and the same as the program writes it, say nothing.
    for (const std::string& p : {Shipped(), WriteProject(dir, "written.txt", ReadProjectBytes(bytes))}) {
        const Outcome intact = RunTool({p, "--steps", "10"});
        EXPECT_EQ(intact.status, 0);
        EXPECT_EQ(intact.err, "") << p;
    }
}

}  // namespace
