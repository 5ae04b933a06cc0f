// The command line of zorvant-batch.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct BatchOptions {
    std::string Project;                    // project file to run
    std::optional<long long> Steps;         // --steps N
    std::optional<long double> Time;        // --time SECONDS (a duration, >= 0)
    std::optional<long double> Dt;          // --dt SECONDS, read like a typed time step
    std::optional<long long> Every;         // --every K (>= 1)
    std::optional<std::string> Csv;         // --csv FILE, "-" for standard output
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

// The --help text.
std::string BatchUsage();
