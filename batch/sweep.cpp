/*
 * Translates between a flat run index and positions on the axes of a grid, and tells how a range
 * of runs spreads over one axis without walking through it. An index is read as a number whose
 * digits are the axis positions, the last axis being the lowest digit; the stride of an axis is
 * the product of the counts after it. Counts are used as divisors, so each must be at least 1.
 */
#include "batch/sweep.h"

#include <algorithm>
#include <cmath>

#include <sched.h>
#include <unistd.h>

long long SweepGrid::Runs() const {
    long long n = 1;
    for (const SweepAxis& a : axes_) n *= a.Count;  // the parser keeps it in range
    return n;
}

long long SweepGrid::Coordinate(long long index, std::size_t axis) const {
    long long stride = 1;
    for (std::size_t i = axes_.size(); i-- > axis + 1;) stride *= axes_[i].Count;
    // With counts 2, 3 and 4 the strides are 12, 4 and 1, so run 17 is at position 1 on every
    // axis.
    return (index / stride) % axes_[axis].Count;
}

long long SweepGrid::RunsAt(std::size_t axis, long long j, long long end) const {
    // The position repeats every stride * count runs and holds for stride runs.
    long long stride = 1;
    for (std::size_t i = axes_.size(); i-- > axis + 1;) stride *= axes_[i].Count;
    const long long period = stride * axes_[axis].Count;
    const long long within = end % period - j * stride;
    // Whole periods give stride runs each, and the rest is clipped to the block of j. With stride
    // 4, count 3, j 1 and end 18 that is 4 + 2 = 6: runs 4 to 7, 16 and 17.
    return end / period * stride + (within < 0 ? 0 : within > stride ? stride : within);
}

std::vector<StartOverride> SweepGrid::Point(long long index) const {
    std::vector<StartOverride> point(axes_.size());
    for (std::size_t i = axes_.size(); i-- > 0;) {
        const long long j = index % axes_[i].Count;
        index /= axes_[i].Count;
        point[i] = {axes_[i].Field, AxisValue(axes_[i], j)};
    }
    return point;
}

RunRange ShardRange(long long runs, long long k, long long n) {
    // The product is taken in 128 bits because it can pass long long. Neighbours share an edge, so
    // nothing is lost or doubled: 10 runs in 3 parts have edges 0, 3, 6 and 10.
    auto edge = [&](long long part) { return static_cast<long long>(static_cast<__int128>(runs) * part / n); };
    return {edge(k - 1), edge(k)};
}

namespace {

long long StrideOf(const std::vector<SweepAxis>& axes, std::size_t axis) {
    long long stride = 1;
    for (std::size_t i = axes.size(); i-- > axis + 1;) stride *= axes[i].Count;
    return stride;
}

}  // namespace

bool VisitAxisPositions(const SweepGrid& grid, std::size_t axis, RunRange range, long long limit,
                        const std::function<void(long long j, long double runs)>& visit) {
    if (range.Count() <= 0) return true;
    const long long count = grid.Axes()[axis].Count;
    const long long stride = StrideOf(grid.Axes(), axis);
    // The range as blocks of `stride` runs that share a position; a range
    // of a whole period or more holds every position.
    const long long firstBlock = range.First / stride, lastBlock = (range.Last - 1) / stride;
    // The second test catches a shorter range whose two ends share a position. With stride 4 and
    // count 3, runs 3 to 12 touch 4 blocks, and position 0 would otherwise be visited twice.
    const bool everyPosition = range.Count() / stride >= count || lastBlock - firstBlock + 1 > count;
    const long long positions = everyPosition ? count : lastBlock - firstBlock + 1;
    auto runsAt = [&](long long k) -> long double {
        if (everyPosition)
            return static_cast<long double>(grid.RunsAt(axis, k, range.Last) - grid.RunsAt(axis, k, range.First));
        const long long block = firstBlock + k;
        // The first and last blocks may be cut by the range, so only the overlap counts.
        const long long from = std::max(range.First, block * stride), to = std::min(range.Last, (block + 1) * stride);
        return static_cast<long double>(to - from);
    };
    auto positionOf = [&](long long k) { return everyPosition ? k : (firstBlock + k) % count; };
    if (positions <= limit) {
        for (long long k = 0; k < positions; ++k) visit(positionOf(k), runsAt(k));
        return true;
    }
    const long double share = static_cast<long double>(range.Count()) / static_cast<long double>(limit);
    for (long long s = 0; s < limit; ++s) {
        // There are more positions than limit here, so the picks all differ: 10 positions with
        // limit 4 give 0, 2, 5 and 7.
        const long long k = static_cast<long long>(static_cast<__int128>(positions) * s / limit);
        visit(positionOf(k), share);
    }
    return false;
}

long double SmallestNonZero(const SweepAxis& a, bool* hasZero) {
    long double best = 0;
    *hasZero = false;
    auto consider = [&](long long j) {
        if (j < 0 || j >= a.Count) return;
        const long double v = fabsl(AxisValue(a, j));
        if (v == 0)
            *hasZero = true;
        else if (best == 0 || v < best)
            best = v;
    };
    // The ends, and next to them for an end at 0.
    for (long long j : {0LL, 1LL, a.Count - 2, a.Count - 1}) consider(j);
    // Evenly spaced values that change sign come nearest to 0 around the
    // place where the line between the ends crosses it.
    if (!a.Geometric && a.Count > 2 && ((a.From < 0 && a.To > 0) || (a.From > 0 && a.To < 0))) {
        const long double n = static_cast<long double>(a.Count - 1);
        const long double at = a.From * n / (a.From - a.To);
        const long long j = static_cast<long long>(floorl(at));
        // The margin allows for rounding and for a value of exactly 0 at the crossing. From -1 to
        // 1 in 4 values crosses at 1.5, and positions 1 and 2 give 1/3.
        for (long long k = j - 2; k <= j + 3; ++k) consider(k);
    }
    return best;
}

int UsableProcessors() {
    cpu_set_t set;
    // The affinity mask leaves out processors this process is barred from; the online count serves
    // only when the mask cannot be read.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}
