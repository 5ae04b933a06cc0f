// The image baker's pieces on small fixtures: the hover and disabled
// derivations, the grey nudge, the bitmap writer, SVG rendering and the
// background generator.
#include "tools/rasterise/image_bake.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <cstring>

namespace {

// 8 x 8, transparent except an opaque square of the colour on rows 3..5,
// columns 2..5.
QImage Square(QRgb colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the clear background must be written out.
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 3; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x) image.setPixel(x, y, colour);
    return image;
}

// Brightness from 0 to 255 with the Rec. 601 weights. Alpha is ignored, so the tests check it
// separately. The weights add up to 1, so a grey's luma is its channel value.
double Luma(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

// Builds the value from the highest byte down: 18 00 00 00 (hex) gives 24. The cast matters where
// char is signed, since a byte of 200 would otherwise be extended as -56 and spoil the upper bits.
std::uint32_t Le32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
std::uint16_t Le16(const QByteArray& b, int at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

TEST(MakeHot, LiftsTheDrawingOnePixelAndLightensIt) {
    const QRgb colour = qRgba(40, 60, 100, 255);
    const QImage hot = bake::MakeHot(Square(colour));
    // The size stays the same although the drawing moves, and the pixel reads below rely on it.
    ASSERT_EQ(hot.size(), QSize(8, 8));
    // The square now covers rows 2..4, fully opaque and lighter than before.
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 5; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const QRgb c = hot.pixel(x, y);
            EXPECT_EQ(qAlpha(c), 255);
            // The input's luma is 11.96 + 35.22 + 11.4 = 58.58, so each lifted pixel must exceed
            // 66.58.
            EXPECT_GT(Luma(c), Luma(colour) + 8);
            // The hue survives: blue stays the strongest channel.
            EXPECT_GT(qBlue(c), qGreen(c));
            // Together with the line above this keeps the input's order 40 < 60 < 100.
            EXPECT_GT(qGreen(c), qRed(c));
        }
    // Above the lifted square nothing is drawn.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(qAlpha(hot.pixel(x, 1)), 0) << "column " << x;
}

TEST(MakeHot, LeavesASoftDarkShadowWhereTheDrawingStood) {
    // The drawing is nearly white, so a dark pixel can't be a remainder of it and must come from
    // the shadow.
    const QImage hot = bake::MakeHot(Square(qRgba(240, 240, 240, 255)));
    // Row 5 was covered and the lifted square has left it: only the shadow
    // remains there, and one row lower, partly transparent and dark.
    for (int y : {5, 6}) {
        for (int x = 2; x <= 5; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const QRgb c = hot.pixel(x, y);
            EXPECT_GT(qAlpha(c), 0);
            EXPECT_LT(qAlpha(c), 160);
            // pixel() returns the colour without alpha multiplied in, so a low alpha alone doesn't
            // make this pass: the shadow's own colour has to be dark.
            EXPECT_LT(Luma(c), 40);
        }
    }
    // Far from the square the picture stays clear.
    for (const QPoint& p : {QPoint(0, 0), QPoint(7, 0), QPoint(0, 7), QPoint(7, 7)})
        EXPECT_EQ(qAlpha(hot.pixel(p)), 0) << p.x() << "," << p.y();
}

// With nothing drawn there is nothing to cast a shadow, so neither the lift nor the lightening may
// leave a trace.
TEST(MakeHot, AnEmptyPictureStaysEmpty) {
    QImage empty(6, 6, QImage::Format_ARGB32);
    empty.fill(qRgba(0, 0, 0, 0));
    const QImage hot = bake::MakeHot(empty);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(qAlpha(hot.pixel(x, y)), 0) << x << "," << y;
}

// Covers strong colours, white, a grey and two partial alphas (200 and 17). Black can't be a case
// here, because the result must be strictly darker than the input.
TEST(MakeDisabled, TurnsColoursToDarkerGreysAndKeepsAlpha) {
    struct Case {
        QRgb in;
    };
    const Case cases[] = {
        {qRgba(255, 0, 0, 255)},   {qRgba(30, 200, 80, 255)}, {qRgba(255, 255, 255, 255)},
        {qRgba(62, 83, 125, 200)}, {qRgba(255, 200, 60, 17)}, {qRgba(90, 90, 90, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "colour 0x" << c.in);
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, c.in);
        const QRgb out = bake::MakeDisabled(image).pixel(0, 0);
        EXPECT_EQ(qRed(out), qGreen(out));
        EXPECT_EQ(qGreen(out), qBlue(out));
        EXPECT_EQ(qAlpha(out), qAlpha(c.in));
        // For pure red the luma is 76.2, so the grey may be 76 at most; white has to drop below
        // 255 as well.
        EXPECT_LT(Luma(out), Luma(c.in));
    }
}

TEST(MakeDisabled, KeepsTheOrderOfLightAndDark) {
    // Contrast is reduced, not inverted: the drawing stays recognisable.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(20, 30, 50, 255));
    image.setPixel(1, 0, qRgba(240, 245, 255, 255));
    const QImage out = bake::MakeDisabled(image);
    // One channel is enough, since the result is grey.
    const int dark = qRed(out.pixel(0, 0)), light = qRed(out.pixel(1, 0));
    EXPECT_LT(dark, light);
    // The red channels are 220 apart in the input, and the greys must lie closer together than
    // that.
    EXPECT_LT(light - dark, 240 - 20);
}

// AvoidMappedGreys changes the image in place and returns how many pixels it changed. Alpha plays
// no part in the match (192 grey at alpha 40 counts), and a colour one step off in a single
// channel is left alone.
TEST(AvoidMappedGreys, NudgesExactlyTheThreeGreys) {
    struct Case {
        QRgb in;
        bool nudged;
    };
    const Case cases[] = {
        {qRgba(128, 128, 128, 255), true},  {qRgba(192, 192, 192, 255), true},  {qRgba(223, 223, 223, 255), true},
        {qRgba(192, 192, 192, 40), true},   {qRgba(127, 127, 127, 255), false}, {qRgba(128, 128, 129, 255), false},
        {qRgba(193, 192, 192, 255), false}, {qRgba(0, 0, 0, 255), false},       {qRgba(255, 255, 255, 255), false},
    };
    // One row with one pixel per case, so the index i serves both the image and the table.
    QImage image(static_cast<int>(std::size(cases)), 1, QImage::Format_ARGB32);
    for (int i = 0; i < image.width(); ++i) image.setPixel(i, 0, cases[i].in);
    int expected = 0;
    // A bool adds as 0 or 1; the table gives 4.
    for (const Case& c : cases) expected += c.nudged;
    EXPECT_EQ(bake::AvoidMappedGreys(image), expected);
    for (int i = 0; i < image.width(); ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << "colour 0x" << cases[i].in);
        const QRgb out = image.pixel(i, 0);
        if (cases[i].nudged) {
            // The nudge must be real but invisible: 192,192,192 turning into 192,192,193 passes,
            // while a change of red or alpha, or a larger step in blue, does not.
            EXPECT_NE(out, cases[i].in);
            EXPECT_LE(std::abs(qBlue(out) - qBlue(cases[i].in)), 1);
            EXPECT_EQ(qRed(out), qRed(cases[i].in));
            EXPECT_EQ(qAlpha(out), qAlpha(cases[i].in));
        } else {
            EXPECT_EQ(out, cases[i].in);
        }
    }
}

TEST(EncodeBmp24, WritesThePlainHeaderPaddedRowsAndBottomRowFirst) {
    // 3 x 2: rows of 9 bytes padded to 12.
    QImage image(3, 2, QImage::Format_RGB32);
    // Most of these colours have unequal channels, so swapped red and blue, or swapped rows, would
    // show in the byte comparison.
    const QRgb top[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    const QRgb bottom[3] = {qRgb(1, 2, 3), qRgb(250, 128, 7), qRgb(9, 9, 9)};
    for (int x = 0; x < 3; ++x) {
        image.setPixel(x, 0, top[x]);
        image.setPixel(x, 1, bottom[x]);
    }
    const QByteArray bmp = bake::EncodeBmp24(image);
    // 14 bytes of file header and 40 of info header, then two rows of 12. This stops on a mismatch
    // because the reads below use fixed offsets up to byte 78.
    ASSERT_EQ(bmp.size(), 54 + 2 * 12);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(Le32(bmp, 2), 54u + 24u);  // file size
    EXPECT_EQ(Le32(bmp, 10), 54u);       // pixel data offset
    EXPECT_EQ(Le32(bmp, 14), 40u);       // info header size
    EXPECT_EQ(Le32(bmp, 18), 3u);
    EXPECT_EQ(Le32(bmp, 22), 2u);  // positive height: bottom-up
    // The number of planes, which the format fixes at 1, then the bits per pixel.
    EXPECT_EQ(Le16(bmp, 26), 1);
    EXPECT_EQ(Le16(bmp, 28), 24);
    EXPECT_EQ(Le32(bmp, 30), 0u);  // no compression
    // Size of the pixel data with its padding, 2 x 12.
    EXPECT_EQ(Le32(bmp, 34), 24u);
    EXPECT_EQ(Le32(bmp, 46), 0u);  // no colour table
    // First stored row is the bottom one, blue-green-red, then padding.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bmp.constData()) + 54;
    // 1,2,3 is stored as 3,2,1 and 250,128,7 as 7,128,250; the last three zeros are the padding
    // from 9 to 12 bytes.
    const unsigned char firstRow[12] = {3, 2, 1, 7, 128, 250, 9, 9, 9, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p, firstRow, 12), 0);
    // The top row, red, green and blue, each with its channels reversed.
    const unsigned char secondRow[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p + 12, secondRow, 12), 0);
}

TEST(EncodeBmp24, ReadsBackAsTheSamePicture) {
    // The widths vary the padding: 4 pixels fill 12 bytes and need none, while 1, 5 and 33 pixels
    // (3, 15 and 99 bytes) need one byte each.
    for (const QSize size : {QSize(1, 1), QSize(4, 3), QSize(5, 7), QSize(33, 2)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        QImage image(size, QImage::Format_RGB32);
        // The blue term can pass 255 in the widest picture, (32 + 1) * 11 = 363; qRgb keeps the
        // low 8 bits, 107, so the pixels stay valid.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x * 7, y * 30, (x + y) * 11));
        QImage back;
        ASSERT_TRUE(back.loadFromData(bake::EncodeBmp24(image), "BMP"));
        ASSERT_EQ(back.size(), size);
        // The comparison masks out the top byte, as a 24-bit bitmap carries no alpha.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(back.pixel(x, y) & 0xFFFFFF, image.pixel(x, y) & 0xFFFFFF) << x << "," << y;
    }
}

TEST(RenderSvg, ScalesTheDrawingToTheSizeAsked) {
    // A 10 x 10 drawing whose left half is red; rendered at 20 and at 6.
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
        "<rect x='0' y='0' width='5' height='10' fill='#ff0000'/></svg>";
    // One size enlarges and one shrinks, and both put the red edge on a whole pixel: 5 * 20 / 10 =
    // 10 and 5 * 6 / 10 = 3. No column is blended, so exact colours can be expected.
    for (int size : {20, 6}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        QString error;
        const QImage image = bake::RenderSvg(svg, size, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_EQ(image.pixel(0, size / 2), qRgba(255, 0, 0, 255));
        // The last red column, 9 or 2; the next one, size / 2, must already be clear.
        EXPECT_EQ(image.pixel(size / 2 - 1, 0), qRgba(255, 0, 0, 255));
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size - 1)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size - 1, 0)), 0);
    }
}

TEST(RenderSvg, RefusesWhatIsNotADrawing) {
    struct Case {
        const char* svg;
        int size;
    };
    // Plain text, markup that breaks off, and a well-formed drawing asked for at size 0. Each must
    // give a null image and an error text.
    const Case cases[] = {
        {"not an svg at all", 32},
        {"<svg xmlns='http://www.w3.org/2000/svg'><rect", 32},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg);
        // Fresh for each case, so a message left by an earlier one can't satisfy the check.
        QString error;
        EXPECT_TRUE(bake::RenderSvg(QByteArray(c.svg), c.size, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_TRUE(bake::RenderSvgFile("/nonexistent/drawing.svg", 32, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(MakeBackground, IsTheSameForASeedAndDarkWithoutAlpha) {
    const QImage a = bake::MakeBackground(200, 40, 7);
    const QImage b = bake::MakeBackground(200, 40, 7);
    const QImage c = bake::MakeBackground(200, 40, 8);
    ASSERT_EQ(a.size(), QSize(200, 40));
    EXPECT_FALSE(a.hasAlphaChannel());
    // The same seed must give the same picture pixel for pixel, and a different seed another one.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Threshold 0 takes in every pixel, so the count is the full 8000 and the luminance is the
    // average of the whole picture.
    const bake::ImageStats stats = bake::MeasureOpaque(a, 0);
    EXPECT_EQ(stats.pixels, 200 * 40);
    EXPECT_LT(stats.luminance, 40.0);
    // Blue leads: a deep blue night, not grey.
    double red = 0, blue = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            red += qRed(a.pixel(x, y));
            blue += qBlue(a.pixel(x, y));
        }
    // Both sums run over the same pixels, so comparing them compares the averages.
    EXPECT_GT(blue, red * 1.5);
}

TEST(MeasureOpaque, CountsOnlyPixelsAboveTheAlphaThreshold) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));      // luma 76.2, saturation 1
    image.setPixel(1, 0, qRgba(100, 100, 100, 255));  // luma 100, saturation 0
    image.setPixel(0, 1, qRgba(255, 255, 255, 10));
    image.setPixel(1, 1, qRgba(0, 0, 0, 0));
    const bake::ImageStats stats = bake::MeasureOpaque(image, 128);
    EXPECT_EQ(stats.pixels, 2);
    // The averages run over the counted pixels only: (76.245 + 100) / 2 = 88.1225, and (1 + 0) / 2
    // for the saturation. The white pixel at alpha 10 would raise the first if it were let in.
    EXPECT_NEAR(stats.luminance, (0.299 * 255 + 100) / 2, 1e-9);
    EXPECT_NEAR(stats.saturation, 0.5, 1e-9);
    // The fully clear pixel counts at threshold 0, so an alpha equal to the threshold is included.
    EXPECT_EQ(bake::MeasureOpaque(image, 0).pixels, 4);
}

}  // namespace
