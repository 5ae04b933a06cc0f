// zorvant-batch --from-archive FILE (--at-step N | --at-time SECONDS): the
// state of one step of a recorded run (project/run_archive.h), replayed
// from the archive's nearest kept state with the events on the way, and
// printed as a run prints its final state (with --exact its 21 digits and
// hexadecimal values). Nothing is run beyond the replay and nothing written.
#pragma once

#include <atomic>
#include <string>

#include "batch/options.h"

struct RestoreResult {
    int Status = 0;       // an exit status of batch/command.h
    std::string Report;   // for standard output ("" when refused)
    std::string Message;  // for standard error ("" when none)
};

// stop, when given, holds the signal that asked to stop (0 while none did);
// it is looked at between stretches of the replay.
RestoreResult RestoreFromArchive(const BatchOptions& o, const std::atomic<int>* stop);
