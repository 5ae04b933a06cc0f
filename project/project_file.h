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
#include <span>
#include <string>
#include <string_view>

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
    X, Y, Z, VX, VY, VZ, M, RO,
};

struct ProjectRecord {
    std::string_view Key;   // between the quotes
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
ProjectValues ReadProjectBytes(std::string_view bytes);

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

// Reads the file into values. Returns "" on success; the system's reason
// when the file cannot be opened or read, or kNotAProjectFile when what it
// holds is not a project; values are then left as they were.
std::string LoadProjectFile(const std::string& path, ProjectValues& values);

// True when a file or a folder of that name exists.
bool PathExists(const std::string& path);
