// The timeline slider, window class "TIMESLIDER": a thumb over a range of
// steps (first..last, whole numbers up to 2^64 - 1) with marks at some steps,
// each of a kind drawn in its own colour and length. The user moves the thumb
// with the pointer (a press on the track jumps there, a drag follows the
// pointer) and the keys (Left/Down one step back, Right/Up one on, Page Down
// and Page Up a tenth of the range, Home and End to the ends); each move is
// told to the parent as WM_COMMAND with kSliderMoved. A position the program
// sets is not told. Drawn off-screen and copied in one step, like the strip
// chart, in the colours the caller gives; the keyboard's focus shows as a
// band. A screen reader hears a slider with its value, range and the text
// the caller gives (SetSliderValueText), and may set the value.
//
// Typical use:
//   HWND s = CreateTimelineSlider(panel, 400, 10, 8, 600, 30);
//   SetSliderRange(s, 0, 5000);
//   SetSliderMarks(s, {{1200, 0}, {3000, 2}});
//   ... WM_COMMAND with HIWORD(wParam) == kSliderMoved: SliderPosition(s)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

inline constexpr const char* kTimelineSliderClass = "TIMESLIDER";

// The notification of a move by the user (a button's are 0 and 1).
inline constexpr unsigned kSliderMoved = 0x0310;

inline constexpr int kSliderMarkKinds = 5;

struct SliderMark {
    std::uint64_t step = 0;
    int kind = 0;  // 0 .. kSliderMarkKinds - 1
};

struct SliderColours {
    COLORREF back = RGB(0, 0, 0);         // behind everything
    COLORREF track = RGB(110, 110, 110);  // the range not yet reached by the thumb
    COLORREF done = RGB(255, 255, 0);     // the range up to the thumb, and the thumb
    COLORREF focus = RGB(200, 200, 200);  // the keyboard's focus band
    std::array<COLORREF, kSliderMarkKinds> marks = {RGB(0, 220, 255), RGB(255, 96, 64), RGB(200, 200, 200),
                                                    RGB(230, 120, 255), RGB(80, 230, 80)};
};

// Registers "TIMESLIDER" on first use and creates the slider as a child of
// parent (a tab stop); 0 on failure. Its range starts as 0..0.
HWND CreateTimelineSlider(HWND parent, int id, int x, int y, int width, int height);

// The range; the position is kept inside it. Repaints.
void SetSliderRange(HWND slider, std::uint64_t first, std::uint64_t last);
// The position (kept inside the range), not told to the parent. Repaints.
void SetSliderPosition(HWND slider, std::uint64_t step);
std::uint64_t SliderPosition(HWND slider);
std::uint64_t SliderFirst(HWND slider);
std::uint64_t SliderLast(HWND slider);
// Marks, in any order; kinds outside 0 .. kSliderMarkKinds - 1 are drawn as 0.
void SetSliderMarks(HWND slider, std::vector<SliderMark> marks);
void SetSliderColours(HWND slider, const SliderColours& colours);
// What a reader hears as the value ("step 1200, 3.600e3 s").
void SetSliderValueText(HWND slider, const std::string& text);

// Where things are drawn, in client pixels, for callers and tests: the
// thumb's middle at a step, and the step a pointer at x means (the ends of
// the track stand for the ends of the range).
int SliderXOfStep(HWND slider, std::uint64_t step);
std::uint64_t SliderStepAtX(HWND slider, int x);

// Draws the slider at its window's client size into dc (an off-screen bitmap
// of at least that size), as its paint does.
void DrawTimelineSlider(HWND slider, HDC dc);

LRESULT TimelineSliderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
