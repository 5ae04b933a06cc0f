// The timeline slider: steps and pixels both ways over ranges up to 2^64 - 1,
// the keys and the pointer (each move told to the parent once, a position
// the program sets never), the marks drawn by kind, the focus band, and what
// a screen reader is told and may set.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "controls/timeline_slider.h"
#include "platform/testing.h"
#include "tests/controls/support.h"

using namespace bt;

namespace {

constexpr int kW = 400, kH = 30;
constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

LPARAM At(int x, int y) { return MAKELPARAM(unsigned(x) & 0xFFFF, unsigned(y) & 0xFFFF); }

class SliderTest : public ButtonTest {
protected:
    void SetUp() override {
        ButtonTest::SetUp();
        if (HasFatalFailure()) return;
        slider = CreateTimelineSlider(panel, 401, 10, 10, kW, kH);
        ASSERT_NE(slider, nullptr);
        Pump(5);
        ClearLog();
    }
    // The positions the parent was told of, in order.
    std::vector<std::uint64_t> Told() const {
        std::vector<std::uint64_t> out;
        for (const Sent& s : log)
            if (s.message == WM_COMMAND && LOWORD(s.wParam) == 401 && HIWORD(s.wParam) == kSliderMoved)
                out.push_back(moves.at(out.size()));
        return out;
    }
    void Watch() {
        onCommand = [this](WPARAM w, LPARAM) {
            if (HIWORD(w) == kSliderMoved) moves.push_back(SliderPosition(slider));
        };
    }
    void Key(WPARAM vk) { SendMessage(slider, WM_KEYDOWN, vk, 1); }
    HWND slider = nullptr;
    std::vector<std::uint64_t> moves;
};

TEST_F(SliderTest, StepsAndPixelsMapBothWaysOverAnyRange) {
    struct Case {
        const char* name;
        std::uint64_t first, last;
    };
    const Case cases[] = {
        {"fewer steps than pixels", 0, 37},
        {"a run of a million", 0, 1000000},
        {"a timeline that starts late", 4096 * 3, 4096 * 900 + 17},
        {"the whole of the count", 0, kMost},
        {"the top of the count", kMost - 5000, kMost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSliderRange(slider, c.first, c.last);
        const int left = SliderXOfStep(slider, c.first), right = SliderXOfStep(slider, c.last);
        EXPECT_LT(left, right);
        EXPECT_GE(left, 0);
        EXPECT_LT(right, kW);
        // The ends of the track, and beyond them, are the ends of the range.
        EXPECT_EQ(SliderStepAtX(slider, left), c.first);
        EXPECT_EQ(SliderStepAtX(slider, -50), c.first);
        EXPECT_EQ(SliderStepAtX(slider, right), c.last);
        EXPECT_EQ(SliderStepAtX(slider, kW + 50), c.last);
        const bool stepsEnough = c.last - c.first >= std::uint64_t(right - left);
        std::uint64_t before = c.first;
        for (int x = left; x <= right; ++x) {
            const std::uint64_t step = SliderStepAtX(slider, x);
            ASSERT_GE(step, before) << "x " << x;  // never backwards
            ASSERT_LE(step, c.last);
            // Where every pixel has a step of its own, the step a pixel
            // means is drawn at that pixel.
            if (stepsEnough) {
                ASSERT_EQ(SliderXOfStep(slider, step), x) << "x " << x << " step " << step;
            }
            before = step;
        }
        // Where there are fewer, every step is drawn where a pointer means it.
        if (!stepsEnough) {
            for (std::uint64_t step = c.first; step <= c.last; ++step)
                ASSERT_EQ(SliderStepAtX(slider, SliderXOfStep(slider, step)), step) << "step " << step;
        }
    }
}

TEST_F(SliderTest, EachKeyMovesByItsAmountWithinTheRangeAndTellsTheParentOnce) {
    Watch();
    SetSliderRange(slider, 100, 1100);
    struct Case {
        WPARAM key;
        std::uint64_t from, to;
    };
    // Home, End, Left and Right by a step (Up and Down as Right and Left),
    // Page Up and Page Down by a tenth of the range, never past the ends.
    const Case cases[] = {
        {36, 600, 100},   {35, 600, 1100}, {37, 600, 599},  {40, 600, 599}, {39, 600, 601},
        {38, 600, 601},   {33, 600, 700},  {34, 600, 500},  {37, 100, 100}, {39, 1100, 1100},
        {33, 1050, 1100}, {34, 150, 100},  {'A', 600, 600}, {13, 600, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SetSliderPosition(slider, c.from);
        ClearLog();
        moves.clear();
        Key(c.key);
        EXPECT_EQ(SliderPosition(slider), c.to);
        // Told when it moved, and only then; a position set is never told.
        const std::vector<std::uint64_t> told = Told();
        if (c.to != c.from) {
            EXPECT_EQ(told, std::vector<std::uint64_t>{c.to});
        } else {
            EXPECT_TRUE(told.empty());
        }
    }
    // The arrows are the slider's own: the panel does not take them to move the focus.
    EXPECT_NE(SendMessage(slider, WM_GETDLGCODE, 37, 0) & 0x1, 0);
}

TEST_F(SliderTest, ThePositionStaysInsideTheRange) {
    SetSliderRange(slider, 10, 20);
    SetSliderPosition(slider, 5);
    EXPECT_EQ(SliderPosition(slider), 10u);
    SetSliderPosition(slider, 25);
    EXPECT_EQ(SliderPosition(slider), 20u);
    SetSliderRange(slider, 0, 15);
    EXPECT_EQ(SliderPosition(slider), 15u) << "a shorter range takes the thumb with it";
    SetSliderRange(slider, 30, 12);
    EXPECT_EQ(SliderFirst(slider), 30u);
    EXPECT_EQ(SliderLast(slider), 30u) << "an upside-down range is one step";
    EXPECT_EQ(SliderPosition(slider), 30u);
    EXPECT_TRUE(Told().empty());
}

TEST_F(SliderTest, APressJumpsThereADragFollowsAndTheThumbTakenKeepsItsPlace) {
    Watch();
    SetSliderRange(slider, 0, 100000);
    SetSliderPosition(slider, 50000);
    const int y = kH - 5;
    // A press on the track away from the thumb: the step under the pointer.
    const int at = SliderXOfStep(slider, 20000);
    SendMessage(slider, WM_LBUTTONDOWN, MK_LBUTTON, At(at, y));
    EXPECT_EQ(SliderPosition(slider), SliderStepAtX(slider, at));
    EXPECT_EQ(GetFocus(), slider);
    std::vector<std::uint64_t> expected = {SliderStepAtX(slider, at)};
    for (int x : {at + 30, at + 60, 10, -40, kW + 40}) {
        SendMessage(slider, WM_MOUSEMOVE, MK_LBUTTON, At(x, y));
        expected.push_back(SliderStepAtX(slider, x));
    }
    SendMessage(slider, WM_LBUTTONUP, 0, At(kW + 40, y));
    EXPECT_EQ(SliderPosition(slider), 100000u);
    EXPECT_EQ(Told(), expected);
    // Released, a move no longer drags.
    ClearLog();
    moves.clear();
    SendMessage(slider, WM_MOUSEMOVE, 0, At(at, y));
    EXPECT_EQ(SliderPosition(slider), 100000u);
    EXPECT_TRUE(Told().empty());

    // Taken two pixels right of its middle, the thumb does not jump: it
    // moves with the pointer from where it was.
    SetSliderPosition(slider, 50000);
    const int thumb = SliderXOfStep(slider, 50000);
    SendMessage(slider, WM_LBUTTONDOWN, MK_LBUTTON, At(thumb + 2, y));
    EXPECT_EQ(SliderPosition(slider), 50000u);
    SendMessage(slider, WM_MOUSEMOVE, MK_LBUTTON, At(thumb + 2 - 40, y));
    EXPECT_EQ(SliderPosition(slider), SliderStepAtX(slider, thumb - 40));
    SendMessage(slider, WM_LBUTTONUP, 0, At(thumb - 38, y));
}

TEST_F(SliderTest, DisabledItTakesNoKeyNoPressAndNoReadersValue) {
    Watch();
    SetSliderRange(slider, 0, 1000);
    SetSliderPosition(slider, 500);
    EnableWindow(slider, false);
    Key(36);
    SendMessage(slider, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 20));
    SendMessage(slider, WM_LBUTTONUP, 0, At(5, 20));
    EXPECT_TRUE(DoAccessibleSetValueForTest(slider, 10));
    Pump(20);
    EXPECT_EQ(SliderPosition(slider), 500u);
    EXPECT_TRUE(Told().empty());
}

// The slider drawn into an off-screen bitmap of its size.
struct Picture {
    explicit Picture(HWND slider) : dc(CreateMemoryDC(kW, kH)) { DrawTimelineSlider(slider, dc); }
    ~Picture() { DeleteMemoryDC(dc); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    COLORREF operator()(int x, int y) const { return GetPixel(dc, x, y); }
    // The rows of column x in colour c.
    int RowsIn(int x, COLORREF c) const {
        int n = 0;
        for (int y = 0; y < kH; ++y) n += GetPixel(dc, x, y) == c;
        return n;
    }
    HDC dc;
};

TEST_F(SliderTest, MarksAreDrawnAtTheirStepsEachKindInItsColourAndLength) {
    SliderColours colours;
    colours.marks = {RGB(10, 200, 250), RGB(250, 60, 40), RGB(190, 190, 190), RGB(220, 100, 250), RGB(60, 220, 60)};
    SetSliderColours(slider, colours);
    SetSliderRange(slider, 0, 10000);
    SetSliderPosition(slider, 0);
    const std::uint64_t steps[kSliderMarkKinds] = {1000, 3000, 5000, 7000, 9000};
    std::vector<SliderMark> marks;
    for (int k = 0; k < kSliderMarkKinds; ++k) marks.push_back({steps[k], k});
    SetSliderMarks(slider, marks);
    const Picture p(slider);
    int rows[kSliderMarkKinds] = {};
    for (int k = 0; k < kSliderMarkKinds; ++k) {
        SCOPED_TRACE(k);
        const int x = SliderXOfStep(slider, steps[k]);
        rows[k] = p.RowsIn(x, colours.marks[std::size_t(k)]);
        EXPECT_GT(rows[k], 2) << "mark " << k << " at x " << x;
        // Nothing of it a few pixels away.
        EXPECT_EQ(p.RowsIn(x + 6, colours.marks[std::size_t(k)]), 0);
        EXPECT_EQ(p.RowsIn(x - 6, colours.marks[std::size_t(k)]), 0);
    }
    // Told apart by length too: the clock's is shorter than an impulse's.
    EXPECT_LT(rows[2], rows[0]);
    EXPECT_LT(rows[3], rows[0]);
    // A reset's is wider than an impulse's.
    const int reset = SliderXOfStep(slider, steps[1]), impulse = SliderXOfStep(slider, steps[0]);
    EXPECT_GT(p.RowsIn(reset - 1, colours.marks[1]) + p.RowsIn(reset + 1, colours.marks[1]), 0);
    EXPECT_EQ(p.RowsIn(impulse - 1, colours.marks[0]) + p.RowsIn(impulse + 1, colours.marks[0]), 0);
    // Below the marks, the track: the reached part in its colour up to the
    // thumb, the rest in the track's.
    SetSliderPosition(slider, 6000);
    const Picture q(slider);
    EXPECT_GT(q.RowsIn(SliderXOfStep(slider, 2000), colours.done), 0);
    EXPECT_EQ(q.RowsIn(SliderXOfStep(slider, 8000), colours.done), 0);
    EXPECT_GT(q.RowsIn(SliderXOfStep(slider, 8000), colours.track), 0);
    EXPECT_GT(q.RowsIn(SliderXOfStep(slider, 6000), colours.done), q.RowsIn(SliderXOfStep(slider, 2000), colours.done))
        << "the thumb is taller than the track";
}

TEST_F(SliderTest, TheKeyboardsFocusShowsAsABandAndAClickShowsNone) {
    SliderColours colours;
    colours.focus = RGB(255, 0, 255);
    SetSliderColours(slider, colours);
    SetSliderRange(slider, 0, 10);
    auto banded = [&] {
        const Picture p(slider);
        return p(kW / 2, 1) == colours.focus;
    };
    EXPECT_FALSE(banded());
    // Tab from the keyboard onto it: the band.
    ASSERT_TRUE(Xdo("mousemove 5 5"));
    SetFocus(slider);
    ASSERT_TRUE(Xdo("key shift"));
    ASSERT_TRUE(PumpUntil([] { return IsKeyboardInUse(); }));
    EXPECT_EQ(GetFocus(), slider);
    EXPECT_TRUE(banded());
    // A click: no band.
    PointAt(slider, 30, 20);
    ASSERT_TRUE(Xdo("click 1"));
    ASSERT_TRUE(PumpUntil([] { return !IsKeyboardInUse(); }));
    EXPECT_EQ(GetFocus(), slider);
    EXPECT_FALSE(banded());
}

TEST_F(SliderTest, AReaderHearsASliderWithItsValueAndMaySetIt) {
    Watch();
    SetAccessibleName(slider, "TIMELINE");
    SetSliderRange(slider, 0, 5000);
    SetSliderPosition(slider, 1200);
    SetSliderValueText(slider, "step 1200, 3.600e3 s");
    EXPECT_EQ(GetAccessibleRole(slider), AccessibleRole::Slider);
    EXPECT_EQ(GetAccessibleName(slider), "TIMELINE");
    AccessibleValue v = GetAccessibleValue(slider);
    EXPECT_EQ(v.value, 1200);
    EXPECT_EQ(v.minimum, 0);
    EXPECT_EQ(v.maximum, 5000);
    EXPECT_EQ(v.text, "step 1200, 3.600e3 s");
    // A reader's value is a move of the user's: taken, kept in the range, told.
    for (double asked : {2500.4, 9000.0, -3.0}) {
        ASSERT_TRUE(DoAccessibleSetValueForTest(slider, asked));
        Pump(20);
    }
    EXPECT_EQ(Told(), (std::vector<std::uint64_t>{2500, 5000, 0}));
    v = GetAccessibleValue(slider);
    EXPECT_EQ(v.value, 0);
    // A window that is no slider has no value to set.
    HWND button = Make(300, "OK", 10, 50, 60, 20);
    EXPECT_FALSE(DoAccessibleSetValueForTest(button, 1));
}

}  // namespace
