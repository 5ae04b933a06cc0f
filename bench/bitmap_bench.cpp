// Reading a 1024 x 512 texture (the size of the shipped ones) in each layout
// the reader meets, from memory and from a file. A texture is loaded at
// start-up and after each choice of an image, so a few milliseconds are fine;
// these figures show where the time goes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/view/bmp_builder.h"
#include "view/bitmap.h"

namespace {

bmptest::Fixture Texture(std::uint16_t bits, bool topDown, std::uint32_t header = 40) {
    bmptest::Fixture f;
    f.width = 1024;
    f.height = topDown ? -512 : 512;
    f.bits = bits;
    f.headerBytes = header;
    return f;
}

void BM_ReadBitmap(benchmark::State& state, bmptest::Fixture f) {
    const std::vector<std::uint8_t> file = bmptest::Build(f);
    for (auto _ : state) {
        BitmapImage img = ReadBitmap(file.data(), file.size());
        if (img.Status != BitmapStatus::Ok) state.SkipWithError("not read");
        benchmark::DoNotOptimize(img.Pixels.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK_CAPTURE(BM_ReadBitmap, plain_24bit, Texture(24, false))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadBitmap, plain_8bit, Texture(8, false))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadBitmap, top_down_24bit, Texture(24, true))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadBitmap, v5_32bit, Texture(32, false, 124))->Unit(benchmark::kMicrosecond);

void BM_ReadBitmapFile(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zv_bitmap_bench_" + std::to_string(::getpid()) + ".bmp");
    const std::vector<std::uint8_t> file = bmptest::Build(Texture(24, false));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    for (auto _ : state) {
        BitmapImage img = ReadBitmapFile(path.string());
        if (img.Status != BitmapStatus::Ok) state.SkipWithError("not read");
        benchmark::DoNotOptimize(img.Pixels.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadBitmapFile)->Unit(benchmark::kMicrosecond);

// A lying header: refused from the headers alone, whatever it announces.
void BM_RefuseLyingHeader(benchmark::State& state) {
    std::vector<std::uint8_t> file = bmptest::Build(Texture(24, false));
    file.resize(64);
    for (auto _ : state) benchmark::DoNotOptimize(ReadBitmap(file.data(), file.size()).Status);
}
BENCHMARK(BM_RefuseLyingHeader);

}  // namespace

BENCHMARK_MAIN();
