// The keyboard across windows: shortcuts that press a button from any of
// the program's windows, F6 between the windows, and the Tab order.
//
// Implements: SetKeyShortcut, GetKeyShortcutText, SetTabOrder,
// IsKeyboardInUse; internally
// the application-wide key filter (shortcuts and F6) and the focus moves
// of Tab and the arrows from custom windows.
//
// The filter sees a key before the window with the focus does, so a
// shortcut works whichever control has the focus, a text box included; it
// stands aside while a box, a file dialog or a menu is open (their keys are
// theirs).
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/qt/internal.h"

namespace {

struct Shortcut {
    WPARAM vk;
    UINT modifiers;
    int qtKey;  // the key with its modifiers, as Qt names it
    HWND button;
};
std::vector<Shortcut> g_shortcuts;
bool g_keyboardInUse = false;

void KeyboardInUse(bool on) {
    if (on == g_keyboardInUse) return;
    g_keyboardInUse = on;
    if (HWND focus = GetFocus()) InvalidateRect(focus, nullptr, false);
}

constexpr UINT kAllModifiers = MOD_ALT | MOD_CONTROL | MOD_SHIFT;

UINT ModifiersOf(Qt::KeyboardModifiers m) {
    UINT r = 0;
    if (m & Qt::AltModifier) r |= MOD_ALT;
    if (m & Qt::ControlModifier) r |= MOD_CONTROL;
    if (m & Qt::ShiftModifier) r |= MOD_SHIFT;
    return r;
}

// The Qt key of a virtual key that may carry a shortcut; 0 for keys that
// move the focus or type.
int QtKeyOf(WPARAM vk, UINT modifiers) {
    const bool command = (modifiers & (MOD_ALT | MOD_CONTROL)) != 0;
    if (vk >= 'A' && vk <= 'Z' && command) return Qt::Key_A + int(vk - 'A');
    if (vk >= '0' && vk <= '9' && command) return Qt::Key_0 + int(vk - '0');
    if (vk >= 0x70 && vk <= 0x87 && vk != VK_F6 && !(vk == VK_F10 && modifiers == MOD_SHIFT))
        return Qt::Key_F1 + int(vk - 0x70);
    return 0;
}

int WithModifiers(int key, UINT modifiers) {
    int k = key;
    if (modifiers & MOD_SHIFT) k |= Qt::SHIFT;
    if (modifiers & MOD_CONTROL) k |= Qt::CTRL;
    if (modifiers & MOD_ALT) k |= Qt::ALT;
    return k;
}

bool Shown(HWND h) { return zv::IsLive(h) && h->widget && h->widget->isVisible() && h->enabled && !IsIconic(h); }

// The first place in window w where the keyboard can go.
HWND FirstStop(HWND panel) {
    QWidget* top = panel->widget;
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
        if (w->window() != top || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(top) || !w->isEnabled())
            continue;
        if (HWND h = zv::RecordOf(w); zv::IsLive(h)) return h;
    }
    for (HWND c : panel->children)
        if (zv::IsLive(c) && c->kind == zv::Kind::Custom && c->widget && c->widget->isVisibleTo(top)) return c;
    return nullptr;
}

// F6: to the next (or previous) shown window of the program.
void NextWindow(HWND from, bool forward) {
    std::vector<HWND> order;
    for (HWND p : zv::PanelsInOrder())
        if (Shown(p) && FirstStop(p)) order.push_back(p);
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), from);
    std::size_t i = 0;
    if (at != order.end()) {
        const std::size_t n = order.size(), here = std::size_t(at - order.begin());
        i = forward ? (here + 1) % n : (here + n - 1) % n;
    } else if (!forward) {
        i = order.size() - 1;
    }
    if (HWND stop = FirstStop(order[i])) SetFocus(stop);
}

class KeyFilter : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) KeyboardInUse(false);
        if (e->type() == QEvent::KeyPress) KeyboardInUse(true);
        if (e->type() != QEvent::KeyPress || zv::g_modalDepth > 0 || QApplication::activePopupWidget()) return false;
        auto* w = qobject_cast<QWidget*>(target);
        if (!w) return false;
        HWND h = zv::RecordAt(w);
        if (!zv::IsLive(h)) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        const UINT modifiers = ModifiersOf(ke->modifiers());
        const int key = ke->key();
        if (key == Qt::Key_F6 && (modifiers & ~MOD_SHIFT) == 0) {
            if (!ke->isAutoRepeat()) NextWindow(zv::TopLevelOf(h), modifiers == 0);
            return true;
        }
        for (const Shortcut& s : g_shortcuts) {
            if (s.qtKey != WithModifiers(key, modifiers)) continue;
            if (!ke->isAutoRepeat() && zv::IsLive(s.button)) PostMessage(s.button, BM_CLICK, 0, 0);
            return true;
        }
        return false;
    }
};

}  // namespace

namespace zv {

void InitKeyboard() {
    static KeyFilter* filter = nullptr;
    if (filter) return;
    filter = new KeyFilter;
    qApp->installEventFilter(filter);
}

}  // namespace zv

bool SetKeyShortcut(WPARAM virtualKey, UINT modifiers, HWND button) {
    if (modifiers & ~kAllModifiers) return false;
    const int key = QtKeyOf(virtualKey, modifiers);
    if (key == 0) return false;
    g_shortcuts.erase(std::remove_if(g_shortcuts.begin(), g_shortcuts.end(),
                                     [&](const Shortcut& s) { return s.vk == virtualKey && s.modifiers == modifiers; }),
                      g_shortcuts.end());
    if (!button) return true;
    if (!zv::IsLive(button)) return false;
    g_shortcuts.push_back({virtualKey, modifiers, WithModifiers(key, modifiers), button});
    return true;
}

bool IsKeyboardInUse() { return g_keyboardInUse; }

std::string GetKeyShortcutText(HWND button) {
    for (const Shortcut& s : g_shortcuts)
        if (s.button == button && zv::IsLive(button))
            return QKeySequence(s.qtKey).toString(QKeySequence::PortableText).toUtf8().toStdString();
    return {};
}

void SetTabOrder(HWND first, HWND second) {
    if (!zv::IsLive(first) || !zv::IsLive(second) || !first->widget || !second->widget) return;
    if (first->widget->window() != second->widget->window()) return;
    QWidget::setTabOrder(first->widget, second->widget);
}
