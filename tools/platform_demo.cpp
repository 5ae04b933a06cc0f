// Shows one window or control of each kind the window layer offers, so that a
// screenshot can be looked at:
//   tools/with-display.sh sh -c 'build/.../bin/platform_demo --quit-after 3000 &
//                                sleep 2; import -window root shot.png; wait'
// --quit-after MS ends it by itself; otherwise it runs until its host closes.
#include <cstdlib>
#include <cstring>

#include "tools/platform_demo_scene.h"

namespace {
LRESULT QuitProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_TIMER) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
}
}  // namespace

int main(int argc, char** argv) {
    HINSTANCE instance = InitPlatform(argc, argv);
    unsigned quitAfter = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--quit-after") == 0) quitAfter = unsigned(std::atoi(argv[i + 1]));
    demo::Build(instance);
    if (quitAfter) {
        RegisterWindowClass("DemoQuit", QuitProc, 0, instance);
        HWND timer = CreateCustomWindow("DemoQuit", "", 0, 0, 0, 0, 1, 1, nullptr, 0, instance);
        SetTimer(timer, 1, quitAfter);
    }
    return demo::RunLoop();
}
