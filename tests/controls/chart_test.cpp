// The strip chart: its axes and tick labels as tables, the bounded buffer of
// samples, and what it paints (the off-screen bitmap it draws, and the
// window) in both themes' colours.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "controls/strip_chart.h"
#include "platform/testing.h"
#include "tests/controls/support.h"
#include "ui/skin.h"

using namespace bt;

namespace {

// Checks the strip chart from its arithmetic up to its pixels. The first tests call ScaleAxis,
// TickLabel and ChartColoursForTheme directly and need no window. The ChartTest fixture then gives
// each test a fresh chart on a panel: a test adds samples, asks the chart for its layout, draws it
// into a Picture and looks for exact colours at the places X and Y work out from that layout. The
// layout follows from the samples and captions, so it has to be fetched after they are set and
// before positions are computed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 1, 2 or 5 times a power of ten.
bool RoundStep(double step) {
    // The small addition keeps an exact power of ten in its own decade when its logarithm comes
    // out a hair low: 2.9999999999 still floors to 3, giving 1000 and not 100.
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    // The factor 10 accepts a step whose decade was still found one too low, such as 1000 seen as
    // 10 times 100.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (std::fabs(step - m * power) <= 1e-9 * step) return true;
    return false;
}

// Exact results for chosen ranges. With extend the ends move out to whole steps, without it they
// stay where the data ends and the ticks start at the first multiple inside.
TEST(ChartAxis, ScalesToRoundTicks) {
    struct Case {
        const char* name;
        double lo, hi;
        int maxTicks;
        bool extend;
        double low, high, first, step;
        int count;
    };
    // From 0.13 to 0.87 a step of 0.2 would need the six ticks 0 to 1.0 when extended, one over
    // the limit of 5, so the step becomes 0.5 with ticks 0, 0.5 and 1. Not extended, only 0.2,
    // 0.4, 0.6 and 0.8 lie inside, so 0.2 fits. A range of no width is opened by 1 on both sides
    // in these rows: 100 becomes 99 to 101.
    const Case cases[] = {
        {"unit range", 0, 1, 6, true, 0, 1, 0, 0.2, 6},
        {"too many at 0.2: 0.5", 0.13, 0.87, 5, true, 0, 1, 0, 0.5, 3},
        {"time axis keeps its ends", 0.13, 0.87, 5, false, 0.13, 0.87, 0.2, 0.2, 4},
        {"r of an ellipse", 1.47e11, 1.52e11, 5, true, 1.46e11, 1.52e11, 1.46e11, 2e9, 4},
        {"small drift both ways", -3.2e-9, 1.1e-9, 5, true, -4e-9, 2e-9, -4e-9, 2e-9, 4},
        {"all zero", 0, 0, 5, true, -1, 1, -1, 0.5, 5},
        {"a year in seconds", 0, 3.15e7, 6, false, 0, 3.15e7, 0, 1e7, 4},
        {"one sample at 100 s", 100, 100, 6, false, 99, 101, 99, 0.5, 5},
        {"negative only", -870, -130, 5, true, -1000, 0, -1000, 500, 3},
        {"fewer than two ticks asked", 0, 10, 1, true, 0, 10, 0, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartAxis a = ScaleAxis(c.lo, c.hi, c.maxTicks, c.extend);
        ASSERT_FALSE(a.Empty);
        // The tolerance follows the larger end of the axis, so an expected 0 may come out as
        // rounding noise: for the ellipse's r it is 1e-12 * 1.52e11, about 0.15. The 1e-300 keeps
        // it above zero whatever the ends are.
        const double tol = 1e-12 * std::max({std::fabs(c.low), std::fabs(c.high), 1e-300});
        EXPECT_NEAR(a.Low, c.low, tol);
        EXPECT_NEAR(a.High, c.high, tol);
        EXPECT_NEAR(a.First, c.first, tol);
        EXPECT_NEAR(a.Step, c.step, 1e-12 * c.step);
        EXPECT_EQ(a.Count, c.count);
    }
}

// Extreme ranges, held to general rules instead of exact figures: finite ends in the right order,
// a round step, and a bounded number of ticks that lie on the axis.
TEST(ChartAxis, EveryRangeGivesFewRoundTicksInsideTheAxis) {
    struct Case {
        double lo, hi;
        int maxTicks;
    };
    const Case cases[] = {
        {1.496e11, 1.496e11 + 1, 5},  // rounding noise on a large value: a drawable range
        {-1e308, 1e308, 5},           // no overflow to infinity
        {5e-324, 1e-323, 4},          // subnormals
        {-7.77e-13, 3.3e-13, 7},
        {2.7e-3, 2.7000001e-3, 3},
        {-5, 5, 11},
        {1e7, 4e7, 2},
        {0.1, 0.30000000000000004, 5},
    };
    for (const Case& c : cases) {
        for (bool extend : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << (extend ? " extended" : ""));
            const ChartAxis a = ScaleAxis(c.lo, c.hi, c.maxTicks, extend);
            ASSERT_FALSE(a.Empty);
            EXPECT_TRUE(std::isfinite(a.Low) && std::isfinite(a.High) && std::isfinite(a.Step));
            EXPECT_LT(a.Low, a.High);
            EXPECT_TRUE(RoundStep(a.Step)) << a.Step;
            // An extended axis has a tick at both ends, so at least two. One that keeps its ends
            // may have room for a single round value.
            EXPECT_GE(a.Count, extend ? 2 : 1);
            // A limit below 2 is treated as 2, as in the table above, where asking for 1 gives two
            // ticks.
            EXPECT_LE(a.Count, std::max(2, c.maxTicks));
            // Ticks are computed, so one at the very end may land just past it; a millionth of a
            // step is allowed for that.
            const double slack = a.Step * 1e-6;
            for (int i = 0; i < a.Count; ++i) {
                EXPECT_GE(a.Tick(i), a.Low - slack) << i;
                EXPECT_LE(a.Tick(i), a.High + slack) << i;
            }
            // The axis spans the range (values past 1e306 are drawn at its edge).
            if (std::fabs(c.lo) < 1e300 && std::fabs(c.hi) < 1e300) {
                EXPECT_LE(a.Low, c.lo);
                EXPECT_GE(a.High, c.hi);
            }
        }
    }
}

// One bad end is enough to make the axis empty, whichever end it is. The last pair is finite but
// reversed, and counts as no range either.
TEST(ChartAxis, NothingFiniteGivesAnEmptyAxis) {
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [lo, hi] : {std::pair{kNaN, 1.0}, {0.0, kNaN}, {-inf, 0.0}, {0.0, inf}, {2.0, 1.0}})
        EXPECT_TRUE(ScaleAxis(lo, hi, 5, true).Empty) << lo << ".." << hi;
}

// Shared by the next two tests, so that the same table is checked under the default locale and
// under one with a decimal comma.
void CheckLabels() {
    struct Case {
        double value, step;
        const char* label;
    };
    // The step decides the number of decimals, not the value: 1 by 0.2 is "1.0". In exponent form
    // the step is taken relative to the value's power of ten: 5e9 is 0.05 of 1e11, so 1.5e11 needs
    // two decimals and reads "1.50e11", in line with "1.55e11". Zero is a plain "0" at any of
    // these steps, and so is a value far smaller than its step.
    const Case cases[] = {
        {0, 0.2, "0"},
        {0.4, 0.2, "0.4"},
        {1, 0.2, "1.0"},
        {0.30000000000000004, 0.1, "0.3"},
        {1e-17, 0.1, "0"},  // rounding noise at zero
        {-15, 5, "-15"},
        {120, 20, "120"},
        {0.05, 0.01, "0.05"},
        {0.0015, 5e-4, "0.0015"},
        {99999, 1, "99999"},
        {2.5e-9, 5e-10, "2.5e-9"},
        {-4.000000000000001e-9, 2e-9, "-4e-9"},
        {1e-7, 1e-7, "1e-7"},
        {1.48e11, 2e9, "1.48e11"},
        {1.55e11, 5e9, "1.55e11"},
        {1.5e11, 5e9, "1.50e11"},  // as many digits as its neighbours
        {3e7, 1e7, "3e7"},
        {1e6, 1e5, "1.0e6"},
        {-2.9e-300, 1e-301, "-2.9e-300"},
    };
    for (const Case& c : cases) EXPECT_EQ(TickLabel(c.value, c.step), c.label) << c.value << " by " << c.step;
}

TEST(ChartAxis, TickLabelsShowWhatTheStepNeeds) { CheckLabels(); }

TEST(ChartAxis, TickLabelsKeepThePointUnderACommaLocale) {
    const char* got = nullptr;
    // The locale's name is spelled differently between systems. setlocale returns null and changes
    // nothing for a name it does not know, so the first one that works stays in force.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if ((got = std::setlocale(LC_ALL, name))) break;
    ASSERT_NE(got, nullptr) << "no German locale installed; tools/install-deps.sh installs locales-all";
    CheckLabels();
    // The locale belongs to the whole process, so later tests would inherit the comma. The checks
    // above use EXPECT, which does not return early, so this line is reached even when a label is
    // wrong.
    std::setlocale(LC_ALL, "C");
}

TEST(ChartColours, BothThemesKeepTheSeriesAndTextReadable) {
    // Contrast of two colours as the usual luminance ratio (1 to 21).
    auto luminance = [](COLORREF c) {
        // Turns an 8-bit sRGB channel into linear light from 0 to 1, since luminance is a weighted
        // sum of linear values.
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
    };
    auto contrast = [&](COLORREF a, COLORREF b) {
        const double la = luminance(a), lb = luminance(b);
        // The 0.05 keeps the ratio finite against black: white on black gives 1.05 / 0.05 = 21.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (std::int16_t theme : {std::int16_t(0), std::int16_t(-1)}) {
        SCOPED_TRACE(theme);
        const StripChartColours c = ChartColoursForTheme(theme);
        // Text has thin strokes and is held to a higher ratio than the lines of the series.
        EXPECT_GE(contrast(c.text, c.back), 4.5);
        EXPECT_GE(contrast(c.series[0], c.back), 3.0);
        EXPECT_GE(contrast(c.series[1], c.back), 3.0);
        EXPECT_GE(contrast(c.series[2], c.back), 3.0);
        EXPECT_NE(c.series[0], c.series[1]);
        EXPECT_NE(c.series[1], c.series[2]);
        EXPECT_NE(c.series[0], c.series[2]);
        EXPECT_GE(contrast(c.frame, c.back), 1.5);
        // The grid is there but stays behind the lines.
        EXPECT_GT(contrast(c.grid, c.back), 1.05);
        // Ranks the two against the same background, so the frame remains the stronger of them in
        // either theme.
        EXPECT_LT(contrast(c.grid, c.back), contrast(c.frame, c.back));
    }
    EXPECT_NE(ChartColoursForTheme(0).back, ChartColoursForTheme(-1).back);
}

// ------------------------------------------------------------ the window

class ChartTest : public ButtonTest {
protected:
    // Leaves a captioned chart in the dark colours, with no samples, for each test.
    void SetUp() override {
        ButtonTest::SetUp();
        // A failed assertion in the base class only returns from its own SetUp, so without this
        // check the chart would be created on a panel that may not exist.
        if (HasFatalFailure()) return;
        chart = CreateStripChart(panel, 300, 10, 10, kW, kH);
        ASSERT_NE(chart, nullptr);
        StripChartSetCaptions(chart, "dE/E0", "r (m)", "t (s)");
        StripChartSetColours(chart, ChartColoursForTheme(0));
    }
    // The chart drawn into an off-screen bitmap of its size.
    struct Picture {
        // Owned by the Picture and freed with it. Draw stores a new one without freeing an old
        // one, so each drawing needs its own Picture, and a Picture is passed by reference, never
        // copied.
        HDC dc = nullptr;
        ~Picture() { DeleteMemoryDC(dc); }
        COLORREF operator()(int x, int y) const { return GetPixel(dc, x, y); }
    };
    void Draw(Picture& p) const {
        p.dc = CreateMemoryDC(kW, kH);
        DrawStripChart(chart, p.dc);
    }
    // Where a value lands in a pane, by the layout the chart reports.
    static int X(const StripChartLayout& l, double t) {
        // Both panes share the time axis, so pane 0 serves for either. The lowest time falls on
        // the first column and the highest on the last, right - 1: in a pane 301 pixels wide with
        // an axis of 0 to 100, t = 50 lands 150 columns from the left.
        const RECT& p = l.Pane[0];
        return p.left + int(std::lround((t - l.Time.Low) / (l.Time.High - l.Time.Low) * (p.right - p.left - 1)));
    }
    static int Y(const StripChartLayout& l, int pane, double v) {
        const RECT& p = l.Pane[pane];
        const ChartAxis& a = l.Value[pane];
        // Rows count downwards, so values are measured up from the last row, bottom - 1. In a pane
        // 81 rows high with an axis of -2e-9 to 2e-9, the value 0 lands 40 rows above it.
        return p.bottom - 1 - int(std::lround((v - a.Low) / (a.High - a.Low) * (p.bottom - p.top - 1)));
    }
    // Rows of the column x within the pane that show the colour.
    static std::vector<int> RowsOf(const Picture& pic, const RECT& pane, int x, COLORREF colour) {
        std::vector<int> rows;
        // Searched from the top, so the first entry is the highest row. The match is exact, so a
        // blended pixel would not count.
        for (int y = pane.top; y < pane.bottom; ++y)
            if (pic(x, y) == colour) rows.push_back(y);
        return rows;
    }

    static constexpr int kW = 400, kH = 200;
    HWND chart = nullptr;
};

// Walks one chart through filling, shrinking, clamping and clearing; each step builds on the
// samples the one before left behind.
TEST_F(ChartTest, KeepsTheLastSamplesUpToItsCapacity) {
    EXPECT_EQ(StripChartCapacity(chart), kDefaultChartSamples);
    // Eight samples into room for five: 1, 2 and 3 are dropped and 4 to 8 remain, oldest first.
    StripChartSetCapacity(chart, 5);
    for (int i = 1; i <= 8; ++i) StripChartAdd(chart, i, 10.0 * i, 100.0 * i);
    std::vector<ChartSample> s = StripChartSamples(chart);
    ASSERT_EQ(s.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s[std::size_t(i)].time, 4 + i);
        EXPECT_EQ(s[std::size_t(i)].value[0], 10.0 * (4 + i));
        EXPECT_EQ(s[std::size_t(i)].value[1], 100.0 * (4 + i));
    }
    // A smaller capacity keeps the newest; the ring goes on from there.
    StripChartSetCapacity(chart, 3);
    // Shrinking to three left 6, 7 and 8; adding 9 pushes out 6.
    StripChartAdd(chart, 9, 90, 900);
    s = StripChartSamples(chart);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].time, 7);
    EXPECT_EQ(s[2].time, 9);
    // Bounds of the capacity.
    StripChartSetCapacity(chart, 0);
    // Zero is raised to the minimum of 2, and the three samples held are cut to two at once.
    EXPECT_EQ(StripChartCapacity(chart), 2u);
    EXPECT_EQ(StripChartSamples(chart).size(), 2u);
    // The largest value the type can hold, to reach the upper limit.
    StripChartSetCapacity(chart, std::size_t(-1));
    EXPECT_EQ(StripChartCapacity(chart), kMaxChartSamples);
    StripChartClear(chart);
    EXPECT_TRUE(StripChartSamples(chart).empty());
    // Other windows are no charts.
    EXPECT_TRUE(StripChartSamples(panel).empty());
    EXPECT_EQ(StripChartCapacity(panel), 0u);
    StripChartAdd(panel, 1, 2, 3);  // does nothing
}

TEST_F(ChartTest, DrawsBothSeriesOnTheirAxesWithAGapWhereAValueIsUnknown) {
    // Drift rising from -2e-9 to 2e-9; r constant but for a stretch it is
    // not known (not finite), over 0..100 s.
    for (int i = 0; i <= 100; ++i) StripChartAdd(chart, i, -2e-9 + 4e-11 * i, (i > 40 && i < 60) ? kNaN : 1.496e11);
    const StripChartLayout l = StripChartLayoutOf(chart);
    ASSERT_FALSE(l.Time.Empty);
    // The time axis keeps the data's own ends, so these are exact, whereas the value axes are
    // widened to whole steps and are only required to enclose the data.
    EXPECT_EQ(l.Time.Low, 0);
    EXPECT_EQ(l.Time.High, 100);
    EXPECT_LE(l.Value[0].Low, -2e-9);
    EXPECT_GE(l.Value[0].High, 2e-9);
    // A constant series has no range of its own; the axis must open on both sides of it, so that
    // its line does not fall on the frame.
    EXPECT_LT(l.Value[1].Low, 1.496e11);
    EXPECT_GT(l.Value[1].High, 1.496e11);
    EXPECT_LT(l.Pane[0].bottom, l.Pane[1].top);
    EXPECT_GT(l.LabelWidth, 20);

    const StripChartColours k = ChartColoursForTheme(0);
    Picture pic;
    Draw(pic);
    EXPECT_EQ(pic(0, 0), k.back);
    EXPECT_EQ(pic(l.Pane[0].left, (l.Pane[0].top + l.Pane[0].bottom) / 2), k.frame);
    EXPECT_EQ(pic(l.Pane[1].right - 1, (l.Pane[1].top + l.Pane[1].bottom) / 2), k.frame);
    // Of these times only 50 lies in the gap; 40 and 60 are the last known samples on either side
    // of it.
    for (double t : {10.0, 25.0, 50.0, 75.0, 90.0}) {
        SCOPED_TRACE(t);
        const int x = X(l, t);
        // The drift's line crosses this column where its value lands.
        const std::vector<int> rows = RowsOf(pic, l.Pane[0], x, k.series[0]);
        ASSERT_FALSE(rows.empty());
        // The drift line slopes, so rounding may put it one row off. It climbs less than one row
        // per column, which is why a column shows two rows of it at most.
        EXPECT_LE(std::abs(rows.front() - Y(l, 0, -2e-9 + 4e-11 * t)), 1);
        EXPECT_LE(rows.size(), 2u);
        EXPECT_TRUE(RowsOf(pic, l.Pane[0], x, k.series[1]).empty());
        // r: on its line, or nothing where it is unknown.
        const std::vector<int> r = RowsOf(pic, l.Pane[1], x, k.series[1]);
        if (t > 40 && t < 60) {
            EXPECT_TRUE(r.empty());
        } else {
            // A level line has no slope to round, so it must fill exactly one row, the computed
            // one.
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0], Y(l, 1, 1.496e11));
        }
    }
    // Grid lines at the value ticks, away from the line.
    const ChartAxis& a = l.Value[1];
    // Ticks that fall on the frame or on the row of r are skipped, since those could hide the grid
    // colour; at least one other tick must show it.
    int grid = 0;
    for (int i = 0; i < a.Count; ++i) {
        const int y = Y(l, 1, a.Tick(i));
        if (y > l.Pane[1].top && y < l.Pane[1].bottom - 1 && y != Y(l, 1, 1.496e11)) grid += pic(X(l, 50), y) == k.grid;
    }
    EXPECT_GT(grid, 0);
    // Labels: text in the margin beside the upper pane and under the panes.
    int inked = 0, underneath = 0;
    for (int y = l.Pane[0].top; y < l.Pane[0].bottom; ++y)
        for (int x = 0; x < l.LabelWidth - 4; ++x) inked += pic(x, y) != k.back;
    for (int y = l.TimeRow.top; y < kH; ++y)
        for (int x = l.Pane[0].left; x < l.Pane[0].right; ++x) underneath += pic(x, y) != k.back;
    EXPECT_GT(inked, 20);
    EXPECT_GT(underneath, 20);

    // The window shows the same picture.
    ASSERT_TRUE(PumpUntil([&] { return ReadWindowPixel(chart, 0, 0) == k.back; }));
    // At t = 90 both series are known. The drift's row is taken from the bitmap because the
    // computed one may be a row off.
    const int x = X(l, 90);
    const int y = RowsOf(pic, l.Pane[0], x, k.series[0]).front();
    EXPECT_EQ(ReadWindowPixel(chart, x, y), k.series[0]);
    EXPECT_EQ(ReadWindowPixel(chart, x, Y(l, 1, 1.496e11)), k.series[1]);
}

// Draws each case twice, with and without the time caption. Pixels that differ belong to the
// caption, and the second picture shows where the labels alone put ink, so the two texts can be
// told apart although they share a row.
TEST_F(ChartTest, TimeLabelsKeepClearOfTheTimeCaption) {
    // The ORBIT panel's font.
    SendMessage(chart, WM_SETFONT, WPARAM(CreateUiFont("MS Sans Serif", 8)), 0);
    const StripChartColours k = ChartColoursForTheme(0);
    struct Case {
        const char* name;
        double from, to;  // the samples' times
    };
    // The cases vary how far the first tick lies from the panes' left edge and how wide its label
    // is, since a label centred on a tick at the edge would reach into the caption's room.
    const Case cases[] = {
        {"a run from 0: \"0\" at the panes' edge", 0, 3.15e7},
        {"a wide first label at the edge", 1e8, 2e8},
        {"a negative start", -50, 50},
        {"the first tick a hair inside", 99.9, 200},
        {"the first tick well inside", 0.37, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripChartClear(chart);
        for (int i = 0; i <= 50; ++i)
            StripChartAdd(chart, c.from + (c.to - c.from) * i / 50, 1e-9 * i, 1.496e11 + 1e6 * i);
        const StripChartLayout l = StripChartLayoutOf(chart);
        ASSERT_FALSE(l.Time.Empty);
        Picture with;
        Draw(with);
        // The same chart without its time caption: what the labels alone draw.
        StripChartSetCaptions(chart, "dE/E0", "r (m)", "");
        // The pictures can be compared pixel by pixel only while the margin is equally wide in
        // both.
        ASSERT_EQ(StripChartLayoutOf(chart).LabelWidth, l.LabelWidth);
        Picture labels;
        Draw(labels);
        // The chart serves all the cases, so the caption is put back for the next one.
        StripChartSetCaptions(chart, "dE/E0", "r (m)", "t (s)");
        const int edge = l.LabelWidth;  // the panes' left edge; the caption ends 4 pixels before it
        int caption = 0, intruding = 0, touching = 0, first = 0;
        for (int y = l.TimeRow.top; y < kH; ++y) {
            for (int x = 0; x < edge; ++x) {
                caption += with(x, y) != labels(x, y);
                intruding += labels(x, y) != k.back;
            }
            for (int x = edge - 3; x < edge; ++x) touching += with(x, y) != k.back;
            // The first label has to appear within 40 columns of the edge, so leaving it out is no
            // way to pass the check on the caption's room.
            for (int x = edge; x < edge + 40; ++x) first += labels(x, y) != k.back;
        }
        EXPECT_GT(caption, 10);
        EXPECT_EQ(intruding, 0) << "label pixels in the caption's room";
        EXPECT_EQ(touching, 0) << "text in the gap before the panes";
        EXPECT_GT(first, 0) << "no first label near the edge";
    }
}

TEST_F(ChartTest, TheLightThemeDrawsInItsOwnColours) {
    for (int i = 0; i <= 50; ++i) StripChartAdd(chart, 3600.0 * i, 1e-7 * i, 3.8e8 + 1e6 * i);
    const StripChartColours light = ChartColoursForTheme(-1), dark = ChartColoursForTheme(0);
    // The colours change after the samples are in, and the curves must still be there in the new
    // colours.
    StripChartSetColours(chart, light);
    const StripChartLayout l = StripChartLayoutOf(chart);
    Picture pic;
    Draw(pic);
    EXPECT_EQ(pic(0, 0), light.back);
    EXPECT_EQ(pic(kW - 1, kH - 1), light.back);
    // The middle sample, at 90000 s, where both series have a value.
    const int x = X(l, 3600.0 * 25);
    EXPECT_FALSE(RowsOf(pic, l.Pane[0], x, light.series[0]).empty());
    EXPECT_FALSE(RowsOf(pic, l.Pane[1], x, light.series[1]).empty());
    // No dark colour may remain in this column of either pane, which would show a part still
    // painted from the former set.
    for (int pane = 0; pane < 2; ++pane)
        for (COLORREF c : {dark.back, dark.series[0], dark.series[1]})
            EXPECT_TRUE(RowsOf(pic, l.Pane[pane], x, c).empty());
    ASSERT_TRUE(PumpUntil([&] { return ReadWindowPixel(chart, 0, 0) == light.back; }));
}

TEST_F(ChartTest, AnEmptyChartDrawsItsPanesAndNoLine) {
    const StripChartColours k = ChartColoursForTheme(0);
    // Without samples the axes are empty, yet the panes keep their places and can be drawn.
    const StripChartLayout l = StripChartLayoutOf(chart);
    EXPECT_TRUE(l.Time.Empty);
    EXPECT_TRUE(l.Value[0].Empty);
    Picture pic;
    Draw(pic);
    EXPECT_EQ(pic(l.Pane[0].left, (l.Pane[0].top + l.Pane[0].bottom) / 2), k.frame);
    for (int pane = 0; pane < 2; ++pane) {
        const RECT& p = l.Pane[pane];
        // Below the caption nothing is drawn inside the frame.
        for (int y = p.top + 20; y < p.bottom - 1; y += 3)
            for (int x = p.left + 1; x < p.right - 1; x += 3) ASSERT_EQ(pic(x, y), k.back) << x << ", " << y;
    }
    // Samples whose values are all unknown draw no line either.
    for (int i = 0; i < 10; ++i) StripChartAdd(chart, i, kNaN, kNaN);
    Picture again;
    Draw(again);
    const StripChartLayout l2 = StripChartLayoutOf(chart);
    // The samples' times are finite even though their values are not, so the time axis exists
    // while the value axis stays empty.
    EXPECT_FALSE(l2.Time.Empty);
    EXPECT_TRUE(l2.Value[0].Empty);
    // Checking every other column still finds any stretch of line two columns long or more.
    for (int x = l2.Pane[0].left + 1; x < l2.Pane[0].right - 1; x += 2)
        EXPECT_TRUE(RowsOf(again, l2.Pane[0], x, k.series[0]).empty()) << x;
}

}  // namespace
