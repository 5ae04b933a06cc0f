// The strip chart "STRIPCHART". The samples live in a ring of fixed
// capacity; every paint scales the axes to the samples kept, lays out the
// panes and draws the whole chart off-screen before one copy to the window.
#include "controls/strip_chart.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <new>
#include <unordered_set>

namespace {

constexpr int kDefaultFontHeight = 12;  // when no font was given
constexpr int kPaneGap = 6;
constexpr int kTopMargin = 2;

// One chart per window, allocated in WM_CREATE and deleted in WM_DESTROY. The font is a borrowed
// handle that nothing here deletes, so whoever sent it must keep it alive.
struct StripChart {
    HWND hwnd = nullptr;
    HFONT font = nullptr;
    StripChartColours colours;
    // Panes to draw, one per series. Layout divides by it, and StripChartSetSeriesCaptions refuses
    // any count below 2.
    int series = 2;
    std::array<std::string, kMaxChartSeries> captions;  // from the top pane down
    std::string timeCaption;
    std::vector<ChartSample> ring;
    std::size_t capacity = kDefaultChartSamples;
    // It stays 0 while the ring fills, which lets InOrder use one formula for both cases.
    std::size_t head = 0;  // index of the oldest sample once the ring is full
};

std::unordered_set<const void*> g_charts;  // live charts: other windows' data is not ours

// Looks the pointer up in g_charts before casting it, so a window of another class, or one whose
// chart is gone, gives null instead of a bad dereference. The public functions rely on this and
// then do nothing or return an empty result.
StripChart* Chart(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    void* data = GetWindowData(hwnd);
    return g_charts.count(data) ? static_cast<StripChart*>(data) : nullptr;
}

// Unrolls the ring, oldest sample first. With 4 samples and head 1 the order is 1, 2, 3, 0. An
// empty ring skips the loop, so the modulo by zero is not reached.
std::vector<ChartSample> InOrder(const StripChart& c) {
    std::vector<ChartSample> out;
    out.reserve(c.ring.size());
    for (std::size_t i = 0; i < c.ring.size(); ++i) out.push_back(c.ring[(c.head + i) % c.ring.size()]);
    return out;
}

// UpdateWindow paints before returning, so a caller that adds samples one by one pays for a full
// redraw each time. No erase is asked for, as Draw fills the whole client area.
void Repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, false);
    UpdateWindow(hwnd);
}

// Ticks are never closer than this or farther apart than that, so every step
// is an exact 1, 2 or 5 times a power of ten that a double can hold.
constexpr double kLeastStep = 1e-300;
// Leaves headroom below the largest double, so that the multiplications by ten in PowerBelow
// cannot overflow.
constexpr double kMostStep = 1e306;

// The power of ten at or below x (kLeastStep <= x <= 10 * kMostStep).
double PowerBelow(double x) {
    double power = std::pow(10.0, std::floor(std::log10(x)));
    // log10 may land a hair off a power of ten.
    if (power > x) power /= 10;
    // The opposite slip: if log10(1000) came out just under 3, power would be 100, and this step
    // brings it back to 1000.
    if (power * 10 <= x) power *= 10;
    return power;
}

// 1, 2 or 5 times a power of ten: the smallest at least rough ...
double NiceStep(double rough) {
    // For 0.03 the power is 0.01 and the fraction 3, which rounds up to 5 and gives 0.05. A
    // fraction above 5 moves on to the next power of ten.
    rough = std::clamp(rough, kLeastStep, kMostStep);
    const double power = PowerBelow(rough);
    const double fraction = rough / power;
    return (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * power;
}

// ... and the largest at most rough.
double NiceStepBelow(double rough) {
    // For 0.03 the fraction 3 rounds down to 2 and gives 0.02.
    rough = std::clamp(rough, kLeastStep, kMostStep);
    const double power = PowerBelow(rough);
    const double fraction = rough / power;
    return (fraction >= 5 ? 5 : fraction >= 2 ? 2 : 1) * power;
}

// The result is at least 1, which Layout needs because it divides by this height and by the
// character width derived from it.
int FontHeight(const StripChart& c) {
    const int h = c.font ? GetFontPixelHeight(c.font) : 0;
    return h > 0 ? h : kDefaultFontHeight;
}
// No text measuring here: a generous width per character suits the digits,
// signs and "e" of the labels; right-aligned labels only need the room.
int CharWidth(int fontHeight) { return (fontHeight * 2 + 2) / 3; }

// Text without an exponent comes back unchanged. The zero stripping leaves one digit, so "1e+00"
// becomes "1e0".
std::string Trimmed(std::string s) {
    // "1.50e+11" -> "1.50e11", "2e-09" -> "2e-9".
    const std::size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-') sign = "-";
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return mantissa + "e" + sign + exponent;
}

// Starts inverted and infinite, so a range that took no finite value is recognised by ScaleAxis as
// having nothing to show.
struct Range {
    double lo = INFINITY, hi = -INFINITY;
    void Take(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

// The order matters: pane height fixes the number of value ticks, their labels fix the left
// margin, and only then is the width known from which the time ticks are chosen.
StripChartLayout Layout(const StripChart& c, const std::vector<ChartSample>& samples, const RECT& client) {
    StripChartLayout l;
    const int fh = FontHeight(c), cw = CharWidth(fh);
    const int w = client.right, h = client.bottom;
    const int timeRow = fh + 4;
    const int captionRow = fh + 2;  // above each pane, so the line never runs through its caption
    const int n = c.series;
    l.Panes = n;
    // For a height of 200, a 12 pixel font and two panes: 200 - 2 - 28 - 16 - 6 = 148, so 74
    // pixels each. A window too low for the fixed rows gives 0 rather than a negative height.
    const int paneHeight = std::max(0, (h - kTopMargin - n * captionRow - timeRow - (n - 1) * kPaneGap) / n);

    Range time;
    std::array<Range, kMaxChartSeries> value;
    for (const ChartSample& s : samples) {
        // DrawSeries cannot place a sample without a finite time, so its values must not stretch
        // the value axes either.
        if (!std::isfinite(s.time)) continue;
        time.Take(s.time);
        for (int i = 0; i < n; ++i) value[std::size_t(i)].Take(s.value[std::size_t(i)]);
    }
    // One tick per two font heights keeps the labels apart: 74 pixels at font height 12 allow 3.
    const int valueTicks = std::max(2, paneHeight / (2 * fh));
    std::size_t longest = 0;
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        l.Value[i] = ScaleAxis(value[i].lo, value[i].hi, valueTicks, true);
        for (int t = 0; t < l.Value[i].Count; ++t)
            longest = std::max(longest, TickLabel(l.Value[i].Tick(t), l.Value[i].Step).size());
    }
    longest = std::max(longest, c.timeCaption.size());
    // The cap of a third of the width keeps room for the panes in a narrow window, however long
    // the time caption is.
    l.LabelWidth = std::min(w / 3, static_cast<int>(longest) * cw + 6);
    // Room on the right for half of a time label centred on the last tick.
    const int right = w - std::min(w / 6, 5 * cw);
    const int left = l.LabelWidth;
    int top = kTopMargin + captionRow;
    // With the 74 pixel panes above, the first spans 16 to 90 and the second 110 to 184, which
    // leaves 186 to 200 for the time row.
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        l.Pane[i] = {left, top, right, top + paneHeight};
        top += paneHeight + kPaneGap + captionRow;
    }
    l.TimeRow = {0, l.Pane[std::size_t(n - 1)].bottom + 2, w, h};
    const int timeTicks = std::max(2, (right - left) / (10 * cw));
    // Not extended, so the line fills the pane from the first to the last sample, with ticks at
    // the round times between.
    l.Time = ScaleAxis(time.lo, time.hi, timeTicks, false);
    return l;
}

// Pane 0 serves for all panes, since they share left and right edges. The right edge is exclusive,
// hence the - 1, and times outside the axis land on the border.
int ToX(const StripChartLayout& l, double t) {
    const RECT& p = l.Pane[0];
    const double span = l.Time.High - l.Time.Low;
    const double f = span > 0 ? (t - l.Time.Low) / span : 0.5;
    return p.left + static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * (p.right - p.left - 1)));
}

// Pixel rows grow downwards, so the fraction is taken off the bottom: in a pane from 16 to 90, the
// low end is row 89, the middle row 52 and the high end row 16.
int ToY(const RECT& p, const ChartAxis& a, double v) {
    const double span = a.High - a.Low;
    const double f = span > 0 ? (v - a.Low) / span : 0.5;
    return p.bottom - 1 - static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * (p.bottom - p.top - 1)));
}

// Gathers neighbouring samples into a run and draws it when a gap or the end is reached, so no
// line bridges an unknown value.
void DrawSeries(HDC dc, const StripChartLayout& l, int which, const std::vector<ChartSample>& samples,
                COLORREF colour) {
    const RECT& p = l.Pane[std::size_t(which)];
    const ChartAxis& a = l.Value[std::size_t(which)];
    if (a.Empty || l.Time.Empty) return;
    std::vector<POINT> run;
    auto flush = [&] {
        // A lone point has no segment for Polyline to draw, so it is shown as one pixel.
        if (run.size() == 1) {
            const RECT dot{run[0].x, run[0].y, run[0].x + 1, run[0].y + 1};
            FillRect(dc, dot, colour);
        } else if (run.size() > 1) {
            Polyline(dc, run.data(), static_cast<int>(run.size()), colour);
        }
        run.clear();
    };
    for (const ChartSample& s : samples) {
        const double v = s.value[std::size_t(which)];
        if (!std::isfinite(v) || !std::isfinite(s.time)) {
            flush();  // a gap where the value is not known
            continue;
        }
        const POINT q{ToX(l, s.time), ToY(p, a, v)};
        // Consecutive samples on the same pixel add nothing to the line. A run made only of such
        // samples shrinks to one point and is drawn as a dot.
        if (!run.empty() && run.back().x == q.x && run.back().y == q.y) continue;
        run.push_back(q);
    }
    // The last run has no gap after it to trigger its drawing.
    flush();
}

// Used both by Paint and by DrawStripChart. Later drawing covers earlier, so the order is
// background, frames and grid, labels, and the series on top.
void Draw(const StripChart& c, HDC dc, int w, int h) {
    const RECT client{0, 0, w, h};
    const StripChartColours& k = c.colours;
    FillRect(dc, client, k.back);

    const std::vector<ChartSample> samples = InOrder(c);
    const StripChartLayout l = Layout(c, samples, client);
    const int fh = FontHeight(c);
    constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER;

    for (std::size_t i = 0; i < std::size_t(l.Panes); ++i) {
        const RECT& p = l.Pane[i];
        if (p.bottom - p.top < 3 || p.right - p.left < 3) continue;
        RoundRect(dc, p.left, p.top, p.right, p.bottom, 0, k.frame, k.back);
        const ChartAxis& a = l.Value[i];
        for (int t = 0; t < a.Count && !a.Empty; ++t) {
            const int y = ToY(p, a, a.Tick(t));
            // A tick on the first or last row would overwrite the frame, so its grid line is left
            // out while its label is still drawn.
            if (y > p.top && y < p.bottom - 1) FillRect(dc, {p.left + 1, y, p.right - 1, y + 1}, k.grid);
            // Beside its tick, but kept level with the pane at its ends.
            const int labelHeight = fh + 2;
            const int top = std::clamp(y - labelHeight / 2, p.top - 2, p.bottom + 2 - labelHeight);
            const RECT label{0, top, l.LabelWidth - 4, top + labelHeight};
            DrawText(dc, TickLabel(a.Tick(t), a.Step), label, DT_RIGHT | kLine, k.text, TRANSPARENT, k.back, c.font);
        }
        for (int t = 0; t < l.Time.Count && !l.Time.Empty; ++t) {
            const int x = ToX(l, l.Time.Tick(t));
            if (x > p.left && x < p.right - 1) FillRect(dc, {x, p.top + 1, x + 1, p.bottom - 1}, k.grid);
        }
    }
    const int cw = CharWidth(fh);
    for (int t = 0; t < l.Time.Count && !l.Time.Empty; ++t) {
        const int x = ToX(l, l.Time.Tick(t));
        const std::string text = TickLabel(l.Time.Tick(t), l.Time.Step);
        // Centred on its tick, unless that would run into the time caption
        // left of the panes: then it starts at the panes' edge.
        const int half = static_cast<int>(text.size()) * cw / 2;
        // With 8 pixel characters, a 6 character label has half = 24. If LabelWidth is 50, a tick
        // at x = 60 would start it at 36, so it is moved to 50.
        const bool centred = x - half >= l.LabelWidth;
        const RECT label = centred ? RECT{x - 6 * fh, l.TimeRow.top, x + 6 * fh, l.TimeRow.bottom}
                                   : RECT{l.LabelWidth, l.TimeRow.top, x + 12 * fh, l.TimeRow.bottom};
        DrawText(dc, text, label, (centred ? DT_CENTER : 0) | kLine, k.text, TRANSPARENT, k.back, c.font);
    }
    // Shares the left margin with the value labels, which is why Layout counts its length when
    // sizing LabelWidth.
    const RECT timeCaption{0, l.TimeRow.top, l.LabelWidth - 4, l.TimeRow.bottom};
    DrawText(dc, c.timeCaption, timeCaption, DT_RIGHT | kLine, k.text, TRANSPARENT, k.back, c.font);

    for (int i = 0; i < l.Panes; ++i) {
        DrawSeries(dc, l, i, samples, k.series[static_cast<std::size_t>(i)]);
        const RECT& p = l.Pane[std::size_t(i)];
        const RECT caption{p.left + 2, p.top - fh - 2, p.right, p.top};
        DrawText(dc, c.captions[std::size_t(i)], caption, kLine, k.series[static_cast<std::size_t>(i)], TRANSPARENT,
                 k.back, c.font);
    }
}

void Paint(StripChart& c) {
    HWND hwnd = c.hwnd;
    RECT client;
    GetClientRect(hwnd, &client);
    HDC wdc = BeginPaint(hwnd);
    if (!wdc) return;
    // An empty client area skips the drawing but still reaches EndPaint, which must match the
    // BeginPaint above.
    if (client.right > 0 && client.bottom > 0) {
        HDC dc = CreateMemoryDC(client.right, client.bottom);
        Draw(c, dc, client.right, client.bottom);
        BitBlt(wdc, 0, 0, dc);
        DeleteMemoryDC(dc);
    }
    EndPaint(hwnd, wdc);
}

}  // namespace

// ---------------------------------------------------------------- axes

ChartAxis ScaleAxis(double lo, double hi, int maxTicks, bool extend) {
    // Returned untouched when there is nothing to scale; Empty is set to false only once a usable
    // range exists, and the drawing code tests it.
    ChartAxis a;
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return a;
    maxTicks = std::max(2, maxTicks);
    // Values beyond any orbit's are drawn at the edge; the rest keeps round
    // ticks. A flat series, or rounding noise on a large value, gets a range
    // it can be drawn in.
    lo = std::clamp(lo, -kMostStep, kMostStep);
    hi = std::clamp(hi, -kMostStep, kMostStep);
    const double size = std::max(std::fabs(lo), std::fabs(hi));
    // A flat series at 50 gets a range of 1, from 49.5 to 50.5, and one at 0 gets -1 to 1.
    // Otherwise the range must reach a billionth of the largest value.
    const double least = lo == hi ? (size == 0 ? 2 : size * 0.02) : size * 1e-9;
    if (hi - lo < std::max(least, 2 * kLeastStep * (maxTicks - 1))) {
        const double mid = lo / 2 + hi / 2;
        const double half = std::max(least, 2 * kLeastStep * (maxTicks - 1)) / 2;
        lo = mid - half;
        hi = mid + half;
    }
    // From a step that gives at least maxTicks - 1 gaps up to the first one
    // with no more than maxTicks ticks.
    double step = NiceStepBelow((hi - lo) / (maxTicks - 1));
    double first = 0, last = 0;
    // For 3 to 47 with 5 ticks, extended: step 10 gives 0 to 50, which is 6 ticks, so step 20
    // follows with 0 to 60 and 4 ticks. Not extended, step 10 fits at once with ticks 10 to 40.
    // The limit on tries ends the loop even where kMostStep stops the step growing.
    for (int tries = 0; tries < 12; ++tries) {
        first = (extend ? std::floor(lo / step) : std::ceil(lo / step)) * step;
        last = (extend ? std::ceil(hi / step) : std::floor(hi / step)) * step;
        if (std::lround((last - first) / step) + 1 <= maxTicks) break;
        // The factor 1.5 pushes past the current step to exactly the next round one: 1 to 2, 2 to
        // 5, 5 to 10. NiceStep(step) alone would return the same step.
        step = NiceStep(step * 1.5);
    }
    a.Empty = false;
    a.Step = step;
    a.First = first;
    a.Count = std::max(0, static_cast<int>(std::lround((last - first) / step)) + 1);
    // An extended axis ends on its outer ticks; otherwise it keeps the data's own limits and the
    // ticks lie inside.
    a.Low = extend ? first : lo;
    a.High = extend ? last : hi;
    return a;
}

// The step decides the number of digits, so neighbouring ticks get different labels. 0.15 at step
// 0.05 gives "0.15"; 1.5e7 at step 5e6 gives "1.5e7".
std::string TickLabel(double value, double step) {
    char buf[64];
    if (!std::isfinite(value) || !(step > 0) || !std::isfinite(step)) {
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        return std::string(buf, r.ptr);
    }
    // Rounding can leave something like 1e-17 where a tick should be zero, and it would be printed
    // as such. This also keeps zero away from the logarithm below.
    if (std::fabs(value) < step * 1e-6) return "0";
    // The small addition guards against log10 landing just under a whole number, which would add a
    // needless decimal.
    const int stepExponent = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    const int valueExponent = static_cast<int>(std::floor(std::log10(std::fabs(value)) + 1e-12));
    std::to_chars_result r;
    // Plain notation covers magnitudes from 0.001 to just under a million; the rest use an
    // exponent.
    if (valueExponent >= -3 && valueExponent <= 5) {
        const int decimals = std::max(0, -stepExponent);
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    } else {
        const int decimals = std::clamp(valueExponent - stepExponent, 0, 16);
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, decimals);
    }
    return Trimmed(std::string(buf, r.ptr));
}

// ---------------------------------------------------------------- the window

LRESULT StripChartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    StripChart* c = Chart(hwnd);
    switch (message) {
    case WM_CREATE: {
        c = new (std::nothrow) StripChart{};
        // Returning -1 from WM_CREATE makes the window creation fail.
        if (!c) return -1;
        c->hwnd = hwnd;
        // Room for the full ring is taken now, so StripChartAdd does not reallocate while it
        // fills.
        c->ring.reserve(c->capacity);
        g_charts.insert(c);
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
    // Claims the erase as done, since Draw covers the whole client area; erasing first would cause
    // flicker.
    case WM_ERASEBKGND: return 1;
    // Nothing about the layout is stored, so a repaint is enough to fit the new size.
    case WM_SIZE:
        if (c) InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_SETFONT:
        if (c) {
            c->font = reinterpret_cast<HFONT>(wParam);
            if (lParam) Repaint(hwnd);
        }
        return 0;
    case WM_DESTROY:
        // The window's pointer and the g_charts entry go before the memory does, so a later call
        // with this handle finds no chart.
        SetWindowData(hwnd, nullptr);
        g_charts.erase(c);
        delete c;
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND CreateStripChart(HWND parent, int id, int x, int y, int width, int height) {
    HINSTANCE instance = parent ? GetWindowInstance(parent) : nullptr;
    // The class is registered by the first chart created; later calls skip this. A failed
    // registration returns null.
    if (!IsWindowClassRegistered(kStripChartClass) &&
        !RegisterWindowClass(kStripChartClass, StripChartProc, 0, instance))
        return nullptr;
    return CreateCustomWindow(kStripChartClass, "", WS_CHILD | WS_VISIBLE, 0, x, y, width, height, parent, id,
                              instance);
}

void StripChartSetCaptions(HWND chart, const std::string& upper, const std::string& lower, const std::string& time) {
    const std::string series[] = {upper, lower};
    StripChartSetSeriesCaptions(chart, series, time);
}

// Sets the number of panes as well as the names. A count outside 2 to kMaxChartSeries leaves the
// chart as it was, and samples already kept are not touched.
void StripChartSetSeriesCaptions(HWND chart, std::span<const std::string> series, const std::string& time) {
    StripChart* c = Chart(chart);
    if (!c || series.size() < 2 || series.size() > std::size_t(kMaxChartSeries)) return;
    c->series = static_cast<int>(series.size());
    std::string name;
    for (std::size_t i = 0; i < series.size(); ++i) {
        c->captions[i] = series[i];
        // Three captions A, B and C are joined as "A, B and C", two as "A and B".
        name += (i == 0 ? "" : i + 1 == series.size() ? " and " : ", ") + series[i];
    }
    c->timeCaption = time;
    // A reader hears what the chart shows.
    SetAccessibleName(chart, name + " against " + time);
    Repaint(chart);
}

int StripChartSeriesCount(HWND chart) {
    const StripChart* c = Chart(chart);
    return c ? c->series : 0;
}

void StripChartSetColours(HWND chart, const StripChartColours& colours) {
    StripChart* c = Chart(chart);
    if (!c) return;
    c->colours = colours;
    Repaint(chart);
}

void StripChartSetCapacity(HWND chart, std::size_t samples) {
    StripChart* c = Chart(chart);
    if (!c) return;
    // At least 2, so the modulo in StripChartAdd has a valid divisor once the ring is full.
    samples = std::clamp<std::size_t>(samples, 2, kMaxChartSamples);
    // Unrolled while head still matches the old ring; the result starts with the oldest sample,
    // which is why head returns to 0 below.
    std::vector<ChartSample> kept = InOrder(*c);
    // Drops the oldest: with 5 samples and a new capacity of 3, the first two go.
    if (kept.size() > samples) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(samples));
    c->capacity = samples;
    c->ring = std::move(kept);
    c->ring.reserve(samples);
    c->head = 0;
    Repaint(chart);
}

void StripChartAdd(HWND chart, double time, double upper, double lower) {
    const double values[] = {upper, lower};
    StripChartAdd(chart, time, values);
}

void StripChartAdd(HWND chart, double time, std::span<const double> values) {
    StripChart* c = Chart(chart);
    if (!c) return;
    // Series the caller gives no value for stay NAN and show as gaps; surplus values are ignored.
    ChartSample s{time, {NAN, NAN, NAN}};
    for (std::size_t i = 0; i < values.size() && i < s.value.size(); ++i) s.value[i] = values[i];
    if (c->ring.size() < c->capacity) {
        c->ring.push_back(s);
    } else {
        // The ring is full, so the new sample replaces the oldest and head moves to the next
        // oldest, wrapping from the last index to 0.
        c->ring[c->head] = s;
        c->head = (c->head + 1) % c->ring.size();
    }
    Repaint(chart);
}

void StripChartClear(HWND chart) {
    StripChart* c = Chart(chart);
    if (!c) return;
    // Empties the samples but keeps the capacity; head must go back to 0 because the ring fills
    // from the start again.
    c->ring.clear();
    c->head = 0;
    Repaint(chart);
}

std::vector<ChartSample> StripChartSamples(HWND chart) {
    const StripChart* c = Chart(chart);
    return c ? InOrder(*c) : std::vector<ChartSample>{};
}

std::size_t StripChartCapacity(HWND chart) {
    const StripChart* c = Chart(chart);
    return c ? c->capacity : 0;
}

// Draws the current chart into the caller's device context at its origin, in the size of the
// window's client area, outside any WM_PAINT.
void DrawStripChart(HWND chart, HDC dc) {
    const StripChart* c = Chart(chart);
    if (!c || !dc) return;
    RECT client;
    GetClientRect(chart, &client);
    if (client.right > 0 && client.bottom > 0) Draw(*c, dc, client.right, client.bottom);
}

// Computed afresh by the same function Draw uses, so the positions match what a paint at the
// current size would show.
StripChartLayout StripChartLayoutOf(HWND chart) {
    const StripChart* c = Chart(chart);
    if (!c) return {};
    RECT client;
    GetClientRect(chart, &client);
    return Layout(*c, InOrder(*c), client);
}
