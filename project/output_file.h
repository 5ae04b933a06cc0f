// The one writer of files that must never be seen half-written: a project
// saved by the window program, a picture or samples it exports, and every
// output file of zorvant-batch. A named regular file is written under a
// hidden temporary name in its own folder, flushed to disk and renamed over
// the name only by Commit, so a write that fails or is killed never leaves a
// partial file that looks complete, and never destroys the old one.
// Standard output, and targets that are not regular files (a pipe, a
// terminal, /dev/null), are written directly.
//
// The temporary name says who writes it:
//   .<name>.zv-partial-<host>-<pid>-<start>-<random>
// (host: this boot and process namespace; start: the writer's start time),
// so a later writer into the same folder can tell a temporary whose writer
// was killed from one still being written, and removes the former.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class OutputFile {
public:
    // what names the file in messages: "cannot write <what> '<path>': ..."
    explicit OutputFile(std::string what) : what_(std::move(what)) {}
    ~OutputFile();  // a file never committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // "-" is standard output. Returns "" or the reason, naming the file.
    std::string Open(const std::string& path);
    // A file by its name ("-" too). With waitForReader false, a pipe nobody
    // reads is refused at once (ENXIO) instead of waiting for a reader, so a
    // window program never freezes on it. Returns 0 or the error number.
    int OpenNamed(const std::string& path, bool waitForReader);

    // Appends to the buffer, written out once it is large.
    void Write(std::string_view text);
    // The buffer itself, for callers that format in place; call Written after.
    std::string& Buffer() { return buffer_; }
    void Written() {
        if (buffer_.size() >= kFlushAt) Flush();
    }
    void Flush();

    // True after a write failed; nothing more is written then.
    bool Failed() const { return error_ != 0; }
    // The reason of the failure, naming the file.
    std::string Error() const;
    // The error number of the failure; 0 when there was none.
    int ErrorNumber() const { return error_; }

    // Writes what is buffered, makes the file durable and gives it its name.
    // Returns "" or the reason; on failure nothing is left under the name.
    std::string Commit();
    // Closes and removes the temporary file (nothing was renamed).
    void Abandon();

    bool ToStandardOutput() const { return fd_ == 1; }
    // True when the file is written under a temporary name and renamed at
    // the end (a failure then leaves nothing under the name).
    bool Renames() const { return renames_; }

    static constexpr std::size_t kFlushAt = std::size_t(1) << 16;

private:
    void CloseFolder();

    std::string what_;
    int fd_ = -1;
    bool ownsFd_ = false;
    int dirFd_ = -1;  // the target's folder, for names relative to it
    std::string target_, shown_;
    std::string base_, temp_;  // the target's and the temporary's names in the folder
    std::string buffer_;
    int error_ = 0;
    bool renames_ = false;
};

// Writes bytes as the whole new content of path through OutputFile (a
// symbolic link's target is replaced, an existing file keeps its mode, a
// pipe without a reader is refused). Returns "" when all of it is on disk
// under the name, or the system's reason ("Permission denied"); the old
// file is then as it was.
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

// The system's reason for an error number, in English whatever the locale.
std::string SystemReason(int err);

// Temporary files of this program whose writer is gone are removed from a
// folder the first time this process writes there. Those whose writer
// cannot be judged (written before a restart, on another machine or in
// another container) are kept; their paths, and how many were removed,
// are here for the caller to tell.
struct LeftTemporaries {
    long long Removed = 0;
    std::vector<std::string> Unjudged;  // full paths
};
LeftTemporaries TemporariesFound();

// What a write to path would replace, to tell whether two names are one
// file: the file its links lead to, by device and inode when it exists, by
// its path from the root otherwise. "-" is standard output. "" for a target
// that may be shared (a terminal, /dev/null: a character device).
std::string OutputIdentity(const std::string& path);

// Whether a name in a folder is one of this writer's temporary names.
bool IsOwnTemporaryName(std::string_view name);
