// The VIEW panel: the bodies' pictures, the trail length, the sphere scale
// and what the view shows. Every action redraws the view at once. A field
// that holds no number (or a negative scale) is marked and refused, as the
// DATA panel's are; each SHOW button shows whether its item is shown, and
// so does EXACT (the exact orbit's ghost), in the gap below EXIT.
#include <string>

#include "panels/number_fields.h"
#include "panels/panel_scaffold.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "ui/redraw.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/ghost.h"
#include "view/scene.h"
#include "view/textures.h"
#include "view/view_state.h"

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
    HWND button = CreatePanelButton(Ui.Windows.hViewDlg, b.id, b.caption, b.x, 30, b.width, 20);
    SetUpTextButton(button);
    // The two image buttons share one tip: a reader tells them by body.
    if (b.id == kViewImage1 || b.id == kViewImage2) SetAccessibleName(button, std::string(b.tip) + " " + b.caption);
}

// A tab stop, named for a reader by the button it goes with.
void MakeField(int id, const char* text, int x, const char* name) {
    SetAccessibleName(CreateEditBox(Ui.Windows.hViewDlg, id, text, x, 30, 30, 20,
                                    WS_CHILD | WS_VISIBLE | ES_RIGHT | WS_TABSTOP, WS_EX_CLIENTEDGE),
                      name);
}

long double ReadField(int id) { return ReadNumber(GetWindowText(GetDlgItem(Ui.Windows.hViewDlg, id))); }

void ChooseImage(int body) {
    ChooseTextureImage(body, Ui.Windows.hViewDlg, Ui.AppPath);
    // Also after a cancel: every body's texture is made afresh from its file.
    LoadAllTextures();
    RefreshView();
}

// The EXACT toggle: under EXIT, clear of the SHOW frame (it ends at 583).
constexpr Button kExactButton = {kViewExact, "EXACT", 592, 46,
                                 "Show EXACT orbit (the ghost of the exact two-body motion)"};
constexpr int kExactY = 43;

struct ShowButton {
    int id;
    std::int16_t* flag;
    bool showsWhenSet;  // the flag says shown (not hidden) when it is not 0
};
const ShowButton kShowButtons[] = {{kViewAxes, &View.Settings.HideAxes, false},
                                   {kViewLines, &View.Settings.HideLines, false},
                                   {kViewTrails, &View.Settings.HideTrails, false},
                                   {kViewSpheres, &View.Settings.HideSpheres, false},
                                   {kViewExact, &ExactOrbitState().ShowExactOrbit, true}};

void ShowToggleState(const ShowButton& b) {
    constexpr LPARAM kRedraw = 0x80;
    HWND button = GetDlgItem(Ui.Windows.hViewDlg, b.id);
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

void BuildViewPanel() {
    CreateBackground(Ui.Windows.hViewDlg, kWidth, kHeight, true);
    CreateGroupBox(Ui.Windows.hViewDlg, kNoId, "LOAD IMAGE", 6, 6, 130, 50, kFrameStyle);
    MakeButton(kButtons[0]);
    MakeButton(kButtons[1]);
    CreateGroupBox(Ui.Windows.hViewDlg, kNoId, "PARAMS", 145, 6, 260, 50, kFrameStyle);
    MakeButton(kButtons[2]);
    MakeButton(kButtons[3]);
    // Each box directly to the right of its button.
    MakeField(kViewTrailField, "100", 145 + 100, kButtons[2].caption);
    MakeField(kViewScaleField, "1", 145 + 220, kButtons[3].caption);
    CreateGroupBox(Ui.Windows.hViewDlg, kNoId, "SHOW :", 415, 6, 168, 50, kFrameStyle);
    for (int i = 4; i < 8; ++i) MakeButton(kButtons[i]);
    SetUpExitButton(CreatePanelButton(Ui.Windows.hViewDlg, kPanelExit, "EXIT", 600, 10, 31, 31));
    HWND exact = CreatePanelButton(Ui.Windows.hViewDlg, kExactButton.id, kExactButton.caption, kExactButton.x, kExactY,
                                   kExactButton.width, 20);
    SetUpTextButton(exact);
    // Named as the other SHOW buttons are; the tooltip says what it shows.
    SetAccessibleName(exact, "Show EXACT orbit");
    for (const ShowButton& b : kShowButtons) ShowToggleState(b);
}

namespace {

void AttachViewTips(HWND panel) {
    for (const Button& b : kButtons) AttachTooltip(panel, b.id, b.tip);
    AttachTooltip(panel, kPanelExit, "Hide VIEW Dialog");
    AttachTooltip(panel, kExactButton.id, kExactButton.tip);
}

void RunViewCommand(HWND panel, int id) {
    switch (id) {
    case kViewImage1: ChooseImage(1); break;
    case kViewImage2: ChooseImage(2); break;
    case kViewTrailPoints:
        if (!RequireNumbers(panel, {&kTrailField, 1}, "TRAIL POINTS: nothing was changed.")) break;
        // Rounded half to even and kept within what the trail buffers hold.
        View.Settings.TrailPoints = TrailPointsFromNumber(ReadField(kViewTrailField));
        RefreshView();
        break;
    case kViewSphereScale:
        if (!RequireNumbers(panel, {&kScaleField, 1}, "SPHERE SCALE: nothing was changed.")) break;
        View.Settings.SphereScale = static_cast<double>(ReadField(kViewScaleField));
        RefreshView();
        break;
    case kViewAxes:
    case kViewLines:
    case kViewTrails:
    case kViewSpheres:
    case kViewExact: Toggle(id); break;
    default: break;
    }
}

void CheckLeftViewField(HWND panel, int id) {
    for (const NumberField* f : {&kTrailField, &kScaleField})
        if (f->id == id) CheckNumberField(panel, *f);
}

constexpr PanelParts kViewParts = {AttachViewTips, RunViewCommand, CheckLeftViewField};

}  // namespace

std::int32_t ViewPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    return PanelMessage(kViewParts, hwnd, message, wParam);
}
