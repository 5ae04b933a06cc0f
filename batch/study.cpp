/*
 * Runs the same simulated time once for each time step of a list and fits how the error at the end
 * depends on the step's size. RunStudy hands each list index to a worker, where RunOne integrates
 * a copy of the base start and keeps both the full report and a small point. The points feed the
 * printed lines and the fit, the reports feed the CSV. Step counts come from one function, so the
 * total told beforehand and the runs themselves agree.
 */
#include "batch/study.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "batch/options.h"
#include "batch/start_values.h"
#include "batch/summary.h"
#include "batch/texts.h"
#include "simulation/run_start.h"

namespace {

// A figure of the line: four significant digits, or nan.
std::string Figure(long double v) { return std::isfinite(v) ? Text(v, kFourDigitMask) : "nan"; }

// Both logarithms of the fit need a finite argument above 0. A negative Dt passes because its
// magnitude is used, and a run that ended early is left out because its error belongs to another
// moment.
bool Usable(const StudyPoint& p) {
    return p.End == RunEnd::Complete && std::isfinite(p.PositionError) && p.PositionError > 0 && std::isfinite(p.Dt) &&
           p.Dt != 0;
}

}  // namespace

std::string StudyLine(const StudyPoint& p) {
    std::string line = "dt=" + ExactShortest(p.Dt) + " steps=" + Whole(p.Steps) +
                       " position_error=" + Figure(p.PositionError) + " energy_error=" + Figure(p.EnergyError);
    if (p.End != RunEnd::Complete) line += std::string(" end=") + RunEndName(p.End);
    return line + "\n";
}

std::optional<long double> FittedOrder(std::span<const StudyPoint> points) {
    std::vector<long double> x, y;
    for (const StudyPoint& p : points)
        if (Usable(p)) {
            x.push_back(logl(fabsl(p.Dt)));
            y.push_back(logl(p.PositionError));
        }
    if (x.size() < 2) return std::nullopt;
    long double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<long double>(x.size());
    my /= static_cast<long double>(y.size());
    long double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    if (!(sxx > 0)) return std::nullopt;  // one |dt| only
    // For an error that grows as |dt| to the power p the slope is p. Steps 100 and 200 with errors
    // 1 and 4 give sxx 0.240 and sxy 0.480, so the order is 2.
    return sxy / sxx;
}

std::string OrderLine(std::span<const StudyPoint> points) {
    const std::optional<long double> order = FittedOrder(points);
    if (!order || !std::isfinite(*order))
        return "order: - (it needs two or more time steps of different size whose runs completed with a position "
               "error above 0)\n";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(*order));
    return std::string("order: ") + buf + "\n";
}

std::vector<long double> StudyTimeSteps(const SweepAxis& axis) {
    std::vector<long double> dts;
    for (long long j = 0; j < axis.Count; ++j) dts.push_back(AxisValue(axis, j));
    return dts;
}

std::optional<long long> StudyRunSteps(const StudyWork& w, long double dt) {
    // The step is converted just as RunOne converts it, so the count fits the step the run really
    // uses.
    return StepsForDuration(w.Time, RunTimeStep(dt));
}

std::optional<long double> StudyTotalSteps(const StudyWork& w) {
    // A floating sum, since the counts of many long runs together could pass the range of long
    // long.
    long double total = 0;
    for (long double dt : w.Dts) {
        const std::optional<long long> n = StudyRunSteps(w, dt);
        if (!n) return std::nullopt;
        total += static_cast<long double>(*n);
    }
    return total;
}

namespace {

// One run as the command's sweep makes it: the start with dt replaced, its
// rows' spacing for the checks of its figures, the exact motion beside it.
StudyRun RunOne(const StudyWork& w, long double dt, const std::atomic<int>* stop, std::atomic<long long>* stepsDone) {
    StudyRun out;
    out.Given = dt;
    BatchStart start = w.Base;
    start.Locals.dt = RunTimeStep(dt);
    RunSettings settings;
    // A refused count becomes a run of 0 steps here; StudyTotalSteps tells the caller of it
    // beforehand.
    settings.Steps = StudyRunSteps(w, dt).value_or(0);
    settings.Every = DefaultEvery(settings.Steps);
    settings.Stop = stop;
    settings.ExactOrbit = true;
    long long counted = 0;
    // done is this run's total so far, while stepsDone is shared by all workers, so only the
    // increase is added: totals of 1000 and then 2500 add 1000 and 1500.
    settings.Progress = [&](long long done) {
        if (stepsDone) stepsDone->fetch_add(done - counted, std::memory_order_relaxed);
        counted = done;
    };
    out.Report = Integrate(start, settings, nullptr);
    // Adds the steps made since the last progress call, so the shared count ends at the report's
    // own figure.
    if (stepsDone) stepsDone->fetch_add(out.Report.StepsDone - counted, std::memory_order_relaxed);
    // The point holds the converted step, which the fit can take a logarithm of; Given keeps the
    // one asked for.
    out.Point = {start.Locals.dt, out.Report.StepsDone, out.Report.End, out.Report.PositionError,
                 out.Report.LargestEnergyError};
    return out;
}

}  // namespace

ParallelStart RunStudy(const StudyWork& w, int jobs, const std::atomic<int>* stop, std::atomic<long long>* stepsDone,
                       const std::function<void(long long index, StudyRun&& run)>& deliver) {
    ParallelRuns<StudyRun> runs;
    runs.Work = [&](long long index) { return RunOne(w, w.Dts[std::size_t(index)], stop, stepsDone); };
    runs.Deliver = [&](long long index, StudyRun&& r) {
        if (deliver) deliver(index, std::move(r));
    };
    return RunInParallel(RunRange{0, static_cast<long long>(w.Dts.size())}, jobs, stop, runs);
}

std::string StudySummaryCsv(std::span<const StudyRun> runs) {
    SummaryFormat format;
    format.ExactOrbit = true;
    format.Varied = {StartField::Dt};
    std::string csv = SummaryHeader(format);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const StartOverride point{StartField::Dt, runs[i].Given};
        SummaryEntry e;
        e.Index = static_cast<long long>(i);
        // The span refers to the local point, so the row has to be built before this pass of the
        // loop ends.
        e.Point = {&point, 1};
        e.End = runs[i].Report.End;
        e.Report = &runs[i].Report;
        csv += SummaryRow(format, e);
    }
    return csv;
}
