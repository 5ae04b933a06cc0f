// Creation, the set-up messages and the messages the button hands on or
// answers, checked on the record and on what reaches the parent.
#include <QApplication>
#include <QPalette>

#include "controls/testing.h"
#include "tests/controls/support.h"

using namespace bt;

namespace {

// Adds nothing to the fixture it derives from; the separate name only puts these tests in a suite
// of their own.
class SetupTest : public ButtonTest {};

// Make sends no messages of its own after creating the button, so the record read here holds what
// creation put there. The later tests rely on some of these values, such as the icon code -4.
TEST_F(SetupTest, ANewButtonStartsWithTheCreationValues) {
    HWND b = Make(105, "START", 10, 10, 31, 31);
    const SkinnedButton* r = SkinnedButtonRecord(b);
    ASSERT_NE(r, nullptr);
    const COLORREF sys = GetSysColor(COLOR_BTNFACE);
    // The sum checked below holds only for a system face that is neither black nor white, since
    // those two are taken unchanged. These two checks stop the test early under such a palette,
    // before it could report a wrong face.
    ASSERT_NE(sys, 0u);
    ASSERT_NE(sys, 0xFFFFFFu);
    EXPECT_EQ(r->face, sys + 0x080808) << Hex(r->face);
    EXPECT_EQ(r->captionBkColor, r->face);
    EXPECT_EQ(r->captionBkMode, TRANSPARENT);
    EXPECT_EQ(r->id, 105);
    EXPECT_EQ(r->parent, panel);
    EXPECT_EQ(r->corner, 20);
    EXPECT_NE(r->region, nullptr);
    EXPECT_EQ(r->cursor, Cursor::Arrow);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    EXPECT_EQ(r->textNormal, text);
    EXPECT_EQ(r->textDown, text);
    EXPECT_EQ(r->textHot, text);
    EXPECT_EQ(r->captionFormat, 0x25u);
    EXPECT_EQ(r->state, ButtonState::Normal);
    EXPECT_EQ(r->press, ButtonPress::None);
    EXPECT_FALSE(r->hoverTimer);
    for (void* img : r->images) EXPECT_EQ(img, nullptr);
    EXPECT_TRUE(r->imageOwned);
    EXPECT_EQ(r->iconCode, -4);
    EXPECT_EQ(r->iconWidth, 16);
    EXPECT_EQ(r->iconHeight, 16);
    EXPECT_EQ(r->iconMargins.left + r->iconMargins.top + r->iconMargins.right + r->iconMargins.bottom, 0);
    EXPECT_TRUE(IsWindowClassRegistered("RRBUTTON"));
    EXPECT_EQ(GetDlgItem(panel, 105), b);
}

TEST_F(SetupTest, ABlackOrWhiteSystemFaceIsTakenAsItIs) {
    // The palette belongs to the whole application, so the old one is kept and put back for the
    // tests that run after this one.
    const QPalette saved = QApplication::palette();
    for (const QColor face : {QColor(0, 0, 0), QColor(255, 255, 255)}) {
        QPalette p = saved;
        p.setColor(QPalette::Button, face);
        QApplication::setPalette(p);
        // Made after the palette is set, because the face is worked out at creation.
        HWND b = Make(300, "", 10, 10, 40, 20);
        ASSERT_NE(SkinnedButtonRecord(b), nullptr);
        // Adding the usual 0x080808 would turn black into (8, 8, 8), and white into 0x1080807,
        // which no longer fits in the 24 bits of a colour.
        EXPECT_EQ(SkinnedButtonRecord(b)->face, RGB(face.red(), face.green(), face.blue()));
        // Frees id 300, which the second pass uses again on the same panel.
        DestroyWindow(b);
    }
    QApplication::setPalette(saved);
}

TEST_F(SetupTest, ARecordThatCannotBeMadeMeansNoButton) {
    // Arms a single failure, so it has to stand directly before the creation that is meant to
    // fail.
    FailNextButtonRecordForTest();
    // Calls the creation function directly because Make expects a window and would itself record a
    // failure on null.
    EXPECT_EQ(CreateSkinnedButton(panel, 111, "X", 0, 0, 30, 30, WS_CHILD | WS_VISIBLE, 0, 1), nullptr);
    // A null return is not enough: no half-made child may stay on the panel under this id.
    EXPECT_EQ(GetDlgItem(panel, 111), nullptr);
    // Only that one: the next button is made.
    EXPECT_NE(Make(112, "Y", 0, 0, 30, 30), nullptr);
}

TEST_F(SetupTest, PlainChildrenAndPanelControlsAreTheSameButton) {
    // Apart from id, caption and place, the two calls differ only in the last argument, 0 here and
    // 1 below (the value Make passes). Both must yield a button with a record.
    HWND a = CreateSkinnedButton(panel, 121, "A", 0, 0, 30, 30, WS_CHILD | WS_VISIBLE, 0, 0);
    HWND b = CreateSkinnedButton(panel, 122, "B", 40, 0, 30, 30, WS_CHILD | WS_VISIBLE, 0, 1);
    ASSERT_NE(SkinnedButtonRecord(a), nullptr);
    ASSERT_NE(SkinnedButtonRecord(b), nullptr);
    EXPECT_EQ(GetWindowText(a), "A");
    EXPECT_EQ(GetParent(a), panel);
}

// One row of the table below: the message to send, and the slot and icon size expected after it.
struct ImageCase {
    const char* what;
    UINT message;
    WPARAM type;
    std::string name;  // "" sends 0
    bool loads;
    int iconSize;  // after the message; -1: unchanged from 32
};

TEST_F(SetupTest, ImageMessagesFillOrEmptyTheirSlot) {
    const std::string file = ImageFile("BTN_H");
    // RRB_SETIMAGE also decides the icon size: 16 after a load, 0 when nothing was loaded. The
    // hover, pressed and disabled messages leave the size alone whether they load or not, hence -1
    // in their rows.
    const ImageCase cases[] = {
        {"icon resource", RRB_SETIMAGE, 1, "BTN_N", true, 16},
        {"bitmap resource that is only an icon", RRB_SETIMAGE, 0, "BTN_N", false, 0},
        {"missing resource", RRB_SETIMAGE, 1, "NO_SUCH_ICON", false, 0},
        {"file path", RRB_SETIMAGE, 1, file, true, 16},
        {"missing file", RRB_SETIMAGE, 1, "/nonexistent/none.png", false, 0},
        {"empty the slot", RRB_SETIMAGE, 1, "", false, 0},
        {"real icon", RRB_SETIMAGE, 1, "ICON_EXIT", true, 16},
        {"hover", RRB_SETIMAGEHOT, 1, "BTN_H", true, -1},
        {"pressed", RRB_SETIMAGEDOWN, 1, "BTN_P", true, -1},
        {"disabled", RRB_SETIMAGEDISABLED, 1, "ICON_EXIT_D", true, -1},
        {"hover missing", RRB_SETIMAGEHOT, 1, "NO_SUCH_ICON", false, -1},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        HWND b = Make(130, "", 10, 10, 40, 40);
        // The distance from RRB_SETIMAGE is the index into images, so the four message numbers and
        // the slots must keep the same order.
        const int slot = int(c.message - RRB_SETIMAGE);
        // Something in the slot first: the message replaces or empties it.
        SendMessage(b, c.message, 1, LPARAM("BTN_D"));
        ASSERT_NE(SkinnedButtonRecord(b)->images[slot], nullptr);
        // Sent after the first image, because loading through RRB_SETIMAGE sets the size itself.
        // 32 is neither 16 nor 0, so a size left alone can be told from one that was set.
        SendMessage(b, RRB_SETICONSIZE, 32, 32);
        SendMessage(b, c.message, c.type, c.name.empty() ? 0 : LPARAM(c.name.c_str()));
        const SkinnedButton* r = SkinnedButtonRecord(b);
        // The slot held BTN_D a moment ago, so a null here shows that a failed load empties the
        // slot instead of keeping the earlier image.
        EXPECT_EQ(r->images[slot] != nullptr, c.loads);
        const int size = c.iconSize < 0 ? 32 : c.iconSize;
        EXPECT_EQ(r->iconWidth, size);
        EXPECT_EQ(r->iconHeight, size);
        // The type is recorded even when the load fails: the row with type 0 loads nothing, yet
        // imageType must go from the 1 of the first message to 0. The row that sends no name makes
        // no claim about the type.
        if (!c.name.empty()) {
            EXPECT_EQ(r->imageType, UINT(c.type));
        }
        DestroyWindow(b);
    }
}

TEST_F(SetupTest, IconPositionTakesACodeOrAnExplicitPoint) {
    struct Case {
        WPARAM w;
        LPARAM l;
        int code, x, y;
    };
    // A negative first parameter is a code and leaves the point at 0, 0; zero or more is an x,
    // with the second parameter as y and the code set to 0. So 7, 3 gives code 0 at (7, 3), and 0,
    // 0 is a point too. The cast to 32 bits turns -9 into 4294967287, which a wider WPARAM holds
    // as a positive number, yet it must still be read as -9.
    const Case cases[] = {
        {WPARAM(-5), 5, -5, 0, 0},                 // the second parameter is ignored with a code
        {WPARAM(std::uint32_t(-9)), 0, -9, 0, 0},  // a 32-bit negative value
        {7, 3, 0, 7, 3},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new button for each row starts with code -4, so the 0 expected for a point shows that
        // the message replaced the code.
        HWND b = Make(140, "", 0, 0, 40, 40);
        SendMessage(b, RRB_SETICONPOS, c.w, c.l);
        const SkinnedButton* r = SkinnedButtonRecord(b);
        EXPECT_EQ(r->iconCode, c.code) << c.w;
        EXPECT_EQ(r->iconX, c.x) << c.w;
        EXPECT_EQ(r->iconY, c.y) << c.w;
        DestroyWindow(b);
    }
}

TEST_F(SetupTest, CornerColoursAndIconSizeAreStored) {
    HWND b = Make(150, "", 0, 0, 40, 30);
    // A negative corner is stored as 0, not refused: the record held 20 before.
    SendMessage(b, RRB_SETCORNER, WPARAM(-3), 0);
    EXPECT_EQ(SkinnedButtonRecord(b)->corner, 0);
    // The second parameter, 0x80 here, must not find its way into the stored corner.
    SendMessage(b, RRB_SETCORNER, 2, 0x80);
    EXPECT_EQ(SkinnedButtonRecord(b)->corner, 2);
    // The face and the three text colours all differ, so a value stored in the wrong field shows
    // up below.
    SendMessage(b, RRB_SETFACECOLOR, RGB(1, 2, 3), 0);
    SendMessage(b, RRB_SETTEXTCOLOR, RGB(0, 255, 255), 0);
    SendMessage(b, RRB_SETTEXTCOLORHOT, RGB(255, 255, 0), 0);
    SendMessage(b, RRB_SETTEXTCOLORDOWN, RGB(255, 255, 255), 0);
    SendMessage(b, RRB_SETICONSIZE, 24, 20);
    const SkinnedButton* r = SkinnedButtonRecord(b);
    EXPECT_EQ(r->face, RGB(1, 2, 3));
    // The brush has to change together with the face, though only the face was sent.
    EXPECT_EQ(r->brush, RGB(1, 2, 3));
    EXPECT_EQ(r->textNormal, RGB(0, 255, 255));
    EXPECT_EQ(r->textHot, RGB(255, 255, 0));
    EXPECT_EQ(r->textDown, RGB(255, 255, 255));
    EXPECT_EQ(r->iconWidth, 24);
    EXPECT_EQ(r->iconHeight, 20);
}

TEST_F(SetupTest, CommandsAndNotificationsReachingTheButtonGoToItsParent) {
    HWND b = Make(160, "", 0, 0, 40, 30);
    // Drops whatever reached the panel while the button was made, so that the count of two below
    // is exact.
    ClearLog();
    EXPECT_EQ(SendMessage(b, WM_COMMAND, 0x00020007, 1234), 0);
    // 0x5151 is what the panel's procedure answers to WM_NOTIFY. Getting it here shows that the
    // parent's answer is returned to the sender, not just that the message was passed on.
    EXPECT_EQ(SendMessage(b, WM_NOTIFY, 9, 5678), 0x5151);
    const auto sent = ToPanel();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, WM_COMMAND);
    EXPECT_EQ(sent[0].wParam, WPARAM(0x00020007));
    EXPECT_EQ(sent[0].lParam, 1234);
    EXPECT_EQ(sent[1].message, WM_NOTIFY);
    EXPECT_EQ(sent[1].wParam, WPARAM(9));
    EXPECT_EQ(sent[1].lParam, 5678);
}

TEST_F(SetupTest, DialogCodeAsksForEnterOnly) {
    HWND b = Make(170, "", 0, 0, 40, 30);
    // withMessage chooses whether the question carries a pointer to the key message or 0.
    struct Case {
        const char* what;
        bool withMessage;
        UINT message;
        WPARAM key;
        LRESULT answer;
    };
    // Without a message the answer describes the kind of control. With one, Enter is claimed as a
    // key press and as a character but not on release, and other keys get 0, which leaves them to
    // the dialog.
    const Case cases[] = {
        {"no message", false, 0, 0, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"Enter down", true, WM_KEYDOWN, VK_RETURN, DLGC_WANTALLKEYS},
        {"Enter character", true, WM_CHAR, VK_RETURN, DLGC_WANTALLKEYS},
        {"Enter up", true, WM_KEYUP, VK_RETURN, 0},
        {"space down", true, WM_KEYDOWN, VK_SPACE, 0},
        {"Escape down", true, WM_KEYDOWN, 27, 0},
    };
    for (const Case& c : cases) {
        MSG m{b, c.message, c.key, 0};
        EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, c.key, c.withMessage ? LPARAM(&m) : 0), c.answer) << c.what;
    }
    // Pins the two flags to their Win32 values, 0x2000 and 0x20, since the table compares only by
    // name.
    EXPECT_EQ(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, 0x2020);
    // A result of 1 tells the caller that the background is dealt with, so no separate erase comes
    // before the button's own painting.
    EXPECT_EQ(SendMessage(b, WM_ERASEBKGND, 0, 0), 1);
}

// A default face follows the system's button face; a caller's colour stays;
// a system face that turns black or white takes the caption colours along.
TEST_F(SetupTest, SystemColourChangesMoveOnlyDefaultFaces) {
    const QPalette saved = QApplication::palette();
    HWND plain = Make(180, "", 0, 0, 40, 30);
    HWND set = Make(181, "", 50, 0, 40, 30);
    SendMessage(set, RRB_SETFACECOLOR, RGB(10, 20, 30), 0);
    SendMessage(plain, RRB_REDRAW, 0, 0);  // the first paint records the system face
    SendMessage(set, RRB_REDRAW, 0, 0);

    QPalette grey = saved;
    grey.setColor(QPalette::Button, QColor(100, 100, 100));
    QApplication::setPalette(grey);
    Pump(10);
    // At this point the palette has changed but neither button has been asked to redraw; the new
    // default face is checked only after RRB_REDRAW below.
    for (HWND b : {plain, set}) SendMessage(b, WM_SYSCOLORCHANGE, 0, 0);  // not black or white: no change
    EXPECT_EQ(SkinnedButtonRecord(set)->textNormal, GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(SkinnedButtonRecord(set)->face, RGB(10, 20, 30));
    SendMessage(plain, RRB_REDRAW, 0, 0);
    SendMessage(set, RRB_REDRAW, 0, 0);
    // 100 + 8 in each channel, the same step as at creation.
    EXPECT_EQ(SkinnedButtonRecord(plain)->face, RGB(108, 108, 108));
    EXPECT_EQ(SkinnedButtonRecord(plain)->brush, RGB(108, 108, 108));
    EXPECT_EQ(SkinnedButtonRecord(set)->face, RGB(10, 20, 30));
    // Taken from the system colour and not from the lightened face: 100 - 16 = 84 in each channel,
    // where starting from 108 would give 92.
    EXPECT_EQ(SkinnedButtonRecord(plain)->schemeColors[1], RGB(100, 100, 100) - 0x101010);

    QPalette black = saved;
    black.setColor(QPalette::Button, QColor(0, 0, 0));
    black.setColor(QPalette::ButtonText, QColor(200, 0, 0));
    QApplication::setPalette(black);
    Pump(10);
    // As on the desktop, the change goes to top-level windows; a parent
    // hands it on to its controls.
    for (HWND b : {plain, set}) SendMessage(b, WM_SYSCOLORCHANGE, 0, 0);
    for (HWND b : {plain, set}) {
        const SkinnedButton* r = SkinnedButtonRecord(b);
        // Black overrides the caller's face as well: the second button held (10, 20, 30) until
        // now. No RRB_REDRAW is sent before these checks.
        EXPECT_EQ(r->face, 0u);
        EXPECT_EQ(r->textNormal, RGB(200, 0, 0));
        EXPECT_EQ(r->textHot, RGB(200, 0, 0));
        EXPECT_EQ(r->textDown, RGB(200, 0, 0));
    }
    QApplication::setPalette(saved);
    Pump(10);
}

// The program's high contrast is such a scheme (a black button face): the
// buttons follow it, and when it goes each gets back the colours it was
// given, a caller's face and captions and a default face alike.
TEST_F(SetupTest, ColoursGivenComeBackWhenABlackOrWhiteSchemeGoes) {
    HWND text = Make(182, "OBJ 1", 0, 0, 40, 20);
    SendMessage(text, RRB_SETFACECOLOR, RGB(200, 220, 200), 0);
    SendMessage(text, RRB_SETTEXTCOLOR, RGB(0, 255, 255), 0);
    SendMessage(text, RRB_SETTEXTCOLORHOT, RGB(255, 255, 0), 0);
    SendMessage(text, RRB_SETTEXTCOLORDOWN, RGB(255, 255, 255), 0);
    HWND plain = Make(183, "", 50, 0, 40, 20);
    // Read from the record instead of being worked out, so the check holds whatever the system
    // face is.
    const COLORREF plainFace = SkinnedButtonRecord(plain)->face;
    // The second round shows that the given colours outlast a full cycle: had the first one stored
    // black in their place, it would come back here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SetHighContrast(true);  // the layer tells every window itself
        Pump(10);
        for (HWND b : {text, plain}) {
            EXPECT_EQ(SkinnedButtonRecord(b)->face, 0u);
            EXPECT_EQ(SkinnedButtonRecord(b)->textNormal, GetSysColor(COLOR_BTNTEXT));
        }
        SetHighContrast(false);
        Pump(10);
        const SkinnedButton* r = SkinnedButtonRecord(text);
        EXPECT_EQ(r->face, RGB(200, 220, 200));
        EXPECT_EQ(r->brush, RGB(200, 220, 200));
        EXPECT_EQ(r->textNormal, RGB(0, 255, 255));
        EXPECT_EQ(r->textHot, RGB(255, 255, 0));
        EXPECT_EQ(r->textDown, RGB(255, 255, 255));
        EXPECT_EQ(SkinnedButtonRecord(plain)->face, plainFace);
    }
}

}  // namespace
