// What screen readers are told of the windows (Qt's accessible interfaces,
// which Qt serves over AT-SPI), and the keyboard's ways between controls and
// windows: Tab and the arrows, shortcuts, F6, the menu key.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/qt/internal.h"
#include "platform/testing.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

// Qt owns the interface it returns, so callers must not delete it.
QAccessibleInterface* Acc(HWND h) { return QAccessible::queryAccessibleInterface(h->widget); }

std::string Text(HWND h, QAccessible::Text t) { return Acc(h)->text(t).toStdString(); }

// Sends the key straight to the widget, past the X server and the focus, so the target need not be
// the active window. Both events are handled before this returns, though clicks they post still
// need a pump. The release follows so that the key does not stay held.
void Key(HWND h, Qt::Key key, Qt::KeyboardModifiers mods = {}, bool repeat = false) {
    QKeyEvent down(QEvent::KeyPress, key, mods, QString(), repeat);
    QApplication::sendEvent(h->widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, QString(), repeat);
    QApplication::sendEvent(h->widget, &up);
}

// Gives each test a shown panel with a tooltip window, on which it places buttons and fields. The
// buttons are logging windows, so a press is seen as a BM_CLICK in the shared log.
class AccessibleTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        panel = Keep(CreatePanel(nullptr, "readers' panel", 100, 100, 400, 200, WS_CAPTION, 0, false));
        tip = CreateTooltipWindow(panel, 0x41);
        TooltipSetMaxWidth(tip, 60);  // long tips are broken into lines on the screen
        ShowPanel(panel, TestDlg);
        // Showing the panel has already logged messages through TestDlg; the tests count from an
        // empty log.
        ClearLog();
    }
    // Makes a plain window of the logging class and turns it into a button for screen readers by
    // its role alone. Pass WS_TABSTOP as extra to let Tab stop on it.
    HWND Button(int id, const char* caption, int x, std::uint32_t extra = 0) {
        HWND b = CreateCustomWindow(TestClass(), caption, WS_CHILD | WS_VISIBLE | extra, 0, x, 10, 30, 20, panel, id,
                                    nullptr);
        SetAccessibleRole(b, AccessibleRole::PushButton);
        return b;
    }
    std::vector<Logged> Clicks(HWND b) { return Messages(b, BM_CLICK); }

    HWND panel = nullptr, tip = nullptr;
};

}  // namespace

TEST_F(AccessibleTest, APushButtonIsNamedByItsGivenNameElseItsTipElseItsCaption) {
    // One button: what it is given, and the name a reader should hear.
    struct Case {
        const char* caption;
        const char* tipText;  // "" for none
        const char* name;     // given, "" for none
        const char* heard;
    };
    const Case cases[] = {
        {"PROCESS", "START", "", "START"},  // the caption says nothing of the command
        {"OBJ 1", "", "", "OBJ 1"},         // no tip: the caption
        {"OBJECT 1", "Load Image", "Load Image OBJECT 1", "Load Image OBJECT 1"},  // a tip two buttons share
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ++id;
        // The ids 11 to 13 put the buttons at x 110, 120 and 130, where they overlap at 30 wide.
        // That does no harm, as nothing here is clicked by position.
        HWND b = Button(id, c.caption, 10 * id);
        if (*c.tipText) TooltipAddTool(tip, b, c.tipText);
        if (*c.name) SetAccessibleName(b, c.name);
        EXPECT_EQ(Acc(b)->role(), QAccessible::Button);
        EXPECT_EQ(GetAccessibleRole(b), AccessibleRole::PushButton);
        EXPECT_EQ(Text(b, QAccessible::Name), c.heard);
        EXPECT_EQ(GetAccessibleName(b), c.heard);
        // The description stays the tip even where a given name wins, and is empty for the button
        // without one.
        EXPECT_EQ(GetAccessibleDescription(b), c.tipText);
    }
}

TEST_F(AccessibleTest, TheDescriptionIsTheTipUnbrokenAndGoesWithIt) {
    HWND b = Button(20, "EXIT", 10);
    const std::string long_tip = "Relative energy drift (E - E0) / |E0| since START";
    TooltipAddTool(tip, b, long_tip);
    // Guards the next check: were the tip short enough to stay on one line, an unbroken
    // description would prove nothing.
    ASSERT_NE(b->widget->toolTip().toStdString(), long_tip) << "the tip on the screen is broken into lines";
    EXPECT_EQ(GetAccessibleDescription(b), long_tip);
    // Adding the same window again replaces its text; no delete is needed in between.
    TooltipAddTool(tip, b, "not a number");
    EXPECT_EQ(GetAccessibleDescription(b), "not a number");
    TooltipDeleteTool(tip, b);
    EXPECT_EQ(GetAccessibleDescription(b), "");
    // The name followed the tip and falls back to the caption.
    EXPECT_EQ(GetAccessibleName(b), "EXIT");
}

TEST_F(AccessibleTest, PressPostsAClickOnlyWhileEnabledAndSaysItsShortcut) {
    HWND b = Button(30, "PROCESS", 10);
    QAccessibleActionInterface* action = Acc(b)->actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(DoAccessiblePressForTest(b));
    // Nothing has been pumped since the press, so a click found here could only have been sent
    // directly.
    EXPECT_TRUE(Clicks(b).empty()) << "posted, not sent: the reader never waits for the click";
    Pump(20);
    EXPECT_EQ(Clicks(b).size(), 1u);

    EnableWindow(b, false);
    EXPECT_TRUE(Acc(b)->state().disabled);
    ClearLog();
    // A disabled button still reports the press as done, so the result does not tell whether a
    // click follows; the log does. Only the window without the button role, further down, returns
    // false.
    EXPECT_TRUE(DoAccessiblePressForTest(b));
    Pump(20);
    EXPECT_TRUE(Clicks(b).empty());
    EnableWindow(b, true);
    EXPECT_FALSE(Acc(b)->state().disabled);

    // The binding list is read from the same action before and after the shortcut is set, so it
    // has to follow the change live.
    EXPECT_TRUE(action->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
    ASSERT_TRUE(SetKeyShortcut(VK_F5, MOD_SHIFT, b));
    EXPECT_EQ(GetKeyShortcutText(b), "Shift+F5");
    EXPECT_EQ(action->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{QStringLiteral("Shift+F5")});
    // A null window takes the shortcut off the key, and its text goes from the button too.
    SetKeyShortcut(VK_F5, MOD_SHIFT, nullptr);
    EXPECT_EQ(GetKeyShortcutText(b), "");

    // A window that is no push button has no press.
    HWND plain =
        CreateCustomWindow(TestClass(), "plain", WS_CHILD | WS_VISIBLE, 0, 200, 10, 30, 20, panel, 31, nullptr);
    // It is of the same class as the buttons and differs in lacking the role, so the role is what
    // brings the press.
    EXPECT_FALSE(DoAccessiblePressForTest(plain));
    EXPECT_EQ(Acc(plain)->role(), QAccessible::Client);
}

TEST_F(AccessibleTest, FieldsLabelsAndPanelsKeepWhatTheyShowAndTakeTheNamesGiven) {
    HWND field = CreateEditBox(panel, 40, "1.5e11", 10, 40, 80, 20, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0);
    SetAccessibleName(field, "OBJECT 2 X (m)");
    EXPECT_EQ(Text(field, QAccessible::Name), "OBJECT 2 X (m)");
    // Naming the field must not hide what is typed in it: the name says which field it is, the
    // text interface what it holds.
    ASSERT_NE(Acc(field)->textInterface(), nullptr);
    QAccessibleTextInterface* typed = Acc(field)->textInterface();
    EXPECT_EQ(typed->text(0, typed->characterCount()).toStdString(), "1.5e11");
    // Marked as not a number: the tip says so, and so does the description.
    SetEditBoxMarked(field, true);
    TooltipAddTool(tip, field, "not a number");
    EXPECT_EQ(Text(field, QAccessible::Description), "not a number");

    // A plain label is named by its text; a named one is a value under its name.
    HWND plain = CreateLabel(panel, 41, "LOOK TO (0,0,0)", 10, 70, 120, 15, SS_CENTER);
    EXPECT_EQ(Text(plain, QAccessible::Name), "LOOK TO (0,0,0)");
    HWND value = CreateLabel(panel, 42, "0", 10, 90, 120, 15, SS_RIGHT);
    // From here the text is no longer the label's name but its value, so a reader can tell what
    // the number is and also what it reads.
    SetAccessibleName(value, "Elapsed TIME");
    EXPECT_EQ(Acc(value)->role(), QAccessible::StaticText);
    EXPECT_EQ(Text(value, QAccessible::Name), "Elapsed TIME");
    ASSERT_NE(Acc(value)->textInterface(), nullptr);
    SetWindowText(value, "12.500 s");
    // Eight characters are the whole of "12.500 s". The end offset is exclusive, so 3 to 6 below
    // covers the characters at 3, 4 and 5, "500".
    EXPECT_EQ(Acc(value)->textInterface()->text(0, 8).toStdString(), "12.500 s");
    EXPECT_EQ(Acc(value)->textInterface()->characterCount(), 8);
    EXPECT_EQ(Acc(value)->textInterface()->text(3, 6).toStdString(), "500");
    EXPECT_EQ(Text(value, QAccessible::Value), "12.500 s");
    // Its own name back: named by its text again.
    SetAccessibleName(value, "");
    EXPECT_EQ(Acc(value)->role(), QAccessible::StaticText) << "role";
    // The text interface exists only while the label has a given name, so it is asked for anew at
    // each check and not kept in a variable.
    EXPECT_EQ(Acc(value)->textInterface(), nullptr) << "Qt's own";
    EXPECT_EQ(Text(value, QAccessible::Name), "12.500 s");

    EXPECT_EQ(Text(panel, QAccessible::Name), "readers' panel");
    SetWindowText(panel, "DATA dialog - /tmp/a.txt");
    // With no name given, the panel's name follows its title, here after a change.
    EXPECT_EQ(Text(panel, QAccessible::Name), "DATA dialog - /tmp/a.txt");
}

// ------------------------------------------------------------------ keyboard

TEST_F(AccessibleTest, TabAndTheArrowsWalkTheTabStopsInTheirOrder) {
    HWND a = Button(51, "a", 10, WS_TABSTOP);
    HWND b = Button(52, "b", 50, WS_TABSTOP);
    // Made between b and c, so the step from b to c shows that a window without WS_TABSTOP is
    // passed over.
    HWND none = Button(53, "not a stop", 90);
    HWND c = Button(54, "c", 130, WS_TABSTOP);
    (void)none;
    // Every key goes to the buttons as to the program's: they want none of
    // the dialog keys but Enter.
    g_proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // The hook stands in for DefWindowProc, so every other message has to be handed on to it.
        return m == WM_GETDLGCODE ? DLGC_BUTTON : DefWindowProc(h, m, w, l);
    };
    // The focus can only settle on a window that is on the screen, so the walk waits for that
    // first.
    ASSERT_TRUE(WaitShown(panel));
    SetFocus(a);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == a; }));
    // A key sent to whichever window has the focus, and the window that should have it afterwards.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        HWND then;
    };
    // Starts at a and reads as one walk: b, c, round to a, back to c, then Left to b, Up to a,
    // Right to b, Down to c. Left and Up go backwards, Right and Down forwards.
    const Step made[] = {
        {Qt::Key_Tab, {}, b},
        {Qt::Key_Tab, {}, c},
        {Qt::Key_Tab, {}, a},  // round
        {Qt::Key_Backtab, Qt::ShiftModifier, c},
        {Qt::Key_Left, {}, b},
        {Qt::Key_Up, {}, a},
        {Qt::Key_Right, {}, b},
        {Qt::Key_Down, {}, c},
    };
    for (const Step& s : made) {
        Key(GetFocus(), s.key, s.mods);
        // Fatal on a miss, because each step starts from where the one before it ended.
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == s.then; })) << GetWindowText(GetFocus());
    }
    // Set in another order: c, a, b.
    SetTabOrder(c, a);
    // Each call places its second window after its first, so the two chain into c, a, b. Tab from
    // c must then reach a and after it b.
    SetTabOrder(a, b);
    SetFocus(c);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == c; }));
    for (HWND then : {a, b}) {
        Key(GetFocus(), Qt::Key_Tab);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == then; })) << GetWindowText(GetFocus());
    }
}

TEST_F(AccessibleTest, AShortcutPressesItsButtonFromAnyWindowButNotWhileAModalIsOpen) {
    HWND start = Button(60, "PROCESS", 10);
    HWND field = CreateEditBox(panel, 61, "1", 10, 40, 80, 20, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0);
    // A second top-level window, kept for clean-up on its own, so that keys can be sent where the
    // button is not.
    HWND other = Keep(CreatePanel(nullptr, "another window", 600, 100, 200, 100, WS_CAPTION, 0, false));
    HWND inOther =
        CreateCustomWindow(TestClass(), "in other", WS_CHILD | WS_VISIBLE, 0, 10, 10, 30, 20, other, 1, nullptr);
    ShowPanel(other, TestDlg);
    ASSERT_TRUE(SetKeyShortcut('Q', MOD_CONTROL, start));
    // One button may hold several shortcuts; this one does not displace Ctrl+Q.
    ASSERT_TRUE(SetKeyShortcut(VK_F5, 0, start));
    // A key, the window it is sent to, and how many clicks the button should get from it.
    struct Case {
        const char* name;
        HWND at;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool repeat;
        std::size_t clicks;
    };
    const Case cases[] = {
        {"F5 on the button's panel", panel, Qt::Key_F5, {}, false, 1},
        {"F5 in a text box", field, Qt::Key_F5, {}, false, 1},
        {"Ctrl+Q in another window", inOther, Qt::Key_Q, Qt::ControlModifier, false, 1},
        {"a held key presses once", inOther, Qt::Key_F5, {}, true, 0},
        {"other modifiers are another key", inOther, Qt::Key_F5, Qt::ControlModifier, false, 0},
        {"Q alone types", field, Qt::Key_Q, {}, false, 0},
    };
    for (const Case& c : cases) {
        ClearLog();
        Key(c.at, c.key, c.mods, c.repeat);
        // The click is posted, so it shows in the log only after a pump.
        Pump(20);
        EXPECT_EQ(Clicks(start).size(), c.clicks) << c.name;
        // A key the shortcut took does not reach the window as well.
        if (c.clicks) {
            EXPECT_TRUE(Messages(c.at, WM_KEYDOWN).empty()) << c.name;
        }
    }
    {
        // Counts as an open modal until the end of this block, so the shortcuts work again after
        // it.
        zv::ModalScope modal;  // a box or a dialog is open: its keys are its own
        ClearLog();
        Key(inOther, Qt::Key_F5);
        EXPECT_TRUE(Clicks(start).empty());
        // The key is not swallowed either: it reaches the window as an ordinary key press.
        EXPECT_EQ(Messages(inOther, WM_KEYDOWN).size(), 1u);
    }
    // Keys that move the focus or type are never taken.
    for (auto [key, mods] : {std::pair{WPARAM(9), 0u},
                             {WPARAM(13), 0u},
                             {WPARAM(32), 0u},
                             {WPARAM('A'), 0u},
                             {WPARAM('A'), MOD_SHIFT},
                             {VK_F6, 0u},
                             {VK_F10, MOD_SHIFT},
                             {WPARAM(37), MOD_ALT}})
        EXPECT_FALSE(SetKeyShortcut(key, mods, start)) << key << " " << mods;
    // The fixture does not take shortcuts off, so the test frees both keys itself.
    SetKeyShortcut('Q', MOD_CONTROL, nullptr);
    SetKeyShortcut(VK_F5, 0, nullptr);
}

TEST_F(AccessibleTest, ShiftF10AndTheMenuKeyAskTheFocusedWindowForItsMenu) {
    // A window without a role or WS_TABSTOP, so the menu request does not depend on being a button
    // or a tab stop.
    HWND view = CreateCustomWindow(TestClass(), "view", WS_CHILD | WS_VISIBLE, 0, 10, 40, 100, 100, panel, 70, nullptr);
    for (auto [key, mods, menu] : {std::tuple{Qt::Key_F10, Qt::ShiftModifier, true},
                                   {Qt::Key_Menu, Qt::NoModifier, true},
                                   {Qt::Key_F10, Qt::NoModifier, false}}) {
        ClearLog();
        Key(view, key, mods);
        const auto asked = Messages(view, WM_CONTEXTMENU);
        // F10 without Shift must ask for nothing. The check is fatal because the lines below read
        // the first entry.
        ASSERT_EQ(asked.size(), menu ? 1u : 0u) << key;
        if (menu) {
            // The message names the window it asks. A position of -1 stands for no pointer
            // position, so a handler has to choose the menu's place itself.
            EXPECT_EQ(asked[0].wParam, WPARAM(view));
            EXPECT_EQ(asked[0].lParam, LPARAM(-1)) << "from the keyboard";
        }
    }
}
