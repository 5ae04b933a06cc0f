// The skinned push button, window class "RRBUTTON": rounded corners, a face
// colour of its own, a one-line caption in three colours and up to four
// images (normal, hover, pressed, disabled). It tracks the pointer itself
// and reports a click to its parent as WM_COMMAND with BN_CLICKED, so panels
// treat it like a standard button.
//
// Typical set-up right after creation (an icon button):
//   HWND b = CreateSkinnedButton(panel, 199, "EXIT", 442, 10, 31, 31,
//                                WS_CHILD | WS_VISIBLE, 0, 1);
//   SendMessage(b, RRB_SETIMAGE, 1, LPARAM("ICON_EXIT"));
//   SendMessage(b, RRB_SETICONSIZE, 32, 32);   // after the images
//   SendMessage(b, RRB_SETCORNER, 10, 0);
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr const char* kSkinnedButtonClass = "RRBUTTON";

// Set-up messages. Where the second parameter is "redraw", non-zero repaints
// at once. Results are 0.
constexpr UINT RRB_SETCORNER = 0x401;         // diameter (negative = 0), redraw
constexpr UINT RRB_SETFACECOLOR = 0x402;      // colour, redraw
constexpr UINT RRB_SETTEXTCOLOR = 0x406;      // colour (normal), redraw
constexpr UINT RRB_SETTEXTCOLORDOWN = 0x407;  // colour (pressed), redraw
constexpr UINT RRB_SETTEXTCOLORHOT = 0x408;   // colour (hover), redraw
constexpr UINT RRB_REDRAW = 0x40E;            // repaint now
constexpr UINT RRB_SETICONPOS = 0x428;        // placement code -1..-9, or x >= 0 with y
constexpr UINT RRB_SETICONSIZE = 0x429;       // width, height
// Images: wParam 0 bitmap, 1 icon; lParam the address of a zero-terminated
// resource name or file path (a name with a "." is a file), or 0 to empty
// the slot. RRB_SETIMAGE resets the icon size (16 x 16 loaded, 0 x 0 not).
constexpr UINT RRB_SETIMAGE = 0x42F;
constexpr UINT RRB_SETIMAGEHOT = 0x430;
constexpr UINT RRB_SETIMAGEDOWN = 0x431;
constexpr UINT RRB_SETIMAGEDISABLED = 0x432;

// Sent to the parent each time a look is drawn: wParam the button, lParam its id.
constexpr UINT RRBN_RAISED = 1254;
constexpr UINT RRBN_SUNKEN = 1255;
constexpr UINT RRBN_FLAT = 1256;

// Registers "RRBUTTON" on first use and creates the button; 0 on failure.
// With panelFlag non-zero the button is made as a control of the parent
// panel; both ways give the same child window here.
HWND CreateSkinnedButton(HWND parent, int id, const char* caption, int x, int y, int width, int height,
                         std::uint32_t style, std::uint32_t exStyle, int panelFlag);

LRESULT SkinnedButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- the record

enum class ButtonState : int { Normal = 0, Hover = 1, Pressed = 2 };
enum class ButtonPress : int { None = 0, Mouse = 1, Space = 2 };

// Image slots.
enum ButtonImage : int { ImgNormal = 0, ImgHot = 1, ImgDown = 2, ImgDisabled = 3 };

struct ButtonMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One per button, reached through the window's data; values are those at
// creation.
struct SkinnedButton {
    HWND hwnd = nullptr;
    int id = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    COLORREF face = 0;              // body colour (system face + 0x080808 unless black/white)
    COLORREF brush = 0;             // the face brush: the face colour at the last recompute
    int corner = 20;                // corner diameter, pixels
    HRGN region = nullptr;          // rounded client region: hit test and paint clip
    HFONT font = nullptr;           // from WM_SETFONT
    Cursor cursor = Cursor::Arrow;  // shown over the button
    int captionBkMode = TRANSPARENT;
    COLORREF captionBkColor = 0;                         // the face colour
    COLORREF textNormal = 0, textDown = 0, textHot = 0;  // system button text each
    bool captionShadow = false;
    UINT captionFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    ButtonMargins captionInsets;  // caption rectangle inside the client area
    ButtonState state = ButtonState::Normal;
    ButtonPress press = ButtonPress::None;
    bool hoverTimer = false;        // the 10 ms timer (id = control id) is set
    void* images[4] = {};           // ButtonImage slots
    UINT imageLoadedAs[4] = {};     // the type each slot was loaded with (for deleting)
    UINT imageType = IMAGE_BITMAP;  // type of the last image set: how images are drawn
    bool imageOwned = true;         // the normal image was loaded here and dies with the button
    int iconCode = -4;              // placement code -1..-9, anything else: iconX, iconY
    int iconX = 0, iconY = 0;       // explicit position
    ButtonMargins iconMargins;
    int iconWidth = 16, iconHeight = 16;  // size at which icons are drawn
    bool schemeMade = false;              // colour scheme: none until the first recompute
    COLORREF schemeSystemFace = 0;        // system button face at the last recompute
    COLORREF schemeColors[4] = {};        // face, face - 0x101010, tooltip back, scroll bar
    POINT imageAt;                        // where the last paint put the image
    // While the system's button face is black or white (a high-contrast
    // scheme) the face and captions follow it; the colours set before are
    // kept here and come back when the scheme goes.
    bool systemColours = false;
    COLORREF ownFace = 0, ownTextNormal = 0, ownTextDown = 0, ownTextHot = 0;
};

// Where an image of size w x h goes on a W x H client: the placement code
// (-1..-9, see the code) or the explicit position; halves round to even.
POINT IconPlacement(int code, int explicitX, int explicitY, int clientWidth, int clientHeight, int width, int height,
                    const ButtonMargins& margins);
