/*
 * Turns SVG drawings into straight-alpha pixels, derives the hover and disabled looks from them,
 * paints a starfield background from a seed, and encodes or saves the results. The functions share
 * no state: each works from its arguments, and all but AvoidMappedGreys leave the caller's image
 * alone. Colour arithmetic runs in doubles and goes through Clamp255 when a channel is stored. The
 * background draws its noise, grain and stars from one generator in a fixed order, then passes
 * through AvoidMappedGreys as its last step.
 */
#include "tools/rasterise/image_bake.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bake {
namespace {

// Clamps before rounding, so glow or gain that overshoots is cut off and can't wrap: 335.5 gives
// 255, -3 gives 0.
int Clamp255(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

// The weights add up to 1, so a grey keeps its own value.
double Luma(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

// Straight-alpha "over": top drawn on bottom.
QRgb Over(QRgb top, QRgb bottom) {
    const double at = qAlpha(top) / 255.0;
    const double ab = qAlpha(bottom) / 255.0;
    // Combined coverage. White at alpha 128 over opaque black gives ao = 1 and channels of 255 *
    // 0.502, which is 128.
    const double ao = at + ab * (1.0 - at);
    // Two fully transparent pixels would otherwise divide by zero below.
    if (ao <= 0.0) return qRgba(0, 0, 0, 0);
    auto mix = [&](int ct, int cb) { return Clamp255((ct * at + cb * ab * (1.0 - at)) / ao); };
    return qRgba(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)), mix(qBlue(top), qBlue(bottom)),
                 Clamp255(ao * 255.0));
}

// Box blur of a w x h float plane, radius r, in place (separable, edges clamp).
void BoxBlur(std::vector<double>& plane, int w, int h, int r) {
    // The first pass writes to tmp because later pixels in the row still need the unblurred
    // neighbours; the second reads tmp and can write back into plane.
    std::vector<double> tmp(plane.size());
    const double n = 2.0 * r + 1.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            // Clamping repeats the border pixel: with r = 1, x = 0 averages p0, p0 and p1. The
            // divisor therefore stays 2r + 1 everywhere.
            for (int k = -r; k <= r; ++k) s += plane[y * w + std::clamp(x + k, 0, w - 1)];
            tmp[y * w + x] = s / n;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -r; k <= r; ++k) s += tmp[std::clamp(y + k, 0, h - 1) * w + x];
            plane[y * w + x] = s / n;
        }
}

// Small, fixed pseudo-random generator, so the background is the same on
// every machine and with every standard library.
struct Rng {
    std::uint32_t state;
    // Zero must be replaced: shifts and exclusive-ors of zero stay zero, and every number after it
    // would be the same.
    explicit Rng(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Keeps the top 24 bits and divides by 2^24. The largest result is just under 1, so Unit() *
    // width cast to int is a valid column.
    double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }  // [0, 1)
};

// Smooth value noise on a lattice of the given cell size, values 0..1.
class ValueNoise {
public:
    // Two extra lattice points cover the right-hand neighbour of the last cell: 1024 / 128 + 2 =
    // 10 columns, and x = 1023 reads columns 7 and 8. Filling the lattice advances rng, so the
    // order of construction affects everything drawn later.
    ValueNoise(int width, int height, int cell, Rng& rng)
        : cell_(cell), cols_(width / cell + 2), rows_(height / cell + 2), values_(static_cast<size_t>(cols_) * rows_) {
        for (double& v : values_) v = rng.Unit();
    }
    // Blends the four surrounding lattice values, first along x, then along y. Coordinates must
    // not be negative, because the casts truncate towards zero and V has no lower limit.
    double At(double x, double y) const {
        const double fx = x / cell_, fy = y / cell_;
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
        const double a = V(ix, iy), b = V(ix + 1, iy), c = V(ix, iy + 1), d = V(ix + 1, iy + 1);
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }

private:
    // The slope is zero at both ends, so neighbouring cells join without a visible crease.
    static double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }
    // The upper limit is needed because MakeBackground stretches y. At height 100 and cell 128
    // there are 2 rows; y = 99 is asked for as 198, which needs row 2 and gets row 1.
    double V(int x, int y) const {
        return values_[static_cast<size_t>(std::min(y, rows_ - 1)) * cols_ + std::min(x, cols_ - 1)];
    }
    // cols_ and rows_ must stay declared before values_, whose initialiser uses them.
    int cell_, cols_, rows_;
    std::vector<double> values_;
};

void PutLe16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}
void PutLe32(QByteArray& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

QImage RenderSvg(const QByteArray& svg, int size, QString* error) {
    QSvgRenderer renderer(svg);
    // error may be null. A bad size is reported ahead of a bad document.
    if (!renderer.isValid() || size <= 0) {
        if (error)
            *error = size <= 0 ? QStringLiteral("size must be positive") : QStringLiteral("not a valid SVG document");
        return {};
    }
    // Painted premultiplied and converted to straight alpha on return, the form the variants work
    // on. The fill is needed because a new QImage holds undefined pixels.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage RenderSvgFile(const QString& path, int size, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    return RenderSvg(file.readAll(), size, error);
}

QImage MakeHot(const QImage& icon) {
    const QImage src = icon.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width(), h = src.height();
    QImage out(w, h, QImage::Format_ARGB32);
    // An empty icon gives an empty result before any of the divisions and buffers below.
    if (w == 0 || h == 0) return out;

    // The shadow: the drawing's own alpha, softened, left where the icon stood
    // and one pixel lower, so the lifted icon seems to float above it.
    std::vector<double> shade(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) shade[y * w + x] = qAlpha(src.pixel(x, y)) / 255.0;
    // The radius grows with the drawing: 1 at 32 pixels wide, 2 at 64, 5 at 128.
    BoxBlur(shade, w, h, std::max(1, w / 24));

    const double lightX = w / 2.0, lightY = h * 0.2, spread = w * 0.38;
    // The same lift on a screen of any density.
    const int lift = std::max(1, static_cast<int>(std::lround(h / 32.0)));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            QRgb top = qRgba(0, 0, 0, 0);
            // The icon moves up by reading lift rows further down. The bottom lift rows have no
            // source and stay clear; the top lift rows of the source drop off.
            if (y + lift < h) {
                const QRgb c = src.pixel(x, y + lift);
                // Lighter: a gain that keeps the colours' character, then a
                // soft light falling from above the middle.
                const double dx = x - lightX, dy = y - lightY;
                // A Gaussian that peaks at 0.2 at the light's centre and fades with distance.
                const double light = 0.2 * std::exp(-(dx * dx + dy * dy) / (2.0 * spread * spread));
                auto lift = [&](int v) {
                    // Gain first, then part of the remaining way to white: 100 becomes 134, and at
                    // full light 134 + 121 * 0.2 = 158. The min keeps that remainder from going
                    // negative once the gain passes 255.
                    const double g = v * 1.3 + 4.0;
                    return Clamp255(g + (255.0 - std::min(g, 255.0)) * light);
                };
                top = qRgba(lift(qRed(c)), lift(qGreen(c)), lift(qBlue(c)), qAlpha(c));
            }
            // The shadow goes down as far as the icon goes up: at 32 pixels, source row 10 is
            // drawn on row 9 and shades row 11. Its alpha peaks at 0.34 * 255, about 87.
            const double s = y >= lift ? shade[(y - lift) * w + x] : 0.0;
            const QRgb shadow = qRgba(4, 6, 16, Clamp255(s * 0.34 * 255.0));
            out.setPixel(x, y, Over(top, shadow));
        }
    }
    return out;
}

QImage MakeDisabled(const QImage& icon) {
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        // scanLine detaches the copy first, so the caller's icon stays unchanged even if the two
        // shared pixels.
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Grey, with the contrast halved and pulled down: a dim, flat
            // copy that reads as "not now" on the pale faces and on black.
            const int v = Clamp255(Luma(line[x]) * 0.55 + 14.0);
            // v runs from 14 for black to 154 for white.
            line[x] = qRgba(v, v, v, qAlpha(line[x]));
        }
    }
    return out;
}

int AvoidMappedGreys(QImage& image) {
    // The loop reads pixels as straight 32-bit values, so other formats are converted first, and
    // the caller's image keeps the new format.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    int nudged = 0;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            if (r == g && g == b && (r == 128 || r == 192 || r == 223)) {
                // At most 223 becomes 224, so blue can't overflow. The result is no longer grey,
                // and a second run finds nothing to change.
                line[x] = qRgba(r, g, b + 1, qAlpha(line[x]));
                ++nudged;
            }
        }
    }
    return nudged;
}

QImage MakeBackground(int width, int height, std::uint32_t seed) {
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    if (width <= 0 || height <= 0) return image;
    // One sequence feeds both lattices, the grain and the stars. An extra or missing draw anywhere
    // changes all that follows, and with it the picture for a given seed.
    Rng rng(seed);
    const ValueNoise broad(width, height, 128, rng);
    const ValueNoise middle(width, height, 48, rng);

    // Kept as doubles so that haze, grain, stars and edge light add up without rounding in
    // between.
    std::vector<double> r(static_cast<size_t>(width) * height), g(r.size()), b(r.size());
    for (int y = 0; y < height; ++y) {
        // A single row would otherwise divide by zero.
        const double t = height > 1 ? double(y) / (height - 1) : 0.0;
        const double fall = std::pow(t, 0.85);
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // Deep blue at the top to blue-black at the bottom.
            double cr = 17 + (4 - 17) * fall, cg = 24 + (6 - 24) * fall, cb = 46 + (15 - 46) * fall;
            // A faint violet haze in broad patches, and a little grain (per
            // pixel, so it makes no pattern of its own).
            const double cloud = 0.7 * broad.At(x, y * 2.0) + 0.3 * middle.At(x, y * 1.5);
            // Cloud values up to 0.5 give no haze; 0.75 gives 0.5, which adds 7 red, 3 green and
            // 11 blue.
            const double haze = std::max(0.0, cloud - 0.5) * 2.0;
            cr += 14 * haze;
            cg += 6 * haze;
            cb += 22 * haze;
            const double grain = (rng.Unit() - 0.5) * 2.5;
            r[i] = cr + grain;
            g[i] = cg + grain;
            b[i] = cb + grain * 1.3;
        }
    }
    // Stars: mostly dim single pixels, a few brighter ones with a small glow.
    const int stars = width * height / 330;
    // One star for every 330 pixels: 310 at 1024 x 100, none in a picture smaller than 330 pixels.
    for (int s = 0; s < stars; ++s) {
        const int x = static_cast<int>(rng.Unit() * width);
        const int y = static_cast<int>(rng.Unit() * height);
        const double u = rng.Unit();
        // The fourth power keeps most stars dim: u = 0.5 gives about 35, u = 0.9 about 124.
        // Passing the glow limit of 110 takes u above roughly 0.865, about one star in seven.
        const double bright = 26 + 150 * u * u * u * u;
        const double tint = rng.Unit();
        // Three tints: 30% warm, 50% bluish, the rest nearly white.
        const double tr = tint < 0.3 ? 1.0 : tint < 0.8 ? 0.82 : 1.0;
        const double tg = tint < 0.3 ? 0.93 : tint < 0.8 ? 0.9 : 0.95;
        const double tb = tint < 0.3 ? 0.78 : 1.0;
        auto add = [&](int px, int py, double k) {
            // A glow at the border may reach outside the picture; that part is dropped.
            if (px < 0 || py < 0 || px >= width || py >= height) return;
            const size_t i = static_cast<size_t>(py) * width + px;
            r[i] += bright * k * tr;
            g[i] += bright * k * tg;
            b[i] += bright * k * tb;
        };
        add(x, y, 1.0);
        if (bright > 110) {
            for (int d = -1; d <= 1; d += 2) {
                add(x + d, y, 0.28);
                add(x, y + d, 0.28);
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // A hairline of light along the top edge and a darker bottom edge,
        // so a panel's picture has an edge of its own.
        const double edge = y == 0 ? 14.0 : y == 1 ? 5.0 : y == height - 1 ? -3.0 : 0.0;
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // The one place where the planes are rounded to bytes.
            line[x] = qRgb(Clamp255(r[i] + edge), Clamp255(g[i] + edge), Clamp255(b[i] + edge * 1.2));
        }
    }
    // Has to follow the rounding, since it matches exact byte values.
    AvoidMappedGreys(image);
    return image;
}

QByteArray EncodeBmp24(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    // Rounds a row up to a multiple of four: 5 pixels take 15 bytes and are stored as 16, 1024
    // pixels take 3072 and need no padding.
    const int stride = (w * 3 + 3) & ~3;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(h);
    QByteArray out;
    out.reserve(54 + static_cast<int>(pixelBytes));
    out.append("BM", 2);
    PutLe32(out, 54 + pixelBytes);  // file size
    PutLe32(out, 0);                // reserved
    PutLe32(out, 54);               // pixel data offset
    PutLe32(out, 40);               // info header size
    PutLe32(out, static_cast<std::uint32_t>(w));
    PutLe32(out, static_cast<std::uint32_t>(h));  // positive: bottom row first
    PutLe16(out, 1);                              // planes
    PutLe16(out, 24);                             // bits a pixel
    PutLe32(out, 0);                              // no compression
    PutLe32(out, pixelBytes);
    PutLe32(out, 2835);  // 72 dots an inch, as pixels a metre
    PutLe32(out, 2835);
    PutLe32(out, 0);  // no colour table
    PutLe32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The format stores blue first, then green, then red.
            out.append(static_cast<char>(qBlue(line[x])));
            out.append(static_cast<char>(qGreen(line[x])));
            out.append(static_cast<char>(qRed(line[x])));
        }
        for (int p = w * 3; p < stride; ++p) out.append('\0');
    }
    return out;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // The order matters: commit runs after a complete write and puts the new file in place. If a
    // step fails, an existing file at path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QByteArray EncodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The result of save isn't passed on; a null image comes back as empty bytes.
    image.save(&buffer, "PNG");
    return bytes;
}

ImageStats MeasureOpaque(const QImage& source, int minAlpha) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    ImageStats stats;
    double lum = 0, sat = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < minAlpha) continue;
            const int mx = std::max({qRed(line[x]), qGreen(line[x]), qBlue(line[x])});
            const int mn = std::min({qRed(line[x]), qGreen(line[x]), qBlue(line[x])});
            lum += Luma(line[x]);
            // Black has no largest channel to divide by and counts as 0. For (200, 100, 50) the
            // value is 150 / 200 = 0.75.
            sat += mx > 0 ? double(mx - mn) / mx : 0.0;
            ++stats.pixels;
        }
    }
    // With no pixel counted, both averages keep their initial zero.
    if (stats.pixels > 0) {
        stats.luminance = lum / stats.pixels;
        stats.saturation = sat / stats.pixels;
    }
    return stats;
}

}  // namespace bake
