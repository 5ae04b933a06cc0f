/*
 * Keeps one folder per kind of file as a user setting. Storing takes the folder part of a path
 * unchecked; reading checks that it still exists, so one deleted meanwhile gives the caller's
 * fallback.
 */
#include "panels/recent_folders.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace {

const char* Key(FolderKind kind) {
    switch (kind) {
    case FolderKind::Projects: return "folders/projects";
    case FolderKind::SavedProjects: return "folders/saved projects";
    case FolderKind::Pictures: return "folders/pictures";
    case FolderKind::Samples: return "folders/samples";
    case FolderKind::Runs: return "folders/runs";
    }
    return "folders/other";
}

bool IsFolder(const std::string& folder) {
    std::error_code ec;
    // With an error_code, a failed lookup gives false instead of throwing.
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

}  // namespace

std::string RememberedFolder(FolderKind kind, const std::string& fallback) {
    std::string folder = GetUserSetting(Key(kind));
    if (!IsFolder(folder)) return fallback;
    // back() needs a non-empty string, which IsFolder has ensured.
    if (folder.back() != '/') folder += '/';
    return folder;
}

void RememberFolderOf(FolderKind kind, const std::string& path) {
    const std::string folder = FolderOf(path);
    // A bare name leaves the earlier folder remembered.
    if (!folder.empty()) SetUserSetting(Key(kind), folder);
}

void ForgetRememberedFolders() {
    // A new FolderKind must be listed here too, or its folder survives.
    for (FolderKind kind :
         {FolderKind::Projects, FolderKind::SavedProjects, FolderKind::Pictures, FolderKind::Samples, FolderKind::Runs})
        SetUserSetting(Key(kind), "");
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // In "/a/b.txt" the last slash is at 2, so three characters, "/a/", are kept.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsWritableFolder(const std::string& folder) {
    // Creating a file in a folder takes search permission (X_OK) besides write.
    return IsFolder(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string DocumentsFolder() {
    const std::string documents = GetUserFolder(UserFolder::Documents);
    return documents.empty() ? GetUserFolder(UserFolder::Home) : documents;
}
