// The example projects shipped in Projects/: their start values, computed
// from the physics of each orbit with the values the file keeps (masses to 4
// significant digits, positions and velocities to 7), and the README that
// names them. make_projects writes them; the examples tests check that the
// shipped files are exactly what this gives.
#pragma once

#include <string>
#include <vector>

#include "project/project_file.h"

struct ExampleProject {
    std::string FileName;  // in Projects/
    std::string Summary;   // what it shows: one README paragraph, no figures
    bool Bound = true;     // false: the bodies meet once and part for good
    ProjectValues Values;  // already at the file's precision
};

// Every example, in the README's order.
std::vector<ExampleProject> MakeExampleProjects();

// The README beside them: each file, what it shows and its figures (time
// step, period or passage time, steps per orbit, viewer distance).
std::string MakeExampleReadme(const std::vector<ExampleProject>& examples);
