// The bitmap reader. First the file's layout is worked out from its headers
// alone (where the colour table and the pixel rows are, how long a row is, how
// many bytes the image needs), with every number checked in 64-bit arithmetic
// against the bounds and the bytes there are; only then is the image made.
#include "view/bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint64_t kPlainHeaderBytes = 40;
// Enough of the file to decide its layout: file header + the largest info
// header (the 32-bit masks of a 40-byte bit-field file end at 66, inside this).
constexpr std::uint64_t kLayoutBytes = kFileHeaderBytes + 124;
// Room for headers, colour table and a gap before the pixels, on top of the
// largest image, when deciding whether a file is too large to read.
constexpr std::uint64_t kMaxHeaderRoom = 1ull << 20;

constexpr std::uint32_t kCompressionNone = 0;       // BI_RGB
constexpr std::uint32_t kCompressionBitFields = 3;  // BI_BITFIELDS

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int32_t I32(const std::uint8_t* p) { return std::int32_t(U32(p)); }

struct Layout {
    BitmapStatus status = BitmapStatus::Ok;
    const char* reason = "";
    std::int32_t width = 0;
    std::int32_t height = 0;  // always positive; topDown says how rows are stored
    bool topDown = false;
    int bits = 0;
    bool plain = false;
    std::uint64_t tableOffset = 0;
    std::uint32_t tableEntries = 0;
    std::uint64_t pixelOffset = 0;
    std::uint64_t rowBytes = 0;  // bytes of pixels in a row
    std::uint64_t stride = 0;    // bytes from one row to the next
    std::uint64_t end = 0;       // the image needs bytes [0, end) of the file
};

Layout Fail(BitmapStatus status, const char* reason) {
    Layout l;
    l.status = status;
    l.reason = reason;
    return l;
}

// `data` holds the first `avail` bytes of a file of `fileSize` bytes; avail is
// at least min(fileSize, kLayoutBytes).
Layout ParseLayout(const std::uint8_t* data, std::uint64_t avail, std::uint64_t fileSize) {
    if (avail < 2 || data[0] != 'B' || data[1] != 'M') return Fail(BitmapStatus::NotBitmap, "no BM signature");
    if (avail < kFileHeaderBytes + 4) return Fail(BitmapStatus::Corrupt, "file ends inside the file header");

    const std::uint32_t headerBytes = U32(data + 14);
    switch (headerBytes) {
    case 40:
    case 52:
    case 56:
    case 108:
    case 124: break;
    case 12:
    case 64:  // OS/2 headers
        return Fail(BitmapStatus::NotSupported, "OS/2 bitmap header");
    default: return Fail(BitmapStatus::Corrupt, "unknown info header size");
    }
    if (avail < kFileHeaderBytes + headerBytes) return Fail(BitmapStatus::Corrupt, "file ends inside the info header");

    const std::int32_t width = I32(data + 18);
    const std::int32_t height = I32(data + 22);
    const int bits = U16(data + 28);
    const std::uint32_t compression = U32(data + 30);
    const std::uint32_t colorsUsed = U32(data + 46);

    if (bits == 1 || bits == 2 || bits == 4 || bits == 16)
        return Fail(BitmapStatus::NotSupported, "bits per pixel other than 8, 24 or 32");
    if (bits != 8 && bits != 24 && bits != 32) return Fail(BitmapStatus::Corrupt, "impossible bits per pixel");

    bool bitFields = false;
    if (compression == kCompressionBitFields && bits == 32) {
        // The masks follow a 40-byte header and sit inside the larger ones:
        // at offset 54 either way.
        if (avail < 66) return Fail(BitmapStatus::Corrupt, "file ends inside the colour masks");
        if (U32(data + 54) != 0x00FF0000u || U32(data + 58) != 0x0000FF00u || U32(data + 62) != 0x000000FFu)
            return Fail(BitmapStatus::NotSupported, "colour masks other than 8 bits blue, green, red");
        bitFields = true;
    } else if (compression != kCompressionNone) {
        return Fail(BitmapStatus::NotSupported, "compressed pixels");
    }

    if (width <= 0) return Fail(BitmapStatus::Corrupt, "width is not positive");
    if (height == 0) return Fail(BitmapStatus::Corrupt, "height is zero");
    if (height == INT32_MIN) return Fail(BitmapStatus::Corrupt, "height out of range");

    Layout l;
    l.width = width;
    l.height = height < 0 ? -height : height;
    l.topDown = height < 0;
    l.bits = bits;
    if (l.width > kMaxBitmapSide || l.height > kMaxBitmapSide)
        return Fail(BitmapStatus::TooLarge, "a side is longer than a texture may be");
    if (std::uint64_t(l.width) * std::uint64_t(l.height) * 4 > kMaxBitmapImageBytes)
        return Fail(BitmapStatus::TooLarge, "more pixels than a texture may have");

    l.rowBytes = std::uint64_t(l.width) * std::uint64_t(bits / 8);
    l.plain = headerBytes == kPlainHeaderBytes && compression == kCompressionNone && !l.topDown &&
              ((bits == 8 && (colorsUsed == 0 || colorsUsed == 256)) || (bits == 24 && colorsUsed == 0)) &&
              l.rowBytes % 4 == 0;

    if (l.plain) {
        // Read exactly where the plain layout puts things; the pixel-data
        // offset field is not consulted.
        l.tableOffset = kFileHeaderBytes + kPlainHeaderBytes;
        l.tableEntries = bits == 8 ? 256 : 0;
        l.pixelOffset = l.tableOffset + std::uint64_t(l.tableEntries) * 4;
        l.stride = l.rowBytes;
    } else {
        l.tableOffset = kFileHeaderBytes + headerBytes + (bitFields && headerBytes == 40 ? 12 : 0);
        if (bits == 8) {
            if (colorsUsed > 256) return Fail(BitmapStatus::Corrupt, "colour table of more than 256 entries");
            l.tableEntries = colorsUsed ? colorsUsed : 256;
        }
        l.pixelOffset = U32(data + 10);
        if (l.pixelOffset < l.tableOffset + std::uint64_t(l.tableEntries) * 4)
            return Fail(BitmapStatus::Corrupt, "pixel data offset inside the headers");
        l.stride = (std::uint64_t(l.width) * std::uint64_t(bits) + 31) / 32 * 4;
    }
    // The last row need not carry its padding.
    l.end = l.pixelOffset + l.stride * std::uint64_t(l.height - 1) + l.rowBytes;
    if (l.end > fileSize) return Fail(BitmapStatus::Corrupt, "pixel data runs past the end of the file");
    // A real file whose pixels start far after the headers: not read into memory.
    if (l.end > kMaxBitmapImageBytes + kMaxHeaderRoom)
        return Fail(BitmapStatus::TooLarge, "file larger than a texture's bitmap can be");
    return l;
}

BitmapImage Result(BitmapStatus status, const char* reason) {
    BitmapImage image;
    image.Status = status;
    image.Reason = reason;
    return image;
}

// `data` holds at least layout.end bytes.
BitmapImage Convert(const std::uint8_t* data, const Layout& l) {
    BitmapImage image;
    const std::size_t outRow = std::size_t(l.width) * 4;
    try {
        image.Pixels.resize(outRow * std::size_t(l.height));
    } catch (const std::bad_alloc&) {
        return Result(BitmapStatus::TooLarge, "no memory for the image");
    }

    std::uint8_t table[256][4] = {};  // entries the file does not give stay black
    for (std::uint32_t i = 0; i < l.tableEntries; ++i) {
        const std::uint8_t* e = data + l.tableOffset + 4 * std::uint64_t(i);
        table[i][0] = e[2];
        table[i][1] = e[1];
        table[i][2] = e[0];
    }
    for (auto& e : table) e[3] = 255;

    for (std::int32_t row = 0; row < l.height; ++row) {
        const std::int32_t fileRow = l.topDown ? l.height - 1 - row : row;
        const std::uint8_t* src = data + l.pixelOffset + std::uint64_t(fileRow) * l.stride;
        std::uint8_t* dst = image.Pixels.data() + std::size_t(row) * outRow;
        switch (l.bits) {
        case 8:
            for (std::int32_t x = 0; x < l.width; ++x, dst += 4) std::memcpy(dst, table[src[x]], 4);
            break;
        case 24:
            for (std::int32_t x = 0; x < l.width; ++x, src += 3, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = 255;
            }
            break;
        case 32:
            for (std::int32_t x = 0; x < l.width; ++x, src += 4, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = 255;
            }
            break;
        }
    }
    image.Status = BitmapStatus::Ok;
    image.Reason = l.plain ? "plain layout" : "converted";
    image.Width = l.width;
    image.Height = l.height;
    image.BitCount = l.bits;
    image.PlainLayout = l.plain;
    return image;
}

// Reads up to `count` bytes at `offset`; false on an error or an early end.
bool ReadAt(int fd, std::uint8_t* out, std::uint64_t count, std::uint64_t offset) {
    while (count > 0) {
        const std::size_t chunk = count > (1u << 30) ? (1u << 30) : std::size_t(count);
        const ssize_t got = ::pread(fd, out, chunk, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += std::uint64_t(got);
        count -= std::uint64_t(got);
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

BitmapImage ReadBitmap(const std::uint8_t* data, std::size_t size) {
    if (!data) size = 0;
    const Layout l = ParseLayout(data, size, size);
    if (l.status != BitmapStatus::Ok) return Result(l.status, l.reason);
    return Convert(data, l);
}

BitmapImage ReadBitmapFile(const std::string& path) {
    struct stat st {};
    // A file whose attributes cannot be read counts as not there.
    if (::stat(path.c_str(), &st) != 0) return Result(BitmapStatus::NotFound, "no such file");
    // Only regular files: opening a FIFO or a device could block or never end.
    if (!S_ISREG(st.st_mode)) return Result(BitmapStatus::ReadError, "not a regular file");

    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return Result(BitmapStatus::ReadError, "cannot open the file");
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Result(BitmapStatus::ReadError, "cannot read the file's size");
    const std::uint64_t fileSize = std::uint64_t(st.st_size);

    // The headers first, to learn how many bytes the image needs ...
    std::uint8_t head[kLayoutBytes];
    const std::uint64_t headBytes = fileSize < kLayoutBytes ? fileSize : kLayoutBytes;
    if (!ReadAt(fd.get(), head, headBytes, 0)) return Result(BitmapStatus::ReadError, "read failed");
    const Layout l = ParseLayout(head, headBytes, fileSize);
    if (l.status != BitmapStatus::Ok) return Result(l.status, l.reason);

    // ... then just those (bounded by the layout's own size checks).
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(std::size_t(l.end));
    } catch (const std::bad_alloc&) {
        return Result(BitmapStatus::TooLarge, "no memory for the file");
    }
    if (!ReadAt(fd.get(), bytes.data(), bytes.size(), 0)) return Result(BitmapStatus::ReadError, "read failed");
    // Parsed again from the full bytes: the file may have changed in between.
    return ReadBitmap(bytes.data(), bytes.size());
}

const char* BitmapStatusName(BitmapStatus status) {
    switch (status) {
    case BitmapStatus::Ok: return "Ok";
    case BitmapStatus::NotFound: return "NotFound";
    case BitmapStatus::ReadError: return "ReadError";
    case BitmapStatus::NotBitmap: return "NotBitmap";
    case BitmapStatus::NotSupported: return "NotSupported";
    case BitmapStatus::Corrupt: return "Corrupt";
    case BitmapStatus::TooLarge: return "TooLarge";
    }
    return "?";
}
