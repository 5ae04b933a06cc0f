// The command line of zorvant-batch.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/start_values.h"
#include "simulation/manoeuvre.h"

struct BatchOptions {
    std::string Project;                     // project file to run
    std::optional<long long> Steps;          // --steps N
    std::optional<long double> Time;         // --time SECONDS (a duration, >= 0)
    std::optional<long double> Dt;           // --dt SECONDS, read like a typed time step; or --set dt=
    std::optional<long long> Every;          // --every K (>= 1)
    std::optional<std::string> Csv;          // --csv FILE, "-" for standard output; a sweep's has "{i}"
    std::vector<StartOverride> Set;          // --set NAME=VALUE, the last for each name (dt goes to Dt)
    std::vector<SweepAxis> Vary;             // --vary NAME=[log:]FROM:TO:COUNT, in the order given
    std::optional<long long> Jobs;           // --jobs N (>= 1)
    std::optional<std::string> Summary;      // --summary FILE (.csv or .jsonl, or "-")
    long long ShardK = 1, ShardN = 1;        // --shard K/N, 1 <= K <= N
    bool Exact = false;                      // --exact
    bool ExactOrbit = false;                 // --exact-orbit: the exact two-body motion beside the run
    std::optional<SweepAxis> Study;          // --study dt=[log:]FROM:TO:COUNT, smallest |dt| first
    std::vector<BurnSpec> Burns;             // --burn SPEC, in the order given
    std::optional<long double> Hohmann;      // --hohmann RADIUS (m, > 0)
    std::optional<std::string> Archive;      // --archive FILE: the run's start, keyframes and events
    std::optional<long long> KeyframeEvery;  // --keyframe-every N (>= 1)
    std::optional<std::string> FromArchive;  // --from-archive FILE
    std::optional<long long> AtStep;         // --at-step N
    std::optional<long double> AtTime;       // --at-time SECONDS (a clock value)
    std::string AtTimeText;                  // as given, for messages
    bool Quiet = false;                      // --quiet: no progress line
    bool Help = false;
    bool Version = false;
};

struct ParsedOptions {
    BatchOptions Options;
    std::string Error;  // "" when the command line is usable
};

// Parses the arguments after the program name. Long options take their value
// as the next argument or after "="; "--" ends the options. A value may start
// with "-" (a negative --dt). --help and --version win over every other
// problem except an unknown option, which is always an error.
ParsedOptions ParseBatchOptions(std::span<const std::string_view> args);

// Rows every K steps so that a run of n steps gives about 1000 rows.
long long DefaultEvery(long long steps);

// Steps for a duration: ceil(time / |dt|), where a quotient within a few
// rounding errors of a whole number counts as that number (3600 s at
// dt 0.1 s is 36000 steps, not 36001). Empty when it does not fit.
std::optional<long long> StepsForDuration(long double time, long double dt);

// Replaces every "{i}" of a --csv pattern with the run's index.
std::string ExpandRunPattern(std::string_view pattern, long long index);

// True when a --summary name asks for JSON lines (".jsonl", any case).
bool SummaryIsJsonLines(std::string_view name);

// The --help text.
std::string BatchUsage();
