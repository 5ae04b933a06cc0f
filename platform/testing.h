// What the window layer offers its tests beside platform.h, and only them:
// the scripted modal windows, the pixels a window shows, a reader's press,
// and a failing GL set-up. The program never calls these.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// Tests answer every modal window from a script instead of showing it.
struct ModalRecord {
    enum Kind { Box, OpenDialog, SaveDialog, Menu } kind = Box;
    std::string text, caption;    // box text and caption; dialog title in caption
    UINT flags = 0;               // box flags or dialog flags
    FileDialogRequest request;    // dialogs: the request as given
    std::vector<MenuEntry> menu;  // menus: the entries
    POINT at;                     // menus: where it was asked to show
};
class ModalResponder {
public:
    virtual ~ModalResponder() = default;
    // Answer a box: IDOK, IDCANCEL ...
    virtual int AnswerBox(const ModalRecord& record) = 0;
    // Answer a dialog: true and a full path to confirm (it becomes the
    // request's file name as given: no default extension is added), false to
    // cancel.
    virtual bool AnswerDialog(const ModalRecord& record, std::string& path) = 0;
    // Answer a menu: the command id of the item chosen, 0 to dismiss it. An
    // id that is not an item of the menu, or a greyed one, counts as 0.
    virtual int AnswerMenu(const ModalRecord&) { return 0; }
};
// nullptr restores the real boxes and dialogs.
void SetModalResponder(ModalResponder* responder);

// Pixels of what a window shows, for tests: the colour at a client point,
// and those of a client rectangle, row by row (empty when it is not all
// inside the client area).
COLORREF ReadWindowPixel(HWND hwnd, int x, int y);
std::vector<COLORREF> ReadWindowPixels(HWND hwnd, const RECT& rect);
// Pixels of a memory context, for tests.
COLORREF GetPixel(HDC dc, int x, int y);

// Tests: does what a reader's press action does (its BM_CLICK is posted and
// comes with the next messages). False for a window that has no press action.
bool DoAccessiblePressForTest(HWND hwnd);

// Tests force one step of the context set-up to fail: 1 ChoosePixelFormat,
// 2 SetPixelFormat, 3 CreateRenderingContext, 4 MakeCurrent; 0 for none.
void ForceGLFailureForTest(int step);
