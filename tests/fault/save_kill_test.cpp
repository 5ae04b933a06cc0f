// A save killed part-way: a child process saves and is killed, either at a
// chosen point inside the save (write, file sync and rename are wrapped at
// link time, so the child kills itself there) or at random moments while it
// saves over and over. Afterwards the target holds the old bytes or the
// complete new bytes, never anything else, what else is left in the folder
// is hidden, and the next save by another process removes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "project/project_file.h"

namespace {

enum class KillAt { Nowhere, InsideWrite, BeforeFileSync, BeforeRename, AfterRename };
KillAt gKillAt = KillAt::Nowhere;  // set in the child only

}  // namespace

extern "C" {
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_renameat(int fromDir, const char* from, int toDir, const char* to);

// Half of the bytes reach the file, then the process dies.
ssize_t __wrap_write(int fd, const void* data, size_t size) {
    if (gKillAt == KillAt::InsideWrite && size > 1) {
        __real_write(fd, data, size / 2);
        raise(SIGKILL);
    }
    return __real_write(fd, data, size);
}
int __wrap_fsync(int fd) {
    if (gKillAt == KillAt::BeforeFileSync) raise(SIGKILL);
    return __real_fsync(fd);
}
int __wrap_renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (gKillAt == KillAt::BeforeRename) raise(SIGKILL);
    const int result = __real_renameat(fromDir, from, toDir, to);
    if (gKillAt == KillAt::AfterRename) raise(SIGKILL);
    return result;
}
}

namespace {

namespace fs = std::filesystem;

ProjectValues Values(long double dt) {
    ProjectValues v;
    v.dt = dt;
    v.ViewerDistance = 4.5e11;
    v.Body[1] = {0, 0, 0, 0, -0.0894L, 0, 1.989e30L, 1408};
    v.Body[2] = {1.496e11L, 0, 0, 0, 29780, -3.5e-7L, 5.972e24L, 5510};
    return v;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KilledSave : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zorvant killed save XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        target_ = (dir_ / "objects.TXT").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Names in the folder other than the target.
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "objects.TXT") names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
    std::string target_;
};

// Runs the save in a child that dies at the point; the child's status.
int SaveInChild(KillAt point, const std::string& path, const ProjectValues& values) {
    const pid_t pid = fork();
    if (pid == 0) {
        gKillAt = point;
        const std::string reason = SaveProjectFile(path, values);
        _exit(reason.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A save by a process of its own, as the next run of the program makes it.
std::string SaveInNewProcess(const std::string& path, const ProjectValues& values) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const std::string reason = SaveProjectFile(path, values);
        (void)!write(pipeFds[1], reason.data(), reason.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string reason;
    char buf[256];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) reason.append(buf, std::size_t(n));
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return reason;
}

TEST_F(KilledSave, AtEachPointTheTargetIsTheOldFileOrTheWholeNewOne) {
    const std::string oldBytes = WriteProjectBytes(Values(1));
    const std::string newBytes = WriteProjectBytes(Values(2));
    const struct {
        const char* name;
        KillAt point;
        bool oldFile;
        bool newInPlace;  // the new bytes are in place afterwards
    } cases[] = {
        {"inside the write, over an old file", KillAt::InsideWrite, true, false},
        {"inside the write, no old file", KillAt::InsideWrite, false, false},
        {"before the data is synced", KillAt::BeforeFileSync, true, false},
        {"before the rename, over an old file", KillAt::BeforeRename, true, false},
        {"before the rename, no old file", KillAt::BeforeRename, false, false},
        {"right after the rename", KillAt::AfterRename, true, true},
        {"right after the rename, no old file", KillAt::AfterRename, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        if (c.oldFile) std::ofstream(target_, std::ios::binary) << oldBytes;

        const int status = SaveInChild(c.point, target_, Values(2));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save never reached the point";

        if (c.newInPlace)
            EXPECT_EQ(Slurp(target_), newBytes);
        else if (c.oldFile)
            EXPECT_EQ(Slurp(target_), oldBytes);
        else
            EXPECT_FALSE(fs::exists(target_)) << "a partial file stands in place of the project";
        const std::vector<std::string> others = Others();
        EXPECT_LE(others.size(), 1u);
        for (const std::string& name : others) EXPECT_EQ(name[0], '.') << "left in sight: " << name;

        // What the killed save left in the way does not stop the next one,
        // which removes it: its writer is gone.
        EXPECT_EQ(SaveInNewProcess(target_, Values(3)), "");
        EXPECT_EQ(Slurp(target_), WriteProjectBytes(Values(3)));
        EXPECT_EQ(Others(), std::vector<std::string>{});
    }
}

TEST_F(KilledSave, KilledAtRandomMomentsItNeverLeavesAPartialFile) {
    const std::string a = WriteProjectBytes(Values(1)), b = WriteProjectBytes(Values(2));
    const std::string oldBytes = WriteProjectBytes(Values(3));
    ASSERT_EQ(SaveProjectFile(target_, Values(3)), "");
    std::mt19937 rng(20261219);
    int sawNew = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = fork();
        if (pid == 0) {
            for (long i = 0;; ++i) SaveProjectFile(target_, Values(i % 2 ? 2 : 1));
        }
        usleep(useconds_t(rng() % 3000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string now = Slurp(target_);
        ASSERT_TRUE(now == oldBytes || now == a || now == b) << "the target holds " << now.size() << " bytes:\n" << now;
        sawNew += now != oldBytes;
    }
    // Every leftover is hidden; one per killed save at most.
    const std::vector<std::string> others = Others();
    EXPECT_LE(others.size(), 150u);
    for (const std::string& name : others) EXPECT_EQ(name[0], '.') << "left in sight: " << name;
    EXPECT_GT(sawNew, 0) << "no kill came after a complete save: the child never saved";
    // The next save by another process removes them all.
    EXPECT_EQ(SaveInNewProcess(target_, Values(4)), "");
    EXPECT_EQ(Others(), std::vector<std::string>{});
}

}  // namespace
