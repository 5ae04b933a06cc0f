// Drawing for custom window classes.
//
// Implements: GetSysColor, BeginPaint, EndPaint, GetWindowDC,
// ReleaseWindowDC, CreateMemoryDC, DeleteMemoryDC, BitBlt, FillRect,
// RoundRect, CreateRoundRectRgn, DeleteRegion, PtInRegion, SelectClipRgn,
// FrameRoundRect, Polyline, DrawText, DrawIconEx, DrawBitmap, ReadWindowPixel, ReadWindowPixels,
// GetPixel, ReadMemoryDC; internally
// the retained pixels of custom windows.
//
// A custom window keeps its client pixels in an image of its own (its
// surface), as a desktop window keeps what was drawn on it: drawing goes into
// the surface (inside WM_PAINT or at once through GetWindowDC) and the
// widget shows the surface. Drawing is aliased like the desktop's; only text
// is smoothed.
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/qt/internal.h"
#include "platform/testing.h"

// Drawing goes through a device context whose painter works on an image: a window's surface, or an
// image the context owns for off-screen work. InvalidateRect gathers stale areas on the window,
// BeginPaint turns them into the context's clip, and EndPaint closes the painter and asks the
// widget to repaint, which shows the surface through PaintSurface. Contexts and regions are handed
// out as plain pointers and looked up in two sets before use, so each must be registered when made
// and erased before it is deleted. Contexts of GL windows have no painter, and the drawing calls
// return early for them.
struct PlatformRegion {
    QRegion region;      // whole layout pixels: hit tests, and clips on an ordinary screen
    QPainterPath shape;  // the rounded rectangle itself: clips at every device pixel
};

namespace {

std::unordered_set<HDC> g_dcs;
std::unordered_set<HRGN> g_regions;

// Compares the address only and does not look inside the record, so a null or already released
// handle simply gives false.
bool Valid(HDC dc) { return dc && g_dcs.count(dc) != 0; }

// Works out the painter's whole clip from two parts: the area being painted (system) and the
// region the program selected (user). It has to run again whenever either part changes, since the
// painter does not watch these fields.
void ApplyClip(HDC dc) {
    if (!dc->painter) return;
    // With more device pixels than layout pixels a rounded corner is cut
    // at each device pixel, as it is at each pixel on an ordinary screen.
    const bool fine = dc->hasUserClip && !dc->userShape.isEmpty() && dc->target && dc->target->devicePixelRatio() > 1;
    if (fine) {
        // The paint area is set first so that the path can be intersected with it; with no paint
        // area the path replaces whatever clip was there.
        if (dc->hasSystemClip)
            dc->painter->setClipRegion(dc->systemClip);
        else
            dc->painter->setClipping(false);
        dc->painter->setClipPath(dc->userShape, dc->hasSystemClip ? Qt::IntersectClip : Qt::ReplaceClip);
        return;
    }
    // A region made from an empty rectangle has an empty shape, so it comes here on a scaled
    // screen too and is clipped by its region instead of a path.
    if (dc->hasSystemClip && dc->hasUserClip)
        dc->painter->setClipRegion(dc->systemClip & dc->userClip);
    else if (dc->hasSystemClip)
        dc->painter->setClipRegion(dc->systemClip);
    else if (dc->hasUserClip)
        dc->painter->setClipRegion(dc->userClip);
    else
        dc->painter->setClipping(false);
}

// The target and the clip fields must be filled in beforehand, because the painter opens on the
// target at once and takes its first clip here.
void Begin(HDC dc) {
    dc->painter = std::make_unique<QPainter>(dc->target);
    dc->painter->setRenderHint(QPainter::Antialiasing, false);
    dc->painter->setRenderHint(QPainter::TextAntialiasing, true);
    ApplyClip(dc);
}

HDC WindowDC(HWND h, bool forPaint) {
    auto* dc = new PlatformDC;
    dc->hwnd = h;
    dc->fromBeginPaint = forPaint;
    g_dcs.insert(dc);
    // The context is registered but gets no target or painter. Its kind also keeps FinishWindowDC
    // from lowering activeDCs, which was not raised for it.
    if (h->glWindow) {
        dc->kind = PlatformDC::GL;  // GL windows are drawn with GL, not here
        return dc;
    }
    dc->kind = PlatformDC::Window;
    // Must come before activeDCs is raised: EnsureSurface leaves the image alone while a context
    // is open, so a window that was resized would otherwise keep its old size here.
    zv::EnsureSurface(h);
    dc->target = &h->surface;
    ++h->activeDCs;
    // Set before Begin, which applies it. If nothing is invalid there is no system clip and the
    // whole surface can be drawn on.
    if (forPaint && !h->invalid.isEmpty()) {
        dc->systemClip = h->invalid;
        dc->hasSystemClip = true;
    }
    Begin(dc);
    return dc;
}

void FinishWindowDC(HWND h, HDC dc) {
    if (!Valid(dc)) return;
    // The painter has to end while its image still exists and before the surface may be replaced.
    dc->painter.reset();
    g_dcs.erase(dc);
    // The window may have been destroyed between opening and closing the context, so its record is
    // touched only while live; the context itself is freed either way.
    if (dc->kind == PlatformDC::Window && zv::IsLive(h)) {
        --h->activeDCs;
        // Drawing changed only the surface, so the widget is asked to show it. Within a paint
        // event this is skipped, as the request would only schedule another one.
        if (h->widget && !zv::InPaintEvent(h)) h->widget->update();
    }
    delete dc;
}

}  // namespace

namespace zv {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF ToColorRef(QColor c) { return RGB(c.red(), c.green(), c.blue()); }

void EnsureSurface(HWND h) {
    // An open context's painter points at this image, so it must not be swapped now; a changed
    // size is picked up by the first call after the last context closes.
    if (h->activeDCs > 0 || !h->widget) return;
    const qreal dpr = h->widget->devicePixelRatioF();
    const QSize logical = ClientSize(h).expandedTo(QSize(1, 1));
    // Rounded up so that a partly covered device pixel still has storage: 101 by 51 layout pixels
    // at a ratio of 1.5 give 152 by 77.
    const QSize px(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr)));
    if (!h->surface.isNull() && h->surface.size() == px) return;
    QImage n(px, QImage::Format_ARGB32_Premultiplied);
    n.setDevicePixelRatio(dpr);
    // Gives the area that a larger window uncovers a defined colour until the program paints it.
    n.fill(QApplication::palette().color(QPalette::Button));
    if (!h->surface.isNull()) {
        QPainter p(&n);
        // The old picture is kept at the top left and replaces the fill, alpha included, instead
        // of being blended over it.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), h->surface);
    }
    h->surface = n;
}

void PaintSurface(HWND h, QPainter& p, const QRegion& region) {
    EnsureSurface(h);
    p.save();
    p.setClipRegion(region);
    // The surface holds client pixels only, so it is shifted inside the border; the region is in
    // the widget's own coordinates.
    p.drawImage(QPoint(h->border, h->border), h->surface);
    p.restore();
}

}  // namespace zv

// ------------------------------------------------------------ system colours

COLORREF GetSysColor(int index) {
    // Read from the palette on each call, so the answer changes with SetHighContrast. An index not
    // listed gives 0, which is black.
    const QPalette pal = QApplication::palette();
    switch (index) {
    case COLOR_SCROLLBAR: return zv::ToColorRef(pal.color(QPalette::Midlight));
    case COLOR_BTNFACE: return zv::ToColorRef(pal.color(QPalette::Button));
    case COLOR_BTNSHADOW: return zv::ToColorRef(pal.color(QPalette::Dark));
    case COLOR_BTNTEXT: return zv::ToColorRef(pal.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT: return zv::ToColorRef(pal.color(QPalette::Light));
    case COLOR_INFOBK: return zv::ToColorRef(pal.color(QPalette::ToolTipBase));
    default: return 0;
    }
}

namespace {

bool g_highContrast = false;

QPalette HighContrastPalette() {
    QPalette p;
    const QColor black(0, 0, 0), white(255, 255, 255), grey(160, 160, 160);
    // The three groups differ only in their text colours, which turn grey when disabled. Window
    // and Button pair a black ground with white text, while Base is white with black text, so a
    // colour must be changed together with its partner.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, black);
        p.setColor(group, QPalette::WindowText, off ? grey : white);
        p.setColor(group, QPalette::Base, white);
        p.setColor(group, QPalette::AlternateBase, white);
        p.setColor(group, QPalette::Text, off ? QColor(90, 90, 90) : black);
        p.setColor(group, QPalette::PlaceholderText, QColor(90, 90, 90));
        p.setColor(group, QPalette::Button, black);
        p.setColor(group, QPalette::ButtonText, off ? grey : white);
        p.setColor(group, QPalette::BrightText, QColor(255, 255, 0));
        p.setColor(group, QPalette::Light, white);
        p.setColor(group, QPalette::Midlight, QColor(200, 200, 200));
        p.setColor(group, QPalette::Mid, grey);
        p.setColor(group, QPalette::Dark, grey);
        p.setColor(group, QPalette::Shadow, grey);
        p.setColor(group, QPalette::Highlight, QColor(0, 90, 220));
        p.setColor(group, QPalette::HighlightedText, white);
        p.setColor(group, QPalette::ToolTipBase, black);
        p.setColor(group, QPalette::ToolTipText, QColor(255, 255, 0));
        p.setColor(group, QPalette::Link, QColor(0, 90, 220));
    }
    return p;
}

}  // namespace

void SetHighContrast(bool on) {
    // Asking for the current state does nothing, and neither does a call made before the
    // application object exists.
    if (on == g_highContrast || !qApp) return;
    // Filled once, the first time this line is reached. The flag starts false, so that is a switch
    // to on, and the palette saved is the one from before the change; switching off always goes
    // back to it.
    static const QPalette normal = QApplication::palette();
    // Set before the palette, so that code run by the palette change already reads the new state
    // from IsHighContrast.
    g_highContrast = on;
    // The application's palette change tells every window (loop.cpp).
    QApplication::setPalette(on ? HighContrastPalette() : normal);
    for (QWidget* w : QApplication::allWidgets()) w->update();
}

bool IsHighContrast() { return g_highContrast; }

// ------------------------------------------------------------ invalidation

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    if (!zv::IsLive(hwnd)) return false;
    // Controls and panels are drawn by their widgets, so the rectangle and the erase flag are
    // ignored and the whole widget is repainted.
    if (hwnd->kind != zv::Kind::Custom) {
        if (hwnd->widget) hwnd->widget->update();
        return true;
    }
    const QRect all(QPoint(), zv::ClientSize(hwnd));
    // Null stands for the whole client area, and a given rectangle is cut to it. Right and bottom
    // are exclusive: 10,10,30,20 becomes 20 wide and 10 high.
    const QRect r = rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top) & all : all;
    // A rectangle wholly outside still counts as success, but marks nothing and does not request
    // an erase.
    if (r.isEmpty()) return true;
    hwnd->invalid += r;
    // Once asked for, erasing stays due until the window is painted; a later call with erase false
    // does not cancel it.
    if (erase) hwnd->eraseNeeded = true;
    if (hwnd->glWindow)
        zv::RequestGLPaint(hwnd);
    else if (hwnd->widget)
        hwnd->widget->update(r.translated(hwnd->border, hwnd->border));
    return true;
}

bool UpdateWindow(HWND hwnd) {
    if (!zv::IsLive(hwnd)) return false;
    // Paints now instead of waiting for Qt's paint event. A hidden window keeps its invalid area
    // for later, and the result is still true.
    if (hwnd->kind == zv::Kind::Custom && !hwnd->invalid.isEmpty() && hwnd->widget && hwnd->widget->isVisible())
        zv::DeliverPaint(hwnd);
    return true;
}

// ------------------------------------------------------------ device contexts

HDC BeginPaint(HWND hwnd) {
    if (!zv::IsLive(hwnd) || hwnd->kind != zv::Kind::Custom) return nullptr;
    // Must come before the invalid area is emptied, as WindowDC copies that area into the clip.
    HDC dc = WindowDC(hwnd, true);
    const bool erase = hwnd->eraseNeeded;
    // Both marks are cleared before the erase message is sent, so anything the handler invalidates
    // remains for the next paint.
    hwnd->invalid = QRegion();  // painting validates the window
    hwnd->eraseNeeded = false;
    // Sent directly, so the background is in place before the caller draws; the handler draws
    // through this same context and is held to the same clip.
    if (erase) SendMessage(hwnd, WM_ERASEBKGND, WPARAM(dc), 0);
    return dc;
}

void EndPaint(HWND hwnd, HDC dc) { FinishWindowDC(hwnd, dc); }

HDC GetWindowDC(HWND hwnd) {
    // Unlike BeginPaint, this neither clips to the invalid area nor clears it, so a pending paint
    // still happens.
    if (!zv::IsLive(hwnd) || hwnd->kind != zv::Kind::Custom) return nullptr;
    return WindowDC(hwnd, false);
}

void ReleaseWindowDC(HWND hwnd, HDC dc) { FinishWindowDC(hwnd, dc); }

HDC CreateMemoryDC(int width, int height) {
    auto* dc = new PlatformDC;
    dc->kind = PlatformDC::Memory;
    // Takes the application's pixel ratio so that callers work in layout pixels: 16 by 16 at 1.5
    // is stored as 24 by 24. Sizes below 1 are raised to 1.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    dc->own = QImage(int(std::ceil(std::max(1, width) * dpr)), int(std::ceil(std::max(1, height) * dpr)),
                     QImage::Format_ARGB32_Premultiplied);
    dc->own.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels until it is filled.
    dc->own.fill(Qt::black);
    // Points into the record itself, so a PlatformDC must not be copied or moved once this is set.
    dc->target = &dc->own;
    g_dcs.insert(dc);
    Begin(dc);
    return dc;
}

void DeleteMemoryDC(HDC dc) {
    // Window contexts are refused, since they must go through FinishWindowDC to keep activeDCs
    // right.
    if (!Valid(dc) || dc->kind != PlatformDC::Memory) return;
    dc->painter.reset();
    g_dcs.erase(dc);
    delete dc;
}

void BitBlt(HDC dst, int x, int y, HDC src) {
    if (!Valid(dst) || !Valid(src) || !dst->painter || !src->target) return;
    QPainter& p = *dst->painter;
    p.save();
    // Copies the whole source image, alpha included, rather than blending it. The destination's
    // clip still applies.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), *src->target);
    p.restore();
}

// ------------------------------------------------------------------ shapes

void FillRect(HDC dc, const RECT& r, COLORREF color) {
    if (!Valid(dc) || !dc->painter || r.right <= r.left || r.bottom <= r.top) return;
    dc->painter->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), zv::ToQColor(color));
}

// With left 0 and right 10 the rectangle is 9 wide, and its one-pixel outline covers columns 0 to
// 9.
void RoundRect(HDC dc, int left, int top, int right, int bottom, int corner, COLORREF pen, COLORREF brush) {
    if (!Valid(dc) || !dc->painter || right - left < 1 || bottom - top < 1) return;
    QPainter& p = *dc->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen q(zv::ToQColor(pen));
    q.setWidth(1);
    p.setPen(q);
    p.setBrush(zv::ToQColor(brush));
    // The outline runs on the last pixel inside right and bottom.
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    // The corner is a diameter, so 8 gives a radius of 4; at 1 or below the corners are square.
    if (corner <= 1)
        p.drawRect(r);
    else
        p.drawRoundedRect(r, corner / 2.0, corner / 2.0, Qt::AbsoluteSize);
    p.restore();
}

void FrameRoundRect(HDC dc, int left, int top, int right, int bottom, int corner, COLORREF pen, int penWidth) {
    // The frame must have room for the pen on both sides, which also keeps the inset rectangle
    // below from getting a negative size.
    if (!Valid(dc) || !dc->painter || penWidth < 1 || right - left < 2 * penWidth || bottom - top < 2 * penWidth)
        return;
    QPainter& p = *dc->painter;
    p.save();
    // Smoothed on a scaled screen, where a corner has pixels to spare.
    p.setRenderHint(QPainter::Antialiasing, dc->target && dc->target->devicePixelRatio() > 1);
    QPen q(zv::ToQColor(pen));
    q.setWidthF(penWidth);
    q.setJoinStyle(Qt::MiterJoin);
    p.setPen(q);
    p.setBrush(Qt::NoBrush);
    // A pen paints half its width to each side of its path, so the path is inset by half to keep
    // the frame within the bounds. With left 0, right 10 and a pen of 2, it runs from 1 to 9 and
    // the ink covers 0 to 10. A corner of 8 gives the path a radius of 3, so the outer edge has
    // the wanted 4.
    const double half = penWidth / 2.0;
    const QRectF r(left + half, top + half, right - left - penWidth, bottom - top - penWidth);
    const double radius = std::max(0.0, corner / 2.0 - half);
    if (radius <= 0)
        p.drawRect(r);
    else
        p.drawRoundedRect(r, radius, radius, Qt::AbsoluteSize);
    p.restore();
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int corner) {
    auto* rgn = new PlatformRegion;
    const int w = right - left, h = bottom - top;
    if (w > 0 && h > 0) {
        // Scan line by scan line: a pixel belongs when its centre lies inside
        // the rounded rectangle whose corners are quarter ellipses of the
        // given diameter (limited to the rectangle's size).
        const double rx = std::min(corner, w) / 2.0, ry = std::min(corner, h) / 2.0;
        std::vector<QRect> rects;
        for (int y = top; y < bottom; ++y) {
            const double cy = y + 0.5;
            double dy = 0;
            if (cy < top + ry)
                dy = top + ry - cy;
            else if (cy > bottom - ry)
                dy = cy - (bottom - ry);
            double dx = 0;
            // The inset of the curve at this row. For a 10 by 10 rectangle with corner 4, the
            // radii are 2; row 0 has its centre at 0.5, so dy is 1.5, t is 0.75 and dx about 0.68,
            // which leaves columns 1 to 8. Row 1 has dx about 0.06 and already spans 0 to 9.
            if (dy > 0 && ry > 0) {
                const double t = dy / ry;
                dx = rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - t * t)));
            }
            const int x0 = int(std::ceil(left + dx - 0.5));
            const int x1 = int(std::floor(right - dx - 0.5));
            if (x1 < x0) continue;
            // Equal neighbouring rows grow one rectangle, so the example above ends with three:
            // row 0, rows 1 to 8 and row 9. They stay sorted from top to bottom without overlap,
            // as QRegion::setRects requires.
            if (!rects.empty() && rects.back().left() == x0 && rects.back().right() == x1 &&
                rects.back().bottom() == y - 1)
                rects.back().setBottom(y);
            else
                rects.emplace_back(QPoint(x0, y), QPoint(x1, y));
        }
        rgn->region.setRects(rects.data(), int(rects.size()));
        rgn->shape.addRoundedRect(QRectF(left, top, w, h), rx, ry);
    }
    // An empty rectangle is registered too: its handle is valid, contains no point and must be
    // deleted like any other.
    g_regions.insert(rgn);
    return rgn;
}

void DeleteRegion(HRGN region) {
    if (!region || !g_regions.count(region)) return;
    g_regions.erase(region);
    delete region;
}

bool PtInRegion(HRGN region, int x, int y) {
    // Tests the whole-pixel region, not the smooth shape, so hits do not depend on the screen's
    // scale.
    return region && g_regions.count(region) && region->region.contains(QPoint(x, y));
}

void SelectClipRgn(HDC dc, HRGN region) {
    if (!Valid(dc)) return;
    if (region && g_regions.count(region)) {
        dc->userClip = region->region;  // the context keeps its own copy
        dc->userShape = region->shape;
        dc->hasUserClip = true;
    } else {
        // A null or unknown handle removes only the program's clip; the one BeginPaint set stays
        // in force.
        dc->hasUserClip = false;
    }
    ApplyClip(dc);
}

void Polyline(HDC dc, const POINT* points, int count, COLORREF pen) {
    if (!Valid(dc) || !dc->painter || !points || count < 2) return;
    QPainter& p = *dc->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen q(zv::ToQColor(pen));
    q.setWidth(1);
    p.setPen(q);
    std::vector<QPoint> line;
    line.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) line.emplace_back(points[i].x, points[i].y);
    p.drawPolyline(line.data(), count);
    p.restore();
}

void DrawText(HDC dc, const std::string& text, const RECT& rect, UINT format, COLORREF color, int backgroundMode,
              COLORREF backgroundColor, HFONT font) {
    if (!Valid(dc) || !dc->painter || text.empty()) return;
    QPainter& p = *dc->painter;
    p.save();
    // Set before anything is measured, because boundingRect below uses the painter's current font.
    p.setFont(zv::FontFor(font));
    const QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    int flags = Qt::TextShowMnemonic;  // "&x" underlines x, "&&" is "&"
    // Centring wins if both horizontal flags are given, and left is the fallback.
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & 0x2) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical placement and word wrap exclude each other: only a single line can be centred or
    // set at the bottom, and only other text can wrap.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & 0x8) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & 0x10) flags |= Qt::TextWordWrap;
    }
    const QString q = QString::fromUtf8(text.c_str());
    // Narrows the existing clip rather than replacing it, so long text stays inside both the
    // rectangle and the paint area until restore.
    p.setClipRect(r, Qt::IntersectClip);
    // The background covers only the box the text takes up, not the whole rectangle.
    if (backgroundMode == OPAQUE) p.fillRect(p.boundingRect(r, flags, q) & r, zv::ToQColor(backgroundColor));
    p.setPen(zv::ToQColor(color));
    p.drawText(r, flags, q);
    p.restore();
}

void DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height) {
    if (!Valid(dc) || !dc->painter) return;
    const QImage own = zv::IconImage(icon);
    if (own.isNull()) return;
    // A size of zero or less means the icon's own, taken for each direction separately.
    if (width <= 0) width = own.width();
    if (height <= 0) height = own.height();
    // On a screen of more device pixels, the drawing made for them.
    const qreal ratio = dc->target ? dc->target->devicePixelRatio() : 1.0;
    // A 16 by 16 icon at a ratio of 1.5 asks for a 24 by 24 drawing, which then fills the 16 by 16
    // layout rectangle pixel for pixel.
    const QImage img =
        ratio > 1 ? zv::IconDrawingFor(icon, int(std::lround(width * ratio)), int(std::lround(height * ratio))) : own;
    QPainter& p = *dc->painter;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QRect(x, y, width, height), img);
    p.restore();
}

void DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap) {
    if (!Valid(dc) || !dc->painter) return;
    const QImage img = zv::BitmapImage(bitmap);
    if (img.isNull()) return;
    dc->painter->drawImage(QPoint(x, y), img);
}

// ------------------------------------------------------------------ pixels

COLORREF ReadWindowPixel(HWND hwnd, int x, int y) {
    // The value for failure cannot be mistaken for a colour, as RGB leaves the top byte zero.
    if (!zv::IsLive(hwnd) || !hwnd->widget) return 0xFFFFFFFFu;
    if (hwnd->glWindow) return zv::ReadGLPixel(hwnd, x, y);
    // A custom window's widget includes the border, so client coordinates are shifted by it; other
    // kinds are read from their client widget, which needs no shift.
    QWidget* w = hwnd->kind == zv::Kind::Custom ? hwnd->widget.data() : hwnd->client.data();
    const int off = hwnd->kind == zv::Kind::Custom ? hwnd->border : 0;
    const QSize s = zv::ClientSize(hwnd);
    if (!w || x < 0 || y < 0 || x >= s.width() || y >= s.height()) return 0xFFFFFFFFu;
    // Has the widget render itself, so the pixel comes from its present look, child widgets
    // included, and not just from the surface.
    const QImage img = w->grab(QRect(x + off, y + off, 1, 1)).toImage();
    if (img.isNull()) return 0xFFFFFFFFu;
    return zv::ToColorRef(img.pixelColor(0, 0));
}

std::vector<COLORREF> ReadWindowPixels(HWND hwnd, const RECT& r) {
    if (!zv::IsLive(hwnd) || !hwnd->widget || hwnd->glWindow) return {};
    QWidget* w = hwnd->kind == zv::Kind::Custom ? hwnd->widget.data() : hwnd->client.data();
    const int off = hwnd->kind == zv::Kind::Custom ? hwnd->border : 0;
    const QSize s = zv::ClientSize(hwnd);
    // A rectangle that is partly outside is refused rather than cut, so a result that is not empty
    // always has one entry for each pixel asked for.
    if (!w || r.left < 0 || r.top < 0 || r.right > s.width() || r.bottom > s.height() || r.right <= r.left ||
        r.bottom <= r.top)
        return {};
    // At the layout's pixels: what a layout pixel shows, as ReadWindowPixel reads it.
    QImage img = w->grab(QRect(r.left + off, r.top + off, r.right - r.left, r.bottom - r.top)).toImage();
    if (img.isNull()) return {};
    const qreal dpr = img.devicePixelRatio();
    std::vector<COLORREF> out;
    out.reserve(std::size_t(r.right - r.left) * std::size_t(r.bottom - r.top));
    // Row by row, so pixel x, y of the rectangle is at y times the width plus x. At a ratio of
    // 1.5, x of 1 samples device column 2 (2.25 cut down); the limit keeps rounding from passing
    // the last column or row.
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x)
            out.push_back(zv::ToColorRef(img.pixelColor(std::min(img.width() - 1, int((x + 0.5) * dpr)),
                                                        std::min(img.height() - 1, int((y + 0.5) * dpr)))));
    return out;
}

bool ReadMemoryDC(HDC dc, int* width, int* height, std::vector<std::uint8_t>* rgb) {
    if (!Valid(dc) || dc->kind != PlatformDC::Memory || !width || !height || !rgb) return false;
    // Drops alpha and gives three bytes a pixel. The size reported is in device pixels, so it can
    // exceed the one given to CreateMemoryDC.
    const QImage img = dc->own.convertToFormat(QImage::Format_RGB888);
    *width = img.width();
    *height = img.height();
    rgb->resize(std::size_t(img.width()) * std::size_t(img.height()) * 3);
    // Copied by rows because QImage pads each line to a multiple of four bytes, while the output
    // is packed: 5 pixels take 15 bytes but 16 in the image.
    for (int y = 0; y < img.height(); ++y)
        std::copy_n(img.constScanLine(y), std::size_t(img.width()) * 3,
                    rgb->data() + std::size_t(y) * std::size_t(img.width()) * 3);
    return true;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    // Works for window and memory contexts alike; one for a GL window has no target and gives the
    // failure value.
    if (!Valid(dc) || !dc->target) return 0xFFFFFFFFu;
    const QImage& img = *dc->target;
    // The device pixel under the middle of the layout pixel (1.5 device
    // pixels a layout pixel put its left edge mid-pixel).
    const qreal dpr = img.devicePixelRatio();
    // At a ratio of 1.5, x of 2 becomes 3.75 and reads device column 3.
    const int px = int((x + 0.5) * dpr), py = int((y + 0.5) * dpr);
    if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) return 0xFFFFFFFFu;
    return zv::ToColorRef(img.pixelColor(px, py));
}
