// A small writer of bitmap files for the reader's tests: it lays a known
// picture out in any of the layouts the reader meets (header sizes, bits,
// row padding, row order, colour-table sizes, gaps, bit fields), so each case
// can be compared with the picture it must give back. Only valid files come
// out; tests that need a lying header patch the bytes afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bmptest {

struct Rgb {
    std::uint8_t r, g, b;
};

// The picture every fixture holds; (x, y) with y = 0 the bottom row.
inline Rgb Colour(int x, int y) {
    return {std::uint8_t(10 + 20 * x + y), std::uint8_t(200 - 13 * y - x), std::uint8_t(7 * x + 29 * y + 3)};
}
// For 8-bit files: the colour-table index at (x, y), and the table's entries.
inline std::uint8_t Index(int x, int y, std::uint32_t entries) {
    return std::uint8_t((5u * unsigned(x) + 3u * unsigned(y) + 1u) % entries);
}
inline Rgb TableColour(std::uint32_t i) { return {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7 + 1)}; }

struct Fixture {
    std::int32_t width = 4;
    std::int32_t height = 4;  // as written: negative = top-down
    std::uint16_t bits = 24;
    std::uint32_t headerBytes = 40;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;                   // the header field as written
    std::uint32_t tableEntries = 256;               // entries actually written (8-bit only)
    bool padRows = true;                            // row stride rounded up to four bytes
    std::uint32_t gapBytes = 0;                     // bytes between colour table and pixels
    std::optional<std::uint32_t> pixelOffsetField;  // default: the true offset
    std::array<std::uint32_t, 3> masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    std::uint8_t fourthByte = 0x5A;  // the unused byte of 32-bit pixels
};

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

inline int AbsHeight(const Fixture& f) { return f.height < 0 ? -f.height : f.height; }
inline std::size_t Stride(const Fixture& f) {
    const std::size_t raw = std::size_t(f.width) * (f.bits / 8);
    return f.padRows ? (std::size_t(f.width) * f.bits + 31) / 32 * 4 : raw;
}
inline std::size_t TableOffset(const Fixture& f) {
    return 14 + f.headerBytes + (f.compression == 3 && f.headerBytes == 40 ? 12 : 0);
}
inline std::size_t PixelOffset(const Fixture& f) {
    return TableOffset(f) + (f.bits == 8 ? 4 * std::size_t(f.tableEntries) : 0) + f.gapBytes;
}

inline std::vector<std::uint8_t> Build(const Fixture& f) {
    const int w = f.width, h = AbsHeight(f);
    const std::size_t stride = Stride(f), pixels = PixelOffset(f);
    std::vector<std::uint8_t> b(pixels + stride * std::size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, std::uint32_t(b.size()));
    Put32(b, 10, f.pixelOffsetField.value_or(std::uint32_t(pixels)));
    Put32(b, 14, f.headerBytes);
    Put32(b, 18, std::uint32_t(f.width));
    Put32(b, 22, std::uint32_t(f.height));
    Put16(b, 26, 1);
    Put16(b, 28, f.bits);
    Put32(b, 30, f.compression);
    Put32(b, 34, std::uint32_t(stride * std::size_t(h)));
    Put32(b, 38, 2835);
    Put32(b, 42, 2835);
    Put32(b, 46, f.colorsUsed);
    if (f.compression == 3 || f.headerBytes >= 52) {
        Put32(b, 54, f.masks[0]);
        Put32(b, 58, f.masks[1]);
        Put32(b, 62, f.masks[2]);
    }
    if (f.headerBytes >= 108) Put32(b, 70, 0x73524742u);  // colour space "sRGB"
    if (f.bits == 8) {
        for (std::uint32_t i = 0; i < f.tableEntries; ++i) {
            const Rgb c = TableColour(i);
            const std::size_t at = TableOffset(f) + 4 * i;
            b[at] = c.b;
            b[at + 1] = c.g;
            b[at + 2] = c.r;
            b[at + 3] = 0;
        }
    }
    for (std::size_t i = pixels - f.gapBytes; i < pixels; ++i) b[i] = 0xEE;
    for (int row = 0; row < h; ++row) {
        const int y = f.height < 0 ? h - 1 - row : row;  // picture row stored here
        std::uint8_t* p = b.data() + pixels + std::size_t(row) * stride;
        for (std::size_t i = std::size_t(w) * (f.bits / 8); i < stride; ++i) p[i] = 0xAB;  // padding
        for (int x = 0; x < w; ++x) {
            if (f.bits == 8) {
                *p++ = Index(x, y, f.tableEntries);
                continue;
            }
            const Rgb c = Colour(x, y);
            *p++ = c.b;
            *p++ = c.g;
            *p++ = c.r;
            if (f.bits == 32) *p++ = f.fourthByte;
        }
    }
    return b;
}

// The RGBA image the fixture's picture must read as, bottom row first.
inline std::vector<std::uint8_t> Expected(const Fixture& f) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < AbsHeight(f); ++y)
        for (int x = 0; x < f.width; ++x) {
            const Rgb c = f.bits == 8 ? TableColour(Index(x, y, f.tableEntries)) : Colour(x, y);
            out.insert(out.end(), {c.r, c.g, c.b, 255});
        }
    return out;
}

}  // namespace bmptest
