// Standard controls on panels, and fonts.
//
// Implements: CreateImageControl, CreateLabel, CreateGroupBox, CreateEditBox,
// SetEditBoxMarked, IsEditBoxMarked, SetLabelColors, CreateFontByFace, GetFontPixelHeight, GetTextWidth;
// internally the controls' handling of WM_SETTEXT, WM_SETFONT and WM_GETFONT and the panel font.
//
// Every control takes the font of the panel it is made on. Face names that
// no installed font carries ("MS Sans Serif", "FONT_MAIN") map to Liberation
// Sans (the metrics of the usual sans face), or to the system's sans-serif
// face when it is missing; "MS Sans Serif" is drawn narrower, as that face is.
#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "platform/qt/internal.h"

namespace {

std::unordered_set<HFONT> g_fonts;

QString SansFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* f : {"Liberation Sans", "Arimo", "DejaVu Sans"})
            if (families.contains(QString::fromLatin1(f), Qt::CaseInsensitive)) return QString::fromLatin1(f);
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QString FamilyFor(const std::string& face) {
    QString f = QString::fromUtf8(face.c_str());
    if (!f.isEmpty() && QFontDatabase::families().contains(f, Qt::CaseInsensitive)) return f;
    return SansFamily();
}

HWND NewControl(HWND panel, zv::Kind kind, int id, QWidget* w, std::uint32_t style, std::uint32_t exStyle) {
    HWND h = zv::NewRecord(kind);
    h->id = id;
    h->style = style;
    h->exStyle = exStyle;
    h->parent = panel;
    h->widget = w;
    h->client = w;
    h->font = panel->font ? panel->font : zv::PanelFont();
    zv::Attach(h, w);
    panel->children.push_back(h);
    if (style & WS_DISABLED) {
        h->enabled = false;
        w->setEnabled(false);
    }
    w->setFont(zv::FontFor(h->font));
    w->show();
    h->lastReportedSize = w->size();
    return h;
}

// ---- the image control

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // In high contrast no picture lies behind the text: the plain
        // window colour does.
        if (IsHighContrast()) {
            p.fillRect(rect(), palette().color(QPalette::Window));
            return;
        }
        if (image.isNull()) return;
        p.drawImage(QPoint(0, 0), image);
    }
};

// ---- the group box: an etched frame with its caption on the face colour

class GroupWidget : public QWidget {
public:
    GroupWidget(QWidget* parent, bool centred) : QWidget(parent), centred_(centred) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString caption;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        const int top = fm.height() / 2;
        const QPalette& pal = palette();
        const QRect frame(0, top, width() - 2, height() - top - 2);
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(frame);
        p.setPen(pal.color(QPalette::Light));
        p.drawRect(frame.translated(1, 1));
        if (caption.isEmpty()) return;
        const int tw = fm.horizontalAdvance(caption);
        const int x = centred_ ? (width() - tw) / 2 : 8;
        const QRect textRect(x, 0, tw, fm.height());
        p.fillRect(textRect.adjusted(-2, 0, 2, 0), pal.color(QPalette::Window));
        p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    }

private:
    bool centred_;
};

// ---- the text box

double Contrast(const QColor& a, const QColor& b) { return ContrastRatio(zv::ToColorRef(a), zv::ToColorRef(b)); }

// The grey nearest to from (towards black or white, whichever the
// background allows) that stands out from every background by at least the
// contrast asked for, with room for the softened edges of small letters.
QColor ReadableGrey(QColor from, const std::vector<QColor>& backgrounds, double contrast) {
    const bool darken =
        std::all_of(backgrounds.begin(), backgrounds.end(), [](const QColor& b) { return b.lightnessF() >= 0.5; });
    int v = qGray(from.rgb());
    auto enough = [&](int g) {
        return std::all_of(backgrounds.begin(), backgrounds.end(),
                           [&](const QColor& b) { return Contrast(QColor(g, g, g), b) >= contrast; });
    };
    while (!enough(v) && v > 0 && v < 255) v += darken ? -1 : 1;
    return QColor(v, v, v);
}

// Single-line text box. Qt's line edit scrolls its text; the layer adds the
// panel's EN_KILLFOCUS, the red mark and a readable disabled text.
class EditWidget : public QLineEdit {
public:
    explicit EditWidget(QWidget* parent) : QLineEdit(parent) { ApplyColours(); }

    bool marked = false;

    // Only the box's own colours are set (the red of a mark, a readable
    // disabled grey); the rest follow the system's, as they change.
    void ApplyColours() {
        QPalette own;
        const QPalette system = QApplication::palette(this);
        const QColor grey = ReadableGrey(
            system.color(QPalette::Disabled, QPalette::Text),
            {system.color(QPalette::Disabled, QPalette::Base), system.color(QPalette::Disabled, QPalette::Window)},
            kDisabledContrast);
        if (grey != system.color(QPalette::Disabled, QPalette::Text))
            own.setColor(QPalette::Disabled, QPalette::Text, grey);
        if (marked)
            for (auto group : {QPalette::Active, QPalette::Inactive}) own.setColor(group, QPalette::Text, kMarkRed);
        setPalette(own);
        update();
    }

protected:
    void changeEvent(QEvent* e) override {
        QLineEdit::changeEvent(e);
        if (e->type() == QEvent::StyleChange || e->type() == QEvent::ApplicationPaletteChange) ApplyColours();
    }

    void paintEvent(QPaintEvent* e) override {
        QLineEdit::paintEvent(e);
        if (!marked) return;
        QPainter p(this);
        p.setPen(QPen(kMarkRed, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        // A menu of the box's own takes the focus only for a moment.
        if (e->reason() == Qt::PopupFocusReason) return;
        HWND h = zv::RecordOf(this);
        if (!zv::IsLive(h) || h->destroying || !zv::IsLive(h->parent) || h->parent->destroying) return;
        SendMessage(h->parent, WM_COMMAND, MAKEWPARAM(unsigned(h->id), EN_KILLFOCUS), LPARAM(h));
    }

private:
    // What the program cannot take: red (5.9:1 on white).
    static inline const QColor kMarkRed{200, 0, 0};
    // Disabled, the text keeps the style's grey, made dark enough to read:
    // 4.5:1 is the least for text; the pen is kept darker so that the
    // smoothed edges of 8-point figures reach it too.
    static constexpr double kDisabledContrast = 5.5;
};

}  // namespace

namespace zv {

QFont FontFor(HFONT font) {
    if (IsFont(font)) return font->font;
    return PanelFont()->font;
}

bool IsFont(HFONT font) { return font && g_fonts.count(font) != 0; }

HFONT PanelFont() {
    // "MS Sans Serif" at 8 points: the dialog unit rounding of the desktop.
    static HFONT font = CreateFontByFace("MS Sans Serif", -((8 * GetScreenDpiY() + 36) / 72), 400);
    return font;
}

void ApplyLabelColors(HWND label) {
    auto* w = label->widget.data();
    if (!w) return;
    QPalette pal = w->palette();
    if (label->ownColors) {
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(group, QPalette::WindowText, ToQColor(label->textColor));
            pal.setColor(group, QPalette::Window, ToQColor(label->backColor));
        }
        pal.setColor(QPalette::Disabled, QPalette::Window, ToQColor(label->backColor));
    }
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->update();
}

LRESULT ControlMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        h->text = text;
        const QString q = QString::fromUtf8(text.c_str());
        QWidget* w = h->widget;
        switch (h->kind) {
        case Kind::Panel:
            if (w) w->setWindowTitle(q);
            break;
        case Kind::Label:
            if (w) {
                const QString before = static_cast<QLabel*>(w)->text();
                static_cast<QLabel*>(w)->setText(q);
                AccessibleTextChanged(h, before, q);
            }
            break;
        case Kind::Edit:
            if (w) static_cast<QLineEdit*>(w)->setText(q);  // the whole text, fitting or not
            break;
        case Kind::Group:
            if (w) {
                static_cast<GroupWidget*>(w)->caption = q;
                w->update();
            }
            break;
        default: break;
        }
        return 1;
    }
    case WM_SETFONT:
        if (!IsFont(HFONT(wParam))) return 0;
        h->font = HFONT(wParam);
        if (h->widget) {
            h->widget->setFont(h->font->font);
            if (lParam) h->widget->update();
        }
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(h->font);
    default: return 0;
    }
}

}  // namespace zv

// ------------------------------------------------------------------- fonts

HFONT CreateFontByFace(const std::string& face, int height, int weight) {
    auto* f = new PlatformFont;
    QFont font(FamilyFor(face));
    // The dialog face is a narrow one (5 pixels a character at 8 points); the
    // sans face drawn at 85 % of its width has its metrics, so the program's
    // captions and numbers fit the boxes laid out for it.
    if (QString::fromUtf8(face.c_str()).compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0 &&
        font.family() != QLatin1String("MS Sans Serif"))
        font.setStretch(85);
    font.setStyleStrategy(QFont::PreferAntialias);
    const int w = weight <= 0 ? 400 : std::clamp(weight, 100, 900);
    font.setWeight(QFont::Weight(w));
    if (height < 0) {
        f->height = -height;  // a character height
        font.setPixelSize(std::max(1, -height));
    } else if (height > 0) {
        // A cell height: the largest character height whose cell fits.
        int px = height;
        for (; px > 1; --px) {
            font.setPixelSize(px);
            if (QFontMetrics(font).height() <= height) break;
        }
        font.setPixelSize(std::max(1, px));
        f->height = px;
    } else {
        font.setPixelSize(13);
        f->height = 13;
    }
    f->font = font;
    g_fonts.insert(f);
    return f;
}

int GetFontPixelHeight(HFONT font) { return zv::IsFont(font) ? font->height : 0; }

int GetTextWidth(HFONT font, const std::string& text) {
    if (!zv::IsFont(font)) return 0;
    return QFontMetrics(font->font).horizontalAdvance(QString::fromUtf8(text.c_str()));
}

// ----------------------------------------------------------------- controls

HWND CreateImageControl(HWND panel, int id, const char* resourceName, int x, int y, int width, int height,
                        bool scaled) {
    QWidget* parent = zv::ClientWidget(panel);
    if (!zv::IsLive(panel) || !parent) return nullptr;
    auto* w = new ImageWidget(parent);
    w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    HWND h = NewControl(panel, zv::Kind::Image, id, w, WS_CHILD | WS_VISIBLE, 0);
    h->text = resourceName ? resourceName : "";
    // The standard greys become the current 3-D colours (bitmaps with a
    // colour table only, as on the desktop).
    void* img =
        LoadImage(zv::Instance(), h->text, IMAGE_BITMAP, scaled ? width : 0, scaled ? height : 0, LR_LOADMAP3DCOLORS);
    if (img) {
        w->image = zv::BitmapImage(img);
        DeleteImage(img, IMAGE_BITMAP);
        // At its own size the control takes the bitmap's size.
        if (!scaled) w->resize(w->image.size() / w->image.devicePixelRatio());
    }
    return h;
}

HWND CreateLabel(HWND panel, int id, const char* text, int x, int y, int width, int height, std::uint32_t style) {
    QWidget* parent = zv::ClientWidget(panel);
    if (!zv::IsLive(panel) || !parent) return nullptr;
    auto* w = new QLabel(parent);
    w->setTextFormat(Qt::PlainText);
    w->setWordWrap(true);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    const std::uint32_t align = style & 0x3;
    w->setAlignment((align == SS_CENTER  ? Qt::AlignHCenter
                     : align == SS_RIGHT ? Qt::AlignRight
                                         : Qt::AlignLeft) |
                    Qt::AlignTop);
    w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    HWND h = NewControl(panel, zv::Kind::Label, id, w, style, 0);
    h->text = text ? text : "";
    w->setText(QString::fromUtf8(h->text.c_str()));
    zv::ApplyLabelColors(h);  // the system's colours, painted opaque
    return h;
}

HWND CreateGroupBox(HWND panel, int id, const char* caption, int x, int y, int width, int height, std::uint32_t style) {
    QWidget* parent = zv::ClientWidget(panel);
    if (!zv::IsLive(panel) || !parent) return nullptr;
    auto* w = new GroupWidget(parent, (style & BS_CENTER) == BS_CENTER);
    w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    HWND h = NewControl(panel, zv::Kind::Group, id, w, style, 0);
    h->text = caption ? caption : "";
    w->caption = QString::fromUtf8(h->text.c_str());
    return h;
}

HWND CreateEditBox(HWND panel, int id, const char* text, int x, int y, int width, int height, std::uint32_t style,
                   std::uint32_t exStyle) {
    QWidget* parent = zv::ClientWidget(panel);
    if (!zv::IsLive(panel) || !parent) return nullptr;
    auto* w = new EditWidget(parent);
    w->setFrame((exStyle & WS_EX_CLIENTEDGE) != 0);
    w->setAlignment(((style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    w->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    w->setContextMenuPolicy(Qt::DefaultContextMenu);
    w->setMaxLength(kEditBoxMaxText);
    w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    HWND h = NewControl(panel, zv::Kind::Edit, id, w, style, exStyle);
    h->text = text ? text : "";
    w->setText(QString::fromUtf8(h->text.c_str()));
    w->setCursorPosition(0);
    return h;
}

void SetEditBoxMarked(HWND edit, bool marked) {
    if (!zv::IsLive(edit) || edit->kind != zv::Kind::Edit || !edit->widget) return;
    auto* w = static_cast<EditWidget*>(edit->widget.data());
    if (w->marked == marked) return;
    w->marked = marked;
    w->ApplyColours();
}

bool IsEditBoxMarked(HWND edit) {
    if (!zv::IsLive(edit) || edit->kind != zv::Kind::Edit || !edit->widget) return false;
    return static_cast<EditWidget*>(edit->widget.data())->marked;
}

void SetLabelColors(HWND label, COLORREF text, COLORREF background) {
    if (!zv::IsLive(label) || label->kind != zv::Kind::Label) return;
    label->ownColors = true;
    label->textColor = text;
    label->backColor = background;
    zv::ApplyLabelColors(label);
}
