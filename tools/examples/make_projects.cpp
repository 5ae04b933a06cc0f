// Writes the example projects and their README into a folder:
//   zv_make_projects <folder>
// The shipped data/Projects/ is this tool's output, committed; the examples
// tests fail when the two differ.
#include <cstdio>
#include <fstream>
#include <string>

#include "project/project_file.h"
#include "tools/examples/example_projects.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const auto examples = MakeExampleProjects();
    for (const ExampleProject& ex : examples) {
        // What is written must read back as the very values computed.
        const ProjectValues back = ReadProjectBytes(WriteProjectBytes(ex.Values));
        if (WriteProjectBytes(back) != WriteProjectBytes(ex.Values)) {
            std::fprintf(stderr, "%s: the values do not survive the file\n", ex.FileName.c_str());
            return 1;
        }
        const std::string reason = SaveProjectFile(folder + ex.FileName, ex.Values);
        if (!reason.empty()) {
            std::fprintf(stderr, "%s%s: %s\n", folder.c_str(), ex.FileName.c_str(), reason.c_str());
            return 1;
        }
    }
    std::ofstream readme(folder + "README", std::ios::binary | std::ios::trunc);
    readme << MakeExampleReadme(examples);
    readme.close();
    if (!readme) {
        std::fprintf(stderr, "%sREADME: cannot write\n", folder.c_str());
        return 1;
    }
    return 0;
}
