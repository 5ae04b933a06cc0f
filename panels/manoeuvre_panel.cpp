// The MANOEUVRE panel (manoeuvre_panel.h). Every figure comes from
// simulation/manoeuvre.h and every burn goes through simulation/run_burns.h,
// so the panel computes nothing of its own; a timer looks at the fields and
// the bodies a few times a second and makes the preview afresh when either
// changed (a run moves the point of a burn at now).
#include "panels/manoeuvre_panel.h"

#include <cmath>
#include <iterator>
#include <optional>

#include "panels/number_fields.h"
#include "panels/panel_scaffold.h"
#include "panels/panels.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "simulation/exact_orbit.h"
#include "simulation/record_bodies.h"
#include "simulation/run_burns.h"
#include "simulation/simulation.h"
#include "ui/redraw.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/ghost.h"
#include "view/scene.h"

namespace {

constexpr WPARAM kTimerId = 61;
constexpr unsigned kTimerMs = 200;
constexpr std::uint32_t kLabelStyle = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kFieldStyle = WS_CHILD | WS_VISIBLE | ES_RIGHT | WS_TABSTOP;
constexpr const char* kNone = "-";

HWND Dlg() { return ManoeuvrePanelState().Window; }

// One row for each edit box. The table drives the building, the reading, the check on leaving a
// field and the test for changes, so a new row takes part in all of them.
struct FieldPlace {
    int id;
    const char* caption;  // its label, and its name in a refusal and for a reader
    const char* initial;
    int x, y, width;
};
const FieldPlace kFields[] = {
    {kManPrograde, "PROGRADE (m/s)", "0", 10, 22, 90},
    {kManNormal, "NORMAL (m/s)", "0", 105, 22, 90},
    {kManRadial, "RADIAL (m/s)", "0", 200, 22, 90},
    {kManTime, "AT TIME (s)", "0", 300, 72, 90},
    {kManRadius, "HOHMANN TO R (m)", "2.279e11", 10, 236, 110},
};

// Ties a button to the moment it chooses; Choose and RunManoeuvreCommand both search this table,
// so a moment without a row could not be picked.
struct MomentButton {
    int id;
    BurnMoment moment;
    const char* caption;
    int x, width;
    const char* tip;
};
const MomentButton kMoments[] = {
    {kManNow, BurnMoment::Now, "NOW", 10, 46, "Burn now (before the next step)"},
    {kManPeriapsis, BurnMoment::Periapsis, "PERIAPSIS", 58, 68, "Burn at the next periapsis"},
    {kManApoapsis, BurnMoment::Apoapsis, "APOAPSIS", 128, 68, "Burn at the next apoapsis"},
    {kManAscending, BurnMoment::AscendingNode, "ASC. NODE", 198, 68,
     "Burn at the next ascending node (z rising through the x-y plane)"},
    {kManDescending, BurnMoment::DescendingNode, "DESC. NODE", 268, 72,
     "Burn at the next descending node (z falling through the x-y plane)"},
    {kManAtTime, BurnMoment::AtTime, "AT TIME", 342, 78, "Burn when the clock reaches AT TIME (s)"},
};
constexpr int kMomentY = 48;

struct BodyButton {
    int id;
    int body;
    const char* caption;
    int x;
    const char* tip;
};
const BodyButton kBodies[] = {
    {kManBody1, 1, "OBJ 1", 298, "OBJECT 1 burns (its frame: its orbit about OBJECT 2)"},
    {kManBody2, 2, "OBJ 2", 344, "OBJECT 2 burns (its frame: its orbit about OBJECT 1)"},
};

const char* MomentWords(BurnMoment m) {
    switch (m) {
    case BurnMoment::Now: return "now";
    case BurnMoment::Periapsis: return "at the next periapsis";
    case BurnMoment::Apoapsis: return "at the next apoapsis";
    case BurnMoment::AscendingNode: return "at the next ascending node";
    case BurnMoment::DescendingNode: return "at the next descending node";
    case BurnMoment::AtTime: return "at a time";
    }
    return "";
}

// Values that are not finite get words of their own before the mask is applied: not a number shows
// as "-", an infinity with its sign.
std::string Fig(long double v) {
    if (std::isnan(v)) return kNone;
    if (std::isinf(v)) return v > 0 ? "infinite" : "-infinite";
    return RenderMasked(v, "0.0000e-##");
}
std::string Degrees(long double v) { return std::isnan(v) ? kNone : RenderMasked(v, "0.000"); }

std::string FieldText(int id) { return GetWindowText(GetDlgItem(Dlg(), id)); }

// An id outside the table gets the first row, so the reference returned is valid for whatever id
// is passed.
const FieldPlace& Place(int id) {
    for (const FieldPlace& f : kFields)
        if (f.id == id) return f;
    return kFields[0];
}

// The field's number, or nullopt with what is wrong with it in why.
std::optional<long double> Number(int id, std::string& why) {
    // The text is tested before it is converted, and why is written only on failure, so a good
    // field leaves an earlier field's message in place.
    const std::string text = FieldText(id);
    const std::string problem = NumberTextProblem(text);
    if (!problem.empty()) {
        why = std::string(Place(id).caption) + ": " + problem;
        return std::nullopt;
    }
    return ReadNumber(text);
}

// The burn the fields and the chosen moment give, or why not.
std::optional<BurnSpec> TypedBurn(std::string& why) {
    BurnSpec b;
    b.At = ManoeuvrePanelState().When;
    b.Body = ManoeuvrePanelState().Body;
    // All three are read before the test. When PROGRADE and RADIAL are both wrong, why names
    // RADIAL, the last one read.
    const auto p = Number(kManPrograde, why), n = Number(kManNormal, why), r = Number(kManRadial, why);
    if (!p || !n || !r) return std::nullopt;
    b.Dv = {*p, *n, *r};
    // AT TIME is read only when it is the chosen moment, so bad text in the disabled box does not
    // stop another burn.
    if (b.At == BurnMoment::AtTime) {
        const auto t = Number(kManTime, why);
        if (!t) return std::nullopt;
        b.Time = *t;
    }
    return b;
}

struct RecordNow {
    bool Holds = false;
    SimLocals Bodies;
    long double M1 = 0, M2 = 0;
};
// The bodies, dt and masses are copied under one SimulationAccess, so they belong to the same step
// even during a run. Holds stays false when there are not two bodies to copy, and the other
// members then mean nothing.
RecordNow ReadRecord() {
    RecordNow r;
    SimulationAccess access;
    if (Sim.BodyCount < 2 || !BodyArraysHold(2)) return r;
    LoadBodies(r.Bodies, *access);
    r.Bodies.dt = access->dt;
    r.M1 = access->M[1];
    r.M2 = access->M[2];
    r.Holds = true;
    return r;
}

// The raw bytes of the values, used only to see whether something changed. Text made for display
// would miss a change below its last digit, and the preview would then stay behind the bodies.
std::string Bits(const SimLocals& s, long double m1, long double m2) {
    const long double v[] = {s.X1, s.Y1,  s.Z1,  s.VX1, s.VY1, s.VZ1, s.X2, s.Y2,
                             s.Z2, s.VX2, s.VY2, s.VZ2, s.dt,  m1,    m2};
    return std::string(reinterpret_cast<const char*>(v), sizeof v);
}

void SetGhost(bool shown, GhostConic g = {}) {
    PreviewGhostRecord& p = PreviewGhostState();
    // The earlier state matters because hiding a ghost needs a redraw as much as showing one; when
    // it was hidden and stays hidden, the view is left alone.
    const bool was = p.Shown;
    p.Shown = shown;
    p.Ghost = std::move(g);
    ManoeuvrePanelState().GhostShown = shown;
    if ((shown || was) && !SimulationRunning()) RefreshView();  // a run's frames draw it
}

// A transfer's first burn comes at the moment chosen for a burn (at a
// time: AT TIME's), its second at arrival.
struct FirstBurn {
    BurnMoment At = BurnMoment::Now;
    long double Time = 0;
};
// Reads the moment by the same rule as TypedBurn: a time is needed for AT TIME only, and stays 0
// otherwise.
std::optional<FirstBurn> TransferStart(std::string& why) {
    FirstBurn f{ManoeuvrePanelState().When, 0};
    if (f.At == BurnMoment::AtTime) {
        const auto t = Number(kManTime, why);
        if (!t) return std::nullopt;
        f.Time = *t;
    }
    return f;
}

// Only plans, so it can run at each change of the fields without scheduling anything. Both inputs
// are read before the test; if radius and time are both wrong, the time's message is the one
// shown.
std::string PlanText(const RecordNow& now) {
    std::string why;
    const auto radius = Number(kManRadius, why);
    const std::optional<FirstBurn> first = TransferStart(why);
    if (!radius || !first) return "Hohmann: " + why;
    const HohmannPlan h =
        PlanHohmann(now.Bodies, now.M1, now.M2, *radius, ManoeuvrePanelState().Body, first->At, first->Time);
    if (!h.Defined) return "Hohmann: " + h.Why;
    std::string t =
        "Hohmann: dv1 " + Fig(h.Dv1) + " m/s, dv2 " + Fig(h.Dv2) + " m/s, transfer time " + Fig(h.TransferTime) + " s";
    if (first->At != BurnMoment::Now) t += ", first " + std::string(MomentWords(first->At));
    return t;
}

// The rows of the burns to come.
void ShowList() {
    ManoeuvrePanelRecord& r = ManoeuvrePanelState();
    const std::vector<PendingBurn> pending = PendingBurns();
    // Listed is rebuilt along with the rows: entry n holds the id of the burn shown in row n,
    // which is how a REMOVE button finds its burn.
    r.Listed.clear();
    for (int row = 0; row < kManoeuvreRows; ++row) {
        std::string text;
        const bool used = static_cast<std::size_t>(row) < pending.size();
        if (used) {
            const PendingBurn& p = pending[static_cast<std::size_t>(row)];
            r.Listed.push_back(p.Id);
            // Appended piece by piece: GCC's -O3 takes "#" + std::to_string(...) for an overlapping copy.
            text = "#";
            text += std::to_string(p.Id);
            text += ' ';
            // Only a burn of a body other than 2 is marked, so a row without "OBJ" is a burn of
            // body 2.
            if (p.Spec.Body != 2) {
                text += "OBJ ";
                text += std::to_string(p.Spec.Body);
                text += ' ';
            }
            text += MomentWords(p.Spec.At);
            if (p.Spec.At == BurnMoment::AtTime) text += " " + Fig(p.Spec.Time) + " s";
            if (p.After != 0) text += " (after #" + std::to_string(p.After) + ")";
            text += ": " + FormatNumber(p.Spec.Dv.Prograde) + ", " + FormatNumber(p.Spec.Dv.Normal) + ", " +
                    FormatNumber(p.Spec.Dv.Radial) + " m/s";
            // The last row still shows its own burn and adds how many did not fit: with three more
            // burns than rows it ends in "(+3 more)".
            if (row == kManoeuvreRows - 1 && pending.size() > kManoeuvreRows)
                text += " (+" + std::to_string(pending.size() - kManoeuvreRows) + " more)";
        } else if (row == 0) {
            text = "No burns scheduled.";
        }
        // The timer comes here several times a second, so the text is set only when it differs and
        // an unchanged row is not drawn again.
        if (GetWindowText(GetDlgItem(Dlg(), kManRow + row)) != text)
            SetWindowText(GetDlgItem(Dlg(), kManRow + row), text);
        EnableWindow(GetDlgItem(Dlg(), kManRemove + row), used);
    }
}

// The preview, the plan and the list afresh when the fields or the bodies changed.
void Look(bool always) {
    // The one place that refreshes the panel. The timer passes false and stops early when nothing
    // changed; the commands pass true, because scheduling or removing a burn can leave the fields
    // and bodies as they were.
    ManoeuvrePanelRecord& r = ManoeuvrePanelState();
    // A hidden panel does no work beyond taking its ghost out of the view, and does that once,
    // since SetGhost clears GhostShown.
    if (!Dlg() || !IsWindowVisible(Dlg())) {
        if (r.GhostShown) SetGhost(false);
        return;
    }
    // Before the test for changes, because a burn can leave the list while the fields and the
    // bodies stay the same.
    ShowList();
    const RecordNow now = ReadRecord();
    std::string seen = std::to_string(static_cast<int>(r.When)) + ' ' + std::to_string(r.Body);
    // The line break keeps neighbouring fields apart: "1" and "23" must not give the same key as
    // "12" and "3".
    for (const FieldPlace& f : kFields) seen += FieldText(f.id) + '\n';
    if (now.Holds) seen += Bits(now.Bodies, now.M1, now.M2);
    if (!always && seen == r.Seen) return;
    r.Seen = seen;

    std::string why;
    const std::optional<BurnSpec> b = TypedBurn(why);
    // Takes precedence over a field's message, as without bodies no typed value could give a
    // preview.
    if (!now.Holds) why = "The simulation state has not been created.";
    std::string text;
    GhostConic ghost;
    if (b && now.Holds) {
        text = ManoeuvrePreviewText(now.Bodies, now.M1, now.M2, *b);
        const BurnPreview p = PreviewBurn(now.Bodies, now.M1, now.M2, *b);
        if (p.Defined) {
            // An open orbit has no far end, so the reach is three times the larger of the
            // periapsis and the bodies' distance at the burn. Periapsis 1e11 and distance 2e11
            // give 6e11. fmaxl passes over an operand that is not a number.
            const long double reach =
                3 * fmaxl(p.Orbit.Periapsis, simvec::Norm(simvec::Position2(p.After) - simvec::Position1(p.After)));
            ghost = PlaceGhost(PreviewPoints(p, now.M1, now.M2, kGhostConicPoints, reach), BodiesOf(p.After));
        }
    } else {
        text = "No preview: " + why;
    }
    SetWindowText(GetDlgItem(Dlg(), kManPreview), text);
    SetWindowText(GetDlgItem(Dlg(), kManPlan), now.Holds ? PlanText(now) : "");
    // Asked before the move below, which takes the points out of ghost.
    const bool drawn = !ghost.Points.empty();
    SetGhost(drawn, std::move(ghost));
}

void Refuse(const std::string& what, const std::string& why) {
    MessageBox(nullptr, what + ": " + why, "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
}

// Outside a run a burn at now moved the bodies: the DATA panel and the view show it.
void AfterBurnNow(const BurnScheduled& b, int body) {
    // A burn still to come has moved nothing yet, and during a run the frame ticks show the
    // change.
    if (!b.AppliedNow || SimulationRunning()) return;
    ShowDataVelocity(body);
    FollowRecordedBodies();
    RefreshView();
}

// RequireNumbers checks the boxes first, with AT TIME among them only when it is the chosen
// moment. TypedBurn then builds the burn by the same rule, so a disabled field cannot cause a
// refusal.
void Apply() {
    std::vector<NumberField> fields = {{kManPrograde, "MANOEUVRE PROGRADE (m/s)"},
                                       {kManNormal, "MANOEUVRE NORMAL (m/s)"},
                                       {kManRadial, "MANOEUVRE RADIAL (m/s)"}};
    if (ManoeuvrePanelState().When == BurnMoment::AtTime) fields.push_back({kManTime, "MANOEUVRE AT TIME (s)"});
    if (!RequireNumbers(Dlg(), fields, "APPLY: no burn was scheduled.")) return;
    std::string why;
    const std::optional<BurnSpec> b = TypedBurn(why);
    if (!b) return Refuse("APPLY: no burn was scheduled", why);
    const BurnScheduled s = ScheduleBurn(*b);
    if (!s.Why.empty()) return Refuse("APPLY: no burn was scheduled", s.Why);
    // The panel looks again last, so that its list and preview include the burn just scheduled or
    // applied.
    AfterBurnNow(s, b->Body);
    Look(true);
}

void Hohmann() {
    std::vector<NumberField> fields = {{kManRadius, "MANOEUVRE HOHMANN TO R (m)"}};
    if (ManoeuvrePanelState().When == BurnMoment::AtTime) fields.push_back({kManTime, "MANOEUVRE AT TIME (s)"});
    if (!RequireNumbers(Dlg(), fields, "HOHMANN: no transfer was scheduled.")) return;
    std::string why;
    const std::optional<FirstBurn> first = TransferStart(why);
    if (!first) return Refuse("HOHMANN: no transfer was scheduled", why);
    const int body = ManoeuvrePanelState().Body;
    // The radius can be converted directly here, because RequireNumbers has already accepted its
    // text.
    const HohmannScheduled h = ScheduleHohmann(ReadNumber(FieldText(kManRadius)), body, first->At, first->Time);
    if (!h.Why.empty()) return Refuse("HOHMANN: no transfer was scheduled", h.Why);
    // Only the first burn can have been applied at once; the second waits for the arrival.
    AfterBurnNow(h.First, body);
    Look(true);
}

// Takes no typed field, only the apsis and the chosen body. The burn lies at an apsis to come, so
// there is no call of AfterBurnNow as in Apply.
void Circularise(BurnMoment apsis) {
    const CirculariseScheduled c = ScheduleCircularise(apsis, ManoeuvrePanelState().Body);
    if (!c.Why.empty()) return Refuse("CIRCULARISE: no burn was scheduled", c.Why);
    Look(true);
}

void Choose(BurnMoment m) {
    // Stored before anything else, since the Look at the end reads the moment from the record.
    ManoeuvrePanelState().When = m;
    constexpr LPARAM kRedraw = 0x80;
    for (const MomentButton& b : kMoments) {
        HWND button = GetDlgItem(Dlg(), b.id);
        const bool chosen = b.moment == m;
        // The chosen moment in yellow on dark cyan, the others as every text button.
        SendMessage(button, RRB_SETFACECOLOR, chosen ? RGB(0, 90, 110) : RGB(0, 0, 0), kRedraw);
        SendMessage(button, RRB_SETTEXTCOLOR, chosen ? RGB(255, 255, 0) : RGB(0, 255, 255), kRedraw);
        // The colours say nothing to a screen reader, so the name carries the choice as well.
        SetAccessibleName(button, std::string("MANOEUVRE when: ") + b.caption + (chosen ? " (chosen)" : ""));
    }
    SetWindowText(GetDlgItem(Dlg(), kManWhen), std::string("WHEN: ") + MomentWords(m));
    // The box can be edited only while its value is used.
    EnableWindow(GetDlgItem(Dlg(), kManTime), m == BurnMoment::AtTime);
    Look(true);
}

// The chosen body lit as the chosen moment is.
void ChooseBody(int body) {
    ManoeuvrePanelState().Body = body;
    constexpr LPARAM kRedraw = 0x80;
    for (const BodyButton& b : kBodies) {
        HWND button = GetDlgItem(Dlg(), b.id);
        const bool chosen = b.body == body;
        SendMessage(button, RRB_SETFACECOLOR, chosen ? RGB(0, 90, 110) : RGB(0, 0, 0), kRedraw);
        SendMessage(button, RRB_SETTEXTCOLOR, chosen ? RGB(255, 255, 0) : RGB(0, 255, 255), kRedraw);
        SetAccessibleName(button, std::string("MANOEUVRE body: ") + b.caption + (chosen ? " (chosen)" : ""));
    }
    Look(true);
}

}  // namespace

ManoeuvrePanelRecord& ManoeuvrePanelState() {
    // Made at the first call and never deleted, so the record can still be used while other static
    // objects are destroyed at exit.
    static ManoeuvrePanelRecord* record = new ManoeuvrePanelRecord;
    return *record;
}

// Puts the record back to its defaults but keeps the window handle, without which Dlg() would be
// null and the existing panel out of reach. The controls are not touched here.
void ResetManoeuvrePanelState() {
    ManoeuvrePanelRecord& r = ManoeuvrePanelState();
    const HWND window = r.Window;  // made once, kept
    r = ManoeuvrePanelRecord{};
    r.Window = window;
}

// Everything comes from the arguments and nothing from the panel's fields, so the text can be had
// for a state without the window.
std::string ManoeuvrePreviewText(const SimLocals& s, long double m1, long double m2, const BurnSpec& b) {
    const BurnPreview p = PreviewBurn(s, m1, m2, b);
    if (!p.Defined) return "No preview: " + p.Why;
    const KeplerOrbit& o = p.Orbit;
    std::string t = "|dv| " + Fig(p.DeltaVMagnitude) + " m/s, " + MomentWords(b.At);
    if (b.At != BurnMoment::Now) t += ", in " + Fig(p.SecondsAhead) + " s";
    t += "\nAfter it:  a " + Fig(o.SemiMajorAxis) + " m   e " + Fig(o.Eccentricity) + "   i " + Degrees(o.Inclination) +
         " deg";
    // Without a defined orbit the text ends here, before the lines on its apsides and period.
    if (!o.Defined) return t + "\nno Kepler orbit";
    // An unbound orbit has no apoapsis and no period: the first is given as "none", and the excess
    // speed takes the place of the second.
    t += "\nperiapsis " + Fig(o.Periapsis) + " m   apoapsis " + (o.Bound ? Fig(o.Apoapsis) + " m" : "none");
    t += o.Bound ? "\nperiod " + Fig(o.Period) + " s" : "\nunbound: excess speed " + Fig(o.ExcessSpeed) + " m/s";
    return t;
}

// Needs the window in the record already, as each control is made its child. The tooltips, the lit
// buttons and the timer follow in InitManoeuvrePanel.
void BuildManoeuvrePanel() {
    HWND d = Dlg();
    CreateBackground(d, kManoeuvrePanelWidth, kManoeuvrePanelHeight, true);
    for (const FieldPlace& f : kFields) {
        // The radius box gets its label further down, with the Hohmann row. The others stand 16
        // above their box: AT TIME at y 72 has its label at 56.
        if (f.id != kManRadius) CreateLabel(d, kNoId, f.caption, f.x, f.y - 16, f.width, 15, kLabelStyle | SS_CENTER);
        CreateEditBox(d, f.id, f.initial, f.x, f.y, f.width, 20, kFieldStyle, WS_EX_CLIENTEDGE);
        SetAccessibleName(GetDlgItem(d, f.id), std::string("MANOEUVRE ") + f.caption);
    }
    for (const MomentButton& b : kMoments)
        SetUpTextButton(CreatePanelButton(d, b.id, b.caption, b.x, kMomentY, b.width, 20));
    CreateLabel(d, kNoId, "BURNS", 298, 6, 88, 15, kLabelStyle | SS_CENTER);
    for (const BodyButton& b : kBodies) SetUpTextButton(CreatePanelButton(d, b.id, b.caption, b.x, 22, 44, 20));
    HWND when = CreateLabel(d, kManWhen, "WHEN: now", 10, 74, 280, 16, kLabelStyle);
    SetAccessibleName(when, "MANOEUVRE when");
    HWND preview = CreateLabel(d, kManPreview, "", 10, 98, 410, 76, kLabelStyle);
    SetLiveLabelColours(preview);
    SetAccessibleName(preview, "MANOEUVRE preview");
    SetUpTextButton(CreatePanelButton(d, kManApply, "APPLY", 10, 180, 90, 22));
    CreateLabel(d, kNoId, "HOHMANN TO R (m)", 10, 218, 110, 15, kLabelStyle | SS_CENTER);
    SetUpTextButton(CreatePanelButton(d, kManHohmann, "HOHMANN", 125, 236, 70, 20));
    SetUpTextButton(CreatePanelButton(d, kManCircApo, "CIRC. APO", 200, 236, 105, 20));
    SetUpTextButton(CreatePanelButton(d, kManCircPeri, "CIRC. PERI", 310, 236, 110, 20));
    HWND plan = CreateLabel(d, kManPlan, "", 10, 260, 410, 16, kLabelStyle);
    SetAccessibleName(plan, "MANOEUVRE Hohmann plan");
    CreateLabel(d, kNoId, "SCHEDULED BURNS", 10, 282, 200, 15, kLabelStyle);
    for (int row = 0; row < kManoeuvreRows; ++row) {
        // Rows lie 15 apart, so the third, row 2, is at 328. The label and its button share this y
        // and their ids the offset row, which the handler turns back into a row.
        const int y = 298 + row * 15;
        HWND label = CreateLabel(d, kManRow + row, "", 10, y, 330, 15, kLabelStyle);
        SetAccessibleName(label, "MANOEUVRE scheduled burn " + std::to_string(row + 1));
        SetUpTextButton(CreatePanelButton(d, kManRemove + row, "REMOVE", 345, y, 75, 14));
        // The buttons all read REMOVE, so each is given its row's number, counted from 1, to tell
        // them apart by ear.
        SetAccessibleName(GetDlgItem(d, kManRemove + row),
                          "MANOEUVRE remove scheduled burn " + std::to_string(row + 1));
    }
    SetUpExitButton(CreatePanelButton(d, kPanelExit, "EXIT", 392, 6, 31, 31));
}

namespace {

void InitManoeuvrePanel(HWND panel) {
    for (const MomentButton& b : kMoments) AttachTooltip(panel, b.id, b.tip);
    for (const BodyButton& b : kBodies) AttachTooltip(panel, b.id, b.tip);
    AttachTooltip(panel, kManApply, "Schedule the burn (at now: apply it now)");
    AttachTooltip(panel, kManHohmann,
                  "Schedule a Hohmann transfer to the radius R: a burn at the moment chosen above and one at arrival");
    AttachTooltip(panel, kManCircApo, "Schedule a burn that makes the orbit circular at the next apoapsis");
    AttachTooltip(panel, kManCircPeri, "Schedule a burn that makes the orbit circular at the next periapsis");
    AttachTooltip(panel, kPanelExit, "Hide MANOEUVRE Dialog");
    // Both calls light the buttons from the record and end in a forced Look, so the controls must
    // exist by now. They also fill the preview before the first tick of the timer.
    Choose(ManoeuvrePanelState().When);
    ChooseBody(ManoeuvrePanelState().Body);
    SetTimer(panel, kTimerId, kTimerMs);
}

void RunManoeuvreCommand(HWND, int id) {
    for (const MomentButton& b : kMoments)
        if (b.id == id) Choose(b.moment);
    for (const BodyButton& b : kBodies)
        if (b.id == id) ChooseBody(b.body);
    if (id >= kManRemove && id < kManRemove + kManoeuvreRows) {
        const std::size_t row = static_cast<std::size_t>(id - kManRemove);
        const ManoeuvrePanelRecord& r = ManoeuvrePanelState();
        // Removes by the id that was shown, not by the place in the current list: if the burn
        // above has gone meanwhile, the press does not hit the next one. A row without a burn is
        // passed over.
        if (row < r.Listed.size()) RemoveBurn(r.Listed[row]);
        Look(true);
    }
    switch (id) {
    case kManApply: Apply(); break;
    case kManHohmann: Hohmann(); break;
    case kManCircApo: Circularise(BurnMoment::Apoapsis); break;
    case kManCircPeri: Circularise(BurnMoment::Periapsis); break;
    default: break;
    }
}

// Ids that are not in the table are ignored, so leaving a button does not start a number check.
void CheckLeftManoeuvreField(HWND panel, int id) {
    for (const FieldPlace& f : kFields)
        if (f.id == id) CheckNumberField(panel, f.id);
}

void ManoeuvreExited(HWND) {
    ManoeuvrePanelState().Shown = SW_HIDE;
    // With the window hidden, Look takes its early way out and removes the ghost from the view.
    Look(true);
}

constexpr PanelParts kManoeuvreParts = {InitManoeuvrePanel, RunManoeuvreCommand, CheckLeftManoeuvreField, nullptr,
                                        ManoeuvreExited};

}  // namespace

std::int32_t ManoeuvrePanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    // The timer is answered here and does not reach PanelMessage. Look(false) keeps a tick cheap:
    // with nothing changed it refreshes the list and stops.
    if (message == WM_TIMER) {
        if (wParam == kTimerId) Look(false);
        return 0;
    }
    return PanelMessage(kManoeuvreParts, hwnd, message, wParam);
}
