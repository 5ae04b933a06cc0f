// The textures shipped beside the program: each one is a plain bitmap of the
// kind every reader takes as it is, 2:1 for a sphere, wrapping without a seam
// and without streaks at the poles, of the colour its name promises; and the
// generator paints the same bytes on every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/common/command.h"
#include "view/bitmap.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kRuntime = ZV_RUNTIME_DIR;

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// The two defaults the program loads and the pictures the image dialog offers.
const char* const kNamed[] = {
    "def_1.bmp",       "def_2.bmp",        "texture/moon.bmp",      "texture/desert.bmp", "texture/gas_giant.bmp",
    "texture/ice.bmp", "texture/lava.bmp", "texture/blue_star.bmp",
};

// Every bitmap beside the program (named or not), relative to the folder.
std::set<std::string> ShippedBitmaps(const fs::path& root) {
    std::set<std::string> found;
    for (const fs::path& dir : {root, root / "texture"}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".bmp")
                found.insert(fs::relative(e.path(), root).generic_string());
    }
    return found;
}

struct Stats {
    double r = 0, g = 0, b = 0;  // channel means
    double luma() const { return (r + g + b) / 3; }
};
Stats Means(const BitmapImage& img, int rowFrom, int rowTo) {
    Stats s;
    const std::size_t w = std::size_t(img.Width);
    for (int y = rowFrom; y < rowTo; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &img.Pixels[(std::size_t(y) * w + x) * 4];
            s.r += p[0];
            s.g += p[1];
            s.b += p[2];
        }
    const double n = double(w) * (rowTo - rowFrom);
    s.r /= n;
    s.g /= n;
    s.b /= n;
    return s;
}
double Spread(const std::vector<double>& v) {
    double s = 0, s2 = 0;
    for (const double x : v) {
        s += x;
        s2 += x * x;
    }
    const double n = double(v.size());
    return std::sqrt(std::max(0.0, s2 / n - (s / n) * (s / n)));
}
double Luma(const BitmapImage& img, int x, int y) {
    const std::uint8_t* p = &img.Pixels[(std::size_t(y) * std::size_t(img.Width) + std::size_t(x)) * 4];
    return (p[0] + p[1] + p[2]) / 3.0;
}

TEST(ShippedTextures, TheNamedOnesAreThere) {
    const std::set<std::string> shipped = ShippedBitmaps(kRuntime);
    for (const char* name : kNamed) EXPECT_TRUE(shipped.count(name)) << name << " is missing in " << kRuntime;
}

// Plain means: 24 bits, the 40-byte header, pixels at 54, bottom-up, rows a
// multiple of four bytes, and nothing after the pixels.
TEST(ShippedTextures, EveryOneIsAPlainBitmapFitForASphere) {
    const std::set<std::string> shipped = ShippedBitmaps(kRuntime);
    ASSERT_GE(shipped.size(), std::size(kNamed));
    for (const std::string& name : shipped) {
        SCOPED_TRACE(name);
        const Bytes file = ReadAll(kRuntime / name);
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(U32(file, 10), 54u);  // pixel data offset
        EXPECT_EQ(U32(file, 14), 40u);  // info header size
        EXPECT_EQ(U32(file, 30), 0u);   // no compression
        const BitmapImage img = ReadBitmapFile((kRuntime / name).string());
        ASSERT_EQ(img.Status, BitmapStatus::Ok) << BitmapStatusName(img.Status) << ": " << img.Reason;
        EXPECT_TRUE(img.PlainLayout);
        EXPECT_EQ(img.BitCount, 24);
        EXPECT_EQ(std::int32_t(U32(file, 22)), img.Height);  // stored bottom-up
        EXPECT_EQ(file.size(), 54u + std::size_t(img.Width) * std::size_t(img.Height) * 3);
        EXPECT_EQ(img.Width, 2 * img.Height);
        EXPECT_GE(img.Width, 512);
        EXPECT_EQ(img.Width & (img.Width - 1), 0) << "width " << img.Width << " is not a power of two";
        EXPECT_EQ(img.Height & (img.Height - 1), 0) << "height " << img.Height << " is not a power of two";
    }
}

// Wrapped round a sphere, the last column meets the first: the step there
// must be no bigger than the steps between neighbouring columns elsewhere.
// Each pole is one point, so the rows next to it must be nearly one colour.
TEST(ShippedTextures, WrapWithoutASeamAndWithoutPoleStreaks) {
    for (const std::string& name : ShippedBitmaps(kRuntime)) {
        SCOPED_TRACE(name);
        const BitmapImage img = ReadBitmapFile((kRuntime / name).string());
        ASSERT_EQ(img.Status, BitmapStatus::Ok);
        const int w = img.Width, h = img.Height;
        double seam = 0, inside = 0;
        for (int y = 0; y < h; ++y) {
            seam += std::fabs(Luma(img, w - 1, y) - Luma(img, 0, y));
            for (int x = 1; x < w; x += 37) inside += std::fabs(Luma(img, x, y) - Luma(img, x - 1, y));
        }
        seam /= h;
        inside /= h * ((w - 2) / 37 + 1);
        EXPECT_LE(seam, 1.5 * inside + 1.0) << "seam step " << seam << ", typical step " << inside;

        std::vector<double> picture;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 7) picture.push_back(Luma(img, x, y));
        for (const int row : {0, h - 1}) {
            std::vector<double> line;
            for (int x = 0; x < w; ++x) line.push_back(Luma(img, x, row));
            EXPECT_LE(Spread(line), 0.35 * Spread(picture) + 1.0)
                << "row " << row << " varies by " << Spread(line) << " against " << Spread(picture)
                << " in the picture";
        }
    }
}

// Each picture is of the kind its name says: this catches swapped colour
// channels and a picture written under the wrong name.
TEST(ShippedTextures, EachLooksLikeWhatItIsCalled) {
    struct Case {
        const char* name;
        bool (*looks)(const BitmapImage&, std::string*);
    };
    const Case cases[] = {
        {"def_1.bmp",
         [](const BitmapImage& img, std::string* why) {
             const Stats s = Means(img, 0, img.Height);
             *why = "a warm star: red over green over blue, bright";
             return s.r > s.g + 20 && s.g > s.b + 40 && s.r > 200;
         }},
        {"texture/blue_star.bmp",
         [](const BitmapImage& img, std::string* why) {
             const Stats s = Means(img, 0, img.Height);
             *why = "a hot star: blue over green over red, bright";
             return s.b > s.g + 10 && s.g > s.r + 10 && s.b > 200;
         }},
        {"def_2.bmp",
         [](const BitmapImage& img, std::string* why) {
             // Mostly blue sea around the equator, white at both poles.
             const Stats middle = Means(img, img.Height * 3 / 8, img.Height * 5 / 8);
             const Stats south = Means(img, 0, img.Height / 32), north = Means(img, img.Height * 31 / 32, img.Height);
             *why = "an Earth: blue middle latitudes, white poles";
             return middle.b > middle.r + 20 && middle.b > middle.g && south.luma() > 200 && north.luma() > 200;
         }},
        {"texture/moon.bmp",
         [](const BitmapImage& img, std::string* why) {
             const Stats s = Means(img, 0, img.Height);
             *why = "a grey moon: channels within a few steps of each other, mid grey";
             return std::fabs(s.r - s.b) < 15 && std::fabs(s.r - s.g) < 10 && s.luma() > 60 && s.luma() < 190;
         }},
        {"texture/desert.bmp",
         [](const BitmapImage& img, std::string* why) {
             const Stats s = Means(img, img.Height / 8, img.Height * 7 / 8);
             *why = "a rust-red desert: red well over green well over blue";
             return s.r > 1.4 * s.g && s.g > 1.3 * s.b;
         }},
        {"texture/gas_giant.bmp",
         [](const BitmapImage& img, std::string* why) {
             // Bands: between the tropics the means of rows (latitudes) spread
             // far more than the means of columns (longitudes).
             const int y0 = img.Height / 4, y1 = img.Height * 3 / 4;
             std::vector<double> rows(std::size_t(y1 - y0), 0.0), cols(std::size_t(img.Width), 0.0);
             for (int y = y0; y < y1; ++y)
                 for (int x = 0; x < img.Width; ++x) {
                     const double v = Luma(img, x, y);
                     rows[std::size_t(y - y0)] += v / img.Width;
                     cols[std::size_t(x)] += v / (y1 - y0);
                 }
             const Stats s = Means(img, 0, img.Height);
             *why = "a banded giant: warm colours, bands across latitudes";
             return Spread(rows) > 4 * Spread(cols) && s.r >= s.g && s.g >= s.b;
         }},
        {"texture/ice.bmp",
         [](const BitmapImage& img, std::string* why) {
             const Stats s = Means(img, 0, img.Height);
             *why = "an icy world: bright, near white";
             return s.luma() > 180 && std::fabs(s.r - s.b) < 30;
         }},
        {"texture/lava.bmp",
         [](const BitmapImage& img, std::string* why) {
             // Dark on the whole, with glowing orange in places.
             const Stats s = Means(img, 0, img.Height);
             std::size_t glowing = 0;
             for (std::size_t i = 0; i < img.Pixels.size(); i += 4)
                 glowing += img.Pixels[i] > 200 && img.Pixels[i + 1] > 60 && img.Pixels[i + 2] < 100;
             *why = "a lava world: dark, red over blue, a few percent glowing";
             return s.luma() < 90 && s.r > s.b + 20 && glowing > img.Pixels.size() / 4 / 100;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapImage img = ReadBitmapFile((kRuntime / c.name).string());
        ASSERT_EQ(img.Status, BitmapStatus::Ok);
        std::string why;
        const bool ok = c.looks(img, &why);
        const Stats s = Means(img, 0, img.Height);
        EXPECT_TRUE(ok) << "expected " << why << "; mean red " << s.r << " green " << s.g << " blue " << s.b;
    }
}

// The build knows every file it ships (it makes them its outputs): the
// generator must write exactly those, no more and no fewer.
TEST(ShippedTextures, TheBuildListsExactlyWhatIsShipped) {
    std::set<std::string> listed;
    const std::string all = ZV_TEXTURE_FILES;
    for (std::size_t from = 0; from <= all.size();) {
        const std::size_t comma = std::min(all.find(',', from), all.size());
        if (comma > from) listed.insert(all.substr(from, comma - from));
        from = comma + 1;
    }
    EXPECT_EQ(listed, ShippedBitmaps(kRuntime));
}

// The generator run again paints exactly the files that are shipped, byte
// for byte.
TEST(TextureGenerator, PaintsTheSameBytesEveryRun) {
    const fs::path out = fs::path(::testing::TempDir()) / ("zv_textures_" + std::to_string(::getpid()));
    fs::remove_all(out);
    const std::string command = std::string("'") + ZV_MAKE_TEXTURES + "' '" + out.string() + "'";
    const zt::CommandRun run = zt::RunCommand(command, 60000);
    ASSERT_TRUE(run.ended) << "waited 60 s for the generator to finish; it was killed: " << command;
    ASSERT_EQ(run.exitCode, 0) << command << "\n" << run.output;
    const std::set<std::string> again = ShippedBitmaps(out);
    EXPECT_EQ(again, ShippedBitmaps(kRuntime));
    for (const std::string& name : again) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadAll(out / name) == ReadAll(kRuntime / name)) << "differs from the shipped file";
    }
    fs::remove_all(out);
}

}  // namespace
