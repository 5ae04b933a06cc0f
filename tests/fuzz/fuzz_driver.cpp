// A small mutation fuzzer driving LLVMFuzzerTestOneInput for a bounded time,
// so fuzz targets build with any compiler and run under the sanitizer builds.
// Deterministic: a fixed seed, the seed corpus, then mutations of it.
//   target --seconds N --corpus DIR [--seed S] [--max-len BYTES] [file ...]
// Files given on the command line are run once each (to replay a crash).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Run(const Bytes& input) {
    // A copy of exactly the input's size, so a sanitizer sees any over-read.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size() ? input.size() : 1]);
    if (!input.empty()) std::memcpy(copy.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

// Values that often sit on the edges of size and count fields.
constexpr std::uint32_t kInteresting[] = {
    0,   1,   2,   3,    4,      7,      8,      16,      24,         32,         40,         54,        108,
    124, 255, 256, 1024, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};

void Mutate(Bytes& b, std::mt19937_64& rng, const std::vector<Bytes>& corpus, std::size_t maxLen) {
    auto pick = [&](std::size_t n) { return n ? std::size_t(rng() % n) : 0; };
    int rounds = 1 + int(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 8) {
        case 0:  // flip a bit
            if (!b.empty()) b[pick(b.size())] ^= std::uint8_t(1u << (rng() % 8));
            break;
        case 1:  // random byte
            if (!b.empty()) b[pick(b.size())] = std::uint8_t(rng());
            break;
        case 2:  // insert bytes
            if (b.size() < maxLen) {
                std::size_t at = pick(b.size() + 1), n = 1 + pick(8);
                for (std::size_t i = 0; i < n; ++i) b.insert(b.begin() + long(at), std::uint8_t(rng()));
            }
            break;
        case 3:  // erase bytes
            if (!b.empty()) {
                std::size_t at = pick(b.size()), n = std::min(b.size() - at, 1 + pick(16));
                b.erase(b.begin() + long(at), b.begin() + long(at + n));
            }
            break;
        case 4:  // an interesting little-endian 32-bit value
            if (b.size() >= 4) {
                std::uint32_t v = kInteresting[pick(std::size(kInteresting))];
                std::size_t at = pick(b.size() - 3);
                for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
            }
            break;
        case 5:  // an interesting 16-bit value
            if (b.size() >= 2) {
                std::uint32_t v = kInteresting[pick(std::size(kInteresting))];
                std::size_t at = pick(b.size() - 1);
                b[at] = std::uint8_t(v);
                b[at + 1] = std::uint8_t(v >> 8);
            }
            break;
        case 6:  // truncate
            if (!b.empty()) b.resize(pick(b.size()));
            break;
        case 7:  // splice with another corpus entry
            if (!corpus.empty()) {
                const Bytes& o = corpus[pick(corpus.size())];
                if (!o.empty()) {
                    std::size_t from = pick(o.size()), n = std::min(o.size() - from, 1 + pick(64));
                    std::size_t at = pick(b.size() + 1);
                    b.insert(b.begin() + long(at), o.begin() + long(from), o.begin() + long(from + n));
                }
            }
            break;
        }
    }
    if (b.size() > maxLen) b.resize(maxLen);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    std::string corpusDir;
    std::uint64_t seed = 20261219;
    std::size_t maxLen = 1 << 16;
    std::vector<std::string> replay;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seconds")
            seconds = std::atof(next().c_str());
        else if (a == "--corpus")
            corpusDir = next();
        else if (a == "--seed")
            seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--max-len")
            maxLen = std::strtoull(next().c_str(), nullptr, 10);
        else
            replay.push_back(a);
    }
    if (!replay.empty()) {
        for (const auto& f : replay) Run(ReadFile(f));
        std::printf("replayed %zu inputs\n", replay.size());
        return 0;
    }

    std::vector<Bytes> corpus;
    if (!corpusDir.empty() && std::filesystem::is_directory(corpusDir)) {
        for (const auto& e : std::filesystem::directory_iterator(corpusDir))
            if (e.is_regular_file()) corpus.push_back(ReadFile(e.path()));
    }
    corpus.push_back(Bytes{});
    for (const auto& c : corpus) Run(c);

    std::mt19937_64 rng(seed);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int k = 0; k < 64; ++k) {
            Bytes b = corpus[rng() % corpus.size()];
            Mutate(b, rng, corpus, maxLen);
            Run(b);
            ++runs;
            // Keep some mutants as new starting points so the search goes deeper.
            if (rng() % 256 == 0 && corpus.size() < 4096) corpus.push_back(std::move(b));
        }
    }
    std::printf("%llu runs from %zu corpus entries, no crash\n", (unsigned long long)runs, corpus.size());
    return 0;
}
