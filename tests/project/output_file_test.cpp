// The whole-file writer the window program saves through: what it does with
// targets that are not plain files, names and paths as long as they may be,
// links to files not made yet, the user's umask from many threads, and the
// temporary files of writers that were killed.
// (Replacing, modes, links and failing writes are covered through
// SaveProjectFile, which is this writer with a project's bytes.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>

#include "project/output_file.h"

namespace {

namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zv-whole-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::set<std::string> Names() const {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(dir_)) s.insert(e.path().filename().string());
        return s;
    }
    fs::path dir_;
};

TEST_F(WholeFile, APipeNobodyReadsIsRefusedAtOnceAndStaysAPipe) {
    const std::string path = Path("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Run apart, so a writer that waits for a reader fails the test instead
    // of hanging it.
    auto result = std::async(std::launch::async, [&] { return WriteWholeFile(path, "bytes"); });
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A reader lets it go on, so the test ends.
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        result.wait();
        ::close(reader);
        FAIL() << "the writer waits for a reader of the pipe";
    }
    EXPECT_EQ(result.get(), "No such device or address");
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced by a file";
    EXPECT_EQ(Names(), std::set<std::string>{"pipe"});
}

TEST_F(WholeFile, APipeWithAReaderGetsEveryByte) {
    const std::string path = Path("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // More than a pipe holds, so the writer must wait for the reader.
    const std::string bytes(200000, 'z');
    auto result = std::async(std::launch::async, [&] { return WriteWholeFile(path, bytes); });
    std::string got;
    char buf[4096];
    // Until the writer has come and gone (a read of 0 before it came is no end).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < bytes.size() && std::chrono::steady_clock::now() < end) {
        pollfd p{reader, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(reader, buf, sizeof buf);
        if (n > 0) got.append(buf, std::size_t(n));
    }
    ::close(reader);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get(), "");
    EXPECT_EQ(got.size(), bytes.size());
}

TEST_F(WholeFile, NamesAsLongAsANameMayBeAreWrittenAndReplaced) {
    const std::string name(255, 'n');
    const std::string path = Path(name);
    ASSERT_EQ(WriteWholeFile(path, "first"), "");
    ASSERT_EQ(WriteWholeFile(path, "second"), "");
    EXPECT_EQ(Slurp(path), "second");
    EXPECT_EQ(Names(), std::set<std::string>{name});
    EXPECT_EQ(WriteWholeFile(Path(name + "n"), "x"), "File name too long");
    EXPECT_EQ(Names(), std::set<std::string>{name});
}

TEST_F(WholeFile, APathAsLongAsAPathMayBeIsWrittenAndReplaced) {
    // Folders of 200-byte names down to a file whose whole path has 4080 to
    // 4095 bytes: the temporary beside it has a longer path than that.
    for (std::size_t length : {std::size_t(4080), std::size_t(4095)}) {
        SCOPED_TRACE(length);
        fs::path folder = dir_ / std::to_string(length);
        while (folder.string().size() + 1 + 200 + 1 + 20 < length) folder /= std::string(200, 'd');
        fs::create_directories(folder);
        const std::size_t nameLength = length - folder.string().size() - 1;
        ASSERT_GE(nameLength, 1u);
        ASSERT_LE(nameLength, 255u);
        const std::string path = (folder / std::string(nameLength, 'f')).string();
        ASSERT_EQ(path.size(), length);
        ASSERT_EQ(WriteWholeFile(path, "first"), "");
        ASSERT_EQ(WriteWholeFile(path, "second"), "");
        EXPECT_EQ(Slurp(path), "second");
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{std::string(nameLength, 'f')});
    }
}

TEST_F(WholeFile, ANameTooLongIsRefusedWhenOpenedNotAfterTheWrite) {
    OutputFile file("CSV");
    const std::string path = Path(std::string(256, 'n'));
    EXPECT_EQ(file.Open(path), "cannot write CSV '" + path + "': File name too long");
    EXPECT_EQ(Names(), std::set<std::string>{});
}

TEST_F(WholeFile, ALinkToAFileNotMadeYetIsWrittenThrough) {
    fs::create_directory(dir_ / "real");
    const struct {
        const char* name;
        fs::path link;
        fs::path pointsAt;  // as the link holds it
        fs::path target;    // the file that must get the bytes
    } cases[] = {
        {"absolute", dir_ / "a.txt", dir_ / "real/a.txt", dir_ / "real/a.txt"},
        {"relative", dir_ / "r.txt", "real/r.txt", dir_ / "real/r.txt"},
        {"a link to a link", dir_ / "c.txt", "r2.txt", dir_ / "real/r2.txt"},
    };
    fs::create_symlink("real/r2.txt", dir_ / "r2.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.pointsAt, c.link);
        ASSERT_EQ(WriteWholeFile(c.link.string(), c.name), "");
        EXPECT_TRUE(fs::is_symlink(c.link)) << "the link was replaced by a file";
        EXPECT_EQ(Slurp(c.target.string()), c.name);
    }
}

// Files from many threads at once keep the user's umask: a writer that
// reads the umask by setting it and back races the others.
TEST_F(WholeFile, FilesFromManyThreadsKeepTheUmask) {
    for (mode_t mask : {mode_t(077), mode_t(022), mode_t(027)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const mode_t saved = ::umask(mask);
        constexpr int kThreads = 16, kFiles = 60;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kFiles; ++i)
                    WriteWholeFile(Path(std::to_string(mask) + "-" + std::to_string(t) + "-" + std::to_string(i)), "x");
            });
        for (std::thread& t : threads) t.join();
        const mode_t after = ::umask(saved);
        EXPECT_EQ(after, mask) << "the process's umask was changed";
        int wrong = 0, files = 0;
        for (const auto& e : fs::directory_iterator(dir_)) {
            if (e.path().filename().string().rfind(std::to_string(mask) + "-", 0) != 0) continue;
            struct stat st;
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            ++files;
            wrong += (st.st_mode & 0777) != (0666 & ~mask);
        }
        EXPECT_EQ(files, kThreads * kFiles);
        EXPECT_EQ(wrong, 0) << "of " << files << " files, " << wrong << " do not have mode " << std::oct
                            << (0666 & ~mask);
    }
}

// Temporary files left in a folder, and what a writer of another process
// does with them when it first writes there.
class LeftFiles : public WholeFile {
protected:
    // The temporary name a writer in a child process leaves in the folder
    // when it is killed, or while it is still writing (keepWriting: the
    // child waits until the test ends). Each writes in a folder of its own,
    // and the name is moved here, so no writer sees the others' names.
    std::string LeaveTemporary(const std::string& name, bool keepWriting) {
        const fs::path own = dir_ / ("writer" + std::to_string(taken_.size()));
        fs::create_directory(own);
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            OutputFile f("file");
            if (!f.Open((own / name).string()).empty()) ::_exit(1);
            f.Write("partial");
            f.Flush();
            (void)!::write(ready[1], "x", 1);
            if (keepWriting) ::pause();
            ::raise(SIGKILL);
        }
        ::close(ready[1]);
        char c;
        EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the writer did not begin";
        ::close(ready[0]);
        if (keepWriting)
            children_.push_back(pid);
        else
            ::waitpid(pid, nullptr, 0);
        std::string left;
        for (const auto& e : fs::directory_iterator(own)) left = e.path().filename().string();
        EXPECT_EQ(left.rfind("." + name + ".", 0), 0u) << "no temporary file of " << name;
        fs::rename(own / left, dir_ / left);
        fs::remove(own);
        taken_.insert(left);
        return left;
    }
    // A write in a process of its own; its report of what it found.
    std::string WriteInNewProcess(const std::string& name) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string e = WriteWholeFile(Path(name), "whole");
            const LeftTemporaries t = TemporariesFound();
            std::string report = e + "|" + std::to_string(t.Removed);
            for (const std::string& p : t.Unjudged) report += "|" + p;
            (void)!::write(out[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(out[1]);
        std::string report;
        char buf[4096];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, std::size_t(n));
        ::close(out[0]);
        ::waitpid(pid, nullptr, 0);
        return report;
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        WholeFile::TearDown();
    }
    std::vector<pid_t> children_;
    std::set<std::string> taken_;
};

TEST_F(LeftFiles, OnlyTemporariesWhoseWriterIsGoneAreRemoved) {
    const std::string killed1 = LeaveTemporary("s.csv", false);
    const std::string killed2 = LeaveTemporary("r1.csv", false);
    const std::string writing = LeaveTemporary("r2.csv", true);
    ASSERT_TRUE(IsOwnTemporaryName(killed1)) << killed1;
    ASSERT_TRUE(IsOwnTemporaryName(writing)) << writing;
    // A killed writer's name with another host part: written before a
    // restart or elsewhere, so its writer cannot be judged.
    std::string elsewhere = killed2;
    const std::size_t host = elsewhere.rfind(".zv-partial-") + std::string(".zv-partial-").size();
    ASSERT_LT(host + 8, elsewhere.size());
    elsewhere.replace(host, 8, elsewhere.substr(host, 8) == "00000000" ? "11111111" : "00000000");
    ASSERT_TRUE(IsOwnTemporaryName(elsewhere)) << elsewhere;
    fs::copy_file(dir_ / killed2, dir_ / elsewhere);
    // Names that only look alike, and a link and a folder of the pattern.
    std::string linkName = killed2, folderName = killed2;
    linkName.back() = linkName.back() == 'a' ? 'b' : 'a';
    folderName.back() = folderName.back() == 'c' ? 'd' : 'c';
    fs::create_symlink(dir_ / killed2, dir_ / linkName);
    fs::create_directory(dir_ / folderName);
    const std::vector<std::string> others = {
        ".s.csv.partial-AbC123",                                             // a plain mkstemp pattern
        "s.csv.zv-partial" + killed1.substr(killed1.rfind("-partial") + 8),  // not hidden
        killed1 + "x",                                                       // a longer random part
        killed1.substr(0, killed1.size() - 1),
        "notes.txt",
    };
    for (const std::string& n : others) {
        EXPECT_FALSE(IsOwnTemporaryName(n)) << n;
        std::ofstream(Path(n)) << "keep";
    }
    if (::geteuid() == 0) {
        // Another user's file of the pattern is not ours to remove.
        std::string theirs = killed1;
        theirs.back() = theirs.back() == 'e' ? 'f' : 'e';
        std::ofstream(Path(theirs)) << "theirs";
        ASSERT_EQ(::chown(Path(theirs).c_str(), 65534, 65534), 0);
        taken_.insert(theirs);
    }

    const std::string report = WriteInNewProcess("result.csv");
    EXPECT_EQ(report, "|2|" + Path(elsewhere));
    std::set<std::string> want = {writing, elsewhere, linkName, folderName, "result.csv"};
    for (const std::string& n : others) want.insert(n);
    for (const std::string& n : taken_)
        if (n != killed1 && n != killed2 && n != writing) want.insert(n);
    EXPECT_EQ(Names(), want);
    EXPECT_EQ(Slurp(Path("result.csv")), "whole");
}

}  // namespace
