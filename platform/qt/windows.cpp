// Windows: handles, classes, creation and destruction, panels, geometry,
// visibility, enabling, texts, focus, capture, cursors and window moves.
//
// Implements: RegisterWindowClass, UnregisterWindowClass,
// IsWindowClassRegistered, IsWindowOfClass, CreateCustomWindow, CreatePanel, ShowPanel,
// EndWindow, DestroyWindow, IsWindow, GetDlgItem, GetDlgCtrlID, GetParent,
// GetWindowInstance, SetWindowText, GetWindowText, EnableWindow,
// IsWindowEnabled, ShowWindow, IsWindowVisible, IsIconic, MoveWindow,
// GetWindowRect, GetClientRect, ScreenToClient, ClientToScreen, GetCursorPos,
// SetFocus, GetFocus, SetCapture, ReleaseCapture, GetCapture,
// BeginWindowMove, SetWindowData, GetWindowData, SetClassCursor,
// SetWindowCursor, GetNativeWindowId, GetDevicePixelRatio.
//
// Handles are records that are never freed while the process runs, so a
// stale handle can always be looked up safely (IsWindow is false for it) and
// never aliases a newer window.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/qt/internal.h"

namespace zv {
HWND g_selfStateChange = nullptr;
HWND g_silentStateChange = nullptr;
HWND g_keptFocus = nullptr;
HWND g_quietFocus = nullptr;
HWND g_lastFocusLost = nullptr;
QPoint g_leftPressAt;
}  // namespace zv

namespace {

std::vector<std::unique_ptr<PlatformWindow>> g_records;  // never shrinks
std::unordered_set<HWND> g_live;
std::unordered_map<const QObject*, HWND> g_byObject;
std::map<std::string, std::shared_ptr<zv::WindowClass>> g_classes;
std::vector<QPointer<QWidget>> g_graveyard;
HWND g_capture = nullptr;

// Frame of a captioned window as the window manager draws it; learnt from the
// first decorated window that is mapped, used for windows not mapped yet.
QMargins g_frameGuess(1, 21, 1, 1);

bool Decorated(HWND h) { return h->kind == zv::Kind::Panel && (h->style & WS_CAPTION) == WS_CAPTION; }

// The top-left the program asked for, used until the window manager has
// framed the window.
QPoint& RequestedFramePos(HWND h) { return h->framePos; }

QMargins FrameMargins(HWND h) {
    if (!Decorated(h) || !h->widget) return {};
    if (QWindow* wh = h->widget->windowHandle()) {
        const QMargins m = wh->frameMargins();
        if (!m.isNull()) {
            g_frameGuess = m;
            return m;
        }
        if (wh->isExposed()) return {};  // mapped without a frame: no window manager
    }
    return g_frameGuess;
}

QRect OuterRect(HWND h) {
    QWidget* w = h->widget;
    if (!w) return {};
    if (!w->isWindow()) return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    if (!Decorated(h)) return w->geometry();
    if (QWindow* wh = w->windowHandle()) {
        if (!wh->frameMargins().isNull()) {
            g_frameGuess = wh->frameMargins();
            return wh->frameGeometry();
        }
        if (wh->isExposed()) return wh->geometry();
    }
    const QMargins m = g_frameGuess;
    return QRect(RequestedFramePos(h), QSize(w->width() + m.left() + m.right(), w->height() + m.top() + m.bottom()));
}

void FinalizeTree(HWND h);

// Sends WM_DESTROY to h, then to its children first to last.
void SendDestroy(HWND h) {
    if (!zv::IsLive(h)) return;
    SendMessage(h, WM_DESTROY, 0, 0);
    const auto children = h->children;
    for (HWND c : children)
        if (zv::IsLive(c) && !c->destroying) {
            c->destroying = true;
            SendDestroy(c);
        }
}

void Unlink(std::vector<HWND>& list, HWND h) { list.erase(std::remove(list.begin(), list.end(), h), list.end()); }

void FinalizeTree(HWND h) {
    if (!zv::IsLive(h)) return;
    const auto children = h->children;
    for (HWND c : children) FinalizeTree(c);
    zv::RemoveWindowMessages(h);
    zv::ForgetTool(h);
    if (g_capture == h) g_capture = nullptr;
    if (zv::g_keptFocus == h) zv::g_keptFocus = nullptr;
    if (zv::g_lastFocusLost == h) zv::g_lastFocusLost = nullptr;
    if (h->glWindow) zv::DestroyGLSurface(h);
    if (h->parent && zv::IsLive(h->parent)) Unlink(h->parent->children, h);
    if (h->owner && zv::IsLive(h->owner)) Unlink(h->owner->owned, h);
    if (h->widget) {
        zv::Detach(h->widget);
        if (h->client && h->client != h->widget) zv::Detach(h->client);
        h->widget->hide();
        g_graveyard.push_back(h->widget);
    }
    g_live.erase(h);
    // What a dead record still holds is dropped; the record itself stays.
    h->surface = QImage();
    h->invalid = QRegion();
    h->tools.clear();
    h->children.clear();
    h->owned.clear();
    h->dlgProc = nullptr;
    h->userData = nullptr;
}

void DestroyTree(HWND h) {
    h->destroying = true;
    if (h->widget) h->widget->hide();
    const auto owned = h->owned;
    for (HWND o : owned)
        if (zv::IsLive(o) && !o->destroying) DestroyTree(o);
    SendDestroy(h);
    FinalizeTree(h);
}

Qt::CursorShape ShapeOf(Cursor c) { return c == Cursor::Cross ? Qt::CrossCursor : Qt::ArrowCursor; }

// Follows the pointer with a top-level window until the left button is let go,
// where no window manager moves windows for us.
class MoveFollower : public QObject {
public:
    // Moves the window with the pointer's way from startPointer on, starting
    // with the part it has gone already.
    MoveFollower(QWidget* window, QPoint startPointer)
        : window_(window), startPointer_(startPointer), startPos_(window->pos()) {
        qApp->installEventFilter(this);
        Follow();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove) {
            Follow();
        } else if (e->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    void Follow() {
        if (window_) window_->move(startPos_ + (QCursor::pos() - startPointer_));
    }
    QPointer<QWidget> window_;
    QPoint startPointer_, startPos_;
};

// An owned captioned window without a minimise box (a tool panel) is
// transient for the program's group rather than for its owner: window
// managers keep it above the program's windows all the same, but minimise
// it alone (openbox minimises a window's owner, and all the owner owns,
// with it). One with a minimise box (the bar) goes with its owner.
bool MinimisesAlone(HWND h) { return h->owner && Decorated(h) && !(h->style & WS_MINIMIZEBOX); }

void AnnounceOwnerOf(HWND h, std::uintptr_t ownerId) {
    const std::uintptr_t id = h->widget->internalWinId();
    if (MinimisesAlone(h))
        zv::AnnounceGroupOwner(id);
    else
        zv::AnnounceOwner(id, ownerId);
}

// Shows top-level window h by show() with what a window manager reads as it
// maps an owned window: no task-list entry (the host has the program's), and
// what it is transient for (Qt writes its owner at each map).
template <typename Show>
void MapOwned(HWND h, Show show) {
    QWidget* w = h->widget;
    const bool maps = h->owner && w->isWindow() && !w->isVisible();
    if (maps) zv::KeepOffTaskList(w->winId());
    show();
    if (maps && w->isVisible() && MinimisesAlone(h)) zv::AnnounceGroupOwner(w->internalWinId());
}

// A window manager links an owned window to its owner (keeps it above the
// owner, minimises it with the owner) only if the owner is managed when the
// owned window is mapped; openbox reads the hint at that moment only, and
// the bar and DATA are shown before the host. So once the owner is on the
// screen (managed, mapped and exposed), the owned windows shown already
// announce their owner again, and any that the window manager stacked
// below the owner is raised.
void RelinkOwned(HWND owner) {
    if (!zv::IsLive(owner) || !owner->widget || !owner->widget->isVisible()) return;
    const std::uintptr_t ownerId = owner->widget->internalWinId();
    std::vector<QWidget*> shown;
    for (HWND o : owner->owned)
        if (zv::IsLive(o) && o->widget && o->widget->isWindow() && o->widget->isVisible()) {
            AnnounceOwnerOf(o, ownerId);
            shown.push_back(o->widget);
        }
    const std::vector<std::uintptr_t> order = zv::ManagedStackingOrder();
    const auto ownerAt = std::find(order.begin(), order.end(), ownerId);
    if (ownerAt == order.end()) return;
    for (QWidget* w : shown)
        if (std::find(order.begin(), ownerAt, w->internalWinId()) != ownerAt) w->raise();
}

// Runs RelinkOwned at the owner's first exposure after it was shown.
class ExposeWatch : public QObject {
public:
    ExposeWatch(HWND owner, QWindow* window) : QObject(window), owner_(owner) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(object)->isExposed()) {
            object->removeEventFilter(this);
            deleteLater();
            RelinkOwned(owner_);
        }
        return false;
    }

private:
    HWND owner_;
};

void ApplyShowCommand(HWND h, int cmd) {
    QWidget* w = h->widget;
    const bool top = w->isWindow();
    switch (cmd) {
    case SW_HIDE:
        h->hiddenWithOwner = false;
        w->hide();
        break;
    case SW_MINIMIZE:
        if (top) {
            zv::g_selfStateChange = h;
            w->showMinimized();
            zv::g_selfStateChange = nullptr;
        } else {
            w->show();
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        h->hiddenWithOwner = false;
        if (top && (w->windowState() & Qt::WindowMinimized)) {
            zv::g_selfStateChange = h;
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            // Restoring also activates; the request reaches the window
            // manager after any minimise still on its way, so the window
            // ends up restored whatever the timing.
            w->activateWindow();
            zv::g_selfStateChange = nullptr;
        } else {
            w->show();
        }
        break;
    default:  // SW_SHOW and the rest: shown in the state it has
        h->hiddenWithOwner = false;
        w->show();
        break;
    }
}

void ApplyShow(HWND h, int cmd) {
    QWidget* w = h->widget;
    if (!w) return;
    const bool top = w->isWindow();
    const bool wasShown = w->isVisible();
    if (cmd == SW_HIDE)
        ApplyShowCommand(h, cmd);
    else
        MapOwned(h, [&] { ApplyShowCommand(h, cmd); });
    if (top && !wasShown && w->isVisible() && !h->owned.empty())
        if (QWindow* wh = w->windowHandle(); wh && !wh->isExposed()) new ExposeWatch(h, wh);
}

}  // namespace

// ---------------------------------------------------------------- internals

namespace zv {

HWND NewRecord(Kind kind) {
    g_records.push_back(std::make_unique<PlatformWindow>());
    HWND h = g_records.back().get();
    h->kind = kind;
    g_live.insert(h);
    return h;
}

bool IsLive(HWND hwnd) { return hwnd && g_live.count(hwnd) != 0; }

std::vector<HWND> PanelsInOrder() {
    std::vector<HWND> panels;
    for (const auto& r : g_records)
        if (g_live.count(r.get()) && r->kind == Kind::Panel && !r->parent) panels.push_back(r.get());
    return panels;
}

HWND RecordOf(const QObject* object) {
    auto it = g_byObject.find(object);
    return it == g_byObject.end() ? nullptr : it->second;
}

HWND RecordAt(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (HWND h = RecordOf(w)) return h;
        if (w->isWindow()) break;
    }
    return nullptr;
}

void Attach(HWND hwnd, QObject* object) { g_byObject[object] = hwnd; }
void Detach(QObject* object) { g_byObject.erase(object); }

bool IsTopLevel(HWND h) { return h && h->widget && h->widget->isWindow(); }

HWND TopLevelOf(HWND h) {
    while (h && h->parent) h = h->parent;
    return h;
}

QWidget* ClientWidget(HWND h) { return h ? h->client.data() : nullptr; }

QSize ClientSize(HWND h) {
    if (!h || !h->client) return {};
    QSize s = h->client->size();
    if (h->kind == Kind::Custom) s -= QSize(2 * h->border, 2 * h->border);
    return s.expandedTo(QSize(0, 0));
}

WPARAM SizeType(HWND h) {
    QWidget* top = h->widget ? h->widget->window() : nullptr;
    if (!top) return SIZE_RESTORED;
    if (top->windowState() & Qt::WindowMinimized) return IsTopLevel(h) ? SIZE_MINIMIZED : SIZE_RESTORED;
    if (top->windowState() & Qt::WindowMaximized) return IsTopLevel(h) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    return SIZE_RESTORED;
}

void ReportSize(HWND h, bool force) {
    if (!IsLive(h)) return;
    const QSize s = ClientSize(h);
    if (!force && s == h->lastReportedSize) return;
    h->lastReportedSize = s;
    SendMessage(h, WM_SIZE, SizeType(h), MAKELPARAM(unsigned(s.width()), unsigned(s.height())));
}

void FlushGraveyard() {
    if (g_dispatchDepth > 0 || g_modalDepth > 0) return;
    auto dead = std::move(g_graveyard);
    g_graveyard.clear();
    for (auto& w : dead) delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void OwnerStateChanged(HWND owner, bool minimized) {
    const auto owned = owner->owned;
    for (HWND o : owned) {
        if (!IsLive(o) || !o->widget || o->kind == Kind::Tooltip) continue;
        QWidget* w = o->widget;
        g_silentStateChange = o;
        if (minimized) {
            if (w->isVisible()) {
                o->hiddenWithOwner = true;
                w->hide();
            }
        } else if (o->hiddenWithOwner) {
            o->hiddenWithOwner = false;
            if (w->windowState() & Qt::WindowMinimized) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            MapOwned(o, [w] { w->show(); });
        }
        g_silentStateChange = nullptr;
    }
}

namespace {
void SendColorChange(HWND h) {
    if (!IsLive(h) || (h->kind != Kind::Custom && h->kind != Kind::Panel)) return;
    SendMessage(h, WM_SYSCOLORCHANGE, 0, 0);
    const auto children = h->children;
    for (HWND c : children) SendColorChange(c);
}
}  // namespace

void BroadcastColorChange() {
    // By creation order; the list may grow while the procedures run.
    std::vector<HWND> tops;
    for (const auto& r : g_records)
        if (IsLive(r.get()) && !r->parent) tops.push_back(r.get());
    for (HWND h : tops) SendColorChange(h);
}

}  // namespace zv

// ------------------------------------------------------------------ classes

bool RegisterWindowClass(const char* className, WNDPROC proc, UINT classStyle, HINSTANCE) {
    if (!className || !*className || g_classes.count(className)) return false;
    auto c = std::make_shared<zv::WindowClass>();
    c->name = className;
    c->proc = proc;
    c->style = classStyle;
    g_classes[className] = c;
    return true;
}

bool UnregisterWindowClass(const char* className, HINSTANCE) {
    if (!className) return false;
    auto it = g_classes.find(className);
    if (it == g_classes.end()) return false;
    for (HWND h : g_live)
        if (h->cls == it->second) return false;  // windows of the class still exist
    g_classes.erase(it);
    return true;
}

bool IsWindowClassRegistered(const char* className) { return className && g_classes.count(className) != 0; }

bool IsWindowOfClass(HWND hwnd, const char* className) {
    return className && zv::IsLive(hwnd) && hwnd->cls && hwnd->cls->name == className;
}

// ------------------------------------------------------------------ windows

HWND CreateCustomWindow(const char* className, const char* title, std::uint32_t style, std::uint32_t exStyle, int x,
                        int y, int width, int height, HWND parent, int id, HINSTANCE) {
    if (!className) return nullptr;
    auto it = g_classes.find(className);
    if (it == g_classes.end()) return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !zv::IsLive(parent)) return nullptr;
    if (parent && !zv::IsLive(parent)) return nullptr;

    HWND h = zv::NewRecord(zv::Kind::Custom);
    h->cls = it->second;
    h->text = title ? title : "";
    h->style = style;
    h->exStyle = exStyle;
    h->id = id;
    h->border = (child && (style & WS_BORDER)) ? 1 : 0;
    QWidget* w = zv::MakeCustomWidget(h, child ? zv::ClientWidget(parent) : nullptr);
    h->widget = w;
    h->client = w;
    zv::Attach(h, w);
    w->setCursor(ShapeOf(h->cls->cursor));
    if (child) {
        h->parent = parent;
        parent->children.push_back(h);
        w->setGeometry(x, y, std::max(0, width), std::max(0, height));
        // A tab stop: Tab and the arrows come here (a click gives the focus
        // only where the window's procedure takes it).
        if (style & WS_TABSTOP) w->setFocusPolicy(Qt::TabFocus);
    } else {
        if (parent) {
            h->owner = parent;
            parent->owned.push_back(h);
        }
        w->setWindowTitle(QString::fromUtf8(h->text.c_str()));
        w->setAttribute(Qt::WA_AlwaysShowToolTips);
        w->move(x, y);
        w->resize(std::max(1, width), std::max(1, height));
    }
    w->hide();  // until shown
    if (style & WS_DISABLED) {
        h->enabled = false;
        w->setEnabled(false);
    }
    if (h->cls->style & CS_OWNDC) zv::MakeGLSurface(h);

    if (SendMessage(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!zv::IsLive(h)) return nullptr;
    zv::ReportSize(h, true);
    if (child && parent->kind == zv::Kind::Panel && zv::IsLive(h)) SendMessage(h, WM_SETFONT, WPARAM(parent->font), 0);
    if (zv::IsLive(h) && (style & WS_VISIBLE)) w->show();
    return zv::IsLive(h) ? h : nullptr;
}

HWND CreatePanel(HWND owner, const char* caption, int x, int y, int width, int height, std::uint32_t style,
                 std::uint32_t exStyle, bool ownerRelative) {
    if (owner && !zv::IsLive(owner)) return nullptr;
    HWND h = zv::NewRecord(zv::Kind::Panel);
    h->text = caption ? caption : "";
    h->style = style;
    h->exStyle = exStyle;
    h->font = zv::PanelFont();
    const bool decorated = (style & WS_CAPTION) == WS_CAPTION;
    // A caption-less panel with a sizing border draws that border itself, so
    // its outer size is exactly the client size plus twice the border.
    const int border = decorated ? 0 : (style & WS_THICKFRAME) ? 4 : (style & WS_BORDER) ? 1 : 0;
    h->border = 0;

    // Owned panels are dialogs of their owner: a compositor's XWayland places
    // a window of the utility type at a place of its own, not where the
    // program puts it (weston does).
    Qt::WindowFlags flags = owner ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint;
    if (decorated) {
        // A close button on every title bar, as openbox gives anyway: the
        // request reaches the callback (SC_CLOSE), which decides.
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint;
        if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    } else {
        // No button hints here: Qt would turn them into a title bar. A
        // frameless window keeps every window-manager function (minimise and
        // close from the task bar).
        flags |= Qt::FramelessWindowHint;
    }

    QWidget* outer = zv::MakePanelWidget(h, border);
    outer->setWindowFlags(flags);
    // Tips show over every panel, active or not, as the desktop's do.
    outer->setAttribute(Qt::WA_AlwaysShowToolTips);
    outer->setWindowTitle(QString::fromUtf8(h->text.c_str()));
    outer->setFont(zv::FontFor(h->font));
    h->widget = outer;
    zv::Attach(h, outer);
    width = std::max(0, width);
    height = std::max(0, height);
    if (border > 0) {
        QWidget* client = zv::MakeClientArea(h, outer);
        client->setGeometry(border, border, width, height);
        h->client = client;
        zv::Attach(h, client);
        outer->resize(width + 2 * border, height + 2 * border);
        if (!(style & WS_THICKFRAME))
            outer->setFixedSize(outer->size());
        else
            outer->setMinimumSize(2 * border + 1, 2 * border + 1);
    } else {
        h->client = outer;
        if (style & WS_THICKFRAME)
            outer->resize(std::max(1, width), std::max(1, height));
        else
            outer->setFixedSize(std::max(1, width), std::max(1, height));
    }

    QPoint pos(x, y);
    if (ownerRelative && owner) {
        POINT origin;
        ClientToScreen(owner, &origin);
        pos += QPoint(origin.x, origin.y);
    }
    outer->move(pos);
    RequestedFramePos(h) = pos;
    if (owner) {
        h->owner = owner;
        owner->owned.push_back(h);
        // Owned panels stay above their owner and have no task-bar entry.
        outer->winId();
        owner->widget->winId();
        if (outer->windowHandle() && owner->widget->windowHandle())
            outer->windowHandle()->setTransientParent(owner->widget->window()->windowHandle());
    }
    h->lastReportedSize = zv::ClientSize(h);
    return h;
}

void ShowPanel(HWND panel, DLGPROC callback) {
    if (!zv::IsLive(panel) || panel->kind != zv::Kind::Panel) return;
    panel->dlgProc = callback;
    SendMessage(panel, WM_INITDIALOG, 0, 0);
    if (!zv::IsLive(panel)) return;
    zv::ReportSize(panel, true);
    if (!zv::IsLive(panel)) return;
    ApplyShow(panel, panel->recordedShow);
}

void EndWindow(HWND hwnd) {
    if (!zv::IsLive(hwnd) || hwnd->destroying) return;
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    if (zv::IsLive(hwnd) && !hwnd->destroying) DestroyWindow(hwnd);
}

bool DestroyWindow(HWND hwnd) {
    if (!zv::IsLive(hwnd) || hwnd->destroying) return false;
    DestroyTree(hwnd);
    zv::FlushGraveyard();
    return true;
}

bool IsWindow(HWND hwnd) { return zv::IsLive(hwnd); }

HWND GetDlgItem(HWND parent, int id) {
    if (!zv::IsLive(parent)) return nullptr;
    for (HWND c : parent->children)
        if (c->id == id && zv::IsLive(c)) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return zv::IsLive(hwnd) ? hwnd->id : 0; }

HWND GetParent(HWND hwnd) {
    if (!zv::IsLive(hwnd)) return nullptr;
    if (hwnd->parent) return hwnd->parent;
    return hwnd->owner;
}

HINSTANCE GetWindowInstance(HWND hwnd) { return zv::IsLive(hwnd) ? zv::Instance() : nullptr; }

bool SetWindowText(HWND hwnd, const std::string& text) {
    if (!zv::IsLive(hwnd)) return false;
    switch (hwnd->kind) {
    case zv::Kind::Custom: SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str())); return true;
    default: return zv::ControlMessage(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str())) != 0;
    }
}

std::string GetWindowText(HWND hwnd) {
    if (!zv::IsLive(hwnd)) return {};
    if (hwnd->kind == zv::Kind::Edit && hwnd->widget)
        return static_cast<QLineEdit*>(hwnd->widget.data())->text().toStdString();
    return hwnd->text;
}

bool EnableWindow(HWND hwnd, bool enable) {
    if (!zv::IsLive(hwnd)) return false;
    const bool wasDisabled = !hwnd->enabled;
    if (hwnd->enabled != enable) {
        hwnd->enabled = enable;
        if (QWidget* w = hwnd->widget) {
            const bool focused = QApplication::focusWidget() == w;
            // Qt takes the focus off a widget it disables and gives it back
            // to none; the desktop leaves it where it is, unannounced.
            zv::g_quietFocus = hwnd;
            w->setEnabled(enable);
            if (enable && zv::g_keptFocus == hwnd && !QApplication::focusWidget()) {
                w->setFocus(Qt::OtherFocusReason);
                zv::g_keptFocus = nullptr;
            }
            zv::g_quietFocus = nullptr;
            if (!enable && focused && QApplication::focusWidget() != w) zv::g_keptFocus = hwnd;
        }
        SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    }
    return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) { return zv::IsLive(hwnd) && hwnd->enabled; }

bool ShowWindow(HWND hwnd, int showCommand) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return false;
    const bool wasVisible = hwnd->widget->isVisible();
    if (hwnd->kind == zv::Kind::Panel) hwnd->recordedShow = showCommand;
    ApplyShow(hwnd, showCommand);
    return wasVisible;
}

bool IsWindowVisible(HWND hwnd) { return zv::IsLive(hwnd) && hwnd->widget && hwnd->widget->isVisible(); }

bool IsIconic(HWND hwnd) {
    return zv::IsLive(hwnd) && hwnd->widget && hwnd->widget->isWindow() &&
           (hwnd->widget->windowState() & Qt::WindowMinimized);
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return false;
    QWidget* w = hwnd->widget;
    width = std::max(0, width);
    height = std::max(0, height);
    if (!w->isWindow()) {
        w->setGeometry(x, y, width, height);
    } else if (Decorated(hwnd)) {
        const QMargins m = FrameMargins(hwnd);
        const QSize client(std::max(1, width - m.left() - m.right()), std::max(1, height - m.top() - m.bottom()));
        if (hwnd->style & WS_THICKFRAME)
            w->resize(client);
        else
            w->setFixedSize(client);
        w->move(x, y);
        RequestedFramePos(hwnd) = QPoint(x, y);
    } else {
        if (!(hwnd->style & WS_THICKFRAME)) w->setFixedSize(std::max(1, width), std::max(1, height));
        w->setGeometry(x, y, std::max(1, width), std::max(1, height));
        RequestedFramePos(hwnd) = QPoint(x, y);
        if (hwnd->client && hwnd->client != hwnd->widget) {
            const int b = hwnd->client->x();
            hwnd->client->setGeometry(b, b, std::max(0, width - 2 * b), std::max(0, height - 2 * b));
        }
    }
    if (hwnd->glWindow) zv::LayoutGLSurface(hwnd);
    zv::ReportSize(hwnd);
    if (repaint && zv::IsLive(hwnd)) InvalidateRect(hwnd, nullptr, true);
    return true;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
    if (!zv::IsLive(hwnd) || !hwnd->widget || !rect) return false;
    const QRect r = OuterRect(hwnd);
    rect->left = r.left();
    rect->top = r.top();
    rect->right = r.left() + r.width();
    rect->bottom = r.top() + r.height();
    return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
    if (!zv::IsLive(hwnd) || !rect) return false;
    const QSize s = zv::ClientSize(hwnd);
    *rect = RECT{0, 0, s.width(), s.height()};
    return true;
}

static QPoint ClientOriginOnScreen(HWND h) {
    QWidget* c = h->client;
    if (!c) return {};
    if (c->isWindow() && Decorated(h) && !c->isVisible()) {
        // Not framed yet: the client will sit inside the frame the window
        // manager adds at the requested position.
        const QMargins m = FrameMargins(h);
        return RequestedFramePos(h) + QPoint(m.left(), m.top());
    }
    return c->mapToGlobal(
        QPoint(h->kind == zv::Kind::Custom ? h->border : 0, h->kind == zv::Kind::Custom ? h->border : 0));
}

bool ScreenToClient(HWND hwnd, POINT* point) {
    if (!zv::IsLive(hwnd) || !point) return false;
    const QPoint o = ClientOriginOnScreen(hwnd);
    point->x -= o.x();
    point->y -= o.y();
    return true;
}

bool ClientToScreen(HWND hwnd, POINT* point) {
    if (!zv::IsLive(hwnd) || !point) return false;
    const QPoint o = ClientOriginOnScreen(hwnd);
    point->x += o.x();
    point->y += o.y();
    return true;
}

bool GetCursorPos(POINT* point) {
    if (!point) return false;
    const QPoint p = QCursor::pos();
    point->x = p.x();
    point->y = p.y();
    return true;
}

HWND SetFocus(HWND hwnd) {
    HWND previous = GetFocus();
    if (!hwnd) {
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        return previous;
    }
    if (!zv::IsLive(hwnd) || !hwnd->widget) return nullptr;
    QWidget* w = hwnd->widget;
    if (QWidget* top = w->window(); top && top->isVisible() && !top->isActiveWindow()) top->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    QWidget* f = QApplication::focusWidget();
    if (!f) return zv::IsLive(zv::g_keptFocus) ? zv::g_keptFocus : nullptr;
    HWND h = zv::RecordOf(f);
    return zv::IsLive(h) ? h : nullptr;
}

// The capture is kept by the layer: while the button that started a drag is
// held, Qt delivers every pointer event to the pressed window anyway, and no
// pointer grab of the X server is ever taken (it would block other clients).
HWND SetCapture(HWND hwnd) {
    HWND previous = zv::IsLive(g_capture) ? g_capture : nullptr;
    g_capture = zv::IsLive(hwnd) ? hwnd : nullptr;
    return previous;
}

bool ReleaseCapture() {
    g_capture = nullptr;
    return true;
}

HWND GetCapture() { return zv::IsLive(g_capture) ? g_capture : nullptr; }

void BeginWindowMove(HWND topLevel) {
    if (!zv::IsLive(topLevel) || !topLevel->widget) return;
    QWidget* w = topLevel->widget->window();
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    // The window manager measures the drag from where the pointer is when
    // the move starts. A posted request to move can be handled after the
    // pointer has left the point where the button went down; the layer then
    // follows the pointer itself from that point, so the window keeps to it.
    const QPoint pressedAt = zv::g_leftPressAt;
    if (QCursor::pos() == pressedAt)
        if (QWindow* wh = w->windowHandle(); wh && wh->startSystemMove()) return;
    new MoveFollower(w, pressedAt);
}

void SetWindowData(HWND hwnd, void* data) {
    if (zv::IsLive(hwnd)) hwnd->userData = data;
}

void* GetWindowData(HWND hwnd) { return zv::IsLive(hwnd) ? hwnd->userData : nullptr; }

void SetClassCursor(const char* className, Cursor cursor) {
    if (!className) return;
    auto it = g_classes.find(className);
    if (it == g_classes.end()) return;
    it->second->cursor = cursor;
    for (HWND h : g_live)
        if (h->cls == it->second && h->widget) h->widget->setCursor(ShapeOf(cursor));
}

void SetWindowCursor(HWND hwnd, Cursor cursor) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return;
    if (hwnd->widget->cursor().shape() != ShapeOf(cursor)) hwnd->widget->setCursor(ShapeOf(cursor));
}

std::uintptr_t GetNativeWindowId(HWND hwnd) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return 0;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
    // Only what exists already: asking Qt for an id would make the window.
    if (!hwnd->widget->isWindow() && hwnd->glWindow) return zv::GLSurfaceWindowId(hwnd);
    return std::uintptr_t(hwnd->widget->internalWinId());
}

double GetDevicePixelRatio(HWND hwnd) {
    if (zv::IsLive(hwnd) && hwnd->widget) return hwnd->widget->devicePixelRatioF();
    return qApp ? qApp->devicePixelRatio() : 1.0;
}
