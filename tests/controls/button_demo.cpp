// A panel of skinned buttons in each look, as the control bar and the panels
// set them up: icon buttons on a pale and a grey face, text buttons on black;
// one column per state (normal, hover, pressed, disabled).
//   button_demo              shows the panel until it is closed
//   button_demo OUT.png      (on a display with xdotool and ImageMagick)
//                            points at each row's hover button in turn,
//                            screenshots the screen and stacks the rows
//                            into OUT.png
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/skinned_button.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

constexpr int kPanelX = 100, kPanelY = 100;
constexpr int kColumn = 90, kLeft = 90, kRowHeight = 50, kTop = 30;
const char* const kStates[] = {"normal", "hover", "pressed", "disabled"};

struct RowSpec {
    const char* label;
    const char* caption;
    const char* icon;  // 0: a text button
    int w, h;
    COLORREF face;
};

std::int32_t DemoProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return 0;
}

void SetUp(HWND b, const RowSpec& r) {
    if (r.icon) {
        const std::string n = r.icon;
        SendMessage(b, RRB_SETIMAGE, 1, LPARAM(n.c_str()));
        SendMessage(b, RRB_SETIMAGEHOT, 1, LPARAM((n + "_H").c_str()));
        SendMessage(b, RRB_SETIMAGEDISABLED, 1, LPARAM((n + "_D").c_str()));
        SendMessage(b, RRB_SETICONSIZE, 32, 32);
        SendMessage(b, RRB_SETFACECOLOR, r.face, 0);
        SendMessage(b, RRB_SETICONPOS, WPARAM(-5), 0);
        SendMessage(b, RRB_SETCORNER, 10, 0);
    } else {
        SendMessage(b, RRB_SETFACECOLOR, RGB(0, 0, 0), 0x80);
        SendMessage(b, RRB_SETTEXTCOLOR, RGB(0, 255, 255), 0x80);
        SendMessage(b, RRB_SETTEXTCOLORHOT, RGB(255, 255, 0), 0x80);
        SendMessage(b, RRB_SETTEXTCOLORDOWN, RGB(255, 255, 255), 0x80);
        SendMessage(b, RRB_SETCORNER, 2, 0);
    }
}

void Pump(int ms) {
    for (int i = 0; i < ms; ++i) {
        MSG m;
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
        Sleep(1);
    }
}

int Run(const std::string& command) {
    std::printf("%s\n", command.c_str());
    return std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    InitPlatform(argc, argv);
    if (!RegisterBuiltInImages()) std::fprintf(stderr, "button_demo: no built-in images\n");

    const RowSpec rows[] = {
        {"icon A", "PROCESS", "ICON_START", 32, 32, RGB(200, 220, 200)},
        {"icon C", "EXIT", "ICON_EXIT", 31, 31, RGB(200, 200, 200)},
        {"icon B", "0", "ICON_TIME", 32, 32, RGB(0, 0, 0)},
        {"text D", "OBJ 1", nullptr, 38, 20, 0},
        {"text D", "CHANGE FPS", nullptr, 80, 20, 0},
    };
    const int rowCount = int(std::size(rows));
    const int width = kLeft + 4 * kColumn, height = kTop + rowCount * kRowHeight;
    HWND panel =
        CreatePanel(nullptr, "RRBUTTON looks", kPanelX, kPanelY, width, height, WS_CAPTION | WS_SYSMENU, 0, false);
    CreateImageControl(panel, 600, "IMG_BACK", 0, 0, width, height, true);
    for (int c = 0; c < 4; ++c) {
        HWND l = CreateLabel(panel, -1, kStates[c], kLeft + c * kColumn, 8, kColumn - 10, 15, SS_CENTER);
        SetLabelColors(l, RGB(255, 255, 0), RGB(0, 0, 0));
    }
    std::vector<HWND> hover;
    for (int r = 0; r < rowCount; ++r) {
        const int y = kTop + r * kRowHeight + (kRowHeight - rows[r].h) / 2;
        HWND l = CreateLabel(panel, -1, rows[r].label, 8, y + rows[r].h / 2 - 7, 70, 15, SS_LEFT);
        SetLabelColors(l, RGB(255, 255, 255), RGB(0, 0, 0));
        for (int c = 0; c < 4; ++c) {
            const int x = kLeft + c * kColumn + (kColumn - 10 - rows[r].w) / 2;
            HWND b = CreateSkinnedButton(panel, 100 + 10 * r + c, rows[r].caption, x, y, rows[r].w, rows[r].h,
                                         WS_CHILD | WS_VISIBLE, 0, 1);
            SetUp(b, rows[r]);
            if (c == 1) hover.push_back(b);
            if (c == 2) SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);  // held down
            if (c == 3) EnableWindow(b, false);
        }
    }
    ShowPanel(panel, DemoProc);

    if (argc < 2) {
        MSG m;
        while (GetMessage(&m)) DispatchMessage(&m);
        return 0;
    }

    // One screenshot per row with the pointer on that row's hover button;
    // the row's band is cut out of it and the bands are stacked.
    const std::string out = argv[1];
    Pump(500);
    RECT frame;
    GetWindowRect(panel, &frame);
    POINT origin{0, 0};
    ClientToScreen(panel, &origin);
    std::string bands;
    for (int r = 0; r < rowCount; ++r) {
        RECT br;
        GetClientRect(hover[r], &br);
        POINT p{br.right / 2, br.bottom / 2};
        ClientToScreen(hover[r], &p);
        Run("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y));
        Pump(300);
        const std::string shot = out + ".row" + std::to_string(r) + ".png";
        // The first band takes the frame's caption and the column labels too.
        const int top = r == 0 ? frame.top : origin.y + kTop + r * kRowHeight;
        const int bottom = r == rowCount - 1 ? frame.bottom : origin.y + kTop + (r + 1) * kRowHeight;
        if (Run("import -window root -crop " + std::to_string(frame.right - frame.left) + "x" +
                std::to_string(bottom - top) + "+" + std::to_string(frame.left) + "+" + std::to_string(top) +
                " +repage " + shot) != 0)
            return 1;
        bands += " " + shot;
    }
    if (Run("convert" + bands + " -append " + out) != 0) return 1;
    Run("rm -f" + bands);
    return 0;
}
