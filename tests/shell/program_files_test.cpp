// Where the program finds its own files: beside it in a build folder, under
// <prefix>/share/zorvant/ when it is installed in <prefix>/bin/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/skin.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a scratch folder of its own, where Make lays out a small tree for
// FindProgramFiles to search. SetUp fills root, which Make, the test and TearDown all build on.
class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char tmpl[] = "/tmp/zv-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override { fs::remove_all(root); }
    // Makes the files and folders (names ending in "/") under the root.
    void Make(const std::vector<std::string>& entries) {
        for (const std::string& e : entries) {
            const fs::path p = root + "/" + e;
            // The trailing slash alone tells a folder from a file; back() needs a non-empty entry.
            if (e.back() == '/') {
                fs::create_directories(p);
            } else {
                // An ofstream creates no folders, so "b/bin/zorvant" needs b/bin made first.
                fs::create_directories(p.parent_path());
                std::ofstream(p) << "x";
            }
        }
    }
    std::string root;
};

TEST_F(ProgramFilesTest, BesideTheProgramElseTheSharedFolderOfItsPrefix) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        const char* program;   // the program's folder under the root
        const char* expected;  // the folder found, under the root
    };
    // The first case has both places, and the program's own folder wins. For "c/" the texture
    // folder alone is enough to prefer it over share/zorvant.
    const Case cases[] = {
        {"a build folder",
         {"b/bin/zorvant", "b/bin/def_1.bmp", "b/bin/Projects/", "b/share/zorvant/"},
         "b/bin/",
         "b/bin/"},
        {"installed in /usr", {"usr/bin/zorvant", "usr/share/zorvant/Projects/"}, "usr/bin/", "usr/share/zorvant/"},
        {"installed in another prefix",
         {"opt/z v/bin/zorvant", "opt/z v/share/zorvant/def_1.bmp"},
         "opt/z v/bin/",
         "opt/z v/share/zorvant/"},
        {"a copy with only some of the files", {"c/zorvant", "c/texture/", "share/zorvant/"}, "c/", "c/"},
        {"a copy with only the examples", {"d/zorvant", "d/Projects/"}, "d/", "d/"},
        {"no files anywhere", {"e/bin/zorvant"}, "e/bin/", "e/bin/"},
        {"share/zorvant is a file", {"f/bin/zorvant", "f/share/zorvant"}, "f/bin/", "f/bin/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case clears the previous one's tree itself.
        fs::remove_all(root);
        fs::create_directories(root);
        Make(c.entries);
        // The paths are compared as text, so the closing slash counts.
        EXPECT_EQ(FindProgramFiles(root + "/" + c.program), root + "/" + c.expected);
    }
}

TEST_F(ProgramFilesTest, NoProgramFolderGivesNone) { EXPECT_EQ(FindProgramFiles(""), ""); }

}  // namespace
