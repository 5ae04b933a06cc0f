// Drawing for custom classes: shapes and their exact pixels, regions, copies,
// text, icons and bitmaps, the paint messages, system colours.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/qt/internal.h"
#include "platform/testing.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0),
                   kBlack = RGB(0, 0, 0), kYellow = RGB(255, 255, 0);

struct Probe {
    int x, y;
    COLORREF color;
};

void ExpectPixels(HDC dc, const std::vector<Probe>& probes, const char* what) {
    for (const Probe& p : probes) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.color) << what << " at " << p.x << "," << p.y;
}

using PaintingTest = PlatformTest;

}  // namespace

TEST_F(PaintingTest, RectanglesAndRoundedRectanglesHitTheDesktopsPixels) {
    HDC dc = CreateMemoryDC(60, 30);
    FillRect(dc, RECT{0, 0, 60, 30}, kWhite);
    // Right and bottom edges are excluded.
    FillRect(dc, RECT{40, 5, 43, 8}, kGreen);
    ExpectPixels(dc, {{40, 5, kGreen}, {42, 7, kGreen}, {43, 7, kWhite}, {42, 8, kWhite}, {39, 5, kWhite}}, "fill");
    // The icon buttons' shape: a 20 x 20 rectangle with 10-pixel corners.
    RoundRect(dc, 0, 0, 20, 20, 10, kRed, kBlue);
    ExpectPixels(dc,
                 {{0, 0, kWhite},  // outside the rounded corners
                  {1, 0, kWhite},
                  {0, 1, kWhite},
                  {19, 19, kWhite},
                  {18, 19, kWhite},
                  {19, 0, kWhite},
                  {10, 0, kRed},     // top edge
                  {0, 10, kRed},     // left edge
                  {19, 10, kRed},    // right edge: the last pixel inside right
                  {10, 19, kRed},    // bottom edge
                  {20, 10, kWhite},  // right is exclusive
                  {10, 20, kWhite},
                  {10, 10, kBlue},  // the brush inside
                  {3, 3, kBlue}},
                 "round rect");
    // Square corners: the plain rectangle.
    RoundRect(dc, 22, 0, 32, 10, 0, kRed, kBlue);
    ExpectPixels(dc, {{22, 0, kRed}, {31, 9, kRed}, {32, 9, kWhite}, {26, 5, kBlue}}, "square");
    // Nothing for an empty rectangle.
    RoundRect(dc, 50, 20, 50, 25, 4, kRed, kRed);
    FillRect(dc, RECT{55, 20, 54, 25}, kRed);
    ExpectPixels(dc, {{50, 22, kWhite}, {54, 22, kWhite}}, "empty");
    DeleteMemoryDC(dc);
}

TEST_F(PaintingTest, RoundedRegionsHitTestByPixelCentres) {
    // A 32 x 32 button's region: (0, 0) to (33, 33) with 20-pixel corners.
    HRGN r = CreateRoundRectRgn(0, 0, 33, 33, 20);
    for (const auto& [x, y, in] : std::vector<std::tuple<int, int, bool>>{{16, 16, true},
                                                                          {0, 0, false},
                                                                          {1, 1, false},
                                                                          {2, 2, false},
                                                                          {3, 3, true},
                                                                          {16, 0, true},
                                                                          {0, 16, true},
                                                                          {32, 16, true},
                                                                          {33, 16, false},
                                                                          {16, 33, false},
                                                                          {29, 29, true},
                                                                          {30, 30, false},
                                                                          {-1, 16, false}})
        EXPECT_EQ(PtInRegion(r, x, y), in) << x << "," << y;
    DeleteRegion(r);
    HRGN flat = CreateRoundRectRgn(5, 5, 5, 20, 4);
    EXPECT_FALSE(PtInRegion(flat, 5, 10));
    DeleteRegion(flat);
    EXPECT_FALSE(PtInRegion(nullptr, 0, 0));
    DeleteRegion(nullptr);
}

TEST_F(PaintingTest, AClipRegionLimitsDrawingAndCopies) {
    HDC dc = CreateMemoryDC(33, 33);
    FillRect(dc, RECT{0, 0, 33, 33}, kWhite);
    HRGN r = CreateRoundRectRgn(0, 0, 33, 33, 20);
    SelectClipRgn(dc, r);
    DeleteRegion(r);  // the context keeps its own copy
    // The fill asks for the whole surface, so any corner pixel still white is the work of the clip
    // region.
    FillRect(dc, RECT{0, 0, 33, 33}, kRed);
    ExpectPixels(dc, {{0, 0, kWhite}, {1, 1, kWhite}, {16, 16, kRed}, {3, 3, kRed}}, "clipped fill");

    HDC src = CreateMemoryDC(33, 33);
    FillRect(src, RECT{0, 0, 33, 33}, kBlue);
    // BitBlt is given no size: it copies the whole source, and the clip region still holds.
    BitBlt(dc, 0, 0, src);
    ExpectPixels(dc, {{0, 0, kWhite}, {16, 16, kBlue}}, "clipped copy");
    // A null region lifts the clipping. The proof is 32, 32 below: a corner outside the old region
    // that now turns green.
    SelectClipRgn(dc, nullptr);
    FillRect(src, RECT{0, 0, 33, 33}, kGreen);
    // From 10, 10 the 33-pixel source would reach 43, so what passes the edge at 33 is cut off.
    // Pixel 9, 10 lies just left of the copy and keeps its blue.
    BitBlt(dc, 10, 10, src);
    ExpectPixels(dc, {{0, 0, kWhite}, {9, 10, kBlue}, {10, 10, kGreen}, {32, 32, kGreen}}, "copy at an offset");
    DeleteMemoryDC(src);
    DeleteMemoryDC(dc);
    // A deleted context is never touched again.
    DeleteMemoryDC(dc);
    FillRect(dc, RECT{0, 0, 1, 1}, kRed);
    // All bits set is the answer for a pixel that cannot be read, and no real colour has that
    // value.
    EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFFFu);
}

TEST_F(PaintingTest, TextIsCentredOnOneLineInItsColour) {
    HDC dc = CreateMemoryDC(100, 24);
    FillRect(dc, RECT{0, 0, 100, 24}, kBlack);
    DrawText(dc, "WWW", RECT{0, 0, 100, 24}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, kYellow, TRANSPARENT, 0,
             zv::PanelFont());
    // Averages the positions of the text's pixels to find its middle, which should be near 50, 12
    // in a 100 x 24 box. The tolerance of 3 leaves room for the shape of the letters and the
    // font's metrics.
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // Takes only clearly yellow pixels. The dim ones that smoothing leaves at the edges of
            // the strokes are skipped.
            if (GetRValue(c) > 128 && GetGValue(c) > 128 && GetBValue(c) < 60) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    // Shows that text was drawn at all, and keeps the divisions below away from n = 0.
    ASSERT_GT(n, 20);
    EXPECT_NEAR(double(sx) / n, 50.0, 3.0);
    EXPECT_NEAR(double(sy) / n, 12.0, 3.0);
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);

    // An opaque background fills behind the text only.
    DrawText(dc, "W", RECT{0, 0, 100, 24}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, kYellow, OPAQUE, kBlue,
             zv::PanelFont());
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
    int blue = 0;
    // Counts the columns around the middle that are pure blue at row 12 or row 4. The letter hides
    // some of the background, so one such column is enough.
    for (int x = 40; x < 60; ++x) blue += GetPixel(dc, x, 12) == kBlue || GetPixel(dc, x, 4) == kBlue;
    EXPECT_GT(blue, 0);
    DeleteMemoryDC(dc);
}

TEST_F(PaintingTest, IconsAreDrawnAtTheirSizeWithTheirTransparency) {
    HICON big = LoadIconResource("TEST_ICON", 32, 32);
    HICON small = LoadIconResource("TEST_ICON", 16, 16);
    HICON scaled = LoadIconResource("TEST_ICON", 24, 24);
    ASSERT_TRUE(big && small && scaled);
    EXPECT_EQ(LoadIconResource("NO_SUCH_ICON", 32, 32), nullptr);
    // The image must report the size that was asked for, not that of the drawing it was made from.
    int w = 0, h = 0;
    GetImageSize(scaled, IMAGE_ICON, &w, &h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 24);

    HDC dc = CreateMemoryDC(64, 32);
    FillRect(dc, RECT{0, 0, 64, 32}, kBlue);
    DrawIconEx(dc, 0, 0, big, 32, 32);
    // The drawing made for 16 x 16 is taken, not the big one shrunk.
    DrawIconEx(dc, 40, 0, small, 16, 16);
    // The small icon starts at x 40, so 48, 8 is its own pixel 8, 8, and 57, 8 is past its last
    // column, 55. At 1, 1 the blue shows through the big icon's transparent corner.
    ExpectPixels(dc, {{1, 1, kBlue}, {10, 10, kRed}, {31, 31, kRed}, {48, 8, kGreen}, {57, 8, kBlue}}, "icons");
    // At half size: the transparent corner shrinks with it.
    FillRect(dc, RECT{0, 0, 64, 32}, kBlue);
    DrawIconEx(dc, 0, 0, big, 16, 16);
    // Drawn at 16 x 16, the icon ends at pixel 15, so 17, 17 must still be background; at full
    // size it would have been red.
    ExpectPixels(dc, {{0, 0, kBlue}, {8, 8, kRed}, {17, 17, kBlue}}, "shrunk icon");
    DeleteMemoryDC(dc);
    for (HICON i : {big, small, scaled}) DeleteImage(i, IMAGE_ICON);
    DeleteImage(big, IMAGE_ICON);  // twice: nothing happens
}

TEST_F(PaintingTest, BitmapsComeFromResourcesOrFilesAtTheSizeAsked) {
    struct Case {
        const char* name;
        int w, h;
        int wantW, wantH;
    };
    for (const Case c :
         {Case{"TEST_BACK", 0, 0, 8, 4}, Case{"TEST_BACK", 16, 8, 16, 8}, Case{"TEST_BACK", 4, 0, 4, 4}}) {
        void* b = LoadImage(nullptr, c.name, IMAGE_BITMAP, c.w, c.h, 0);
        ASSERT_TRUE(b);
        int w = 0, h = 0;
        GetImageSize(b, IMAGE_BITMAP, &w, &h);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
        DeleteImage(b, IMAGE_BITMAP);
    }
    EXPECT_EQ(LoadImage(nullptr, "NO_SUCH_BITMAP", IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImage(nullptr, "", IMAGE_BITMAP, 0, 0, 0), nullptr);

    // From a file whose path has blanks and non-ASCII letters.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a folder é/texture ü.bmp"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/zorvant/TEST_BACK.bmp"), path));
    void* fromFile = LoadImage(nullptr, path.toStdString(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(LoadImage(nullptr, (path + "x").toStdString(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);

    HDC dc = CreateMemoryDC(10, 6);
    FillRect(dc, RECT{0, 0, 10, 6}, kBlack);
    DrawBitmap(dc, 1, 1, static_cast<HBITMAP>(fromFile));
    ExpectPixels(dc, {{0, 0, kBlack}, {1, 1, kWhite}, {2, 1, kBlue}, {8, 4, kYellow}, {9, 5, kBlack}}, "bitmap");
    DeleteMemoryDC(dc);
    DeleteImage(fromFile, IMAGE_BITMAP);
}

TEST_F(PaintingTest, StandardGreysOfPaletteBitmapsBecomeTheCurrentColours) {
    void* mapped = LoadImage(nullptr, "TEST_GREYS8", IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS);
    void* plain = LoadImage(nullptr, "TEST_GREYS8", IMAGE_BITMAP, 0, 0, 0);
    ASSERT_TRUE(mapped && plain);
    HDC dc = CreateMemoryDC(4, 2);
    // The mapped bitmap goes to row 0 and the plain one to row 1, so each column shows the same
    // source pixel with and without the mapping.
    DrawBitmap(dc, 0, 0, static_cast<HBITMAP>(mapped));
    DrawBitmap(dc, 0, 1, static_cast<HBITMAP>(plain));
    const QPalette pal = QApplication::palette();
    // In the mapped row 192 grey becomes the button colour and 128 grey the dark one, while red,
    // being no standard grey, is left as it is. Without the flag the greys keep their values.
    ExpectPixels(dc,
                 {{0, 0, zv::ToColorRef(pal.color(QPalette::Button))},
                  {1, 0, zv::ToColorRef(pal.color(QPalette::Dark))},
                  {2, 0, zv::ToColorRef(pal.color(QPalette::Midlight))},
                  {3, 0, kRed},
                  {0, 1, RGB(192, 192, 192)},
                  {1, 1, RGB(128, 128, 128)}},
                 "greys");
    DeleteMemoryDC(dc);
    DeleteImage(mapped, IMAGE_BITMAP);
    DeleteImage(plain, IMAGE_BITMAP);
}

TEST_F(PaintingTest, PaintMessagesFollowInvalidationAndTheSurfaceKeepsItsPixels) {
    HWND p = Keep(CreatePanel(nullptr, "paint", 100, 100, 200, 100, WS_CAPTION, 0, false));
    HWND c = CreateCustomWindow(TestClass(CS_HREDRAW | CS_VREDRAW), "c", WS_CHILD | WS_VISIBLE, 0, 10, 10, 60, 40, p, 1,
                                nullptr);
    COLORREF paintWith = kRed;
    g_proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_PAINT) {
            HDC dc = BeginPaint(h);
            FillRect(dc, RECT{0, 0, 60, 40}, paintWith);
            EndPaint(h, dc);
            return 0;
        }
        if (m == WM_ERASEBKGND) return 1;
        return DefWindowProc(h, m, w, l);
    };
    ShowPanel(p, TestDlg);
    ASSERT_TRUE(WaitShown(p));
    ASSERT_TRUE(PumpUntil([&] { return !Messages(c, WM_PAINT).empty(); }));
    EXPECT_EQ(ReadWindowPixel(c, 30, 20), kRed);

    // Nothing invalid: UpdateWindow paints nothing.
    ClearLog();
    UpdateWindow(c);
    EXPECT_TRUE(Messages(c, WM_PAINT).empty());

    // Invalidated with erase: the background message comes from BeginPaint.
    ClearLog();
    paintWith = kBlue;
    RECT part{0, 0, 30, 20};
    InvalidateRect(c, &part, true);
    UpdateWindow(c);
    EXPECT_EQ(Kinds(c, false), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    // Only the invalid part was painted; the rest kept its pixels.
    EXPECT_EQ(ReadWindowPixel(c, 5, 5), kBlue);
    EXPECT_EQ(ReadWindowPixel(c, 50, 30), kRed);

    ClearLog();
    InvalidateRect(c, nullptr, false);
    Pump(50);
    EXPECT_EQ(Kinds(c, false), (std::vector<UINT>{WM_PAINT}));
    EXPECT_EQ(ReadWindowPixel(c, 50, 30), kBlue);

    // Drawing outside WM_PAINT shows at once and asks for no paint.
    ClearLog();
    HDC dc = GetWindowDC(c);
    FillRect(dc, RECT{50, 30, 60, 40}, kGreen);
    ReleaseWindowDC(c, dc);
    Pump(30);
    EXPECT_EQ(ReadWindowPixel(c, 55, 35), kGreen);
    EXPECT_EQ(ReadWindowPixel(c, 5, 5), kBlue);
    EXPECT_TRUE(Messages(c, WM_PAINT).empty());

    // A resize of a class that redraws on resize invalidates it all.
    ClearLog();
    paintWith = kYellow;
    MoveWindow(c, 10, 10, 50, 40, false);
    Pump(50);
    EXPECT_FALSE(Messages(c, WM_PAINT).empty());
    EXPECT_EQ(ReadWindowPixel(c, 5, 5), kYellow);
}

TEST_F(PaintingTest, SystemColoursFollowThePaletteAndItsChanges) {
    // Kept both as the reference for the colours and to restore the application's palette at the
    // end.
    const QPalette original = QApplication::palette();
    struct Case {
        int index;
        QPalette::ColorRole role;
    };
    for (const Case c : {Case{COLOR_BTNFACE, QPalette::Button}, Case{COLOR_BTNTEXT, QPalette::ButtonText},
                         Case{COLOR_BTNHIGHLIGHT, QPalette::Light}, Case{COLOR_BTNSHADOW, QPalette::Dark},
                         Case{COLOR_INFOBK, QPalette::ToolTipBase}, Case{COLOR_SCROLLBAR, QPalette::Midlight}})
        EXPECT_EQ(GetSysColor(c.index), zv::ToColorRef(original.color(c.role))) << c.index;
    // An index that stands for no colour gives 0, the same value as black.
    EXPECT_EQ(GetSysColor(9999), 0u);

    HWND w = Keep(CreateCustomWindow(TestClass(), "w", WS_VISIBLE, 0, 10, 10, 20, 20, nullptr, 0, nullptr));
    ClearLog();
    QPalette changed = original;
    changed.setColor(QPalette::Button, QColor(10, 20, 30));
    QApplication::setPalette(changed);
    Pump(20);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(10, 20, 30));
    // One palette change must give one message, not one for each colour or event behind it.
    EXPECT_EQ(Messages(w, WM_SYSCOLORCHANGE).size(), 1u);
    QApplication::setPalette(original);
    Pump(20);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), zv::ToColorRef(original.color(QPalette::Button)));
}

TEST_F(PaintingTest, AColourChangeReachesEveryCustomWindowAndPanelOnce) {
    const QPalette original = QApplication::palette();
    HWND top = Keep(CreateCustomWindow(TestClass(), "top", WS_VISIBLE, 0, 10, 10, 20, 20, nullptr, 0, nullptr));
    HWND shown = Keep(CreatePanel(nullptr, "shown", 60, 60, 200, 100, WS_CAPTION, 0, false));
    HWND hidden = Keep(CreatePanel(shown, "hidden", 60, 200, 200, 100, WS_CAPTION, 0, true));
    HWND child = CreateCustomWindow(TestClass(), "child", WS_CHILD | WS_VISIBLE, 0, 5, 5, 60, 40, shown, 1, nullptr);
    HWND inner = CreateCustomWindow(TestClass(), "inner", WS_CHILD | WS_VISIBLE, 0, 2, 2, 20, 20, child, 2, nullptr);
    HWND off = CreateCustomWindow(TestClass(), "disabled", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 80, 5, 30, 30, shown,
                                  3, nullptr);
    HWND unseen = CreateCustomWindow(TestClass(), "on the hidden panel", WS_CHILD | WS_VISIBLE, 0, 5, 5, 30, 30, hidden,
                                     4, nullptr);
    HWND gl =
        CreateCustomWindow(TestClass(CS_OWNDC), "gl", WS_CHILD | WS_VISIBLE, 0, 120, 5, 30, 30, shown, 5, nullptr);
    ASSERT_TRUE(top && child && inner && off && unseen && gl);
    ShowWindow(hidden, SW_HIDE);
    ShowPanel(hidden, TestDlg);
    ShowPanel(shown, TestDlg);
    Pump(20);

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    QPalette changed = original;
    changed.setColor(QPalette::Button, QColor(10, 20, 30));
    const std::vector<Change> changes{
        {"a new palette", [&] { QApplication::setPalette(changed); }},
        {"back to the old one", [&] { QApplication::setPalette(original); }},
    };
    for (const Change& c : changes) {
        ClearLog();
        c.make();
        Pump(20);
        for (HWND h : {top, shown, hidden, child, inner, off, unseen, gl})
            EXPECT_EQ(Messages(h, WM_SYSCOLORCHANGE).size(), 1u) << c.name << ": " << GetWindowText(h);
        // A window hears it before the windows inside it.
        std::vector<HWND> order;
        for (const Logged& l : Messages(nullptr, WM_SYSCOLORCHANGE))
            if (l.hwnd == shown || l.hwnd == child || l.hwnd == inner) order.push_back(l.hwnd);
        EXPECT_EQ(order, (std::vector<HWND>{shown, child, inner})) << c.name;
    }
}

TEST_F(PaintingTest, PngBytesHoldTheImageRowByRowFromTheTop) {
    // 3 x 2: every pixel its own colour, so a flipped, mirrored or
    // channel-swapped image shows.
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 255, 255, 255};
    const std::string png = EncodePng(3, 2, rgb);
    ASSERT_FALSE(png.empty());
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
    ASSERT_EQ(back.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = &rgb[std::size_t((y * 3 + x) * 3)];
            EXPECT_EQ(back.pixel(x, y), qRgb(p[0], p[1], p[2])) << x << "," << y;
        }
    EXPECT_EQ(EncodePng(0, 2, rgb), "");
    EXPECT_EQ(EncodePng(3, 3, rgb), "") << "too few bytes for three rows";
}

// ------------------------------------------------ screens of more device pixels

namespace {

// The scale the test runs at: 1, or QT_SCALE_FACTOR where its own ctest
// entry sets it (2, 1.5).
double ExpectedRatio() {
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor ? std::stod(factor) : 1.0;
}

// How far a point lies inside (positive) or outside the rounded rectangle
// (0, 0)-(w, h) with corner radius r, all in one unit.
double InsideBy(double x, double y, double w, double h, double r) {
    const double cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
    const double edge = std::min({x, y, w - x, h - y});
    if (x >= r && x <= w - r) return edge;
    if (y >= r && y <= h - r) return edge;
    return r - std::hypot(x - cx, y - cy);
}

// Device pixels of a memory context, whatever its ratio.
COLORREF DevicePixel(HDC dc, int x, int y) { return zv::ToColorRef(dc->own.pixelColor(x, y)); }

// Cuts a 40 x 30 fill to a rounded region with corner 20, as the skinned
// button clips its look, and checks every device pixel against the curve
// itself: those more than 0.3 of a device pixel inside are drawn, those
// as far outside are not (a clip in whole layout pixels takes each device
// pixel with its layout pixel, up to 0.7 of a device pixel across the curve
// at a scale of 2, and more at 1.5).
void ExpectRoundedClipFollowsTheDevicePixels(double ratio) {
    HDC dc = CreateMemoryDC(40, 30);
    ASSERT_EQ(dc->own.width(), int(std::ceil(40 * ratio)));
    FillRect(dc, RECT{0, 0, 40, 30}, kWhite);
    HRGN rgn = CreateRoundRectRgn(0, 0, 40, 30, 20);
    SelectClipRgn(dc, rgn);
    FillRect(dc, RECT{0, 0, 40, 30}, kRed);
    SelectClipRgn(dc, nullptr);
    int wrong = 0, checked = 0;
    for (int y = 0; y < dc->own.height(); ++y)
        for (int x = 0; x < dc->own.width(); ++x) {
            const double by = InsideBy(x + 0.5, y + 0.5, 40 * ratio, 30 * ratio, 10 * ratio);
            if (std::fabs(by) <= 0.3) continue;
            ++checked;
            const bool drawn = DevicePixel(dc, x, y) == kRed;
            if (drawn != (by > 0) && ++wrong <= 5)
                ADD_FAILURE() << "device pixel " << x << "," << y << (drawn ? " drawn " : " not drawn ") << by
                              << " device pixels " << (by > 0 ? "inside" : "outside");
        }
    EXPECT_EQ(wrong, 0) << "of " << checked;
    // The hit test stays in layout pixels.
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    EXPECT_TRUE(PtInRegion(rgn, 20, 15));
    DeleteRegion(rgn);
    DeleteMemoryDC(dc);
}

}  // namespace

TEST_F(PaintingTest, ARoundedClipFollowsTheCurve) { ExpectRoundedClipFollowsTheDevicePixels(ExpectedRatio()); }

TEST(EnvScaleTest, ARoundedClipIsCutAtEachDevicePixel) {
    const double ratio = ExpectedRatio();
    if (ratio == 1) GTEST_SKIP() << "needs QT_SCALE_FACTOR (its own ctest entries set it)";
    ASSERT_EQ(qApp->devicePixelRatio(), ratio);
    ExpectRoundedClipFollowsTheDevicePixels(ratio);
}

// A 32 x 32 icon covers 48 or 64 device pixels on a screen scaled by 1.5 or
// 2: the drawing made for them is drawn, pixel for pixel, not the 32-pixel
// one enlarged. TEST_DENSE is red at 32, green at 48 and blue at 64.
TEST(EnvScaleTest, AnIconIsDrawnFromTheDrawingMadeForItsDevicePixels) {
    const double ratio = ExpectedRatio();
    if (ratio == 1) GTEST_SKIP() << "needs QT_SCALE_FACTOR (its own ctest entries set it)";
    HICON icon = static_cast<HICON>(LoadImage(nullptr, "TEST_DENSE", IMAGE_ICON, 0, 0, LR_LOADMAP3DCOLORS));
    ASSERT_TRUE(icon);
    int w = 0, h = 0;
    GetImageSize(icon, IMAGE_ICON, &w, &h);
    EXPECT_EQ(w, 32) << "its own size stays the 32-pixel drawing's";
    HDC dc = CreateMemoryDC(40, 40);
    FillRect(dc, RECT{0, 0, 40, 40}, kWhite);
    DrawIconEx(dc, 4, 4, icon, 32, 32);
    const COLORREF want = ratio == 2 ? kBlue : kGreen;
    const int first = int(std::ceil(4 * ratio)), last = int(std::floor(36 * ratio)) - 1;
    for (int d : {first, (first + last) / 2, last}) EXPECT_EQ(DevicePixel(dc, d, d), want) << "device pixel " << d;
    EXPECT_EQ(DevicePixel(dc, first - 1, first - 1), kWhite);
    EXPECT_EQ(DevicePixel(dc, last + 1, last + 1), kWhite);
    // Drawn at 16 x 16 the smallest drawing that still fills it is taken.
    FillRect(dc, RECT{0, 0, 40, 40}, kWhite);
    DrawIconEx(dc, 0, 0, icon, 16, 16);
    EXPECT_EQ(DevicePixel(dc, 4, 4), kRed);
    DeleteMemoryDC(dc);
    DeleteImage(icon, IMAGE_ICON);
}
