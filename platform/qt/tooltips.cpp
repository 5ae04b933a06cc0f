// The tooltip window and its tools.
//
// Implements: CreateTooltipWindow, TooltipHasTool, TooltipDeleteTool,
// TooltipAddTool, TooltipToolText, TooltipSetMaxWidth, TooltipSetAutoPop.
//
// A tool is a window; its text becomes the tooltip of the window's widget
// (for a panel, of its client area, so the tip covers the whole panel where
// no control has a tip of its own). Adding a tool again replaces its text.
// Long texts are broken into lines no wider than the maximum width. With
// the balloon style (0x40) the tip is drawn by the layer: a rounded window
// in the tooltip's colours with a pointer toward its tool (below the tool,
// or above it at the bottom of the screen); otherwise Qt's plain tip shows.
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

#include "platform/qt/internal.h"

namespace {

std::vector<HWND> g_tooltips;

constexpr std::uint32_t kBalloonStyle = 0x40;
constexpr int kPad = 8, kRadius = 10, kStem = 12, kStemHalf = 8;

// The balloon window: one for the program, shown for one tool at a time.
class Balloon : public QWidget {
public:
    Balloon() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { hide(); });
    }

    // Shows text for tool (a widget) in the colours and for the time given.
    void ShowFor(QWidget* tool, const QString& text, QColor fore, QColor back, int autoPopMs) {
        tool_ = tool;
        text_ = text;
        fore_ = fore;
        back_ = back;
        setFont(QToolTip::font());
        const QFontMetrics fm(font());
        const QSize body = fm.size(0, text_) + QSize(2 * kPad, 2 * kPad);
        const QRect toolRect(tool->mapToGlobal(QPoint(0, 0)), tool->size());
        const QScreen* screen = tool->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
        below_ = toolRect.bottom() + kStem + body.height() < area.bottom();
        const int tipX = toolRect.center().x();
        int left = std::clamp(tipX - kRadius - kStemHalf, area.left(), area.right() - body.width());
        stemX_ = std::clamp(tipX - left, kRadius + kStemHalf, body.width() - kRadius - kStemHalf);
        const int top = below_ ? toolRect.bottom() + 1 : toolRect.top() - kStem - body.height();
        setGeometry(left, top, body.width(), body.height() + kStem);
        setMask(QRegion(Shape().toFillPolygon().toPolygon()));
        show();
        raise();
        update();
        if (autoPopMs > 0) timer_.start(autoPopMs);
    }
    QWidget* Tool() const { return tool_; }
    QString Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shape(), back_);
        p.setPen(QPen(fore_, 1));
        p.drawPath(Shape());
        p.setPen(fore_);
        const int y = below_ ? kStem : 0;
        p.drawText(QRect(kPad, y + kPad, width() - 2 * kPad, height() - kStem - 2 * kPad), Qt::AlignLeft | Qt::AlignTop,
                   text_);
    }

private:
    // A rounded body with the stem on the side toward the tool.
    QPainterPath Shape() const {
        const int w = width(), h = height() - kStem;
        const int bodyTop = below_ ? kStem : 0;
        QPainterPath body;
        body.addRoundedRect(QRectF(0.5, bodyTop + 0.5, w - 1, h - 1), kRadius, kRadius);
        QPainterPath stem;
        if (below_) {
            stem.moveTo(stemX_ - kStemHalf, bodyTop + 1);
            stem.lineTo(stemX_ - kStemHalf / 2.0, 0.5);
            stem.lineTo(stemX_ + kStemHalf, bodyTop + 1);
        } else {
            stem.moveTo(stemX_ - kStemHalf, h - 1);
            stem.lineTo(stemX_ - kStemHalf / 2.0, h + kStem - 0.5);
            stem.lineTo(stemX_ + kStemHalf, h - 1);
        }
        stem.closeSubpath();
        return body.united(stem);
    }

    QPointer<QWidget> tool_;
    QString text_;
    QColor fore_, back_;
    bool below_ = true;
    int stemX_ = kRadius + kStemHalf;
    QTimer timer_;
};

Balloon* TheBalloon() {
    static QPointer<Balloon> balloon;
    if (!balloon) balloon = new Balloon;
    return balloon;
}

HWND TooltipOf(QWidget* tool, std::string* text);

// Shows balloons instead of Qt's tip for the tools of balloon tooltips, and
// takes them down when the pointer leaves or presses.
class BalloonWatch : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(object);
        if (!w) return false;
        switch (e->type()) {
        case QEvent::ToolTip: {
            std::string text;
            HWND tip = TooltipOf(w, &text);
            if (!tip || !(tip->style & kBalloonStyle)) return false;
            TheBalloon()->ShowFor(w, w->toolTip(), zv::ToQColor(tip->tipText), zv::ToQColor(tip->tipBack),
                                  tip->tipAutoPop);
            return true;  // no plain tip as well
        }
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            if (TheBalloon()->isVisible() && TheBalloon()->Tool() == w) TheBalloon()->hide();
            return false;
        default: return false;
        }
    }
};

BalloonWatch* Watch() {
    static BalloonWatch* watch = new BalloonWatch;
    return watch;
}

bool IsTooltip(HWND h) { return zv::IsLive(h) && h->kind == zv::Kind::Tooltip; }

QWidget* ToolWidget(HWND tool) {
    if (!zv::IsLive(tool)) return nullptr;
    return tool->kind == zv::Kind::Panel ? tool->client.data() : tool->widget.data();
}

QString Wrap(const QString& text, int maxWidth) {
    if (maxWidth <= 0) return text;
    const QFontMetrics fm(QToolTip::font());
    QStringList lines;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : para.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && fm.horizontalAdvance(candidate) > maxWidth) {
                lines << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void Apply(HWND tip, HWND tool, const std::string& text) {
    QWidget* w = ToolWidget(tool);
    if (!w) return;
    w->setToolTip(Wrap(QString::fromUtf8(text.c_str()), tip->tipMaxWidth));
    w->setToolTipDuration(tip->tipAutoPop);
    // A screen reader reads the tip unbroken, as the window's description.
    w->setAccessibleDescription(QString::fromUtf8(text.c_str()));
    if (tip->style & kBalloonStyle) {
        w->removeEventFilter(Watch());
        w->installEventFilter(Watch());
    }
}

void Clear(QWidget* w) {
    w->setToolTip(QString());
    w->setAccessibleDescription(QString());
}

std::vector<std::pair<HWND, std::string>>::iterator Find(HWND tip, HWND tool) {
    return std::find_if(tip->tools.begin(), tip->tools.end(), [&](const auto& t) { return t.first == tool; });
}

HWND TooltipOf(QWidget* tool, std::string* text) {
    for (HWND tip : g_tooltips)
        for (const auto& [t, s] : tip->tools)
            if (ToolWidget(t) == tool) {
                *text = s;
                return tip;
            }
    return nullptr;
}

}  // namespace

namespace zv {

QString ShownTipText() {
    if (Balloon* b = TheBalloon(); b->isVisible()) return b->Text();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

std::string ToolText(HWND h) {
    for (HWND tip : g_tooltips)
        for (const auto& [tool, text] : tip->tools)
            if (tool == h) return text;
    return {};
}

void ForgetTool(HWND h) {
    if (h && h->kind == Kind::Tooltip) {
        for (auto& [tool, text] : h->tools)
            if (QWidget* w = ToolWidget(tool)) Clear(w);
        h->tools.clear();
        g_tooltips.erase(std::remove(g_tooltips.begin(), g_tooltips.end(), h), g_tooltips.end());
        return;
    }
    for (HWND tip : g_tooltips) {
        auto& tools = tip->tools;
        tools.erase(std::remove_if(tools.begin(), tools.end(), [&](const auto& t) { return t.first == h; }),
                    tools.end());
    }
}

}  // namespace zv

HWND CreateTooltipWindow(HWND owner, std::uint32_t style) {
    if (owner && !zv::IsLive(owner)) return nullptr;
    HWND h = zv::NewRecord(zv::Kind::Tooltip);
    h->style = style;
    if (owner) {
        h->owner = owner;
        owner->owned.push_back(h);
    }
    g_tooltips.push_back(h);
    return h;
}

bool TooltipHasTool(HWND tooltip, HWND tool) {
    return IsTooltip(tooltip) && Find(tooltip, tool) != tooltip->tools.end();
}

bool TooltipDeleteTool(HWND tooltip, HWND tool) {
    if (!IsTooltip(tooltip)) return false;
    auto it = Find(tooltip, tool);
    if (it == tooltip->tools.end()) return false;
    if (QWidget* w = ToolWidget(tool)) Clear(w);
    tooltip->tools.erase(it);
    return true;
}

bool TooltipAddTool(HWND tooltip, HWND tool, const std::string& text) {
    if (!IsTooltip(tooltip) || !zv::IsLive(tool) || !ToolWidget(tool)) return false;
    auto it = Find(tooltip, tool);
    if (it != tooltip->tools.end())
        it->second = text;
    else
        tooltip->tools.emplace_back(tool, text);
    Apply(tooltip, tool, text);
    return true;
}

std::string TooltipToolText(HWND tooltip, HWND tool) {
    if (!IsTooltip(tooltip)) return {};
    auto it = Find(tooltip, tool);
    return it == tooltip->tools.end() ? std::string() : it->second;
}

void TooltipSetMaxWidth(HWND tooltip, int pixels) {
    if (!IsTooltip(tooltip)) return;
    tooltip->tipMaxWidth = pixels;
    for (auto& [tool, text] : tooltip->tools) Apply(tooltip, tool, text);
}

void TooltipSetColors(HWND tooltip, COLORREF text, COLORREF back) {
    if (!IsTooltip(tooltip)) return;
    tooltip->tipText = text;
    tooltip->tipBack = back;
}

void TooltipSetAutoPop(HWND tooltip, int milliseconds) {
    if (!IsTooltip(tooltip)) return;
    tooltip->tipAutoPop = milliseconds;
    for (auto& [tool, text] : tooltip->tools) Apply(tooltip, tool, text);
}
