// Saving and loading a project through the file dialogs, on the project
// file's writer and reader (project/project_file.h).
#include <string>

#include "panels/data_panel.h"
#include "platform/platform.h"
#include "project/project_file.h"
#include "shell/globals.h"
#include "simulation/simulation.h"
#include "view/scene.h"

std::string ProjectFileName;

namespace {

constexpr UINT kOverwriteQuestion = MB_OKCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL;  // 0x2101
constexpr std::uint32_t kOpenFlags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_LONGNAMES;

std::string ProjectFolder() { return AppPath + "Projects/"; }

void NothingSaved() { MessageBox(nullptr, "NOTHING SAVED", "ZORVANT", MB_OK | MB_ICONEXCLAMATION); }

ProjectValues CurrentValues() {
    ProjectValues v;
    SimulationAccess access;
    v.dt = Sim.dt;
    v.ViewerDistance = ViewerDistance;
    for (int b = 1; b <= ProjectValues::kBodies && b <= Sim.BodyCount; ++b) {
        ProjectBody& p = v.Body[static_cast<std::size_t>(b)];
        p.X = Sim.X[b];
        p.Y = Sim.Y[b];
        p.Z = Sim.Z[b];
        p.VX = Sim.VX[b];
        p.VY = Sim.VY[b];
        p.VZ = Sim.VZ[b];
        p.M = Sim.M[b];
        p.RO = Sim.RO[b];
    }
    return v;
}

void TakeInitialCopy(const ProjectValues& v) {
    SimulationAccess access;
    // A project is a start: its clock starts at 0, as zorvant-batch's does.
    Sim.ElapsedTime = 0;
    Sim.dt = v.dt;
    ViewerDistance = v.ViewerDistance;
    for (int b = 1; b <= ProjectValues::kBodies && b <= Sim.BodyCount; ++b) {
        const ProjectBody& p = v.Body[static_cast<std::size_t>(b)];
        Sim.X0[b] = p.X;
        Sim.Y0[b] = p.Y;
        Sim.Z0[b] = p.Z;
        Sim.VX0[b] = p.VX;
        Sim.VY0[b] = p.VY;
        Sim.VZ0[b] = p.VZ;
        Sim.M0[b] = p.M;
        Sim.RO0[b] = p.RO;
    }
}

}  // namespace

int SaveProject() { return SaveProject(CurrentValues()); }

int SaveProject(const ProjectValues& values) {
    if (ProjectFileName.empty()) ProjectFileName = "objects.TXT";
    FileDialogRequest request;
    request.owner = hDataDlg;
    request.title = "Save Project";
    request.fileName = ProjectFileName;
    request.initialFolder = ProjectFolder();
    request.filterText = "TXT(*.TXT)";
    request.filterPattern = "*.TXT";
    request.defaultExtension = "TXT";
    // Explorer style only: the overwrite question is ours.
    request.flags = OFN_EXPLORER;
    if (GetSaveFileName(request) == 0) return 0;
    ProjectFileName = request.fileName;

    SetWindowText(hDataDlg, "ZORVANT DATA - " + ProjectFileName);
    // Written beside the target and renamed over it: a failure leaves the
    // old file as it was.
    SaveChosenFile(ProjectFileName, "project", "PROJECT SAVED OK",
                   [&](const std::string& path) { return SaveProjectFile(path, values); });
    return 1;
}

bool SaveChosenFile(const std::string& path, const std::string& what, const std::string& savedText,
                    const std::function<std::string(const std::string&)>& write) {
    if (path.empty() ||
        (PathExists(path) &&
         MessageBox(nullptr, "FILE EXIST - DO YOU WANT TO OVERWRITE ?", "Critical Warning", kOverwriteQuestion) !=
             IDOK)) {
        NothingSaved();
        return false;
    }
    const std::string reason = write(path);
    if (!reason.empty()) {
        MessageBox(nullptr, "The " + what + " could not be saved: " + path + "\n" + reason, "Error",
                   MB_OK | MB_ICONHAND);
        return false;
    }
    MessageBox(nullptr, savedText, "ZORVANT", MB_OK | MB_ICONINFORMATION);
    return true;
}

int LoadProject() {
    ProjectFileName.clear();
    FileDialogRequest request;
    request.owner = hDataDlg;
    request.title = "Open Project";
    request.initialFolder = ProjectFolder();
    request.filterText = "TXT(*.txt)";
    request.filterPattern = "*.txt";
    request.defaultExtension = "TXT";
    request.flags = kOpenFlags;
    const int result = GetOpenFileName(request);
    ProjectFileName = request.fileName;

    SetWindowText(hDataDlg, "DATA dialog - " + ProjectFileName);
    if (ProjectFileName.empty() || result != 1) {
        ProjectFileName.clear();
        MessageBox(nullptr, "Nothing changed !", "ZORVANT", MB_OK);
        return 1;
    }

    ProjectValues values;
    const std::string reason = LoadProjectFile(ProjectFileName, values);
    if (!reason.empty()) {
        // A file that cannot be read, or holds no project, must not load as
        // zeros: nothing changes, as after a cancelled dialog.
        const std::string path = ProjectFileName;
        ProjectFileName.clear();
        SetWindowText(hDataDlg, "DATA dialog - ");
        if (reason == kNotAProjectFile)
            MessageBox(nullptr, "This is not a project file", "ZORVANT", MB_OK | MB_ICONEXCLAMATION);
        else
            MessageBox(nullptr, "The project could not be read: " + path + "\n" + reason, "Error",
                       MB_OK | MB_ICONHAND);
        return 1;
    }

    TakeInitialCopy(values);
    ResetState();
    for (int b = 1; b <= Sim.BodyCount; ++b) {
        if (Sim.RO[b] == 0) {
            ShowDensityMessage();
            // The initial copy keeps its 0: a later Reset brings it back.
            Sim.RO[b] = 1;
        }
        ComputeRadius(b);
    }
    LookAtX = LookAtY = LookAtZ = 0;
    ResetTrails();
    return 1;
}
