// The bitmap reader: the plain layout read exactly, the common editor layouts
// converted to the same picture, and every broken or hostile file refused
// without reading outside the bytes or allocating for a lying header.
#include "view/bitmap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "tests/view/bmp_builder.h"

// Largest single allocation while tracking is on: shows that a header
// announcing a huge image costs no memory.
namespace {
// Tracking is off by default, so allocations made by the test framework and the fixtures are not
// counted until a test switches it on. Both variables are atomic because operator new can run on
// any thread.
std::atomic<bool> gTrackAllocations{false};
std::atomic<std::size_t> gLargestAllocation{0};
}  // namespace

// Out of line, so that the compiler does not pair the malloc and free of
// these replacements with the new and delete at each call site.
__attribute__((noinline)) void* operator new(std::size_t n) {
    // Relaxed order is enough, since no other data is published through the flag or the maximum.
    if (gTrackAllocations.load(std::memory_order_relaxed)) {
        std::size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
        // A lock-free maximum: a failed exchange reloads seen, so the loop ends once n is stored
        // or another thread has recorded something at least as large. With n = 400 and seen = 100,
        // a rival storing 900 makes seen 900 and 400 is dropped.
        while (n > seen && !gLargestAllocation.compare_exchange_weak(seen, n)) {
        }
    }
    // malloc(0) may return null, which would look like exhausted memory here, so a request for
    // nothing asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both the plain and the sized delete
// must end in free. The sanitizer intercepts malloc and free, so its guard zones still surround
// these blocks.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using bmptest::Build;
using bmptest::Expected;
using bmptest::Fixture;
using bmptest::Put16;
using bmptest::Put32;
using Bytes = std::vector<std::uint8_t>;

// Reads from a heap block of exactly the file's size, so that the address
// sanitizer sees any read past the end.
BitmapImage Read(const Bytes& file) {
    // A vector may own more capacity than its size, which could hide an overrun, hence the
    // separate block. An empty file still gets one byte of storage, while the size passed to the
    // reader stays 0.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[file.size() ? file.size() : 1]);
    std::copy(file.begin(), file.end(), exact.get());
    return ReadBitmap(exact.get(), file.size());
}

// Streamed into the assertions, so a failure shows the reader's own reason beside the status name.
std::string Describe(const BitmapImage& img) {
    return std::string(BitmapStatusName(img.Status)) + " (" + img.Reason + ")";
}

// A scratch directory that exists as long as the object. The path is built from the process id and
// the running test's name, so parallel test processes stay apart. Create it inside a test body,
// where current_test_info() is not null, and hold one at a time: a second one in the same test
// would have the same path and empty the first.
class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("zv_bitmap_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run can leave its directory behind and process ids are reused, so old content
        // is cleared before the directory is made.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Replaces an existing file of the same name, which lets a loop write one name again and
    // again, and returns the full path for the reader.
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::filesystem::path p = path_ / name;
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file is closed before the path is handed back.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    std::filesystem::path path() const { return path_; }

private:
    std::filesystem::path path_;
};

// ---- the plain layout ------------------------------------------------------

TEST(BitmapPlain, FourByFour24BitIsReproducedWithTheFirstStoredRowAsRowZero) {
    // Four pixels of three bytes make 12, already a multiple of four, so the rows carry no
    // padding. The pixels start after the 14-byte file header and the 40-byte info header, at 54.
    const Bytes file = Build(Fixture{});  // 4 x 4, 24 bits, rows of 12 bytes
    ASSERT_EQ(file.size(), 54u + 48u);
    const BitmapImage img = Read(file);
    ASSERT_EQ(img.Status, BitmapStatus::Ok) << Describe(img);
    EXPECT_TRUE(img.PlainLayout);
    EXPECT_EQ(img.Width, 4);
    EXPECT_EQ(img.Height, 4);
    // ASSERT rather than EXPECT: the loop below indexes up to element 63, so a wrong size has to
    // end the test here.
    ASSERT_EQ(img.Pixels.size(), 64u);
    // Straight from the file's bytes: pixel i is bytes 54 + 3i (blue, green, red).
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE("pixel " + std::to_string(i));
        // The file stores blue first and the image red first, so the outer two channels trade
        // places. Pixel 1 sits in file bytes 57 to 59 and comes out as bytes 59, 58, 57, followed
        // by an opaque 255.
        EXPECT_EQ(img.Pixels[4 * i + 0], file[54 + 3 * i + 2]);
        EXPECT_EQ(img.Pixels[4 * i + 1], file[54 + 3 * i + 1]);
        EXPECT_EQ(img.Pixels[4 * i + 2], file[54 + 3 * i + 0]);
        EXPECT_EQ(img.Pixels[4 * i + 3], 255);
    }
}

TEST(BitmapPlain, EightBitLooksUpTheColourTable) {
    Fixture f;
    f.bits = 8;
    Bytes file = Build(f);
    // Entry 7 = (blue 10, green 20, red 30); the first pixel uses it.
    file[54 + 4 * 7 + 0] = 10;
    file[54 + 4 * 7 + 1] = 20;
    file[54 + 4 * 7 + 2] = 30;
    // The full table has 256 entries of four bytes, so the first pixel index is at 14 + 40 + 1024
    // = 1078.
    file[1078] = 7;
    const BitmapImage img = Read(file);
    ASSERT_EQ(img.Status, BitmapStatus::Ok) << Describe(img);
    EXPECT_TRUE(img.PlainLayout);
    EXPECT_EQ(img.BitCount, 8);
    ASSERT_EQ(img.Pixels.size(), 64u);
    // The stored blue, green, red of 10, 20, 30 comes out as red, green, blue, and the fourth byte
    // is 255 whatever the table entry holds there.
    EXPECT_EQ(Bytes(img.Pixels.begin(), img.Pixels.begin() + 4), (Bytes{30, 20, 10, 255}));
    // Every other pixel through its own entry, entry 7 included.
    Bytes want = Expected(f);
    // Expected(f) knows nothing of the bytes patched above, so the wanted picture is patched too:
    // pixel 0, whose index was overwritten, and the pixels that used entry 7 already. Pixel i is
    // column i % 4 of row i / 4, so i = 6 is column 2 of row 1.
    for (int i = 0; i < 16; ++i)
        if (i == 0 || bmptest::Index(i % 4, i / 4, 256) == 7)
            std::copy_n(Bytes{30, 20, 10, 255}.begin(), 4, want.begin() + 4 * i);
    EXPECT_EQ(img.Pixels, want);
}

// The plain layout is read where it always is: the pixel-data offset field,
// the image-size, resolution and planes fields change nothing.
TEST(BitmapPlain, IgnoresTheFieldsItDoesNotUse) {
    // One header field overwritten in an otherwise valid file. The file must still load as plain
    // and give the unpatched fixture's picture.
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::size_t at;  // field offset
        std::uint32_t value;
    };
    const Case cases[] = {
        {"24-bit, offset field 0", 24, 10, 0},
        {"24-bit, offset field 1000", 24, 10, 1000},
        {"24-bit, offset field max", 24, 10, 0xFFFFFFFFu},
        {"8-bit, offset field 54", 8, 10, 54},
        {"8-bit, offset field past the end", 8, 10, 5000},
        {"24-bit, image size field", 24, 34, 0xFFFFFFFFu},
        {"24-bit, planes 0", 24, 26, 0},
        {"8-bit, file size field", 8, 2, 7},
        {"8-bit, important colours", 8, 50, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.bits = c.bits;
        // Width 8 gives rows of 24 bytes at 24 bits and 8 bytes at 8 bits. Neither needs padding,
        // so both depths stay in the plain layout, where these fields are ignored.
        f.width = 8;
        f.height = 3;
        Bytes file = Build(f);
        // The planes field at 26 is two bytes wide with the bit count right behind it at 28. A
        // 32-bit write of 0 would also turn the bit count into 0.
        if (c.at == 26)
            Put16(file, c.at, c.value);
        else
            Put32(file, c.at, c.value);
        const BitmapImage img = Read(file);
        ASSERT_EQ(img.Status, BitmapStatus::Ok) << Describe(img);
        EXPECT_TRUE(img.PlainLayout);
        EXPECT_EQ(img.Pixels, Expected(f));
    }
}

// ---- layouts beyond the plain one: the same picture comes out ----------------

TEST(BitmapConvert, EditorLayoutsGiveTheirPicture) {
    // Starts from the default 4 x 4, 24-bit fixture and applies the edit, so a case names just
    // what differs. The parameter is auto because every lambda has its own type.
    auto make = [](auto edit) {
        Fixture f;
        edit(f);
        return f;
    };
    // The flag plain is the expected PlainLayout. The true cases share a 40-byte header, a
    // positive height, rows without padding, and either 24 bits or 8 bits with a full table. A
    // padded row, a negative height, a longer header, 32 bits, a short table or a colour count in
    // a 24-bit file makes it false. Outside the plain layout the pixel offset field counts, which
    // the gap cases exercise.
    struct Case {
        const char* name;
        Fixture f;
        bool plain;
    };
    // One case a line, as written.
    // clang-format off
    const Case cases[] = {
        {"plain 24-bit 8x2", make([](Fixture& f) { f.width = 8; f.height = 2; }), true},
        {"plain 8-bit 4x3", make([](Fixture& f) { f.bits = 8; f.height = 3; }), true},
        {"plain 8-bit, table count 256 written", make([](Fixture& f) { f.bits = 8; f.colorsUsed = 256; }), true},
        {"padded 24-bit width 1", make([](Fixture& f) { f.width = 1; f.height = 3; }), false},
        {"padded 24-bit width 2", make([](Fixture& f) { f.width = 2; }), false},
        {"padded 24-bit width 3", make([](Fixture& f) { f.width = 3; f.height = 2; }), false},
        {"padded 24-bit width 5", make([](Fixture& f) { f.width = 5; f.height = 5; }), false},
        {"padded 8-bit width 1", make([](Fixture& f) { f.bits = 8; f.width = 1; }), false},
        {"padded 8-bit width 6", make([](Fixture& f) { f.bits = 8; f.width = 6; f.height = 2; }), false},
        {"top-down 24-bit 4x4", make([](Fixture& f) { f.height = -4; }), false},
        {"top-down padded 24-bit 5x3", make([](Fixture& f) { f.width = 5; f.height = -3; }), false},
        {"top-down 8-bit 4x2", make([](Fixture& f) { f.bits = 8; f.height = -2; }), false},
        {"top-down single row", make([](Fixture& f) { f.height = -1; }), false},
        {"32-bit 3x2", make([](Fixture& f) { f.bits = 32; f.width = 3; f.height = 2; }), false},
        {"32-bit, opaque fourth byte", make([](Fixture& f) { f.bits = 32; f.fourthByte = 0xFF; }), false},
        {"32-bit top-down", make([](Fixture& f) { f.bits = 32; f.height = -3; }), false},
        {"32-bit bit fields, 40-byte header",
         make([](Fixture& f) { f.bits = 32; f.compression = 3; f.width = 3; }), false},
        {"32-bit bit fields, V5 header",
         make([](Fixture& f) { f.bits = 32; f.compression = 3; f.headerBytes = 124; }), false},
        {"V4 header 24-bit", make([](Fixture& f) { f.headerBytes = 108; }), false},
        {"V5 header 24-bit", make([](Fixture& f) { f.headerBytes = 124; f.width = 5; }), false},
        {"V5 header 8-bit", make([](Fixture& f) { f.headerBytes = 124; f.bits = 8; }), false},
        {"52-byte header", make([](Fixture& f) { f.headerBytes = 52; }), false},
        {"56-byte header", make([](Fixture& f) { f.headerBytes = 56; f.bits = 32; }), false},
        {"8-bit with 16 table entries",
         make([](Fixture& f) { f.bits = 8; f.colorsUsed = 16; f.tableEntries = 16; }), false},
        {"8-bit with 1 table entry",
         make([](Fixture& f) { f.bits = 8; f.colorsUsed = 1; f.tableEntries = 1; f.width = 3; }), false},
        {"V5 8-bit with 2 table entries",
         make([](Fixture& f) { f.headerBytes = 124; f.bits = 8; f.colorsUsed = 2; f.tableEntries = 2; }), false},
        {"24-bit padded, gap before the pixels",
         make([](Fixture& f) { f.width = 3; f.gapBytes = 10; }), false},
        {"V5, gap before the pixels", make([](Fixture& f) { f.headerBytes = 124; f.gapBytes = 4; }), false},
        {"24-bit with a colour-count field",
         make([](Fixture& f) { f.colorsUsed = 2; f.gapBytes = 8; }), false},
        {"last row without its padding", make([](Fixture& f) { f.width = 3; f.height = 2; }), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Build(c.f);
        // Width 3 at 24 bits is 9 pixel bytes padded to 12, so dropping 3 bytes removes padding
        // and no pixel. The cut is tied to the case name: rename one without the other and the
        // case still passes, but uncut.
        if (std::string(c.name) == "last row without its padding") file.resize(file.size() - 3);
        const BitmapImage img = Read(file);
        ASSERT_EQ(img.Status, BitmapStatus::Ok) << Describe(img);
        EXPECT_EQ(img.PlainLayout, c.plain);
        EXPECT_EQ(img.Width, c.f.width);
        // A negative height in the fixture means rows stored top first, and the reader reports the
        // size without the sign: -3 in the file becomes 3.
        EXPECT_EQ(img.Height, bmptest::AbsHeight(c.f));
        EXPECT_EQ(img.BitCount, c.f.bits);
        EXPECT_EQ(img.Pixels, Expected(c.f));
    }
}

// The twins named outright: a converted file and the plain file of the same
// picture read to the same bytes.
TEST(BitmapConvert, ConvertedFilesEqualTheirPlainTwin) {
    // Eight pixels fill 24 bytes at 24 bits and 32 bytes at 32 bits, so no variant brings in row
    // padding as a second difference.
    Fixture plain;
    plain.width = 8;
    plain.height = 6;
    const BitmapImage want = Read(Build(plain));
    ASSERT_EQ(want.Status, BitmapStatus::Ok);
    // The reference has to come from the plain path. Otherwise the comparison would show merely
    // that the converting paths agree with one another.
    ASSERT_TRUE(want.PlainLayout);

    // Edits a copy of the plain fixture, so one variant's change does not carry over into the
    // next.
    const auto variant = [&](auto edit) {
        Fixture f = plain;
        edit(f);
        return Read(Build(f));
    };
    const struct {
        const char* name;
        BitmapImage img;
    } twins[] = {
        {"top-down", variant([](Fixture& f) { f.height = -f.height; })},
        {"32-bit", variant([](Fixture& f) { f.bits = 32; })},
        {"V5 header", variant([](Fixture& f) { f.headerBytes = 124; })},
        {"top-down 32-bit V4", variant([](Fixture& f) {
             f.height = -f.height;
             f.bits = 32;
             f.headerBytes = 108;
         })},
    };
    for (const auto& t : twins) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(t.img.Status, BitmapStatus::Ok) << Describe(t.img);
        // Shows that the variant really went through conversion; a file taken as plain would make
        // the pixel comparison prove nothing.
        EXPECT_FALSE(t.img.PlainLayout);
        EXPECT_EQ(t.img.Width, want.Width);
        EXPECT_EQ(t.img.Height, want.Height);
        EXPECT_EQ(t.img.Pixels, want.Pixels);
    }
}

// An index past a short colour table reads as black, never outside the table.
TEST(BitmapConvert, IndexPastAShortTableIsBlack) {
    Fixture f;
    f.bits = 8;
    f.colorsUsed = 4;
    f.tableEntries = 4;
    Bytes file = Build(f);
    // A 40-byte header and four entries of four bytes put the first pixel at 14 + 40 + 16 = 70.
    // Index 200 is far beyond the last entry, 3, and the pixel has to come out opaque black, with
    // 255 in the fourth byte.
    file[bmptest::PixelOffset(f)] = 200;
    const BitmapImage img = Read(file);
    ASSERT_EQ(img.Status, BitmapStatus::Ok) << Describe(img);
    EXPECT_EQ(Bytes(img.Pixels.begin(), img.Pixels.begin() + 4), (Bytes{0, 0, 0, 255}));
}

// ---- what is refused ---------------------------------------------------------

TEST(BitmapRefuse, KindsTheProgramDoesNotRead) {
    struct Case {
        const char* name;
        Bytes file;
        BitmapStatus want;
    };
    // Builds a valid file and overwrites one field, so the refusal has one cause. Pass wide =
    // false for two-byte fields such as the signature at 0 or the bit count at 28; a 32-bit write
    // there would spill into the file size or the compression field.
    auto patched = [](Fixture f, std::size_t at, std::uint32_t value, bool wide = true) {
        Bytes b = Build(f);
        if (wide)
            Put32(b, at, value);
        else
            Put16(b, at, value);
        return b;
    };
    Fixture f24, f8, f32;
    f8.bits = 8;
    f32.bits = 32;
    // Compression 3 with a 40-byte header puts the channel masks right after it, red at 54 and
    // green at 58. The two mask cases each change one of them and leave the rest valid.
    Fixture f32bf = f32;
    f32bf.compression = 3;
    // Two kinds of refusal: NotSupported for a file that is a bitmap of a kind not read here,
    // NotBitmap for one without the leading letters BM. Put16 writes the low byte first, so 'M' |
    // ('B' << 8) lands in the file as M, then B.
    const Case cases[] = {
        {"1-bit", patched(f24, 28, 1, false), BitmapStatus::NotSupported},
        {"4-bit", patched(f8, 28, 4, false), BitmapStatus::NotSupported},
        {"2-bit", patched(f8, 28, 2, false), BitmapStatus::NotSupported},
        {"16-bit", patched(f24, 28, 16, false), BitmapStatus::NotSupported},
        {"RLE8", patched(f8, 30, 1), BitmapStatus::NotSupported},
        {"RLE4", patched(f8, 30, 2), BitmapStatus::NotSupported},
        {"JPEG inside", patched(f24, 30, 4), BitmapStatus::NotSupported},
        {"PNG inside", patched(f24, 30, 5), BitmapStatus::NotSupported},
        {"24-bit bit fields", patched(f24, 30, 3), BitmapStatus::NotSupported},
        {"alpha bit fields", patched(f32, 30, 6), BitmapStatus::NotSupported},
        {"bit fields, red and blue swapped", patched(f32bf, 54, 0x000000FFu), BitmapStatus::NotSupported},
        {"bit fields, 10-bit green", patched(f32bf, 58, 0x000FFC00u), BitmapStatus::NotSupported},
        {"OS/2 core header", patched(f24, 14, 12), BitmapStatus::NotSupported},
        {"OS/2 2.x header", patched(f24, 14, 64), BitmapStatus::NotSupported},
        {"empty", Bytes{}, BitmapStatus::NotBitmap},
        {"one byte", Bytes{'B'}, BitmapStatus::NotBitmap},
        {"MB", patched(f24, 0, 'M' | ('B' << 8), false), BitmapStatus::NotBitmap},
        {"lower case bm", patched(f24, 0, 'b' | ('m' << 8), false), BitmapStatus::NotBitmap},
        {"PNG", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, BitmapStatus::NotBitmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapImage img = Read(c.file);
        EXPECT_EQ(img.Status, c.want) << Describe(img);
        // A refusal must leave no half-filled image: no pixels and both sides 0.
        EXPECT_TRUE(img.Pixels.empty());
        EXPECT_EQ(img.Width, 0);
        EXPECT_EQ(img.Height, 0);
    }
}

TEST(BitmapRefuse, LyingHeaders) {
    struct Case {
        const char* name;
        Fixture f;
        std::size_t at;  // a 32-bit field overwritten; 28 is the 16-bit bit count
        std::uint32_t value;
        BitmapStatus want;
    };
    // The cases that patch the pixel offset at 10 use the padded or V5 fixtures, because the plain
    // layout ignores that field and would still load.
    Fixture plain24, plain8, padded, v5, v5pal;
    plain8.bits = 8;
    padded.width = 3;
    v5.headerBytes = 124;
    v5pal.headerBytes = 124;
    v5pal.bits = 8;
    // Sizes are judged against the bytes present. Width 5 needs rows of 16 bytes, 64 in total,
    // where the file has 48. Height 0x80000000 is the one negative value whose positive twin does
    // not fit in 32 bits. In the last case the file is 14 + 124 + 48 = 186 bytes long, and pixels
    // starting at 139 would end at 187.
    const Case cases[] = {
        {"width 0", plain24, 18, 0, BitmapStatus::Corrupt},
        {"width -4", plain24, 18, std::uint32_t(-4), BitmapStatus::Corrupt},
        {"height 0", plain8, 22, 0, BitmapStatus::Corrupt},
        {"height most negative", plain24, 22, 0x80000000u, BitmapStatus::Corrupt},
        {"width larger than the file", plain24, 18, 5, BitmapStatus::Corrupt},
        {"height larger than the file", plain8, 22, 5, BitmapStatus::Corrupt},
        {"top-down taller than the file", plain24, 22, std::uint32_t(-5), BitmapStatus::Corrupt},
        {"4000 x 4000 in a tiny file", plain24, 18, 4000, BitmapStatus::Corrupt},
        {"bit count 0", plain24, 28, 0, BitmapStatus::Corrupt},
        {"bit count 7", plain24, 28, 7, BitmapStatus::Corrupt},
        {"bit count 32 in a 24-bit file", plain24, 28, 32, BitmapStatus::Corrupt},
        {"bit count 33", plain24, 28, 33, BitmapStatus::Corrupt},
        {"bit count 0xFFFF", plain24, 28, 0xFFFF, BitmapStatus::Corrupt},
        {"header size 0", plain24, 14, 0, BitmapStatus::Corrupt},
        {"header size 39", plain24, 14, 39, BitmapStatus::Corrupt},
        {"header size 41", plain24, 14, 41, BitmapStatus::Corrupt},
        {"header size past the end", plain24, 14, 0xFFFFFFF0u, BitmapStatus::Corrupt},
        {"V5 header in a 40-byte file", plain24, 14, 124, BitmapStatus::Corrupt},
        {"colour count 257", plain8, 46, 257, BitmapStatus::Corrupt},
        {"colour count max", v5pal, 46, 0xFFFFFFFFu, BitmapStatus::Corrupt},
        {"padded: pixels inside the header", padded, 10, 20, BitmapStatus::Corrupt},
        {"padded: pixels past the end", padded, 10, 0xFFFFFFF0u, BitmapStatus::Corrupt},
        {"V5: pixels at offset 0", v5, 10, 0, BitmapStatus::Corrupt},
        {"V5: pixels overlapping the table", v5pal, 10, 14 + 124 + 100, BitmapStatus::Corrupt},
        {"V5: pixels one byte late", v5, 10, 14 + 124 + 1, BitmapStatus::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Build(c.f);
        // The bit count is two bytes wide and the compression field follows at 30, so a 32-bit
        // write would change both.
        if (c.at == 28)
            Put16(file, c.at, c.value);
        else
            Put32(file, c.at, c.value);
        const BitmapImage img = Read(file);
        EXPECT_EQ(img.Status, c.want) << Describe(img);
        EXPECT_TRUE(img.Pixels.empty());
    }
}

// Every cut of a valid file is refused (or, for the padding of the last row,
// still read in full); the sanitizer build checks that nothing past the cut
// is touched.
TEST(BitmapRefuse, EveryTruncationIsSafe) {
    Fixture plain24, plain8, padded, topDown, v5bits, pal16;
    plain8.bits = 8;
    padded.width = 3;
    padded.height = 2;
    topDown.height = -3;
    v5bits.bits = 32;
    v5bits.compression = 3;
    v5bits.headerBytes = 124;
    pal16.bits = 8;
    pal16.colorsUsed = pal16.tableEntries = 16;
    pal16.width = 5;
    for (const Fixture& f : {plain24, plain8, padded, topDown, v5bits, pal16}) {
        const Bytes full = Build(f);
        // Stride minus the bytes the pixels fill: 12 - 9 = 3 for the padded fixture, 8 - 5 = 3 for
        // the 16-entry one, and 0 for the four-pixel-wide ones, which therefore never take the Ok
        // branch below.
        const std::size_t lastRowPadding = bmptest::Stride(f) - std::size_t(f.width) * (f.bits / 8);
        for (std::size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE("bits " + std::to_string(f.bits) + " header " + std::to_string(f.headerBytes) + " width " +
                         std::to_string(f.width) + ", cut at " + std::to_string(n) + " of " +
                         std::to_string(full.size()));
            const BitmapImage img = Read(Bytes(full.begin(), full.begin() + long(n)));
            // The padded 3 x 2 file has 54 + 24 = 78 bytes. Cuts at 75, 76 and 77 lose padding and
            // must load in full; a cut at 74 loses a byte of the last pixel. Below two bytes the
            // signature itself is incomplete, hence the different status.
            if (n >= full.size() - lastRowPadding) {  // only the last row's padding is missing
                ASSERT_EQ(img.Status, BitmapStatus::Ok) << Describe(img);
                EXPECT_EQ(img.Pixels, Expected(f));
            } else if (n < 2) {
                EXPECT_EQ(img.Status, BitmapStatus::NotBitmap) << Describe(img);
            } else {
                EXPECT_EQ(img.Status, BitmapStatus::Corrupt) << Describe(img);
                EXPECT_TRUE(img.Pixels.empty());
            }
        }
    }
}

// Separates the two refusals: TooLarge when the announced size breaks a limit, Corrupt when it is
// within the limits but the file is too short for it. At four output bytes a pixel, 16384 x 4096
// is 268435456 bytes, and the same bound holds for 8-bit files.
TEST(BitmapRefuse, HugeSizesAreRefusedWithoutAllocating) {
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::int32_t width, height;
        BitmapStatus want;
    };
    // 16384 x 4096 is exactly the byte bound; one row more is past it.
    const Case cases[] = {
        {"16384 x 16384", 24, 16384, 16384, BitmapStatus::TooLarge},
        {"16385 wide", 24, 16385, 1, BitmapStatus::TooLarge},
        {"16385 high", 8, 4, 16385, BitmapStatus::TooLarge},
        {"16385 high top-down", 8, 4, -16385, BitmapStatus::TooLarge},
        {"65536 x 65536 (32-bit count wraps to 0)", 8, 65536, 65536, BitmapStatus::TooLarge},
        {"max x max", 32, 0x7FFFFFFF, 0x7FFFFFFF, BitmapStatus::TooLarge},
        {"16384 x 4097", 32, 16384, 4097, BitmapStatus::TooLarge},
        {"16384 x 4096, in a tiny file", 32, 16384, 4096, BitmapStatus::Corrupt},
        {"16384 x 4096 8-bit, in a tiny file", 8, 16384, 4096, BitmapStatus::Corrupt},
        {"top-down 16384 x 4096, in a tiny file", 24, 16384, -4096, BitmapStatus::Corrupt},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.bits = c.bits;
        f.headerBytes = c.bits == 32 ? 124 : 40;
        // A small valid 4 x 4 file whose width and height are then overwritten, so nothing but the
        // announced size is wrong.
        Bytes file = Build(f);
        Put32(file, 18, std::uint32_t(c.width));
        Put32(file, 22, std::uint32_t(c.height));
        const std::string path = dir.Write("huge.bmp", file);

        // Cleared for every case before tracking starts, or one case's maximum would count against
        // the next. The file and its path are ready by now, so their allocations stay out of the
        // measurement.
        gLargestAllocation = 0;
        gTrackAllocations = true;
        // Calls ReadBitmap directly, since the Read helper would add its own copy of the file to
        // the tracked allocations.
        const BitmapImage fromMemory = ReadBitmap(file.data(), file.size());
        const BitmapImage fromFile = ReadBitmapFile(path);
        // Switched off before the checks, whose failure messages allocate strings.
        gTrackAllocations = false;

        EXPECT_EQ(fromMemory.Status, c.want) << Describe(fromMemory);
        EXPECT_EQ(fromFile.Status, c.want) << Describe(fromFile);
        // The smallest picture announced above, 16385 x 1, would take 65540 bytes at four a pixel,
        // just over this limit of 65536. Allocating for any of these headers therefore fails the
        // check, while small working buffers pass.
        EXPECT_LT(gLargestAllocation.load(), std::size_t(64 * 1024));
    }
}

// The largest sides that are accepted really load.
TEST(BitmapRefuse, TheSideBoundItselfLoads) {
    // One case for each side at its limit, with the other side small to keep the test cheap. Both
    // widths give 24-bit rows without padding.
    for (const auto& [w, h] : {std::pair{16384, 1}, std::pair{4, 16384}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Fixture f;
        f.width = w;
        f.height = h;
        const BitmapImage img = Read(Build(f));
        ASSERT_EQ(img.Status, BitmapStatus::Ok) << Describe(img);
        EXPECT_EQ(img.Pixels.size(), std::size_t(w) * std::size_t(h) * 4);
    }
}

TEST(BitmapRefuse, NullDataWithASizeIsNotABitmap) {
    // The pointer has to be checked before the signature is read, because the size alone promises
    // 1000 bytes.
    EXPECT_EQ(ReadBitmap(nullptr, 1000).Status, BitmapStatus::NotBitmap);
}

// ---- reading from a file -----------------------------------------------------

TEST(BitmapFile, ReadsTheSameAsFromMemory) {
    Fixture padded, topDown, v5, eight;
    padded.width = 5;
    topDown.height = -4;
    v5.headerBytes = 124;
    v5.bits = 32;
    eight.bits = 8;
    eight.width = 12;
    TempDir dir;
    // Names with a space and non-ASCII letters (UTF-8), and a trailing tail
    // of bytes that the image does not need.
    const struct {
        // A hex escape swallows every hex digit that follows it, so in these names the character
        // after an escape sequence must not be 0-9 or a-f.
        const char* name;
        Bytes bytes;
    } files[] = {
        {"plain.bmp", Build(Fixture{})},
        {"mit Leerzeichen und Umlaut \xC3\xA4\xC3\xB6.bmp", Build(padded)},
        {"\xE6\x98\x9F top-down.bmp", Build(topDown)},
        {"v5.bmp", Build(v5)},
        {"8-bit.bmp", Build(eight)},
        {"tail.bmp",
         [] {
             Bytes b = Build(Fixture{});
             b.resize(b.size() + 5000, 0x77);
             return b;
         }()},
        {"cut.bmp",
         [] {
             Bytes b = Build(Fixture{});
             // The 4 x 4 file has no row padding, so losing one byte out of 102 already costs part
             // of the last pixel.
             b.resize(b.size() - 1);
             return b;
         }()},
        {"headers only.bmp",
         [] {
             Bytes b = Build(Fixture{});
             // Leaves the 54 header bytes and 6 bytes of pixels, two pixels out of sixteen.
             b.resize(60);
             return b;
         }()},
        {"text.bmp", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"empty.bmp", Bytes{}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const BitmapImage fromFile = ReadBitmapFile(dir.Write(file.name, file.bytes));
        // No expected status is listed: the result from memory is the reference, so refused files
        // must match in status and emptiness as well.
        const BitmapImage fromMemory = Read(file.bytes);
        EXPECT_EQ(fromFile.Status, fromMemory.Status) << Describe(fromFile) << " vs " << Describe(fromMemory);
        EXPECT_EQ(fromFile.Width, fromMemory.Width);
        EXPECT_EQ(fromFile.Height, fromMemory.Height);
        EXPECT_EQ(fromFile.PlainLayout, fromMemory.PlainLayout);
        EXPECT_EQ(fromFile.Pixels, fromMemory.Pixels);
    }
    // The loop would also pass if both readers refused everything, so one file is pinned to Ok.
    EXPECT_EQ(ReadBitmapFile((dir.path() / "plain.bmp").string()).Status, BitmapStatus::Ok);
}

TEST(BitmapFile, MissingAndUnreadablePaths) {
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe.bmp").string();
    // Nobody opens the pipe for writing, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = dir.Write("locked.bmp", Build(Fixture{}));
    ::chmod(locked.c_str(), 0);
    // Root may read a file whose mode is 0, so the expected result for the locked file is worked
    // out from the rights this process has. Cleaning up still works, as removing a file needs
    // rights on its directory and not on the file.
    const bool rootReadsAnyway = ::access(locked.c_str(), R_OK) == 0;

    EXPECT_EQ(ReadBitmapFile((dir.path() / "none.bmp").string()).Status, BitmapStatus::NotFound);
    // A missing parent directory counts as not found, just like a missing file.
    EXPECT_EQ(ReadBitmapFile((dir.path() / "none" / "x.bmp").string()).Status, BitmapStatus::NotFound);
    EXPECT_EQ(ReadBitmapFile("").Status, BitmapStatus::NotFound);
    // The directory and the pipe do exist, so they are reported as read errors and not as missing.
    EXPECT_EQ(ReadBitmapFile(dir.path().string()).Status, BitmapStatus::ReadError);
    EXPECT_EQ(ReadBitmapFile(fifo).Status, BitmapStatus::ReadError);  // and does not block
    EXPECT_EQ(ReadBitmapFile(locked).Status, rootReadsAnyway ? BitmapStatus::Ok : BitmapStatus::ReadError);
}

}  // namespace
