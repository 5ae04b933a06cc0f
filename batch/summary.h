// The summary of a set of runs: one row per run, as CSV or as JSON lines.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/start_values.h"

struct SummaryFormat {
    bool JsonLines = false;
    bool Exact = false;              // the final state also as 21 digits and as %La
    bool ExactOrbit = false;         // the position error at the end (the exact two-body motion)
    std::vector<StartField> Varied;  // a column for each, in this order
};

// The CSV header line with its "\n"; JSON lines have none ("").
std::string SummaryHeader(const SummaryFormat& format);

// What a summary row says of one run.
struct SummaryEntry {
    long long Index = 0;
    std::span<const StartOverride> Point;  // the varied values, in the format's order
    RunEnd End = RunEnd::Complete;
    const RunReport* Report = nullptr;  // the run's figures; only its start state when it did not start
};
// One row with its "\n".
std::string SummaryRow(const SummaryFormat& format, const SummaryEntry& entry);

// The word for an end in the summary's end column.
const char* RunEndName(RunEnd end);

// A long double with 21 significant digits, enough to tell every 80-bit value
// apart ("1.49597870700000000000e11" style, from std::to_chars).
std::string TwentyOneDigits(long double v);
// The 80-bit value as printf's %La writes it ("0x9.3a2f1p+34").
std::string HexLongDouble(long double v);
