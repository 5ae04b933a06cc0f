// The accuracy study window: the project run for a range of time steps
// around the current one, over the same simulated time, each run measured
// against the exact two-body motion (batch/study.h: zorvant-batch's --study,
// on every processor in the background), and a log-log chart of the
// position error and the energy error against dt with the current dt marked
// and the fitted order written beside it. Its lines, CSV and order are
// zorvant-batch's for the same start, time steps and time. It is a tool
// panel of its own (kToolPanels), opened from the view's menu; closing it
// hides it and lets a study go on. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "batch/study.h"
#include "platform/platform.h"

enum StudyId : int {
    kStudyFrom = 401,  // fields: the time steps from, to, how many, the time
    kStudyTo = 402,
    kStudyCount = 403,
    kStudyTime = 404,
    kStudyRun = 411,  // buttons
    kStudyCancel = 412,
    kStudyCsv = 413,
    kStudyPng = 414,
    kStudyStatus = 421,  // what the study is doing, or how it ended
    kStudyChart = 430,
};

inline constexpr int kStudyWidth = 430, kStudyHeight = 495;
// Where it opens: left of the host's client area, level with its top.
inline constexpr int kStudyHostX = -446, kStudyHostY = 0;

// What a study studies (the shell works it out: the run's START over its
// length, or the state now over one orbit).
struct StudyRequest {
    std::string Why;       // "" when it can be studied; else why not (a box says it)
    BatchStart Base;       // the start, its clock 0
    long double Time = 0;  // s every run makes
    std::string Origin;    // for the status line: "the run's START over its 8766 steps"
};

// The window's record: its handle and the record of whether it is shown,
// and the study in progress or the last one.
struct StudyJob;
struct AccuracyStudyRecord {
    HWND hStudyDlg = nullptr;
    int StudyDlgShown = 0;  // SW_HIDE
    HFONT ChartFont = nullptr;
    bool HasRequest = false;  // the last request, which RUN studies again with the fields' values
    StudyRequest Request;
    StudyJob* Job = nullptr;  // owned; ended and deleted by ResetAccuracyStudy
};
AccuracyStudyRecord& AccuracyStudyState();
// Ends a study in progress and forgets it and the last request; the window
// recorded as hidden (start-up).
void ResetAccuracyStudy();

void BuildStudyWindow();
std::int32_t StudyWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// "Accuracy study...": shows the window; unless a study is going on, fills
// its fields for the request (the time steps from dt/8 to 8 dt, 13 of them
// in a constant ratio, and its time) and starts it. A request that cannot
// be studied shows why and starts nothing.
void OpenAccuracyStudy(const StudyRequest& request);
// RUN: a study of the fields' time steps and time from the last request's
// start (a field that is not a number is refused with a box). CANCEL: no
// further run begins; the finished ones stay.
void StartAccuracyStudy();
void CancelAccuracyStudy();
bool AccuracyStudyRunning();
// Waits (dispatching messages) until the study has ended, at most timeoutMs.
bool AwaitAccuracyStudy(int timeoutMs);

// What the study has shown: zorvant-batch's lines for the runs done (in dt
// order) and, once all are done, its order line; the CSV of
// --study --summary.
std::string AccuracyStudyLines();
std::string AccuracyStudyCsv();
// Export CSV... and Save picture... of the window (the save dialogs).
int ExportAccuracyStudyCsv();
int SaveAccuracyStudyPicture();
// The chart in the colours of the view's theme.
void ShowAccuracyStudyTheme();
