// Messages, the queue, timers and the message loop.
//
// Implements: SendMessage, PostMessage, PostQuitMessage, DefWindowProc,
// SetTimer, KillTimer, PeekMessage, GetMessage, TranslateMessage,
// DispatchMessage, IsDialogMessage, GetActiveWindow, WaitMessage,
// QuitExitCode; internally the panels' and controls' default handling and
// the delivery of timers and posted messages while a modal box or dialog
// runs its own loop.
//
// Input never waits in the queue: Qt's events are dispatched to the window
// procedures as they are processed (inside PeekMessage, GetMessage and
// WaitMessage). The queue holds posted messages and the quit message; timer
// messages are made when nothing else is waiting, one per due timer, and
// the timer's next due time is counted from when its message was taken, so a
// busy thread never finds a backlog.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/qt/internal.h"

namespace zv {
int g_dispatchDepth = 0;
int g_modalDepth = 0;
}  // namespace zv

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    HWND hwnd;
    WPARAM id;
    std::chrono::milliseconds interval;
    Clock::time_point due;
};

std::vector<Timer> g_timers;
std::deque<MSG> g_posted;
bool g_quitPending = false;
int g_quitCode = 0;
int g_takenQuitCode = 0;
QTimer* g_wake = nullptr;  // fires at the next due timer so a wait ends in time
QObject* g_pump = nullptr;
bool g_modalDelivering = false;

struct DepthGuard {
    DepthGuard() { ++zv::g_dispatchDepth; }
    ~DepthGuard() { --zv::g_dispatchDepth; }
};

void ArmWake() {
    if (!g_wake) return;
    if (g_timers.empty()) {
        g_wake->stop();
        return;
    }
    auto next = g_timers.front().due;
    for (const Timer& t : g_timers) next = std::min(next, t.due);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    g_wake->start(int(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

bool TakeQueued(MSG* out, bool remove) {
    if (!g_posted.empty()) {
        *out = g_posted.front();
        if (remove) g_posted.pop_front();
        return true;
    }
    if (g_quitPending) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(g_quitCode), 0};
        if (remove) {
            g_quitPending = false;
            g_takenQuitCode = g_quitCode;
        }
        return true;
    }
    return false;
}

bool TakeTimer(MSG* out, bool remove) {
    const auto now = Clock::now();
    Timer* best = nullptr;
    for (Timer& t : g_timers)
        if (t.due <= now && (!best || t.due < best->due)) best = &t;
    if (!best) return false;
    *out = MSG{best->hwnd, WM_TIMER, best->id, 0};
    if (remove) {
        best->due = now + best->interval;
        ArmWake();
    }
    return true;
}

void ProcessQtEvents(QEventLoop::ProcessEventsFlags flags) {
    zv::FlushGraveyard();
    QCoreApplication::processEvents(flags);
    zv::FlushGraveyard();
}

// While a modal box or dialog runs Qt's loop instead of ours, its wake-ups
// deliver what our loop would have: posted messages, then due timers.
void DeliverDuringModal() {
    if (zv::g_modalDepth == 0 || g_modalDelivering) return;
    g_modalDelivering = true;
    MSG m;
    for (int guard = 0; guard < 1000 && !g_posted.empty(); ++guard) {
        m = g_posted.front();
        g_posted.pop_front();
        DispatchMessage(&m);
    }
    for (int guard = 0; guard < 100 && TakeTimer(&m, true); ++guard) DispatchMessage(&m);
    g_modalDelivering = false;
    ArmWake();
}

class Pump : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            DeliverDuringModal();
            return true;
        }
        return QObject::event(e);
    }

protected:
    // A disabled window that kept the focus loses it, announced, before
    // another widget gains it.
    bool eventFilter(QObject* target, QEvent* e) override {
        // The application hears of a palette change once (a new palette, a
        // style or theme change); the windows are told from here, each once.
        if (e->type() == QEvent::ApplicationPaletteChange && target == qApp) {
            zv::BroadcastColorChange();
            return false;
        }
        // Pressed anywhere (a text box too): where a window move starts.
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            zv::g_leftPressAt = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            return false;
        }
        // Released wherever the focus is (a text box too): no longer held.
        if (e->type() == QEvent::KeyRelease) {
            zv::KeyReleased(static_cast<QKeyEvent*>(e));
            return false;
        }
        if (e->type() == QEvent::ApplicationStateChange &&
            static_cast<QApplicationStateChangeEvent*>(e)->applicationState() != Qt::ApplicationActive) {
            zv::ForgetHeldKeys();
            return false;
        }
        if (e->type() == QEvent::FocusIn && zv::IsLive(zv::g_keptFocus) && target != zv::g_keptFocus->widget.data() &&
            target->isWidgetType()) {
            HWND kept = zv::g_keptFocus;
            zv::g_keptFocus = nullptr;
            zv::g_lastFocusLost = kept;
            SendMessage(kept, WM_KILLFOCUS, WPARAM(zv::RecordOf(target)), 0);
        }
        return false;
    }
};

void WakeForModal() {
    if (zv::g_modalDepth > 0 && g_pump) QCoreApplication::postEvent(g_pump, new QEvent(QEvent::User));
}

}  // namespace

namespace zv {

void InitLoop() {
    if (g_wake) return;
    g_pump = new Pump;
    qApp->installEventFilter(g_pump);
    g_wake = new QTimer;
    g_wake->setSingleShot(true);
    g_wake->setTimerType(Qt::PreciseTimer);
    QObject::connect(g_wake, &QTimer::timeout, [] { DeliverDuringModal(); });
}

void RemoveWindowMessages(HWND hwnd) {
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   g_timers.end());
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   g_posted.end());
    ArmWake();
}

ModalScope::ModalScope() {
    ++g_modalDepth;
    WakeForModal();
    ArmWake();
}
ModalScope::~ModalScope() { --g_modalDepth; }

LRESULT DefaultPanelMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: EndWindow(hwnd); break;
        case SC_MINIMIZE:
            if (!IsIconic(hwnd)) ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
            break;
        default: break;
        }
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) BeginWindowMove(hwnd);
        return 0;
    case WM_SETFONT:
        if (IsFont(HFONT(wParam))) {
            hwnd->font = HFONT(wParam);
            if (hwnd->widget) hwnd->widget->setFont(FontFor(hwnd->font));
        }
        return 0;
    case WM_SETTEXT: return ControlMessage(hwnd, message, wParam, lParam);
    default: return 0;
    }
}

}  // namespace zv

// ------------------------------------------------------------------ messages

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!zv::IsLive(hwnd)) return 0;
    DepthGuard depth;
    switch (hwnd->kind) {
    case zv::Kind::Custom:
        if (hwnd->cls && hwnd->cls->proc) return hwnd->cls->proc(hwnd, message, wParam, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case zv::Kind::Panel:
        if (hwnd->dlgProc) {
            const std::int32_t r = hwnd->dlgProc(hwnd, message, wParam, lParam);
            if (r != 0) return r;
            if (!zv::IsLive(hwnd)) return 0;
        }
        return zv::DefaultPanelMessage(hwnd, message, wParam, lParam);
    default: return zv::ControlMessage(hwnd, message, wParam, lParam);
    }
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !zv::IsLive(hwnd)) return false;
    g_posted.push_back(MSG{hwnd, message, wParam, lParam});
    WakeForModal();
    return true;
}

void PostQuitMessage(int exitCode) {
    g_quitPending = true;
    g_quitCode = exitCode;
    if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!zv::IsLive(hwnd)) return 0;
    switch (message) {
    case WM_SETTEXT:
        hwnd->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (hwnd->widget && hwnd->widget->isWindow())
            hwnd->widget->setWindowTitle(QString::fromUtf8(hwnd->text.c_str()));
        return 1;
    case WM_SETFONT:
        if (!wParam || zv::IsFont(HFONT(wParam))) hwnd->font = HFONT(wParam);
        if (lParam && IsWindowVisible(hwnd)) InvalidateRect(hwnd, nullptr, true);
        return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) BeginWindowMove(zv::TopLevelOf(hwnd));
        return 0;
    case WM_PAINT:
        hwnd->invalid = QRegion();
        hwnd->eraseNeeded = false;
        return 0;
    default: return 0;
    }
}

bool SetTimer(HWND hwnd, WPARAM id, unsigned milliseconds) {
    if (!zv::IsLive(hwnd)) return false;
    // The desktop's shortest timer interval; shorter ones are raised to it.
    const auto interval = std::chrono::milliseconds(std::max(10u, std::min(milliseconds, 0x7FFFFFFFu)));
    const auto due = Clock::now() + interval;
    for (Timer& t : g_timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = interval;
            t.due = due;
            ArmWake();
            return true;
        }
    g_timers.push_back(Timer{hwnd, id, interval, due});
    ArmWake();
    return true;
}

bool KillTimer(HWND hwnd, WPARAM id) {
    const auto before = g_timers.size();
    g_timers.erase(
        std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
        g_timers.end());
    ArmWake();
    return g_timers.size() != before;
}

bool PeekMessage(MSG* msg, UINT removeFlag) {
    MSG local;
    MSG* out = msg ? msg : &local;
    const bool remove = (removeFlag & PM_REMOVE) != 0;
    if (TakeQueued(out, remove)) return true;
    ProcessQtEvents(QEventLoop::AllEvents);
    if (TakeQueued(out, remove)) return true;
    return TakeTimer(out, remove);
}

int GetMessage(MSG* msg) {
    MSG local;
    MSG* out = msg ? msg : &local;
    for (;;) {
        if (TakeQueued(out, true)) break;
        ProcessQtEvents(QEventLoop::AllEvents);
        if (TakeQueued(out, true) || TakeTimer(out, true)) break;
        ArmWake();
        ProcessQtEvents(QEventLoop::WaitForMoreEvents);
        if (TakeQueued(out, true) || TakeTimer(out, true)) break;
    }
    return out->message == WM_QUIT ? 0 : 1;
}

bool TranslateMessage(const MSG*) {
    // Characters are made from Qt's key events as they are delivered.
    return false;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd || !zv::IsLive(msg->hwnd)) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool IsDialogMessage(HWND panel, const MSG* msg) {
    // Dialog keys are handled as Qt delivers them (the control is asked with
    // WM_GETDLGCODE first); queued messages are never keys.
    (void)panel;
    (void)msg;
    return false;
}

HWND GetActiveWindow() {
    QWidget* w = QApplication::activeWindow();
    if (!w) return nullptr;
    HWND h = zv::RecordOf(w);
    return zv::IsLive(h) ? h : nullptr;
}

void WaitMessage() {
    MSG m;
    if (TakeQueued(&m, false) || TakeTimer(&m, false)) return;
    ArmWake();
    ProcessQtEvents(QEventLoop::WaitForMoreEvents);
}

int QuitExitCode() { return g_takenQuitCode; }
