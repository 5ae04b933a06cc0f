// The DATA panel: the project's time step, viewer distance and the two
// bodies as text fields; Load, Save, Reset and "UPDATE PROJECT DATA". The
// fields are the user's copy of the state: they go into the state only on
// Update, Save and START, and follow it after Load, Reset, at every frame
// tick of a run and at its end.
//
// A field shows a value to 4 or 7 digits. So that taking the fields back
// never rounds the state (a pause would move the bodies), each field
// remembers the value it was last written from: while its text is the text
// written, that value is what it holds; a text the user changed is read.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "panels/data_panel.h"
#include "panels/number_fields.h"
#include "panels/orbit_panel.h"
#include "panels/panel_scaffold.h"
#include "panels/panel_state.h"
#include "panels/panels.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "simulation/run_start.h"
#include "simulation/simulation.h"
#include "ui/redraw.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

constexpr int kWidth = 1024, kHeight = 100;
constexpr std::string_view kBodyMask = kSevenDigitMask;
constexpr std::string_view kSettingMask = kFourDigitMask;

struct IconButton {
    int id;
    const char* caption;
    int x, y;
    const char* icon;
    COLORREF face;
};
constexpr IconButton kIconButtons[] = {
    {kDataLoad, "Load", 10, 10, "ICON_OPEN", RGB(200, 220, 220)},
    {kDataSave, "Save", 50, 10, "ICON_SAVE", RGB(200, 220, 200)},
    {kDataReset, "Reset", 29, 50, "ICON_RESET", RGB(200, 220, 200)},
};

struct Tip {
    int id;
    const char* text;
};
constexpr Tip kTips[] = {
    {kDataLoad, "Load Project"}, {kDataSave, "Save Project"},     {kDataReset, "Reset Project"},
    {kDataUpdate, "Update"},     {kDataExit, "Hide DATA Dialog"},
};

// The two groups are laid out from their left edges.
constexpr int kProjectX = 105, kObjectX = 360;
constexpr int kColumnWidth = 70;
constexpr const char* kColumnHeads[kDataFieldsPerBody] = {"X (m)",    "Y (m)",    "Z (m)",  "VX (m/s)",
                                                          "VY (m/s)", "VZ (m/s)", "m (kg)", "RO (kg/m3)"};

constexpr std::uint32_t kLabelStyle = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kFrameStyle = WS_CHILD | WS_VISIBLE | BS_CENTER;
constexpr std::uint32_t kFieldStyle = WS_CHILD | WS_VISIBLE | ES_RIGHT | WS_TABSTOP;

LPARAM Name(const std::string& name) { return reinterpret_cast<LPARAM>(name.c_str()); }

void SetUpIconButton(HWND button, const IconButton& b) {
    const std::string icon = b.icon, hot = icon + "_H", disabled = icon + "_D";
    constexpr WPARAM kIcon = 1;
    SendMessage(button, RRB_SETIMAGE, kIcon, Name(icon));
    SendMessage(button, RRB_SETIMAGEHOT, kIcon, Name(hot));
    SendMessage(button, RRB_SETIMAGEDISABLED, kIcon, Name(disabled));
    // The image messages reset the icon size: it comes after them.
    SendMessage(button, RRB_SETICONSIZE, 32, 32);
    SendMessage(button, RRB_SETFACECOLOR, b.face, 0);
    SendMessage(button, RRB_SETICONPOS, static_cast<WPARAM>(-5), 5);  // centred
    SendMessage(button, RRB_SETCORNER, 10, 0);
}

void MakeField(int id, const char* text, int x, int y, int width) {
    CreateEditBox(Ui.Windows.hDataDlg, id, text, x, y, width, 20, kFieldStyle, WS_EX_CLIENTEDGE);
}

HWND Field(int id) { return GetDlgItem(Ui.Windows.hDataDlg, id); }

// The value a field holds: the one it was written from while its text is
// unchanged, else what its text reads as.
long double ReadField(int id) {
    const std::string text = GetWindowText(Field(id));
    if (auto w = Panels.Data.WrittenFields.find(id); w != Panels.Data.WrittenFields.end() && w->second.text == text)
        return w->second.value;
    return ReadNumber(text);
}

// What the field shows, read as a number, whatever it was written from.
long double ShownField(int id) { return ReadNumber(GetWindowText(Field(id))); }

void WriteText(int id, const std::string& text, long double value) {
    SetWindowText(Field(id), text);
    Panels.Data.WrittenFields[id] = {text, value};
    ClearNumberMark(Ui.Windows.hDataDlg, id);
}
void WriteField(int id, long double value, std::string_view mask) { WriteText(id, RenderMasked(value, mask), value); }

int FirstField(int body) { return body == 1 ? kDataBody1 : kDataBody2; }

// Every field, as the refusal box names it, in the panel's reading order.
const std::vector<NumberField>& NumberFields() {
    static const std::vector<NumberField> fields = [] {
        std::vector<NumberField> f = {{kDataDt, "dt (s)"}, {kDataViewer, "Viewer Distance (m)"}};
        for (int b = 1; b <= 2; ++b)
            for (int k = 0; k < kDataFieldsPerBody; ++k)
                f.push_back({FirstField(b) + k, "OBJECT " + std::to_string(b) + " " + kColumnHeads[k]});
        return f;
    }();
    return fields;
}

bool IsNumberField(int id) {
    for (const NumberField& f : NumberFields())
        if (f.id == id) return true;
    return false;
}

// The project as the fields show it, as Save has always written it.
ProjectValues ShownValues() {
    ProjectValues v;
    v.dt = ShownField(kDataDt);
    v.ViewerDistance = static_cast<double>(ShownField(kDataViewer));
    for (int b = 1; b <= ProjectValues::kBodies; ++b) {
        ProjectBody& p = v.Body[static_cast<std::size_t>(b)];
        long double* slots[kDataFieldsPerBody] = {&p.X, &p.Y, &p.Z, &p.VX, &p.VY, &p.VZ, &p.M, &p.RO};
        for (int k = 0; k < kDataFieldsPerBody; ++k) *slots[k] = ShownField(FirstField(b) + k);
        MendZeroDensity(p.RO);
    }
    return v;
}

// The eight values of a body in field order.
using BodyValues = std::array<long double, kDataFieldsPerBody>;

// The view drawn afresh for the host's current outer size.
void RedrawForHostSize() {
    ReadHostSize();
    RefreshView();
}

// The bodies were replaced outside a run (a Load, a Reset), once the fields
// show them: the last run's samples have nothing more to say about them.
void BodiesReplaced() { ForgetOrbitRun(); }

void Load() {
    if (LoadProject() == 0) return;  // nothing was read
    ShowDataSettings();
    ShowDataBodies();
    // The load started the clock again.
    UpdateTimeDisplay();
    BodiesReplaced();
    RedrawForHostSize();
    ShowLoadDamage();
}

void Save() {
    if (!CheckDataFields("Save: nothing was saved.")) return;
    ApplyDataPanel();
    ApplyDataSettings();
    // What the fields show is what is saved; the state keeps its own digits.
    SaveProject(ShownValues());
}

void Reset() {
    ResetState();
    ShowDataSettings();
    ShowDataBodies();
    // The spheres' sizes follow the masses and densities the bodies now have
    // (a density of 0 was made 1 just now).
    for (int b = 1; b <= 2 && b <= Sim.BodyCount; ++b) ComputeRadius(b);
    if (!SimulationRunning()) {
        // The bodies jumped back: the view draws them where they now are,
        // and a trail of the run would lead nowhere. During a run the next
        // frame tick takes them.
        ResetTrails();
        UpdateLookAt();
        BodiesReplaced();
    }
    RedrawForHostSize();
}

void Update() {
    if (!CheckDataFields("UPDATE PROJECT DATA: nothing was changed.")) return;
    View.Camera.ViewerDistance = static_cast<double>(ReadField(kDataViewer));
    ApplyDataPanel();
    ApplyDataSettings();
    RefreshView();
}

}  // namespace

void ShowDensityMessage() { MessageBox(nullptr, kDensityMessage, "Zorvant", MB_OK | MB_ICONHAND); }

void BuildDataPanel() {
    // At the picture's own size: it is made for this panel.
    CreateBackground(Ui.Windows.hDataDlg, kWidth, kHeight, false);
    for (const IconButton& b : kIconButtons)
        SetUpIconButton(CreatePanelButton(Ui.Windows.hDataDlg, b.id, b.caption, b.x, b.y, 32, 32), b);
    SetUpTextButton(
        CreatePanelButton(Ui.Windows.hDataDlg, kDataUpdate, "UPDATE PROJECT DATA", kProjectX + 10, 68, 220, 18));

    CreateGroupBox(Ui.Windows.hDataDlg, kNoId, "PROJECT DATA", kProjectX, 11, 240, 80, kFrameStyle);
    CreateLabel(Ui.Windows.hDataDlg, kNoId, "dt (s)", kProjectX + 10, 30, 100, 20, kLabelStyle | SS_CENTER);
    CreateLabel(Ui.Windows.hDataDlg, kNoId, "Viewer Distance (m)", kProjectX + 130, 30, 100, 20,
                kLabelStyle | SS_CENTER);
    MakeField(kDataDt, "1", kProjectX + 10, 45, 100);
    MakeField(kDataViewer, "1", kProjectX + 130, 45, 100);

    CreateGroupBox(Ui.Windows.hDataDlg, kNoId, "OBJECT DATA", kObjectX, 11, 610, 80, kFrameStyle);
    CreateLabel(Ui.Windows.hDataDlg, kNoId, "OBJ", kObjectX + 10, 30, 30, 20, kLabelStyle | SS_LEFT);
    CreateLabel(Ui.Windows.hDataDlg, kNoId, "1", kObjectX + 10, 45, 30, 20, kLabelStyle | SS_LEFT);
    CreateLabel(Ui.Windows.hDataDlg, kNoId, "2", kObjectX + 10, 65, 30, 20, kLabelStyle | SS_LEFT);
    for (int k = 0; k < kDataFieldsPerBody; ++k)
        CreateLabel(Ui.Windows.hDataDlg, kNoId, kColumnHeads[k], kObjectX + 40 + kColumnWidth * k, 30, kColumnWidth, 20,
                    kLabelStyle | SS_CENTER);
    for (int k = 0; k < kDataFieldsPerBody; ++k)
        MakeField(kDataBody1 + k, "0", kObjectX + 40 + kColumnWidth * k, 45, kColumnWidth);
    for (int k = 0; k < kDataFieldsPerBody; ++k)
        MakeField(kDataBody2 + k, "0", kObjectX + 40 + kColumnWidth * k, 65, kColumnWidth);

    SetUpExitButton(CreatePanelButton(Ui.Windows.hDataDlg, kDataExit, "EXIT", 982, 10, 31, 31));

    // A reader names each field by its row and column, as the refusals do,
    // and the update button by its caption (its tip says only "Update").
    for (const NumberField& f : NumberFields()) SetAccessibleName(Field(f.id), f.name);
    SetAccessibleName(GetDlgItem(Ui.Windows.hDataDlg, kDataUpdate), "UPDATE PROJECT DATA");

    // The wheel zoom changes the viewer distance: its field follows.
    View.AfterZoomHook = ShowDataSettings;
}

namespace {

void AttachDataTips(HWND panel) {
    for (const Tip& t : kTips) AttachTooltip(panel, t.id, t.text);
}

void RunDataCommand(HWND, int id) {
    switch (id) {
    case kDataLoad: Load(); break;
    case kDataSave: Save(); break;
    case kDataReset: Reset(); break;
    case kDataUpdate: Update(); break;
    default: break;
    }
}

void CheckLeftDataField(HWND panel, int id) {
    if (IsNumberField(id)) CheckNumberField(panel, id);
}

constexpr PanelParts kDataParts = {AttachDataTips, RunDataCommand, CheckLeftDataField};

}  // namespace

std::int32_t DataPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    return PanelMessage(kDataParts, hwnd, message, wParam);
}

bool CheckDataFields(const std::string& refusal) {
    return RequireNumbers(Ui.Windows.hDataDlg, NumberFields(), refusal);
}

void ApplyDataSettings() {
    View.Camera.ViewerDistance = static_cast<double>(ReadField(kDataViewer));
    SimulationAccess()->dt = ReadField(kDataDt);
}

void ApplyDataPanel() {
    for (int b = 1; b <= 2 && b <= Sim.BodyCount; ++b) {
        BodyValues v;
        for (int k = 0; k < kDataFieldsPerBody; ++k) v[k] = ReadField(FirstField(b) + k);
        bool zeroDensity;
        {
            SimulationAccess sim;
            sim->X[b] = v[0];
            sim->Y[b] = v[1];
            sim->Z[b] = v[2];
            sim->VX[b] = v[3];
            sim->VY[b] = v[4];
            sim->VZ[b] = v[5];
            sim->M[b] = v[6];
            sim->RO[b] = v[7];
            zeroDensity = MendZeroDensity(sim->RO[b]);  // the field keeps its text
        }
        if (zeroDensity) ShowDensityMessage();
        ComputeRadius(b);
    }
    View.Camera.LookAtX = View.Camera.LookAtY = View.Camera.LookAtZ = 0;
    ResetTrails();
}

void ShowDataSettings() {
    WriteField(kDataDt, SimulationAccess()->dt, kSettingMask);
    WriteField(kDataViewer, View.Camera.ViewerDistance, kSettingMask);
}

void ShowDataVelocity(int body) {
    if (body < 1 || body > 2 || body > Sim.BodyCount) return;
    long double v[3];
    {
        SimulationAccess sim;
        v[0] = sim->VX[body];
        v[1] = sim->VY[body];
        v[2] = sim->VZ[body];
    }
    for (int k = 0; k < 3; ++k) WriteField(FirstField(body) + 3 + k, v[k], kBodyMask);
}

void TakeNonZeroTimeStep() {
    {
        SimulationAccess sim;
        if (sim->dt != 0) return;
        sim->dt = 1;
    }
    WriteField(kDataDt, 1, kSettingMask);
    MessageBox(nullptr, "dt cannot be 0 (zero) ; changed to : 1 s", "Zorvant", MB_OK | MB_ICONHAND);
}

void ShowDataBodies() {
    BodyValues v[3];
    bool zeroDensity[3] = {false, false, false};
    {
        // One hold for both bodies, so the fields show one moment of the run.
        SimulationAccess sim;
        for (int b = 1; b <= 2 && b <= Sim.BodyCount; ++b) {
            v[b] = {sim->X[b], sim->Y[b], sim->Z[b], sim->VX[b], sim->VY[b], sim->VZ[b], sim->M[b], sim->RO[b]};
            zeroDensity[b] = MendZeroDensity(sim->RO[b]);
        }
    }
    // The boxes only now: a box waits for the user, the run must not.
    for (int b = 1; b <= 2 && b <= Sim.BodyCount; ++b) {
        const int first = FirstField(b);
        for (int k = 0; k < kDataFieldsPerBody - 1; ++k) WriteField(first + k, v[b][k], kBodyMask);
        // Rendered before the check: a density of 0 shows as 0 while the
        // state already holds 1.
        const std::string density = RenderMasked(v[b][kDataFieldsPerBody - 1], kBodyMask);
        if (zeroDensity[b]) ShowDensityMessage();
        WriteText(first + kDataFieldsPerBody - 1, density, v[b][kDataFieldsPerBody - 1]);
    }
}
