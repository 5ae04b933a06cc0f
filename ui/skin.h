// The look every panel shares and the few services the panels use beside the
// window layer: the background picture, fonts by point size, the live-value
// label colours, the one tooltip window and the program folder.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "controls/strip_chart.h"
#include "platform/platform.h"

// Id of the background picture on the bar and on every panel.
inline constexpr int kBackgroundId = 600;
// Name of the background bitmap resource.
inline constexpr const char* kBackgroundImage = "IMG_BACK";

// The background picture at (0, 0) of the panel's client area: scaled to the
// control's size, or at the bitmap's own size. An image that cannot be loaded
// leaves the control empty.
HWND CreateBackground(HWND panel, int width, int height, bool scaled);

// Character height in pixels of a font of the given point size on a screen
// of dpi dots per inch: dpi * points / 72, truncated.
int UiFontHeight(int dpi, int points);
// A normal-weight font of the face at the given point size on this screen
// (a character height, not a cell height).
HFONT CreateUiFont(const std::string& face, int points);

// Live values (the bar's labels, the time display): yellow on black.
inline constexpr COLORREF kLiveLabelText = RGB(255, 255, 0);
inline constexpr COLORREF kLiveLabelBack = RGB(0, 0, 0);
void SetLiveLabelColours(HWND label);

// The strip chart's colours for the view's theme (0 dark, any other light):
// its background is the view's, the energy drift in the live labels' yellow
// (a darker gold on the light background) and r in blue. In high contrast
// (non-zero) the background is black or white and every line and text
// stands out from it by 4.5:1 or more, the grid by 1.5:1.
StripChartColours ChartColoursForTheme(std::int16_t theme, std::int16_t highContrast = 0);

// Tooltip styles: plain, and balloon tips shown even for inactive windows.
inline constexpr std::uint32_t kTooltipPlain = 0x02;
inline constexpr std::uint32_t kTooltipBalloon = 0x41;
inline constexpr int kTooltipMaxWidth = 300;
inline constexpr int kTooltipAutoPop = 15000;  // ms a tip stays up

// Gives the control with this id on the panel (id 0: the whole panel) the
// tip text; attaching again replaces the text. The first call makes the one
// tooltip window, owned by that panel. Non-zero when the tool was added.
int AttachTooltip(HWND panel, int controlId, const std::string& text);

// The folder of the program's own files (def_1.bmp, def_2.bmp, texture/,
// Projects/) with a trailing "/": the program's folder when any of them is
// there (a build folder), else <prefix>/share/zorvant/ for a program in
// <prefix>/bin/ when that folder exists (the program installed), else the
// program's folder. "" when the program's folder cannot be found (files are
// then looked up in the current folder).
std::string GetAppPath();
// The same rule for a given program folder (with its trailing "/").
std::string FindProgramFiles(const std::string& programFolder);
