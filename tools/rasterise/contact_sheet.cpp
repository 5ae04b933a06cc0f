// zv_contact_sheet <out.png>: every built-in image as the program shows it,
// for looking at the set as a whole. The buttons are drawn the way the skinned
// button draws them (face, caption, then the icon over the caption), on each
// face colour the program uses; the background is shown scaled and at its own
// size under mock-ups of the bar and panels with sample labels and captions.
// Reads the images from the linked resources (":/zorvant/..."); fails when
// one is missing.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Entry i here and entry i of kCaptions describe the same button. The name goes into "ICON_%1%2",
// so entry 1 with "_H.png" loads ICON_STOP_H.png. main loops over exactly 12 entries and Bar picks
// rows by number, so adding or moving an entry means changing those too.
const char* const kIcons[] = {"START", "STOP",        "PROJECT", "IMPULSE", "TIME", "VIEW",
                              "THEME", "FULL_SCREEN", "EXIT",    "OPEN",    "SAVE", "RESET"};
const char* const kCaptions[] = {"PROCESS", "STOP", "Load", "IMPULSE", "0",    "0",
                                 "THEME",   "EXIT", "EXIT", "Load",    "Save", "Reset"};
// Bar and the panels pick faces by position, and main's cell arithmetic counts on six of them.
const QColor kFaces[] = {QColor(200, 220, 200), QColor(220, 200, 200), QColor(220, 220, 200),
                         QColor(200, 200, 200), QColor(200, 220, 220), QColor(0, 0, 0)};

// Selects the outline and caption style in Button; the matching icon file is the caller's choice.
enum class Look { Normal, Hover, Disabled };

// Set by Load and not cleared again; main turns it into the exit code once the sheet is saved.
bool g_missing = false;

// Gives back a null image on failure, so drawing carries on and a single run reports every missing
// name. Nothing is cached: asking twice decodes, and complains, twice.
QImage Load(const QString& name) {
    QImage image(":/zorvant/" + name);
    if (image.isNull()) {
        std::fprintf(stderr, "zv_contact_sheet: missing %s\n", qPrintable(name));
        g_missing = true;
    }
    return image;
}

QFont CaptionFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    return font;
}

// A skinned button: rounded body in the face colour (raised outline on
// hover), the caption centred, the icon drawn last and centred.
void Button(QPainter& p, const QRect& r, const QColor& face, const QString& caption, const QImage& icon, Look look,
            int corner = 10, const QColor& text = Qt::black) {
    // The clip, pen and font set below must not leak into whatever is drawn next.
    p.save();
    QPainterPath region;
    // corner is a diameter: 10 gives a radius of 5. The region is one pixel wider and taller than
    // r because the grey hover outline reaches there: with r at 0 and 32 wide, it runs from 1 to
    // 32, while r ends at 31.
    region.addRoundedRect(QRectF(r.x(), r.y(), r.width() + 1, r.height() + 1), corner / 2.0, corner / 2.0);
    p.setClipPath(region);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, face);
    if (look == Look::Hover) {
        p.setPen(QColor(255, 255, 255));
        p.drawRoundedRect(QRectF(r.x(), r.y(), r.width() - 1, r.height() - 1), corner / 2.0, corner / 2.0);
        p.setPen(QColor(160, 160, 160));
        p.drawRoundedRect(QRectF(r.x() + 1, r.y() + 1, r.width() - 1, r.height() - 1), corner / 2.0, corner / 2.0);
    }
    p.setFont(CaptionFont());
    // A disabled caption looks engraved: a white copy one pixel right and down, then grey over it.
    // The text argument has no effect here.
    if (look == Look::Disabled) {
        p.setPen(QColor(255, 255, 255));
        p.drawText(r.translated(1, 1), Qt::AlignCenter, caption);
        p.setPen(QColor(160, 160, 160));
    } else {
        p.setPen(text);
    }
    p.drawText(r, Qt::AlignCenter, caption);
    if (!icon.isNull()) {
        // The icon is fitted to 32 x 32 whatever its own size. On a 31-pixel button it is one
        // pixel larger than the face, and the clip trims what falls outside.
        const int x = r.x() + qRound((r.width() - 32) / 2.0);
        const int y = r.y() + qRound((r.height() - 32) / 2.0);
        p.drawImage(QRect(x, y, 32, 32), icon);
    }
    p.restore();
}

// Hover turns the text from cyan to yellow and does nothing else: Look stays Normal, so no outline
// appears. The null image makes Button skip its icon step.
void TextButton(QPainter& p, const QRect& r, const QString& caption, bool hover = false) {
    Button(p, r, Qt::black, caption, QImage(), Look::Normal, 2, hover ? QColor(255, 255, 0) : QColor(0, 255, 255));
}

// AlignVCenter is added below, so a caller can pass the horizontal part alone, as Panels does with
// AlignRight.
void YellowLabel(QPainter& p, const QRect& r, const QString& text, int align = Qt::AlignCenter) {
    p.fillRect(r, Qt::black);
    p.setPen(QColor(255, 255, 0));
    p.setFont(CaptionFont());
    p.drawText(r, align | Qt::AlignVCenter, text);
}

// A label in the system's colours: dark text on the system face.
void SystemLabel(QPainter& p, const QRect& r, const QString& text) {
    p.fillRect(r, QColor(239, 239, 239));
    p.setPen(Qt::black);
    p.setFont(CaptionFont());
    p.drawText(r, Qt::AlignCenter, text);
}

// An etched box: white lines one pixel right of and below the grey ones. The grey top line sits
// six pixels down, the middle of the 13-pixel caption strip, which is filled afterwards so that it
// interrupts the lines. The inside stays unfilled and the background shows through.
void Frame(QPainter& p, const QRect& r, const QString& caption) {
    p.setPen(QColor(160, 160, 160));
    p.drawRect(r.adjusted(0, 6, -2, -2));
    p.setPen(QColor(255, 255, 255));
    p.drawRect(r.adjusted(1, 7, -1, -1));
    p.setFont(CaptionFont());
    const int w = p.fontMetrics().horizontalAdvance(caption) + 6;
    const QRect cap(r.x() + (r.width() - w) / 2, r.y(), w, 13);
    p.fillRect(cap, QColor(239, 239, 239));
    p.setPen(Qt::black);
    p.drawText(cap, Qt::AlignCenter, caption);
}

void EditBox(QPainter& p, const QRect& r, const QString& text) {
    p.fillRect(r, Qt::white);
    p.setPen(QColor(160, 160, 160));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::black);
    p.setFont(CaptionFont());
    p.drawText(r.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
}

// y is the baseline of the text, so the letters rise above it.
void Heading(QPainter& p, int x, int y, const QString& text) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    p.drawText(x, y, text);
}

// Coordinates inside are relative to the bar's top left corner. look affects the nine icon
// buttons; the labels and text buttons come out the same in all three bars.
void Bar(QPainter& p, const QPoint& at, Look look) {
    p.save();
    p.translate(at);
    p.drawImage(QRect(0, 0, 640, 65), Load("IMG_BACK.bmp"));
    // icon indexes both kIcons and kCaptions; w serves as the height too.
    struct Row {
        int icon, x, w;
        QColor face;
    };
    const Row rows[] = {{0, 6, 32, kFaces[0]},   {1, 40, 32, kFaces[1]},  {2, 90, 32, kFaces[2]},
                        {3, 124, 32, kFaces[2]}, {4, 158, 32, Qt::black}, {5, 192, 32, Qt::black},
                        {6, 506, 31, kFaces[3]}, {7, 540, 31, kFaces[3]}, {8, 600, 31, kFaces[3]}};
    const char* suffix = look == Look::Hover ? "_H.png" : look == Look::Disabled ? "_D.png" : ".png";
    for (const Row& row : rows)
        Button(p, QRect(row.x, 10, row.w, row.w), row.face, kCaptions[row.icon],
               Load(QStringLiteral("ICON_%1%2").arg(kIcons[row.icon], suffix)), look);
    YellowLabel(p, QRect(250, 8, 118, 15), "LOOK TO (0,0,0)");
    TextButton(p, QRect(250, 30, 38, 20), "(0,0,0)");
    TextButton(p, QRect(290, 30, 38, 20), "OBJ 1", true);
    TextButton(p, QRect(330, 30, 38, 20), "OBJ 2");
    YellowLabel(p, QRect(400, 8, 80, 15), "1 FPS");
    TextButton(p, QRect(400, 30, 80, 20), "CHANGE FPS");
    p.restore();
}

void Panels(QPainter& p, const QPoint& at) {
    p.save();
    p.translate(at);
    const QImage back = Load("IMG_BACK.bmp");
    const QImage exitIcon = Load("ICON_EXIT.png");
    // IMPULSE
    p.drawImage(QRect(0, 0, 480, 65), back);
    TextButton(p, QRect(10, 10, 80, 20), "TO OBJECT 1");
    TextButton(p, QRect(10, 35, 80, 20), "TO OBJECT 2");
    Frame(p, QRect(110, 5, 300, 55), "IMPACT OBJECT DATA");
    const char* heads[] = {"VX (m/s)", "VY (m/s)", "VZ (m/s)", "m (kg)"};
    // Four 70-pixel columns run from 120 to 400, inside the frame's 110 to 410.
    for (int i = 0; i < 4; ++i) {
        SystemLabel(p, QRect(120 + 70 * i, 21, 70, 15), heads[i]);
        EditBox(p, QRect(120 + 70 * i, 38, 70, 20), "0");
    }
    Button(p, QRect(442, 10, 31, 31), kFaces[3], "EXIT", exitIcon, Look::Normal);
    // TIME
    p.translate(500, 0);
    // The shift adds to the one for at: 480 pixels of first panel and a gap of 20. The one restore
    // at the end undoes both.
    p.drawImage(QRect(0, 0, 320, 65), back);
    YellowLabel(p, QRect(175, 8, 100, 20), "1.234567e+05", Qt::AlignRight);
    Frame(p, QRect(6, 6, 160, 50), "TIME UNIT");
    const char* units[] = {"us", "s", "h", "d", "y"};
    for (int i = 0; i < 5; ++i) TextButton(p, QRect(11 + 30 * i, 30, 30, 20), units[i], i == 1);
    TextButton(p, QRect(175, 30, 100, 20), "TIME=0");
    Button(p, QRect(283, 10, 31, 31), kFaces[3], "EXIT", exitIcon, Look::Hover);
    p.restore();
}

void DataPanel(QPainter& p, const QPoint& at) {
    p.save();
    p.translate(at);
    // Drawn at a point, not into a rectangle, so the picture isn't scaled.
    p.drawImage(0, 0, Load("IMG_BACK.bmp"));
    Button(p, QRect(10, 10, 32, 32), kFaces[4], "Load", Load("ICON_OPEN.png"), Look::Normal);
    Button(p, QRect(50, 10, 32, 32), kFaces[0], "Save", Load("ICON_SAVE.png"), Look::Hover);
    Button(p, QRect(29, 50, 32, 32), kFaces[0], "Reset", Load("ICON_RESET_D.png"), Look::Disabled);
    Frame(p, QRect(100, 4, 420, 90), "OBJECT 1");
    const char* heads[] = {"X (m)", "Y (m)", "Z (m)", "VX (m/s)"};
    for (int i = 0; i < 4; ++i) {
        SystemLabel(p, QRect(110 + 100 * i, 24, 100, 15), heads[i]);
        EditBox(p, QRect(110 + 100 * i, 42, 100, 20), "1.500000e+11");
    }
    TextButton(p, QRect(110, 68, 220, 20), "UPDATE PROJECT DATA", true);
    YellowLabel(p, QRect(560, 30, 160, 18), "LOOK TO OBJECT : 1");
    Button(p, QRect(982, 10, 31, 31), kFaces[3], "EXIT", Load("ICON_EXIT_D.png"), Look::Disabled);
    p.restore();
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QGuiApplication, whose constructor picks the platform plugin. Offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 means wrong usage; 1 means a missing image or an output that can't be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zv_contact_sheet <out.png>\n");
        return 2;
    }
    // A cell is a 32-pixel button and a gap of 8, a group 256 wide, a row 108 tall. That puts
    // appTop at 1356 and barTop at 1536 on a sheet of 1160 x 2016. A section that grows needs its
    // allowance raised here, or it runs into the next one.
    const int cell = 40, group = 6 * cell + 16, zoom = 3;
    const int gridTop = 40, rowHeight = 32 * zoom + 12;
    const int width = 60 + 3 * group + 3 * (32 * zoom + 8) + 20;
    const int appTop = gridTop + 12 * rowHeight + 20;
    const int barTop = appTop + 180;
    const int height = barTop + 3 * 80 + 90 + 130 + 20;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(246, 246, 246));
    QPainter p(&sheet);
    // Smooths drawImage calls that scale, such as the bar's background. Images enlarged with
    // scaled() keep hard pixels, as that defaults to the fast transform.
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    Heading(p, 10, 24, "Button icons: normal, hover (_H), disabled (_D) on each face; then 3x");
    const Look looks[] = {Look::Normal, Look::Hover, Look::Disabled};
    // Same order as looks, since v indexes both.
    const char* suffixes[] = {".png", "_H.png", "_D.png"};
    for (int i = 0; i < 12; ++i) {
        const int y = gridTop + i * rowHeight;
        p.setPen(Qt::black);
        p.setFont(CaptionFont());
        // The space lets FULL_SCREEN wrap inside the 56-pixel column.
        p.drawText(QRect(4, y, 56, 32), Qt::AlignVCenter | Qt::TextWordWrap, QString(kIcons[i]).replace('_', ' '));
        for (int v = 0; v < 3; ++v) {
            const QImage icon = Load(QStringLiteral("ICON_%1%2").arg(kIcons[i], suffixes[v]));
            for (int f = 0; f < 6; ++f)
                Button(p, QRect(60 + v * group + f * cell, y, 32, 32), kFaces[f], kCaptions[i], icon, looks[v]);
            // The enlarged copies start right of the three groups, at x = 828, 932 and 1036.
            const QRect big(60 + 3 * group + v * (32 * zoom + 8), y, 32 * zoom, 32 * zoom);
            p.fillRect(big, v == 1 ? kFaces[0] : kFaces[3]);
            p.drawImage(big, icon.scaled(32 * zoom, 32 * zoom));  // nearest: shows the pixels
        }
    }

    Heading(p, 10, appTop, "ICON_app: 128, @32, @16 on dark and light; @16 and @32 at 4x");
    const QImage app128 = Load("ICON_app.png"), app32 = Load("ICON_app@32.png"), app16 = Load("ICON_app@16.png");
    for (int k = 0; k < 2; ++k) {
        const int x0 = 10 + k * 230;
        p.fillRect(QRect(x0, appTop + 10, 220, 140), k == 0 ? QColor(40, 44, 52) : QColor(236, 236, 236));
        p.drawImage(x0 + 6, appTop + 16, app128);
        p.drawImage(x0 + 146, appTop + 20, app32);
        p.drawImage(x0 + 190, appTop + 28, app16);
    }
    // Scaled beforehand to exactly the target size, so the painter has nothing left to smooth.
    p.drawImage(QRect(480, appTop + 10, 64, 64), app16.scaled(64, 64));
    p.drawImage(QRect(560, appTop + 10, 128, 128), app32.scaled(128, 128));

    Heading(p, 10, barTop, "The bar: normal, hover, disabled (IMG_BACK scaled to 640 x 65)");
    for (int k = 0; k < 3; ++k) Bar(p, QPoint(10, barTop + 10 + k * 80), looks[k]);
    const int panelTop = barTop + 10 + 3 * 80;
    Heading(p, 10, panelTop + 10, "IMPULSE (480 x 65) and TIME (320 x 65) panels");
    Panels(p, QPoint(10, panelTop + 20));
    Heading(p, 10, panelTop + 110, "DATA panel (IMG_BACK at its own size, 1024 x 100)");
    DataPanel(p, QPoint(10, panelTop + 120));
    // Painting has to finish before the image is saved.
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "zv_contact_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    // With images missing the sheet is still written, so the gaps can be seen, but the run counts
    // as failed.
    return g_missing ? 1 : 0;
}
