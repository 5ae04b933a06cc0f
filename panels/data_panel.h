// The DATA panel's control ids and the project's Load and Save, as the
// control bar and the tests see them. User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "project/project_file.h"

// Control ids of the DATA panel.
enum DataId : int {
    kDataLoad = 107,
    kDataSave = 112,
    kDataReset = 113,
    kDataUpdate = 121,  // "UPDATE PROJECT DATA"
    kDataExit = 199,
    kDataBody1 = 201,  // 201..208: X, Y, Z, VX, VY, VZ, M, RO of body 1
    kDataBody2 = 211,  // 211..218: the same for body 2
    kDataDt = 337,
    kDataViewer = 339,
};
inline constexpr int kDataFieldsPerBody = 8;

// The box that says a density of 0 became 1.
void ShowDensityMessage();

// The project's file name and what its last load found are the panels'
// record (Panels.Project, panels/panel_state.h).

// Asks for a file and writes dt, ViewerDistance and the bodies' current
// values into it. 0 when the dialog was cancelled, else 1 (also when nothing
// was saved; the boxes say why).
int SaveProject();
// The same with the values to write given.
int SaveProject(const ProjectValues& values);

// Asks for a file and reads it into the initial copy of the bodies, which
// then becomes the current state, with the clock at 0. Returns 1 when a
// file was read, 0 when nothing was: cancelled (ProjectFileName is then
// ""), or unreadable or no project (a box says so; the name and the panel's
// title stay as they were).
int LoadProject();

// The box after a load of a file the reader found damaged: its path, what
// it found (one line each) and that the values are to be checked.
std::string DamageWarningText(const std::string& path, const std::vector<std::string>& lines);
// Shows that box for the last LoadProject, once, when it found damage;
// called when the panel and the view show what was loaded.
void ShowLoadDamage();
