// The strip chart, window class "STRIPCHART": two or three series, one
// above the other, against one time axis, over the last N samples given to it. Each
// axis is scaled to what it shows, with ticks at round numbers (1, 2 or 5
// times a power of ten), grid lines and labels; values that are not finite
// leave a gap in their line. Drawn off-screen and copied in one step, like
// the skinned button, in the colours the caller gives (the skin has them for
// both themes).
//
// Typical use:
//   HWND chart = CreateStripChart(panel, 300, 10, 200, 420, 160);
//   StripChartSetCaptions(chart, "dE/E0", "r (m)", "t (s)");
//   StripChartSetColours(chart, ChartColoursForTheme(Theme));
//   SendMessage(chart, WM_SETFONT, WPARAM(font), 0);
//   ... at each frame tick:  StripChartAdd(chart, t, drift, r);
// A third series: StripChartSetSeriesCaptions with three captions, then
// StripChartAdd(chart, t, {drift, r, error}).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

inline constexpr const char* kStripChartClass = "STRIPCHART";

// Samples kept when nothing else is asked for, and the most that can be.
inline constexpr std::size_t kDefaultChartSamples = 1200;
inline constexpr std::size_t kMaxChartSamples = 100000;
// Series a chart draws at most (each in a pane of its own).
inline constexpr int kMaxChartSeries = 3;

struct StripChartColours {
    COLORREF back = RGB(0, 0, 0);         // behind everything
    COLORREF frame = RGB(110, 110, 110);  // the panes' outlines
    COLORREF grid = RGB(45, 45, 45);      // lines at the ticks
    COLORREF text = RGB(200, 200, 200);   // tick labels and the time caption
    // From the top pane down (and their captions).
    std::array<COLORREF, kMaxChartSeries> series = {RGB(255, 255, 0), RGB(0, 200, 255), RGB(255, 128, 224)};
};

struct ChartSample {
    double time = 0;
    std::array<double, kMaxChartSeries> value = {0, 0, 0};  // from the top pane down
};

// Registers "STRIPCHART" on first use and creates the chart as a child of
// parent; 0 on failure.
HWND CreateStripChart(HWND parent, int id, int x, int y, int width, int height);

// Texts drawn in the top-left corner of each pane and beside the time labels.
// Two series (the chart's start).
void StripChartSetCaptions(HWND chart, const std::string& upper, const std::string& lower, const std::string& time);
// As many series as captions (2 .. kMaxChartSeries; others change nothing).
void StripChartSetSeriesCaptions(HWND chart, std::span<const std::string> series, const std::string& time);
int StripChartSeriesCount(HWND chart);
void StripChartSetColours(HWND chart, const StripChartColours& colours);
// Keeps the last `samples` (2 .. kMaxChartSamples); the oldest beyond go now.
void StripChartSetCapacity(HWND chart, std::size_t samples);
// One sample at the end; the oldest drops out when the chart is full.
// Repaints. Times need not increase: the time axis spans the samples kept.
void StripChartAdd(HWND chart, double time, double upper, double lower);
// The same with a value for each series, from the top pane down (missing
// ones are not finite, extra ones are dropped).
void StripChartAdd(HWND chart, double time, std::span<const double> values);
// Drops every sample and repaints.
void StripChartClear(HWND chart);

// What the chart holds, oldest first (empty for a window that is no chart).
std::vector<ChartSample> StripChartSamples(HWND chart);
std::size_t StripChartCapacity(HWND chart);

// ---------------------------------------------------------------- axes

// An axis over a range: Low..High is what the pane spans; the ticks are
// First + i * Step for i < Count, all within it. Empty when there was nothing
// finite to show.
struct ChartAxis {
    bool Empty = true;
    double Low = 0, High = 0;
    double First = 0, Step = 0;
    int Count = 0;
    double Tick(int i) const { return First + i * Step; }
};

// Scales an axis to the finite range lo..hi (lo <= hi) with at most maxTicks
// ticks (at least 2) at round numbers. With extend, Low and High move out to
// the ticks next to the range (a value axis); without, they stay lo and hi (the
// time axis, which scrolls). A single value gets a range around it: 1% of it
// each way, or -1..1 for 0. Not finite or lo > hi: Empty.
ChartAxis ScaleAxis(double lo, double hi, int maxTicks, bool extend);

// A tick's label, with as many digits as the step between ticks needs and
// no more: "0", "0.4", "-15", "120", "2.5e-9", "1.48e11". Never follows the
// process locale.
std::string TickLabel(double value, double step);

// Where the chart draws, for its callers and tests: the panes, the row of
// time labels, and the axes of the samples it holds now.
struct StripChartLayout {
    int Panes = 2;                             // one a series
    std::array<RECT, kMaxChartSeries> Pane{};  // from the top down; outlines on their edges
    RECT TimeRow{};
    ChartAxis Time;
    std::array<ChartAxis, kMaxChartSeries> Value;
    int LabelWidth = 0;  // the margin left of the panes for the value labels
};
StripChartLayout StripChartLayoutOf(HWND chart);

// Draws the chart at its window's client size into dc (an off-screen bitmap
// of at least that size), as its paint does.
void DrawStripChart(HWND chart, HDC dc);

LRESULT StripChartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
