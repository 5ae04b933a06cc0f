// Where the program's windows stand: the host centred on the work area, the
// bar above it, the tool panels on it, the render window filling the host,
// and the rounding all of them use.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Nearest integer, a half to the even neighbour.
int RoundHalfEven(double value);

// The host's screen x on a work area of this width (centred on a 1024-pixel
// client).
int HostScreenX(int workAreaWidth);
// The bar's x in the host's client area for a host of this outer width
// (centred on its 640-pixel client).
int BarHostX(int renderWidth);
// A tool panel's x in the host's client area: its place in the panels'
// table, unless the panel (client width, with room for a window manager's
// frame) would then reach past the right edge of a work area this wide; it
// then opens as far right as it fits, never left of the screen. The host's
// client area starts at hostClientScreenX.
int PanelHostX(int tableX, int clientWidth, int hostClientScreenX, int workAreaWidth);
inline constexpr int kPanelFrameRoom = 10;  // a frame's two sides (xfwm4's are 5 pixels)

// Layout of the windows made at start-up.
inline constexpr int kHostClientWidth = 1024, kHostClientHeight = 500, kHostScreenY = 100;
inline constexpr std::uint32_t kHostStyle = WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX;
inline constexpr int kBarClientWidth = 640, kBarClientHeight = 64, kBarHostY = -100;
inline constexpr std::uint32_t kBarStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Reads the host's outer size into RenderWidth, RenderHeight, gives the
// render window that size at the host's client origin, sets GL up for it and
// draws.
void LayOutRenderWindow(HWND host);
