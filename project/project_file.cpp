#include "project/project_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "project/numbers.h"
#include "project/output_file.h"

namespace {

constexpr int kRecordCount = 3 + 9 * ProjectValues::kBodies;

constexpr std::string_view kPositionMask = "0.000000e-##";  // 7 significant digits
constexpr std::string_view kFourDigitMask = "0.000e-##";    // 4
constexpr std::string_view kTwoDigitMask = "0.0E-##";       // 2

constexpr std::array<ProjectRecord, kRecordCount> MakeRecords() {
    std::array<ProjectRecord, kRecordCount> r{};
    int k = 0;
    r[k++] = {"PROJECT NAME", ProjectField::ProjectName, 0, ""};
    r[k++] = {"dt", ProjectField::Dt, 0, kFourDigitMask};
    r[k++] = {"VIEWER POS", ProjectField::ViewerDistance, 0, kTwoDigitMask};
    for (int b = 1; b <= ProjectValues::kBodies; ++b) {
        r[k++] = {"OBJECT ", ProjectField::BodyNumber, b, ""};
        r[k++] = {"X POS", ProjectField::X, b, kPositionMask};
        r[k++] = {"Y POS", ProjectField::Y, b, kPositionMask};
        r[k++] = {"Z POS", ProjectField::Z, b, kPositionMask};
        r[k++] = {"X VELOCITY", ProjectField::VX, b, kPositionMask};
        r[k++] = {"Y VELOCITY", ProjectField::VY, b, kPositionMask};
        r[k++] = {"Z VELOCITY", ProjectField::VZ, b, kPositionMask};
        r[k++] = {"MASS", ProjectField::M, b, kFourDigitMask};
        r[k++] = {"DENSITY", ProjectField::RO, b, kFourDigitMask};
    }
    return r;
}

constexpr std::array<ProjectRecord, kRecordCount> kRecords = MakeRecords();

bool IsNumber(const ProjectRecord& r) {
    return r.Field != ProjectField::ProjectName && r.Field != ProjectField::BodyNumber;
}

// The number slot of a record, or null for the two text records and for
// ViewerDistance, which is a double.
template <class Values>
auto* LongDoubleSlot(Values& v, const ProjectRecord& r) {
    auto& b = v.Body[std::size_t(r.BodyIndex)];
    using Ptr = decltype(&v.dt);
    switch (r.Field) {
    case ProjectField::Dt: return &v.dt;
    case ProjectField::X: return &b.X;
    case ProjectField::Y: return &b.Y;
    case ProjectField::Z: return &b.Z;
    case ProjectField::VX: return &b.VX;
    case ProjectField::VY: return &b.VY;
    case ProjectField::VZ: return &b.VZ;
    case ProjectField::M: return &b.M;
    case ProjectField::RO: return &b.RO;
    default: return Ptr(nullptr);
    }
}

long double GetValue(const ProjectValues& v, const ProjectRecord& r) {
    if (r.Field == ProjectField::ViewerDistance) return v.ViewerDistance;
    const long double* p = LongDoubleSlot(v, r);
    return p ? *p : 0;
}

void SetValue(ProjectValues& v, const ProjectRecord& r, long double x) {
    if (r.Field == ProjectField::ViewerDistance) v.ViewerDistance = double(x);
    else if (long double* p = LongDoubleSlot(v, r)) *p = x;
}

// The bytes the reader reads: the data up to a Ctrl-Z or its end. In a file
// without a single CR each LF is taken as a line end, as if it were the CR
// of a CR LF pair; every other file is read with the CR as its line end.
class ByteSource {
public:
    static constexpr int kEnd = -1;

    explicit ByteSource(std::string_view data)
        : p_(data.data()), end_(data.data() + data.size()), lfEnds_(data.find('\r') == std::string_view::npos) {}

    int Peek() const {
        if (p_ == end_) return kEnd;
        const unsigned char c = static_cast<unsigned char>(*p_);
        return c == '\n' && lfEnds_ ? '\r' : c;
    }
    void Next() { ++p_; }  // only after a Peek that was not kEnd

private:
    const char* p_;
    const char* end_;
    bool lfEnds_;
};

// The data of the bytes: everything before the first Ctrl-Z.
std::string_view DataOf(std::string_view bytes) { return bytes.substr(0, bytes.find('\x1a')); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether a record's key text stands anywhere in the data, compared
// without case. One pass, looking only where a key's first letter stands.
bool HoldsAKey(std::string_view data) {
    static const auto byFirst = [] {
        std::array<std::vector<std::string_view>, 256> t;
        for (const ProjectRecord& r : kRecords) {
            auto& list = t[static_cast<unsigned char>(Lower(r.Key[0]))];
            if (std::find(list.begin(), list.end(), r.Key) == list.end()) list.push_back(r.Key);
        }
        return t;
    }();
    for (std::size_t i = 0; i < data.size(); ++i)
        for (const std::string_view key : byFirst[static_cast<unsigned char>(Lower(data[i]))]) {
            if (key.size() > data.size() - i) continue;
            std::size_t k = 1;
            while (k < key.size() && Lower(data[i + k]) == Lower(key[k])) ++k;
            if (k == key.size()) return true;
        }
    return false;
}

void SkipBlanks(ByteSource& s) {
    while (s.Peek() == ' ') s.Next();
}

// A CR and the one LF that may follow it.
void ConsumeLineEnd(ByteSource& s) {
    s.Next();
    if (s.Peek() == '\n') s.Next();
}

// After a quoted text or a number: blanks, tabs and LFs, then one comma or
// one line end. Anything else starts the next field.
void EndField(ByteSource& s) {
    for (int c = s.Peek(); c == ' ' || c == '\t' || c == '\n'; c = s.Peek()) s.Next();
    int c = s.Peek();
    if (c == ',') s.Next();
    else if (c == '\r') ConsumeLineEnd(s);
}

// A text field; its text is never used, so it is not kept.
void SkipTextField(ByteSource& s) {
    SkipBlanks(s);
    int c = s.Peek();
    if (c == '"') {
        s.Next();
        while ((c = s.Peek()) != ByteSource::kEnd && c != '"') s.Next();
        if (c == '"') s.Next();
        EndField(s);
        return;
    }
    while ((c = s.Peek()) != ByteSource::kEnd && c != ',' && c != '\r') s.Next();
    if (c == ',') s.Next();
    else if (c == '\r') ConsumeLineEnd(s);
}

long double ReadNumberField(ByteSource& s) {
    SkipBlanks(s);
    char text[256];
    std::size_t n = 0;
    for (int c = s.Peek(); c != ByteSource::kEnd && c != ',' && c != ' ' && c != '\r'; c = s.Peek()) {
        if (c != '\t' && c != '\n' && n < 255) text[n++] = char(c);
        s.Next();
    }
    EndField(s);
    return ReadNumber(std::string_view(text, n));
}

ProjectValues ReadRecords(ByteSource& s) {
    ProjectValues v;
    for (const ProjectRecord& r : kRecords) {
        SkipTextField(s);  // the key: a field's meaning is its position
        if (IsNumber(r)) SetValue(v, r, ReadNumberField(s));
        else SkipTextField(s);
    }
    return v;
}

}  // namespace

std::span<const ProjectRecord> ProjectRecords() { return kRecords; }

std::string WriteProjectBytes(const ProjectValues& values) {
    std::string out;
    out.reserve(512);
    for (const ProjectRecord& r : kRecords) {
        out += '"';
        out += r.Key;
        out += "\",";
        if (r.Field == ProjectField::ProjectName) {
            out += "\"\"";
        } else if (r.Field == ProjectField::BodyNumber) {
            char buf[12];
            out.append(buf, std::to_chars(buf, buf + sizeof buf, r.BodyIndex).ptr);
        } else {
            // Keep the mask's digits: render, read back, write that value.
            out += FormatNumber(ReadNumber(RenderMasked(GetValue(values, r), r.Mask)));
        }
        out += "\r\n";
    }
    return out;
}

ProjectValues ReadProjectBytes(std::string_view bytes) {
    ByteSource s(DataOf(bytes));
    return ReadRecords(s);
}

bool IsProjectData(std::string_view bytes) {
    const std::string_view data = DataOf(bytes);
    return data.find('\0') == std::string_view::npos && HoldsAKey(data);
}

std::string SaveProjectFile(const std::string& path, const ProjectValues& values) {
    return WriteWholeFile(path, WriteProjectBytes(values));
}

std::string LoadProjectFile(const std::string& path, ProjectValues& values) {
    // Non-blocking so that a FIFO without a writer cannot hang the program.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return SystemReason(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return SystemReason(err);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return SystemReason(EISDIR);
    }
    // The data up to the limit, a Ctrl-Z or the first NUL: a NUL already
    // says it is no project, so an endless device is not read any further.
    std::string data;
    std::vector<char> buf(std::size_t(64) << 10);
    int error = 0;
    bool ended = false;
    while (!ended && data.size() < kMaxProjectFileBytes) {
        const std::size_t want = std::min(buf.size(), kMaxProjectFileBytes - data.size());
        ssize_t n;
        do n = ::read(fd, buf.data(), want);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            if (n < 0) error = errno;
            break;
        }
        std::string_view got(buf.data(), std::size_t(n));
        if (const std::size_t z = got.find('\x1a'); z != std::string_view::npos) {
            got = got.substr(0, z);
            ended = true;
        }
        data.append(got);
        if (got.find('\0') != std::string_view::npos) break;
    }
    ::close(fd);
    if (error != 0) return SystemReason(error);
    if (!IsProjectData(data)) return kNotAProjectFile;
    values = ReadProjectBytes(data);
    return "";
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}
