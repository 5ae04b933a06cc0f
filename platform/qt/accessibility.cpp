// What screen readers are told of the windows, through Qt's accessible
// interfaces (on Linux Qt serves them over AT-SPI).
//
// Implements: SetAccessibleRole, SetAccessibleName, GetAccessibleName,
// GetAccessibleDescription, GetAccessibleRole, DoAccessiblePressForTest,
// SetAccessibleValue, GetAccessibleValue, DoAccessibleSetValueForTest;
// internally the interfaces of custom windows (push buttons with a press
// action, charts, sliders with a value) and of labels that show a named
// value, and the events that tell a reader a text or a value changed.
//
// Panels, text boxes and labels keep Qt's own interfaces: a panel is named
// by its caption, a text box has its text, a label its text as its name.
// The layer adds the names the program gives (QWidget::accessibleName) and
// the tooltip texts as descriptions (tooltips.cpp).
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/qt/internal.h"
#include "platform/testing.h"

namespace {

HWND LiveRecord(QWidget* w) {
    HWND h = zv::RecordOf(w);
    return zv::IsLive(h) ? h : nullptr;
}

QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A push button's name: the one the program gave, else its tooltip (the
// command it stands for), else its caption.
QString ButtonName(HWND h) {
    if (!h->accessibleName.empty()) return Utf8(h->accessibleName);
    const std::string tip = zv::ToolText(h);
    return Utf8(tip.empty() ? h->text : tip);
}

const QString& PressAction() {
    static const QString name = QAccessibleActionInterface::pressAction();
    return name;
}

class CustomAccessible : public QAccessibleWidget {
public:
    CustomAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override {
        HWND h = LiveRecord(widget());
        if (!h) return {};
        if (t == QAccessible::Name) {
            if (h->role == AccessibleRole::PushButton) return ButtonName(h);
            return Utf8(h->accessibleName);
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        HWND h = LiveRecord(widget());
        // The layer keeps a disabled window's focus where it was.
        if (h && GetFocus() == h) s.focused = true;
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        HWND h = LiveRecord(widget());
        if (h && h->role == AccessibleRole::PushButton) names << PressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        HWND h = LiveRecord(widget());
        if (h && h->role == AccessibleRole::PushButton && action == PressAction()) {
            // Posted: the reader's call returns at once, even when the click
            // opens a dialog that waits for the user.
            if (h->enabled) PostMessage(h, BM_CLICK, 0, 0);
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        HWND h = LiveRecord(widget());
        if (h && action == PressAction()) {
            const std::string keys = GetKeyShortcutText(h);
            if (!keys.empty()) return {Utf8(keys)};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// A slider: its value, range and the words for the value as the program
// gave them; a reader's new value is posted to the window, which takes it
// as a move of its own.
class SliderAccessible : public CustomAccessible, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(QWidget* w) : CustomAccessible(w, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return CustomAccessible::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        HWND h = LiveRecord(widget());
        if (h && t == QAccessible::Value) return Utf8(h->accessibleValue.text);
        return CustomAccessible::text(t);
    }

    QVariant currentValue() const override { return Value().value; }
    QVariant maximumValue() const override { return Value().maximum; }
    QVariant minimumValue() const override { return Value().minimum; }
    QVariant minimumStepSize() const override { return 1.0; }
    void setCurrentValue(const QVariant& value) override {
        HWND h = LiveRecord(widget());
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!h || !h->enabled || !ok || !std::isfinite(v)) return;
        const AccessibleValue& a = h->accessibleValue;
        // Posted, as a press is: the reader's call returns at once.
        PostMessage(h, WM_READERSETVALUE, 0, LPARAM(std::llround(std::clamp(v, a.minimum, a.maximum))));
    }

private:
    AccessibleValue Value() const {
        HWND h = LiveRecord(widget());
        return h ? h->accessibleValue : AccessibleValue{};
    }
};

// A label that shows a value under a name of its own ("Elapsed TIME"): the
// name says what it is and its text, readable as text, what it is now.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValueLabelAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Shown();
        return QAccessibleWidget::text(t);
    }

    // Read-only text: no selection, no caret.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString s = Shown();
        if (end < 0 || end > s.size()) end = int(s.size());
        start = std::clamp(start, 0, end);
        return s.mid(start, end - start);
    }
    int characterCount() const override { return int(Shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    QString Shown() const {
        auto* label = qobject_cast<QLabel*>(widget());
        return label ? label->text() : QString();
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    HWND h = zv::RecordOf(w);
    if (!zv::IsLive(h) || h->widget.data() != w) return nullptr;
    switch (h->kind) {
    case zv::Kind::Custom:
        switch (h->role) {
        case AccessibleRole::PushButton: return new CustomAccessible(w, QAccessible::Button);
        case AccessibleRole::Chart: return new CustomAccessible(w, QAccessible::Chart);
        case AccessibleRole::Slider: return new SliderAccessible(w);
        default: return new CustomAccessible(w, QAccessible::Client);
        }
    default: return nullptr;  // Qt's own; a named label's is registered (Renew)
    }
}

void Forget(QWidget* w) {
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(w))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
}

// Interfaces are made once per widget and kept; a change of what the
// window is needs a new one. A named label gets its own at once: Qt's
// factory for labels comes before any the layer can install.
void Renew(HWND h) {
    QWidget* w = h->widget;
    if (!w) return;
    Forget(w);
    if (h->kind == zv::Kind::Label && !h->accessibleName.empty())
        QAccessible::registerAccessibleInterface(new ValueLabelAccessible(w));
}

}  // namespace

namespace zv {

void InitAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
}

void AccessibleTextChanged(HWND h, const QString& before, const QString& after) {
    if (!QAccessible::isActive() || !IsLive(h) || !h->widget || before == after) return;
    if (h->kind == Kind::Label && !h->accessibleName.empty()) {
        QAccessibleTextUpdateEvent e(h->widget, 0, before, after);
        QAccessible::updateAccessibility(&e);
    }
}

}  // namespace zv

void SetAccessibleRole(HWND hwnd, AccessibleRole role) {
    if (!zv::IsLive(hwnd) || hwnd->kind != zv::Kind::Custom || hwnd->role == role) return;
    hwnd->role = role;
    Renew(hwnd);
}

void SetAccessibleName(HWND hwnd, const std::string& name) {
    if (!zv::IsLive(hwnd) || hwnd->accessibleName == name) return;
    const bool wasNamed = !hwnd->accessibleName.empty();
    hwnd->accessibleName = name;
    if (!hwnd->widget) return;
    // Qt's own interfaces read the widget's name; ours the record's. Qt
    // tells readers of the change.
    hwnd->widget->setAccessibleName(name.empty() ? QString() : Utf8(name));
    if (hwnd->kind == zv::Kind::Label && wasNamed != !name.empty()) Renew(hwnd);
}

std::string GetAccessibleName(HWND hwnd) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return {};
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hwnd->widget);
    return a ? a->text(QAccessible::Name).toUtf8().toStdString() : std::string();
}

std::string GetAccessibleDescription(HWND hwnd) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return {};
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hwnd->widget);
    return a ? a->text(QAccessible::Description).toUtf8().toStdString() : std::string();
}

AccessibleRole GetAccessibleRole(HWND hwnd) { return zv::IsLive(hwnd) ? hwnd->role : AccessibleRole::None; }

bool DoAccessiblePressForTest(HWND hwnd) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return false;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hwnd->widget);
    QAccessibleActionInterface* action = a ? a->actionInterface() : nullptr;
    if (!action || !action->actionNames().contains(PressAction())) return false;
    action->doAction(PressAction());
    return true;
}

void SetAccessibleValue(HWND hwnd, const AccessibleValue& value) {
    if (!zv::IsLive(hwnd)) return;
    AccessibleValue& now = hwnd->accessibleValue;
    const bool changed = now.value != value.value || now.text != value.text;
    now = value;
    if (changed && hwnd->widget && hwnd->role == AccessibleRole::Slider && QAccessible::isActive()) {
        QAccessibleValueChangeEvent e(hwnd->widget.data(), value.value);
        QAccessible::updateAccessibility(&e);
    }
}

AccessibleValue GetAccessibleValue(HWND hwnd) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return {};
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hwnd->widget);
    QAccessibleValueInterface* v = a ? a->valueInterface() : nullptr;
    if (!v) return {};
    return {v->currentValue().toDouble(), v->minimumValue().toDouble(), v->maximumValue().toDouble(),
            a->text(QAccessible::Value).toUtf8().toStdString()};
}

bool DoAccessibleSetValueForTest(HWND hwnd, double value) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return false;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hwnd->widget);
    QAccessibleValueInterface* v = a ? a->valueInterface() : nullptr;
    if (!v) return false;
    v->setCurrentValue(value);
    return true;
}
