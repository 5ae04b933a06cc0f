// The OpenGL surface of windows whose class has its own device context.
//
// Implements: GetDC, ReleaseDC, ChoosePixelFormat, SetPixelFormat,
// CreateRenderingContext, MakeCurrent, DeleteRenderingContext, SwapBuffers, GetClipBox,
// ForceGLFailureForTest; internally the GL child window, its layout, its
// paint requests and reading back what it shows.
//
// The surface is a native QWindow inside a window container that fills the
// window's client area. It takes no input of its own (pointer events fall
// through to the window's widget, keys go to the focused widget), so input
// reaches the window procedure on the same path as for any custom window;
// its exposures and paint requests become WM_PAINT. Qt's widgets paint with
// the raster engine, so nothing but the program makes a GL context current:
// the context stays current between messages.
#include <QExposeEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWidget>
#include <QWindow>

#include <unordered_set>

#include "platform/qt/internal.h"
#include "platform/testing.h"

namespace zv {

class GLWindow : public QWindow {
public:
    explicit GLWindow(HWND h) : h_(h) {
        setSurfaceType(QSurface::OpenGLSurface);
        setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    }

protected:
    void exposeEvent(QExposeEvent*) override {
        if (isExposed() && IsLive(h_)) {
            h_->invalid = QRect(QPoint(), ClientSize(h_));
            DeliverPaint(h_);
        }
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::UpdateRequest && IsLive(h_) && !h_->invalid.isEmpty()) {
            DeliverPaint(h_);
            return true;
        }
        return QWindow::event(e);
    }

private:
    HWND h_;
};

}  // namespace zv

namespace {

int g_forcedFailure = 0;
std::unordered_set<HGLRC> g_contexts;

bool ValidGLDC(HDC dc) { return dc && zv::IsLive(dc->hwnd) && dc->hwnd->glDC.get() == dc && dc->hwnd->glWindow; }

}  // namespace

namespace zv {

void MakeGLSurface(HWND h) {
    auto* window = new GLWindow(h);
    QWidget* container = QWidget::createWindowContainer(window, h->widget);
    container->setAttribute(Qt::WA_TransparentForMouseEvents);
    container->setFocusPolicy(Qt::NoFocus);
    h->glWindow = window;
    h->glContainer = container;
    h->glDC = std::make_unique<PlatformDC>();
    h->glDC->kind = PlatformDC::GL;
    h->glDC->hwnd = h;
    LayoutGLSurface(h);
    container->show();
}

// The surface's place in its top-level window, and the part of it that the
// widgets around it let show, in the surface's own coordinates.
struct SurfacePlace {
    QRect surface;
    QRect visible;
};
SurfacePlace PlaceOf(HWND h) {
    QWidget* top = h->glContainer->window();
    const QRect surface(h->glContainer->mapTo(top, QPoint()), ClientSize(h));
    QRect visible = surface;
    for (QWidget* w = h->glContainer->parentWidget(); w && w != top; w = w->parentWidget())
        visible &= QRect(w->mapTo(top, QPoint()), w->size());
    visible &= top->rect();
    return {surface, visible.translated(-surface.topLeft())};
}

void LayoutGLSurface(HWND h) {
    if (!h->glContainer) return;
    const QSize s = ClientSize(h);
    h->glContainer->setGeometry(h->border, h->border, s.width(), s.height());
    // The container passes its size on only once it is shown; the surface
    // has its size from the start (its buffers are made at that size).
    if (!h->glWindow) return;
    const SurfacePlace place = PlaceOf(h);
    h->glWindow->setGeometry(place.surface);
    // The surface is a child of the top-level window itself, so nothing
    // clips it to the widgets it sits in: a view larger than its parent's
    // client area would paint over the parent's frame. It is cut to what
    // every widget around it shows, as a child window is on the desktop.
    if (place.visible == QRect(QPoint(), s))
        h->glWindow->setMask(QRegion());
    else
        h->glWindow->setMask(QRegion(place.visible));
}

void DestroyGLSurface(HWND h) {
    if (QOpenGLContext* c = QOpenGLContext::currentContext(); c && c->surface() == h->glWindow) c->doneCurrent();
    for (HGLRC ctx : g_contexts)
        if (ctx->hwnd == h) ctx->hwnd = nullptr;
    h->glWindow = nullptr;
}

void RequestGLPaint(HWND h) {
    if (!h->glWindow) return;
    h->invalid = QRect(QPoint(), ClientSize(h));
    h->glWindow->requestUpdate();
}

bool GLSurfaceExposed(HWND h) { return IsLive(h) && h->glWindow && h->glWindow->isExposed(); }

std::uintptr_t GLSurfaceWindowId(HWND h) {
    if (!IsLive(h) || !h->glWindow || !h->glWindow->handle()) return 0;
    return std::uintptr_t(h->glWindow->winId());
}

COLORREF ReadGLPixel(HWND h, int x, int y) {
    GLWindow* w = h->glWindow;
    if (!w || !w->handle() || !w->isExposed()) return 0xFFFFFFFFu;
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QImage img = screen->grabWindow(w->winId(), x, y, 1, 1).toImage();
    if (img.isNull()) return 0xFFFFFFFFu;
    return ToColorRef(img.pixelColor(0, 0));
}

}  // namespace zv

HDC GetDC(HWND hwnd) {
    if (!zv::IsLive(hwnd) || !hwnd->glWindow) return nullptr;
    return hwnd->glDC.get();
}

int ReleaseDC(HWND hwnd, HDC dc) {
    // The window keeps its own context for its whole life.
    return zv::IsLive(hwnd) && dc && hwnd->glDC.get() == dc ? 1 : 0;
}

int ChoosePixelFormat(HDC dc, const PixelFormatRequest& request) {
    if (g_forcedFailure == 1 || !ValidGLDC(dc)) return 0;
    constexpr std::uint32_t kSupportOpenGL = 0x20;
    if (!(request.flags & kSupportOpenGL) || request.colorBits <= 0) return 0;
    return 1;  // the one format the layer offers: the request as given
}

bool SetPixelFormat(HDC dc, int format, const PixelFormatRequest& request) {
    if (g_forcedFailure == 2 || !ValidGLDC(dc) || format != 1) return false;
    HWND h = dc->hwnd;
    if (h->pixelFormatSet) return true;
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);  // Mesa then gives its newest compatibility context
    const int channel = request.colorBits >= 24 ? 8 : 5;
    f.setRedBufferSize(channel);
    f.setGreenBufferSize(channel == 5 ? 6 : channel);
    f.setBlueBufferSize(channel);
    f.setAlphaBufferSize(0);
    f.setDepthBufferSize(request.depthBits);
    f.setStencilBufferSize(0);
    constexpr std::uint32_t kDoubleBuffer = 0x1;
    f.setSwapBehavior((request.flags & kDoubleBuffer) ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    h->glWindow->setFormat(f);
    h->glWindow->create();
    h->pixelFormatSet = h->glWindow->handle() != nullptr;
    return h->pixelFormatSet;
}

HGLRC CreateRenderingContext(HDC dc) {
    if (g_forcedFailure == 3 || !ValidGLDC(dc) || !dc->hwnd->pixelFormatSet) return nullptr;
    auto* ctx = new PlatformGLContext;
    ctx->context = std::make_unique<QOpenGLContext>();
    ctx->context->setFormat(dc->hwnd->glWindow->format());
    if (!ctx->context->create()) {
        delete ctx;
        return nullptr;
    }
    ctx->hwnd = dc->hwnd;
    g_contexts.insert(ctx);
    return ctx;
}

bool MakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->doneCurrent();
        if (ValidGLDC(dc)) dc->current = nullptr;
        return true;
    }
    if (g_forcedFailure == 4 || !ValidGLDC(dc) || !g_contexts.count(context)) return false;
    if (!context->context->makeCurrent(dc->hwnd->glWindow)) return false;
    dc->current = context;
    return true;
}

bool DeleteRenderingContext(HGLRC context) {
    if (!context || !g_contexts.count(context)) return false;
    if (QOpenGLContext::currentContext() == context->context.get()) context->context->doneCurrent();
    if (zv::IsLive(context->hwnd) && context->hwnd->glDC && context->hwnd->glDC->current == context)
        context->hwnd->glDC->current = nullptr;
    g_contexts.erase(context);
    delete context;
    return true;
}

bool SwapBuffers(HDC dc) {
    if (!ValidGLDC(dc)) return false;
    zv::GLWindow* w = dc->hwnd->glWindow;
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!c || c->surface() != w) return false;
    if (!w->isExposed()) return true;  // nothing on screen to show it on
    c->swapBuffers(w);
    return true;
}

int GetClipBox(HDC dc, RECT* rect) {
    if (!rect || !ValidGLDC(dc) || !dc->hwnd->glContainer) return 0;
    const QRect v = zv::PlaceOf(dc->hwnd).visible;
    if (v.isEmpty()) {
        *rect = RECT{};
        return NULLREGION;
    }
    *rect = RECT{v.left(), v.top(), v.left() + v.width(), v.top() + v.height()};
    return SIMPLEREGION;
}

void ForceGLFailureForTest(int step) { g_forcedFailure = step; }
