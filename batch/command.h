// zorvant-batch's whole command: the options, the project, the runs and what
// they leave, and its exit status.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

// The exit statuses, as --help and zorvant-batch(1) list them.
enum BatchStatus : int {
    kStatusComplete = 0,      // the runs are complete (also --help, --version)
    kStatusOutputFailed = 1,  // a CSV, the summary or standard output could not be written
    kStatusRefused = 2,       // bad command line or project, or an output that cannot be written: nothing ran
    kStatusEndedEarly = 3,    // a run ended because the bodies met or their distance became infinite
    kStatusNoThread = 4,      // the system would start no thread for the runs: nothing ran
    // Runs stopped by a signal: 128 + its number.
    kStatusStoppedByHangUp = 128 + SIGHUP,        // 129
    kStatusStoppedByInterrupt = 128 + SIGINT,     // 130
    kStatusStoppedByBrokenPipe = 128 + SIGPIPE,   // 141
    kStatusStoppedByTermination = 128 + SIGTERM,  // 143
};
static_assert(kStatusStoppedByHangUp == 129 && kStatusStoppedByInterrupt == 130 && kStatusStoppedByBrokenPipe == 141 &&
              kStatusStoppedByTermination == 143);

// The status of runs stopped by the signal: 128 + its number, or, for a stop
// request that names none, kStatusStoppedByInterrupt as for Ctrl-C.
int StoppedStatus(int signal);
// "stopped by SIGINT" and the like, for the signal that asked to stop.
std::string StoppedBy(int signal);

// The command: arguments after the program name; the final state and the
// summary go to out (to err when the CSV goes to standard output), messages
// to err, the progress line to err when progress is set. stop, when given,
// holds the signal that asked the runs to stop (0 while none did). Returns
// the exit status.
//   RunBatchCommand(args, stdout, stderr, isatty(2) == 1, &gStop);
int RunBatchCommand(std::span<const std::string_view> args, std::FILE* out, std::FILE* err, bool progress,
                    const std::atomic<int>* stop);

// The progress line (without "\r"): runs done of runs when runs > 0 (a
// sweep), steps done of steps, percent, steps per second and the time left.
std::string ProgressLine(long long runsDone, long long runs, long double stepsDone, long double steps, double seconds);
