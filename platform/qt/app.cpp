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
#include <xcb/xcb.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/qt/internal.h"

namespace {
QApplication* g_app = nullptr;
int g_instanceTag = 0;

// The program places its windows itself, which Wayland lets no client do:
// unless the user named a backend, it runs on X11 (XWayland on a Wayland
// session). Returns the backend chosen.
std::string ChooseBackend() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (!chosen || !*chosen) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return "xcb";
    }
    return chosen;
}

// Qt ends a program whose X server cannot be reached with an abort and
// lines about plugins; the user is told in one line instead.
void RequireXServer(const std::string& backend) {
    // "xcb", or "xcb:options"; a list ("xcb;wayland") has fallbacks of its own.
    if (backend.rfind("xcb", 0) != 0 || (backend.size() > 3 && backend[3] != ':')) return;
    const char* display = std::getenv("DISPLAY");
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    if (ok) return;
    const char* self = program_invocation_short_name;
    if (!display || !*display)
        std::fprintf(stderr,
                     "%s: no X server: DISPLAY is not set (it needs an X11 desktop, or XWayland on a Wayland one)\n",
                     self);
    else
        std::fprintf(
            stderr,
            "%s: cannot reach the X server of DISPLAY=%s (it needs an X11 desktop, or XWayland on a Wayland one)\n",
            self, display);
    std::exit(2);
}
}  // namespace

HINSTANCE zv::Instance() { return &g_instanceTag; }

HINSTANCE InitPlatform(int& argc, char** argv) {
    if (!g_app) {
        RequireXServer(ChooseBackend());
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
    case UserFolder::Pictures: path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    case UserFolder::Documents: path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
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
    // The native form is an INI file named zorvant.conf (IniFormat would
    // name it zorvant.ini).
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "zorvant", "zorvant");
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
