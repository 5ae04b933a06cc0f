// The view's context menu, opened by a right-button click in the view, and
// its commands: the ORBIT panel, the pace of runs, a picture of the view, the
// run's samples as CSV, an accuracy study of the time step, the TIMELINE
// panel, the run saved and opened as a run archive, and whether small
// bodies are drawn as markers and the exact orbit as a ghost.
#pragma once

#include <span>
#include <string>

#include "platform/platform.h"
#include "simulation/orbit.h"
#include "simulation/trajectory_csv.h"

// Command ids of the menu's items.
enum ViewMenuId : int {
    kViewMenuShowOrbit = 1,
    kViewMenuSavePicture = 2,
    kViewMenuExportSamples = 3,
    kViewMenuAlwaysShowBodies = 4,
    kViewMenuHighContrast = 5,
    kViewMenuShowTimeline = 6,
    kViewMenuSaveRun = 7,
    kViewMenuOpenRun = 8,
    // The exact orbit (panels/exact_run.h, panels/study_window.h).
    kViewMenuShowExactOrbit = 30,
    kViewMenuAccuracyStudy = 31,
    kViewMenuShowManoeuvre = 32,
    kViewMenuPace = 100,  // + the index of the pace choice (ui/pace.h)
};

// The menu as things stand: Show ORBIT dialog checked while the panel is
// shown, the pace in effect checked, Export samples... greyed while there
// are no samples of a run, Show TIMELINE dialog checked while that panel is
// shown, Save run... greyed while there is no run, Open run... during one,
// Always show bodies checked while it is on. The caller destroys it.
HMENU BuildViewMenu();

// Shows the menu with its corner at screen point (x, y) and runs the
// command chosen, if any.
void ShowViewMenu(int x, int y);

// Runs the command of a menu id; other ids do nothing.
void RunViewMenuCommand(int id);

// Always show bodies: AlwaysShowBodies toggled, then the view redrawn.
void ToggleAlwaysShowBodies();

// Save picture...: the view as it is drawn now, at its size in pixels, into
// a PNG file chosen in the save dialog. 0 when the dialog was cancelled,
// else 1 (the boxes say what happened), as Save does.
int SavePicture();

// Export samples...: the samples as CSV (zorvant-batch's columns and number
// form, then r and v) into a file chosen in the save dialog. Returns as
// SavePicture. Without arguments: the run's samples (panels/run_samples.h),
// from its START to its STOP, or to the last frame tick while it goes on.
int ExportSamples(EnergyKind kind, std::span<const RunSample> samples);
int ExportSamples();

// Save run...: the run's timeline (its start, keyframes and changes) as a
// run archive (.zva) into a file chosen in the save dialog, as it is when
// asked (a run goes on meanwhile). Returns as SavePicture; with no run, a
// box says so and the result is 1.
int SaveRun();

// The names the dialogs propose: the project's name and the elapsed time
// in seconds (whole seconds from 1 s on), "Sun-Earth-31557600s.png";
// "zorvant-0s.png" before any project.
std::string PictureFileName();
std::string SamplesFileName();
std::string RunFileName();

// Forgets the folders the dialogs last saved in (a fresh start in tests).
void ResetViewMenuFolders();
