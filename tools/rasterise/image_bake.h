// Image baking for the built-in resources: SVG to pixels, the hover and
// disabled variants derived from one drawing, the background picture and a
// plain 24-bit bitmap writer. Qt Gui and Qt Svg only; used by the rasteriser
// tool at build time and by the tests.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace bake {

// Renders an SVG document at size x size pixels (ARGB32, straight alpha).
// A null image and *error set when the document does not parse.
QImage RenderSvg(const QByteArray& svg, int size, QString* error);
QImage RenderSvgFile(const QString& path, int size, QString* error);

// Hover look: lifted one pixel (of a 32-pixel drawing: two of a 64-pixel
// one), lighter, a soft light from above and a soft shadow where it stood.
// Same size as the source.
QImage MakeHot(const QImage& icon);

// Disabled look: grey and dimmed (lower contrast, darker), alpha kept.
QImage MakeDisabled(const QImage& icon);

// The loader may map the exact greys (128,128,128), (192,192,192) and
// (223,223,223) to the desktop's 3-D colours. Nudges any such pixel by one
// step of blue so that our pictures never change with the desktop theme.
// Returns how many pixels were nudged.
int AvoidMappedGreys(QImage& image);

// The panels' background: a deep blue-black gradient with a faint starfield
// and a little texture. Deterministic for a seed. RGB32.
QImage MakeBackground(int width, int height, std::uint32_t seed);

// A bitmap file: 14-byte file header, 40-byte info header, 24 bits a pixel,
// no colour table, rows bottom-up and padded to four bytes.
QByteArray EncodeBmp24(const QImage& image);

// Writes bytes to a file through a temporary name, so a failed write never
// leaves a half file that the build would take as up to date.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

// PNG bytes of an image (with its alpha).
QByteArray EncodePng(const QImage& image);

// Average of a colour measure over the pixels whose alpha is at least
// minAlpha; used to check the variants (and by the tests).
struct ImageStats {
    double luminance = 0;   // 0..255, Rec. 601 weights
    double saturation = 0;  // 0..1, (max - min) / max
    int pixels = 0;         // pixels counted
};
ImageStats MeasureOpaque(const QImage& image, int minAlpha);

}  // namespace bake
