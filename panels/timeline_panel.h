// The TIMELINE panel: a slider over the run's timeline (simulation/
// run_timeline.h) from its START to now, with its changes marked by kind,
// the moment's time in the TIME panel's unit and its step, and GO ON FROM
// HERE. Moving the slider (the pointer, the keys, a screen reader) shows that
// moment as the run had it, to the bit: the record, the DATA fields, the
// time display, the ORBIT figures and the view, its trails rebuilt from the
// frame samples taken before it. During a run the slider follows the run;
// a move pauses it as STOP does, at the moment chosen. GO ON FROM HERE asks
// before it drops the later part, then runs on from the moment shown. Open
// run... reads a run archive onto the timeline. User-interface thread only.
//
// Trails at a moment: rebuilt from the samples the frame ticks took of this
// timeline (each the exact state at its step), those before the moment,
// newest first, stopping where the trails were hidden, with the moment
// itself as their heads. So the trail is the one the run drew then, never
// a made-up one; where no tick sampled (0 FPS, an opened run) the trail
// starts at the moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controls/timeline_slider.h"
#include "platform/platform.h"
#include "simulation/run_timeline.h"
#include "view/scene.h"

enum TimelineId : int {
    kTimelineSlider = 401,
    kTimelineTime = 402,  // the moment's clock, in the TIME panel's unit
    kTimelineStep = 403,  // the moment's step
    kTimelineNote = 404,  // what the moment is (a change, the run going on ...)
    kTimelineGoOn = 405,  // GO ON FROM HERE
};

inline constexpr int kTimelinePanelWidth = 1024, kTimelinePanelHeight = 64;

// A frame tick's sample of a run: its step on the timeline and both bodies'
// places then; `cut` when the trails were hidden at that tick (the live
// trails dropped their history there).
struct TimelineTrailSample {
    std::uint64_t Step = 0;
    TrailSample Places;
    bool Cut = false;
};
// The most samples kept; when full, every second one goes and from then on
// every second tick is kept, as the run's own log does.
inline constexpr std::size_t kTimelineTrailCapacity = 65536;

// Everything the panel keeps, with its start values.
struct TimelinePanelRecord {
    HWND Window = nullptr;  // the panel
    int Shown = SW_HIDE;    // the bar's record of it: SW_SHOW or SW_HIDE
    // The timeline as last read.
    bool Exists = false;
    std::uint64_t FirstStep = 0, LastStep = 0;
    std::size_t EventCount = 0;
    std::vector<TimelineMark> Marks;
    std::uint64_t ShownStep = 0;  // the moment the slider and the labels show
    // A move is being shown (a pause may pump messages); a move that came
    // meanwhile waits here and is shown next.
    bool Busy = false;
    std::optional<std::uint64_t> Pending;
    // The frame samples of this timeline, steps rising.
    std::vector<TimelineTrailSample> Trail;
    std::size_t TrailCapacity = kTimelineTrailCapacity;
    std::uint64_t TrailStride = 1, TrailTicks = 0;
    // What the panel asks of the shell, which sets them at start-up; each may
    // stay 0 (then the panel does without).
    void (*StopRun)() = nullptr;                 // the bar's STOP
    bool (*GoOn)(std::uint64_t step) = nullptr;  // the bar's start going on from the step
};
extern TimelinePanelRecord TimelinePanel;
// Start values (start-up).
void ResetTimelinePanel();

void BuildTimelinePanel();
std::int32_t TimelinePanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The shell tells the panel of the run: START (or a go-on) started one; a
// frame tick (one trail sample, the slider follows); a look without a tick
// (0 FPS: the slider follows); STOP ended it (the slider at its end, unless
// a move chose a moment meanwhile).
void TimelineRunStarted(bool goingOn);
void TimelineFrameTick();
void TimelineFollowRun();
void TimelineRunStopped();
// The slider in the colours of the view's theme and the high-contrast look.
void ShowTimelineTheme();
SliderColours TimelineSliderColours(std::int16_t theme, std::int16_t highContrast);

// Outside a run: shows the moment at `step` (as a move of the slider does).
// False, changing nothing, when the timeline does not hold it.
bool ShowTimelineMoment(std::uint64_t step);
// GO ON FROM HERE: from the moment shown, after the question when anything
// after it would be dropped. False when nothing was started.
bool GoOnFromShownMoment();
// The question GO ON FROM HERE asks before dropping `steps` steps and
// `events` changes after `step`.
std::string GoOnQuestion(std::uint64_t step, std::uint64_t steps, std::size_t events);

// Open run...: a run archive chosen in the open dialog onto the timeline,
// its last moment shown. A file that cannot be read, or is no run archive of
// this program (foreign, another version, cut short, damaged), is refused
// in a box with its reason and changes nothing; so does a run in progress.
// 0 when the dialog was cancelled, else 1.
int OpenRun();
// The box's text for a refused archive.
std::string OpenRunRefusal(const std::string& path, const std::string& reason);
