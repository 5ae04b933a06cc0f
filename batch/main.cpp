// zorvant-batch: runs a project without windows (see --help).
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "batch/command.h"

namespace {

// The signal that asked the run to stop; 0 while none did. Lock-free, so the
// handler may store into it.
std::atomic<int> gStop{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int sig) { gStop.store(sig, std::memory_order_relaxed); }

// A closed terminal (SIGHUP) and a reader gone from a pipe (SIGPIPE) stop
// the run as Ctrl-C does: what finished is kept, no temporary file stays.
void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // A second Ctrl-C ends the process at once, as it would without us.
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // Every later write to the pipe fails with EPIPE instead of ending the
    // process part-way through its clean-up.
    sa.sa_flags = 0;
    sigaction(SIGPIPE, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    CatchStopSignals();
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const int status = RunBatchCommand(args, stdout, stderr, ::isatty(2) == 1, &gStop);
    // The final state and the summary are output too: a failed write is a
    // failure, and a reader gone from the pipe is a SIGPIPE's stop.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zorvant-batch: cannot write standard output: %s\n", std::strerror(errno));
        if (status == kStatusComplete && gStop.load() == SIGPIPE) return kStatusStoppedByBrokenPipe;
        return status == kStatusComplete ? kStatusOutputFailed : status;
    }
    return status;
}
