// What every tool panel's callback does the same way, written once: its
// tooltips (and whatever else it sets up) at its first showing, a text box
// checked when the focus leaves it, its buttons' commands, a control's other
// notifications, the EXIT button (kPanelExit) hiding it, and close and
// destroy consumed (the window manager's close is the shell's:
// shell/panel_windows). A panel gives what is its own; a null part does
// nothing. Messages of its own (a timer) it handles before the scaffold.
//
//   constexpr PanelParts kParts = {AttachTips, RunCommand, CheckLeftField};
//   std::int32_t MyPanelProc(HWND h, UINT m, WPARAM w, LPARAM) { return PanelMessage(kParts, h, m, w); }
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct PanelParts {
    void (*init)(HWND panel) = nullptr;               // WM_INITDIALOG: its tooltips ...
    void (*command)(HWND panel, int id) = nullptr;    // a button's command, EXIT's aside
    void (*fieldLeft)(HWND panel, int id) = nullptr;  // EN_KILLFOCUS of the text box id
    // Any other notification of a control (neither a click nor EN_KILLFOCUS).
    void (*notified)(HWND panel, int id, unsigned code) = nullptr;
    // After EXIT has hidden the panel.
    void (*exited)(HWND panel) = nullptr;
};

// One message of a panel with these parts; non-zero: handled.
std::int32_t PanelMessage(const PanelParts& parts, HWND panel, UINT message, WPARAM wParam);
