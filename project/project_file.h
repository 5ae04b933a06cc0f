// The project file: 21 records of a quoted key and a value, one per line, each
// ending in CR LF. One table (ProjectRecords) drives both the writer and the
// reader, so the two cannot drift apart.
//
// The reader goes by position, never by key, and is lenient about spacing and
// line breaks; the writer keeps 4, 2 or 7 significant digits per record by
// rendering the value with a display mask and reading that text back.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One body of a project, SI units.
struct ProjectBody {
    long double X = 0, Y = 0, Z = 0;     // position, m
    long double VX = 0, VY = 0, VZ = 0;  // velocity, m/s
    long double M = 0;                   // mass, kg
    long double RO = 0;                  // density, kg/m^3
};

// The values a project file holds.
struct ProjectValues {
    static constexpr int kBodies = 2;
    long double dt = 0;                         // time step, s
    double ViewerDistance = 0;                  // camera distance, m
    std::array<ProjectBody, kBodies + 1> Body;  // bodies 1..kBodies; element 0 unused
};

// What a record's value is.
enum class ProjectField {
    ProjectName,  // text, always written empty, ignored when read
    BodyNumber,   // the body's number, written as an integer, ignored when read
    Dt,
    ViewerDistance,
    X,
    Y,
    Z,
    VX,
    VY,
    VZ,
    M,
    RO,
};

struct ProjectRecord {
    std::string_view Key;  // between the quotes
    ProjectField Field;
    int BodyIndex;          // 1..kBodies for body records, 0 otherwise
    std::string_view Mask;  // display mask that fixes the digits kept; empty for the two others
};

// The 21 records in file order.
std::span<const ProjectRecord> ProjectRecords();

// The file's bytes for these values.
std::string WriteProjectBytes(const ProjectValues& values);

// Reads the records from the bytes by position. Missing fields read as 0;
// records after the last body block are not read. Everything it does not read
// into is left as 0. The data ends at the first Ctrl-Z. Data that holds a CR
// anywhere has the CR as its line end (an LF then never ends a field); data
// without any CR, as Linux editors write it, has each LF as its line end, so
// it reads as the same lines ending in CR LF would.
//
// With warnings, it also says, one line each, where the bytes are not what
// the writer writes: a record whose key is not the one that belongs there
// ("record 14 holds "Y POS" where "X POS" belongs"), data that ends before
// the last record, a number cut at 255 characters, text that is not a
// number (inf, nan) or goes on after it, a magnitude out of range. Every
// file the writer writes, and each with other spacing, case or line ends
// alone, gives none. At most kMaxProjectWarnings lines and one that counts
// the rest.
ProjectValues ReadProjectBytes(std::string_view bytes, std::vector<std::string>* warnings = nullptr);
inline constexpr std::size_t kMaxProjectWarnings = 12;
// What follows those lines, in the window program's box and on zorvant-batch's
// standard error.
inline constexpr const char* kProjectMayBeDamaged =
    "the file may be damaged: it was read as the program reads it, so check its values";

// Whether the bytes can be a project at all: their data (up to the first
// Ctrl-Z) holds no NUL byte and holds at least one of the records' key texts
// ("dt", "X POS", "OBJECT " ...), compared without case. A picture, an empty
// file or a letter fails; a project that is merely short, shifted or damaged
// in its numbers passes.
bool IsProjectData(std::string_view bytes);

// LoadProjectFile's reason for a file that is not a project (IsProjectData).
inline constexpr const char* kNotAProjectFile = "not a project file";

// A file holds at most this much that is read; past it the data ends.
constexpr std::size_t kMaxProjectFileBytes = std::size_t(16) << 20;

// Writes the file by way of a temporary file in the same folder, flushed to
// disk and then renamed over path, so a failure never destroys the old file.
// Returns "" on success, or the system's reason ("Permission denied").
std::string SaveProjectFile(const std::string& path, const ProjectValues& values);

// How a load goes beyond reading the values.
struct ProjectLoadOptions {
    // Filled with ReadProjectBytes's warnings when the file loads.
    std::vector<std::string>* Warnings = nullptr;
    // A pipe, a FIFO or a device is read as long as its writer writes, but
    // never opened so as to wait for one. Without KeepWaiting a load gives
    // up after kPipeWaitSeconds in all without data (kNoDataCame); with it,
    // it waits while KeepWaiting, asked about ten times a second, says so
    // (kWaitGivenUp when it stops saying so).
    std::function<bool()> KeepWaiting;
};
inline constexpr int kPipeWaitSeconds = 5;
inline constexpr const char* kNoDataCame =
    "no data came from it within 5 s (a pipe or device that no program writes to)";
inline constexpr const char* kWaitGivenUp = "the wait for its data was given up";

// Reads the file into values. Returns "" on success; the system's reason
// when the file cannot be opened or read, kNotAProjectFile when what it
// holds is not a project, or one of the two above for a pipe; values are
// then left as they were.
std::string LoadProjectFile(const std::string& path, ProjectValues& values, const ProjectLoadOptions& options = {});

// True when a file or a folder of that name exists.
bool PathExists(const std::string& path);
