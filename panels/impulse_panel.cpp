// The IMPULSE panel: strikes body 1 or 2 with an imaginary object whose
// velocity and mass the user types; the object's momentum goes into the
// body's velocity, during a run between two steps.
#include <iterator>
#include <string>

#include "panels/number_fields.h"
#include "panels/panel_scaffold.h"
#include "panels/panel_state.h"
#include "panels/panels.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "simulation/simulation.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/scene.h"

namespace {

constexpr int kWidth = 480, kHeight = 65;

struct Label {
    const char* text;
    int x;
};
// The columns start at the frame's left edge 110 plus 10, 80, 150 and 220.
constexpr Label kHeads[] = {{"VX (m/s)", 120}, {"VY (m/s)", 190}, {"VZ (m/s)", 260}, {"m (kg)", 330}};
constexpr int kFields[] = {kImpulseVX, kImpulseVY, kImpulseVZ, kImpulseMassField};

struct Tip {
    int id;
    const char* text;
};
constexpr Tip kTips[] = {
    {kImpulseToBody1, "Apply Impulse to OBJECT 1"},
    {kImpulseToBody2, "Apply Impulse to OBJECT 2"},
    {kPanelExit, "Hide IMPULSE Dialog"},
};

// As the refusal box names them, in the panel's reading order.
const NumberField kNumberFields[] = {
    {kImpulseVX, "IMPACT OBJECT VX (m/s)"},
    {kImpulseVY, "IMPACT OBJECT VY (m/s)"},
    {kImpulseVZ, "IMPACT OBJECT VZ (m/s)"},
    {kImpulseMassField, "IMPACT OBJECT m (kg)"},
};

double ReadField(int id) {
    return static_cast<double>(ReadNumber(GetWindowText(GetDlgItem(Ui.Windows.hImpulseDlg, id))));
}

}  // namespace

void BuildImpulsePanel() {
    CreateBackground(Ui.Windows.hImpulseDlg, kWidth, kHeight, true);
    SetUpTextButton(CreatePanelButton(Ui.Windows.hImpulseDlg, kImpulseToBody1, "TO OBJECT 1", 10, 10, 80, 20));
    SetUpTextButton(CreatePanelButton(Ui.Windows.hImpulseDlg, kImpulseToBody2, "TO OBJECT 2", 10, 35, 80, 20));
    CreateGroupBox(Ui.Windows.hImpulseDlg, kNoId, "IMPACT OBJECT DATA", 110, 5, 300, 55,
                   WS_CHILD | WS_VISIBLE | BS_CENTER);
    for (const Label& l : kHeads)
        CreateLabel(Ui.Windows.hImpulseDlg, kNoId, l.text, l.x, 21, 70, 20, WS_CHILD | WS_VISIBLE | SS_CENTER);
    for (int i = 0; i < static_cast<int>(std::size(kFields)); ++i)
        CreateEditBox(Ui.Windows.hImpulseDlg, kFields[i], "0", kHeads[i].x, 36, 70, 20,
                      WS_CHILD | WS_VISIBLE | ES_RIGHT | WS_TABSTOP, WS_EX_CLIENTEDGE);
    SetUpExitButton(CreatePanelButton(Ui.Windows.hImpulseDlg, kPanelExit, "EXIT", 442, 10, 31, 31));
    // A reader names each field by the panel and its column.
    for (int i = 0; i < static_cast<int>(std::size(kFields)); ++i)
        SetAccessibleName(GetDlgItem(Ui.Windows.hImpulseDlg, kFields[i]), std::string("IMPULSE ") + kHeads[i].text);
}

void ApplyImpulse(int body) {
    if (!RequireNumbers(Ui.Windows.hImpulseDlg, kNumberFields,
                        "TO OBJECT " + std::to_string(body) + ": no impulse was given."))
        return;
    ImpulsePanelState& object = Panels.Impulse;
    object.ImpulseVX = ReadField(kImpulseVX);
    object.ImpulseVY = ReadField(kImpulseVY);
    object.ImpulseVZ = ReadField(kImpulseVZ);
    object.ImpulseMass = ReadField(kImpulseMassField);
    if (body < 1 || body > Sim.BodyCount) return;

    bool massless = false, changed = false;
    {
        // During a run the thread waits between two steps, so the change is
        // neither torn nor overwritten by the step in flight.
        SimulationAccess sim;
        if (static_cast<std::size_t>(body) >= sim->M.size()) return;
        const long double mass = sim->M[body];
        if (mass == 0) {
            // Dividing by it would give the body an infinite or undefined speed.
            massless = true;
        } else {
            const long double before[3] = {sim->VX[body], sim->VY[body], sim->VZ[body]};
            // Product, then the division by the body's mass, then the sum.
            const long double m = object.ImpulseMass;
            sim->VX[body] = sim->VX[body] + (m * object.ImpulseVX) / mass;
            sim->VY[body] = sim->VY[body] + (m * object.ImpulseVY) / mass;
            sim->VZ[body] = sim->VZ[body] + (m * object.ImpulseVZ) / mass;
            changed = sim->VX[body] != before[0] || sim->VY[body] != before[1] || sim->VZ[body] != before[2];
        }
    }
    // Only now: a box waits for the user, the run must not.
    if (massless) {
        MessageBox(nullptr, "OBJECT " + std::to_string(body) + " has no mass; an impulse cannot move it.", "ZORVANT",
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // During a run the frame ticks show it. Stopped, the fields and the view
    // show it now, and START, which takes untouched fields at full
    // precision, goes on from it. A press that changed nothing leaves a
    // field the user is editing alone.
    if (SimulationRunning() || !changed) return;
    ShowDataVelocity(body);
    FollowRecordedBodies();
    RedrawView();
}

namespace {

void AttachImpulseTips(HWND panel) {
    for (const Tip& t : kTips) AttachTooltip(panel, t.id, t.text);
}

void RunImpulseCommand(HWND, int id) {
    if (id == kImpulseToBody1)
        ApplyImpulse(1);
    else if (id == kImpulseToBody2)
        ApplyImpulse(2);
}

void CheckLeftImpulseField(HWND panel, int id) {
    for (const NumberField& f : kNumberFields)
        if (f.id == id) CheckNumberField(panel, f.id);
}

constexpr PanelParts kImpulseParts = {AttachImpulseTips, RunImpulseCommand, CheckLeftImpulseField};

}  // namespace

std::int32_t ImpulsePanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    return PanelMessage(kImpulseParts, hwnd, message, wParam);
}
