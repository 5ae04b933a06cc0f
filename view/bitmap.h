// The bitmap reader: the bytes of a Windows bitmap file -> an RGBA image, rows
// bottom row first (OpenGL's row 0), four bytes a pixel (red, green, blue, 255),
// no gaps between rows. No GL, no Qt: the texture loader uploads the result.
//
// What loads:
//  - the plain layout: "BM", a 40-byte header at offset 14, 8 bits with a full
//    256-entry colour table (blue, green, red, reserved) at offset 54 or 24 bits
//    (blue, green, red), positive height (bottom-up), rows a multiple of four
//    bytes, pixel data straight after the header and the table (offset 54 or
//    1078). Such a file is read at exactly those offsets; its pixel-data offset
//    field is ignored, so it loads the same whatever that field says.
//  - converted, the files image editors commonly write beyond that: rows
//    padded to four bytes, top-down files (negative height; the result is the
//    same picture as the bottom-up twin), 32-bit pixels (blue, green, red, x;
//    alpha is not kept), 52-, 56-, 108- and 124-byte headers, colour tables of
//    fewer than 256 entries, and 32-bit bit-field files with the usual masks.
//    These use the file's pixel-data offset.
// What does not: 1-, 2-, 4- and 16-bit pixels, compression, other masks
// (NotSupported); anything that does not fit inside the bytes given or whose
// numbers contradict each other (Corrupt); more than kMaxBitmapSide pixels a
// side or kMaxBitmapImageBytes of RGBA (TooLarge). Sizes are checked before
// anything is allocated, so a lying header costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class BitmapStatus {
    Ok,
    NotFound,      // the file does not exist (the caller reports this one)
    ReadError,     // the file exists but cannot be read
    NotBitmap,     // no "BM" signature
    NotSupported,  // a real bitmap of a kind the program does not read (1/4-bit, RLE ...)
    Corrupt,       // truncated, or header fields that cannot be true
    TooLarge,      // larger than a texture may be, or no memory for the image
};

// Bounds on what is turned into a texture: a side and the RGBA bytes in all.
inline constexpr std::int32_t kMaxBitmapSide = 16384;
inline constexpr std::uint64_t kMaxBitmapImageBytes = 256ull << 20;

struct BitmapImage {
    BitmapStatus Status = BitmapStatus::NotBitmap;
    const char* Reason = "";           // a short English phrase for logs and tests; never null
    std::int32_t Width = 0;            // pixels; 0 unless Status is Ok
    std::int32_t Height = 0;           // pixels, always positive when Ok (top-down files are flipped)
    std::int32_t BitCount = 0;         // bits per pixel of the file (8, 24 or 32 when Ok)
    bool PlainLayout = false;          // true when read by the plain layout above (no conversion)
    std::vector<std::uint8_t> Pixels;  // Width * Height * 4 bytes when Ok, else empty
};

// Reads a whole bitmap file held in memory. Never reads outside [data, data + size).
BitmapImage ReadBitmap(const std::uint8_t* data, std::size_t size);

// Reads the file at a path (UTF-8 bytes). Reads only the bytes the image needs.
BitmapImage ReadBitmapFile(const std::string& path);

// "Ok", "NotFound", ... for messages and test output.
const char* BitmapStatusName(BitmapStatus status);
