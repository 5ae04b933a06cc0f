// The instance: program folder, the user's folders, screen, number locale,
// X11 on Wayland.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/platform/support.h"

using namespace pt;

using AppTest = PlatformTest;

TEST_F(AppTest, TheProgramFolderEndsInASlashAndHoldsTheProgram) {
    const std::string folder = GetModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::ifstream(folder + "platform_tests").good()) << folder;
}

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

TEST_F(AppTest, TheUsersFoldersAreTheDesktopsOnesWhenTheyExist) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string h = home.path().toStdString();
    ScopedEnv setHome("HOME", h);
    ScopedEnv setConfig("XDG_CONFIG_HOME", h + "/.config");
    EXPECT_EQ(GetUserFolder(UserFolder::Home), h + "/");
    // Named nowhere and not made: none.
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), "");
    ASSERT_TRUE(QDir(home.path()).mkdir("Pictures"));
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), h + "/Pictures/");
    // The desktop's own name for it wins, once it exists.
    ASSERT_TRUE(QDir(home.path()).mkpath(".config"));
    std::ofstream(h + "/.config/user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), "");
    ASSERT_TRUE(QDir(home.path()).mkdir("Bilder"));
    ASSERT_TRUE(QDir(home.path()).mkdir("Dokumente"));
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), h + "/Bilder/");
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), h + "/Dokumente/");
}

TEST_F(AppTest, WorkAreaAndResolutionComeFromThePrimaryScreen) {
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    const RECT r = GetWorkArea();
    EXPECT_EQ(r.left, a.left());
    EXPECT_EQ(r.top, a.top());
    EXPECT_EQ(r.right - r.left, a.width());
    EXPECT_EQ(r.bottom - r.top, a.height());
    EXPECT_GT(r.right - r.left, 0);
    // The test display runs at 96 dots per inch.
    EXPECT_EQ(GetScreenDpiY(), 96);
}

TEST_F(AppTest, NumbersKeepTheirDecimalPointWhateverTheEnvironment) {
    // The test runs once more under a German locale (see CMakeLists.txt).
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 1.25);
    EXPECT_STREQ(buf, "1.25");
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(EnvWaylandTest, AWaylandSessionStillGetsTheX11Backend) {
    // Run by its own ctest entry with WAYLAND_DISPLAY set and no backend
    // chosen; that entry fails if it skips.
    if (!std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs WAYLAND_DISPLAY (its own ctest entry sets it)";
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
}

// The user's choices: kept in the process's own configuration folder (the
// test main gives it a new one), read back as written, and in the file that
// the next run of the program reads; another user's folder knows nothing of
// them.
TEST_F(AppTest, UserSettingsAreKeptInTheUsersOwnConfigurationFile) {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(home, nullptr);
    const std::string conf = std::string(home) + "/zorvant/zorvant.conf";
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"folders/projects", "/home/ann/My projects/"},
        {"folders/pictures", "/tmp/Bilder \xc3\xa9t\xc3\xa9 \xe2\x98\x89/"},
        {"high contrast", "1"},
        {"empty", ""},
    };
    EXPECT_EQ(GetUserSetting("never set", "fallback"), "fallback");
    EXPECT_EQ(GetUserSetting("never set"), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SetUserSetting(c.key, c.value);
        EXPECT_EQ(GetUserSetting(c.key, "fallback"), c.value);
    }
    // The next run reads the file: every value is in it, as a fresh reader
    // of that file sees them.
    ASSERT_TRUE(std::ifstream(conf).good()) << conf;
    QSettings next(QString::fromStdString(conf), QSettings::IniFormat);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(next.value(QString::fromUtf8(c.key)).toString().toStdString(), c.value);
    }
    // Changed, it reads the new value.
    SetUserSetting("folders/projects", "/srv/elsewhere/");
    EXPECT_EQ(GetUserSetting("folders/projects"), "/srv/elsewhere/");
    // A second user's configuration folder holds none of it.
    QTemporaryDir other;
    QSettings second(other.filePath("zorvant/zorvant.conf"), QSettings::IniFormat);
    EXPECT_FALSE(second.contains("folders/projects"));
}
