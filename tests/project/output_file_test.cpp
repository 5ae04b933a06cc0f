// The whole-file writer the window program saves through: what it does with
// targets that are not plain files, and names as long as a name may be.
// (Replacing, modes, links and failing writes are covered through
// SaveProjectFile, which is this writer with a project's bytes.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
