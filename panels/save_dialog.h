// The save dialog of a file the program makes (a picture, samples, a study):
// its title, filter and extension, the folder it opens in (the one last
// saved in, panels/recent_folders.h, else the user's folder of its kind),
// then the save's tail shared with the project's Save (SaveChosenFile: the
// overwrite question, the whole-file write and the boxes).
#pragma once

#include <functional>
#include <string>

#include "panels/recent_folders.h"
#include "platform/platform.h"

// What one kind of file is called and how it is asked for.
struct SavedKind {
    const char* title;  // the dialog's
    const char* filterText;
    const char* filterPattern;
    const char* extension;
    const char* what;       // "The <what> could not be saved: ..."
    const char* savedText;  // after a complete write
    UserFolder folder;      // where the dialog opens at first
    FolderKind remembered;  // and later: the folder last saved in
};

// The project's file name without its folder and extension ("Sun-Earth"),
// for the names the dialogs propose; "zorvant" before any project.
std::string ProjectFileStem();

// The folder the dialog of this kind opens in.
std::string SaveStartFolder(const SavedKind& kind);

// The dialog (owned by owner) proposing `proposed`, then `bytes` written to
// the file chosen. 0 when the dialog was cancelled, else 1 (the boxes say
// what happened), as Save does.
int SaveThroughDialog(HWND owner, const SavedKind& kind, const std::string& proposed, const std::string& bytes);

// What every save does once its dialog has given `path`: "NOTHING SAVED"
// for an empty name or a declined overwrite; else `write(path)`, whose
// reason, when not empty, is shown under "Error" as "The <what> could not be
// saved: <path>" followed by it; else `saved` (when given) and the box
// `savedText`. True when the file was written.
bool SaveChosenFile(const std::string& path, const std::string& what, const std::string& savedText,
                    const std::function<std::string(const std::string&)>& write,
                    const std::function<void()>& saved = {});
