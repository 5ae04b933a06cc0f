// The TIME panel: the unit of the time display, the clock reset, and the
// display itself, which the frame tick refreshes during a run and every
// change of the clock or its unit outside the ticks, so that it always shows
// the clock.
#include <array>
#include <cmath>
#include <string>

#include "panels/panel_scaffold.h"
#include "panels/panel_state.h"
#include "panels/panels.h"
#include "panels/tool_panels.h"
#include "project/numbers.h"
#include "simulation/simulation.h"
#include "ui/skin.h"
#include "ui/window_state.h"

namespace {

constexpr int kWidth = 320, kHeight = 65;

struct Unit {
    int id;
    const char* caption;
    const char* tip;
    const char* suffix;
};
// In unit order: TimeUnit is the index.
constexpr Unit kUnits[] = {
    {kTimeMicroseconds, "us", "Show time in microSECONDS", " us"},
    {kTimeSeconds, "s", "Show time in SECONDS", " s"},
    {kTimeHours, "h", "Show time in HOURS", " h"},
    {kTimeDays, "d", "Show time in DAYS", " d"},
    {kTimeYears, "y", "Show time in YEARS", " y"},
};
constexpr int kUnitCount = static_cast<int>(sizeof kUnits / sizeof kUnits[0]);

// Seconds to the unit, in extended precision.
long double ScaleOf(int unit) {
    switch (unit) {
    case 0: return 1000000.0L;
    case 1: return 1.0L;
    case 2: return 1.0L / 3600;
    case 3: return 1.0L / (24 * 3600);
    default: return 1.0L / static_cast<long double>(TimePanelState::SecondsPerYear);
    }
}

// The display's fonts from the largest down: a text too wide for the label
// at the first is drawn in the largest that fits, so no sign or unit is cut.
constexpr std::array<int, 6> kDisplayPoints = {14, 12, 11, 10, 9, 8};

HFONT DisplayFont(std::size_t i) {
    static_assert(std::tuple_size_v<decltype(Panels.Time.SmallerFonts)> == kDisplayPoints.size());
    if (i == 0 && Panels.Time.hTimeFont) return Panels.Time.hTimeFont;
    HFONT& font = Panels.Time.SmallerFonts[i];
    if (!font) font = CreateUiFont("FONT_MAIN", kDisplayPoints[i]);
    return font;
}

void FitDisplayFont(HWND label, const std::string& text) {
    RECT client;
    if (!GetClientRect(label, &client)) return;
    // A pixel to spare on each side, so the label never wraps the unit away.
    const int room = client.right - client.left - 2;
    HFONT font = DisplayFont(kDisplayPoints.size() - 1);
    for (std::size_t i = 0; i < kDisplayPoints.size(); ++i)
        if (GetTextWidth(DisplayFont(i), text) <= room) {
            font = DisplayFont(i);
            break;
        }
    if (reinterpret_cast<HFONT>(SendMessage(label, WM_GETFONT, 0, 0)) != font)
        SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
}

}  // namespace

const char* TimeUnitName(int unit) { return unit >= 0 && unit < kUnitCount ? kUnits[unit].caption : ""; }

void BuildTimePanel() {
    CreateBackground(Ui.Windows.hTimeDlg, kWidth, kHeight, true);
    HWND display =
        CreateLabel(Ui.Windows.hTimeDlg, kTimeDisplay, "0", 175, 8, 100, 20, WS_CHILD | WS_VISIBLE | SS_RIGHT);
    SetLiveLabelColours(display);
    SendMessage(display, WM_SETFONT, reinterpret_cast<WPARAM>(Panels.Time.hTimeFont), 0);
    // A value a reader can follow: its name, then what it shows.
    SetAccessibleName(display, "Elapsed TIME");
    CreateGroupBox(Ui.Windows.hTimeDlg, kNoId, "TIME UNIT", 6, 6, 160, 50, WS_CHILD | WS_VISIBLE | BS_CENTER);
    // Inside the frame, from its left edge 6: 5, 35, 65, 95, 125.
    for (int i = 0; i < kUnitCount; ++i)
        SetUpTextButton(
            CreatePanelButton(Ui.Windows.hTimeDlg, kUnits[i].id, kUnits[i].caption, 6 + 5 + 30 * i, 30, 30, 20));
    SetUpTextButton(CreatePanelButton(Ui.Windows.hTimeDlg, kTimeReset, "TIME=0", 175, 30, 100, 20));
    SetUpExitButton(CreatePanelButton(Ui.Windows.hTimeDlg, kPanelExit, "EXIT", 283, 10, 31, 31));
}

void SetTimeUnit(int unit) {
    if (unit < 0 || unit >= kUnitCount) return;
    Panels.Time.TimeUnit = static_cast<std::uint8_t>(unit);
    Panels.Time.TimeScale = static_cast<double>(ScaleOf(unit));
    UpdateTimeDisplay();
}

void ResetElapsedTime() {
    {
        // Between two steps, so the step in flight cannot add to the old time.
        SimulationAccess sim;
        sim->ElapsedTime = 0;
    }
    UpdateTimeDisplay();
}

std::string TimeDisplayText(long double elapsed) {
    const double shown = static_cast<double>(static_cast<long double>(Panels.Time.TimeScale) * elapsed);
    const int unit = Panels.Time.TimeUnit;
    if (unit >= kUnitCount) return "";
    // By size, whatever the sign: a long time below 0 in the fixed mask would
    // not fit the display. Not-a-number fails the test and takes the
    // scientific mask.
    const char* mask = std::fabs(shown) < 1000 ? "0.000" : "0.000e-##";
    return RenderMasked(shown, mask) + kUnits[unit].suffix;
}

void UpdateTimeDisplay() {
    const long double elapsed = SimulationAccess()->ElapsedTime;
    Panels.Time.ShownTime = static_cast<double>(static_cast<long double>(Panels.Time.TimeScale) * elapsed);
    const std::string text = TimeDisplayText(elapsed);
    if (text.empty()) return;
    HWND label = GetDlgItem(Ui.Windows.hTimeDlg, kTimeDisplay);
    SetWindowText(label, text);
    FitDisplayFont(label, text);
}

namespace {

void AttachTimeTips(HWND panel) {
    AttachTooltip(panel, kTimeDisplay, "Elapsed TIME");
    for (const Unit& u : kUnits) AttachTooltip(panel, u.id, u.tip);
    AttachTooltip(panel, kTimeReset, "Reset TIME to 0");
    AttachTooltip(panel, kPanelExit, "Hide TIME Dialog");
}

void RunTimeCommand(HWND, int id) {
    if (id >= kTimeMicroseconds && id <= kTimeYears)
        SetTimeUnit(id - kTimeMicroseconds);
    else if (id == kTimeReset)
        ResetElapsedTime();
}

constexpr PanelParts kTimeParts = {AttachTimeTips, RunTimeCommand};

}  // namespace

std::int32_t TimePanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    return PanelMessage(kTimeParts, hwnd, message, wParam);
}
