// The run archive: a timeline written and read back is the same timeline to
// the bit; a damaged byte anywhere, a cut at any length, a file of another
// kind or version, and a writer's inconsistent content are each refused
// with their own reason, and the timeline read into is left as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "project/output_file.h"
#include "project/run_archive.h"
#include "tests/simulation/timeline_test_util.h"

namespace {

namespace fs = std::filesystem;

// A run with keyframes and events of every kind.
RecordedRun SmallRun(std::uint64_t seed = 1, KeyframePolicy policy = {8, 64, 64}, std::uint64_t steps = 100) {
    std::mt19937_64 rng(seed);
    const TimelineState start = EarthAndMoon();
    return RecordRun(policy, start, steps, RandomChanges(rng, steps, 5, start));
}

std::string TimelineDifference(const RunTimeline& a, const RunTimeline& b) {
    if (a.FirstStep() != b.FirstStep() || a.LastStep() != b.LastStep()) return "first or last step";
    if (a.Spacing() != b.Spacing()) return "spacing";
    const KeyframePolicy &p = a.Policy(), &q = b.Policy();
    if (p.FirstSpacing != q.FirstSpacing || p.Capacity != q.Capacity || p.EventCapacity != q.EventCapacity)
        return "policy";
    if (a.Keyframes().size() != b.Keyframes().size()) return "keyframe count";
    for (std::size_t i = 0; i < a.Keyframes().size(); ++i) {
        if (a.Keyframes()[i].Step != b.Keyframes()[i].Step) return "keyframe step " + std::to_string(i);
        const std::string d = StateDifference(a.Keyframes()[i].State, b.Keyframes()[i].State);
        if (!d.empty()) return "keyframe " + std::to_string(i) + ": " + d;
    }
    if (a.Events().size() != b.Events().size()) return "event count";
    for (std::size_t i = 0; i < a.Events().size(); ++i) {
        if (a.Events()[i].Step != b.Events()[i].Step || a.Events()[i].Kind != b.Events()[i].Kind)
            return "event " + std::to_string(i);
        const std::string d = StateDifference(a.Events()[i].State, b.Events()[i].State);
        if (!d.empty()) return "event " + std::to_string(i) + ": " + d;
    }
    return "";
}

// Where each part of an archive lies, from its own lengths.
struct Region {
    std::size_t from, to;  // [from, to)
    std::string block;
};

std::vector<Region> Regions(const std::string& bytes) {
    std::vector<Region> r = {{0, 8, "magic"}, {8, 16, "header"}};
    std::size_t at = 16;
    for (const char* name : {"start", "keyframes", "events", "end"}) {
        std::uint64_t n = 0;
        for (int i = 0; i < 8; ++i) n |= std::uint64_t(static_cast<unsigned char>(bytes[at + 4 + i])) << (8 * i);
        r.push_back({at, at + 16 + n + 4, name});
        at += 16 + n + 4;
    }
    EXPECT_EQ(at, bytes.size());
    return r;
}

// A timeline to read into that no archive here holds.
RunTimeline Sentinel() { return SmallRun(99, {3, 8, 8}, 40).timeline; }

void ExpectUntouched(const RunTimeline& t) {
    EXPECT_EQ(TimelineDifference(t, Sentinel()), "") << "a refused archive changed what it was read into";
}

// Little-endian bytes.
void PutLe(std::string& s, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(RunArchive, Crc32IsTheCommonOne) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("56789", Crc32("1234")), 0xCBF43926u) << "continued in parts";
}

// Written and read back: the same timeline, every keyframe and event to
// the bit, and its replays those of the run.
TEST(RunArchive, ATimelineWrittenAndReadBackIsTheSameToTheBit) {
    struct Row {
        const char* name;
        RecordedRun run;
    } rows[] = {
        {"keyframes and events", SmallRun(1)},
        {"thinned many times", SmallRun(2, {1, 4, 64}, 500)},
        {"events forgotten", SmallRun(3, {4, 64, 2}, 300)},
        {"no keyframes", SmallRun(4, KeyframePolicy::NoKeyframes(), 200)},
        {"no events", RecordRun({8, 64, 64}, EarthAndMoon(-20), 77, {})},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string bytes = EncodeRunArchive(r.run.timeline);
        RunTimeline back;
        const ArchiveRead read = DecodeRunArchive(bytes, &back);
        ASSERT_EQ(read.Fault, ArchiveFault::None) << read.Reason;
        EXPECT_EQ(TimelineDifference(back, r.run.timeline), "");
        for (std::uint64_t k = back.FirstStep(); k <= back.LastStep(); k += 7)
            EXPECT_EQ(StateDifference(back.MomentAt(k)->State, r.run.direct[k]), "") << k;
        EXPECT_EQ(EncodeRunArchive(back), bytes) << "read and written again, the same bytes";
    }
}

// A negative quiet NaN with bits of its own in the significand.
long double NaNWithPayload() {
    const std::uint64_t significand = 0xC000000000A5A5A5ull;
    const std::uint16_t signExponent = 0xFFFF;
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &significand, 8);
    std::memcpy(raw + 8, &signExponent, 2);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return v;
}

// Every value keeps its 80 bits, the odd ones too, and lies in the file as
// the x87 format lays it out: the significand's 8 bytes, least significant
// first, then sign and exponent.
TEST(RunArchive, ValuesAreTheirEightyBitsLittleEndian) {
    const long double odd[] = {1.0L,
                               -2.0L,
                               LDBL_TRUE_MIN,
                               -LDBL_MAX,
                               std::numeric_limits<long double>::infinity(),
                               -0.0L,
                               std::numeric_limits<long double>::quiet_NaN(),
                               NaNWithPayload(),
                               0x1.123456789abcdef0p-16382L,
                               1e-4940L};
    TimelineState start;
    long double* f[] = {&start.Locals.X1,  &start.Locals.Y1, &start.Locals.Z1, &start.Locals.VX1, &start.Locals.VY1,
                        &start.Locals.VZ1, &start.Locals.X2, &start.Locals.Y2, &start.Locals.Z2,  &start.Locals.VX2};
    for (std::size_t i = 0; i < std::size(odd); ++i) *f[i] = odd[i];
    start.RO2 = 5;
    RunTimeline t(KeyframePolicy::NoKeyframes());
    t.Begin(start);
    const std::string bytes = EncodeRunArchive(t);
    // The start's state follows the header (16), the block's head (16) and
    // the start block's steps, spacings and capacities (40).
    const std::size_t at = 16 + 16 + 40;
    for (std::size_t i = 0; i < std::size(odd); ++i) {
        unsigned char raw[sizeof(long double)];
        std::memcpy(raw, &odd[i], sizeof raw);
        for (int b = 0; b < 10; ++b)
            EXPECT_EQ(static_cast<unsigned char>(bytes[at + 10 * i + b]), raw[b]) << "value " << i << " byte " << b;
    }
    // 1.0: the integer bit alone, exponent 0x3FFF.
    EXPECT_EQ(bytes.substr(at, 10), std::string("\0\0\0\0\0\0\0\x80\xff\x3f", 10));
    RunTimeline back;
    ASSERT_EQ(DecodeRunArchive(bytes, &back).Fault, ArchiveFault::None);
    EXPECT_EQ(StateDifference(back.Keyframes()[0].State, start), "");
}

// Each byte of the file changed in turn (one bit, and all eight): the magic
// says it is no archive, anything else is damage, named by its block.
TEST(RunArchive, EveryDamagedByteIsRefusedAsDamageOfItsBlock) {
    const std::string bytes = EncodeRunArchive(SmallRun().timeline);
    const std::vector<Region> regions = Regions(bytes);
    RunTimeline into = Sentinel();
    for (const Region& r : regions) {
        for (std::size_t i = r.from; i < r.to; ++i) {
            for (const unsigned char flip :
                 {static_cast<unsigned char>(1u << (i % 8)), static_cast<unsigned char>(0xFF)}) {
                std::string bad = bytes;
                bad[i] = static_cast<char>(bad[i] ^ flip);
                const ArchiveRead read = DecodeRunArchive(bad, &into);
                if (r.block == "magic") {
                    ASSERT_EQ(read.Fault, ArchiveFault::Foreign) << "byte " << i << ": " << read.Reason;
                } else {
                    ASSERT_EQ(read.Fault, ArchiveFault::Damaged)
                        << "byte " << i << " (" << r.block << "): " << read.Reason;
                    ASSERT_EQ(read.Block, r.block) << "byte " << i << ": " << read.Reason;
                    ASSERT_NE(read.Reason.find("checksum"), std::string::npos) << read.Reason;
                }
            }
        }
    }
    ExpectUntouched(into);
}

// Cut at every length: at a block's start it ends before that block,
// within one it ends inside it; shorter than the header, inside the header.
TEST(RunArchive, EveryCutIsRefusedAsTruncatedWhereItIsCut) {
    const std::string bytes = EncodeRunArchive(SmallRun().timeline);
    const std::vector<Region> regions = Regions(bytes);
    RunTimeline into = Sentinel();
    int boundaries = 0;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const ArchiveRead read = DecodeRunArchive(std::string_view(bytes).substr(0, n), &into);
        ASSERT_EQ(read.Fault, ArchiveFault::Truncated) << "cut at " << n << ": " << read.Reason;
        const Region* in = nullptr;
        for (const Region& r : regions)
            if (n >= r.from && n < r.to) in = &r;
        ASSERT_TRUE(in);
        const std::string block = in->block == "magic" ? "header" : in->block;
        ASSERT_EQ(read.Block, block) << "cut at " << n;
        const bool boundary = n == in->from && n >= 16;
        ASSERT_NE(read.Reason.find(boundary ? "before the " + block : "inside the " + block), std::string::npos)
            << "cut at " << n << ": " << read.Reason;
        boundaries += boundary;
    }
    EXPECT_EQ(boundaries, 4) << "a cut at each block's start";
    ExpectUntouched(into);
    EXPECT_EQ(DecodeRunArchive(bytes, &into).Fault, ArchiveFault::None) << "the whole file reads";
}

TEST(RunArchive, FilesOfAnotherKindAreNotArchives) {
    const std::string archive = EncodeRunArchive(SmallRun().timeline);
    std::string textMode = archive;  // a copy that turned CR LF into LF
    textMode.erase(4, 1);
    std::string randomBytes(4096, '\0');
    std::mt19937 rng(1);
    for (char& c : randomBytes) c = static_cast<char>(rng());
    const std::string rows[] = {
        "\"PROJECT NAME\",\"\"\r\n\"dt\",1\r\n",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
        randomBytes,
        "ZVA",
        std::string("\x89ZVB\r\n\x1a\n", 8) + archive.substr(8),
        textMode,
        std::string(kMaxRunArchiveBytes + 1, '\0').replace(0, archive.size(), archive),
    };
    RunTimeline into = Sentinel();
    for (const std::string& r : rows) {
        SCOPED_TRACE(r.substr(0, 12));
        const ArchiveRead read = DecodeRunArchive(r, &into);
        EXPECT_EQ(read.Fault, ArchiveFault::Foreign) << read.Reason;
        EXPECT_NE(read.Reason.find("not a ZORVANT run archive"), std::string::npos);
    }
    ExpectUntouched(into);
}

// A header with a good checksum and another version: read by no one here.
TEST(RunArchive, AnotherVersionIsRefusedAsSuch) {
    const std::string archive = EncodeRunArchive(SmallRun().timeline);
    RunTimeline into = Sentinel();
    for (const std::uint32_t version : {0u, 2u, 0xFFFFFFFFu}) {
        std::string other = archive;
        PutLe(other, 8, version, 4);
        PutLe(other, 12, Crc32(std::string_view(other).substr(0, 12)), 4);
        const ArchiveRead read = DecodeRunArchive(other, &into);
        EXPECT_EQ(read.Fault, ArchiveFault::Version) << read.Reason;
        EXPECT_NE(read.Reason.find("version " + std::to_string(version)), std::string::npos) << read.Reason;
    }
    ExpectUntouched(into);
}

// Blocks whose checksums are right but whose content no writer of ours
// makes (a writer's fault, or bytes changed together with their checksum):
// refused, not read into a timeline that breaks its own order.
TEST(RunArchive, ContentThatMakesNoTimelineIsRefused) {
    const std::string archive = EncodeRunArchive(SmallRun().timeline);
    const std::vector<Region> regions = Regions(archive);
    auto payloadOf = [&](int block) {
        const Region& r = regions[2 + block];
        return archive.substr(r.from + 16, r.to - r.from - 20);
    };
    // The archive again with one block's payload (and its checksums) replaced.
    auto with = [&](int block, const std::string& payload, const char* tag = nullptr) {
        std::string o = archive.substr(0, 16);
        for (int b = 0; b < 4; ++b) {
            const Region& r = regions[2 + b];
            std::string p = b == block ? payload : payloadOf(b);
            std::string head = archive.substr(r.from, 4);
            if (b == block && tag) head = tag;
            head.resize(16);
            PutLe(head, 4, p.size(), 8);
            PutLe(head, 12, Crc32(std::string_view(head).substr(0, 12)), 4);
            std::string tail(4, '\0');
            PutLe(tail, 0, Crc32(p), 4);
            o += head + p + tail;
        }
        return o;
    };
    const std::string keys = payloadOf(1), events = payloadOf(2), start = payloadOf(0);
    auto edit = [](std::string s, std::size_t at, std::uint64_t v, int n) {
        PutLe(s, at, v, n);
        return s;
    };
    const std::size_t key2 = 8 + 208;  // the second keyframe's step
    struct Row {
        const char* name;
        std::string bytes;
        std::string block;
    } rows[] = {
        {"keyframes out of order", with(1, edit(keys, key2, 3, 8)), ""},
        {"a keyframe after the last step", with(1, edit(keys, keys.size() - 208, 1000000, 8)), ""},
        {"an event of an unknown kind", with(2, edit(events, 8 + 8, 9, 1)), "events"},
        {"an event after the last step", with(2, edit(events, 8, 1000000, 8)), ""},
        {"a count that does not fit the length", with(1, edit(keys, 0, 5, 8)), "keyframes"},
        {"a start block of the wrong length", with(0, start + "x"), "start"},
        {"a capacity below 2", with(0, edit(start, 32, 1, 4)), "start"},
        {"a last step before the start", with(0, edit(edit(start, 0, 50, 8), 8, 10, 8)), ""},
        {"an end block that is not empty", with(3, "x"), "end"},
        {"a block in the place of another", with(1, keys, "EVTS"), "keyframes"},
        {"bytes after the end", archive + "x", "end"},
    };
    RunTimeline into = Sentinel();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ArchiveRead read = DecodeRunArchive(r.bytes, &into);
        EXPECT_EQ(read.Fault, ArchiveFault::Damaged) << read.Reason;
        EXPECT_EQ(read.Block, r.block) << read.Reason;
    }
    ExpectUntouched(into);
    EXPECT_EQ(DecodeRunArchive(with(1, keys), &into).Fault, ArchiveFault::None) << "the rebuilt archive itself reads";
}

class RunArchiveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zv_archive_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(RunArchiveFiles, SavedAndLoadedThroughTheFileSystem) {
    const RecordedRun run = SmallRun(5, {4, 16, 16}, 300);
    const std::string path = (dir / "run one.zva").string();
    ASSERT_EQ(SaveRunArchive(path, Sentinel()), "");
    ASSERT_EQ(SaveRunArchive(path, run.timeline), "") << "replaces the old file";
    RunTimeline back;
    const ArchiveRead read = LoadRunArchive(path, &back);
    ASSERT_EQ(read.Fault, ArchiveFault::None) << read.Reason;
    EXPECT_EQ(TimelineDifference(back, run.timeline), "");
    EXPECT_NE(SaveRunArchive((dir / "empty.zva").string(), RunTimeline()), "") << "no run to save";
    EXPECT_FALSE(fs::exists(dir / "empty.zva"));
}

TEST_F(RunArchiveFiles, FilesThatCannotBeReadAreRefusedWithTheSystemsReason) {
    RunTimeline into = Sentinel();
    ArchiveRead r = LoadRunArchive((dir / "missing.zva").string(), &into);
    EXPECT_EQ(r.Fault, ArchiveFault::System);
    EXPECT_EQ(r.Reason, SystemReason(ENOENT));
    r = LoadRunArchive(dir.string(), &into);
    EXPECT_EQ(r.Fault, ArchiveFault::System);
    EXPECT_EQ(r.Reason, SystemReason(EISDIR));
    // A FIFO nobody writes: answered at once instead of waiting for a writer.
    const std::string fifo = (dir / "pipe.zva").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    r = LoadRunArchive(fifo, &into);
    EXPECT_NE(r.Fault, ArchiveFault::None);
    ExpectUntouched(into);
}

}  // namespace
