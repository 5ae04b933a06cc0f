/*
 * Builds the view's context menu, runs the command chosen from it, and writes pictures, samples
 * and runs to files. ShowViewMenu is the usual way in: it builds a fresh menu, waits for a choice
 * and hands the id to RunViewMenuCommand, which can also be called without a menu. Checks and
 * greying are read from the program's state at each build, so a command that changes that state
 * has no menu to update. The three save commands finish their data before SaveThroughDialog is
 * called, because a run may go on while the dialog is open.
 */
#include "shell/view_menu.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "panels/data_panel.h"
#include "panels/exact_run.h"
#include "panels/manoeuvre_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "panels/recent_folders.h"
#include "panels/run_samples.h"
#include "panels/save_dialog.h"
#include "panels/study_window.h"
#include "panels/timeline_panel.h"
#include "panels/tool_panels.h"
#include "project/output_file.h"
#include "project/run_archive.h"
#include "shell/control_bar.h"
#include "shell/panel_windows.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "ui/pace.h"
#include "ui/window_state.h"
#include "view/ghost.h"
#include "view/scene.h"

namespace {

// The extension is written out again in PictureFileName, and likewise for the two kinds below, so
// a change here needs the same change there.
constexpr SavedKind kPicture = {
    "Save Picture",       "PNG(*.png)",        "*.png", "png", "picture", "PICTURE SAVED OK",
    UserFolder::Pictures, FolderKind::Pictures};
constexpr SavedKind kSamples = {
    "Export Samples",      "CSV(*.csv)",       "*.csv", "csv", "samples", "SAMPLES SAVED OK",
    UserFolder::Documents, FolderKind::Samples};
constexpr SavedKind kRun = {"Save Run",     "ZVA(*.zva)",          "*.zva",         "zva", "run",
                            "RUN SAVED OK", UserFolder::Documents, FolderKind::Runs};

std::string ElapsedSeconds() {
    const long double elapsed = SimulationAccess()->ElapsedTime;
    // Whole seconds read best in a name; the digits of a step are no use there.
    double t = static_cast<double>(elapsed);
    // Below 1 s the fraction stays, or 0.25 would be named 0s; 59.6 becomes 60. A NaN or an
    // infinity fails these tests and goes on unrounded.
    if (std::fabs(t) >= 1 && std::fabs(t) < 1e15) t = std::round(t);
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, t);
    // to_chars writes no terminating zero, so the text ends at r.ptr.
    return std::string(buf, r.ptr) + "s";
}

}  // namespace

std::string PictureFileName() { return ProjectFileStem() + "-" + ElapsedSeconds() + ".png"; }
std::string SamplesFileName() { return ProjectFileStem() + "-" + ElapsedSeconds() + ".csv"; }
std::string RunFileName() { return ProjectFileStem() + "-" + ElapsedSeconds() + ".zva"; }

void ResetViewMenuFolders() { ForgetRememberedFolders(); }

void ToggleAlwaysShowBodies() {
    // Flips between 0 and -1, the two values that ~ turns into each other. A start value of 1
    // would become -2, which still counts as on, so on must be stored as -1.
    View.Settings.AlwaysShowBodies = static_cast<std::int16_t>(~View.Settings.AlwaysShowBodies);
    RedrawView();
}

int SavePicture() {
    // The picture of the moment the user asked for it, not of when the
    // dialog closes: a run goes on meanwhile.
    FramePixels frame;
    std::string png;
    if (RenderFrameAndRead(frame)) png = EncodePng(frame.Width, frame.Height, frame.Rgb);
    // Empty stands for both failures, a frame that could not be read and one that could not be
    // encoded. The result is 1 because 0 is kept for a cancelled dialog.
    if (png.empty()) {
        MessageBox(nullptr, "The view could not be read: no picture was saved.", "Error", MB_OK | MB_ICONHAND);
        return 1;
    }
    return SaveThroughDialog(Ui.Windows.hRenderHost, kPicture, PictureFileName(), png);
}

int ExportSamples(EnergyKind kind, std::span<const RunSample> samples) {
    return SaveThroughDialog(Ui.Windows.hRenderHost, kSamples, SamplesFileName(), RunSamplesCsv(kind, samples));
}

int ExportSamples() {
    // A copy: the log may grow while the dialog is open.
    const RunSampleLog log = RunSamples();
    // The span needs contiguous storage, and this vector outlives the call that uses it. An empty
    // log is not refused here: the greyed menu item keeps the user from asking.
    const std::vector<RunSample> samples(log.Samples.begin(), log.Samples.end());
    return ExportSamples(log.Kind, samples);
}

int SaveRun() {
    // The run as it is now: it may go on while the dialog is open.
    const RunTimeline timeline = CopyRunTimeline();
    // Tested here as well as by the greyed item, since RunViewMenuCommand does not look at what
    // the menu greyed.
    if (timeline.Empty()) {
        MessageBox(nullptr, "There is no run to save: START one first.", "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    return SaveThroughDialog(Ui.Windows.hRenderHost, kRun, RunFileName(), EncodeRunArchive(timeline));
}

HMENU BuildViewMenu() {
    HMENU pace = CreatePopupMenu();
    // The id carries the index: choice 2 gets 102, and RunViewMenuCommand subtracts kViewMenuPace
    // to get 2 back.
    for (int i = 0; i < kPaceChoiceCount; ++i)
        AppendMenu(pace, MF_STRING | (i == Ui.Choices.PaceIndex ? MF_CHECKED : 0), kViewMenuPace + i,
                   kPaceChoices[static_cast<std::size_t>(i)].Label);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING | (Ui.Bar.OrbitDlgShown == SW_SHOW ? MF_CHECKED : 0), kViewMenuShowOrbit,
               "Show ORBIT dialog");
    // From here the submenu belongs to the menu, and destroying the menu destroys both.
    AppendMenu(menu, MF_POPUP, reinterpret_cast<std::uintptr_t>(pace), "Pace");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING, kViewMenuSavePicture, "Save picture...");
    AppendMenu(menu, MF_STRING | (RunSamples().Samples.empty() ? MF_GRAYED : 0), kViewMenuExportSamples,
               "Export samples...");
    AppendMenu(menu, MF_STRING, kViewMenuAccuracyStudy, "Accuracy study...");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING | (TimelinePanel.Shown == SW_SHOW ? MF_CHECKED : 0), kViewMenuShowTimeline,
               "Show TIMELINE dialog");
    // One reading serves both items below, so they speak of the same moment.
    const RunTimelineOverview timeline = ReadRunTimelineOverview(false);
    AppendMenu(menu, MF_STRING | (timeline.Exists ? 0 : MF_GRAYED), kViewMenuSaveRun, "Save run...");
    AppendMenu(menu, MF_STRING | (timeline.Running ? MF_GRAYED : 0), kViewMenuOpenRun, "Open run...");
    AppendMenu(menu, MF_STRING | (ManoeuvrePanelState().Shown == SW_SHOW ? MF_CHECKED : 0), kViewMenuShowManoeuvre,
               "Show MANOEUVRE dialog");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING | (View.Settings.AlwaysShowBodies != 0 ? MF_CHECKED : 0), kViewMenuAlwaysShowBodies,
               "Always show bodies");
    AppendMenu(menu, MF_STRING | (ExactOrbitState().ShowExactOrbit != 0 ? MF_CHECKED : 0), kViewMenuShowExactOrbit,
               "Show exact orbit");
    AppendMenu(menu, MF_STRING | (View.Settings.HighContrast != 0 ? MF_CHECKED : 0), kViewMenuHighContrast,
               "High contrast");
    return menu;
}

void RunViewMenuCommand(int id) {
    // The pace ids are a computed range, so they are tested before the switch; other ids must stay
    // outside it.
    if (id >= kViewMenuPace && id < kViewMenuPace + kPaceChoiceCount) {
        ChoosePace(id - kViewMenuPace);
        return;
    }
    switch (id) {
    case kViewMenuShowOrbit: ToggleOrbitPanel(); break;
    case kViewMenuSavePicture: SavePicture(); break;
    case kViewMenuExportSamples: ExportSamples(); break;
    case kViewMenuAlwaysShowBodies: ToggleAlwaysShowBodies(); break;
    case kViewMenuHighContrast: ToggleHighContrast(); break;
    case kViewMenuShowTimeline: TogglePanel(TimelinePanel.Window, TimelinePanel.Shown); break;
    case kViewMenuSaveRun: SaveRun(); break;
    case kViewMenuOpenRun: OpenRun(); break;
    case kViewMenuShowExactOrbit: ToggleExactOrbit(); break;
    case kViewMenuAccuracyStudy: OpenAccuracyStudy(AccuracyStudyRequest()); break;
    case kViewMenuShowManoeuvre: ToggleManoeuvrePanel(); break;
    default: break;
    }
}

void ShowViewMenu(int x, int y) {
    HMENU menu = BuildViewMenu();
    // 0 means the menu was closed without a choice, so no command may have the id 0.
    const int id = TrackPopupMenu(menu, x, y, Ui.Windows.hRenderHost);
    DestroyMenu(menu);
    // The program may have ended while the menu was open.
    if (id != 0 && IsWindow(Ui.Windows.hGLWnd)) RunViewMenuCommand(id);
}
