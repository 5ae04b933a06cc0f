// The built-in images as a program linking zv_resources sees them: every
// name the windows load resolves to an image of the right size and kind, the
// hover and disabled looks are really derived, and the background suits the
// labels drawn on it.
#include "resources/resources.h"
#include "tools/rasterise/image_bake.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct ButtonIcon {
    const char* name;
    int size;  // drawn for a button of this size
};
const ButtonIcon kButtonIcons[] = {
    {"ICON_START", 32}, {"ICON_STOP", 32},  {"ICON_PROJECT", 32},     {"ICON_IMPULSE", 32},  {"ICON_TIME", 32},
    {"ICON_VIEW", 32},  {"ICON_THEME", 32}, {"ICON_FULL_SCREEN", 32}, {"ICON_EXIT", 32},     {"ICON_OPEN", 32},
    {"ICON_SAVE", 32},  {"ICON_RESET", 32}, {"ICON_ORBIT", 22},       {"ICON_TIMELINE", 22}, {"ICON_MANOEUVRE", 22},
};

QImage Resource(const std::string& file) { return QImage(QString::fromStdString(":/zorvant/" + file)); }

// Top row of the drawing: the first row with a clearly opaque pixel.
int TopRow(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128) return y;
    return -1;
}

double OpaqueShare(const QImage& image) {
    return double(bake::MeasureOpaque(image, 250).pixels) / (image.width() * image.height());
}

void ExpectIconShape(const QImage& image, int size) {
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(size, size));
    EXPECT_TRUE(image.hasAlphaChannel());
    const int last = size - 1;
    for (const QPoint& corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << "corner " << corner.x() << "," << corner.y();
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << "the middle is drawn";
    // Something of substance, not a speck and not a full square.
    const double share = OpaqueShare(image);
    EXPECT_GT(share, 0.4);
    EXPECT_LT(share, 0.95);
}

TEST(ButtonIcons, EveryNameAndVariantIsAnIconOfItsSizeWithClearCorners) {
    for (const ButtonIcon& icon : kButtonIcons) {
        for (const char* variant : {"", "_H", "_D"}) {
            const std::string file = std::string(icon.name) + variant + ".png";
            SCOPED_TRACE(file);
            ExpectIconShape(Resource(file), icon.size);
        }
    }
}

TEST(ButtonIcons, HoverIsLighterAndLiftedDisabledIsGreyAndDarker) {
    for (const ButtonIcon& icon : kButtonIcons) {
        const std::string name = icon.name;
        SCOPED_TRACE(name);
        const QImage base = Resource(name + ".png");
        const QImage hot = Resource(name + "_H.png");
        const QImage off = Resource(name + "_D.png");
        ASSERT_FALSE(base.isNull() || hot.isNull() || off.isNull());
        const bake::ImageStats b = bake::MeasureOpaque(base, 128);
        const bake::ImageStats h = bake::MeasureOpaque(hot, 128);
        const bake::ImageStats d = bake::MeasureOpaque(off, 128);
        EXPECT_GT(h.luminance, b.luminance + 5);
        EXPECT_EQ(TopRow(hot), TopRow(base) - 1);
        EXPECT_LT(d.luminance, b.luminance);
        EXPECT_LT(d.saturation, 0.02);
        EXPECT_GT(b.saturation, d.saturation + 0.1);
        // The disabled look keeps the drawing's outline.
        EXPECT_EQ(TopRow(off), TopRow(base));
        EXPECT_NEAR(OpaqueShare(off), OpaqueShare(base), 0.01);
    }
}

// For screens of 1.5 and 2 device pixels a layout pixel every icon and
// look is drawn again from its SVG at that size: the same picture (shrunk
// to the base size it matches the base drawing) with the detail of its
// size (not the base drawing enlarged), the hover look lifted as far.
TEST(ButtonIcons, EachIsDrawnForScaledScreensFromItsSource) {
    for (const ButtonIcon& icon : kButtonIcons) {
        const QImage base = Resource(std::string(icon.name) + ".png");
        ASSERT_FALSE(base.isNull()) << icon.name;
        for (const int size : {icon.size * 3 / 2, icon.size * 2}) {
            const std::string at = "@" + std::to_string(size) + ".png";
            for (const char* variant : {"", "_H", "_D"}) {
                SCOPED_TRACE(std::string(icon.name) + variant + at);
                ExpectIconShape(Resource(std::string(icon.name) + variant + at), size);
            }
            SCOPED_TRACE(std::string(icon.name) + at);
            const QImage big = Resource(std::string(icon.name) + at);
            ASSERT_EQ(big.width(), size);
            auto difference = [](const QImage& a, const QImage& b) {
                double sum = 0;
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x) {
                        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                        sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                               std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
                    }
                return sum / (a.width() * a.height());
            };
            const auto smooth = Qt::SmoothTransformation;
            const QImage shrunk =
                big.scaled(base.size(), Qt::IgnoreAspectRatio, smooth).convertToFormat(QImage::Format_ARGB32);
            const QImage enlarged =
                base.scaled(big.size(), Qt::IgnoreAspectRatio, smooth).convertToFormat(QImage::Format_ARGB32);
            EXPECT_LT(difference(shrunk, base.convertToFormat(QImage::Format_ARGB32)), 40) << "the same picture";
            EXPECT_GT(difference(big.convertToFormat(QImage::Format_ARGB32), enlarged), 8)
                << "drawn at its size, not enlarged";
            const QImage hot = Resource(std::string(icon.name) + "_H" + at);
            // Lifted as far as the top edge lets it go.
            EXPECT_EQ(TopRow(hot), std::max(0, TopRow(big) - int(std::lround(size / 32.0)))) << "lifted";
        }
    }
}

TEST(ButtonIcons, EachNameHasADrawingOfItsOwn) {
    // Two names showing the same picture would be a mix-up in the sources or
    // the build; the drawings differ in a good part of their pixels.
    std::vector<QImage> icons;
    for (const ButtonIcon& icon : kButtonIcons) icons.push_back(Resource(std::string(icon.name) + ".png"));
    for (size_t i = 0; i < icons.size(); ++i) {
        for (size_t j = i + 1; j < icons.size(); ++j) {
            if (kButtonIcons[i].size != kButtonIcons[j].size) continue;  // no mix-up possible
            const int size = kButtonIcons[i].size;
            int differing = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const QRgb a = icons[i].pixel(x, y), b = icons[j].pixel(x, y);
                    if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) >
                        60)
                        ++differing;
                }
            EXPECT_GT(differing, 30) << kButtonIcons[i].name << " and " << kButtonIcons[j].name;
        }
    }
}

TEST(AppIcon, ComesAtItsThreeSizes) {
    struct Case {
        const char* file;
        int size;
    };
    const Case cases[] = {{"ICON_app.png", 128}, {"ICON_app@32.png", 32}, {"ICON_app@16.png", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExpectIconShape(Resource(c.file), c.size);
    }
}

TEST(AppIcon, SmallSizesShowTheSameEmblem) {
    // Each small size is the emblem drawn for it: shrunk to 16 x 16 next to
    // it, the big emblem is nearer to it than any button icon is.
    auto shrink = [](const QImage& image) {
        return image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    };
    auto distance = [](const QImage& a, const QImage& b) {
        double sum = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                       std::abs(qAlpha(p) - qAlpha(q));
            }
        return sum / 256;
    };
    const QImage emblem = shrink(Resource("ICON_app.png"));
    for (const char* file : {"ICON_app@32.png", "ICON_app@16.png"}) {
        SCOPED_TRACE(file);
        const QImage small = shrink(Resource(file));
        const double own = distance(small, emblem);
        for (const ButtonIcon& icon : kButtonIcons)
            EXPECT_LT(own, distance(small, shrink(Resource(std::string(icon.name) + ".png")))) << icon.name;
    }
}

TEST(Background, IsAPlain24BitBitmapOf1024By100) {
    QFile file(":/zorvant/IMG_BACK.bmp");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    auto le32 = [&](int at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    auto le16 = [&](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    ASSERT_EQ(bytes.size(), 54 + 1024 * 100 * 3);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(2), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(le32(10), 54u);
    EXPECT_EQ(le32(14), 40u);
    EXPECT_EQ(le32(18), 1024u);
    EXPECT_EQ(le32(22), 100u);  // positive: bottom-up
    EXPECT_EQ(le16(26), 1u);
    EXPECT_EQ(le16(28), 24u);
    EXPECT_EQ(le32(30), 0u);
    EXPECT_EQ(le32(46), 0u);

    const QImage image = Resource("IMG_BACK.bmp");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1024, 100));
    EXPECT_FALSE(image.hasAlphaChannel());
}

// Contrast ratio of two colours as the accessibility guidelines define it.
double Contrast(QRgb a, QRgb b) {
    auto lin = [](int c) {
        const double s = c / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    auto lum = [&](QRgb c) { return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c)); };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Background, CaptionsAndLabelsReadWellOnItAtEveryPanelSize) {
    // Cyan captions, yellow labels and white frame lines on the scaled
    // picture: judged against the average of each 8 x 8 patch, the area a
    // letter covers, so a lone star does not count but a bright region does.
    const QImage back = Resource("IMG_BACK.bmp");
    ASSERT_FALSE(back.isNull());
    for (const QSize size : {QSize(640, 65), QSize(480, 65), QSize(320, 65), QSize(1024, 100)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage scaled = back.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double worst = 1e9;
        for (int y0 = 0; y0 + 8 <= size.height(); y0 += 8)
            for (int x0 = 0; x0 + 8 <= size.width(); x0 += 8) {
                int r = 0, g = 0, b = 0;
                for (int y = y0; y < y0 + 8; ++y)
                    for (int x = x0; x < x0 + 8; ++x) {
                        const QRgb p = scaled.pixel(x, y);
                        r += qRed(p);
                        g += qGreen(p);
                        b += qBlue(p);
                    }
                const QRgb patch = qRgb(r / 64, g / 64, b / 64);
                for (QRgb text : {qRgb(0, 255, 255), qRgb(255, 255, 0), qRgb(255, 255, 255)})
                    worst = std::min(worst, Contrast(text, patch));
            }
        EXPECT_GT(worst, 12.0);
    }
}

TEST(BuiltInImages, AvoidTheGreysTheLoaderMayRemap) {
    std::vector<std::string> files = {"IMG_BACK.bmp", "ICON_app.png", "ICON_app@32.png", "ICON_app@16.png"};
    for (const ButtonIcon& icon : kButtonIcons)
        for (const char* variant : {"", "_H", "_D"}) files.push_back(std::string(icon.name) + variant + ".png");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        QImage image = Resource(file);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(bake::AvoidMappedGreys(image), 0);
    }
}

TEST(BuiltInImages, RegisteringAgainIsHarmless) {
    EXPECT_TRUE(RegisterBuiltInImages());
    EXPECT_TRUE(RegisterBuiltInImages());
    EXPECT_EQ(Resource("ICON_EXIT.png").size(), QSize(32, 32));
    EXPECT_TRUE(Resource("NO_SUCH_IMAGE.png").isNull());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
