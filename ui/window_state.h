// The window values of the program, by what they are about: the handles of
// its windows, the host's layout, the bar's records of the panels, the
// user's choices and the pointer over the view. One record holds them (Ui);
// each member starts at its start value, and ResetWindowState gives them
// all back. User-interface thread only.
//
// A new window value is a member of one of these records (or one more
// record in WindowState), with its start value written beside it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// The program's windows; 0 while one does not exist.
struct WindowHandles {
    HINSTANCE hInstance = nullptr;
    HWND hRenderHost = nullptr;  // top-level host of the render view; owns the bar and the panels
    HWND hMainBar = nullptr;     // control bar
    HWND hGLWnd = nullptr;       // OpenGL render window, child of the host
    HWND hDataDlg = nullptr;
    HWND hImpulseDlg = nullptr;
    HWND hTimeDlg = nullptr;
    HWND hViewDlg = nullptr;
    HWND hOrbitDlg = nullptr;  // the ORBIT panel: the run's energy, orbit, chart and pace
    HWND hTooltip = nullptr;   // the one tooltip window; 0 until the first AttachTooltip
};

// Where the host stands and how large it is.
struct HostLayout {
    int WorkAreaWidth = 0, WorkAreaHeight = 0;  // read once at start-up
    int RenderWidth = 0, RenderHeight = 0;      // OUTER size of the render host, frame included
    std::int16_t FullScreen = 0;                // 0 normal layout, -1 full-screen layout
    RECT BeforeFullScreen{};                    // the host's outer rectangle when the full-screen layout was chosen
};

// What the bar knows of the panels and of the run.
struct BarRecords {
    // The bar's records of the panels: SW_SHOW (5) or SW_HIDE (0).
    int DataDlgShown = 0, ImpulseDlgShown = 0, TimeDlgShown = 0, ViewDlgShown = 0, OrbitDlgShown = 0;
    // True from a START that started a run until the next STOP: what the
    // bar shows, whatever the thread has done since.
    bool RunOnBar = false;
};

// What the user chose for this run of the program.
struct UserChoices {
    int FpsIndex = 1;   // 0..5, frame-rate choice
    int PaceIndex = 0;  // the pace of runs, an index into kPaceChoices (ui/pace.h)
};

// The pointer over the view.
struct PointerState {
    // The last pointer move: the key and button flags and the position in
    // client pixels (each coordinate an unsigned 16-bit value).
    std::int32_t MouseKeys = 0;
    std::int32_t MouseX = 0, MouseY = 0;
    // A right-button press in the view. Dragged, it turns the camera as the
    // middle button does; released where it went down, it opens the menu.
    struct RightPress {
        bool down = false;
        bool dragging = false;  // it moved far enough to be a drag
        std::int32_t x = 0, y = 0;
    } Right;
};

struct WindowState {
    WindowHandles Windows;
    HostLayout Layout;
    BarRecords Bar;
    UserChoices Choices;
    PointerState Pointer;
    std::string AppPath;  // folder of the program's files, with a trailing "/"
};

// The window values' one record.
extern WindowState Ui;

// Every member of Ui back to its start value.
void ResetWindowState();
