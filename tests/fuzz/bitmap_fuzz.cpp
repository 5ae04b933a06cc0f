// Fuzz target for the bitmap reader. Besides what the sanitizers see, it
// checks what a caller relies on: an accepted image has positive sizes within
// the bounds, exactly Width * Height * 4 bytes and alpha 255 everywhere; a
// refused one carries no pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "view/bitmap.h"

namespace {
void Fail(const char* what, const BitmapImage& img) {
    std::fprintf(stderr, "bitmap fuzz: %s (status %s, %s, %d x %d, %zu bytes)\n", what, BitmapStatusName(img.Status),
                 img.Reason ? img.Reason : "(null reason)", img.Width, img.Height, img.Pixels.size());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BitmapImage img = ReadBitmap(data, size);
    if (!img.Reason) Fail("no reason", img);
    if (img.Status != BitmapStatus::Ok) {
        if (!img.Pixels.empty() || img.Width != 0 || img.Height != 0) Fail("a refused image has pixels", img);
        if (img.Status == BitmapStatus::NotFound || img.Status == BitmapStatus::ReadError)
            Fail("a file status from bytes in memory", img);
        return 0;
    }
    if (img.Width <= 0 || img.Height <= 0 || img.Width > kMaxBitmapSide || img.Height > kMaxBitmapSide)
        Fail("sizes out of bounds", img);
    if (img.BitCount != 8 && img.BitCount != 24 && img.BitCount != 32) Fail("bit count", img);
    if (img.Pixels.size() != std::size_t(img.Width) * std::size_t(img.Height) * 4) Fail("pixel bytes", img);
    for (std::size_t i = 3; i < img.Pixels.size(); i += 4)
        if (img.Pixels[i] != 255) Fail("alpha not 255", img);
    return 0;
}
