#include "panels/save_dialog.h"

#include "panels/data_panel.h"
#include "project/output_file.h"

std::string ProjectFileStem() {
    std::string name = ProjectFileName.substr(ProjectFileName.rfind('/') + 1);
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
