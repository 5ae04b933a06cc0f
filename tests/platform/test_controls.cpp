// Standard controls, fonts and tooltips.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <cmath>
#include <map>

#include "platform/qt/internal.h"
#include "platform/testing.h"
#include "tests/platform/support.h"

using namespace pt;

namespace {

// Builds standard controls on a captioned panel and checks both what the window API reports and
// what Qt really holds or paints. The fixture makes and shows a panel before the test body runs.
// Tests create their controls as children of that panel, change them through handle calls, then
// read back state, look at the Qt widget behind the handle, or grab the control and count pixels.
// The font and caption-fit tests measure metrics instead and create no controls.
class ControlsTest : public PlatformTest {
protected:
    // The base set-up runs first, before any window is made. A fatal failure here makes googletest
    // skip the test body, so the tests can use the panel without checking it again.
    void SetUp() override {
        PlatformTest::SetUp();
        panel = Keep(CreatePanel(nullptr, "controls", 100, 100, 1024, 100, WS_CAPTION, 0, false));
        ShowPanel(panel, TestDlg);
        ASSERT_TRUE(WaitShown(panel));
    }
    HWND panel = nullptr;
};

// Renders the widget into an image of its own, so windows lying over it on the screen do not
// change the result.
QImage Grab(HWND h) { return h->widget->grab().toImage(); }

// The predicate's bool is added as 0 or 1, so the result is the number of pixels that match.
int CountPixels(const QImage& img, const std::function<bool(QColor)>& pred) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += pred(img.pixelColor(x, y));
    return n;
}

// Events go straight to the widget and are handled before this returns, so the box needs no
// keyboard focus and its text can be read on the next line. QLineEdit inserts the event's text,
// which is why plain characters can be sent with Key_unknown.
void Type(QWidget* w, Qt::Key key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, {}, text);
    QKeyEvent up(QEvent::KeyRelease, key, {}, text);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

}  // namespace

TEST_F(ControlsTest, ATextBoxScrollsAndKeepsEverythingTypedUpToItsLimit) {
    HWND edit = CreateEditBox(panel, 204, "0", 120, 36, 70, 20, WS_CHILD | WS_VISIBLE | ES_RIGHT, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(edit);
    auto* le = static_cast<QLineEdit*>(edit->widget.data());
    EXPECT_TRUE(le->alignment() & Qt::AlignRight);
    EXPECT_TRUE(le->hasFrame());
    EXPECT_EQ(le->focusPolicy(), Qt::ClickFocus);  // not a tab stop without WS_TABSTOP
    // The first typed character replaces the selected "0"; without the selection the old digit
    // would stay in the text and the comparison would fail.
    le->selectAll();
    const QString typed = "1.495978707001234e11";
    for (const QChar ch : typed) Type(le, Qt::Key_unknown, QString(ch));
    // Far wider than the box, and all of it is there.
    EXPECT_GT(QFontMetrics(le->font()).horizontalAdvance(typed), 70);
    EXPECT_EQ(GetWindowText(edit), typed.toStdString());
    // Here the key counts, not the text: the last character goes, leaving "1.495978707001234e1".
    Type(le, Qt::Key_Backspace, "\b");
    EXPECT_EQ(GetWindowText(edit), typed.chopped(1).toStdString());

    // At most 255 characters, typed or set by the program.
    le->clear();
    // Of the 300 digits the first 255 stay and the other 45 are refused.
    for (int i = 0; i < 300; ++i) Type(le, Qt::Key_5, "5");
    EXPECT_EQ(GetWindowText(edit), std::string(kEditBoxMaxText, '5'));
    // Text set by the program takes another path than typed keys, so the limit is checked there
    // too: 400 characters are cut to 255.
    SetWindowText(edit, std::string(400, '7'));
    EXPECT_EQ(GetWindowText(edit), std::string(kEditBoxMaxText, '7'));
    // Wider than the 70 pixel box but far below the limit, so it must come back whole.
    const std::string longText = "-1.496000e+11 and more text than fits";
    SetWindowText(edit, longText);
    EXPECT_EQ(GetWindowText(edit), longText);

    // The opposite choice of flags: no ES_RIGHT aligns left, no WS_EX_CLIENTEDGE leaves out the
    // frame, and WS_TABSTOP lets both Tab and a click give focus.
    HWND plain = CreateEditBox(panel, 337, "1", 115, 45, 100, 20, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0);
    auto* ple = static_cast<QLineEdit*>(plain->widget.data());
    EXPECT_TRUE(ple->alignment() & Qt::AlignLeft);
    EXPECT_FALSE(ple->hasFrame());
    EXPECT_EQ(ple->focusPolicy(), Qt::StrongFocus);
}

// WCAG contrast of two colours.
double Contrast(QColor a, QColor b) {
    // Relative luminance: the gamma curve is undone per channel, then the channels are weighted.
    // The weights add up to 1, so black gives 0 and white gives 1.
    auto lum = [](QColor c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    // The lighter colour goes on top of the fraction whichever argument it was, so the order of
    // the arguments does not matter. Black and white give 1.05 / 0.05 = 21, two equal colours give
    // 1.
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The darkest pixel of a grabbed box, away from its edge, and the colour
// most of it has (its background).
struct BoxColours {
    QColor darkest, background;
};
// Skipping 4 pixels on each side keeps the frame out of the result; a 70 x 20 box leaves 62 x 12
// pixels. An image of 8 pixels or less in either direction leaves nothing to look at and gives
// white as darkest and black as background.
BoxColours ColoursOf(const QImage& img) {
    std::map<QRgb, int> count;
    QColor darkest = Qt::white;
    for (int y = 4; y < img.height() - 4; ++y)
        for (int x = 4; x < img.width() - 4; ++x) {
            const QColor c = img.pixelColor(x, y);
            ++count[c.rgb()];
            if (c.lightness() < darkest.lightness()) darkest = c;
        }
    QRgb most = 0;
    int n = -1;
    // Starting from -1 makes the first colour win at once. On a tie the lower colour value stays,
    // as the map is walked in ascending order and only a larger count replaces it.
    for (const auto& [rgb, k] : count)
        if (k > n) most = rgb, n = k;
    return {darkest, QColor(most)};
}

TEST_F(ControlsTest, ADisabledTextBoxStaysGreyAndReadable) {
    HWND edit =
        CreateEditBox(panel, 201, "-1.234567e-11", 400, 45, 70, 20, WS_CHILD | WS_VISIBLE | ES_RIGHT, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(edit);
    Pump(20);
    // The same box with the same text is measured before and after disabling, so a difference in
    // its darkest pixel comes from the enabled state alone.
    const BoxColours on = ColoursOf(Grab(edit));
    EnableWindow(edit, false);
    Pump(20);
    const BoxColours off = ColoursOf(Grab(edit));
    // Greyed: lighter than the enabled text ...
    EXPECT_GT(off.darkest.lightness(), on.darkest.lightness() + 40)
        << off.darkest.name().toStdString() << " against " << on.darkest.name().toStdString();
    // ... and still readable against its own background.
    EXPECT_GE(Contrast(off.darkest, off.background), 4.5)
        << off.darkest.name().toStdString() << " on " << off.background.name().toStdString();
    // Smoothed letter edges blend text and background, so the palette's own pair of colours is
    // held to the same ratio as the pixels. 4.5 is the WCAG minimum for normal text.
    const QPalette pal = edit->widget->palette();
    EXPECT_GE(Contrast(pal.color(QPalette::Disabled, QPalette::Text), pal.color(QPalette::Disabled, QPalette::Base)),
              4.5);
}

TEST_F(ControlsTest, AMarkedTextBoxIsRedUntilTheMarkIsCleared) {
    HWND edit = CreateEditBox(panel, 207, "kg", 330, 36, 70, 20, WS_CHILD | WS_VISIBLE | ES_RIGHT, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(edit);
    // Grabs the box anew on each call, so it can be asked before, during and after the mark. Greys
    // and white have equal channels and never count as red.
    auto reds = [&] {
        return CountPixels(Grab(edit), [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; });
    };
    Pump(20);
    EXPECT_EQ(reds(), 0);
    EXPECT_FALSE(IsEditBoxMarked(edit));
    // The bound below works out at 2 * 90 * 2 - 20 = 340. A full 2 pixel edge has 70 * 20 - 66 *
    // 16 = 344 pixels, because the simple sum counts the corners twice, so an edge with a side
    // missing would not reach it.
    SetEditBoxMarked(edit, true);
    Pump(20);
    EXPECT_TRUE(IsEditBoxMarked(edit));
    // The edge all round (2 pixels on a 70 x 20 box) and the letters.
    EXPECT_GT(reds(), 2 * (70 + 20) * 2 - 20);
    SetEditBoxMarked(edit, false);
    Pump(20);
    EXPECT_EQ(reds(), 0);
    EXPECT_FALSE(IsEditBoxMarked(edit));
    // Nothing but text boxes can be marked.
    HWND label = CreateLabel(panel, -1, "x", 0, 0, 20, 20, SS_LEFT);
    // The call on a label must do nothing, and asking about the label afterwards must still answer
    // no.
    SetEditBoxMarked(label, true);
    EXPECT_FALSE(IsEditBoxMarked(label));
}

TEST_F(ControlsTest, LabelsPaintTheirOwnColoursOrTheSystemsColours) {
    HWND own = CreateLabel(panel, 210, "LOOK TO (0,0,0)", 250, 8, 118, 15, SS_CENTER);
    HWND sys = CreateLabel(panel, -1, "dt (s)", 115, 30, 100, 20, SS_CENTER);
    HWND right = CreateLabel(panel, 331, "0", 175, 8, 100, 20, SS_RIGHT);
    ASSERT_TRUE(own && sys && right);
    // The text colour comes first, the background second: pixel (1,1) must read black and the
    // letters yellow.
    SetLabelColors(own, RGB(255, 255, 0), RGB(0, 0, 0));
    Pump(20);
    EXPECT_EQ(ReadWindowPixel(own, 1, 1), RGB(0, 0, 0));
    const QImage o = Grab(own);
    EXPECT_GT(CountPixels(o, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; }), 20)
        << "no yellow text";
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(ReadWindowPixel(sys, 1, 1), face);
    // The neighbour that was given no colours must show no yellow, so colours set on one label do
    // not reach another.
    EXPECT_EQ(CountPixels(Grab(sys), [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; }), 0);
    EXPECT_TRUE(static_cast<QLabel*>(own->widget.data())->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(static_cast<QLabel*>(right->widget.data())->alignment() & Qt::AlignRight);
    // New colours replace the old ones.
    SetLabelColors(own, RGB(0, 0, 255), RGB(255, 255, 255));
    Pump(20);
    EXPECT_EQ(ReadWindowPixel(own, 1, 1), RGB(255, 255, 255));
    // The text is read back both through the window API and from the QLabel, as the two must not
    // drift apart.
    SetWindowText(own, "LOOK TO OBJECT : 2");
    EXPECT_EQ(GetWindowText(own), "LOOK TO OBJECT : 2");
    EXPECT_EQ(static_cast<QLabel*>(own->widget.data())->text(), "LOOK TO OBJECT : 2");
}

TEST_F(ControlsTest, AGroupBoxCentresItsCaptionOnTheFaceColour) {
    HWND g = CreateGroupBox(panel, -1, "PROJECT DATA", 105, 11, 240, 80, WS_CHILD | WS_VISIBLE | BS_CENTER);
    ASSERT_TRUE(g);
    Pump(10);
    const QImage img = Grab(g);
    // The caption's dark pixels lie around the middle of the frame's width.
    long sum = 0;
    int n = 0;
    // Only the rows of the caption's line are scanned, which keeps the rest of the frame out of
    // the average.
    const int rows = QFontMetrics(g->widget->font()).height();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() < 80) {
                sum += x;
                ++n;
            }
    // Guards the division below and makes sure a caption was drawn at all. The box is 240 wide, so
    // the mean x of the dark pixels must lie between 114 and 126.
    ASSERT_GT(n, 10);
    EXPECT_NEAR(double(sum) / n, 120.0, 6.0);
    EXPECT_EQ(GetWindowText(g), "PROJECT DATA");
}

TEST_F(ControlsTest, TheBackgroundImageIsScaledToTheControlOrShownAtItsOwnSize) {
    HWND scaled = CreateImageControl(panel, 600, "TEST_BACK", 0, 0, 16, 8, true);
    ASSERT_TRUE(scaled);
    Pump(10);
    // A point in the scaled control and the colour expected there. The control is twice the
    // bitmap's size, so (2,6) shows source pixel (1,3) in the blue half and (12,4) shows (6,2) in
    // the yellow half.
    struct Probe {
        int x, y;
        COLORREF color;
    };
    // The 8 x 4 bitmap: white top-left pixel, blue left half, yellow right half.
    for (const Probe p : {Probe{0, 0, RGB(255, 255, 255)}, Probe{2, 6, RGB(0, 0, 255)}, Probe{12, 4, RGB(255, 255, 0)},
                          Probe{15, 7, RGB(255, 255, 0)}})
        EXPECT_EQ(ReadWindowPixel(scaled, p.x, p.y), p.color) << p.x << "," << p.y;

    // Without scaling the requested 1024 x 100 is not used: the control shrinks to the bitmap's 8
    // x 4.
    HWND natural = CreateImageControl(panel, 601, "TEST_BACK", 100, 0, 1024, 100, false);
    RECT r;
    GetClientRect(natural, &r);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(ReadWindowPixel(natural, 6, 3), RGB(255, 255, 0));

    // With no image to take a size from, the control keeps the 50 x 50 it was asked for.
    HWND missing = CreateImageControl(panel, 602, "NO_SUCH_IMAGE", 200, 0, 50, 50, true);
    ASSERT_TRUE(missing);  // an empty control, nothing reported
    GetClientRect(missing, &r);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(GetDlgItem(panel, 600), scaled);
}

TEST_F(ControlsTest, ControlsTakeThePanelFontAndWmSetFontReplacesIt) {
    HWND label = CreateLabel(panel, 331, "0", 175, 8, 100, 20, SS_RIGHT);
    const QFont panelFont = label->widget->font();
    EXPECT_EQ(QFontInfo(panelFont).pixelSize(), 11);
    // A negative height is the letter height in pixels, so -18 must give a pixel size of 18.
    HFONT time = CreateFontByFace("FONT_MAIN", -18, 400);
    SendMessage(label, WM_SETFONT, WPARAM(time), 0);
    EXPECT_EQ(QFontInfo(label->widget->font()).pixelSize(), 18);
    // Not a font: ignored.
    int notAFont = 0;
    // The address of an int stands where a font handle belongs; the label must refuse it and keep
    // its 18 pixels.
    SendMessage(label, WM_SETFONT, WPARAM(&notAFont), 0);
    EXPECT_EQ(QFontInfo(label->widget->font()).pixelSize(), 18);
}

TEST_F(ControlsTest, FontsMapUnknownFacesToTheSansFaceAndKeepTheirHeight) {
    // The face and height asked for, then what must come out. AnyStretch means that no stretch was
    // set on the font.
    struct Case {
        const char* face;
        int height;
        int pixels;
        const char* family;
        int stretch;
    };
    for (const Case c : {Case{"FONT_MAIN", -18, 18, "Liberation Sans", QFont::AnyStretch},
                         Case{"MS Sans Serif", -11, 11, "Liberation Sans", 85},
                         Case{"FONT_MAIN", -13, 13, "Liberation Sans", QFont::AnyStretch},
                         Case{"DejaVu Sans", -12, 12, "DejaVu Sans", QFont::AnyStretch}}) {
        HFONT f = CreateFontByFace(c.face, c.height, 400);
        ASSERT_TRUE(f) << c.face;
        EXPECT_EQ(GetFontPixelHeight(f), c.pixels) << c.face;
        // QFontInfo reports the font Qt really matched, not the one requested, so both families in
        // the table must be installed. The stretch is read from the request itself.
        const QFontInfo info(f->font);
        EXPECT_EQ(info.family().toStdString(), c.family) << c.face;
        EXPECT_EQ(info.pixelSize(), c.pixels) << c.face;
        EXPECT_EQ(info.weight(), 400) << c.face;
        EXPECT_EQ(f->font.stretch(), c.stretch) << c.face;
    }
    // The dialog face's average character is 5 pixels wide at 8 points.
    EXPECT_EQ(QFontMetrics(zv::FontFor(zv::PanelFont())).averageCharWidth(), 5);
    // A positive height is the cell height: the font's line fits in it.
    HFONT cell = CreateFontByFace("FONT_MAIN", 20, 700);
    // The upper bound keeps the line inside the 20 pixel cell; the lower one catches a font chosen
    // much too small.
    EXPECT_LE(QFontMetrics(cell->font).height(), 20);
    EXPECT_GE(QFontMetrics(cell->font).height(), 17);
    EXPECT_EQ(QFontInfo(cell->font).weight(), 700);
    EXPECT_EQ(GetFontPixelHeight(nullptr), 0);
}

TEST_F(ControlsTest, TheProgramsCaptionsFitTheirControlsInThePanelFont) {
    struct Case {
        const char* caption;
        int width;
        int slack;  // what the control keeps for itself
    };
    // Labels give their whole width; frames need room for the caption's
    // background and the frame corners; text buttons draw in their width.
    const std::vector<Case> cases{
        {"Viewer Distance (m)", 100, 0},
        {"dt (s)", 100, 0},
        {"RO (kg/m3)", 70, 0},
        {"VX (m/s)", 70, 0},
        {"LOOK TO (0,0,0)", 118, 0},
        {"LOOK TO OBJECT : 2", 118, 0},
        {"1 FPS", 80, 0},
        {"OBJ", 30, 0},
        {"UPDATE PROJECT DATA", 220, 4},
        {"CHANGE FPS", 80, 4},
        {"(0,0,0)", 38, 2},
        {"OBJ 1", 38, 2},
        {"IMPACT OBJECT DATA", 300, 20},
        {"PROJECT DATA", 240, 20},
        {"OBJECT DATA", 610, 20},
        {"LOAD IMAGE", 130, 20},
        {"PARAMS", 260, 20},
        {"SHOW :", 168, 20},
        {"TIME UNIT", 160, 20},
    };
    // Nothing is created here: the widths are literals in the table, so a control whose size
    // changes needs its row changed as well. For "OBJ 1" the text may take 38 - 2 = 36 pixels, for
    // "SHOW :" 148.
    const QFontMetrics fm(zv::FontFor(zv::PanelFont()));
    for (const Case& c : cases)
        EXPECT_LE(fm.horizontalAdvance(QString::fromUtf8(c.caption)) + c.slack, c.width) << c.caption;
}

TEST_F(ControlsTest, TooltipsReplaceTheirTextAndCoverAWholePanel) {
    HWND tip = CreateTooltipWindow(panel, 0x41);
    ASSERT_TRUE(tip);
    EXPECT_EQ(GetParent(tip), panel);
    TooltipSetMaxWidth(tip, 300);
    TooltipSetAutoPop(tip, 15000);
    HWND button =
        CreateCustomWindow(TestClass(), "START", WS_CHILD | WS_VISIBLE, 0, 10, 10, 32, 32, panel, 105, nullptr);
    EXPECT_FALSE(TooltipHasTool(tip, button));
    EXPECT_TRUE(TooltipAddTool(tip, button, "START"));
    // Adding a tool a second time replaces its text instead of making a second entry, which the
    // tool count of 1 confirms below.
    EXPECT_TRUE(TooltipAddTool(tip, button, "START again"));
    EXPECT_TRUE(TooltipHasTool(tip, button));
    EXPECT_EQ(TooltipToolText(tip, button), "START again");
    EXPECT_EQ(button->widget->toolTip().toStdString(), "START again");
    EXPECT_EQ(button->widget->toolTipDuration(), 15000);
    EXPECT_EQ(tip->tools.size(), 1u);

    // A tool that is the panel itself covers its whole client area.
    EXPECT_TRUE(TooltipAddTool(tip, panel, "the panel"));
    EXPECT_EQ(panel->client->toolTip().toStdString(), "the panel");

    // Long texts are broken into lines of at most the maximum width.
    const std::string longText =
        "A tip with many words that would make one very long line if nothing broke it into shorter ones";
    TooltipAddTool(tip, button, longText);
    const QStringList lines = button->widget->toolTip().split('\n');
    EXPECT_GT(lines.size(), 1);
    // Measured in the tooltip's own font, since that is the one the lines are drawn in, not the
    // panel's.
    const QFontMetrics fm(QToolTip::font());
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), 300) << line.toStdString();
    // Joining with spaces must give back the original, so a break takes the place of one space and
    // no word is split or lost.
    EXPECT_EQ(lines.join(' ').toStdString(), longText);

    // The first delete succeeds and also clears the widget's own tip; a second one finds nothing
    // and says so.
    EXPECT_TRUE(TooltipDeleteTool(tip, button));
    EXPECT_FALSE(TooltipHasTool(tip, button));
    EXPECT_EQ(TooltipToolText(tip, button), "");
    EXPECT_TRUE(button->widget->toolTip().isEmpty());
    EXPECT_FALSE(TooltipDeleteTool(tip, button));

    // A destroyed tool is forgotten; a destroyed tooltip adds nothing.
    TooltipAddTool(tip, button, "x");
    // Destroying the button must take its entry out of the tooltip without a call to
    // TooltipDeleteTool.
    DestroyWindow(button);
    EXPECT_FALSE(TooltipHasTool(tip, button));
    DestroyWindow(tip);
    EXPECT_FALSE(TooltipAddTool(tip, panel, "y"));
}
