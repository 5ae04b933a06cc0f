// Bitmaps and icons, from the program's built-in resources or from files.
//
// Implements: LoadImage, DeleteImage, LoadIconResource, GetImageSize,
// SetWindowIcons, EncodePng; internally the pixels of a loaded image.
//
// Resource names: ":/zorvant/<NAME>.bmp" for bitmaps, ":/zorvant/<NAME>.png"
// for an icon at its largest size and ":/zorvant/<NAME>@<N>.png" for the
// same icon drawn for N x N. An icon asked for at a size takes the drawing
// made for that size when there is one, else the largest one scaled. A
// missing resource or file gives 0. An icon keeps every drawing it has, so
// that a screen of more device pixels gets the one made for its size.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <unordered_set>

#include "platform/qt/internal.h"

struct PlatformBitmap {
    QImage image;
};
struct PlatformIcon {
    QImage image;                  // as loaded: at the size asked for, or its own
    std::vector<QImage> drawings;  // every size it was drawn at, the smallest first
};

namespace {

std::unordered_set<void*> g_bitmaps, g_icons;

QString ResourcePath(const std::string& name, const char* suffix) {
    return QStringLiteral(":/zorvant/") + QString::fromUtf8(name.c_str()) + QLatin1String(suffix);
}

// From a file that may hold several images (an .ico): the one drawn at the
// size asked for, else the largest.
QImage ReadBest(const QString& path, int width, int height) {
    QImageReader reader(path);
    QImage best;
    int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage img = reader.read();
        if (img.isNull()) continue;
        if (width > 0 && height > 0 && img.width() == width && img.height() == height) return img;
        if (best.isNull() || img.width() * img.height() > best.width() * best.height()) best = img;
    }
    return best;
}

QImage IconFromResources(const std::string& name, int width, int height) {
    if (width > 0 && width == height) {
        QImage exact(ResourcePath(name, "@") + QString::number(width) + QStringLiteral(".png"));
        if (!exact.isNull()) return exact;
    }
    QImage largest(ResourcePath(name, ".png"));
    if (!largest.isNull()) return largest;
    // Only sized drawings: take the largest of them.
    const QStringList sized = QDir(QStringLiteral(":/zorvant"))
                                  .entryList({QString::fromUtf8(name.c_str()) + QStringLiteral("@*.png")}, QDir::Files);
    for (const QString& f : sized) {
        QImage img(QStringLiteral(":/zorvant/") + f);
        if (!img.isNull() && img.width() > largest.width()) largest = img;
    }
    return largest;
}

// Every drawing of a built-in icon: <NAME>.png and each <NAME>@<N>.png.
std::vector<QImage> DrawingsFromResources(const std::string& name) {
    std::vector<QImage> all;
    QImage own(ResourcePath(name, ".png"));
    if (!own.isNull()) all.push_back(own);
    const QStringList sized = QDir(QStringLiteral(":/zorvant"))
                                  .entryList({QString::fromUtf8(name.c_str()) + QStringLiteral("@*.png")}, QDir::Files);
    for (const QString& f : sized) {
        QImage img(QStringLiteral(":/zorvant/") + f);
        if (!img.isNull()) all.push_back(img);
    }
    return all;
}

std::vector<QImage> DrawingsFromFile(const QString& path) {
    std::vector<QImage> all;
    QImageReader reader(path);
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage img = reader.read();
        if (!img.isNull()) all.push_back(img);
    }
    return all;
}

void MapStandardGreys(QImage& img) {
    // Only images with a colour table, as on the desktop.
    if (img.format() != QImage::Format_Indexed8) return;
    const QPalette pal = QApplication::palette();
    QVector<QRgb> table = img.colorTable();
    for (QRgb& c : table) {
        const QRgb rgb = c & 0xFFFFFF;
        if (rgb == 0x808080)
            c = pal.color(QPalette::Dark).rgb();
        else if (rgb == 0xC0C0C0)
            c = pal.color(QPalette::Button).rgb();
        else if (rgb == 0xDFDFDF)
            c = pal.color(QPalette::Midlight).rgb();
    }
    img.setColorTable(table);
}

}  // namespace

namespace zv {

QImage BitmapImage(void* bitmap) {
    if (!bitmap || !g_bitmaps.count(bitmap)) return {};
    return static_cast<PlatformBitmap*>(bitmap)->image;
}

QImage IconImage(HICON icon) {
    if (!icon || !g_icons.count(icon)) return {};
    return icon->image;
}

QImage IconDrawingFor(HICON icon, int width, int height) {
    if (!icon || !g_icons.count(icon)) return {};
    // The drawing made for this many pixels, else the smallest larger one
    // (scaled down), else the largest there is.
    for (const QImage& d : icon->drawings)
        if (d.width() >= width && d.height() >= height) return d;
    return icon->drawings.empty() ? icon->image : icon->drawings.back();
}

}  // namespace zv

void* LoadImage(HINSTANCE, const std::string& name, UINT type, int width, int height, UINT flags) {
    if (name.empty() || (type != IMAGE_BITMAP && type != IMAGE_ICON)) return nullptr;
    QImage img;
    if (flags & LR_LOADFROMFILE)
        img = ReadBest(QString::fromUtf8(name.c_str()), width, height);
    else if (type == IMAGE_BITMAP)
        img = QImage(ResourcePath(name, ".bmp"));
    else
        img = IconFromResources(name, width, height);
    if (img.isNull()) return nullptr;
    if (flags & LR_LOADMAP3DCOLORS) MapStandardGreys(img);

    const int w = width > 0 ? width : img.width();
    const int h = height > 0 ? height : img.height();
    if (img.width() != w || img.height() != h) img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    if (type == IMAGE_BITMAP) {
        auto* b = new PlatformBitmap;
        b->image =
            img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        g_bitmaps.insert(b);
        return b;
    }
    auto* i = new PlatformIcon;
    i->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (QImage& d :
         (flags & LR_LOADFROMFILE) ? DrawingsFromFile(QString::fromUtf8(name.c_str())) : DrawingsFromResources(name)) {
        if (flags & LR_LOADMAP3DCOLORS) MapStandardGreys(d);
        i->drawings.push_back(d.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    std::sort(i->drawings.begin(), i->drawings.end(),
              [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
    g_icons.insert(i);
    return i;
}

void DeleteImage(void* image, UINT type) {
    if (!image) return;
    if (type == IMAGE_BITMAP && g_bitmaps.count(image)) {
        g_bitmaps.erase(image);
        delete static_cast<PlatformBitmap*>(image);
    } else if (type == IMAGE_ICON && g_icons.count(image)) {
        g_icons.erase(image);
        delete static_cast<PlatformIcon*>(image);
    }
}

HICON LoadIconResource(const std::string& name, int width, int height) {
    return static_cast<HICON>(LoadImage(zv::Instance(), name, IMAGE_ICON, width, height, 0));
}

void GetImageSize(void* image, UINT type, int* width, int* height) {
    QImage img = type == IMAGE_BITMAP ? zv::BitmapImage(image) : zv::IconImage(static_cast<HICON>(image));
    if (width) *width = img.width();
    if (height) *height = img.height();
}

void SetWindowIcons(HWND hwnd, HICON large, HICON small) {
    if (!zv::IsLive(hwnd) || !hwnd->widget) return;
    QIcon icon;
    for (HICON i : {large, small}) {
        const QImage img = zv::IconImage(i);
        if (!img.isNull()) icon.addPixmap(QPixmap::fromImage(img));
    }
    if (!icon.isNull()) hwnd->widget->window()->setWindowIcon(icon);
}

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t row = std::size_t(width) * 3;
    if (rgb.size() / row < std::size_t(height)) return {};
    const QImage image(rgb.data(), width, height, qsizetype(row), QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
