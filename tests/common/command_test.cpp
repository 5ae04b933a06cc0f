// Commands run with a bound: their output and exit code, and a command that
// outlives its bound killed together with what it started.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/common/command.h"

namespace {

// True once the process is gone or only a zombie waiting for its parent.
bool Gone(long pid) {
    // The stat line reads "pid (name) state ...", and the name may itself hold spaces or brackets,
    // so the last ')' is the one that ends it. In "123 (sleep) Z 1" the state stands two
    // characters past it. A line too short to hold a state counts as still running.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(BoundedCommand, GivesTheOutputAndTheExitCode) {
    const struct {
        const char* command;
        int exitCode;
        const char* output;
    } cases[] = {
        {"echo one; echo two", 0, "one\ntwo\n"},
        {"printf 'no newline'; exit 3", 3, "no newline"},
        {"echo to the error only >&2; exit 1", 1, ""},
        {"cat", 0, ""},  // reads /dev/null, not the test's input
    };
    // Output is compared exactly, so a final newline must be kept when the command wrote one and
    // not added when it did not.
    for (const auto& c : cases) {
        const zt::CommandRun run = zt::RunCommand(c.command, 10000);
        EXPECT_TRUE(run.ended) << c.command;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.command;
        EXPECT_EQ(run.output, c.output) << c.command;
    }
}

TEST(BoundedCommand, OneThatOutlivesItsBoundIsKilledWithWhatItStarted) {
    int waits = 0;
    // The shell prints its background child's pid, and `wait` then holds it past the 300 ms.
    // Without `wait` it would end by itself at once.
    const zt::CommandRun run = zt::RunCommand("sleep 60 & echo $!; wait", 300, [&] {
        ++waits;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_GT(waits, 0) << "the caller's wait was never called";
    // The pid comes from output written before the kill, so RunCommand must hand back what it had
    // read by then. std::stol stops at the newline and throws if there is no number.
    const long sleeper = std::stol(run.output);
    ASSERT_GT(sleeper, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Gone(sleeper) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Gone(sleeper)) << "the command's own child is still running";
}

TEST(BoundedCommand, XdotoolThatHangsFailsTheTestNamingTheCommand) {
    // A stand-in xdotool that never ends, first on the path.
    const std::string dir = ::testing::TempDir() + "zv_hanging_xdotool_" + std::to_string(getpid());
    // printf turns each \n into a line end, giving a two-line script. This runs before PATH is
    // changed.
    ASSERT_EQ(zt::RunCommand("mkdir -p '" + dir + "' && printf '#!/bin/sh\\nexec sleep 60\\n' > '" + dir +
                                 "/xdotool' && chmod +x '" + dir + "/xdotool'",
                             10000)
                  .exitCode,
              0);
    // Copied into a string because setenv may invalidate the pointer getenv gave.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir + ":" + path).c_str(), 1);
    // Starts as true, so the check for false below shows that Xdotool really returned it.
    bool result = true;
    // The macro catches the failure Xdotool reports, so this test passes only if that failure
    // occurs; 300 ms appears in it as "0.3 s".
    EXPECT_NONFATAL_FAILURE(result = zt::Xdotool("windowactivate --sync 42", 300),
                            "waited 0.3 s for \"xdotool windowactivate --sync 42\"");
    // PATH belongs to the whole process, so it is put back before other commands and tests run.
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(result);
    zt::RunCommand("rm -rf '" + dir + "'", 10000);
}

}  // namespace
