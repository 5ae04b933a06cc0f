// The CSV file of a batch run. A named file is written under a temporary name
// in its own folder and renamed over the name only by Commit, so a run that
// fails or is killed never leaves a partial file that looks complete.
// Standard output, and targets that are not regular files (a pipe, a
// terminal, /dev/null), are written directly.
#pragma once

#include <string>

#include "batch/orbit.h"
#include "simulation/step.h"
#include "simulation/trajectory_csv.h"

class CsvOutput {
public:
    CsvOutput() = default;
    ~CsvOutput();  // a file never committed is removed
    CsvOutput(const CsvOutput&) = delete;
    CsvOutput& operator=(const CsvOutput&) = delete;

    // "-" is standard output. Returns "" or the reason, naming the file.
    std::string Open(const std::string& path);

    void Header(EnergyKind kind);
    void Row(long long step, const SimLocals& s, const Invariants& inv, long double relativeEnergyError);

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

private:
    void Flush();

    int fd_ = -1;
    bool ownsFd_ = false;
    std::string target_, temp_, shown_;
    std::string buffer_;
    int error_ = 0;
    bool renames_ = false;
};

// The shortest decimal text that reads back as the same double (std::to_chars:
// locale-independent), "nan" or "inf" for those.
std::string ShortestDouble(double value);
