#include "project/project_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "project/numbers.h"
#include "project/output_file.h"

namespace {

constexpr int kRecordCount = 3 + 9 * ProjectValues::kBodies;

constexpr std::array<ProjectRecord, kRecordCount> MakeRecords() {
    std::array<ProjectRecord, kRecordCount> r{};
    int k = 0;
    r[k++] = {"PROJECT NAME", ProjectField::ProjectName, 0, ""};
    r[k++] = {"dt", ProjectField::Dt, 0, kFourDigitMask};
    r[k++] = {"VIEWER POS", ProjectField::ViewerDistance, 0, kTwoDigitMask};
    for (int b = 1; b <= ProjectValues::kBodies; ++b) {
        r[k++] = {"OBJECT ", ProjectField::BodyNumber, b, ""};
        r[k++] = {"X POS", ProjectField::X, b, kSevenDigitMask};
        r[k++] = {"Y POS", ProjectField::Y, b, kSevenDigitMask};
        r[k++] = {"Z POS", ProjectField::Z, b, kSevenDigitMask};
        r[k++] = {"X VELOCITY", ProjectField::VX, b, kSevenDigitMask};
        r[k++] = {"Y VELOCITY", ProjectField::VY, b, kSevenDigitMask};
        r[k++] = {"Z VELOCITY", ProjectField::VZ, b, kSevenDigitMask};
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
    if (r.Field == ProjectField::ViewerDistance)
        v.ViewerDistance = double(x);
    else if (long double* p = LongDoubleSlot(v, r))
        *p = x;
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
    if (c == ',')
        s.Next();
    else if (c == '\r')
        ConsumeLineEnd(s);
}

// How much of a key or a number a warning shows.
constexpr std::size_t kShownBytes = 40;

// A text field; only its first bytes are kept, for the warnings.
void ReadTextField(ByteSource& s, std::string& kept) {
    kept.clear();
    auto keep = [&](int c) {
        if (kept.size() <= kShownBytes) kept += char(c);
    };
    SkipBlanks(s);
    int c = s.Peek();
    if (c == '"') {
        s.Next();
        while ((c = s.Peek()) != ByteSource::kEnd && c != '"') {
            keep(c);
            s.Next();
        }
        if (c == '"') s.Next();
        EndField(s);
        return;
    }
    while ((c = s.Peek()) != ByteSource::kEnd && c != ',' && c != '\r') {
        if (c != '\t' && c != '\n') keep(c);
        s.Next();
    }
    if (c == ',')
        s.Next();
    else if (c == '\r')
        ConsumeLineEnd(s);
}

// A number field's text (the first 255 characters count) and its length.
struct NumberText {
    char text[256];
    std::size_t kept = 0;
    std::size_t length = 0;
    std::string_view View() const { return std::string_view(text, kept); }
};

void ReadNumberField(ByteSource& s, NumberText& n) {
    SkipBlanks(s);
    n.kept = n.length = 0;
    for (int c = s.Peek(); c != ByteSource::kEnd && c != ',' && c != ' ' && c != '\r'; c = s.Peek()) {
        if (c != '\t' && c != '\n') {
            if (n.kept < 255) n.text[n.kept++] = char(c);
            ++n.length;
        }
        s.Next();
    }
    EndField(s);
}

// A text as a warning shows it: quoted, at most kShownBytes, control
// characters as "?".
std::string Shown(std::string_view t) {
    std::string o = "\"";
    for (std::size_t i = 0; i < t.size() && i < kShownBytes; ++i)
        o += static_cast<unsigned char>(t[i]) < 32 ? '?' : t[i];
    if (t.size() > kShownBytes) o += "...";
    return o + "\"";
}

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

bool SameKey(std::string_view read, std::string_view key) {
    read = Trimmed(read);
    key = Trimmed(key);
    if (read.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (Lower(read[i]) != Lower(key[i])) return false;
    return true;
}

// Collects what a file holds other than the writer writes it.
class Warnings {
public:
    explicit Warnings(std::vector<std::string>* out) : out_(out) {}

    void Key(int record, const ProjectRecord& r, std::string_view read, bool atEnd) {
        if (!out_ || ended_) return;
        if (atEnd) {
            ended_ = true;
            const int last = int(kRecords.size());
            Add(record == last
                    ? "the data ends before record " + std::to_string(record) + " (" + Shown(r.Key) +
                          "), which reads as 0"
                    : "the data ends before record " + std::to_string(record) + " (" + Shown(r.Key) + "): records " +
                          std::to_string(record) + " to " + std::to_string(last) + " read as 0");
            return;
        }
        keyWrong_ = !SameKey(read, r.Key);
        if (keyWrong_)
            Add("record " + std::to_string(record) + " holds " + Shown(read) + " where " + Shown(r.Key) + " belongs");
    }

    // A record whose key is wrong is named once, for its key.
    void Number(int record, const ProjectRecord& r, const NumberText& n, long double value) {
        if (!out_ || ended_ || keyWrong_) return;
        const std::string at = "record " + std::to_string(record) + " (" + Shown(r.Key) + ") ";
        const std::string_view text = n.View();
        const std::size_t used = LeadingNumberLength(text);
        if (n.length > n.kept) {
            Add(at + "holds a number of " + std::to_string(n.length) + " characters; only the first 255 are read");
        } else if (used == 0) {
            Add(at + (text.empty() ? "holds no number" : "holds " + Shown(text) + ", which is not a number") +
                "; read as 0");
            return;
        } else if (used < text.size()) {
            Add(at + "holds " + Shown(text) + "; only " + Shown(text.substr(0, used)) + " is read");
        }
        if (const int range = NumberOutOfRange(text.substr(0, used)); range != 0) {
            Add(at + "holds " + Shown(text.substr(0, used)) +
                (range > 0 ? ", beyond the largest magnitude; read as " + FormatNumber(value)
                           : ", too small to hold; read as 0"));
        }
    }

    void Finish() {
        if (out_ && extra_ > 0)
            out_->push_back("and " + std::to_string(extra_) + (extra_ == 1 ? " more finding" : " more findings"));
    }

private:
    void Add(std::string line) {
        if (out_->size() < kMaxProjectWarnings)
            out_->push_back(std::move(line));
        else
            ++extra_;
    }
    std::vector<std::string>* out_;
    bool ended_ = false;
    bool keyWrong_ = false;
    int extra_ = 0;
};

ProjectValues ReadRecords(ByteSource& s, std::vector<std::string>* warnings) {
    ProjectValues v;
    Warnings w(warnings);
    std::string key;
    NumberText number;
    int record = 0;
    for (const ProjectRecord& r : kRecords) {
        ++record;
        SkipBlanks(s);
        const bool atEnd = s.Peek() == ByteSource::kEnd;
        ReadTextField(s, key);  // the key: a field's meaning is its position
        w.Key(record, r, key, atEnd);
        if (IsNumber(r)) {
            ReadNumberField(s, number);
            const long double value = ReadNumber(number.View());
            w.Number(record, r, number, value);
            SetValue(v, r, value);
        } else {
            ReadTextField(s, key);
        }
    }
    w.Finish();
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
            out += FormatNumber(ThroughMask(GetValue(values, r), r.Mask));
        }
        out += "\r\n";
    }
    return out;
}

ProjectValues ReadProjectBytes(std::string_view bytes, std::vector<std::string>* warnings) {
    if (warnings) warnings->clear();
    ByteSource s(DataOf(bytes));
    return ReadRecords(s, warnings);
}

bool IsProjectData(std::string_view bytes) {
    const std::string_view data = DataOf(bytes);
    return data.find('\0') == std::string_view::npos && HoldsAKey(data);
}

std::string SaveProjectFile(const std::string& path, const ProjectValues& values) {
    return WriteWholeFile(path, WriteProjectBytes(values));
}

namespace {

// Waits up to 100 ms for data on a pipe, FIFO or device. Returns 0 when
// there may be data (or the end), 1 while there is none yet, or the reason
// to give up.
struct StreamWait {
    const ProjectLoadOptions& options;
    int waitedMs = 0;

    std::string Wait(int fd, bool* ended) {
        struct pollfd p {
            fd, POLLIN, 0
        };
        const int r = ::poll(&p, 1, 100);
        if (r > 0) {
            // A FIFO whose writer came and went; a FIFO no writer has
            // opened yet reports nothing and is waited for.
            if (ended) *ended = (p.revents & POLLHUP) && !(p.revents & POLLIN);
            return "";
        }
        if (r < 0 && errno != EINTR) return SystemReason(errno);
        if (ended) *ended = false;
        if (options.KeepWaiting) return options.KeepWaiting() ? "" : kWaitGivenUp;
        waitedMs += 100;
        return waitedMs >= kPipeWaitSeconds * 1000 ? kNoDataCame : "";
    }
};

}  // namespace

std::string LoadProjectFile(const std::string& path, ProjectValues& values, const ProjectLoadOptions& options) {
    // Non-blocking: a FIFO without a writer cannot hold the open, and a pipe
    // is waited for below, boundedly.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
    const bool fifo = S_ISFIFO(st.st_mode);
    StreamWait wait{options};
    // The data up to the limit, a Ctrl-Z or the first NUL: a NUL already
    // says it is no project, so an endless device is not read any further.
    std::string data;
    std::vector<char> buf(std::size_t(64) << 10);
    std::string error;
    bool ended = false;
    while (!ended && data.size() < kMaxProjectFileBytes) {
        const std::size_t want = std::min(buf.size(), kMaxProjectFileBytes - data.size());
        const ssize_t n = ::read(fd, buf.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            error = wait.Wait(fd, nullptr);
            if (!error.empty()) break;
            continue;
        }
        if (n < 0) {
            error = SystemReason(errno);
            break;
        }
        if (n == 0) {
            if (!fifo) break;
            // The end, or a FIFO whose writer has not come yet.
            bool gone = false;
            error = wait.Wait(fd, &gone);
            if (!error.empty() || gone) break;
            continue;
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
    if (!error.empty()) return error;
    if (!IsProjectData(data)) return kNotAProjectFile;
    values = ReadProjectBytes(data, options.Warnings);
    return "";
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}
