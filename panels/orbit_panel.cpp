/*
 * Lays out one panel's labels, pace buttons and chart, and refills them from measurements made
 * elsewhere. A refresh takes a RunFigures from a run-sample call, hands it to an exact-motion call
 * for comparison, then writes the labels through ShowFigures and ShowExactFigures. The
 * exact-motion call must come before Chart and ShowExactFigures, because both read its result from
 * ExactRunFigures, not from an argument. Chart gets a point at the start, at a frame tick and at
 * the stop. Controls are looked up by id on Ui.Windows.hOrbitDlg, so BuildOrbitPanel has to run
 * first.
 */
#include "panels/orbit_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "controls/strip_chart.h"
#include "panels/exact_run.h"
#include "panels/panel_scaffold.h"
#include "panels/panel_state.h"
#include "panels/panels.h"
#include "panels/run_samples.h"
#include "panels/study_window.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "simulation/simulation.h"
#include "ui/pace.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/ghost.h"
#include "view/view_state.h"

namespace {

// What a value label shows when the state has no such figure (no run, no
// orbit, no plane): a number there would be a wrong one.
constexpr const char* kNone = "-";
constexpr const char* kUnbound = "unbound";

constexpr std::uint32_t kLabelStyle = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kValueStyle = WS_CHILD | WS_VISIBLE | SS_RIGHT;
constexpr std::uint32_t kFrameStyle = WS_CHILD | WS_VISIBLE | BS_CENTER;

// The id belongs to the value label, which also carries the tip; the caption beside it has an id
// only if its text changes later.
struct Row {
    int id;
    const char* caption;
    const char* tip;
};

// Two columns of rows, each a caption and a yellow-on-black value.
constexpr Row kRunRows[] = {
    {kOrbitEnergy, "E (J)", "Total energy; with a body of mass 0, the specific orbital energy (J/kg)"},
    {kOrbitDrift, "dE/E0",
     "Relative energy drift (E - E0) / |E0| since START, or since an impulse or Reset during the run"},
    {kOrbitMomentum, "|P| (kg m/s)", "Total linear momentum"},
    {kOrbitAngularMomentum, "|L| (kg m2/s)", "Total angular momentum about the origin"},
    {kOrbitSeparation, "r (m)", "Distance between the bodies"},
    {kOrbitSpeed, "v (m/s)", "Relative speed of the bodies"},
    {kOrbitSteps, "steps", "Steps of the run since START"},
    {kOrbitStepRate, "steps/s", "Steps a second of the run"},
};
constexpr Row kOrbitRows[] = {
    {kOrbitSemiMajorAxis, "a (m)", "Semi-major axis (negative on a hyperbola)"},
    {kOrbitEccentricity, "e", "Eccentricity: 0 a circle, below 1 an ellipse, above 1 a hyperbola"},
    {kOrbitInclination, "i (to x-y plane)", "Inclination of the orbit to the horizontal x-y plane"},
    {kOrbitPeriod, "T (s)", "Period of the bound orbit"},
    {kOrbitPeriapsis, "periapsis (m)", "Nearest distance on the orbit"},
    {kOrbitApoapsis, "apoapsis (m)", "Farthest distance on the bound orbit"},
    {kOrbitExcessSpeed, "v inf (m/s)", "Relative speed left far away, when unbound"},
    {kOrbitBound, "orbit", "Bound (E < 0) or unbound"},
};

// Against the exact motion: two rows under the groups, a column of each.
constexpr Row kExactRows[] = {
    {kOrbitPositionError, "pos. error (m)",
     "Position error: how far the simulated separation of the bodies is from the exact two-body motion's, "
     "from START or from the last change of the bodies"},
    {kOrbitRelativeError, "pos. error / r", "Position error over the distance r between the bodies"},
    {kOrbitPhaseError, "phase (s)",
     "Phase error: how far the simulated body 2 is ahead (+) or behind (-) the exact one along its orbit, "
     "in the TIME panel's unit"},
};

// Eight rows fit a frame: the first starts at y 22, the last at 22 + 7 * 18 = 148 and ends at 163,
// above the frame's bottom at 178. Across, 6 + 100 + 2 + 108 + 6 = 222.
constexpr int kGroupTop = 4, kGroupWidth = 222, kGroupHeight = 174;
constexpr int kRunGroupX = 6, kOrbitGroupX = 232;
constexpr int kFirstRowY = kGroupTop + 18, kRowPitch = 18, kRowHeight = 15;
constexpr int kCaptionWidth = 100, kValueWidth = 108;

// Stacked below the frames: the warning ends at 182 + 16 = 198, the second exact row at 218 + 15 =
// 233, the pace frame at 236 + 46 = 282. Making one taller means moving those under it.
constexpr int kWarningY = 182;
constexpr int kExactY = 200;
constexpr int kPaceY = 236;
constexpr int kChartY = 288;

HWND Control(int id) { return GetDlgItem(Ui.Windows.hOrbitDlg, id); }

// Writes a label only when its text changes: most figures of a stopped
// state, and many of a run, stay the same from tick to tick.
void Put(int id, const std::string& text) {
    HWND label = Control(id);
    if (label && GetWindowText(label) != text) SetWindowText(label, text);
}

// A figure that is not a number has none; an infinite one says so, where the
// masks would write a finite-looking 1e999.
const char* NotFinite(long double v) {
    // A null result means v is finite and the caller formats it.
    if (std::isnan(v)) return kNone;
    if (std::isinf(v)) return v > 0 ? "infinite" : "-infinite";
    return nullptr;
}
// The seven-digit form of the DATA panel's fields.
std::string Full(long double v) {
    const char* word = NotFinite(v);
    return word ? word : RenderMasked(v, "0.000000e-##");
}
std::string Short(long double v) {
    const char* word = NotFinite(v);
    return word ? word : RenderMasked(v, "0.000e-##");
}
// Below 1000 three decimals, as the time display.
std::string Plain(long double v) {
    const char* word = NotFinite(v);
    if (word) return word;
    // 999.5 takes the fixed form, 1000 the exponent form. The callers pass an eccentricity and an
    // inclination, which are not negative.
    return RenderMasked(v, v < 1000 ? "0.000" : "0.000e-##");
}

void MakeRow(const Row& row, int x, int y) {
    // Only the energy and phase captions are rewritten later, for the kind of energy and the time
    // unit, so only they need an id to be found by.
    const int captionId = row.id == kOrbitEnergy       ? kOrbitEnergyCaption
                          : row.id == kOrbitPhaseError ? kOrbitPhaseCaption
                                                       : kNoId;
    CreateLabel(Ui.Windows.hOrbitDlg, captionId, row.caption, x, y, kCaptionWidth, kRowHeight, kLabelStyle);
    HWND value = CreateLabel(Ui.Windows.hOrbitDlg, row.id, kNone, x + kCaptionWidth + 2, y, kValueWidth, kRowHeight,
                             kValueStyle);
    SetLiveLabelColours(value);
    // A figure a reader can follow: its caption names it.
    SetAccessibleName(value, row.caption);
}

void MakeRows(const Row* rows, int count, int groupX) {
    for (int i = 0; i < count; ++i) {
        const int y = kFirstRowY + i * kRowHeight + i * (kRowPitch - kRowHeight);
        const int captionId = rows[i].id == kOrbitEnergy ? kOrbitEnergyCaption : kNoId;
        CreateLabel(Ui.Windows.hOrbitDlg, captionId, rows[i].caption, groupX + 6, y, kCaptionWidth, kRowHeight,
                    kLabelStyle);
        HWND value = CreateLabel(Ui.Windows.hOrbitDlg, rows[i].id, kNone, groupX + 6 + kCaptionWidth + 2, y,
                                 kValueWidth, kRowHeight, kValueStyle);
        SetLiveLabelColours(value);
        // A figure a reader can follow: its caption names it.
        SetAccessibleName(value, rows[i].caption);
    }
}

// Only writes labels from a finished measurement, so it serves a run, a stopped state and a
// timeline moment alike. When OfRun is false, the drift, steps and step rate have no run to refer
// to and show a dash.
void ShowFigures(const RunFigures& f) {
    const OrbitFigures& n = f.Now;
    const char* energyCaption = n.Kind == EnergyKind::TestParticle ? "E/m (J/kg)" : "E (J)";
    Put(kOrbitEnergyCaption, energyCaption);
    // The accessible name was first set from the row's fixed caption, so it has to follow when the
    // caption changes.
    SetAccessibleName(Control(kOrbitEnergy), energyCaption);
    Put(kOrbitEnergy, Full(n.Sums.Energy));
    Put(kOrbitDrift, f.OfRun ? Short(f.Drift) : kNone);
    Put(kOrbitMomentum, Full(n.Momentum));
    Put(kOrbitAngularMomentum, Full(n.AngularMomentum));
    Put(kOrbitSeparation, Full(n.Separation));
    Put(kOrbitSpeed, Full(n.RelativeSpeed));
    // The file number form: a whole count with all its digits.
    Put(kOrbitSteps, f.OfRun ? FormatNumber(static_cast<long double>(f.Steps)) : kNone);
    Put(kOrbitStepRate, f.OfRun ? Short(f.StepsPerSecond) : kNone);

    const KeplerOrbit& k = n.Orbit;
    // An undefined orbit clears the whole column, so no figure of an earlier orbit stays beside
    // the new state.
    if (!k.Defined) {
        for (const Row& r : kOrbitRows) Put(r.id, kNone);
    } else {
        Put(kOrbitSemiMajorAxis, Full(k.SemiMajorAxis));
        Put(kOrbitEccentricity, Plain(k.Eccentricity));
        // No plane on a radial orbit: NaN.
        Put(kOrbitInclination, std::isnan(k.Inclination) ? kNone : Plain(k.Inclination) + " deg");
        // An unbound orbit has no period or farthest point, and a bound one no excess speed; the
        // periapsis holds for both.
        Put(kOrbitPeriod, k.Bound ? Full(k.Period) : kUnbound);
        Put(kOrbitPeriapsis, Full(k.Periapsis));
        Put(kOrbitApoapsis, k.Bound ? Full(k.Apoapsis) : kUnbound);
        Put(kOrbitExcessSpeed, k.Bound ? kNone : Full(k.ExcessSpeed));
        Put(kOrbitBound, k.Bound ? "bound" : kUnbound);
    }

    // The line says why there is no orbit, and that the run looks thrown out.
    std::string line = k.Mu > 0 ? "" : kNoOrbitTotalMass;
    if (f.Suspect) line += (line.empty() ? "" : "; ") + std::string(kOrbitWarningText);
    // WarningShown holds the line on display, empty while hidden, so the label is touched only on
    // a change. New text is written before the label appears, so the old line does not flash up.
    if (Panels.Orbit.WarningShown != line) {
        if (!line.empty()) Put(kOrbitWarning, line);
        ShowWindow(Control(kOrbitWarning), line.empty() ? SW_HIDE : SW_SHOW);
        Panels.Orbit.WarningShown = line;
    }
}

// The figures against the exact motion; the phase in the TIME panel's unit.
void ShowExactFigures() {
    const ExactFigures& e = ExactRunFigures();
    // Caption and figure both depend on the TIME panel's unit, so a new unit changes them even
    // when the bodies have not moved.
    const std::string phaseCaption = std::string("phase (") + TimeUnitName(Panels.Time.TimeUnit) + ")";
    Put(kOrbitPhaseCaption, phaseCaption);
    SetAccessibleName(Control(kOrbitPhaseError), phaseCaption);
    Put(kOrbitPositionError, e.Defined ? Full(e.PositionError) : kNone);
    Put(kOrbitRelativeError, e.Defined ? Short(e.RelativeError) : kNone);
    Put(kOrbitPhaseError, e.Defined ? Short(e.PhaseOffset * static_cast<long double>(Panels.Time.TimeScale)) : kNone);
}

void Chart(const RunFigures& f) {
    const ExactFigures& e = ExactRunFigures();
    // The order must match the series captions set in BuildOrbitPanel. An undefined error is
    // passed as NaN, since 0 would read as perfect agreement with the exact motion.
    const double values[] = {static_cast<double>(f.Drift), static_cast<double>(f.Now.Separation),
                             e.Defined ? static_cast<double>(e.PositionError) : NAN};
    StripChartAdd(Control(kOrbitChart), static_cast<double>(f.Time), values);
}

}  // namespace

void BuildOrbitPanel() {
    CreateBackground(Ui.Windows.hOrbitDlg, kOrbitPanelWidth, kOrbitPanelHeight, true);
    CreateGroupBox(Ui.Windows.hOrbitDlg, kNoId, "RUN", kRunGroupX, kGroupTop, kGroupWidth, kGroupHeight, kFrameStyle);
    MakeRows(kRunRows, static_cast<int>(std::size(kRunRows)), kRunGroupX);
    CreateGroupBox(Ui.Windows.hOrbitDlg, kNoId, "ORBIT OF OBJECT 2 ABOUT 1", kOrbitGroupX, kGroupTop, kGroupWidth,
                   kGroupHeight, kFrameStyle);
    MakeRows(kOrbitRows, static_cast<int>(std::size(kOrbitRows)), kOrbitGroupX);
    MakeRow(kExactRows[0], kRunGroupX + 6, kExactY);
    MakeRow(kExactRows[1], kRunGroupX + 6, kExactY + kRowPitch);
    MakeRow(kExactRows[2], kOrbitGroupX + 6, kExactY);

    // Made without WS_VISIBLE, and WarningShown is emptied below, so record and label agree until
    // ShowFigures first has something to say.
    HWND warning = CreateLabel(Ui.Windows.hOrbitDlg, kOrbitWarning, kOrbitWarningText, 6, kWarningY, 448, 16,
                               WS_CHILD | SS_CENTER);
    SetLabelColors(warning, RGB(255, 96, 64), RGB(0, 0, 0));
    ShowWindow(warning, SW_HIDE);
    Panels.Orbit.WarningShown.clear();

    CreateGroupBox(Ui.Windows.hOrbitDlg, kNoId, "PACE (simulated time a real second)", 6, kPaceY, 386, 46, kFrameStyle);
    HWND pace = CreateLabel(Ui.Windows.hOrbitDlg, kOrbitPace, kPaceChoices[0].Label, 14, kPaceY + 20, 200, 18,
                            WS_CHILD | WS_VISIBLE | SS_CENTER);
    SetLiveLabelColours(pace);
    SetAccessibleName(pace, "PACE");
    SetUpTextButton(CreatePanelButton(Ui.Windows.hOrbitDlg, kOrbitSlower, "SLOWER", 222, kPaceY + 19, 80, 20));
    SetUpTextButton(CreatePanelButton(Ui.Windows.hOrbitDlg, kOrbitFaster, "FASTER", 306, kPaceY + 19, 80, 20));
    SetUpExitButton(CreatePanelButton(Ui.Windows.hOrbitDlg, kPanelExit, "EXIT", 423, kPaceY + 9, 31, 31));

    HWND chart = CreateStripChart(Ui.Windows.hOrbitDlg, kOrbitChart, 6, kChartY, 448, kOrbitPanelHeight - kChartY - 6);
    const std::string series[] = {"dE/E0", "r (m)", "pos. error (m)"};
    StripChartSetSeriesCaptions(chart, series, "t (s)");
    // The font is kept in Panels.Orbit, so building the panel again reuses it.
    if (Panels.Orbit.ChartFont == nullptr) Panels.Orbit.ChartFont = CreateUiFont("MS Sans Serif", 8);
    SendMessage(chart, WM_SETFONT, reinterpret_cast<WPARAM>(Panels.Orbit.ChartFont), 0);
    ShowOrbitTheme();
    ShowOrbitPace();
    // Old samples go before the measurement, and the state is passed on as changed whatever came
    // before, since the new labels hold only dashes.
    ResetRunSamples();
    const RunFigures& f = MeasureStoppedState();
    ExactStateMeasured(f, true);
    ShowFigures(f);
    ShowExactFigures();
}

// The first figures also start the exact motion. The chart is cleared before Chart adds the first
// point; the other way round that point would be lost.
void OrbitRunStarted() {
    const RunFigures& f = BeginRunSamples();
    ExactRunStarted(f);
    StripChartClear(Control(kOrbitChart));
    Chart(f);
    ShowFigures(f);
    ShowExactFigures();
}

void UpdateOrbitPanel() {
    const RunFigures& f = SampleRun();
    ExactRunMeasured(f);
    Chart(f);
    ShowFigures(f);
    ShowExactFigures();
}

// Differs from UpdateOrbitPanel in using PeekRun for SampleRun and in leaving out Chart, so the
// chart gets no point that the log lacks.
void RefreshOrbitRunFigures() {
    const RunFigures& f = PeekRun();
    ExactRunMeasured(f);
    ShowFigures(f);
    ShowExactFigures();
}

void ForgetOrbitRun() {
    // During a run the log and chart are still being filled, so the call is ignored. The labels
    // keep their text in either case.
    if (SimulationRunning()) return;
    ForgetRunSamples();
    StripChartClear(Control(kOrbitChart));
}

// The last state is charted too, so the curve reaches the end of the run and not just its last
// tick. The exact orbit is redrawn after ExactRunMeasured has taken in that state.
void OrbitRunStopped() {
    const RunFigures& f = EndRunSamples();
    ExactRunMeasured(f);
    Chart(f);
    ShowFigures(f);
    ShowExactFigures();
    RedrawShownExactOrbit();
}

// Outside a run bodiesChanged is not consulted: MeasureStoppedState reports whether the state
// differs, so a caller that passes nothing still gets fresh figures.
void RefreshOrbitPanel(bool bodiesChanged) {
    if (SimulationRunning()) {
        if (bodiesChanged) RebaseRunSamples();
        return;  // the next tick shows it
    }
    bool changed = false;
    const RunFigures& f = MeasureStoppedState(&changed);
    // Copied before ExactStateMeasured can replace it, so the last line compares the new time with
    // the clock of the earlier measurement. A moved clock alone is enough to redraw the exact
    // orbit, even if the bodies stand still.
    const long double clock = ExactOrbitState().MeasuredClock;
    ExactStateMeasured(f, changed);
    if (changed) ShowFigures(f);
    ShowExactFigures();  // also a new unit of the phase
    if (changed || f.Time != clock) RedrawShownExactOrbit();
}

// There is no Chart call: looking through past moments must leave the run's curve as it was.
void ShowOrbitMoment(const TimelineMoment& now, const TimelineState& reference) {
    const RunFigures& f = MeasureMoment(now, reference);
    ExactMomentMeasured(f);
    ShowFigures(f);
    ShowExactFigures();
}

void ShowOrbitPace() {
    // An index outside the table leaves the label as it stands instead of reading past the array.
    if (Ui.Choices.PaceIndex >= 0 && Ui.Choices.PaceIndex < kPaceChoiceCount)
        Put(kOrbitPace, kPaceChoices[Ui.Choices.PaceIndex].Label);
}

void ChoosePace(int index) {
    // The pace is set first because ShowOrbitPace takes the index from Ui.Choices, not from this
    // call.
    SetPace(index);
    ShowOrbitPace();
}

// Also passes the theme on to the accuracy study, so one call covers both.
void ShowOrbitTheme() {
    StripChartSetColours(Control(kOrbitChart), ChartColoursForTheme(View.Settings.Theme, View.Settings.HighContrast));
    ShowAccuracyStudyTheme();
}

namespace {

void AttachOrbitTips(HWND panel) {
    for (const Row& r : kRunRows) AttachTooltip(panel, r.id, r.tip);
    for (const Row& r : kOrbitRows) AttachTooltip(panel, r.id, r.tip);
    for (const Row& r : kExactRows) AttachTooltip(panel, r.id, r.tip);
    AttachTooltip(panel, kOrbitPace, "Simulated time a real second; the steps stay the same");
    AttachTooltip(panel, kOrbitSlower, "Slower pace");
    AttachTooltip(panel, kOrbitFaster, "Faster pace");
    AttachTooltip(panel, kPanelExit, "Hide ORBIT Dialog");
}

// In order of speed the choices run 1, 2, up to the last, then 0. With six choices, SLOWER takes 0
// to 5 and 3 to 2 and leaves 1 alone; FASTER takes 3 to 4 and 5 to 0 and leaves 0 alone. Other ids
// do nothing here.
void RunOrbitCommand(HWND, int id) {
    const int pace = Ui.Choices.PaceIndex;
    if (id == kOrbitSlower)
        // As fast as possible is the fastest; the slowest stays.
        ChoosePace(pace == 0 ? kPaceChoiceCount - 1 : std::max(1, pace - 1));
    else if (id == kOrbitFaster)
        ChoosePace(pace == 0 || pace == kPaceChoiceCount - 1 ? 0 : pace + 1);
}

constexpr PanelParts kOrbitParts = {AttachOrbitTips, RunOrbitCommand};

}  // namespace

// The shared PanelMessage handles the messages, with kOrbitParts giving it this panel's tips and
// commands; lParam is not passed on.
std::int32_t OrbitPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    return PanelMessage(kOrbitParts, hwnd, message, wParam);
}
