#include "project/output_file.h"

#include <locale.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

// The most of the target's name a temporary name takes, so that it stays
// within the 255 bytes a name may have.
constexpr std::size_t kTempStemBytes = 180;
constexpr std::string_view kTempMark = ".zv-partial-";
constexpr std::size_t kRandomChars = 6;

// The directory to open for a path: "." for a bare name, "/" at the root,
// else the part before the last "/" (no trailing one). Not the folders of
// panels/recent_folders, which keep their "/".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string ReadSmallFile(const char* path) {
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
        if (text.size() > 4096) break;
    }
    ::close(fd);
    return text;
}

// A process's start time in clock ticks after boot (field 22 of its stat
// line), or 0 when it cannot be read (no such process, no /proc).
unsigned long long StartTimeOf(const std::string& pid) {
    const std::string stat = ReadSmallFile(("/proc/" + pid + "/stat").c_str());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // Fields from the state (the third) on; the start time is the 22nd.
    std::size_t at = close + 1;
    for (int field = 3; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) return 0;
    }
    return std::strtoull(stat.c_str() + at + 1, nullptr, 10);
}

// What tells this boot and this process namespace from any other: pids and
// start times mean something only within them. "" without /proc.
std::string HostMark() {
    const std::string boot = ReadSmallFile("/proc/sys/kernel/random/boot_id");
    char ns[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
    if (boot.empty() || n <= 0) return "";
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (char c : boot + std::string(ns, std::size_t(n))) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    char text[9];
    static const char* digits = "0123456789abcdef";
    for (int i = 7; i >= 0; --i, h >>= 4) text[i] = digits[h & 15];
    text[8] = '\0';
    return text;
}

// The parts of a temporary name; empty host when the name is not one.
struct TempName {
    std::string Host, Pid, Start;
};

bool AllOf(std::string_view s, bool (*ok)(char)) {
    if (s.empty()) return false;
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

TempName ParseTempName(std::string_view name) {
    TempName t;
    const std::size_t mark = name.rfind(kTempMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2) return t;
    std::string_view rest = name.substr(mark + kTempMark.size());
    std::string_view parts[4];
    for (int i = 0; i < 4; ++i) {
        const std::size_t dash = i < 3 ? rest.find('-') : rest.size();
        if (dash == std::string_view::npos) return t;
        parts[i] = rest.substr(0, dash);
        rest = i < 3 ? rest.substr(dash + 1) : std::string_view();
    }
    if (parts[0].size() != 8 || !AllOf(parts[0], IsHex) || !AllOf(parts[1], IsDigit) || parts[1].size() > 10 ||
        !AllOf(parts[2], IsDigit) || parts[2].size() > 20 || parts[3].size() != kRandomChars ||
        !AllOf(parts[3], IsAlnum))
        return t;
    t.Host = parts[0];
    t.Pid = parts[1];
    t.Start = parts[2];
    return t;
}

// What this process puts into its temporary names, and the folders it has
// cleaned. Made again after a fork: the child is another writer.
struct WriterState {
    std::mutex Lock;
    pid_t Pid = 0;
    std::string Host, Start;
    std::set<std::pair<dev_t, ino_t>> Cleaned;
    LeftTemporaries Found;

    // Call with Lock held.
    void Refresh() {
        const pid_t pid = ::getpid();
        if (pid == Pid) return;
        Pid = pid;
        Host = HostMark();
        Start = std::to_string(StartTimeOf("self"));
        Cleaned.clear();
        Found = {};
    }
};

WriterState& Writer() {
    static WriterState* w = new WriterState;  // never destroyed: threads may write at exit
    return *w;
}

// True when the temporary's writer is known to be gone: same host, and no
// process of that pid or one started at another time.
bool WriterGone(const TempName& t, const std::string& ourHost) {
    if (ourHost.empty() || t.Host != ourHost) return false;
    const unsigned long long start = StartTimeOf(t.Pid);
    if (start == 0) return ::kill(std::atoi(t.Pid.c_str()), 0) != 0 && errno == ESRCH;
    return std::to_string(start) != t.Start;
}

// Removes the folder's temporaries whose writer is gone, once a process.
void CleanFolder(int dirFd, const std::string& folder) {
    WriterState& w = Writer();
    std::lock_guard lock(w.Lock);
    w.Refresh();
    struct stat st;
    if (::fstat(dirFd, &st) != 0 || !w.Cleaned.insert({st.st_dev, st.st_ino}).second) return;
    const int scan = ::dup(dirFd);
    if (scan < 0) return;
    DIR* dir = ::fdopendir(scan);
    if (!dir) {
        ::close(scan);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const TempName t = ParseTempName(e->d_name);
        if (t.Host.empty()) continue;
        struct stat f;
        // Only plain files of our own; never through a link.
        if (::fstatat(dirFd, e->d_name, &f, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(f.st_mode) || f.st_uid != ::geteuid())
            continue;
        if (WriterGone(t, w.Host)) {
            if (::unlinkat(dirFd, e->d_name, 0) == 0) ++w.Found.Removed;
        } else if (t.Host != w.Host) {
            w.Found.Unjudged.push_back(folder + "/" + e->d_name);
        }
    }
    ::closedir(dir);
}

std::string RandomChars() {
    static const char* chars = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned char bytes[kRandomChars] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static std::atomic<unsigned> counter{0};
        const unsigned n = counter.fetch_add(1) * 2654435761u ^ unsigned(::getpid());
        for (std::size_t i = 0; i < kRandomChars; ++i) bytes[i] = static_cast<unsigned char>(n >> (i * 5));
    }
    std::string s(kRandomChars, '0');
    for (std::size_t i = 0; i < kRandomChars; ++i) s[i] = chars[bytes[i] % 62];
    return s;
}

std::string TempPrefix(const std::string& base) {
    WriterState& w = Writer();
    std::lock_guard lock(w.Lock);
    w.Refresh();
    const std::string stem = base.size() > kTempStemBytes ? base.substr(0, kTempStemBytes) : base;
    return "." + stem + std::string(kTempMark) + (w.Host.empty() ? "00000000" : w.Host) + "-" + std::to_string(w.Pid) +
           "-" + w.Start + "-";
}

// A link's final target, followed as the system would; a link whose target
// does not exist yet gives that target's path, so the write goes through
// the link as an editor's does.
std::string FollowLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        if (char* real = ::realpath(p.c_str(), nullptr)) {
            std::string r = real;
            std::free(real);
            return r;
        }
        // What it leads to is there but has no path (/dev/stdout to a pipe):
        // opened by this name, it is reached.
        if (::stat(p.c_str(), &st) == 0) return p;
        char buf[4096];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return p;
        const std::string to(buf, std::size_t(n));
        if (to[0] == '/') {
            p = to;
        } else {
            std::string beside = DirectoryOf(p);
            beside += '/';
            beside += to;
            p = std::move(beside);
        }
    }
    return p;  // a loop: opening it gives the system's reason
}

}  // namespace

std::string SystemReason(int err) {
    if (locale_t c = CLocale()) return strerror_l(err, c);
    return "error " + std::to_string(err);
}

LeftTemporaries TemporariesFound() {
    WriterState& w = Writer();
    std::lock_guard lock(w.Lock);
    w.Refresh();
    return w.Found;
}

std::string OutputIdentity(const std::string& path) {
    struct stat st;
    auto byInode = [&] {
        if (S_ISCHR(st.st_mode)) return std::string();
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    };
    if (path == "-") return ::fstat(1, &st) == 0 ? byInode() : std::string();
    const std::string target = FollowLinks(path);
    if (::stat(target.c_str(), &st) == 0) return byInode();
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    char* folder = ::realpath(DirectoryOf(target).c_str(), nullptr);
    if (!folder) return "path " + target;
    std::string p = std::string("path ") + folder + (folder[std::strlen(folder) - 1] == '/' ? "" : "/") + base;
    std::free(folder);
    return p;
}

bool IsOwnTemporaryName(std::string_view name) { return !ParseTempName(name).Host.empty(); }

OutputFile::~OutputFile() {
    if (ownsFd_) Abandon();
    CloseFolder();
}

void OutputFile::CloseFolder() {
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
}

std::string OutputFile::Open(const std::string& path) {
    const int err = OpenNamed(path, true);
    return err == 0 ? "" : "cannot write " + what_ + " '" + shown_ + "': " + SystemReason(err);
}

int OutputFile::OpenNamed(const std::string& path, bool waitForReader) {
    buffer_.reserve(kFlushAt + 1024);
    if (path == "-") {
        fd_ = 1;
        shown_ = "standard output";
        return 0;
    }
    shown_ = path;
    if (path.empty()) return ENOENT;

    // Replace what a symbolic link points at, not the link.
    target_ = FollowLinks(path);
    const std::size_t slash = target_.rfind('/');
    if (slash != std::string::npos && slash + 1 == target_.size()) return EISDIR;
    base_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // Names relative to the folder: a path as long as a path may be has no
    // room for a longer temporary path beside it.
    const std::string folder = DirectoryOf(target_);
    dirFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder we may write but not list still takes the file.
    if (dirFd_ < 0 && errno == EACCES) dirFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) return errno;
    const long nameMax = ::fpathconf(dirFd_, _PC_NAME_MAX);
    if (base_.size() > std::size_t(nameMax > 0 ? nameMax : 255)) {
        CloseFolder();
        return ENAMETOOLONG;
    }

    struct stat st;
    mode_t mode = 0666;  // a new file: the system applies the umask
    if (::fstatat(dirFd_, base_.c_str(), &st, 0) == 0) {
        if (S_ISDIR(st.st_mode)) {
            CloseFolder();
            return EISDIR;
        }
        if (!S_ISREG(st.st_mode)) {
            // A pipe, a terminal, a device: nothing to rename, write straight in.
            const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (waitForReader ? 0 : O_NONBLOCK);
            fd_ = ::openat(dirFd_, base_.c_str(), flags);
            const int err = errno;
            CloseFolder();
            if (fd_ < 0) return err;
            // Only the opening must not wait; the writes may.
            if (!waitForReader) (void)::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
            ownsFd_ = true;
            return 0;
        }
        // A file we may not write stays as it is, as it would with a plain
        // overwrite, even though the folder would let us replace it.
        if (::faccessat(dirFd_, base_.c_str(), W_OK, AT_EACCESS) != 0) {
            const int err = errno;
            CloseFolder();
            return err;
        }
        mode = 0600;  // until it has the old file's mode
    } else if (errno != ENOENT) {
        const int err = errno;
        CloseFolder();
        return err;
    }

    CleanFolder(dirFd_, folder);
    const std::string prefix = TempPrefix(base_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = prefix + RandomChars();
        fd_ = ::openat(dirFd_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        CloseFolder();
        return err;
    }
    if (mode == 0600) (void)::fchmod(fd_, st.st_mode & 07777);
    ownsFd_ = true;
    renames_ = true;
    return 0;
}

void OutputFile::Write(std::string_view text) {
    buffer_.append(text);
    Written();
}

void OutputFile::Flush() {
    if (error_ != 0 || fd_ < 0) {
        buffer_.clear();
        return;
    }
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n == 0 ? EIO : errno;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    buffer_.clear();
}

std::string OutputFile::Error() const {
    return error_ == 0 ? "" : "cannot write " + what_ + " '" + shown_ + "': " + SystemReason(error_);
}

std::string OutputFile::Commit() {
    Flush();
    if (error_ != 0) {
        std::string e = Error();
        Abandon();
        return e;
    }
    if (!ownsFd_) return "";  // standard output stays open for the report's sake
    if (temp_.empty()) {
        const int r = ::close(fd_);
        fd_ = -1;
        ownsFd_ = false;
        if (r != 0) {
            error_ = errno;
            return Error();
        }
        return "";
    }
    if (::fsync(fd_) != 0) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    ownsFd_ = false;
    if (error_ == 0 && ::renameat(dirFd_, temp_.c_str(), dirFd_, base_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        ::unlinkat(dirFd_, temp_.c_str(), 0);
        temp_.clear();
        CloseFolder();
        return Error();
    }
    temp_.clear();
    // Make the new name itself durable; the data already is.
    (void)::fsync(dirFd_);
    CloseFolder();
    return "";
}

void OutputFile::Abandon() {
    buffer_.clear();
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    if (ownsFd_) fd_ = -1;
    ownsFd_ = false;
    if (!temp_.empty()) {
        ::unlinkat(dirFd_, temp_.c_str(), 0);
        temp_.clear();
    }
    CloseFolder();
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
    OutputFile file("file");
    if (const int err = file.OpenNamed(path, false); err != 0) return SystemReason(err);
    file.Write(bytes);
    if (file.Commit().empty()) return "";
    return SystemReason(file.ErrorNumber());
}
