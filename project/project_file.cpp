#include "project/project_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "project/numbers.h"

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

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

// The system's reason for an error number, in English whatever the locale.
std::string Reason(int err) {
    if (locale_t c = CLocale()) return strerror_l(err, c);
    return "error " + std::to_string(err);
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

std::atomic<unsigned> tempCounter{0};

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
    if (path.empty()) return Reason(ENOENT);

    // Replace what a symbolic link points at, not the link.
    std::string target = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = false;
    mode_t mode = 0;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Reason(EISDIR);
        // A file we may not write stays as it is, as it would with a plain
        // overwrite, even though the folder would let us replace it.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Reason(errno);
        exists = true;
        mode = st.st_mode & 07777;
    }

    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (slash != std::string::npos && slash + 1 == target.size()) return Reason(EISDIR);

    const std::string bytes = WriteProjectBytes(values);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/.zorvant-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Reason(errno);
    }
    if (fd < 0) return Reason(EEXIST);
    if (exists) (void)::fchmod(fd, mode);

    auto fail = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return Reason(err);
    };
    if (!WriteAll(fd, bytes)) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    int closeResult = ::close(fd);
    fd = -1;
    if (closeResult != 0) return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

    // Make the new name itself durable; the data already is.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return "";
}

std::string LoadProjectFile(const std::string& path, ProjectValues& values) {
    // Non-blocking so that a FIFO without a writer cannot hang the program.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Reason(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return Reason(err);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Reason(EISDIR);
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
    if (error != 0) return Reason(error);
    if (!IsProjectData(data)) return kNotAProjectFile;
    values = ReadProjectBytes(data);
    return "";
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}
