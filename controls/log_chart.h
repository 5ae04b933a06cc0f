// The log-log chart, window class "LOGCHART": series of points (x, y > 0)
// against one logarithmic x axis, each series in a pane of its own with a
// logarithmic y axis, ticks at the powers of ten (and at 2 and 5 times them
// when a pane spans less than two decades), a vertical mark at one x across
// every pane, and a note beside each series (a fitted slope). Points that
// are not finite or not above 0 are left out and break the line. Drawn
// off-screen and copied in one step, like the strip chart, in the strip
// chart's colours.
//
//   HWND chart = CreateLogChart(panel, 400, 6, 100, 400, 300);
//   LogChartSetSeries(chart, {{"position error (m)", {{900, 2.3e4}, ...}, "order: 1.955"}, ...},
//                     "dt (s)", 3600);
//   LogChartSetColours(chart, ChartColoursForTheme(Theme));
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "controls/strip_chart.h"
#include "platform/platform.h"

inline constexpr const char* kLogChartClass = "LOGCHART";

struct LogChartSeries {
    std::string Caption;                            // above its pane, in its colour
    std::vector<std::pair<double, double>> Points;  // (x, y) in the order drawn
    std::string Note;                               // beside the caption, in its colour
};

// Registers "LOGCHART" on first use and creates the chart as a child of
// parent; 0 on failure.
HWND CreateLogChart(HWND parent, int id, int x, int y, int width, int height);

// The series (at most kMaxChartSeries, each in the strip chart's series
// colour of its place), the x axis's caption and where the mark stands
// (not finite: no mark). Repaints.
void LogChartSetSeries(HWND chart, const std::vector<LogChartSeries>& series, const std::string& xCaption, double mark);
void LogChartSetColours(HWND chart, const StripChartColours& colours);
std::vector<LogChartSeries> LogChartSeriesOf(HWND chart);

// A logarithmic axis: Low..High (powers of ten, or 2 and 5 times them) is
// what a pane spans; ticks at First * Ratio^i up to High.
struct LogAxis {
    bool Empty = true;
    double Low = 1, High = 10;
    std::vector<double> Ticks;
};
// The axis over the positive finite values lo..hi: out to the powers of ten
// around them, or to the nearest of 1, 2 and 5 times them when that spans
// less than two decades (with ticks at each). Empty when lo is not above 0.
LogAxis ScaleLogAxis(double lo, double hi);

// Where the chart draws (tests): a pane per series, the row of x labels.
struct LogChartLayout {
    int Panes = 0;
    std::array<RECT, kMaxChartSeries> Pane{};
    std::array<LogAxis, kMaxChartSeries> Y;
    LogAxis X;
    RECT XRow{};
    int LabelWidth = 0;
};
LogChartLayout LogChartLayoutOf(HWND chart);
// The pixel of a value in a pane of the layout (clamped to the pane).
int LogChartX(const LogChartLayout& l, double x);
int LogChartY(const LogChartLayout& l, int pane, double y);

// Draws the chart at its window's client size into dc (an off-screen bitmap
// of at least that size), as its paint does.
void DrawLogChart(HWND chart, HDC dc);

LRESULT LogChartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
