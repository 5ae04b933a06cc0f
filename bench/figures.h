// FIGURE lines for bench/run: each benchmark binary prints its results as
//   FIGURE <name> <value> <unit> <goal>
// (goal "-" when there is none, else e.g. ">=0.95" or "<=50"), and bench/run
// gathers them from every binary into one table.
//
// A binary that prints no FIGURE line at all still shows up: bench/run then
// takes each row of the framework's console table (name, real time, unit).
// ZV_BENCHMARK_MAIN() instead of BENCHMARK_MAIN() prints the same as FIGURE
// lines (best of repetitions); binaries with figures of their own, or goals,
// call PrintFigure.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zvbench {

inline void PrintFigure(const std::string& name, double value, const std::string& unit, const std::string& goal = "-") {
    std::printf("FIGURE %s %.6g %s %s\n", name.c_str(), value, unit.c_str(), goal.c_str());
    std::fflush(stdout);
}

// Figure names are single words: "step/bare" -> "step_bare".
inline std::string FigureName(std::string name) {
    for (char& c : name)
        if (c == ' ' || c == '/' || c == ':' || c == '\t') c = '_';
    return name;
}

// The console output as usual, and each plain run kept for a figure.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        std::string name;
        double realTime;  // per iteration, in unit
        std::string unit;
        benchmark::UserCounters counters;
    };

    // Colours only on a terminal: bench/run reads the output from a file.
    FigureReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            results.push_back(
                {r.benchmark_name(), r.GetAdjustedRealTime(), benchmark::GetTimeUnitString(r.time_unit), r.counters});
        }
    }

    // One figure per run (the best of repeated runs of the same name).
    void PrintTimeFigures() const {
        std::vector<const Result*> best;
        for (const Result& r : results) {
            bool seen = false;
            for (const Result*& b : best)
                if (b->name == r.name) {
                    seen = true;
                    if (r.realTime < b->realTime) b = &r;
                }
            if (!seen) best.push_back(&r);
        }
        for (const Result* b : best) PrintFigure(FigureName(b->name), b->realTime, b->unit);
    }

    std::vector<Result> results;
};

}  // namespace zvbench

#define ZV_BENCHMARK_MAIN()                                               \
    int main(int argc, char** argv) {                                     \
        benchmark::Initialize(&argc, argv);                               \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        zvbench::FigureReporter reporter;                                 \
        benchmark::RunSpecifiedBenchmarks(&reporter);                     \
        reporter.PrintTimeFigures();                                      \
        benchmark::Shutdown();                                            \
        return 0;                                                         \
    }
