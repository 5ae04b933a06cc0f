/*
 * Takes finished bytes from a file dialog to disk. SaveThroughDialog fills the request from a
 * SavedKind and passes the chosen path to SaveChosenFile, which asks before overwriting, calls the
 * writer and reports the outcome in a box. The folder is remembered only when SaveChosenFile
 * returns true, so a declined or failed save leaves the remembered one as it was.
 */
#include "panels/save_dialog.h"

#include "panels/panel_state.h"
#include "project/output_file.h"
#include "project/project_file.h"

namespace {

// Cancel is the default button, so Enter pressed at once does not overwrite.
constexpr UINT kOverwriteQuestion = MB_OKCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL;  // 0x2101

void NothingSaved() { MessageBox(nullptr, "NOTHING SAVED", "ZORVANT", MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

std::string ProjectFileStem() {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
    std::string name = Panels.Project.ProjectFileName.substr(Panels.Project.ProjectFileName.rfind('/') + 1);
    // Only the last extension goes ("a.b.zva" gives "a.b"); a name whose only dot comes first is
    // kept whole.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() ? "zorvant" : name;
}

std::string SaveStartFolder(const SavedKind& kind) {
    std::string folder = GetUserFolder(kind.folder);
    if (folder.empty()) folder = GetUserFolder(UserFolder::Home);
    return RememberedFolder(kind.remembered, folder);
}

int SaveThroughDialog(HWND owner, const SavedKind& kind, const std::string& proposed, const std::string& bytes) {
    FileDialogRequest request;
    request.owner = owner;
    request.title = kind.title;
    request.fileName = proposed;
    request.initialFolder = SaveStartFolder(kind);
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

bool SaveChosenFile(const std::string& path, const std::string& what, const std::string& savedText,
                    const std::function<std::string(const std::string&)>& write, const std::function<void()>& saved) {
    // An empty path is refused before the disk is looked at or a question asked.
    if (path.empty() || (PathExists(path) && MessageBox(nullptr, "FILE EXIST - DO YOU WANT TO OVERWRITE ?",
                                                        "Critical Warning", kOverwriteQuestion) != IDOK)) {
        NothingSaved();
        return false;
    }
    const std::string reason = write(path);
    if (!reason.empty()) {
        MessageBox(nullptr, "The " + what + " could not be saved: " + path + "\n" + reason, "Error",
                   MB_OK | MB_ICONHAND);
        return false;
    }
    // Runs before the box, so its changes are in place while the box waits.
    if (saved) saved();
    MessageBox(nullptr, savedText, "ZORVANT", MB_OK | MB_ICONINFORMATION);
    return true;
}
