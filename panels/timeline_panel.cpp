#include "panels/timeline_panel.h"

#include <algorithm>
#include <cstring>

#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_scaffold.h"
#include "panels/panels.h"
#include "panels/recent_folders.h"
#include "panels/tool_panels.h"
#include "project/run_archive.h"
#include "simulation/simulation.h"
#include "ui/skin.h"
#include "ui/window_state.h"
#include "view/gl.h"
#include "view/view_state.h"

TimelinePanelRecord TimelinePanel;

void ResetTimelinePanel() { TimelinePanel = TimelinePanelRecord{}; }

namespace {

TimelinePanelRecord& P() { return TimelinePanel; }

HWND Control(int id) { return GetDlgItem(P().Window, id); }

constexpr std::uint32_t kLabelStyle = WS_CHILD | WS_VISIBLE;

struct Tip {
    int id;
    const char* text;
};
constexpr Tip kTips[] = {
    {kTimelineSlider,
     "The run from its START to now: drag it, or press Home, End, the arrows, Page Up or Page Down, to see any "
     "moment; the marks are its changes (impulses, resets, clock settings, edits, burns)"},
    {kTimelineTime, "TIME of the moment shown"},
    {kTimelineStep, "Step of the moment shown"},
    {kTimelineGoOn, "Go on from here: run again from the moment shown, dropping what came after it"},
    {kPanelExit, "Hide TIMELINE Dialog"},
};

constexpr const char* kNoRun = "No run yet: START one, or open a saved run (Open run... in the view's menu).";
constexpr const char* kRunGoesOn = "The run goes on: move the slider to pause it at any moment.";

// The marks of the timeline's kinds in the slider's colour order.
int MarkKind(TimelineEventKind kind) {
    const int k = static_cast<int>(kind) - 1;
    return k >= 0 && k < kSliderMarkKinds ? k : 0;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

std::string Plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The timeline as `o` shows it, into the record and the slider; its marks
// read again when they may have changed (or when asked).
void TakeTimeline(const RunTimelineOverview& o, bool forceMarks) {
    TimelinePanelRecord& p = P();
    HWND slider = Control(kTimelineSlider);
    if (forceMarks || o.EventCount != p.EventCount || o.FirstStep != p.FirstStep) {
        RunTimelineOverview withMarks = o.Marks.size() == o.EventCount ? o : ReadRunTimelineOverview(true);
        p.Marks = std::move(withMarks.Marks);
        p.EventCount = p.Marks.size();
        std::vector<SliderMark> marks;
        marks.reserve(p.Marks.size());
        for (const TimelineMark& m : p.Marks) marks.push_back({m.Step, MarkKind(m.Kind)});
        SetSliderMarks(slider, std::move(marks));
    }
    p.Exists = o.Exists;
    p.FirstStep = o.FirstStep;
    p.LastStep = o.LastStep;
    SetSliderRange(slider, p.FirstStep, p.LastStep);
    EnableWindow(slider, p.Exists);
    EnableWindow(Control(kTimelineGoOn), p.Exists && !SimulationRunning());
}

void ReadTimeline(bool forceMarks) { TakeTimeline(ReadRunTimelineOverview(forceMarks), forceMarks); }

// What the moment is: the changes made at it, or what lies after it.
std::string NoteFor(std::uint64_t step) {
    const TimelinePanelRecord& p = P();
    std::string here;
    for (const TimelineMark& m : p.Marks)
        if (m.Step == step) here += (here.empty() ? "" : ", ") + std::string(EventKindName(m.Kind));
    std::string note = here.empty() ? "" : "Changed at this step: " + here + ". ";
    if (step == p.FirstStep && here.empty()) note = "The start of the run. ";
    if (step < p.LastStep)
        note += Plural(p.LastStep - step, "step", "steps") + " of the run come after this moment.";
    else
        note += "The last step of the run so far.";
    return note;
}

void ShowLabels(std::uint64_t step, long double clock, const std::string& note) {
    const std::string time = TimeDisplayText(clock), steps = "step " + std::to_string(step);
    SetWindowText(Control(kTimelineTime), time);
    SetWindowText(Control(kTimelineStep), steps);
    SetWindowText(Control(kTimelineNote), note);
    SetSliderValueText(Control(kTimelineSlider), steps + " of " + std::to_string(P().LastStep) + ", " + time);
}

void ShowNoRun() {
    SetWindowText(Control(kTimelineTime), "-");
    SetWindowText(Control(kTimelineStep), "-");
    SetWindowText(Control(kTimelineNote), kNoRun);
    SetSliderValueText(Control(kTimelineSlider), "no run");
}

// The trail as the run drew it at `step`: the samples before it, newest
// first, back to where the trails were last shown again, then the moment.
std::vector<TrailSample> TrailAt(std::uint64_t step, const TrailSample& head) {
    const std::vector<TimelineTrailSample>& log = P().Trail;
    const std::size_t most = static_cast<std::size_t>(std::clamp(View.Settings.TrailPoints, 0, kMaxTrailPoints));
    auto end = std::lower_bound(log.begin(), log.end(), step,
                                [](const TimelineTrailSample& s, std::uint64_t k) { return s.Step < k; });
    std::vector<TrailSample> newestFirst;
    for (auto i = end; i != log.begin() && newestFirst.size() < most;) {
        --i;
        newestFirst.push_back(i->Places);
        // A tick with the trails hidden kept only the place of then.
        if (i->Cut) break;
    }
    std::vector<TrailSample> oldestFirst(newestFirst.rbegin(), newestFirst.rend());
    oldestFirst.push_back(head);
    return oldestFirst;
}

TrailSample PlacesOf(const SimLocals& s) {
    return {static_cast<double>(s.X1), static_cast<double>(s.Y1), static_cast<double>(s.Z1),
            static_cast<double>(s.X2), static_cast<double>(s.Y2), static_cast<double>(s.Z2)};
}

void LogTrailSample(const TimelineTrailSample& sample) {
    TimelinePanelRecord& p = P();
    if (++p.TrailTicks % p.TrailStride != 0) return;
    if (!p.Trail.empty() && p.Trail.back().Step >= sample.Step) return;  // no step since the last
    if (p.Trail.size() >= p.TrailCapacity) {
        // Keep the first and every second one after it.
        std::size_t kept = 1;
        for (std::size_t i = 2; i < p.Trail.size(); i += 2) p.Trail[kept++] = p.Trail[i];
        p.Trail.resize(kept);
        p.TrailStride *= 2;
    }
    p.Trail.push_back(sample);
}

// The run now, as one park sees it: the timeline, and the bodies and the
// clock the record holds at its last step.
struct RunNow {
    RunTimelineOverview timeline;
    SimLocals s;
};
RunNow ReadRunNow() {
    RunNow now;
    SimulationAccess sim;
    now.timeline = ReadRunTimelineOverview(false);
    if (sim->X.size() < 3) return now;
    now.s.X1 = sim->X[1];
    now.s.Y1 = sim->Y[1];
    now.s.Z1 = sim->Z[1];
    now.s.X2 = sim->X[2];
    now.s.Y2 = sim->Y[2];
    now.s.Z2 = sim->Z[2];
    now.s.ElapsedTime = sim->ElapsedTime;
    return now;
}

// The slider and the labels at the run's now.
void Follow(const RunNow& now) {
    TakeTimeline(now.timeline, false);
    TimelinePanelRecord& p = P();
    if (p.Busy) return;  // a move chose a moment: the run is being paused there
    const std::uint64_t step = now.timeline.LastStep;
    p.ShownStep = step;
    SetSliderPosition(Control(kTimelineSlider), step);
    ShowLabels(step, now.s.ElapsedTime, kRunGoesOn);
}

// A move of the slider by the user: during a run, the run is paused first
// (as STOP does); then the moment shown. Moves that come while that goes on
// (STOP dispatches messages) are shown after it, the last one last.
void Moved(std::uint64_t step) {
    TimelinePanelRecord& p = P();
    if (p.Busy) {
        p.Pending = step;
        return;
    }
    p.Busy = true;
    if (SimulationRunning()) {
        if (p.StopRun) {
            p.StopRun();
        } else {
            Sim.StopFlag.RequestStop();
            AwaitRunEnd(std::int64_t{5} * 1000000000);
        }
    }
    for (;;) {
        ShowTimelineMoment(step);
        if (!p.Pending) break;
        step = *p.Pending;
        p.Pending.reset();
    }
    p.Busy = false;
}

}  // namespace

SliderColours TimelineSliderColours(std::int16_t theme, std::int16_t highContrast) {
    // The chart's colours for the theme, and marks that stand out from its
    // background as its series do: 3:1 and more, 4.5:1 in high contrast.
    const StripChartColours c = ChartColoursForTheme(theme, highContrast);
    SliderColours s;
    s.back = c.back;
    s.track = c.frame;
    s.done = c.series[0];
    s.focus = c.text;
    const bool dark = theme == 0;
    if (highContrast != 0)
        s.marks = dark ? std::array<COLORREF, kSliderMarkKinds>{RGB(0, 255, 255), RGB(255, 140, 80), RGB(255, 255, 255),
                                                                RGB(255, 128, 255), RGB(0, 255, 0)}
                       : std::array<COLORREF, kSliderMarkKinds>{RGB(0, 70, 160), RGB(170, 30, 0), RGB(0, 0, 0),
                                                                RGB(120, 0, 150), RGB(0, 100, 0)};
    else
        s.marks = dark ? std::array<COLORREF, kSliderMarkKinds>{RGB(0, 200, 255), RGB(255, 96, 64), RGB(200, 200, 200),
                                                                RGB(220, 120, 255), RGB(80, 230, 80)}
                       : std::array<COLORREF, kSliderMarkKinds>{RGB(0, 90, 190), RGB(190, 40, 20), RGB(80, 80, 80),
                                                                RGB(140, 40, 180), RGB(20, 120, 20)};
    return s;
}

void BuildTimelinePanel() {
    HWND panel = P().Window;
    CreateBackground(panel, kTimelinePanelWidth, kTimelinePanelHeight, true);
    HWND slider = CreateTimelineSlider(panel, kTimelineSlider, 10, 6, 700, 30);
    SetAccessibleName(slider, "TIMELINE");
    CreateLabel(panel, kTimelineNote, kNoRun, 10, 42, 700, 16, kLabelStyle | SS_LEFT);
    HWND time = CreateLabel(panel, kTimelineTime, "-", 716, 8, 146, 15, kLabelStyle | SS_RIGHT);
    HWND step = CreateLabel(panel, kTimelineStep, "-", 716, 26, 146, 15, kLabelStyle | SS_RIGHT);
    SetLiveLabelColours(time);
    SetLiveLabelColours(step);
    SetAccessibleName(time, "TIMELINE time");
    SetAccessibleName(step, "TIMELINE step");
    HWND goOn = CreatePanelButton(panel, kTimelineGoOn, "GO ON FROM HERE", 868, 15, 108, 22);
    SetUpTextButton(goOn);
    SetAccessibleName(goOn, "GO ON FROM HERE");
    SetUpExitButton(CreatePanelButton(panel, kPanelExit, "EXIT", 982, 10, 31, 31));
    SetTabOrder(slider, goOn);
    SetTabOrder(goOn, GetDlgItem(panel, kPanelExit));
    ShowTimelineTheme();
    ReadTimeline(true);
    ShowNoRun();
}

namespace {

void AttachTimelineTips(HWND panel) {
    for (const Tip& t : kTips) AttachTooltip(panel, t.id, t.text);
}

void RunTimelineCommand(HWND, int id) {
    if (id == kTimelineGoOn) GoOnFromShownMoment();
}

void TimelineNotified(HWND, int id, unsigned code) {
    if (id == kTimelineSlider && code == kSliderMoved) Moved(SliderPosition(Control(kTimelineSlider)));
}

constexpr PanelParts kTimelineParts = {AttachTimelineTips, RunTimelineCommand, nullptr, TimelineNotified};

}  // namespace

std::int32_t TimelinePanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    return PanelMessage(kTimelineParts, hwnd, message, wParam);
}

void TimelineRunStarted(bool goingOn) {
    TimelinePanelRecord& p = P();
    if (goingOn) {
        const std::uint64_t from = RunTimelineStartStep();
        p.Trail.erase(std::upper_bound(p.Trail.begin(), p.Trail.end(), from,
                                       [](std::uint64_t k, const TimelineTrailSample& s) { return k < s.Step; }),
                      p.Trail.end());
    } else {
        p.Trail.clear();
        p.TrailStride = 1;
    }
    p.TrailTicks = 0;
    ReadTimeline(true);
    Follow(ReadRunNow());
}

void TimelineFrameTick() {
    const RunNow now = ReadRunNow();
    LogTrailSample({now.timeline.LastStep, PlacesOf(now.s), View.Settings.HideTrails != 0});
    Follow(now);
}

void TimelineFollowRun() { Follow(ReadRunNow()); }

void TimelineRunStopped() {
    TimelinePanelRecord& p = P();
    ReadTimeline(true);
    if (p.Busy) return;  // the moment chosen is shown next
    long double clock;
    { clock = SimulationAccess()->ElapsedTime; }
    p.ShownStep = p.LastStep;
    SetSliderPosition(Control(kTimelineSlider), p.LastStep);
    ShowLabels(p.LastStep, clock, NoteFor(p.LastStep));
}

void ShowTimelineTheme() {
    SetSliderColours(Control(kTimelineSlider), TimelineSliderColours(View.Settings.Theme, View.Settings.HighContrast));
}

bool ShowTimelineMoment(std::uint64_t step) {
    if (SimulationRunning()) return false;
    const std::optional<TimelineMoment> m = RunMomentAt(step);
    if (!m) return false;
    const std::optional<TimelineMoment> reference = RunMeasureReference(step);
    const bool dtChanged = !SameBits(SimulationAccess()->dt, m->State.Locals.dt);
    if (!PutMomentInRecord(*m)) return false;
    // The fields stand for the moment's exact values: START takes them so.
    if (dtChanged) ShowDataSettings();
    ShowDataBodies();
    UpdateTimeDisplay();
    TimelinePanelRecord& p = P();
    ShowOrbitMoment(*m, reference ? reference->State : m->State);
    const std::vector<TrailSample> trail = TrailAt(step, PlacesOf(m->State.Locals));
    RebuildTrails(trail);
    UpdateLookAt();
    RedrawView();
    ReadTimeline(false);
    p.ShownStep = step;
    SetSliderPosition(Control(kTimelineSlider), step);
    ShowLabels(step, m->State.Locals.ElapsedTime, NoteFor(step));
    return true;
}

std::string GoOnQuestion(std::uint64_t step, std::uint64_t steps, std::size_t events) {
    std::string dropped = "The " + Plural(steps, "step", "steps") + " after it";
    if (events > 0) dropped += ", and the " + Plural(events, "change", "changes") + " made in them,";
    return "Go on from step " + std::to_string(step) + "?\n\n" + dropped + " will be dropped from the timeline.";
}

bool GoOnFromShownMoment() {
    TimelinePanelRecord& p = P();
    if (p.Busy || SimulationRunning()) return false;
    ReadTimeline(true);
    if (!p.Exists) return false;
    const std::uint64_t step = std::clamp(p.ShownStep, p.FirstStep, p.LastStep);
    const std::size_t events = static_cast<std::size_t>(
        std::count_if(p.Marks.begin(), p.Marks.end(), [&](const TimelineMark& m) { return m.Step > step; }));
    if (step < p.LastStep || events > 0) {
        const int answer = MessageBox(nullptr, GoOnQuestion(step, p.LastStep - step, events), "ZORVANT",
                                      MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
        if (answer != IDOK) return false;
    }
    // The record, the fields and the view as the moment had them, whatever
    // was done since (a Reset, an edit): that is where the run goes on from.
    if (!ShowTimelineMoment(step)) return false;
    if (p.GoOn) return p.GoOn(step);
    return GoOnFromStep(step).empty();
}

std::string OpenRunRefusal(const std::string& path, const std::string& reason) {
    return "The run could not be opened: " + path + "\n" + reason;
}

int OpenRun() {
    FileDialogRequest request;
    request.owner = Ui.Windows.hRenderHost;
    request.title = "Open Run";
    request.initialFolder = RememberedFolder(FolderKind::Runs, DocumentsFolder());
    request.filterText = "ZVA(*.zva)";
    request.filterPattern = "*.zva";
    request.defaultExtension = "zva";
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
    if (GetOpenFileName(request) == 0) return 0;
    const std::string path = request.fileName;
    RunTimeline timeline;
    const ArchiveRead read = LoadRunArchive(path, &timeline);
    std::string refused = read.Fault == ArchiveFault::None ? "" : read.Reason;
    // A run started while the dialog was open keeps its own timeline.
    if (refused.empty()) refused = ReplaceRunTimeline(std::move(timeline));
    if (!refused.empty()) {
        MessageBox(nullptr, OpenRunRefusal(path, refused), "Error", MB_OK | MB_ICONHAND);
        return 1;
    }
    RememberFolderOf(FolderKind::Runs, path);
    TimelinePanelRecord& p = P();
    // No frame of this run was sampled here: its trails start at the moment.
    p.Trail.clear();
    p.TrailStride = 1;
    // The last run's samples and chart are of other bodies now.
    ForgetOrbitRun();
    ReadTimeline(true);
    ShowTimelineMoment(p.LastStep);
    return 1;
}
