#include "project/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <locale.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

mode_t CurrentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// The most of the target's name a temporary name takes, so that it stays
// within the 255 bytes a name may have.
constexpr std::size_t kTempStemBytes = 200;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string SystemReason(int err) {
    if (locale_t c = CLocale()) return strerror_l(err, c);
    return "error " + std::to_string(err);
}

OutputFile::~OutputFile() {
    if (ownsFd_) Abandon();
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
    target_ = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    mode_t mode = 0666 & ~CurrentUmask();
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) {
            // A pipe, a terminal, a device: nothing to rename, write straight in.
            const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (waitForReader ? 0 : O_NONBLOCK);
            fd_ = ::open(target_.c_str(), flags);
            if (fd_ < 0) return errno;
            // Only the opening must not wait; the writes may.
            if (!waitForReader) (void)::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
            ownsFd_ = true;
            return 0;
        }
        // A file we may not write stays as it is, as it would with a plain
        // overwrite, even though the folder would let us replace it.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return errno;
        mode = st.st_mode & 07777;
    }
    const std::size_t slash = target_.rfind('/');
    if (slash != std::string::npos && slash + 1 == target_.size()) return EISDIR;
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The temporary name must fit where the name itself fits.
    if (base.size() > kTempStemBytes) base.resize(kTempStemBytes);

    std::string pattern = FolderOf(target_) + "/." + base + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return errno;
    temp_ = name.data();
    ownsFd_ = true;
    renames_ = true;
    (void)::fchmod(fd_, mode);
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
        const std::string e = Error();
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
    if (error_ == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return Error();
    }
    temp_.clear();
    // Make the new name itself durable; the data already is.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return "";
}

void OutputFile::Abandon() {
    buffer_.clear();
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    if (ownsFd_) fd_ = -1;
    ownsFd_ = false;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
    OutputFile file("file");
    if (const int err = file.OpenNamed(path, false); err != 0) return SystemReason(err);
    file.Write(bytes);
    if (file.Commit().empty()) return "";
    return SystemReason(file.ErrorNumber());
}
