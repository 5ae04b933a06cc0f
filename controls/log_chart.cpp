// The log-log chart "LOGCHART". Every paint scales the axes to the points
// it holds and draws the whole chart off-screen before one copy.
#include "controls/log_chart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <new>

namespace {

// Keeps the series, caption, colours and mark of one chart window in a record attached to that
// window, and turns them into pixels. The setters replace part of the record and repaint at once.
// A paint runs Layout, which scales one shared x axis and a y axis per pane, and Draw then places
// ticks, mark and points through LogChartX and LogChartY. No layout is kept between paints, so
// LogChartLayoutOf can repeat the same calculation and match the picture. The record lives from
// WM_CREATE to WM_DESTROY; without it, the functions that take a chart handle do nothing or return
// empty results.
constexpr int kDefaultFontHeight = 12;
constexpr int kPaneGap = 6;
constexpr int kTopMargin = 2;
constexpr int kDotHalf = 2;  // a point is a square of 2 * kDotHalf + 1 pixels

struct LogChart {
    HWND hwnd = nullptr;
    HFONT font = nullptr;
    StripChartColours colours;
    std::vector<LogChartSeries> series;
    std::string xCaption;
    double mark = NAN;
};

// The class test comes before the cast, because the data of a window of another class would not be
// a LogChart. Callers must expect null.
LogChart* Chart(HWND hwnd) {
    return IsWindowOfClass(hwnd, kLogChartClass) ? static_cast<LogChart*>(GetWindowData(hwnd)) : nullptr;
}

void Repaint(HWND hwnd) {
    // No erase is asked for, since Draw fills the whole client area itself.
    InvalidateRect(hwnd, nullptr, false);
    UpdateWindow(hwnd);
}

bool Drawable(double x, double y) { return std::isfinite(x) && x > 0 && std::isfinite(y) && y > 0; }

int FontHeight(const LogChart& c) {
    const int h = c.font ? GetFontPixelHeight(c.font) : 0;
    return h > 0 ? h : kDefaultFontHeight;
}
// An estimate of two thirds of the height, rounded up, used in place of measuring text: height 12
// gives 26 / 3 = 8 pixels.
int CharWidth(int fontHeight) { return (fontHeight * 2 + 2) / 3; }

// "1e3", "2e-9", "5e11": a power of ten or 2 or 5 times one.
std::string LogLabel(double v) {
    char buf[32];
    // Precision 0 leaves a single digit before the exponent, so 1000 comes out as "1e+03". The
    // plus sign and the leading zeros are then stripped to give "1e3", and 2e-09 becomes "2e-9".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 0);
    std::string s(buf, r.ptr);
    const std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
    std::string sign;
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return mantissa + "e" + sign + exponent;
}

// The fraction of the axis at which v lies, measured in logarithms: on 500..5000 the value 1000 is
// at log10(2), about 0.30. An axis without span puts everything in the middle rather than dividing
// by zero.
double Position(const LogAxis& a, double v) {
    const double span = std::log10(a.High) - std::log10(a.Low);
    return span > 0 ? (std::log10(v) - std::log10(a.Low)) / span : 0.5;
}

LogChartLayout Layout(const LogChart& c, const RECT& client) {
    LogChartLayout l;
    const int fh = FontHeight(c), cw = CharWidth(fh);
    const int w = client.right, h = client.bottom;
    // The panes and y axes sit in fixed arrays of kMaxChartSeries, so n must not exceed that.
    const int n = std::min<int>(static_cast<int>(c.series.size()), kMaxChartSeries);
    l.Panes = n;
    // The range starts inverted. If no point is drawable it stays that way, and ScaleLogAxis
    // answers with an empty axis.
    double xlo = INFINITY, xhi = -INFINITY;
    for (const LogChartSeries& s : c.series)
        for (const auto& [x, y] : s.Points)
            if (Drawable(x, y)) {
                xlo = std::min(xlo, x);
                xhi = std::max(xhi, x);
            }
    // The mark widens the x range, so it stays on the axis even when it lies outside the data.
    if (std::isfinite(c.mark) && c.mark > 0) {
        xlo = std::min(xlo, c.mark);
        xhi = std::max(xhi, c.mark);
    }
    l.X = ScaleLogAxis(xlo, xhi);
    // The x caption shares the left column with the y labels, so its length counts towards the
    // column's width too.
    std::size_t longest = c.xCaption.size();
    for (int i = 0; i < n; ++i) {
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& [x, y] : c.series[std::size_t(i)].Points)
            if (Drawable(x, y)) {
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
        l.Y[std::size_t(i)] = ScaleLogAxis(lo, hi);
        for (double t : l.Y[std::size_t(i)].Ticks) longest = std::max(longest, LogLabel(t).size());
    }
    // The column is capped at a third of the window, so long captions cannot squeeze out the
    // panes.
    l.LabelWidth = std::min(w / 3, static_cast<int>(longest) * cw + 6);
    const int right = w - std::min(w / 6, 3 * cw);
    const int captionRow = fh + 2, xRow = fh + 4;
    // What is left after the caption rows, the gaps and the x row is shared equally. With height
    // 300, font height 12 and two panes: (300 - 2 - 28 - 16 - 6) / 2 = 124, which puts the panes
    // at 16..140 and 160..284. A window that is too low gives 0, not a negative height.
    const int paneHeight = n > 0 ? std::max(0, (h - kTopMargin - n * captionRow - xRow - (n - 1) * kPaneGap) / n) : 0;
    int top = kTopMargin + captionRow;
    for (int i = 0; i < n; ++i) {
        l.Pane[std::size_t(i)] = {l.LabelWidth, top, right, top + paneHeight};
        top += paneHeight + kPaneGap + captionRow;
    }
    const int bottom = n > 0 ? l.Pane[std::size_t(n - 1)].bottom : kTopMargin;
    l.XRow = {0, bottom + 2, w, h};
    return l;
}

void DrawDot(HDC dc, int x, int y, COLORREF colour) {
    FillRect(dc, {x - kDotHalf, y - kDotHalf, x + kDotHalf + 1, y + kDotHalf + 1}, colour);
}

void Draw(const LogChart& c, HDC dc, int w, int h) {
    const RECT client{0, 0, w, h};
    const StripChartColours& k = c.colours;
    FillRect(dc, client, k.back);
    const LogChartLayout l = Layout(c, client);
    const int fh = FontHeight(c);
    constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER;
    // LogChartX has no meaningful scale on an empty axis, so the mark is held back then.
    const bool markShown = std::isfinite(c.mark) && c.mark > 0 && !l.X.Empty;

    for (int i = 0; i < l.Panes; ++i) {
        const RECT& p = l.Pane[std::size_t(i)];
        if (p.bottom - p.top < 3 || p.right - p.left < 3) continue;
        RoundRect(dc, p.left, p.top, p.right, p.bottom, 0, k.frame, k.back);
        const LogAxis& y = l.Y[std::size_t(i)];
        for (double t : y.Ticks) {
            const int py = LogChartY(l, i, t);
            // A tick that falls on the frame keeps its label but gets no grid line, which would
            // paint over the frame.
            if (py > p.top && py < p.bottom - 1) FillRect(dc, {p.left + 1, py, p.right - 1, py + 1}, k.grid);
            const int top = std::clamp(py - (fh + 2) / 2, p.top - 2, p.bottom - fh);
            DrawText(dc, LogLabel(t), {0, top, l.LabelWidth - 4, top + fh + 2}, DT_RIGHT | kLine, k.text, TRANSPARENT,
                     k.back, c.font);
        }
        for (double t : l.X.Ticks) {
            const int px = LogChartX(l, t);
            if (px > p.left && px < p.right - 1) FillRect(dc, {px, p.top + 1, px + 1, p.bottom - 1}, k.grid);
        }
        // The current time step, across the pane.
        if (markShown) {
            const int px = LogChartX(l, c.mark);
            FillRect(dc, {px, p.top + 1, px + 1, p.bottom - 1}, k.text);
        }
    }
    const int cw = CharWidth(fh);
    for (double t : l.X.Ticks) {
        const int x = LogChartX(l, t);
        const std::string text = LogLabel(t);
        const int half = static_cast<int>(text.size()) * cw / 2;
        if (x - half < l.LabelWidth) continue;  // it would run into the caption
        DrawText(dc, text, {x - 6 * fh, l.XRow.top, x + 6 * fh, l.XRow.bottom}, DT_CENTER | kLine, k.text, TRANSPARENT,
                 k.back, c.font);
    }
    DrawText(dc, c.xCaption, {0, l.XRow.top, l.LabelWidth - 4, l.XRow.bottom}, DT_RIGHT | kLine, k.text, TRANSPARENT,
             k.back, c.font);

    // The data goes on in a second pass, over the grid and the mark.
    for (int i = 0; i < l.Panes; ++i) {
        const LogChartSeries& s = c.series[std::size_t(i)];
        const COLORREF colour = k.series[std::size_t(i)];
        const RECT& p = l.Pane[std::size_t(i)];
        if (!l.X.Empty && !l.Y[std::size_t(i)].Empty) {
            std::vector<POINT> run;
            // Ends the current stretch of line. A lone point between two gaps has no line to draw
            // and shows only as its dot.
            auto flush = [&] {
                if (run.size() > 1) Polyline(dc, run.data(), static_cast<int>(run.size()), colour);
                run.clear();
            };
            for (const auto& [x, y] : s.Points) {
                // An undrawable point closes the stretch, so its neighbours are not joined across
                // it.
                if (!Drawable(x, y)) {
                    flush();
                    continue;
                }
                const POINT q{LogChartX(l, x), LogChartY(l, i, y)};
                run.push_back(q);
                DrawDot(dc, q.x, q.y, colour);
            }
            flush();
        }
        const std::string caption = s.Note.empty() ? s.Caption : s.Caption + "    " + s.Note;
        DrawText(dc, caption, {p.left + 2, p.top - fh - 2, p.right, p.top}, kLine, colour, TRANSPARENT, k.back, c.font);
    }
}

void Paint(LogChart& c) {
    RECT client;
    GetClientRect(c.hwnd, &client);
    HDC wdc = BeginPaint(c.hwnd);
    // Without a window context there is no paint to end, so EndPaint is skipped as well.
    if (!wdc) return;
    if (client.right > 0 && client.bottom > 0) {
        HDC dc = CreateMemoryDC(client.right, client.bottom);
        Draw(c, dc, client.right, client.bottom);
        BitBlt(wdc, 0, 0, dc);
        DeleteMemoryDC(dc);
    }
    EndPaint(c.hwnd, wdc);
}

// The nearest of 1, 2 and 5 times a power of ten at or below v (down) or at
// or above it (up).
double NiceBelow(double v) {
    // The power of ten at or below v, the base for the multiples. For 900 it is 100, and trying 5
    // first returns 500.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= v * (1 + 1e-12)) return m * p;
    // Reached only if rounding in the logarithm put p above v; half of p is then 5 times the next
    // lower power.
    return p / 2;
}
// Tries the multiples upwards: 3600 has the base 1000, passes over 1000 and 2000 and returns 5000.
// The small tolerance lets a value that is already nice stand for itself.
double NiceAbove(double v) {
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= v * (1 - 1e-12)) return m * p;
    return 10 * p;
}

}  // namespace

LogAxis ScaleLogAxis(double lo, double hi) {
    LogAxis a;
    // The first test is written as a negation so that it catches NaN as well as zero and negative
    // values. An infinite lo, from a series without drawable points, also ends here.
    if (!(lo > 0) || !std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return a;
    a.Empty = false;
    // The 1e-12 nudges keep a value that is a power of ten, but whose logarithm is a hair off,
    // from being pushed a whole decade outwards.
    a.Low = std::pow(10.0, std::floor(std::log10(lo) + 1e-12));
    a.High = std::pow(10.0, std::ceil(std::log10(hi) - 1e-12));
    // A range that is a single power of ten has both ends equal and is opened to one decade.
    if (!(a.High > a.Low)) a.High = a.Low * 10;
    const bool fine = a.High / a.Low < 100 * (1 + 1e-9);
    // Values 900..3600 first give 100..10000, a ratio of 100 that still counts as short, and are
    // tightened to 500..5000 with ticks at 500, 1000, 2000 and 5000.
    if (fine) {
        a.Low = NiceBelow(lo);
        a.High = NiceAbove(hi);
        // A single nice value collapses again here: 1000 gives 1000..1000, and the upper end
        // becomes the nice value above 1500, which is 2000.
        if (!(a.High > a.Low)) a.High = NiceAbove(a.Low * 1.5);
    }
    // Ticks at the powers of ten, and at 2 and 5 times them on a short axis.
    constexpr double kMultiples[] = {1, 2, 5};
    const int multiples = fine ? 3 : 1;
    // Starts at the power at or below Low, which can lie off the axis; the range test inside drops
    // such ticks.
    for (double p = std::pow(10.0, std::floor(std::log10(a.Low) + 1e-12)); p <= a.High * (1 + 1e-9); p *= 10)
        for (int m = 0; m < multiples; ++m) {
            const double t = kMultiples[m] * p;
            if (t >= a.Low * (1 - 1e-9) && t <= a.High * (1 + 1e-9)) a.Ticks.push_back(t);
        }
    return a;
}

// All panes share the same left and right edges, so the first one serves for every x.
int LogChartX(const LogChartLayout& l, double x) {
    const RECT& p = l.Pane[0];
    const double f = std::clamp(Position(l.X, x), 0.0, 1.0);
    return p.left + static_cast<int>(std::lround(f * (p.right - p.left - 1)));
}

int LogChartY(const LogChartLayout& l, int pane, double y) {
    const RECT& p = l.Pane[std::size_t(pane)];
    const double f = std::clamp(Position(l.Y[std::size_t(pane)], y), 0.0, 1.0);
    // Pixel rows grow downwards, so the fraction is taken off the last row: Low lands on bottom -
    // 1 and High on top.
    return p.bottom - 1 - static_cast<int>(std::lround(f * (p.bottom - p.top - 1)));
}

LRESULT LogChartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LogChart* c = Chart(hwnd);
    switch (message) {
    case WM_CREATE: {
        c = new (std::nothrow) LogChart{};
        // By the Win32 convention, -1 from WM_CREATE makes the creation of the window fail.
        if (!c) return -1;
        c->hwnd = hwnd;
        SetWindowData(hwnd, c);
        SetAccessibleRole(hwnd, AccessibleRole::Chart);
        return 0;
    }
    case WM_PAINT:
        if (c) {
            Paint(*c);
            return 0;
        }
        break;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        if (c) InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_SETFONT:
        if (c) {
            // Only the handle is kept. The chart never deletes the font, so it must outlive its
            // use here.
            c->font = reinterpret_cast<HFONT>(wParam);
            if (lParam) Repaint(hwnd);
        }
        return 0;
    case WM_DESTROY:
        // The pointer is cleared before the record goes, so a later message finds null and not
        // freed memory.
        SetWindowData(hwnd, nullptr);
        delete c;
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND CreateLogChart(HWND parent, int id, int x, int y, int width, int height) {
    HINSTANCE instance = parent ? GetWindowInstance(parent) : nullptr;
    if (!IsWindowClassRegistered(kLogChartClass) && !RegisterWindowClass(kLogChartClass, LogChartProc, 0, instance))
        return nullptr;
    return CreateCustomWindow(kLogChartClass, "", WS_CHILD | WS_VISIBLE, 0, x, y, width, height, parent, id, instance);
}

void LogChartSetSeries(HWND chart, const std::vector<LogChartSeries>& series, const std::string& xCaption,
                       double mark) {
    LogChart* c = Chart(chart);
    if (!c) return;
    // Series beyond kMaxChartSeries are dropped here, which keeps the indexing of panes and
    // colours within bounds.
    c->series.assign(series.begin(), series.begin() + std::min<std::ptrdiff_t>(series.size(), kMaxChartSeries));
    c->xCaption = xCaption;
    c->mark = mark;
    std::string name;
    // Joins the captions as a spoken list: three series read "A, B and C", two read "A and B".
    for (std::size_t i = 0; i < c->series.size(); ++i)
        name += (i == 0 ? "" : i + 1 == c->series.size() ? " and " : ", ") + c->series[i].Caption;
    SetAccessibleName(chart, name + " against " + xCaption + ", both logarithmic");
    Repaint(chart);
}

void LogChartSetColours(HWND chart, const StripChartColours& colours) {
    LogChart* c = Chart(chart);
    if (!c) return;
    c->colours = colours;
    Repaint(chart);
}

std::vector<LogChartSeries> LogChartSeriesOf(HWND chart) {
    const LogChart* c = Chart(chart);
    return c ? c->series : std::vector<LogChartSeries>{};
}

LogChartLayout LogChartLayoutOf(HWND chart) {
    const LogChart* c = Chart(chart);
    if (!c) return {};
    RECT client;
    GetClientRect(chart, &client);
    return Layout(*c, client);
}

void DrawLogChart(HWND chart, HDC dc) {
    const LogChart* c = Chart(chart);
    if (!c || !dc) return;
    RECT client;
    GetClientRect(chart, &client);
    if (client.right > 0 && client.bottom > 0) Draw(*c, dc, client.right, client.bottom);
}
