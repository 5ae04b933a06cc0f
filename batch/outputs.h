// The files a command writes, checked before any run: two outputs that lead
// to one file (by name, through a link, or as the file standard output
// goes to) would replace each other, so the command is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/sweep.h"

struct OutputPlan {
    std::string Project;                 // never to be replaced
    std::optional<std::string> Summary;  // "-" for standard output
    std::optional<std::string> Csv;      // in a sweep a pattern with {i}
    std::optional<std::string> Archive;  // a single run's run archive
    bool Sweep = false;
    RunRange Range;                       // the runs that write a CSV
    bool ReportToStandardOutput = false;  // the report goes to standard output
};

// "" when every output is a file of its own; else why not, naming them.
std::string OutputClash(const OutputPlan& plan);

// The indices whose --csv name (pattern with {i}) is exactly name.
std::vector<long long> IndicesOfName(const std::string& pattern, const std::string& name);
