#include "batch/study.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "batch/start_values.h"
#include "batch/summary.h"
#include "batch/texts.h"

namespace {

// A figure of the line: four significant digits, or nan.
std::string Figure(long double v) { return std::isfinite(v) ? Text(v, kFourDigitMask) : "nan"; }

bool Usable(const StudyPoint& p) {
    return p.End == RunEnd::Complete && std::isfinite(p.PositionError) && p.PositionError > 0 &&
           std::isfinite(p.Dt) && p.Dt != 0;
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
