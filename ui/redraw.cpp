/*
 * Stores the host's size in Ui.Layout and redraws the view from it.
 */
#include "ui/redraw.h"

#include "ui/window_state.h"
#include "view/gl.h"
#include "view/scene.h"

void ReadHostSize() {
    RECT r;
    if (!GetWindowRect(Ui.Windows.hRenderHost, &r)) return;
    Ui.Layout.RenderWidth = r.right - r.left;
    Ui.Layout.RenderHeight = r.bottom - r.top;
}

// Does not measure the host; after a resize ReadHostSize comes first.
void RefreshView() {
    InitGL(Ui.Layout.RenderWidth, Ui.Layout.RenderHeight);
    RedrawView();
}
