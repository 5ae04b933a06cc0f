#include "panels/panel_scaffold.h"

#include "panels/tool_panels.h"

std::int32_t PanelMessage(const PanelParts& parts, HWND panel, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (parts.init) parts.init(panel);
        return 0;
    case WM_COMMAND: {
        if (HIWORD(wParam) == EN_KILLFOCUS) {
            // Left by the focus: a field whose text would be refused is marked now.
            if (parts.fieldLeft) parts.fieldLeft(panel, static_cast<int>(LOWORD(wParam)));
            return 0;
        }
        const int id = ButtonCommandId(wParam);
        if (id < 0) {
            if (parts.notified) parts.notified(panel, static_cast<int>(LOWORD(wParam)), HIWORD(wParam));
        } else if (id == kPanelExit) {
            // The bar's record stays as it is (its next press only records
            // the panel as hidden) unless the panel's exited part says so.
            ShowWindow(panel, SW_HIDE);
            if (parts.exited) parts.exited(panel);
        } else if (parts.command)
            parts.command(panel, id);
        return 0;
    }
    case WM_CLOSE:  // consumed: the panel stays
    case WM_DESTROY: return 1;
    default: return 0;
    }
}
