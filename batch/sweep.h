// A sweep: the grid of every combination of the varied start values, the
// part of it one shard runs, and the runs spread over worker threads.
#pragma once

#include <atomic>
#include <functional>
#include <span>
#include <vector>

#include "batch/start_values.h"

// Run indices go from 0 to Runs() - 1; the last axis changes fastest (the
// first --vary is the outer loop).
class SweepGrid {
public:
    explicit SweepGrid(std::vector<SweepAxis> axes) : axes_(std::move(axes)) {}
    const std::vector<SweepAxis>& Axes() const { return axes_; }
    long long Runs() const;  // 1 for no axes
    // The axis's position of a run: 0 .. Count - 1.
    long long Coordinate(long long index, std::size_t axis) const;
    // How many of the runs 0 .. end - 1 are at position j of the axis.
    long long RunsAt(std::size_t axis, long long j, long long end) const;
    // The run's values, one per axis in the axes' order.
    std::vector<StartOverride> Point(long long index) const;

private:
    std::vector<SweepAxis> axes_;
};

// The runs of part k (1-based) of n equal parts: [First, Last). The parts
// follow each other, so parts 1 .. n together are every run in order, once.
struct RunRange {
    long long First = 0, Last = 0;
    long long Count() const { return Last - First; }
};
RunRange ShardRange(long long runs, long long k, long long n);

// The runs of a range by their position on one axis, without visiting each
// run: visit(j, runs) for every position j the range holds, with the number
// of its runs there. A range that holds more than `limit` positions has
// `limit` of them visited, spread evenly, each with its share of the runs,
// so the shares still add up to the range's runs; returns false then.
bool VisitAxisPositions(const SweepGrid& grid, std::size_t axis, RunRange range, long long limit,
                        const std::function<void(long long j, long double runs)>& visit);

// The axis's value of least magnitude other than 0, found without visiting
// every value; 0 when 0 is its only value. hasZero: whether 0 is a value.
long double SmallestNonZero(const SweepAxis& axis, bool* hasZero);

// The worker threads RunInParallel could start, and why it could not start
// the others (an error number; 0 when it started all). With no thread it
// runs nothing.
struct ParallelStart {
    int Threads = 0;
    int Error = 0;
};

// Runs Work(i) for each i in range on `jobs` worker threads, taking the
// indices in increasing order, and hands each result to Deliver on the
// calling thread in index order. Tick is called on the calling thread about
// twenty times a second while the runs go on. Once stop is nonzero no further
// run begins (the runs under way see it themselves). Work runs at most a
// bounded number of indices ahead of the last delivered one, so a slow run
// never makes the others' results pile up without end. When the system
// gives fewer threads than asked for, the runs go on those it gave.
template <class Result>
struct ParallelRuns {
    std::function<Result(long long index)> Work;
    std::function<void(long long index, Result&& result)> Deliver;
    std::function<void()> Tick;
    // Called on the calling thread once the threads are started, before
    // the first result (not when none could be started).
    std::function<void(const ParallelStart&)> Started;
};

// The number of processors this process may use.
int UsableProcessors();

#include "batch/sweep_impl.h"
