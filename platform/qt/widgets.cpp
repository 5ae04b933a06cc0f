// The widgets behind the windows: Qt events become the program's messages and
// reach its window procedures and panel callbacks synchronously.
//
// Implements (internal): the custom-class widget (mouse, wheel, keys with the
// dialog-key query, focus, enable, size, paint and close messages),
// the panel widget (close request -> SC_CLOSE, minimise/restore ->
// SC_MINIMIZE/SC_RESTORE and WM_SIZE, the drawn sizing border of a
// caption-less panel), the client area of a bordered panel, the mouse-flag
// and coordinate packing, and the Qt key -> virtual-key table.
#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/qt/internal.h"

namespace {

constexpr WPARAM VK_TAB_ = 9, VK_ESCAPE_ = 27;
constexpr LRESULT DLGC_WANTARROWS_ = 0x1, DLGC_WANTTAB_ = 0x2;

bool IsInput(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return true;
    default: return false;
    }
}

HWND PanelOf(HWND h) {
    HWND top = zv::TopLevelOf(h);
    return (top && top->kind == zv::Kind::Panel && top != h) ? top : nullptr;
}

// What a dialog does with Tab, Enter, Escape and the arrows when the control
// does not ask for them; true when the key was taken.
bool DialogKey(HWND h, WPARAM vk, LPARAM lp, bool shift) {
    HWND panel = PanelOf(h);
    if (!panel) return false;
    const bool arrow = vk >= 37 && vk <= 40;
    if (vk != VK_RETURN && vk != VK_ESCAPE_ && vk != VK_TAB_ && !arrow) return false;
    MSG m{h, WM_KEYDOWN, vk, lp};
    const LRESULT code = SendMessage(h, WM_GETDLGCODE, vk, LPARAM(&m));
    if (code & DLGC_WANTALLKEYS) return false;
    if (vk == VK_TAB_ && (code & DLGC_WANTTAB_)) return false;
    if (arrow && (code & DLGC_WANTARROWS_)) return false;
    if (vk == VK_RETURN)
        SendMessage(panel, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    else if (vk == VK_ESCAPE_)
        SendMessage(panel, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    else if (vk == VK_TAB_)
        zv::MoveFocusInWindow(h, !shift);
    else  // Right and Down on, Left and Up back
        zv::MoveFocusInWindow(h, vk == 39 || vk == 40);
    return true;
}

// The keys held down, as the desktop's previous-key-state bit needs them.
// With detectable auto-repeat the server sends a held key as presses alone
// and Qt marks none of them as a repeat; without it Qt pairs the server's
// release-press pairs itself and marks both. Either way, a press of a key
// already held is a repeat.
std::vector<std::uint32_t> g_heldKeys;

std::uint32_t KeyId(const QKeyEvent* e) {
    if (e->nativeScanCode()) return e->nativeScanCode();
    // Events made inside the program carry no scan code.
    return 0x10000u | std::uint32_t(zv::VirtualKeyOf(e->key(), e->modifiers()) & 0xFFFF);
}

// Records the press; true when the key was already held.
bool KeyPressed(const QKeyEvent* e) {
    const std::uint32_t id = KeyId(e);
    if (std::find(g_heldKeys.begin(), g_heldKeys.end(), id) != g_heldKeys.end()) return true;
    g_heldKeys.push_back(id);
    return e->isAutoRepeat();
}

void DeliverKey(HWND h, QKeyEvent* e) {
    const WPARAM vk = zv::VirtualKeyOf(e->key(), e->modifiers());
    if (e->type() == QEvent::KeyPress) {
        const bool repeat = KeyPressed(e);
        const LPARAM lp = 1 | (repeat ? (LPARAM(1) << 30) : 0);
        const bool shift = (e->modifiers() & Qt::ShiftModifier) || e->key() == Qt::Key_Backtab;
        if (vk && DialogKey(h, vk, lp, shift)) return;
        if (vk) SendMessage(h, WM_KEYDOWN, vk, lp);
        // The keyboard's way to a window's menu.
        if (zv::IsLive(h) && (vk == VK_APPS || (vk == VK_F10 && shift)))
            SendMessage(h, WM_CONTEXTMENU, WPARAM(h), LPARAM(-1));
        const QString text = e->text();
        for (const QChar c : text) {
            if (!zv::IsLive(h)) return;
            SendMessage(h, WM_CHAR, WPARAM(c.unicode()), lp);
        }
    } else {
        // The desktop sends no key-up between the repeats of a held key.
        if (e->isAutoRepeat() || !vk) return;
        SendMessage(h, WM_KEYUP, vk, LPARAM(0xC0000001u));
    }
}

// The pointer came onto the window: over the window, shown under a pointer
// at rest, or back from elsewhere (Qt may drop a move to the pixel it saw
// last). The desktop reports the pointer's arrival as a move, so hover looks
// need no further motion; this is that move, with the buttons and keys held
// now. Qt also enters every window up the chain; only the window under the
// pointer hears it.
void EnterMove(HWND h, QWidget* w, QEnterEvent* e) {
    if (!w->isEnabled()) return;
    const QPoint local = e->position().toPoint();
    if (QWidget* under = w->childAt(local); under && zv::RecordAt(under) != h) return;
    const WPARAM flags = zv::MouseKeyFlags(QGuiApplication::mouseButtons(), QGuiApplication::queryKeyboardModifiers());
    HWND cap = GetCapture();
    if (cap && cap != h && cap->kind == zv::Kind::Custom && cap->widget) {
        const QPoint p = cap->widget->mapFromGlobal(e->globalPosition().toPoint()) - QPoint(cap->border, cap->border);
        SendMessage(cap, WM_MOUSEMOVE, flags, zv::PointParam(p.x(), p.y()));
        return;
    }
    const QPoint p = local - QPoint(h->border, h->border);
    const QSize s = zv::ClientSize(h);
    if (p.x() < 0 || p.y() < 0 || p.x() >= s.width() || p.y() >= s.height()) return;  // the border
    SendMessage(h, WM_MOUSEMOVE, flags, zv::PointParam(p.x(), p.y()));
}

// r in widget coordinates; the record keeps client coordinates.
void Invalidate(HWND h, const QRegion& r, bool erase) {
    h->invalid += r.translated(-h->border, -h->border) & QRect(QPoint(), zv::ClientSize(h));
    if (erase) h->eraseNeeded = true;
}

// ------------------------------------------------------------ custom windows

class CustomWidget : public QWidget {
public:
    CustomWidget(HWND h, QWidget* parent) : QWidget(parent), h_(h) {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_InputMethodEnabled, false);
    }

protected:
    bool event(QEvent* e) override {
        HWND h = h_;
        if (!zv::IsLive(h)) return QWidget::event(e);
        if (IsInput(e->type()) && !isEnabled()) return false;  // the parent gets it, as on the desktop
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            e->accept();
            HWND target = h;
            QPoint p = me->position().toPoint() - QPoint(h->border, h->border);
            HWND cap = GetCapture();
            if (cap && cap != h && cap->kind == zv::Kind::Custom && cap->widget) {
                target = cap;
                p = cap->widget->mapFromGlobal(me->globalPosition().toPoint()) - QPoint(cap->border, cap->border);
            } else if (e->type() == QEvent::MouseMove && me->buttons() == Qt::NoButton) {
                const QSize s = zv::ClientSize(h);
                if (p.x() < 0 || p.y() < 0 || p.x() >= s.width() || p.y() >= s.height())
                    return true;  // over the border: not the client area
            }
            zv::DeliverMouse(target, me, p);
            return true;
        }
        case QEvent::Enter: EnterMove(h, this, static_cast<QEnterEvent*>(e)); return QWidget::event(e);
        case QEvent::Wheel:
            e->accept();
            zv::DeliverWheel(h, static_cast<QWheelEvent*>(e));
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            e->accept();
            DeliverKey(h, static_cast<QKeyEvent*>(e));
            return true;
        case QEvent::ShortcutOverride:
            e->accept();  // keys reach the window, not shortcuts
            return true;
        case QEvent::FocusIn:
            if (zv::g_quietFocus == h) return true;
            // A press into a window that is not yet active takes the focus
            // at once on Windows; under X the activation can come in after
            // the press, and its focus notice would end the press that
            // took the focus (a lost click). The press's focus stands.
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason && GetCapture() == h) return true;
            SendMessage(h, WM_SETFOCUS, WPARAM(zv::g_lastFocusLost), 0);
            return true;
        case QEvent::FocusOut:
            if (zv::g_quietFocus == h) return true;
            zv::g_lastFocusLost = h;
            SendMessage(h, WM_KILLFOCUS, WPARAM(GetFocus()), 0);
            return true;
        case QEvent::Resize: {
            auto* re = static_cast<QResizeEvent*>(e);
            const QSize o = re->oldSize(), n = re->size();
            const UINT cs = h->cls ? h->cls->style : 0;
            if (o.isValid() && !((cs & CS_HREDRAW) && o.width() != n.width()) &&
                !((cs & CS_VREDRAW) && o.height() != n.height())) {
                Invalidate(h, QRegion(QRect(QPoint(), n)) - QRegion(QRect(QPoint(), o)), true);
            } else {
                Invalidate(h, QRect(QPoint(), n), true);
            }
            if (h->glWindow) zv::LayoutGLSurface(h);
            zv::ReportSize(h);
            update();
            return QWidget::event(e);
        }
        case QEvent::Show:
            Invalidate(h, rect(), true);
            if (h->glWindow) zv::RequestGLPaint(h);
            return QWidget::event(e);
        case QEvent::Close:
            e->ignore();
            SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        case QEvent::ContextMenu: e->accept(); return true;
        default: return QWidget::event(e);
        }
    }

    void paintEvent(QPaintEvent* pe) override {
        HWND h = h_;
        if (!zv::IsLive(h)) return;
        if (!h->glWindow && !h->invalid.isEmpty()) {
            inPaintEvent_ = true;
            zv::DeliverPaint(h);
            inPaintEvent_ = false;
            if (!zv::IsLive(h)) return;
        }
        QPainter p(this);
        if (h->border > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const int b = h->border, w = width(), ht = height();
            p.drawRect(0, 0, w, b);
            p.drawRect(0, ht - b, w, b);
            p.drawRect(0, 0, b, ht);
            p.drawRect(w - b, 0, b, ht);
        }
        if (!h->glWindow) zv::PaintSurface(h, p, pe->region());
    }

public:
    bool MoveFocus(bool next) { return focusNextPrevChild(next); }
    bool inPaintEvent_ = false;

private:
    HWND h_;
};

// ------------------------------------------------------------------ panels

class PanelWidget : public QWidget {
public:
    PanelWidget(HWND h, int border) : QWidget(nullptr), h_(h), border_(border) {
        setAttribute(Qt::WA_QuitOnClose, false);
        if (border_ > 0) setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    bool event(QEvent* e) override {
        HWND h = h_;
        if (!zv::IsLive(h)) return QWidget::event(e);
        switch (e->type()) {
        case QEvent::Close:
            // The window manager's close button or Alt+F4: the callback decides.
            e->ignore();
            if (!h->destroying) SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        case QEvent::WindowStateChange: {
            auto* se = static_cast<QWindowStateChangeEvent*>(e);
            const bool was = se->oldState() & Qt::WindowMinimized;
            const bool now = windowState() & Qt::WindowMinimized;
            if (was != now && zv::g_silentStateChange != h) {
                if (zv::g_selfStateChange != h) SendMessage(h, WM_SYSCOMMAND, now ? SC_MINIMIZE : SC_RESTORE, 0);
                if (zv::IsLive(h)) zv::ReportSize(h, true);
            }
            if (was != now && zv::IsLive(h)) zv::OwnerStateChanged(h, now);
            return QWidget::event(e);
        }
        case QEvent::Resize:
            if (border_ > 0 && h->client && h->client != this)
                h->client->setGeometry(border_, border_, std::max(0, width() - 2 * border_),
                                       std::max(0, height() - 2 * border_));
            else
                zv::ReportSize(h);
            return QWidget::event(e);
        default: return QWidget::event(e);
        }
    }

    void paintEvent(QPaintEvent*) override {
        if (border_ <= 0) return;
        // A raised sizing frame in the system's 3-D colours.
        QPainter p(this);
        const QPalette& pal = palette();
        const int w = width(), h = height();
        p.fillRect(rect(), pal.color(QPalette::Button));
        auto edge = [&](int inset, QColor topLeft, QColor bottomRight) {
            p.setPen(topLeft);
            p.drawLine(inset, inset, w - 1 - inset, inset);
            p.drawLine(inset, inset, inset, h - 1 - inset);
            p.setPen(bottomRight);
            p.drawLine(inset, h - 1 - inset, w - 1 - inset, h - 1 - inset);
            p.drawLine(w - 1 - inset, inset, w - 1 - inset, h - 1 - inset);
        };
        edge(0, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
        if (border_ > 1) edge(1, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    }

    Qt::Edges EdgesAt(QPoint p) const {
        if (!(h_->style & WS_THICKFRAME)) return {};
        const int corner = 16;
        Qt::Edges e;
        const bool inLeft = p.x() < border_, inRight = p.x() >= width() - border_;
        const bool inTop = p.y() < border_, inBottom = p.y() >= height() - border_;
        if (!(inLeft || inRight || inTop || inBottom)) return {};
        if (inLeft || ((inTop || inBottom) && p.x() < corner)) e |= Qt::LeftEdge;
        if (inRight || ((inTop || inBottom) && p.x() >= width() - corner)) e |= Qt::RightEdge;
        if (inTop || ((inLeft || inRight) && p.y() < corner)) e |= Qt::TopEdge;
        if (inBottom || ((inLeft || inRight) && p.y() >= height() - corner)) e |= Qt::BottomEdge;
        return e;
    }

    static Qt::CursorShape ShapeFor(Qt::Edges e) {
        if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge)) return Qt::SizeFDiagCursor;
        if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge)) return Qt::SizeBDiagCursor;
        if (e & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
        if (e & (Qt::TopEdge | Qt::BottomEdge)) return Qt::SizeVerCursor;
        return Qt::ArrowCursor;
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || border_ <= 0) return;
        const Qt::Edges edges = EdgesAt(e->position().toPoint());
        if (!edges) return;
        if (windowHandle() && windowHandle()->startSystemResize(edges)) return;
        resizing_ = edges;
        startPointer_ = e->globalPosition().toPoint();
        startGeometry_ = geometry();
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (border_ <= 0) return;
        if (!resizing_) {
            setCursor(ShapeFor(EdgesAt(e->position().toPoint())));
            return;
        }
        // No window manager to size the window: follow the pointer.
        const QPoint d = e->globalPosition().toPoint() - startPointer_;
        QRect g = startGeometry_;
        const int minSide = 2 * border_ + 1;
        if (resizing_ & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - minSide));
        if (resizing_ & Qt::RightEdge) g.setRight(std::max(g.right() + d.x(), g.left() + minSide));
        if (resizing_ & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - minSide));
        if (resizing_ & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + d.y(), g.top() + minSide));
        setGeometry(g);
    }

    void mouseReleaseEvent(QMouseEvent*) override { resizing_ = {}; }

private:
    HWND h_;
    int border_;
    Qt::Edges resizing_;
    QPoint startPointer_;
    QRect startGeometry_;
};

class ClientArea : public QWidget {
public:
    ClientArea(HWND h, QWidget* parent) : QWidget(parent), h_(h) {
        setAutoFillBackground(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (zv::IsLive(h_)) {
            if (h_->glWindow) zv::LayoutGLSurface(h_);
            // GL children are cut to this area (a new size is a new cut).
            for (HWND c : h_->children)
                if (zv::IsLive(c) && c->glWindow) zv::LayoutGLSurface(c);
            if (zv::IsLive(h_)) zv::ReportSize(h_);
        }
    }

private:
    HWND h_;
};

}  // namespace

namespace zv {

void KeyReleased(const QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    const std::uint32_t id = KeyId(e);
    g_heldKeys.erase(std::remove(g_heldKeys.begin(), g_heldKeys.end(), id), g_heldKeys.end());
}

void ForgetHeldKeys() { g_heldKeys.clear(); }

QWidget* MakeCustomWidget(HWND hwnd, QWidget* parent) { return new CustomWidget(hwnd, parent); }

bool MoveFocusInWindow(HWND h, bool next) {
    auto* w = IsLive(h) ? dynamic_cast<CustomWidget*>(h->widget.data()) : nullptr;
    return w && w->MoveFocus(next);
}
QWidget* MakePanelWidget(HWND hwnd, int border) { return new PanelWidget(hwnd, border); }
QWidget* MakeClientArea(HWND hwnd, QWidget* parent) { return new ClientArea(hwnd, parent); }

bool InPaintEvent(HWND hwnd) {
    auto* w = dynamic_cast<CustomWidget*>(hwnd->widget.data());
    return w && w->inPaintEvent_;
}

WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) f |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

LPARAM PointParam(int x, int y) {
    // Each coordinate in 16 bits; negative ones as two's complement.
    return MAKELPARAM(unsigned(x) & 0xFFFF, unsigned(y) & 0xFFFF);
}

void DeliverMouse(HWND h, QMouseEvent* e, QPoint p) {
    UINT msg = 0;
    const bool dbl = h->cls && (h->cls->style & CS_DBLCLKS);
    auto pick = [&](UINT down, UINT up, UINT dblclk) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: return down;
        case QEvent::MouseButtonRelease: return up;
        case QEvent::MouseButtonDblClick: return dbl ? dblclk : down;
        default: return 0u;
        }
    };
    if (e->type() == QEvent::MouseMove) {
        msg = WM_MOUSEMOVE;
    } else {
        switch (e->button()) {
        case Qt::LeftButton: msg = pick(WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK); break;
        case Qt::RightButton: msg = pick(WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK); break;
        case Qt::MiddleButton: msg = pick(WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK); break;
        default: return;
        }
    }
    SendMessage(h, msg, MouseKeyFlags(e->buttons(), e->modifiers()), PointParam(p.x(), p.y()));
}

void DeliverWheel(HWND h, QWheelEvent* e) {
    int delta = e->angleDelta().y();
    if (delta == 0) return;
    if ((h->wheelRemainder > 0) != (delta > 0)) h->wheelRemainder = 0;  // direction changed
    h->wheelRemainder += delta;
    const QPoint g = e->globalPosition().toPoint();
    while (std::abs(h->wheelRemainder) >= 120 && IsLive(h)) {
        const int step = h->wheelRemainder > 0 ? 120 : -120;
        h->wheelRemainder -= step;
        const WPARAM w = MouseKeyFlags(e->buttons(), e->modifiers()) | (WPARAM(unsigned(step) & 0xFFFF) << 16);
        SendMessage(h, WM_MOUSEWHEEL, w, PointParam(g.x(), g.y()));
    }
}

void DeliverPaint(HWND h) {
    if (!IsLive(h) || h->kind != Kind::Custom || h->invalid.isEmpty()) return;
    SendMessage(h, WM_PAINT, 0, 0);
    if (IsLive(h)) {
        // A procedure that did not paint still leaves the window valid:
        // there is no endless repainting.
        h->invalid = QRegion();
        h->eraseNeeded = false;
    }
}

WPARAM VirtualKeyOf(int key, Qt::KeyboardModifiers mods) {
    const bool keypad = mods & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return WPARAM(key);  // 'A'..'Z'
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? WPARAM(0x60 + (key - Qt::Key_0)) : WPARAM(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return WPARAM(0x70) + WPARAM(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Print: return 44;
    case Qt::Key_Meta: return 0x5B;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Asterisk: return keypad ? 0x6A : '8';
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    case Qt::Key_Period: return keypad ? 0x6E : 0xBE;
    case Qt::Key_Slash: return keypad ? 0x6F : 0xBF;
    // The punctuation keys of a US keyboard, shifted or not.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

}  // namespace zv
