// The run archive's writer and reader (the layout is in run_archive.h).
#include "project/run_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cfloat>
#include <cstring>
#include <vector>

#include "project/output_file.h"

// Turns a run timeline into one byte string and back, and carries that string to and from a file.
// The bytes are a 16-byte header and four blocks in a fixed order; the header, a block's head and
// a block's payload have a checksum each. Encoding appends fields with the Put functions, and
// decoding walks a Reader over the same fields in the same order, so a change to one side needs
// the same change to the other. Decoding checks from the outside in (kind of file, header,
// version, block checksums, contents) and replaces the caller's timeline only when all of it has
// passed.
static_assert(LDBL_MANT_DIG == 64 && sizeof(long double) >= 10,
              "the archive holds x87 extended values, which this long double must be");

namespace {

constexpr unsigned char kMagic[8] = {0x89, 'Z', 'V', 'A', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kHeadBytes = 16;  // a block's tag, length and their checksum
// The 80 bits that carry the value, not sizeof(long double), which also counts padding.
constexpr std::size_t kValueBytes = 10;
// The 20 is the number of values listed in PutState and in Reader::State; a value added there must
// be counted here too.
constexpr std::size_t kStateBytes = 20 * kValueBytes;
// Four u64, two u32 and a state: 32 + 8 + 200 = 240 bytes. The decoder accepts a start block of
// exactly this length.
constexpr std::size_t kStartBytes = 4 * 8 + 2 * 4 + kStateBytes;
constexpr std::size_t kKeyframeBytes = 8 + kStateBytes;
constexpr std::size_t kEventBytes = 8 + 1 + kStateBytes;

// The tag is the four bytes stored in the file, copied without a terminator; the name appears only
// in messages and in the block field of a failed read.
struct BlockKind {
    const char* tag;
    const char* name;
};
constexpr BlockKind kStart{"STRT", "start"};
constexpr BlockKind kKeys{"KEYS", "keyframes"};
constexpr BlockKind kEvents{"EVTS", "events"};
constexpr BlockKind kEnd{"END!", "end"};
// The order of the blocks in the file. The decoder indexes its payloads by position here (0 start,
// 1 keyframes, 2 events, 3 end), so this order, those indexes and the PutBlock calls of
// EncodeRunArchive must agree.
constexpr const BlockKind* kBlocks[] = {&kStart, &kKeys, &kEvents, &kEnd};

const std::array<std::uint32_t, 256>& CrcTable() {
    // Built at the first call and shared afterwards; initialization of a function-local static is
    // thread-safe.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // One bit per round, lowest bit first. For n = 128 seven rounds only shift, down to 1,
            // and the eighth gives entry 128 the value 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// ---- writing

void PutU8(std::string& o, std::uint8_t v) { o.push_back(static_cast<char>(v)); }

// Lowest byte first by shifting, whatever the machine's own order: 0x0102 is stored as 02 01 00
// 00.
void PutU32(std::string& o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) PutU8(o, static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU64(std::string& o, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) PutU8(o, static_cast<std::uint8_t>(v >> (8 * i)));
}

// The value's 80 bits, taken apart as the x87 format lays them out.
void PutValue(std::string& o, long double v) {
    // Only the first ten bytes of raw are used. The rest is padding with no defined content, which
    // would make equal values give different files. 1.0 has significand 0x8000000000000000 and
    // sign with exponent 0x3FFF, so it ends in the bytes 80 FF 3F.
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &v, sizeof v);
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, raw, 8);
    std::memcpy(&signExponent, raw + 8, 2);
    PutU64(o, significand);
    PutU8(o, static_cast<std::uint8_t>(signExponent));
    PutU8(o, static_cast<std::uint8_t>(signExponent >> 8));
}

void PutState(std::string& o, const TimelineState& t) {
    const SimLocals& s = t.Locals;
    // The file holds no field names, so this order is the format: Reader::State must list the same
    // 20 values in the same order.
    for (long double v : {s.X1,  s.Y1,  s.Z1, s.VX1, s.VY1, s.VZ1,         s.X2, s.Y2, s.Z2,  s.VX2,
                          s.VY2, s.VZ2, s.K1, s.K2,  s.dt,  s.ElapsedTime, t.M1, t.M2, t.RO1, t.RO2})
        PutValue(o, v);
}

void PutBlock(std::string& o, const BlockKind& kind, const std::string& payload) {
    // The archive so far is already in o, so the head's checksum must start at this offset and not
    // at 0.
    const std::size_t head = o.size();
    o.append(kind.tag, 4);
    PutU64(o, payload.size());
    // Covers the tag and the length, 4 + 8 bytes. The checksum is computed before PutU32 appends
    // it, so it does not include itself.
    PutU32(o, Crc32(std::string_view(o).substr(head, 12)));
    o += payload;
    PutU32(o, Crc32(payload));
}

// ---- reading

class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the Reader and any view Take returns. Reads
    // are not bounds-checked, so callers compare lengths first, through Left or the size of the
    // payload.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Left() const { return bytes_.size() - at_; }
    std::string_view Take(std::size_t n) {
        const std::string_view v = bytes_.substr(at_, n);
        // Moves on by n even where substr returned fewer bytes, so n must not exceed Left().
        at_ += n;
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(bytes_[at_++]); }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(U8()) << (8 * i);
        return v;
    }
    std::uint64_t U64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(U8()) << (8 * i);
        return v;
    }
    long double Value() {
        const std::uint64_t significand = U64();
        const std::uint16_t signExponent = static_cast<std::uint16_t>(U8() | (U8() << 8));
        // Zeroed so that the padding after the ten stored bytes has a defined content.
        unsigned char raw[sizeof(long double)] = {};
        std::memcpy(raw, &significand, 8);
        std::memcpy(raw + 8, &signExponent, 2);
        long double v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }
    TimelineState State() {
        TimelineState t;
        SimLocals& s = t.Locals;
        for (long double* v : {&s.X1,  &s.Y1,  &s.Z1, &s.VX1, &s.VY1, &s.VZ1,         &s.X2, &s.Y2, &s.Z2,  &s.VX2,
                               &s.VY2, &s.VZ2, &s.K1, &s.K2,  &s.dt,  &s.ElapsedTime, &t.M1, &t.M2, &t.RO1, &t.RO2})
            *v = Value();
        return t;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

ArchiveRead Fault(ArchiveFault fault, std::string reason, std::string block = "") {
    return {fault, std::move(reason), std::move(block)};
}

// Puts the common prefix before the reason and names the block separately, so a caller need not
// parse the message.
ArchiveRead DamagedBlock(const BlockKind& kind, const std::string& what) {
    return Fault(ArchiveFault::Damaged, std::string("damaged: ") + what, kind.name);
}

// The next block's payload, or why there is none.
ArchiveRead ReadBlock(Reader& r, const BlockKind& kind, std::string_view* payload) {
    // Having no bytes left means the file was cut exactly between two blocks, which is told apart
    // from a cut inside one.
    if (r.Left() == 0)
        return Fault(ArchiveFault::Truncated, std::string("truncated: it ends before the ") + kind.name + " block",
                     kind.name);
    const std::string inside = std::string("truncated: it ends inside the ") + kind.name + " block";
    if (r.Left() < kHeadBytes) return Fault(ArchiveFault::Truncated, inside, kind.name);
    const std::string_view head = r.Take(12);
    // Checked before the tag and the length are used: a damaged length would otherwise pass for a
    // truncated file.
    if (r.U32() != Crc32(head))
        return DamagedBlock(kind, std::string("the checksum of the ") + kind.name + " block's head does not match");
    if (head.substr(0, 4) != std::string_view(kind.tag, 4))
        return DamagedBlock(kind, std::string("the ") + kind.name + " block is missing");
    // Skips the tag; the eight bytes left are the payload's length.
    Reader h(head.substr(4));
    const std::uint64_t n = h.U64();
    // The payload must leave four bytes for its checksum. Subtracting after the first test avoids
    // n + 4, which would wrap to 3 for n = 2^64 - 1 and let it through.
    if (n > r.Left() || r.Left() - n < 4) return Fault(ArchiveFault::Truncated, inside, kind.name);
    *payload = r.Take(static_cast<std::size_t>(n));
    if (r.U32() != Crc32(*payload))
        return DamagedBlock(kind, std::string("the checksum of the ") + kind.name + " block does not match");
    return {};
}

// A block of count records of `each` bytes after a u64 count.
ArchiveRead CountedRecords(const BlockKind& kind, std::string_view payload, std::size_t each, Reader* records,
                           std::uint64_t* count) {
    if (payload.size() < 8) return DamagedBlock(kind, std::string("the ") + kind.name + " block is too short");
    Reader r(payload);
    *count = r.U64();
    // The division comes first so that count * each cannot overflow. Then the length must fit
    // exactly: two keyframes need 8 + 2 * 208 = 424 bytes, and 425 are refused.
    if (*count > (payload.size() - 8) / each || (payload.size() - 8) != *count * each)
        return DamagedBlock(kind, std::string("the ") + kind.name + " block's length does not fit its count");
    *records = Reader(payload.substr(8));
    return {};
}

}  // namespace

// The inversions on entry and exit cancel between calls, so passing an earlier result as crc
// continues that checksum over further bytes. Starting from 0, "123456789" gives 0xCBF43926.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    const auto& table = CrcTable();
    crc = ~crc;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string EncodeRunArchive(const RunTimeline& timeline) {
    std::string o;
    o.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    PutU32(o, kRunArchiveVersion);
    // Covers the 12 bytes of magic and version; the argument is evaluated before anything is
    // appended.
    PutU32(o, Crc32(o));

    const auto keyframes = timeline.Keyframes();
    const KeyframePolicy& policy = timeline.Policy();
    std::string p;
    PutU64(p, timeline.FirstStep());
    PutU64(p, timeline.LastStep());
    PutU64(p, policy.FirstSpacing);
    PutU64(p, timeline.Spacing());
    PutU32(p, policy.Capacity);
    PutU32(p, policy.EventCapacity);
    // The first keyframe's state lives here and not in the keyframes block; the decoder pairs it
    // with the first step. Without keyframes a default state fills the space, so the block keeps
    // its fixed length.
    PutState(p, keyframes.empty() ? TimelineState{} : keyframes.front().State);
    PutBlock(o, kStart, p);

    p.clear();
    // Tested for empty because size() - 1 would wrap around to a huge count.
    const std::size_t later = keyframes.empty() ? 0 : keyframes.size() - 1;
    p.reserve(8 + later * kKeyframeBytes);
    PutU64(p, later);
    for (std::size_t i = 1; i < keyframes.size(); ++i) {
        PutU64(p, keyframes[i].Step);
        PutState(p, keyframes[i].State);
    }
    PutBlock(o, kKeys, p);

    p.clear();
    const auto events = timeline.Events();
    p.reserve(8 + events.size() * kEventBytes);
    PutU64(p, events.size());
    for (const TimelineEvent& e : events) {
        PutU64(p, e.Step);
        PutU8(p, static_cast<std::uint8_t>(e.Kind));
        PutState(p, e.State);
    }
    PutBlock(o, kEvents, p);
    // An empty payload still takes 20 bytes. It marks the end, so a file cut right after the
    // events block is reported as truncated.
    PutBlock(o, kEnd, "");
    return o;
}

ArchiveRead DecodeRunArchive(std::string_view bytes, RunTimeline* into) {
    constexpr const char* kNotOurs = "not a ZORVANT run archive";
    if (bytes.size() > kMaxRunArchiveBytes) return Fault(ArchiveFault::Foreign, kNotOurs + std::string(" (too large)"));
    // A file that begins otherwise is of another kind, even when short.
    const std::size_t shown = std::min(bytes.size(), sizeof kMagic);
    // Compares only as many bytes as there are: a file holding just the first three magic bytes,
    // or none at all, goes on to be called truncated, not foreign.
    if (shown > 0 && std::memcmp(bytes.data(), kMagic, shown) != 0) return Fault(ArchiveFault::Foreign, kNotOurs);
    if (bytes.size() < kHeaderBytes)
        return Fault(ArchiveFault::Truncated, "truncated: it ends inside the header", "header");
    Reader r(bytes);
    const std::string_view signed_ = r.Take(12);
    if (r.U32() != Crc32(signed_))
        return Fault(ArchiveFault::Damaged, "damaged: the checksum of the header does not match", "header");
    // Read only after the header's checksum matched, so a damaged version number is not reported
    // as another version, and before the blocks, whose layout belongs to this version.
    const std::uint32_t version = Reader(signed_.substr(8)).U32();
    if (version != kRunArchiveVersion)
        return Fault(ArchiveFault::Version,
                     "a run archive of version " + std::to_string(version) + ", which this ZORVANT cannot read " +
                         "(it reads version " + std::to_string(kRunArchiveVersion) + ")",
                     "header");

    std::string_view payload[std::size(kBlocks)];
    // All four blocks are located and their checksums verified before any payload is interpreted.
    for (std::size_t i = 0; i < std::size(kBlocks); ++i)
        if (ArchiveRead b = ReadBlock(r, *kBlocks[i], &payload[i]); b.Fault != ArchiveFault::None) return b;
    if (r.Left() != 0) return Fault(ArchiveFault::Damaged, "damaged: there are bytes after its end", "end");
    if (!payload[3].empty()) return DamagedBlock(kEnd, "the end block is not empty");

    if (payload[0].size() != kStartBytes) return DamagedBlock(kStart, "the start block has the wrong length");
    Reader s(payload[0]);
    const std::uint64_t first = s.U64();
    const std::uint64_t last = s.U64();
    KeyframePolicy policy;
    policy.FirstSpacing = s.U64();
    const std::uint64_t spacing = s.U64();
    policy.Capacity = s.U32();
    policy.EventCapacity = s.U32();
    // Comes before the policy's capacities serve as limits for the counts below.
    if (!policy.Valid()) return DamagedBlock(kStart, "its keyframe policy is not one this program keeps");
    std::vector<TimelineMoment> keyframes;
    keyframes.push_back({first, s.State()});

    Reader k(std::string_view{});
    std::uint64_t count = 0;
    if (ArchiveRead b = CountedRecords(kKeys, payload[1], kKeyframeBytes, &k, &count); b.Fault != ArchiveFault::None)
        return b;
    // Uses >= because the start block already gave one keyframe: with a capacity of 8, at most 7
    // may follow here.
    if (count >= policy.Capacity) return DamagedBlock(kKeys, "it holds more keyframes than its policy keeps");
    // CountedRecords has tied count to the payload's real length, so a false count cannot ask for
    // a huge allocation.
    keyframes.reserve(static_cast<std::size_t>(count) + 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        TimelineMoment& m = keyframes.emplace_back();
        m.Step = k.U64();
        m.State = k.State();
    }

    Reader e(std::string_view{});
    if (ArchiveRead b = CountedRecords(kEvents, payload[2], kEventBytes, &e, &count); b.Fault != ArchiveFault::None)
        return b;
    if (count > policy.EventCapacity) return DamagedBlock(kEvents, "it holds more events than its policy keeps");
    std::vector<TimelineEvent> events;
    events.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        TimelineEvent& ev = events.emplace_back();
        ev.Step = e.U64();
        const std::uint8_t kind = e.U8();
        // Tested on the raw byte, before the cast could make an enum value the program does not
        // know.
        if (!KnownEventKind(kind)) return DamagedBlock(kEvents, "an event is of an unknown kind");
        ev.Kind = static_cast<TimelineEventKind>(kind);
        ev.State = e.State();
    }

    // Assembled in a local, so a refusal leaves the caller's timeline as it was.
    RunTimeline read;
    const std::string why =
        RunTimeline::Assemble(policy, spacing, last, std::move(keyframes), std::move(events), &read);
    if (!why.empty()) return Fault(ArchiveFault::Damaged, "damaged: " + why);
    *into = std::move(read);
    return {};
}

std::string SaveRunArchive(const std::string& path, const RunTimeline& timeline) {
    // Refused before the file is touched, so an existing archive under that name stays.
    if (timeline.Empty()) return "there is no run to save";
    return WriteWholeFile(path, EncodeRunArchive(timeline));
}

ArchiveRead LoadRunArchive(const std::string& path, RunTimeline* into) {
    // Non-blocking so that a FIFO without a writer cannot hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fault(ArchiveFault::System, SystemReason(errno));
    struct stat st;
    // fstat is tested first because st holds nothing when it fails. The error number is kept here,
    // since close may change errno.
    const int statError = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (statError != 0) {
        ::close(fd);
        return Fault(ArchiveFault::System, SystemReason(statError));
    }
    std::string data;
    std::vector<char> buf(std::size_t(1) << 16);
    int error = 0;
    // One byte more than the limit says the file is larger.
    while (data.size() <= kMaxRunArchiveBytes) {
        ssize_t n;
        // The last request shrinks so that data ends at no more than the limit plus one byte,
        // which DecodeRunArchive then refuses as too large. A read interrupted by a signal is
        // repeated.
        do n = ::read(fd, buf.data(), std::min(buf.size(), kMaxRunArchiveBytes + 1 - data.size()));
        while (n < 0 && errno == EINTR);
        // Zero is the end of the data. A negative count is an error, and the part read so far is
        // then not decoded.
        if (n <= 0) {
            if (n < 0) error = errno;
            break;
        }
        data.append(buf.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error != 0) return Fault(ArchiveFault::System, SystemReason(error));
    return DecodeRunArchive(data, into);
}
