// A run as the program drives it: the bar's START and STOP, the frame timer
// and its tick, the watch that notices a run that ended by itself, and the
// controls a run disables. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// START: only while no integration thread exists. The run controls and the
// DATA fields are disabled, the fields taken into the state (a time step of
// 0 becomes 1, with a box), the run started and the frame timer armed. A start the simulation refuses (bodies at one
// place) is reported in a box and leaves everything as before.
void StartRunCommand();
// GO ON FROM HERE on the bar: as START, but the run goes on from `step` of
// its timeline (simulation/run_timeline.h GoOnFromStep) instead of taking
// the fields; the record already holds that moment. False, with a box, when
// it did not start.
bool GoOnRunCommand(std::uint64_t step);
// STOP: the run controls enabled, the frame timer off, the stop request,
// messages dispatched until the thread has ended; after a run the DATA
// fields, the time display, the view and the ORBIT panel show the state it
// ended in; then the DATA fields enabled. Also when no run is going.
void StopRunCommand();

// Id of the frame timer on the render window.
inline constexpr WPARAM kFrameTimerId = 500;
// Frame timer 500 on the render window for a frame-rate choice (0 kills it).
void SetFrameTimer(int fpsIndex);
// Interval in ms of a frame-rate choice; 0 for off (and for an unknown one).
unsigned FrameInterval(int fpsIndex);
// Text of the frame-rate label for a choice.
const char* FrameRateLabel(int fpsIndex);
// CHANGE FPS: the next frame rate, 1, 2, 5, 10, 20 a second, off, 1 ...;
// during a run the timer follows at once.
void NextFrameRate();

// Bar START and END PROGRAM, DATA Load, Save and UPDATE: off during a run.
void DisableRunControls();
void EnableRunControls();
// The DATA panel's sixteen body fields, its time step and viewer distance.
void DisableDataFields();
void EnableDataFields();

// Called by the frame tick, and by the bar's watch a few times a second
// whatever the frame rate: a run that ended by itself (the bodies met, or a
// distance stopped being finite) gets STOP's steps and one box with the
// reason, so the bar does not go on looking like a run.
void NoticeRunEnd();

// The bar's watch of a run (its timer kRunWatchTimerId, a few times a
// second while the bar shows a run): without frame ticks (0 FPS) the clock
// and the ORBIT figures are shown from here, and a run that ended by itself
// is noticed here too; nothing else would notice between slow ticks.
inline constexpr WPARAM kRunWatchTimerId = 501;
void WatchRun();

// One frame of a run: trail samples, the shown panels' live values, the
// look-at point, then the scene drawn anew.
void FrameTick();
