/*
 * Runs shell commands under a time limit for the tests and reports trouble as failures of the
 * current gtest test. RunCommand does the work: it starts a shell and takes turns reading its
 * output and asking whether it has ended. The xdotool and xprop helpers are built on it, and they,
 * not RunCommand, report a time-out. Apart from that, a temporary configuration folder can be set
 * for the process, which has to happen before anything reads XDG_CONFIG_HOME.
 */
#include "tests/common/command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace zt {

namespace {

// Needs a non-blocking descriptor; on a blocking one the loop would wait for more output and the
// time limit would not be checked.
void Drain(int fd, std::string& into) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            into.append(buf, std::size_t(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;  // nothing more now (EAGAIN) or the end
    }
}

}  // namespace

// On a time-out ended stays false and the output read so far is kept; the caller decides whether
// that is a failure.
CommandRun RunCommand(const std::string& command, int milliseconds, const std::function<void()>& whileWaiting) {
    CommandRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for: " << command;
        return run;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // A command that reads its input meets the end of file at once instead of waiting.
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that a time-out kills whatever it started too.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::string shell = "/bin/sh", dashC = "-c", text = command;
    char* argv[] = {shell.data(), dashC.data(), text.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &files, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        ADD_FAILURE() << "could not start: " << command;
        return run;
    }

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    for (;;) {
        // Emptied in every round, because a command that fills the pipe would block and never end.
        Drain(out[0], run.output);
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.ended = true;
            break;
        }
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= until) {
            // The negative number addresses the whole group, whose id is the shell's pid.
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        // The callback takes the place of the pause, so it sets the pace of the polling.
        if (whileWaiting)
            whileWaiting();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Picks up what was written between the last read and the end.
    Drain(out[0], run.output);
    close(out[0]);
    if (run.ended && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

std::string Seconds(int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", milliseconds / 1000.0);
    return text;
}

// A time-out and a non-zero exit both give false, but only the time-out is recorded as a failure.
// The shell parses the arguments as they are.
bool Xdotool(const std::string& arguments, int milliseconds, const std::function<void()>& whileWaiting) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    const CommandRun run = RunCommand(command, milliseconds, whileWaiting);
    if (!run.ended) {
        ADD_FAILURE() << "waited " << Seconds(milliseconds) << " for \"xdotool " << arguments
                      << "\" to finish; it was killed";
        return false;
    }
    return run.exitCode == 0;
}

// The end of xdotool is not taken as proof of the move: the position is polled through read until
// it matches, for at most 10 s.
bool MovePointer(int x, int y, const std::function<bool(int& x, int& y)>& read,
                 const std::function<void()>& whileWaiting) {
    if (!Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y))) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int nx = -1, ny = -1;
    while (!(read(nx, ny) && nx == x && ny == y)) {
        if (std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << "the pointer did not reach " << x << "," << y << " within 10 s; it is at " << nx << ","
                          << ny;
            return false;
        }
        if (whileWaiting) whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string CommandOutput(const std::string& command, int milliseconds) {
    CommandRun run = RunCommand(command, milliseconds);
    if (!run.ended)
        ADD_FAILURE() << "waited " << Seconds(milliseconds) << " for \"" << command << "\" to finish; it was killed";
    return run.output;
}

unsigned long WindowManagerActiveWindow() {
    const std::string out = CommandOutput("xprop -root _NET_ACTIVE_WINDOW 2>/dev/null", 5000);
    const std::size_t at = out.find("# ");
    // Base 0 accepts the 0x prefix, so "# 0x1f" gives 31. Without an id the result is 0.
    return at == std::string::npos ? 0 : std::strtoul(out.c_str() + at + 2, nullptr, 0);
}

}  // namespace zt

namespace zt {

void UsePrivateConfigFolder() {
    static std::string folder;
    // Later calls do nothing once a folder exists; after a failed attempt they try again.
    if (!folder.empty()) return;
    std::string pattern = "/tmp/zv-config-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // Registered after the static string was set up, so it runs before that string is destroyed.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

}  // namespace zt
