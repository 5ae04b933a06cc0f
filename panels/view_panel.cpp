// The VIEW panel: the bodies' pictures, the trail length, the sphere scale
// and what the view shows. Every action redraws the view at once. A field
// that holds no number (or a negative scale) is marked and refused, as the
// DATA panel's are; each SHOW button shows whether its item is shown, and
// so does EXACT (the exact orbit's ghost), in the gap below EXIT.
#include <string>

#include "panels/number_fields.h"
#include "panels/panels.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "shell/globals.h"
#include "shell/skin.h"
#include "view/ghost.h"
#include "view/gl.h"
#include "view/scene.h"
#include "view/textures.h"

namespace {

constexpr int kWidth = 640, kHeight = 65;

struct Button {
    int id;
    const char* caption;
    int x, width;
    const char* tip;
};
// The text buttons in the order they are made (all at y 30, 20 high); the
// tooltips go on in this order too. Each frame's contents are placed from
// the frame's left edge (6, 145, 415).
constexpr Button kButtons[] = {
    {kViewImage1, "OBJECT 1", 6 + 5, 60, "Load Image"},
    {kViewImage2, "OBJECT 2", 6 + 65, 60, "Load Image"},
    {kViewTrailPoints, "TRAIL POINTS", 145 + 10, 90, "Update TRAIL POINTS"},
    {kViewSphereScale, "SPHERE SCALE", 145 + 130, 90, "Update SPHERE SCALE"},
    {kViewAxes, "AXIS", 415 + 5, 38, "Show AXIS"},
    {kViewLines, "LINE", 415 + 45, 38, "Show LINES from (0,0,0,) to OBJECTS"},
    {kViewTrails, "TRAIL", 415 + 85, 38, "Show TRAILS"},
    {kViewSpheres, "OBJ", 415 + 125, 38, "Show SPHERE"},
};

constexpr std::uint32_t kFrameStyle = WS_CHILD | WS_VISIBLE | BS_CENTER;

// As the refusal box names them. A negative scale would draw the spheres
// inside out (their normals inward): 0 hides them, below that is refused.
const NumberField kTrailField = {kViewTrailField, "TRAIL POINTS"};
const NumberField kScaleField = {kViewScaleField, "SPHERE SCALE", true};

// The SHOW buttons' two looks: lit (a green face, white caption) while the
// item is shown, dark with a grey caption while it is hidden. Hovered and
// pressed they look as every text button does.
constexpr COLORREF kShownFace = RGB(0, 120, 0), kShownText = RGB(255, 255, 255);
constexpr COLORREF kHiddenFace = RGB(0, 0, 0), kHiddenText = RGB(128, 128, 128);

void MakeButton(const Button& b) {
    HWND button = CreatePanelButton(hViewDlg, b.id, b.caption, b.x, 30, b.width, 20);
    SetUpTextButton(button);
    // The two image buttons share one tip: a reader tells them by body.
    if (b.id == kViewImage1 || b.id == kViewImage2)
        SetAccessibleName(button, std::string(b.tip) + " " + b.caption);
}

// A tab stop, named for a reader by the button it goes with.
void MakeField(int id, const char* text, int x, const char* name) {
    SetAccessibleName(CreateEditBox(hViewDlg, id, text, x, 30, 30, 20,
                                    WS_CHILD | WS_VISIBLE | ES_RIGHT | WS_TABSTOP, WS_EX_CLIENTEDGE),
                      name);
}

long double ReadField(int id) { return ReadNumber(GetWindowText(GetDlgItem(hViewDlg, id))); }

void ChooseImage(int body) {
    ChooseTextureImage(body, hViewDlg, AppPath);
    // Also after a cancel: every body's texture is made afresh from its file.
    LoadAllTextures();
    RefreshView();
}

// The EXACT toggle: under EXIT, clear of the SHOW frame (it ends at 583).
constexpr Button kExactButton = {kViewExact, "EXACT", 592, 46, "Show EXACT orbit (the ghost of the exact two-body motion)"};
constexpr int kExactY = 43;

struct ShowButton {
    int id;
    std::int16_t* flag;
    bool showsWhenSet;  // the flag says shown (not hidden) when it is not 0
};
const ShowButton kShowButtons[] = {{kViewAxes, &HideAxes, false},
                                   {kViewLines, &HideLines, false},
                                   {kViewTrails, &HideTrails, false},
                                   {kViewSpheres, &HideSpheres, false},
                                   {kViewExact, &ExactOrbitState().ShowExactOrbit, true}};

void ShowToggleState(const ShowButton& b) {
    constexpr LPARAM kRedraw = 0x80;
    HWND button = GetDlgItem(hViewDlg, b.id);
    const bool shown = (*b.flag != 0) == b.showsWhenSet;
    SendMessage(button, RRB_SETFACECOLOR, shown ? kShownFace : kHiddenFace, kRedraw);
    SendMessage(button, RRB_SETTEXTCOLOR, shown ? kShownText : kHiddenText, kRedraw);
}

void Toggle(int id) {
    for (const ShowButton& b : kShowButtons)
        if (b.id == id) {
            *b.flag = static_cast<std::int16_t>(~*b.flag);
            ShowToggleState(b);
        }
    RefreshView();
}

}  // namespace

void ToggleExactOrbit() { Toggle(kViewExact); }

void RefreshView() {
    InitGL(RenderWidth, RenderHeight);
    BuildScene();
    UpdateCamera();
    RenderFrame();
}

void BuildViewPanel() {
    CreateBackground(hViewDlg, kWidth, kHeight, true);
    CreateGroupBox(hViewDlg, kNoId, "LOAD IMAGE", 6, 6, 130, 50, kFrameStyle);
    MakeButton(kButtons[0]);
    MakeButton(kButtons[1]);
    CreateGroupBox(hViewDlg, kNoId, "PARAMS", 145, 6, 260, 50, kFrameStyle);
    MakeButton(kButtons[2]);
    MakeButton(kButtons[3]);
    // Each box directly to the right of its button.
    MakeField(kViewTrailField, "100", 145 + 100, kButtons[2].caption);
    MakeField(kViewScaleField, "1", 145 + 220, kButtons[3].caption);
    CreateGroupBox(hViewDlg, kNoId, "SHOW :", 415, 6, 168, 50, kFrameStyle);
    for (int i = 4; i < 8; ++i) MakeButton(kButtons[i]);
    SetUpExitButton(CreatePanelButton(hViewDlg, kPanelExit, "EXIT", 600, 10, 31, 31));
    HWND exact = CreatePanelButton(hViewDlg, kExactButton.id, kExactButton.caption, kExactButton.x, kExactY,
                                   kExactButton.width, 20);
    SetUpTextButton(exact);
    // Named as the other SHOW buttons are; the tooltip says what it shows.
    SetAccessibleName(exact, "Show EXACT orbit");
    for (const ShowButton& b : kShowButtons) ShowToggleState(b);
}

std::int32_t ViewPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        for (const Button& b : kButtons) AttachTooltip(hwnd, b.id, b.tip);
        AttachTooltip(hwnd, kPanelExit, "Hide VIEW Dialog");
        AttachTooltip(hwnd, kExactButton.id, kExactButton.tip);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_KILLFOCUS) {
            // Left by the focus: a field whose text would be refused is marked now.
            for (const NumberField* f : {&kTrailField, &kScaleField})
                if (f->id == static_cast<int>(LOWORD(wParam))) CheckNumberField(hwnd, *f);
            return 0;
        }
        switch (ButtonCommandId(wParam)) {
        case kViewImage1: ChooseImage(1); break;
        case kViewImage2: ChooseImage(2); break;
        case kViewTrailPoints:
            if (!RequireNumbers(hwnd, {&kTrailField, 1}, "TRAIL POINTS: nothing was changed.")) break;
            // Rounded half to even and kept within what the trail buffers hold.
            TrailPoints = TrailPointsFromNumber(ReadField(kViewTrailField));
            RefreshView();
            break;
        case kViewSphereScale:
            if (!RequireNumbers(hwnd, {&kScaleField, 1}, "SPHERE SCALE: nothing was changed.")) break;
            SphereScale = static_cast<double>(ReadField(kViewScaleField));
            RefreshView();
            break;
        case kViewAxes:
        case kViewLines:
        case kViewTrails:
        case kViewSpheres:
        case kViewExact: Toggle(ButtonCommandId(wParam)); break;
        case kPanelExit: ShowWindow(hwnd, SW_HIDE); break;
        default: break;
        }
        return 0;
    case WM_CLOSE:  // consumed: the panel stays open
    case WM_DESTROY:
        return 1;
    default:
        return 0;
    }
}
