// Popup menus shown at the pointer.
//
// Implements: CreatePopupMenu, AppendMenu, DestroyMenu, GetMenuEntries,
// TrackPopupMenu.
//
// A menu is a plain record of its entries until it is shown; showing builds a
// QMenu from it and runs it as a modal (the scripted responder answers it in
// tests). A QMenu is a popup window, which window managers leave alone, so it
// behaves the same under any of them.
#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "platform/qt/internal.h"
#include "platform/testing.h"

struct PlatformMenu {
    struct Item {
        UINT flags = 0;
        UINT id = 0;
        std::string text;
        HMENU submenu = nullptr;
    };
    std::vector<Item> items;
    bool owned = false;  // a submenu of another menu
};

namespace {

std::unordered_set<HMENU> g_menus;

bool IsMenu(HMENU m) { return m && g_menus.count(m) != 0; }

// Whether sub is menu or lies inside it, so no menu becomes its own submenu.
bool Contains(HMENU menu, HMENU sub) {
    if (menu == sub) return true;
    for (const auto& item : menu->items)
        if (item.submenu && Contains(item.submenu, sub)) return true;
    return false;
}

std::vector<MenuEntry> Entries(HMENU menu) {
    std::vector<MenuEntry> out;
    for (const auto& item : menu->items) {
        MenuEntry e;
        e.flags = item.flags;
        e.id = item.id;
        e.text = item.text;
        if (item.submenu) e.submenu = Entries(item.submenu);
        out.push_back(std::move(e));
    }
    return out;
}

// Whether id is an item of the entries that can be chosen.
bool Choosable(const std::vector<MenuEntry>& entries, int id) {
    for (const MenuEntry& e : entries) {
        if (e.flags & MF_POPUP) {
            if (!(e.flags & MF_GRAYED) && Choosable(e.submenu, id)) return true;
        } else if (!(e.flags & MF_SEPARATOR) && int(e.id) == id) {
            return !(e.flags & MF_GRAYED);
        }
    }
    return false;
}

QString Shown(const std::string& text) {
    // The program's texts are shown as they are: no mnemonics.
    return QString::fromUtf8(text.c_str()).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void Fill(QMenu* q, HMENU menu) {
    for (const auto& item : menu->items) {
        if (item.flags & MF_SEPARATOR) {
            q->addSeparator();
        } else if (item.flags & MF_POPUP) {
            QMenu* sub = q->addMenu(Shown(item.text));
            sub->setEnabled(!(item.flags & MF_GRAYED));
            Fill(sub, item.submenu);
        } else {
            QAction* a = q->addAction(Shown(item.text));
            a->setData(int(item.id));
            a->setEnabled(!(item.flags & MF_GRAYED));
            if (item.flags & MF_CHECKED) {
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
    }
}

void Free(HMENU menu) {
    for (auto& item : menu->items)
        if (item.submenu) Free(item.submenu);
    g_menus.erase(menu);
    delete menu;
}

}  // namespace

HMENU CreatePopupMenu() {
    auto* m = new PlatformMenu;
    g_menus.insert(m);
    return m;
}

bool AppendMenu(HMENU menu, UINT flags, std::uintptr_t idOrSubmenu, const std::string& text) {
    if (!IsMenu(menu)) return false;
    PlatformMenu::Item item;
    item.flags = flags;
    if (flags & MF_SEPARATOR) {
        item.flags = MF_SEPARATOR;
    } else if (flags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(idOrSubmenu);
        if (!IsMenu(sub) || sub->owned || Contains(sub, menu)) return false;
        sub->owned = true;
        item.submenu = sub;
        item.text = text;
    } else {
        if (idOrSubmenu == 0 || idOrSubmenu > 0xFFFF) return false;
        item.id = UINT(idOrSubmenu);
        item.text = text;
    }
    menu->items.push_back(std::move(item));
    return true;
}

bool DestroyMenu(HMENU menu) {
    if (!IsMenu(menu)) return false;
    // A submenu goes with the menu it belongs to.
    if (menu->owned) return false;
    Free(menu);
    return true;
}

std::vector<MenuEntry> GetMenuEntries(HMENU menu) { return IsMenu(menu) ? Entries(menu) : std::vector<MenuEntry>{}; }

int TrackPopupMenu(HMENU menu, int x, int y, HWND owner) {
    if (!IsMenu(menu)) return 0;
    if (ModalResponder* responder = zv::ScriptedResponder()) {
        ModalRecord record;
        record.kind = ModalRecord::Menu;
        record.menu = Entries(menu);
        record.at = POINT{x, y};
        const int id = responder->AnswerMenu(record);
        return Choosable(record.menu, id) ? id : 0;
    }
    QWidget* parent = zv::IsLive(owner) && owner->widget ? owner->widget->window() : nullptr;
    QMenu q(parent);
    Fill(&q, menu);
    QAction* chosen;
    {
        zv::ModalScope modal;
        chosen = q.exec(QPoint(x, y));
    }
    return chosen ? chosen->data().toInt() : 0;
}
