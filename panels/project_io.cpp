// Saving and loading a project through the file dialogs, on the project
// file's writer and reader (project/project_file.h).
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "panels/data_panel.h"
#include "panels/panel_state.h"
#include "panels/recent_folders.h"
#include "panels/save_dialog.h"
#include "project/project_file.h"
#include "simulation/run_start.h"
#include "simulation/simulation.h"
#include "ui/window_state.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

constexpr std::uint32_t kOpenFlags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_LONGNAMES;

// The examples' folder, which the program ships.
std::string ProjectFolder() { return Ui.AppPath + "Projects/"; }

// Where Save proposes to write a project named `fileName` (a full path once
// loaded or saved, else a bare name): the folder of that path, else the one
// last saved in, else the examples' folder, as the dialog's start folder and
// the proposed name. Never a folder that exists but cannot be written (the
// examples, installed) and never over a shipped example: the user's
// documents folder then, with the same name.
void ProposeSave(const std::string& fileName, FileDialogRequest& request) {
    const std::string own = FolderOf(fileName);
    const std::string name = fileName.substr(own.size());
    const std::string folder = own.empty() ? RememberedFolder(FolderKind::SavedProjects, ProjectFolder()) : own;
    std::error_code ec;
    const bool exists = std::filesystem::is_directory(folder, ec);
    const bool shippedExample = folder == ProjectFolder() && PathExists(folder + name);
    if ((exists && !IsWritableFolder(folder)) || shippedExample) {
        request.initialFolder = DocumentsFolder();
        request.fileName = request.initialFolder + name;
        return;
    }
    request.initialFolder = own.empty() ? folder : ProjectFolder();
    request.fileName = fileName;
}

ProjectValues CurrentValues() {
    ProjectValues v;
    SimulationAccess sim;
    v.dt = sim->dt;
    v.ViewerDistance = View.Camera.ViewerDistance;
    for (int b = 1; b <= ProjectValues::kBodies && b <= Sim.BodyCount; ++b) {
        ProjectBody& p = v.Body[static_cast<std::size_t>(b)];
        p.X = sim->X[b];
        p.Y = sim->Y[b];
        p.Z = sim->Z[b];
        p.VX = sim->VX[b];
        p.VY = sim->VY[b];
        p.VZ = sim->VZ[b];
        p.M = sim->M[b];
        p.RO = sim->RO[b];
    }
    return v;
}

void TakeInitialCopy(const ProjectValues& v) {
    SimulationAccess sim;
    // A project is a start: its clock starts at 0, as zorvant-batch's does.
    sim->ElapsedTime = 0;
    sim->dt = v.dt;
    View.Camera.ViewerDistance = v.ViewerDistance;
    for (int b = 1; b <= ProjectValues::kBodies && b <= Sim.BodyCount; ++b) {
        const ProjectBody& p = v.Body[static_cast<std::size_t>(b)];
        sim->X0[b] = p.X;
        sim->Y0[b] = p.Y;
        sim->Z0[b] = p.Z;
        sim->VX0[b] = p.VX;
        sim->VY0[b] = p.VY;
        sim->VZ0[b] = p.VZ;
        sim->M0[b] = p.M;
        sim->RO0[b] = p.RO;
    }
}

}  // namespace

// The values are taken before the dialog opens, so the file holds the state at the moment of the
// command even if a run goes on while the user picks a name.
int SaveProject() { return SaveProject(CurrentValues()); }

int SaveProject(const ProjectValues& values) {
    if (Panels.Project.ProjectFileName.empty()) Panels.Project.ProjectFileName = "objects.TXT";
    FileDialogRequest request;
    request.owner = Ui.Windows.hDataDlg;
    request.title = "Save Project";
    ProposeSave(Panels.Project.ProjectFileName, request);
    request.filterText = "TXT(*.TXT)";
    request.filterPattern = "*.TXT";
    request.defaultExtension = "TXT";
    // Explorer style only: the overwrite question is ours.
    request.flags = OFN_EXPLORER;
    if (GetSaveFileName(request) == 0) return 0;
    const std::string chosen = request.fileName;

    // Written beside the target and renamed over it: a failure leaves the
    // old file as it was. The title and the next proposal name the file
    // only once it is written: a save that failed names nothing.
    SaveChosenFile(
        chosen, "project", "PROJECT SAVED OK", [&](const std::string& path) { return SaveProjectFile(path, values); },
        [&] {
            Panels.Project.ProjectFileName = chosen;
            SetWindowText(Ui.Windows.hDataDlg, "ZORVANT DATA - " + Panels.Project.ProjectFileName);
            RememberFolderOf(FolderKind::SavedProjects, Panels.Project.ProjectFileName);
        });
    return 1;
}

int LoadProject() {
    // A load that fails changes nothing: the name and the title stay.
    const std::string previousName = Panels.Project.ProjectFileName;
    const std::string previousTitle = GetWindowText(Ui.Windows.hDataDlg);
    Panels.Project.LoadDamage.clear();
    Panels.Project.ProjectFileName.clear();
    FileDialogRequest request;
    request.owner = Ui.Windows.hDataDlg;
    request.title = "Open Project";
    request.initialFolder = RememberedFolder(FolderKind::Projects, ProjectFolder());
    request.filterText = "TXT(*.txt)";
    request.filterPattern = "*.txt";
    request.defaultExtension = "TXT";
    request.flags = kOpenFlags;
    const int result = GetOpenFileName(request);
    Panels.Project.ProjectFileName = request.fileName;

    SetWindowText(Ui.Windows.hDataDlg, "DATA dialog - " + Panels.Project.ProjectFileName);
    if (Panels.Project.ProjectFileName.empty() || result != 1) {
        Panels.Project.ProjectFileName.clear();
        MessageBox(nullptr, "Nothing changed !", "ZORVANT", MB_OK);
        return 0;
    }

    // A pipe or a device is waited for a few seconds at most.
    ProjectValues values;
    std::vector<std::string> damage;
    ProjectLoadOptions options;
    options.Warnings = &damage;
    const std::string reason = LoadProjectFile(Panels.Project.ProjectFileName, values, options);
    if (!reason.empty()) {
        // A file that cannot be read, or holds no project, must not load as
        // zeros: nothing changes.
        const std::string path = Panels.Project.ProjectFileName;
        Panels.Project.ProjectFileName = previousName;
        SetWindowText(Ui.Windows.hDataDlg, previousTitle);
        if (reason == kNotAProjectFile)
            MessageBox(nullptr, "This is not a project file", "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
        else
            MessageBox(nullptr, "The project could not be read: " + path + "\n" + reason, "Error", MB_OK | MB_ICONHAND);
        return 0;
    }

    RememberFolderOf(FolderKind::Projects, Panels.Project.ProjectFileName);
    TakeInitialCopy(values);
    ResetState();
    for (int b = 1; b <= Sim.BodyCount; ++b) {
        // The initial copy keeps its 0: a later Reset brings it back.
        if (MendZeroDensity(SimulationAccess()->RO[b])) ShowDensityMessage();
        ComputeRadius(b);
    }
    View.Camera.LookAtX = View.Camera.LookAtY = View.Camera.LookAtZ = 0;
    ResetTrails();
    // Told once the panel and the view show what was loaded.
    Panels.Project.LoadDamage = std::move(damage);
    return 1;
}

void ShowLoadDamage() {
    if (Panels.Project.LoadDamage.empty()) return;
    const std::vector<std::string> lines = std::move(Panels.Project.LoadDamage);
    Panels.Project.LoadDamage.clear();
    MessageBox(nullptr, DamageWarningText(Panels.Project.ProjectFileName, lines), "ZORVANT",
               MB_OK | MB_ICONEXCLAMATION);
}

std::string DamageWarningText(const std::string& path, const std::vector<std::string>& lines) {
    std::string text = path + "\n";
    for (const std::string& line : lines) text += line + "\n";
    std::string last = kProjectMayBeDamaged;
    last[0] = char(last[0] - 'a' + 'A');
    return text + "\n" + last + ".";
}
