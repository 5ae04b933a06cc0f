#include "ui/message_loop.h"

#include "platform/platform.h"

void PumpMessages(unsigned milliseconds) {
    MSG msg;
    if (PeekMessage(&msg, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Only the message loop ends the program; a wait that happens to
            // take the quit message (STOP's) must not lose it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            if (milliseconds != 0) Sleep(milliseconds);
            return;
        }
        HWND active = GetActiveWindow();
        if (active && IsDialogMessage(active, &msg)) return;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        return;
    }
    // Idle: the loop waits for the next event or timer instead of spinning.
    // A timed wait (STOP's) keeps sleeping, since a thread's end is no event.
    if (milliseconds == 0)
        WaitMessage();
    else
        Sleep(milliseconds);
}

int RunMessageLoop() {
    for (;;) {
        MSG msg;
        if (PeekMessage(&msg, PM_NOREMOVE)) {
            if (GetMessage(&msg) == 0) return 1;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            PumpMessages(0);
        }
    }
}
