// Desktop integration as `cmake --install` lays it out: the menu entry and
// the theme icons, for a usual prefix (entry names the program and icon) and
// for a relocated one with a blank in its path (entry gives full paths).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace {

using Entry = std::map<std::string, std::string>;

// The keys of the [Desktop Entry] group; a key seen twice is recorded as a
// failure.
Entry ReadEntry(const QString& path) {
    Entry entry;
    QFile file(path);
    // A file that can't be opened gives an empty map, so the caller's lookups fail as well and the
    // cause is named first.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return entry;
    }
    // inGroup follows the latest header, while sawGroup stays set once the wanted group has been
    // met, which lets a second one be noticed.
    bool inGroup = false, sawGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // A header of some other group switches this off, so keys below it are reported as
            // failures, though they are still stored.
            inGroup = line == "[Desktop Entry]";
            if (inGroup) {
                EXPECT_FALSE(sawGroup) << "the group appears twice";
                EXPECT_TRUE(entry.empty()) << "keys before the group";
                sawGroup = true;
            }
            continue;
        }
        // The split is at the first '=', so a value may hold further ones: "Exec=a b=c" gives the
        // key "Exec" and the value "a b=c".
        const int eq = line.indexOf('=');
        EXPECT_GT(eq, 0) << "not a key: " << line.toStdString();
        // EXPECT_GT doesn't stop the loop. Without this skip, a line with no '=' (-1) or with
        // nothing before it (0) would be stored under a meaningless key.
        if (eq <= 0) continue;
        EXPECT_TRUE(inGroup) << "key outside [Desktop Entry]: " << line.toStdString();
        const std::string key = line.left(eq).trimmed().toStdString();
        // Must come before the assignment, which creates the key. On a duplicate the later value
        // wins.
        EXPECT_EQ(entry.count(key), 0u) << "key twice: " << key;
        entry[key] = line.mid(eq + 1).trimmed().toStdString();
    }
    EXPECT_TRUE(sawGroup);
    return entry;
}

// Runs the install of the "desktop" component alone and returns true only for a normal exit with
// code 0 within the time limit. The output goes to *log in either case, for the failure message.
bool Install(const QString& prefix, const QString& destdir, QString* log) {
    QProcess cmake;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A DESTDIR inherited from the caller's environment would move the unstaged install away from
    // the place the test looks in.
    if (destdir.isEmpty())
        env.remove("DESTDIR");
    else
        env.insert("DESTDIR", destdir);
    cmake.setProcessEnvironment(env);
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments go as a list, not through a shell, so a prefix with a blank stays one argument
    // without quoting.
    cmake.start(ZV_CMAKE, {"--install", ZV_BUILD_DIR, "--component", "desktop", "--prefix", prefix});
    // False when the program did not start or ran past two minutes; the exit status and code are
    // then not consulted.
    const bool finished = cmake.waitForFinished(120000);
    *log = QString::fromLocal8Bit(cmake.readAll());
    return finished && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
}

TEST(DesktopInstall, LaysOutTheEntryAndTheThemeIconsForEachKindOfPrefix) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // DESTDIR is put in front of the prefix on disk but must not show up in the entry: "/usr"
    // staged in <tmp>/stage lands in <tmp>/stage/usr, and the entry is still that of "/usr". Files
    // are therefore looked up under root, never under prefix.
    struct Case {
        const char* what;
        QString prefix;   // given to cmake --install
        QString destdir;  // staging root, empty for none
        QString root;     // where <prefix> lands on disk
        std::string exec, tryExec, icon;
    };
    // The blank makes the quoting matter: Exec is a command line and needs quotes around the path,
    // while TryExec and Icon hold the bare path.
    const QString relocated = tmp.filePath("opt zorvant");
    const Case cases[] = {
        {"usual prefix, staged", "/usr", tmp.filePath("stage"), tmp.filePath("stage") + "/usr", "zorvant", "zorvant",
         "zorvant"},
        {"relocated prefix with a blank", relocated, "", relocated, "\"" + relocated.toStdString() + "/bin/zorvant\"",
         relocated.toStdString() + "/bin/zorvant",
         relocated.toStdString() + "/share/icons/hicolor/256x256/apps/zorvant.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString log;
        ASSERT_TRUE(Install(c.prefix, c.destdir, &log)) << log.toStdString();

        const Entry entry = ReadEntry(c.root + "/share/applications/zorvant.desktop");
        // A missing key yields a visible marker, so the comparisons fail with a readable message
        // instead of dereferencing end().
        auto value = [&](const char* key) {
            const auto it = entry.find(key);
            return it == entry.end() ? std::string("<missing>") : it->second;
        };
        EXPECT_EQ(value("Type"), "Application");
        EXPECT_EQ(value("Name"), "ZORVANT");
        // The marker for a missing key has 9 characters, so a missing Comment fails here too.
        EXPECT_GT(value("Comment").size(), 10u);
        EXPECT_EQ(value("Exec"), c.exec);
        EXPECT_EQ(value("TryExec"), c.tryExec);
        EXPECT_EQ(value("Icon"), c.icon);
        EXPECT_EQ(value("Terminal"), "false");
        const std::string categories = value("Categories");
        for (const char* category : {"Education;", "Science;", "Physics;"})
            EXPECT_NE(categories.find(category), std::string::npos) << category << " in " << categories;
        EXPECT_EQ(categories.back(), ';');

        for (int size : {16, 32, 48, 64, 128, 256}) {
            // One arg(size) call fills both %2 places: 48 gives "48x48".
            const QString path = QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/zorvant.png").arg(c.root).arg(size);
            SCOPED_TRACE(path.toStdString());
            const QImage icon(path);
            // Stops here because the pixel reads below need a loaded image.
            ASSERT_FALSE(icon.isNull());
            EXPECT_EQ(icon.size(), QSize(size, size));
            EXPECT_TRUE(icon.hasAlphaChannel());
            EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        }
        QSvgRenderer scalable(c.root + "/share/icons/hicolor/scalable/apps/zorvant.svg");
        EXPECT_TRUE(scalable.isValid());
        // A full icon path in the entry must name a file that is there.
        if (c.icon.front() == '/') {
            // Reached for the relocated prefix only; the plain name "zorvant" is left to the theme
            // lookup and has no path to check.
            EXPECT_TRUE(QFile::exists(QString::fromStdString(c.icon)));
        }
    }
}

}  // namespace
