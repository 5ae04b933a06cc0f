// What every tool panel's callback does the same way, written once: its
// tooltips at its first showing, a text box checked when the focus leaves
// it, its buttons' commands, the EXIT button (kPanelExit) hiding it, and
// close and destroy consumed (the window manager's close is the shell's:
// shell/panel_windows). A panel gives what is its own; a null part does
// nothing.
//
//   constexpr PanelParts kParts = {AttachTips, RunCommand, CheckLeftField};
//   std::int32_t MyPanelProc(HWND h, UINT m, WPARAM w, LPARAM) { return PanelMessage(kParts, h, m, w); }
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct PanelParts {
    void (*attachTips)(HWND panel) = nullptr;          // WM_INITDIALOG
    void (*command)(HWND panel, int id) = nullptr;     // a button's command, EXIT's aside
    void (*fieldLeft)(HWND panel, int id) = nullptr;   // EN_KILLFOCUS of the text box id
    // Any other notification of a control (neither a click nor EN_KILLFOCUS).
    void (*notified)(HWND panel, int id, unsigned code) = nullptr;
};

// One message of a panel with these parts; non-zero: handled.
std::int32_t PanelMessage(const PanelParts& parts, HWND panel, UINT message, WPARAM wParam);
