// Popup menus: what a menu holds, the scripted answers of the tests, and the
// real menu chosen from with the X pointer and keyboard while it runs its
// own loop.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "platform/qt/internal.h"
#include "platform/testing.h"
#include "tests/common/command.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

// Checks popup menus in two ways. With a scripted responder set, TrackPopupMenu is answered by the
// test, which shows which answers count as a choice. With the real menu, TrackPopupMenu returns
// only when the menu has closed, so WhilePopupShows must be called first: its timer ticks inside
// the menu's own loop, finds the open popup and sends pointer or key input with xdotool. The id
// chosen, or 0, then comes back as the result of the call.
constexpr int kOrbit = 10, kSlow = 21, kFast = 22, kSave = 30, kGrey = 40, kBodies = 50;

// Show ORBIT | Pace > (slow, fast checked) | - | Save | Grey (greyed) | Bodies (checked)
HMENU SampleMenu() {
    HMENU pace = CreatePopupMenu();
    AppendMenu(pace, MF_STRING, kSlow, "slow");
    AppendMenu(pace, MF_STRING | MF_CHECKED, kFast, "fast");
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, kOrbit, "Show ORBIT dialog");
    // For a popup entry the id argument carries the handle of the submenu. From here on pace
    // belongs to m and goes when m is destroyed.
    AppendMenu(m, MF_POPUP, reinterpret_cast<std::uintptr_t>(pace), "Pace");
    AppendMenu(m, MF_SEPARATOR, 0, "");
    AppendMenu(m, MF_STRING, kSave, "Save & go...");
    AppendMenu(m, MF_STRING | MF_GRAYED, kGrey, "Grey");
    AppendMenu(m, MF_STRING | MF_CHECKED, kBodies, "Always show bodies");
    return m;
}

// Keeps a copy of every menu record it is asked about and returns whatever the test last stored in
// answer, so one object can serve a whole table of cases.
class MenuScript : public ModalResponder {
public:
    int AnswerBox(const ModalRecord&) override { return IDOK; }
    bool AnswerDialog(const ModalRecord&, std::string&) override { return false; }
    int AnswerMenu(const ModalRecord& r) override {
        seen.push_back(r);
        return answer;
    }
    std::vector<ModalRecord> seen;
    int answer = 0;
};

using MenusTest = PlatformTest;

}  // namespace

TEST_F(MenusTest, AMenuHoldsItsEntriesAsAppended) {
    HMENU m = SampleMenu();
    const std::vector<MenuEntry> e = GetMenuEntries(m);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].text, "Show ORBIT dialog");
    EXPECT_EQ(e[0].id, UINT(kOrbit));
    // The flags are compared whole, so an extra bit on an entry fails as well as a missing one.
    EXPECT_EQ(e[1].flags, MF_POPUP);
    EXPECT_EQ(e[1].text, "Pace");
    ASSERT_EQ(e[1].submenu.size(), 2u);
    EXPECT_EQ(e[1].submenu[1].id, UINT(kFast));
    EXPECT_EQ(e[1].submenu[1].flags, MF_STRING | MF_CHECKED);
    EXPECT_EQ(e[2].flags, MF_SEPARATOR);
    EXPECT_EQ(e[4].flags, MF_STRING | MF_GRAYED);
    EXPECT_EQ(e[5].flags, MF_STRING | MF_CHECKED);
    EXPECT_TRUE(DestroyMenu(m));
    // A destroyed handle yields an empty list.
    EXPECT_TRUE(GetMenuEntries(m).empty());
}

TEST_F(MenusTest, EntriesThatCannotBeAreRefused) {
    HMENU a = CreatePopupMenu(), b = CreatePopupMenu();
    // 0 is what TrackPopupMenu returns when nothing was chosen, so an item with that id could not
    // be told from a dismissal.
    EXPECT_FALSE(AppendMenu(a, MF_STRING, 0, "no id"));
    // 0x10000 is the first value that no longer fits in 16 bits.
    EXPECT_FALSE(AppendMenu(a, MF_STRING, 0x10000, "id too large"));
    EXPECT_FALSE(AppendMenu(a, MF_POPUP, reinterpret_cast<std::uintptr_t>(a), "itself"));
    EXPECT_FALSE(AppendMenu(a, MF_POPUP, 0, "no submenu"));
    ASSERT_TRUE(AppendMenu(a, MF_POPUP, reinterpret_cast<std::uintptr_t>(b), "b"));
    // A submenu has one place, and cannot hold the menu it is in.
    EXPECT_FALSE(AppendMenu(a, MF_POPUP, reinterpret_cast<std::uintptr_t>(b), "b again"));
    HMENU c = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(b, MF_POPUP, reinterpret_cast<std::uintptr_t>(c), "c"));
    // a holds b and b holds c, so this would close a circle. The check has to look further up than
    // the direct parent.
    EXPECT_FALSE(AppendMenu(c, MF_POPUP, reinterpret_cast<std::uintptr_t>(a), "a inside c"));
    // It goes with its menu, not alone.
    EXPECT_FALSE(DestroyMenu(b));
    // Only b is in the list: the refused calls left no entry behind.
    EXPECT_EQ(GetMenuEntries(a).size(), 1u);
    EXPECT_TRUE(DestroyMenu(a));
    // c sat two levels down, so destroying a has to reach submenus of submenus.
    EXPECT_FALSE(AppendMenu(c, MF_STRING, 1, "c is gone with a"));
    EXPECT_FALSE(DestroyMenu(a));
    EXPECT_EQ(TrackPopupMenu(a, 0, 0, nullptr), 0);
}

TEST_F(MenusTest, TheResponderAnswersOnlyWithWhatCanBeChosen) {
    MenuScript s;
    SetModalResponder(&s);
    HMENU m = SampleMenu();
    // The result differs from the answer where the scripted id cannot be chosen: greyed 40 and
    // unknown 99 both come back as 0.
    const struct {
        int answer, result;
        const char* why;
    } cases[] = {
        {kOrbit, kOrbit, "an item"},          {kFast, kFast, "an item of the submenu"},
        {kBodies, kBodies, "a checked item"}, {0, 0, "dismissed"},
        {kGrey, 0, "a greyed item"},          {99, 0, "no such item"},
    };
    for (const auto& c : cases) {
        s.answer = c.answer;
        EXPECT_EQ(TrackPopupMenu(m, 120, 80, nullptr), c.result) << c.why;
    }
    // The responder was asked once per case, also where its answer was then turned down.
    ASSERT_EQ(s.seen.size(), std::size(cases));
    EXPECT_EQ(s.seen[0].kind, ModalRecord::Menu);
    EXPECT_EQ(s.seen[0].at.x, 120);
    EXPECT_EQ(s.seen[0].at.y, 80);
    EXPECT_EQ(s.seen[0].menu.size(), 6u);
    DestroyMenu(m);
}

namespace {

// Runs step on the open menu (the innermost popup) from a timer, as the menu
// runs Qt's own loop, until it returns true; the menu is closed after the
// time, so a test that went wrong ends.
void WhilePopupShows(std::function<bool(QMenu*)> step, int timeoutMs = 10000) {
    auto* timer = new QTimer;
    // Shared and captured by value, because this function returns before the first tick.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const bool late = started->elapsed() > timeoutMs;
        // A step that returns false is tried again 20 ms later, which lets it wait for a submenu
        // or an item. The time limit also ends the timer when no popup is open.
        if ((menu && menu->isVisible() && step(menu)) || late) {
            timer->stop();
            // The timer is still emitting its own signal here, so it may not be deleted directly.
            timer->deleteLater();
            if (late)
                while (QWidget* w = QApplication::activePopupWidget()) w->close();
        }
    });
    timer->start(20);
}

// The text must match exactly, with "&" doubled as Qt stores it. A null result is how the steps
// tell that another menu is in front.
QAction* Action(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The screen point in the middle of an item.
QPoint Centre(QMenu* menu, QAction* a) { return menu->mapToGlobal(menu->actionGeometry(a).center()); }

bool XdoNow(const std::string& args) { return zt::Xdotool(args); }
std::string At(QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); }

class SerialMenuTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Parks the pointer away from where the menus open, so that no item is hovered before a
        // step moves it.
        ASSERT_TRUE(MovePointerTo(3, 3));
        owner = Keep(CreatePanel(nullptr, "menu owner", 200, 200, 400, 300, WS_CAPTION, 0, false));
        ShowPanel(owner, TestDlg);
        ASSERT_TRUE(WaitShown(owner));
        Pump(200);
        menu = SampleMenu();
    }
    void TearDown() override {
        DestroyMenu(menu);
        PlatformTest::TearDown();
    }
    HWND owner = nullptr;
    HMENU menu = nullptr;
};

}  // namespace

TEST_F(SerialMenuTest, AClickedItemGivesItsIdAndTheMenuShowsWhereAsked) {
    QRect shownAt;
    bool checks = false, grey = false, literal = false;
    WhilePopupShows([&](QMenu* m) {
        shownAt = m->geometry();
        QAction* bodies = Action(m, "Always show bodies");
        QAction* greyed = Action(m, "Grey");
        QAction* save = Action(m, "Save && go...");
        // Nothing is clicked until all three items are found; the next tick tries again.
        if (!bodies || !greyed || !save) return false;
        checks = bodies->isChecked() && !Action(m, "Show ORBIT dialog")->isChecked();
        grey = !greyed->isEnabled();
        // "&" is shown, not taken for a mnemonic.
        literal = QKeySequence::mnemonic(save->text()).isEmpty();
        XdoNow("mousemove " + At(Centre(m, bodies)) + " click 1");
        return true;
    });
    EXPECT_EQ(TrackPopupMenu(menu, 300, 260, owner), kBodies);
    EXPECT_EQ(shownAt.topLeft(), QPoint(300, 260));
    EXPECT_TRUE(checks);
    EXPECT_TRUE(grey);
    EXPECT_TRUE(literal);
}

TEST_F(SerialMenuTest, AnItemOfTheSubmenuIsChosenThroughThePointer) {
    int stage = 0;
    WhilePopupShows([&](QMenu* m) {
        // The pointer is moved once only. On later ticks m is still the main menu until the
        // submenu opens and becomes the innermost popup, and then "slow" is found.
        if (stage == 0) {
            QAction* pace = Action(m, "Pace");
            if (!pace) return false;
            XdoNow("mousemove " + At(Centre(m, pace)));  // hovering opens it
            stage = 1;
            return false;
        }
        QAction* slow = Action(m, "slow");
        if (!slow) return false;  // still the main menu
        EXPECT_TRUE(Action(m, "fast")->isChecked());
        XdoNow("mousemove " + At(Centre(m, slow)) + " click 1");
        return true;
    });
    EXPECT_EQ(TrackPopupMenu(menu, 300, 260, owner), kSlow);
}

TEST_F(SerialMenuTest, EscapeAClickElsewhereAndAGreyedItemChooseNothing) {
    // The click beside the menu lands 40 pixels left of and above its corner, at 260, 220 for a
    // menu at 300, 260. In the last case the pause gives the click time to act before Escape.
    const struct {
        const char* name;
        std::function<void(QMenu*)> act;
    } cases[] = {
        {"Escape", [](QMenu*) { XdoNow("key Escape"); }},
        {"a click beside it",
         [](QMenu* m) { XdoNow("mousemove " + At(m->geometry().topLeft() - QPoint(40, 40)) + " click 1"); }},
        {"a click on a greyed item, then Escape",
         [](QMenu* m) { XdoNow("mousemove " + At(Centre(m, Action(m, "Grey"))) + " click 1 sleep 0.3 key Escape"); }},
    };
    for (const auto& c : cases) {
        WhilePopupShows([&](QMenu* m) {
            // The last case uses this item without a null check, so act must not run before it
            // exists.
            if (!Action(m, "Grey")) return false;
            c.act(m);
            return true;
        });
        EXPECT_EQ(TrackPopupMenu(menu, 300, 260, owner), 0) << c.name;
        // A popup left open would be taken by the next case for its own.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.name;
    }
}

TEST_F(SerialMenuTest, TimersAndPostedMessagesGoOnWhileTheMenuIsOpen) {
    HWND w =
        Keep(CreateCustomWindow(TestClass(), "ticks", WS_CHILD | WS_VISIBLE, 0, 10, 10, 50, 50, owner, 3, nullptr));
    ClearLog();
    SetTimer(w, 7, 30);
    PostMessage(w, WM_USER + 5, 0, 0);
    WhilePopupShows([&](QMenu*) {
        // The test does not pump between opening the menu and this point, so three ticks can only
        // arrive through the menu's own loop.
        if (Messages(w, WM_TIMER).size() < 3) return false;
        XdoNow("key Escape");
        return true;
    });
    EXPECT_EQ(TrackPopupMenu(menu, 300, 260, owner), 0);
    KillTimer(w, 7);
    EXPECT_GE(Messages(w, WM_TIMER).size(), 3u);
    // Exactly one: the post was neither held back nor delivered twice.
    EXPECT_EQ(Messages(w, WM_USER + 5).size(), 1u);
}
