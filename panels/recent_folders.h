// The folders the file dialogs open in: the one last used for each kind of
// file, kept for the session and between runs (the user's settings), and
// where a file may be proposed for saving.
#pragma once

#include <string>

// Projects: where Load last read one; SavedProjects: where Save last wrote.
// Runs: where a run archive was last saved or opened.
enum class FolderKind { Projects, SavedProjects, Pictures, Samples, Runs };

// The folder (with its trailing "/") a file of this kind was last opened
// from or saved in, while it still exists; otherwise `fallback`.
std::string RememberedFolder(FolderKind kind, const std::string& fallback);

// Remembers the folder of `path`, a file just read or written.
void RememberFolderOf(FolderKind kind, const std::string& path);

// Forgets every remembered folder (a fresh start in tests).
void ForgetRememberedFolders();

// The folder part of a path, with its trailing "/"; "" for a bare name.
std::string FolderOf(const std::string& path);

// True for an existing folder this user may write into.
bool IsWritableFolder(const std::string& folder);

// The user's documents folder, else the home folder.
std::string DocumentsFolder();
