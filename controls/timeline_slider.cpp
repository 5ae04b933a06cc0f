// The timeline slider "TIMESLIDER". Steps map to the track's pixels in long
// double, so a range of 2^64 steps still gives every pixel its step; the
// keys move by whole steps, so any single step of a long run is reachable.
#include "controls/timeline_slider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_set>

namespace {

// The thumb reaches kThumbHalf pixels to each side of its middle; the track's ends, the drawing
// and the press test all build on this one value.
constexpr int kThumbHalf = 5;  // the thumb is 2 * kThumbHalf + 1 pixels wide
constexpr int kFocusInset = 1;
constexpr UINT kHome = 36, kEnd = 35, kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr LRESULT kWantArrows = 0x1;

// One slider's state, made at WM_CREATE and freed at WM_DESTROY. It keeps first <= position <=
// last, which the unsigned subtractions in XOf, PageOf and Key depend on.
struct Slider {
    HWND hwnd = nullptr;
    std::uint64_t first = 0, last = 0, position = 0;
    std::vector<SliderMark> marks;
    SliderColours colours;
    std::string valueText;
    bool dragging = false;
    int grab = 0;  // pointer x less the thumb's middle when the drag began on it
};

std::unordered_set<const void*> g_sliders;  // live sliders: other windows' data is not ours

// Looks the window's data up in g_sliders by address alone, before any cast, so a foreign window
// gives null instead of being read as a Slider. It is also null before WM_CREATE has stored the
// record.
Slider* Of(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    void* data = GetWindowData(hwnd);
    return g_sliders.count(data) ? static_cast<Slider*>(data) : nullptr;
}

void Repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, false);
    UpdateWindow(hwnd);
}

int Width(const Slider& s) {
    RECT r;
    GetClientRect(s.hwnd, &r);
    return r.right;
}

// The track runs between the thumb's middles at the two ends.
int TrackLeft() { return kThumbHalf + 1; }
// A 600 pixel wide window has its track from 6 to 593, so the thumb never passes the edges. In a
// very narrow one max makes both ends equal rather than crossed.
int TrackRight(const Slider& s) { return std::max(TrackLeft(), Width(s) - kThumbHalf - 2); }

// The early returns keep step - first from wrapping and the divisor from being 0. With 0..5000 on
// a track from 6 to 593, step 1200 is 0.24 * 587 = 140.88, so pixel 6 + 141 = 147.
int XOf(const Slider& s, std::uint64_t step) {
    const int left = TrackLeft(), right = TrackRight(s);
    if (s.last <= s.first || step <= s.first) return left;
    if (step >= s.last) return right;
    const long double f = static_cast<long double>(step - s.first) / static_cast<long double>(s.last - s.first);
    return left + static_cast<int>(std::lround(f * (right - left)));
}

// The inverse of XOf, but only to the nearest pixel: on that same track, pixel 147 gives 141 / 587
// * 5000, rounded to step 1201, not 1200. Equal track ends are caught by the two returns, before
// the division.
std::uint64_t StepAt(const Slider& s, int x) {
    const int left = TrackLeft(), right = TrackRight(s);
    if (s.last <= s.first || x <= left) return s.first;
    if (x >= right) return s.last;
    const long double f = static_cast<long double>(x - left) / (right - left);
    const long double step = std::round(f * static_cast<long double>(s.last - s.first));
    return s.first + std::min(s.last - s.first, static_cast<std::uint64_t>(step));
}

// std::clamp needs first <= last, which SetSliderRange ensures.
std::uint64_t Clamp(const Slider& s, std::uint64_t step) { return std::clamp(step, s.first, s.last); }

void TellReader(const Slider& s) {
    // Doubles hold whole numbers exactly only up to 2^53, so a reader may get rounded numbers for
    // larger steps.
    SetAccessibleValue(s.hwnd, {static_cast<double>(s.position), static_cast<double>(s.first),
                                static_cast<double>(s.last), s.valueText});
}

// A move by the user: the new place, then the parent told (it may pump
// messages: nothing of the slider is used after the call).
void MoveTo(Slider& s, std::uint64_t step) {
    step = Clamp(s, step);
    // A move that ends on the present step stops here: Left held at the first step neither
    // repaints nor sends WM_COMMAND.
    if (step == s.position) return;
    // Stored before the parent is told, so SliderPosition called from its handler gives the new
    // step.
    s.position = step;
    TellReader(s);
    Repaint(s.hwnd);
    HWND hwnd = s.hwnd;
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID(hwnd)), kSliderMoved),
                    reinterpret_cast<LPARAM>(hwnd));
}

std::uint64_t PageOf(const Slider& s) { return std::max<std::uint64_t>(1, (s.last - s.first) / 10); }

// One key; false for keys the slider does not take.
bool Key(Slider& s, WPARAM key) {
    const std::uint64_t p = s.position;
    switch (key) {
    case kHome: MoveTo(s, s.first); return true;
    case kEnd: MoveTo(s, s.last); return true;
    case kLeft:
    // Compared before stepping, as p - 1 at 0 or p + 1 at 2^64 - 1 would wrap to the other end.
    case kDown: MoveTo(s, p > s.first ? p - 1 : s.first); return true;
    case kRight:
    case kUp: MoveTo(s, p < s.last ? p + 1 : s.last); return true;
    // Compares the distance left, not the target, for the same reason: at step 300 of 0..5000 a
    // page of 500 is too far, so it goes to the first step.
    case kPageDown: MoveTo(s, p - s.first > PageOf(s) ? p - PageOf(s) : s.first); return true;
    case kPageUp: MoveTo(s, s.last - p > PageOf(s) ? p + PageOf(s) : s.last); return true;
    default: return false;
    }
}

// The halfway colour, channel by channel; Draw fades a disabled slider towards its background with
// it.
COLORREF Mix(COLORREF a, COLORREF b) {
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

void Draw(const Slider& s, HDC dc, int w, int h) {
    const SliderColours& k = s.colours;
    const bool enabled = IsWindowEnabled(s.hwnd);
    FillRect(dc, {0, 0, w, h}, k.back);
    const int left = TrackLeft(), right = TrackRight(s);
    // Marks above the track, the track in the middle of the rest, the thumb across it.
    const int markTop = 2, markBottom = std::max(markTop + 4, h / 2 - 1);
    // For h = 30 the marks fill 2 to 14, trackY is 14 + 16 / 2 = 22 and the thumb runs from 15 to
    // 29.
    const int trackY = std::min(h - 5, markBottom + (h - markBottom) / 2);
    // A kind is told by its length and width too, not by its colour alone.
    struct Look {
        int length;  // percent of the marks' height
        int width;
    };
    constexpr Look kLooks[kSliderMarkKinds] = {{100, 1}, {100, 3}, {50, 1}, {75, 1}, {100, 2}};
    for (const SliderMark& m : s.marks) {
        const int kind = m.kind >= 0 && m.kind < kSliderMarkKinds ? m.kind : 0;
        const Look& look = kLooks[kind];
        // XOf holds steps outside the range to the track's ends, so such marks are drawn there
        // rather than left out.
        const int x = XOf(s, m.step) - look.width / 2;
        const int top = markBottom - (markBottom - markTop) * look.length / 100;
        const COLORREF c =
            enabled ? k.marks[static_cast<std::size_t>(kind)] : Mix(k.marks[static_cast<std::size_t>(kind)], k.back);
        FillRect(dc, {x, top, x + look.width, markBottom}, c);
    }
    const int thumbX = XOf(s, s.position);
    const COLORREF done = enabled ? k.done : Mix(k.done, k.back);
    const COLORREF track = enabled ? k.track : Mix(k.track, k.back);
    FillRect(dc, {left, trackY - 1, right + 1, trackY + 2}, track);
    // Painted over the full track, so it must come second.
    FillRect(dc, {left, trackY - 1, thumbX + 1, trackY + 2}, done);
    const int thumbTop = markBottom + 1, thumbBottom = h - 1;
    RoundRect(dc, thumbX - kThumbHalf, thumbTop, thumbX + kThumbHalf + 1, thumbBottom, 4, done, done);
    if (GetFocus() == s.hwnd && IsKeyboardInUse())
        FrameRoundRect(dc, kFocusInset, kFocusInset, w - kFocusInset, h - kFocusInset, 4, k.focus, 1);
}

void Paint(Slider& s) {
    RECT client;
    GetClientRect(s.hwnd, &client);
    HDC wdc = BeginPaint(s.hwnd);
    if (!wdc) return;
    // An empty client needs no bitmap, but EndPaint must still follow the successful BeginPaint.
    if (client.right > 0 && client.bottom > 0) {
        HDC dc = CreateMemoryDC(client.right, client.bottom);
        Draw(s, dc, client.right, client.bottom);
        BitBlt(wdc, 0, 0, dc);
        DeleteMemoryDC(dc);
    }
    EndPaint(s.hwnd, wdc);
}

// The cast to 16 signed bits matters in a captured drag: 10 pixels left of the window arrives as
// 65526 and must read as -10, or the thumb would jump to the last step.
int XParam(LPARAM lParam) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))); }

}  // namespace

LRESULT TimelineSliderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Slider* s = Of(hwnd);
    switch (message) {
    case WM_CREATE: {
        s = new (std::nothrow) Slider{};
        // -1 from WM_CREATE makes the window's creation fail.
        if (!s) return -1;
        s->hwnd = hwnd;
        g_sliders.insert(s);
        SetWindowData(hwnd, s);
        SetAccessibleRole(hwnd, AccessibleRole::Slider);
        TellReader(*s);
        return 0;
    }
    case WM_PAINT:
        if (s) {
            Paint(*s);
            return 0;
        }
        break;
    // Claims the erasing as done: Draw fills the whole client itself, and a separate erase would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SYSCOLORCHANGE:
        if (s) InvalidateRect(hwnd, nullptr, false);
        // Losing the focus ends a drag, even with the button still down.
        if (message == WM_KILLFOCUS && s) s->dragging = false;
        return 0;
    // Asks a dialog to leave the arrow keys to the slider instead of moving the focus with them.
    case WM_GETDLGCODE: return kWantArrows;
    case WM_KEYDOWN:
        if (s && IsWindowEnabled(hwnd) && Key(*s, wParam)) return 0;
        break;
    case WM_LBUTTONDOWN:
        if (s && IsWindowEnabled(hwnd)) {
            SetFocus(hwnd);
            // Captured so that the drag goes on when the pointer leaves the window.
            SetCapture(hwnd);
            const int x = XParam(lParam), thumb = XOf(*s, s->position);
            s->dragging = true;
            // Taken by the thumb, it stays where it is (a pixel may stand
            // for many steps) and then keeps its place under the pointer.
            const bool onThumb = std::abs(x - thumb) <= kThumbHalf;
            // A press at 150 on a thumb at 147 stores 3, so a later pointer at 160 asks for the
            // step at 157.
            s->grab = onThumb ? x - thumb : 0;
            if (!onThumb) MoveTo(*s, StepAt(*s, x));
        }
        return 0;
    case WM_MOUSEMOVE:
        if (s && s->dragging && (wParam & MK_LBUTTON) && GetCapture() == hwnd)
            MoveTo(*s, StepAt(*s, XParam(lParam) - s->grab));
        return 0;
    case WM_LBUTTONUP:
        if (s) s->dragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_READERSETVALUE:
        // Negative values become 0 before the unsigned cast, which would turn -1 into the largest
        // step. The parent is told, as for a key or drag.
        if (s && IsWindowEnabled(hwnd)) MoveTo(*s, lParam < 0 ? 0 : static_cast<std::uint64_t>(lParam));
        return 0;
    case WM_DESTROY:
        // Unlinked from the window and the set before it is freed, so Of finds nothing afterwards.
        // After a failed WM_CREATE s is null, and both erase and delete accept that.
        SetWindowData(hwnd, nullptr);
        g_sliders.erase(s);
        delete s;
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND CreateTimelineSlider(HWND parent, int id, int x, int y, int width, int height) {
    HINSTANCE instance = parent ? GetWindowInstance(parent) : nullptr;
    if (!IsWindowClassRegistered(kTimelineSliderClass) &&
        !RegisterWindowClass(kTimelineSliderClass, TimelineSliderProc, 0, instance))
        return nullptr;
    return CreateCustomWindow(kTimelineSliderClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, x, y, width, height,
                              parent, id, instance);
}

void SetSliderRange(HWND slider, std::uint64_t first, std::uint64_t last) {
    Slider* s = Of(slider);
    if (!s) return;
    // A reversed range shrinks to its first step: 10..4 becomes 10..10.
    if (last < first) last = first;
    if (s->first == first && s->last == last) return;
    s->first = first;
    s->last = last;
    s->position = Clamp(*s, s->position);
    TellReader(*s);
    Repaint(slider);
}

// Sends no WM_COMMAND, so a parent may call it while handling kSliderMoved without starting a
// loop.
void SetSliderPosition(HWND slider, std::uint64_t step) {
    Slider* s = Of(slider);
    if (!s) return;
    step = Clamp(*s, step);
    if (step == s->position) return;
    s->position = step;
    TellReader(*s);
    Repaint(slider);
}

std::uint64_t SliderPosition(HWND slider) {
    const Slider* s = Of(slider);
    return s ? s->position : 0;
}
std::uint64_t SliderFirst(HWND slider) {
    const Slider* s = Of(slider);
    return s ? s->first : 0;
}
std::uint64_t SliderLast(HWND slider) {
    const Slider* s = Of(slider);
    return s ? s->last : 0;
}

void SetSliderMarks(HWND slider, std::vector<SliderMark> marks) {
    Slider* s = Of(slider);
    if (!s) return;
    // Draw paints the marks in this order, so where two overlap the later one covers the earlier.
    s->marks = std::move(marks);
    Repaint(slider);
}

void SetSliderColours(HWND slider, const SliderColours& colours) {
    Slider* s = Of(slider);
    if (!s) return;
    s->colours = colours;
    Repaint(slider);
}

void SetSliderValueText(HWND slider, const std::string& text) {
    Slider* s = Of(slider);
    // No repaint here, as Draw does not show the text; only the reader gets it.
    if (!s || s->valueText == text) return;
    s->valueText = text;
    TellReader(*s);
}

// 0 for a window that is no slider; a real slider answers at least TrackLeft(), which is 6.
int SliderXOfStep(HWND slider, std::uint64_t step) {
    const Slider* s = Of(slider);
    return s ? XOf(*s, step) : 0;
}

std::uint64_t SliderStepAtX(HWND slider, int x) {
    const Slider* s = Of(slider);
    return s ? StepAt(*s, x) : 0;
}

void DrawTimelineSlider(HWND slider, HDC dc) {
    const Slider* s = Of(slider);
    if (!s || !dc) return;
    RECT client;
    GetClientRect(slider, &client);
    if (client.right > 0 && client.bottom > 0) Draw(*s, dc, client.right, client.bottom);
}
