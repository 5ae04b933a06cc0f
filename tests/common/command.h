// Other programs run from the tests (xdotool, xprop, the program's tools),
// each with a bound: a command that does not end in time is killed, and the
// test fails saying which command it waited for, instead of hanging until
// the test runner's time-out.
#pragma once

#include <functional>
#include <string>

namespace zt {

struct CommandRun {
    bool ended = false;  // it ended by itself within the bound
    int exitCode = -1;   // its exit code; -1 when killed or ended by a signal
    std::string output;  // what it wrote to standard output
};

// Runs `command` with /bin/sh -c, standard input from /dev/null. While it
// runs, `whileWaiting` is called about once a millisecond (a test's message
// pump, so that its windows answer the window manager meanwhile); it must
// then be called on the thread that owns those windows. When `milliseconds`
// pass first, the command and everything it started are killed.
CommandRun RunCommand(const std::string& command, int milliseconds,
                      const std::function<void()>& whileWaiting = nullptr);

// Long enough for any one xdotool request on a busy machine; far below
// the test runner's time-out.
inline constexpr int kXdotoolMs = 20000;

// xdotool with these arguments (its output discarded). True when it ended
// with exit code 0; when it had to be killed, the current test also fails
// with the command and the bound.
bool Xdotool(const std::string& arguments, int milliseconds = kXdotoolMs,
             const std::function<void()>& whileWaiting = nullptr);

// Moves the X server's pointer to screen point (x, y) and waits, 10 s at
// most, until `read` gives that position (xdotool's own --sync never
// returns when the pointer is already at the place); `whileWaiting` as for
// RunCommand. When the pointer does not get there the test fails saying
// where it is.
bool MovePointer(int x, int y, const std::function<bool(int& x, int& y)>& read,
                 const std::function<void()>& whileWaiting = nullptr);

// A bound in seconds for a failure message: "20 s", "0.7 s".
std::string Seconds(int milliseconds);

// The standard output of `command` (run as RunCommand does, without a
// pump); when it had to be killed the current test also fails, naming it.
std::string CommandOutput(const std::string& command, int milliseconds = kXdotoolMs);

// The window the window manager calls active (the root window's
// _NET_ACTIVE_WINDOW); 0 for none or no window manager.
unsigned long WindowManagerActiveWindow();

// Gives the process a new, empty configuration folder (XDG_CONFIG_HOME),
// removed when it ends, so that the settings a test reads are its own and
// never a developer's or another test's. Call it before the window layer
// starts.
void UsePrivateConfigFolder();

}  // namespace zt
