// An output file of zorvant-batch. A named regular file is written under a
// temporary name in its own folder and renamed over the name only by Commit,
// so a run that fails or is killed never leaves a partial file that looks
// complete. Standard output, and targets that are not regular files (a pipe,
// a terminal, /dev/null), are written directly.
#pragma once

#include <string>
#include <string_view>

class OutputFile {
public:
    // what names the file in messages: "cannot write <what> '<path>': ..."
    explicit OutputFile(std::string what) : what_(std::move(what)) {}
    ~OutputFile();  // a file never committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // "-" is standard output. Returns "" or the reason, naming the file.
    std::string Open(const std::string& path);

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
    std::string what_;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string target_, temp_, shown_;
    std::string buffer_;
    int error_ = 0;
    bool renames_ = false;
};

// The system's reason for an error number, in English whatever the locale.
std::string SystemReason(int err);
