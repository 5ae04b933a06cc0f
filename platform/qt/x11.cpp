// What the layer asks of the X server directly, through Qt's native
// interface (only on Qt's X11 backend).
//
// Implements (internal): detectable auto-repeat.
//
// Kept apart because the X11 headers define names (Cursor, Bool, KeyPress
// ...) that clash with the layer's and Qt's own.
#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/XKBlib.h>

namespace zv {

namespace {
Display* XDisplay() {
#if QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
#else
    return nullptr;
#endif
}
}  // namespace

// A held key then reaches the program as presses only, each after the first
// a repeat, and one release at the end: the server does not send the
// release-press pairs that Qt would otherwise have to pair up by timing.
bool EnableDetectableAutoRepeat() {
    Display* d = XDisplay();
    if (!d) return false;
    Bool supported = False;
    return XkbSetDetectableAutoRepeat(d, True, &supported) && supported;
}

bool DetectableAutoRepeat() {
    Display* d = XDisplay();
    if (!d) return false;
    Bool supported = False;
    return XkbGetDetectableAutoRepeat(d, &supported) && supported;
}

}  // namespace zv
