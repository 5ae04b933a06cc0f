/*
 * Centres the host and bar, keeps panels within the work area, and fits the render window to the
 * host's outer size.
 */
#include "shell/host_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/redraw.h"
#include "ui/window_state.h"

// The program keeps the default rounding to nearest (halves to even).
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

int HostScreenX(int workAreaWidth) {
    // Width 1365 gives 170.5, which rounds to 170.
    return RoundHalfEven(static_cast<double>(workAreaWidth) / 2 - kHostClientWidth / 2.0);
}

int BarHostX(int renderWidth) { return RoundHalfEven(static_cast<double>(renderWidth) / 2 - kBarClientWidth / 2.0); }

int PanelHostX(int tableX, int clientWidth, int hostClientScreenX, int workAreaWidth) {
    // Work area 1280, host at 128, table x 846, width 300: overhang 4, so x becomes 842.
    const int overhang = hostClientScreenX + tableX + clientWidth + kPanelFrameRoom - workAreaWidth;
    // The floor, -hostClientScreenX, is screen x 0 in host coordinates.
    return overhang <= 0 ? tableX : std::max(tableX - overhang, -hostClientScreenX);
}

void LayOutRenderWindow(HWND host) {
    RECT r;
    GetWindowRect(host, &r);
    Ui.Layout.RenderWidth = r.right - r.left;
    Ui.Layout.RenderHeight = r.bottom - r.top;
    MoveWindow(Ui.Windows.hGLWnd, 0, 0, Ui.Layout.RenderWidth, Ui.Layout.RenderHeight, true);
    RefreshView();
}
