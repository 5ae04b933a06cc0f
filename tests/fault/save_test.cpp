// Saves that cannot be done, through the DATA panel's Save: a folder or a
// file the user may not write, a disk that fills part-way. Each says why in
// a box, never "PROJECT SAVED OK", and leaves the old file as it was with no
// file of ours beside it. Root may write anywhere, so the test thread gives
// up the capabilities that let it (see WithoutOverride).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "panels/data_panel.h"
#include "project/project_file.h"
#include "tests/fault/support.h"
#include "ui/window_state.h"

namespace {

using ft::Press;
using ft::ProgramTest;

const std::string kOldBytes = "the old project, which must stay\r\n";

using prog::FileSizeLimit;

enum class Block { ReadOnlyFolder, ReadOnlyFile, DiskFillsPartWay };

struct SaveCase {
    const char* name;
    Block block;
    bool oldFile;        // the target exists before the save
    const char* reason;  // the system's reason the box gives
};

const SaveCase kCases[] = {
    {"read-only folder, new file", Block::ReadOnlyFolder, false, "Permission denied"},
    {"read-only folder, old file", Block::ReadOnlyFolder, true, "Permission denied"},
    {"read-only file in a writable folder", Block::ReadOnlyFile, true, "Permission denied"},
    {"disk fills part-way, old file", Block::DiskFillsPartWay, true, "File too large"},
    {"disk fills part-way, new file", Block::DiskFillsPartWay, false, "File too large"},
};

TEST_F(ProgramTest, SavesThatCannotBeDoneSayWhyAndKeepTheOldFile) {
    // Some values in the fields, so a save has something to write.
    ft::Type(Ui.Windows.hDataDlg, kDataBody1 + 6, "5.972e24");
    ft::Type(Ui.Windows.hDataDlg, kDataBody2 + 6, "7.342e22");
    ft::Type(Ui.Windows.hDataDlg, kDataBody1 + 7, "5514");
    ft::Type(Ui.Windows.hDataDlg, kDataBody2 + 7, "3344");
    int n = 0;
    for (const SaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = Scratch("case " + std::to_string(n++));
        std::filesystem::create_directory(dir);
        const std::string path = dir + "/objects.TXT";
        if (c.oldFile) ft::WriteFile(path, kOldBytes);
        if (c.block == Block::ReadOnlyFolder) {
            ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        }
        if (c.block == Block::ReadOnlyFile) {
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        }
        const std::vector<std::string> before = ft::Names(dir);

        script.records.clear();
        script.paths.push_back(path);
        {
            ft::WithoutOverride asAUser;
            ASSERT_TRUE(asAUser.ok()) << "the test thread cannot give up root's override";
            if (c.block == Block::DiskFillsPartWay) {
                FileSizeLimit limit(100);  // the file is longer than this
                Press(Ui.Windows.hDataDlg, kDataSave);
            } else {
                Press(Ui.Windows.hDataDlg, kDataSave);
            }
        }

        std::vector<std::string> expected;
        if (c.oldFile) expected.push_back("FILE EXIST - DO YOU WANT TO OVERWRITE ?");
        expected.push_back("The project could not be saved: " + path + "\n" + c.reason);
        EXPECT_EQ(script.BoxTexts(), expected);
        ASSERT_FALSE(script.records.empty());
        EXPECT_EQ(script.records.back().caption, "Error");
        EXPECT_EQ(script.records.back().flags, UINT(MB_OK | MB_ICONHAND));
        if (c.oldFile) {
            EXPECT_EQ(ft::ReadFile(path), kOldBytes);
        }
        EXPECT_EQ(ft::Names(dir), before);
        chmod(dir.c_str(), 0755);
        chmod(path.c_str(), 0644);
    }

    // The same save where nothing stands in the way is done: the failures
    // above were the folder's and the file's, not the set-up's.
    const std::string path = Scratch("writable.TXT");
    ft::WriteFile(path, kOldBytes);
    script.records.clear();
    script.paths.push_back(path);
    {
        ft::WithoutOverride asAUser;
        Press(Ui.Windows.hDataDlg, kDataSave);
    }
    EXPECT_EQ(script.BoxTexts(),
              (std::vector<std::string>{"FILE EXIST - DO YOU WANT TO OVERWRITE ?", "PROJECT SAVED OK"}));
    ProjectValues v;
    ASSERT_EQ(LoadProjectFile(path, v), "");
    EXPECT_EQ(v.Body[1].M, 5.972e24L);
    EXPECT_EQ(v.Body[2].M, 7.342e22L);
}

}  // namespace
