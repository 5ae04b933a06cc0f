// The tooltip window and its tools.
//
// Implements: CreateTooltipWindow, TooltipHasTool, TooltipDeleteTool,
// TooltipAddTool, TooltipToolText, TooltipSetMaxWidth, TooltipSetAutoPop.
//
// A tool is a window; its text becomes the tooltip of the window's widget
// (for a panel, of its client area, so the tip covers the whole panel where
// no control has a tip of its own). Adding a tool again replaces its text.
// Long texts are broken into lines no wider than the maximum width.
#include <QFontMetrics>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

#include "platform/qt/internal.h"

namespace {

std::vector<HWND> g_tooltips;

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
}

std::vector<std::pair<HWND, std::string>>::iterator Find(HWND tip, HWND tool) {
    return std::find_if(tip->tools.begin(), tip->tools.end(),
                        [&](const auto& t) { return t.first == tool; });
}

}  // namespace

namespace zv {

void ForgetTool(HWND h) {
    if (h && h->kind == Kind::Tooltip) {
        for (auto& [tool, text] : h->tools)
            if (QWidget* w = ToolWidget(tool)) w->setToolTip(QString());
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
    if (QWidget* w = ToolWidget(tool)) w->setToolTip(QString());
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

void TooltipSetAutoPop(HWND tooltip, int milliseconds) {
    if (!IsTooltip(tooltip)) return;
    tooltip->tipAutoPop = milliseconds;
    for (auto& [tool, text] : tooltip->tools) Apply(tooltip, tool, text);
}
