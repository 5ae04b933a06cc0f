// The skinned push button "RRBUTTON". The window procedure is a table of
// messages; every look is drawn off-screen and copied in one step, clipped to
// the rounded region, so the corners keep the button-face colour that
// WM_SIZE and RRB_SETCORNER fill them with.
#include "controls/skinned_button.h"
#include "controls/testing.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <unordered_set>

namespace {

// Runs a push button from a record attached to its window, with its colours, images, rounded
// region and two separate facts: the look shown (state) and what is holding it down (press).
// Mouse, key, focus and timer handlers change these and repaint, and Paint draws from the record
// alone and tells the parent which look it is showing. A completed press ends in Click, which runs
// the parent's handler before it returns. That handler may destroy the button, so code after Click
// must first ask StillThere. The record is made in WM_CREATE, which also sets up the first region,
// and is freed in WM_DESTROY.
constexpr COLORREF kFaceStep = 0x080808;
constexpr COLORREF kShadeStep = 0x101010;
// How often a hovered button checks whether the pointer has left.
constexpr unsigned kHoverMs = 10;
constexpr std::size_t kCaptionMax = 1024;

bool g_failNextRecord = false;
std::unordered_set<const SkinnedButton*> g_records;  // live buttons

SkinnedButton* Record(HWND hwnd) { return static_cast<SkinnedButton*>(GetWindowData(hwnd)); }

// Parameters are 32-bit values on the wire; a negative one may come
// sign-extended or not, depending on the caller.
int Signed32(std::uintptr_t v) { return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))); }
COLORREF Colour(std::uintptr_t v) { return COLORREF(static_cast<std::uint32_t>(v)); }

// A black or white system face is taken as it is; others are lightened by one step in each
// channel, so 0xC0C0C0 becomes 0xC8C8C8.
COLORREF InitialFace() {
    const COLORREF s = GetSysColor(COLOR_BTNFACE);
    return (s == 0 || s == 0xFFFFFF) ? s : s + kFaceStep;
}

void Repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, false);
    UpdateWindow(hwnd);
}

void RepaintIf(HWND hwnd, LPARAM redraw) {
    if (redraw) SendMessage(hwnd, RRB_REDRAW, 0, 0);
}

void Click(SkinnedButton* b) {
    // SendMessage returns only after the parent has handled the command, so b may already be
    // deleted on the next line of a caller.
    SendMessage(b->parent, WM_COMMAND, MAKEWPARAM(unsigned(b->id), BN_CLICKED), LPARAM(b->hwnd));
}

// The parent's click handler may destroy the button (an EXIT button ends
// its panel): only touch the record again when it still exists.
bool StillThere(HWND hwnd, const SkinnedButton* b) { return IsWindow(hwnd) && GetWindowData(hwnd) == b; }

// Tests the rounded region, not the rectangle, so the cut-off corners neither hover nor take a
// click. A pointer position that cannot be read counts as outside.
bool PointerInside(const SkinnedButton* b) {
    POINT p;
    if (!GetCursorPos(&p) || !ScreenToClient(b->hwnd, &p)) return false;
    return PtInRegion(b->region, p.x, p.y);
}

void SetState(SkinnedButton* b, ButtonState s) {
    // Mouse moves arrive in quick succession, so an unchanged look is not painted again.
    if (b->state == s) return;
    b->state = s;
    Repaint(b->hwnd);
}

// Fills the whole rectangle, including the corners that Paint's clipping leaves alone. Callers do
// this before a new region takes effect, or parts of the old body would remain outside it.
void FillWithSystemFace(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    if (HDC dc = GetWindowDC(hwnd)) {
        FillRect(dc, r, GetSysColor(COLOR_BTNFACE));
        ReleaseWindowDC(hwnd, dc);
    }
}

void RebuildRegion(SkinnedButton* b) {
    RECT r;
    GetClientRect(b->hwnd, &r);
    if (b->region) DeleteRegion(b->region);
    // Win32 leaves the right and bottom edges out of such a region, so the extra pixel keeps the
    // last column and row inside. The record owns the region and frees the old one first.
    b->region = CreateRoundRectRgn(0, 0, r.right + 1, r.bottom + 1, b->corner);
}

// Brings the brush and scheme colours in line with the face and the system. The first call has no
// earlier system face to compare with and only records the current one.
void RecomputeScheme(SkinnedButton* b) {
    const COLORREF s = GetSysColor(COLOR_BTNFACE);
    if (b->schemeMade) {
        // A default face follows the system; a caller's colour stays.
        const COLORREF r = b->schemeSystemFace;
        // If the system face goes from 0xC0C0C0 to 0xD0D0D0, a face of 0xC8C8C8 is recognised as
        // the default and becomes 0xD8D8D8, while any face matching neither form is left alone.
        if (b->face == r + kFaceStep)
            b->face = s + kFaceStep;
        else if (b->face == r)
            b->face = s;
    }
    b->schemeSystemFace = s;
    b->schemeMade = true;
    b->schemeColors[0] = b->face;
    b->schemeColors[1] = s - kShadeStep;
    b->schemeColors[2] = GetSysColor(COLOR_INFOBK);
    b->schemeColors[3] = GetSysColor(COLOR_SCROLLBAR);
    // True-colour displays only: the colours are used as they are.
    b->brush = b->face;
}

void DeleteSlot(SkinnedButton* b, int slot) {
    // Each slot is freed as the type it was loaded with, because imageType follows the latest
    // SetImage call, whichever slot that was for. The normal image is freed only when the button
    // owns it.
    if (b->images[slot] && (slot != ImgNormal || b->imageOwned)) DeleteImage(b->images[slot], b->imageLoadedAs[slot]);
    b->images[slot] = nullptr;
}

void SetImage(SkinnedButton* b, int slot, WPARAM type, LPARAM name) {
    // A null name empties the slot.
    if (!name) {
        DeleteSlot(b, slot);
        return;
    }
    const std::string n(reinterpret_cast<const char*>(name));
    b->imageType = UINT(type);
    DeleteSlot(b, slot);
    UINT flags = LR_LOADMAP3DCOLORS;
    // A dot in the name marks a file, such as "ok.bmp"; a name without one is looked up among the
    // resources of the instance.
    if (n.find('.') != std::string::npos) flags |= LR_LOADFROMFILE;
    b->images[slot] = LoadImage(b->instance, n, UINT(type), 0, 0, flags);
    b->imageLoadedAs[slot] = UINT(type);
    if (slot == ImgNormal) b->imageOwned = true;
}

std::string Caption(HWND hwnd) {
    std::string text = GetWindowText(hwnd);
    if (text.size() > kCaptionMax) {
        // If a three-byte character fills bytes 1023 to 1025, the byte at 1024 is a continuation
        // byte, so the cut steps back to 1023 and drops the character whole.
        std::size_t cut = kCaptionMax;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        text.resize(cut);
    }
    return text;
}

// The keyboard's mark: a band in black or white, whichever stands out more
// from the face, just inside the body's edge, in every state.
constexpr int kFocusInset = 2, kFocusWidth = 2;

COLORREF FocusColour(COLORREF face) {
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    return ContrastRatio(face, black) >= ContrastRatio(face, white) ? black : white;
}

void DrawFocusMark(const SkinnedButton* b, HDC dc, int w, int h) {
    const int inset = kFocusInset;
    // Taking twice the inset off the corner keeps the band parallel to the body's edge: the
    // default 20 becomes 16. Small corners end at 0, a square band.
    FrameRoundRect(dc, inset, inset, w - inset, h - inset, std::max(0, b->corner - 2 * inset), FocusColour(b->face),
                   kFocusWidth);
}

void DrawImage(const SkinnedButton* b, HDC dc, void* image, int x, int y) {
    if (!image) return;
    if (b->imageType == IMAGE_ICON)
        DrawIconEx(dc, x, y, static_cast<HICON>(image), b->iconWidth, b->iconHeight);
    else
        DrawBitmap(dc, x, y, static_cast<HBITMAP>(image));
}

void Paint(SkinnedButton* b) {
    HWND hwnd = b->hwnd;
    // Catches a changed system face at the next paint, even if no message announced it.
    if (!b->schemeMade || GetSysColor(COLOR_BTNFACE) != b->schemeSystemFace) RecomputeScheme(b);
    const std::string caption = Caption(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    const bool focused = GetFocus() == hwnd;
    // The band shows where the keyboard is, while it is in use (not after a click).
    const bool focusBand = focused && IsKeyboardInUse();

    RECT client;
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;

    HDC wdc = BeginPaint(hwnd);
    if (!wdc) return;
    HDC mdc = CreateMemoryDC(w, h);
    // Both contexts are clipped, so neither the drawing nor the final copy touches the corners.
    SelectClipRgn(wdc, b->region);
    SelectClipRgn(mdc, b->region);

    const COLORREF sysFace = GetSysColor(COLOR_BTNFACE);
    const COLORREF hilite = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    FillRect(mdc, client, sysFace);

    // The place is worked out at each paint, so a new window size, icon size or position code
    // takes effect without further calls.
    if (b->images[ImgNormal])
        b->imageAt = IconPlacement(b->iconCode, b->iconX, b->iconY, w, h, b->iconWidth, b->iconHeight, b->iconMargins);

    const int c = b->corner;
    const LPARAM idParam = LPARAM(b->id);
    // The parent hears of the look on every paint, not just when it changes, and before the body
    // is drawn.
    switch (b->state) {
    case ButtonState::Hover:
        SendMessage(b->parent, RRBN_RAISED, WPARAM(hwnd), idParam);
        // Three overlapping bodies make the raised edge: the light one shows only at the upper
        // left, the shadow only at the lower right, and the last fills the middle. The order
        // matters, as each covers most of the one before.
        RoundRect(mdc, 0, 0, w - 1, h - 1, c, hilite, b->brush);
        RoundRect(mdc, 1, 1, w, h, c, shadow, b->brush);
        RoundRect(mdc, 1, 1, w - 1, h - 1, c, b->face, b->brush);
        break;
    case ButtonState::Pressed:
        SendMessage(b->parent, RRBN_SUNKEN, WPARAM(hwnd), idParam);
        // The same stack with light and shadow exchanged, which looks sunken.
        RoundRect(mdc, 1, 1, w, h, c, hilite, b->brush);
        RoundRect(mdc, 0, 0, w - 1, h - 1, c, shadow, b->brush);
        RoundRect(mdc, 1, 1, w - 1, h - 1, c, b->face, b->brush);
        break;
    case ButtonState::Normal:
        SendMessage(b->parent, RRBN_FLAT, WPARAM(hwnd), idParam);
        // In high contrast the body has an edge that stands out from what
        // is around it, whatever its face (a black face on a black panel).
        RoundRect(mdc, 0, 0, w - 1, h - 1, c, IsHighContrast() ? GetSysColor(COLOR_BTNTEXT) : b->face, b->brush);
        // In high contrast the edge stays (the tooltip colour is black there);
        // the band shows the focus.
        if (focused && !IsHighContrast()) RoundRect(mdc, 0, 0, w - 1, h - 1, c, GetSysColor(COLOR_INFOBK), b->brush);
        break;
    }

    RECT text{client.left + b->captionInsets.left, client.top + b->captionInsets.top,
              client.right - b->captionInsets.right, client.bottom - b->captionInsets.bottom};
    auto caption_at = [&](int dx, int dy, COLORREF colour) {
        const RECT r{text.left + dx, text.top + dy, text.right + dx, text.bottom + dy};
        DrawText(mdc, caption, r, b->captionFormat, colour, b->captionBkMode, b->captionBkColor, b->font);
    };
    const POINT at = b->imageAt;
    void* const* img = b->images;
    switch (b->state) {
    case ButtonState::Pressed:
        // Caption and image both move one pixel down and right, so the content seems to go in with
        // the body.
        caption_at(1, 1, b->textDown);
        // Missing images fall back in turn: pressed, then hot, then normal. Hover tries hot before
        // pressed.
        DrawImage(b, mdc, img[ImgDown] ? img[ImgDown] : img[ImgHot] ? img[ImgHot] : img[ImgNormal], at.x + 1, at.y + 1);
        break;
    case ButtonState::Hover:
        caption_at(0, 0, b->textHot);
        DrawImage(b, mdc, img[ImgHot] ? img[ImgHot] : img[ImgDown] ? img[ImgDown] : img[ImgNormal], at.x, at.y);
        break;
    case ButtonState::Normal:
        if (enabled) {
            caption_at(0, 0, b->textNormal);
            DrawImage(b, mdc, img[ImgNormal], at.x, at.y);
        } else {
            // Engraved: a light copy one pixel lower right under the shadow.
            caption_at(1, 1, hilite);
            caption_at(0, 0, shadow);
            // The disabled image needs a normal one to be set, since only then is a place for it
            // worked out.
            if (img[ImgNormal]) DrawImage(b, mdc, img[ImgDisabled] ? img[ImgDisabled] : img[ImgNormal], at.x, at.y);
        }
        break;
    }

    // Drawn last, so neither the caption nor the image covers the band.
    if (focusBand) DrawFocusMark(b, mdc, w, h);

    BitBlt(wdc, 0, 0, mdc);
    // The region belongs to the record, so the contexts let go of it before they are released.
    SelectClipRgn(mdc, nullptr);
    SelectClipRgn(wdc, nullptr);
    DeleteMemoryDC(mdc);
    EndPaint(hwnd, wdc);
}

LRESULT OnCreate(HWND hwnd) {
    SkinnedButton* b = nullptr;
    if (!g_failNextRecord) b = new (std::nothrow) SkinnedButton{};
    // The test switch works once: the next creation uses it up.
    g_failNextRecord = false;
    if (!b) return -1;
    g_records.insert(b);
    // Must come before RRB_SETCORNER is sent, because the window procedure hands messages to the
    // default handler until it finds a record.
    SetWindowData(hwnd, b);
    b->hwnd = hwnd;
    b->id = GetDlgCtrlID(hwnd);
    b->instance = GetWindowInstance(hwnd);
    b->parent = GetParent(hwnd);
    b->face = InitialFace();
    b->captionBkColor = b->face;
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    b->textNormal = b->textDown = b->textHot = text;
    // Also builds the first region, which hit tests and painting rely on.
    SendMessage(hwnd, RRB_SETCORNER, 20, 0);
    // A push button to screen readers, named by its command (its tooltip).
    SetAccessibleRole(hwnd, AccessibleRole::PushButton);
    return 0;
}

void OnDestroy(HWND hwnd, SkinnedButton* b) {
    if (b->hoverTimer) KillTimer(hwnd, WPARAM(b->id));
    if (b->region) DeleteRegion(b->region);
    for (int slot = ImgNormal; slot <= ImgDisabled; ++slot) DeleteSlot(b, slot);
    // Messages that still arrive after this find no record and go to the default handler.
    SetWindowData(hwnd, nullptr);
    g_records.erase(b);
    delete b;
}

void OnMouseMove(SkinnedButton* b) {
    // While the space bar holds the button down, pointer moves must not change its look.
    if (b->press == ButtonPress::Space) return;
    if (PointerInside(b)) {
        SetWindowCursor(b->hwnd, b->cursor);
        // A pointer that leaves the window sends it no more moves, so a timer watches for the
        // exit. One timer is enough, hence the flag.
        if (!b->hoverTimer) {
            SetTimer(b->hwnd, WPARAM(b->id), kHoverMs);
            b->hoverTimer = true;
        }
        // With the mouse button held, leaving the body raises it and coming back sinks it again;
        // press stays Mouse throughout.
        SetState(b, b->press == ButtonPress::Mouse ? ButtonState::Pressed : ButtonState::Hover);
    } else {
        SetState(b, ButtonState::Normal);
    }
}

void OnButtonDown(SkinnedButton* b) {
    if (!PointerInside(b)) return;
    // With the capture, the release is reported here even if the pointer has left the button by
    // then.
    SetCapture(b->hwnd);
    if (b->press == ButtonPress::Space) return;
    b->press = ButtonPress::Mouse;
    // Taking the focus sends WM_SETFOCUS, which resets the state to Normal, so Pressed has to be
    // set after it.
    if (GetFocus() != b->hwnd) SetFocus(b->hwnd);
    b->state = ButtonState::Pressed;
    Repaint(b->hwnd);
}

void OnButtonUp(SkinnedButton* b) {
    ReleaseCapture();
    if (b->press == ButtonPress::None) return;
    // The look before the release decides the click: a press dragged off the body has gone back to
    // Normal and is dropped.
    const ButtonState was = b->state;
    b->state = PointerInside(b) ? ButtonState::Hover : ButtonState::Normal;
    b->press = ButtonPress::None;
    Repaint(b->hwnd);
    // The click comes last, when the button is already shown released, so nothing here touches the
    // record afterwards.
    if (was != ButtonState::Normal && IsWindowEnabled(b->hwnd)) Click(b);
}

void OnTimer(SkinnedButton* b) {
    // The timer keeps running while the pointer is inside and ends itself on the first tick
    // outside.
    if (PointerInside(b)) return;
    KillTimer(b->hwnd, WPARAM(b->id));
    b->hoverTimer = false;
    b->state = ButtonState::Normal;
    Repaint(b->hwnd);
}

void OnKeyDown(SkinnedButton* b, WPARAM key) {
    // Ignores the auto-repeat of a held space bar, and any key while a press is under way.
    if (b->press != ButtonPress::None) return;
    if (key == VK_RETURN) {
        // Return clicks on the way down, while space waits for the release in OnKeyUp.
        Click(b);
    } else if (key == VK_SPACE) {
        b->state = ButtonState::Pressed;
        b->press = ButtonPress::Space;
        Repaint(b->hwnd);
    }
}

void OnKeyUp(HWND hwnd, SkinnedButton* b) {
    b->press = ButtonPress::None;
    if (b->state != ButtonState::Normal) {
        b->state = ButtonState::Normal;
        Repaint(hwnd);
        if (IsWindowEnabled(hwnd)) {
            Click(b);
            if (!StillThere(hwnd, b)) return;
        }
    }
    // The parent's handler may have changed the look during the click, so it is set back to
    // Normal.
    b->state = ButtonState::Normal;
    Repaint(hwnd);
}

LRESULT OnGetDlgCode(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (!lParam) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    // Claims Return for the button, so that a dialog does not pass it to its default button
    // instead.
    if ((m->message == WM_KEYDOWN || m->message == WM_CHAR) && m->wParam == VK_RETURN) return DLGC_WANTALLKEYS;
    return DefWindowProc(hwnd, WM_GETDLGCODE, wParam, lParam);
}

}  // namespace

POINT IconPlacement(int code, int explicitX, int explicitY, int cw, int ch, int w, int h, const ButtonMargins& m) {
    // Halves in floating point, rounded to nearest with ties to even, so that
    // (31 - 32) / 2 gives 0.
    auto half = [](int space) { return int(std::lrint(double(space) / 2.0)); };
    // For a 16 x 32 icon in a 100 x 31 button without margins, code -5 gives half(84) = 42 across
    // and half(-1) = 0 down. Centring adds the left or top margin to the middle; the right and
    // bottom margins count only for codes at those edges.
    const int left = m.left, centreX = half(cw - w) + m.left, right = cw - w - m.right;
    const int top = m.top, centreY = half(ch - h) + m.top, bottom = ch - h - m.bottom;
    switch (code) {
    case -1: return {left, top};
    case -2: return {centreX, top};
    case -3: return {right, top};
    case -4: return {left, centreY};
    case -5: return {centreX, centreY};
    case -6: return {right, centreY};
    case -7: return {left, bottom};
    case -8: return {centreX, bottom};
    case -9: return {right, bottom};
    default: return {explicitX, explicitY};
    }
}

const SkinnedButton* SkinnedButtonRecord(HWND hwnd) {
    if (!IsWindow(hwnd)) return nullptr;
    const SkinnedButton* b = Record(hwnd);
    // The pointer is looked up among the live buttons before it is read, since the data of a
    // window of another class may be something else entirely.
    return g_records.count(b) != 0 && b->hwnd == hwnd ? b : nullptr;
}

void FailNextButtonRecordForTest() { g_failNextRecord = true; }

HWND CreateSkinnedButton(HWND parent, int id, const char* caption, int x, int y, int width, int height,
                         std::uint32_t style, std::uint32_t exStyle, int panelFlag) {
    HINSTANCE instance = GetWindowInstance(parent);
    // The first button registers the class for all later ones.
    if (!IsWindowClassRegistered(kSkinnedButtonClass) &&
        !RegisterWindowClass(kSkinnedButtonClass, SkinnedButtonProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, instance))
        return nullptr;
    // A control of the panel or a plain child window: one kind of window here.
    (void)panelFlag;
    // Every button is a tab stop, so the keyboard reaches it.
    return CreateCustomWindow(kSkinnedButtonClass, caption, style | WS_TABSTOP, exStyle, x, y, width, height, parent,
                              id, instance);
}

LRESULT SkinnedButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the lookup, because this message creates the record.
    if (message == WM_CREATE) return OnCreate(hwnd);
    SkinnedButton* b = Record(hwnd);
    if (!b) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
    case RRB_SETCORNER: {
        FillWithSystemFace(hwnd);
        const int corner = Signed32(wParam);
        // Negative values become 0, which gives square corners.
        b->corner = corner < 0 ? 0 : corner;
        RebuildRegion(b);
        RepaintIf(hwnd, lParam);
        return 0;
    }
    case RRB_SETFACECOLOR:
        b->face = Colour(wParam);
        // Paint fills the body with the brush and rebuilds it only when the system face changes,
        // so a new face has to be carried over here.
        RecomputeScheme(b);
        RepaintIf(hwnd, lParam);
        return 0;
    case RRB_SETTEXTCOLOR:
        b->textNormal = Colour(wParam);
        RepaintIf(hwnd, lParam);
        return 0;
    case RRB_SETTEXTCOLORDOWN:
        b->textDown = Colour(wParam);
        RepaintIf(hwnd, lParam);
        return 0;
    case RRB_SETTEXTCOLORHOT:
        b->textHot = Colour(wParam);
        RepaintIf(hwnd, lParam);
        return 0;
    case RRB_REDRAW: Repaint(hwnd); return 0;
    case RRB_SETICONPOS: {
        const int x = Signed32(wParam);
        // A negative first value is a placement code for IconPlacement. Otherwise both values are
        // an explicit position, and code 0 selects it.
        if (x < 0) {
            b->iconCode = x;
        } else {
            b->iconCode = 0;
            b->iconX = x;
            b->iconY = Signed32(std::uintptr_t(lParam));
        }
        return 0;
    }
    case RRB_SETICONSIZE:
        b->iconWidth = Signed32(wParam);
        b->iconHeight = Signed32(std::uintptr_t(lParam));
        return 0;
    case RRB_SETIMAGE:
        SetImage(b, ImgNormal, wParam, lParam);
        // Every new normal image sets the icon size back to 16, or to 0 without an image, so
        // RRB_SETICONSIZE has to follow RRB_SETIMAGE.
        b->iconWidth = b->iconHeight = b->images[ImgNormal] ? 16 : 0;
        return 0;
    case RRB_SETIMAGEHOT: SetImage(b, ImgHot, wParam, lParam); return 0;
    case RRB_SETIMAGEDOWN: SetImage(b, ImgDown, wParam, lParam); return 0;
    case RRB_SETIMAGEDISABLED: SetImage(b, ImgDisabled, wParam, lParam); return 0;

    case WM_COMMAND:
    case WM_NOTIFY: return SendMessage(b->parent, message, wParam, lParam);

    case WM_PAINT: Paint(b); return 0;
    case WM_ERASEBKGND: return 1;

    case WM_MOUSEMOVE: OnMouseMove(b); return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click arrives as its own message; treating it as a press makes
    // two quick clicks count twice.
    case WM_LBUTTONDBLCLK: OnButtonDown(b); return 0;
    case WM_LBUTTONUP: OnButtonUp(b); return 0;
    case WM_TIMER:
        if (wParam != WPARAM(b->id)) break;
        OnTimer(b);
        return 0;

    case WM_KEYDOWN:
        OnKeyDown(b, wParam);
        // Return may have run a handler that destroyed the button, and then the default handler
        // must not get the message either.
        if (!StillThere(hwnd, b)) return 0;
        break;
    case WM_KEYUP:
        if (b->press != ButtonPress::Space) break;
        OnKeyUp(hwnd, b);
        return 0;
    case WM_GETDLGCODE: return OnGetDlgCode(hwnd, wParam, lParam);
    case BM_CLICK:
        // What a click does, from a reader's press or a shortcut.
        if (IsWindowEnabled(hwnd)) Click(b);
        return 0;
    case WM_SETFOCUS:
        b->state = ButtonState::Normal;
        Repaint(hwnd);
        return 0;
    case WM_KILLFOCUS:
        b->state = ButtonState::Normal;
        // Dropping the press means that a space bar released after the focus has moved on does not
        // click.
        b->press = ButtonPress::None;
        Repaint(hwnd);
        return 0;
    case WM_ENABLE: Repaint(hwnd); return 0;

    case WM_SIZE:
        FillWithSystemFace(hwnd);
        RebuildRegion(b);
        return 0;
    case WM_SETFONT:
        // A null font is ignored and the current one stays.
        if (wParam) b->font = reinterpret_cast<HFONT>(wParam);
        if (lParam && IsWindowVisible(hwnd)) Repaint(hwnd);
        break;
    case WM_SYSCOLORCHANGE: {
        const COLORREF s = GetSysColor(COLOR_BTNFACE);
        if (s == 0 || s == 0xFFFFFF) {
            // The button's own colours are saved only on entering such a scheme. A second change
            // within it would otherwise overwrite them with system colours.
            if (!b->systemColours) {
                b->systemColours = true;
                b->ownFace = b->face;
                b->ownTextNormal = b->textNormal;
                b->ownTextDown = b->textDown;
                b->ownTextHot = b->textHot;
            }
            const COLORREF text = GetSysColor(COLOR_BTNTEXT);
            b->face = s;
            b->textNormal = text;
            b->textHot = text;
            b->textDown = text;
            RepaintIf(hwnd, 1);
        } else if (b->systemColours) {
            // The scheme went: the colours the button was given come back.
            b->systemColours = false;
            b->face = b->ownFace;
            b->textNormal = b->ownTextNormal;
            b->textDown = b->ownTextDown;
            b->textHot = b->ownTextHot;
            RecomputeScheme(b);
            RepaintIf(hwnd, 1);
        }
        break;
    }
    case WM_DESTROY: OnDestroy(hwnd, b); return 0;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
