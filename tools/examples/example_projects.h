// The example projects shipped in Projects/: their start values, computed
// from the physics of each orbit with the values the file keeps (masses to 4
// significant digits, positions and velocities to 7), and the README that
// names them. make_projects writes them; the examples tests check that the
// shipped files are exactly what this gives.
#pragma once

#include <string>
#include <vector>

#include "project/project_file.h"

// The pace of the examples. The program steps as fast as the processor
// allows, some 11 million steps a second on a typical machine, so the time
// step alone decides how long an orbit lasts on screen: about 15 s, so that
// the trail, one sample a frame, marks some 15 points an orbit at 1 frame a
// second and draws a smooth curve at 20.
inline constexpr double kTypicalStepsPerSecond = 1.1e7;
inline constexpr double kExampleSecondsPerOrbit = 15;
inline constexpr double kExampleStepsPerOrbit = kTypicalStepsPerSecond * kExampleSecondsPerOrbit;

struct ExampleProject {
    std::string FileName;  // in Projects/
    std::string Summary;   // what it shows: one README paragraph, no figures
    bool Bound = true;     // false: the bodies meet once and part for good
    ProjectValues Values;  // already at the file's precision
};

// Every example, in the README's order.
std::vector<ExampleProject> MakeExampleProjects();

// The README beside them: each file, what it shows and its figures (time
// step, period or passage time, steps per orbit and their wall-clock time,
// viewer distance).
std::string MakeExampleReadme(const std::vector<ExampleProject>& examples);
