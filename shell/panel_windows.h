// The tool panels (DATA, IMPULSE, TIME, VIEW, ORBIT, TIMELINE, ACCURACY STUDY) as windows on the desktop: one
// table says where each is made, what builds it, its callback and the bar's
// record of it; and one callback shows them all. A window manager gives every
// panel its own close and minimise buttons. Through ToolPanelProc a close
// request hides a panel as the bar's button does, and so does a minimise
// of the panel alone; the bar's button then shows it again. Everything else
// goes to the panel's own callback.
//
// A new panel joins by a row in kToolPanels (its handle, its record, its
// place, builder and callback) and a bar button that calls TogglePanel with
// its handle and record. It is then made, shown and kept like the others,
// and the window layer keeps it above the host like every owned window.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct ToolPanel {
    HWND* handle;
    int* shown;  // the bar's record of it: SW_SHOW or SW_HIDE
    const char* caption;
    int x, y, width, height;  // client size; top-left in the host's client area
    void (*build)();
    DLGPROC callback;
};

// In the order they are made: DATA, IMPULSE, TIME, VIEW, ORBIT, TIMELINE, ACCURACY STUDY.
extern const ToolPanel kToolPanels[];
extern const int kToolPanelCount;

// The row of a panel window; nullptr for any other window.
const ToolPanel* FindToolPanel(HWND panel);

// The callback every tool panel is shown with. After a button's command it
// has the ORBIT panel look again at the bodies (RefreshOrbitPanel).
std::int32_t ToolPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Shows or hides a panel by the bar's record of it, never by its visibility.
// A panel the window manager minimised comes back restored.
void TogglePanel(HWND panel, int& record);
// The bar's MANOEUVRE button and the view menu's "Show MANOEUVRE dialog".
void ToggleManoeuvrePanel();
