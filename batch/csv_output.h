// The CSV file of a batch run's trajectory (header, rows and number form from
// simulation/trajectory_csv.h), written through OutputFile: a named file
// appears under its name only once it is complete.
#pragma once

#include <string>

#include "batch/orbit.h"
#include "project/output_file.h"
#include "simulation/step.h"
#include "simulation/trajectory_csv.h"

// The exact two-body motion at a row (simulation/exact_orbit.h): both
// bodies' positions (m) and |separation simulated - exact| (m); NaN where
// the exact motion has no state.
struct ExactColumns {
    long double X1, Y1, Z1, X2, Y2, Z2, PositionError;
};

class CsvOutput {
public:
    CsvOutput() = default;
    CsvOutput(const CsvOutput&) = delete;
    CsvOutput& operator=(const CsvOutput&) = delete;

    // "-" is standard output. Returns "" or the reason, naming the file.
    std::string Open(const std::string& path) { return file_.Open(path); }

    // exactOrbit: the columns exact_x1 .. exact_z2 and position_error after the others.
    void Header(EnergyKind kind, bool exactOrbit = false);
    void Row(long long step, const SimLocals& s, const Invariants& inv, long double relativeEnergyError,
             const ExactColumns* exact = nullptr);

    // True after a write failed; nothing more is written then.
    bool Failed() const { return file_.Failed(); }
    // The reason of the failure, naming the file.
    std::string Error() const { return file_.Error(); }

    // Writes what is buffered, makes the file durable and gives it its name.
    // Returns "" or the reason; on failure nothing is left under the name.
    std::string Commit() { return file_.Commit(); }
    // Closes and removes the temporary file (nothing was renamed).
    void Abandon() { file_.Abandon(); }

    bool ToStandardOutput() const { return file_.ToStandardOutput(); }
    // True when the file is written under a temporary name and renamed at
    // the end (a failure then leaves nothing under the name).
    bool Renames() const { return file_.Renames(); }

private:
    OutputFile file_{"CSV"};
};

// The shortest decimal text that reads back as the same double (std::to_chars:
// locale-independent), "nan" or "inf" for those.
std::string ShortestDouble(double value);
