// The timeline of the window program's run in progress, or of its last run:
// the keyframes the integration thread keeps and the changes the user made
// during the run (simulation/timeline.h), and what the TIMELINE panel, the
// view menu's Save run... and Open run... and "Go on from here" do with it.
//
// START begins a new timeline from the state it starts from (step 0).
// During the run the thread keeps a keyframe at each multiple of the
// spacing (the policy of SetRunKeyframePolicy), and whenever it takes the
// record back after a SimulationAccess whose scope changed anything it
// steps with (bodies, clock) or shows (masses, densities), it logs the new
// state as an event at the step it parked after. A pace change is no change
// of state. A change made in the scope that also stops the run never takes
// effect in it and is not logged.
//
// Threads: call everything here from the user-interface thread (or another
// thread that may take a SimulationAccess). During a run the timeline is
// read inside a SimulationAccess only (each function takes its own, which
// inside an open one joins its park), and a replay runs after the access,
// on a copy of what it needs, so a scrub holds the run for the copy of one
// keyframe only.
//   if (auto m = RunMomentAt(step)) PutMomentInRecord(*m);   // after STOP
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulation/timeline.h"

// The keyframe policy of the runs START begins from now on
// (KeyframePolicy::Program() until changed). False, changing nothing, for a
// policy that is not Valid().
bool SetRunKeyframePolicy(const KeyframePolicy& policy);
KeyframePolicy RunKeyframePolicy();

// What a change is, for the timeline's mark. Call inside the
// SimulationAccess that makes the change; without it the thread names the
// change from what changed (only velocities: an impulse; only the clock:
// the clock; the bodies set to their initial copy: a reset; else an edit).
void TagRunChange(TimelineEventKind kind);

struct TimelineMark {
    std::uint64_t Step;
    TimelineEventKind Kind;
};

// The timeline at a glance: what a slider needs, read at one park.
struct RunTimelineOverview {
    bool Exists = false;          // a run was started (or a timeline opened)
    bool Running = false;         // the run is still going on
    std::uint64_t FirstStep = 0;  // the slider's range
    std::uint64_t LastStep = 0;
    std::uint64_t Spacing = 0;  // steps between keyframes now
    std::size_t Keyframes = 0;
    std::size_t MemoryBytes = 0;      // what the keyframes and events take
    std::size_t EventCount = 0;       // the events kept
    std::vector<TimelineMark> Marks;  // the events, in order (empty unless asked for)
};
// withMarks false leaves Marks empty: a look at every frame of a run copies
// them only when EventCount or FirstStep says they changed.
RunTimelineOverview ReadRunTimelineOverview(bool withMarks = true);

// The timeline step the run in progress (or the last run) started from: 0
// after START, the step gone on from after GoOnFromStep. A run's own step
// count (RunStepCount) plus this is its step on the timeline.
std::uint64_t RunTimelineStartStep();

// The state the run's figures at `step` are measured against, as the run
// measured them (its energy drift): the state after the last change at or
// before the step that moved or sped the bodies (an impulse, a reset, an
// edit, a burn; a change of the clock alone is none), else the timeline's
// first state. nullopt when the timeline does not hold the step.
std::optional<TimelineMoment> RunMeasureReference(std::uint64_t step);

// The state of the run at `step`, exactly as the run had it: replayed from
// the nearest kept state at or before it. nullopt when the timeline does
// not hold the step (before its first, after its last, or no run yet). A run
// in progress goes on meanwhile.
std::optional<TimelineMoment> RunMomentAt(std::uint64_t step);

// A copy of the whole timeline (for Save run...). During a run the copy is
// made inside one SimulationAccess (a few milliseconds when it is full).
RunTimeline CopyRunTimeline();

// Outside a run: the timeline becomes t (Open run...). Returns "" or the
// reason nothing changed (a run in progress, an empty timeline).
std::string ReplaceRunTimeline(RunTimeline t);

// Outside a run: the record holds the moment's bodies, clock, dt, masses and
// densities; the initial copy is not touched. False, changing nothing,
// during a run. The spheres' radii are the view's (ComputeRadius,
// view/scene.h): whoever shows the moment has them follow.
bool PutMomentInRecord(const TimelineMoment& m);

// Outside a run: drops what the timeline holds after `step`, puts the state
// at it into the record and starts a run that goes on from it with the
// coefficients and dt it had, its steps counting on from `step`. Returns ""
// or the reason it did not start (then nothing was dropped): a run in
// progress, a step the timeline does not hold, or StartSimulation's reasons.
std::string GoOnFromStep(std::uint64_t step);
