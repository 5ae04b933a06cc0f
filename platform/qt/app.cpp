// The instance: the Qt application, the program folder, the screen.
//
// Implements: InitPlatform, GetModuleFolder, GetUserFolder, GetWorkArea,
// GetScreenDpiY, Sleep, GetUserSetting, SetUserSetting.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/qt/internal.h"

namespace {
QApplication* g_app = nullptr;
int g_instanceTag = 0;
}  // namespace

HINSTANCE zv::Instance() { return &g_instanceTag; }

HINSTANCE InitPlatform(int& argc, char** argv) {
    if (!g_app) {
        // Wayland lets no window place itself; the program positions every
        // window, so it runs on the X11 backend unless the user chose one.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* chosen = std::getenv("QT_QPA_PLATFORM");
        if (wayland && *wayland && (!chosen || !*chosen)) setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Kept for the whole process: windows live until the process ends and
        // tearing Qt down at exit buys nothing.
        g_app = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        // Qt takes the C library's locale from the environment; the program's
        // number texts always use a decimal point.
        std::setlocale(LC_NUMERIC, "C");
        zv::EnableDetectableAutoRepeat();
        zv::InitLoop();
        zv::InitKeyboard();
        zv::InitAccessibility();
    }
    return zv::Instance();
}

std::string GetModuleFolder() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0 || n >= ssize_t(sizeof buffer - 1)) return {};
    std::string path(buffer, std::size_t(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

std::string GetUserFolder(UserFolder which) {
    QString path;
    switch (which) {
    case UserFolder::Home: path = QDir::homePath(); break;
    case UserFolder::Pictures:
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        break;
    case UserFolder::Documents:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    }
    if (path.isEmpty() || !QFileInfo(path).isDir()) return {};
    std::string folder = path.toUtf8().toStdString();
    if (folder.back() != '/') folder += '/';
    return folder;
}

namespace {
// One file per user under the configuration folder; QSettings finds it from
// XDG_CONFIG_HOME, so tests give every process a folder of its own.
QSettings& UserSettings() {
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, "zorvant", "zorvant");
    return settings;
}
}  // namespace

std::string GetUserSetting(const std::string& key, const std::string& fallback) {
    const QVariant v = UserSettings().value(QString::fromStdString(key));
    if (!v.isValid()) return fallback;
    return v.toString().toUtf8().toStdString();
}

void SetUserSetting(const std::string& key, const std::string& value) {
    QSettings& s = UserSettings();
    s.setValue(QString::fromStdString(key), QString::fromUtf8(value.data(), qsizetype(value.size())));
    s.sync();
}

RECT GetWorkArea() {
    RECT r;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return r;
    const QRect a = screen->availableGeometry();
    r.left = a.left();
    r.top = a.top();
    r.right = a.left() + a.width();
    r.bottom = a.top() + a.height();
    return r;
}

int GetScreenDpiY() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 96;
    return int(std::lround(screen->logicalDotsPerInchY()));
}

void Sleep(unsigned milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
