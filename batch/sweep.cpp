/*
 * Treats a run index as a mixed-radix number with one digit per axis, the last axis least
 * significant, so a run's values follow from its index alone and the grid is never stored.
 */
#include "batch/sweep.h"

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
    return (index / stride) % axes_[axis].Count;
}

long long SweepGrid::RunsAt(std::size_t axis, long long j, long long end) const {
    // The position repeats every stride * count runs and holds for stride runs.
    long long stride = 1;
    for (std::size_t i = axes_.size(); i-- > axis + 1;) stride *= axes_[i].Count;
    const long long period = stride * axes_[axis].Count;
    // How far the unfinished period reaches into j's block, clamped below to 0 .. stride. With
    // counts 2 and 3, the last axis, j = 1 and end = 5: one full period gives 1, the rest 1, so 2
    // (runs 1 and 4).
    const long long within = end % period - j * stride;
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
    auto edge = [&](long long part) {
        // The product can exceed 64 bits. 10 runs in 3 parts give the edges 0, 3, 6, 10;
        // neighbours share an edge, so no run is lost or doubled.
        return static_cast<long long>(static_cast<__int128>(runs) * part / n);
    };
    return {edge(k - 1), edge(k)};
}

int UsableProcessors() {
    // The affinity mask comes first because the process may be held to fewer processors than are
    // online.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}
