// Stand-in panels until the real ones land: each panel gets only its
// background picture, its callback handles nothing but its own end, and the
// operations on the panels' fields do nothing. Replaced as a whole by the
// panels' own sources.
#include "panels/panels.h"

#include "shell/globals.h"
#include "shell/skin.h"

namespace {

std::int32_t EndOnly(UINT message) { return message == WM_CLOSE || message == WM_DESTROY ? 1 : 0; }

}  // namespace

void BuildDataPanel() { CreateBackground(hDataDlg, 1024, 100, false); }

std::int32_t DataPanelProc(HWND, UINT message, WPARAM, LPARAM) { return EndOnly(message); }

void ShowDataBodies() {}
void ShowDataSettings() {}
void ApplyDataSettings() {}
void ApplyDataPanel() {}
