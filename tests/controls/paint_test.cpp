// What the button shows: the three looks in the system's 3-D colours, the
// corners outside the region, the text button's caption colours, the image
// chosen for each state and where it is placed. Hover needs the real pointer
// over the button (the hit test reads the pointer's position).
#include <algorithm>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QPalette>

#include "controls/testing.h"
#include "platform/testing.h"
#include "tests/controls/support.h"

using namespace bt;

namespace {

class PaintTest : public ButtonTest {
protected:
    void Hover(HWND b) {
        RECT r;
        GetClientRect(b, &r);
        PointAt(b, r.right / 2, r.bottom / 2);
        ASSERT_TRUE(WaitState(b, ButtonState::Hover));
    }
    static void PressBySpace(HWND b) {
        SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);
        ASSERT_EQ(SkinnedButtonRecord(b)->state, ButtonState::Pressed);
    }
};

// ------------------------------------------------------------ the looks

enum class Look { Flat, FlatFocused, Raised, Sunken };

struct Probe {
    const char* where;
    int x, y;     // negative: counted from the right or bottom edge (-1 is the last)
    char colour;  // h highlight, s shadow, f face, b system button face, i tooltip background
};

TEST_F(PaintTest, EachLookDrawsItsRectanglesInTheSystemColours) {
    constexpr int W = 60, H = 30;
    const COLORREF face = RGB(40, 90, 160);
    const Probe edges[] = {
        {"top", W / 2, 0, 0},
        {"left", 0, H / 2, 0},
        {"right", -1, H / 2, 0},
        {"bottom", W / 2, -1, 0},
        {"inner top", W / 2, 1, 0},
        {"inner right", -2, H / 2, 0},
        {"inner bottom", W / 2, -2, 0},
        {"centre", W / 2, H / 2, 0},
        {"corner top left", 0, 0, 0},
        {"corner top right", -1, 0, 0},
        {"corner bottom left", 0, -1, 0},
    };
    struct Row {
        Look look;
        UINT notification;
        const char* colours;  // one letter per probe above
    };
    const Row rows[] = {
        //                          t  l  r  b  it ir ib c  corners
        {Look::Flat, RRBN_FLAT,
         "ff"
         "bb"
         "fff"
         "f"
         "bbb"},
        {Look::FlatFocused, RRBN_FLAT,
         "ii"
         "bb"
         "fii"
         "f"
         "bbb"},
        {Look::Raised, RRBN_RAISED,
         "hh"
         "ss"
         "fff"
         "f"
         "bbb"},
        {Look::Sunken, RRBN_SUNKEN,
         "ss"
         "hh"
         "fff"
         "f"
         "bbb"},
    };
    auto colourOf = [&](char c) {
        switch (c) {
        case 'h': return GetSysColor(COLOR_BTNHIGHLIGHT);
        case 's': return GetSysColor(COLOR_BTNSHADOW);
        case 'f': return face;
        case 'i': return GetSysColor(COLOR_INFOBK);
        default: return GetSysColor(COLOR_BTNFACE);
        }
    };
    // The probes only tell the looks apart when these colours differ.
    const COLORREF distinct[] = {colourOf('h'), colourOf('s'), colourOf('f'), colourOf('i'), colourOf('b')};
    for (std::size_t i = 0; i < std::size(distinct); ++i)
        for (std::size_t j = i + 1; j < std::size(distinct); ++j) ASSERT_NE(distinct[i], distinct[j]);

    int id = 400;
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.look));
        HWND b = Make(++id, "", 20, 20, W, H);
        SendMessage(b, RRB_SETFACECOLOR, face, 0);
        SendMessage(b, RRB_SETCORNER, 10, 0);
        switch (row.look) {
        case Look::Flat: break;
        case Look::FlatFocused:
            SetFocus(b);
            ASSERT_TRUE(PumpUntil([&] { return GetFocus() == b; }));
            break;
        case Look::Raised: Hover(b); break;
        case Look::Sunken: PressBySpace(b); break;
        }
        ClearLog();
        SendMessage(b, RRB_REDRAW, 0, 0);
        const auto sent = ToPanel(row.notification);
        ASSERT_EQ(sent.size(), 1u) << "one notification per paint";
        EXPECT_EQ(sent[0].wParam, WPARAM(b));
        EXPECT_EQ(sent[0].lParam, id);
        EXPECT_EQ(ToPanel().size(), 1u) << "no other look notified";
        for (std::size_t p = 0; p < std::size(edges); ++p) {
            const Probe& e = edges[p];
            const int x = e.x < 0 ? W + e.x : e.x, y = e.y < 0 ? H + e.y : e.y;
            EXPECT_EQ(Hex(ReadWindowPixel(b, x, y)), Hex(colourOf(row.colours[p])))
                << e.where << " (" << x << ", " << y << ")";
        }
        PointAway();
        DestroyWindow(b);
        Pump(5);
    }
}

TEST_F(PaintTest, CornersOutsideTheRegionKeepTheSystemFaceEvenAfterResizing) {
    const COLORREF sys = GetSysColor(COLOR_BTNFACE);
    HWND b = Make(410, "", 20, 20, 50, 40);
    SendMessage(b, RRB_SETFACECOLOR, RGB(200, 0, 0), 0x80);
    // Default corner 20: the whole corner square of 3 x 3 is outside.
    for (const POINT p : {POINT{0, 0}, POINT{2, 0}, POINT{0, 2}, POINT{49, 0}, POINT{0, 39}})
        EXPECT_EQ(Hex(ReadWindowPixel(b, p.x, p.y)), Hex(sys)) << p.x << ", " << p.y;
    EXPECT_EQ(Hex(ReadWindowPixel(b, 25, 20)), Hex(RGB(200, 0, 0)));

    // Growing the button rebuilds the region: the new corners stay unpainted
    // and the new middle is the body.
    MoveWindow(b, 20, 20, 90, 60, true);
    Pump(10);
    SendMessage(b, RRB_REDRAW, 0, 0);
    for (const POINT p : {POINT{89, 0}, POINT{0, 59}, POINT{88, 1}})
        EXPECT_EQ(Hex(ReadWindowPixel(b, p.x, p.y)), Hex(sys)) << p.x << ", " << p.y;
    EXPECT_EQ(Hex(ReadWindowPixel(b, 70, 45)), Hex(RGB(200, 0, 0)));
    // The old corner (49, 0) is now on the body's top edge.
    EXPECT_EQ(Hex(ReadWindowPixel(b, 49, 0)), Hex(RGB(200, 0, 0)));
}

// ------------------------------------------------------- the text button

// Hue of a pixel drawn by the caption on black: each channel relative to the
// strongest (anti-aliasing scales all three alike).
struct Ink {
    int count = 0;
    int brightest = 0;
    bool allTinted = true;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Ink InkOf(const Pixels& px, COLORREF tint, int inset) {
    Ink ink;
    const int tr = GetRValue(tint), tg = GetGValue(tint), tb = GetBValue(tint);
    for (int y = inset; y < px.height - inset; ++y)
        for (int x = inset; x < px.width - inset; ++x) {
            const COLORREF c = px(x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            const int m = std::max({r, g, b});
            if (m < 64) continue;
            ++ink.count;
            ink.brightest = std::max(ink.brightest, m);
            // Within 20% of the tint's proportions.
            auto near = [&](int v, int t) { return std::abs(v * 255 - t * m) <= 51 * m; };
            if (!near(r, tr) || !near(g, tg) || !near(b, tb)) ink.allTinted = false;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

TEST_F(PaintTest, TextButtonShowsCyanYellowOnHoverAndWhiteShiftedWhilePressed) {
    HWND b = Make(145, "OBJ 1", 20, 20, 38, 20);
    // The text buttons' set-up.
    SendMessage(b, RRB_SETFACECOLOR, RGB(0, 0, 0), 0x80);
    SendMessage(b, RRB_SETTEXTCOLOR, RGB(0, 255, 255), 0x80);
    SendMessage(b, RRB_SETTEXTCOLORHOT, RGB(255, 255, 0), 0x80);
    SendMessage(b, RRB_SETTEXTCOLORDOWN, RGB(255, 255, 255), 0x80);
    SendMessage(b, RRB_SETCORNER, 2, 0);
    SendMessage(b, RRB_REDRAW, 0, 0);
    constexpr int inset = 2;  // inside the body's outlines

    const Ink normal = InkOf(Grab(b), RGB(0, 255, 255), inset);
    ASSERT_GT(normal.count, 10);
    EXPECT_TRUE(normal.allTinted);
    EXPECT_GE(normal.brightest, 240);
    ASSERT_LT(normal.right, 38 - inset - 1) << "caption fits with room for the pressed shift";
    ASSERT_LT(normal.bottom, 20 - inset - 1);

    Hover(b);
    const Ink hot = InkOf(Grab(b), RGB(255, 255, 0), inset);
    EXPECT_TRUE(hot.allTinted);
    EXPECT_GE(hot.brightest, 240);
    EXPECT_EQ(hot.count, normal.count);
    EXPECT_EQ(hot.left, normal.left);
    EXPECT_EQ(hot.top, normal.top);

    // Pressed with the mouse, pointer still over it.
    ASSERT_TRUE(Xdo("mousedown 1"));
    ASSERT_TRUE(WaitState(b, ButtonState::Pressed));
    const Pixels down = Grab(b);
    const Ink pressed = InkOf(down, RGB(255, 255, 255), inset);
    EXPECT_TRUE(pressed.allTinted);
    EXPECT_GE(pressed.brightest, 240);
    EXPECT_EQ(pressed.left, normal.left + 1);
    EXPECT_EQ(pressed.top, normal.top + 1);
    EXPECT_EQ(pressed.right, normal.right + 1);
    EXPECT_EQ(pressed.bottom, normal.bottom + 1);
    EXPECT_EQ(pressed.count, normal.count);
    ASSERT_TRUE(Xdo("mouseup 1"));
    ASSERT_TRUE(WaitState(b, ButtonState::Hover));
    EXPECT_EQ(Clicks(b), 1);
}

// The disabled caption is a highlight copy one pixel lower right under the
// shadow copy. With a pure red shadow and a pure green highlight, the red of
// each pixel is the caption's ink there and the green the ink of its
// upper-left neighbour, where the red copy leaves room for it.
TEST_F(PaintTest, DisabledCaptionIsEngraved) {
    const QPalette saved = QApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Dark, QColor(255, 0, 0));
    p.setColor(QPalette::Light, QColor(0, 255, 0));
    QApplication::setPalette(p);
    HWND b = Make(146, "IlIl", 20, 20, 60, 24);
    SendMessage(b, RRB_SETFACECOLOR, RGB(0, 0, 0), 0);
    SendMessage(b, RRB_SETTEXTCOLOR, RGB(0, 0, 255), 0);
    SendMessage(b, RRB_SETCORNER, 2, 0);
    SendMessage(b, RRB_REDRAW, 0, 0);
    const Pixels ink = Grab(b);  // the caption's coverage in blue
    EnableWindow(b, false);
    Pump(5);
    const Pixels px = Grab(b);
    QApplication::setPalette(saved);

    int inked = 0;
    for (int y = 2; y < px.height - 2; ++y)
        for (int x = 2; x < px.width - 2; ++x) {
            const double here = GetBValue(ink(x, y)) / 255.0, upLeft = GetBValue(ink(x - 1, y - 1)) / 255.0;
            if (here > 0.5) ++inked;
            const COLORREF c = px(x, y);
            EXPECT_NEAR(GetRValue(c), 255 * here, 4) << x << ", " << y;
            EXPECT_NEAR(GetGValue(c), 255 * upLeft * (1 - here), 4) << x << ", " << y;
            EXPECT_EQ(GetBValue(c), 0) << x << ", " << y;
        }
    EXPECT_GT(inked, 8);
}

// ------------------------------------------------------------ the images

// The pixel of the coordinate image tells which of its pixels it is.
std::optional<POINT> Decode(COLORREF c) {
    const int r = GetRValue(c) - 64, g = GetGValue(c) - 64;
    if (GetBValue(c) != 255 || r < 0 || g < 0 || r % 4 || g % 4 || r / 4 > 31 || g / 4 > 31) return {};
    return POINT{r / 4, g / 4};
}

// Where the icon's top-left pixel landed, from one pixel of it.
std::optional<POINT> IconOrigin(HWND b, int sampleX, int sampleY) {
    const auto p = Decode(ReadWindowPixel(b, sampleX, sampleY));
    if (!p) return {};
    return POINT{sampleX - p->x, sampleY - p->y};
}

TEST_F(PaintTest, The32PixelIconOnA31PixelButtonSitsAtTheOrigin) {
    HWND b = Make(199, "EXIT", 20, 20, 31, 31);
    // The EXIT button's set-up, with the coordinate image.
    SendMessage(b, RRB_SETIMAGE, 1, LPARAM("BTN_COORD"));
    SendMessage(b, RRB_SETICONSIZE, 32, 32);
    SendMessage(b, RRB_SETFACECOLOR, RGB(200, 200, 200), 0);
    SendMessage(b, RRB_SETICONPOS, WPARAM(-5), 0);
    SendMessage(b, RRB_SETCORNER, 10, 0);
    SendMessage(b, RRB_REDRAW, 0, 0);
    for (const POINT s : {POINT{15, 15}, POINT{5, 20}, POINT{29, 3}}) {
        const auto o = IconOrigin(b, s.x, s.y);
        ASSERT_TRUE(o) << Hex(ReadWindowPixel(b, s.x, s.y));
        EXPECT_EQ(o->x, 0);
        EXPECT_EQ(o->y, 0);
    }
}

TEST_F(PaintTest, PlacementCodesPutTheIconWhereTheTableSays) {
    // 61 x 51 with a 32 x 32 icon: the halves are 14.5 (to 14) and 9.5 (to 10).
    struct Case {
        WPARAM code;
        LPARAM y;
        int x0, y0;
    };
    const Case cases[] = {
        {WPARAM(-1), 0, 0, 0},  {WPARAM(-2), 0, 14, 0},  {WPARAM(-3), 0, 29, 0},
        {WPARAM(-4), 0, 0, 10}, {WPARAM(-5), 0, 14, 10}, {WPARAM(-6), 0, 29, 10},
        {WPARAM(-7), 0, 0, 19}, {WPARAM(-8), 0, 14, 19}, {WPARAM(-9), 0, 29, 19},
        {7, 3, 7, 3},           {WPARAM(-12), 0, 0, 0},  // unknown code: the explicit point (0, 0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(std::intptr_t(c.code)));
        HWND b = Make(420, "", 20, 20, 61, 51);
        SendMessage(b, RRB_SETIMAGE, 1, LPARAM("BTN_COORD"));
        SendMessage(b, RRB_SETICONSIZE, 32, 32);
        SendMessage(b, RRB_SETICONPOS, c.code, c.y);
        SendMessage(b, RRB_SETCORNER, 0, 0);
        SendMessage(b, RRB_REDRAW, 0, 0);
        const auto o = IconOrigin(b, c.x0 + 16, c.y0 + 16);
        ASSERT_TRUE(o) << Hex(ReadWindowPixel(b, c.x0 + 16, c.y0 + 16));
        EXPECT_EQ(o->x, c.x0);
        EXPECT_EQ(o->y, c.y0);
        DestroyWindow(b);
    }
}

TEST(IconPlacement, CodesMarginsAndRounding) {
    const ButtonMargins none{}, m{2, 3, 4, 5};
    struct Case {
        int code, W, H, w, h;
        ButtonMargins margins;
        int x, y;
    };
    const Case cases[] = {
        {-5, 31, 31, 32, 32, none, 0, 0},    // -0.5 rounds to 0
        {-5, 29, 29, 32, 32, none, -2, -2},  // -1.5 rounds to -2
        {-5, 35, 37, 32, 32, none, 2, 2},    // 1.5 to 2, 2.5 to 2
        {-1, 60, 40, 16, 16, m, 2, 3},      {-2, 60, 40, 16, 16, m, 24, 3},
        {-3, 60, 40, 16, 16, m, 40, 3},     {-4, 60, 40, 16, 16, m, 2, 15},
        {-6, 60, 40, 16, 16, m, 40, 15},    {-7, 60, 40, 16, 16, m, 2, 19},
        {-8, 60, 40, 16, 16, m, 24, 19},    {-9, 60, 40, 16, 16, m, 40, 19},
        {0, 60, 40, 16, 16, m, 11, 12},  // explicit
        {-10, 60, 40, 16, 16, m, 11, 12},
    };
    for (const Case& c : cases) {
        const POINT p = IconPlacement(c.code, 11, 12, c.W, c.H, c.w, c.h, c.margins);
        EXPECT_EQ(p.x, c.x) << "code " << c.code << " on " << c.W << " x " << c.H;
        EXPECT_EQ(p.y, c.y) << "code " << c.code << " on " << c.W << " x " << c.H;
    }
}

TEST_F(PaintTest, EachStateShowsItsImageOrTheNextOneInLine) {
    enum State { Normal, Hovered, Pressed, Disabled };
    struct Row {
        const char* images;  // which of N, H, P, D are set
        State state;
        char shows;  // N, H, P, D or '-' for no image
    };
    const Row rows[] = {
        {"NHPD", Normal, 'N'}, {"NHPD", Hovered, 'H'}, {"NHPD", Pressed, 'P'}, {"NHPD", Disabled, 'D'},
        {"NHD", Pressed, 'H'}, {"NPD", Hovered, 'P'},  {"N", Pressed, 'N'},    {"N", Hovered, 'N'},
        {"N", Disabled, 'N'},  {"HPD", Normal, '-'},   {"HPD", Disabled, '-'}, {"HPD", Hovered, 'H'},
        {"PD", Pressed, 'P'},
    };
    const std::pair<char, COLORREF> colour[] = {
        {'N', RGB(200, 30, 30)}, {'H', RGB(30, 200, 30)}, {'P', RGB(30, 30, 200)}, {'D', RGB(200, 30, 200)}};
    const COLORREF face = RGB(250, 250, 120);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.images) + " state " + std::to_string(row.state));
        HWND b = Make(430, "", 20, 20, 60, 44);
        const std::string set(row.images);
        if (set.find('N') != std::string::npos) SendMessage(b, RRB_SETIMAGE, 1, LPARAM("BTN_N"));
        if (set.find('H') != std::string::npos) SendMessage(b, RRB_SETIMAGEHOT, 1, LPARAM("BTN_H"));
        if (set.find('P') != std::string::npos) SendMessage(b, RRB_SETIMAGEDOWN, 1, LPARAM("BTN_P"));
        if (set.find('D') != std::string::npos) SendMessage(b, RRB_SETIMAGEDISABLED, 1, LPARAM("BTN_D"));
        SendMessage(b, RRB_SETICONSIZE, 32, 32);
        SendMessage(b, RRB_SETICONPOS, WPARAM(-5), 0);
        SendMessage(b, RRB_SETFACECOLOR, face, 0);
        SendMessage(b, RRB_SETCORNER, 4, 0);
        switch (row.state) {
        case Normal: SendMessage(b, RRB_REDRAW, 0, 0); break;
        case Hovered: Hover(b); break;
        case Pressed: PressBySpace(b); break;
        case Disabled: EnableWindow(b, false); break;
        }
        Pump(5);
        // Without a normal image no position is worked out: (0, 0).
        const POINT at = SkinnedButtonRecord(b)->imageAt;
        if (set.find('N') != std::string::npos) {
            EXPECT_EQ(at.x, 14);
            EXPECT_EQ(at.y, 6);
        }
        const int shift = row.state == Pressed ? 1 : 0;
        const COLORREF got = ReadWindowPixel(b, at.x + 16 + shift, at.y + 16 + shift);
        COLORREF want = face;
        for (const auto& [letter, c] : colour)
            if (letter == row.shows) want = c;
        EXPECT_EQ(Hex(got), Hex(want));
        if (row.shows != '-') {
            // The image's own size, moved one pixel right and down when pressed.
            EXPECT_EQ(Hex(ReadWindowPixel(b, at.x + shift, at.y + 16)), Hex(want));
            EXPECT_EQ(Hex(ReadWindowPixel(b, at.x + 31 + shift, at.y + 16)), Hex(want));
            EXPECT_NE(Hex(ReadWindowPixel(b, at.x + 32 + shift, at.y + 16)), Hex(want));
            EXPECT_NE(Hex(ReadWindowPixel(b, at.x - 1 + shift, at.y + 16)), Hex(want));
        }
        if (row.state == Pressed) SendMessage(b, WM_KEYUP, VK_SPACE, 0);
        PointAway();
        DestroyWindow(b);
        Pump(5);
    }
}

TEST_F(PaintTest, AnIconButtonsCaptionShowsOnlyThroughTheIconsTransparentParts) {
    HWND b = Make(440, "MMMMMMMM", 20, 20, 48, 32);
    SendMessage(b, RRB_SETIMAGE, 1, LPARAM("BTN_HOLE"));
    SendMessage(b, RRB_SETICONSIZE, 32, 32);
    SendMessage(b, RRB_SETICONPOS, WPARAM(-5), 0);
    SendMessage(b, RRB_SETFACECOLOR, RGB(0, 0, 0), 0);
    SendMessage(b, RRB_SETTEXTCOLOR, RGB(255, 0, 0), 0);
    SendMessage(b, RRB_SETCORNER, 2, 0);
    SendMessage(b, RRB_REDRAW, 0, 0);
    const Pixels px = Grab(b);
    // The icon covers x 8..39 with its hole at x 20..27, y 12..19.
    int inHole = 0, underIcon = 0, besideIcon = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            const COLORREF c = px(x, y);
            const bool red = GetRValue(c) > 64 && GetGValue(c) < 32 && GetBValue(c) < 32;
            if (!red) continue;
            const bool icon = x >= 8 && x < 40;
            const bool hole = x >= 20 && x < 28 && y >= 12 && y < 20;
            if (hole)
                ++inHole;
            else if (icon)
                ++underIcon;
            else
                ++besideIcon;
        }
    EXPECT_GT(inHole, 0);
    EXPECT_EQ(underIcon, 0);
    EXPECT_GT(besideIcon, 0);
    EXPECT_EQ(Hex(px(10, 5)), Hex(RGB(30, 30, 200)));
}

}  // namespace
