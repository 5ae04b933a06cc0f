#include "shell/view_menu.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "panels/data_panel.h"
#include "panels/orbit_panel.h"
#include "panels/panel_state.h"
#include "panels/recent_folders.h"
#include "panels/run_samples.h"
#include "panels/timeline_panel.h"
#include "project/output_file.h"
#include "project/run_archive.h"
#include "shell/control_bar.h"
#include "shell/panel_windows.h"
#include "simulation/run_timeline.h"
#include "simulation/simulation.h"
#include "ui/pace.h"
#include "ui/window_state.h"
#include "view/scene.h"

namespace {

// What one kind of file the menu saves is called and how it is asked for.
struct SavedKind {
    const char* title;          // the dialog's
    const char* filterText;
    const char* filterPattern;
    const char* extension;
    const char* what;           // "The <what> could not be saved: ..."
    const char* savedText;      // after a complete write
    UserFolder folder;          // where the dialog opens at first
    FolderKind remembered;      // and later: the folder last saved in
};
constexpr SavedKind kPicture = {"Save Picture",       "PNG(*.png)", "*.png", "png", "picture",
                                "PICTURE SAVED OK",   UserFolder::Pictures, FolderKind::Pictures};
constexpr SavedKind kSamples = {"Export Samples",     "CSV(*.csv)", "*.csv", "csv", "samples",
                                "SAMPLES SAVED OK",   UserFolder::Documents, FolderKind::Samples};
constexpr SavedKind kRun = {"Save Run",       "ZVA(*.zva)", "*.zva", "zva", "run",
                            "RUN SAVED OK",   UserFolder::Documents, FolderKind::Runs};

std::string StartFolder(const SavedKind& kind) {
    std::string folder = GetUserFolder(kind.folder);
    if (folder.empty()) folder = GetUserFolder(UserFolder::Home);
    return RememberedFolder(kind.remembered, folder);
}

// The project's file name without its folder and extension.
std::string ProjectStem() {
    std::string name = Panels.Project.ProjectFileName.substr(Panels.Project.ProjectFileName.rfind('/') + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() ? "zorvant" : name;
}

std::string ElapsedSeconds() {
    const long double elapsed = SimulationAccess()->ElapsedTime;
    // Whole seconds read best in a name; the digits of a step are no use there.
    double t = static_cast<double>(elapsed);
    if (std::fabs(t) >= 1 && std::fabs(t) < 1e15) t = std::round(t);
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, t);
    return std::string(buf, r.ptr) + "s";
}

// The save dialog, then the overwrite question, the write and the boxes as
// the project's Save has them.
int SaveThroughDialog(const SavedKind& kind, const std::string& proposed, const std::string& bytes) {
    FileDialogRequest request;
    request.owner = Ui.Windows.hRenderHost;
    request.title = kind.title;
    request.fileName = proposed;
    request.initialFolder = StartFolder(kind);
    request.filterText = kind.filterText;
    request.filterPattern = kind.filterPattern;
    request.defaultExtension = kind.extension;
    // Explorer style only: the overwrite question is ours.
    request.flags = OFN_EXPLORER;
    if (GetSaveFileName(request) == 0) return 0;
    const std::string path = request.fileName;
    if (SaveChosenFile(path, kind.what, kind.savedText,
                       [&](const std::string& to) { return WriteWholeFile(to, bytes); }))
        RememberFolderOf(kind.remembered, path);
    return 1;
}

}  // namespace

std::string PictureFileName() { return ProjectStem() + "-" + ElapsedSeconds() + ".png"; }
std::string SamplesFileName() { return ProjectStem() + "-" + ElapsedSeconds() + ".csv"; }
std::string RunFileName() { return ProjectStem() + "-" + ElapsedSeconds() + ".zva"; }

void ResetViewMenuFolders() { ForgetRememberedFolders(); }

void ToggleAlwaysShowBodies() {
    View.Settings.AlwaysShowBodies = static_cast<std::int16_t>(~View.Settings.AlwaysShowBodies);
    RedrawView();
}

int SavePicture() {
    // The picture of the moment the user asked for it, not of when the
    // dialog closes: a run goes on meanwhile.
    FramePixels frame;
    std::string png;
    if (RenderFrameAndRead(frame)) png = EncodePng(frame.Width, frame.Height, frame.Rgb);
    if (png.empty()) {
        MessageBox(nullptr, "The view could not be read: no picture was saved.", "Error", MB_OK | MB_ICONHAND);
        return 1;
    }
    return SaveThroughDialog(kPicture, PictureFileName(), png);
}

int ExportSamples(EnergyKind kind, std::span<const RunSample> samples) {
    return SaveThroughDialog(kSamples, SamplesFileName(), RunSamplesCsv(kind, samples));
}

int ExportSamples() {
    // A copy: the log may grow while the dialog is open.
    const RunSampleLog log = RunSamples();
    const std::vector<RunSample> samples(log.Samples.begin(), log.Samples.end());
    return ExportSamples(log.Kind, samples);
}

int SaveRun() {
    // The run as it is now: it may go on while the dialog is open.
    const RunTimeline timeline = CopyRunTimeline();
    if (timeline.Empty()) {
        MessageBox(nullptr, "There is no run to save: START one first.", "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    return SaveThroughDialog(kRun, RunFileName(), EncodeRunArchive(timeline));
}

HMENU BuildViewMenu() {
    HMENU pace = CreatePopupMenu();
    for (int i = 0; i < kPaceChoiceCount; ++i)
        AppendMenu(pace, MF_STRING | (i == Ui.Choices.PaceIndex ? MF_CHECKED : 0), kViewMenuPace + i,
                   kPaceChoices[static_cast<std::size_t>(i)].Label);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING | (Ui.Bar.OrbitDlgShown == SW_SHOW ? MF_CHECKED : 0), kViewMenuShowOrbit,
               "Show ORBIT dialog");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<std::uintptr_t>(pace), "Pace");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING, kViewMenuSavePicture, "Save picture...");
    AppendMenu(menu, MF_STRING | (RunSamples().Samples.empty() ? MF_GRAYED : 0), kViewMenuExportSamples,
               "Export samples...");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING | (TimelinePanel.Shown == SW_SHOW ? MF_CHECKED : 0), kViewMenuShowTimeline,
               "Show TIMELINE dialog");
    const RunTimelineOverview timeline = ReadRunTimelineOverview(false);
    AppendMenu(menu, MF_STRING | (timeline.Exists ? 0 : MF_GRAYED), kViewMenuSaveRun, "Save run...");
    AppendMenu(menu, MF_STRING | (timeline.Running ? MF_GRAYED : 0), kViewMenuOpenRun, "Open run...");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING | (View.Settings.AlwaysShowBodies != 0 ? MF_CHECKED : 0), kViewMenuAlwaysShowBodies,
               "Always show bodies");
    AppendMenu(menu, MF_STRING | (View.Settings.HighContrast != 0 ? MF_CHECKED : 0), kViewMenuHighContrast, "High contrast");
    return menu;
}

void RunViewMenuCommand(int id) {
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
    default: break;
    }
}

void ShowViewMenu(int x, int y) {
    HMENU menu = BuildViewMenu();
    const int id = TrackPopupMenu(menu, x, y, Ui.Windows.hRenderHost);
    DestroyMenu(menu);
    // The program may have ended while the menu was open.
    if (id != 0 && IsWindow(Ui.Windows.hGLWnd)) RunViewMenuCommand(id);
}
